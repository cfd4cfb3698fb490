/*
 * Turns a FreeType font into one texture holding 256 glyphs plus a metrics record for each. Both
 * factories open a face and hand it to createProto, which walks the codes twice: once to measure
 * rows and heights, once to draw into an atlas of the size found. The two walks must break rows at
 * the same codes, or glyphs would land outside the measured area. FreeType is shut down before the
 * font object is built, so the result keeps nothing of the face.
 */
#include "fzfont.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fzimage.h"
#include "fzmemory.h"

namespace {

const int kCodes = 256;
const int kAtlasWidth = 256;
const int kGap = 3;  // between cells, between rows, and on the atlas's left and top edges
const int kMaxTextureSide = 512;

// One code as both passes see it: both load through loadCode, so they always agree.
struct LoadedGlyph {
    int advance;                  // whole pixels
    const FT_Bitmap* bitmap;      // null for a glyph the font cannot give
    // Bitmap offsets from the pen position: left runs to the right, top runs up from the baseline
    // to the first row.
    int left;
    int top;
};

// Codes below 32 take glyph 0, the font's missing-glyph shape. The returned bitmap belongs to the
// face's single glyph slot, so it is valid only until the next call.
LoadedGlyph loadCode(FT_Face face, int code, bool autohint) {
    FT_UInt index = code < 32 ? 0 : FT_Get_Char_Index(face, code);
    FT_Int32 flags = autohint ? FT_LOAD_FORCE_AUTOHINT : FT_LOAD_DEFAULT;
    if (FT_Load_Glyph(face, index, flags) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return {0, nullptr, 0, 0};
    }
    const FT_GlyphSlot slot = face->glyph;
    // FreeType gives the advance in 64ths of a pixel; 650 becomes 10, with the fraction dropped.
    long advance = slot->metrics.horiAdvance >> 6;
    return {advance < 0 ? 0 : static_cast<int>(advance), &slot->bitmap, slot->bitmap_left,
            slot->bitmap_top};
}

// Copies the coverage with its top-left at atlas texel (x, y), dropping what falls off.
void blitGlyph(const FT_Bitmap& bitmap, unsigned char* atlas, int atlasHeight, int x, int y) {
    // Blank glyphs such as a space can have no buffer, and other pixel formats do not store one
    // coverage byte per texel.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        int ty = y + static_cast<int>(r);
        if (ty < 0 || ty >= atlasHeight) continue;
        const unsigned char* src = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            int tx = x + static_cast<int>(col);
            if (tx < 0 || tx >= kAtlasWidth) continue;
            atlas[ty * kAtlasWidth + tx] = src[col];
        }
    }
}

}  // namespace

FZFont::FZFont() : metrics(nullptr), lineHeight(0) {}

FZFont::~FZFont() {
    free(metrics);
}

// FreeType reads the font from data without copying it, so the block must stay valid during this
// call. It may go afterwards, because createProto closes the face on every path.
FZFont* FZFont::createFromMemory(unsigned char* data, int size, int pixelSize, bool autohint) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        puts("cannot init freetype");
        return nullptr;
    }
    FT_Face face;
    if (!data || size <= 0 || FT_New_Memory_Face(library, data, size, 0, &face) != 0) {
        puts("cannot load font");
        FT_Done_FreeType(library);
        return nullptr;
    }
    return createProto(library, face, pixelSize, autohint);
}

FZFont* FZFont::createFromFile(char* path, int pixelSize, bool autohint) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        puts("cannot init freetype");
        return nullptr;
    }
    FT_Face face;
    if (!path || FT_New_Face(library, path, 0, &face) != 0) {
        puts("cannot load font");
        FT_Done_FreeType(library);
        return nullptr;
    }
    return createProto(library, face, pixelSize, autohint);
}

namespace {

// Where the 256 glyphs go: rows of cells as wide as each advance, one line height apart.
struct AtlasLayout {
    int ascent;
    int descent;
    int rows;
    int lineHeight() const { return ascent + descent + kGap; }
};

AtlasLayout measureAtlas(FT_Face face, bool autohint) {
    AtlasLayout layout = {0, 0, 1};
    int freeWidth = kAtlasWidth - kGap;
    for (int code = 0; code < kCodes; ++code) {
        LoadedGlyph glyph = loadCode(face, code, autohint);
        int cell = glyph.advance + kGap;
        if (glyph.bitmap) {
            // Rows under the baseline: 12 rows with top 9 leave 3. A glyph wholly above the
            // baseline gives a negative number, which never lowers descent.
            int below = static_cast<int>(glyph.bitmap->rows) - glyph.top;
            if (glyph.top > layout.ascent) layout.ascent = glyph.top;
            if (below > layout.descent) layout.descent = below;
        }
        // A row offers 253 texels. With an advance of 10 each cell takes 13, so 19 cells fit, 6
        // texels remain and the twentieth opens a new row.
        if (freeWidth < cell) {
            ++layout.rows;
            freeWidth = kAtlasWidth - kGap;
        }
        freeWidth -= cell;
    }
    return layout;
}

// The smallest power of two from 16 that holds every row, or 0 when no texture is that tall.
int atlasHeightFor(const AtlasLayout& layout) {
    // With a line height of 18, 14 rows need 255 texels and get a height of 256, while 15 rows
    // need 273 and get 512.
    long needed = static_cast<long>(layout.rows) * layout.lineHeight() + kGap;
    int atlasHeight = 16;
    while (atlasHeight < needed && atlasHeight <= kMaxTextureSide) atlasHeight *= 2;
    // When 512 is still too small the loop stops at 1024, which is reported as 0.
    return atlasHeight > kMaxTextureSide ? 0 : atlasHeight;
}

// Renders every glyph into its cell and records the cell, walking the codes as measureAtlas did.
void drawAtlas(FT_Face face, bool autohint, const AtlasLayout& layout, FZImage* atlas, int atlasHeight,
               FZCharMetrics* records) {
    memset(records, 0, kCodes * sizeof(FZCharMetrics));
    unsigned int* palette = atlas->getCLUT();
    // Every entry is white with its index as alpha, so a coverage byte stored as a texel acts
    // directly as opacity: 128 selects 0x80FFFFFF.
    for (unsigned i = 0; i < 256; ++i) palette[i] = 0x00FFFFFFu | i << 24;

    unsigned char* texels = atlas->getData();
    int x = kGap;
    int baseline = layout.ascent + kGap;
    for (int code = 0; code < kCodes; ++code) {
        LoadedGlyph glyph = loadCode(face, code, autohint);
        int advance = glyph.advance;
        int cell = advance + kGap;
        // The same test as in measureAtlas, since x starts at the gap and 256 - 3 equals the free
        // width there. Change both together.
        if (kAtlasWidth - x < cell) {
            baseline += layout.lineHeight();
            x = kGap;
        }
        FZCharMetrics& m = records[code];
        m.x = static_cast<short>(x);
        m.y = static_cast<short>(baseline - layout.ascent);
        m.width = static_cast<short>(advance);
        m.height = static_cast<short>(layout.ascent + layout.descent);
        // The offsets stay 0 because the glyph's bearing is already drawn into the cell by the
        // blit below.
        m.xoffset = 0;
        m.yoffset = 0;
        m.xadvance = static_cast<short>(advance);
        if (glyph.bitmap) {
            blitGlyph(*glyph.bitmap, texels, atlasHeight, x + glyph.left, baseline - glyph.top);
        }
        x += cell;
    }
}

}  // namespace

// Takes over the library and face whatever the outcome, and clears the caller's variables through
// the references.
FZFont* FZFont::createProto(FT_Library& library, FT_Face& face, int pixelSize, bool autohint) {
    auto consume = [&library, &face]() {
        FT_Done_FreeType(library);  // frees the face too
        library = nullptr;
        face = nullptr;
    };
    // Pixel sizes are set freely and advances are read from the horizontal metrics, so the face
    // must support both.
    if (!face || !(face->face_flags & FT_FACE_FLAG_SCALABLE) ||
        !(face->face_flags & FT_FACE_FLAG_HORIZONTAL)) {
        puts("lame font");
        consume();
        return nullptr;
    }
    // No glyph larger than the tallest texture can ever fit its atlas.
    if (pixelSize < 1 || pixelSize > kMaxTextureSide ||
        FT_Set_Pixel_Sizes(face, pixelSize, pixelSize) != 0) {
        consume();
        return nullptr;
    }

    AtlasLayout layout = measureAtlas(face, autohint);
    int atlasHeight = atlasHeightFor(layout);
    if (!atlasHeight) {
        consume();
        return nullptr;
    }

    FZImage* atlas = FZImage::createEmpty(kAtlasWidth, atlasHeight, 256, FZImage::indexed8);
    FZCharMetrics* records =
        static_cast<FZCharMetrics*>(FZAllocAligned(kCodes * sizeof(FZCharMetrics)));
    if (!atlas || !records) {
        if (atlas) atlas->release();
        free(records);
        consume();
        return nullptr;
    }
    drawAtlas(face, autohint, layout, atlas, atlasHeight, records);
    // Only now can the face go: drawing read its glyph slot, while the atlas and records are
    // separate memory.
    consume();

    FZFont* font = new FZFont();
    // The font's metrics are still null here, so its destructor cannot free the records and the
    // failure path frees them itself.
    if (!initFromImage(font, atlas, false)) {
        font->release();
        free(records);
        atlas->release();
        return nullptr;
    }
    atlas->release();
    // From here the font owns the records, and its destructor frees them.
    font->metrics = records;
    font->lineHeight = layout.lineHeight();
    return font;
}
