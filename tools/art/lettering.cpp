/*
 * Measures and renders strings with a single FreeType face and passes each glyph's grey bitmap to
 * the canvas as coverage. Painting and cutting out share one drawing loop, told apart by whether a
 * colour is given. Each load overwrites the face's glyph slot, so a glyph must be used up before
 * the next one is loaded.
 */
#include "lettering.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {
const FT_Int32 kLoadFlags = FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL;
}

Lettering::Lettering(const std::string& fontPath, int pixelSize, double width)
    : library(nullptr), face(nullptr) {
    // The order matters: the face needs the library, and the size needs the face.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
        fprintf(stderr, "drawart: cannot open font %s\n", fontPath.c_str());
        exit(1);
    }
    // A 16.16 matrix that scales x only: width 0.5 becomes 0x8000. FreeType applies it to advances
    // too, so measuring and drawing agree.
    FT_Matrix narrow = {static_cast<FT_Fixed>(width * 0x10000), 0, 0, 0x10000};
    FT_Set_Transform(face, &narrow, nullptr);
}

Lettering::~Lettering() {
    // This also releases the face, which belongs to the library.
    FT_Done_FreeType(library);
}

int Lettering::width(const std::string& text) {
    long w = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, kLoadFlags) != 0) continue;
        w += face->glyph->advance.x;
    }
    // Rounds 26.6 units to the nearest pixel: 100 units give 132 >> 6 = 2.
    return static_cast<int>((w + 32) >> 6);
}

int Lettering::capHeight() {
    if (FT_Load_Char(face, 'H', kLoadFlags | FT_LOAD_RENDER) != 0) return 0;
    return face->glyph->bitmap_top;
}

int Lettering::centred(const std::string& text, int x0, int x1) {
    return x0 + (x1 - x0 - width(text)) / 2;
}

void Lettering::paint(Canvas& canvas, const std::string& text, int x, int baseline,
                      const Colour& colour) {
    draw(canvas, text, x, baseline, &colour);
}

void Lettering::cutOut(Canvas& canvas, const std::string& text, int x, int baseline) {
    draw(canvas, text, x, baseline, nullptr);
}

void Lettering::draw(Canvas& canvas, const std::string& text, int x, int baseline,
                     const Colour* colour) {
    long pen = static_cast<long>(x) << 6;  // 26.6, so narrowed advances add up exactly
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, kLoadFlags | FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        std::vector<double> coverage(static_cast<size_t>(w) * h);
        for (int r = 0; r < h; ++r) {
            for (int col = 0; col < w; ++col) coverage[r * w + col] = bm.buffer[r * bm.pitch + col] / 255.0;
        }
        // Only the pen is rounded, not its running sum, so errors do not build up along the text.
        // bitmap_top counts upwards from the baseline, while canvas rows count downwards.
        int left = static_cast<int>((pen + 32) >> 6) + g->bitmap_left, top = baseline - g->bitmap_top;
        if (colour) {
            canvas.fillCoverage(left, top, w, h, coverage, *colour);
        } else {
            canvas.cutCoverage(left, top, w, h, coverage);
        }
        pen += g->advance.x;
    }
}
