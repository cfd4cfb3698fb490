// Heap blocks on 16-byte lines, the alignment the graphics processor needs for textures and
// image copies and the one the layout's pixel and text buffers are kept to.
#ifndef PAGREL_FZ_FZMEMORY_H
#define PAGREL_FZ_FZMEMORY_H

#include <stddef.h>

// Returns an uninitialised block of `bytes` starting on a 16-byte line, or null when the heap
// is spent. The caller owns it and releases it with free().
void* FZAllocAligned(size_t bytes);

#endif
