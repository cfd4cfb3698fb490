// The paragraph index of a text: every 128th start, and the records of a block of neighbours
// made when first asked for.
#include <stdlib.h>

#include <new>

#include "textlayout.h"

namespace {

// What an index whose block could not be allocated answers: a paragraph of no text.
unsigned short noText = 0;

// Paragraphs lie back to back, each closed by a zero unit: in "ab", 0, "cd", 0 the start at 0
// leads to 3. There must be a zero ahead, as nothing else stops the scan.
unsigned short* pastTerminator(unsigned short* p) {
    while (*p != 0) p++;
    return p + 1;
}

}  // namespace

LParagraphs::LParagraphs()
    : base(nullptr), count(0), blockCount(0), blockRoom(0), made(0), blocks(nullptr), spare(), spareCount(0) {
    empty_.text = &noText;
}

LParagraphs::~LParagraphs() {
    clear();
    while (spareCount > 0) delete[] spare[--spareCount];
}

void LParagraphs::begin(unsigned short* text) {
    clear();
    base = text;
    // Made with the text rather than when the reading first reaches them. Without memory the
    // blocks are made when they are reached, or answer an empty paragraph.
    while (spareCount < kSpareArrays) {
        LTextParagraph* made = new (std::nothrow) LTextParagraph[kBlock];
        if (!made) break;
        spare[spareCount++] = made;
    }
}

// Starts must come in text order, as only those numbered 0, 128, 256 and so on are stored and the
// rest are found again by walking. On false the paragraphs added before are still held.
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
    // Goes first, while blocks can still reach the records it has to delete.
    releaseLines();
    free(blocks);
    blocks = nullptr;
    blockCount = 0;
    blockRoom = 0;
    count = 0;
    base = nullptr;
}

// The block's records go to the spares (emptied: their lines go back to theirs), or to the heap
// when the spares are full.
void LParagraphs::dropRecords(Block& b) {
    if (!b.records) return;
    for (int i = 0; i < b.known; i++) b.records[i].forget();
    if (spareCount < kSpareArrays)
        spare[spareCount++] = b.records;
    else
        delete[] b.records;
    b.records = nullptr;
    b.known = 0;
    made--;
}

void LParagraphs::releaseLines() {
    for (int b = 0; b < blockCount; b++) dropRecords(blocks[b]);
    made = 0;
    empty_.lines.clear();
}

void LParagraphs::keepNear(int paragraph) {
    const int kKeptBlocks = 3;
    if (made <= kKeptBlocks) return;
    int near = paragraph / kBlock;
    for (int b = 0; b < blockCount; b++)
        if (blocks[b].records && (b < near - 1 || b > near + 1)) dropRecords(blocks[b]);
}

void LParagraphs::keepLinesWithin(int first, int last) {
    for (int b = 0; b < blockCount; b++) {
        Block& block = blocks[b];
        int from = b * kBlock;
        // Whole blocks inside the range keep everything.
        if (!block.records || (from >= first && from + block.known - 1 <= last)) continue;
        for (int i = 0; i < block.known; i++)
            if ((from + i < first || from + i > last) && !block.records[i].lines.empty()) block.records[i].lines.clear();
    }
}

LTextParagraph* LParagraphs::records(int block) {
    Block& b = blocks[block];
    if (!b.records) {
        b.records = spareCount > 0 ? spare[--spareCount] : new (std::nothrow) LTextParagraph[kBlock];
        if (b.records)
            made++;
        else
            ++lMemoryShortfalls;
    }
    return b.records;
}

// Fills in starts up to index and no further, each from the one before, so index has to name an
// added paragraph.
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
        // Rounds up because lo = mid must advance: with lo 0 and hi 1, rounding down would pick 0
        // for ever.
        int mid = lo + (hi - lo + 1) / 2;
        if (blocks[mid].start <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    int first = lo * kBlock;
    LTextParagraph* made = records(lo);
    if (!made) return first;
    // The last block may be part full: of 300 paragraphs, block 2 holds 44.
    int last = count - first < kBlock ? count - first : kBlock;
    int j = 0;
    while (j + 1 < last && record(blocks[lo], made, j + 1).text <= p) j++;
    return first + j;
}
