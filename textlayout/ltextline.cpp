// Breaking a line at the last fitting space or a later hyphenation point, and drawing it
// with its alignment.
#include "textlayout.h"

#include <limits.h>

namespace {

const unsigned short kSpace = 32;
const unsigned short kHyphen = '-';

// A line's width comes from a border of any value, so its 1/64 pixels are reckoned in 64
// bits; the limit stays low enough that `used` (an int) can take the hyphen's 4 on top.
const long long kWidestLimit = INT_MAX - 4;

// Floor division by 64: pen positions left of the line's edge round away from it.
long pixelsOf(long long x) {
    // For negative positions, adding 63 before dividing gives the floor: -1 becomes -1, -64 stays
    // -1 and -65 becomes -2, where plain division would pull -1 to 0.
    return (long)(x >= 0 ? x / 64 : -((-x + 63) / 64));
}

bool isBlank(unsigned short u) { return u == kSpace || u == '\t'; }

// A unit that stretches and breaks as a space.
bool isSpaceAt(const unsigned short* p, const unsigned short* lineStart) {
    return *p == kSpace || isSpacingLineFeed(p, lineStart);
}

void measureAt(LCharFormat* format, unsigned short* p, const unsigned short* lineStart, int& advance,
               int& height) {
    // The unit is swapped for a space only in a local copy, so the text keeps its line feed.
    if (isSpacingLineFeed(p, lineStart)) {
        unsigned short space = kSpace;
        format->mesure(&space, advance, height);
    } else {
        format->mesure(p, advance, height);
    }
}

}  // namespace

// The test against `lineStart` comes before `p[-1]` is read. `p[1]` is readable because `*p` is
// not the terminating 0.
bool isSpacingLineFeed(const unsigned short* p, const unsigned short* lineStart) {
    return *p == '\n' && p > lineStart && !isBlank(p[-1]) && !isBlank(p[1]);
}

void LTextLine::mesure(int width, unsigned short* start, LCharFormat* format, unsigned short*& end,
                       int& used, int& height, int& spaces, bool& hyphen) {
    long long limit = ((long long)width - 4) * 64;
    if (limit > kWidestLimit) limit = kWidestLimit;
    int advance;
    hyphen = false;
    used = 0;
    spaces = 0;
    end = start;
    format->mesure(start, advance, height);
    if (*start == 0) return;

    unsigned short* spaceAt = nullptr;
    int spaceUsed = 0, spaceHeight = 0;
    unsigned short* hyphenAt = nullptr;
    int hyphenUsed = 0, hyphenHeight = 0;

    unsigned short* p = start;
    for (;; p++) {
        int h;
        measureAt(format, p, start, advance, h);
        // The first unit is taken even when it is too wide, so a narrow width cannot stall the
        // flow. Breaking before the height update keeps the unit that overflows from raising this
        // line.
        if ((long long)used + advance > limit && p > start) break;
        if (h > height) height = h;
        // `used` is saved before the space's own advance is added, so a break here leaves the
        // space out of the width.
        if (isSpaceAt(p, start)) {
            spaceAt = p;
            spaceUsed = used;
            spaceHeight = height;
            spaces++;
        }
        if (p - start >= 3 && canhiphen(p)) {
            hyphenAt = p;
            hyphenUsed = used;
            hyphenHeight = height;
        }
        used += advance;
        end = p + 1;
        if (p[1] == 0) return;
    }

    // The later of the two break points wins. With neither, `end` stays before the unit that
    // overflowed and the word is split there without a hyphen.
    if (hyphenAt && (!spaceAt || spaceAt < hyphenAt)) {
        end = hyphenAt;
        used = hyphenUsed + 4;
        height = hyphenHeight;
        hyphen = true;
    } else if (spaceAt) {
        end = spaceAt;
        used = spaceUsed;
        height = spaceHeight;
        // The space broken at was counted but lies outside the line.
        spaces--;
    }
}

unsigned short* LTextLine::flow(int width, unsigned short* start, LCharFormat* format) {
    unsigned short* end;
    int used, spaces;
    bool hyphen;
    text = start;
    mesure(width, start, format, end, used, height, spaces, hyphen);
    return end;
}

void LTextLine::draw(unsigned char* row, int pitch, int width, LCharFormat* format, Aligment align) {
    unsigned short* end;
    int used, spaces;
    bool hyphen;
    // `flow` stores the start and height but not the end, so the break is worked out again;
    // another width or format may move it.
    mesure(width, text, format, end, used, height, spaces, hyphen);

    int advance, h;
    while (end > text && isSpaceAt(end - 1, text)) {
        end--;
        spaces--;
        measureAt(format, end, text, advance, h);
        used -= advance;
    }

    unsigned short* first = text;
    int leading = 0;
    // Leading spaces are neither drawn nor stretched; their width, still part of `used`, is added
    // to `x` below.
    while (first < end && *first == kSpace) {
        first++;
        leading++;
        spaces--;
    }

    // With width 100 and `used` 6000, room is 400: right alignment starts at pixel 6, and four
    // spaces gain 100 each when justified.
    long long room = (long long)width * 64 - used;
    long long x = 0, perSpace = 0, perUnit = 0;
    switch (align) {
    case right:
        x = room;
        break;
    case center:
        x = room / 2;
        break;
    case justified:
        if (spaces > 0)
            perSpace = room / spaces;
        else if (end > text)
            perUnit = room / (end - text);
        break;
    default:
        break;
    }
    if (leading) {
        format->mesure(text, advance, h);
        x += (long long)leading * advance;
    }

    // `x` stays in 1/64 pixels and is rounded only for drawing, so rounding errors do not add up
    // along the line.
    for (unsigned short* p = first; p < end; p++) {
        format->draw(row + pixelsOf(x), pitch, p);
        measureAt(format, p, text, advance, h);
        x += advance + perUnit;
        if (isSpaceAt(p, text)) x += perSpace;
    }
    if (hyphen) {
        unsigned short dash = kHyphen;
        format->draw(row + pixelsOf(x), pitch, &dash);
    }
}
