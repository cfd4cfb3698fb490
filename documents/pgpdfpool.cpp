#include "pgpdfpool.h"

#include <limits.h>
#include <stdlib.h>

std::map<void*, int> alloc_allocs;

namespace {

long allocationsBeforeFailure = -1;

bool allocationRefused() {
    if (allocationsBeforeFailure < 0) return false;
    if (allocationsBeforeFailure == 0) return true;
    --allocationsBeforeFailure;
    return false;
}

void record(void* block, size_t size) {
    alloc_allocs[block] = size > size_t(INT_MAX) ? INT_MAX : int(size);
}

}  // namespace

void* pgmalloc(void*, size_t size) {
    if (allocationRefused()) return nullptr;
    void* block = malloc(size);
    if (block) record(block, size);
    return block;
}

void* pgrealloc(void*, void* block, size_t size) {
    // The C library may free the block for a size of 0 and return null: do it here, unrecorded.
    if (size == 0) {
        pgfree(nullptr, block);
        return nullptr;
    }
    if (allocationRefused()) return nullptr;
    void* moved = realloc(block, size);
    // A failed realloc leaves the old block alive and still recorded.
    if (!moved) return nullptr;
    if (block) alloc_allocs.erase(block);
    record(moved, size);
    return moved;
}

void pgfree(void*, void* block) {
    if (block) alloc_allocs.erase(block);
    free(block);
}

fz_alloc_context pgmem = {nullptr, pgmalloc, pgrealloc, pgfree};

void pgfree_all() {
    for (auto& entry : alloc_allocs) free(entry.first);
    alloc_allocs.clear();
}

void pgpool_reset() {
    alloc_allocs.clear();
}

long pgpool_fail_after(long count) {
    long left = allocationsBeforeFailure;
    allocationsBeforeFailure = count;
    return left;
}
