// Text of a document as the interface shows it in its labels (bookmarks, contents): the
// interface font covers Latin-1 alone, so other letters are spelt in Latin (Cyrillic and Greek
// transliterated, typographic signs as their ASCII forms) and the rest shows as "?".
#ifndef PAGREL_DOCUMENTS_TEXTLABELS_H
#define PAGREL_DOCUMENTS_TEXTLABELS_H

#include <string>

// The `count` units at `units` on one line, white space collapsed, at most `most` characters
// (cut at a word, with "..." after it).
std::string interfaceText(const unsigned short* units, int count, int most);

// The first words of the text from `offset` (of `length` units), as interfaceText gives them;
// paragraph ends are blanks.
std::string firstWordsAt(const unsigned short* text, int length, int offset, int most);

#endif
