/*
 * Gets 16-byte aligned blocks from posix_memalign, turning failure into null.
 */
#include "fzmemory.h"

#include <stdlib.h>

void* FZAllocAligned(size_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, 16, bytes) != 0) return nullptr;
    return block;
}
