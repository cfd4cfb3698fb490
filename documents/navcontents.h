// The Contents of an EPUB 3 that has only a navigation document. MuPDF reads an e-book's
// Contents from the NCX file its package names and from nothing else, so such a book would have
// none: the navigation document's list is written as an NCX file beside it, and the package as one
// that names that file. Private to the archive mend.
#ifndef PAGREL_DOCUMENTS_NAVCONTENTS_H
#define PAGREL_DOCUMENTS_NAVCONTENTS_H

#include <mupdf/fitz.h>

// The NCX entries are nested at most this deep, and at most this many are written: MuPDF reads an
// NCX by recursion, a couple of kilobytes of stack per level.
const int kMostNavLevels = 40;
const int kMostNavEntries = 4096;

// The id the package gives the written NCX file.
extern const char kNavContentsId[];

// An NCX file with the entries of the navigation document `nav` (its table of contents, or its
// first list of links): the same titles and the same targets, which stay right as the file is
// kept in the navigation document's folder. False when the document cannot be read as XML or
// lists nothing. Memory running out is thrown as MuPDF throws it: call inside fz_try, with
// nothing of C++'s to unwind.
bool ncxFromNav(fz_context* ctx, fz_buffer* nav, fz_buffer* ncx);

// The package file `package` written again with a spine that names the manifest item
// kNavContentsId, at `ncxHref` (relative to the package, as the manifest's hrefs are): the
// metadata, items and spine MuPDF reads are kept. False when the package cannot be read or already
// uses that id. Thrown and called as ncxFromNav.
bool packageNamingContents(fz_context* ctx, fz_buffer* package, const char* ncxHref, fz_buffer* out);

#endif
