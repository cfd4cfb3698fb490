// Palette textures and filtering.
#include <math.h>

#include <vector>

#include "gpu_fixture.h"

namespace {

using TextureTest = GpuTest;

// Samples small textures and compares the pixels with values computed in the test: palette lookups
// against the index formula, and a black and white pair of texels magnified under both filters. A
// lookup depends on the palette mode and load that precede the draw, so each palette test sets
// those first and then binds the texture.
struct ClutCase {
    unsigned shift, mask, offset;
};

TEST_F(TextureTest, SwizzledPaletteTextureLooksUpEveryTexel) {
    const int width = 32, height = 16;  // two blocks across, two bands down
    std::vector<uint8_t> indices(width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) indices[y * width + x] = uint8_t(x * 7 + y * 37);
    std::vector<uint8_t> swizzled = swizzle(indices.data(), width, height);
    std::vector<uint32_t> palette(256);
    // Green holds the index and red its complement, so a wrong colour shows which entry was looked
    // up.
    for (unsigned i = 0; i < 256; i++) palette[i] = 0xff000000u | i << 8 | (255 - i);

    // Index of a texel t: (((t >> shift) & mask) | (offset << 4)) & 0xff.
    const ClutCase cases[] = {{0, 0xff, 0}, {4, 0x0f, 0}, {0, 0x0f, 3}, {1, 0xff, 0}};
    for (const ClutCase& c : cases) {
        sceGuClutMode(GU_PSM_8888, c.shift, c.mask, c.offset);
        // The count is in blocks of eight entries, here 32 blocks.
        sceGuClutLoad(256 / 8, palette.data());
        bindTexture(GU_PSM_T8, width, height, swizzled.data(), true);
        sprite(40, 30, 40 + width, 30 + height, 0, 0, width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                // Texel (1, 1) holds 44, or 0x2c: shift 4 with mask 0x0f gives entry 2, while mask
                // 0x0f with offset 3 gives 0x0c | 0x30, entry 60.
                unsigned index = (((indices[y * width + x] >> c.shift) & c.mask) | c.offset << 4) & 0xff;
                ASSERT_EQ(pixel(40 + x, 30 + y), palette[index])
                    << "shift " << c.shift << " mask " << c.mask << " offset " << c.offset << " at "
                    << x << "," << y;
            }
    }
}

TEST_F(TextureTest, PaletteIsCopiedWhenLoaded) {
    uint32_t palette[8] = {0xff0000ff, 0xff00ff00, 0, 0, 0, 0, 0, 0};
    const uint8_t texels[1] = {1};
    sceGuClutMode(GU_PSM_8888, 0, 7, 0);
    sceGuClutLoad(1, palette);
    palette[1] = 0xffff0000;  // changed after the load: not seen
    bindTexture(GU_PSM_T8, 1, 1, texels, false);
    sprite(0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(pixel(0, 0), 0xff00ff00u);
}

// A texture two texels wide, black then white, magnified four times across 8 pixels.
class FilterTest : public GpuTest {
protected:
    void draw(int filter) {
        bindTexture(GU_PSM_8888, 2, 2, texels, false, GU_TFX_REPLACE, GU_TCC_RGBA, filter);
        // v stays at 0.5, the centre of the first row, so rows do not mix; u advances a quarter of
        // a texel per pixel.
        sprite(0, 0, 8, 1, 0, 0.5f, 2, 0.5f);
    }
    // The second modulo handles negative columns: -1 % 2 is -1 in C++, and adding 2 turns it into
    // 1, the white texel.
    static int white(int x) { return ((x % 2) + 2) % 2 == 1 ? 255 : 0; }
    const uint32_t texels[4] = {0xff000000, 0xffffffff, 0xff000000, 0xffffffff};
};

TEST_F(FilterTest, NearestTakesTheTexelUnderThePixelCentre) {
    draw(GU_NEAREST);
    for (int x = 0; x < 8; x++) EXPECT_EQ(pixel(x, 0), x < 4 ? 0xff000000u : 0xffffffffu) << x;
}

TEST_F(FilterTest, LinearBlendsTheTexelsAroundTheSamplePoint) {
    draw(GU_LINEAR);
    for (int x = 0; x < 8; x++) {
        // Sample point u - 0.5; coordinates wrap, so the left edge mixes in the last texel.
        double u = (x + 0.5) / 4 - 0.5;
        // At x = 0, u is -0.375, so left is -1 and f is 0.625: 255 * 0.375 + 0 * 0.625 gives about
        // 95.6.
        double left = floor(u), f = u - left;
        double expected = white(int(left)) * (1 - f) + white(int(left) + 1) * f;
        uint32_t p = pixel(x, 0);
        EXPECT_NEAR(channel(p, 0), expected, 1.0) << x;
        EXPECT_EQ(channel(p, 0), channel(p, 8));
        EXPECT_EQ(channel(p, 24), 255);
    }
}

}  // namespace
