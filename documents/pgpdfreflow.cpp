#include "pgpdfreflow.h"

#include <stdlib.h>
#include <string.h>

#include "fzscreen.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

const char kNoText[] = "No text on this page";

// The layout's paging: the rows under the text that the progress bar takes, and a line's rows.
const int kProgressRows = 3;
int rowsOf(int height) {
    return height > 0 ? height : 1;
}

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

}  // namespace

// Each text block a paragraph (a line feed and a tab before it), its lines joined by a blank,
// or without the hyphen where a line ends in one and the next begins in lower case. Images
// are left out. A first walk counts, so that the units are allocated once.
unsigned short* PGPDFReflow::pageText(fz_stext_page* text, int cap, int& count) {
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

PGPDFReflow::PGPDFReflow() {}

PGPDFReflow::~PGPDFReflow() {}

PGPDFReflow* PGPDFReflow::create() {
    PGPDFReflow* r = new PGPDFReflow();
    r->resetFonts();
    r->resizeView(FZScreen::kWidth, FZScreen::kHeight);
    // The preferences as applied now, so that only later changes lay the text out again.
    r->updateContent();
    return r;
}

void PGPDFReflow::setPageText(unsigned short* units, int count) {
    if (!units || count <= 0) {
        free(units);
        count = int(sizeof kNoText) - 1;
        units = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(count)));
        if (!units) count = 0;
        for (int i = 0; i < count; ++i) units[i] = (unsigned char)kNoText[i];
    }
    char encoding[] = "UTF-16LE";
    // The units are in the machine's order, which on the handheld is little-endian. Without a
    // format the layout takes the text without drawing it, and keeps its page image: the frame
    // draws it once, from the first line flowed here.
    LCharFormat* format = layout.format;
    layout.format = nullptr;
    layout.setText(reinterpret_cast<char*>(units), count * 2, encoding);
    layout.format = format;
    free(units);
    layout.setPosition(0);
    layout.topParagraph = 0;
    layout.topLine = 0;
    dirty = true;
}

int PGPDFReflow::getPosition() {
    return layout.position();
}

void PGPDFReflow::setPosition(int position) {
    layout.setPosition(position);
    dirty = true;
}

void PGPDFReflow::toEnd() {
    // From the last line up, line by line, while the screen still ends with it.
    layout.setPosition(layout.length);
    for (int i = 0; i < layout.size.height; ++i) {
        int paragraph = layout.topParagraph, line = layout.topLine;
        layout.prevLine();
        if (layout.topParagraph == paragraph && layout.topLine == line) break;
        if (!showsEnd()) {
            layout.topParagraph = paragraph;
            layout.topLine = line;
            break;
        }
    }
    dirty = true;
}

// Walks the lines from the top as the drawing does, which draws a line whose baseline is above
// the progress bar.
bool PGPDFReflow::showsEnd() {
    if (layout.topParagraph < 0 || layout.topParagraph >= (int)layout.paragraphs.size()) return true;
    int topParagraph = layout.topParagraph, topLine = layout.topLine;
    const long long limit = layout.size.height - kProgressRows;
    long long y = rowsOf(lineHeight());
    bool end = false;
    for (;;) {
        int paragraph = layout.topParagraph, line = layout.topLine;
        layout.nextLine();
        if (layout.topParagraph == paragraph && layout.topLine == line) {
            end = true;
            break;
        }
        y += rowsOf(lineHeight());
        if (y >= limit) break;
    }
    layout.topParagraph = topParagraph;
    layout.topLine = topLine;
    return end;
}

int PGPDFReflow::lineHeight() {
    LTextLines& lines = layout.paragraphs[layout.topParagraph].lines;
    if (layout.topLine < 0 || layout.topLine >= (int)lines.size()) return 1;
    return lines[layout.topLine].height;
}

int PGPDFReflow::zoomBy(int step) {
    // The layout keeps the reading position through the step and the font set-up after it.
    if (step > 0)
        layout.zoomIn();
    else if (step < 0)
        layout.zoomOut();
    else
        return PG_CMD_NONE;
    LCharFormatImpl* format = dynamic_cast<LCharFormatImpl*>(layout.format);
    if (format) {
        PGUser::options.txtSize = format->size;
        // The text views would otherwise lay themselves out again for a size they already have.
        updateContent();
    }
    dirty = true;
    return PG_CMD_REDRAW;
}

void PGPDFReflow::getFileName(std::string& name) {
    name.clear();
}

void PGPDFReflow::getTitle(std::string& title) {
    title.clear();
}

void PGPDFReflow::getType(std::string& type) {
    type = "PDF reflow";
}

bool PGPDFReflow::isBookmarkable() {
    return false;
}
