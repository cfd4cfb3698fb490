// A draw buffer at video memory offset 0 (512-pixel rows), an open display list, and helpers
// that draw through the graphics library the way the program does.
#ifndef PAGREL_TESTS_HOST_GPU_FIXTURE_H
#define PAGREL_TESTS_HOST_GPU_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "hostinternal.h"
#include "pspgu.h"

constexpr uint32_t kDrawOffset = 0;
constexpr uint32_t kDisplayOffset = 0x88000;
constexpr uint32_t kDepthOffset = 0x110000;
constexpr int kStride = 512;
constexpr int kSpriteFormat = GU_TEXTURE_32BITF | GU_VERTEX_32BITF | GU_TRANSFORM_2D;
constexpr int kColorFormat = GU_COLOR_8888 | GU_VERTEX_32BITF | GU_TRANSFORM_2D;

struct TexVertex {
    float u, v, x, y, z;
};

struct ColorVertex {
    uint32_t color;
    float x, y, z;
};

extern uint8_t gpuTestList[0x100000];

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static uint32_t* buffer(uint32_t offset) {
        return reinterpret_cast<uint32_t*>(host::vram() + offset);
    }
    static uint32_t pixel(int x, int y) { return buffer(kDrawOffset)[y * kStride + x]; }

    // One sprite in screen coordinates with texel coordinates, vertices in list memory.
    static void sprite(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1);
    static void drawColored(int prim, const std::vector<ColorVertex>& vertices);
    static void drawTextured(int prim, int vtype, const std::vector<TexVertex>& vertices);

    // Texture state as the program's texture binding sets it.
    static void bindTexture(int psm, int width, int height, const void* pixels, bool swizzled,
                            int function = GU_TFX_REPLACE, int component = GU_TCC_RGBA,
                            int filter = GU_NEAREST);
};

// The handheld's swizzled layout: 16-byte by 8-row blocks, stored one after another.
std::vector<uint8_t> swizzle(const void* linear, int rowBytes, int rows);

// Channel `shift` (0 red, 8 green, 16 blue, 24 alpha) of a colour.
inline int channel(uint32_t color, int shift) { return (color >> shift) & 0xff; }

#endif
