// Searching laid-out text, for the text views and the PDF view's reflow: the units of a text
// page fed to a search's matcher with their offsets, each hit's line of context, and a hit shown
// marked on the page, brought onto the screen when it is not there.
#ifndef PAGREL_DOCUMENTS_PGTEXTSEARCH_H
#define PAGREL_DOCUMENTS_PGTEXTSEARCH_H

class LTextLayout;
class PGSearch;
class PGTextPage;

namespace PGTextSearch {

// Feeds the units from..to of the layout's text to the search's matcher (positions are unit
// offsets), adding a hit for every match with `part` and `where` ("12", a page), or, for a null
// `where`, the percentage of the text it is at. A match begun before `from` (fed before, as a
// text is fed in stretches) is added too.
void search(const LTextLayout& layout, int from, int to, PGSearch& search, int part, const char* where);
// The units just past a hit's last character (a pair of units for a character beyond the first
// 65,536).
int endOf(const LTextLayout& layout, int last);
// Marks the units from..to and, when the screen does not show them, brings their line near its
// top.
void show(PGTextPage& page, int from, int to);

}  // namespace PGTextSearch

#endif
