// The PDF view's picture room: the one picture a picture document's page or a comic book's page
// draws, decoded once when the page loads, reduced by a whole factor until it fits the picture
// budget, and kept while the page stays, so that zooming and panning draw from it instead of
// decoding the file again. PNG and JPEG are decoded here, a row at a time into the reduced
// picture (libpng, and libjpeg scaling as it decodes), so that a picture whose file fits opens
// whatever its size; the other kinds MuPDF decodes, when they fit whole. Private to the PDF
// view's files.
#ifndef PAGREL_DOCUMENTS_PDFPICTURE_H
#define PAGREL_DOCUMENTS_PDFPICTURE_H

#include <stddef.h>

#include <mupdf/fitz.h>

class PDFPicture {
public:
    // The most bytes a decoded picture keeps: three per pixel, 3.1 million pixels (a 3840 x
    // 2400 wallpaper halved each way is 2.3, a 4000 x 3000 photograph 3). The screen shows
    // 480 x 272 of them at most, so the view's highest zoom of such a picture still shows every
    // pixel of its half size.
    static const size_t kBudget = size_t(9) << 20;
    // Decoding takes time in proportion to the pixels a picture declares, also reduced: past
    // 100 million (a 12,000 x 8,300 photograph) the view says the picture is too large rather
    // than keep the handheld busy for most of a minute. A progressive JPEG needs its coefficients
    // whole, six bytes a pixel, within the budget too.
    static const long long kMostPixels = 100000000;

    explicit PDFPicture(fz_context* ctx);
    ~PDFPicture();

    // Takes the picture `page` draws, with where it draws it; false for a page that draws
    // anything else, which is drawn as MuPDF draws it. MuPDF's errors are thrown.
    bool capture(fz_page* page);
    // Decodes the picture captured. False, with "the picture is too large (W \xd7 H)" in
    // `error`, when it declares more than kMostPixels or cannot be reduced into the budget.
    // MuPDF's errors other than memory are thrown: call inside fz_try.
    bool decode(char* error, size_t size);
    bool decoded() const { return reduced_ != nullptr; }
    // Draws the decoded picture onto `dev` as the page would, its page space mapped by `ctm`.
    // MuPDF's errors are thrown.
    void draw(fz_device* dev, fz_matrix ctm);

    int declaredWidth() const { return width_; }
    int declaredHeight() const { return height_; }
    // The whole factor each side is divided by, 1 for none.
    int factor() const { return factor_; }

private:
    PDFPicture(const PDFPicture&) = delete;
    PDFPicture& operator=(const PDFPicture&) = delete;

    fz_context* ctx_;
    fz_image* source_;   // the page's own picture, undecoded
    fz_matrix placed_;   // where the page draws it, in page space
    fz_image* reduced_;  // the decoded picture, null before decode()
    int width_, height_;
    int factor_;
};

#endif
