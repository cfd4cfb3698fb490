// Breaking a line where the Unicode line-breaking rules (libunibreak) allow it, or inside a
// word at a dictionary hyphenation point; drawing it with its alignment.
#include "textlayout.h"

#include <limits.h>
#include <linebreak.h>
#include <unictype.h>

namespace {

const unsigned short kSpace = 32;
const unsigned short kHyphen = '-';
const unsigned short kSoftHyphen = 0x00AD;
const unsigned short kNoBreakSpace = 0x00A0;
// A line holds at most this many units (a line of zero-width units is cut there): the break
// finder's arrays live on the handheld's small stacks. The narrowest letters of the smallest
// size fill a line of the screen with fewer.
const int kMostLineUnits = 256;
// Words are looked at this far around the break for hyphenation.
const int kLongestWord = 64;

// A line's width comes from a border of any value, so its 1/64 pixels are reckoned in 64
// bits; the limit stays low enough that `used` (an int) can take a hyphen on top.
const long long kWidestLimit = INT_MAX / 2;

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

// Characters after which a line must end.
bool isMandatoryBreak(unsigned short u) {
    return u == 0x2028 || u == 0x2029 || u == 0x000B || u == 0x000C || u == 0x0085;
}

// Units that belong to the character before them: a line is never cut before one.
bool isContinuation(const unsigned short* p) {
    return isLowSurrogate(*p) || isCombiningMark(codePointAt(p));
}

bool isWordLetter(unsigned short u) {
    return !isHighSurrogate(u) && !isLowSurrogate(u) && uc_is_alpha(u);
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

int hyphenAdvance(LCharFormat* format) {
    unsigned short dash[2] = {kHyphen, 0};
    int advance, height;
    format->mesure(dash, advance, height);
    return advance;
}

// Whether the token of `word` (the run of non-blank units around it) is one dictionary
// hyphenation must leave whole: a URL, a path, an address, a name with digits, or capitals.
bool keepsWhole(const unsigned short* lineStart, const unsigned short* from, const unsigned short* to) {
    const unsigned short* a = from;
    while (a > lineStart && !isBlank(a[-1]) && a[-1] != '\n' && from - a < kLongestWord) a--;
    const unsigned short* b = to;
    while (*b && !isBlank(*b) && *b != '\n' && b - to < kLongestWord) b++;
    for (const unsigned short* p = a; p < b; p++) {
        unsigned short u = *p;
        if ((u >= '0' && u <= '9') || u == '_' || u == '/' || u == '\\' || u == '@') return true;
    }
    for (const unsigned short* p = from; p < to; p++)
        if (uc_is_lower(*p)) return false;
    return true;  // no lower-case letter: a word in capitals
}

// Whether the token around `at` looks like a URL or a path: it holds "/" with a letter or
// digit on either side, "://" or "www.".
bool inLinkToken(const unsigned short* buf, int n, int at) {
    int a = at, b = at;
    while (a > 0 && !isBlank(buf[a - 1])) a--;
    while (b < n && !isBlank(buf[b])) b++;
    for (int i = a; i < b; i++)
        if (buf[i] == '/' && i > a && i + 1 < b) return true;
    return false;
}

}  // namespace

// The test against `lineStart` comes before `p[-1]` is read. `p[1]` is readable because `*p` is
// not the terminating 0.
bool isSpacingLineFeed(const unsigned short* p, const unsigned short* lineStart) {
    return *p == '\n' && p > lineStart && !isBlank(p[-1]) && !isBlank(p[1]);
}

void LTextLine::mesure(int width, unsigned short* start, LCharFormat* format, unsigned short*& end,
                       int& used, int& height, int& spaces, bool& hyphen) {
    static bool breakingReady = false;
    if (!breakingReady) {
        init_linebreak();
        breakingReady = true;
    }
    long long limit = ((long long)width - 4) * 64;
    if (limit > kWidestLimit) limit = kWidestLimit;
    int advance;
    hyphen = false;
    used = 0;
    spaces = 0;
    end = start;
    format->mesure(start, advance, height);
    if (*start == 0) return;

    // What the units before each one take, and the tallest of them.
    int taken[kMostLineUnits + 1], tallest[kMostLineUnits + 1];
    taken[0] = 0;
    tallest[0] = height;
    int n = 0;
    bool overflow = false;
    for (unsigned short* p = start;; p++) {
        if (n == kMostLineUnits) {
            overflow = true;
            break;
        }
        int h;
        measureAt(format, p, start, advance, h);
        // Spaces hang in the margin: they never make a line overflow.
        if (!isSpaceAt(p, start) && n > 0 && (long long)taken[n] + advance > limit) {
            overflow = true;
            break;
        }
        long long sum = (long long)taken[n] + advance;
        taken[n + 1] = sum > kWidestLimit ? (int)kWidestLimit : (int)sum;
        tallest[n + 1] = h > tallest[n] ? h : tallest[n];
        n++;
        if (isMandatoryBreak(*p) || p[1] == 0) break;
    }

    int cut = n;
    if (overflow) {
        // Break opportunities among the units on the line, the one that overflows and the one
        // after it. A joined line feed is a space there, which it shows as.
        unsigned short buf[kMostLineUnits + 2];
        char breaks[kMostLineUnits + 2];
        int length = n;
        for (int i = 0; i < n; i++) buf[i] = start[i] == '\n' ? kSpace : start[i];
        for (int i = 0; i < 2 && start[length] != 0 && length < kMostLineUnits + 2; i++, length++)
            buf[length] = start[length] == '\n' ? kSpace : start[length];
        // The rules read whole characters: a pair cut off by the window, or broken, is U+FFFD;
        // so is U+FFFF, which libunibreak takes for the end of the text.
        for (int i = 0; i < length; i++) {
            if (buf[i] == 0xFFFF) buf[i] = 0xFFFD;
            bool pairs = isHighSurrogate(buf[i]) && i + 1 < length && isLowSurrogate(buf[i + 1]);
            if (pairs) {
                i++;
            } else if (isHighSurrogate(buf[i]) || isLowSurrogate(buf[i])) {
                buf[i] = 0xFFFD;
            }
        }
        const char* language = format->language && *format->language ? format->language : nullptr;
        set_linebreaks_utf16(buf, (size_t)length, language, breaks);
        int hyphenRoom = hyphenAdvance(format);
        int best = 0;
        bool afterSoftHyphen = false;
        for (int k = n; k >= 1 && !best; k--) {
            // Before unit k: where the rules allow; inside a URL or path only after "/" or before "?".
            bool allowed = breaks[k - 1] == LINEBREAK_ALLOWBREAK || breaks[k - 1] == LINEBREAK_MUSTBREAK;
            if (k < length && !isBlank(buf[k]) && !isBlank(buf[k - 1]) && inLinkToken(buf, length, k - 1))
                allowed = (buf[k - 1] == '/' && buf[k] != '/') || buf[k] == '?';
            if (!allowed) continue;
            if (buf[k - 1] == kSoftHyphen) {
                if ((long long)taken[k] + hyphenRoom > limit) continue;  // no room for its "-"
                afterSoftHyphen = true;
            }
            best = k;
        }

        // A word that starts after that break may break inside at a dictionary point.
        int hyphenAt = 0;
        if (format->hyphenator && (isWordLetter(start[n]) || isWordLetter(start[n - 1]))) {
            int from = n, to = n;
            while (from > 0 && n - from < kLongestWord && isWordLetter(start[from - 1])) from--;
            while (start[to] && to - n < kLongestWord && isWordLetter(start[to])) to++;
            unsigned char points[kLongestWord * 2 + 1];
            if (from >= best && to - from <= kLongestWord && !keepsWhole(start, start + from, start + to) &&
                format->hyphenator->hyphenate(start + from, to - from, points)) {
                for (int h = n < to - 1 ? n : to - 1; h > from && h > best; h--)
                    if (points[h - from] && (long long)taken[h] + hyphenRoom <= limit) {
                        hyphenAt = h;
                        break;
                    }
            }
        }

        if (hyphenAt) {
            cut = hyphenAt;
            hyphen = true;
        } else if (best) {
            cut = best;
            hyphen = afterSoftHyphen;
            // The spaces (and joined line feeds) before the break end the line; the next line
            // starts after them.
            while (!hyphen && cut > 1 && (start[cut - 1] == kSpace || start[cut - 1] == '\n')) cut--;
        } else {
            // No break: the word is cut where it overflows, but never inside a character.
            while (cut > 1 && isContinuation(start + cut)) cut--;
        }
    }
    end = start + cut;
    used = taken[cut];
    if (hyphen) used += hyphenAdvance(format);
    height = tallest[cut];
    for (unsigned short* p = start; p < end; p++)
        if (isSpaceAt(p, start)) spaces++;
}

unsigned short* LTextLine::flow(int width, unsigned short* start, LCharFormat* format) {
    unsigned short* end;
    int spaces;
    text = start;
    mesure(width, start, format, end, used, height, spaces, hyphen);
    units = (unsigned short)(end - start);
    return end;
}

void LTextLine::measureHeight(LCharFormat* format) {
    int advance, h;
    format->mesure(text, advance, height);
    for (unsigned short* p = text; p < text + units; p++) {
        measureAt(format, p, text, advance, h);
        if (h > height) height = h;
    }
}

namespace {

// Whether justification may widen the gap after the unit at `p`: between two characters of
// ideographic text, where no spaces are (a Latin word inside it keeps its letters together).
bool stretchesAfter(const unsigned short* p, const unsigned short* end) {
    const unsigned short* next = p + 1;
    while (next < end && isContinuation(next)) next++;
    if (next >= end || *next == kSpace || *p == kSpace) return false;
    return isIdeographic(codePointAt(p)) || isIdeographic(codePointAt(next));
}

bool stretchesAsSpace(const unsigned short* p, const unsigned short* lineStart) {
    return isSpaceAt(p, lineStart) || *p == kNoBreakSpace;
}

}  // namespace

void LTextLine::draw(unsigned char* row, int pitch, int width, LCharFormat* format, Aligment align, LMarkSpan* marks,
                     int markCount) {
    unsigned short* end = text + units;
    int taken = used;
    // The height is the tallest unit's, found on the way; leading spaces are the first unit.
    int advance, h, tallest;
    format->mesure(text, advance, tallest);
    int firstAdvance = advance;
    while (end > text && isSpaceAt(end - 1, text)) {
        end--;
        measureAt(format, end, text, advance, h);
        taken -= advance;
        if (h > tallest) tallest = h;
    }

    unsigned short* first = text;
    int leading = 0;
    while (first < end && *first == kSpace) {
        first++;
        leading++;
    }

    long long room = (long long)width * 64 - taken;
    long long x = 0, perStretch = 0;
    bool ideographs = false;
    switch (align) {
    case right:
        x = room;
        break;
    case center:
        x = room / 2;
        break;
    case justified: {
        // Text without ideographs (no unit from U+1100 on) stretches at its spaces alone.
        for (unsigned short* p = first; p < end && !ideographs; p++) ideographs = *p >= 0x1100;
        int stretches = 0;
        for (unsigned short* p = first; p < end; p++)
            stretches += (stretchesAsSpace(p, text) ? 1 : 0) + (ideographs && stretchesAfter(p, end) ? 1 : 0);
        // A line's room fits 32 bits on any page: its division is the processor's own.
        if (stretches > 0 && room > 0) perStretch = room <= INT_MAX ? (int)room / stretches : room / stretches;
        break;
    }
    default:
        break;
    }
    x += (long long)leading * firstAdvance;

    for (unsigned short* p = first; p < end; p++) {
        format->draw(row + pixelsOf(x), pitch, p);
        measureAt(format, p, text, advance, h);
        if (h > tallest) tallest = h;
        for (int m = 0; m < markCount; ++m) {
            LMarkSpan* mark = marks + m;
            if (p < mark->from || p >= mark->to || advance <= 0) continue;
            if (!mark->drawn || x < mark->x0) mark->x0 = x;
            if (!mark->drawn || x + advance > mark->x1) mark->x1 = x + advance;
            mark->drawn = true;
        }
        x += advance;
        if (perStretch) {
            if (stretchesAsSpace(p, text)) x += perStretch;
            if (ideographs && stretchesAfter(p, end)) x += perStretch;
        }
    }
    if (hyphen) {
        unsigned short dash[2] = {kHyphen, 0};
        format->draw(row + pixelsOf(x), pitch, dash);
        // A word marked across the line's end takes its hyphen with it.
        if (markCount > 0) format->mesure(dash, advance, h);
        for (int m = 0; m < markCount; ++m)
            if (marks[m].drawn && marks[m].to > end && x + advance > marks[m].x1) marks[m].x1 = x + advance;
    }
    height = tallest;
}
