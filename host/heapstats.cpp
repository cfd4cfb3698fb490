#include "heapstats.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime answers this; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

size_t heapBytesInUse(void) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator replaces the C library's, which then counts nothing.
    return __sanitizer_get_current_allocated_bytes();
#else
    // Small blocks come from the arena, large ones are mapped separately: both are in use.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
