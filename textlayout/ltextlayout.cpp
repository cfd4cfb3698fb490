// The document layout: the decoded text cut into paragraphs, the reading position, paging,
// and the page with its progress bar.
#include "textlayout.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "fzmemory.h"
#include "fzscreen.h"
#include "logtofile.h"

namespace {

const int kProgressRows = 3;
// Spare chunks of lines kept for the pages around the reading: 1,024 lines, more than the
// paragraphs around any page of ordinary text hold.
const size_t kSpareLineChunks = 64;
// Paragraphs before the top one whose lines stay: paging and scrolling back need them.
const int kLinesKeptBefore = 2;

// Lines advance the page by at least one row, so that a lines gap that cancels the font's
// height cannot stall drawing or paging.
int rowsOf(int height) {
    return height > 0 ? height : 1;
}

unsigned short* allocateUnits(size_t count) {
    return static_cast<unsigned short*>(FZAllocAligned(count * sizeof(unsigned short) + 16));
}

}  // namespace

unsigned long lMemoryShortfalls = 0;

LTextLayout::LTextLayout(FT_Library lib)
    : text(nullptr), length(0), size{FZScreen::kWidth, FZScreen::kHeight}, pixels(nullptr),
      format(nullptr), library(lib), topParagraph(0), topLine(0), border(8), linesAreParagraphs(false),
      shape{true, false}, fallbackData(nullptr), fallbackSize(0), glyphSource(nullptr), keptUnit(nullptr), keptLine(nullptr),
      hyphenationChoice("auto"), hyphenator(nullptr), headingFormat(nullptr), fontData(nullptr), fontDataSize(0) {
    justify = true;
    if (!library) FT_Init_FreeType(&library);
}

LTextLayout::~LTextLayout() {
    paragraphs.clear();
    LTextLines::trimSpare(kSpareLineChunks);
    free(text);
    free(pixels);
    delete format;
    delete headingFormat;
    delete hyphenator;
    if (library) FT_Done_FreeType(library);
}

// The old text goes before the new one is decoded, so that the two are never held at once.
void LTextLayout::dropText() {
    topParagraph = 0;
    topLine = 0;
    paragraphs.clear();
    LTextLines::trimSpare(kSpareLineChunks);
    free(text);
    text = nullptr;
    keptUnit = keptLine = nullptr;
}

void LTextLayout::setText(char* data, int len, char* encoding) {
    LDecoding how;
    how.preference = encoding;
    setText(data, len, how);
}

void LTextLayout::takeText(char* bytes, int len, char* encoding) {
    LDecoding how;
    how.preference = encoding;
    takeText(bytes, len, how);
}

void LTextLayout::setText(const char* data, int len, LDecoding& how) {
    dropText();
    int count = 0;
    unsigned short* units = decodeText(data, len, how, count);
    useText(units, count);
}

void LTextLayout::takeText(char* bytes, int len, LDecoding& how) {
    dropText();
    int count = 0;
    unsigned short* units = decodeTextInPlace(bytes, len, how, count);
    useText(units, count);
}

void LTextLayout::setLanguage(const char* tag) {
    declaredLanguage = tag ? tag : "";
    if (chooseHyphenation() && format) setSize(size);
}

void LTextLayout::setHyphenation(const char* choice) {
    hyphenationChoice = choice && *choice ? choice : "auto";
    if (chooseHyphenation() && format) setSize(size);
}

void LTextLayout::setDictionaryFolder(const char* folder) {
    dictionaryFolder = folder ? folder : "";
    if (chooseHyphenation() && format) setSize(size);
}

bool LTextLayout::chooseHyphenation() {
    std::string language;
    if (hyphenationChoice == "off") {
        language.clear();
    } else if (hyphenationChoice != "auto") {
        language = hyphenationChoice;
    } else if (!declaredLanguage.empty()) {
        language = declaredLanguage;  // without its dictionary, no hyphenation rather than another's
    } else if (text) {
        language = guessLanguage(text, length);
    }
    std::string folder = dictionaryFolder;
    if (folder.empty()) folder = std::string(FZScreen::basePath()) + "/.hyphen";
    std::string path = dictionaryFor(folder, language);
    std::string chosen = path.empty() ? std::string() : language;
    if (chosen == hyphenLanguage && (hyphenator != nullptr) == !chosen.empty()) {
        giveFormatLanguage();
        return false;
    }
    delete hyphenator;
    hyphenator = path.empty() ? nullptr : loadHyphenator(path);
    hyphenLanguage = hyphenator ? chosen : std::string();
    giveFormatLanguage();
    return true;
}

void LTextLayout::giveFormatLanguage() {
    for (LCharFormat* f : {format, headingFormat}) {
        if (!f) continue;
        f->hyphenator = hyphenator;
        f->language = declaredLanguage.empty() ? hyphenLanguage.c_str() : declaredLanguage.c_str();
    }
}

void LTextLayout::takeUnits(unsigned short* units, int count) {
    dropText();
    // The text's block is kept to 16-byte lines; one off them moves once.
    if (units && (reinterpret_cast<uintptr_t>(units) & 15) != 0) {
        unsigned short* aligned = allocateUnits((size_t)count + 1);
        if (aligned) memcpy(aligned, units, sizeof(unsigned short) * (size_t)count);
        free(units);
        units = aligned;
    }
    useText(units, units ? count : 0);
}

void LTextLayout::useText(unsigned short* units, int count) {
    makeHeadingFormat();
    text = units;
    if (!text) {
        // Out of memory: an empty text keeps every later call safe.
        ++lMemoryShortfalls;
        count = 0;
        text = allocateUnits(1);
        if (!text) return;
    }
    text[count] = 0;

    unsigned short* end = text + count;
    unsigned short* p = text;
    shape = linesAreParagraphs ? LLineShape{false, false} : decideLineShape(text, count);
    if (shape.crLineEnds) endLinesAtCarriageReturns(text, count);
    LTextParagraph cutter;
    paragraphs.begin(text);
    // Without them the lines take their chunks from the heap as they come.
    LTextLines::reserveSpare(kSpareLineChunks);
    // Without room in the index the text ends with the paragraphs it holds.
    while (p <= end && *p != 0) {
        if (!paragraphs.add(p)) {
            ++lMemoryShortfalls;
            break;
        }
        p = cutter.create(p, end, shape);
    }

    topParagraph = 0;
    topLine = 0;
    length = (int)(p - text);
    chooseHyphenation();
    setSize(size);

    char line[128];
    snprintf(line, sizeof(line), "%d paragraphs %d lines %d size of wchart", (int)paragraphs.size(),
             paragraphs.empty() ? 0 : (int)paragraphs[0].lines.size(), 4);
    logtofile(line);
}

char* readUpTo(FILE* file, int cap, int& count) {
    count = 0;
    if (cap < 0) cap = 0;
    size_t room = cap < 0x10000 ? (size_t)cap : 0x10000;
    char* data = static_cast<char*>(malloc(room + 1));
    if (!data) return nullptr;
    size_t got = 0;
    for (;;) {
        got += fread(data + got, 1, room - got, file);
        if (got < room || room == (size_t)cap) break;
        size_t grown = room > (size_t)cap / 4 ? (size_t)cap : 4 * room;
        char* more = static_cast<char*>(realloc(data, grown + 1));
        if (!more) {
            ++lMemoryShortfalls;
            break;  // the bytes read so far are the text
        }
        data = more;
        room = grown;
    }
    // A text shorter than its last block gives the tail back to the heap.
    if (got < room) {
        char* fitted = static_cast<char*>(realloc(data, got + 1));
        if (fitted) data = fitted;
    }
    data[got] = 0;
    count = (int)got;
    return data;
}

void LTextLayout::setFile(char* path, char* encoding) {
    FILE* f = fopen(path, "rt");
    if (!f) return;  // the layout keeps what it had
    int count = 0;
    char* data = readUpTo(f, kTextByteCap, count);
    fclose(f);
    if (!data) return;
    takeText(data, count, encoding);
}

void LTextLayout::setFallbackFont(const unsigned char* data, int dataSize) {
    fallbackData = dataSize > 0 ? data : nullptr;
    fallbackSize = dataSize > 0 ? dataSize : 0;
}

// Gives a new format the fallback font behind it unless it is that font itself.
void LTextLayout::giveFallback(LCharFormat* made, const char* data) {
    LCharFormatImpl* impl = dynamic_cast<LCharFormatImpl*>(made);
    if (!impl || !fallbackData || data == reinterpret_cast<const char*>(fallbackData)) return;
    LCharFormat* behind = LCharFormat::create(library, reinterpret_cast<char*>(const_cast<unsigned char*>(fallbackData)),
                                              fallbackSize, impl->size, nullptr);
    // Without it (no memory), characters the font lacks show as boxes.
    if (behind) impl->setFallback(static_cast<LCharFormatImpl*>(behind));
}

void LTextLayout::setGlyphSource(LGlyphSource* source) {
    glyphSource = source;
    for (LCharFormat* f : {format, headingFormat}) {
        if (!f) continue;
        const bool another = f->glyphSource != source;
        f->glyphSource = source;
        LCharFormatImpl* impl = dynamic_cast<LCharFormatImpl*>(f);
        if (impl) impl->forgetBorrowedGlyphs(another);
    }
}

// Takes a new format, with the fallback font behind it.
void LTextLayout::useFormat(LCharFormat* made, const char* data) {
    if (!made) return;
    delete format;
    format = made;
    made->glyphSource = glyphSource;
    giveFormatLanguage();
    giveFallback(made, data);
    delete headingFormat;
    headingFormat = nullptr;
    makeHeadingFormat();
}

void LTextLayout::makeHeadingFormat() {
    if (headingFormat || !format) return;
    bool headings = false;
    for (const LStyledParagraph& s : styles) headings = headings || s.style == kHeadingParagraph;
    if (!headings) return;
    LCharFormatImpl* impl = dynamic_cast<LCharFormatImpl*>(format);
    if (!impl) return;
    char* codepage = fontCodepage.empty() ? nullptr : &fontCodepage[0];
    LCharFormat* made = fontData ? LCharFormat::create(library, const_cast<char*>(fontData), fontDataSize, impl->size, codepage)
                                 : LCharFormat::create(library, &fontPath[0], 0, impl->size, codepage);
    // Without it (no memory), headings are set in the text's own size.
    if (!made) return;
    // A quarter larger, in the steps the font has.
    LCharFormatImpl* larger = dynamic_cast<LCharFormatImpl*>(made);
    for (int step = 0; larger && step < 6 && larger->size * 4 < impl->size * 5; step++) {
        int before = larger->size;
        made->increase();
        if (larger->size == before) break;
    }
    made->linesGap = format->linesGap;
    made->hyphenator = format->hyphenator;
    made->language = format->language;
    made->glyphSource = glyphSource;
    giveFallback(made, fontData);
    headingFormat = made;
}

void LTextLayout::restyle(std::vector<LStyledParagraph>& given) {
    styles.swap(given);
    delete headingFormat;
    headingFormat = nullptr;
    makeHeadingFormat();
    setSize(size);
}

LParagraphStyle LTextLayout::styleAt(int offset) const {
    if (styles.empty()) return kOrdinaryParagraph;
    auto at = std::lower_bound(styles.begin(), styles.end(), offset,
                               [](const LStyledParagraph& s, int value) { return s.offset < value; });
    return at != styles.end() && at->offset == offset ? at->style : kOrdinaryParagraph;
}

LParagraphStyle LTextLayout::styleOf(int paragraph) {
    if (styles.empty() || !text) return kOrdinaryParagraph;
    return styleAt((int)(paragraphs[paragraph].text - text));
}

LCharFormat* LTextLayout::formatFor(LParagraphStyle style) {
    return style == kHeadingParagraph && headingFormat ? headingFormat : format;
}

int LTextLayout::indentFor(LParagraphStyle style) {
    return style == kOrdinaryParagraph ? kFirstLineIndent : 0;
}

int LTextLayout::setFontFile(char* path, int pixelSize, char* codepage) {
    LCharFormat* made = LCharFormat::create(library, path, 0, pixelSize, codepage);
    if (made) {
        fontPath = path;
        fontData = nullptr;
        fontDataSize = 0;
        fontCodepage = codepage ? codepage : "";
    }
    useFormat(made, nullptr);
    setSize(size);
    return made ? 0 : 1;
}

int LTextLayout::setFontMemory(char* data, int dataSize, int pixelSize, char* codepage) {
    LCharFormat* made = dataSize > 0 ? LCharFormat::create(library, data, dataSize, pixelSize, codepage)
                                     : nullptr;
    if (made) {
        fontPath.clear();
        fontData = data;
        fontDataSize = dataSize;
        fontCodepage = codepage ? codepage : "";
    }
    useFormat(made, data);
    setSize(size);
    return made ? 0 : 1;
}

void LTextLayout::setLinesGap(int gap) {
    if (format) format->linesGap = gap;
    if (headingFormat) headingFormat->linesGap = gap;
}

int LTextLayout::lineWidth() const {
    long long w = (long long)size.width - 2LL * border;
    return w > 0 ? (int)std::min(w, 0x7fffffffLL) : 0;
}

void LTextLayout::flowIfNeeded(int paragraph) {
    LTextParagraph& p = paragraphs[paragraph];
    if (!p.lines.empty()) return;
    LParagraphStyle style = styleOf(paragraph);
    p.indent = indentFor(style);
    p.flowPart(lineWidth(), formatFor(style), p.text);
}

// Flows the paragraph at least as far as the line holding `p`, and a piece beyond.
void LTextLayout::flowThrough(int paragraph, unsigned short* p) {
    LTextParagraph& para = paragraphs[paragraph];
    LParagraphStyle style = styleOf(paragraph);
    if (para.lines.empty()) {
        para.indent = indentFor(style);
        para.flowPart(lineWidth(), formatFor(style), p);
        return;
    }
    while (para.lines[para.lines.size() - 1].text <= p && para.flowMore(formatFor(style), p)) {
    }
}

// Whether the paragraph has the line, flowing on as far as needed to know.
bool LTextLayout::hasLine(int paragraph, int line) {
    flowIfNeeded(paragraph);
    LTextParagraph& para = paragraphs[paragraph];
    LCharFormat* f = formatFor(styleOf(paragraph));
    while (line >= (int)para.lines.size())
        if (!para.flowMore(f, para.lines[para.lines.size() - 1].text)) return false;
    return line >= 0;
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
    if (keptUnit && anchor == keptLine) anchor = keptUnit;

    free(pixels);
    pixels = nullptr;
    pixels = static_cast<unsigned char*>(FZAllocAligned((size_t)size.width * (size_t)size.height));
    if (!pixels) ++lMemoryShortfalls;

    paragraphs.releaseLines();
    if (topValid) {
        flowThrough(topParagraph, anchor);
        topLine = paragraphs[topParagraph].getLine(anchor);
        keptUnit = anchor;
        keptLine = text + position();
    }
    draw();
}

void LTextLayout::zoomIn() {
    if (!format) return;
    format->increase();
    if (headingFormat) headingFormat->increase();
    setSize(size);
}

void LTextLayout::zoomOut() {
    if (!format) return;
    format->decrease();
    if (headingFormat) headingFormat->decrease();
    setSize(size);
}

int LTextLayout::getParagraph(unsigned short* p) {
    if (paragraphs.empty()) return -1;
    return paragraphs.find(p);
}

void LTextLayout::setPosition(int position) {
    if (position < 0) position = 0;
    logtofile((char*)"getParagraph");
    if (paragraphs.empty() || !format) return;
    // Past the end means the last line; clamping keeps the pointer inside the text.
    unsigned short* at = text + std::min(position, length);
    topParagraph = getParagraph(at);
    logtofile((char*)"flow");
    paragraphs[topParagraph].lines.clear();
    flowThrough(topParagraph, at);
    logtofile((char*)"getLine");
    topLine = paragraphs[topParagraph].getLine(at);
    keptUnit = at;
    keptLine = text + this->position();
    char line[128];
    snprintf(line, sizeof(line), "position=%d paragraph =%d line=%d", position, topParagraph, topLine);
    logtofile(line);
}

void LTextLayout::nextLine() {
    if (!topIsValid() || !format) return;
    topLine++;
    if (!hasLine(topParagraph, topLine)) {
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
        // Its last line is wanted: a paragraph flowed in part is flowed on to its end.
        flowIfNeeded(topParagraph);
        LTextParagraph& previous = paragraphs[topParagraph];
        LCharFormat* f = formatFor(styleOf(topParagraph));
        while (previous.flowMore(f, previous.lines[previous.lines.size() - 1].text)) {
        }
        topLine = (int)previous.lines.size() - 1;
    }
}

int LTextLayout::topLineHeight() {
    if (topLine < 0) topLine = 0;
    LTextLines& lines = paragraphs[topParagraph].lines;
    if (!hasLine(topParagraph, topLine)) topLine = (int)lines.size() - 1;
    return lines[topLine].height;
}

bool LTextLayout::topIsValid() const {
    return topParagraph >= 0 && topParagraph < (int)paragraphs.size();
}

void LTextLayout::nextPage() {
    // The text view writes the position directly; one that names no paragraph pages nowhere.
    if (!topIsValid() || !format) return;
    paragraphs.keepNear(topParagraph);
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
    paragraphs.keepNear(topParagraph);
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
    markBoxCount = 0;
    outlineBoxCount = 0;
    const bool marking = text && markFrom < markTo && markFrom >= 0 && markTo <= length;
    if (outlineRunCount > kOutlineRuns) outlineRunCount = kOutlineRuns;
    // The mark first, then the outlined runs a line holds, with the run each stands for.
    LMarkSpan spans[1 + kOutlineRuns];
    int spanRun[1 + kOutlineRuns];

    bool topValid = topIsValid();
    if (topValid) paragraphs.keepNear(topParagraph);
    // Baselines and the left column add up heights and borders of any value: 64 bits on
    // every target, a long being 32 on some.
    long long y = topValid ? rowsOf(topLineHeight()) : 0;
    while (topValid && y < height - kProgressRows) {
        flowIfNeeded(topParagraph);
        LTextLines& lines = paragraphs[topParagraph].lines;
        LParagraphStyle style = styleOf(topParagraph);
        LCharFormat* f = formatFor(style);
        long long left = border;
        int lineW = lineWidth();
        if (topLine == 0) {
            left += indentFor(style);
            lineW -= indentFor(style);
        }
        bool lastOfParagraph = !hasLine(topParagraph, topLine + 1);
        LTextLine::Aligment align = justify && !lastOfParagraph ? LTextLine::justified : LTextLine::left;
        if (style == kHeadingParagraph) align = LTextLine::center;
        if (style == kPreformattedParagraph) align = LTextLine::left;
        LTextLine& line = lines[topLine];
        // Pens stay inside the page: a line is drawn only where it starts at most a page width
        // left of the page, ends at most one to the right, and its row pointer has a row of the
        // page above it; glyphs outside are clipped by the format. Other lines are only measured.
        if (left >= -(long long)width && left + (lineW > 0 ? lineW : 0) <= 2LL * width && y * width + left >= width) {
            f->setClip(pixels, height, (int)y);
            int spanCount = 0;
            if (marking) {
                spans[spanCount] = LMarkSpan{text + markFrom, text + markTo, 0, 0, false};
                spanRun[spanCount++] = -1;
            }
            const int lineFrom = (int)(line.text - text), lineTo = lineFrom + line.units;
            for (int r = 0; r < outlineRunCount; ++r) {
                const OutlineRun& run = outlineRuns[r];
                if (run.from >= lineTo || run.to <= lineFrom || run.from < 0 || run.to > length) continue;
                spans[spanCount] = LMarkSpan{text + run.from, text + run.to, 0, 0, false};
                spanRun[spanCount++] = r;
            }
            line.draw(pixels + (y * width + left), width, lineW, f, align, spans, spanCount);
            f->setClip(nullptr, 0, 0);
            for (int i = 0; i < spanCount; ++i) {
                const LMarkSpan& span = spans[i];
                if (!span.drawn) continue;
                if (spanRun[i] < 0 ? markBoxCount >= kMarkBoxes : outlineBoxCount >= kOutlineBoxes) continue;
                // The line's rows: its height less the gap above the letters, and a fifth of the
                // letters' height below the baseline for the descenders.
                int letters = line.height - f->linesGap;
                if (letters < 1) letters = line.height > 0 ? line.height : 1;
                MarkBox box;
                box.x = (int)(left + span.x0 / 64);
                box.width = (int)((span.x1 + 63) / 64 - span.x0 / 64);
                box.y = (int)y - letters * 5 / 6;
                box.height = letters;
                if (spanRun[i] < 0) {
                    markBoxes[markBoxCount++] = box;
                } else {
                    OutlineBox& outlined = outlineBoxes[outlineBoxCount++];
                    outlined.box = box;
                    outlined.run = spanRun[i];
                }
            }
        } else {
            line.measureHeight(f);
        }
        y += rowsOf(line.height);
        if (lastOfParagraph && topParagraph == (int)paragraphs.size() - 1) break;
        nextLine();
    }
    int bottomParagraph = topParagraph;
    format->setClip(nullptr, 0, 0);
    topParagraph = savedParagraph;
    topLine = savedLine;
    if (topValid) paragraphs.keepLinesWithin(topParagraph - kLinesKeptBefore, bottomParagraph + 1);

    for (int row = height - kProgressRows; row < height; row++)
        if (row >= 0) memset(pixels + (size_t)row * width, 80, width);
    if (height >= 2 && length > 0) {
        // The bar's share fits 32 bits for the screen's width and a whole text (4 Mi units).
        int at = position();
        long long filled = (unsigned long long)width * (unsigned)length <= UINT_MAX
                               ? (long long)((unsigned)width * (unsigned)at / (unsigned)length)
                               : (long long)width * at / length;
        if (filled > width) filled = width;
        if (filled > 0) memset(pixels + (size_t)(height - 2) * width, 255, (size_t)filled);
    }
}
