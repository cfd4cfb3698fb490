// Threads of the program on the stacks it declared: the main thread's from its module
// information, every other thread's from sceKernelCreateThread. The handheld gives a thread
// exactly that many bytes; so does the stand-in, with unmapped memory below them, so that a
// stack overflow ends the program here as it would there, named as what it is.
#ifndef PAGREL_HOST_THREADSTACK_H
#define PAGREL_HOST_THREADSTACK_H

#include <stddef.h>

namespace host {

// Runs `body(data)` on this host thread, on a stack of exactly `bytes` bytes made for it, and
// returns when it returns. Touching memory below that stack ends the program with
// "stack overflow in thread "NAME"" on standard error. `thread` is copied.
void runOnDeclaredStack(const char* thread, size_t bytes, void (*body)(void*), void* data);

// Runs `call(data)` on the host thread's own stack when the caller runs on a declared one, else
// at once: the stand-in's own work for a system call does not use the program's stack, as a
// system call on the handheld runs on the system's. An exception it throws reaches the caller.
void onSystemStack(void (*call)(void*), void* data);

template <class F>
void onSystemStack(F& call) {
    onSystemStack([](void* f) { (*static_cast<F*>(f))(); }, &call);
}

// Traces, for every declared stack still in use, the most of it the program has used so far.
void traceStackUse();

}  // namespace host

#endif
