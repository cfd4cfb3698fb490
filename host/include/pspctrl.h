// Controller (desktop stand-in).
#ifndef PAGREL_HOST_PSPCTRL_H
#define PAGREL_HOST_PSPCTRL_H

#include "psptypes.h"

// Gives each button its own bit, so one word holds whatever is pressed together: cross with up is
// 0x4000 | 0x10 = 0x4010. sceCtrlPeekBufferPositive takes a SceCtrlData for that word and the nub
// reading. The input script's button names map to these same bits.
enum PspCtrlButtons {
    PSP_CTRL_SELECT = 0x000001,
    PSP_CTRL_START = 0x000008,
    PSP_CTRL_UP = 0x000010,
    PSP_CTRL_RIGHT = 0x000020,
    PSP_CTRL_DOWN = 0x000040,
    PSP_CTRL_LEFT = 0x000080,
    PSP_CTRL_LTRIGGER = 0x000100,
    PSP_CTRL_RTRIGGER = 0x000200,
    PSP_CTRL_TRIANGLE = 0x001000,
    PSP_CTRL_CIRCLE = 0x002000,
    PSP_CTRL_CROSS = 0x004000,
    PSP_CTRL_SQUARE = 0x008000,
    PSP_CTRL_HOME = 0x010000,
    PSP_CTRL_HOLD = 0x020000,
    PSP_CTRL_NOTE = 0x800000,
};

enum PspCtrlMode {
    PSP_CTRL_MODE_DIGITAL = 0,
    PSP_CTRL_MODE_ANALOG = 1,
};

// The nub rests at 128, not 0, so a zeroed struct reads as a nub pushed fully to one end on both
// axes.
typedef struct SceCtrlData {
    unsigned int sampleNumber;
    unsigned int Buttons;
    unsigned char Lx;  // analog nub, 0..255, 128 at rest
    unsigned char Ly;
    unsigned char unused[6];
} SceCtrlData;

#ifdef __cplusplus
extern "C" {
#endif

int sceCtrlSetSamplingCycle(int cycle);
int sceCtrlSetSamplingMode(int mode);
// Takes the latest sample without waiting; returns the number of samples read (1).
int sceCtrlPeekBufferPositive(SceCtrlData* pad, int count);

#ifdef __cplusplus
}
#endif

#endif
