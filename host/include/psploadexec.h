// Leaving the program (desktop stand-in).
#ifndef PAGREL_HOST_PSPLOADEXEC_H
#define PAGREL_HOST_PSPLOADEXEC_H

#ifdef __cplusplus
extern "C" {
#endif

// Ends the program and returns to the system; does not return.
void sceKernelExitGame(void);

#ifdef __cplusplus
}
#endif

#endif
