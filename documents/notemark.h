// Whether the text of a link reads as a note's mark ("12", "[3]", "*", "†", a small letter):
// a link the reader follows for a note, which a view shows over the page when it is short.
#ifndef PAGREL_DOCUMENTS_NOTEMARK_H
#define PAGREL_DOCUMENTS_NOTEMARK_H

// At most this many characters, blanks left out.
const int kMostNoteMarkCharacters = 4;

// `chars` are code points, blanks left out.
bool looksLikeNoteMark(const int* chars, int count);

#endif
