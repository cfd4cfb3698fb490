// Threads and callbacks of the handheld's kernel (desktop stand-in).
#ifndef PAGREL_HOST_PSPTHREADMAN_H
#define PAGREL_HOST_PSPTHREADMAN_H

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SceKernelThreadEntry)(SceSize argumentSize, void* arguments);
typedef int (*SceKernelCallbackFunction)(int count, int argument, void* data);

// Returns the new thread's id, or a negative value when it cannot be created.
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority,
                             int stackSize, unsigned int attributes, void* options);
int sceKernelStartThread(SceUID thread, SceSize argumentSize, void* arguments);

SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction function, void* data);
int sceKernelRegisterExitCallback(SceUID callback);

// Sleeps for ever, running the callbacks registered by this thread when the system notifies them.
int sceKernelSleepThreadCB(void);

void sceKernelDcacheWritebackAll(void);

// The system's clock: microseconds since it started, its low 32 bits (they wrap after about
// 71 minutes).
unsigned int sceKernelGetSystemTimeLow(void);

#ifdef __cplusplus
}
#endif

#endif
