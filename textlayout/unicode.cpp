// What the units of decoded text stand for: surrogate pairs, invisible characters, combining
// marks and ideographs.
#include <unictype.h>

#include "textlayout.h"

int codePointAt(const unsigned short* p) {
    unsigned u = *p;
    if (isLowSurrogate(u)) return 0;
    if (!isHighSurrogate(u)) return (int)u;
    unsigned low = p[1];
    if (!isLowSurrogate(low)) return 0xFFFD;
    return (int)(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
}

bool isInvisible(int code) {
    return code == 0x00AD || code == 0x034F || code == 0x061C || code == 0x180E ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0xE0000 && code <= 0xE0FFF);
}

bool isCombiningMark(int code) {
    // Below U+0300 there are none; most text never asks the tables.
    if (code < 0x0300) return false;
    return uc_is_general_category((ucs4_t)code, UC_CATEGORY_Mn) ||
           uc_is_general_category((ucs4_t)code, UC_CATEGORY_Me);
}

bool isIdeographic(int code) {
    return (code >= 0x1100 && code <= 0x11FF) ||   // Hangul jamo
           (code >= 0x2E80 && code <= 0x303F) ||   // CJK radicals, ideographic punctuation
           (code >= 0x3040 && code <= 0x31FF) ||   // kana, bopomofo, Hangul compatibility jamo
           (code >= 0x3200 && code <= 0x9FFF) ||   // enclosed CJK, extension A, unified ideographs
           (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7FF) ||  // Hangul
           (code >= 0xF900 && code <= 0xFAFF) ||   // compatibility ideographs
           (code >= 0xFE30 && code <= 0xFE4F) ||   // compatibility forms
           (code >= 0xFF00 && code <= 0xFF60) || (code >= 0xFFE0 && code <= 0xFFE6) ||  // full width
           (code >= 0x20000 && code <= 0x3FFFF);   // supplementary ideographic planes
}
