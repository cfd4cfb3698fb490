/*
 * Checks which images can become textures and what a texture does to its image. Each creation test
 * makes an empty image, hands it to createFromImage and compares the result with a table row or a
 * fixed expectation. A texture takes its own reference to the image and rearranges the pixels in
 * place, so the tests follow both the reference count and the bytes. The caller keeps its own
 * reference throughout and releases it last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fzimage.h"
#include "fztexture.h"

namespace {

// The second number counts the bit positions allowed from bit 0 up: with 10 the largest accepted
// value is 512 (bit 9) and 1024 (bit 10) is out. A count of 0 therefore refuses even 1, and 32
// admits the top bit of an unsigned. Zero has no bit set and is no power of two.
TEST(TexturePow2, PowersOfTwoBelowTheLimit) {
    const struct {
        unsigned value, count;
        bool expected;
    } table[] = {{1, 10, true},   {2, 10, true},  {512, 10, true}, {1024, 10, false},
                 {0, 10, false},  {3, 10, false}, {640, 10, false}, {100, 10, false},
                 {1, 0, false},   {1, 1, true},   {2, 1, false},    {0x80000000u, 32, true}};
    for (const auto& row : table) {
        EXPECT_EQ(validatePow2(row.value, row.count), row.expected) << row.value << " " << row.count;
    }
}

TEST(TextureCreate, SizesOutsidePowersOfTwoUpTo512AreRefused) {
    const struct {
        unsigned w, h;
        bool accepted;
    } table[] = {{640, 128, false}, {1024, 16, false}, {100, 64, false},
                 {512, 512, true},  {128, 128, true},  {256, 16, true}};
    for (const auto& row : table) {
        FZImage* image = FZImage::createEmpty(row.w, row.h, 0, FZImage::rgba32);
        ASSERT_NE(image, nullptr);
        FZTexture* texture = FZTexture::createFromImage(image, false);
        EXPECT_EQ(texture != nullptr, row.accepted) << row.w << "x" << row.h;
        if (texture) {
            EXPECT_EQ(texture->getWidth(), row.w);
            EXPECT_EQ(texture->getHeight(), row.h);
            texture->release();
        }
        // Accepted or refused, the image is back to the caller's single reference here: a refusal
        // must not keep one.
        EXPECT_EQ(image->getRefCount(), 1);
        image->release();
    }
}

TEST(TextureCreate, ImagesTooSmallForWholeSwizzleBlocksAreRefused) {
    // The processor would read whole 16-byte by 8-row blocks past the end of these.
    const struct {
        unsigned w, h;
        FZImage::Format format;
    } table[] = {{2, 8, FZImage::rgba32}, {4, 4, FZImage::rgba32}, {8, 8, FZImage::indexed8}, {1, 1, FZImage::rgba32}};
    // In bytes the rows are 8, 16, 8 and 4 wide. Only the 4x4 image fills a block's width, and it
    // has 4 rows instead of 8.
    for (const auto& row : table) {
        FZImage* image = FZImage::createEmpty(row.w, row.h, 0, row.format);
        EXPECT_EQ(FZTexture::createFromImage(image, false), nullptr) << row.w << "x" << row.h;
        image->release();
    }
}

TEST(TextureCreate, FormatsMapToProcessorPixelFormats) {
    const struct {
        FZImage::Format format;
        bool accepted;
        int psm, componentMode;
    } table[] = {{FZImage::rgba32, true, 3, 1},       {FZImage::rgb32, true, 3, 0},
                 {FZImage::indexed8, true, 5, 1},     {FZImage::rgb24, false, 0, 0},
                 {FZImage::greyAlpha16, false, 0, 0}, {FZImage::format4, false, 0, 0}};
    for (const auto& row : table) {
        // 32 texels wide: whole 16-byte blocks in every format of the table.
        FZImage* image = FZImage::createEmpty(32, 8, 0, row.format);
        for (int i = 0; i < 32 * 8 * image->getBytesPerPixel(); ++i) image->getData()[i] = i & 0xFF;
        // Copied before the call, because swizzling overwrites the image's own buffer. A format
        // refused only after swizzling would show up as a difference from this copy.
        std::vector<unsigned char> before(image->getData(), image->getData() + 32 * 8 * image->getBytesPerPixel());
        FZTexture* texture = FZTexture::createFromImage(image, false);
        ASSERT_EQ(texture != nullptr, row.accepted) << "format " << row.format;
        if (texture) {
            EXPECT_EQ(texture->getPsm(), row.psm);
            EXPECT_EQ(texture->getComponentMode(), row.componentMode);
            EXPECT_EQ(texture->getImage(), image);
            texture->release();
        } else {
            EXPECT_EQ(std::vector<unsigned char>(image->getData(), image->getData() + before.size()), before)
                << "a refused image keeps its linear pixels";
            EXPECT_EQ(image->getRefCount(), 1);
        }
        image->release();
    }
}

TEST(TextureCreate, HoldsOneReferenceAndSwizzlesThePixels) {
    FZImage* image = FZImage::createEmpty(8, 8, 0, FZImage::rgba32);
    // Each byte holds its own offset (0 to 255), so a moved byte tells where it came from.
    for (int i = 0; i < 8 * 8 * 4; ++i) image->getData()[i] = i & 0xFF;
    FZTexture* texture = FZTexture::createFromImage(image, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(image->getRefCount(), 2);
    // Row 1 (bytes 32..47) now follows the first 16 bytes of row 0.
    EXPECT_EQ(image->getData()[16], 32);
    texture->release();
    EXPECT_EQ(image->getRefCount(), 1);
    image->release();
}

TEST(TextureCreate, NullImageGivesNull) {
    EXPECT_EQ(FZTexture::createFromImage(nullptr, false), nullptr);
}

}  // namespace
