/*
 * Makes zeroed pixel buffers with an optional palette and can reorder their pixels into blocks.
 * createEmpty checks the size, constructs the object and then attaches the buffers; the destructor
 * frees both, so releasing a half-built image undoes everything. swizzle takes its scratch copy
 * from createEmpty too and releases it before returning.
 */
#include "fzimage.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fzmemory.h"

namespace {

// Rounded up to whole 16-byte lines, at least one, so that an empty image still owns a buffer.
void* allocZeroed(size_t bytes) {
    size_t rounded = bytes == 0 ? 16 : (bytes + 15) & ~static_cast<size_t>(15);
    // Rounding turns 20 into 32, but a size within 15 bytes of the top of size_t wraps to 0, which
    // this catches.
    if (rounded < bytes) return nullptr;
    void* block = FZAllocAligned(rounded);
    if (block) memset(block, 0, rounded);
    return block;
}

}  // namespace

FZImage::FZImage(unsigned w, unsigned h, Format f)
    : data(nullptr), clut(nullptr), clutSize(0), width(w), height(h), format(f) {}

FZImage::~FZImage() {
    free(clut);
    free(data);
}

int FZImage::bytesPerPixel(Format format) {
    switch (format) {
        case rgba32:
        case rgb32:
            return 4;
        case rgb24:
            return 3;
        case greyAlpha16:
        case format4:
            return 2;
        default:
            return 1;
    }
}

FZImage* FZImage::createEmpty(unsigned width, unsigned height, unsigned clutSize, Format format) {
    uint64_t pixels = static_cast<uint64_t>(width) * height;  // cannot overflow 64 bits
    // Dividing the limit keeps the test itself from overflowing, and halving it leaves room for
    // the rounding in allocZeroed.
    if (pixels > SIZE_MAX / 2 / bytesPerPixel(format) || clutSize > 0x10000) return nullptr;
    uint64_t bytes = pixels * bytesPerPixel(format);
    FZImage* image = new FZImage(width, height, format);
    image->data = static_cast<unsigned char*>(allocZeroed(static_cast<size_t>(bytes)));
    if (clutSize != 0) {
        image->clut = static_cast<unsigned int*>(allocZeroed(clutSize * sizeof(unsigned int)));
        image->clutSize = static_cast<int>(clutSize);
    }
    if (!image->data || (clutSize != 0 && !image->clut)) {
        image->release();
        return nullptr;
    }
    return image;
}

void FZImage::swizzle(int blockBytes, int blockRows) {
    if (blockBytes <= 0 || blockRows <= 0) return;
    size_t rowBytes = static_cast<size_t>(width) * getBytesPerPixel();
    if (rowBytes % blockBytes != 0 || height % blockRows != 0) return;

    // Blocks are written over rows not yet read, so the source must be a copy.
    FZImage* source = createEmpty(width, height, 0, format);
    if (!source) return;
    const unsigned char* src = source->data;
    memcpy(source->data, data, rowBytes * height);

    unsigned char* out = data;
    for (unsigned band = 0; band < height; band += blockRows) {
        for (size_t column = 0; column < rowBytes; column += blockBytes) {
            for (int row = 0; row < blockRows; ++row) {
                // With 16-byte by 8-row blocks and 32-byte rows, the second block takes source
                // bytes 16, 48, 80 and so on.
                memcpy(out, src + (band + row) * rowBytes + column, blockBytes);
                out += blockBytes;
            }
        }
    }
    source->release();
}
