// The PDF view's page image room: the loaded page with its boxes, its transform to the screen at
// the view's zoom and rotation, the tile render, the 480x272 page image built from a tile (or,
// in fast mode, copied from the whole page rendered once), the store's trim between pages, and
// the content box that fit text width measures. Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFPAGEIMAGE_H
#define PAGREL_DOCUMENTS_PDFPAGEIMAGE_H

#include "pdfengine.h"

// Restored view data and wild page boxes may hold any value; converting an out-of-range float to
// int is undefined, so the conversion saturates instead (and takes not-a-number for 0).
int saturatingInt(float v);

class PDFPicture;

class PDFPageImage {
public:
    // The page image: rows of 480 pixels, red in the low byte, allocated on first use and kept
    // for the whole run. False when the heap cannot hold it.
    static bool makePixels();
    static unsigned int* pixels() { return pixels_; }
    static void fill(unsigned int color);

    explicit PDFPageImage(PDFEngine& engine);
    // Drops the page and the whole-page pixmap; the engine must still be open.
    ~PDFPageImage();

    // Loads page `number` (from 1) after dropping the last one and trimming the store, so that
    // a page change also gives back what earlier pages left. False, with the message kept for
    // error(), when it does not load, and when a PDF's page object or its contents are missing
    // (a damaged file that MuPDF repaired leaves nothing to draw in their place). Here and in
    // every render, the engine's memory running out throws std::bad_alloc.
    bool load(int number);
    // Drops the page and the whole-page pixmap, as a new layout must.
    void drop();
    bool loaded() const { return page_ != nullptr; }
    fz_page* page() const { return page_; }
    // The loaded page's height in its own units.
    float pageHeight() const { return mediaBox_.y1 - mediaBox_.y0; }

    // Fast mode: renders the whole page at the view's zoom and rotation once, for compose to
    // copy from. False, with the message kept, when it cannot be rendered.
    bool renderWhole();
    void dropWhole();

    // The page's box on the screen at the view's zoom and rotation: its size, and the origin
    // the pan is added to. recalcScreenBox follows a change of either.
    void recalcScreenBox();
    const fz_rect& screenBox() const { return screenBox_; }
    float screenWidth() const { return screenBox_.x1 - screenBox_.x0; }
    float screenHeight() const { return screenBox_.y1 - screenBox_.y0; }

    // Builds the page image at the pan: from the whole page in fast mode, else by rendering the
    // tile on screen; a page smaller than the screen is centred on `background`. A failed
    // render keeps the last picture and sets renderFailed().
    void compose(int panX, int panY, bool fast, unsigned int background);

    // Brings a pan into the page: none for a page that fits (up to 9 columns wider than the
    // screen still counts as fitting), and at most one pixel short of the right and bottom edges.
    void clip(float& x, float& y) const;

    // Fit width and fit height: the zoom at which the page is as wide (or as high) as the screen
    // at the view's rotation; a page of no size gets the screen's width (or height) in pixels.
    float sideZoom(bool width) const;
    // Fit text width: the zoom at which what the page draws is the screen's width, at most
    // `top`; a page that draws nothing is fitted by its width.
    float textWidthZoom(float top);
    // The pan (unclipped) that puts the top left of what the page draws at the top left of the
    // screen, or the page's own top left for a page that draws nothing.
    void contentPan(float& x, float& y);
    // The vertical pan (unclipped) that brings height y of the page (the engine's top-left page
    // space) to the top of the screen.
    float panToHeight(float y);
    // Where a rectangle of the engine's top-left page space lies in the pan's space: the screen
    // shows the part of it from the pan on (a page smaller than the screen is centred instead).
    fz_rect panSpace(const fz_rect& area) const;

    // The view transform's inputs: zoom, and rotation in degrees.
    float zoom;
    float rotation;

    // "No error", or the message of the last failed load or render.
    const char* error() const { return error_; }
    // Whether the last failed load or render failed for memory.
    bool outOfMemory() const { return outOfMemory_; }
    // The loaded page's picture, decoded; null for a page that is no picture.
    const PDFPicture* picture() const { return picture_; }
    // The last failed load was of a picture too large to decode: error() says so as a whole.
    bool pictureTooLarge() const { return pictureTooLarge_; }
    void setError(const char* message);
    // The last compose could not render the page (the engine's memory ran out), or the page is
    // damaged: MuPDF raised errors running it and it drew nothing. The banner says so with
    // error() instead of leaving a blank page without a word.
    bool renderFailed() const { return renderFailed_ || damaged_; }

private:
    PDFPageImage(const PDFPageImage&) = delete;
    PDFPageImage& operator=(const PDFPageImage&) = delete;

    // From the page's units to the screen: the top left of the unrotated page at the origin, y
    // growing downwards, in pixels.
    fz_matrix viewCtm() const;
    // From the engine's top-left page space to the screen, as the page is rendered.
    fz_matrix renderCtm() const;
    // Renders the rectangle x..x+w, y..y+h of the page (in page units when `transform`, else
    // in screen pixels) onto white; null, with the message kept, when it fails.
    fz_pixmap* renderTile(float x, float y, float w, float h, bool transform);
    // What the page draws, in the engine's page space, worked out once per page; false without
    // a page.
    bool findContentBox();

    static unsigned int* pixels_;

    PDFEngine& engine_;
    fz_page* page_;  // null after a failed load
    // The loaded page's box in page units and its own rotation in degrees.
    fz_rect mediaBox_;
    int pageRotate_;
    // From the page's units to the engine's top-left page space, to undo when rendering.
    fz_matrix pageCtm_;
    // The page's one picture, decoded once, when it is a picture document's or a comic book's
    // page; null for the others, which MuPDF draws as they are.
    PDFPicture* picture_ = nullptr;
    // What the loaded page draws, in the engine's top-left page space, once it was needed;
    // empty for a page that draws nothing.
    bool contentBoxKnown_;
    fz_rect contentBox_;
    // Fast mode: the whole page at the current zoom and rotation, in the page-image format.
    fz_pixmap* whole_;
    fz_rect screenBox_;
    char error_[1024];
    bool outOfMemory_ = false;
    bool pictureTooLarge_ = false;
    bool renderFailed_;
    bool damaged_;
};

#endif
