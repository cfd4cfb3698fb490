// Real-time clock: the host's local time.
#include <sys/time.h>
#include <time.h>

#include "psprtc.h"

// Splits one clock reading into local date and time fields; any failure returns -1 before the
// output is written.
int sceRtcGetCurrentClockLocalTime(pspTime* out) {
    struct timeval now;
    if (!out || gettimeofday(&now, nullptr) != 0) return -1;
    struct tm local;
    if (!localtime_r(&now.tv_sec, &local)) return -1;
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    out->year = static_cast<u16>(local.tm_year + 1900);
    out->month = static_cast<u16>(local.tm_mon + 1);
    out->day = static_cast<u16>(local.tm_mday);
    out->hour = static_cast<u16>(local.tm_hour);
    out->minutes = static_cast<u16>(local.tm_min);
    out->seconds = static_cast<u16>(local.tm_sec);
    out->microseconds = static_cast<u32>(now.tv_usec);
    return 0;
}
