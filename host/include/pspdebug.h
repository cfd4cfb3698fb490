// Debug text screen (desktop stand-in: standard error).
#ifndef PAGREL_HOST_PSPDEBUG_H
#define PAGREL_HOST_PSPDEBUG_H

#ifdef __cplusplus
extern "C" {
#endif

void pspDebugScreenInit(void);
void pspDebugScreenSetXY(int x, int y);
void pspDebugScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif
