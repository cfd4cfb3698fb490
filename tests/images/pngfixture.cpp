#include "pngfixture.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

int channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// One row in PNG's own packing: big-endian 16-bit samples, sub-byte samples high bits first.
std::vector<unsigned char> packRow(const PngSpec& spec, int y) {
    int perRow = spec.width * channels(spec.colorType);
    std::vector<unsigned char> row((perRow * spec.bitDepth + 7) / 8, 0);
    for (int i = 0; i < perRow; ++i) {
        unsigned v = spec.samples[static_cast<size_t>(y) * perRow + i];
        if (spec.bitDepth == 16) {
            row[i * 2] = static_cast<unsigned char>(v >> 8);
            row[i * 2 + 1] = static_cast<unsigned char>(v);
        } else if (spec.bitDepth == 8) {
            row[i] = static_cast<unsigned char>(v);
        } else {
            int bit = i * spec.bitDepth;
            row[bit / 8] |= static_cast<unsigned char>(v << (8 - spec.bitDepth - bit % 8));
        }
    }
    return row;
}

}  // namespace

std::vector<unsigned char> encodePng(const PngSpec& spec) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot encode the fixture");
    }
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (unsigned c : spec.palette) {
        palette.push_back({static_cast<png_byte>(c), static_cast<png_byte>(c >> 8),
                           static_cast<png_byte>(c >> 16)});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.trnsAlpha.empty()) {
        png_set_tRNS(png, info, spec.trnsAlpha.data(), static_cast<int>(spec.trnsAlpha.size()),
                     nullptr);
    }
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < spec.height; ++y) rows.push_back(packRow(spec, y));
    for (auto& r : rows) rowPointers.push_back(r.data());
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

long findChunk(const std::vector<unsigned char>& png, const char* type) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        unsigned long len = (unsigned long)png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (memcmp(&png[at + 4], type, 4) == 0) return static_cast<long>(at);
        at += 12 + len;
    }
    return -1;
}

void fixChunkCrc(std::vector<unsigned char>& png, long chunk) {
    size_t at = static_cast<size_t>(chunk);
    unsigned long len = (unsigned long)png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    unsigned long crc = crc32(0, &png[at + 4], static_cast<uInt>(len + 4));
    for (int i = 0; i < 4; ++i) png[at + 8 + len + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}
