// A small RGBA picture that figures and text are painted on with anti-aliasing.
#ifndef PAGREL_TOOLS_ART_CANVAS_H
#define PAGREL_TOOLS_ART_CANVAS_H

#include <string>
#include <vector>

#include "shapes.h"

struct Colour {
    double r, g, b, a;
};

const Colour kWhite = {1, 1, 1, 1};

class Canvas {
public:
    Canvas(int width, int height);

    // Paints only inside [x0, x1) x [y0, y1) until the next call; one icon never spills into
    // the cell beside it.
    void clipTo(int x0, int y0, int x1, int y1);
    void clipToAll();

    // Coverage of each texel by the shape, from 16 x 16 samples, painted over what is there.
    void fill(const ShapeP& shape, const Colour& colour);
    // Removes what is there in proportion to the shape's coverage.
    void cut(const ShapeP& shape);

    // Coverage 0..1 given per texel of a w x h block at (x, y): painted over, or cut out.
    void fillCoverage(int x, int y, int w, int h, const std::vector<double>& coverage,
                      const Colour& colour);
    void cutCoverage(int x, int y, int w, int h, const std::vector<double>& coverage);

    // White where anything is painted, with the coverage as alpha: the atlases are tinted by
    // the program, so they hold shapes and no colour.
    bool writeWhiteOnTransparent(const std::string& path) const;
    bool writeColour(const std::string& path) const;

private:
    double coverageAt(const Shape& shape, int x, int y) const;
    bool clipped(int x, int y) const;
    void blend(int x, int y, double coverage, const Colour& colour);
    bool write(const std::string& path, bool white) const;

    int width, height;
    int clipX0, clipY0, clipX1, clipY1;
    std::vector<double> premultiplied;  // r, g, b, a per texel
};

#endif
