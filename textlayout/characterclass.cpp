// Character classes: vowels and consonants of Latin and Cyrillic, separators, and the rest, by
// which decoding judges whether units look like text.
#include "textlayout.h"

namespace {

enum { kVowel = 0, kConsonant = 1, kSeparator = 2, kOther = 3 };

}  // namespace

int getType(unsigned short code) {
    if (code >= 0x0410 && code <= 0x042f) code += 0x20;
    if (code >= 'A' && code <= 'Z') code += 0x20;
    switch (code) {
    case 'a': case 'e': case 'i': case 'o': case 'u':
    case 0x0430: case 0x0435: case 0x0438: case 0x043e: case 0x0443:  // а е и о у
    case 0x044d: case 0x044e: case 0x044f: case 0x0451:                // э ю я ё
        return kVowel;
    case 9: case 10: case 13: case ' ': case '"': case '\'': case '.': case ':': case ';':
        return kSeparator;
    }
    if (code >= 'b' && code <= 'z' && code != 'y') return kConsonant;  // vowels were taken above
    if (code >= 0x0431 && code <= 0x0449) return kConsonant;           // б .. щ, vowels taken above
    return kOther;
}
