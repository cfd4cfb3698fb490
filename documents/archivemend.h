// The archive of an e-book or a comic book, checked and mended before MuPDF opens it. MuPDF
// refuses a whole archive for one fault in it (a chapter the book names that is not there, an
// end tag without a name, a directory cut off with the end of the file) and overflows the stack
// on markup nested too deep; here each fault costs only its own entry. A chapter that is
// missing, nested too deep or unreadable becomes a one-line notice in its place, a contents file
// nested too deep becomes empty, and an archive whose directory is cut off or damaged is read by
// its entries' own headers, keeping those whose data is whole, and a book whose Contents are only
// in an EPUB 3 navigation document gets them as the contents file MuPDF reads (navcontents.h).
// MuPDF then reads the file as it is
// followed by the new entries and a directory of its own: the file itself is never changed.
// Private to the PDF view's files.
#ifndef PAGREL_DOCUMENTS_ARCHIVEMEND_H
#define PAGREL_DOCUMENTS_ARCHIVEMEND_H

#include <mupdf/fitz.h>

struct ArchiveMend {
    int missing = 0;     // chapters the book names that the archive does not hold
    int tooDeep = 0;     // entries nested past MarkupScan's caps
    int unreadable = 0;  // chapters MuPDF cannot read: an end tag without a name
    bool rebuilt = false;  // the directory was read again from the entries' own headers
    int lost = 0;          // entries a cut took part of, left out of the rebuilt directory
    // An EPUB 3 without a contents file got one written from its navigation document.
    bool contentsFromNav = false;
    bool mended() const { return missing || tooDeep || unreadable || rebuilt || contentsFromNav; }
};

// The notices a mended chapter shows, one line each.
extern const char kMissingChapterNotice[];
extern const char kDeepChapterNotice[];
extern const char kUnreadableChapterNotice[];

// The most of a markup entry that is checked: a chapter longer than this cannot be laid out
// within the engine's memory anyway.
const size_t kMostCheckedMarkupBytes = size_t(32) << 20;

// A stream for MuPDF to open the archive at `path` from: the file itself when nothing needs
// mending (or when it is no ZIP archive, or one this reader does not take: ZIP64, more than one
// disk), else the file followed by the mended entries and a new directory. `ebook` checks an
// EPUB's chapters and contents besides the directory; an e-book whose entries this reader
// cannot find, and so cannot check, is refused. MuPDF's errors are thrown (the file cannot be
// opened, memory runs out): call inside fz_try.
fz_stream* openMendedArchive(fz_context* ctx, const char* path, bool ebook, ArchiveMend& mend);

#endif
