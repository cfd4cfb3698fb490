// A 1,000-page PDF of 45 lines of Times per page, with a two-level outline of 1,100 entries (100
// chapters of 10 sections, a section a page), written once per process into the process's private
// temporary folder.
#ifndef PAGREL_BENCHMARKS_LONGBOOK_H
#define PAGREL_BENCHMARKS_LONGBOOK_H

#include <string>

const int kLongBookPages = 1000;
const int kLongBookChapters = 100;

const std::string& longBookPath();

#endif
