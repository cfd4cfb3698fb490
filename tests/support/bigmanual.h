// A manual of thousands of pages as TeX writes them: its objects packed in object streams behind
// a cross-reference stream, a page tree of six kids a node, links on every page to named
// destinations, an outline of two levels over the whole book, and page labels.
#ifndef PAGREL_TESTS_BIGMANUAL_H
#define PAGREL_TESTS_BIGMANUAL_H

#include <string>

// `pages` pages 612x792 (at least 8). Sheets 1..4 are labelled "i".."iv", the rest "1", "2"...
// Each page draws its label in large type, has 20 links, and the last page is blue all over.
// The outline has a chapter per 4 pages ("Chapter K", leading to page 4K-3 of the sheets, from
// K = 1) with three sections each ("Section K.J", leading to page 4K-3+J); a chapter on the
// last sheets keeps those of its sections that have a page.
std::string bigManual(int pages);

// The number of outline entries bigManual(pages) has.
int bigManualEntries(int pages);

#endif
