// The heap's own count of the bytes it has handed out and not taken back: what the status line
// shows. The handheld's C library keeps it for its heap (mallinfo's uordblks); this is the one
// call of the program that no system header of the handheld declares, a few lines over that
// count in a build for the handheld. The desktop answers it from the heap limit's count in the
// program (the handheld's heap, without the stand-in's own bookkeeping), else from whichever
// allocator runs the process: the C library's, or the address sanitizer's that replaces it.
#ifndef PAGREL_HOST_HEAPSTATS_H
#define PAGREL_HOST_HEAPSTATS_H

#include <stddef.h>

size_t heapBytesInUse(void);

#endif
