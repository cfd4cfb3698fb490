#include "pgpdf.h"

#include <math.h>
#include <pspdebug.h>
#include <pspgu.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgpdfpool.h"
#include "pguser.h"

namespace {

const int kImageWidth = 480;
const int kImageHeight = 272;

PGPDF* singleton = nullptr;
// The page image: rows of 480 pixels, red in the low byte, kept for the whole run.
unsigned int* bounceBuffer = nullptr;
// Fast mode: the whole page at the current zoom and rotation, already in the page-image format.
fz_pixmap* fullPageBuffer = nullptr;
fz_rect screenMediaBox = {0, 0, 0, 0};
char lastPageError[1024] = "No error";
bool lastScrollFlag = false;

const float zoomLevels[] = {0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f,
                            1.9f,  2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.5f, 4.0f, 5.0f, 7.5f, 10.0f, 16.0f};
const int kZoomLevelCount = 25;
const int kFastZoomLevelCount = 15;
const int kOpeningZoomLevel = 4;
const float rotateLevels[] = {0, 90, 180, 270};

// The reason MuPDF had to repair the file. The engine probes the file and recovers from many
// errors on its own; the one that matters is the last error before it announces the repair.
char latestError[256];
char repairReason[256];

void noteError(void*, const char* message) {
    snprintf(latestError, sizeof latestError, "%s", message);
}

void noteWarning(void*, const char* message) {
    if (repairReason[0] == 0 && strncmp(message, "repairing", 9) == 0)
        snprintf(repairReason, sizeof repairReason, "%s", latestError);
}

void forgetProblems() {
    latestError[0] = 0;
    repairReason[0] = 0;
}

// Restored view data and wild page boxes may hold any value; converting an out-of-range float
// to int is undefined, so saturate instead.
int toInt(float v) {
    if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483647 - 1;
    if (v >= 2147483520.0f) return 2147483647;
    return int(v);
}

unsigned int pageImagePixel(const unsigned char* rgb) {
    return 0xff000000u | unsigned(rgb[0]) | unsigned(rgb[1]) << 8 | unsigned(rgb[2]) << 16;
}

void fillPageImage(unsigned int color) {
    for (int i = 0; i < kImageWidth * kImageHeight; ++i) bounceBuffer[i] = color;
}

fz_matrix pdfViewctm(PDFContext* ctx) {
    fz_matrix ctm = fz_identity;
    ctm = fz_concat(ctm, fz_translate(0, -ctx->mediaBox[3]));
    ctm = fz_concat(ctm, fz_scale(ctx->zoom, -ctx->zoom));
    ctm = fz_concat(ctm, fz_rotate(ctx->rotation + ctx->pageRotate));
    return ctm;
}

fz_rect mediaBoxOf(PDFContext* ctx) {
    return fz_make_rect(ctx->mediaBox[0], ctx->mediaBox[1], ctx->mediaBox[2], ctx->mediaBox[3]);
}

void recalcScreenMediaBox(PDFContext* ctx) {
    if (!ctx->page) return;
    screenMediaBox = fz_transform_rect(mediaBoxOf(ctx), pdfViewctm(ctx));
}

// Renders the rectangle x..x+w, y..y+h of the page (in page units when `transform`, else in
// screen pixels) into a new pixmap on white, 4 bytes per pixel in the order red, green, blue,
// alpha. Null when the page is not loaded or the render failed; the message is kept.
fz_pixmap* pdfRenderTile(PDFContext* ctx, float x, float y, float w, float h, bool transform) {
    if (!ctx->page) return nullptr;
    fz_context* engine = ctx->engine;
    fz_matrix view = pdfViewctm(ctx);
    fz_rect area = fz_make_rect(x, y, x + w, y + h);
    if (transform) area = fz_transform_rect(area, view);
    fz_irect target = fz_round_rect(area);
    // fz_run_page applies the page's own placement first, so undo it to render with our view.
    fz_matrix pageCtm = {ctx->pageCtm[0], ctx->pageCtm[1], ctx->pageCtm[2],
                         ctx->pageCtm[3], ctx->pageCtm[4], ctx->pageCtm[5]};
    fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), view);

    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(engine) {
        pix = fz_new_pixmap_with_bbox(engine, fz_device_rgb(engine), target, nullptr, 1);
        fz_clear_pixmap_with_value(engine, pix, 255);
        dev = fz_new_draw_device(engine, fz_identity, pix);
        fz_run_page(engine, ctx->page, dev, ctm, nullptr);
        fz_close_device(engine, dev);
    }
    fz_always(engine) {
        fz_drop_device(engine, dev);
    }
    fz_catch(engine) {
        fz_drop_pixmap(engine, pix);
        pix = nullptr;
        pspDebugScreenPrintf("errRT: %s\n", fz_caught_message(engine));
        snprintf(lastPageError, sizeof lastPageError, "%s", fz_caught_message(engine));
        return nullptr;
    }
    if (PGUser::options.pdfInvertColors) {
        unsigned char* p = fz_pixmap_samples(engine, pix);
        size_t count = size_t(fz_pixmap_width(engine, pix)) * size_t(fz_pixmap_height(engine, pix));
        for (size_t i = 0; i < count; ++i, p += 4) {
            p[0] = 255 - p[0];
            p[1] = 255 - p[1];
            p[2] = 255 - p[2];
        }
    }
    return pix;
}

void dropFullPageBuffer(fz_context* engine) {
    if (fullPageBuffer) fz_drop_pixmap(engine, fullPageBuffer);
    fullPageBuffer = nullptr;
}

// Releases everything MuPDF holds for the document, the context last; safe on a half-open one.
void pdfClose(PDFContext* ctx) {
    fz_context* engine = ctx->engine;
    if (!engine) return;
    dropFullPageBuffer(engine);
    fz_drop_page(engine, ctx->page);
    ctx->page = nullptr;
    fz_drop_outline(engine, ctx->outline);
    ctx->outline = nullptr;
    fz_drop_document(engine, ctx->doc);
    ctx->doc = nullptr;
    ctx->xref = nullptr;
    fz_empty_store(engine);
    fz_drop_context(engine);
    ctx->engine = nullptr;
}

// The view's transform flips a PDF's upward page space; other documents draw in MuPDF's downward
// space, so their page's placement is the flip that turns the one into the other within the
// same box.
void otherPageTransform(fz_rect bound, fz_rect& box, fz_matrix& pageCtm) {
    box = bound;
    pageCtm = fz_make_matrix(1, 0, 0, -1, 0, bound.y0 + bound.y1);
}

// A reflowable document's pages are one screen each, upright or turned a quarter.
void layoutForScreen(PDFContext* c) {
    bool quarter = c->rotationLevel % 2 == 1;
    fz_layout_document(c->engine, c->doc, quarter ? kImageHeight : kImageWidth, quarter ? kImageWidth : kImageHeight,
                       c->em);
    c->pages = fz_count_pages(c->engine, c->doc);
}

// The place of a page of a reflowable document that no new layout moves: its chapter, and how
// far into the chapter its text starts, in millionths. (MuPDF's own bookmarks point into the
// laid-out chapters, which the store may drop, and cannot be written to a file.)
const int kPlaceScale = 1000000;

void placeOfPage(PDFContext* c, int page, int& chapter, int& within) {
    fz_location loc = fz_location_from_page_number(c->engine, c->doc, page - 1);
    int pages = fz_count_chapter_pages(c->engine, c->doc, loc.chapter);
    chapter = loc.chapter;
    // Rounded up, so that the same layout gives the same page back.
    within = pages > 0 ? int((static_cast<long long>(loc.page) * kPlaceScale + pages - 1) / pages) : 0;
}

int pageOfPlace(PDFContext* c, int chapter, int within) {
    int chapters = fz_count_chapters(c->engine, c->doc);
    if (chapters < 1) return 1;
    if (chapter < 0) chapter = 0;
    if (chapter >= chapters) chapter = chapters - 1;
    if (within < 0) within = 0;
    if (within > kPlaceScale - 1) within = kPlaceScale - 1;
    int pages = fz_count_chapter_pages(c->engine, c->doc, chapter);
    int page = int(static_cast<long long>(within) * pages / kPlaceScale);
    return fz_page_number_from_location(c->engine, c->doc, fz_make_location(chapter, page)) + 1;
}

// Text sizes a reflowable document is laid out at: the text view's steps and ends.
const float kMinEm = 5;
const char kScreenPageCss[] = "@page { margin: 6px 10px !important }";
const float kMaxEm = 40;

float emFromPreferences() {
    float em = float(PGUser::options.txtSize);
    return em < kMinEm ? kMinEm : em > kMaxEm ? kMaxEm : em;
}

void printRepairNotice(const std::string& path, const char* problem) {
    pspDebugScreenPrintf("err2: %s\n", problem);
    pspDebugScreenPrintf(
        "There was a problem with file \"%s\".\nIt may be corrupted, or generated by broken software.\n\n%s\n\n"
        "Trying to continue anyway...\n",
        path.c_str(), problem);
}

}  // namespace

PGPDF::PGPDF(const std::string& path, const char* magic)
    : ctx(nullptr), fileName(path), magic(magic), panX(0), panY(0), loadPending(false), pageError(false) {}

PGPDF::~PGPDF() {
    if (ctx) {
        saveLastView();
        pdfClose(ctx);
        delete ctx;
        ctx = nullptr;
    }
    if (singleton == this) singleton = nullptr;
    pgfree_all();
}

bool PGPDF::isPDF(std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[4];
    size_t got = fread(head, 1, 4, f);
    fclose(f);
    return got == 4 && memcmp(head, "%PDF", 4) == 0;
}

PGPDF* PGPDF::create(std::string& path, const char* magic) {
    if (singleton) {
        pspDebugScreenPrintf("cannot open more than 1 pdf at the same time\n");
        singleton->retain();
        return singleton;
    }
    pgpool_reset();
    screenMediaBox = fz_make_rect(0, 0, 0, 0);
    PGPDF* view = new PGPDF(path, magic);
    singleton = view;
    if (!bounceBuffer) {
        bounceBuffer = static_cast<unsigned int*>(aligned_alloc(16, kImageWidth * kImageHeight * 4));
        if (!bounceBuffer) {
            view->release();
            return nullptr;
        }
    }
    if (!view->open()) {
        view->release();
        return nullptr;
    }
    view->pageError = !view->loadPage();
    // A comic page or a picture is read down the screen, so it opens as tall as the screen.
    PDFContext* c = view->ctx;
    if (magic && !c->reflowable && !view->pageError && c->mediaBox[3] > c->mediaBox[1]) {
        c->zoom = kImageHeight / (c->mediaBox[3] - c->mediaBox[1]);
        if (PGUser::options.pdfFastScroll) view->pageError = !view->loadPage();
    }
    FZScreen::resetReps();
    // The page image still holds the last document's picture, which must not show when this
    // document's first page cannot be drawn.
    fillPageImage(PGUser::options.pdfBGColor);
    view->panBuffer();
    lastScrollFlag = PGUser::options.pdfFastScroll;
    return view;
}

bool PGPDF::open() {
    PDFContext* c = new PDFContext();
    c->engine = fz_new_context(&pgmem, nullptr, FZ_STORE_DEFAULT);
    if (!c->engine) {
        pspDebugScreenPrintf("err0: %s\n", "cannot create the PDF engine: out of memory");
        delete c;
        return false;
    }
    fz_context* engine = c->engine;
    fz_set_error_callback(engine, noteError, nullptr);
    fz_set_warning_callback(engine, noteWarning, nullptr);
    if (magic) return openOther(c);

    const char* failure = nullptr;  // the numbered message that ends the open
    const char* reason = nullptr;
    pdf_obj* info = nullptr;
    const char* infoTitle = nullptr;
    fz_stream* file = nullptr;
    fz_var(failure);
    fz_var(reason);
    fz_var(file);
    fz_var(info);
    fz_var(infoTitle);

    fz_try(engine) {
        file = fz_open_file(engine, fileName.c_str());
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("err2: %s\n", fz_caught_message(engine));
        pdfClose(c);
        delete c;
        return false;
    }

    forgetProblems();
    fz_try(engine) {
        c->xref = pdf_open_document_with_stream(engine, file);
        c->doc = &c->xref->super;
    }
    fz_always(engine) {
        fz_drop_stream(engine, file);
    }
    fz_catch(engine) {
        if (fz_caught(engine) == FZ_ERROR_MEMORY) {
            pspDebugScreenPrintf("err1: %s\n", fz_caught_message(engine));
        } else {
            printRepairNotice(fileName, repairReason[0] ? repairReason : fz_caught_message(engine));
            pspDebugScreenPrintf("err3: %s\n", fz_caught_message(engine));
        }
        pdfClose(c);
        delete c;
        return false;
    }

    pdf_document* doc = c->xref;
    fz_try(engine) {
        failure = "err4: %s\n";
        if (pdf_needs_password(engine, doc) && !pdf_authenticate_password(engine, doc, "")) {
            failure = "err5: encrypted file (tried empty password): %s\n";
            reason = "a password is needed";
            break;
        }
        failure = "err6: %s\n";
        c->pages = pdf_count_pages(engine, doc);
        if (pdf_was_repaired(engine, doc)) printRepairNotice(fileName, repairReason[0] ? repairReason : latestError);

        pdf_obj* trailer = pdf_trailer(engine, doc);
        failure = "err7: %s\n";
        if (!pdf_dict_get(engine, trailer, PDF_NAME(Root))) {
            reason = "the trailer has no Root";
            break;
        }
        failure = "err8: %s\n";
        if (!pdf_is_dict(engine, pdf_dict_get(engine, trailer, PDF_NAME(Root)))) {
            reason = "Root is not a dictionary";
            break;
        }
        if (c->pages < 1) {
            failure = "err6: %s\n";
            reason = "the document has no pages";
            break;
        }
        failure = "err10: %s\n";
        info = pdf_dict_get(engine, trailer, PDF_NAME(Info));
        // A reference to a missing object counts as no Info at all.
        pdf_obj* infoDict = info ? pdf_resolve_indirect(engine, info) : nullptr;
        if (infoDict && !pdf_is_null(engine, infoDict) && !pdf_is_dict(engine, infoDict)) {
            reason = "Info is not a dictionary";
            break;
        }
        info = pdf_is_dict(engine, infoDict) ? infoDict : nullptr;
        failure = nullptr;
    }
    fz_catch(engine) {
        reason = fz_caught_message(engine);
    }
    if (failure) {
        pspDebugScreenPrintf(failure, reason);
        pdfClose(c);
        delete c;
        return false;
    }
    // A title that cannot be converted, or an empty one, leaves the path as the title.
    fz_try(engine) {
        pdf_obj* t = pdf_dict_get(engine, info, PDF_NAME(Title));
        if (pdf_is_string(engine, t)) infoTitle = pdf_to_text_string(engine, t);
    }
    fz_catch(engine) {
        infoTitle = nullptr;
    }
    title = infoTitle && infoTitle[0] ? infoTitle : fileName;

    fz_try(engine) {
        c->outline = pdf_load_outline(engine, doc);
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(engine));
    }

    c->currentPage = 1;
    c->zoomLevel = kOpeningZoomLevel;
    c->zoom = ::zoomLevels[kOpeningZoomLevel];
    c->rotationLevel = 0;
    c->rotation = 0;
    ctx = c;
    return true;
}

bool PGPDF::openOther(PDFContext* c) {
    fz_context* engine = c->engine;
    fz_stream* file = nullptr;
    fz_var(file);
    fz_try(engine) {
        fz_register_document_handlers(engine);
        // A book's own page margins are made for paper; on a 480x272 screen they would take a
        // fifth of the width.
        fz_set_user_css(engine, kScreenPageCss);
        file = fz_open_file(engine, fileName.c_str());
        c->doc = fz_open_document_with_stream(engine, magic, file);
        c->reflowable = fz_is_document_reflowable(engine, c->doc) != 0;
        c->em = emFromPreferences();
        if (c->reflowable)
            layoutForScreen(c);
        else
            c->pages = fz_count_pages(engine, c->doc);
        if (c->pages < 1) fz_throw(engine, FZ_ERROR_GENERIC, "the document has no pages");
    }
    fz_always(engine) {
        fz_drop_stream(engine, file);
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("err3: %s\n", fz_caught_message(engine));
        pdfClose(c);
        delete c;
        return false;
    }
    char metaTitle[512] = "";
    fz_try(engine) {
        if (fz_lookup_metadata(engine, c->doc, FZ_META_INFO_TITLE, metaTitle, sizeof metaTitle) <= 0) metaTitle[0] = 0;
    }
    fz_catch(engine) {
        metaTitle[0] = 0;
    }
    title = metaTitle[0] ? metaTitle : fileName;
    fz_try(engine) {
        c->outline = fz_load_outline(engine, c->doc);
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(engine));
    }
    c->currentPage = 1;
    c->zoomLevel = kOpeningZoomLevel;
    c->zoom = ::zoomLevels[kOpeningZoomLevel];
    ctx = c;
    return true;
}

int PGPDF::relayout(float em) {
    if (!ctx->reflowable) return 0;
    fz_context* engine = ctx->engine;
    int chapter = 0, within = 0;
    fz_try(engine) {
        placeOfPage(ctx, ctx->currentPage, chapter, within);
    }
    fz_catch(engine) {
        chapter = within = 0;
    }
    dropFullPageBuffer(engine);
    fz_drop_page(engine, ctx->page);
    ctx->page = nullptr;
    ctx->em = em;
    fz_try(engine) {
        layoutForScreen(ctx);
        ctx->currentPage = pageOfPlace(ctx, chapter, within);
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("errLO: %s\n", fz_caught_message(engine));
        if (ctx->pages < 1) ctx->pages = 1;
    }
    if (ctx->currentPage < 1) ctx->currentPage = 1;
    if (ctx->currentPage > ctx->pages) ctx->currentPage = ctx->pages;
    panX = panY = 0;
    loadPending = true;
    return 2;
}

bool PGPDF::loadPage() {
    fz_context* engine = ctx->engine;
    dropFullPageBuffer(engine);
    snprintf(lastPageError, sizeof lastPageError, "No error");

    fz_page* page = nullptr;
    fz_var(page);
    fz_try(engine) {
        fz_drop_page(engine, ctx->page);
        ctx->page = nullptr;
        fz_empty_store(engine);
        page = fz_load_page(engine, ctx->doc, ctx->currentPage - 1);
        fz_rect box;
        fz_matrix pageCtm;
        int rotate = 0;
        if (ctx->xref) {
            pdf_page* pdfPage = pdf_page_from_fz_page(engine, page);
            pdf_page_transform(engine, pdfPage, &box, &pageCtm);
            rotate = pdf_to_int(engine, pdf_dict_get_inheritable(engine, pdfPage->obj, PDF_NAME(Rotate))) % 360;
            if (rotate < 0) rotate += 360;
            if (rotate % 90) rotate = 0;
        } else {
            otherPageTransform(fz_bound_page(engine, page), box, pageCtm);
        }
        ctx->mediaBox[0] = box.x0;
        ctx->mediaBox[1] = box.y0;
        ctx->mediaBox[2] = box.x1;
        ctx->mediaBox[3] = box.y1;
        ctx->pageRotate = rotate;
        const float m[6] = {pageCtm.a, pageCtm.b, pageCtm.c, pageCtm.d, pageCtm.e, pageCtm.f};
        memcpy(ctx->pageCtm, m, sizeof m);
    }
    fz_catch(engine) {
        fz_drop_page(engine, page);
        pspDebugScreenPrintf("errLP1: %s\n", fz_caught_message(engine));
        snprintf(lastPageError, sizeof lastPageError, "%s", fz_caught_message(engine));
        return false;
    }
    ctx->page = page;
    recalcScreenMediaBox(ctx);

    if (PGUser::options.pdfFastScroll) {
        fz_pixmap* pix = pdfRenderTile(ctx, ctx->mediaBox[0], ctx->mediaBox[1], ctx->mediaBox[2] - ctx->mediaBox[0],
                                       ctx->mediaBox[3] - ctx->mediaBox[1], true);
        // Without the whole page there is nothing to pan over: show the error instead.
        if (!pix) return false;
        unsigned char* p = fz_pixmap_samples(engine, pix);
        size_t count = size_t(fz_pixmap_width(engine, pix)) * size_t(fz_pixmap_height(engine, pix));
        for (size_t i = 0; i < count; ++i, p += 4) {
            unsigned int v = pageImagePixel(p);
            memcpy(p, &v, 4);
        }
        fullPageBuffer = pix;
    }
    return true;
}

void PGPDF::panBuffer() {
    if (pageError) return;
    recalcScreenMediaBox(ctx);
    fz_context* engine = ctx->engine;
    const unsigned int background = PGUser::options.pdfBGColor;

    if (PGUser::options.pdfFastScroll) {
        if (!fullPageBuffer) return;
        int w = fz_pixmap_width(engine, fullPageBuffer);
        int h = fz_pixmap_height(engine, fullPageBuffer);
        const unsigned int* page = reinterpret_cast<const unsigned int*>(fz_pixmap_samples(engine, fullPageBuffer));
        // The pan may come unclipped from stored view data: keep the source inside the pixmap.
        int toX = 0, fromX = 0, columns = w;
        if (w < kImageWidth) {
            toX = (kImageWidth - w) / 2;
        } else {
            columns = kImageWidth;
            fromX = panX < 0 ? 0 : panX > w - kImageWidth ? w - kImageWidth : panX;
        }
        int toY = 0, fromY = 0, rows = h;
        if (h < kImageHeight) {
            toY = (kImageHeight - h) / 2;
        } else {
            rows = kImageHeight;
            fromY = panY < 0 ? 0 : panY > h - kImageHeight ? h - kImageHeight : panY;
        }
        if (w < kImageWidth || h < kImageHeight) fillPageImage(background);
        for (int r = 0; r < rows; ++r)
            memcpy(bounceBuffer + (toY + r) * kImageWidth + toX, page + size_t(fromY + r) * w + fromX,
                   size_t(columns) * 4);
        return;
    }

    int w = toInt(screenMediaBox.x1 - screenMediaBox.x0);
    int h = toInt(screenMediaBox.y1 - screenMediaBox.y0);
    if (w <= 0 || h <= 0) {
        fillPageImage(background);
        return;
    }
    float x = float(toInt(screenMediaBox.x0)) + float(panX);
    float y = float(toInt(screenMediaBox.y0)) + float(panY);
    fz_pixmap* pix = pdfRenderTile(ctx, x, y, float(w < kImageWidth ? w : kImageWidth),
                                   float(h < kImageHeight ? h : kImageHeight), false);
    // A failed render keeps the previous picture; the next pan, zoom or page tries again.
    if (!pix) return;
    int pw = fz_pixmap_width(engine, pix);
    int ph = fz_pixmap_height(engine, pix);
    if (pw < kImageWidth || ph < kImageHeight) fillPageImage(background);
    int columns = pw < kImageWidth ? pw : kImageWidth;
    int rows = ph < kImageHeight ? ph : kImageHeight;
    int toX = pw < kImageWidth ? (kImageWidth - pw) / 2 : 0;
    int toY = ph < kImageHeight ? (kImageHeight - ph) / 2 : 0;
    const unsigned char* samples = fz_pixmap_samples(engine, pix);
    size_t stride = size_t(fz_pixmap_stride(engine, pix));
    for (int r = 0; r < rows; ++r) {
        const unsigned char* from = samples + size_t(r) * stride;
        unsigned int* to = bounceBuffer + (toY + r) * kImageWidth + toX;
        for (int c = 0; c < columns; ++c) to[c] = pageImagePixel(from + c * 4);
    }
    fz_drop_pixmap(engine, pix);
}

void PGPDF::renderContent() {
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
    void* drawBuffer = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(FZScreen::framebuffer()) + 0x04000000);
    FZScreen::copyImage(GU_PSM_8888, 0, 0, kImageWidth, kImageHeight, kImageWidth, bounceBuffer, 0, 0, 512,
                        drawBuffer);
    if (pageError) {
        texUI->bindForDisplay();
        FZScreen::ambientColor(0xf06060ff);
        drawRect(0, 126, 480, 26, 6, 31, 1);
        fontBig->bindForDisplay();
        FZScreen::ambientColor(0xff222222);
        char text[1100];
        snprintf(text, sizeof text, "Error in page %d: %s", ctx->currentPage, lastPageError);
        drawTextHC(text, fontBig, 130);
    }
}

void PGPDF::clipCoords(float& x, float& y) {
    if (pageError) return;
    float h = screenMediaBox.y1 - screenMediaBox.y0;
    float w = screenMediaBox.x1 - screenMediaBox.x0;
    if (y < 0) y = 0;
    if (h <= kImageHeight)
        y = 0;
    else if (y >= h - kImageHeight)
        y = h - kImageHeight - 1;
    if (x < 0) x = 0;
    // Up to 9 columns wider than the screen still counts as fitting.
    if (w <= kImageWidth + 9)
        x = 0;
    else if (x >= w - kImageWidth)
        x = w - kImageWidth - 1;
}

int PGPDF::prePan(int dx, int dy) {
    // Without a page there is nothing to pan over, and the pan would drift off unclipped.
    if (pageError) return 0;
    float x = float(panX) + float(dx);
    float y = float(panY) + float(dy);
    clipCoords(x, y);
    int nx = toInt(x), ny = toInt(y);
    if (nx == panX && ny == panY) return 0;
    panX = nx;
    panY = ny;
    panBuffer();
    return 2;
}

int PGPDF::pan(int x, int y) {
    if (x >= -31 && x <= 31) x = 0;
    if (y >= -31 && y <= 31) y = 0;
    if (x == 0 && y == 0) return 0;
    return prePan(x >> 2, y >> 2);
}

int PGPDF::screenUp() {
    return prePan(0, -250);
}

int PGPDF::screenDown() {
    return prePan(0, 250);
}

int PGPDF::screenLeft() {
    return prePan(-460, 0);
}

int PGPDF::screenRight() {
    return prePan(460, 0);
}

int PGPDF::setCurrentPage(int page) {
    if (page < 1) page = 1;
    if (page > ctx->pages) page = ctx->pages;
    if (page == ctx->currentPage) return 0;
    ctx->currentPage = page;
    loadPending = true;
    char text[64];
    snprintf(text, sizeof text, "Loading page %d", page);
    setBanner(text);
    panY = 0;
    return 2;
}

int PGPDF::updateContent() {
    if (PGUser::options.pdfFastScroll != lastScrollFlag) return 4;
    if (!loadPending) return 0;
    pageError = !loadPage();
    panBuffer();
    loadPending = false;
    char text[64];
    snprintf(text, sizeof text, "Page %d of %d", ctx->currentPage, ctx->pages);
    setBanner(text);
    return 2;
}

// Rescales and clips the pan for a new zoom, announces it and rebuilds (or, in fast mode, has the
// page rendered again at the next frame).
int PGPDF::setZoom(float zoom) {
    ctx->zoom = zoom;
    float x = float(panX) * zoom;
    float y = float(panY) * zoom;
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
    char text[64];
    snprintf(text, sizeof text, "Zoom %2.3gx", double(zoom));
    setBanner(text);
    if (PGUser::options.pdfFastScroll)
        loadPending = true;
    else
        panBuffer();
    return 2;
}

int PGPDF::setZoomLevel(int level) {
    // A reflowable document has the text view's three levels: smaller, as it is, larger.
    if (ctx->reflowable) {
        if (level == 1) return 0;
        float em = level < 1 ? ctx->em * 5 / 6 : ctx->em * 6 / 5;
        if (em < kMinEm) em = kMinEm;
        if (em > kMaxEm) em = kMaxEm;
        if (int(em) == int(ctx->em)) return 0;
        return relayout(float(int(em)));
    }
    if (level == ctx->zoomLevel) return 0;
    if (level < 0) level = 0;
    if (level > kZoomLevelCount - 1) level = kZoomLevelCount - 1;
    if (PGUser::options.pdfFastScroll && level > kFastZoomLevelCount - 1) level = kFastZoomLevelCount - 1;
    // A step past either end of the table is asked for on every press of a zoom key there; it
    // must neither move the pan (which is scaled by the zoom) nor render again. A fitted zoom
    // still goes back to the table's level.
    if (level == ctx->zoomLevel && ctx->zoom == ::zoomLevels[level]) return 0;
    ctx->zoomLevel = level;
    return setZoom(::zoomLevels[level]);
}

int PGPDF::setZoomToFitWidth() {
    // The box of a page that failed to load is stale or empty: there is nothing to fit.
    if (!ctx->page || ctx->reflowable) return 0;
    float unzoomed = (screenMediaBox.x1 - screenMediaBox.x0) / ctx->zoom;
    return setZoom(unzoomed == 0 ? float(kImageWidth) : kImageWidth / unzoomed);
}

int PGPDF::setZoomToFitHeight() {
    if (!ctx->page || ctx->reflowable) return 0;
    float unzoomed = (screenMediaBox.y1 - screenMediaBox.y0) / ctx->zoom;
    return setZoom(unzoomed == 0 ? float(kImageHeight) : kImageHeight / unzoomed);
}

int PGPDF::setRotation(int rotation) {
    if (rotation == ctx->rotationLevel) return 0;
    if (rotation < 0) rotation = 3;
    if (rotation > 3) rotation = 0;
    ctx->rotationLevel = rotation;
    ctx->rotation = rotateLevels[rotation];
    // Turned a quarter, a reflowable document's screen-sized pages are laid out anew.
    if (ctx->reflowable) return relayout(ctx->em);
    float x = float(panX), y = float(panY);
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
    char text[64];
    snprintf(text, sizeof text, "Rotate to %3.3g\xb0", double(ctx->rotation));
    setBanner(text);
    if (PGUser::options.pdfFastScroll)
        loadPending = true;
    else
        panBuffer();
    return 2;
}

void PGPDF::getZoomLevels(std::vector<ZoomLevel>& levels) {
    if (ctx->reflowable) {
        levels.push_back(ZoomLevel(0, "Zoom Out"));
        levels.push_back(ZoomLevel(0, "Zoom Current"));
        levels.push_back(ZoomLevel(0, "Zoom In"));
        return;
    }
    int count = PGUser::options.pdfFastScroll ? kFastZoomLevelCount : kZoomLevelCount;
    for (int i = 0; i < count; ++i) {
        char label[16];
        snprintf(label, sizeof label, "%gx", double(::zoomLevels[i]));
        levels.push_back(ZoomLevel(int(::zoomLevels[i] * 100 + 0.5f), label));
    }
}

void PGPDF::getBookmarkPosition(std::map<std::string, int>& position) {
    position["page"] = ctx->currentPage;
    position["zoom"] = ctx->zoomLevel;
    position["panX"] = panX;
    position["panY"] = panY;
    position["rotation"] = ctx->rotationLevel;
    if (ctx->reflowable) {
        int chapter = 0, within = 0;
        fz_try(ctx->engine) {
            placeOfPage(ctx, ctx->currentPage, chapter, within);
        }
        fz_catch(ctx->engine) {
            chapter = within = 0;
        }
        position["chapter"] = chapter;
        position["chapterPlace"] = within;
        position["textSize"] = int(ctx->em);
    }
}

int PGPDF::setBookmarkPosition(std::map<std::string, int>& position) {
    // A reflowable document comes back at the same text: laid out at the stored size and
    // rotation, then at the page that now holds the stored place. View data without the place
    // (a page view's keys only) keeps today's size and goes to the stored page.
    if (ctx->reflowable) {
        int rotation = position["rotation"];
        ctx->rotationLevel = rotation < 0 || rotation > 3 ? 0 : rotation;
        ctx->rotation = rotateLevels[ctx->rotationLevel];
        float em = position.count("textSize") ? float(position["textSize"]) : ctx->em;
        relayout(em < kMinEm ? kMinEm : em > kMaxEm ? kMaxEm : em);
        int page = position["page"];
        if (position.count("chapter") && position.count("chapterPlace")) {
            fz_try(ctx->engine) {
                page = pageOfPlace(ctx, position["chapter"], position["chapterPlace"]);
            }
            fz_catch(ctx->engine) {
                page = 1;
            }
        }
        ctx->currentPage = page < 1 ? 1 : page > ctx->pages ? ctx->pages : page;
        return 2;
    }
    setCurrentPage(position["page"]);
    setZoomLevel(position["zoom"]);
    setRotation(position["rotation"]);
    panX = position["panX"];
    panY = position["panY"];
    return 2;
}

int PGPDF::resume() {
    return 4;
}

void PGPDF::getFileName(std::string& name) {
    name = fileName;
}

void PGPDF::getTitle(std::string& t) {
    t = title;
}

void PGPDF::getType(std::string& type) {
    if (!magic)
        type = "PDF";
    else if (!strcmp(magic, "epub"))
        type = "EPUB";
    else if (!strcmp(magic, "cbz"))
        type = "CBZ";
    else if (!strcmp(magic, "xps"))
        type = "XPS";
    else
        type = "Picture";
}

bool PGPDF::isPaginated() {
    return true;
}

int PGPDF::getTotalPages() {
    return ctx->pages;
}

int PGPDF::getCurrentPage() {
    return ctx->currentPage;
}

bool PGPDF::isZoomable() {
    return true;
}

int PGPDF::getCurrentZoomLevel() {
    if (ctx->reflowable) return 1;
    return ctx->zoomLevel;
}

bool PGPDF::hasZoomToFit() {
    return !ctx->reflowable;
}

bool PGPDF::isRotable() {
    return true;
}

int PGPDF::getRotation() {
    return ctx->rotationLevel;
}

bool PGPDF::isBookmarkable() {
    return true;
}
