// The document layout: the decoded text cut into paragraphs, the reading position, paging,
// and the page with its progress bar.
#include "textlayout.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "logtofile.h"

namespace {

const int kIndent = 16;
const int kProgressRows = 3;

// Lines advance the page by at least one row, so that a lines gap that cancels the font's
// height cannot stall drawing or paging.
int rowsOf(int height) {
    return height > 0 ? height : 1;
}

unsigned short* allocateUnits(size_t count) {
    void* p = nullptr;
    if (posix_memalign(&p, 16, count * sizeof(unsigned short) + 16) != 0) return nullptr;
    return static_cast<unsigned short*>(p);
}

}  // namespace

LTextLayout::LTextLayout(FT_Library lib)
    : text(nullptr), length(0), size{480, 272}, pixels(nullptr), format(nullptr), library(lib),
      topParagraph(0), topLine(0), border(8) {
    if (!library) FT_Init_FreeType(&library);
}

LTextLayout::~LTextLayout() {
    free(text);
    free(pixels);
    delete format;
    if (library) FT_Done_FreeType(library);
}

void LTextLayout::setText(char* data, int len, char* encoding) {
    int count = 0;
    topParagraph = 0;
    topLine = 0;
    paragraphs.clear();
    free(text);
    text = nullptr;
    if (!decode(data, len, encoding ? encoding : "UTF-8", count)) {
        // Out of memory: an empty text keeps every later call safe.
        count = 0;
        text = allocateUnits(1);
        if (!text) return;
    }
    text[count] = 0;

    unsigned short* end = text + count;
    unsigned short* p = text;
    while (p <= end && *p != 0) {
        LTextParagraph paragraph;
        p = paragraph.create(p);
        paragraphs.push_back(paragraph);
    }

    topParagraph = 0;
    topLine = 0;
    length = (int)(p - text);
    setSize(size);

    char line[128];
    snprintf(line, sizeof(line), "%d paragraphs %d lines %d size of wchart", (int)paragraphs.size(),
             paragraphs.empty() ? 0 : (int)paragraphs[0].lines.size(), 4);
    logtofile(line);
}

void LTextLayout::setFile(char* path, char* encoding) {
    FILE* f = fopen(path, "rt");
    if (!f) return;  // the layout keeps what it had
    fseek(f, 0, SEEK_END);
    long fileSize = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (fileSize < 0 || fileSize > 0x7fffffffL) {
        fclose(f);
        return;
    }
    char* data = static_cast<char*>(malloc((size_t)fileSize + 1));
    if (!data) {
        fclose(f);
        return;
    }
    size_t got = fread(data, 1, (size_t)fileSize, f);
    fclose(f);
    setText(data, (int)got, encoding);
    free(data);
}

int LTextLayout::setFontFile(char* path, int pixelSize, char* codepage) {
    LCharFormat* made = LCharFormat::create(library, path, 0, pixelSize, codepage);
    if (made) {
        delete format;
        format = made;
    }
    setSize(size);
    return made ? 0 : 1;
}

int LTextLayout::setFontMemory(char* data, int dataSize, int pixelSize, char* codepage) {
    LCharFormat* made = dataSize > 0 ? LCharFormat::create(library, data, dataSize, pixelSize, codepage)
                                     : nullptr;
    if (made) {
        delete format;
        format = made;
    }
    setSize(size);
    return made ? 0 : 1;
}

void LTextLayout::setLinesGap(int gap) {
    if (format) format->linesGap = gap;
}

int LTextLayout::lineWidth() const {
    long long w = (long long)size.width - 2LL * border;
    return w > 0 ? (int)std::min(w, 0x7fffffffLL) : 0;
}

void LTextLayout::flowIfNeeded(int paragraph) {
    LTextParagraph& p = paragraphs[paragraph];
    if (p.lines.empty()) p.flow(lineWidth(), format);
}

void LTextLayout::setSize(LSize& newSize) {
    // A zero (or negative, which no page can have) dimension is ignored.
    if (newSize.width <= 0 || newSize.height <= 0) return;
    size = newSize;
    if (!format) return;

    unsigned short* anchor = text;
    bool topValid = topIsValid();
    if (topValid && topLine >= 0 && topLine < (int)paragraphs[topParagraph].lines.size())
        anchor = paragraphs[topParagraph].lines[topLine].text;

    free(pixels);
    pixels = nullptr;
    void* page = nullptr;
    if (posix_memalign(&page, 16, (size_t)size.width * (size_t)size.height) == 0)
        pixels = static_cast<unsigned char*>(page);

    for (size_t i = 0; i < paragraphs.size(); i++) paragraphs[i].lines.clear();
    if (topValid) {
        flowIfNeeded(topParagraph);
        topLine = paragraphs[topParagraph].getLine(anchor);
    }
    draw();
}

void LTextLayout::zoomIn() {
    if (!format) return;
    format->increase();
    setSize(size);
}

void LTextLayout::zoomOut() {
    if (!format) return;
    format->decrease();
    setSize(size);
}

int LTextLayout::getParagraph(unsigned short* p) {
    if (paragraphs.empty()) return -1;
    std::vector<LTextParagraph>::iterator after = std::upper_bound(
        paragraphs.begin(), paragraphs.end(), p,
        [](unsigned short* at, const LTextParagraph& para) { return at < para.text; });
    if (after == paragraphs.begin()) return 0;
    return (int)(after - paragraphs.begin()) - 1;
}

void LTextLayout::setPosition(int position) {
    if (position < 0) position = 0;
    logtofile((char*)"getParagraph");
    if (paragraphs.empty() || !format) return;
    // Past the end means the last line; clamping keeps the pointer inside the text.
    unsigned short* at = text + std::min(position, length);
    topParagraph = getParagraph(at);
    logtofile((char*)"flow");
    paragraphs[topParagraph].flow(lineWidth(), format);
    logtofile((char*)"getLine");
    topLine = paragraphs[topParagraph].getLine(at);
    char line[128];
    snprintf(line, sizeof(line), "position=%d paragraph =%d line=%d", position, topParagraph, topLine);
    logtofile(line);
}

void LTextLayout::nextLine() {
    if (!topIsValid() || !format) return;
    flowIfNeeded(topParagraph);
    topLine++;
    if (topLine >= (int)paragraphs[topParagraph].lines.size()) {
        if (topParagraph == (int)paragraphs.size() - 1) {
            topLine = (int)paragraphs[topParagraph].lines.size() - 1;
        } else {
            topParagraph++;
            topLine = 0;
            flowIfNeeded(topParagraph);
        }
    }
}

void LTextLayout::prevLine() {
    if (!topIsValid() || !format) return;
    if (topLine > 0) {
        topLine--;
    } else if (topParagraph > 0) {
        topParagraph--;
        flowIfNeeded(topParagraph);
        topLine = (int)paragraphs[topParagraph].lines.size() - 1;
    }
}

int LTextLayout::topLineHeight() {
    flowIfNeeded(topParagraph);
    std::vector<LTextLine>& lines = paragraphs[topParagraph].lines;
    if (topLine < 0 || topLine >= (int)lines.size()) topLine = topLine < 0 ? 0 : (int)lines.size() - 1;
    return lines[topLine].height;
}

bool LTextLayout::topIsValid() const {
    return topParagraph >= 0 && topParagraph < (int)paragraphs.size();
}

void LTextLayout::nextPage() {
    // The text view writes the position directly; one that names no paragraph pages nowhere.
    if (!topIsValid() || !format) return;
    int r = size.height - kProgressRows;
    int steps = 0;
    while (r > 0) {
        r -= rowsOf(topLineHeight());
        nextLine();
        ++steps;
    }
    // The walk overshoots by one line; but when one line is taller than the page, stepping back
    // would leave the reader on the same line for ever, so a page is then that one line.
    if (steps > 1) prevLine();
}

void LTextLayout::prevPage() {
    if (!topIsValid() || !format) return;
    int r = size.height - kProgressRows;
    int steps = 0;
    while (r > 0) {
        prevLine();
        r -= rowsOf(topLineHeight());
        ++steps;
    }
    // The walk overshoots by one line, except where the start of the text stopped it, or where
    // one line taller than the page was the whole walk.
    if (steps > 1 && (topParagraph != 0 || topLine != 0)) nextLine();
}

int LTextLayout::position() {
    if (!topIsValid()) return 0;
    LTextParagraph& p = paragraphs[topParagraph];
    if (topLine >= 0 && topLine < (int)p.lines.size()) return (int)(p.lines[topLine].text - text);
    return (int)(p.text - text);
}

void LTextLayout::draw() {
    if (!pixels || !format) return;
    int width = size.width, height = size.height;
    int savedParagraph = topParagraph, savedLine = topLine;
    memset(pixels, 0, (size_t)width * height);

    bool topValid = topIsValid();
    // Baselines and the left column add up heights and borders of any value: 64 bits.
    long long y = topValid ? rowsOf(topLineHeight()) : 0;
    while (topValid && y < height - kProgressRows) {
        flowIfNeeded(topParagraph);
        std::vector<LTextLine>& lines = paragraphs[topParagraph].lines;
        long left = border;
        int lineW = lineWidth();
        if (topLine == 0) {
            left += kIndent;
            lineW -= kIndent;
        }
        bool lastOfParagraph = topLine == (int)lines.size() - 1;
        format->setClip(pixels, height, (int)y);
        lines[topLine].draw(pixels + (long)y * width + left, width, lineW, format,
                            lastOfParagraph ? LTextLine::left : LTextLine::justified);
        y += rowsOf(lines[topLine].height);
        if (lastOfParagraph && topParagraph == (int)paragraphs.size() - 1) break;
        nextLine();
    }
    format->setClip(nullptr, 0, 0);
    topParagraph = savedParagraph;
    topLine = savedLine;

    for (int row = height - kProgressRows; row < height; row++)
        if (row >= 0) memset(pixels + (long)row * width, 80, width);
    if (height >= 2 && length > 0) {
        long long filled = (long long)width * position() / length;
        if (filled > width) filled = width;
        if (filled > 0) memset(pixels + (long)(height - 2) * width, 255, (size_t)filled);
    }
}
