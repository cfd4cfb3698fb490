/*
 * Draws a page once with plain MuPDF as a baseline for the views. The pixmap and device are made
 * and dropped in each call, so their cost is part of the measure.
 */
#include "barerender.h"

#include <benchmark/benchmark.h>

#include "fzscreen.h"

void renderBare(fz_context* ctx, fz_page* page, float zoom, bool whole, int panY) {
    fz_matrix ctm = fz_scale(zoom, zoom);
    fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
    if (!whole) {
        // The top moves before the height is cut, so the window is measured from `panY`.
        box.y0 += panY;
        if (box.x1 - box.x0 > FZScreen::kWidth) box.x1 = box.x0 + FZScreen::kWidth;
        if (box.y1 - box.y0 > FZScreen::kHeight) box.y1 = box.y0 + FZScreen::kHeight;
    }
    fz_pixmap* pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
    fz_clear_pixmap_with_value(ctx, pix, 255);
    fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
    fz_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
    fz_drop_device(ctx, dev);
    benchmark::DoNotOptimize(fz_pixmap_samples(ctx, pix)[0]);
    fz_drop_pixmap(ctx, pix);
}
