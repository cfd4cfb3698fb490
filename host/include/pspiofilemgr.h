// Folder listing of the memory stick (desktop stand-in).
#ifndef PAGREL_HOST_PSPIOFILEMGR_H
#define PAGREL_HOST_PSPIOFILEMGR_H

#include "psptypes.h"

// Mode bits of a folder entry.
#define FIO_S_IFDIR 0x1000
#define FIO_S_IFREG 0x2000

typedef struct ScePspDateTime {
    u16 year, month, day, hour, minute, second;
    u32 microsecond;
} ScePspDateTime;

typedef struct SceIoStat {
    u32 st_mode;
    u32 attributes;
    s64 st_size;
    ScePspDateTime created;
    ScePspDateTime accessed;
    ScePspDateTime modified;
    u32 unused[6];
} SceIoStat;

typedef struct SceIoDirent {
    SceIoStat d_stat;
    char d_name[256];
    void* systemData;
    int unused;
} SceIoDirent;

#ifdef __cplusplus
extern "C" {
#endif

// Negative on failure.
SceUID sceIoDopen(const char* path);
// Positive while entries remain, 0 at the end, negative on error.
int sceIoDread(SceUID folder, SceIoDirent* entry);
int sceIoDclose(SceUID folder);

#ifdef __cplusplus
}
#endif

#endif
