// PNG decoding into FZImage, through libpng with a read callback over FZInputStream.
#include <limits.h>
#include <png.h>
#include <string.h>

#include "fzimage.h"
#include "fzinstream.h"

namespace {

// Limits on what a PNG may make libpng allocate. Images become textures of at most 512 x 512
// pixels, so nothing larger is ever needed. Of the chunks only the palette (768 bytes) and the
// transparency chunk (256) are used; 64 KiB for one chunk is far more than either needs. libpng
// only warns about a chunk over that size and then allocates what it declares anyway, so every
// ancillary chunk but the transparency chunk is skipped unread as well: a text chunk declaring
// 2 GB in a 42-byte file then costs nothing.
const png_uint_32 kMaxImageSide = 512;
const png_alloc_size_t kMaxChunkBytes = 64 * 1024;
const png_uint_32 kMaxAncillaryChunks = 64;

// The stream the read callback takes its bytes from while one decode runs.
FZInputStream* inStream = nullptr;

void fz_png_read(png_structp png, png_bytep data, png_size_t length) {
    // A short read must end the decode: libpng would otherwise go on with stale bytes.
    if (!inStream || length > static_cast<png_size_t>(INT_MAX) ||
        inStream->getBlock(reinterpret_cast<char*>(data), static_cast<int>(length)) !=
            static_cast<int>(length)) {
        png_error(png, "unexpected end of image data");
    }
}

bool formatForColorType(int colorType, FZImage::Format& format) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            format = FZImage::indexed8;
            return true;
        case PNG_COLOR_TYPE_RGB:
            format = FZImage::rgb24;
            return true;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = FZImage::greyAlpha16;
            return true;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = FZImage::rgba32;
            return true;
        default:
            return false;
    }
}

// Copies what png_read_png decoded. Nothing here can raise a libpng error, so no allocation made
// here is ever skipped by a longjmp.
FZImage* imageFromDecoded(png_structp png, png_infop info) {
    FZImage::Format format;
    int colorType = png_get_color_type(png, info);
    if (!formatForColorType(colorType, format)) return nullptr;

    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &palette, &paletteSize);
    if (!palette) paletteSize = 0;

    unsigned width = png_get_image_width(png, info);
    unsigned height = png_get_image_height(png, info);
    FZImage* image = FZImage::createEmpty(width, height, paletteSize, format);
    if (!image) return nullptr;

    if (paletteSize > 0) {
        png_bytep transAlpha = nullptr;
        int transCount = 0;
        if (!png_get_tRNS(png, info, &transAlpha, &transCount, nullptr)) transCount = 0;
        unsigned int* clut = image->getCLUT();
        for (int i = 0; i < paletteSize; ++i) {
            unsigned int alpha = transAlpha && i < transCount ? transAlpha[i] : 0xFF;
            clut[i] = palette[i].red | palette[i].green << 8 | palette[i].blue << 16 | alpha << 24;
        }
    }

    png_bytepp rows = png_get_rows(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    size_t imageRowBytes = static_cast<size_t>(width) * image->getBytesPerPixel();
    size_t copied = rowBytes < imageRowBytes ? rowBytes : imageRowBytes;
    unsigned char* out = image->getData();
    for (unsigned y = 0; rows && y < height; ++y) {
        memcpy(out, rows[y], copied);
        out += imageRowBytes;
    }
    return image;
}

}  // namespace

FZImage* FZImage::createFromPNG(FZInputStream* in) {
    unsigned char signature[8];
    if (!in || in->getBlock(reinterpret_cast<char*>(signature), 8) != 8) return nullptr;
    if (png_sig_cmp(signature, 0, 8) != 0) return nullptr;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }

    inStream = in;
    // A corrupt image lands here. Until png_read_png returns, everything allocated belongs to
    // libpng's structures, which the destroy call frees.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        inStream = nullptr;
        return nullptr;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, nullptr, fz_png_read);
    png_set_sig_bytes(png, 8);
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_SWAP_ENDIAN,
                 nullptr);

    FZImage* image = imageFromDecoded(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    inStream = nullptr;
    return image;
}
