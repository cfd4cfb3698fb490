// Counts the program's heap allocations, to show that a drawing path takes none.
#ifndef PAGREL_TESTS_HEAPCOUNT_H
#define PAGREL_TESTS_HEAPCOUNT_H

// Allocations through operator new since the process started.
long heapAllocations();

// Blocks taken from the heap by any way since the process started: the C library's malloc
// family (malloc, calloc, realloc, the aligned forms), which operator new and the libraries
// (FreeType, libhyphen, iconv) go through too.
long heapBlocksTaken();

// Bytes of the blocks taken that are not yet given back (as the allocator counts them), and
// the most there were since the last resetHeapPeak: what a step needs of the heap.
long long heapBytesHeld();
long long heapPeakBytes();
void resetHeapPeak();

// While set, operator new finds no memory: the throwing forms throw std::bad_alloc and the
// nothrow forms return null, as when the heap is spent. malloc is not affected.
void refuseHeapAllocations(bool refuse);

#endif
