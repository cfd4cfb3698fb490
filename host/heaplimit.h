// The handheld's small heap on the desktop: PAGREL_HEAP_LIMIT=BYTES makes every allocation of
// the process fail once the bytes in use would pass BYTES.
#ifndef PAGREL_HOST_HEAPLIMIT_H
#define PAGREL_HOST_HEAPLIMIT_H

#include <stddef.h>

namespace host {

// Checks PAGREL_HEAP_LIMIT; a value that is not a whole number of bytes above 0, or a build whose
// sanitizer owns the allocator, ends the program with status 2 and a message.
void checkHeapLimit();

// Bytes of the blocks allocated and not yet freed, as the C library's allocator reserved them.
long long heapInUse();

}  // namespace host

#endif
