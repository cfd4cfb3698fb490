// Declared stacks: the program's code runs on a stack of exactly the size it declared, with a
// guard of unmapped memory below; the stand-in's own work for a system call switches back to
// the host thread's stack (ucontext), as a system call on the handheld runs on the system's.
#include "threadstack.h"

#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <mutex>

#include "hostinternal.h"

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define PAGREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGREL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(PAGREL_ADDRESS_SANITIZER)
// The address sanitizer is told of every switch of stacks; not every compiler ships the header.
extern "C" void __sanitizer_start_switch_fiber(void** fakeStackSave, const void* bottom, size_t size);
extern "C" void __sanitizer_finish_switch_fiber(void* fakeStackSave, const void** bottomOld, size_t* sizeOld);
// The leak check at exit reads the stacks it knows; a declared stack is not one of them.
extern "C" void __lsan_register_root_region(const void* p, size_t size);
extern "C" void __lsan_unregister_root_region(const void* p, size_t size);
#endif

namespace {

// Larger than any frame, so that an overflow lands in the guard and not beyond it.
constexpr size_t kGuardBytes = 256 * 1024;
constexpr size_t kSignalStackBytes = 64 * 1024;
constexpr int kMostStacks = 64;
constexpr size_t kNameBytes = 32;

// What the fault handler reads, without a lock: a slot is live while `low` is not 0.
struct Guard {
    std::atomic<uintptr_t> low{0};
    uintptr_t high = 0;  // the guard's end, the lowest byte of the stack itself
    size_t declared = 0;
    char name[kNameBytes] = {};
};

Guard guards[kMostStacks];
std::mutex guardsLock;
struct sigaction previousFault;

size_t roundUp(size_t n, size_t unit) {
    return (n + unit - 1) / unit * unit;
}

void writeText(char*& at, const char* end, const char* text) {
    while (*text && at < end) *at++ = *text++;
}

void writeNumber(char*& at, const char* end, size_t n) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (count && at < end) *at++ = digits[--count];
}

void onFault(int signal, siginfo_t* info, void* context) {
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guard& g : guards) {
        uintptr_t low = g.low.load(std::memory_order_acquire);
        if (low == 0 || address < low || address >= g.high) continue;
        char message[160];
        char* at = message;
        const char* end = message + sizeof message;
        writeText(at, end, "pagrel: stack overflow in thread \"");
        writeText(at, end, g.name);
        writeText(at, end, "\": it used up the ");
        writeNumber(at, end, g.declared);
        writeText(at, end, " bytes of stack it declared\n");
        ssize_t written = write(2, message, static_cast<size_t>(at - message));
        (void)written;
        // The access is made again on return, and ends the program as the fault it is.
        ::signal(SIGSEGV, SIG_DFL);
        return;
    }
    // Not an overflow: whoever took the fault before (the address sanitizer, say), or the
    // system's own end of the program.
    if (previousFault.sa_flags & SA_SIGINFO) {
        previousFault.sa_sigaction(signal, info, context);
    } else if (previousFault.sa_handler != SIG_DFL && previousFault.sa_handler != SIG_IGN) {
        previousFault.sa_handler(signal);
    } else {
        ::signal(SIGSEGV, SIG_DFL);
    }
}

void catchOverflows() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previousFault);
    });
}

// The fault handler cannot run on the stack that has just run out. Returns the stack it made
// for this host thread, or null when the thread had one already.
void* giveSignalStack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return nullptr;
    void* memory = mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    stack_t made;
    made.ss_sp = memory;
    made.ss_size = kSignalStackBytes;
    made.ss_flags = 0;
    if (sigaltstack(&made, nullptr) != 0) {
        munmap(memory, kSignalStackBytes);
        return nullptr;
    }
    return memory;
}

void takeSignalStackBack(void* memory) {
    if (!memory) return;
    stack_t off;
    memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, kSignalStackBytes);
}

Guard* claimGuard(const char* thread, uintptr_t low, uintptr_t high, size_t declared) {
    std::lock_guard<std::mutex> lock(guardsLock);
    for (Guard& g : guards) {
        if (g.low.load(std::memory_order_relaxed) != 0) continue;
        g.high = high;
        g.declared = declared;
        strncpy(g.name, thread ? thread : "", kNameBytes - 1);
        g.name[kNameBytes - 1] = 0;
        g.low.store(low, std::memory_order_release);
        return &g;
    }
    return nullptr;
}

// One host thread running program code on a declared stack.
struct Fiber {
    ucontext_t system;
    ucontext_t program;
    void (*body)(void*) = nullptr;
    void* bodyData = nullptr;
    void (*call)(void*) = nullptr;
    void* callData = nullptr;
    std::exception_ptr callFailed;
    bool inSystem = false;
    bool finished = false;
    const char* bottom = nullptr;
    size_t size = 0;
    const char* name = nullptr;
    const void* systemBottom = nullptr;
    size_t systemSize = 0;
};

thread_local Fiber* running = nullptr;

// Every declared stack in use, for traceStackUse.
Fiber* fibers[kMostStacks];
std::mutex fibersLock;

void switchStacks(ucontext_t* from, ucontext_t* to, const void* toBottom, size_t toSize) {
#if defined(PAGREL_ADDRESS_SANITIZER)
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, toBottom, toSize);
    swapcontext(from, to);
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#else
    (void)toBottom;
    (void)toSize;
    swapcontext(from, to);
#endif
}

void programEntry() {
    Fiber* f = running;
#if defined(PAGREL_ADDRESS_SANITIZER)
    __sanitizer_finish_switch_fiber(nullptr, &f->systemBottom, &f->systemSize);
    // Nor, while the program runs, is the host thread's own (when the program calls exit).
    __lsan_register_root_region(f->systemBottom, f->systemSize);
#endif
    f->body(f->bodyData);
    f->finished = true;
#if defined(PAGREL_ADDRESS_SANITIZER)
    __lsan_unregister_root_region(f->systemBottom, f->systemSize);
    __sanitizer_start_switch_fiber(nullptr, f->systemBottom, f->systemSize);
#endif
    // Returning resumes the system side (uc_link).
}

// The deepest the program has reached: the stack is mapped zeroed, and every frame leaves
// something behind. Read byte by byte past the frames' guarded padding, so the address
// sanitizer does not check it.
__attribute__((no_sanitize_address)) size_t deepestUse(const Fiber& f) {
    const char* top = f.bottom + f.size;
    const char* p = f.bottom;
    while (p < top && *p == 0) ++p;
    return static_cast<size_t>(top - p);
}

void listFiber(Fiber* f, bool add) {
    std::lock_guard<std::mutex> lock(fibersLock);
    for (Fiber*& slot : fibers) {
        if (add ? slot == nullptr : slot == f) {
            slot = add ? f : nullptr;
            return;
        }
    }
}

// Runs the program side until it ends, doing the system calls it asks for on this side. Apart
// from the rest, since the context calls return twice.
__attribute__((noinline)) void runFiber(Fiber& f) {
    getcontext(&f.program);
    f.program.uc_stack.ss_sp = const_cast<char*>(f.bottom);
    f.program.uc_stack.ss_size = f.size;
    f.program.uc_link = &f.system;
    makecontext(&f.program, programEntry, 0);
    for (;;) {
        switchStacks(&f.system, &f.program, f.bottom, f.size);
        if (f.finished) break;
        f.inSystem = true;
        try {
            f.call(f.callData);
        } catch (...) {
            f.callFailed = std::current_exception();
        }
        f.inSystem = false;
    }
}

}  // namespace

namespace host {

void runOnDeclaredStack(const char* thread, size_t bytes, void (*body)(void*), void* data) {
    catchOverflows();
    void* signalStack = giveSignalStack();
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The stack's lowest byte is the guard's end, whatever the size; the bytes that round its
    // top up to a page are never used.
    size_t mapped = kGuardBytes + roundUp(bytes, page);
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED || mprotect(memory, kGuardBytes, PROT_NONE) != 0) {
        stopRun(std::string("no memory for the stack of thread \"") + (thread ? thread : "") + "\"");
    }
    char* bottom = static_cast<char*>(memory) + kGuardBytes;
    Guard* guard = claimGuard(thread, reinterpret_cast<uintptr_t>(memory), reinterpret_cast<uintptr_t>(bottom), bytes);

    Fiber f;
    f.body = body;
    f.bodyData = data;
    f.bottom = bottom;
    f.size = bytes;
    f.name = guard ? guard->name : "";
    Fiber* outer = running;
    running = &f;
    listFiber(&f, true);
#if defined(PAGREL_ADDRESS_SANITIZER)
    __lsan_register_root_region(bottom, bytes);
#endif
    runFiber(f);
#if defined(PAGREL_ADDRESS_SANITIZER)
    __lsan_unregister_root_region(bottom, bytes);
#endif
    trace("stack \"%s\" %zu of %zu bytes used", f.name, deepestUse(f), bytes);
    listFiber(&f, false);
    running = outer;
    if (guard) guard->low.store(0, std::memory_order_release);
    munmap(memory, mapped);
    takeSignalStackBack(signalStack);
}

void onSystemStack(void (*call)(void*), void* data) {
    Fiber* f = running;
    if (!f || f->inSystem) {
        call(data);
        return;
    }
    f->call = call;
    f->callData = data;
    switchStacks(&f->program, &f->system, f->systemBottom, f->systemSize);
    if (f->callFailed) {
        std::exception_ptr failed = f->callFailed;
        f->callFailed = nullptr;
        std::rethrow_exception(failed);
    }
}

void traceStackUse() {
    std::lock_guard<std::mutex> lock(fibersLock);
    for (Fiber* f : fibers) {
        if (f) trace("stack \"%s\" %zu of %zu bytes used", f->name, deepestUse(*f), f->size);
    }
}

}  // namespace host
