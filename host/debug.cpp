// Debug text screen: diagnostics go to standard error on the desktop.
#include <stdarg.h>
#include <stdio.h>

#include "pspdebug.h"

void pspDebugScreenInit(void) {}

void pspDebugScreenSetXY(int, int) {}

void pspDebugScreenPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
}
