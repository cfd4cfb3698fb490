// Character references of HTML and FictionBook markup: the five of XML, the common named ones
// of HTML (the Latin-1 set, dashes, quotes, the ellipsis) and every numeric one.
#ifndef PAGREL_DOCUMENTS_MARKUPENTITIES_H
#define PAGREL_DOCUMENTS_MARKUPENTITIES_H

// Reads the reference that starts at the '&' at `p` (the text ends at `end`). When it is one
// this knows, sets `after` just past its ';' and `code` to its character, and returns true. The
// code is 0 for references that stand for nothing visible (the soft hyphen, joiners, direction
// marks) and 0x20 for every one that stands for white space.
bool markupEntity(const unsigned short* p, const unsigned short* end, const unsigned short*& after,
                  unsigned& code);

#endif
