// Which of the documents that MuPDF opens besides PDF a file holds, told by its bytes: the first
// bytes for pictures, the entry names for ZIP and tar archives (a tar archive of pictures is a
// comic book, as a ".cbt" file is). The file's name only settles what the
// bytes leave open.
#ifndef PAGREL_DOCUMENTS_PGFORMAT_H
#define PAGREL_DOCUMENTS_PGFORMAT_H

#include <stdio.h>

#include <string>

enum class PGFormat {
    None,  // none of these: the text view reads it
    EPUB,
    ComicBook,  // in a ZIP archive (".cbz") or a tar one (".cbt")
    XPS,
    Picture,
};

struct PGFormatGuess {
    PGFormat format;
    // The name MuPDF picks its document handler by; null for None.
    const char* mupdfMagic;
};

// Reads the file's first bytes and, for a ZIP archive, its central directory (at most
// kZipDirectoryLimit bytes of it). A file that cannot be read is None.
PGFormatGuess guessFormat(const std::string& path);

// The same on an open file; `name` is only used to break ties.
PGFormatGuess guessFormatOfFile(FILE* f, const std::string& name);

// The part of a ZIP directory read to tell an archive's kind: a few thousand entries, enough to
// find the marks of an e-book or a comic book in any real archive.
const long kZipDirectoryLimit = 1 << 20;

#endif
