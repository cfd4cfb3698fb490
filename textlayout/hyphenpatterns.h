// A hyphenation dictionary read into libhyphen's state machine by our own loader (see
// hyphenpatterns.cpp), hyphenated with libhyphen as one its loader made.
#ifndef PAGREL_TEXTLAYOUT_HYPHENPATTERNS_H
#define PAGREL_TEXTLAYOUT_HYPHENPATTERNS_H

#include <stddef.h>

struct _HyphenDict;

// The dictionary in the `size` bytes; null when memory runs out.
_HyphenDict* readHyphenPatterns(const char* bytes, size_t size);
void freeHyphenPatterns(_HyphenDict* dict);

#endif
