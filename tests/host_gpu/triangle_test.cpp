// Triangles in screen coordinates: shading, texturing, and the fill rule on shared edges.
#include <math.h>

#include <vector>

#include "gpu_fixture.h"

namespace {

using TriangleTest = GpuTest;

// Draws triangles given in screen coordinates and checks them pixel by pixel. Coverage is tested
// by drawing adjoining triangles half transparent, so that a gap, a single hit and a double hit
// leave different reds; a known area or centreInside supplies the number of pixels to expect. The
// shading and texturing tests derive a pixel's colour from the vertices or texels and compare.
// Each test sets the texture, blend or shading state it depends on before it draws.
struct Point {
    float x, y;
};

// Whether the centre of pixel (x, y) lies strictly inside the convex polygon.
bool centreInside(const std::vector<Point>& polygon, int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    int sign = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        // Cross product of the edge with the vector from its start to the centre; its sign tells
        // the side. The first edge fixes the sign the others must share, so either winding works.
        double e = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        int s = e > 0 ? 1 : e < 0 ? -1 : 0;
        // A centre exactly on an edge is left out, because whether it is covered depends on the
        // fill rule and not on the shape alone.
        if (s == 0) return false;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return true;
}

// The outline is read only when expectedPixels is negative, and it must be convex for centreInside
// to hold. The other entries state their area, such as 40 * 40 = 1600 for the fan.
struct Tiling {
    const char* name;
    std::vector<std::vector<Point>> triangles;
    int expectedPixels;  // -1: count the centres strictly inside the outline
    std::vector<Point> outline;
};

// Translucent white over black: a pixel covered once reads 128, twice 192.
TEST_F(TriangleTest, TrianglesSharingEdgesCoverEveryPixelOnce) {
    const Tiling tilings[] = {
        {"square split on a diagonal through pixel centres",
         {{{10, 10}, {20, 10}, {10, 20}}, {{20, 10}, {20, 20}, {10, 20}}},
         100,
         {}},
        {"same square, opposite windings",
         {{{10, 10}, {10, 20}, {20, 10}}, {{20, 10}, {20, 20}, {10, 20}}},
         100,
         {}},
        {"fan of four around the centre",
         {{{80, 80}, {120, 80}, {100, 100}},
          {{120, 80}, {120, 120}, {100, 100}},
          {{120, 120}, {80, 120}, {100, 100}},
          {{80, 120}, {80, 80}, {100, 100}}},
         1600,
         {}},
        {"skewed quad with fractional corners",
         {{{30.3f, 40.7f}, {60.1f, 35.2f}, {55.8f, 70.4f}}, {{30.3f, 40.7f}, {55.8f, 70.4f}, {28.9f, 66.6f}}},
         -1,
         {{30.3f, 40.7f}, {60.1f, 35.2f}, {55.8f, 70.4f}, {28.9f, 66.6f}}},
    };
    sceGuDisable(GU_TEXTURE_2D);
    sceGuEnable(GU_BLEND);
    sceGuBlendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA, 0, 0);
    for (int shading : {GU_FLAT, GU_SMOOTH}) {
        for (const Tiling& t : tilings) {
            // Coverage is read from the blended red, so what the previous tiling left would count
            // as a second hit.
            sceGuClear(GU_COLOR_BUFFER_BIT);
            sceGuShadeModel(shading);
            // All triangles of a tiling go into one draw with one colour, so flat and smooth
            // shading must give the same picture.
            std::vector<ColorVertex> vertices;
            for (const auto& triangle : t.triangles)
                for (const Point& p : triangle) vertices.push_back({0x80ffffff, p.x, p.y, 0});
            drawColored(GU_TRIANGLES, vertices);
            int covered = 0, expected = 0;
            for (int y = 0; y < 160; y++)
                for (int x = 0; x < 160; x++) {
                    int red = channel(pixel(x, y), 0);
                    // A double hit stops the test here; a gap leaves 0, which is allowed at this
                    // point and is caught by the count below.
                    ASSERT_TRUE(red == 0 || red == 128) << t.name << " at " << x << "," << y << ": " << red;
                    if (red == 128) covered++;
                    // A centre on the inner diagonal still lies strictly inside the outline, so
                    // one of the two triangles has to cover it.
                    if (t.expectedPixels < 0 && centreInside(t.outline, x, y)) {
                        expected++;
                        EXPECT_EQ(red, 128) << t.name << " misses " << x << "," << y;
                    }
                }
            // With the outline, equal counts also mean that no pixel whose centre lies outside it
            // was covered.
            EXPECT_EQ(covered, t.expectedPixels < 0 ? expected : t.expectedPixels) << t.name;
        }
    }
}

// Edges through pixel centres: a centre on a top or left edge is inside, on a bottom or right
// edge outside.
TEST_F(TriangleTest, CentresOnTopAndLeftEdgesAreInside) {
    sceGuDisable(GU_TEXTURE_2D);
    drawColored(GU_TRIANGLES, {{0xff0000ff, 0.5f, 0.5f, 0}, {0xff0000ff, 4.5f, 0.5f, 0},
                               {0xff0000ff, 0.5f, 4.5f, 0}});
    drawColored(GU_TRIANGLES, {{0xff00ff00, 4.5f, 4.5f, 0}, {0xff00ff00, 0.5f, 4.5f, 0},
                               {0xff00ff00, 4.5f, 0.5f, 0}});
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            uint32_t expected = 0xff000000;
            // The shared edge passes through the centres with x + y = 4. It is a right edge for
            // the red triangle and a left edge for the green one, so those pixels are green.
            // Column 4 and row 4 have their centres on the outer right and bottom edges and stay
            // black.
            if (x < 4 && y < 4) expected = x + y <= 3 ? 0xff0000ff : 0xff00ff00;
            EXPECT_EQ(pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(TriangleTest, SmoothShadingInterpolatesColourAndAlpha) {
    sceGuDisable(GU_TEXTURE_2D);
    sceGuShadeModel(GU_SMOOTH);
    drawColored(GU_TRIANGLES, {{0xff0000ff, 0, 0, 0}, {0x0000ff00, 64, 0, 0}, {0x80ff0000, 0, 64, 0}});
    // x + y below 63 keeps the sampled centres inside the slanted edge, where the two centre
    // coordinates add up to 64.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x + y < 63; x += 5) {
            // The weights of the three vertices at the pixel centre. At (0, 0), g and b are 1/128
            // each and r is 126/128, so red is about 251. Alpha mixes 255, 0 and 128 by the same
            // weights.
            double g = (x + 0.5) / 64, b = (y + 0.5) / 64, r = 1 - g - b;
            uint32_t p = pixel(x, y);
            EXPECT_NEAR(channel(p, 0), 255 * r, 1.0) << x << "," << y;
            EXPECT_NEAR(channel(p, 8), 255 * g, 1.0) << x << "," << y;
            EXPECT_NEAR(channel(p, 16), 255 * b, 1.0) << x << "," << y;
            EXPECT_NEAR(channel(p, 24), 255 * r + 128 * b, 1.0) << x << "," << y;
        }
}

TEST_F(TriangleTest, FlatShadingTakesTheLastVertexColour) {
    sceGuDisable(GU_TEXTURE_2D);
    sceGuShadeModel(GU_FLAT);
    drawColored(GU_TRIANGLES, {{0xff0000ff, 0, 0, 0}, {0xff00ff00, 64, 0, 0}, {0x80ff0000, 0, 64, 0}});
    drawColored(GU_TRIANGLES, {{0xff0000ff, 100, 0, 0}, {0xff00ff00, 100, 64, 0}, {0xff00ffff, 164, 0, 0}});
    EXPECT_EQ(pixel(0, 0), 0x80ff0000u);
    EXPECT_EQ(pixel(62, 0), 0x80ff0000u);
    EXPECT_EQ(pixel(0, 62), 0x80ff0000u);
    EXPECT_EQ(pixel(100, 0), 0xff00ffffu);  // counter-clockwise: still the last vertex given
    EXPECT_EQ(pixel(100, 62), 0xff00ffffu);
}

TEST_F(TriangleTest, TexturedTrianglesMatchTheSprite) {
    const int w = 16, h = 8;
    std::vector<uint32_t> texels(w * h);
    // The largest product, 127 * 0x010305, stays below 2^24, so it never reaches the alpha byte
    // and each texel has its own colour.
    for (int i = 0; i < w * h; i++) texels[i] = 0xff000000u | uint32_t(i * 0x010305);
    std::vector<uint8_t> swizzled = swizzle(texels.data(), w * 4, h);
    bindTexture(GU_PSM_8888, w, h, swizzled.data(), true);
    // Two triangles split a 16 by 8 rectangle at one texel per pixel, so pixel (20 + x, 30 + y)
    // must show texel (x, y) exactly, across the diagonal too.
    drawTextured(GU_TRIANGLES, kSpriteFormat,
                 {{0, 0, 20, 30, 0}, {16, 0, 36, 30, 0}, {0, 8, 20, 38, 0},
                  {16, 0, 36, 30, 0}, {16, 8, 36, 38, 0}, {0, 8, 20, 38, 0}});
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) ASSERT_EQ(pixel(20 + x, 30 + y), texels[y * w + x]) << x << "," << y;
    EXPECT_EQ(pixel(36, 30), 0xff000000u);
    EXPECT_EQ(pixel(20, 38), 0xff000000u);
}

}  // namespace
