// The glyphs a page's own fonts showed its characters in (see pdfpageglyphs.h): gathered as the
// page's text is extracted, kept for the characters the reflow layout's fonts lack, and drawn
// through MuPDF's glyph renderer at the layout's size.
#include "pdfpageglyphs.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "pdfengine.h"

namespace {

const int kFirstRoom = 64;

// Characters worth a page's glyph: the built-in font has every ASCII character, and a character
// MuPDF found no Unicode for, or a glyph it found no character for, names nothing to look up.
bool wanted(int code, int gid) {
    return code >= 0x80 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) && code != 0xfffd && gid >= 0;
}

int byCharacterThenOrder(const void* a, const void* b) {
    const PDFShownGlyph* x = static_cast<const PDFShownGlyph*>(a);
    const PDFShownGlyph* y = static_cast<const PDFShownGlyph*>(b);
    if (x->code != y->code) return x->code < y->code ? -1 : 1;
    return x->order < y->order ? -1 : x->order > y->order ? 1 : 0;
}

}  // namespace

void compactShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown) {
    if (shown->count == 0) return;
    qsort(shown->items, size_t(shown->count), sizeof(PDFShownGlyph), byCharacterThenOrder);
    int kept = 0;
    for (int i = 0; i < shown->count; ++i) {
        if (kept > 0 && shown->items[kept - 1].code == shown->items[i].code) {
            fz_drop_font(ctx, shown->items[i].font);
            continue;
        }
        shown->items[kept++] = shown->items[i];
    }
    shown->count = kept;
}

void addShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown, const fz_text* text) {
    for (const fz_text_span* span = text ? text->head : nullptr; span; span = span->next) {
        // Drawn through FreeType only: a Type 3 glyph is a drawing of the document's, which
        // the page must be run for.
        if (!fz_font_ft_face(ctx, span->font)) continue;
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            ++shown->seen;
            if (!wanted(item.ucs, item.gid)) continue;
            if (shown->count == shown->room) {
                compactShownGlyphs(ctx, shown);
                if (shown->room == 0 || shown->count * 2 > shown->room) {
                    int room = shown->room ? shown->room * 2 : kFirstRoom;
                    shown->items = fz_realloc_array(ctx, shown->items, room, PDFShownGlyph);
                    shown->room = room;
                }
            }
            shown->items[shown->count++] = PDFShownGlyph{item.ucs, item.gid, fz_keep_font(ctx, span->font), shown->seen};
        }
    }
}

void dropShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown) {
    for (int i = 0; i < shown->count; ++i) fz_drop_font(ctx, shown->items[i].font);
    fz_free(ctx, shown->items);
    *shown = PDFShownGlyphs{nullptr, 0, 0, 0};
}

PDFPageGlyphs::~PDFPageGlyphs() {
    release();
}

void PDFPageGlyphs::release() {
    for (const PDFShownGlyph& g : glyphs_) fz_drop_font(engine_.ctx, g.font);
    glyphs_.clear();
}

void PDFPageGlyphs::keep(const PDFShownGlyphs& shown, LCharFormatImpl* format) {
    int lacking = 0;
    for (int i = 0; i < shown.count; ++i) lacking += !format || !format->hasCharacter(shown.items[i].code);
    std::vector<PDFShownGlyph> kept;
    kept.reserve(size_t(lacking));
    for (int i = 0; i < shown.count; ++i) {
        const PDFShownGlyph& g = shown.items[i];
        if (format && format->hasCharacter(g.code)) continue;
        kept.push_back(PDFShownGlyph{g.code, g.gid, fz_keep_font(engine_.ctx, g.font), g.order});
    }
    // Compared while the last page's fonts are still kept, so that a font is never taken for
    // another one made where a freed one was.
    std::vector<int> changed;
    try {
        size_t a = 0, b = 0;
        while (a < glyphs_.size() || b < kept.size()) {
            if (b == kept.size() || (a < glyphs_.size() && glyphs_[a].code < kept[b].code)) {
                changed.push_back(glyphs_[a++].code);
            } else if (a == glyphs_.size() || kept[b].code < glyphs_[a].code) {
                changed.push_back(kept[b++].code);
            } else {
                if (glyphs_[a].font != kept[b].font || glyphs_[a].gid != kept[b].gid) changed.push_back(kept[b].code);
                ++a, ++b;
            }
        }
    } catch (...) {
        for (const PDFShownGlyph& g : kept) fz_drop_font(engine_.ctx, g.font);
        throw;
    }
    release();
    // A page whose characters the fonts have keeps nothing, not even the list's room.
    glyphs_.swap(kept);
    changed_.swap(changed);
}

bool PDFPageGlyphs::changed(int code) {
    return std::binary_search(changed_.begin(), changed_.end(), code);
}

size_t PDFPageGlyphs::fonts() const {
    std::vector<fz_font*> seen;
    for (const PDFShownGlyph& g : glyphs_)
        if (std::find(seen.begin(), seen.end(), g.font) == seen.end()) seen.push_back(g.font);
    return seen.size();
}

const PDFShownGlyph* PDFPageGlyphs::find(int code) const {
    std::vector<PDFShownGlyph>::const_iterator at = std::lower_bound(
        glyphs_.begin(), glyphs_.end(), code, [](const PDFShownGlyph& g, int c) { return g.code < c; });
    return at != glyphs_.end() && at->code == code ? &*at : nullptr;
}

bool PDFPageGlyphs::advance(int code, int pixelSize, int& advance) {
    const PDFShownGlyph* g = find(code);
    if (!g) return false;
    fz_context* ctx = engine_.ctx;
    PDFMemoryWatch memory(engine_);
    float em = 0;
    bool failed = false;
    fz_var(failed);
    fz_try(ctx) {
        em = fz_advance_glyph(ctx, g->font, g->gid, 0);
    }
    fz_catch(ctx) {
        failed = true;
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || memory.refused()) ++lMemoryShortfalls;
    }
    if (failed || !(em >= 0 && em < 16)) return false;
    advance = int(lroundf(em * float(pixelSize) * 64));
    return true;
}

bool PDFPageGlyphs::render(int code, int pixelSize, LBitmap& glyph) {
    const PDFShownGlyph* g = find(code);
    if (!g) return false;
    fz_context* ctx = engine_.ctx;
    PDFMemoryWatch memory(engine_);
    fz_pixmap* pixmap = nullptr;
    bool failed = false;
    fz_var(pixmap);
    fz_var(failed);
    // Font space is upward, the page's rows downward.
    fz_matrix size = fz_scale(float(pixelSize), -float(pixelSize));
    fz_try(ctx) {
        pixmap = fz_render_glyph_pixmap(ctx, g->font, g->gid, &size, nullptr, 8);
    }
    fz_catch(ctx) {
        failed = true;
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || memory.refused()) ++lMemoryShortfalls;
    }
    if (failed) return false;
    FT_Bitmap_Init(&glyph.bitmap);
    glyph.left = 0;
    glyph.top = 0;
    glyph.over = false;
    // No pixmap: a glyph without ink.
    if (!pixmap) return true;
    const int width = fz_pixmap_width(ctx, pixmap), rows = fz_pixmap_height(ctx, pixmap);
    const int stride = fz_pixmap_stride(ctx, pixmap);
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
    if (width > 0 && rows > 0 && fz_pixmap_components(ctx, pixmap) == 1) {
        // Allocated as FreeType allocates, since the layout frees it through FreeType.
        unsigned char* buffer = static_cast<unsigned char*>(malloc(size_t(width) * size_t(rows)));
        if (!buffer) {
            fz_drop_pixmap(ctx, pixmap);
            ++lMemoryShortfalls;
            return false;
        }
        for (int y = 0; y < rows; ++y) memcpy(buffer + size_t(y) * size_t(width), samples + size_t(y) * size_t(stride), size_t(width));
        glyph.bitmap.buffer = buffer;
        glyph.bitmap.rows = unsigned(rows);
        glyph.bitmap.width = unsigned(width);
        glyph.bitmap.pitch = width;
        glyph.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        glyph.bitmap.num_grays = 256;
        glyph.left = fz_pixmap_x(ctx, pixmap);
        glyph.top = -fz_pixmap_y(ctx, pixmap);
    }
    fz_drop_pixmap(ctx, pixmap);
    return true;
}
