/*
 * Paints shapes and ready-made coverage blocks onto a grid of premultiplied RGBA doubles and saves
 * the result as an 8-bit PNG. Filling turns a shape into a coverage per texel and hands it to the
 * blending step, while cutting scales the stored values down. The clip rectangle holds for
 * painting and cutting alike until it is set again, and new paint lies over old, so the order of
 * calls matters.
 */
#include "canvas.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>

#include "pngwriter.h"

namespace {
const int kSamples = 16;
}

Canvas::Canvas(int w, int h)
    : width(w), height(h), clipX0(0), clipY0(0), clipX1(w), clipY1(h),
      premultiplied(static_cast<size_t>(w) * h * 4, 0.0) {}

// Held to the picture's own edges, so a texel that passes the clip test can index the pixel array
// without another range check. A rectangle wholly outside leaves an empty clip.
void Canvas::clipTo(int x0, int y0, int x1, int y1) {
    clipX0 = std::max(0, x0);
    clipY0 = std::max(0, y0);
    clipX1 = std::min(width, x1);
    clipY1 = std::min(height, y1);
}

void Canvas::clipToAll() {
    clipTo(0, 0, width, height);
}

bool Canvas::clipped(int x, int y) const {
    return x < clipX0 || x >= clipX1 || y < clipY0 || y >= clipY1;
}

double Canvas::coverageAt(const Shape& shape, int x, int y) const {
    int hits = 0;
    for (int j = 0; j < kSamples; ++j) {
        // Samples sit at the centres of a 16 x 16 grid, never on a texel edge, so a shape edge on
        // a whole coordinate gives coverage of exactly 0 or 1. A rectangle ending at x + 0.25
        // takes 4 of 16 columns, coverage 0.25.
        double sy = y + (j + 0.5) / kSamples;
        for (int i = 0; i < kSamples; ++i) {
            if (shape.inside(x + (i + 0.5) / kSamples, sy)) ++hits;
        }
    }
    return static_cast<double>(hits) / (kSamples * kSamples);
}

void Canvas::blend(int x, int y, double coverage, const Colour& c) {
    if (clipped(x, y) || coverage <= 0) return;
    // Source-over on premultiplied values: opaque white at coverage 0.5 on an empty texel leaves
    // alpha 0.5, and a second such pass gives 0.5 + 0.5 * 0.5 = 0.75.
    double a = c.a * coverage;
    double* p = &premultiplied[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

void Canvas::fill(const ShapeP& shape, const Colour& colour) {
    Box b = shape->bounds();
    int x0 = std::max(clipX0, static_cast<int>(std::floor(b.x0)) - 1);
    int y0 = std::max(clipY0, static_cast<int>(std::floor(b.y0)) - 1);
    int x1 = std::min(clipX1, static_cast<int>(std::ceil(b.x1)) + 1);
    int y1 = std::min(clipY1, static_cast<int>(std::ceil(b.y1)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) blend(x, y, coverageAt(*shape, x, y), colour);
    }
}

void Canvas::cut(const ShapeP& shape) {
    Box b = shape->bounds();
    int x0 = std::max(clipX0, static_cast<int>(std::floor(b.x0)) - 1);
    int y0 = std::max(clipY0, static_cast<int>(std::floor(b.y0)) - 1);
    int x1 = std::min(clipX1, static_cast<int>(std::ceil(b.x1)) + 1);
    int y1 = std::min(clipY1, static_cast<int>(std::ceil(b.y1)) + 1);
    // A shape outside the clip can make x1 - x0 negative; without the max it would become an
    // enormous size.
    std::vector<double> coverage(static_cast<size_t>(std::max(0, x1 - x0)) * std::max(0, y1 - y0));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) coverage[(y - y0) * (x1 - x0) + (x - x0)] = coverageAt(*shape, x, y);
    }
    cutCoverage(x0, y0, x1 - x0, y1 - y0, coverage);
}

void Canvas::fillCoverage(int x, int y, int w, int h, const std::vector<double>& coverage,
                          const Colour& colour) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) blend(x + i, y + j, coverage[j * w + i], colour);
    }
}

void Canvas::cutCoverage(int x, int y, int w, int h, const std::vector<double>& coverage) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // This path does not go through blend, so it must test the clip itself before touching
            // the array.
            if (clipped(x + i, y + j)) continue;
            double keep = 1 - coverage[j * w + i];
            double* p = &premultiplied[(static_cast<size_t>(y + j) * width + x + i) * 4];
            for (int k = 0; k < 4; ++k) p[k] *= keep;
        }
    }
}

bool Canvas::writeWhiteOnTransparent(const std::string& path) const {
    return write(path, true);
}

bool Canvas::writeColour(const std::string& path) const {
    return write(path, false);
}

bool Canvas::write(const std::string& path, bool white) const {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const double* p = &premultiplied[i * 4];
        int alpha = static_cast<int>(std::lround(std::clamp(p[3], 0.0, 1.0) * 255));
        unsigned char* out = &pixels[i * 4];
        for (int k = 0; k < 3; ++k) {
            // Colour is divided by alpha because PNG stores it unpremultiplied; an empty texel
            // would divide by zero.
            double straight = p[3] > 0 ? p[k] / p[3] : 0;
            out[k] = white ? (alpha > 0 ? 255 : 0)
                           : static_cast<unsigned char>(std::lround(std::clamp(straight, 0.0, 1.0) * 255));
        }
        out[3] = static_cast<unsigned char>(alpha);
    }

    PngPixels picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    picture.rows = pixels.data();
    picture.stride = static_cast<size_t>(width) * 4;
    if (!writePngFile(path.c_str(), picture)) {
        perror(path.c_str());
        return false;
    }
    return true;
}
