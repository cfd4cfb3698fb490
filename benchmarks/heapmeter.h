// The heap as the C library's allocator sees it, for benchmarks that report peak memory and
// allocation counts: every malloc, calloc, realloc, aligned allocation and free of the process
// passes through the meter, MuPDF's and operator new's included.
#ifndef PAGREL_BENCHMARKS_HEAPMETER_H
#define PAGREL_BENCHMARKS_HEAPMETER_H

#include <stddef.h>

namespace heapmeter {

// Bytes of live blocks (as the allocator rounds them).
size_t liveBytes();
// The most live bytes since the last resetPeak().
size_t peakBytes();
// Starts a new peak from what is live now.
void resetPeak();
// Allocation calls (malloc, calloc, realloc, aligned forms) since the process started.
long allocations();

}  // namespace heapmeter

#endif
