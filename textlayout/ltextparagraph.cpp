// Cutting decoded text into paragraphs in place, and flowing a paragraph into lines.
#include "textlayout.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool isCR(unsigned short u) { return u == 0x000d || u == 0x0d00; }
bool isLF(unsigned short u) { return u == 0x000a || u == 0x0a00; }
bool isTab(unsigned short u) { return u == 0x0009 || u == 0x0900; }
bool isSpace(unsigned short u) { return u == 0x0020 || u == 0x2000; }

// A line at least this long ends its paragraph where it ends, however the next line starts.
const int kLongLine = 160;
const int kIndent = 16;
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

}  // namespace

unsigned short* LTextParagraph::create(unsigned short* p, const unsigned short* end) {
    text = p;
    // The scan starts one unit after the line mark, which begins one unit before `p`.
    unsigned short* scan = p;
    for (;;) {
        unsigned short* brk = scan;
        for (;;) {
            if (end) brk += skipPlainUnits(brk, end) - brk;
            if (*brk == 0 || isLF(*brk)) break;
            if (isCR(*brk)) *brk = 0x0020;
            brk++;
        }
        if (*brk == 0) return brk + 1;

        unsigned short* cut = brk;
        if (isCR(brk[1])) {
            brk[1] = 0x0020;
            cut = brk + 1;
        }
        unsigned short* next = cut + 1;
        unsigned short u = *next;
        if (u == 0 || isTab(u) || isSpace(u) || isLF(u) || cut - scan + 1 >= kLongLine) {
            *cut = 0;
            return next;
        }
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
        int width = flowWidth;
        if (lines.empty()) width = width >= INT_MIN + kIndent ? width - kIndent : INT_MIN;
        LTextLine line;
        unsigned short* p = line.flow(width, next, format);
        // Without room for another line the paragraph ends here: what is flowed is still shown.
        if (!lines.push(line)) {
            next = nullptr;
            break;
        }
        while (*p == 0x0020 || isSpacingLineFeed(p, p - 1)) p++;
        next = *p != 0 ? p : nullptr;
    }
    format->linesGap = gap;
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
