// Renders the glyphs of the on-screen keyboard: every character its keys can type (the Latin
// letters with their accented forms, digits and punctuation, the Cyrillic and Greek alphabets)
// and the few symbols it labels keys and hints with, from one outline font at one pixel size.
//
// usage: pagrel_makekeyglyphs OUTLINE.ttf PIXELS ATLAS.png METRICS.bin
//
// ATLAS.png is a 256-texel-wide palette picture whose entry i is white with alpha i, so that it
// decodes straight into a coverage texture. METRICS.bin, all numbers little-endian:
//   "KGL1", u16 glyph count, u8 line height, u8 baseline (from the line's top);
//   per glyph, in ascending order of code: u16 code, u16 x, u16 y, u8 width, u8 height,
//   i8 left (from the pen), i8 top (from the line's top), u8 advance, u8 0.
// Code U+FFFD is the glyph drawn for characters the atlas does not hold.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "pngwriter.h"

namespace {

const int kAtlasWidth = 256;
const int kMaxAtlasHeight = 512;
const int kGap = 1;  // between glyph boxes: drawn 1:1 with nearest texels, nothing bleeds across

// Inclusive ranges of the characters rendered.
const unsigned kRanges[][2] = {
    {0x0020, 0x007e},  // Basic Latin
    {0x00a0, 0x00ff},  // Latin-1: accented letters, « », ¿ ¡, £ and the rest
    {0x0100, 0x017f},  // Latin Extended-A: the accented letters of Central Europe, the Baltic, Turkish
    {0x0218, 0x021b},  // Romanian ș ț with commas
    {0x0386, 0x0386}, {0x0388, 0x038a}, {0x038c, 0x038c}, {0x038e, 0x03a1},
    {0x03a3, 0x03ce},  // Greek with tonos and dialytika
    {0x0400, 0x045f},  // Cyrillic of Russian, Ukrainian, Belarusian, Serbian, Macedonian, Bulgarian
    {0x0490, 0x0491},  // Ukrainian Ґ ґ
    {0x1e9e, 0x1e9e},  // capital sharp s
    {0x2013, 0x2014}, {0x2018, 0x201e}, {0x2022, 0x2022}, {0x2026, 0x2026},
    {0x20ac, 0x20ac},  // dashes, quotes, bullet (masked text), ellipsis, euro
    {0x21e7, 0x21e7},  // upwards white arrow: the shift key
    {0x25a1, 0x25a1},  // white square: the Square button's hint
    {0xfffd, 0xfffd},  // replacement character
};

struct Glyph {
    unsigned code;
    int width, height, left, top, advance;  // top: bitmap top above the baseline
    std::vector<unsigned char> coverage;
    int x = 0, y = 0;
};

void put8(std::vector<unsigned char>& b, int v) { b.push_back(static_cast<unsigned char>(v)); }
void put16(std::vector<unsigned char>& b, int v) {
    put8(b, v & 0xff);
    put8(b, (v >> 8) & 0xff);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s OUTLINE.ttf PIXELS ATLAS.png METRICS.bin\n", argv[0]);
        return 2;
    }
    int pixels = atoi(argv[2]);
    FT_Library library;
    FT_Face face;
    if (pixels < 6 || pixels > 40 || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
        fprintf(stderr, "makekeyglyphs: cannot open %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }

    std::vector<Glyph> glyphs;
    for (const auto& range : kRanges) {
        for (unsigned code = range[0]; code <= range[1]; ++code) {
            FT_UInt index = FT_Get_Char_Index(face, code);
            if (index == 0 && code != 0x20) {
                fprintf(stderr, "makekeyglyphs: %s has no glyph for U+%04X\n", argv[1], code);
                return 1;
            }
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                fprintf(stderr, "makekeyglyphs: cannot render U+%04X\n", code);
                return 1;
            }
            const FT_Bitmap& bm = face->glyph->bitmap;
            Glyph g;
            g.code = code;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            for (int r = 0; r < g.height; ++r) {
                const unsigned char* row = bm.buffer + static_cast<long>(r) * bm.pitch;
                g.coverage.insert(g.coverage.end(), row, row + g.width);
            }
            glyphs.push_back(g);
        }
    }
    int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    FT_Done_FreeType(library);
    // Accents over capitals may reach above the face's ascender: the line holds them all.
    for (const Glyph& g : glyphs) {
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.height - g.top);
    }

    // Shelves, tallest boxes first, so that each shelf wastes little height.
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int x = 0, y = 0, shelf = 0;
    for (Glyph* g : order) {
        if (x + g->width > kAtlasWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + kGap;
        shelf = std::max(shelf, g->height);
    }
    int used = y + shelf;
    int atlasHeight = 16;
    while (atlasHeight < used) atlasHeight *= 2;
    if (atlasHeight > kMaxAtlasHeight) {
        fprintf(stderr, "makekeyglyphs: %d rows do not fit one texture\n", used);
        return 1;
    }

    std::vector<unsigned char> atlas(static_cast<size_t>(kAtlasWidth) * atlasHeight, 0);
    for (const Glyph& g : glyphs) {
        for (int r = 0; r < g.height; ++r) {
            std::copy(g.coverage.begin() + r * g.width, g.coverage.begin() + (r + 1) * g.width,
                      atlas.begin() + (g.y + r) * kAtlasWidth + g.x);
        }
    }
    png_color palette[256];
    png_byte alpha[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {255, 255, 255};
        alpha[i] = static_cast<png_byte>(i);
    }
    PngPixels picture;
    picture.width = kAtlasWidth;
    picture.height = atlasHeight;
    picture.colorType = PNG_COLOR_TYPE_PALETTE;
    picture.rows = atlas.data();
    picture.stride = kAtlasWidth;
    picture.palette = palette;
    picture.paletteEntries = 256;
    picture.transparency = alpha;
    picture.transparencyEntries = 256;
    if (!writePngFile(argv[3], picture)) return 1;

    std::vector<unsigned char> metrics = {'K', 'G', 'L', '1'};
    put16(metrics, static_cast<int>(glyphs.size()));
    put8(metrics, ascent + descent);
    put8(metrics, ascent);
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    for (const Glyph& g : glyphs) {
        if (g.width > 255 || g.height > 255 || g.advance > 255 || g.left < -128 || g.left > 127 ||
            ascent - g.top < -128 || ascent - g.top > 127) {
            fprintf(stderr, "makekeyglyphs: U+%04X is too large for its record\n", g.code);
            return 1;
        }
        put16(metrics, static_cast<int>(g.code));
        put16(metrics, g.x);
        put16(metrics, g.y);
        put8(metrics, g.width);
        put8(metrics, g.height);
        put8(metrics, g.left & 0xff);
        put8(metrics, (ascent - g.top) & 0xff);
        put8(metrics, g.advance);
        put8(metrics, 0);
    }
    FILE* f = fopen(argv[4], "wb");
    bool ok = f && fwrite(metrics.data(), 1, metrics.size(), f) == metrics.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "makekeyglyphs: cannot write %s\n", argv[4]);
        return 1;
    }
    printf("makekeyglyphs: %zu glyphs, %dx%d atlas, %d rows used\n", glyphs.size(), kAtlasWidth, atlasHeight, used);
    return 0;
}
