/*
 * Encodes a PngPixels picture through libpng and sends the bytes to a file or a vector. Both
 * public functions call encode with a sink pointer and a matching write callback, which libpng
 * invokes as output is produced. The callback recovers the sink with png_get_io_ptr, so pointer
 * and callback must agree on its type.
 */
#include "pngwriter.h"

#include <stdio.h>

namespace {

struct FileSink {
    FILE* file;
    bool failed;
};

void writeToFile(png_structp png, png_bytep data, png_size_t length) {
    FileSink* sink = static_cast<FileSink*>(png_get_io_ptr(png));
    // A short write is only recorded; encoding runs on, and writePngFile checks the flag
    // afterwards.
    if (fwrite(data, 1, length, sink->file) != length) sink->failed = true;
}

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passing null instead would select libpng's default flush, which treats the sink pointer as a
// FILE*.
void flushNothing(png_structp) {}

bool encode(const PngPixels& pixels, void* sink, png_rw_ptr write) {
    // Built before setjmp, so the vector is still destroyed normally when a libpng error jumps
    // back. A negative height gives no rows, and png_set_IHDR then rejects the size.
    std::vector<png_bytep> rows(static_cast<size_t>(pixels.height > 0 ? pixels.height : 0));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(pixels.rows + y * pixels.stride);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write, flushNothing);
    png_set_IHDR(png, info, pixels.width, pixels.height, pixels.bitDepth, pixels.colorType,
                 pixels.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (pixels.paletteEntries > 0) png_set_PLTE(png, info, pixels.palette, pixels.paletteEntries);
    if (pixels.transparencyEntries > 0) {
        png_set_tRNS(png, info, pixels.transparency, pixels.transparencyEntries, nullptr);
    }
    png_write_info(png, info);
    // Interlaced pictures are written pass by pass from the same rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePngFile(const char* path, const PngPixels& pixels) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    FileSink sink = {f, false};
    bool encoded = encode(pixels, &sink, writeToFile);
    // Closing flushes buffered bytes, so a write error may first appear here.
    bool closed = fclose(f) == 0;
    return encoded && !sink.failed && closed;
}

bool writePngBytes(const PngPixels& pixels, std::vector<unsigned char>& out) {
    // After a failure, out may hold a partial PNG.
    out.clear();
    return encode(pixels, &out, appendToVector);
}
