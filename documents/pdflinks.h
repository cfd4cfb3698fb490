// The PDF view's links room: the links of the loaded page in reading order, with where each
// leads, whether it is a note's mark, and the text of a short note. Private to the PDF view's
// files.
#ifndef PAGREL_DOCUMENTS_PDFLINKS_H
#define PAGREL_DOCUMENTS_PDFLINKS_H

#include <string>
#include <vector>

#include "pdfengine.h"
#include "pdfoutline.h"

struct PDFLink {
    fz_rect box;  // the engine's top-left page space
    // A link out of the document (a web address, a mail address, another file): its address,
    // as the file gives it.
    bool external;
    std::string address;
    // Where a link inside the document leads; page 0 for one that leads nowhere.
    PDFTarget target;
    // In a reflowable document, the link's own text is a note's mark ("12", "[3]", "*", "†", a
    // letter): it points to a note.
    bool noteMark;
};

// The loaded page's links in reading order: by rows from the top, left to right in a row; at
// most kMostPageLinks, addresses cut to kMostAddressBytes. A page MuPDF cannot read the links
// of has none, a link whose destination cannot be read leads nowhere; memory running out is
// thrown.
const size_t kMostPageLinks = 256;
const size_t kMostAddressBytes = 255;
void readPageLinks(PDFEngine& engine, fz_page* page, std::vector<PDFLink>& links);

// The text at a link's target: the text block at its height (and the next, when that block is
// only the note's own mark), lines joined by blanks, as UTF-8 of at most `most` characters.
// False when there is none or it is longer: a note too long for a popup is gone to instead.
// Memory running out is thrown.
bool shortNoteAt(PDFEngine& engine, PDFTarget target, int most, std::string& text);

// The links the view's screen shows, while link mode lasts.
struct PDFLinkList {
    std::vector<PDFLink> links;
};

#endif
