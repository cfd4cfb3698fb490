#include "heapcount.h"

#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>

#include <atomic>
#include <new>

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define PAGREL_HEAPCOUNT_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGREL_HEAPCOUNT_SANITIZER 1
#endif
#endif

// Every plain and array form is replaced, so that each block is released by the same heap that
// handed it out (the sanitizer checks that pairing).
namespace {

std::atomic<long> allocations{0};
std::atomic<bool> refusing{false};
std::atomic<long> blocks{0};
// Of the pointer's width: wider atomics are not lock-free on every 32-bit processor (MIPS calls
// into a library for them), and these are taken inside malloc.
std::atomic<intptr_t> held{0};
std::atomic<intptr_t> peak{0};

void hold(intptr_t bytes) {
    intptr_t now = held += bytes;
    intptr_t top = peak.load();
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
}

void* allocate(size_t size) {
    ++allocations;
    if (refusing.load()) return nullptr;
    return malloc(size ? size : 1);
}

}  // namespace

long heapAllocations() {
    return allocations.load();
}

long heapBlocksTaken() {
    return blocks.load();
}

long long heapBytesHeld() {
    return held.load();
}

long long heapPeakBytes() {
    return peak.load();
}

void resetHeapPeak() {
    peak.store(held.load());
}

#if defined(PAGREL_HEAPCOUNT_SANITIZER)
// The sanitizer's allocator replaces the C library's, and tells of every block it hands out.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {

void countBlock(const volatile void*, size_t size) {
    ++blocks;
    hold((intptr_t)size);
}

void uncountBlock(const volatile void* p) {
    hold(-(intptr_t)__sanitizer_get_allocated_size(p));
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countBlock, uncountBlock);

}  // namespace
#else
// The C library's allocation functions, counted on the way to its own.
extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

namespace {

void* counted(void* block) {
    if (block) hold((intptr_t)malloc_usable_size(block));
    return block;
}

}  // namespace

void* malloc(size_t size) {
    ++blocks;
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    ++blocks;
    return counted(__libc_calloc(count, size));
}

void* realloc(void* block, size_t size) {
    ++blocks;
    intptr_t old = block ? (intptr_t)malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) hold(-old);
    return counted(moved);
}

void* memalign(size_t alignment, size_t size) {
    ++blocks;
    return counted(__libc_memalign(alignment, size));
}

void free(void* block) {
    if (block) hold(-(intptr_t)malloc_usable_size(block));
    __libc_free(block);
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

}  // extern "C"
#endif

void refuseHeapAllocations(bool refuse) {
    refusing.store(refuse);
}

void* operator new(size_t size) {
    void* p = allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* operator new[](size_t size) {
    void* p = allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void operator delete(void* p) noexcept {
    free(p);
}

void operator delete[](void* p) noexcept {
    free(p);
}

void operator delete(void* p, size_t) noexcept {
    free(p);
}

void operator delete[](void* p, size_t) noexcept {
    free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
