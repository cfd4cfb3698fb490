// Desktop-only controls and readings of the stand-in, for tests and tools. The program itself
// never includes this header.
#ifndef PAGREL_HOST_TESTING_PAGRELHOST_H
#define PAGREL_HOST_TESTING_PAGRELHOST_H

#include <stdint.h>

// Clocks last set through scePowerSet*ClockFrequency; 0 before any.
int pagrelHostCpuClock();
int pagrelHostBusClock();

// Number of display lists started with sceGuStart since the process began.
unsigned pagrelHostListsStarted();

// Replaces the controller: every following sample reads these buttons and nub values,
// until pagrelHostReleaseController() gives the controller back to the input script or window.
void pagrelHostSetController(unsigned buttons, int analogX, int analogY);
void pagrelHostReleaseController();

// Runs the registered power callback once with these event flags on the callback thread and
// returns when it has run; false when no power callback is registered.
bool pagrelHostPowerEvent(unsigned flags);

// Runs the registered exit callback on the callback thread and returns when it has run, without
// the end the system brings a few seconds later; false when no exit callback is registered.
bool pagrelHostExitRequest();

// Moves the system's clock (sceKernelGetSystemTimeLow) on by `micros`, as if that much time
// had passed.
void pagrelHostAdvanceSystemTime(unsigned micros);

// The last buffer shown on the display (480x272 0xAABBGGRR, `stride` pixels per row), or null.
const uint32_t* pagrelHostDisplayedFrame(int* stride);

// Writes the shown buffer as a 480x272 RGB PNG; false on failure.
bool pagrelHostSnapshot(const char* path);

// The memory stick as a kill finds it: from this call on, the n-th change of the stick (an open
// that may create or write a file, a write, the close of a written file, a remove, a rename, a
// folder's removal, a sync) ends the process at once with status kPagrelHostStoppedStatus
// instead of being made; a write is cut in half first. 0 stops nothing. Either way the changes
// are counted from 0 again.
const int kPagrelHostStoppedStatus = 86;
void pagrelHostStopAtStickChange(unsigned n);
// Changes of the stick counted since the last pagrelHostStopAtStickChange.
unsigned pagrelHostStickChanges();

#endif
