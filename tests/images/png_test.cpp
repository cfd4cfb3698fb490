/*
 * Drives FZImage::createFromPNG with PNG data built in memory. Pictures described sample by sample
 * are encoded, decoded again and compared with the expected format, pixels and palette. Damaged
 * inputs are made by editing a valid encoding, with the chunk check sum repaired where the fault
 * should be found deeper in. Further tests bound the size of single reads and of the picture
 * itself. In every test the stream is released right after decoding, so the image has to stand on
 * its own.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fzimage.h"
#include "fzinstreammem.h"
#include "pngfixture.h"

namespace {

// One picture and what decoding it must give. The name becomes part of the test name, so it must
// be unique and hold only letters, digits and underscores. An empty clut means that no palette is
// expected.
struct DecodeCase {
    std::string name;
    PngPicture picture;
    FZImage::Format format;
    std::vector<unsigned char> pixels;
    std::vector<unsigned> clut;
};

// The entry of the 16-colour fixture palette: distinct red, green and blue per index.
unsigned paletteColour(unsigned i) {
    // Red sits in the low byte, then green, then blue, with alpha left clear for the caller: entry
    // 2 is 0xFD1020.
    return (i * 16) | (i * 8) << 8 | (255 - i) << 16;
}

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases;
    cases.push_back({"Grey8", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 85, 170, 255}, {}, {}},
                     FZImage::indexed8, {0, 85, 170, 255}, {}});
    // Samples of 16 bits are cut to their upper byte, not rounded: 0x12 from 0x1234, 0xFE from
    // 0xFEDC.
    cases.push_back({"Grey16KeepsHighByte", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x1234, 0xFEDC}, {}, {}},
                     FZImage::indexed8, {0x12, 0xFE}, {}});
    // Small grey samples are spread to one byte each but not scaled, so the 4-bit maximum 15 stays
    // 15 and does not become 255.
    cases.push_back({"Grey4UnpackedToBytes", {3, 1, PNG_COLOR_TYPE_GRAY, 4, {1, 9, 15}, {}, {}},
                     FZImage::indexed8, {1, 9, 15}, {}});
    // Nine 1-bit pixels take two packed bytes, 0xB1 and 0x80, so the last pixel has to be read
    // from the start of the second.
    cases.push_back({"Grey1UnpackedToBytes",
                     {9, 1, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {}, {}},
                     FZImage::indexed8, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {}});
    cases.push_back({"Rgb8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}},
                     FZImage::rgb24, {1, 2, 3, 4, 5, 6}, {}});
    cases.push_back({"Rgb16", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x1011, 0x2022, 0x3033}, {}, {}},
                     FZImage::rgb24, {0x10, 0x20, 0x30}, {}});

    // Sixteen colours but only three alpha values: the entries past the transparency list must
    // come out opaque.
    PngPicture palette16{4, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 2, 3, 15}, {}, {0x00, 0x40, 0x80}};
    std::vector<unsigned> clut16;
    for (unsigned i = 0; i < 16; ++i) {
        palette16.palette.push_back(paletteColour(i));
        unsigned alpha = i < 3 ? palette16.trnsAlpha[i] : 0xFF;
        // Entry 2 takes alpha 0x80 and becomes 0x80FD1020, while entry 3 has no value of its own
        // and takes 0xFF.
        clut16.push_back(paletteColour(i) | alpha << 24);
    }
    cases.push_back({"PaletteWithShortTransparency", palette16, FZImage::indexed8, {0, 2, 3, 15}, clut16});
    // No transparency list at all, so both colours get alpha 0xFF; 0x0000FF is red because the low
    // byte is red.
    cases.push_back({"Palette4BitOpaque",
                     {3, 1, PNG_COLOR_TYPE_PALETTE, 4, {1, 0, 1}, {0x0000FF, 0x00FF00}, {}},
                     FZImage::indexed8, {1, 0, 1}, {0xFF0000FF, 0xFF00FF00}});

    cases.push_back({"GreyAlpha8", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 200, 30, 40}, {}, {}},
                     FZImage::greyAlpha16, {10, 200, 30, 40}, {}});
    cases.push_back({"GreyAlpha16", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xAA01, 0x5502}, {}, {}},
                     FZImage::greyAlpha16, {0xAA, 0x55}, {}});
    cases.push_back({"Rgba8", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 250, 251, 252, 253}, {}, {}},
                     FZImage::rgba32, {1, 2, 3, 4, 250, 251, 252, 253}, {}});
    cases.push_back({"Rgba16", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x0102, 0x0304, 0x0506, 0x0708}, {}, {}},
                     FZImage::rgba32, {0x01, 0x03, 0x05, 0x07}, {}});

    // Interlacing works on tiles of 8 by 8 pixels, so 9 by 9 also exercises the partial tiles at
    // the right and bottom edges.
    PngPicture interlaced{9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, true};
    std::vector<unsigned char> expected;
    for (unsigned i = 0; i < 9 * 9 * 4; ++i) {
        // The step of 37 makes neighbouring bytes differ, so a pixel put in the wrong place by a
        // pass shows up.
        interlaced.samples.push_back((i * 37) & 0xFF);
        expected.push_back(static_cast<unsigned char>((i * 37) & 0xFF));
    }
    cases.push_back({"Rgba8Interlaced", interlaced, FZImage::rgba32, expected, {}});
    return cases;
}

class PngDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecode, GivesFormatPixelsAndPalette) {
    const DecodeCase& c = GetParam();
    BytesStream* in = BytesStream::create(encodePng(c.picture));
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    ASSERT_NE(image, nullptr);

    unsigned w = 0, h = 0;
    image->getDimensions(w, h);
    EXPECT_EQ(w, static_cast<unsigned>(c.picture.width));
    EXPECT_EQ(h, static_cast<unsigned>(c.picture.height));
    EXPECT_EQ(image->getFormat(), c.format);
    // Compares just as many bytes as the case lists, so that list has to cover the whole picture.
    std::vector<unsigned char> pixels(image->getData(), image->getData() + c.pixels.size());
    EXPECT_EQ(pixels, c.pixels);

    // Must hold before the palette is copied below, since the copy takes its length from the
    // expected list.
    ASSERT_EQ(image->getCLUTSize(), static_cast<int>(c.clut.size()));
    if (c.clut.empty()) {
        EXPECT_EQ(image->getCLUT(), nullptr);
    } else {
        std::vector<unsigned> clut(image->getCLUT(), image->getCLUT() + c.clut.size());
        EXPECT_EQ(clut, c.clut);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->getCLUT()) % 16, 0u);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->getData()) % 16, 0u);
    image->release();
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, PngDecode, testing::ValuesIn(decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(PngDecodeSize, Rgba128x128HasRowsBackToBack) {
    PngPicture picture{128, 128, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}};
    // Each byte is its pixel number plus its channel, modulo 256, which makes the expected values
    // below easy to derive.
    for (unsigned i = 0; i < 128 * 128 * 4; ++i) picture.samples.push_back((i / 4 + i % 4) & 0xFF);
    BytesStream* in = BytesStream::create(encodePng(picture));
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getBytesPerPixel(), 4);
    // Last pixel of the first row and first of the second: no padding between them.
    EXPECT_EQ(image->getData()[127 * 4], 127);
    EXPECT_EQ(image->getData()[128 * 4], 128 & 0xFF);
    // The very last byte belongs to pixel 16383, channel 3: 16386 & 0xFF is 2.
    EXPECT_EQ(image->getData()[65535], (16383 + 3) & 0xFF);
    image->release();
}

// The shared good image, 16 by 16 with byte i equal to i * 7 modulo 256, from which the broken and
// cut inputs are made.
std::vector<unsigned char> validPng() {
    PngPicture picture{16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}};
    for (unsigned i = 0; i < 16 * 16 * 4; ++i) picture.samples.push_back((i * 7) & 0xFF);
    return encodePng(picture);
}

struct BrokenCase {
    std::string name;
    std::vector<unsigned char> bytes;
    int maxBlockReads;  // 1: refused on the signature, before the library was asked anything
};

std::vector<BrokenCase> brokenCases() {
    std::vector<unsigned char> good = validPng();
    std::vector<BrokenCase> cases;
    // The inputs that fail on the signature may cost one block read at most; the 1000 used further
    // down is only a loose ceiling for decodes that get into the chunks.
    cases.push_back({"Empty", {}, 1});
    cases.push_back({"ShorterThanSignature", std::vector<unsigned char>(good.begin(), good.begin() + 5), 1});
    std::vector<unsigned char> wrongSignature = good;
    wrongSignature[1] = 'X';
    cases.push_back({"WrongSignature", wrongSignature, 1});

    long idat = findChunk(good, "IDAT");
    // The offset from findChunk points at the big-endian length; the type follows at +4, the data
    // at +8 and the check sum right behind the data.
    size_t idatLength = good[idat] << 24 | good[idat + 1] << 16 | good[idat + 2] << 8 | good[idat + 3];
    std::vector<unsigned char> badCrc = good;
    badCrc[idat + 8 + idatLength] ^= 0x55;  // data intact, only its check sum wrong
    cases.push_back({"IdatCrcBroken", badCrc, 1000});
    std::vector<unsigned char> badDeflate = good;
    // Starts at data byte 2 to leave the two-byte zlib header intact, so that the damage lies in
    // the compressed stream itself.
    for (int i = 2; i < 10; ++i) badDeflate[idat + 8 + i] ^= 0xFF;
    // With the check sum matching again the chunk is accepted, and the error has to come from
    // decompression.
    fixChunkCrc(badDeflate, idat);
    cases.push_back({"IdatDeflateCorrupt", badDeflate, 1000});
    std::vector<unsigned char> badZlibHeader = good;
    // The low four bits of this byte name the compression method, and 15 is not deflate's 8.
    badZlibHeader[idat + 8] = 0xFF;
    fixChunkCrc(badZlibHeader, idat);
    cases.push_back({"IdatZlibHeaderCorrupt", badZlibHeader, 1000});
    // Ends 12 bytes into the compressed data, whereas the next case ends after the header chunk's
    // length field, before its type.
    cases.push_back({"TruncatedInIdat", std::vector<unsigned char>(good.begin(), good.begin() + idat + 20), 1000});
    cases.push_back({"TruncatedAfterSignature", std::vector<unsigned char>(good.begin(), good.begin() + 12), 1000});
    return cases;
}

class PngBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(PngBroken, GivesNullAndLeavesTheDecoderUsable) {
    const BrokenCase& c = GetParam();
    BytesStream* in = BytesStream::create(c.bytes);
    EXPECT_EQ(FZImage::createFromPNG(in), nullptr);
    EXPECT_LE(in->blockReads, c.maxBlockReads);
    in->release();

    // The failed decode left no state behind: the next one works.
    BytesStream* again = BytesStream::create(validPng());
    FZImage* image = FZImage::createFromPNG(again);
    again->release();
    ASSERT_NE(image, nullptr);
    // Byte 5 of the good image is 5 * 7 = 35.
    EXPECT_EQ(image->getData()[5], 35);
    image->release();
}

INSTANTIATE_TEST_SUITE_P(Inputs, PngBroken, testing::ValuesIn(brokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(PngDecode, NullStreamGivesNull) {
    EXPECT_EQ(FZImage::createFromPNG(nullptr), nullptr);
}

// The built-in images are decoded from memory: a short or cut image must give null without a
// read past its block (on the heap and exactly as long, so the address sanitizer sees one).
TEST(PngFromMemory, ACutImageGivesNullWithoutReadingPastItsEnd) {
    std::vector<unsigned char> good = validPng();
    long idat = findChunk(good, "IDAT");
    // The cuts fall after the signature, after the first length field, after the whole header
    // chunk, inside the image data, before the 12-byte end chunk and one byte short of the end.
    for (size_t cut : {size_t(8), size_t(12), size_t(33), size_t(idat + 20), good.size() - 12, good.size() - 1}) {
        SCOPED_TRACE(cut);
        char* block = new char[cut];
        memcpy(block, good.data(), cut);
        FZInputStreamMem* in = FZInputStreamMem::create(block, static_cast<int>(cut));
        EXPECT_EQ(FZImage::createFromPNG(in), nullptr);
        in->release();
        // Freed only after the stream is released, so the block outlives whatever might still read
        // from it.
        delete[] block;
    }
    // The uncut image goes through the same kind of exact-size block, which shows that the nulls
    // above come from the cuts and not from the stream.
    char* block = new char[good.size()];
    memcpy(block, good.data(), good.size());
    FZInputStreamMem* in = FZInputStreamMem::create(block, static_cast<int>(good.size()));
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    delete[] block;
    ASSERT_NE(image, nullptr);
    image->release();
}

// Reads the way BytesStream does, remembering the largest read libpng asked for: libpng reads a
// chunk it keeps into a buffer of the chunk's declared length, all of it at once.
class LargestReadStream : public FZInputStream {
public:
    explicit LargestReadStream(const std::vector<unsigned char>& b) : bytes(b) {}
    int eos() override { return position >= bytes.size(); }
    int get() override { return eos() ? -1 : static_cast<signed char>(bytes[position++]); }
    int getBlock(char* buf, int len) override {
        // Records the length asked for before it is clamped to what is left, since the request is
        // what reveals the size of the buffer behind it.
        if (len > largest) largest = len;
        // A negative length reads nothing, and a request past the end returns only the bytes that
        // remain.
        size_t n = len < 0 ? 0 : std::min(static_cast<size_t>(len), bytes.size() - position);
        if (n > 0) memcpy(buf, bytes.data() + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int largest = 0;

private:
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

std::vector<unsigned char> bigEndian(uint32_t v) {
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// A 1x1 image whose first chunk after the header declares 2 GB and holds one byte: 42 bytes.
TEST(PngLimits, AChunkDeclaringGigabytesIsNeverAllocated) {
    PngPicture picture{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}, {}, {}};
    std::vector<unsigned char> good = encodePng(picture);
    std::vector<unsigned char> head(good.begin(), good.begin() + 33);  // signature and IHDR
    // All these types start with a lower-case letter, which marks a chunk as optional in PNG; abCd
    // stands for one the library does not know.
    for (const char* type : {"iTXt", "zTXt", "tEXt", "iCCP", "sPLT", "eXIf", "abCd"}) {
        SCOPED_TRACE(type);
        std::vector<unsigned char> png = head;
        // 0x7fffffff is the largest length a PNG chunk may declare.
        std::vector<unsigned char> length = bigEndian(0x7fffffff);
        png.insert(png.end(), length.begin(), length.end());
        png.insert(png.end(), type, type + 4);
        png.push_back('a');
        ASSERT_EQ(png.size(), 42u);
        LargestReadStream* in = new LargestReadStream(png);
        EXPECT_EQ(FZImage::createFromPNG(in), nullptr);
        // Against 2 GB declared, no single read may ask for more than 64 KB.
        EXPECT_LE(in->largest, 64 * 1024);
        in->release();
    }
    // Text chunks are passed over whole: the image behind them still decodes.
    std::vector<unsigned char> withText = head;
    const std::string text = "Comment\0a remark";
    std::vector<unsigned char> length = bigEndian(static_cast<uint32_t>(text.size()));
    withText.insert(withText.end(), length.begin(), length.end());
    long at = static_cast<long>(withText.size());
    withText.insert(withText.end(), {'t', 'E', 'X', 't'});
    withText.insert(withText.end(), text.begin(), text.end());
    // Four bytes of room for the check sum, filled in by the next call.
    withText.insert(withText.end(), 4, 0);
    // The chunk begins at its length field, 4 bytes before the type recorded in at. Type and text
    // must already be in place because the check sum covers both.
    fixChunkCrc(withText, at - 4);
    // Continues with everything behind the 33 bytes of signature and header, so the text chunk
    // sits between the header and the image data.
    withText.insert(withText.end(), good.begin() + 33, good.end());
    BytesStream* in = BytesStream::create(withText);
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getData()[2], 3);
    image->release();
}

TEST(PngLimits, ImagesWiderOrTallerThanTheLargestTextureAreRefused) {
    struct {
        // Both sides of the limit are tried in each direction: 512 still decodes, 513 does not.
        int width, height;
        bool decodes;
    } cases[] = {{512, 1, true}, {1, 512, true}, {513, 1, false}, {1, 513, false}, {100000, 1, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PngPicture picture{c.width, c.height, PNG_COLOR_TYPE_GRAY, 8, std::vector<unsigned>(size_t(c.width) * c.height, 7), {}, {}};
        BytesStream* in = BytesStream::create(encodePng(picture));
        FZImage* image = FZImage::createFromPNG(in);
        in->release();
        EXPECT_EQ(image != nullptr, c.decodes);
        // The refused sizes give null, so only a decoded image is released.
        if (image) image->release();
    }
}

}  // namespace
