// Seams between the parts of the desktop stand-in (graphics processor, display, input,
// kernel). Not seen by the program.
#ifndef PAGREL_HOST_HOSTINTERNAL_H
#define PAGREL_HOST_HOSTINTERNAL_H

#include <stdint.h>

#include <string>

namespace host {

constexpr uintptr_t kVramAddress = 0x04000000;
constexpr uint32_t kVramSize = 2 * 1024 * 1024;
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 272;

// Video memory, mapped at kVramAddress on first use.
uint8_t* vram();

// The graphics processor hands over a new display buffer (480x272, `stride` pixels per row,
// 0xAABBGGRR) each time the buffers are swapped or the display is switched on.
void presentFrame(const uint32_t* pixels, int stride);

// The last buffer shown, or null before the first one.
const uint32_t* displayedFrame(int* stride);

// Appends one line to the trace file named by PAGREL_TRACE, if any.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Environment of the run.
bool headless();

// Window events (exposure, keys, close); called from the main thread only.
void pumpEvents();
// Set when the wait for the vertical blank took the window's events, cleared by the next
// controller sample, which then need not take them again.
extern bool eventsPumpedAtVblank;

// Shows a 480x272 frame (0xAABBGGRR, rows back to back) in the window, opened on first use.
void windowShow(const uint32_t* pixels);

// The keys and game controller held now, as the handheld's button masks and nub readings
// (0..255, 128 at rest); nothing held while there is no window.
void windowControllerState(unsigned& buttons, int& x, int& y);

// Raises the system's exit request / one suspend-and-resume; delivered on the callback thread.
void raiseExitRequest();
void raiseSuspendResume();

bool onMainThread();

// Reads and checks the input script of PAGREL_INPUT, if any; a script that cannot be read or
// has a malformed line ends the program with status 2 and a message. Done once, at the latest
// by the first controller sample.
void loadInputScript();

// The memory stick and handheld-style program path of this run (see hostmain.cpp); undone by
// endSession, which runs on every way out of the program.
void beginSession(const std::string& folder, const std::string& link);
void endSession();

// For a run that cannot go on: says "pagrel: <message>" on standard error, ends the session and
// exits with status 2.
[[noreturn]] void stopRun(const std::string& message);

// The mkdtemp pattern of this run's private folder in `tmp`; its name carries the process id.
std::string sessionFolderPattern(const std::string& tmp);
// Removes the private folders in `tmp` of earlier runs whose process is gone (a SIGKILL skips
// every way out).
void removeStaleSessions(const std::string& tmp);

}  // namespace host

#endif
