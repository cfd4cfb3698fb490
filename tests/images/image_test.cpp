/*
 * Checks FZImage without any file format involved: allocation, bytes per pixel and the reordering
 * done by swizzle. The swizzle tests fill an image with pixels that name their own position, keep
 * a linear copy, swizzle in place and compare the two. Sizes that do not fill whole blocks must
 * come back byte for byte as they were.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "fzimage.h"

namespace {

TEST(ImageCreateEmpty, PixelsAndPaletteAreZeroedAndAligned) {
    FZImage* image = FZImage::createEmpty(16, 8, 256, FZImage::indexed8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->getData()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->getCLUT()) % 16, 0u);
    EXPECT_EQ(image->getCLUTSize(), 256);
    for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(image->getData()[i], 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(image->getCLUT()[i], 0u);
    image->release();

    // A palette size of 0 means no palette at all: a null pointer, not an empty block.
    FZImage* plain = FZImage::createEmpty(4, 4, 0, FZImage::rgba32);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCLUT(), nullptr);
    EXPECT_EQ(plain->getCLUTSize(), 0);
    plain->release();
}

TEST(ImageCreateEmpty, SizeThatOverflowsGivesNull) {
    // 2^31 * 2^31 * 4 is 2^64, which wraps to 0 even in 64 bits, so an unchecked product would
    // look like a tiny request.
    EXPECT_EQ(FZImage::createEmpty(0x80000000u, 0x80000000u, 0, FZImage::rgba32), nullptr);
    EXPECT_EQ(FZImage::createEmpty(0xFFFFFFFFu, 0xFFFFFFFFu, 0, FZImage::indexed8), nullptr);
}

TEST(ImageFormat, BytesPerPixel) {
    // The last row, 9, is none of the named formats and must fall back to 1 byte.
    const struct {
        int format;
        int bytes;
    } table[] = {{FZImage::rgba32, 4}, {FZImage::rgb32, 4}, {FZImage::rgb24, 3},
                 {FZImage::greyAlpha16, 2}, {FZImage::format4, 2}, {FZImage::indexed8, 1},
                 {9, 1}};
    for (const auto& row : table) {
        EXPECT_EQ(FZImage::bytesPerPixel(static_cast<FZImage::Format>(row.format)), row.bytes)
            << "format " << row.format;
    }
}

// Each pixel of an rgba32 image holds its own coordinates, so every byte is traceable.
FZImage* coordinateImage(unsigned w, unsigned h) {
    // Pixel (3, 2) becomes 0x05AB0203. Coordinates must stay below 256 to keep their own byte. The
    // caller releases the image.
    FZImage* image = FZImage::createEmpty(w, h, 0, FZImage::rgba32);
    uint32_t* px = reinterpret_cast<uint32_t*>(image->getData());
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) px[y * w + x] = x | y << 8 | 0xAB0000u | (x + y) << 24;
    }
    return image;
}

TEST(ImageSwizzle, FourWideEightHighIsOneBlockPerBandAndUnchanged) {
    FZImage* image = coordinateImage(4, 8);
    std::vector<unsigned char> before(image->getData(), image->getData() + 4 * 8 * 4);
    // Four pixels of 4 bytes fill the 16-byte block width exactly, so block order and linear order
    // coincide.
    image->swizzle(16, 8);
    EXPECT_EQ(std::vector<unsigned char>(image->getData(), image->getData() + 4 * 8 * 4), before);
    image->release();
}

TEST(ImageSwizzle, PixelsLandIn16ByteBy8RowBlocksInRowOrder) {
    const unsigned w = 32, h = 16, rowBytes = w * 4;
    FZImage* image = coordinateImage(w, h);
    std::vector<uint32_t> linear(reinterpret_cast<uint32_t*>(image->getData()),
                                 reinterpret_cast<uint32_t*>(image->getData()) + w * h);
    image->swizzle(16, 8);
    const unsigned char* out = image->getData();
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Pixel (9, 1) starts at byte 36 of its row, in block 2, and moves from linear byte
            // 164 to 2 * 128 + 16 + 4 = 276.
            unsigned block = (y / 8) * (rowBytes / 16) + (x * 4) / 16;
            unsigned offset = block * 128 + (y % 8) * 16 + (x * 4) % 16;
            uint32_t value;
            memcpy(&value, out + offset, 4);
            ASSERT_EQ(value, linear[y * w + x]) << "pixel " << x << "," << y;
        }
    }
    // Spot check of the layout itself: the second 16 bytes are row 1's first four pixels.
    uint32_t second;
    memcpy(&second, out + 16, 4);
    EXPECT_EQ(second, linear[w]);
    image->release();
}

TEST(ImageSwizzle, ImageThatDoesNotDivideIntoBlocksIsLeftAlone) {
    // The rows are 8, 16 and 20 bytes long: the first and last break the 16-byte width, the middle
    // one has only 4 of the 8 rows.
    const struct {
        unsigned w, h;
    } sizes[] = {{2, 8}, {4, 4}, {5, 8}};
    for (const auto& s : sizes) {
        FZImage* image = coordinateImage(s.w, s.h);
        std::vector<unsigned char> before(image->getData(), image->getData() + s.w * s.h * 4);
        image->swizzle(16, 8);
        EXPECT_EQ(std::vector<unsigned char>(image->getData(), image->getData() + s.w * s.h * 4), before)
            << s.w << "x" << s.h;
        image->release();
    }
}

}  // namespace
