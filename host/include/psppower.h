// Power management (desktop stand-in).
#ifndef PAGREL_HOST_PSPPOWER_H
#define PAGREL_HOST_PSPPOWER_H

#include "psptypes.h"

// Flags passed to a power callback as its second argument.
enum PspPowerCallbackFlags {
    PSP_POWER_CB_POWER_SWITCH = 0x80000000,
    PSP_POWER_CB_SUSPENDING = 0x00010000,
    PSP_POWER_CB_RESUMING = 0x00020000,
    PSP_POWER_CB_RESUME_COMPLETE = 0x00040000,
};

#ifdef __cplusplus
extern "C" {
#endif

int scePowerRegisterCallback(int slot, SceUID callback);
int scePowerSetCpuClockFrequency(int megahertz);
int scePowerSetBusClockFrequency(int megahertz);
// Non-zero when a battery is present.
int scePowerIsBatteryExist(void);
int scePowerGetBatteryLifePercent(void);

#ifdef __cplusplus
}
#endif

#endif
