// The PDF view's reflow text room: a page's structured text (MuPDF's blocks and lines) made into
// the paragraphs and lines reflow lays out. Prose blocks become paragraphs, their lines joined;
// a listing keeps its lines; a heading is set apart; the running head and the page number in
// the page's margins are left out. Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFREFLOWTEXT_H
#define PAGREL_DOCUMENTS_PDFREFLOWTEXT_H

#include <vector>

#include <mupdf/fitz.h>

#include "pdfpageglyphs.h"

class LHyphenator;

// Where one line of the page begins in the reflowed text, and where it stands on the page.
struct PDFReflowLine {
    int offset;  // the unit of the text where the line's own text starts
    float y;     // the top of the line, in the engine's top-left page space
    int block;   // the line's block and its line in it, counted over every block of the page
    int line;
};

// The reflowed text of a page: UTF-16 units in the machine's order, paragraphs separated by a
// line feed and a tab; a heading's paragraph has an empty one before it, a listing's lines are
// paragraphs of their own led by blanks. Inside the lines of a listing and inside words that
// name files, addresses and links, a word joiner (U+2060) stands between letters, so that the
// layout neither hyphenates nor breaks them there.
struct PDFReflowText {
    std::vector<unsigned short> units;
    std::vector<PDFReflowLine> lines;  // in the order of the text
    // A hyphen at a line's end before a small letter was taken for the line's, without a
    // dictionary to ask.
    bool guessedHyphens = false;
    // The page's text went on past kMaxReflowUnits: what came after was left out.
    bool cut = false;
    // The text of the page the running heads were checked against, page `neighbourPage`,
    // whether it had more than reflow takes, and the glyphs it showed its characters with:
    // reading on, the next page's own, extracted once for both. Owned; the view drops them with
    // its engine's context before the room goes.
    fz_stext_page* neighbour = nullptr;
    int neighbourPage = 0;
    bool neighbourCut = false;
    PDFShownGlyphs neighbourGlyphs = {nullptr, 0, 0, 0};
};

// At most this many units of a page's text are kept (half a megabyte).
const size_t kMaxReflowUnits = size_t(1) << 18;

// Whether the page's margins hold lines that may be a running head, which only a neighbouring
// page can tell: the same text at the same place there.
bool hasMarginLines(fz_context* ctx, fz_stext_page* page);

// Makes `page`'s text into `out`. `neighbour`, when given, is the next page's text (or the one
// before's, for the last page), which tells a running head from text. A hyphen at a line's end
// stays when it is U+2010 or U+2011, when the next line begins with a capital or a digit, inside
// a link, when the page writes the compound whole elsewhere, and, with the text's hyphenation
// `dictionary`, when the joined word may not break there; otherwise it was the line's and goes.
// MuPDF is not called inside fz_try here; memory running out throws std::bad_alloc.
void reflowText(fz_context* ctx, fz_stext_page* page, fz_stext_page* neighbour, LHyphenator* dictionary,
                PDFReflowText& out);

// Where the text an older Pagrel made of this page placed unit `older` (pdfreflowolder.cpp) (each block a paragraph
// behind a line feed and a tab, every line joined): the start of that line in `text`, or of the
// next line kept there.
int offsetFromOlderText(fz_stext_page* page, int older, const PDFReflowText& text);

#endif
