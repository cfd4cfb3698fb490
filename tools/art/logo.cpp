#include <cmath>

#include "art.h"
#include "lettering.h"

namespace {

const Colour kPaper = {1, 1, 1, 1};
const Colour kCover = {0.08, 0.42, 0.50, 1};     // deep teal
const Colour kPage = {1.0, 0.97, 0.91, 1};       // warm cream
const Colour kPageEdge = {0.10, 0.27, 0.33, 1};  // dark teal
const Colour kLines = {0.55, 0.68, 0.74, 1};
const Colour kRibbon = {0.89, 0.33, 0.20, 1};    // coral
const Colour kName = {0.11, 0.21, 0.34, 1};      // navy

// The top and bottom edges of the right-hand page bow upwards towards the outer edge.
double edgeLift(double t) {
    return 5 * std::sin(t * 3.14159265358979323846 * 0.9);
}

std::vector<Point> rightPage(double spine, double outer, double top, double bottom, double grow) {
    std::vector<Point> pts;
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        pts.push_back({spine + (outer - spine) * t + (i == steps ? grow : 0), top - edgeLift(t) - grow});
    }
    for (int i = steps; i >= 0; --i) {
        double t = static_cast<double>(i) / steps;
        pts.push_back({spine + (outer - spine) * t + (i == steps ? grow : 0),
                       bottom - edgeLift(t) + grow});
    }
    return pts;
}

std::vector<Point> mirrored(const std::vector<Point>& pts, double axis) {
    std::vector<Point> out;
    for (const Point& p : pts) out.push_back({2 * axis - p.x, p.y});
    return out;
}

}  // namespace

void drawLogo(Canvas& c, const ArtFonts& fonts) {
    // Opaque: the logo is drawn with blending off, so its background must be the screen's white.
    c.fill(rect(0, 0, 128, 128), kPaper);

    const double spine = 64, outer = 112, top = 26, bottom = 82;
    std::vector<Point> cover = rightPage(spine, outer + 2, top + 4, bottom + 3, 3);
    c.fill(polygon(cover), kCover);
    c.fill(polygon(mirrored(cover, spine)), kCover);
    c.fill(rect(spine - 3, top + 2, spine + 3, bottom + 6), kCover);

    std::vector<Point> right = rightPage(spine + 1, outer, top, bottom, 0);
    std::vector<Point> left = mirrored(right, spine);
    c.fill(polygon(right), kPageEdge);
    c.fill(polygon(left), kPageEdge);
    std::vector<Point> rightInner = rightPage(spine + 2, outer - 1.5, top + 1.5, bottom - 1.5, 0);
    c.fill(polygon(rightInner), kPage);
    c.fill(polygon(mirrored(rightInner, spine)), kPage);

    // Lines of text following the bow of the pages.
    for (int row = 0; row < 7; ++row) {
        double y = top + 11 + row * 6.5;
        for (int side = 0; side < 2; ++side) {
            double x0 = spine + 8, x1 = outer - 8;
            // The last line of a paragraph is short and starts at each page's left margin.
            if (row == 6 && side == 0) x1 = spine + 26;
            if (row == 6 && side == 1) x0 = outer - 26;
            std::vector<Point> stroke;
            const int steps = 12;
            for (int i = 0; i <= steps; ++i) {
                double x = x0 + (x1 - x0) * i / steps;
                double t = (x - spine) / (outer - spine);
                stroke.push_back({side ? 2 * spine - x : x, y - edgeLift(t)});
            }
            c.fill(polyline(stroke, 2, false), kLines);
        }
    }

    // A ribbon marks the reader's place, hanging from the top of the spine past the bottom.
    c.fill(polygon({{spine + 6, top - 1}, {spine + 13, top - 3}, {spine + 13, bottom + 16},
                    {spine + 9.5, bottom + 12}, {spine + 6, bottom + 16}}),
           kRibbon);

    Lettering name(fonts.bold, 25);
    const char* title = "Pagrel";
    name.paint(c, title, name.centred(title, 0, 128), 121, kName);
}
