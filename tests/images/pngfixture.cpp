/*
 * Turns a picture given as plain sample values into PNG bytes, and offers the means to damage
 * those bytes in a controlled way. Encoding packs the samples row by row and passes the rows and
 * palette on to writePngBytes. To alter a chunk, a test finds its offset, edits the data and then
 * has the check sum recomputed.
 */
#include "pngfixture.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

#include "pngwriter.h"

namespace {

int channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        // Grey and palette pictures have a single sample per pixel.
        default:
            return 1;
    }
}

// One row in PNG's own packing: big-endian 16-bit samples, sub-byte samples high bits first.
std::vector<unsigned char> packRow(const PngPicture& picture, int y) {
    int perRow = picture.width * channels(picture.colorType);
    // Rounds up to whole bytes: nine 1-bit samples take (9 + 7) / 8 = 2.
    std::vector<unsigned char> row((perRow * picture.bitDepth + 7) / 8, 0);
    for (int i = 0; i < perRow; ++i) {
        unsigned v = picture.samples[static_cast<size_t>(y) * perRow + i];
        if (picture.bitDepth == 16) {
            row[i * 2] = static_cast<unsigned char>(v >> 8);
            row[i * 2 + 1] = static_cast<unsigned char>(v);
        } else if (picture.bitDepth == 8) {
            row[i] = static_cast<unsigned char>(v);
        } else {
            int bit = i * picture.bitDepth;
            // The 4-bit samples 1, 9, 15 give 0x19, 0xF0. Samples are merged with OR, so each must
            // fit the bit depth.
            row[bit / 8] |= static_cast<unsigned char>(v << (8 - picture.bitDepth - bit % 8));
        }
    }
    return row;
}

}  // namespace

std::vector<unsigned char> encodePng(const PngPicture& picture) {
    std::vector<unsigned char> packed;
    size_t stride = 0;
    for (int y = 0; y < picture.height; ++y) {
        std::vector<unsigned char> row = packRow(picture, y);
        stride = row.size();
        packed.insert(packed.end(), row.begin(), row.end());
    }
    std::vector<png_color> palette;
    for (unsigned c : picture.palette) {
        palette.push_back({static_cast<png_byte>(c), static_cast<png_byte>(c >> 8),
                           static_cast<png_byte>(c >> 16)});
    }
    PngPixels pixels;
    pixels.width = picture.width;
    pixels.height = picture.height;
    pixels.colorType = picture.colorType;
    pixels.bitDepth = picture.bitDepth;
    // Only pointers are handed over; the vectors behind them stay alive until the writer has
    // returned.
    pixels.rows = packed.data();
    pixels.stride = stride;
    pixels.palette = palette.data();
    pixels.paletteEntries = static_cast<int>(palette.size());
    pixels.transparency = picture.trnsAlpha.data();
    pixels.transparencyEntries = static_cast<int>(picture.trnsAlpha.size());
    pixels.interlaced = picture.interlaced;
    std::vector<unsigned char> out;
    // Throws, so a picture that cannot be encoded is not mistaken for an empty input.
    if (!writePngBytes(pixels, out)) throw std::runtime_error("cannot encode the fixture");
    return out;
}

// Returns the offset of the chunk's length field, or -1 if the type is not found.
long findChunk(const std::vector<unsigned char>& png, const char* type) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        unsigned long len = (unsigned long)png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (memcmp(&png[at + 4], type, 4) == 0) return static_cast<long>(at);
        // Length, type and check sum take 12 bytes around the data.
        at += 12 + len;
    }
    return -1;
}

void fixChunkCrc(std::vector<unsigned char>& png, long chunk) {
    size_t at = static_cast<size_t>(chunk);
    unsigned long len = (unsigned long)png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    // Covers type and data but not the length, which must already be correct because it decides
    // where the sum is stored.
    unsigned long crc = crc32(0, &png[at + 4], static_cast<uInt>(len + 4));
    for (int i = 0; i < 4; ++i) png[at + 8 + len + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}
