// Video memory of the stand-in, mapped at the handheld's own address so that the program's
// absolute pointers into it (0x04000000 + offset) are valid on the desktop.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <cerrno>

#include "hostinternal.h"

namespace host {

namespace {

uint8_t* mapVram() {
    void* wanted = reinterpret_cast<void*>(kVramAddress);
    void* got = mmap(wanted, kVramSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED || got != wanted) {
        // Older kernels ignore MAP_FIXED_NOREPLACE and place the mapping elsewhere.
        int error = errno;
        if (got != MAP_FAILED) munmap(got, kVramSize);
        fprintf(stderr, "pagrel host: cannot map video memory at 0x%08lx (%s)\n",
                static_cast<unsigned long>(kVramAddress),
                got == MAP_FAILED ? strerror(error) : "address taken");
        abort();
    }
    return static_cast<uint8_t*>(got);
}

}  // namespace

uint8_t* vram() {
    static uint8_t* const memory = mapVram();
    return memory;
}

}  // namespace host
