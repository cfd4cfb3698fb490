// Threads, callbacks and leaving the program.
//
// The system notifies callbacks (exit request, power events) to the thread that registered
// them, which runs them while it sleeps in sceKernelSleepThreadCB, as on the handheld.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostinternal.h"
#include "ownheap.h"
#include "pagrelhost.h"
#include "psploadexec.h"
#include "psppower.h"
#include "pspthreadman.h"
#include "threadstack.h"

namespace {

struct Thread {
    std::string name;
    SceKernelThreadEntry entry;
    int stackSize;
    bool settled = false;  // asleep in sceKernelSleepThreadCB, or returned
};

struct Callback {
    std::string name;
    SceKernelCallbackFunction func;
    void* arg;
};

struct Notification {
    int callback;  // index into callbacks
    int arg1;
    int arg2;
    unsigned serial;
};

// Never destroyed: the callback thread may still wait on them while the process exits.
struct Kernel {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Thread> threads;
    std::vector<Callback> callbacks;
    std::deque<Notification> pending;
    int exitCallback = -1;
    int powerCallback = -1;
    bool sleeperRunning = false;
    unsigned queued = 0;
    unsigned done = 0;
};

Kernel& kernel() {
    static Kernel* k = new Kernel();
    return *k;
}

std::thread::id mainThread = std::this_thread::get_id();

// The id of the kernel thread running on this host thread, 0 on the main thread.
thread_local SceUID currentThread = 0;

// Called with k.lock held.
void settle(Kernel& k, SceUID thid) {
    if (thid > 0 && thid <= static_cast<SceUID>(k.threads.size())) k.threads[thid - 1].settled = true;
    k.changed.notify_all();
}

// Queues notifications for the sleeping callback thread; waits until they have run so that the
// caller sees their effect, unless the callback ends the program. The flags are a list on the
// stack: the system's requests take nothing of the program's heap, which may be spent.
bool notify(int callback, std::initializer_list<int> flags) {
    Kernel& k = kernel();
    std::unique_lock<std::mutex> guard(k.lock);
    if (callback < 0 || !k.sleeperRunning) return false;
    unsigned last = 0;
    for (int f : flags) {
        last = ++k.queued;
        k.pending.push_back(Notification{callback, 0, f, last});
    }
    k.changed.notify_all();
    k.changed.wait(guard, [&] { return k.done >= last; });
    return true;
}

}  // namespace

SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority, int stackSize,
                             unsigned int attr, void*) {
    if (!entry || stackSize <= 0) return -1;
    SceUID thid = -1;
    auto create = [&] {
        // The host schedules threads itself; what the program asked for is traced for tests.
        host::trace("thread \"%s\" priority %d stack %d attr %u", name ? name : "", initPriority, stackSize, attr);
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        k.threads.push_back(Thread{name ? name : "", entry, stackSize});
        thid = static_cast<SceUID>(k.threads.size());
    };
    host::onSystemStack(create);
    return thid;
}

// The handheld runs a new thread of higher priority than the caller's at once, until it sleeps or
// ends: a program's callbacks are registered when it returns. The stand-in waits for the same.
// The thread's own code runs on a stack of the size it was created with.
int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp) {
    int result = 0;
    auto start = [&] {
        Thread thread;
        Kernel& k = kernel();
        {
            std::lock_guard<std::mutex> guard(k.lock);
            if (thid <= 0 || thid > static_cast<SceUID>(k.threads.size())) {
                result = -1;
                return;
            }
            thread = k.threads[thid - 1];
        }
        std::thread([thid, thread, arglen, argp] {
            currentThread = thid;
            struct Run {
                SceKernelThreadEntry entry;
                SceSize arglen;
                void* argp;
            } run{thread.entry, arglen, argp};
            host::runOnDeclaredStack(thread.name.c_str(), static_cast<size_t>(thread.stackSize),
                                     [](void* r) {
                                         Run* run = static_cast<Run*>(r);
                                         run->entry(run->arglen, run->argp);
                                     },
                                     &run);
            std::lock_guard<std::mutex> guard(kernel().lock);
            settle(kernel(), thid);
        }).detach();
        std::unique_lock<std::mutex> guard(k.lock);
        k.changed.wait(guard, [&] { return k.threads[thid - 1].settled; });
    };
    host::onSystemStack(start);
    return result;
}

SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg) {
    if (!func) return -1;
    SceUID cbid = -1;
    auto create = [&] {
        host::trace("callback \"%s\"", name ? name : "");
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        k.callbacks.push_back(Callback{name ? name : "", func, arg});
        cbid = static_cast<SceUID>(k.callbacks.size());
    };
    host::onSystemStack(create);
    return cbid;
}

int sceKernelRegisterExitCallback(SceUID cbid) {
    int result = 0;
    auto registerIt = [&] {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        if (cbid <= 0 || cbid > static_cast<SceUID>(k.callbacks.size())) {
            result = -1;
            return;
        }
        k.exitCallback = cbid - 1;
        host::trace("exit callback \"%s\"", k.callbacks[cbid - 1].name.c_str());
    };
    host::onSystemStack(registerIt);
    return result;
}

int scePowerRegisterCallback(int slot, SceUID cbid) {
    int result = 0;
    auto registerIt = [&] {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        if (slot != 0 || cbid <= 0 || cbid > static_cast<SceUID>(k.callbacks.size())) {
            result = -1;
            return;
        }
        k.powerCallback = cbid - 1;
        host::trace("power callback %d \"%s\"", slot, k.callbacks[cbid - 1].name.c_str());
    };
    host::onSystemStack(registerIt);
    return result;
}

// The waiting is the system's; the callbacks run on the sleeping thread's own stack.
int sceKernelSleepThreadCB(void) {
    Kernel& k = kernel();
    bool first = true;
    Notification n{};
    SceKernelCallbackFunction func = nullptr;
    void* data = nullptr;
    auto next = [&] {
        std::unique_lock<std::mutex> guard(k.lock);
        if (first) {
            // Ready for notifications before whoever started this thread goes on.
            k.sleeperRunning = true;
            settle(k, currentThread);
            first = false;
        } else {
            k.done = n.serial;
            k.changed.notify_all();
        }
        k.changed.wait(guard, [&] { return !k.pending.empty(); });
        n = k.pending.front();
        k.pending.pop_front();
        func = k.callbacks[n.callback].func;
        data = k.callbacks[n.callback].arg;
    };
    for (;;) {
        host::onSystemStack(next);
        func(n.arg1, n.arg2, data);
    }
    return 0;
}

void sceKernelDcacheWritebackAll(void) {}

namespace {

// Moved on by tests, to stand for time that passed.
std::atomic<unsigned> clockAdvance{0};

}  // namespace

unsigned int sceKernelGetSystemTimeLow(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long micros = static_cast<unsigned long long>(now.tv_sec) * 1000000ull +
                                static_cast<unsigned long long>(now.tv_nsec / 1000);
    return static_cast<unsigned int>(micros) + clockAdvance;
}

void sceKernelExitGame(void) {
    auto exitGame = [] {
        fflush(nullptr);
        host::endSession();
        host::traceStackUse();
        host::trace("exit");
        if (std::this_thread::get_id() == mainThread) exit(0);
        // From the callback thread the program ends at once, as the system does, without
        // running the main thread's destructors under its feet.
        _exit(0);
    };
    host::onSystemStack(exitGame);
    // Neither way returns.
    abort();
}

namespace host {

namespace {

// What the system leaves a program between its exit request and its end.
const int kExitGraceSeconds = 5;

bool deliverExitRequest() {
    int callback;
    {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        callback = k.exitCallback;
    }
    return notify(callback, {0});
}

}  // namespace

void raiseExitRequest() {
    static std::atomic<bool> raised{false};
    if (raised.exchange(true)) return;
    // A program without an exit callback is simply ended by the system.
    if (!deliverExitRequest()) sceKernelExitGame();
    // The program ends itself once it has saved what it must; one that takes longer than the
    // system allows is ended where it stands, as a kill would end it.
    OwnHeapScope own;
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kExitGraceSeconds));
        trace("exit after the grace of %d seconds", kExitGraceSeconds);
        fflush(nullptr);
        endSession();
        _exit(0);
    }).detach();
}

namespace {

bool powerEvents(std::initializer_list<int> flags) {
    int callback;
    {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> guard(k.lock);
        callback = k.powerCallback;
    }
    return notify(callback, flags);
}

}  // namespace

void raiseSuspendResume() {
    powerEvents({PSP_POWER_CB_SUSPENDING, PSP_POWER_CB_RESUMING, PSP_POWER_CB_RESUME_COMPLETE});
}

bool onMainThread() {
    // Asked several times a frame; a thread's answer never changes.
    static thread_local const bool isMain = std::this_thread::get_id() == mainThread;
    return isMain;
}

}  // namespace host

bool pagrelHostExitRequest() {
    return host::deliverExitRequest();
}

void pagrelHostAdvanceSystemTime(unsigned micros) {
    clockAdvance += micros;
}

bool pagrelHostPowerEvent(unsigned flags) {
    return host::powerEvents({static_cast<int>(flags)});
}
