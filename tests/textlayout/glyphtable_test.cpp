// Characters of many scripts in four kinds of font, drawn through the layout: each shows ink
// and takes the room of one letter, from the font itself, from the built-in font where the font
// lacks it, and as a box only where neither has it.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "resources.h"
#include "textlayout.h"
#include "textlayoutsetup.h"

namespace {

const char kBuiltIn[] = "built-in";
const char* const kFonts[] = {
    kBuiltIn,
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf",  // no Greek or Cyrillic
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",            // CJK
};
const int kSize = 20;

struct Character {
    const char* name;
    const char* utf8;
    unsigned code;
};
const Character kCharacters[] = {
    {"e acute", "\xc3\xa9", 0xE9},         {"sharp s", "\xc3\x9f", 0xDF},
    {"l stroke", "\xc5\x82", 0x142},       {"o double acute", "\xc5\x91", 0x151},
    {"dotless i", "\xc4\xb1", 0x131},      {"Omega", "\xce\xa9", 0x3A9},
    {"yi", "\xd1\x97", 0x457},             {"ghe upturn", "\xd2\x91", 0x491},
    {"euro", "\xe2\x82\xac", 0x20AC},      {"left quote", "\xe2\x80\x9c", 0x201C},
    {"em dash", "\xe2\x80\x94", 0x2014},   {"grinning face", "\xf0\x9f\x98\x80", 0x1F600},
    {"decomposed e acute", "e\xcc\x81", 0xE9},
};
// A character no font has, for the box.
const char kNoFont[] = "\xf4\x8f\xbf\xbd";  // U+10FFFD

struct Drawn {
    std::vector<unsigned char> page;
    int units;
    int advance;  // of all the units, 1/64 px
};

Drawn drawThrough(const char* font, const char* utf8) {
    LTextLayout layout(nullptr);
    setText(layout, utf8, "UTF-8");
    layout.setFallbackFont(res_txtfont, size_res_txtfont);
    bool ok = font == kBuiltIn ? useBuiltInFont(layout, kSize)
                               : layout.setFontFile(const_cast<char*>(font), kSize, const_cast<char*>("CP1251")) == 0;
    Drawn d{{}, 0, 0};
    if (!ok) return d;
    int rows = layout.size.height - 3;  // without the progress bar
    d.page.assign(layout.pixels, layout.pixels + (size_t)layout.size.width * rows);
    for (unsigned short* p = layout.text; *p; p++, d.units++) {
        int advance, height;
        layout.format->mesure(p, advance, height);
        d.advance += advance;
    }
    return d;
}

bool faceHas(FT_Library library, const char* font, unsigned code) {
    FT_Face face;
    FT_Error error = font == kBuiltIn ? FT_New_Memory_Face(library, res_txtfont, size_res_txtfont, 0, &face)
                                      : FT_New_Face(library, font, 0, &face);
    if (error) return false;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    bool has = FT_Get_Char_Index(face, code) != 0;
    FT_Done_Face(face);
    return has;
}

int ink(const std::vector<unsigned char>& page) {
    int n = 0;
    for (unsigned char v : page) n += v > 100;
    return n;
}

TEST(GlyphTable, EveryCharacterInEveryFontShowsAsOneLetterWithInk) {
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int fromFallback = 0, boxes = 0;
    for (const char* font : kFonts) {
        SCOPED_TRACE(font);
        Drawn box = drawThrough(font, kNoFont);
        ASSERT_FALSE(box.page.empty()) << "the font opens";
        ASSERT_GT(ink(box.page), 20) << "a character no font has is a box";
        for (const Character& c : kCharacters) {
            SCOPED_TRACE(c.name);
            Drawn d = drawThrough(font, c.utf8);
            EXPECT_GT(ink(d.page), 10);
            EXPECT_EQ(d.units, c.code > 0xFFFF ? 2 : 1);
            EXPECT_GT(d.advance, kSize * 64 / 5);
            EXPECT_LT(d.advance, kSize * 64 * 3 / 2);
            if (faceHas(library, font, c.code)) {
                EXPECT_NE(d.page, box.page);
            } else if (faceHas(library, kBuiltIn, c.code)) {
                fromFallback++;
                EXPECT_EQ(d.page, drawThrough(kBuiltIn, c.utf8).page) << "drawn from the built-in font";
            } else {
                boxes++;
                EXPECT_EQ(d.page, box.page) << "a box";
            }
        }
        // The decomposed letter is the composed one.
        EXPECT_EQ(drawThrough(font, "e\xcc\x81").page, drawThrough(font, "\xc3\xa9").page);
    }
    // The fonts chosen make every way to a glyph happen.
    EXPECT_GE(fromFallback, 3);
    EXPECT_GE(boxes, 3);
    FT_Done_FreeType(library);
}

}  // namespace
