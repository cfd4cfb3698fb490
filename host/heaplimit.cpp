// The C library's allocation functions, replaced by ones that count the bytes in use and refuse
// a request that would take them past PAGREL_HEAP_LIMIT, as the handheld's allocator refuses one
// when its heap is spent. The C library's own allocator still does the work. Everything of the
// process allocates through these: operator new, the libraries, MuPDF through its pool. The
// stand-in's own bookkeeping (ownheap.h) passes straight through to the C library.
//
// Not built with AddressSanitizer, whose allocator replaces the C library's itself.
#include "heaplimit.h"

#include "ownheap.h"

#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace {

// Bytes in use; signed, since a block the C library handed out before the first count may still
// be freed through here. Of the pointer's width: wider atomics are not lock-free on every 32-bit
// processor, and would call into a library from inside malloc.
std::atomic<intptr_t> inUse{0};

// A whole number of bytes above 0, or -1.
long long parseLimit(const char* text) {
    if (!text || !*text) return -1;
    long long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        if (value > (INT64_MAX - 9) / 10) return -1;
        value = value * 10 + (*c - '0');
    }
    return value > 0 ? value : -1;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)

namespace {

// 0 for no limit; -1 until read. Read at the first allocation once the environment exists (the
// dynamic loader allocates before that).
std::atomic<intptr_t> limitBytes{-1};

intptr_t limit() {
    intptr_t value = limitBytes.load(std::memory_order_relaxed);
    if (value >= 0) return value;
    if (!environ) return 0;
    const char* text = getenv("PAGREL_HEAP_LIMIT");
    // A malformed value is reported by checkHeapLimit; until then it limits nothing.
    long long parsed = text ? parseLimit(text) : 0;
    if (parsed < 0) parsed = 0;
    value = parsed > INTPTR_MAX ? INTPTR_MAX : static_cast<intptr_t>(parsed);
    limitBytes.store(value, std::memory_order_relaxed);
    return value;
}

// Whether `bytes` more still fit, with `freed` bytes given back at the same time.
bool fits(size_t bytes, size_t freed = 0) {
    intptr_t max = limit();
    if (max == 0) return true;
    if (bytes > static_cast<size_t>(max)) return false;
    // Within the limit, so none of these overflow.
    return inUse.load(std::memory_order_relaxed) - static_cast<intptr_t>(freed) <= max - static_cast<intptr_t>(bytes);
}

void* counted(void* block) {
    if (block) inUse.fetch_add(static_cast<intptr_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void uncount(void* block) {
    if (block) inUse.fetch_sub(static_cast<intptr_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

void* refuse() {
    errno = ENOMEM;
    return nullptr;
}

}  // namespace

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    if (host::inOwnHeap()) return __libc_malloc(size);
    if (!fits(size)) return refuse();
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    if (host::inOwnHeap()) return __libc_calloc(count, size);
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes) || !fits(bytes)) return refuse();
    return counted(__libc_calloc(count, size));
}

void* realloc(void* block, size_t size) {
    if (host::inOwnHeap()) return __libc_realloc(block, size);
    if (!block) return malloc(size);
    if (size == 0) {
        // As the C library does: the block is freed.
        free(block);
        return nullptr;
    }
    size_t old = malloc_usable_size(block);
    if (!fits(size, old)) return refuse();  // the block stays as it was
    void* moved = __libc_realloc(block, size);
    if (!moved) return nullptr;
    inUse.fetch_sub(static_cast<intptr_t>(old), std::memory_order_relaxed);
    return counted(moved);
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) return refuse();
    return realloc(block, bytes);
}

void free(void* block) {
    if (!host::inOwnHeap()) uncount(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    if (host::inOwnHeap()) return __libc_memalign(alignment, size);
    if (!fits(size)) return refuse();
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"

#endif

namespace host {

void checkHeapLimit() {
    const char* text = getenv("PAGREL_HEAP_LIMIT");
    if (!text) return;
    if (parseLimit(text) < 0) {
        fprintf(stderr, "pagrel: PAGREL_HEAP_LIMIT must be a whole number of bytes above 0, not \"%s\"\n", text);
        exit(2);
    }
#if defined(__SANITIZE_ADDRESS__)
    fprintf(stderr, "pagrel: PAGREL_HEAP_LIMIT does not work in a build with AddressSanitizer\n");
    exit(2);
#endif
}

long long heapInUse() {
    return inUse.load(std::memory_order_relaxed);
}

}  // namespace host
