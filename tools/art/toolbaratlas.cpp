#include <cmath>

#include "art.h"
#include "lettering.h"

namespace {

const double kEdge = 1.5;  // page outlines
const double kPi = 3.14159265358979323846;

// A page with its top-right corner folded, inside [x0, x1) x [y0, y1).
std::vector<Point> pageOutline(double x0, double y0, double x1, double y1, double ear) {
    return {{x0, y0}, {x1 - ear, y0}, {x1, y0 + ear}, {x1, y1}, {x0, y1}};
}

ShapeP page(double x0, double y0, double x1, double y1, double ear = 5) {
    // The fold's triangle lies inside the page and shares its slanted side, so the two bands
    // coincide there and the diagonal is no thicker than the other edges.
    return unite({outline(pageOutline(x0, y0, x1, y1, ear), kEdge),
                  outline({{x1 - ear, y0}, {x1, y0 + ear}, {x1 - ear, y0 + ear}}, kEdge)});
}

// The standard page of an 18 x 26 cell whose top-left texel is (x, y).
ShapeP cellPage(int x, int y) {
    return page(x + 1, y + 1, x + 17, y + 25);
}

ShapeP textLines(double x0, double x1, double y0, int count, double pitch) {
    std::vector<ShapeP> lines;
    for (int i = 0; i < count; ++i) lines.push_back(rect(x0, y0 + i * pitch, x1, y0 + i * pitch + 1));
    return unite(lines);
}

ShapeP ribbon(double x0, double top, double x1, double bottom) {
    double mid = (x0 + x1) / 2;
    // The notch makes this figure concave, which polygon can fill; outline takes convex points
    // only.
    return polygon({{x0, top}, {x1, top}, {x1, bottom}, {mid, bottom - 2.5}, {x0, bottom}});
}

void bookmarkPage(Canvas& c, int x, int y) {
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    c.fill(ribbon(x + 5, y + 1, x + 10, y + 14), kWhite);
}

void addBookmark(Canvas& c) {
    bookmarkPage(c, 19, 0);
    // bookmarkPage left the clip 18 texels wide. The plus reaches x = 40, so this cell is 22 wide.
    c.clipTo(19, 0, 41, 26);
    // The plus stands on the page's corner with a clear gap around it.
    c.cut(unite({rect(29, 17, 41, 23), rect(32, 14, 38, 26)}));
    c.fill(unite({rect(30, 19, 40, 21), rect(34, 15, 36, 25)}), kWhite);
}

void tornPage(Canvas& c) {
    const int x = 57, y = 0;
    c.clipTo(x, y, x + 18, y + 26);
    // These are stroke centres: half of kEdge, 0.75, lies on each side, so the upper half's outer
    // edges fall on x + 1 and x + 17, as on the other pages. The tear's y values are absolute and
    // fit because y is 0.
    double l = x + 1.75, r = x + 16.25;
    // The tear, right to left; the lower half hangs below it, shifted down and right.
    std::vector<Point> tear = {{r, 10}, {r - 3, 12.5}, {r - 6, 10}, {r - 9, 12.5}, {r - 12, 10}, {l, 12}};
    std::vector<Point> upper = {{l, y + 1.75}, {r - 5, y + 1.75}, {r, y + 6.75}};
    upper.insert(upper.end(), tear.begin(), tear.end());
    upper.push_back({l, y + 1.75});
    std::vector<Point> lower;
    // The tear is walked backwards, left to right, so that the path can go on down the right side
    // and back along the bottom without crossing itself.
    for (auto it = tear.rbegin(); it != tear.rend(); ++it) lower.push_back({it->x + 0.5, it->y + 4});
    lower.push_back({r + 0.5, y + 24.25});
    lower.push_back({l + 0.5, y + 24.25});
    lower.push_back(lower.front());
    c.fill(unite({polyline(upper, kEdge, false), polyline(lower, kEdge, false)}), kWhite);
}

void pageWithGlyph(Canvas& c, const ArtFonts& fonts, int x, int y, const char* glyph) {
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    Lettering big(fonts.bold, 12);
    big.paint(c, glyph, big.centred(glyph, x + 1, x + 17), y + 19, kWhite);
}

// Two triangles pointing right, tip to base, or mirrored to point left.
void pageWithDoubleTriangles(Canvas& c, int x, int y, bool right) {
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    double cy = y + 15;
    ShapeP pair = unite({polygon({{x + 4.0, cy - 4.5}, {x + 8.5, cy}, {x + 4.0, cy + 4.5}}),
                         polygon({{x + 8.5, cy - 4.5}, {x + 13.0, cy}, {x + 8.5, cy + 4.5}})});
    c.fill(right ? pair : mirrorX(pair, x + 9), kWhite);
}

void stackedPages(Canvas& c) {
    const int x = 19, y = 53;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(page(x + 5, y + 1, x + 17, y + 20, 4), kWhite);
    // Clears the back page where the front one goes, and one texel more on the right: the front
    // page ends at x + 13, the cut at x + 14.
    c.cut(rect(x + 1, y + 5, x + 14, y + 25));
    c.fill(unite({outline({{x + 1.0, y + 5.0}, {x + 13.0, y + 5.0}, {x + 13.0, y + 25.0},
                           {x + 1.0, y + 25.0}},
                          kEdge),
                  textLines(x + 4, x + 10, y + 9, 5, 3)}),
           kWhite);
}

ShapeP lens(int x, int y) {
    double cx = x + 7.5, cy = y + 11.5;
    // The handle starts about 6.5 from the centre, outside the rim's 6, but its round end of
    // radius 1.5 reaches back into the ring and joins them.
    return unite({ring(cx, cy, 6, 4.25), line(cx + 4.6, cy + 4.6, x + 15.5, y + 20.5, 3)});
}

void magnifier(Canvas& c, int x, int y, int sign) {
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(lens(x, y), kWhite);
    // The lens is centred on a half texel, so one-texel bars cover whole texels: 11 to 12 around
    // 11.5. Zero leaves the lens empty; a negative sign gets this bar alone.
    if (sign != 0) c.fill(rect(x + 5, y + 11, x + 10, y + 12), kWhite);
    if (sign > 0) c.fill(rect(x + 7, y + 9, x + 8, y + 14), kWhite);
}

ShapeP doubleArrow(double x0, double y0, double x1, double y1) {
    // Along the line from (x0, y0) to (x1, y1), heads at both ends.
    double dx = x1 - x0, dy = y1 - y0;
    // The end points must differ, as len is a divisor. With heads of 4, they must be more than 8
    // apart for a shaft to remain.
    double len = std::sqrt(dx * dx + dy * dy);
    double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    const double head = 4, spread = 3.5, shaft = 2;
    auto headAt = [&](double px, double py, double dirx, double diry) {
        return polygon({{px, py},
                        {px - dirx * head + nx * spread, py - diry * head + ny * spread},
                        {px - dirx * head - nx * spread, py - diry * head - ny * spread}});
    };
    // The shaft stops at the heads' bases, so its blunt ends don't show beside the tips. For
    // fitWidth, tips at x + 3.5 and x + 14.5 leave a shaft from x + 7.5 to x + 10.5.
    return unite({buttLine(x0 + ux * head, y0 + uy * head, x1 - ux * head, y1 - uy * head, shaft),
                  headAt(x1, y1, ux, uy), headAt(x0, y0, -ux, -uy)});
}

void fitWidth(Canvas& c) {
    const int x = 95, y = 53;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    c.fill(doubleArrow(x + 3.5, y + 15, x + 14.5, y + 15), kWhite);
}

void fitHeight(Canvas& c) {
    const int x = 0, y = 78;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    c.fill(doubleArrow(x + 9, y + 8, x + 9, y + 22), kWhite);
}

// A page listing entries at two indents, as a table of contents does.
void contentsPage(Canvas& c) {
    const int x = 95, y = 0;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    std::vector<ShapeP> rows;
    for (int i = 0; i < 5; ++i) {
        double indent = (i == 0 || i == 3) ? 0 : 3;
        rows.push_back(rect(x + 4 + indent, y + 8 + 3 * i, x + 13, y + 9 + 3 * i));
    }
    c.fill(unite(rows), kWhite);
}

// Lines of text reaching both sides of the page, with the arrows of "Fit width" over them.
void fitTextWidth(Canvas& c) {
    const int x = 76, y = 79;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(cellPage(x, y), kWhite);
    // The arrowheads span y + 12 to y + 19. The upper lines end at y + 11 and the lower ones start
    // at y + 20, which leaves one texel clear on both sides.
    c.fill(unite({textLines(x + 3, x + 15, y + 7, 2, 3), textLines(x + 3, x + 15, y + 20, 2, 2)}), kWhite);
    c.fill(doubleArrow(x + 3.5, y + 15.5, x + 14.5, y + 15.5), kWhite);
}

// A page of long lines and, beside it, the same text in short lines: its text reflowed.
void reflowText(Canvas& c) {
    const int x = 95, y = 79;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(unite({page(x + 1, y + 1, x + 11, y + 17, 3), textLines(x + 3, x + 9, y + 6, 3, 3)}), kWhite);
    c.cut(rect(x + 8, y + 11, x + 18, y + 26));
    c.fill(unite({outline({{x + 9.0, y + 12.0}, {x + 17.0, y + 12.0}, {x + 17.0, y + 25.0}, {x + 9.0, y + 25.0}},
                          kEdge),
                  textLines(x + 11, x + 15, y + 15, 3, 3)}),
           kWhite);
}

// A lined page with the magnifying glass over its lower right: finding words on it.
void findOnPage(Canvas& c) {
    const int x = 38, y = 26;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(unite({page(x + 1, y + 1, x + 13, y + 19, 4), textLines(x + 3.5, x + 10.5, y + 6, 4, 3)}), kWhite);
    const double cx = x + 10.5, cy = y + 17;
    c.cut(ring(cx, cy, 6.5, 0));
    c.fill(unite({ring(cx, cy, 4.75, 3.25), line(cx + 3.5, cy + 3.5, x + 17, y + 25, 2.5)}), kWhite);
}

// Rows of a list, the middle one in a box: the hits found.
void searchResults(Canvas& c) {
    const int x = 57, y = 26;
    c.clipTo(x, y, x + 18, y + 26);
    c.fill(unite({rect(x + 2, y + 5, x + 16, y + 6), rect(x + 2, y + 9, x + 12, y + 10),
                  outline({{x + 1.0, y + 12.5}, {x + 17.0, y + 12.5}, {x + 17.0, y + 17.5}, {x + 1.0, y + 17.5}}, kEdge),
                  rect(x + 4, y + 14.5, x + 14, y + 15.5), rect(x + 2, y + 20, x + 15, y + 21)}),
           kWhite);
}

// Two links of a chain, slanting up to the right, the second through the first: link mode.
ShapeP chainLink(double cx, double cy, double halfLength, double radius) {
    // Along the slant (45 degrees up to the right), a half circle round each end.
    const double dx = std::cos(kPi / 4), dy = -std::sin(kPi / 4);
    std::vector<Point> points;
    for (int end = 0; end < 2; ++end) {
        const double sign = end == 0 ? 1 : -1;
        const double ex = cx + sign * dx * halfLength, ey = cy + sign * dy * halfLength;
        const double base = std::atan2(dy, dx) + (end == 0 ? -kPi / 2 : kPi / 2);
        for (int i = 0; i <= 12; ++i) {
            const double a = base + kPi * i / 12;
            points.push_back({ex + radius * std::cos(a), ey + radius * std::sin(a)});
        }
    }
    return polyline(points, 2, true);
}

void chainLinks(Canvas& c) {
    const int x = 0, y = 104;
    c.clipTo(x, y, x + 18, y + 24);
    c.fill(chainLink(x + 6, y + 15, 2.5, 3), kWhite);
    // The second link passes over the first on one side and under it on the other.
    c.cut(line(x + 8.5, y + 12.5, x + 12, y + 9, 4));
    c.fill(chainLink(x + 12, y + 9, 2.5, 3), kWhite);
    c.cut(line(x + 6.8, y + 10.2, x + 8.2, y + 11.6, 3.5));
    c.fill(line(x + 6.2, y + 9.6, x + 8.8, y + 12.2, 2), kWhite);
}

void rotationTab(Canvas& c) {
    const int x = 19, y = 79;
    c.clipTo(x, y, x + 19, y + 26);
    c.fill(unite({page(x + 1, y + 1, x + 13, y + 25, 4), textLines(x + 3.5, x + 9.5, y + 7, 5, 3)}),
           kWhite);
    // The small page lies on its side, over the big page's corner.
    c.cut(rect(x + 8, y + 14, x + 19, y + 26));
    c.fill(outline({{x + 9.0, y + 15.0}, {x + 19.0, y + 15.0}, {x + 19.0, y + 23.0}, {x + 9.0, y + 23.0}},
                   kEdge),
           kWhite);
}

ShapeP clockwiseArrow(double cx, double cy) {
    // Angles grow clockwise, so 150 to 30 runs over the left side, the top and the right side: 240
    // degrees, open at the bottom.
    const double r = 5.5, from = 150, to = 30;
    ShapeP bend = arc(cx, cy, r, 2, from, to);
    double a = to * kPi / 180;
    double ex = cx + r * std::cos(a), ey = cy + r * std::sin(a);
    double tx = -std::sin(a), ty = std::cos(a);  // direction of travel, clockwise on screen
    double nx = std::cos(a), ny = std::sin(a);
    // The tip lies 4 ahead of the bend's end and the base 0.5 behind it, so the head overlaps the
    // bend's cut end and leaves no seam.
    ShapeP head = polygon({{ex + tx * 4, ey + ty * 4},
                           {ex + nx * 3.5 - tx * 0.5, ey + ny * 3.5 - ty * 0.5},
                           {ex - nx * 3.5 - tx * 0.5, ey - ny * 3.5 - ty * 0.5}});
    return unite({bend, head});
}

void rotateArrows(Canvas& c) {
    c.clipTo(39, 79, 56, 105);
    c.fill(clockwiseArrow(47.5, 91), kWhite);
    c.clipTo(57, 79, 74, 105);
    c.fill(mirrorX(clockwiseArrow(65.5, 91), 65.5), kWhite);
}

}  // namespace

void drawToolbarAtlas(Canvas& c, const ArtFonts& fonts) {
    bookmarkPage(c, 0, 0);
    addBookmark(c);
    tornPage(c);
    pageWithGlyph(c, fonts, 76, 0, "#");
    contentsPage(c);
    pageWithGlyph(c, fonts, 0, 26, "1");
    pageWithGlyph(c, fonts, 19, 26, "N");
    pageWithDoubleTriangles(c, 76, 26, true);
    pageWithDoubleTriangles(c, 95, 26, false);
    stackedPages(c);
    magnifier(c, 38, 53, 0);
    magnifier(c, 57, 53, 1);
    magnifier(c, 76, 53, -1);
    fitWidth(c);
    fitHeight(c);
    fitTextWidth(c);
    reflowText(c);
    findOnPage(c);
    searchResults(c);
    chainLinks(c);
    rotationTab(c);
    rotateArrows(c);
    c.clipToAll();
}
