// Decoded text in composed form (NFC), in place: "e" with a combining acute becomes "é", and a
// surrogate without its other half becomes U+FFFD. Most text is composed already, so only
// the stretches around a unit that may change are handed to libunistring's normaliser.
#include <uninorm.h>

#include <stdint.h>
#include <string.h>

#include "textlayout.h"

namespace {

// A stretch is at most this long: a run of combining marks longer than that (no text has one)
// is normalised in pieces.
const size_t kMostStretch = 256;

// The common stable units, tested in line: Latin below U+0300 and the Cyrillic letters.
inline bool isPlainStable(unsigned u) {
    return u < 0x0300 || (u - 0x0400u) <= 0x82u;
}

// The first unit from `r` on that is not plainly stable; four units below U+0300 are passed in
// one go (no lane has its top bit, and none reaches 0x8000 with 0x7D00 added).
size_t skipPlainStable(const unsigned short* units, size_t r, size_t n) {
    const uint64_t kTops = 0x8000800080008000ULL, kLift = 0x7D007D007D007D00ULL;
    while (r + 4 <= n) {
        uint64_t word;
        memcpy(&word, units + r, 8);
        if ((word & kTops) || ((word + kLift) & kTops)) break;
        r += 4;
    }
    while (r < n && isPlainStable(units[r])) r++;
    return r;
}

}  // namespace

bool isNormalizationStable(unsigned u) {
    if (isPlainStable(u)) return true;
    return (u >= 0x048A && u <= 0x052F) ||  // Cyrillic letters
           (u >= 0x2010 && u <= 0x20CF) ||                                     // punctuation, currency
           (u >= 0x2100 && u <= 0x2125) || (u >= 0x2127 && u <= 0x2129) || (u >= 0x212C && u <= 0x2328) ||
           (u >= 0x3000 && u <= 0x3029) || (u >= 0x3030 && u <= 0x3098) || (u >= 0x309D && u <= 0x30F3) || (u >= 0x30F5 && u <= 0x30F6) ||
           (u >= 0x30FB && u <= 0x30FF) ||                                     // CJK signs and kana
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||    // ideographs
           (u >= 0xAC00 && u <= 0xD7A3) ||                                     // Hangul syllables
           (u >= 0xFF00 && u <= 0xFFEF);                                       // full-width forms
}

int normalizeInPlace(unsigned short* units, int count) {
    size_t n = count > 0 ? (size_t)count : 0;
    size_t r = 0, w = 0;
    // Units before the first that may change stay where they are.
    for (;;) {
        r = skipPlainStable(units, r, n);
        if (r >= n || !isNormalizationStable(units[r])) break;
        r++;
    }
    w = r;
    uint16_t in[kMostStretch + 1], out[3 * (kMostStretch + 1) + 8];
    while (r < n) {
        if (isNormalizationStable(units[r])) {
            // Up to the next unit that may change, moved down as one block.
            size_t from = r;
            for (;;) {
                r = skipPlainStable(units, r, n);
                if (r >= n || !isNormalizationStable(units[r])) break;
                r++;
            }
            memmove(units + w, units + from, (r - from) * sizeof(uint16_t));
            w += r - from;
            continue;
        }
        // The stretch: the stable unit before (a starter that may compose with what follows), the
        // units that may change, up to the next stable unit.
        size_t length = 0;
        size_t start = w;
        if (w > 0 && isNormalizationStable(units[w - 1])) {
            start = w - 1;
            in[length++] = units[start];
        }
        size_t end = r;
        while (end < n && !isNormalizationStable(units[end]) && length < kMostStretch) {
            uint16_t u = units[end];
            // A surrogate without its other half is the replacement character.
            if (isHighSurrogate(u)) {
                if (end + 1 < n && isLowSurrogate(units[end + 1]) && length + 1 < kMostStretch) {
                    in[length++] = u;
                    in[length++] = units[end + 1];
                    end += 2;
                    continue;
                }
                u = 0xFFFD;
            } else if (isLowSurrogate(u)) {
                u = 0xFFFD;
            }
            in[length++] = u;
            end++;
        }
        size_t made = sizeof(out) / sizeof(out[0]);
        uint16_t* composed = u16_normalize(UNINORM_NFC, in, length, out, &made);
        // The units written never pass those still to be read; a stretch the normal form would
        // make longer (a few compatibility letters of Hebrew and Indic scripts) keeps its form.
        const uint16_t* result = composed && start + made <= end ? composed : in;
        size_t resultLength = result == in ? length : made;
        memmove(units + start, result, resultLength * sizeof(uint16_t));
        if (composed && composed != out) free(composed);
        w = start + resultLength;
        r = end;
    }
    return (int)w;
}
