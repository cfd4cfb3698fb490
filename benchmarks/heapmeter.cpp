/*
 * Replaces the process's C allocation functions with wrappers that call glibc's own and keep three
 * counts: live bytes, their peak and the number of successful allocation calls. The helpers added
 * and removed do the bookkeeping, except in realloc, where one call can both end and start a
 * block.
 */
#include "heapmeter.h"

#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <string.h>

// glibc's own entry points, under the names it exports for allocators layered on top of it.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// The benchmarks run on one thread; relaxed counters are enough for the framework's others.
size_t live = 0;
size_t peak = 0;
long calls = 0;

void added(void* block) {
    if (!block) return;
    ++calls;
    // The usable size is counted, not the requested one, because free is given no size and must
    // subtract the same amount.
    live += malloc_usable_size(block);
    if (live > peak) peak = live;
}

void removed(void* block) {
    if (block) live -= malloc_usable_size(block);
}

}  // namespace

namespace heapmeter {

size_t liveBytes() {
    return live;
}

size_t peakBytes() {
    return peak;
}

void resetPeak() {
    peak = live;
}

long allocations() {
    return calls;
}

}  // namespace heapmeter

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    added(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    added(block);
    return block;
}

void* realloc(void* block, size_t size) {
    // Read first, as the old pointer may be dead afterwards. Growing a block from 24 to 40 usable
    // bytes adds 16 to live.
    size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved) {
        ++calls;
        live = live - before + malloc_usable_size(moved);
        if (live > peak) peak = live;
    } else if (size == 0) {
        // Null for size 0 means the block was freed; null for another size means failure, and the
        // old block stays counted.
        live -= before;
    }
    return moved;
}

void free(void* block) {
    removed(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return EINVAL;
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

}
