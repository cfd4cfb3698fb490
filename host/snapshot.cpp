// Snapshots of the display as RGB PNG files. They are the stand-in's own work, outside the
// handheld's heap; a snapshot that cannot be made, for want of memory as for a missing folder,
// fails and the run goes on.
#include <new>
#include <vector>

#include "hostinternal.h"
#include "ownheap.h"
#include "pagrelhost.h"
#include "pngwriter.h"

namespace {

bool writeSnapshot(const char* path) {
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
    PngPixels picture;
    picture.width = w;
    picture.height = h;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    picture.rows = rgb.data();
    picture.stride = w * 3;
    return writePngFile(path, picture);
}

}  // namespace

bool pagrelHostSnapshot(const char* path) {
    host::OwnHeapScope own;
    try {
        return writeSnapshot(path);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
