// The PDF view's reflow mode: the text of the loaded page taken from the engine in its reading
// order, laid out on a text page with the text preferences and gone through by lines and
// screens, paging on to the next or previous page's text at either end (pgpdf.cpp), and the
// mode's text size steps, which are written to the preferences.
#include <math.h>
#include <pspdebug.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <new>
#include <vector>

#include "fzscreen.h"
#include "pdfengine.h"
#include "pdfpageglyphs.h"
#include "pdfpageimage.h"
#include "pdfsearch.h"
#include "pdfpagetext.h"
#include "pdfreflowtext.h"
#include "pgcommands.h"
#include "pgpdf.h"
#include "pgtextpage.h"
#include "pguser.h"

namespace {

const char kNoText[] = "No text on this page";
// Closes the text of a page that held more than reflow takes of it, in a paragraph of its own.
const char kRestNotShown[] = "The rest of this page's text is not shown";

// The page's text as reflow makes it (UTF-16 units, paragraphs separated by a line feed and a
// tab); no text at all shows a line that says so. The units are used up.
void showPageText(PGTextPage& page, std::vector<unsigned short>& text) {
    if (text.empty()) text.assign(kNoText, kNoText + sizeof kNoText - 1);
    unsigned short* units = text.data();
    int count = int(text.size());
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
    std::vector<unsigned short>().swap(text);
    watch.check();
    page.setPosition(0);
    page.layout().topParagraph = 0;
    page.layout().topLine = 0;
}

// The structured text of the page shown, or of page `number` (from 1) when it is another, up to
// kMaxPageChars characters (`cut` says whether the page had more); null when it cannot be read,
// which for the page shown is a page error. Memory running out throws std::bad_alloc.
fz_stext_page* pageText(PDFEngine& engine, PDFPageImage& image, int number, bool shown, bool& pageError,
                        bool* cut = nullptr, PDFShownGlyphs* glyphs = nullptr) {
    PDFMemoryWatch memory(engine);
    fz_context* ctx = engine.ctx;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    int more = 0;
    fz_var(page);
    fz_var(text);
    fz_try(ctx) {
        page = shown ? fz_keep_page(ctx, image.page()) : fz_load_page(ctx, engine.doc, number - 1);
        text = newPageText(ctx, page, kMaxPageChars, &more, glyphs);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        text = nullptr;
        pspDebugScreenPrintf("errRF: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        if (shown) {
            image.setError(fz_caught_message(ctx));
            pageError = true;
        }
    }
    try {
        memory.checkNothingLeftOut();
    } catch (...) {
        fz_drop_stext_page(ctx, text);
        throw;
    }
    if (cut) *cut = text && more;
    return text;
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
        // Back to the page where the text at the top of the screen stands on it.
        float place = NAN;
        if (reflowed) {
            // The top line may begin with its paragraph's mark and tab, before the page line's
            // own text.
            const LTextLayout& layout = reflow->layout();
            int top = reflow->position();
            while (top >= 0 && top < layout.length && (layout.text[top] == '\t' || layout.text[top] == ' ' || layout.text[top] == 0))
                ++top;
            for (const PDFReflowLine& line : reflowed->lines)
                if (line.offset <= top) place = line.y;
        }
        delete reflow;
        reflow = nullptr;
        dropNeighbourText();
        delete reflowed;
        reflowed = nullptr;
        delete reflowGlyphs;
        reflowGlyphs = nullptr;
        if (!std::isnan(place) && image->loaded() && !pageError) {
            placePending = true;
            pendingPlaceY = place;
        }
        // Fast mode loads the page again, fitted and rendered whole, which reflow had no need
        // of; otherwise the page is fitted here, as its load would have.
        if (PGUser::options.pdfFastScroll) {
            loadPending = true;
        } else {
            if (fit != kNoFit && image->loaded()) {
                image->zoom = fitZoom();
                zoomLevel = levelFor(image->zoom);
                image->recalcScreenBox();
            }
            if (!loadPending && placePending) {
                panToPlace(pendingPlaceY);
                placePending = false;
            }
            panBuffer();
        }
        return PG_CMD_REDRAW;
    }
    // Laid out with the text preferences for the upright screen.
    reflow = new PGTextPage();
    reflowed = new PDFReflowText();
    reflowGlyphs = new PDFPageGlyphs(*engine);
    reflow->layout().setGlyphSource(reflowGlyphs);
    reflow->apply(PGTextSettings::fromPreferences());
    reflow->resize(FZScreen::kWidth, FZScreen::kHeight);
    image->dropWhole();
    if (!loadPending) {
        reflowPage();
        // A hit shown on the page is shown in its text.
        if (hitMarks && hitMarks->page == currentPage) placeSearchHit();
    }
    return PG_CMD_REDRAW;
}

void PGPDF::dropNeighbourText() {
    if (!reflowed) return;
    if (reflowed->neighbour) fz_drop_stext_page(engine->ctx, reflowed->neighbour);
    dropShownGlyphs(engine->ctx, &reflowed->neighbourGlyphs);
    reflowed->neighbour = nullptr;
    reflowed->neighbourPage = 0;
    reflowed->neighbourCut = false;
}

void PGPDF::reflowPage() {
    fz_context* ctx = engine->ctx;
    fz_stext_page* text = nullptr;
    fz_stext_page* neighbour = nullptr;
    bool cut = false;
    PDFShownGlyphs glyphs = {nullptr, 0, 0, 0};
    // The text kept from the page before is this page's (reading on) or is let go.
    if (image->loaded() && reflowed->neighbour && reflowed->neighbourPage == currentPage) {
        text = reflowed->neighbour;
        cut = reflowed->neighbourCut;
        glyphs = reflowed->neighbourGlyphs;
        reflowed->neighbour = nullptr;
        reflowed->neighbourGlyphs = PDFShownGlyphs{nullptr, 0, 0, 0};
    }
    dropNeighbourText();
    const int neighbourPage = currentPage < engine->pages ? currentPage + 1 : currentPage - 1;
    bool neighbourCut = false;
    PDFShownGlyphs neighbourGlyphs = {nullptr, 0, 0, 0};
    try {
        if (!text && image->loaded())
            text = pageText(*engine, *image, currentPage, true, pageError, &cut, &glyphs);
        // A line in the page's margin may be a running head: the next page (or, on the last,
        // the one before) tells, with the same line at the same place.
        if (text && hasMarginLines(ctx, text) && engine->pages > 1)
            neighbour = pageText(*engine, *image, neighbourPage, false, pageError, &neighbourCut, &neighbourGlyphs);
        LCharFormat* format = reflow->layout().format;
        reflowText(ctx, text, neighbour, format ? format->hyphenator : nullptr, *reflowed);
        if (reflowed->guessedHyphens) {
            // The layout picks its dictionary by the text's language: once it knows the page's,
            // the hyphens at line ends are asked about again.
            std::vector<unsigned short> guessed(reflowed->units);
            showPageText(*reflow, guessed);
            format = reflow->layout().format;
            if (format && format->hyphenator) reflowText(ctx, text, neighbour, format->hyphenator, *reflowed);
        }
        if (reflowStartIsOlder && reflowStart > 0) reflowStart = offsetFromOlderText(text, reflowStart, *reflowed);
        // The page's glyphs of the characters the fonts lack, in place of the last page's.
        compactShownGlyphs(ctx, &glyphs);
        reflowGlyphs->keep(glyphs, dynamic_cast<LCharFormatImpl*>(reflow->layout().format));
        reflow->layout().setGlyphSource(reflowGlyphs);
    } catch (...) {
        dropShownGlyphs(ctx, &glyphs);
        dropShownGlyphs(ctx, &neighbourGlyphs);
        fz_drop_stext_page(ctx, neighbour);
        fz_drop_stext_page(ctx, text);
        throw;
    }
    dropShownGlyphs(ctx, &glyphs);
    reflowed->neighbour = neighbour;
    reflowed->neighbourPage = neighbour ? neighbourPage : 0;
    reflowed->neighbourCut = neighbourCut;
    reflowed->neighbourGlyphs = neighbourGlyphs;
    fz_drop_stext_page(ctx, text);
    reflowStartIsOlder = false;
    if (cut || reflowed->cut) {
        pspDebugScreenPrintf("warnRF: page %d has more text than reflow takes\n", currentPage);
        // After a blank line, as a heading stands.
        std::vector<unsigned short>& units = reflowed->units;
        const unsigned short kParagraph[] = {'\n', '\n', '\t'};
        if (!units.empty()) units.insert(units.end(), kParagraph, kParagraph + 3);
        units.insert(units.end(), kRestNotShown, kRestNotShown + sizeof kRestNotShown - 1);
    }
    showPageText(*reflow, reflowed->units);
    if (reflowStart == kReflowEnd)
        reflow->toEnd();
    else if (reflowStart > 0)
        reflow->setPosition(reflowStart);
    reflowStart = 0;
}

void PGPDF::keepPageGlyphs() {
    if (!reflow || !image->loaded() || pageError) return;
    fz_context* ctx = engine->ctx;
    PDFShownGlyphs glyphs = {nullptr, 0, 0, 0};
    fz_stext_page* text = nullptr;
    try {
        text = pageText(*engine, *image, currentPage, true, pageError, nullptr, &glyphs);
        compactShownGlyphs(ctx, &glyphs);
        reflowGlyphs->keep(glyphs, dynamic_cast<LCharFormatImpl*>(reflow->layout().format));
        LTextLayout& layout = reflow->layout();
        layout.setGlyphSource(reflowGlyphs);
        // The lines measured without those glyphs are measured again.
        PGLayoutMemoryWatch watch;
        LSize size = layout.size;
        layout.setSize(size);
        watch.check();
    } catch (...) {
        dropShownGlyphs(ctx, &glyphs);
        fz_drop_stext_page(ctx, text);
        throw;
    }
    dropShownGlyphs(ctx, &glyphs);
    fz_drop_stext_page(ctx, text);
    reflow->forgetScreens();
    reflow->markDirty();
}

int PGPDF::reflowOffsetFromOlder(int older) {
    fz_stext_page* text = image->loaded() ? pageText(*engine, *image, currentPage, true, pageError) : nullptr;
    int offset = offsetFromOlderText(text, older, *reflowed);
    fz_drop_stext_page(engine->ctx, text);
    return offset;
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
