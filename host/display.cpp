// What the display shows, and the vertical blank.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <mutex>

#include "hostinternal.h"
#include "pagrelhost.h"
#include "pspdisplay.h"

namespace {

// A copy of the last buffer shown, so that the window and snapshots do not depend on what the
// program later draws into video memory.
uint32_t shownFrame[host::kScreenWidth * host::kScreenHeight];
bool anyFrameShown = false;

const long kFrameNanos = 1000000000L / 60;

}  // namespace

namespace host {

bool eventsPumpedAtVblank = false;

bool headless() {
    static const bool value = [] {
        const char* v = getenv("PAGREL_HEADLESS");
        return v && *v && strcmp(v, "0") != 0;
    }();
    return value;
}

void presentFrame(const uint32_t* pixels, int stride) {
    // A frame drawn again with nothing changed (the menu's clock between two minutes) need not
    // reach the window, which still shows it.
    bool changed = !anyFrameShown;
    for (int y = 0; y < kScreenHeight; ++y) {
        uint32_t* row = &shownFrame[y * kScreenWidth];
        const uint32_t* from = pixels + y * stride;
        if (!changed && memcmp(row, from, kScreenWidth * sizeof(uint32_t)) == 0) continue;
        changed = true;
        memcpy(row, from, kScreenWidth * sizeof(uint32_t));
    }
    anyFrameShown = true;
    trace("present");
    if (changed && !headless()) windowShow(shownFrame);
}

const uint32_t* displayedFrame(int* stride) {
    if (stride) *stride = kScreenWidth;
    return anyFrameShown ? shownFrame : nullptr;
}

}  // namespace host

const uint32_t* pagrelHostDisplayedFrame(int* stride) {
    return host::displayedFrame(stride);
}

int sceDisplayWaitVblankStart(void) {
    if (host::onMainThread()) host::trace("vblank");
    if (host::headless()) return 0;
    // Sleep to the next tick of a 60 Hz clock that started with the first wait.
    static struct timespec next = {0, 0};
    static std::mutex lock;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct timespec target;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (next.tv_sec == 0 && next.tv_nsec == 0) next = now;
        long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
        long long nextNs = next.tv_sec * 1000000000LL + next.tv_nsec;
        while (nextNs <= nowNs) nextNs += kFrameNanos;
        next.tv_sec = nextNs / 1000000000LL;
        next.tv_nsec = nextNs % 1000000000LL;
        target = next;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) != 0) {
    }
    if (host::onMainThread()) {
        host::pumpEvents();
        host::eventsPumpedAtVblank = true;
    }
    return 0;
}
