// The PDF view's reflow mode: the text of the loaded page taken from the engine in its reading
// order, laid out on a text page with the text preferences and gone through by lines and
// screens, paging on to the next or previous page's text at either end (pgpdf.cpp), and the
// mode's text size steps, which are written to the preferences.
#include <pspdebug.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "fzscreen.h"
#include "pdfengine.h"
#include "pdfpageimage.h"
#include "pgcommands.h"
#include "pgpdf.h"
#include "pgtextpage.h"
#include "pguser.h"

namespace {

const char kNoText[] = "No text on this page";

// Reflow keeps at most this many UTF-16 units of a page's text (half a megabyte).
const size_t kMaxReflowUnits = size_t(1) << 18;

bool isHyphen(int c) {
    return c == '-' || c == 0xad || c == 0x2010;
}

bool isLowerCase(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xdf && c <= 0xff && c != 0xf7) || (c >= 0x3b1 && c <= 0x3c9) ||
           (c >= 0x430 && c <= 0x45f);
}

// Appends one character as UTF-16 while room is left; the caller has room for two units.
inline unsigned short* putUnit(unsigned short* out, const unsigned short* end, int c) {
    // Line marks and other controls would cut paragraphs the page does not have; a glyph
    // without Unicode is the missing glyph.
    if (c < 32) {
        *out++ = c == 0 ? 0xfffd : ' ';
    } else if (c <= 0xffff) {
        *out++ = (unsigned short)c;
    } else if (c <= 0x10ffff) {
        if (end - out < 2) return out;
        c -= 0x10000;
        *out++ = (unsigned short)(0xd800 + (c >> 10));
        *out++ = (unsigned short)(0xdc00 + (c & 0x3ff));
    } else {
        *out++ = 0xfffd;
    }
    return out;
}

// Each text block a paragraph (a line feed and a tab before it), its lines joined by a blank,
// or without the hyphen where a line ends in one and the next begins in lower case. Images
// are left out. A first walk counts, so that the units are allocated once; `outOfMemory` tells a
// null that had no room from one without text.
unsigned short* pageText(fz_stext_page* text, int cap, int& count, bool& outOfMemory) {
    outOfMemory = false;
    count = 0;
    size_t most = 0;
    for (fz_stext_block* block = text ? text->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        most += 2;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            ++most;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) most += 2;
        }
        if (most >= size_t(cap)) break;
    }
    if (most == 0 || cap <= 0) return nullptr;
    if (most > size_t(cap)) most = size_t(cap);
    unsigned short* units = static_cast<unsigned short*>(malloc(most * sizeof(unsigned short)));
    outOfMemory = !units;
    if (!units) return nullptr;
    unsigned short* out = units;
    const unsigned short* end = units + most;
    for (fz_stext_block* block = text->first_block; block && out < end; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        bool firstLine = true;
        for (fz_stext_line* line = block->u.t.first_line; line && out < end; line = line->next) {
            if (!line->first_char) continue;
            if (firstLine) {
                if (out > units && end - out >= 2) {
                    *out++ = '\n';
                    *out++ = '\t';
                }
            } else if (out > units && isHyphen(out[-1]) && isLowerCase(line->first_char->c)) {
                --out;
            } else if (out > units && out[-1] != ' ') {
                *out++ = ' ';
            }
            firstLine = false;
            for (fz_stext_char* ch = line->first_char; ch && out < end; ch = ch->next) out = putUnit(out, end, ch->c);
        }
    }
    count = int(out - units);
    if (count == 0) {
        free(units);
        return nullptr;
    }
    return units;
}

// Takes over `units`, from malloc: `count` UTF-16 units of the page's text, paragraphs
// separated by a line feed and a tab. No text at all shows a line that says so.
void showPageText(PGTextPage& page, unsigned short* units, int count) {
    if (!units || count <= 0) {
        free(units);
        count = int(sizeof kNoText) - 1;
        units = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(count)));
        if (!units) throw std::bad_alloc();
        for (int i = 0; i < count; ++i) units[i] = (unsigned char)kNoText[i];
    }
    char encoding[] = "UTF-16LE";
    // The units are in the machine's order, which on the handheld is little-endian. Without a
    // format the layout takes the text without drawing it, and keeps its page image: the frame
    // draws it once, from the first line flowed here.
    PGLayoutMemoryWatch watch;
    LTextLayout& layout = page.layout();
    LCharFormat* format = layout.format;
    layout.format = nullptr;
    // Each line of the units is a paragraph of the page.
    layout.linesAreParagraphs = true;
    layout.setText(reinterpret_cast<char*>(units), count * 2, encoding);
    layout.format = format;
    free(units);
    watch.check();
    page.setPosition(0);
    page.layout().topParagraph = 0;
    page.layout().topLine = 0;
}

}  // namespace

bool PGPDF::canReflow() {
    // A reflowable document is laid out to the screen already.
    return !engine->reflowable;
}

bool PGPDF::isReflowing() {
    return reflow != nullptr;
}

int PGPDF::setReflow(bool on) {
    if (on == (reflow != nullptr)) return PG_CMD_NONE;
    if (!on) {
        delete reflow;
        reflow = nullptr;
        // Back to the page: fast mode renders it whole again, which reflow had no need of.
        if (PGUser::options.pdfFastScroll)
            loadPending = true;
        else
            panBuffer();
        return PG_CMD_REDRAW;
    }
    // Laid out with the text preferences for the upright screen.
    reflow = new PGTextPage();
    reflow->apply(PGTextSettings::fromPreferences());
    reflow->resize(FZScreen::kWidth, FZScreen::kHeight);
    image->dropWhole();
    if (!loadPending) reflowPage();
    return PG_CMD_REDRAW;
}

void PGPDF::reflowPage() {
    PDFMemoryWatch memory(*engine);
    fz_context* ctx = engine->ctx;
    fz_stext_page* text = nullptr;
    fz_var(text);
    if (image->loaded()) {
        fz_try(ctx) {
            text = fz_new_stext_page_from_page(ctx, image->page(), nullptr);
        }
        fz_catch(ctx) {
            text = nullptr;
            pspDebugScreenPrintf("errRF: %s\n", fz_caught_message(ctx));
            memory.check(ctx);
            image->setError(fz_caught_message(ctx));
            pageError = true;
        }
    }
    int count = 0;
    bool outOfMemory = false;
    unsigned short* units = pageText(text, int(kMaxReflowUnits), count, outOfMemory);
    fz_drop_stext_page(ctx, text);
    if (outOfMemory) throw std::bad_alloc();
    memory.checkNothingLeftOut();
    showPageText(*reflow, units, count);
    if (reflowStart == kReflowEnd)
        reflow->toEnd();
    else if (reflowStart > 0)
        reflow->setPosition(reflowStart);
    reflowStart = 0;
}

int PGPDF::stepReflowSize(int step) {
    // The layout keeps the reading position through the step and the font set-up after it.
    if (step > 0)
        reflow->zoomIn();
    else if (step < 0)
        reflow->zoomOut();
    else
        return PG_CMD_NONE;
    LCharFormatImpl* format = dynamic_cast<LCharFormatImpl*>(reflow->layout().format);
    if (format) {
        // The size reached becomes the preference, which the page then follows as it would a
        // change in the menu.
        PGUser::options.txtSize = format->size;
        reflow->followPreferences();
    }
    return PG_CMD_REDRAW;
}
