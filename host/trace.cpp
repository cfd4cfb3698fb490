// Trace of what the stand-in did (clock changes, display lists), for end-to-end tests.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include "hostinternal.h"
#include "ownheap.h"

namespace host {

void trace(const char* format, ...) {
    // Asked for on every frame: without a trace file that costs no lock.
    static const bool wanted = [] {
        const char* path = getenv("PAGREL_TRACE");
        return path && *path;
    }();
    if (!wanted) return;
    // The file's buffer is the stand-in's, not the handheld's heap.
    host::OwnHeapScope own;
    static std::mutex lock;
    static FILE* file = nullptr;
    static bool opened = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!opened) {
        opened = true;
        file = fopen(getenv("PAGREL_TRACE"), "w");
    }
    if (!file) return;
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fputc('\n', file);
    fflush(file);
}

}  // namespace host
