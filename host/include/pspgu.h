// The handheld's graphics library (desktop stand-in: a software graphics processor).
//
// Video memory is 2 MiB at address 0x04000000; buffers are given as offsets into it.
// Colours are 32-bit 0xAABBGGRR.
#ifndef PAGREL_HOST_PSPGU_H
#define PAGREL_HOST_PSPGU_H

#include "psptypes.h"

// Pixel formats
#define GU_PSM_8888 3
#define GU_PSM_T8 5

// Primitives
#define GU_TRIANGLES 3
#define GU_SPRITES 6

// Vertex format bits
#define GU_TEXTURE_32BITF 3
#define GU_TEXTURE_BITS 3
#define GU_COLOR_8888 (7 << 2)
#define GU_COLOR_BITS (7 << 2)
#define GU_VERTEX_32BITF (3 << 7)
#define GU_VERTEX_BITS (3 << 7)
#define GU_TRANSFORM_2D (1 << 23)
#define GU_TRANSFORM_3D 0

// States
#define GU_DEPTH_TEST 1
#define GU_SCISSOR_TEST 2
#define GU_BLEND 4
#define GU_TEXTURE_2D 9

// Shading
#define GU_FLAT 0
#define GU_SMOOTH 1

// Front face
#define GU_CW 0
#define GU_CCW 1

// Blending
#define GU_ADD 0
#define GU_SRC_ALPHA 2
#define GU_ONE_MINUS_SRC_ALPHA 3

// Texture functions and components
#define GU_TFX_MODULATE 0
#define GU_TFX_REPLACE 3
#define GU_TCC_RGB 0
#define GU_TCC_RGBA 1

// Texture filters
#define GU_NEAREST 0
#define GU_LINEAR 1

// Clear flags
#define GU_COLOR_BUFFER_BIT 1
#define GU_DEPTH_BUFFER_BIT 4

// Lists and synchronisation
#define GU_DIRECT 0
#define GU_SYNC_FINISH 0
#define GU_SYNC_WAIT 0

#define GU_FALSE 0
#define GU_TRUE 1

#ifdef __cplusplus
extern "C" {
#endif

void sceGuInit(void);
void sceGuTerm(void);

// Display lists. The stand-in executes each command as it is issued; a list still bounds the
// memory that sceGuGetMemory hands out, which stays valid until the list is finished.
void sceGuStart(int context, void* list);
int sceGuFinish(void);
void* sceGuGetMemory(int size);
int sceGuSync(int mode, int what);

// Buffers (offsets into video memory) and the display.
void sceGuDrawBuffer(int format, void* offset, int bufferWidth);
void sceGuDispBuffer(int width, int height, void* offset, int bufferWidth);
void sceGuDepthBuffer(void* offset, int bufferWidth);
void sceGuOffset(unsigned int x, unsigned int y);
void sceGuViewport(int centreX, int centreY, int width, int height);
void sceGuDepthRange(int near, int far);
// Scissor rectangle from (x, y) up to, not including, (endX, endY).
void sceGuScissor(int x, int y, int endX, int endY);
void sceGuFrontFace(int order);
int sceGuDisplay(int state);
// Swaps draw and display buffers; returns the new draw buffer's offset.
void* sceGuSwapBuffers(void);

// State
void sceGuClearColor(unsigned int color);
void sceGuClearDepth(unsigned int depth);
void sceGuClear(int flags);
void sceGuColor(unsigned int color);
void sceGuAmbientColor(unsigned int color);
void sceGuShadeModel(int mode);
void sceGuEnable(int state);
void sceGuDisable(int state);
void sceGuBlendFunc(int operation, int source, int destination, unsigned int sourceFixed,
                    unsigned int destinationFixed);

// Drawing. With GU_TRANSFORM_2D positions are screen pixels and texture coordinates texels.
void sceGuDrawArray(int primitive, int vertexFormat, int count, const void* indices, const void* vertices);
void sceGuCopyImage(int format, int sourceX, int sourceY, int width, int height, int sourceWidth,
                    void* source, int destinationX, int destinationY, int destinationWidth, void* destination);

// Textures; pixels and palettes are read from main memory.
void sceGuClutMode(unsigned int format, unsigned int shift, unsigned int mask, unsigned int offset);
void sceGuClutLoad(int blocks, const void* palette);
void sceGuTexFunc(int function, int components);
void sceGuTexMode(int format, int mipmaps, int unused, int swizzle);
void sceGuTexImage(int level, int width, int height, int bufferWidth, const void* pixels);
void sceGuTexScale(float u, float v);
void sceGuTexOffset(float u, float v);
void sceGuTexFilter(int minifying, int magnifying);

#ifdef __cplusplus
}
#endif

#endif
