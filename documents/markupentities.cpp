/*
 * Decodes one character reference in 16-bit text, either by number or by looking its name up in
 * two tables. Both ways need the closing ';' and fold white space to a plain space. On failure the
 * output arguments are left untouched, so the caller can go on treating the '&' as text.
 */
#include "markupentities.h"

#include <string.h>

namespace {

// The names of U+00A0 to U+00FF, in code order.
const char* const kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct Named {
    const char* name;
    unsigned code;
};

// Names are compared with their case, which is what separates "dagger" from "Dagger". A code of 0
// marks a reference that shows nothing.
const Named kNamed[] = {
    {"amp", '&'},       {"lt", '<'},         {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"mdash", 0x2014},  {"ndash", 0x2013},   {"hellip", 0x2026}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},   {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"bull", 0x2022},    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"permil", 0x2030},
    {"prime", 0x2032},  {"Prime", 0x2033},   {"minus", 0x2212},  {"trade", 0x2122},  {"euro", 0x20AC},
    {"OElig", 0x0152},  {"oelig", 0x0153},   {"Scaron", 0x0160}, {"scaron", 0x0161}, {"Yuml", 0x0178},
    {"fnof", 0x0192},   {"circ", 0x02C6},    {"tilde", 0x02DC},  {"numero", 0x2116}, {"ensp", 0x20},
    {"emsp", 0x20},     {"thinsp", 0x20},    {"zwnj", 0},        {"zwj", 0},         {"lrm", 0},
    {"rlm", 0},
};

const int kLongestName = 8;
// Eight hex digits just fill 32 bits, so the sum in numeric cannot overflow. Leading zeros count
// as well: "&#000000065;" has nine digits and is refused.
const int kMostDigits = 8;

bool isWhiteSpace(unsigned code) {
    return code == 9 || code == 10 || code == 13 || code == 32 || code == 0xA0 || (code >= 0x2000 && code <= 0x200A) ||
           code == 0x202F || code == 0x205F || code == 0x3000;
}

int digitValue(unsigned short u, int base) {
    if (u >= '0' && u <= '9') return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Starts just after the '#'. For "x41;" the base becomes 16 and the value 4 * 16 + 1 = 65. A
// reference without digits, such as "&#x;", is refused.
bool numeric(const unsigned short* p, const unsigned short* end, const unsigned short*& after, unsigned& code) {
    int base = 10;
    if (p < end && (*p == 'x' || *p == 'X')) {
        base = 16;
        p++;
    }
    unsigned value = 0;
    int digits = 0;
    for (; p < end && digitValue(*p, base) >= 0; p++) {
        if (++digits > kMostDigits) return false;
        value = value * base + (unsigned)digitValue(*p, base);
    }
    if (digits == 0 || p == end || *p != ';') return false;
    // Nothing a text can show: NUL, other control characters, surrogates, beyond Unicode.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || (value < 32 && !isWhiteSpace(value)) ||
        (value >= 0x7F && value < 0xA0))
        return false;
    after = p + 1;
    // The no-break space U+00A0 counts as white space and becomes 0x20, and the soft hyphen U+00AD
    // becomes 0, the same results as for "nbsp" and "shy".
    code = isWhiteSpace(value) ? 0x20 : value == 0xAD ? 0 : value;
    return true;
}

}  // namespace

bool markupEntity(const unsigned short* p, const unsigned short* end, const unsigned short*& after,
                  unsigned& code) {
    if (p >= end || *p != '&') return false;
    p++;
    if (p < end && *p == '#') return numeric(p + 1, end, after, code);

    char name[kLongestName + 1];
    int n = 0;
    // Goes one character past the longest name so that a longer one is noticed: n then reaches 9
    // and is refused below, while only the first 8 are stored, leaving room for the terminator.
    for (; p < end && n <= kLongestName; p++, n++) {
        unsigned short u = *p;
        // Only ASCII letters and digits pass, so the cast to char below loses nothing of the
        // 16-bit unit.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) break;
        if (n < kLongestName) name[n] = (char)u;
    }
    if (n == 0 || n > kLongestName || p == end || *p != ';') return false;
    name[n] = 0;
    for (int i = 0; i < 96; i++) {
        if (strcmp(name, kLatin1[i]) == 0) {
            after = p + 1;
            // The index is the distance from U+00A0: "copy" is entry 9 and gives 0xA9. Entry 0 is
            // the no-break space and entry 13 the soft hyphen.
            code = i == 0 ? 0x20 : i == 0xAD - 0xA0 ? 0 : 0xA0 + (unsigned)i;
            return true;
        }
    }
    for (const Named& entity : kNamed) {
        if (strcmp(name, entity.name) == 0) {
            after = p + 1;
            code = entity.code;
            return true;
        }
    }
    return false;
}
