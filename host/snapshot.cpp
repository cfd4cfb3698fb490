// Snapshots of the display as RGB PNG files.
#include <png.h>
#include <stdio.h>

#include <vector>

#include "hostinternal.h"
#include "pagrelhost.h"

bool pagrelHostSnapshot(const char* path) {
    const int w = host::kScreenWidth, h = host::kScreenHeight;
    int stride = 0;
    const uint32_t* frame = host::displayedFrame(&stride);
    std::vector<unsigned char> rgb(w * h * 3, 0);
    if (frame) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p = frame[y * stride + x];
                unsigned char* o = &rgb[(y * w + x) * 3];
                o[0] = p & 0xff;
                o[1] = (p >> 8) & 0xff;
                o[2] = (p >> 16) & 0xff;
            }
        }
    }
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgb[y * w * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}
