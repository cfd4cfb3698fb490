#include "pgpdfpool.h"

#include <limits.h>
#include <stddef.h>
#include <stdlib.h>

#include "fzscreen.h"
#include "pgbookmark.h"

// The record in front of each block. Its size is a multiple of the strictest alignment, so the
// bytes after it are aligned as the heap's own blocks are.
struct alignas(alignof(max_align_t)) Header {
    Header* prev;
    Header* next;
    size_t size;
    // The reset the block was handed out after: a block of an earlier one is in no list.
    unsigned generation;
};

PGPoolTable alloc_allocs;

struct PGPoolAccess {
    static void link(Header* h) {
        PGPoolTable& t = alloc_allocs;
        h->prev = nullptr;
        h->next = t.first_;
        if (t.first_) t.first_->prev = h;
        t.first_ = h;
        ++t.count_;
        t.bytes_ += h->size;
        if (t.bytes_ > t.peak_) t.peak_ = t.bytes_;
    }

    static void unlink(Header* h) {
        PGPoolTable& t = alloc_allocs;
        if (h->prev)
            h->prev->next = h->next;
        else
            t.first_ = h->next;
        if (h->next) h->next->prev = h->prev;
        --t.count_;
        t.bytes_ -= h->size;
    }

    static Header* first() { return alloc_allocs.first_; }

    static void forgetAll() {
        PGPoolTable& t = alloc_allocs;
        t.first_ = nullptr;
        t.count_ = 0;
        t.bytes_ = 0;
        t.peak_ = 0;
    }
};

namespace {

long allocationsBeforeFailure = -1;
// How many allocations fail once the count above runs out; then every allocation succeeds again.
long failuresLeft = LONG_MAX;
unsigned generation = 0;

bool allocationRefused() {
    if (allocationsBeforeFailure < 0) return false;
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
        return false;
    }
    if (failuresLeft == 0) {
        allocationsBeforeFailure = -1;
        return false;
    }
    if (failuresLeft != LONG_MAX) --failuresLeft;
    return true;
}

Header* headerOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

void* bytesOf(Header* h) {
    return h + 1;
}

bool tooLarge(size_t size) {
    return size > size_t(-1) - sizeof(Header) - 2 * sizeof(void*);
}

// A block's record and the heap's own header beside it.
const size_t kBlockCost = sizeof(Header) + 2 * sizeof(void*);
// The engine's growth after which the rest of the program's heap is looked at again.
const size_t kLookEvery = size_t(1) << 20;

// The heap the rest of the program held when last looked at, and the engine's heap then.
size_t othersHeld = 0;
size_t engineAtLook = 0;
// The reserve, with the bookmark store's part as it was then.
size_t reserve = kFixedReserve;

size_t engineHeap() {
    return alloc_allocs.bytes() + alloc_allocs.size() * kBlockCost;
}

void lookAtHeap() {
    int used = FZScreen::getUsedMemory();
    size_t inUse = used > 0 ? size_t(used) : 0;
    size_t engine = engineHeap();
    othersHeld = inUse > engine ? inUse - engine : 0;
    engineAtLook = engine;
    reserve = programReserve(PGBookmarksManager::storeBytes());
}

size_t engineLimit() {
    size_t kept = othersHeld + reserve;
    return kept < kHeapBytes ? kHeapBytes - kept : 0;
}

bool passesLimit(size_t more, size_t less) {
    size_t kept = engineHeap() - less;
    size_t limit = engineLimit();
    return more > limit || kept > limit - more;
}

// Whether the engine's heap would pass its budget once `more` bytes are added and `less` given
// back; a refusal is decided on a fresh look at the rest of the heap.
bool overBudget(size_t more, size_t less) {
    if (more > kPoolBudget) return true;
    if (engineHeap() > engineAtLook + kLookEvery) lookAtHeap();
    if (!passesLimit(more, less)) return false;
    lookAtHeap();
    return passesLimit(more, less);
}

unsigned long refusals = 0;
// Requests larger than the whole budget, which no memory freed could meet: a demand of the
// document at this size (a picture of absurd size, an entry that inflates to gigabytes), not the
// heap running short.
unsigned long impossibleRequests = 0;
bool lastRefusalImpossible = false;
// MuPDF asks again for a request the pool refused once its store gave back what it could; a
// refused request it does not ask again for was the last word, and what needed it went without.
bool lastRefusalOpen = false;
size_t lastRefusedSize = 0;
unsigned long finalRefusals = 0;

void* refused(size_t size) {
    ++refusals;
    lastRefusalOpen = true;
    lastRefusedSize = size;
    lastRefusalImpossible = false;
    return nullptr;
}

bool impossible(size_t size) {
    return tooLarge(size) || size > kPoolBudget;
}

void* refusedForGood() {
    ++impossibleRequests;
    lastRefusalImpossible = true;
    return nullptr;
}

// A new request settles the last refusal: asked again, it was not final.
void settleRefusal(size_t size) {
    if (lastRefusalOpen && size != lastRefusedSize) ++finalRefusals;
    lastRefusalOpen = false;
}

void* recorded(Header* h, size_t size) {
    h->size = size;
    h->generation = generation;
    PGPoolAccess::link(h);
    return bytesOf(h);
}

}  // namespace

size_t PGPoolTable::count(void* block) const {
    for (Header* h = first_; h; h = h->next)
        if (bytesOf(h) == block) return 1;
    return 0;
}

int PGPoolTable::operator[](void* block) const {
    for (Header* h = first_; h; h = h->next)
        if (bytesOf(h) == block) return h->size > size_t(INT_MAX) ? INT_MAX : int(h->size);
    return 0;
}

void* pgmalloc(void*, size_t size) {
    settleRefusal(size);
    if (allocationRefused()) return refused(size);
    if (impossible(size)) return refusedForGood();
    if (overBudget(size + kBlockCost, 0)) return refused(size);
    Header* h = static_cast<Header*>(malloc(sizeof(Header) + size));
    return h ? recorded(h, size) : refused(size);
}

void* pgrealloc(void*, void* block, size_t size) {
    // The C library may free the block for a size of 0 and return null: do it here, unrecorded.
    if (size == 0) {
        pgfree(nullptr, block);
        return nullptr;
    }
    if (!block) return pgmalloc(nullptr, size);
    settleRefusal(size);
    if (allocationRefused()) return refused(size);
    if (impossible(size)) return refusedForGood();
    Header* h = headerOf(block);
    bool live = h->generation == generation;
    if (overBudget(size, live ? h->size : 0)) return refused(size);
    // The heap may move the block, so its neighbours must not point at it meanwhile.
    if (live) PGPoolAccess::unlink(h);
    Header* moved = static_cast<Header*>(realloc(h, sizeof(Header) + size));
    if (!moved) {
        // A failed realloc leaves the old block alive and still recorded.
        if (live) PGPoolAccess::link(h);
        return refused(size);
    }
    return recorded(moved, size);
}

void pgfree(void*, void* block) {
    if (!block) return;
    Header* h = headerOf(block);
    if (h->generation == generation) PGPoolAccess::unlink(h);
    free(h);
}

fz_alloc_context pgmem = {nullptr, pgmalloc, pgrealloc, pgfree};

void pgfree_all() {
    Header* h = PGPoolAccess::first();
    while (h) {
        Header* next = h->next;
        free(h);
        h = next;
    }
    PGPoolAccess::forgetAll();
}

unsigned long pgpool_refusals() {
    return refusals;
}

unsigned long pgpool_impossible_requests() {
    return impossibleRequests;
}

bool pgpool_last_refusal_impossible() {
    return lastRefusalImpossible;
}

unsigned long pgpool_final_refusals() {
    // Asked between two calls into MuPDF, an open refusal was not asked again for.
    if (lastRefusalOpen) ++finalRefusals;
    lastRefusalOpen = false;
    return finalRefusals;
}

void pgpool_reset() {
    PGPoolAccess::forgetAll();
    ++generation;
    lookAtHeap();
}

size_t pgpool_engine_heap() {
    return engineHeap();
}

size_t pgpool_room() {
    lookAtHeap();
    size_t engine = engineHeap(), limit = engineLimit();
    return engine < limit ? limit - engine : 0;
}

size_t pgpool_block_cost() {
    return kBlockCost;
}

long pgpool_fail_after(long count) {
    long left = allocationsBeforeFailure;
    allocationsBeforeFailure = count;
    failuresLeft = LONG_MAX;
    return left;
}

void pgpool_refuse(long skip, long refused) {
    allocationsBeforeFailure = skip;
    failuresLeft = refused;
}

