/*
 * Answers two questions about a figure: whether a point lies inside it, and which box encloses it.
 * Basic figures compute this from their own geometry, while unions, differences and moved shapes
 * pass the question on to the shapes they hold, so figures nest freely. Callers build them through
 * the functions at the end and get shared pointers. A box may be larger than its figure but must
 * not be smaller, since painting looks only around the box.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

Box grow(Box b, double d) {
    return {b.x0 - d, b.y0 - d, b.x1 + d, b.y1 + d};
}

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    // Clamping keeps the nearest point on the segment, so distances beyond an end are measured to
    // that end, which gives round caps. A segment of no length acts as a single point.
    t = std::clamp(t, 0.0, 1.0);
    double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

class Disc : public Shape {
public:
    Disc(double cx, double cy, double r) : cx(cx), cy(cy), r(r) {}
    bool inside(double x, double y) const override {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
    }
    Box bounds() const override { return {cx - r, cy - r, cx + r, cy + r}; }

private:
    double cx, cy, r;
};

class Rect : public Shape {
public:
    Rect(double x0, double y0, double x1, double y1, double radius)
        : box{x0, y0, x1, y1}, radius(radius) {}
    bool inside(double x, double y) const override {
        // Left and top edges belong to the rectangle, right and bottom ones do not, so rectangles
        // that share an edge never both claim a point.
        if (x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1) return false;
        if (radius <= 0) return true;
        // Finds the nearest point of the box shrunk by the radius; only in a corner do both
        // coordinates differ. For a box 0..10 with radius 3, (1, 1) maps to (3, 3) at squared
        // distance 8, inside 9, while (0.5, 0.5) gives 12.5 and is out. The radius may be at most
        // half the shorter side, because clamp needs ordered limits.
        double nx = std::clamp(x, box.x0 + radius, box.x1 - radius);
        double ny = std::clamp(y, box.y0 + radius, box.y1 - radius);
        return (x - nx) * (x - nx) + (y - ny) * (y - ny) < radius * radius;
    }
    Box bounds() const override { return box; }

private:
    Box box;
    double radius;
};

class Line : public Shape {
public:
    Line(double x0, double y0, double x1, double y1, double width, bool round)
        : x0(x0), y0(y0), x1(x1), y1(y1), half(width / 2), round(round) {}
    bool inside(double x, double y) const override {
        if (round) return segmentDistance(x, y, x0, y0, x1, y1) < half;
        double dx = x1 - x0, dy = y1 - y0;
        double len = std::sqrt(dx * dx + dy * dy);
        if (len == 0) return false;
        // Projections on the line's direction and its normal, both in canvas units: the first cuts
        // the ends off square, the second limits the width.
        double along = ((x - x0) * dx + (y - y0) * dy) / len;
        double across = ((x - x0) * dy - (y - y0) * dx) / len;
        return along >= 0 && along < len && std::fabs(across) < half;
    }
    Box bounds() const override {
        return grow({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, half);
    }

private:
    double x0, y0, x1, y1, half;
    bool round;
};

class Polygon : public Shape {
public:
    explicit Polygon(const std::vector<Point>& p) : pts(p) {}
    bool inside(double x, double y) const override {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Point& a = pts[i];
            const Point& b = pts[j];
            // Even-odd rule: each edge crossed to the right of the point flips the answer, so an
            // area enclosed twice counts as outside. The first test skips horizontal edges, which
            // keeps the division from meeting zero, and counts a corner shared by two edges
            // consistently.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    }
    Box bounds() const override {
        // Starts inside out so that any point replaces it; with no points it stays that way and
        // nothing is painted.
        Box b{1e9, 1e9, -1e9, -1e9};
        for (const Point& p : pts) {
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
        return b;
    }

private:
    std::vector<Point> pts;
};

class Arc : public Shape {
public:
    Arc(double cx, double cy, double r, double w, double from, double to)
        : cx(cx), cy(cy), r(r), half(w / 2), from(from), to(to) {}
    bool inside(double x, double y) const override {
        double dx = x - cx, dy = y - cy;
        double d = std::sqrt(dx * dx + dy * dy);
        if (std::fabs(d - r) >= half) return false;
        double a = std::atan2(dy, dx) * 180 / kPi;
        // Both angles are taken from the start and wrapped into 0..360, so an arc may pass through
        // zero. From 270 to 90 the span is 540 mod 360 = 180: a point at 0 degrees gives 90 and is
        // in, one at 180 gives 270 and is out. Ends 360 apart give a span of 0; ring makes the
        // full circle.
        double span = std::fmod(to - from + 720, 360);
        double rel = std::fmod(a - from + 720, 360);
        return rel <= span;
    }
    // The box of the whole circle, whatever the angles.
    Box bounds() const override { return grow({cx, cy, cx, cy}, r + half); }

private:
    double cx, cy, r, half, from, to;
};

class Union : public Shape {
public:
    explicit Union(const std::vector<ShapeP>& p) : parts(p) {}
    bool inside(double x, double y) const override {
        for (const ShapeP& s : parts) {
            if (s->inside(x, y)) return true;
        }
        return false;
    }
    Box bounds() const override {
        Box b{1e9, 1e9, -1e9, -1e9};
        for (const ShapeP& s : parts) {
            Box o = s->bounds();
            b = {std::min(b.x0, o.x0), std::min(b.y0, o.y0), std::max(b.x1, o.x1),
                 std::max(b.y1, o.y1)};
        }
        return b;
    }

private:
    std::vector<ShapeP> parts;
};

class Difference : public Shape {
public:
    Difference(ShapeP a, ShapeP b) : a(a), b(b) {}
    bool inside(double x, double y) const override { return a->inside(x, y) && !b->inside(x, y); }
    // Cutting can only shrink the first shape, so its box still encloses the result.
    Box bounds() const override { return a->bounds(); }

private:
    ShapeP a, b;
};

class Moved : public Shape {
public:
    Moved(ShapeP s, double dx, double dy, double mirrorAxis, bool mirror)
        : s(s), dx(dx), dy(dy), axis(mirrorAxis), mirror(mirror) {}
    bool inside(double x, double y) const override {
        // The query point is carried back to the shape's own place, undoing the mirroring before
        // the shift. Seen forwards, the shape is shifted first and then mirrored, the order bounds
        // must follow as well.
        if (mirror) x = 2 * axis - x;
        return s->inside(x - dx, y - dy);
    }
    Box bounds() const override {
        Box b = s->bounds();
        b = {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
        // Mirroring swaps the sides: with axis 64, a box from 70 to 80 becomes 48 to 58.
        if (mirror) b = {2 * axis - b.x1, b.y0, 2 * axis - b.x0, b.y1};
        return b;
    }

private:
    ShapeP s;
    double dx, dy, axis;
    bool mirror;
};

}  // namespace

ShapeP disc(double cx, double cy, double r) {
    return std::make_shared<Disc>(cx, cy, r);
}

ShapeP ring(double cx, double cy, double outer, double inner) {
    return subtract(disc(cx, cy, outer), disc(cx, cy, inner));
}

ShapeP rect(double x0, double y0, double x1, double y1) {
    return std::make_shared<Rect>(x0, y0, x1, y1, 0);
}

ShapeP roundRect(double x0, double y0, double x1, double y1, double radius) {
    return std::make_shared<Rect>(x0, y0, x1, y1, radius);
}

ShapeP line(double x0, double y0, double x1, double y1, double width) {
    return std::make_shared<Line>(x0, y0, x1, y1, width, true);
}

ShapeP buttLine(double x0, double y0, double x1, double y1, double width) {
    return std::make_shared<Line>(x0, y0, x1, y1, width, false);
}

ShapeP polygon(const std::vector<Point>& points) {
    return std::make_shared<Polygon>(points);
}

ShapeP polyline(const std::vector<Point>& points, double width, bool closed) {
    // Round ends overlap at the joints and fill the corners. As one union, the overlap is painted
    // once, so a translucent colour does not darken there.
    std::vector<ShapeP> parts;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        parts.push_back(line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, width));
    }
    if (closed && points.size() > 2) {
        parts.push_back(
            line(points.back().x, points.back().y, points[0].x, points[0].y, width));
    }
    return unite(parts);
}

// Moves every edge inwards by d and places the new corners where neighbouring moved edges meet.
// Neighbouring points, the last and first included, must differ, since each edge's length is a
// divisor.
std::vector<Point> inset(const std::vector<Point>& pts, double d) {
    size_t n = pts.size();
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // The sign of the doubled area tells which way the points run, and so which normal points
    // inwards; either direction works.
    double side = area > 0 ? 1 : -1;
    // Each edge as a point on its moved line and a direction.
    std::vector<Point> origin(n), dir(n);
    for (size_t i = 0; i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y;
        double len = std::sqrt(dx * dx + dy * dy);
        double nx = -dy / len * side, ny = dx / len * side;
        origin[i] = {a.x + nx * d, a.y + ny * d};
        dir[i] = {dx, dy};
    }
    std::vector<Point> out(n);
    for (size_t i = 0; i < n; ++i) {
        size_t prev = (i + n - 1) % n;
        const Point &p = origin[prev], &r = dir[prev], &q = origin[i], &s = dir[i];
        double cross = r.x * s.y - r.y * s.x;
        // Solves for the crossing along the previous edge. A square 0..10 with d = 2 has its first
        // corner on a line from (2, 10) going (0, -10), met at t = 0.8, giving (2, 2). Parallel
        // neighbours have no single crossing, so t = 1 takes the previous edge's moved end.
        double t = cross != 0 ? ((q.x - p.x) * s.y - (q.y - p.y) * s.x) / cross : 1;
        out[i] = {p.x + t * r.x, p.y + t * r.y};
    }
    return out;
}

ShapeP outline(const std::vector<Point>& points, double width) {
    // The band lies wholly within the given points, so the outer size stays as drawn whatever the
    // width.
    return subtract(polygon(points), polygon(inset(points, width)));
}

ShapeP arc(double cx, double cy, double radius, double width, double fromDeg, double toDeg) {
    return std::make_shared<Arc>(cx, cy, radius, width, fromDeg, toDeg);
}

ShapeP unite(const std::vector<ShapeP>& parts) {
    return std::make_shared<Union>(parts);
}

ShapeP subtract(ShapeP from, ShapeP cut) {
    return std::make_shared<Difference>(from, cut);
}

ShapeP translate(ShapeP shape, double dx, double dy) {
    return std::make_shared<Moved>(shape, dx, dy, 0, false);
}

ShapeP mirrorX(ShapeP shape, double axis) {
    return std::make_shared<Moved>(shape, 0, 0, axis, true);
}
