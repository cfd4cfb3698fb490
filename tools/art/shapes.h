// Plane figures for the art generator: each answers whether a point lies inside it, so that the
// canvas can measure coverage by sampling. Coordinates are texels: texel (i, j) is the square
// [i, i+1) x [j, j+1), its centre (i + 0.5, j + 0.5).
#ifndef PAGREL_TOOLS_ART_SHAPES_H
#define PAGREL_TOOLS_ART_SHAPES_H

#include <memory>
#include <vector>

struct Point {
    double x;
    double y;
};

struct Box {
    double x0, y0, x1, y1;
};

class Shape {
public:
    virtual ~Shape() {}
    virtual bool inside(double x, double y) const = 0;
    virtual Box bounds() const = 0;
};

using ShapeP = std::shared_ptr<const Shape>;

ShapeP disc(double cx, double cy, double r);
ShapeP ring(double cx, double cy, double outer, double inner);
// Axis-aligned rectangle [x0, x1) x [y0, y1).
ShapeP rect(double x0, double y0, double x1, double y1);
ShapeP roundRect(double x0, double y0, double x1, double y1, double radius);
// A stroke of the given width along a segment, with round ends.
ShapeP line(double x0, double y0, double x1, double y1, double width);
// A stroke with square-cut ends that stop exactly at the end points.
ShapeP buttLine(double x0, double y0, double x1, double y1, double width);
// Even-odd filled polygon.
ShapeP polygon(const std::vector<Point>& points);
// Round-joined stroke along a path; closed joins the last point to the first.
ShapeP polyline(const std::vector<Point>& points, double width, bool closed);
// The band of the given width just inside a convex polygon's edge, with mitred corners: the
// figure's outer edge stays exactly on the points, so outlines on whole texels stay crisp.
ShapeP outline(const std::vector<Point>& points, double width);
// A convex polygon moved inwards by d along every edge.
std::vector<Point> inset(const std::vector<Point>& points, double d);
// Part of a ring between two angles in degrees, clockwise on screen from the +x axis
// (y grows downwards), butt ends.
ShapeP arc(double cx, double cy, double radius, double width, double fromDeg, double toDeg);

ShapeP unite(const std::vector<ShapeP>& parts);
ShapeP subtract(ShapeP from, ShapeP cut);
ShapeP translate(ShapeP shape, double dx, double dy);
// Mirrors about the vertical line x = axis.
ShapeP mirrorX(ShapeP shape, double axis);

#endif
