// The memory pool under the PDF engine: every block MuPDF allocates is recorded, so that closing
// a document can free whatever the engine left behind in one sweep instead of letting it pile up
// from one document to the next.
//
// Each block carries its record in a header just before the bytes MuPDF sees, linked into a
// list of the live blocks: recording and forgetting a block cost a few pointer writes and no
// allocation of their own.
#ifndef PAGREL_DOCUMENTS_PGPDFPOOL_H
#define PAGREL_DOCUMENTS_PGPDFPOOL_H

#include <stddef.h>

#include <mupdf/fitz.h>

// The live blocks handed out by the pool since the last reset, with their requested sizes.
class PGPoolTable {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    // Whether `block` is a live block of the table (a walk of the table: for tests).
    size_t count(void* block) const;
    // The requested size of a live block, 0 for any other pointer (a walk of the table: for tests).
    int operator[](void* block) const;
    // The requested bytes of all live blocks, and the most there were since the last resetPeak.
    size_t bytes() const { return bytes_; }
    size_t peakBytes() const { return peak_; }
    void resetPeak() { peak_ = bytes_; }

private:
    friend struct PGPoolAccess;
    struct Header* first_ = nullptr;
    size_t count_ = 0;
    size_t bytes_ = 0;
    size_t peak_ = 0;
};

extern PGPoolTable alloc_allocs;

// The heap the handheld leaves the whole program.
const size_t kHeapBytes = size_t(24) << 20;
// What the engine always leaves free of that heap for the rest of the program, whatever the
// engine holds: what the program's own steps take beside a document, measured on the desktop's
// 64-bit build and its 32-bit one alike (tests/app/reserve_test.cpp). Opening the main menu and
// drawing it takes 40 KB and a reflowed page's text layout 0.3 to 0.4 MB (2.2 MB with a
// hyphenation dictionary, which is loaded only where the heap has room for it): a fixed part.
// Saving a last view prints the whole bookmark store, 1.4 MB for the largest store the program
// writes (512 KiB): 2.6 times the store, so the reserve grows with the store by three times its
// printed size.
const size_t kFixedReserve = size_t(640) << 10;
const size_t kReservePerStoreByte = 3;
// The reserve for a store of `storeBytes` (see PGBookmarksManager::storeBytes).
inline size_t programReserve(size_t storeBytes) {
    return kFixedReserve + kReservePerStoreByte * storeBytes;
}
// The most the engine may hold at once: the heap less the reserve, less what the rest of the
// program holds (looked at when a document opens, after every MiB the engine grows, and before
// a request is refused). A request past it fails as the handheld's heap would, so that a file
// asking for more (an archive entry that inflates to gigabytes, an image of absurd size) gets an
// error instead of the program's memory; MuPDF first gives back what its store holds.
const size_t kPoolBudget = kHeapBytes - kFixedReserve;

// The heap the engine holds: the bytes it asked for, and for each block its record and the
// heap's own header.
size_t pgpool_engine_heap();
// What the engine may still take now (see kPoolBudget), as pgmalloc counts it: a request of
// this many bytes, less a block's cost, is the largest one given.
size_t pgpool_room();
// The heap a block costs beyond the bytes asked for.
size_t pgpool_block_cost();

// MuPDF's allocator functions; `user` is ignored.
void* pgmalloc(void* user, size_t size);
void* pgrealloc(void* user, void* block, size_t size);
void pgfree(void* user, void* block);

// The allocator record handed to MuPDF: pgmalloc, pgrealloc, pgfree.
extern fz_alloc_context pgmem;

// How many requests the pool has refused since the program started (the budget or the heap
// spent): MuPDF reports some of them as other errors after trying again.
unsigned long pgpool_refusals();
// Requests larger than the whole budget are refused apart, and counted apart: no memory given
// back could meet them, so they are a demand of the document (a page too large to render whole
// at its zoom, a picture of absurd size), which the view reports as the page's error, not the
// heap running out. Whether the last refusal was one of them.
unsigned long pgpool_impossible_requests();
bool pgpool_last_refusal_impossible();
// Of those, the ones MuPDF did not ask again for once its store gave back what it could: what
// needed the memory went without it (a font or a picture left out of a page, for one). Asked
// between calls into MuPDF, not from inside one.
unsigned long pgpool_final_refusals();

// Frees every recorded block and empties the table.
void pgfree_all();

// Forgets every recorded block without freeing it: the start of a new document. A block
// forgotten so is still released by pgfree.
void pgpool_reset();

// For tests of the engine's out-of-memory paths: after `count` more successful allocations every
// allocation fails, until called again with a negative count (the default: never fail). Returns
// what was left of the previous allowance: 0 once an allocation has been refused.
long pgpool_fail_after(long count);
// The same for a while: after `skip` more successful allocations, the next `refused` ones fail,
// and the later ones succeed again, as when memory runs short for one step and is given back.
void pgpool_refuse(long skip, long refused);

#endif
