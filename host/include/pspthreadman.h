// Threads and callbacks of the handheld's kernel (desktop stand-in).
#ifndef PAGREL_HOST_PSPTHREADMAN_H
#define PAGREL_HOST_PSPTHREADMAN_H

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SceKernelThreadEntry)(SceSize args, void* argp);
typedef int (*SceKernelCallbackFunction)(int arg1, int arg2, void* common);

// Returns the new thread's id, or a negative value when it cannot be created.
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority,
                             int stackSize, unsigned int attr, void* option);
int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp);

SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg);
int sceKernelRegisterExitCallback(SceUID cbid);

// Sleeps for ever, running the callbacks registered by this thread when the system notifies them.
int sceKernelSleepThreadCB(void);

void sceKernelDcacheWritebackAll(void);

#ifdef __cplusplus
}
#endif

#endif
