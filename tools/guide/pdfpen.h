// Text and shapes onto a page of MuPDF's document writer, in page points with y downwards.
#ifndef PAGREL_TOOLS_GUIDE_PDFPEN_H
#define PAGREL_TOOLS_GUIDE_PDFPEN_H

#include <mupdf/fitz.h>

#include <string>
#include <vector>

namespace guide {

struct Rgb {
    float r, g, b;
};

class Pen {
public:
    Pen(fz_context* ctx, fz_font* regular, fz_font* bold) : ctx(ctx), regular(regular), bold(bold) {}
    void beginPage(fz_device* d) { dev = d; }

    float width(const std::string& s, float size, bool isBold) const;
    // One line with its baseline at y; answers the x after it.
    float text(const std::string& s, float x, float y, float size, bool isBold, Rgb color) const;
    // `s` broken at blanks into lines no wider than `maxWidth`.
    std::vector<std::string> wrap(const std::string& s, float size, bool isBold, float maxWidth) const;

    void fillRoundRect(fz_rect r, float radius, Rgb color) const;
    void fillCircle(float cx, float cy, float radius, Rgb color) const;
    void strokeCircle(float cx, float cy, float radius, float lineWidth, Rgb color) const;
    // An open or closed polyline.
    void strokeLines(const std::vector<fz_point>& points, bool closed, float lineWidth, Rgb color) const;
    void fillPolygon(const std::vector<fz_point>& points, Rgb color) const;

private:
    void circlePath(fz_path* path, float cx, float cy, float radius) const;
    void fill(fz_path* path, Rgb color) const;
    void stroke(fz_path* path, float lineWidth, Rgb color) const;

    fz_context* ctx;
    fz_font* regular;
    fz_font* bold;
    fz_device* dev = nullptr;
};

// The drawing of the handheld with a callout for each row's button, inside `area`.
struct KeyRow;
void drawHandheld(const Pen& pen, fz_rect area, const std::vector<KeyRow>& rows);

}  // namespace guide

#endif
