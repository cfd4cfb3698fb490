// A check of an EPUB's markup for what MuPDF's XHTML reader cannot take.
#ifndef PAGREL_DOCUMENTS_EPUBMARKUP_H
#define PAGREL_DOCUMENTS_EPUBMARKUP_H

#include <mupdf/fitz.h>

// Whether a markup entry of the EPUB at `path` holds an end tag without a name ("</>", "</ >").
// MuPDF 1.21 reads a null pointer laying out such a chapter when an element it does not know
// follows the tag, so the book is refused before it is laid out. Entries are read as streams, a
// block at a time, up to 32 MiB each; an archive or entry that cannot be read counts as no such
// tag (opening the book then reports its own error). Throws nothing.
bool epubHasNamelessEndTag(fz_context* engine, const char* path);

#endif
