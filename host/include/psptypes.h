// Basic types of the handheld's system software, as the desktop stand-in provides them.
#ifndef PAGREL_HOST_PSPTYPES_H
#define PAGREL_HOST_PSPTYPES_H

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

typedef int SceUID;
typedef unsigned int SceSize;

typedef struct ScePspFVector3 {
    float x, y, z;
} ScePspFVector3;

#endif
