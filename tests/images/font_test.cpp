/*
 * Checks the font atlas against rules the test works out for itself. One group opens the embedded
 * font with FreeType directly and renders every code again, then compares those bitmaps texel by
 * texel with what FZFont placed in its image. Another walks the metrics from code to code and
 * recomputes where each cell has to start. The rest cover inputs that must give null and the text
 * printed on the way. Atlas texels are read through one helper that undoes the block layout, and
 * each test releases the fonts it created.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <stdio.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "fzfont.h"
#include "fzimage.h"
#include "outputcapture.h"
#include "resources.h"

namespace {

// A texel of an 8-bit image laid out in 16-byte by 8-row blocks.
unsigned char swizzledTexel(FZImage* image, unsigned x, unsigned y) {
    // In a 256-wide atlas texel (17, 9) lies in block 1 * 16 + 1 = 17, so its byte is 17 * 128 + 1
    // * 16 + 1 = 2193 and not the linear 2321. The width must be a multiple of 16, or w / 16 would
    // miscount the blocks in a band.
    unsigned w, h;
    image->getDimensions(w, h);
    unsigned block = (y / 8) * (w / 16) + x / 16;
    return image->getData()[block * 128 + (y % 8) * 16 + x % 16];
}

// The result may be null, as it is for size 0, so callers test it before use and release it
// afterwards.
FZFont* uiFont(int pixelSize) {
    return FZFont::createFromMemory(res_uifont, size_res_uifont, pixelSize, false);
}

// Returns what make printed and hands its font back through result, so one call can check both.
std::string stdoutOf(FZFont** result, const std::function<FZFont*()>& make) {
    captureStdout();
    *result = make();
    // Pushes text still held in the stdio buffer out before the captured output is read.
    fflush(stdout);
    return capturedStdout();
}

TEST(UiFontResource, IsAScalableType1Face) {
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // The face is not closed separately: FT_Done_FreeType also destroys the faces opened from the
    // library.
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, res_uifont, size_res_uifont, 0, &face), 0);
    EXPECT_STREQ(FT_Get_Font_Format(face), "Type 1");
    EXPECT_TRUE(face->face_flags & FT_FACE_FLAG_SCALABLE);
    EXPECT_TRUE(face->face_flags & FT_FACE_FLAG_HORIZONTAL);
    EXPECT_STREQ(face->family_name, "URW Gothic");
    // The segmented form: clear text, binary, trailer, end mark.
    EXPECT_EQ(res_uifont[0], 0x80);
    EXPECT_EQ(res_uifont[1], 0x01);
    // Looking at the last two bytes as well shows that the embedded array reaches its end mark and
    // that size_res_uifont matches it.
    EXPECT_EQ(res_uifont[size_res_uifont - 2], 0x80);
    EXPECT_EQ(res_uifont[size_res_uifont - 1], 0x03);
    FT_Done_FreeType(library);
}

// The parameter is the pixel size handed to uiFont.
class UiFontAtlas : public testing::TestWithParam<int> {};

TEST_P(UiFontAtlas, CellsFollowTheLayoutRules) {
    FZFont* font = uiFont(GetParam());
    ASSERT_NE(font, nullptr);
    const FZCharMetrics* m = font->getMetrics();
    const int lineHeight = font->getLineHeight();
    EXPECT_EQ(m[0].x, 3);
    EXPECT_EQ(m[0].y, 3);

    // Counts the rows while walking the codes; the expected atlas height is derived from it below.
    int rows = 1;
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(m[code].width, m[code].xadvance) << code;
        EXPECT_EQ(m[code].xoffset, 0) << code;
        EXPECT_EQ(m[code].yoffset, 0) << code;
        EXPECT_EQ(m[code].height + 3, lineHeight) << code;
        EXPECT_LE(m[code].x + m[code].width + 3, 256) << code;
        // Code 0 has no predecessor; its place was checked before the loop.
        if (code == 0) continue;
        const FZCharMetrics& prev = m[code - 1];
        int nextX = prev.x + prev.width + 3;
        int cell = m[code].width + 3;
        // With nextX 240 a glyph 13 wide needs 16 texels and still fits, while one 14 wide needs
        // 17 and wraps. The 3 texels of spacing count as part of the cell.
        if (256 - nextX < cell) {
            // Wraps only when the cell no longer fits, to x 3 one line lower.
            EXPECT_EQ(m[code].x, 3) << code;
            EXPECT_EQ(m[code].y, prev.y + lineHeight) << code;
            ++rows;
        } else {
            EXPECT_EQ(m[code].x, nextX) << code;
            EXPECT_EQ(m[code].y, prev.y) << code;
        }
    }
    EXPECT_GT(rows, 1) << "the UI font's 256 glyphs never fit one 256-texel row";

    // The height is the smallest power of two, from 16 up, that holds all rows plus the 3 texels
    // above the first. Five rows of 20 would need 103 and give 128.
    unsigned needed = rows * lineHeight + 3, height = 16;
    while (height < needed) height *= 2;
    EXPECT_EQ(font->getWidth(), 256u);
    EXPECT_EQ(font->getHeight(), height);
    EXPECT_EQ(font->getPsm(), 5);

    FZImage* atlas = font->getImage();
    ASSERT_EQ(atlas->getCLUTSize(), 256);
    // Every palette entry is white and only alpha follows the index, so a texel value acts
    // directly as coverage: entry 128 is 0x80FFFFFF.
    for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(atlas->getCLUT()[i], 0x00FFFFFFu | i << 24) << i;
    font->release();
}

// Applies to every TEST_P of the suite, including the one defined further down.
INSTANTIATE_TEST_SUITE_P(BuiltInSizes, UiFontAtlas, testing::Values(14, 11));

TEST(UiFontAtlasGlyphs, ControlCodesAllShowGlyphZeroInTheirOwnCells) {
    FZFont* font = uiFont(14);
    ASSERT_NE(font, nullptr);
    const FZCharMetrics* m = font->getMetrics();
    FZImage* atlas = font->getImage();
    for (int code = 1; code < 32; ++code) {
        EXPECT_EQ(m[code].width, m[0].width) << code;
        // Folds x and y into one number, so a cell counts as different when either coordinate
        // moved.
        EXPECT_NE(m[code].x * 1000 + m[code].y, m[code - 1].x * 1000 + m[code - 1].y) << code;
        for (int y = 0; y < m[0].height; ++y) {
            for (int x = 0; x < m[0].width; ++x) {
                ASSERT_EQ(swizzledTexel(atlas, m[code].x + x, m[code].y + y),
                          swizzledTexel(atlas, m[0].x + x, m[0].y + y))
                    << "code " << code << " texel " << x << "," << y;
            }
        }
    }
    font->release();
}

TEST(UiFontAtlasGlyphs, LettersHaveInkInTheirCellsAndBlankHasNone) {
    FZFont* font = uiFont(14);
    ASSERT_NE(font, nullptr);
    const FZCharMetrics* m = font->getMetrics();
    FZImage* atlas = font->getImage();
    // Sums the coverage over one cell; 255 * 10 therefore equals ten fully covered texels.
    auto ink = [&](int code) {
        int sum = 0;
        for (int y = 0; y < m[code].height; ++y) {
            for (int x = 0; x < m[code].width; ++x) sum += swizzledTexel(atlas, m[code].x + x, m[code].y + y);
        }
        return sum;
    };
    EXPECT_EQ(ink(' '), 0);
    EXPECT_GT(ink('H'), 255 * 10);
    EXPECT_GT(ink(0xE9), 255 * 5);  // e acute: the Latin-1 half is there
    // Capital H is wider than lower-case l and the widths are plausible for 14 pixels.
    EXPECT_GT(m['H'].xadvance, m['l'].xadvance);
    EXPECT_GE(m['H'].xadvance, 7);
    EXPECT_LE(m['H'].xadvance, 14);
    font->release();
}

// FreeType's own rendering of each code, the way the atlas is built: codes below 32 show glyph 0.
struct Rendered {
    int left, top, rows, width, pitch;
    std::vector<unsigned char> coverage;
};

// Gives one entry per code, or an empty vector when the library or face cannot be set up, which
// the caller's size check catches.
std::vector<Rendered> renderedByFreeType(int pixelSize) {
    std::vector<Rendered> out;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return out;
    FT_Face face;
    if (FT_New_Memory_Face(library, res_uifont, size_res_uifont, 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, pixelSize, pixelSize) == 0) {
        for (int code = 0; code < 256; ++code) {
            FT_UInt index = code < 32 ? 0 : FT_Get_Char_Index(face, code);
            // A glyph that fails to load is still pushed, as an empty entry, so that the vector
            // index stays equal to the code.
            Rendered r{0, 0, 0, 0, 0, {}};
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& b = face->glyph->bitmap;
                r = {face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(b.rows),
                     static_cast<int>(b.width), b.pitch, {}};
                // The bitmap belongs to the face's single glyph slot and is replaced by the next
                // load, so its bytes are copied.
                r.coverage.assign(b.buffer, b.buffer + b.rows * b.pitch);
            }
            out.push_back(r);
        }
    }
    FT_Done_FreeType(library);
    return out;
}

TEST_P(UiFontAtlas, GlyphsSitOnTheirRowsBaselineByTheirBearings) {
    std::vector<Rendered> glyphs = renderedByFreeType(GetParam());
    ASSERT_EQ(glyphs.size(), 256u);
    // The row height comes from the extremes over all 256 glyphs: a bitmap of 10 rows with top 7
    // reaches 3 rows below the baseline.
    int ascent = 0, descent = 0;
    for (const Rendered& g : glyphs) {
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.rows - g.top);
    }
    FZFont* font = uiFont(GetParam());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getLineHeight(), ascent + descent + 3);
    const FZCharMetrics* m = font->getMetrics();
    FZImage* atlas = font->getImage();
    int compared = 0;
    for (int code : {int('H'), int('g'), int('j'), int('Q'), int('('), int('_'), 0xC5, 0xE9}) {
        const Rendered& g = glyphs[code];
        const Rendered& next = glyphs[code + 1];
        // With ascent 12 and a cell at y 3 the baseline is 15, so a bitmap whose top is 10 starts
        // at row 5.
        const int baseline = m[code].y + ascent;
        // The following glyph is drawn later and may cover the edge of this one by its bearing.
        const int nextLeft = m[code + 1].x + next.left;
        const bool sameRow = m[code + 1].y == m[code].y;
        ASSERT_GT(g.rows, 0) << code;
        for (int r = 0; r < g.rows; ++r) {
            for (int col = 0; col < g.width; ++col) {
                const int x = m[code].x + g.left + col, y = baseline - g.top + r;
                if (sameRow && x >= nextLeft && x < nextLeft + next.width) continue;
                ASSERT_EQ(swizzledTexel(atlas, x, y), g.coverage[r * g.pitch + col])
                    << "code " << code << " bitmap " << col << "," << r;
                ++compared;
            }
        }
    }
    // Keeps the comparison from passing because nearly everything was skipped: size 14 needs more
    // than 224 compared texels.
    EXPECT_GT(compared, 8 * GetParam() * 2);
    font->release();
}

TEST(FontCreate, BitmapOnlyFontIsLame) {
    // Starts from a non-null value, so the null seen afterwards must have come from the call.
    FZFont* font = reinterpret_cast<FZFont*>(1);
    char path[] = "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz";
    std::string out = stdoutOf(&font, [&] { return FZFont::createFromFile(path, 13, false); });
    EXPECT_EQ(out, "lame font\n");
    EXPECT_EQ(font, nullptr);
}

TEST(FontCreate, UnreadableFontCannotLoad) {
    FZFont* font = reinterpret_cast<FZFont*>(1);
    char missing[] = "/nonexistent/font.ttf";
    EXPECT_EQ(stdoutOf(&font, [&] { return FZFont::createFromFile(missing, 14, false); }), "cannot load font\n");
    EXPECT_EQ(font, nullptr);

    unsigned char garbage[64] = {1, 2, 3, 4};
    EXPECT_EQ(stdoutOf(&font, [&] { return FZFont::createFromMemory(garbage, sizeof(garbage), 14, false); }),
              "cannot load font\n");
    EXPECT_EQ(font, nullptr);
}

TEST(FontCreate, AtlasTallerThanATextureGivesNull) {
    FZFont* font = reinterpret_cast<FZFont*>(1);
    // This refusal prints nothing, unlike the load failures above.
    EXPECT_EQ(stdoutOf(&font, [&] { return uiFont(60); }), "");
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(uiFont(0), nullptr);
}

TEST(FontCreate, AutohintedFontKeepsTheSameLayoutRules) {
    // Differs from uiFont(14) only in the last argument.
    FZFont* font = FZFont::createFromMemory(res_uifont, size_res_uifont, 14, true);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getMetrics()[0].x, 3);
    EXPECT_EQ(font->getMetrics()[0].y, 3);
    EXPECT_EQ(font->getMetrics()['A'].width, font->getMetrics()['A'].xadvance);
    font->release();
}

}  // namespace
