// Sprites: covered pixels, texel mapping, colours and blending.
#include <vector>

#include "gpu_fixture.h"

namespace {

using SpriteTest = GpuTest;

// Draws two-vertex sprites into the frame and compares single pixels with values worked out by
// hand. Tests on the plain fixture choose their texture, colour and blend state before drawing;
// those on TexturedSpriteTest sample a small texture whose texels encode their own position, so a
// wrong pixel tells which texel was read. Tables of cases run through one loop, and the failure
// message names the case.
struct Corners {
    float x0, y0, x1, y1;
};

TEST_F(SpriteTest, CoversFromTheFirstCornerUpToButNotIncludingTheSecond) {
    // The same rectangle from each choice of first corner: all four must fill x 10 to 13 and y 20
    // to 22, twelve pixels.
    const Corners orders[] = {{10, 20, 14, 23}, {14, 23, 10, 20}, {14, 20, 10, 23}, {10, 23, 14, 20}};
    for (const Corners& c : orders) {
        sceGuClear(GU_COLOR_BUFFER_BIT);
        sceGuDisable(GU_TEXTURE_2D);
        sceGuAmbientColor(0xff0000ff);
        sprite(c.x0, c.y0, c.x1, c.y1, 0, 0, 0, 0);
        // The scan reaches past the rectangle on all sides, so a sprite one pixel too large fails
        // as well as one too small.
        for (int y = 18; y < 26; y++)
            for (int x = 8; x < 17; x++) {
                bool inside = x >= 10 && x < 14 && y >= 20 && y < 23;
                EXPECT_EQ(pixel(x, y), inside ? 0xff0000ffu : 0xff000000u)
                    << "corners " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " at "
                    << x << "," << y;
            }
    }
}

TEST_F(SpriteTest, TakesTheLastColourSetOrItsSecondVertexColour) {
    sceGuDisable(GU_TEXTURE_2D);
    sceGuColor(0xff111111);
    sceGuAmbientColor(0xff222222);
    sprite(0, 0, 2, 2, 0, 0, 0, 0);
    EXPECT_EQ(pixel(1, 1), 0xff222222u);
    sceGuColor(0x80333333);
    sprite(0, 0, 2, 2, 0, 0, 0, 0);
    EXPECT_EQ(pixel(1, 1), 0x80333333u);  // alpha kept; no blending, written as is
    // The first vertex is red and the second green; the first and the last covered pixel must both
    // be green, so the colour is not blended across the sprite.
    drawColored(GU_SPRITES, {{0xff0000ff, 4, 4, 0}, {0xff00ff00, 8, 8, 0}});
    EXPECT_EQ(pixel(4, 4), 0xff00ff00u);
    EXPECT_EQ(pixel(7, 7), 0xff00ff00u);
}

class TexturedSpriteTest : public GpuTest {
protected:
    static constexpr int kWidth = 16, kHeight = 8;
    void SetUp() override {
        GpuTest::SetUp();
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) texels[y * kWidth + x] = texel(x, y);
    }
    // Column in the red byte, row in the green one: texel (14, 7) is 0xff00070e.
    static uint32_t texel(int x, int y) { return 0xff000000u | uint32_t(y) << 8 | uint32_t(x); }
    uint32_t texels[kWidth * kHeight];
};

TEST_F(TexturedSpriteTest, MapsTexelsOneToOneLinearOrSwizzled) {
    // The row length is given in bytes, 16 texels of 4 bytes each.
    std::vector<uint8_t> swizzled = swizzle(texels, kWidth * 4, kHeight);
    const void* layouts[] = {texels, swizzled.data()};
    for (int s = 0; s < 2; s++) {
        bindTexture(GU_PSM_8888, kWidth, kHeight, layouts[s], s == 1);
        sprite(100, 50, 116, 58, 0, 0, 16, 8);
        // A cell of the texture, as an icon is cut from an atlas.
        sprite(200, 60, 206, 64, 4, 2, 10, 6);
        for (int j = 0; j < kHeight; j++)
            for (int i = 0; i < kWidth; i++) ASSERT_EQ(pixel(100 + i, 50 + j), texel(i, j)) << s;
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 6; i++) ASSERT_EQ(pixel(200 + i, 60 + j), texel(4 + i, 2 + j)) << s;
        EXPECT_EQ(pixel(116, 50), 0xff000000u);
        EXPECT_EQ(pixel(100, 58), 0xff000000u);
    }
}

TEST_F(TexturedSpriteTest, MirroredCellsAndSingleTexelSprites) {
    bindTexture(GU_PSM_8888, kWidth, kHeight, texels, false);
    const int tx = 4, ty = 1, r = 6;
    // u runs from 10 down to 4, so the first pixel centre samples 9.5, which is texel 9, or tx + r
    // - 1.
    sprite(10, 10, 10 + r, 10 + r, tx + r, ty, tx, ty + r);          // mirrored horizontally
    sprite(30, 10, 30 + r, 10 + r, tx, ty + r, tx + r, ty);          // mirrored vertically
    sprite(50, 10, 50 + r, 10 + r, tx + r, ty + r, tx, ty);          // both ways
    // Both corners name texel (10, 7), so the coordinates stay constant over all 15 pixels.
    sprite(70, 10, 75, 13, tx + r, ty + r, tx + r, ty + r);          // one texel stretched
    for (int j = 0; j < r; j++)
        for (int i = 0; i < r; i++) {
            ASSERT_EQ(pixel(10 + i, 10 + j), texel(tx + r - 1 - i, ty + j));
            ASSERT_EQ(pixel(30 + i, 10 + j), texel(tx + i, ty + r - 1 - j));
            ASSERT_EQ(pixel(50 + i, 10 + j), texel(tx + r - 1 - i, ty + r - 1 - j));
        }
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 5; i++) ASSERT_EQ(pixel(70 + i, 10 + j), texel(tx + r, ty + r));
}

TEST_F(TexturedSpriteTest, CoordinatesWrapAtTheTextureSize) {
    bindTexture(GU_PSM_8888, kWidth, kHeight, texels, false);
    // The first centre samples u = -1.5, texel -2, which wraps to 14; the second row samples v =
    // 8.5, texel 8, which wraps to 0.
    sprite(0, 0, 4, 2, -2, 7, 2, 9);
    EXPECT_EQ(pixel(0, 0), texel(14, 7));
    EXPECT_EQ(pixel(1, 0), texel(15, 7));
    EXPECT_EQ(pixel(2, 0), texel(0, 7));
    EXPECT_EQ(pixel(3, 1), texel(1, 0));
}

struct TextureFunctionCase {
    int function, component;
    uint32_t expected;
};

TEST_F(SpriteTest, TextureFunctions) {
    // Texel: alpha 0x80, blue 0x40, green 0x20, red 0x0c; fragment colour 0xc0ff800c.
    const uint32_t texel[1] = {0x8040200c};
    // Modulated alpha is (128 * 192 + 127) / 255 = 96, or 0x60. Red is (12 * 12 + 127) / 255 = 1,
    // where the division without the 127 would give 0.
    const TextureFunctionCase cases[] = {
        {GU_TFX_MODULATE, GU_TCC_RGBA, 0x60401001},  // (a*b + 127) / 255 for every channel
        {GU_TFX_MODULATE, GU_TCC_RGB, 0xc0401001},   // alpha from the fragment
        {GU_TFX_REPLACE, GU_TCC_RGBA, 0x8040200c},
        {GU_TFX_REPLACE, GU_TCC_RGB, 0xc040200c},
    };
    for (const TextureFunctionCase& c : cases) {
        bindTexture(GU_PSM_8888, 1, 1, texel, false, c.function, c.component);
        sceGuAmbientColor(0xc0ff800c);
        sprite(0, 0, 2, 2, 0, 0, 1, 1);
        EXPECT_EQ(pixel(0, 0), c.expected) << c.function << " " << c.component;
    }
    // The colour of the vertices, given with texture coordinates before it, modulates too.
    struct {
        // The members must stay in the order texture coordinates, colour, position, which the
        // format flags of the draw describe. The first vertex is black and would give 0x80000000,
        // so the expected value can only come from the second.
        float u, v;
        uint32_t color;
        float x, y, z;
    } vertices[2] = {{0, 0, 0xff000000, 10, 10, 0}, {1, 1, 0xc0ff800c, 12, 12, 0}};
    bindTexture(GU_PSM_8888, 1, 1, texel, false, GU_TFX_MODULATE, GU_TCC_RGBA);
    sceGuDrawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_COLOR_8888 | GU_VERTEX_32BITF | GU_TRANSFORM_2D,
                   2, nullptr, vertices);
    EXPECT_EQ(pixel(11, 11), 0x60401001u);
}

struct BlendCase {
    uint32_t color, expected;
};

TEST_F(SpriteTest, BlendsSourceAlphaOverWhite) {
    // For 0xc8001001, with alpha 200, green is (16 * 200 + 255 * 55 + 127) / 255 = 68, or 0x44.
    const BlendCase cases[] = {
        {0x800000ff, 0x807f7fff},  // (src*a + dst*(255-a) + 127) / 255; alpha byte = source's
        {0x40ff0000, 0x40ffbfbf},
        {0xc8001001, 0xc8374438},
        {0x00000000, 0x00ffffff},
        {0xff123456, 0xff123456},
    };
    sceGuDisable(GU_TEXTURE_2D);
    sceGuBlendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA, 0, 0);
    for (const BlendCase& c : cases) {
        // Each case starts from a fresh white ground; without the clear it would blend over the
        // result of the case before.
        sceGuDisable(GU_BLEND);
        sceGuClearColor(0xffffffff);
        sceGuClear(GU_COLOR_BUFFER_BIT);
        sceGuEnable(GU_BLEND);
        sceGuColor(c.color);
        sprite(0, 0, 3, 3, 0, 0, 0, 0);
        EXPECT_EQ(pixel(1, 1), c.expected) << std::hex << c.color;
        EXPECT_EQ(pixel(3, 3), 0xffffffffu);
    }
}

}  // namespace
