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
    u32 st_attr;
    s64 st_size;
    ScePspDateTime sce_st_ctime;  // named apart from the C library's st_*time macros
    ScePspDateTime sce_st_atime;
    ScePspDateTime sce_st_mtime;
    u32 st_private[6];
} SceIoStat;

typedef struct SceIoDirent {
    SceIoStat d_stat;
    char d_name[256];
    void* d_private;
    int dummy;
} SceIoDirent;

#ifdef __cplusplus
extern "C" {
#endif

// Negative on failure.
SceUID sceIoDopen(const char* dirname);
// Positive while entries remain, 0 at the end, negative on error.
int sceIoDread(SceUID fd, SceIoDirent* dir);
int sceIoDclose(SceUID fd);

#ifdef __cplusplus
}
#endif

#endif
