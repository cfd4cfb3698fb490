/*
 * Turns the built-in metrics table and PNG atlas into measured and drawn text. create() checks the
 * table and loads the atlas as a texture; after that codes are looked up through record(), whose
 * fallback makes measuring and drawing agree on the glyph used. Drawing passes over the text
 * twice, to count sprites and then to write them. draw() does not bind the atlas, so bind() has to
 * come first.
 */
#include "pgkeyglyphs.h"

#include <string.h>

#include <pspgu.h>

#include "fzimage.h"
#include "fzinstreammem.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgutf8.h"
#include "resources.h"

namespace {

// The metrics the build wrote beside the atlas (tools/makekeyglyphs.cpp): a header of 8 bytes,
// then one record of 12 a glyph, ascending by code, numbers little-endian.
const int kHeaderBytes = 8;
const int kRecordBytes = 12;
const unsigned kMissing = 0xfffd;

inline unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }
inline unsigned recordCode(const unsigned char* r) { return le16(r); }
inline int recordX(const unsigned char* r) { return static_cast<int>(le16(r + 2)); }
inline int recordY(const unsigned char* r) { return static_cast<int>(le16(r + 4)); }
inline int recordWidth(const unsigned char* r) { return r[6]; }
inline int recordHeight(const unsigned char* r) { return r[7]; }
// Signed, so that a glyph may start left of the pen; recordTop likewise lets it rise above y.
inline int recordLeft(const unsigned char* r) { return static_cast<signed char>(r[8]); }
inline int recordTop(const unsigned char* r) { return static_cast<signed char>(r[9]); }
inline int recordAdvance(const unsigned char* r) { return r[10]; }

// The field order is the one the GU reads, texture coordinates before position, and matches the
// format flags in draw().
struct Vertex {
    float u, v, x, y, z;
};

}  // namespace

PGKeyGlyphs::PGKeyGlyphs() : texture(nullptr), records(nullptr), count(0), lineHeightPx(0) {}

PGKeyGlyphs::~PGKeyGlyphs() {
    if (texture) texture->release();
}

PGKeyGlyphs* PGKeyGlyphs::create() {
    const unsigned char* metrics = res_keyglyph_metrics;
    int metricsSize = size_res_keyglyph_metrics;
    if (metricsSize < kHeaderBytes || memcmp(metrics, "KGL1", 4) != 0) return nullptr;
    int count = static_cast<int>(le16(metrics + 4));
    // An exact match of size and count keeps record() within the table, and at least one glyph
    // gives it something to fall back on. Two glyphs take 8 + 2 * 12 = 32 bytes.
    if (count < 1 || metricsSize != kHeaderBytes + count * kRecordBytes) return nullptr;

    FZInputStreamMem* in = FZInputStreamMem::create(reinterpret_cast<char*>(res_keyglyph_atlas), size_res_keyglyph_atlas);
    if (!in) return nullptr;
    FZImage* atlas = FZImage::createFromPNG(in);
    in->release();
    if (!atlas) return nullptr;
    FZTexture* texture = FZTexture::createFromImage(atlas, false);
    atlas->release();
    if (!texture) return nullptr;
    texture->texEnv(0);
    texture->filter(0, 0);

    PGKeyGlyphs* glyphs = new PGKeyGlyphs();
    glyphs->texture = texture;
    // Points into the built-in data, which is not owned; the destructor releases only the texture.
    glyphs->records = metrics + kHeaderBytes;
    glyphs->count = count;
    glyphs->lineHeightPx = metrics[6];
    return glyphs;
}

// Binary search, so the table has to ascend by code. It runs for the code, then for U+FFFD, and
// the first record is the last resort, so the result is never null.
const unsigned char* PGKeyGlyphs::record(unsigned code) const {
    for (unsigned wanted : {code, kMissing}) {
        int lo = 0, hi = count - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            const unsigned char* r = records + mid * kRecordBytes;
            unsigned c = recordCode(r);
            if (c == wanted) return r;
            if (c < wanted) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    return records;
}

// A fallback record carries another code, so the comparison fails for it.
bool PGKeyGlyphs::has(unsigned code) const {
    return recordCode(record(code)) == code;
}

int PGKeyGlyphs::width(unsigned code) const {
    return recordAdvance(record(code));
}

int PGKeyGlyphs::width(const char* utf8) const {
    return width(utf8, -1);
}

// The end is tested only between characters, so `bytes` has to fall on a character boundary. A
// negative count runs to the terminator.
int PGKeyGlyphs::width(const char* utf8, int bytes) const {
    const char* end = bytes < 0 ? nullptr : utf8 + bytes;
    int w = 0;
    const char* p = utf8;
    while (!end || p < end) {
        unsigned code = pgUtf8Next(p);
        if (!code) break;
        w += width(code);
    }
    return w;
}

void PGKeyGlyphs::bind() {
    texture->bindForDisplay();
}

int PGKeyGlyphs::draw(const char* utf8, int x, int y, int bytes) {
    const char* end = bytes < 0 ? nullptr : utf8 + bytes;
    // Sized first, so that the whole text is one reservation of the display list and one draw.
    int glyphs = 0;
    for (const char* p = utf8; !end || p < end;) {
        unsigned code = pgUtf8Next(p);
        if (!code) break;
        // Has to count by the same test as the writing loop, since this sizes the reservation and
        // the draw.
        if (recordWidth(record(code)) > 0) ++glyphs;
    }
    int px = x;
    // Text of blanks alone still moves the pen, but reserves and draws nothing.
    if (glyphs == 0) return px + width(utf8, bytes);
    Vertex* v = static_cast<Vertex*>(FZScreen::getListMemory(glyphs * 2 * static_cast<int>(sizeof(Vertex))));
    Vertex* out = v;
    for (const char* p = utf8; !end || p < end;) {
        unsigned code = pgUtf8Next(p);
        if (!code) break;
        const unsigned char* r = record(code);
        int w = recordWidth(r), h = recordHeight(r);
        if (w > 0) {
            float x0 = static_cast<float>(px + recordLeft(r)), y0 = static_cast<float>(y + recordTop(r));
            float u0 = static_cast<float>(recordX(r)), v0 = static_cast<float>(recordY(r));
            out[0] = {u0, v0, x0, y0, 0};
            out[1] = {u0 + w, v0 + h, x0 + w, y0 + h, 0};
            out += 2;
        }
        px += recordAdvance(r);
    }
    FZScreen::drawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF | GU_TRANSFORM_2D, glyphs * 2, nullptr, v);
    return px;
}

int PGKeyGlyphs::draw(unsigned code, int x, int y) {
    // Four bytes of UTF-8 at most, and the terminator.
    char utf8[5];
    int n = pgUtf8Encode(code, utf8);
    utf8[n] = 0;
    return draw(utf8, x, y, n);
}

unsigned PGKeyGlyphs::textureBytes() const {
    FZImage* image = texture->getImage();
    unsigned w, h;
    image->getDimensions(w, h);
    return w * h * static_cast<unsigned>(image->getBytesPerPixel()) +
           static_cast<unsigned>(image->getCLUTSize()) * 4u;
}
