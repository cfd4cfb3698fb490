// The PDF view's search room: a page of a document MuPDF opens searched through its structured
// text, one page at a time (its text is let go before the next page is read), and where a hit's
// words lie on the page. A position is a character's place in the page's text as the room walks
// it, line ends counted as one each. Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFSEARCH_H
#define PAGREL_DOCUMENTS_PDFSEARCH_H

#include "pdfengine.h"

class PGSearch;

// The hit the page view shows: its page and positions, and once that page is loaded, the boxes
// of its words.
struct PDFHitMarks {
    static const int kMostBoxes = 8;
    int page;  // from 1
    int first, last;
    // How many hits of the search come before it on its page: reflow, which lays the page's
    // text out anew, shows the match of that place in its own text.
    int ordinal;
    bool placed;
    int count;
    fz_rect boxes[kMostBoxes];
};

// Searches page `index` (from 0) of the document, adding a hit for every match with the part
// `index` and, for the list, the page's number or its label in `where`. A page MuPDF cannot
// read has no hits; MuPDF running out of memory is thrown as std::bad_alloc.
void searchPdfPage(PDFEngine& engine, int index, PGSearch& search, const char* where);

// The boxes (engine's top-left page space) of the characters at positions first..last of the
// loaded `page`, one box a line, at most `most`; their number.
int pdfHitBoxes(PDFEngine& engine, fz_page* page, int first, int last, fz_rect* boxes, int most);

#endif
