// Threads run on the stacks they declared: a thread that needs a little less than its stack
// runs to its end, one that needs more ends the program as a stack overflow, named, whatever
// the host thread's own stack would allow.
#include <gtest/gtest.h>
#include <pspthreadman.h>
#include <stddef.h>
#include <unistd.h>

namespace {

// How deep the next thread's entry goes, in bytes below its own frame, and whether it came back.
size_t wantedDepth = 0;
bool cameBack = false;

// One frame at a time until `depth` bytes below `top`; the frame's bytes are written, so that
// the stack is really used.
__attribute__((noinline)) int descend(const char* top, size_t depth) {
    volatile char frame[96];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (static_cast<size_t>(top - here) >= depth) return frame[0];
    // Not a tail call: every level keeps its frame.
    return descend(top, depth) + frame[sizeof frame - 1];
}

int deepEntry(SceSize, void*) {
    descend(static_cast<const char*>(__builtin_frame_address(0)), wantedDepth);
    cameBack = true;
    return 0;
}

// Starts a thread named "deep" with `stack` bytes that goes `depth` bytes down, and ends the
// process with status 0 when the thread came back, 1 when it did not start.
void runDeepThread(int stack, size_t depth) {
    wantedDepth = depth;
    cameBack = false;
    SceUID thread = sceKernelCreateThread("deep", deepEntry, 17, stack, 0, nullptr);
    // The start returns once the thread has ended.
    bool started = thread > 0 && sceKernelStartThread(thread, 0, nullptr) == 0;
    _exit(started && cameBack ? 0 : 1);
}

struct Case {
    int stack;
    size_t fits;     // a depth that leaves room for the thread's entry and the last frame
    size_t overruns;
};

// The callback thread's 4000 bytes, and larger ones.
const Case kCases[] = {{4000, 2500, 4000}, {16384, 14000, 16384}, {65536, 62000, 65536}};

TEST(DeclaredStack, AThreadRunsWithinItsStackAndOverflowsJustPastIt) {
    // Each thread starts in a process of its own, forked without a new program, which works
    // under an emulator too; the test's own process never has a second thread to fork with.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Case& c : kCases) {
        EXPECT_EXIT(runDeepThread(c.stack, c.fits), ::testing::ExitedWithCode(0), "") << c.stack;
        EXPECT_DEATH(runDeepThread(c.stack, c.overruns),
                     "stack overflow in thread \"deep\".*" + std::to_string(c.stack) + " bytes")
            << c.stack;
    }
}

TEST(DeclaredStack, AStackTheSystemCannotGiveIsRefused) {
    EXPECT_LT(sceKernelCreateThread("none", deepEntry, 17, 0, 0, nullptr), 0);
    EXPECT_LT(sceKernelCreateThread("negative", deepEntry, 17, -4000, 0, nullptr), 0);
}

}  // namespace
