// The key grids of the on-screen keyboard, one per alphabet, and what a key may turn into: its
// capital, and the accented letters (or kindred signs) Select offers for it.
#ifndef PAGREL_UI_PGKEYLAYOUTS_H
#define PAGREL_UI_PGKEYLAYOUTS_H

// A grid of rows x cols keys, every cell a key; each key is the code point it types in small
// letters, or kShiftKey.
struct PGKeyLayout {
    const char* name;  // the layout's tab, UTF-8
    int rows;
    int cols;
    const unsigned short* keys;  // row by row
    // Where the cursor starts when the keyboard opens on this layout.
    int homeRow;
    int homeCol;

    unsigned key(int row, int col) const { return keys[row * cols + col]; }
};

enum {
    kShiftKey = 0x21e7,  // switches the letters between small and capital; drawn as its own sign
    kKeyLayoutLatin = 0,
    kKeyLayoutDigits = 1,
    kKeyLayoutCyrillic = 2,
    kKeyLayoutGreek = 3,
    kKeyLayoutCount = 4,  // in the order the right trigger steps through them
};

const PGKeyLayout& pgKeyLayout(int index);

// The variants of a key, 0-terminated, in the order the strip shows them; null for a key that
// has none. Letters are given small.
const unsigned short* pgKeyVariants(unsigned code);

// The capital of a small letter; any other code is its own capital (digits, signs, capitals,
// and the few small letters that have no capital of one code point, such as ΐ).
unsigned pgKeyUpper(unsigned code);

#endif
