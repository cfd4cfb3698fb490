// Counts the program's C++ heap allocations, to show that a drawing path takes none.
#ifndef PAGREL_TESTS_HEAPCOUNT_H
#define PAGREL_TESTS_HEAPCOUNT_H

// Allocations through operator new since the process started.
long heapAllocations();

#endif
