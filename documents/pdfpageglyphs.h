// The PDF view's page glyph room: the glyphs a page's own fonts showed its characters in, for
// reflow to draw the characters that neither the text font nor the built-in font has (a
// Japanese page's, with the built-in font). A page's embedded CID fonts often carry no
// character map, so a character is drawn with the glyph the page showed it with, as MuPDF's
// text objects tell it: {character, glyph, font}. Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFPAGEGLYPHS_H
#define PAGREL_DOCUMENTS_PDFPAGEGLYPHS_H

#include <vector>

#include <mupdf/fitz.h>

#include "textlayout.h"

struct PDFEngine;

// A character beyond ASCII and the glyph of the font a page first showed it with; `order` counts
// the glyphs the page showed before it.
struct PDFShownGlyph {
    int code;
    int gid;
    fz_font* font;  // kept
    int order;
};

// The characters beyond ASCII a page's text showed, each once, gathered while MuPDF runs the
// page: in MuPDF's heap, so that it may grow inside fz_try. Duplicates are taken out whenever
// the room is full, so that it holds about as many glyphs as the page has different characters.
struct PDFShownGlyphs {
    PDFShownGlyph* items;
    int count;
    int room;
    int seen;
};

// Adds the characters of `text` that may need their page's glyph. Inside fz_try: MuPDF's
// errors are thrown, what was added stays in `shown` for dropShownGlyphs.
void addShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown, const fz_text* text);
// Sorts by character, each once (its first glyph). Takes nothing from the heap.
void compactShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown);
// Releases the list and its fonts; the list is empty afterwards.
void dropShownGlyphs(fz_context* ctx, PDFShownGlyphs* shown);

// The glyphs of one reflowed page that its layout's fonts lack, with the page's fonts kept as
// long as the object lives: a page whose characters the fonts have keeps nothing.
class PDFPageGlyphs : public LGlyphSource {
public:
    explicit PDFPageGlyphs(PDFEngine& engine) : engine_(engine) {}
    ~PDFPageGlyphs() override;
    PDFPageGlyphs(const PDFPageGlyphs&) = delete;
    PDFPageGlyphs& operator=(const PDFPageGlyphs&) = delete;

    // Keeps of `shown` (compacted) the characters `format` cannot show, with their fonts, in
    // place of what it kept before. Memory running out throws std::bad_alloc.
    void keep(const PDFShownGlyphs& shown, LCharFormatImpl* format);
    size_t size() const { return glyphs_.size(); }
    // The different fonts kept.
    size_t fonts() const;

    // At a memory shortfall MuPDF met, the layout's count goes up (the text page turns that
    // into the memory rule's exception).
    bool advance(int code, int pixelSize, int& advance) override;
    bool render(int code, int pixelSize, LBitmap& glyph) override;
    // The characters the last keep gave another glyph, or took or gave one: the glyphs of a
    // font the next page shares stay in the layout's caches.
    bool changed(int code) override;

private:
    const PDFShownGlyph* find(int code) const;
    void release();

    PDFEngine& engine_;
    std::vector<PDFShownGlyph> glyphs_;  // by character
    std::vector<int> changed_;           // ascending
};

#endif
