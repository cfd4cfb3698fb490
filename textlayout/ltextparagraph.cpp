// Cutting decoded text into paragraphs in place, and flowing a paragraph into lines.
#include "textlayout.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool isCR(unsigned short u) { return u == 0x000d || u == 0x0d00; }
bool isLF(unsigned short u) { return u == 0x000a || u == 0x0a00; }

// A line at least this long ends its paragraph where it ends, however the next line starts.
const int kLongLine = 160;
// A paragraph is flowed this many units beyond the line the reading needs: ordinary ones
// whole at once, one of megabytes a few screens at a time.
const long kFlowPiece = 4096;

// The first unit from `p` on that may be a line mark, a carriage return or the end: those
// (0, 0x0A, 0x0D and the same bytes swapped) have no bit in 0xF0F0, where text of letters has
// one, so four units are looked at in one go while they all do. Units are read only before
// `end`, the text's terminating 0.
const unsigned short* skipPlainUnits(const unsigned short* p, const unsigned short* end) {
    const uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
    const uint64_t kLaneLow = 0x0001000100010001ULL;
    const uint64_t kLaneHigh = 0x8000800080008000ULL;
    while (end - p >= 4) {
        uint64_t word;
        memcpy(&word, p, 8);
        uint64_t marks = word & kHighNibbles;
        // Set when one of the four 16-bit lanes of `marks` is 0.
        if ((marks - kLaneLow) & ~marks & kLaneHigh) break;
        p += 4;
    }
    return p;
}

bool isLetterUnit(unsigned short u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0x00C0 && u <= 0x024F && u != 0x00D7 && u != 0x00F7) ||
           (u >= 0x0370 && u <= 0x03FF) || (u >= 0x0400 && u <= 0x052F);
}

bool isSmallLetterUnit(unsigned short u) {
    return (u >= 'a' && u <= 'z') || (u >= 0x00DF && u <= 0x00FF && u != 0x00F7) || (u >= 0x03AC && u <= 0x03CE) ||
           (u >= 0x0430 && u <= 0x045F);
}

const unsigned short kZeroWidthSpace = 0x200B;
const unsigned short kZeroWidthJoiner = 0x200D;
const unsigned short kSoftHyphen = 0x00AD;

// Joins the line from `scan`, whose line feed is at `lf`, to the next at `next` (indented by
// `indent` units), in place: the indentation takes no room. A hyphen ending the line after a
// letter or a digit keeps the two halves together: in a justified text (`justified`, set by a
// formatter that hyphenates) or with the hyphen sign U+2010 of a formatted manual, before a
// small letter, it hyphenated a word, which is whole again with a soft hyphen that shows only
// where a line breaks there; otherwise it belongs to a compound ("machine-readable",
// "1997-2004"), which keeps it, with nothing after it but a break opportunity.
void joinLine(unsigned short* scan, unsigned short* lf, unsigned short* next, int indent, bool justified) {
    // The hyphen stands before the line feed, or before the blank a carriage return became.
    unsigned short* dash = lf - 1;
    if (dash > scan && *dash == 0x0020) dash--;
    bool joins = dash > scan && (*dash == '-' || *dash == 0x2010) &&
                 (isLetterUnit(dash[-1]) || (dash[-1] >= '0' && dash[-1] <= '9'));
    bool hyphenated = joins && isLetterUnit(dash[-1]) && isSmallLetterUnit(next[indent]) && (justified || *dash == 0x2010);
    unsigned short filler = kZeroWidthSpace;
    if (hyphenated) {
        *dash = kSoftHyphen;
        filler = kZeroWidthJoiner;
    }
    if (joins)
        for (unsigned short* q = dash + 1; q <= lf; q++) *q = filler;
    for (int i = 0; i < indent; i++) next[i] = filler;
}

// Blanks a formatter widened to justify the line from `line` to `lineEnd`, a second blank a
// typist put after a sentence, and a tab between words are one blank once lines are joined and
// flowed again: the rest of a run takes no room. The indentation stays, and so does a run of
// three or more after the line's first word, which sets a manual's tag apart from its text.
void narrowBlanks(unsigned short* line, const unsigned short* lineEnd) {
    const int kTagGap = 3;
    unsigned short* q = line;
    while (q < lineEnd && (*q == ' ' || *q == '\t' || *q == kZeroWidthSpace || *q == kZeroWidthJoiner)) q++;
    while (q < lineEnd && *q != ' ' && *q != '\t') q++;
    unsigned short* gap = q;
    while (q < lineEnd && (*q == ' ' || *q == '\t')) q++;
    if (q - gap < kTagGap || q == lineEnd) q = gap;
    bool blank = false;
    for (; q < lineEnd; q++) {
        if (*q != ' ' && *q != '\t') {
            blank = false;
            continue;
        }
        *q = blank ? kZeroWidthSpace : ' ';
        blank = true;
    }
}

// A hanging indent, as manuals set a short tag before its text ("-c     with -lt: sort by"):
// the column where the text after the tag begins, when the tag is short and blanks follow it;
// -1 for a line without one. Lines wrapped after it continue at that column.
int hangingColumn(const unsigned short* line, const unsigned short* lineEnd) {
    const int kLongestTag = 20;
    int units = 0;
    int column = lineIndent(line, &units);
    const unsigned short* p = line + units;
    int tagEnd = column + kLongestTag;
    while (p < lineEnd && column <= tagEnd) {
        if (p[0] == ' ' && p + 1 < lineEnd && p[1] == ' ') {
            while (p < lineEnd && *p == ' ') {
                p++;
                column++;
            }
            return p < lineEnd ? column : -1;
        }
        column = *p == '\t' ? (column / 8 + 1) * 8 : column + 1;
        p++;
    }
    return -1;
}

}  // namespace

unsigned short* LTextParagraph::create(unsigned short* p, const unsigned short* end, const LLineShape& shape) {
    text = p;
    // The scan starts one unit after the line mark, which begins one unit before `p`.
    unsigned short* scan = p;
    int indent = shape.joined ? lineIndent(p) : 0;
    for (;;) {
        unsigned short* brk = scan;
        for (;;) {
            if (end) brk += skipPlainUnits(brk, end) - brk;
            if (*brk == 0 || isLF(*brk)) break;
            if (isCR(*brk)) *brk = 0x0020;
            brk++;
        }
        if (*brk == 0) {
            if (shape.joined) narrowBlanks(scan, brk);
            return brk + 1;
        }

        unsigned short* cut = brk;
        if (isCR(brk[1])) {
            brk[1] = 0x0020;
            cut = brk + 1;
        }
        unsigned short* next = cut + 1;
        unsigned short u = *next;
        if (!shape.joined || u == 0 || isLF(u) || cut - scan + 1 >= kLongLine) {
            if (shape.joined) narrowBlanks(scan, brk);
            *cut = 0;
            return next;
        }
        int indentUnits = 0;
        int nextIndent = lineIndent(next, &indentUnits);
        bool ends = (nextIndent > indent && nextIndent != hangingColumn(scan, brk)) || endsShort(scan, brk, next, shape.margin);
        narrowBlanks(scan, brk);
        if (ends) {
            *cut = 0;
            return next;
        }
        // The paragraph's first line is indented by the layout: its own indentation takes no room
        // once a second line joins it, as the indentation of every line after it takes none.
        if (scan == p)
            for (unsigned short* q = p; q < brk && (*q == ' ' || *q == '\t' || *q == 0x3000 || *q == 0x00A0); q++)
                *q = kZeroWidthSpace;
        joinLine(scan, brk, next, indentUnits, shape.justified);
        indent = nextIndent;
        scan = cut + 1;
    }
}

struct LTextLines::Chunk {
    Chunk* prev;
    Chunk* next;
    LTextLine lines[kChunkLines];
};

namespace {

// Chunks given back by every paragraph's lines, linked through `next`, for the next lines to
// take. One frame loop runs the layouts: they share them without a lock.
LTextLines::Chunk* spares = nullptr;
size_t spareCount = 0;

}  // namespace

bool LTextLines::reserveSpare(size_t chunks) {
    while (spareCount < chunks) {
        Chunk* c = static_cast<Chunk*>(malloc(sizeof(Chunk)));
        if (!c) return false;
        c->next = spares;
        spares = c;
        spareCount++;
    }
    return true;
}

void LTextLines::trimSpare(size_t chunks) {
    while (spareCount > chunks) {
        Chunk* c = spares;
        spares = c->next;
        free(c);
        spareCount--;
    }
}

size_t LTextLines::spareChunks() {
    return spareCount;
}

void LTextLines::clear() {
    if (tail) {
        // The whole list goes back at once: its last chunk now leads to the spares before it.
        tail->next = spares;
        spares = head;
        spareCount += (count - 2) / kChunkLines + 1;
    }
    head = tail = cursor = nullptr;
    cursorChunk = 0;
    count = 0;
}

LTextLine& LTextLines::at(size_t i) const {
    if (i == 0) return const_cast<LTextLine&>(first);
    size_t wanted = (i - 1) / kChunkLines;
    size_t last = (count - 2) / kChunkLines;
    // From whichever of the first chunk, the last and the one looked at last is nearest.
    size_t fromCursor = !cursor ? SIZE_MAX : cursorChunk > wanted ? cursorChunk - wanted : wanted - cursorChunk;
    Chunk* c;
    size_t at;
    if (fromCursor <= wanted && fromCursor <= last - wanted) {
        c = cursor;
        at = cursorChunk;
    } else if (wanted <= last - wanted) {
        c = head;
        at = 0;
    } else {
        c = tail;
        at = last;
    }
    for (; at < wanted; at++) c = c->next;
    for (; at > wanted; at--) c = c->prev;
    cursor = c;
    cursorChunk = wanted;
    return c->lines[(i - 1) % kChunkLines];
}

bool LTextLines::push(const LTextLine& line) {
    if (count == 0) {
        first = line;
        count = 1;
        return true;
    }
    size_t slot = (count - 1) % kChunkLines;
    if (slot == 0) {
        Chunk* c = spares;
        if (c) {
            spares = c->next;
            spareCount--;
        } else {
            c = static_cast<Chunk*>(malloc(sizeof(Chunk)));
            if (!c) return false;
        }
        c->prev = tail;
        c->next = nullptr;
        if (tail)
            tail->next = c;
        else
            head = c;
        tail = c;
    }
    tail->lines[slot] = line;
    count++;
    return true;
}

void LTextParagraph::forget() {
    lines.clear();
    text = nullptr;
    next = nullptr;
    flowWidth = 0;
    flowGap = 0;
}

void LTextParagraph::flow(int width, LCharFormat* format) {
    flowPart(width, format, text);
    while (next) flowOn(format, text, LONG_MAX);
}

void LTextParagraph::flowPart(int width, LCharFormat* format, const unsigned short* until) {
    lines.clear();
    flowWidth = width;
    flowGap = format->linesGap;
    next = text;
    if (*text == 0) {
        // An empty paragraph is one empty line of the format's height.
        LTextLine line;
        line.flow(width, text, format);
        lines.push(line);
        next = nullptr;
        return;
    }
    flowOn(format, until, kFlowPiece);
}

bool LTextParagraph::flowMore(LCharFormat* format, const unsigned short* until) {
    if (!next) return false;
    size_t before = lines.size();
    flowOn(format, until, kFlowPiece);
    return lines.size() > before;
}

void LTextParagraph::flowOn(LCharFormat* format, const unsigned short* until, long piece) {
    // Lines flowed later measure with the lines gap of the flow's start, as they would have in
    // one whole flow; a new gap reaches them when they are drawn.
    int gap = format->linesGap;
    format->linesGap = flowGap;
    while (next && !(next > until && next - until >= piece)) {
        LTextLine line;
        unsigned short* after = flowLine(flowWidth, next, format, lines.empty() ? indent : 0, line);
        // Without room for another line the paragraph ends here: what is flowed is still shown.
        if (!lines.push(line)) {
            ++lMemoryShortfalls;
            next = nullptr;
            break;
        }
        next = after;
    }
    format->linesGap = gap;
}

unsigned short* LTextParagraph::flowLine(int width, unsigned short* start, LCharFormat* format, int indent,
                                         LTextLine& line) {
    if (indent > 0) width = width >= INT_MIN + indent ? width - indent : INT_MIN;
    unsigned short* p = line.flow(width, start, format);
    if (*start == 0) return nullptr;
    while (*p == 0x0020 || isSpacingLineFeed(p, p - 1)) p++;
    return *p != 0 ? p : nullptr;
}

int LTextParagraph::getLine(unsigned short* p) {
    int found = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].text <= p)
            found = (int)i;
        else
            break;
    }
    return found;
}
