// The PDF view's page labels: the names a PDF gives its pages in place of their numbers ("xii",
// "A-3", "1960" on sheet 1991), read from the catalogue's number tree into ranges, each from a
// page on with a style, a prefix and a first number. Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFPAGELABELS_H
#define PAGREL_DOCUMENTS_PDFPAGELABELS_H

#include <stddef.h>

#include <vector>

#include "pdfengine.h"

// The tree is untrusted: at most kMaxRanges ranges are read, from at most kMaxNodes nodes no
// deeper than kMaxDepth, and a prefix keeps at most kMaxPrefixBytes.
class PDFPageLabels {
public:
    static const size_t kMaxRanges = 4096;
    static const size_t kMaxNodes = 1024;
    static const int kMaxDepth = 16;
    static const size_t kMaxPrefixBytes = 32;

    PDFPageLabels();

    // The label of page `page` (from 1) in the UI font's Latin-1, read from the document the
    // first time; false, with an empty label, for a page of no range and for a label that is
    // the page's own number. Memory running out throws std::bad_alloc.
    bool label(PDFEngine& engine, int page, char* out, size_t size);

    struct Range {
        int first;  // the range's first page, from 0 as the tree counts them
        char style;  // 'D', 'R', 'r', 'A', 'a', or 0 for the prefix alone
        int start;   // the number of the range's first page
        char prefix[kMaxPrefixBytes + 1];
    };

private:
    void load(PDFEngine& engine);

    bool loaded_;
    std::vector<Range> ranges_;  // by first page
};

// A range's number written in its style: decimal, Roman numerals in upper or lower case, or
// letters (A..Z, then AA..ZZ, ...). Exposed for its tests.
void formatPageNumber(char style, int number, char* out, size_t size);

#endif
