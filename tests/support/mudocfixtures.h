// Documents MuPDF opens besides PDF, made for tests: pictures, e-books and comic books.
#ifndef PAGREL_TESTS_MUDOCFIXTURES_H
#define PAGREL_TESTS_MUDOCFIXTURES_H

#include <string>
#include <utility>
#include <vector>

#include "zipwriter.h"

// A `width` x `height` picture of one colour (0xRRGGBB), with a black band across its top tenth
// so that a test can tell the top from the bottom.
std::string pngPicture(int width, int height, unsigned rgb);
std::string jpegPicture(int width, int height, unsigned rgb);
// Pictures of noise, which compress hardly at all: for files of a given size.
std::string noisyPngPicture(int width, int height, unsigned seed);
std::string noisyJpegPicture(int width, int height, unsigned seed);
// A PNG of `rgb`, rows of `width` x 3 bytes.
std::string pngOfRgb(int width, int height, std::vector<unsigned char>& rgb);

// The picture of pngPicture, with its left half `left` and its right half `right` under the
// black band (0xRRGGBB each), so that a test can tell its sides apart as well as its top.
std::vector<unsigned char> twoHalves(int width, int height, unsigned left, unsigned right);
// JPEGs of such rows: progressive, and with an Exif orientation (1..8) in an APP1 segment after
// the JFIF one.
std::string jpegOfRgb(int width, int height, std::vector<unsigned char>& rgb, bool progressive = false);
std::string withExifOrientation(const std::string& jpeg, int orientation);
// An interlaced (Adam7) PNG of such rows, written with libpng.
std::string interlacedPngOfRgb(int width, int height, std::vector<unsigned char>& rgb);
// Pictures that declare `width` x `height` and hold almost nothing: a PNG header with one
// compressed row, a JPEG header with a scan cut short after `scanBytes` bytes.
std::string pngDeclaring(int width, int height);
std::string jpegDeclaring(int width, int height, size_t scanBytes = 600);

// An EPUB with one XHTML file per chapter (title, body paragraphs as XHTML) and a table of
// contents naming the chapters.
struct EpubChapter {
    std::string title;
    std::string bodyXhtml;
};
// `files` go into the book's folder beside the chapters (pictures and stylesheets the chapters
// name); `head` goes into every chapter's head (the links to its stylesheets).
std::string epubOf(const std::vector<EpubChapter>& chapters, const std::vector<ZipEntry>& files = {},
                   const std::string& head = "");
// The same book's entries, for a test to take some away or change them before zipOf: the
// chapters are "OEBPS/chapterN.xhtml" from 1, the contents "OEBPS/toc.ncx"; the package file
// comes first, after the container, as the tools that make e-books write it.
std::vector<ZipEntry> epubEntries(const std::vector<EpubChapter>& chapters, const std::vector<ZipEntry>& files = {},
                                  const std::string& head = "");

// A book as converters that give every distinct style a class of their own write one: a
// stylesheet of `classes` generated classes (each with a descendant rule beside it) that picks
// among four embedded DejaVu fonts (Debian's fonts-dejavu-core), linked by each of `chapters`
// chapters of `paragraphs` paragraphs of eight classed spans each, every eighth starting with a
// term in small capitals in a font MuPDF has built in. Its layouts keep MuPDF's style state large.
std::string cssHeavyEpub(int chapters, int paragraphs, int classes);

// `count` paragraphs of numbered words: "Chapter C paragraph P: lorem ..." so that the text on a
// page tells where it comes from.
std::string numberedParagraphs(int chapter, int count);

// A comic book of `pages` pictures, page i (from 0) coloured `colours[i % colours.size()]`.
std::string cbzOf(int pages, const std::vector<unsigned>& colours, int width = 600, int height = 900);

// A tar archive of the entries (their names and bytes; the rest of ZipEntry is not used), with
// the "ustar" mark, or without it as the oldest archives are.
std::string tarOf(const std::vector<ZipEntry>& entries, bool ustar = true);

// An XPS document of `pages` 400 x 300 pages, each with a blue top-left quarter.
std::string xpsOf(int pages);

#endif
