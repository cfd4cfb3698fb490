// Lets the tests of the documents MuPDF opens besides PDF read the view's state: the zoom, the
// page error, the text size, the banner, what the archive needed mended and the page's text.
#ifndef PAGREL_TESTS_MUDOCPROBE_H
#define PAGREL_TESTS_MUDOCPROBE_H

#include <string>

#include "archivemend.h"
#include "pdfengine.h"
#include "pdfpageimage.h"
#include "pdfpicture.h"
#include "pgpdf.h"

struct PGPDFProbe {
    static float zoom(PGPDF* v) { return v->image->zoom; }
    static bool pageError(PGPDF* v) { return v->pageError; }
    static int em(PGPDF* v) { return int(v->engine->em); }
    static fz_context* context(PGPDF* v) { return v->engine->ctx; }
    static const std::string& banner(PGPDF* v) { return v->banner; }
    static const ArchiveMend& mend(PGPDF* v) { return v->engine->mend; }
    static unsigned opens(PGPDF* v) { return v->engine->opens; }
    static bool engineOpen(PGPDF* v) { return v->engine->doc != nullptr; }
    static const char* layoutNotice(PGPDF* v) { return v->layoutNotice; }
    static bool loading(PGPDF* v) { return v->isLoading(); }
    static const PDFPicture* picture(PGPDF* v) { return v->image->picture(); }
    static float screenWidth(PGPDF* v) { return v->image->screenWidth(); }
    static float screenHeight(PGPDF* v) { return v->image->screenHeight(); }
    static int panX(PGPDF* v) { return v->panX; }
    static int panY(PGPDF* v) { return v->panY; }
    // What the error band says, or "" without one.
    static std::string errorText(PGPDF* v) {
        char text[1100];
        return v->pageErrorText(text, sizeof text) ? std::string(text) : std::string();
    }
    // The loaded page's text as MuPDF extracts it, lines ending in "\n"; empty without a page.
    static std::string pageText(PGPDF* v) {
        fz_context* ctx = v->engine->ctx;
        fz_page* page = v->image->page();
        if (!page) return std::string();
        fz_buffer* text = nullptr;
        fz_var(text);
        fz_try(ctx) {
            text = fz_new_buffer_from_page(ctx, page, nullptr);
        }
        fz_catch(ctx) {
            text = nullptr;
        }
        if (!text) return std::string();
        unsigned char* bytes = nullptr;
        size_t n = fz_buffer_storage(ctx, text, &bytes);
        std::string out(reinterpret_cast<const char*>(bytes), n);
        fz_drop_buffer(ctx, text);
        return out;
    }
};

#endif
