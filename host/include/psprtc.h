// Real-time clock (desktop stand-in).
#ifndef PAGREL_HOST_PSPRTC_H
#define PAGREL_HOST_PSPRTC_H

#include "psptypes.h"

// Holds a local clock reading split into calendar fields; microseconds needs 32 bits because
// 999999 does not fit a u16.
typedef struct pspTime {
    u16 year;
    u16 month;
    u16 day;
    u16 hour;
    u16 minutes;
    u16 seconds;
    u32 microseconds;
} pspTime;

#ifdef __cplusplus
extern "C" {
#endif

// Negative on failure.
int sceRtcGetCurrentClockLocalTime(pspTime* time);

#ifdef __cplusplus
}
#endif

#endif
