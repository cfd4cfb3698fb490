// Drawing: vertex decoding, the optional trip through the matrices and the viewport, sprite and
// triangle rasterisation with pixel centres, texturing and blending into the draw buffer.
//
// Fragment rules:
// - A flat-shaded triangle takes the colour of its last (third) vertex; a sprite takes the
//   colour of its second vertex.
// - The alpha byte written is the fragment's own alpha, with or without blending.
// - Blending is always source alpha over one minus source alpha (the only one the program sets).
// - No depth is compared or written.
#include <math.h>
#include <string.h>

#include "gpu.h"
#include "gpu_sampler.h"
#include "hostinternal.h"
#include "pspgu.h"

namespace host {
namespace gpu {

namespace {

// Screen position in pixels, texture coordinates in texels.
struct Vertex {
    float u, v;
    uint32_t color;
    float x, y;
};

struct Layout {
    bool valid;
    bool hasTexture, hasColor, screenSpace;
    int texture, color, position, size;
};

// Fields come in the order texture, colour, position, each aligned to its own size (4 bytes
// for every supported kind). Formats with other fields or sizes are not drawn.
Layout layoutOf(int vtype) {
    Layout l = {};
    const int known = GU_TEXTURE_BITS | GU_COLOR_BITS | GU_VERTEX_BITS | GU_TRANSFORM_2D;
    int texture = vtype & GU_TEXTURE_BITS, color = vtype & GU_COLOR_BITS;
    if ((vtype & ~known) || (vtype & GU_VERTEX_BITS) != GU_VERTEX_32BITF ||
        (texture != 0 && texture != GU_TEXTURE_32BITF) || (color != 0 && color != GU_COLOR_8888))
        return l;
    l.valid = true;
    l.hasTexture = texture != 0;
    l.hasColor = color != 0;
    l.screenSpace = (vtype & GU_TRANSFORM_2D) != 0;
    int at = 0;
    l.texture = at;
    if (l.hasTexture) at += 8;
    l.color = at;
    if (l.hasColor) at += 4;
    l.position = at;
    l.size = at + 12;
    return l;
}

// Reads vertices and, without the screen-space bit, moves them through projection × view ×
// model and the viewport, with normalised texture coordinates scaled to the bound texture.
class VertexReader {
public:
    VertexReader(const Layout& layout, const State& s) : layout_(layout), color_(s.color) {
        if (layout.screenSpace) return;
        combinedMatrix(matrix_);
        centreX_ = float(s.viewportX - s.offsetX);
        centreY_ = float(s.viewportY - s.offsetY);
        halfWidth_ = s.viewportWidth / 2.0f;
        halfHeight_ = s.viewportHeight / 2.0f;
        const TextureUnit& t = s.texture;
        scaleU_ = t.scaleU * t.width;
        scaleV_ = t.scaleV * t.height;
        offsetU_ = t.offsetU * t.width;
        offsetV_ = t.offsetV * t.height;
    }

    // False for a vertex that cannot be projected.
    bool read(const uint8_t* at, Vertex& out) const {
        float uv[2] = {0, 0}, pos[3];
        if (layout_.hasTexture) memcpy(uv, at + layout_.texture, sizeof uv);
        out.color = color_;
        if (layout_.hasColor) memcpy(&out.color, at + layout_.color, 4);
        memcpy(pos, at + layout_.position, sizeof pos);
        if (layout_.screenSpace) {
            out.u = uv[0];
            out.v = uv[1];
            out.x = pos[0];
            out.y = pos[1];
            return true;
        }
        float clip[4];
        for (int r = 0; r < 4; r++)
            clip[r] = matrix_[r][0] * pos[0] + matrix_[r][1] * pos[1] + matrix_[r][2] * pos[2] +
                      matrix_[r][3];
        if (!(clip[3] != 0) || !isfinite(clip[3])) return false;
        out.x = centreX_ + clip[0] / clip[3] * halfWidth_;
        out.y = centreY_ - clip[1] / clip[3] * halfHeight_;
        out.u = uv[0] * scaleU_ + offsetU_;
        out.v = uv[1] * scaleV_ + offsetV_;
        return true;
    }

private:
    Layout layout_;
    uint32_t color_;
    float matrix_[4][4];
    float centreX_ = 0, centreY_ = 0, halfWidth_ = 0, halfHeight_ = 0;
    float scaleU_ = 0, scaleV_ = 0, offsetU_ = 0, offsetV_ = 0;
};

// The pixels a draw may touch: the draw buffer's screen area, cut by the scissor rectangle
// when the test is on and by the end of video memory.
struct Target {
    uint32_t* pixels;
    int stride;
    int x0, y0, x1, y1;

    uint32_t* row(int y) const { return pixels + int64_t(y) * stride; }
};

bool targetOf(const State& s, Target& t) {
    t.x0 = 0;
    t.y0 = 0;
    t.x1 = kScreenWidth;
    t.y1 = kScreenHeight;
    if (isEnabled(GU_SCISSOR_TEST)) {
        if (s.scissorX0 > t.x0) t.x0 = s.scissorX0;
        if (s.scissorY0 > t.y0) t.y0 = s.scissorY0;
        if (s.scissorX1 < t.x1) t.x1 = s.scissorX1;
        if (s.scissorY1 < t.y1) t.y1 = s.scissorY1;
    }
    t.y1 = rowsInVram(s.draw.offset, s.draw.stride, 4, t.x1, t.y1);
    t.pixels = reinterpret_cast<uint32_t*>(vram() + s.draw.offset);
    t.stride = s.draw.stride;
    return t.x0 < t.x1 && t.y0 < t.y1;
}

// n / 255 for n up to 65534, without a division.
inline uint32_t divide255(uint32_t n) { return (n + 1 + (n >> 8)) >> 8; }

inline uint32_t multiply8(uint32_t a, uint32_t b) { return divide255(a * b + 127); }

// Texturing and blending of one fragment.
class Pipeline {
public:
    explicit Pipeline(const State& s)
        : textured_(isEnabled(GU_TEXTURE_2D)),
          blend_(isEnabled(GU_BLEND)),
          replace_(s.texture.function == GU_TFX_REPLACE),
          textureAlpha_(s.texture.component == GU_TCC_RGBA),
          minLinear_(s.texture.minFilter == GU_LINEAR),
          magLinear_(s.texture.magFilter == GU_LINEAR),
          sampler_(s.texture) {}

    bool textured() const { return textured_; }

    // The filter for a primitive that spreads `texels` of texture area over `pixels`.
    bool linearFor(double texels, double pixels) const {
        return texels > pixels ? minLinear_ : magLinear_;
    }

    const Sampler& sampler() const { return sampler_; }

    uint32_t shade(uint32_t color, float u, float v, bool linear) const {
        if (!textured_) return color;
        return combine(color, linear ? sampler_.linear(u, v) : sampler_.nearest(u, v));
    }

    // Whether the texture function gives every texel as it is with `color`: replacing with the
    // texel's alpha, or modulating it with opaque white.
    bool passesTexels(uint32_t color) const {
        return textureAlpha_ && (replace_ || color == 0xffffffffu);
    }

    // put() of a row of texels that pass as they are; opaque ones are simply stored.
    void putTexels(uint32_t* row, const uint8_t* words, int count) const {
        if (!blend_) {
            memcpy(row, words, size_t(count) * 4);
            return;
        }
        for (int i = 0; i < count; i++) {
            uint32_t texel;
            memcpy(&texel, words + size_t(i) * 4, 4);
            if (texel >> 24 == 255)
                row[i] = texel;
            else
                put(row + i, texel);
        }
    }

    // The texture function: texel `t` with the fragment's colour.
    uint32_t combine(uint32_t color, uint32_t t) const {
        uint32_t alpha = color >> 24;
        if (textureAlpha_) alpha = replace_ ? t >> 24 : multiply8(t >> 24, alpha);
        if (replace_) return (t & 0x00ffffff) | alpha << 24;
        uint32_t out = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= multiply8((t >> shift) & 0xff, (color >> shift) & 0xff) << shift;
        return out;
    }

    void put(uint32_t* pixel, uint32_t fragment) const {
        uint32_t a = fragment >> 24;
        if (!blend_ || a == 255) {
            *pixel = fragment;
            return;
        }
        uint32_t under = *pixel;
        if (a == 0) {
            *pixel = under & 0x00ffffff;
            return;
        }
        // Each channel rounds (s * a + d * (255 - a)) / 255; red and blue share one word, each
        // in 16 bits of its own, where no sum reaches the other's bits.
        uint32_t rest = 255 - a;
        uint32_t rb = (fragment & 0x00ff00ff) * a + (under & 0x00ff00ff) * rest + 0x007f007f;
        rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
        uint32_t g = divide255(((fragment >> 8) & 0xff) * a + ((under >> 8) & 0xff) * rest + 127);
        *pixel = a << 24 | g << 8 | rb;
    }

    // For a palette texture: each palette entry combined with `color`, and last the texel 0
    // of bytes past the image. Worked out once for all the sprites of a draw in one colour, as
    // the glyphs of a text are.
    const uint32_t* shadedPalette(uint32_t color) const {
        if (!paletteShaded_ || paletteColor_ != color) {
            shadedOpaque_ = true;
            for (int i = 0; i < kClutEntries; i++) {
                shaded_[i] = combine(color, sampler_.paletteEntry(i));
                shadedOpaque_ = shadedOpaque_ && shaded_[i] >> 24 == 255;
            }
            shaded_[kClutEntries] = combine(color, 0);
            paletteColor_ = color;
            paletteShaded_ = true;
        }
        return shaded_;
    }

    // put() of the shaded palette entries that `count` index bytes name. A page of text is
    // mostly index 0, which is clear where the text's colour is blended over the background:
    // eight such pixels only lose their alpha byte, in one go.
    void putIndexed(uint32_t* row, const uint8_t* bytes, int count, uint8_t mask, const uint32_t* shaded) const {
        const bool clearZero = blend_ && shaded[0] >> 24 == 0;
        int i = 0;
        while (i < count) {
            if (clearZero && i + 8 <= count) {
                uint64_t eight;
                memcpy(&eight, bytes + i, 8);
                if ((eight & (0x0101010101010101ULL * mask)) == 0) {
                    for (int k = 0; k < 8; k++) row[i + k] &= 0x00ffffff;
                    i += 8;
                    continue;
                }
            }
            put(row + i, shaded[bytes[i] & mask]);
            i++;
        }
    }

    // Whether the entries of the last shaded palette are stored as they are, without blending.
    bool storesShadedPalette() const { return !blend_ || shadedOpaque_; }

    // put() of one fragment on pixels [from, to) of a row, with the fragment's share of the
    // blend worked out once.
    void fill(uint32_t* from, uint32_t* to, uint32_t fragment) const {
        uint32_t a = fragment >> 24;
        if (!blend_ || a == 255) {
            for (uint32_t* pixel = from; pixel < to; pixel++) *pixel = fragment;
            return;
        }
        if (a == 0) {
            for (uint32_t* pixel = from; pixel < to; pixel++) *pixel &= 0x00ffffff;
            return;
        }
        uint32_t rest = 255 - a;
        uint32_t rbSource = (fragment & 0x00ff00ff) * a + 0x007f007f;
        uint32_t gSource = ((fragment >> 8) & 0xff) * a + 127;
        for (uint32_t* pixel = from; pixel < to; pixel++) {
            uint32_t under = *pixel;
            uint32_t rb = rbSource + (under & 0x00ff00ff) * rest;
            rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
            uint32_t g = divide255(gSource + ((under >> 8) & 0xff) * rest);
            *pixel = a << 24 | g << 8 | rb;
        }
    }

private:
    bool textured_, blend_, replace_, textureAlpha_, minLinear_, magLinear_;
    Sampler sampler_;
    mutable bool paletteShaded_ = false;
    mutable uint32_t paletteColor_ = 0;
    mutable bool shadedOpaque_ = false;
    mutable uint32_t shaded_[kClutEntries + 1];
};

// Clamps a pixel index to lo..hi; NaN gives lo.
int clampIndex(double value, int lo, int hi) {
    if (!(value > lo)) return lo;
    if (!(value < hi)) return hi;
    return static_cast<int>(value);
}

// Whole numbers small enough that pixel centres and texel coordinates stay exact in floats.
bool onTexelGrid(const Vertex& v) {
    const float kExact = 1 << 22;
    for (float f : {v.x, v.y, v.u, v.v})
        if (!(fabsf(f) < kExact) || floorf(f) != f) return false;
    return true;
}

// Pixels whose centres lie in [min(x0,x1), max(x0,x1)) × [min(y0,y1), max(y0,y1)); texture
// coordinates run from the first vertex to the second.
void drawSprite(const Vertex& a, const Vertex& b, const Target& t, const Pipeline& p) {
    int left = clampIndex(ceil(fmin(a.x, b.x) - 0.5), t.x0, t.x1);
    int right = clampIndex(ceil(fmax(a.x, b.x) - 0.5), t.x0, t.x1);
    int top = clampIndex(ceil(fmin(a.y, b.y) - 0.5), t.y0, t.y1);
    int bottom = clampIndex(ceil(fmax(a.y, b.y) - 0.5), t.y0, t.y1);
    if (left >= right || top >= bottom) return;
    uint32_t color = b.color;
    if (!p.textured()) {
        for (int y = top; y < bottom; y++) p.fill(t.row(y) + left, t.row(y) + right, color);
        return;
    }
    float dudx = (b.u - a.u) / (b.x - a.x), dvdy = (b.v - a.v) / (b.y - a.y);
    bool linear = p.linearFor(fabs(double(b.u - a.u) * (b.v - a.v)),
                              fabs(double(b.x - a.x) * (b.y - a.y)));
    if (dudx == 0 && dvdy == 0 && isfinite(a.x) && isfinite(a.y)) {
        // One texel stretched over the sprite, as filled rectangles are drawn.
        uint32_t fragment = p.shade(color, a.u, a.v, linear);
        for (int y = top; y < bottom; y++) p.fill(t.row(y) + left, t.row(y) + right, fragment);
        return;
    }
    if (dudx == 1 && dvdy == 1 && onTexelGrid(a)) {
        // Texels 1:1 on whole pixels: pixel centre x + 0.5 samples texel x + du exactly, with
        // either filter, and no coordinate needs wrapping when the texels lie inside.
        int du = int(a.u - a.x), dv = int(a.v - a.y);
        const Sampler& texels = p.sampler();
        if (left + du >= 0 && right + du <= texels.width() && top + dv >= 0 && bottom + dv <= texels.height()) {
            if (texels.palette()) {
                const uint32_t* shaded = p.shadedPalette(color);
                const bool stores = p.storesShadedPalette();
                int indices[kScreenWidth];
                uint8_t bytes[kScreenWidth];
                for (int y = top; y < bottom; y++) {
                    uint32_t* row = t.row(y) + left;
                    if (texels.indexBytes(left + du, y + dv, right - left, bytes)) {
                        const uint8_t mask = texels.indexMask();
                        if (stores) {
                            for (int i = 0; i < right - left; i++) row[i] = shaded[bytes[i] & mask];
                        } else {
                            p.putIndexed(row, bytes, right - left, mask, shaded);
                        }
                        continue;
                    }
                    texels.paletteIndices(left + du, y + dv, right - left, indices);
                    for (int i = 0; i < right - left; i++)
                        p.put(row + i, shaded[indices[i] < 0 ? kClutEntries : indices[i]]);
                }
                return;
            }
            const bool passes = p.passesTexels(color);
            for (int y = top; y < bottom; y++) {
                uint32_t* row = t.row(y);
                const uint8_t* words = texels.row8888(left + du, y + dv, right - left);
                if (words && passes) {
                    p.putTexels(row + left, words, right - left);
                    continue;
                }
                for (int x = left; x < right; x++) {
                    uint32_t texel;
                    if (words)
                        memcpy(&texel, words + size_t(x - left) * 4, 4);
                    else
                        texel = texels.at(x + du, y + dv);
                    p.put(row + x, p.combine(color, texel));
                }
            }
            return;
        }
    }
    for (int y = top; y < bottom; y++) {
        uint32_t* row = t.row(y);
        float v = a.v + (y + 0.5f - a.y) * dvdy;
        for (int x = left; x < right; x++) {
            float u = a.u + (x + 0.5f - a.x) * dudx;
            p.put(row + x, p.shade(color, u, v, linear));
        }
    }
}

// One edge of a triangle wound so that the edge functions are positive inside. Evaluated from
// a fixed end point whatever the winding, so two triangles sharing the edge see exactly opposite
// values; a pixel centre on the edge belongs to the triangle for which it is a top or left edge.
class Edge {
public:
    Edge(const Vertex& from, const Vertex& to) {
        double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
        ownsBoundary_ = dy < 0 || (dy == 0 && dx > 0);
        bool swap = from.x > to.x || (from.x == to.x && from.y > to.y);
        const Vertex& base = swap ? to : from;
        baseX_ = base.x;
        baseY_ = base.y;
        dx_ = swap ? -dx : dx;
        dy_ = swap ? -dy : dy;
        sign_ = swap ? -1 : 1;
    }

    double at(double x, double y) const { return sign_ * (dx_ * (y - baseY_) - dy_ * (x - baseX_)); }

    bool covers(double value) const { return value > 0 || (value == 0 && ownsBoundary_); }

private:
    double baseX_, baseY_, dx_, dy_, sign_;
    bool ownsBoundary_;
};

struct Channels {
    float c[4];
    explicit Channels(uint32_t color) {
        for (int i = 0; i < 4; i++) c[i] = float((color >> (8 * i)) & 0xff);
    }
};

void drawTriangle(const Vertex& first, const Vertex& second, const Vertex& third, bool smooth,
                  const Target& t, const Pipeline& p) {
    const Vertex* a = &first;
    const Vertex* b = &second;
    const Vertex* c = &third;
    double area = (double(b->x) - a->x) * (double(c->y) - a->y) -
                  (double(b->y) - a->y) * (double(c->x) - a->x);
    if (area < 0) {
        const Vertex* swap = b;
        b = c;
        c = swap;
        area = -area;
    }
    if (!(area > 0) || !isfinite(area)) return;

    int left = clampIndex(ceil(fmin(fmin(a->x, b->x), c->x) - 0.5), t.x0, t.x1);
    int right = clampIndex(floor(fmax(fmax(a->x, b->x), c->x) - 0.5) + 1, t.x0, t.x1);
    int top = clampIndex(ceil(fmin(fmin(a->y, b->y), c->y) - 0.5), t.y0, t.y1);
    int bottom = clampIndex(floor(fmax(fmax(a->y, b->y), c->y) - 0.5) + 1, t.y0, t.y1);
    if (left >= right || top >= bottom) return;

    Edge bc(*b, *c), ca(*c, *a), ab(*a, *b);
    Channels colorA(a->color), colorB(b->color), colorC(c->color);
    const bool textured = p.textured();
    double texels = (double(b->u) - a->u) * (double(c->v) - a->v) -
                    (double(b->v) - a->v) * (double(c->u) - a->u);
    const bool linear = p.linearFor(fabs(texels), area);
    const double inverse = 1 / area;
    const uint32_t flat = third.color;

    for (int y = top; y < bottom; y++) {
        uint32_t* row = t.row(y);
        double py = y + 0.5;
        for (int x = left; x < right; x++) {
            double px = x + 0.5;
            double w0 = bc.at(px, py), w1 = ca.at(px, py), w2 = ab.at(px, py);
            if (!bc.covers(w0) || !ca.covers(w1) || !ab.covers(w2)) continue;
            float l0 = float(w0 * inverse), l1 = float(w1 * inverse), l2 = float(w2 * inverse);
            uint32_t color = flat;
            if (smooth) {
                color = 0;
                for (int i = 0; i < 4; i++) {
                    float value = l0 * colorA.c[i] + l1 * colorB.c[i] + l2 * colorC.c[i] + 0.5f;
                    uint32_t channel = value <= 0 ? 0 : value >= 255 ? 255 : uint32_t(value);
                    color |= channel << (8 * i);
                }
            }
            if (textured) {
                float u = l0 * a->u + l1 * b->u + l2 * c->u;
                float v = l0 * a->v + l1 * b->v + l2 * c->v;
                color = p.shade(color, u, v, linear);
            }
            p.put(row + x, color);
        }
    }
}

}  // namespace

// Primitives other than triangles and sprites are not drawn; a trailing incomplete primitive
// is left out. Index arrays are not supported (the format bits for them make the call a no-op).
void drawArray(int prim, int vtype, int count, const void* vertices) {
    if (!vertices || count <= 0 || (prim != GU_TRIANGLES && prim != GU_SPRITES)) return;
    Layout layout = layoutOf(vtype);
    if (!layout.valid) return;
    const State& s = state();
    Target target;
    if (!targetOf(s, target)) return;
    Pipeline pipeline(s);
    VertexReader reader(layout, s);
    const uint8_t* at = static_cast<const uint8_t*>(vertices);
    const int perPrimitive = prim == GU_SPRITES ? 2 : 3;
    const bool smooth = s.shadeModel == GU_SMOOTH;
    for (int first = 0; first + perPrimitive <= count; first += perPrimitive) {
        Vertex v[3];
        bool ok = true;
        for (int k = 0; k < perPrimitive; k++)
            ok = reader.read(at + size_t(first + k) * layout.size, v[k]) && ok;
        if (!ok) continue;
        if (prim == GU_SPRITES)
            drawSprite(v[0], v[1], target, pipeline);
        else
            drawTriangle(v[0], v[1], v[2], smooth, target, pipeline);
    }
}

}  // namespace gpu
}  // namespace host
