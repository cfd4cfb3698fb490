#include "heapstats.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime answers this; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace host {
// The heap limit's count (heaplimit.h), in the programs that link the limit's allocator.
long long heapInUse() __attribute__((weak));
}  // namespace host

size_t heapBytesInUse(void) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator replaces the C library's, which then counts nothing.
    return __sanitizer_get_current_allocated_bytes();
#else
    // Where the limit's allocator runs, the handheld's heap is what it counts: the C library's
    // own figures also hold the stand-in's bookkeeping and each block's header, a megabyte or
    // more beside a big document, which the budget under the engine would take for the program's.
    if (host::heapInUse) {
        long long counted = host::heapInUse();
        return counted > 0 ? static_cast<size_t>(counted) : 0;
    }
    // Small blocks come from the arena, large ones are mapped separately: both are in use.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
