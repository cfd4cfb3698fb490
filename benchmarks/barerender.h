// What a bare MuPDF does to show a page as the views do: the page's box at the zoom with its
// top-left corner at the origin, drawn into a pixmap of the screen's window from that corner
// (or, `whole`, of the whole page), lowered by `panY`.
#ifndef PAGREL_BENCHMARKS_BARERENDER_H
#define PAGREL_BENCHMARKS_BARERENDER_H

#include <mupdf/fitz.h>

void renderBare(fz_context* ctx, fz_page* page, float zoom, bool whole, int panY);

#endif
