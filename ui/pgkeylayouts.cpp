#include "pgkeylayouts.h"

namespace {

// Alphabetical, so that the eye finds a letter where the alphabet puts it, six or seven to a row
// so that with the wrap-around no key is more than five presses from the middle one, where the
// cursor starts.
const unsigned short kLatin[] = {
    'a', 'b', 'c', 'd', 'e', 'f',
    'g', 'h', 'i', 'j', 'k', 'l',
    'm', 'n', 'o', 'p', 'q', 'r',
    's', 't', 'u', 'v', 'w', 'x',
    'y', 'z', kShiftKey, '\'', '-', '.',
};

// Every ASCII sign beside the digits, the euro and the pound.
const unsigned short kDigits[] = {
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.',
    ',', ':', ';', '!', '?', '\'', '"', '-', '_', '/', '\\',
    '(', ')', '[', ']', '{', '}', '<', '>', '@', '#', '&',
    '+', '=', '*', '%', '$', 0x20ac, 0xa3, '^', '~', '`', '|',
};

// The Russian alphabet, ё in its place after е; the letters of the other Cyrillic alphabets are
// the variants of their nearest Russian letter.
const unsigned short kCyrillic[] = {
    0x430, 0x431, 0x432, 0x433, 0x434, 0x435, 0x451,
    0x436, 0x437, 0x438, 0x439, 0x43a, 0x43b, 0x43c,
    0x43d, 0x43e, 0x43f, 0x440, 0x441, 0x442, 0x443,
    0x444, 0x445, 0x446, 0x447, 0x448, 0x449, 0x44a,
    0x44b, 0x44c, 0x44d, 0x44e, 0x44f, kShiftKey, '-',
};

// The Greek alphabet, final sigma after sigma; the letters with tonos or dialytika are variants.
const unsigned short kGreek[] = {
    0x3b1, 0x3b2, 0x3b3, 0x3b4, 0x3b5, 0x3b6,
    0x3b7, 0x3b8, 0x3b9, 0x3ba, 0x3bb, 0x3bc,
    0x3bd, 0x3be, 0x3bf, 0x3c0, 0x3c1, 0x3c3,
    0x3c2, 0x3c4, 0x3c5, 0x3c6, 0x3c7, 0x3c8,
    0x3c9, kShiftKey, '\'', '-', '.', ',',
};

const PGKeyLayout kLayouts[kKeyLayoutCount] = {
    {"abc", 5, 6, kLatin, 2, 3},
    {"123", 4, 11, kDigits, 0, 0},
    {"\xd0\xb0\xd0\xb1\xd0\xb2", 5, 7, kCyrillic, 2, 3},  // абв
    {"\xce\xb1\xce\xb2\xce\xb3", 5, 6, kGreek, 2, 3},     // αβγ
};

struct Variants {
    unsigned short base;
    unsigned short codes[11];
};

// Most used first, so that the common ones take the fewest presses.
const Variants kVariants[] = {
    {'a', {0xe1, 0xe0, 0xe2, 0xe4, 0xe3, 0xe5, 0x105, 0x101, 0x103, 0xe6}},
    {'c', {0xe7, 0x10d, 0x107, 0x109, 0x10b}},
    {'d', {0x10f, 0x111, 0xf0}},
    {'e', {0xe9, 0xe8, 0xea, 0xeb, 0x119, 0x11b, 0x113, 0x117, 0x115}},
    {'g', {0x11f, 0x11d, 0x121, 0x123}},
    {'h', {0x125, 0x127}},
    {'i', {0xed, 0xec, 0xee, 0xef, 0x131, 0x12f, 0x12b, 0x129, 0x12d}},
    {'j', {0x135}},
    {'k', {0x137}},
    {'l', {0x142, 0x13e, 0x13a, 0x13c, 0x140}},
    {'n', {0xf1, 0x144, 0x148, 0x146, 0x14b}},
    {'o', {0xf3, 0xf2, 0xf4, 0xf6, 0xf5, 0xf8, 0x151, 0x14d, 0x14f, 0x153}},
    {'r', {0x159, 0x155, 0x157}},
    {'s', {0x15b, 0x161, 0x15f, 0x219, 0xdf, 0x15d}},
    {'t', {0x165, 0x163, 0x21b, 0xfe, 0x167}},
    {'u', {0xfa, 0xf9, 0xfb, 0xfc, 0x16f, 0x171, 0x16b, 0x173, 0x169, 0x16d}},
    {'w', {0x175}},
    {'y', {0xfd, 0xff, 0x177}},
    {'z', {0x17e, 0x17a, 0x17c}},
    {'-', {0x2013, 0x2014}},
    {'\'', {0x2019, 0x2018, 0x201a}},
    {'"', {0xab, 0xbb, 0x201c, 0x201d, 0x201e}},
    {'?', {0xbf}},
    {'!', {0xa1}},
    {'.', {0x2026}},
    {'$', {0xa2, 0xa5}},
    {0x433, {0x491, 0x453}},         // г: ґ ѓ
    {0x434, {0x452, 0x45f}},         // д: ђ џ
    {0x435, {0x454, 0x450}},         // е: є ѐ
    {0x437, {0x455}},                // з: ѕ
    {0x438, {0x456, 0x457, 0x45d}},  // и: і ї ѝ
    {0x439, {0x458}},                // й: ј
    {0x43a, {0x45c}},                // к: ќ
    {0x43b, {0x459}},                // л: љ
    {0x43d, {0x45a}},                // н: њ
    {0x442, {0x45b}},                // т: ћ
    {0x443, {0x45e}},                // у: ў
    {0x3b1, {0x3ac}},                // α: ά
    {0x3b5, {0x3ad}},                // ε: έ
    {0x3b7, {0x3ae}},                // η: ή
    {0x3b9, {0x3af, 0x3ca, 0x390}},  // ι: ί ϊ ΐ
    {0x3bf, {0x3cc}},                // ο: ό
    {0x3c5, {0x3cd, 0x3cb, 0x3b0}},  // υ: ύ ϋ ΰ
    {0x3c9, {0x3ce}},                // ω: ώ
};

}  // namespace

const PGKeyLayout& pgKeyLayout(int index) {
    return kLayouts[index >= 0 && index < kKeyLayoutCount ? index : 0];
}

const unsigned short* pgKeyVariants(unsigned code) {
    for (const Variants& v : kVariants) {
        if (v.base == code) return v.codes;
    }
    return nullptr;
}

unsigned pgKeyUpper(unsigned c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) return c - 32;
    if (c == 0xff) return 0x178;
    if (c == 0xdf) return 0x1e9e;
    // Latin Extended-A pairs each capital with the small letter after it, but for the runs
    // Ĺ..ň and Ź..ž, which start one code later; ı takes İ, as in Turkish.
    if (c == 0x131) return 0x130;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177)) return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e)) return (c & 1) ? c : c - 1;
    if (c == 0x219 || c == 0x21b) return c - 1;
    if (c == 0x3c2) return 0x3a3;  // ς
    if (c >= 0x3b1 && c <= 0x3cb) return c - 32;
    if (c == 0x3ac) return 0x386;
    if (c >= 0x3ad && c <= 0x3af) return c - 37;
    if (c == 0x3cc) return 0x38c;
    if (c == 0x3cd || c == 0x3ce) return c - 63;
    if (c >= 0x430 && c <= 0x44f) return c - 32;
    if (c >= 0x450 && c <= 0x45f) return c - 80;
    if (c == 0x491) return 0x490;
    return c;
}
