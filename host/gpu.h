// State shared by the parts of the software graphics processor (lists and buffers, texture
// unit, rasteriser, matrices). Only the stand-in's own files include this.
#ifndef PAGREL_HOST_GPU_H
#define PAGREL_HOST_GPU_H

#include <stdint.h>

namespace host {
namespace gpu {

// A buffer in video memory: a byte offset from its start and a row stride in pixels.
struct Buffer {
    uint32_t offset;
    int stride;
};

// The on-chip palette holds 256 entries of 32 bits (32 blocks of 8).
constexpr int kClutEntries = 256;

struct TextureUnit {
    int psm;
    bool swizzled;
    int width, height;  // the size coordinates wrap at
    int bufferWidth;    // row stride of the pixels, in texels
    const uint8_t* pixels;
    int function;   // GU_TFX_*
    int component;  // GU_TCC_*
    int minFilter, magFilter;
    float scaleU, scaleV, offsetU, offsetV;
    unsigned clutShift, clutMask, clutOffset;
    uint32_t clut[kClutEntries];
};

struct State {
    Buffer draw, display, depth;
    int displayWidth, displayHeight;
    bool displayOn;
    int offsetX, offsetY;
    int viewportX, viewportY, viewportWidth, viewportHeight;
    int depthNear, depthFar;
    int frontFace;
    int scissorX0, scissorY0, scissorX1, scissorY1;
    uint32_t clearColor;
    unsigned clearDepth;
    uint32_t color;  // taken by vertices that carry no colour of their own
    int shadeModel;
    uint32_t enabled;  // bit n set while state n is enabled
    int blendOp, blendSrc, blendDst;
    uint32_t blendFixSrc, blendFixDst;
    TextureUnit texture;
};

State& state();
bool isEnabled(int flag);

// How many rows of `width` pixels (`bytesPerPixel` each, `stride` pixels apart) starting at
// `offset` lie inside video memory, at most `height`; `width` shrinks when not even one fits.
int rowsInVram(uint32_t offset, int stride, int bytesPerPixel, int& width, int height);

// Puts the texture unit back to its start-up state (sceGuInit).
void resetTexture(TextureUnit& texture);

// Projection × view × model, row-major, applied to column vectors (x, y, z, 1).
void combinedMatrix(float out[4][4]);
void resetMatrices();

// Executes one drawing command: `count` vertices of format `vtype` as primitives `prim`.
void drawArray(int prim, int vtype, int count, const void* vertices);

}  // namespace gpu
}  // namespace host

#endif
