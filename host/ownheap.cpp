#include "ownheap.h"

namespace {

// Scopes may nest: a snapshot writes a trace line.
thread_local int depth = 0;

}  // namespace

namespace host {

OwnHeapScope::OwnHeapScope() {
    ++depth;
}

OwnHeapScope::~OwnHeapScope() {
    --depth;
}

bool inOwnHeap() {
    return depth > 0;
}

}  // namespace host
