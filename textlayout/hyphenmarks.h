// A word's hyphenation marks from a dictionary libhyphen has loaded, without the heap: what
// hnj_hyphen_hyphenate3 gives, in memory the caller keeps (see hyphenmarks.cpp).
#ifndef PAGREL_TEXTLAYOUT_HYPHENMARKS_H
#define PAGREL_TEXTLAYOUT_HYPHENMARKS_H

#include <hyphen.h>

// The longest word looked at, in the dictionary's bytes: 64 letters of the Basic Multilingual Plane.
const int kHyphenWordBytes = 64 * 3;
// Room for a word with a replacement text at its end (at most a pattern line long).
const int kHyphenRoom = kHyphenWordBytes + 128;

// Per byte (per letter once a UTF-8 word is done): an odd mark allows a break after it; `rep`
// is the replacement text of a non-standard break there (the dictionary's own string), `pos`
// and `cut` where it starts and how much it replaces.
struct HyphenMarks {
    char hyphens[kHyphenRoom];
    const char* rep[kHyphenRoom];
    int pos[kHyphenRoom];
    int cut[kHyphenRoom];
};

// How deep libhyphen's walk nests: the compound level over the word, over each of its parts,
// then the language's level (a dictionary's patterns cannot nest it deeper).
const int kHyphenDepth = 4;

// What one word's marks are worked out in.
struct HyphenScratch {
    char prep[kHyphenDepth][kHyphenRoom];  // the word between dots, at each depth
    HyphenMarks part[kHyphenDepth];        // the marks of a compound part, at each depth
    int matchLength[kHyphenRoom];
    int matchIndex[kHyphenRoom];
    const char* matchRepl[kHyphenRoom];
};

// The marks of the `size` bytes of `word` (0-terminated), as hnj_hyphen_hyphenate3 with these
// distances gives them; false where it reports an error (a UTF-8 word that starts inside a
// letter) or the word is longer than kHyphenWordBytes.
bool hyphenMarks(const HyphenDict* dict, const char* word, int size, int lhmin, int rhmin, int clhmin, int crhmin,
                 HyphenMarks& marks, HyphenScratch& scratch);

#endif
