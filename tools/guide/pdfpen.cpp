/*
 * Measures and breaks text, and turns text and simple shapes into MuPDF fill and stroke calls on
 * the current page's device. Each shape method builds a new path and hands it to fill or stroke,
 * which draws it and drops it. The context, fonts and device are borrowed, so they must outlive
 * their use here. beginPage has to supply a device before anything is drawn, and again for each
 * new page; width and wrap need none.
 */
#include "pdfpen.h"

namespace guide {

namespace {

// The share of a radius at which a cubic Bezier curve matches a quarter circle.
const float kKappa = 0.5523f;

}  // namespace

// Measuring starts from a pure scale with no offset, so the e of the matrix that comes back is the
// advance in points.
float Pen::width(const std::string& s, float size, bool isBold) const {
    fz_matrix m = fz_measure_string(ctx, isBold ? bold : regular, fz_scale(size, size), s.c_str(), 0, 0,
                                    FZ_BIDI_LTR, FZ_LANG_UNSET);
    return m.e;
}

// The glyph matrix starts at (x, y) and moves on with each glyph, so its final e is the x after
// the text.
float Pen::text(const std::string& s, float x, float y, float size, bool isBold, Rgb color) const {
    fz_text* t = fz_new_text(ctx);
    fz_matrix end = fz_identity;
    fz_try(ctx) {
        // Font space has y upwards, the page y downwards.
        end = fz_show_string(ctx, t, isBold ? bold : regular, fz_make_matrix(size, 0, 0, -size, x, y), s.c_str(), 0,
                             0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        float c[3] = {color.r, color.g, color.b};
        fz_fill_text(ctx, dev, t, fz_identity, fz_device_rgb(ctx), c, 1, fz_default_color_params);
    }
    // Runs whether or not drawing failed; the rethrow below then passes an error on, so the return
    // is reached only on success.
    fz_always(ctx) fz_drop_text(ctx, t);
    fz_catch(ctx) fz_rethrow(ctx);
    return end.e;
}

// Greedy: words join the line while the whole of it still fits. If "to be" fits and "to be or"
// does not, the lines are "to be" and "or". Empty text gives no lines.
std::vector<std::string> Pen::wrap(const std::string& s, float size, bool isBold, float maxWidth) const {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < s.size()) {
        size_t blank = s.find(' ', at);
        std::string word = s.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? s.size() : blank + 1;
        std::string longer = line.empty() ? word : line + " " + word;
        // The check for an empty line keeps an empty first line from being stored; a single word
        // wider than `maxWidth` stays unbroken on a line of its own.
        if (!line.empty() && width(longer, size, isBold) > maxWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is still pending when the words run out.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Takes over `path` and drops it even when filling fails, so callers must not use it afterwards.
void Pen::fill(fz_path* path, Rgb color) const {
    float c[3] = {color.r, color.g, color.b};
    fz_try(ctx) fz_fill_path(ctx, dev, path, 0, fz_identity, fz_device_rgb(ctx), c, 1, fz_default_color_params);
    fz_always(ctx) fz_drop_path(ctx, path);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Drops `path` as fill does. The line is centred on the path, half its width to either side.
void Pen::stroke(fz_path* path, float lineWidth, Rgb color) const {
    float c[3] = {color.r, color.g, color.b};
    fz_stroke_state* st = fz_new_stroke_state(ctx);
    st->linewidth = lineWidth;
    st->start_cap = st->end_cap = FZ_LINECAP_ROUND;
    st->linejoin = FZ_LINEJOIN_ROUND;
    fz_try(ctx) fz_stroke_path(ctx, dev, path, st, fz_identity, fz_device_rgb(ctx), c, 1, fz_default_color_params);
    fz_always(ctx) {
        fz_drop_stroke_state(ctx, st);
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// `k` is the distance from a corner to the curve's control points: radius 30 gives about 13.4. The
// radius must not exceed half the shorter side, or the straight edges would run backwards; at
// exactly half, as with radius 3 on a height of 6, the ends become semicircles.
void Pen::fillRoundRect(fz_rect r, float radius, Rgb color) const {
    fz_path* p = fz_new_path(ctx);
    float k = radius * (1 - kKappa);
    fz_moveto(ctx, p, r.x0 + radius, r.y0);
    fz_lineto(ctx, p, r.x1 - radius, r.y0);
    fz_curveto(ctx, p, r.x1 - k, r.y0, r.x1, r.y0 + k, r.x1, r.y0 + radius);
    fz_lineto(ctx, p, r.x1, r.y1 - radius);
    fz_curveto(ctx, p, r.x1, r.y1 - k, r.x1 - k, r.y1, r.x1 - radius, r.y1);
    fz_lineto(ctx, p, r.x0 + radius, r.y1);
    fz_curveto(ctx, p, r.x0 + k, r.y1, r.x0, r.y1 - k, r.x0, r.y1 - radius);
    fz_lineto(ctx, p, r.x0, r.y0 + radius);
    fz_curveto(ctx, p, r.x0, r.y0 + k, r.x0 + k, r.y0, r.x0 + radius, r.y0);
    fz_closepath(ctx, p);
    fill(p, color);
}

// Four quarter curves, starting and ending at the rightmost point. It only adds to the path, which
// stays the caller's.
void Pen::circlePath(fz_path* p, float cx, float cy, float r) const {
    float k = r * kKappa;
    fz_moveto(ctx, p, cx + r, cy);
    fz_curveto(ctx, p, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    fz_curveto(ctx, p, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    fz_curveto(ctx, p, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    fz_curveto(ctx, p, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    fz_closepath(ctx, p);
}

void Pen::fillCircle(float cx, float cy, float radius, Rgb color) const {
    fz_path* p = fz_new_path(ctx);
    circlePath(p, cx, cy, radius);
    fill(p, color);
}

void Pen::strokeCircle(float cx, float cy, float radius, float lineWidth, Rgb color) const {
    fz_path* p = fz_new_path(ctx);
    circlePath(p, cx, cy, radius);
    stroke(p, lineWidth, color);
}

void Pen::strokeLines(const std::vector<fz_point>& points, bool closed, float lineWidth, Rgb color) const {
    // Without this, points[0] would be read from an empty list.
    if (points.empty()) return;
    fz_path* p = fz_new_path(ctx);
    fz_moveto(ctx, p, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) fz_lineto(ctx, p, points[i].x, points[i].y);
    // Closing joins the last point to the first with a rounded corner instead of leaving two
    // capped ends.
    if (closed) fz_closepath(ctx, p);
    stroke(p, lineWidth, color);
}

void Pen::fillPolygon(const std::vector<fz_point>& points, Rgb color) const {
    if (points.empty()) return;
    fz_path* p = fz_new_path(ctx);
    fz_moveto(ctx, p, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) fz_lineto(ctx, p, points[i].x, points[i].y);
    fz_closepath(ctx, p);
    fill(p, color);
}

}  // namespace guide
