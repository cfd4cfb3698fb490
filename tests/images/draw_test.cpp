// The built-in art and fonts drawn through FZScreen and the graphics stand-in, probed on the
// displayed frame: each lands where its cell says and takes the ambient tint.
#include <gtest/gtest.h>
#include <pspgu.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "fzfont.h"
#include "fzimage.h"
#include "fzinstreammem.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "gpu.h"
#include "pagrelhost.h"
#include "resources.h"
#include "tempfolder.h"

namespace {

// Decodes the built-in images and font into textures once per test suite, then draws them in
// single frames and probes the result. A test passes its drawing to frame(), which opens the list,
// sets the state, runs the drawing, displays the list and swaps; at() reads the displayed frame,
// so probes belong after frame() returns. The textures and fonts are static and shared by the
// tests, with SetUp refusing to run a test when one failed to load. The last test looks at the
// state of the texture unit instead of relying on pixels.
const int kSpriteVertexFormat = 0x800183;  // float texels, float positions, screen coordinates

struct Vertex {
    float u, v, x, y, z;
};

// The stream is released as soon as the image is decoded, and the caller has to release the
// returned image.
FZImage* decode(unsigned char* png, int size) {
    FZInputStreamMem* in = FZInputStreamMem::create(reinterpret_cast<char*>(png), size);
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    return image;
}

// Gives up its own reference to the image once the texture is made; a failed decode comes back as
// null. The function is 0 for art that takes the ambient tint and 3 for art that keeps its own
// colours.
FZTexture* textureOf(unsigned char* png, int size, int function) {
    FZImage* image = decode(png, size);
    if (!image) return nullptr;
    FZTexture* texture = FZTexture::createFromImage(image, false);
    image->release();
    if (texture) {
        texture->texEnv(function);
        texture->filter(0, 0);
    }
    return texture;
}

class DrawnArt : public testing::Test {
protected:
    // Runs once per suite and asserts nothing: a failed load leaves a null pointer, which SetUp
    // then reports for each test.
    static void SetUpTestSuite() {
        testBaseFolder();
        ui = textureOf(res_uitex, size_res_uitex, 0);
        toolbar = textureOf(res_uitex2, size_res_uitex2, 0);
        logo = textureOf(res_logo, size_res_logo, 3);
        big = FZFont::createFromMemory(res_uifont, size_res_uifont, 14, false);
        small = FZFont::createFromMemory(res_uifont, size_res_uifont, 11, false);
        for (FZFont* f : {big, small}) {
            if (f) {
                f->texEnv(0);
                f->filter(0, 0);
            }
        }
    }
    // DrawnText inherits this pair of functions, so each of the two suites loads its own set and
    // releases it at the end.
    static void TearDownTestSuite() {
        // The fonts are cast to their base class because a braced list in a range-for needs a
        // single element type.
        for (FZTexture* t : {ui, toolbar, logo, static_cast<FZTexture*>(big), static_cast<FZTexture*>(small)}) {
            if (t) t->release();
        }
    }
    void SetUp() override {
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(toolbar, nullptr);
        ASSERT_NE(logo, nullptr);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
    }

    // One frame on black with the drawing state the program's bottom layer sets.
    template <typename Draw>
    void frame(Draw draw, bool blending = true) {
        // The list has to be open before draw() runs, since the helpers take their vertex memory
        // from it.
        FZScreen::startDirectList();
        FZScreen::clear(0xff000000, 1);
        FZScreen::color(0xffffffff);
        FZScreen::matricesFor2D(0);
        FZScreen::enable(GU_TEXTURE_2D);
        if (blending) {
            FZScreen::enable(GU_BLEND);
            FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
        } else {
            // Blending is set in both branches, so a frame does not depend on what the frame
            // before it left enabled.
            FZScreen::disable(GU_BLEND);
        }
        draw();
        FZScreen::endAndDisplayList();
        FZScreen::swapBuffers();
    }

    // Copies the vertices into list memory, so callers can pass arrays on their stack although the
    // list is finished only after they return. Must be called between the start and the end of a
    // list.
    static void sprites(const Vertex* v, int count) {
        void* memory = FZScreen::getListMemory(count * sizeof(Vertex));
        memcpy(memory, v, count * sizeof(Vertex));
        FZScreen::drawArray(GU_SPRITES, kSpriteVertexFormat, count, nullptr, memory);
    }

    // Draws a cell at one texel per pixel: the same w and h span both the texels and the screen.
    // The circle icon, for example, takes texels (31, 70) to (51, 90) to the screen from (100,
    // 100) to (120, 120), the far edges excluded.
    static void image(float x, float y, float w, float h, float tx, float ty) {
        Vertex v[2] = {{tx, ty, x, y, 0}, {tx + w, ty + h, x + w, y + h, 0}};
        sprites(v, 2);
    }

    // The pill of the interface: corners from the quarter disc, mirrored, and the centre texel.
    static void pill(float x, float y, float w, float h) {
        // The shape is w + r wide and h + r high, because x + w and y + h are where the far
        // corners begin. Swapping tx with tx + r, or ty with ty + r, mirrors the quarter disc for
        // the other corners. The last three sprites stretch the single texel (fx, fy) over a
        // full-height middle band and the two side strips between the corners. w and h must be at
        // least r, or these run back over the corners.
        const float r = 6, tx = 31, ty = 1, fx = tx + r, fy = ty + r;
        Vertex v[14] = {
            {tx, ty, x, y, 0},          {tx + r, ty + r, x + r, y + r, 0},
            {tx + r, ty, x + w, y, 0},  {tx, ty + r, x + w + r, y + r, 0},
            {tx, ty + r, x, y + h, 0},  {tx + r, ty, x + r, y + h + r, 0},
            {tx + r, ty + r, x + w, y + h, 0}, {tx, ty, x + w + r, y + h + r, 0},
            {fx, fy, x + r, y, 0},      {fx, fy, x + w, y + h + r, 0},
            {fx, fy, x, y + r, 0},      {fx, fy, x + r, y + h, 0},
            {fx, fy, x + w, y + r, 0},  {fx, fy, x + w + r, y + h, 0},
        };
        sprites(v, 14);
    }

    // One sprite per glyph byte, the pen moving by each advance; returns the pen's end.
    static int text(FZFont* font, const char* s, int x, int y) {
        // The metrics are indexed by character code, so the text is read as unsigned bytes; a
        // signed char above 127 would give a negative index.
        const FZCharMetrics* m = font->getMetrics();
        int pen = x;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
            const FZCharMetrics& g = m[*p];
            // Codes up to 32, the space among them, draw nothing but still move the pen.
            if (*p > 32) {
                image(static_cast<float>(pen + g.xoffset), static_cast<float>(y + g.yoffset), g.width,
                      g.height, g.x, g.y);
            }
            pen += g.xadvance;
        }
        return pen;
    }

    // Drops the alpha byte, leaving blue, green and red from high to low. The value for a missing
    // frame has bits above the low 24, so it equals no colour that a probe can return. Rows are
    // stepped by the stride, not by the visible width.
    static uint32_t at(int x, int y) {
        int stride = 0;
        const uint32_t* f = pagrelHostDisplayedFrame(&stride);
        return f ? f[y * stride + x] & 0xffffff : 0xdeadbeef;
    }
    static int red(uint32_t c) { return c & 0xff; }
    static int green(uint32_t c) { return (c >> 8) & 0xff; }
    static int blue(uint32_t c) { return (c >> 16) & 0xff; }

    static FZTexture* ui;
    static FZTexture* toolbar;
    static FZTexture* logo;
    static FZFont* big;
    static FZFont* small;
};

FZTexture* DrawnArt::ui = nullptr;
FZTexture* DrawnArt::toolbar = nullptr;
FZTexture* DrawnArt::logo = nullptr;
FZFont* DrawnArt::big = nullptr;
FZFont* DrawnArt::small = nullptr;

TEST_F(DrawnArt, PillIsSolidWithRoundedCornersAndExactExtent) {
    frame([] {
        ui->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        // With the radius of 6 this gives a middle band over x 156 to 329 and side strips over y
        // 246 to 259, between the corners.
        pill(150, 240, 180, 20);
    });
    // Covers x 150..335 and y 240..265.
    for (auto [x, y] : {std::pair{240, 250}, {150, 252}, {335, 252}, {240, 240}, {240, 265}, {156, 246}, {329, 259}}) {
        // (156, 246) and (329, 259) are the pixels where the middle band meets the side strips
        // next to a corner, so a seam between the sprites would show there.
        EXPECT_EQ(at(x, y), 0xffffffu) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{149, 252}, {336, 252}, {240, 239}, {240, 266}}) {
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    }
    // All four corners are cut round: the outermost texel stays dark, one further in is light.
    for (auto [x, y, dx, dy] : {std::tuple{150, 240, 1, 1}, {335, 240, -1, 1}, {150, 265, 1, -1}, {335, 265, -1, -1}}) {
        // dx and dy point inwards from each corner: for (335, 265) the inner probe is (333, 263).
        EXPECT_LT(red(at(x, y)), 64) << "corner " << x << "," << y;
        EXPECT_GT(red(at(x + 2 * dx, y + 2 * dy)), 192) << "inside corner " << x << "," << y;
        // The edge between dark corner and solid side is anti-aliased: some grey in between.
        int grey = red(at(x + 2 * dx, y + dy));
        EXPECT_GT(grey, 0) << x << "," << y;
        EXPECT_LT(grey, 255) << x << "," << y;
    }
}

TEST_F(DrawnArt, UiCircleIconLandsAtItsCellAndTakesTheTint) {
    frame([] {
        ui->bindForDisplay();
        // Pure green multiplies red and blue by zero, so both must be exactly 0 whatever shade the
        // art has at that point.
        FZScreen::ambientColor(0xff00ff00);
        image(100, 100, 20, 20, 31, 70);
    });
    // The ring is centred on the cell's centre, (110, 110) on screen.
    for (auto [x, y] : {std::pair{110, 103}, {110, 116}, {103, 110}, {116, 110}}) {
        // The four probes have their centres 6.5 pixels from (110, 110), so a shift by one pixel
        // would make opposite sides differ.
        uint32_t c = at(x, y);
        EXPECT_GT(green(c), 200) << x << "," << y;
        EXPECT_EQ(red(c), 0) << x << "," << y;
        EXPECT_EQ(blue(c), 0) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{110, 110}, {110, 100}, {100, 110}, {119, 119}}) {
        // The hole in the middle, the top row, the left column and the last pixel of the cell:
        // transparent texels must leave the black ground.
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    }
}

TEST_F(DrawnArt, ToolbarMagnifierLandsAtItsCell) {
    frame([] {
        toolbar->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        // Screen pixel (307, 106) therefore shows texel (45, 59), seven columns and six rows into
        // the cell.
        image(300, 100, 18, 26, 38, 53);
    });
    // Lens ring round (307.5, 111.5), hole in its middle, handle towards the lower right.
    EXPECT_GT(red(at(307, 106)), 200);
    EXPECT_GT(red(at(302, 111)), 200);
    EXPECT_EQ(at(307, 111), 0u);
    EXPECT_GT(red(at(314, 118)), 200);
    // An empty corner inside the cell, then a pixel just left of it where nothing is drawn.
    EXPECT_EQ(at(301, 124), 0u);
    EXPECT_EQ(at(299, 111), 0u);
}

TEST_F(DrawnArt, KeyCapShowsItsWordCutOutOfWhite) {
    frame([] {
        ui->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        image(402, 254, 37, 18, 75, 39);
    });
    // The cap's rows carry both solid white and dark letter strokes cut through it.
    int white = 0, dark = 0;
    // One row is scanned across the lettering. Pixels with a red from 64 to 240 count for neither
    // side, so anti-aliased edges cannot satisfy the minimums.
    for (int x = 405; x < 436; ++x) {
        uint32_t c = at(x, 254 + 13);
        if (red(c) > 240) ++white;
        if (red(c) < 64) ++dark;
    }
    EXPECT_GE(white, 6);
    EXPECT_GE(dark, 6);
    // The cell covers x 402 to 438, so these two are its neighbours on the left and right.
    EXPECT_EQ(at(401, 262), 0u);
    EXPECT_EQ(at(439, 262), 0u);
}

class DrawnText : public DrawnArt, public testing::WithParamInterface<int> {};

TEST_P(DrawnText, LineLandsInsideItsAdvanceAndLineHeight) {
    // The parameter is the font size; anything but 14 selects the small font, so another size in
    // the list of values needs its own choice here.
    FZFont* font = GetParam() == 14 ? big : small;
    const int x = 40, y = 60;
    int end = 0;
    frame([&] {
        font->bindForDisplay();
        // A red tint, so ink shows in the red channel alone and the loop below can demand zero
        // green and blue.
        FZScreen::ambientColor(0xff0000ff);
        end = text(font, "Hill", x, y);
    });
    const FZCharMetrics* m = font->getMetrics();
    // The end is the plain sum of the advances, with no adjustment between pairs of letters.
    EXPECT_EQ(end, x + m['H'].xadvance + m['i'].xadvance + 2 * m['l'].xadvance);

    int inked = 0;
    // The scan takes in four extra pixels on each side, so ink that strays out of the line's box
    // is found and fails the bounds below.
    for (int py = y - 4; py < y + font->getLineHeight() + 4; ++py) {
        for (int px = x - 4; px < end + 4; ++px) {
            uint32_t c = at(px, py);
            if (c == 0) continue;
            ++inked;
            EXPECT_EQ(green(c), 0);
            EXPECT_EQ(blue(c), 0);
            EXPECT_GE(px, x) << py;
            EXPECT_LT(px, end) << py;
            EXPECT_GE(py, y);
            // The height of H serves as the lower limit because no letter of this word reaches
            // below the baseline.
            EXPECT_LT(py, y + m['H'].height);
        }
    }
    // The minimum grows with the font: more than 42 lit pixels at size 14, more than 33 at size
    // 11.
    EXPECT_GT(inked, GetParam() * 3);

    // H has two stems: across the middle of its cap height, two separate solid runs.
    int capMiddle = -1;
    // Walks down the middle column of the H, which is empty between the stems, and stops at the
    // first bright row.
    for (int py = y; py < y + m['H'].height && capMiddle < 0; ++py) {
        if (red(at(x + m['H'].xadvance / 2, py)) > 128) capMiddle = py;  // the crossbar
    }
    ASSERT_GE(capMiddle, 0);
    // Two rows above the crossbar a horizontal line meets only the stems. Each change from dark to
    // bright starts a run, so an H gives two. The assertion above matters because a capMiddle of
    // -1 would put this row above the text.
    int stemRow = capMiddle - 2, runs = 0;
    bool inRun = false;
    for (int px = x; px < x + m['H'].xadvance; ++px) {
        bool on = red(at(px, stemRow)) > 160;
        if (on && !inRun) ++runs;
        inRun = on;
    }
    EXPECT_EQ(runs, 2);
}

INSTANTIATE_TEST_SUITE_P(UiFontSizes, DrawnText, testing::Values(14, 11));

TEST_F(DrawnArt, LogoIsDrawnOpaqueInItsOwnColours) {
    // A second decode of the same data gives the source pixels to compare with, independent of how
    // the texture stores its own.
    FZImage* reference = decode(res_logo, size_res_logo);
    ASSERT_NE(reference, nullptr);
    frame(
        [] {
            logo->bindForDisplay();
            FZScreen::ambientColor(0xff000000);  // ignored: the logo replaces the colour
            image(176, 50, 128, 128, 0, 0);
        },
        false);
    const unsigned char* px = reference->getData();
    int coloured = 0;
    // Steps of 9 and 7 sample 15 rows by 19 columns, 285 texels spread over the logo.
    for (int ty = 0; ty < 128; ty += 9) {
        for (int tx = 0; tx < 128; tx += 7) {
            const unsigned char* p = px + (ty * 128 + tx) * 4;
            // Puts the bytes together in the order at() returns, red lowest; with blending off the
            // frame must match them exactly.
            uint32_t expected = p[0] | p[1] << 8 | p[2] << 16;
            ASSERT_EQ(at(176 + tx, 50 + ty), expected) << tx << "," << ty;
            // Counts texels that are not grey, so that a logo drawn without its colours could not
            // pass unnoticed.
            if (!(p[0] == p[1] && p[1] == p[2])) ++coloured;
        }
    }
    EXPECT_GT(coloured, 20) << "the logo has colours of its own";
    EXPECT_EQ(at(176 + 2, 50 + 2), 0xffffffu) << "white ground, seamless on the white start screen";
    // The logo covers x 176 to 303; the columns on either side keep the black of the clear.
    EXPECT_EQ(at(175, 100), 0u);
    EXPECT_EQ(at(304, 100), 0u);
    reference->release();
}

// The whole texture state comes from the texture itself: nothing of the texture bound before
// may leak into the next draws.
TEST_F(DrawnArt, BindingSetsTheWholeTextureStateFromTheTexture) {
    host::gpu::TextureUnit& unit = host::gpu::state().texture;
    // Fills the palette with a marker, so entries written by the bind can be told from those it
    // leaves alone.
    for (uint32_t& entry : unit.clut) entry = 0xdeadbeef;

    FZImage* indexed = FZImage::createEmpty(16, 8, 16, FZImage::indexed8);
    ASSERT_NE(indexed, nullptr);
    for (unsigned i = 0; i < 16; ++i) indexed->getCLUT()[i] = 0x01020300u + i;
    FZTexture* palette = FZTexture::createFromImage(indexed, false);
    ASSERT_NE(palette, nullptr);
    // The two textures get opposite function and filter settings, so a value left over from the
    // first bind shows up after the second.
    palette->texEnv(3);
    palette->filter(1, 0);

    FZImage* colour = FZImage::createEmpty(64, 32, 0, FZImage::rgb32);
    ASSERT_NE(colour, nullptr);
    FZTexture* plain = FZTexture::createFromImage(colour, false);
    ASSERT_NE(plain, nullptr);
    plain->texEnv(0);
    plain->filter(0, 1);

    palette->bindForDisplay();
    EXPECT_EQ(unit.clutShift, 0u);
    // Sixteen colours need the mask 15, the highest index.
    EXPECT_EQ(unit.clutMask, 15u);
    EXPECT_EQ(unit.clutOffset, 0u);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(unit.clut[i], 0x01020300u + i) << i;
    EXPECT_EQ(unit.clut[16], 0xdeadbeefu) << "two blocks of eight entries, no more";
    EXPECT_EQ(unit.function, 3);
    EXPECT_EQ(unit.component, GU_TCC_RGBA);
    EXPECT_EQ(unit.psm, GU_PSM_T8);
    EXPECT_TRUE(unit.swizzled);
    EXPECT_EQ(unit.width, 16);
    EXPECT_EQ(unit.height, 8);
    EXPECT_EQ(unit.bufferWidth, 16);
    // The unit is expected to point at the image's own pixel memory, not at a copy.
    EXPECT_EQ(unit.pixels, indexed->getData());
    EXPECT_EQ(unit.minFilter, 1);
    EXPECT_EQ(unit.magFilter, 0);

    // Values that no bind should keep, so the checks below prove that scale and offset are reset.
    unit.scaleU = unit.scaleV = 7;
    unit.offsetU = unit.offsetV = 5;
    plain->bindForDisplay();
    EXPECT_EQ(unit.clutMask, 15u) << "no palette, so the palette state is left alone";
    EXPECT_EQ(unit.function, 0);
    EXPECT_EQ(unit.component, GU_TCC_RGB);
    EXPECT_EQ(unit.psm, GU_PSM_8888);
    EXPECT_TRUE(unit.swizzled);
    EXPECT_EQ(unit.width, 64);
    EXPECT_EQ(unit.height, 32);
    EXPECT_EQ(unit.bufferWidth, 64);
    EXPECT_EQ(unit.pixels, colour->getData());
    EXPECT_EQ(unit.scaleU, 1.0f);
    EXPECT_EQ(unit.scaleV, 1.0f);
    EXPECT_EQ(unit.offsetU, 0.0f);
    EXPECT_EQ(unit.offsetV, 0.0f);
    EXPECT_EQ(unit.minFilter, 0);
    EXPECT_EQ(unit.magFilter, 1);

    // Both binding calls record the texture whose size turns texels into coordinates for draws
    // that are not in screen coordinates.
    for (bool full : {true, false}) {
        // Records the 16 by 8 texture first. If the second bind failed to replace it, the
        // coordinates below would come out as 32 / 16 = 2 and 16 / 8 = 2.
        palette->bindForDisplay();
        if (full) plain->bindForDisplay(); else plain->bind();
        float u = 0, v = 0;
        frame([&] {
            float* vertices = static_cast<float*>(FZScreen::getListMemory(10 * sizeof(float)));
            // Two vertices of five floats, u, v, x, y, z. The texel (32, 16) in a 64 by 32 texture
            // must become (0.5, 0.5).
            const float corners[10] = {32, 16, 0, 0, 0, 64, 32, 1, 1, 0};
            memcpy(vertices, corners, sizeof(corners));
            FZScreen::drawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF, 2, nullptr, vertices);
            // The conversion happens in place in the list memory, so the changed coordinates can
            // be read back as soon as the draw call returns.
            u = vertices[0];
            v = vertices[1];
        });
        EXPECT_EQ(u, 0.5f) << (full ? "bindForDisplay" : "bind");
        EXPECT_EQ(v, 0.5f) << (full ? "bindForDisplay" : "bind");
    }

    palette->release();
    plain->release();
    indexed->release();
    colour->release();
}

}  // namespace
