// Files and folders of the memory stick (desktop stand-in). Results are negative on failure:
// 0x80010000 with the C library's error number in the low bits.
#ifndef PAGREL_HOST_PSPIOFILEMGR_H
#define PAGREL_HOST_PSPIOFILEMGR_H

#include "psptypes.h"

// Mode bits of a folder entry.
#define FIO_S_IFDIR 0x1000
#define FIO_S_IFREG 0x2000

// Flags of sceIoOpen.
#define PSP_O_RDONLY 0x0001
#define PSP_O_WRONLY 0x0002
#define PSP_O_RDWR (PSP_O_RDONLY | PSP_O_WRONLY)
#define PSP_O_NBLOCK 0x0004
#define PSP_O_APPEND 0x0100
#define PSP_O_CREAT 0x0200
#define PSP_O_TRUNC 0x0400
#define PSP_O_EXCL 0x0800

// Origins of sceIoLseek.
#define PSP_SEEK_SET 0
#define PSP_SEEK_CUR 1
#define PSP_SEEK_END 2

typedef s64 SceOff;
typedef int SceMode;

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

// A file: a descriptor (positive), or negative on failure.
SceUID sceIoOpen(const char* path, int flags, SceMode mode);
int sceIoClose(SceUID file);
// Bytes moved, 0 at the end of the file, negative on failure.
int sceIoRead(SceUID file, void* data, SceSize size);
int sceIoWrite(SceUID file, const void* data, SceSize size);
// The new position, negative on failure.
SceOff sceIoLseek(SceUID file, SceOff offset, int whence);
int sceIoGetstat(const char* path, SceIoStat* stat);
int sceIoRemove(const char* path);
int sceIoRename(const char* oldPath, const char* newPath);
int sceIoRmdir(const char* path);
// Puts everything written to the device ("ms0:") so far on the medium.
int sceIoSync(const char* device, unsigned int flags);

// A folder: negative on failure.
SceUID sceIoDopen(const char* path);
// Positive while entries remain, 0 at the end, negative on error.
int sceIoDread(SceUID folder, SceIoDirent* entry);
int sceIoDclose(SceUID folder);

#ifdef __cplusplus
}
#endif

#endif
