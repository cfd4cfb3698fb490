// Lets the PDF view's tests read and set the view's state.
#ifndef PAGREL_TESTS_PGPDFPROBE_H
#define PAGREL_TESTS_PGPDFPROBE_H

#include <string>

#include "pdfengine.h"
#include "pdfoutline.h"
#include "pdfpageglyphs.h"
#include "pdfpageimage.h"
#include "pgpdf.h"
#include "pgtextpage.h"

struct PGPDFProbe {
    static std::string& banner(PGPDF* v) { return v->banner; }
    static bool pageError(PGPDF* v) { return v->pageError; }
    static void dropCachedObjects(PGPDF* v) { v->engine->dropCachedObjects(); }
    // The error banner's text, empty while it is not shown.
    static std::string errorBanner(PGPDF* v) {
        char text[1100];
        return v->pageErrorText(text, sizeof text) ? text : "";
    }
    static float zoom(PGPDF* v) { return v->image->zoom; }
    // The errors MuPDF raised so far, those it recovered from included.
    static unsigned engineErrors(PGPDF* v) { return v->engine->errorCount; }
    static PDFPageImage& pageImage(PGPDF* v) { return *v->image; }
    static int panX(PGPDF* v) { return v->panX; }
    static int panY(PGPDF* v) { return v->panY; }
    static void setPan(PGPDF* v, int x, int y) {
        v->panX = x;
        v->panY = y;
    }
    static bool contentsLoaded(PGPDF* v) { return v->outline->loaded(); }
    static float place(PGPDF* v, int entry) { return v->outline->target(size_t(entry)).y; }
    static PGTextPage* reflow(PGPDF* v) { return v->reflow; }
    static PDFPageGlyphs* reflowGlyphs(PGPDF* v) { return v->reflowGlyphs; }
    // Everything MuPDF's store and glyph cache hold goes, the fonts of the pages read among it.
    static void emptyStore(PGPDF* v) {
        fz_purge_glyph_cache(v->engine->ctx);
        fz_empty_store(v->engine->ctx);
    }
    // The reflowed page's text, paragraphs separated by "|" without their opening tab, each unit
    // below 128 as its byte and any other as "?".
    static std::string reflowText(PGPDF* v) {
        LTextLayout& layout = v->reflow->layout();
        std::string out;
        for (size_t p = 0; p < layout.paragraphs.size(); ++p) {
            if (p) out += "|";
            const unsigned short* end =
                p + 1 < layout.paragraphs.size() ? layout.paragraphs[p + 1].text : layout.text + layout.length;
            for (const unsigned short* u = layout.paragraphs[p].text; u < end && *u; ++u)
                if (*u != '\t') out += *u < 128 ? char(*u) : '?';
        }
        return out;
    }
};

#endif
