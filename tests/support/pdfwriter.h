// Small PDF files written by the tests themselves.
#ifndef PAGREL_TESTS_PDFWRITER_H
#define PAGREL_TESTS_PDFWRITER_H

#include <string>
#include <vector>

// A PDF of the given objects, numbered from 1, with a correct cross-reference table; `trailer`
// holds the trailer's entries besides /Size (for example "/Root 1 0 R").
std::string pdfFromObjects(const std::vector<std::string>& objects, const std::string& trailer);

#endif
