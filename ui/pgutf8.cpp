/*
 * Decodes and encodes UTF-8 one code point at a time. Counting and validation both step through
 * the decoder, so they agree with it on where each sequence ends.
 */
#include "pgutf8.h"

namespace {

const unsigned kReplacement = 0xfffd;

// The terminating 0 fails this test, so the decoder's && chains stop there and never read past the
// end of the string.
inline bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

unsigned pgUtf8Next(const char*& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    unsigned c = p[0];
    if (c == 0) return 0;
    if (c < 0x80) {
        ++s;
        return c;
    }
    if ((c & 0xe0) == 0xc0 && continuation(p[1])) {
        unsigned code = (c & 0x1f) << 6 | (p[1] & 0x3f);
        // Two bytes can spell a value that fits in one: C0 80 gives 0, which would look like the
        // end of the string.
        if (code >= 0x80) {
            s += 2;
            return code;
        }
    } else if ((c & 0xf0) == 0xe0 && continuation(p[1]) && continuation(p[2])) {
        unsigned code = (c & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f);
        // Surrogates are no characters of their own.
        if (code >= 0x800 && (code < 0xd800 || code > 0xdfff)) {
            s += 3;
            return code;
        }
    } else if ((c & 0xf8) == 0xf0 && continuation(p[1]) && continuation(p[2]) && continuation(p[3])) {
        unsigned code = (c & 0x07) << 18 | (p[1] & 0x3f) << 12 | (p[2] & 0x3f) << 6 | (p[3] & 0x3f);
        // The bits can hold up to 0x1fffff, so the upper end needs a check too.
        if (code >= 0x10000 && code <= 0x10ffff) {
            s += 4;
            return code;
        }
    }
    // Only the lead byte is skipped, so what follows is decoded afresh: E2 41 gives U+FFFD, then
    // 'A'.
    ++s;
    return kReplacement;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are encoded like any other
// value, though pgUtf8Next will not accept them back.
int pgUtf8Encode(unsigned code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xc0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xe0 | code >> 12);
        out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out[2] = static_cast<char>(0x80 | (code & 0x3f));
        return 3;
    }
    out[0] = static_cast<char>(0xf0 | (code >> 18 & 0x07));
    out[1] = static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out[2] = static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out[3] = static_cast<char>(0x80 | (code & 0x3f));
    return 4;
}

int pgUtf8Count(const char* s) {
    int n = 0;
    while (pgUtf8Next(s)) ++n;
    return n;
}

bool pgUtf8Valid(const char* s) {
    for (;;) {
        const char* at = s;
        unsigned code = pgUtf8Next(s);
        if (code == 0) return true;
        // A real U+FFFD takes three bytes; the one of a malformed sequence takes one.
        if (code == kReplacement && s - at != 3) return false;
    }
}

// Steps back over continuation bytes to the nearest byte that is not one: for 61 E2 82 AC, length
// 4, it returns 1.
int pgUtf8LastStart(const char* s, int length) {
    int i = length;
    while (i > 0) {
        --i;
        if (!continuation(static_cast<unsigned char>(s[i]))) break;
    }
    return i;
}
