// Texel reads of the software graphics processor: 8888 and palette T8 textures, linear or
// swizzled (16-byte by 8-row blocks, blocks in row order), coordinates wrapping at the size.
#ifndef PAGREL_HOST_GPU_SAMPLER_H
#define PAGREL_HOST_GPU_SAMPLER_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "gpu.h"
#include "pspgu.h"

namespace host {
namespace gpu {

class Sampler {
public:
    explicit Sampler(const TextureUnit& unit)
        : pixels_(unit.pixels),
          palette_(unit.psm == GU_PSM_T8),
          swizzled_(unit.swizzled),
          width_(unit.width),
          height_(unit.height),
          clut_(unit.clut),
          shift_(unit.clutShift),
          mask_(unit.clutMask),
          base_(unit.clutOffset << 4) {
        bool known = unit.psm == GU_PSM_8888 || unit.psm == GU_PSM_T8;
        usable_ = known && pixels_ && width_ > 0 && height_ > 0 && unit.bufferWidth > 0;
        rowBytes_ = int64_t(unit.bufferWidth) * (palette_ ? 1 : 4);
        limit_ = rowBytes_ * height_;
    }

    // Texel floor(u), floor(v).
    uint32_t nearest(float u, float v) const {
        if (!usable_) return 0;
        return texel(wrap(floorf(u), width_), wrap(floorf(v), height_));
    }

    // Bilinear between the four texels around (u - 0.5, v - 0.5).
    uint32_t linear(float u, float v) const {
        if (!usable_) return 0;
        float fu = u - 0.5f, fv = v - 0.5f;
        float left = floorf(fu), top = floorf(fv);
        uint32_t wx = weight(fu - left), wy = weight(fv - top);
        int x0 = wrap(left, width_), y0 = wrap(top, height_);
        int x1 = x0 + 1 == width_ ? 0 : x0 + 1;
        int y1 = y0 + 1 == height_ ? 0 : y0 + 1;
        uint32_t c00 = texel(x0, y0), c10 = texel(x1, y0);
        uint32_t c01 = texel(x0, y1), c11 = texel(x1, y1);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t upper = ((c00 >> shift) & 0xff) * (256 - wx) + ((c10 >> shift) & 0xff) * wx;
            uint32_t lower = ((c01 >> shift) & 0xff) * (256 - wx) + ((c11 >> shift) & 0xff) * wx;
            uint32_t mixed = (upper * (256 - wy) + lower * wy + 32768) >> 16;
            out |= mixed << shift;
        }
        return out;
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // Texel (x, y) of a texture coordinate already inside the texture, without wrapping.
    uint32_t at(int x, int y) const { return usable_ ? texel(x, y) : 0; }

    // The `count` texels from (x, y) on, all inside the texture, as 32-bit words in memory, when
    // the texture is a linear 8888 one whose bytes hold them all; else null.
    const uint8_t* row8888(int x, int y, int count) const {
        if (!usable_ || palette_ || swizzled_) return nullptr;
        int64_t at = y * rowBytes_ + int64_t(x) * 4;
        return at + int64_t(count) * 4 <= limit_ ? pixels_ + at : nullptr;
    }

    bool palette() const { return usable_ && palette_; }

    uint8_t indexMask() const { return uint8_t(mask_ & (kClutEntries - 1)); }

    // For a palette texture whose palette mode neither shifts nor offsets its bytes: the
    // `count` bytes from (x, y) on, all inside the texture, copied to `out`, linear or swizzled;
    // false when the image's bytes do not hold them all. A byte's index is byte & indexMask().
    bool indexBytes(int x, int y, int count, uint8_t* out) const {
        if (!usable_ || !palette_ || shift_ != 0 || base_ != 0 || count <= 0) return false;
        if (!swizzled_) {
            int64_t at = y * rowBytes_ + x;
            if (at + count > limit_) return false;
            memcpy(out, pixels_ + at, size_t(count));
            return true;
        }
        // Rows of a swizzled texture lie in runs of 16 bytes, one in each block.
        int64_t rowStart = (y >> 3) * rowBytes_ * 8 + (y & 7) * 16;
        int64_t last = rowStart + (int64_t(x + count - 1) >> 4) * 128 + ((x + count - 1) & 15);
        if (last >= limit_) return false;
        for (int done = 0; done < count;) {
            int byteX = x + done;
            int run = 16 - (byteX & 15);
            if (run > count - done) run = count - done;
            const uint8_t* from = pixels_ + rowStart + int64_t(byteX >> 4) * 128 + (byteX & 15);
            // Whole runs by a copy of known size, which compiles to two moves.
            if (run == 16)
                memcpy(out + done, from, 16);
            else
                memcpy(out + done, from, size_t(run));
            done += run;
        }
        return true;
    }

    // For a palette texture: the palette indices of the `count` texels from (x, y) on, all
    // inside the texture, into `out`; -1 for a texel past the image's bytes (which reads 0).
    void paletteIndices(int x, int y, int count, int* out) const {
        int64_t rowStart = swizzled_ ? (y >> 3) * rowBytes_ * 8 + (y & 7) * 16 : y * rowBytes_;
        for (int i = 0; i < count; i++) {
            int64_t byteX = x + i;
            int64_t at = rowStart + (swizzled_ ? (byteX >> 4) * 128 + (byteX & 15) : byteX);
            out[i] = at >= limit_ ? -1 : int((((pixels_[at] >> shift_) & mask_) | base_) & (kClutEntries - 1));
        }
    }

    uint32_t paletteEntry(int index) const { return clut_[index]; }

private:
    int64_t offset(int x, int y) const {
        int64_t byteX = palette_ ? x : int64_t(x) * 4;
        return swizzled_ ? (y >> 3) * rowBytes_ * 8 + (byteX >> 4) * 128 + (y & 7) * 16 + (byteX & 15)
                         : y * rowBytes_ + byteX;
    }

    // A coordinate already floored, wrapped into 0..size-1; wild values read texel 0.
    static int wrap(float whole, int size) {
        if (!(whole > -1e9f && whole < 1e9f)) return 0;
        int i = static_cast<int>(whole) % size;
        return i < 0 ? i + size : i;
    }

    static uint32_t weight(float fraction) {
        uint32_t w = static_cast<uint32_t>(fraction * 256.0f + 0.5f);
        return w > 256 ? 256 : w;
    }

    // Texel (x, y), both inside the texture; reads past the image's bytes give 0.
    uint32_t texel(int x, int y) const {
        int64_t at = offset(x, y);
        if (palette_) {
            if (at >= limit_) return 0;
            unsigned index = (((pixels_[at] >> shift_) & mask_) | base_) & (kClutEntries - 1);
            return clut_[index];
        }
        if (at + 4 > limit_) return 0;
        uint32_t value;
        memcpy(&value, pixels_ + at, 4);
        return value;
    }

    const uint8_t* pixels_;
    bool palette_, swizzled_, usable_;
    int width_, height_;
    int64_t rowBytes_, limit_;
    const uint32_t* clut_;
    unsigned shift_, mask_, base_;
};

}  // namespace gpu
}  // namespace host

#endif
