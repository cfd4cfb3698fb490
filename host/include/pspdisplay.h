// Display timing (desktop stand-in).
#ifndef PAGREL_HOST_PSPDISPLAY_H
#define PAGREL_HOST_PSPDISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

// Returns at the start of the next vertical blank (60 per second).
int sceDisplayWaitVblankStart(void);

#ifdef __cplusplus
}
#endif

#endif
