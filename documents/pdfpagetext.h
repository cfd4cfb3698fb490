// The PDF view's page text room: a page's structured text as MuPDF extracts it, taken up to a
// bound. Every character MuPDF extracts costs the heap about sixty bytes (seventy on 64 bits)
// before reflow has made anything of it, so a page that draws a million glyphs (a generated
// table, a page of its own text repeated) would need some sixty megabytes for its text alone:
// the page's first kMaxPageChars characters are taken and the rest is left out. Private to the
// PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFPAGETEXT_H
#define PAGREL_DOCUMENTS_PDFPAGETEXT_H

#include <mupdf/fitz.h>

// The most characters taken from one page: some 3 MB of structured text on the handheld, for a
// page and its neighbour each, when reflow reads the neighbour for its running heads. The
// densest real pages (a dictionary, a timetable, six-point print over a whole sheet) hold 20,000
// to 30,000.
const int kMaxPageChars = 50000;

struct PDFShownGlyphs;

// The structured text of `page`, its text in the order the page draws it, without its
// annotations, of at most `most` characters; `*cut` says whether the page drew more, which were
// left out. `shown`, when given, gathers the glyphs the text taken showed its characters beyond
// ASCII with (pdfpageglyphs.h). Call inside fz_try: MuPDF's errors are thrown, the text page
// released (what `shown` gathered stays for its owner to drop).
fz_stext_page* newPageText(fz_context* ctx, fz_page* page, int most, int* cut, PDFShownGlyphs* shown = nullptr);

#endif
