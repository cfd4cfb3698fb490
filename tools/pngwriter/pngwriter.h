// Writing PNG files through libpng: one writer for the art generator, the stand-in's snapshots
// and the tests' pictures. Not part of the program, which only reads PNG.
#ifndef PAGREL_TOOLS_PNGWRITER_PNGWRITER_H
#define PAGREL_TOOLS_PNGWRITER_PNGWRITER_H

#include <png.h>
#include <stddef.h>

#include <vector>

// A picture to write: `height` rows, `stride` bytes apart, each packed as PNG stores it
// (16-bit samples big-endian, samples below 8 bits high bits first).
struct PngPixels {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    const unsigned char* rows = nullptr;
    size_t stride = 0;
    // For PNG_COLOR_TYPE_PALETTE: the palette and, when given, a transparency chunk.
    const png_color* palette = nullptr;
    int paletteEntries = 0;
    const png_byte* transparency = nullptr;
    int transparencyEntries = 0;
    bool interlaced = false;
};

// Writes the picture to `path`; false when the file cannot be made or libpng refuses the
// picture (libpng says why on standard error).
bool writePngFile(const char* path, const PngPixels& pixels);

// Encodes the picture into `out`, replacing what it held; false as above.
bool writePngBytes(const PngPixels& pixels, std::vector<unsigned char>& out);

#endif
