#include "heapcount.h"

#include <stdlib.h>

#include <atomic>
#include <new>

// Every plain and array form is replaced, so that each block is released by the same heap that
// handed it out (the sanitizer checks that pairing).
namespace {

std::atomic<long> allocations{0};
std::atomic<bool> refusing{false};

void* allocate(size_t size) {
    ++allocations;
    if (refusing.load()) return nullptr;
    return malloc(size ? size : 1);
}

}  // namespace

long heapAllocations() {
    return allocations.load();
}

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
