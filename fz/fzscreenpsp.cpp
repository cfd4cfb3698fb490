// The screen service's calls into the handheld's system software and graphics library.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <heapstats.h>
#include <pspctrl.h>
#include <pspdebug.h>
#include <pspdisplay.h>
#include <pspgu.h>
#include <pspgum.h>
#include <pspiofilemgr.h>
#include <pspkernel.h>
#include <psppower.h>
#include <psprtc.h>

#include "fzscreen.h"
#include "fztexture.h"

namespace {

// Wraps the graphics, controller, power, clock and folder calls around state kept in file-level
// variables. A frame runs from startDirectList through the drawing calls to endAndDisplayList and
// then swapBuffers, all on the one list block that open sets up, so open must come first. readCtrl
// refreshes the repeat counters and stick position that the other input methods hand out. The exit
// and power callbacks run on a thread of their own and only leave values in volatile variables,
// which the main loop polls.
char psp_full_path[1024 + 1];
void* list = nullptr;
// Null until the first swapBuffers; framebuffer() then gives the start of video memory, which is
// the draw buffer open sets at offset 0.
void* lastFramebuffer = nullptr;
// Held without a reference: whoever binds a texture keeps it alive until the draws that use it are
// issued.
FZTexture* boundTexture = nullptr;
int breps[FZScreen::kButtonCount];
// While set, readCtrl keeps every repeat count at 0; it clears once a read finds no button down.
bool stickyKeys = false;
// 128 is the stick's middle, so getAnalogPad gives 0, 0 before the first read.
int lastAnalogX = 128;
int lastAnalogY = 128;
volatile int powerResumed = 0;
// Written by the exit callback on the callback thread, read by the main loop: the time first,
// then the flag, each a plain 32-bit store.
volatile unsigned exitRequestTime = 0;
volatile int exitRequest = 0;

// Indexed by button index, parallel to breps. Entry 0 has no bits, so it can match no button.
const unsigned kButtonMasks[16] = {0,
                                   FZScreen::SELECT,   FZScreen::START,    FZScreen::UP,      FZScreen::RIGHT,
                                   FZScreen::DOWN,     FZScreen::LEFT,     FZScreen::LTRIGGER, FZScreen::RTRIGGER,
                                   FZScreen::TRIANGLE, FZScreen::CIRCLE,   FZScreen::CROSS,   FZScreen::SQUARE,
                                   FZScreen::HOME,     FZScreen::HOLD,     FZScreen::NOTE};

const int kDrawBuffer = 0;
// One buffer takes 512 * 272 pixels * 4 bytes = 0x88000, so the second starts there and the depth
// buffer follows at twice that, 0x110000. A change of pixel format or buffer width moves both.
const int kDisplayBuffer = 0x88000;
const uintptr_t kVideoMemory = 0x04000000;
const int kDepthBuffer = 0x110000;
const int kListBytes = 0x100000;

// Only raises the request: the main loop saves what the reader would lose and ends the
// program itself, on its own thread, within the few seconds the system leaves it.
int exit_callback(int, int, void*) {
    // A repeated request keeps the first time, so microsSinceExitRequest counts from the earliest
    // one.
    if (!exitRequest) {
        exitRequestTime = sceKernelGetSystemTimeLow();
        exitRequest = 1;
    }
    return 0;
}

int power_callback(int, int pwrflags, void*) {
    unsigned flags = static_cast<unsigned>(pwrflags);
    // Each call that reports a resume stage adds one, so a single wake-up may raise the count more
    // than once. Compare the serial with an earlier value for a change; it does not count
    // suspends.
    if (!(flags & PSP_POWER_CB_POWER_SWITCH) && !(flags & PSP_POWER_CB_SUSPENDING) &&
        (flags & (PSP_POWER_CB_RESUMING | PSP_POWER_CB_RESUME_COMPLETE))) {
        powerResumed = powerResumed + 1;
    }
    sceDisplayWaitVblankStart();
    return 0;
}

int CallbackThread(SceSize, void*) {
    int cbid = sceKernelCreateCallback("Exit Callback", exit_callback, nullptr);
    sceKernelRegisterExitCallback(cbid);
    cbid = sceKernelCreateCallback("Power Callback", power_callback, nullptr);
    scePowerRegisterCallback(0, cbid);
    // The system delivers callbacks to the thread that created them, and only while it waits in a
    // callback-enabled call. A plain sleep here would leave both callbacks unserved.
    sceKernelSleepThreadCB();
    return 0;
}

}  // namespace

int FZScreen::setupCallbacks() {
    int thid = sceKernelCreateThread("update_thread", CallbackThread, 17, 4000, 0, nullptr);
    if (thid >= 0) sceKernelStartThread(thid, 0, nullptr);
    return thid;
}

void FZScreen::setBaseFolder(const char* programPath) {
    psp_full_path[0] = 0;
    if (!programPath) return;
    strncpy(psp_full_path, programPath, 1024);
    // strncpy writes no terminator when the path fills all 1024 bytes.
    psp_full_path[1024] = 0;
    char* last = strrchr(psp_full_path, '/');
    // Cuts off the program's name without leaving a slash: "a/b/prog" becomes "a/b", and users of
    // the folder add their own '/'.
    if (last) *last = 0;
}

void FZScreen::open(int argc, char** argv) {
    setBaseFolder(argc > 0 && argv ? argv[0] : nullptr);
    // Room for the longest base folder: 1024 characters, the 6 of "/fonts" and the terminator.
    char fonts[1024 + 16];
    snprintf(fonts, sizeof(fonts), "%s/fonts", psp_full_path);
    setenv("ZARIVUVUZIZUV", fonts, 1);
    setenv("PAGRELCMAPDIR", fonts, 1);

    // A second open reuses the block. The pointer kept is not the one malloc gave, so it must
    // never go to free().
    if (!list) {
        void* block = malloc(kListBytes);
        if (!block) {
            // Nothing can be drawn without a list: leave rather than write through a null block.
            pspDebugScreenPrintf("FZScreen::open: no memory for the display list\n");
            sceKernelExitGame();
            return;
        }
        // Moves up to a 64-byte line, 64 to 127 bytes past the block's start: 0x1008 becomes
        // 0x1080. The list is shorter than kListBytes by that much.
        list = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 127) & ~static_cast<uintptr_t>(63));
    }

    sceGuInit();
    sceGuStart(GU_DIRECT, list);
    sceGuDrawBuffer(GU_PSM_8888, reinterpret_cast<void*>(kDrawBuffer), kBufferWidth);
    sceGuDispBuffer(kWidth, kHeight, reinterpret_cast<void*>(kDisplayBuffer), kBufferWidth);
    sceGuDepthBuffer(reinterpret_cast<void*>(kDepthBuffer), kBufferWidth);
    // Centres the screen in the processor's 4096 x 4096 drawing space: the offsets come to 1808
    // and 1912, and the viewport's centre is the same 2048, 2048.
    sceGuOffset(2048 - (kWidth / 2), 2048 - (kHeight / 2));
    sceGuViewport(2048, 2048, kWidth, kHeight);
    sceGuDepthRange(50000, 10000);
    sceGuScissor(0, 0, kWidth, kHeight);
    sceGuEnable(GU_SCISSOR_TEST);
    sceGuDisable(GU_DEPTH_TEST);
    sceGuFrontFace(GU_CW);
    sceGuClear(GU_COLOR_BUFFER_BIT | GU_DEPTH_BUFFER_BIT);
    sceGuFinish();
    sceKernelDcacheWritebackAll();
    sceGuSync(0, 0);
    sceDisplayWaitVblankStart();
    sceGuDisplay(GU_TRUE);
}

void FZScreen::setupCtrl() {
    sceCtrlSetSamplingCycle(0);
    sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
    // A button still down from launching the program is thus not taken for a press.
    resetReps();
}

void FZScreen::close() {
    sceGuTerm();
}

void FZScreen::exit() {
    sceKernelExitGame();
}

bool FZScreen::exitRequested() {
    return exitRequest != 0;
}

unsigned FZScreen::microsSinceExitRequest() {
    // Unsigned, so that a clock that wrapped round in between still gives the time between.
    return exitRequest ? sceKernelGetSystemTimeLow() - exitRequestTime : 0;
}

char* FZScreen::basePath() {
    return psp_full_path;
}

void FZScreen::startDirectList() {
    // Starts again at the top of the same block, overwriting the previous frame's commands and
    // whatever getListMemory handed out then.
    sceGuStart(GU_DIRECT, list);
}

void* FZScreen::getListMemory(int size) {
    // The memory is cut from the open list itself, so call this between startDirectList and
    // endAndDisplayList, and count the size against the list's total.
    return sceGuGetMemory(size);
}

void FZScreen::endAndDisplayList() {
    sceGuFinish();
    // The graphics processor reads main memory, not the CPU's data cache, so vertices and pixels
    // still in the cache must be written out. The sync then waits for the list to finish, which is
    // what lets the next frame reuse the block.
    sceKernelDcacheWritebackAll();
    sceGuSync(0, 0);
}

void FZScreen::swapBuffers() {
    lastFramebuffer = sceGuSwapBuffers();
}

// The swap hands out the buffer as an offset into video memory.
void* FZScreen::framebuffer() {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(lastFramebuffer) + kVideoMemory);
}

void FZScreen::waitVblankStart() {
    sceDisplayWaitVblankStart();
}

// Nothing to poll here: the callbacks arrive on the thread that setupCallbacks starts.
void FZScreen::checkEvents() {}

void FZScreen::dcacheWritebackAll() {
    sceKernelDcacheWritebackAll();
}

void FZScreen::clear(unsigned int color, int flags) {
    int guFlags = 0;
    // Bit 1 selects colour and bit 2 depth, so 3 clears both.
    if (flags & 1) guFlags |= GU_COLOR_BUFFER_BIT;
    if (flags & 2) guFlags |= GU_DEPTH_BUFFER_BIT;
    sceGuClearColor(color);
    sceGuClear(guFlags);
}

void FZScreen::color(unsigned int c) {
    sceGuColor(c);
}

void FZScreen::ambientColor(unsigned int c) {
    sceGuAmbientColor(c);
}

void FZScreen::shadeModel(int mode) {
    sceGuShadeModel(mode);
}

void FZScreen::enable(int state) {
    sceGuEnable(state);
}

void FZScreen::disable(int state) {
    sceGuDisable(state);
}

void FZScreen::blendFunc(int op, int src, int dst) {
    // The two zeros are the fixed blend colours, which count only when a factor is GU_FIX.
    sceGuBlendFunc(op, src, dst, 0, 0);
}

void FZScreen::matricesFor2D(int rotation) {
    sceGumMatrixMode(GU_PROJECTION);
    sceGumLoadIdentity();
    sceGumOrtho(0, kWidth, kHeight, 0, 0, 1);
    sceGumMatrixMode(GU_VIEW);
    sceGumLoadIdentity();
    sceGumMatrixMode(GU_MODEL);
    sceGumLoadIdentity();
    // Each case turns about the origin and then shifts the result back on screen. Rotation 1 sends
    // (x, y) to (480 - y, x), 2 to (480 - x, 272 - y) and 3 to (y, 272 - x); other values leave
    // the page upright. Vertices drawn with GU_TRANSFORM_2D bypass these matrices.
    if (rotation == 1) {
        ScePspFVector3 move = {kWidth, 0, 0};
        sceGumTranslate(&move);
        sceGumRotateZ(1.5707965f);
    } else if (rotation == 2) {
        ScePspFVector3 move = {kWidth, kHeight, 0};
        sceGumTranslate(&move);
        sceGumRotateZ(3.141593f);
    } else if (rotation == 3) {
        ScePspFVector3 move = {0, kHeight, 0};
        sceGumTranslate(&move);
        sceGumRotateZ(4.7123895f);
    }
}

void FZScreen::setBoundTexture(FZTexture* t) {
    boundTexture = t;
}

void FZScreen::drawArray(int prim, int vtype, int count, void* indices, void* vertices) {
    // Such vertices carry texture coordinates in texels already, so they go through unchanged.
    if (vtype & GU_TRANSFORM_2D) {
        sceGuDrawArray(prim, vtype, count, indices, vertices);
        return;
    }
    // A texture's sides are powers of two up to 512: their reciprocals are exact in single
    // precision, so a product per vertex gives what a division would. The sides go to float
    // from int: from unsigned the processor would convert through double.
    float across = 1.0f / 256, down = 1.0f / 256;
    if (boundTexture) {
        across = 1.0f / static_cast<float>(static_cast<int>(boundTexture->getWidth()));
        down = 1.0f / static_cast<float>(static_cast<int>(boundTexture->getHeight()));
    }
    // Expects five floats per vertex with the texture coordinates first, and scales them in place:
    // 64 on a 256-wide texture becomes 0.25. Passing the same vertices again would scale them
    // twice.
    float* v = static_cast<float*>(vertices);
    for (int i = 0; i < count; ++i, v += 5) {
        v[0] *= across;
        v[1] *= down;
    }
    sceGumDrawArray(prim, vtype, count, indices, vertices);
}

void FZScreen::copyImage(int psm, int sx, int sy, int width, int height, int srcw, void* src, int dx, int dy,
                         int destw, void* dest) {
    sceGuCopyImage(psm, sx, sy, width, height, srcw, src, dx, dy, destw, dest);
}

int FZScreen::readCtrl() {
    SceCtrlData pad;
    // Peeking returns the latest sample without waiting for a new one. The counts grow once per
    // call, so call this once a frame to keep them in frames.
    sceCtrlPeekBufferPositive(&pad, 1);
    if (stickyKeys && pad.Buttons == 0) stickyKeys = false;
    if (stickyKeys) {
        for (int& r : breps) r = 0;
    } else {
        for (int i = 1; i < kButtonCount; ++i) {
            if (pad.Buttons & kButtonMasks[i]) {
                // A button held for longer than a year stays at the top count.
                if (breps[i] < INT_MAX) ++breps[i];
            } else {
                breps[i] = 0;
            }
        }
    }
    lastAnalogX = pad.Lx;
    lastAnalogY = pad.Ly;
    // The mask shows held buttons even while the counts are being kept at 0.
    return static_cast<int>(pad.Buttons);
}

int* FZScreen::ctrlReps() {
    return breps;
}

void FZScreen::resetReps() {
    // The old counts stay readable until the next readCtrl zeroes them.
    stickyKeys = true;
}

void FZScreen::getAnalogPad(int& x, int& y) {
    x = lastAnalogX - 128;
    y = lastAnalogY - 128;
}

void FZScreen::setSpeed(int level) {
    // Level 0 and levels out of range leave the clocks alone; level 5 sets 222 and 111.
    if (level <= kSpeedDefault || level >= kSpeedLevels) return;
    scePowerSetCpuClockFrequency(speedValues[level][0]);
    scePowerSetBusClockFrequency(speedValues[level][1]);
}

void FZScreen::getTime(int& hour, int& minute) {
    pspTime now;
    // On failure both outputs keep their old values, so the caller must set them beforehand.
    if (sceRtcGetCurrentClockLocalTime(&now) >= 0) {
        hour = now.hour;
        minute = now.minutes;
    }
}

bool FZScreen::getDateTime(DateTime& out) {
    pspTime now;
    if (sceRtcGetCurrentClockLocalTime(&now) < 0) return false;
    out.year = now.year;
    out.month = now.month;
    out.day = now.day;
    out.hour = now.hour;
    out.minute = now.minutes;
    out.second = now.seconds;
    return true;
}

int FZScreen::getBattery() {
    if (!scePowerIsBatteryExist()) return 0;
    return scePowerGetBatteryLifePercent();
}

int FZScreen::getUsedMemory() {
    size_t used = heapBytesInUse();
    return used < INT_MAX ? static_cast<int>(used) : INT_MAX;
}

int FZScreen::getSuspendSerial() {
    return powerResumed;
}

// dirContents stores the system's mode bits unconverted and CompareDirent tests them against
// kFolder; a mismatch would silently spoil the folders-first order.
static_assert(FZDirent::kFolder == FIO_S_IFDIR && FZDirent::kRegularFile == FIO_S_IFREG,
              "FZDirent's kinds are the system's mode bits");

// Returns 1, or -1 when the folder cannot be opened. Entries are added to whatever out already
// holds, and the whole vector is then sorted.
int FZScreen::dirContents(char* path, std::vector<FZDirent>& out) {
    SceUID fd = sceIoDopen(path);
    if (fd < 0) return -1;
    SceIoDirent entry;
    memset(&entry, 0, sizeof(entry));
    try {
        while (sceIoDread(fd, &entry) > 0) {
            // Skips "." and ".." along with every other name that starts with a dot.
            if (entry.d_name[0] != 0 && entry.d_name[0] != '.') {
                out.push_back(FZDirent(entry.d_name, static_cast<int>(entry.d_stat.st_mode),
                                       static_cast<int>(entry.d_stat.st_size & 0xffffffff)));
            }
            // Zeroed before each read so that nothing of the previous entry carries over.
            memset(&entry, 0, sizeof(entry));
        }
    } catch (...) {
        // A listing the heap cannot hold still gives its handle back.
        sceIoDclose(fd);
        throw;
    }
    sceIoDclose(fd);
    std::sort(out.begin(), out.end(), CompareDirent);
    return 1;
}
