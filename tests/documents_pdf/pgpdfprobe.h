// Lets the PDF view's tests read and set the view's state.
#ifndef PAGREL_TESTS_PGPDFPROBE_H
#define PAGREL_TESTS_PGPDFPROBE_H

#include <string>

#include "pgpdf.h"

struct PGPDFProbe {
    static std::string& banner(PGPDF* v) { return v->banner; }
    static bool pageError(PGPDF* v) { return v->pageError; }
    static float zoom(PGPDF* v) { return v->ctx->zoom; }
    static int panX(PGPDF* v) { return v->panX; }
    static int panY(PGPDF* v) { return v->panY; }
    static void setPan(PGPDF* v, int x, int y) {
        v->panX = x;
        v->panY = y;
    }
    static bool contentsLoaded(PGPDF* v) { return v->contentsLoaded; }
    static float place(PGPDF* v, int entry) { return v->places[size_t(entry)]; }
};

#endif
