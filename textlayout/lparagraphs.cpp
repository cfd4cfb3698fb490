// The paragraph index of a text: every 128th start, and the records of a block of neighbours
// made when first asked for.
#include <stdlib.h>

#include <new>

#include "textlayout.h"

namespace {

// What an index whose block could not be allocated answers: a paragraph of no text.
unsigned short noText = 0;

unsigned short* pastTerminator(unsigned short* p) {
    while (*p != 0) p++;
    return p + 1;
}

}  // namespace

LParagraphs::LParagraphs() : base(nullptr), count(0), blockCount(0), blocks(nullptr), firstBlock{0, nullptr} {
    empty_.text = &noText;
}

LParagraphs::~LParagraphs() {
    clear();
}

bool LParagraphs::assign(unsigned short* text, int paragraphs) {
    clear();
    base = text;
    if (paragraphs <= 0) return true;
    bool whole = true;
    int wanted = paragraphs / kBlock + (paragraphs % kBlock ? 1 : 0);
    blocks = static_cast<Block*>(malloc(sizeof(Block) * (size_t)wanted));
    if (!blocks) {
        // Without room for the index the first block's paragraphs are what can be shown.
        blocks = &firstBlock;
        wanted = 1;
        if (paragraphs > kBlock) paragraphs = kBlock;
        whole = false;
    }
    blockCount = wanted;
    count = paragraphs;
    unsigned short* p = text;
    for (int i = 0; i < count; i++) {
        if (i % kBlock == 0) blocks[i / kBlock] = Block{(unsigned int)(p - text), nullptr};
        p = pastTerminator(p);
    }
    return whole;
}

void LParagraphs::clear() {
    releaseLines();
    if (blocks != &firstBlock) free(blocks);
    blocks = nullptr;
    blockCount = 0;
    count = 0;
    base = nullptr;
}

void LParagraphs::releaseLines() {
    for (int b = 0; b < blockCount; b++) {
        delete[] blocks[b].records;
        blocks[b].records = nullptr;
    }
    empty_.lines.clear();
}

LTextParagraph* LParagraphs::records(int block) {
    Block& b = blocks[block];
    if (b.records) return b.records;
    LTextParagraph* made = new (std::nothrow) LTextParagraph[kBlock];
    if (!made) return nullptr;
    unsigned short* p = base + b.start;
    for (int j = 0; j < kBlock && block * kBlock + j < count; j++) {
        made[j].text = p;
        p = pastTerminator(p);
    }
    b.records = made;
    return made;
}

LTextParagraph& LParagraphs::operator[](int index) {
    LTextParagraph* r = records(index / kBlock);
    return r ? r[index % kBlock] : empty_;
}

int LParagraphs::find(unsigned short* p) {
    if (count == 0 || p <= base) return 0;
    unsigned long offset = (unsigned long)(p - base);
    int lo = 0, hi = blockCount - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo + 1) / 2;
        if (blocks[mid].start <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    int first = lo * kBlock;
    LTextParagraph* r = records(lo);
    if (!r) return first;
    int last = count - first < kBlock ? count - first : kBlock;
    int j = 0;
    while (j + 1 < last && r[j + 1].text <= p) j++;
    return first + j;
}
