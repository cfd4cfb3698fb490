// Sprites the program draws most (texels 1:1 on whole pixels, one texel stretched over a
// rectangle, untextured fills) take shortcuts through the rasteriser; they must give the bytes
// the general rules give.
#include <string>
#include <vector>

#include "gpu_fixture.h"

namespace {

// Source alpha over one minus source alpha, rounded: (s * a + d * (255 - a) + 127) / 255 per
// channel, and the source's own alpha byte.
uint32_t blended(uint32_t source, uint32_t under) {
    uint32_t a = source >> 24;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t s = (source >> shift) & 0xff, d = (under >> shift) & 0xff;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Every pair of byte values meets in a 256x256 square: the destination's red is x, green y,
// blue 255 - x; the source's red is y, green x, blue x + y.
uint32_t under(int x, int y) {
    return 0xff000000u | uint32_t(255 - x) << 16 | uint32_t(y) << 8 | uint32_t(x);
}

uint32_t over(int x, int y, uint32_t alpha) {
    return alpha << 24 | uint32_t((x + y) & 0xff) << 16 | uint32_t(x) << 8 | uint32_t(y);
}

class FastPathTest : public GpuTest {
protected:
    static void paintUnder() {
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) buffer(kDrawOffset)[y * kStride + x] = under(x, y);
    }
};

TEST_F(FastPathTest, BlendingGivesTheRoundedBytesForEveryValueAtTheEdgeAlphas) {
    std::vector<uint32_t> texels(256 * 256);
    sceGuBlendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA, 0, 0);
    // A texture drawn 1:1, its texels replacing the colour or modulated by opaque white, with
    // the alpha `alphaAt` gives each texel.
    auto oneToOne = [&](auto alphaAt, const std::string& what) {
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) texels[y * 256 + x] = over(x, y, alphaAt(x, y));
        for (int function : {GU_TFX_REPLACE, GU_TFX_MODULATE}) {
            paintUnder();
            bindTexture(GU_PSM_8888, 256, 256, texels.data(), false, function);
            sceGuAmbientColor(0xffffffff);
            sceGuEnable(GU_BLEND);
            sprite(0, 0, 256, 256, 0, 0, 256, 256);
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++)
                    ASSERT_EQ(pixel(x, y), blended(over(x, y, alphaAt(x, y)), under(x, y)))
                        << what << " function " << function << " at " << x << "," << y;
        }
    };
    // Opaque texels beside others in one row, every alpha in each row.
    oneToOne([](int x, int y) { return uint32_t(x + y) & 0xff; }, "alpha x + y");
    for (uint32_t alpha : {0u, 1u, 127u, 128u, 254u, 255u}) {
        oneToOne([alpha](int, int) { return alpha; }, "alpha " + std::to_string(alpha));
        // One colour over the same square, untextured and as one stretched texel.
        const uint32_t colour = alpha << 24 | 0x00c08001;
        for (bool textured : {false, true}) {
            paintUnder();
            const uint32_t white[1] = {0xffffffff};
            bindTexture(GU_PSM_8888, 1, 1, white, false, GU_TFX_MODULATE);
            if (!textured) sceGuDisable(GU_TEXTURE_2D);
            sceGuEnable(GU_BLEND);
            sceGuAmbientColor(colour);
            sprite(0, 0, 256, 256, 0, 0, 0, 0);
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++)
                    ASSERT_EQ(pixel(x, y), blended(colour, under(x, y)))
                        << "alpha " << alpha << (textured ? " textured" : " untextured") << " at " << x << "," << y;
        }
    }
}

struct OneToOneCase {
    int psm;
    bool swizzled;
    int filter;
};

TEST_F(FastPathTest, OneToOneSpritesShowEachTexelWithEitherFilterAndLayout) {
    const int width = 32, height = 16;
    std::vector<uint32_t> words(width * height);
    std::vector<uint8_t> indices(width * height);
    std::vector<uint32_t> palette(256);
    for (unsigned i = 0; i < 256; i++) palette[i] = 0xff000000u | i << 16 | (i * 3 & 0xff);
    for (int i = 0; i < width * height; i++) {
        words[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8 & 0xffffff);
        indices[i] = uint8_t(i * 37 + 11);
    }
    const OneToOneCase cases[] = {
        {GU_PSM_8888, false, GU_NEAREST}, {GU_PSM_8888, false, GU_LINEAR}, {GU_PSM_8888, true, GU_LINEAR},
        {GU_PSM_T8, false, GU_NEAREST},   {GU_PSM_T8, true, GU_NEAREST},   {GU_PSM_T8, true, GU_LINEAR},
    };
    for (const OneToOneCase& c : cases) {
        bool palettes = c.psm == GU_PSM_T8;
        std::vector<uint8_t> swizzled =
            palettes ? swizzle(indices.data(), width, height) : swizzle(words.data(), width * 4, height);
        const void* linear = palettes ? static_cast<const void*>(indices.data()) : words.data();
        sceGuClutMode(GU_PSM_8888, 0, 0xff, 0);
        sceGuClutLoad(256 / 8, palette.data());
        bindTexture(c.psm, width, height, c.swizzled ? swizzled.data() : linear, c.swizzled, GU_TFX_REPLACE,
                    GU_TCC_RGBA, c.filter);
        // The whole texture, and a cell of it with the sprite's corners given the other way round.
        sprite(100, 40, 100 + width, 40 + height, 0, 0, width, height);
        sprite(250, 70, 240, 64, 17, 9, 7, 3);
        auto expected = [&](int x, int y) {
            return palettes ? palette[indices[y * width + x]] : words[y * width + x];
        };
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                ASSERT_EQ(pixel(100 + x, 40 + y), expected(x, y))
                    << "case " << (&c - cases) << " at " << x << "," << y;
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 10; x++)
                ASSERT_EQ(pixel(240 + x, 64 + y), expected(7 + x, 3 + y)) << "case " << (&c - cases);
    }
}

TEST_F(FastPathTest, OneToOneSpritesThatReachPastTheTextureStillWrap) {
    const int width = 16, height = 8;
    std::vector<uint32_t> texels(width * height);
    for (int i = 0; i < width * height; i++) texels[i] = 0xff000000u | uint32_t(i);
    bindTexture(GU_PSM_8888, width, height, texels.data(), false);
    sprite(0, 0, 8, 4, 12, 6, 20, 10);  // past the right and bottom edges
    sprite(20, 0, 24, 2, -2, -1, 2, 1);  // before the left and top edges
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixel(x, y), texels[((6 + y) % height) * width + (12 + x) % width]) << x << "," << y;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(pixel(20 + x, y), texels[((y + height - 1) % height) * width + (x + width - 2) % width])
                << x << "," << y;
}

// The glyphs of a text are one draw; each sprite is modulated by its own vertex colour.
TEST_F(FastPathTest, PaletteSpritesOfOneDrawTakeEachTheirOwnColour) {
    const uint8_t indices[8 * 8] = {0, 64, 128, 255, 0, 64, 128, 255};
    std::vector<uint32_t> palette(256);
    for (unsigned i = 0; i < 256; i++) palette[i] = i << 24 | 0x00ffffff;
    sceGuClutMode(GU_PSM_8888, 0, 0xff, 0);
    sceGuClutLoad(256 / 8, palette.data());
    bindTexture(GU_PSM_T8, 8, 8, indices, false, GU_TFX_MODULATE);
    struct {
        float u, v;
        uint32_t color;
        float x, y, z;
    } vertices[6] = {{0, 0, 0, 10, 10, 0},          {4, 1, 0xff0000ff, 14, 11, 0},
                     {0, 0, 0, 20, 10, 0},          {4, 1, 0x8000ff00, 24, 11, 0},
                     {0, 0, 0, 30, 10, 0},          {4, 1, 0xff0000ff, 34, 11, 0}};
    sceGuDrawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_COLOR_8888 | GU_VERTEX_32BITF | GU_TRANSFORM_2D, 6,
                   nullptr, vertices);
    const uint32_t alphas[4] = {0, 64, 128, 255};
    for (int i = 0; i < 4; i++) {
        uint32_t red = alphas[i] << 24 | 0x0000ff;
        EXPECT_EQ(pixel(10 + i, 10), red) << i;
        EXPECT_EQ(pixel(30 + i, 10), red) << i;
        EXPECT_EQ(pixel(20 + i, 10), (alphas[i] * 0x80 + 127) / 255 << 24 | 0x00ff00) << i;
    }
}

// With blending on, a palette texture drawn 1:1 blends its translucent entries and stores its
// opaque ones, whether or not all of its palette is opaque, linear or swizzled, its bytes masked
// or not. Runs of index 0 (a page of text's paper, clear) lie beside other indices in each row.
TEST_F(FastPathTest, PaletteSpritesBlendOnlyTheirTranslucentEntries) {
    std::vector<uint8_t> indices(256 * 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) indices[y * 256 + x] = ((x >> 3) + y) % 3 ? 0 : uint8_t(x ^ y);
    sceGuBlendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA, 0, 0);
    std::vector<uint8_t> swizzled = swizzle(indices.data(), 256, 256);
    for (int form = 0; form < 8; form++) {
        bool allOpaque = form & 1, isSwizzled = form & 2;
        // A palette mode that masks the bytes, as a texture of fewer colours sets it.
        unsigned mask = form & 4 ? 0x3f : 0xff;
        std::vector<uint32_t> palette(256);
        for (unsigned i = 0; i < 256; i++)
            palette[i] = (allOpaque || i % 3 ? 0xffu : i) << 24 | (i * 0x010305u & 0xffffff);
        sceGuClutMode(GU_PSM_8888, 0, mask, 0);
        sceGuClutLoad(256 / 8, palette.data());
        paintUnder();
        bindTexture(GU_PSM_T8, 256, 256, isSwizzled ? swizzled.data() : indices.data(), isSwizzled, GU_TFX_MODULATE);
        sceGuAmbientColor(0xffffffff);
        sceGuEnable(GU_BLEND);
        sprite(0, 0, 256, 256, 0, 0, 256, 256);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                uint32_t entry = palette[indices[y * 256 + x] & mask];
                uint32_t want = entry >> 24 == 255 ? entry : blended(entry, under(x, y));
                ASSERT_EQ(pixel(x, y), want) << "form " << form << " at " << x << "," << y;
            }
    }
}

}  // namespace
