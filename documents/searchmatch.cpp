// Folding characters for search and matching a folded pattern (see searchmatch.h).
#include "searchmatch.h"

#include <stdlib.h>
#include <string.h>
#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>

#include "pgutf8.h"

namespace {

bool isBlank(uint32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters that take no room and mean nothing to a reader's words: format controls, joiners,
// the zero-width space, the soft hyphen, variation selectors and the byte-order mark.
bool isInvisibleForSearch(uint32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Signs a keyboard types one way and books print another.
uint32_t plainSign(uint32_t c) {
    switch (c) {
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
            return '-';
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x02BC:
            return '\'';
        case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
            return '"';
    }
    return c;
}

// Letters whose stroke or bar is part of the letter, so that no decomposition takes it off,
// written with their base letter (small letters: they come after the case is folded).
int strokeFree(uint32_t c, uint32_t* out) {
    switch (c) {
        case 0x0142: out[0] = 'l'; return 1;  // ł
        case 0x0111: out[0] = 'd'; return 1;  // đ
        case 0x00F8: out[0] = 'o'; return 1;  // ø
        case 0x0127: out[0] = 'h'; return 1;  // ħ
        case 0x0167: out[0] = 't'; return 1;  // ŧ
        case 0x0131: out[0] = 'i'; return 1;  // ı
        case 0x0180: out[0] = 'b'; return 1;  // ƀ
        case 0x00E6: out[0] = 'a'; out[1] = 'e'; return 2;  // æ
        case 0x0153: out[0] = 'o'; out[1] = 'e'; return 2;  // œ
    }
    out[0] = c;
    return 1;
}

int foldSlowly(uint32_t code, uint32_t out[kMaxFolded]) {
    uint32_t buffer[16];
    size_t length = sizeof buffer / sizeof buffer[0];
    uint32_t* folded = u32_casefold(&code, 1, nullptr, UNINORM_NFKD, buffer, &length);
    if (!folded) {
        folded = buffer;
        buffer[0] = code;
        length = 1;
    }
    int n = 0;
    for (size_t i = 0; i < length && n < kMaxFolded; ++i) {
        uint32_t c = folded[i];
        if (uc_is_general_category(c, UC_CATEGORY_M) || isInvisibleForSearch(c)) continue;
        if (isBlank(c)) c = ' ';
        c = plainSign(c);
        uint32_t base[2];
        int parts = strokeFree(c, base);
        for (int k = 0; k < parts && n < kMaxFolded; ++k) out[n++] = base[k];
    }
    if (folded != buffer) free(folded);
    return n;
}

// What the slow way gave for the characters met last: a text keeps to a few hundred.
struct FoldCacheEntry {
    uint32_t code;
    uint8_t count;
    uint32_t out[kMaxFolded];
};
const int kFoldCacheSize = 512;
FoldCacheEntry foldCache[kFoldCacheSize];

}  // namespace

int foldForSearch(uint32_t code, uint32_t out[kMaxFolded]) {
    if (code < 0x80) {
        if (code >= 'A' && code <= 'Z') {
            out[0] = code + ('a' - 'A');
            return 1;
        }
        if (isBlank(code)) {
            out[0] = ' ';
            return 1;
        }
        if (code < 0x20 || code == 0x7F) return 0;
        out[0] = code;
        return 1;
    }
    if (isBlank(code)) {
        out[0] = ' ';
        return 1;
    }
    if (isInvisibleForSearch(code)) return 0;
    uint32_t sign = plainSign(code);
    if (sign != code) {
        out[0] = sign;
        return 1;
    }
    FoldCacheEntry& e = foldCache[code % kFoldCacheSize];
    // Code 0 never comes here, so an empty entry is never taken for one.
    if (e.code != code) {
        e.code = code;
        e.count = (uint8_t)foldSlowly(code, e.out);
    }
    for (int i = 0; i < e.count; ++i) out[i] = e.out[i];
    return e.count;
}

bool PGSearchPattern::set(const char* utf8) {
    length = 0;
    bool afterBlank = true;  // leading blanks go
    for (const char* p = utf8 ? utf8 : ""; *p;) {
        uint32_t folded[kMaxFolded];
        int n = foldForSearch(pgUtf8Next(p), folded);
        for (int i = 0; i < n && length < kMaxChars; ++i) {
            if (folded[i] == ' ') {
                if (afterBlank) continue;
                afterBlank = true;
            } else {
                afterBlank = false;
            }
            chars[length++] = folded[i];
        }
    }
    while (length > 0 && chars[length - 1] == ' ') --length;
    return length > 0;
}

PGSearchMatcher::PGSearchMatcher(const PGSearchPattern& pattern, PGSearchSink& sink)
    : pattern_(pattern), sink_(sink) {
    restart();
}

void PGSearchMatcher::restart() {
    for (uint32_t c = 0; c < 128; ++c) {
        memset(ascii_[c], 0, sizeof(Bits));
        for (int j = 0; j < pattern_.length; ++j)
            if (pattern_.chars[j] == c) ascii_[c][j / 64] |= uint64_t(1) << (j % 64);
    }
    reset();
}

void PGSearchMatcher::reset() {
    memset(active_, 0, sizeof active_);
    afterBlank_ = true;
    hyphenHeld_ = false;
    hyphenPos_ = 0;
    joined_ = false;
    afterSoftHyphen_ = false;
}

void PGSearchMatcher::masksFor(uint32_t c, Bits& out) const {
    if (c < 128) {
        memcpy(out, ascii_[c], sizeof(Bits));
        return;
    }
    memset(out, 0, sizeof(Bits));
    for (int j = 0; j < pattern_.length; ++j)
        if (pattern_.chars[j] == c) out[j / 64] |= uint64_t(1) << (j % 64);
}

// One step of the pattern's automaton: every match begun goes on by one character where the
// pattern has it next, and one begins where the pattern starts with it. An optional character
// (a hyphen at a line's end) keeps the matches that skip it beside those that take it.
void PGSearchMatcher::take(uint32_t c, int pos, bool optional) {
    const int m = pattern_.length;
    if (m == 0) return;
    Bits mask;
    masksFor(c, mask);
    Bits next;
    uint64_t carry = 1;  // a match begins at the pattern's first character
    for (int w = 0; w < kWords; ++w) {
        next[w] = ((active_[w] << 1) | carry) & mask[w];
        carry = active_[w] >> 63;
    }
    // From the highest state down, so that each start moves up before it is overwritten. A state
    // that both the skipping and the taking reach keeps the later start: the shorter match.
    for (int j = m - 1; j >= 0; --j) {
        bool took = (next[j / 64] >> (j % 64)) & 1;
        if (!took) continue;
        int begun = j == 0 ? pos : start_[j - 1];
        bool kept = optional && ((active_[j / 64] >> (j % 64)) & 1);
        if (!kept || begun > start_[j]) start_[j] = begun;
    }
    for (int w = 0; w < kWords; ++w) active_[w] = optional ? (active_[w] | next[w]) : next[w];
    const int last = m - 1;
    if ((active_[last / 64] >> (last % 64)) & 1) {
        int first = start_[last];
        memset(active_, 0, sizeof active_);
        sink_.found(first, pos);
    }
}

void PGSearchMatcher::fold(uint32_t code, int pos) {
    uint32_t folded[kMaxFolded];
    int n = foldForSearch(code, folded);
    for (int i = 0; i < n; ++i) {
        if (folded[i] == ' ') {
            // Blanks of any number are one; none at all between the halves of a joined word.
            if (afterBlank_ || joined_) continue;
            afterBlank_ = true;
        } else {
            afterBlank_ = false;
            joined_ = false;
        }
        take(folded[i], pos, false);
    }
}

void PGSearchMatcher::feed(uint32_t code, int pos) {
    if (code == 0x00AD) {
        afterSoftHyphen_ = true;
        return;
    }
    uint32_t folded[kMaxFolded];
    bool blank = foldForSearch(code, folded) == 1 && folded[0] == ' ';
    // Blanks after a line's last hyphen still leave it at the line's end.
    if (hyphenHeld_ && blank) return;
    if (hyphenHeld_) {
        hyphenHeld_ = false;
        fold('-', hyphenPos_);
    }
    if (!blank) afterSoftHyphen_ = false;
    if (code == '-' || code == 0x2010) {
        hyphenHeld_ = true;
        hyphenPos_ = pos;
        return;
    }
    fold(code, pos);
}

void PGSearchMatcher::lineEnd() {
    if (hyphenHeld_) {
        // "hyphen-" at a line's end: the word may be "hyphenated" or "well-known".
        hyphenHeld_ = false;
        afterBlank_ = false;
        take('-', hyphenPos_, true);
        joined_ = true;
        return;
    }
    if (afterSoftHyphen_) {
        afterSoftHyphen_ = false;
        joined_ = true;
        return;
    }
    if (joined_ || afterBlank_) return;
    afterBlank_ = true;
    // A blank has no position: no match begins or ends with one.
    take(' ', 0, false);
}

void PGSearchMatcher::finish() {
    if (hyphenHeld_) {
        hyphenHeld_ = false;
        fold('-', hyphenPos_);
    }
    afterSoftHyphen_ = false;
}
