// The stand-in's own bookkeeping on the desktop's heap: the input script, the trace, snapshots.
// Like the video memory, it is no part of the handheld's heap, so PAGREL_HEAP_LIMIT neither
// counts nor refuses what a thread allocates while an OwnHeapScope of its own lives. A block
// made inside a scope is freed inside one too (or never): freed outside, its bytes would be
// taken off a count they were never added to.
#ifndef PAGREL_HOST_OWNHEAP_H
#define PAGREL_HOST_OWNHEAP_H

namespace host {

class OwnHeapScope {
public:
    OwnHeapScope();
    ~OwnHeapScope();
    OwnHeapScope(const OwnHeapScope&) = delete;
    OwnHeapScope& operator=(const OwnHeapScope&) = delete;
};

// Whether the calling thread is inside an OwnHeapScope; asked by every allocation the heap
// limit sees, so it allocates nothing itself.
bool inOwnHeap();

}  // namespace host

#endif
