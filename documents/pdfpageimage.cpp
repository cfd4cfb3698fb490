// Loading the page, rendering it and building the page image (see pdfpageimage.h).
#include "pdfpageimage.h"

#include <pspdebug.h>
#include <stdio.h>
#include <string.h>

#include "fzmemory.h"
#include "fzscreen.h"
#include "pdfnesting.h"
#include "pdfpicture.h"
#include "pgpdfpool.h"
#include "pguser.h"

namespace {

const int kImageWidth = FZScreen::kWidth;
const int kImageHeight = FZScreen::kHeight;

// MuPDF renders onto opaque white, so every pixel's bytes are red, green, blue and 255; read as a
// little-endian word that is already the page-image format, and rows are copied as they are.
const bool kRenderedIsPageImageFormat = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

unsigned int pageImagePixel(const unsigned char* rgb) {
    return 0xff000000u | unsigned(rgb[0]) | unsigned(rgb[1]) << 8 | unsigned(rgb[2]) << 16;
}

// The view's transform flips a PDF's upward page space; other documents draw in MuPDF's downward
// space, so their page's placement is the flip that turns the one into the other within the
// same box.
void otherPageTransform(fz_rect bound, fz_rect& box, fz_matrix& pageCtm) {
    box = bound;
    pageCtm = fz_make_matrix(1, 0, 0, -1, 0, bound.y0 + bound.y1);
}

bool emptyBox(const fz_rect& b) {
    return !(b.x1 - b.x0 > 0.5f) || !(b.y1 - b.y0 > 0.5f);
}

// Whether a PDF page's contents name a stream that is not there: a page without contents is
// blank by design, one whose contents went missing is damaged.
bool contentsMissing(fz_context* ctx, pdf_obj* page) {
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    if (!contents) return false;
    if (!pdf_is_array(ctx, contents)) return !pdf_is_stream(ctx, contents);
    for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i)
        if (!pdf_is_stream(ctx, pdf_array_get(ctx, contents, i))) return true;
    return false;
}

}  // namespace

int saturatingInt(float v) {
    if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483647 - 1;
    if (v >= 2147483520.0f) return 2147483647;
    return int(v);
}

unsigned int* PDFPageImage::pixels_ = nullptr;

bool PDFPageImage::makePixels() {
    if (!pixels_) pixels_ = static_cast<unsigned int*>(FZAllocAligned(kImageWidth * kImageHeight * 4));
    return pixels_ != nullptr;
}

void PDFPageImage::fill(unsigned int color) {
    for (int i = 0; i < kImageWidth * kImageHeight; ++i) pixels_[i] = color;
}

PDFPageImage::PDFPageImage(PDFEngine& engine)
    : zoom(1),
      rotation(0),
      engine_(engine),
      page_(nullptr),
      mediaBox_(fz_empty_rect),
      pageRotate_(0),
      pageCtm_(fz_identity),
      contentBoxKnown_(false),
      contentBox_(fz_empty_rect),
      whole_(nullptr),
      screenBox_(fz_make_rect(0, 0, 0, 0)),
      renderFailed_(false),
      damaged_(false) {
    setError("No error");
}

PDFPageImage::~PDFPageImage() {
    drop();
}

void PDFPageImage::setError(const char* message) {
    snprintf(error_, sizeof error_, "%s", message);
    outOfMemory_ = false;
}

void PDFPageImage::dropWhole() {
    if (whole_) fz_drop_pixmap(engine_.ctx, whole_);
    whole_ = nullptr;
}

void PDFPageImage::drop() {
    if (!engine_.ctx) return;
    dropWhole();
    delete picture_;
    picture_ = nullptr;
    fz_drop_page(engine_.ctx, page_);
    page_ = nullptr;
}

bool PDFPageImage::load(int number) {
    PDFMemoryWatch memory(engine_);
    fz_context* ctx = engine_.ctx;
    dropWhole();
    setError("No error");

    delete picture_;
    picture_ = nullptr;
    pictureTooLarge_ = false;
    // A picture document's page and a comic book's draw one picture, decoded here once.
    PDFPicture* picture = engine_.opensAsTallAsTheScreen() ? new PDFPicture(ctx) : nullptr;
    char tooLarge[96] = "";
    fz_page* page = nullptr;
    fz_rect box = fz_empty_rect;
    fz_matrix pageCtm = fz_identity;
    int rotate = 0;
    fz_var(page);
    fz_var(picture);
    fz_try(ctx) {
        fz_drop_page(ctx, page_);
        page_ = nullptr;
        engine_.trim();
        // MuPDF's load walks the page's nested drawings by recursion, without a bound.
        if (engine_.pdf && pageResourcesNestTooDeep(ctx, engine_.pdf, pdf_lookup_page_obj(ctx, engine_.pdf, number - 1)))
            fz_throw(ctx, FZ_ERROR_GENERIC, "its drawings nest more than %d levels deep", kMaxResourceDepth);
        page = fz_load_page(ctx, engine_.doc, number - 1);
        if (engine_.pdf) {
            // The load resolved the page's links: each destination's object stream read whole,
            // in a big manual thousands of objects the drawing does not need, kept through it.
            engine_.trim();
            pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
            if (!pdf_is_dict(ctx, pdfPage->obj)) fz_throw(ctx, FZ_ERROR_GENERIC, "the page object is missing");
            if (contentsMissing(ctx, pdfPage->obj)) fz_throw(ctx, FZ_ERROR_GENERIC, "the page's contents are missing");
            pdf_page_transform(ctx, pdfPage, &box, &pageCtm);
            rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdfPage->obj, PDF_NAME(Rotate))) % 360;
            if (rotate < 0) rotate += 360;
            if (rotate % 90) rotate = 0;
        } else {
            otherPageTransform(fz_bound_page(ctx, page), box, pageCtm);
            if (picture && picture->capture(page) && !picture->decode(tooLarge, sizeof tooLarge))
                fz_throw(ctx, FZ_ERROR_GENERIC, "%s", tooLarge);
        }
    }
    fz_catch(ctx) {
        fz_drop_page(ctx, page);
        delete picture;
        pspDebugScreenPrintf("errLP1: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        setError(fz_caught_message(ctx));
        outOfMemory_ = fz_caught(ctx) == FZ_ERROR_MEMORY;
        pictureTooLarge_ = tooLarge[0] != 0;
        return false;
    }
    // A page that draws something else than one picture is drawn as MuPDF draws it.
    if (picture && !picture->decoded()) {
        delete picture;
        picture = nullptr;
    }
    picture_ = picture;
    page_ = page;
    mediaBox_ = box;
    pageRotate_ = rotate;
    pageCtm_ = pageCtm;
    contentBoxKnown_ = false;
    damaged_ = false;
    memory.checkNothingLeftOut();
    return true;
}

fz_matrix PDFPageImage::viewCtm() const {
    fz_matrix ctm = fz_identity;
    ctm = fz_concat(ctm, fz_translate(0, -mediaBox_.y1));
    ctm = fz_concat(ctm, fz_scale(zoom, -zoom));
    ctm = fz_concat(ctm, fz_rotate(rotation + float(pageRotate_)));
    return ctm;
}

fz_matrix PDFPageImage::renderCtm() const {
    return fz_concat(fz_invert_matrix(pageCtm_), viewCtm());
}

void PDFPageImage::recalcScreenBox() {
    if (!page_) return;
    screenBox_ = fz_transform_rect(mediaBox_, viewCtm());
}

fz_pixmap* PDFPageImage::renderTile(float x, float y, float w, float h, bool transform) {
    PDFMemoryWatch memory(engine_);
    if (!page_) return nullptr;
    fz_context* ctx = engine_.ctx;
    fz_rect area = fz_make_rect(x, y, x + w, y + h);
    if (transform) area = fz_transform_rect(area, viewCtm());
    fz_irect target = fz_round_rect(area);
    // fz_run_page applies the page's own placement first, so undo it to render with our view.
    fz_matrix ctm = renderCtm();

    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    const unsigned errorsBefore = engine_.errorCount;
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), target, nullptr, 1);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        // The picture decoded at the load, rather than the file's picture decoded again.
        if (picture_)
            picture_->draw(dev, ctm);
        else
            fz_run_page(ctx, page_, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        pspDebugScreenPrintf("errRT: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        setError(fz_caught_message(ctx));
        outOfMemory_ = fz_caught(ctx) == FZ_ERROR_MEMORY;
        return nullptr;
    }
    try {
        memory.checkNothingLeftOut();
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    if (engine_.errorCount != errorsBefore && !damaged_) {
        // MuPDF went on past what it could not read; a page left with nothing drawn says why.
        char reason[sizeof engine_.latestError];
        snprintf(reason, sizeof reason, "%s", engine_.latestError);
        if (findContentBox() && emptyBox(contentBox_)) {
            damaged_ = true;
            setError(reason);
        }
    }
    if (PGUser::options.pdfInvertColors) {
        unsigned char* p = fz_pixmap_samples(ctx, pix);
        size_t count = size_t(fz_pixmap_width(ctx, pix)) * size_t(fz_pixmap_height(ctx, pix));
        for (size_t i = 0; i < count; ++i, p += 4) {
            p[0] = 255 - p[0];
            p[1] = 255 - p[1];
            p[2] = 255 - p[2];
        }
    }
    return pix;
}

bool PDFPageImage::renderWhole() {
    fz_pixmap* pix = renderTile(mediaBox_.x0, mediaBox_.y0, mediaBox_.x1 - mediaBox_.x0, mediaBox_.y1 - mediaBox_.y0,
                                true);
    if (!pix) return false;
    if (!kRenderedIsPageImageFormat) {
        fz_context* ctx = engine_.ctx;
        unsigned char* p = fz_pixmap_samples(ctx, pix);
        size_t count = size_t(fz_pixmap_width(ctx, pix)) * size_t(fz_pixmap_height(ctx, pix));
        for (size_t i = 0; i < count; ++i, p += 4) {
            unsigned int v = pageImagePixel(p);
            memcpy(p, &v, 4);
        }
    }
    whole_ = pix;
    return true;
}

void PDFPageImage::compose(int panX, int panY, bool fast, unsigned int background) {
    recalcScreenBox();
    fz_context* ctx = engine_.ctx;

    if (fast) {
        if (!whole_) return;
        int w = fz_pixmap_width(ctx, whole_);
        int h = fz_pixmap_height(ctx, whole_);
        const unsigned int* page = reinterpret_cast<const unsigned int*>(fz_pixmap_samples(ctx, whole_));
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
        if (w < kImageWidth || h < kImageHeight) fill(background);
        for (int r = 0; r < rows; ++r)
            memcpy(pixels_ + (toY + r) * kImageWidth + toX, page + size_t(fromY + r) * w + fromX, size_t(columns) * 4);
        return;
    }

    int w = saturatingInt(screenWidth());
    int h = saturatingInt(screenHeight());
    if (w <= 0 || h <= 0) {
        fill(background);
        return;
    }
    float x = float(saturatingInt(screenBox_.x0)) + float(panX);
    float y = float(saturatingInt(screenBox_.y0)) + float(panY);
    fz_pixmap* pix =
        renderTile(x, y, float(w < kImageWidth ? w : kImageWidth), float(h < kImageHeight ? h : kImageHeight), false);
    // A failed render keeps the previous picture under the error banner; the next pan, zoom or
    // page tries again.
    renderFailed_ = !pix;
    if (!pix) return;
    int pw = fz_pixmap_width(ctx, pix);
    int ph = fz_pixmap_height(ctx, pix);
    if (pw < kImageWidth || ph < kImageHeight) fill(background);
    int columns = pw < kImageWidth ? pw : kImageWidth;
    int rows = ph < kImageHeight ? ph : kImageHeight;
    int toX = pw < kImageWidth ? (kImageWidth - pw) / 2 : 0;
    int toY = ph < kImageHeight ? (kImageHeight - ph) / 2 : 0;
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    size_t stride = size_t(fz_pixmap_stride(ctx, pix));
    // An empty pixmap has no samples at all: nothing to copy, and no null source for memcpy.
    if (!samples || columns <= 0) rows = 0;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* from = samples + size_t(r) * stride;
        unsigned int* to = pixels_ + (toY + r) * kImageWidth + toX;
        if (kRenderedIsPageImageFormat)
            memcpy(to, from, size_t(columns) * 4);
        else
            for (int c = 0; c < columns; ++c) to[c] = pageImagePixel(from + c * 4);
    }
    fz_drop_pixmap(ctx, pix);
}

void PDFPageImage::clip(float& x, float& y) const {
    float h = screenHeight();
    float w = screenWidth();
    if (y < 0) y = 0;
    if (h <= kImageHeight)
        y = 0;
    else if (y >= h - kImageHeight)
        y = h - kImageHeight - 1;
    if (x < 0) x = 0;
    if (w <= kImageWidth + 9)
        x = 0;
    else if (x >= w - kImageWidth)
        x = w - kImageWidth - 1;
}

bool PDFPageImage::findContentBox() {
    PDFMemoryWatch memory(engine_);
    if (!page_) return false;
    if (contentBoxKnown_) return true;
    fz_context* ctx = engine_.ctx;
    fz_rect box = fz_empty_rect;
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(ctx) {
        dev = fz_new_bbox_device(ctx, &box);
        fz_run_page(ctx, page_, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        // Without the box the page fits by its width.
        box = fz_empty_rect;
    }
    // Nothing drawn, or drawn only outside the page, counts as an empty page.
    contentBox_ = fz_intersect_rect(box, fz_transform_rect(mediaBox_, pageCtm_));
    contentBoxKnown_ = true;
    memory.checkNothingLeftOut();
    return true;
}

float PDFPageImage::sideZoom(bool width) const {
    fz_rect unzoomed = fz_transform_rect(mediaBox_, fz_concat(viewCtm(), fz_scale(1 / zoom, 1 / zoom)));
    float side = width ? unzoomed.x1 - unzoomed.x0 : unzoomed.y1 - unzoomed.y0;
    const float screen = float(width ? kImageWidth : kImageHeight);
    return side > 0 ? screen / side : screen;
}

float PDFPageImage::textWidthZoom(float top) {
    float saved = zoom;
    zoom = 1;
    fz_matrix ctm = renderCtm();
    fz_rect unzoomed = fz_transform_rect(mediaBox_, viewCtm());
    zoom = saved;
    float width = unzoomed.x1 - unzoomed.x0;
    if (findContentBox() && !emptyBox(contentBox_)) {
        fz_rect onScreen = fz_transform_rect(contentBox_, ctm);
        width = onScreen.x1 - onScreen.x0;
    }
    if (!(width > 0)) return float(kImageWidth);
    float fitted = kImageWidth / width;
    return fitted > top ? top : fitted;
}

void PDFPageImage::contentPan(float& x, float& y) {
    x = y = 0;
    if (findContentBox() && !emptyBox(contentBox_)) {
        recalcScreenBox();
        fz_rect onScreen = fz_transform_rect(contentBox_, renderCtm());
        x = onScreen.x0 - screenBox_.x0;
        y = onScreen.y0 - screenBox_.y0;
    }
}

float PDFPageImage::panToHeight(float placeY) {
    recalcScreenBox();
    fz_point at = fz_transform_point(fz_make_point(0, placeY), renderCtm());
    return at.y - screenBox_.y0;
}

fz_rect PDFPageImage::panSpace(const fz_rect& area) const {
    fz_rect r = fz_transform_rect(area, renderCtm());
    // As compose places its tile: from the screen box's whole-pixel corner.
    float x0 = float(saturatingInt(screenBox_.x0)), y0 = float(saturatingInt(screenBox_.y0));
    return fz_make_rect(r.x0 - x0, r.y0 - y0, r.x1 - x0, r.y1 - y0);
}
