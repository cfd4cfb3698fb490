// Small PDF files written by the tests themselves.
#ifndef PAGREL_TESTS_PDFWRITER_H
#define PAGREL_TESTS_PDFWRITER_H

#include <string>
#include <vector>

// A PDF of the given objects, numbered from 1, with a correct cross-reference table; `trailer`
// holds the trailer's entries besides /Size (for example "/Root 1 0 R").
std::string pdfFromObjects(const std::vector<std::string>& objects, const std::string& trailer);

// The same objects in a PDF 1.5 whose objects other than streams are packed in object streams
// of at most `perStream` each, found through a cross-reference stream, as TeX and most current
// writers make them. The trailer's entries go into the cross-reference stream's dictionary.
std::string pdfWithObjectStreams(const std::vector<std::string>& objects, const std::string& trailer,
                                 size_t perStream = 100);

#endif
