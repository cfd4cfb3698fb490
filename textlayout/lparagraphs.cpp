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

LParagraphs::LParagraphs() : base(nullptr), count(0), blockCount(0), blockRoom(0), made(0), blocks(nullptr) {
    empty_.text = &noText;
}

LParagraphs::~LParagraphs() {
    clear();
}

void LParagraphs::begin(unsigned short* text) {
    clear();
    base = text;
}

bool LParagraphs::add(unsigned short* start) {
    if (count % kBlock == 0) {
        if (blockCount == blockRoom) {
            int grown = blockRoom ? 2 * blockRoom : 16;
            Block* more = static_cast<Block*>(realloc(blocks, sizeof(Block) * (size_t)grown));
            if (!more) return false;
            blocks = more;
            blockRoom = grown;
        }
        blocks[blockCount++] = Block{(unsigned int)(start - base), 0, nullptr};
    }
    count++;
    return true;
}

void LParagraphs::clear() {
    releaseLines();
    free(blocks);
    blocks = nullptr;
    blockCount = 0;
    blockRoom = 0;
    count = 0;
    base = nullptr;
}

void LParagraphs::releaseLines() {
    for (int b = 0; b < blockCount; b++) {
        delete[] blocks[b].records;
        blocks[b].records = nullptr;
        blocks[b].known = 0;
    }
    made = 0;
    empty_.lines.clear();
}

void LParagraphs::keepNear(int paragraph) {
    const int kKeptBlocks = 16;
    if (made <= kKeptBlocks) return;
    int near = paragraph / kBlock;
    for (int b = 0; b < blockCount; b++) {
        if (!blocks[b].records || (b >= near - 1 && b <= near + 1)) continue;
        delete[] blocks[b].records;
        blocks[b].records = nullptr;
        blocks[b].known = 0;
        made--;
    }
}

LTextParagraph* LParagraphs::records(int block) {
    Block& b = blocks[block];
    if (!b.records) {
        b.records = new (std::nothrow) LTextParagraph[kBlock];
        if (b.records)
            made++;
        else
            ++lMemoryShortfalls;
    }
    return b.records;
}

LTextParagraph& LParagraphs::record(Block& b, LTextParagraph* made, int index) {
    for (; b.known <= index; b.known++)
        made[b.known].text = b.known == 0 ? base + b.start : pastTerminator(made[b.known - 1].text);
    return made[index];
}

LTextParagraph& LParagraphs::operator[](int index) {
    int block = index / kBlock;
    LTextParagraph* made = records(block);
    return made ? record(blocks[block], made, index % kBlock) : empty_;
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
    LTextParagraph* made = records(lo);
    if (!made) return first;
    int last = count - first < kBlock ? count - first : kBlock;
    int j = 0;
    while (j + 1 < last && record(blocks[lo], made, j + 1).text <= p) j++;
    return first + j;
}
