// The PDF view's Contents and places: the outline read into entries, each with the page and the
// height it leads to; where a destination or a link inside the document leads; and the place of
// a reflowable document's page that no new layout moves (its chapter, and how far into it).
// Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFOUTLINE_H
#define PAGREL_DOCUMENTS_PDFOUTLINE_H

#include <stddef.h>

#include <vector>

#include "pdfengine.h"
#include "pgdocument.h"

// UTF-8 from the file as the UI font can show it: Latin-1, the nearest ASCII for typographic
// marks (quotes, dashes, the ellipsis, ligatures), a question mark for the rest, blanks for
// control characters, at most `most` bytes; `out` has room for one more.
void toUiText(const char* utf8, char* out, size_t most);

// Where a destination leads: a page from 1, 0 for a target outside the document; a height in
// the engine's top-left page space, NAN for a target without one.
struct PDFTarget {
    int page;
    float y;
};

// Where a link of the document leads (a URI as MuPDF writes them); an outside link leads to page
// 0. MuPDF's errors are thrown: call inside fz_try.
PDFTarget resolveLink(fz_context* ctx, fz_document* doc, const char* uri);

struct PDFOutlineNode;

// The outline is untrusted: entries deeper than kMaxDepth are not read, reading stops after
// kMaxEntries, and a title keeps at most kMaxTitleBytes (the list cuts it to its row anyway).
class PDFOutline {
public:
    static const int kMaxDepth = 32;
    static const size_t kMaxEntries = 4096;
    static const size_t kMaxTitleBytes = 512;

    PDFOutline();

    // Whether there may be entries: once read, whether there are; before, whether a PDF's
    // outline has a first entry (reading it all waits until it is needed) or another kind's
    // outline was read with the document.
    bool mayHaveEntries(PDFEngine& engine) const;
    // Reads the entries the first time; what was read before a failure is kept. Here and in
    // mayHaveEntries, the engine's memory running out throws std::bad_alloc.
    void load(PDFEngine& engine);
    bool loaded() const { return loaded_; }
    const std::vector<PGDocument::ContentsEntry>& entries() const { return entries_; }
    // Where entry `index` of what load read leads.
    PDFTarget target(size_t index) const;
    // A new layout moves the pages: the entries are read again when next needed.
    void forget();

private:
    void loadPdf(PDFEngine& engine);
    // The entries from `node` on; `resume` and `read` hold what the walk keeps of the engine's
    // objects, for loadPdf to let go of also when the walk throws.
    void walkPdf(PDFEngine& engine, pdf_obj*& node, std::vector<pdf_obj*>& resume, PDFOutlineNode& read);
    void loadOther(PDFEngine& engine);
    void add(const char* title, int depth, PDFTarget target);

    bool loaded_;
    std::vector<PGDocument::ContentsEntry> entries_;
    std::vector<float> places_;
};

// The place of a reflowable document's page that outlives a new layout: the chapter, and how far
// into the chapter its text starts in millionths (kPlaceScale). MuPDF's own bookmarks point into
// the laid-out chapters, which the store may drop, and cannot be written to a file.
struct PDFChapterPlace {
    static const int kPlaceScale = 1000000;
    int chapter;
    int within;
};

// The place of page `page` (from 1), and the page (from 1) that holds a place in today's layout.
// MuPDF's errors are thrown: call inside fz_try.
PDFChapterPlace placeOfPage(PDFEngine& engine, int page);
int pageOfPlace(PDFEngine& engine, PDFChapterPlace place);

#endif
