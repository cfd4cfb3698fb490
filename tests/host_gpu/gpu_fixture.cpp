/*
 * Puts the graphics library into a known state for each test and wraps its draw calls. SetUp()
 * opens the list that TearDown() finishes, and the drawing helpers need it open, since they place
 * their vertices in list memory, where they stay until the list is started again.
 */
#include "gpu_fixture.h"

#include <string.h>

alignas(64) uint8_t gpuTestList[0x100000];

void GpuTest::SetUp() {
    sceGuInit();
    sceGuStart(GU_DIRECT, gpuTestList);
    sceGuDrawBuffer(GU_PSM_8888, reinterpret_cast<void*>(kDrawOffset), kStride);
    sceGuDispBuffer(480, 272, reinterpret_cast<void*>(kDisplayOffset), kStride);
    sceGuDepthBuffer(reinterpret_cast<void*>(kDepthOffset), kStride);
    sceGuOffset(2048 - 240, 2048 - 136);
    sceGuViewport(2048, 2048, 480, 272);
    sceGuScissor(0, 0, 480, 272);
    sceGuEnable(GU_SCISSOR_TEST);
    // Zero everything first, then clear: the screen becomes opaque black while padding and other
    // buffers stay 0, so tests can tell them apart.
    memset(host::vram(), 0, host::kVramSize);
    sceGuClearColor(0xff000000);
    sceGuClear(GU_COLOR_BUFFER_BIT);
}

void GpuTest::TearDown() { sceGuFinish(); }

void GpuTest::sprite(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                     float v1) {
    TexVertex* v = static_cast<TexVertex*>(sceGuGetMemory(2 * sizeof(TexVertex)));
    v[0] = {u0, v0, x0, y0, 0};
    v[1] = {u1, v1, x1, y1, 0};
    sceGuDrawArray(GU_SPRITES, kSpriteFormat, 2, nullptr, v);
}

void GpuTest::drawColored(int prim, const std::vector<ColorVertex>& vertices) {
    size_t bytes = vertices.size() * sizeof(ColorVertex);
    void* memory = sceGuGetMemory(static_cast<int>(bytes));
    memcpy(memory, vertices.data(), bytes);
    sceGuDrawArray(prim, kColorFormat, static_cast<int>(vertices.size()), nullptr, memory);
}

void GpuTest::drawTextured(int prim, int vtype, const std::vector<TexVertex>& vertices) {
    size_t bytes = vertices.size() * sizeof(TexVertex);
    void* memory = sceGuGetMemory(static_cast<int>(bytes));
    memcpy(memory, vertices.data(), bytes);
    sceGuDrawArray(prim, vtype, static_cast<int>(vertices.size()), nullptr, memory);
}

void GpuTest::bindTexture(int psm, int width, int height, const void* pixels, bool swizzled,
                          int function, int component, int filter) {
    sceGuEnable(GU_TEXTURE_2D);
    sceGuTexFunc(function, component);
    sceGuTexMode(psm, 0, 0, swizzled ? 1 : 0);
    sceGuTexImage(0, width, height, width, pixels);
    sceGuTexScale(1, 1);
    sceGuTexOffset(0, 0);
    sceGuTexFilter(filter, filter);
}

// `rowBytes` must be a multiple of 16 and `rows` of 8, or the copy reads past the input. With
// 32-byte rows, output bytes 0 to 127 are the left halves of rows 0 to 7, and byte 128 is input
// byte 16.
std::vector<uint8_t> swizzle(const void* linear, int rowBytes, int rows) {
    const uint8_t* in = static_cast<const uint8_t*>(linear);
    std::vector<uint8_t> out;
    for (int band = 0; band < rows; band += 8)
        for (int column = 0; column < rowBytes; column += 16)
            for (int row = band; row < band + 8; row++)
                out.insert(out.end(), in + row * rowBytes + column, in + row * rowBytes + column + 16);
    return out;
}
