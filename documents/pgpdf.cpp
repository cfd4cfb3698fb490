#include "pgpdf.h"

#include <math.h>

#include <cmath>
#include <pspdebug.h>
#include <pspgu.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "epubmarkup.h"
#include "fzfont.h"
#include "fzmemory.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgpdfpool.h"
#include "pgpdfreflow.h"
#include "pguser.h"

namespace {

const int kImageWidth = FZScreen::kWidth;
const int kImageHeight = FZScreen::kHeight;

PGPDF* singleton = nullptr;
// The page image: rows of 480 pixels, red in the low byte, kept for the whole run.
unsigned int* bounceBuffer = nullptr;
// Fast mode: the whole page at the current zoom and rotation, already in the page-image format.
fz_pixmap* fullPageBuffer = nullptr;
fz_rect screenMediaBox = {0, 0, 0, 0};
char lastPageError[1024] = "No error";
// The page loaded but the last rebuild of the page image could not render it (the engine's
// memory ran out): the banner says so over the background instead of leaving a blank page.
bool lastRenderFailed = false;
bool lastScrollFlag = false;

const float zoomLevels[] = {0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f,
                            1.9f,  2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.5f, 4.0f, 5.0f, 7.5f, 10.0f, 16.0f};
const int kZoomLevelCount = 25;
const int kFastZoomLevelCount = 15;
const int kOpeningZoomLevel = 4;
// A fitted zoom kept in the view data, in thousandths, comes back within these bounds.
const int kFittedZoomScale = 1000;
const float kSmallestFittedZoom = 0.01f;
const float rotateLevels[] = {0, 90, 180, 270};

// The outline is untrusted: entries deeper than this are not read, and reading stops after this
// many entries. A title keeps at most this many bytes; the list cuts it to its row anyway.
const int kMaxContentsDepth = 32;
const size_t kMaxContentsEntries = 4096;
const size_t kMaxTitleBytes = 512;

bool needsPassword = false;

// Reflow keeps at most this many UTF-16 units of a page's text (half a megabyte).
const size_t kMaxReflowUnits = size_t(1) << 18;
const int kReflowEnd = -1;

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

// MuPDF renders onto opaque white, so every pixel's bytes are red, green, blue and 255; read as a
// little-endian word that is already the page-image format, and rows are copied as they are.
const bool kRenderedIsPageImageFormat = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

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

// From the engine's top-left page space to the screen, as the page is rendered.
fz_matrix renderCtm(PDFContext* ctx) {
    fz_matrix pageCtm = {ctx->pageCtm[0], ctx->pageCtm[1], ctx->pageCtm[2],
                         ctx->pageCtm[3], ctx->pageCtm[4], ctx->pageCtm[5]};
    return fz_concat(fz_invert_matrix(pageCtm), pdfViewctm(ctx));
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
    fz_matrix ctm = renderCtm(ctx);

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

// UTF-8 from the file as the UI font can show it: Latin-1, a question mark for the rest, blanks
// for control characters, at most kMaxTitleBytes.
std::string uiTitle(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    while (*utf8 && out.size() < kMaxTitleBytes) {
        int c;
        utf8 += fz_chartorune(&c, utf8);
        if (c < 32 || c == 127)
            out += ' ';
        else if (c < 127 || (c >= 160 && c <= 255))
            out += char(c);
        else
            out += '?';
    }
    return out;
}

// An outline node seen before ends the list it is met in: a broken file may loop.
bool seenBefore(fz_context* engine, pdf_obj* node, std::vector<bool>& seen) {
    int num = pdf_to_num(engine, node);
    if (num <= 0) return false;  // direct objects cannot refer back to themselves
    if (size_t(num) >= seen.size()) seen.resize(size_t(num) + 1, false);
    if (seen[size_t(num)]) return true;
    seen[size_t(num)] = true;
    return false;
}

// The page (from 1) an outline entry of a document of another kind leads to, 0 for none.
int outlinePage(fz_context* engine, fz_document* doc, fz_outline* node) {
    int page = 0;
    fz_var(page);
    fz_try(engine) {
        fz_location at = node->page;
        float x = 0, y = 0;
        // An e-book's entries name a chapter file, whose page follows the current layout.
        if (at.page < 0 && node->uri && !fz_is_external_link(engine, node->uri))
            at = fz_resolve_link(engine, doc, node->uri, &x, &y);
        if (at.page >= 0) page = fz_page_number_from_location(engine, doc, at) + 1;
    }
    fz_catch(engine) {
        page = 0;
    }
    return page;
}

// Whether an explicit destination names an object that is no page of the document, which the
// engine would take for page 1.
bool namesNoPage(fz_context* engine, pdf_document* doc, pdf_obj* dest) {
    if (pdf_is_name(engine, dest) || pdf_is_string(engine, dest)) dest = pdf_lookup_dest(engine, doc, dest);
    if (pdf_is_dict(engine, dest)) dest = pdf_dict_get(engine, dest, PDF_NAME(D));
    if (!pdf_is_array(engine, dest)) return false;
    pdf_obj* target = pdf_array_get(engine, dest, 0);
    return pdf_is_indirect(engine, target) && pdf_lookup_page_number(engine, doc, target) < 0;
}

// Whether an explicit destination gives the top of its view as a number. MuPDF passes a missing
// top ("null") on as not-a-number through the link's text, which does not come back as one on
// every target; the destination's own operands are the sure answer.
bool givesItsTop(fz_context* engine, pdf_document* doc, pdf_obj* dest) {
    if (pdf_is_name(engine, dest) || pdf_is_string(engine, dest)) dest = pdf_lookup_dest(engine, doc, dest);
    if (pdf_is_dict(engine, dest)) dest = pdf_dict_get(engine, dest, PDF_NAME(D));
    if (!pdf_is_array(engine, dest)) return false;
    pdf_obj* kind = pdf_array_get(engine, dest, 1);
    int top = pdf_name_eq(engine, kind, PDF_NAME(XYZ)) ? 3
              : pdf_name_eq(engine, kind, PDF_NAME(FitH)) || pdf_name_eq(engine, kind, PDF_NAME(FitBH)) ? 2
              : pdf_name_eq(engine, kind, PDF_NAME(FitR)) ? 5
                                                           : -1;
    return top > 0 && pdf_is_number(engine, pdf_array_get(engine, dest, top));
}

// The page (from 1) and the vertical place in engine page space an outline node leads to; page
// 0 for a target outside the document, NAN for a target without a place.
void outlineTarget(fz_context* engine, pdf_document* doc, pdf_obj* node, int& page, float& y) {
    page = 0;
    y = NAN;
    char* uri = nullptr;
    fz_var(uri);
    fz_try(engine) {
        pdf_obj* dest = pdf_dict_get(engine, node, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(engine, node, PDF_NAME(A));
        if (!dest && pdf_name_eq(engine, pdf_dict_get(engine, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(engine, action, PDF_NAME(D));
        if (dest && namesNoPage(engine, doc, dest))
            uri = nullptr;
        else if (dest)
            uri = pdf_parse_link_dest(engine, doc, dest);
        else if (action)
            uri = pdf_parse_link_action(engine, doc, action, 0);
        if (uri && !fz_is_external_link(engine, uri)) {
            fz_link_dest target = pdf_resolve_link_dest(engine, doc, uri);
            if (target.loc.page >= 0 && target.loc.page < pdf_count_pages(engine, doc)) {
                page = target.loc.page + 1;
                bool placed = target.type == FZ_LINK_DEST_XYZ || target.type == FZ_LINK_DEST_FIT_H ||
                              target.type == FZ_LINK_DEST_FIT_BH || target.type == FZ_LINK_DEST_FIT_R;
                if (placed && std::isfinite(target.y) && (!dest || givesItsTop(engine, doc, dest))) y = target.y;
            }
        }
    }
    fz_always(engine) {
        fz_free(engine, uri);
    }
    fz_catch(engine) {
        page = 0;
        y = NAN;
    }
}

// A PDF engine that notes its errors and warnings for the repair notice; null, after saying
// so, when the heap cannot hold one.
PDFContext* newEngine() {
    PDFContext* c = new PDFContext();
    c->engine = fz_new_context(&pgmem, nullptr, PGPDF::kStoreLimit);
    if (!c->engine) {
        pspDebugScreenPrintf("err0: %s\n", "cannot create the PDF engine: out of memory");
        delete c;
        return nullptr;
    }
    fz_set_error_callback(c->engine, noteError, nullptr);
    fz_set_warning_callback(c->engine, noteWarning, nullptr);
    return c;
}

// Reads the file as a PDF into the context; false, after saying why, when it cannot be read or
// repaired. The caller closes the context either way.
bool openPdfFile(PDFContext* c, const std::string& path) {
    fz_context* engine = c->engine;
    fz_stream* file = nullptr;
    fz_var(file);
    fz_try(engine) {
        file = fz_open_file(engine, path.c_str());
    }
    fz_catch(engine) {
        pspDebugScreenPrintf("err2: %s\n", fz_caught_message(engine));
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
            printRepairNotice(path, repairReason[0] ? repairReason : fz_caught_message(engine));
            pspDebugScreenPrintf("err3: %s\n", fz_caught_message(engine));
        }
        return false;
    }
    return true;
}

// Counts the pages and checks what the view relies on: no password beyond the empty one, a Root
// dictionary, a page, an Info that is a dictionary or none. False, after the numbered message,
// when one does not hold; `info` is the Info dictionary or null.
bool checkPdfDocument(PDFContext* c, const std::string& path, pdf_obj*& info) {
    fz_context* engine = c->engine;
    pdf_document* doc = c->xref;
    const char* failure = nullptr;  // the numbered message that ends the open
    const char* reason = nullptr;
    pdf_obj* found = nullptr;
    fz_var(failure);
    fz_var(reason);
    fz_var(found);
    fz_try(engine) {
        failure = "err4: %s\n";
        if (pdf_needs_password(engine, doc) && !pdf_authenticate_password(engine, doc, "")) {
            failure = "err5: encrypted file (tried empty password): %s\n";
            reason = "a password is needed";
            needsPassword = true;
            break;
        }
        failure = "err6: %s\n";
        c->pages = pdf_count_pages(engine, doc);
        if (pdf_was_repaired(engine, doc)) printRepairNotice(path, repairReason[0] ? repairReason : latestError);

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
        found = pdf_dict_get(engine, trailer, PDF_NAME(Info));
        // A reference to a missing object counts as no Info at all.
        pdf_obj* infoDict = found ? pdf_resolve_indirect(engine, found) : nullptr;
        if (infoDict && !pdf_is_null(engine, infoDict) && !pdf_is_dict(engine, infoDict)) {
            reason = "Info is not a dictionary";
            break;
        }
        found = pdf_is_dict(engine, infoDict) ? infoDict : nullptr;
        failure = nullptr;
    }
    fz_catch(engine) {
        reason = fz_caught_message(engine);
    }
    if (failure) {
        pspDebugScreenPrintf(failure, reason);
        return false;
    }
    info = found;
    return true;
}

// The Info dictionary's title; a title that cannot be converted leaves the path as the title,
// an empty one is kept.
std::string pdfTitle(fz_context* engine, pdf_obj* info, const std::string& path) {
    const char* infoTitle = nullptr;
    fz_var(infoTitle);
    fz_try(engine) {
        pdf_obj* t = pdf_dict_get(engine, info, PDF_NAME(Title));
        if (pdf_is_string(engine, t)) infoTitle = pdf_to_text_string(engine, t);
    }
    fz_catch(engine) {
        infoTitle = nullptr;
    }
    return infoTitle ? infoTitle : path;
}

}  // namespace

PGPDF::PGPDF(const std::string& path, const char* magic)
    : ctx(nullptr),
      fileName(path),
      magic(magic),
      panX(0),
      panY(0),
      loadPending(false),
      pageTurned(false),
      pageError(false),
      fitTextWidth(false),
      keepRestoredPan(false),
      placePending(false),
      pendingPlaceY(0),
      contentsLoaded(false),
      reflow(nullptr),
      reflowStart(0) {}

bool PGPDF::passwordRefused() {
    return needsPassword;
}

PGPDF::~PGPDF() {
    if (ctx) {
        saveLastView();
        if (reflow) reflow->release();
        reflow = nullptr;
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
    needsPassword = false;
    pgpool_reset();
    screenMediaBox = fz_make_rect(0, 0, 0, 0);
    PGPDF* view = new PGPDF(path, magic);
    singleton = view;
    if (!bounceBuffer) {
        bounceBuffer = static_cast<unsigned int*>(FZAllocAligned(kImageWidth * kImageHeight * 4));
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
    // A comic page or a picture is read down the screen, so it opens as tall as the screen; an
    // XPS document's pages open as a PDF's do.
    PDFContext* c = view->ctx;
    bool picture = magic && strcmp(magic, "xps") != 0 && !c->reflowable;
    if (picture && !view->pageError && c->mediaBox[3] > c->mediaBox[1]) {
        c->zoom = kImageHeight / (c->mediaBox[3] - c->mediaBox[1]);
        if (PGUser::options.pdfFastScroll) view->pageError = !view->loadPage();
    }
    FZScreen::resetReps();
    // The page image still holds the last document's picture, which must not show when this
    // document's first page cannot be drawn.
    fillPageImage(PGUser::options.pdfBGColor);
    lastRenderFailed = false;
    view->panBuffer();
    lastScrollFlag = PGUser::options.pdfFastScroll;
    return view;
}

bool PGPDF::open() {
    PDFContext* c = newEngine();
    if (!c) return false;
    if (magic) return openOther(c);

    pdf_obj* info = nullptr;
    if (!openPdfFile(c, fileName) || !checkPdfDocument(c, fileName, info)) {
        pdfClose(c);
        delete c;
        return false;
    }
    title = pdfTitle(c->engine, info, fileName);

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
        if (magic && !strcmp(magic, "epub") && epubHasNamelessEndTag(engine, fileName.c_str()))
            fz_throw(engine, FZ_ERROR_GENERIC, "a chapter's markup has an end tag without a name");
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
    if (!ctx->reflowable) return PG_CMD_NONE;
    fz_context* engine = ctx->engine;
    int chapter = 0, within = 0;
    fz_var(chapter);
    fz_var(within);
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
    // The page and the count change with the layout: the banner gives the new ones.
    pageTurned = true;
    // The contents' page numbers belong to the old layout.
    contentsLoaded = false;
    contents.clear();
    places.clear();
    return PG_CMD_REDRAW;
}

namespace {

// Brings an engine's heap that passed its target down to two thirds of it, so that the next
// pages do not trim again at once: the rendered glyphs go first (they hold on to their fonts,
// which the store alone could not free), then the store's items, least recently used first,
// until a store with nothing more to give ends it.
void trimStore(fz_context* engine) {
    if (alloc_allocs.bytes() <= PGPDF::kEngineHeapTarget) return;
    fz_purge_glyph_cache(engine);
    const size_t low = PGPDF::kEngineHeapTarget / 3 * 2;
    for (int round = 0; round < 8 && alloc_allocs.bytes() > low; round++)
        if (!fz_shrink_store(engine, 50)) break;
}

}  // namespace

bool PGPDF::loadPage() {
    fz_context* engine = ctx->engine;
    dropFullPageBuffer(engine);
    snprintf(lastPageError, sizeof lastPageError, "No error");

    fz_page* page = nullptr;
    fz_var(page);
    fz_try(engine) {
        fz_drop_page(engine, ctx->page);
        ctx->page = nullptr;
        trimStore(engine);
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
    ctx->contentBoxKnown = false;
    // The zoom must be the page's own before fast mode renders the whole page at it.
    if (fitTextWidth) ctx->zoom = textWidthZoom();
    recalcScreenMediaBox(ctx);

    // Reflow draws the page's text, not the page.
    if (PGUser::options.pdfFastScroll && !reflow) {
        fz_pixmap* pix = pdfRenderTile(ctx, ctx->mediaBox[0], ctx->mediaBox[1], ctx->mediaBox[2] - ctx->mediaBox[0],
                                       ctx->mediaBox[3] - ctx->mediaBox[1], true);
        // Without the whole page there is nothing to pan over: show the error instead.
        if (!pix) return false;
        if (!kRenderedIsPageImageFormat) {
            unsigned char* p = fz_pixmap_samples(engine, pix);
            size_t count = size_t(fz_pixmap_width(engine, pix)) * size_t(fz_pixmap_height(engine, pix));
            for (size_t i = 0; i < count; ++i, p += 4) {
                unsigned int v = pageImagePixel(p);
                memcpy(p, &v, 4);
            }
        }
        fullPageBuffer = pix;
    }
    return true;
}

void PGPDF::panBuffer() {
    if (pageError || reflow) return;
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
    // A failed render keeps the previous picture under the error banner; the next pan, zoom or
    // page tries again.
    lastRenderFailed = !pix;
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
    // An empty pixmap has no samples at all: nothing to copy, and no null source for memcpy.
    if (!samples || columns <= 0) rows = 0;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* from = samples + size_t(r) * stride;
        unsigned int* to = bounceBuffer + (toY + r) * kImageWidth + toX;
        if (kRenderedIsPageImageFormat)
            memcpy(to, from, size_t(columns) * 4);
        else
            for (int c = 0; c < columns; ++c) to[c] = pageImagePixel(from + c * 4);
    }
    fz_drop_pixmap(engine, pix);
}

void PGPDF::renderContent() {
    if (reflow) reflow->renderContent();
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
    if (!reflow) {
        FZScreen::copyImage(GU_PSM_8888, 0, 0, kImageWidth, kImageHeight, kImageWidth, bounceBuffer, 0, 0,
                            FZScreen::kBufferWidth, FZScreen::framebuffer());
    }
    if (pageError || (lastRenderFailed && !reflow)) {
        char text[1100];
        snprintf(text, sizeof text, "Error in page %d: %s", ctx->currentPage, lastPageError);
        drawErrorBand(text);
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
    if (pageError) return PG_CMD_NONE;
    float x = float(panX) + float(dx);
    float y = float(panY) + float(dy);
    clipCoords(x, y);
    int nx = toInt(x), ny = toInt(y);
    if (nx == panX && ny == panY) return PG_CMD_NONE;
    panX = nx;
    panY = ny;
    panBuffer();
    return PG_CMD_REDRAW;
}

int PGPDF::pan(int x, int y) {
    if (reflow) return reflow->pan(x, y);
    if (x >= -31 && x <= 31) x = 0;
    if (y >= -31 && y <= 31) y = 0;
    if (x == 0 && y == 0) return PG_CMD_NONE;
    return prePan(x >> 2, y >> 2);
}

int PGPDF::screenUp() {
    if (!reflow) return prePan(0, -250);
    // At the start of the page's text, on to the last screen of the previous page's.
    if (reflow->getPosition() == 0) {
        if (ctx->currentPage > 1) {
            setCurrentPage(ctx->currentPage - 1);
            reflowStart = kReflowEnd;
        }
        return PG_CMD_REDRAW;
    }
    return reflow->screenUp();
}

int PGPDF::screenDown() {
    if (!reflow) return prePan(0, 250);
    // With the end of the page's text on the screen, on to the start of the next page's.
    if (reflow->showsEnd()) {
        if (ctx->currentPage < ctx->pages) setCurrentPage(ctx->currentPage + 1);
        return PG_CMD_REDRAW;
    }
    return reflow->screenDown();
}

int PGPDF::screenLeft() {
    if (reflow) return reflow->screenLeft();
    return prePan(-460, 0);
}

int PGPDF::screenRight() {
    if (reflow) return reflow->screenRight();
    return prePan(460, 0);
}

int PGPDF::setCurrentPage(int page) {
    if (page < 1) page = 1;
    if (page > ctx->pages) page = ctx->pages;
    if (page == ctx->currentPage) return PG_CMD_NONE;
    ctx->currentPage = page;
    loadPending = true;
    pageTurned = true;
    reflowStart = 0;
    char text[64];
    snprintf(text, sizeof text, "Loading page %d", page);
    setBanner(text);
    panY = 0;
    return PG_CMD_REDRAW;
}

int PGPDF::updateContent() {
    if (PGUser::options.pdfFastScroll != lastScrollFlag) return PG_CMD_RELOAD;
    // A text preference changed while reflowing lays the text out again.
    int textChanged = reflow ? reflow->updateContent() : 0;
    if (!loadPending) return textChanged;
    pageError = !loadPage();
    if (reflow) reflowPage();
    if (!pageError && !reflow) {
        if (fitTextWidth && !keepRestoredPan) panToContent();
        if (placePending) panToPlace(pendingPlaceY);
    }
    keepRestoredPan = false;
    placePending = false;
    panBuffer();
    loadPending = false;
    // A zoom or rotation in fast mode loads the page again too; its own banner stays.
    if (pageTurned) {
        char text[64];
        snprintf(text, sizeof text, "Page %d of %d", ctx->currentPage, ctx->pages);
        setBanner(text);
    }
    pageTurned = false;
    return PG_CMD_REDRAW;
}

void PGPDF::rebuild() {
    if (PGUser::options.pdfFastScroll)
        loadPending = true;
    else
        panBuffer();
}

// What the page draws, in engine page space: the bounding box of everything it paints.
bool PGPDF::findContentBox() {
    if (!ctx->page) return false;
    if (ctx->contentBoxKnown) return true;
    fz_context* engine = ctx->engine;
    fz_rect box = fz_empty_rect;
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(engine) {
        dev = fz_new_bbox_device(engine, &box);
        fz_run_page(engine, ctx->page, dev, fz_identity, nullptr);
        fz_close_device(engine, dev);
    }
    fz_always(engine) {
        fz_drop_device(engine, dev);
    }
    fz_catch(engine) {
        // Without the box the page fits by its width.
        box = fz_empty_rect;
    }
    // Nothing drawn, or drawn only outside the page, counts as an empty page.
    fz_rect page = fz_transform_rect(mediaBoxOf(ctx), fz_make_matrix(ctx->pageCtm[0], ctx->pageCtm[1],
                                                                      ctx->pageCtm[2], ctx->pageCtm[3],
                                                                      ctx->pageCtm[4], ctx->pageCtm[5]));
    box = fz_intersect_rect(box, page);
    ctx->contentBox[0] = box.x0;
    ctx->contentBox[1] = box.y0;
    ctx->contentBox[2] = box.x1;
    ctx->contentBox[3] = box.y1;
    ctx->contentBoxKnown = true;
    return true;
}

static bool emptyBox(const float* b) {
    return !(b[2] - b[0] > 0.5f) || !(b[3] - b[1] > 0.5f);
}

// The zoom at which the content box is the screen's width, no more than the mode's top level;
// a page that draws nothing is fitted by its width.
float PGPDF::textWidthZoom() {
    float saved = ctx->zoom;
    ctx->zoom = 1;
    fz_matrix ctm = renderCtm(ctx);
    float pageWidth = fz_transform_rect(mediaBoxOf(ctx), pdfViewctm(ctx)).x1 -
                      fz_transform_rect(mediaBoxOf(ctx), pdfViewctm(ctx)).x0;
    ctx->zoom = saved;
    float width = pageWidth;
    if (findContentBox() && !emptyBox(ctx->contentBox)) {
        fz_rect box = fz_make_rect(ctx->contentBox[0], ctx->contentBox[1], ctx->contentBox[2], ctx->contentBox[3]);
        fz_rect onScreen = fz_transform_rect(box, ctm);
        width = onScreen.x1 - onScreen.x0;
    }
    if (!(width > 0)) return float(kImageWidth);
    float zoom = kImageWidth / width;
    float top = ::zoomLevels[(PGUser::options.pdfFastScroll ? kFastZoomLevelCount : kZoomLevelCount) - 1];
    return zoom > top ? top : zoom;
}

void PGPDF::panToContent() {
    float x = 0, y = 0;
    if (findContentBox() && !emptyBox(ctx->contentBox)) {
        recalcScreenMediaBox(ctx);
        fz_rect box = fz_make_rect(ctx->contentBox[0], ctx->contentBox[1], ctx->contentBox[2], ctx->contentBox[3]);
        fz_rect onScreen = fz_transform_rect(box, renderCtm(ctx));
        x = onScreen.x0 - screenMediaBox.x0;
        y = onScreen.y0 - screenMediaBox.y0;
    }
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
}

// Brings the place y of the page (engine page space) to the top of the screen.
void PGPDF::panToPlace(float placeY) {
    recalcScreenMediaBox(ctx);
    fz_point at = fz_transform_point(fz_make_point(0, placeY), renderCtm(ctx));
    float x = float(panX), y = at.y - screenMediaBox.y0;
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
}

// Rescales and clips the pan for a new zoom, announces it and rebuilds (or, in fast mode, has the
// page rendered again at the next frame).
int PGPDF::setZoom(float zoom) {
    // The page's point at the centre of the screen stays there: a page narrower or lower than
    // the screen is centred on it, a larger one is panned.
    float w = screenMediaBox.x1 - screenMediaBox.x0;
    float h = screenMediaBox.y1 - screenMediaBox.y0;
    float centreX = w < kImageWidth ? w / 2 : float(panX) + kImageWidth / 2;
    float centreY = h < kImageHeight ? h / 2 : float(panY) + kImageHeight / 2;
    float ratio = zoom / ctx->zoom;
    ctx->zoom = zoom;
    recalcScreenMediaBox(ctx);
    float x = floorf(centreX * ratio - kImageWidth / 2 + 0.5f);
    float y = floorf(centreY * ratio - kImageHeight / 2 + 0.5f);
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
    char text[64];
    snprintf(text, sizeof text, "Zoom %2.3gx", double(zoom));
    setBanner(text);
    rebuild();
    return PG_CMD_REDRAW;
}

bool PGPDF::zoomIsTheLevels() const {
    return ctx->zoomLevel >= 0 && ctx->zoomLevel < kZoomLevelCount && ctx->zoom == ::zoomLevels[ctx->zoomLevel];
}

int PGPDF::setZoomLevel(int level) {
    // In reflow the text view's three levels: 1 is where it is, 0 and 2 step the text size.
    if (reflow) return reflow->zoomBy(level - 1);
    // A reflowable document has the text view's three levels: smaller, as it is, larger.
    if (ctx->reflowable) {
        if (level == 1) return PG_CMD_NONE;
        float em = level < 1 ? ctx->em * 5 / 6 : ctx->em * 6 / 5;
        if (em < kMinEm) em = kMinEm;
        if (em > kMaxEm) em = kMaxEm;
        if (int(em) == int(ctx->em)) return PG_CMD_NONE;
        return relayout(float(int(em)));
    }
    if (level == ctx->zoomLevel) return PG_CMD_NONE;
    if (level < 0) level = 0;
    if (level > kZoomLevelCount - 1) level = kZoomLevelCount - 1;
    if (PGUser::options.pdfFastScroll && level > kFastZoomLevelCount - 1) level = kFastZoomLevelCount - 1;
    // A step past either end of the table is asked for on every press of a zoom key there; it
    // must neither move the pan (which is scaled by the zoom) nor render again. A fitted zoom
    // still goes back to the table's level.
    if (level == ctx->zoomLevel && ctx->zoom == ::zoomLevels[level]) return PG_CMD_NONE;
    fitTextWidth = false;
    ctx->zoomLevel = level;
    return setZoom(::zoomLevels[level]);
}

int PGPDF::setZoomToFitWidth() {
    // The box of a page that failed to load is stale or empty: there is nothing to fit.
    if (!ctx->page || reflow || ctx->reflowable) return PG_CMD_NONE;
    fitTextWidth = false;
    float unzoomed = (screenMediaBox.x1 - screenMediaBox.x0) / ctx->zoom;
    return setZoom(unzoomed == 0 ? float(kImageWidth) : kImageWidth / unzoomed);
}

int PGPDF::setZoomToFitHeight() {
    if (!ctx->page || reflow || ctx->reflowable) return PG_CMD_NONE;
    fitTextWidth = false;
    float unzoomed = (screenMediaBox.y1 - screenMediaBox.y0) / ctx->zoom;
    return setZoom(unzoomed == 0 ? float(kImageHeight) : kImageHeight / unzoomed);
}

int PGPDF::setZoomToFitTextWidth() {
    if (!ctx->page || reflow || ctx->reflowable) return PG_CMD_NONE;
    fitTextWidth = true;
    ctx->zoom = textWidthZoom();
    char text[64];
    snprintf(text, sizeof text, "Zoom %2.3gx", double(ctx->zoom));
    setBanner(text);
    if (PGUser::options.pdfFastScroll) {
        // The load renders the page at the new zoom and then pans to the content.
        loadPending = true;
        return PG_CMD_REDRAW;
    }
    panToContent();
    panBuffer();
    return PG_CMD_REDRAW;
}

int PGPDF::setRotation(int rotation) {
    if (reflow) return reflow->setRotation(rotation);
    if (rotation == ctx->rotationLevel) return PG_CMD_NONE;
    if (rotation < 0) rotation = 3;
    if (rotation > 3) rotation = 0;
    ctx->rotationLevel = rotation;
    ctx->rotation = rotateLevels[rotation];
    // Turned a quarter, a reflowable document's screen-sized pages are laid out anew.
    if (ctx->reflowable) return relayout(ctx->em);
    char text[64];
    snprintf(text, sizeof text, "Rotate to %3.3g\xb0", double(ctx->rotation));
    setBanner(text);
    if (fitTextWidth && ctx->page) {
        // The turned page is fitted to its content anew; fast mode does so with its load.
        if (PGUser::options.pdfFastScroll) {
            loadPending = true;
        } else {
            ctx->zoom = textWidthZoom();
            panToContent();
            panBuffer();
        }
        return PG_CMD_REDRAW;
    }
    float x = float(panX), y = float(panY);
    clipCoords(x, y);
    panX = toInt(x);
    panY = toInt(y);
    rebuild();
    return PG_CMD_REDRAW;
}

void PGPDF::getZoomLevels(std::vector<ZoomLevel>& levels) {
    if (reflow) {
        reflow->getZoomLevels(levels);
        return;
    }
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
    position["fitTextWidth"] = fitTextWidth ? 1 : 0;
    // A zoom off the table (a fit) beside its level, so that the pan stored with it comes back
    // at the zoom it was made at; absent at the level's own zoom.
    if (!ctx->reflowable && !zoomIsTheLevels())
        position["fittedZoom"] = int(lroundf(ctx->zoom * kFittedZoomScale));
    else
        position.erase("fittedZoom");
    position["reflow"] = reflow ? 1 : 0;
    if (reflow) {
        position["reflowPosition"] = reflow->getPosition();
        position["reflowRotation"] = reflow->getRotation();
    } else {
        position.erase("reflowPosition");
        position.erase("reflowRotation");
    }
    if (ctx->reflowable) {
        int chapter = 0, within = 0;
        fz_var(chapter);
        fz_var(within);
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
        fz_var(page);
        if (position.count("chapter") && position.count("chapterPlace")) {
            fz_try(ctx->engine) {
                page = pageOfPlace(ctx, position["chapter"], position["chapterPlace"]);
            }
            fz_catch(ctx->engine) {
                page = 1;
            }
        }
        ctx->currentPage = page < 1 ? 1 : page > ctx->pages ? ctx->pages : page;
        // The page it comes back to is announced, as a PDF's is.
        pageTurned = true;
        return PG_CMD_REDRAW;
    }
    // Absent in views stored before reflow existed: page view.
    std::map<std::string, int>::iterator mode = position.find("reflow");
    bool reflowed = mode != position.end() && mode->second != 0;
    // Reflow is left first, so that the page's zoom and rotation go to the page and not to the
    // text; the reflow asked for comes back below with its own.
    if (reflow) setReflow(false);
    setCurrentPage(position["page"]);
    // The stored level's zoom, even when it is the level shown under a fit (asked for the level
    // shown, setZoomLevel keeps a fit, as every frame without a zoom key asks for it); then the
    // fitted zoom stored beside it, absent in views stored at a level's zoom and before it was
    // kept.
    if (!zoomIsTheLevels()) ctx->zoomLevel = -1;
    setZoomLevel(position["zoom"]);
    std::map<std::string, int>::iterator fitted = position.find("fittedZoom");
    if (fitted != position.end() && fitted->second > 0) {
        float zoom = float(fitted->second) / kFittedZoomScale;
        float top = ::zoomLevels[kZoomLevelCount - 1];
        setZoom(zoom < kSmallestFittedZoom ? kSmallestFittedZoom : zoom > top ? top : zoom);
    }
    setRotation(position["rotation"]);
    // Absent in views stored before the mode existed: off.
    std::map<std::string, int>::iterator fit = position.find("fitTextWidth");
    fitTextWidth = fit != position.end() && fit->second != 0;
    if (fitTextWidth) {
        // The page is fitted at its load; the stored pan, made at that zoom, is kept.
        loadPending = true;
        keepRestoredPan = true;
    }
    panX = position["panX"];
    panY = position["panY"];
    std::map<std::string, int>::iterator place = position.find("reflowPosition");
    if (reflowed != (reflow != nullptr)) setReflow(reflowed);
    if (reflow) {
        // The text's own rotation, the page's being the page view's; first, as the place is
        // found among the lines of the turned width.
        std::map<std::string, int>::iterator turn = position.find("reflowRotation");
        int rotation = turn != position.end() ? turn->second : 0;
        reflow->setRotation(rotation < 0 || rotation > 3 ? 0 : rotation);
        int start = place != position.end() && place->second > 0 ? place->second : 0;
        if (loadPending)
            reflowStart = start;
        else
            reflow->setPosition(start);
    }
    // Whatever is restored is what the next frame shows, also on the page already loaded.
    if (!loadPending) panBuffer();
    return PG_CMD_REDRAW;
}

bool PGPDF::canReflow() {
    // A reflowable document is laid out to the screen already.
    return !ctx->reflowable;
}

bool PGPDF::isReflowing() {
    return reflow != nullptr;
}

int PGPDF::setReflow(bool on) {
    if (on == (reflow != nullptr)) return PG_CMD_NONE;
    if (!on) {
        reflow->release();
        reflow = nullptr;
        // Back to the page: fast mode renders it whole again, which reflow had no need of.
        if (PGUser::options.pdfFastScroll)
            loadPending = true;
        else
            panBuffer();
        return PG_CMD_REDRAW;
    }
    reflow = PGPDFReflow::create();
    dropFullPageBuffer(ctx->engine);
    if (!loadPending) reflowPage();
    return PG_CMD_REDRAW;
}

void PGPDF::reflowPage() {
    fz_context* engine = ctx->engine;
    fz_stext_page* text = nullptr;
    fz_var(text);
    if (ctx->page) {
        fz_try(engine) {
            text = fz_new_stext_page_from_page(engine, ctx->page, nullptr);
        }
        fz_catch(engine) {
            text = nullptr;
            pspDebugScreenPrintf("errRF: %s\n", fz_caught_message(engine));
            snprintf(lastPageError, sizeof lastPageError, "%s", fz_caught_message(engine));
            pageError = true;
        }
    }
    int count = 0;
    unsigned short* units = PGPDFReflow::pageText(text, int(kMaxReflowUnits), count);
    fz_drop_stext_page(engine, text);
    reflow->setPageText(units, count);
    if (reflowStart == kReflowEnd)
        reflow->toEnd();
    else if (reflowStart > 0)
        reflow->setPosition(reflowStart);
    reflowStart = 0;
}

bool PGPDF::hasContents() {
    if (contentsLoaded) return !contents.empty();
    // The other kinds of document read their outline with the document.
    if (!ctx->xref) return ctx->outline != nullptr;
    // Reading the outline waits until it is needed: here only its first entry is looked for.
    bool any = false;
    fz_var(any);
    fz_context* engine = ctx->engine;
    fz_try(engine) {
        pdf_obj* root = pdf_dict_get(engine, pdf_trailer(engine, ctx->xref), PDF_NAME(Root));
        pdf_obj* outlines = pdf_dict_get(engine, root, PDF_NAME(Outlines));
        any = pdf_is_dict(engine, pdf_dict_get(engine, outlines, PDF_NAME(First)));
    }
    fz_catch(engine) {
        any = false;
    }
    return any;
}

// The outline MuPDF read for a document of another kind, with the same caps as a PDF's.
void PGPDF::loadOtherContents() {
    fz_context* engine = ctx->engine;
    std::vector<fz_outline*> resume;
    fz_outline* node = ctx->outline;
    int depth = 0;
    while (contents.size() < kMaxContentsEntries) {
        if (!node) {
            if (resume.empty()) break;
            node = resume.back();
            resume.pop_back();
            --depth;
            continue;
        }
        int page = outlinePage(engine, ctx->doc, node);
        if (page < 1 || page > ctx->pages) page = 0;
        contents.push_back(ContentsEntry(uiTitle(node->title), depth, page));
        places.push_back(NAN);
        if (node->down && depth + 1 < kMaxContentsDepth) {
            resume.push_back(node->next);
            node = node->down;
            ++depth;
        } else {
            node = node->next;
        }
    }
}

void PGPDF::loadContents() {
    if (contentsLoaded) return;
    contentsLoaded = true;
    if (!ctx->xref) {
        loadOtherContents();
        return;
    }
    fz_context* engine = ctx->engine;
    pdf_document* doc = ctx->xref;
    std::vector<bool> seen;
    // Where the walk goes on once the entries below a node are done, one per level entered.
    std::vector<pdf_obj*> resume;
    bool pageMap = false;
    fz_var(resume);
    fz_var(pageMap);
    fz_try(engine) {
        // Every entry looks its page up: a map of the page tree makes that quick.
        pdf_load_page_tree(engine, doc);
        pageMap = true;
        pdf_obj* root = pdf_dict_get(engine, pdf_trailer(engine, doc), PDF_NAME(Root));
        pdf_obj* node = pdf_dict_get(engine, pdf_dict_get(engine, root, PDF_NAME(Outlines)), PDF_NAME(First));
        int depth = 0;
        while (contents.size() < kMaxContentsEntries) {
            if (!pdf_is_dict(engine, node) || seenBefore(engine, node, seen)) {
                if (resume.empty()) break;
                node = resume.back();
                resume.pop_back();
                --depth;
                continue;
            }
            int page;
            float y;
            outlineTarget(engine, doc, node, page, y);
            contents.push_back(ContentsEntry(uiTitle(pdf_dict_get_text_string(engine, node, PDF_NAME(Title))), depth,
                                             page));
            places.push_back(y);
            pdf_obj* child = pdf_dict_get(engine, node, PDF_NAME(First));
            pdf_obj* next = pdf_dict_get(engine, node, PDF_NAME(Next));
            if (pdf_is_dict(engine, child) && depth + 1 < kMaxContentsDepth) {
                resume.push_back(next);
                node = child;
                ++depth;
            } else {
                node = next;
            }
        }
    }
    fz_always(engine) {
        if (pageMap) pdf_drop_page_tree(engine, doc);
    }
    fz_catch(engine) {
        // What was read before the failure is kept.
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(engine));
    }
}

void PGPDF::getContents(std::vector<ContentsEntry>& entries) {
    loadContents();
    entries = contents;
}

int PGPDF::goToContentsEntry(int index) {
    loadContents();
    if (index < 0 || size_t(index) >= contents.size() || contents[size_t(index)].page < 1) return PG_CMD_NONE;
    float y = places[size_t(index)];
    int r = setCurrentPage(contents[size_t(index)].page);
    if (std::isnan(y)) return r;
    if (loadPending) {
        placePending = true;
        pendingPlaceY = y;
        return PG_CMD_REDRAW;
    }
    if (pageError) return r;
    panToPlace(y);
    panBuffer();
    return PG_CMD_REDRAW;
}

int PGPDF::resume() {
    return PG_CMD_RELOAD;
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
    if (reflow) return reflow->getCurrentZoomLevel();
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
    if (reflow) return reflow->getRotation();
    return ctx->rotationLevel;
}

bool PGPDF::isBookmarkable() {
    return true;
}
