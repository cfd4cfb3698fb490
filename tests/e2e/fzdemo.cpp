// A small handheld program for end-to-end tests of the platform layer: it draws one bar per
// button, as tall as the button's repeat counter, and prints the counters of every frame.
// A fresh press of Home returns from main with status 3, one of Hold calls exit(4): two of the
// ways out whose clean-up the tests check. With the argument "no-callbacks" it registers no
// system callbacks; with "fill-heap" it takes, once started, every block the heap still hands
// out and keeps them (under PAGREL_HEAP_LIMIT, the whole of the handheld's heap); with "deep"
// and a number N it first goes N KiB down the stack of its main thread, which it declares as
// 64 KiB. The exit request ends it at once, unless "stall-on-exit" makes it go on as a program
// too busy to end would.
#include <pspkernel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include <pspgu.h>

#include "fzscreen.h"

PSP_MODULE_INFO("fzdemo", 0, 1, 1);
PSP_MAIN_THREAD_STACK_SIZE_KB(64);

namespace {

bool hasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

// Chained through their first bytes, so that holding them takes nothing more.
void fillHeap() {
    void* chain = nullptr;
    long long taken = 0;
    for (size_t size = 1 << 20; size >= sizeof(void*); size /= 2) {
        while (void* block = malloc(size)) {
            *static_cast<void**>(block) = chain;
            chain = block;
            taken += static_cast<long long>(size);
        }
    }
    printf("heap filled after %lld bytes\n", taken);
}

void bar(float x0, float y0, float x1, float y1, unsigned color) {
    FZScreen::ambientColor(color);
    float* v = static_cast<float*>(FZScreen::getListMemory(2 * 5 * sizeof(float)));
    float corners[10] = {0, 0, x0, y0, 0, 0, 0, x1, y1, 0};
    for (int i = 0; i < 10; ++i) v[i] = corners[i];
    FZScreen::drawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF | GU_TRANSFORM_2D, 2, nullptr, v);
}

// One written frame at a time until `depth` bytes below `top`.
__attribute__((noinline)) int descend(const char* top, size_t depth) {
    volatile char frame[96];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (static_cast<size_t>(top - here) >= depth) return frame[0];
    return descend(top, depth) + frame[sizeof frame - 1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && strcmp(argv[1], "deep") == 0) {
        descend(static_cast<const char*>(__builtin_frame_address(0)), static_cast<size_t>(atoi(argv[2])) * 1024);
    }
    if (!hasArgument(argc, argv, "no-callbacks")) FZScreen::setupCallbacks();
    FZScreen::open(argc, argv);
    FZScreen::setupCtrl();
    printf("base %s\n", FZScreen::basePath());
    char cwd[1024];
    printf("cwd %s\n", getcwd(cwd, sizeof(cwd)) ? cwd : "?");
    // The memory stick, listed and written through its handheld names.
    std::vector<FZDirent> entries;
    printf("ms0 listing %d:", FZScreen::dirContents(const_cast<char*>("ms0:/"), entries));
    for (const FZDirent& e : entries) printf(" %s%s", e.name.c_str(), e.stat & FZDirent::kFolder ? "/" : "");
    printf("\n");
    if (FILE* f = fopen("ms0:/PSP/GAME/PAGREL/written.txt", "w")) {
        fputs("through ms0:\n", f);
        fclose(f);
    }
    if (hasArgument(argc, argv, "fill-heap")) fillHeap();
    const bool stallOnExit = hasArgument(argc, argv, "stall-on-exit");
    for (int frame = 0;; ++frame) {
        int* reps = FZScreen::ctrlReps();
        FZScreen::startDirectList();
        FZScreen::clear(0xff302010, 1);
        FZScreen::matricesFor2D(0);
        FZScreen::disable(GU_TEXTURE_2D);
        FZScreen::disable(GU_BLEND);
        for (int i = 1; i < 16; ++i) {
            int h = reps[i] > 100 ? 100 : reps[i];
            if (h > 0) bar(i * 30.0f, 250.0f - h * 2, i * 30.0f + 20, 250.0f, 0xff00ff00);
        }
        int x, y;
        FZScreen::getAnalogPad(x, y);
        bar(240.0f + x, 20.0f + (y + 128) / 4.0f, 250.0f + x, 30.0f + (y + 128) / 4.0f, 0xff0000ff);
        FZScreen::endAndDisplayList();
        FZScreen::waitVblankStart();
        FZScreen::swapBuffers();
        FZScreen::checkEvents();
        int mask = FZScreen::readCtrl();
        // The system's exit request: nothing to save here, so the program ends at once (with
        // "stall-on-exit" it ignores the request, and the system ends it after its grace).
        if (FZScreen::exitRequested()) {
            if (!stallOnExit) {
                FZScreen::close();
                FZScreen::exit();
            }
            // Unpaced without a window: slowed, so that the grace passes in a few hundred frames.
            usleep(20000);
        }
        FZScreen::getAnalogPad(x, y);
        printf("frame %d mask %x", frame, mask);
        for (int i = 1; i < 16; ++i) printf(" %d", reps[i]);
        printf(" nub %d,%d serial %d\n", x, y, FZScreen::getSuspendSerial());
        fflush(stdout);  // the tests read it while the program runs
        if (reps[FZScreen::kHome] == 1) return 3;
        if (reps[FZScreen::kHold] == 1) exit(4);
    }
    return 0;
}
