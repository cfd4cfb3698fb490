// The e-books of the EPUB benchmarks, made here and written once per process into the
// benchmark's folder:
// - "pandoc": 4.6 MB, as pandoc writes a manual: one stylesheet of about 60 rules, linked by
//   each of 18 long chapters (pandoc cuts at the top headings) of sections, prose, code
//   listings, lists and tables, with three 800 x 450 screenshots (PNG) in every chapter; about
//   850 screens at the opening text size;
// - "css-heavy": about 1,770 screens, as converters that give every distinct style a class of
//   their own write a novel: two stylesheets, one of 600 generated classes (about 100 KB) with
//   three embedded fonts (DejaVu, from fonts-dejavu-core), linked by each of 160 chapters,
//   every paragraph and span with its classes; a PNG ornament at every chapter's head and
//   another between its scenes (the same two files throughout), and a 400 x 300 picture in
//   every fourth chapter;
// - "fonts": the css-heavy book as a publisher that embeds its fonts has it: all six faces of
//   fonts-dejavu-core (2.9 MB), the monospaced ones for code, and in every scene a line of
//   place names in scripts DejaVu lacks (Japanese, Chinese, Korean, Arabic, Devanagari, Thai,
//   Georgian), for which MuPDF falls back on fonts of its own. The fonts are read with the
//   stylesheet and kept as long as the book is open, so that the engine's heap stays above
//   two thirds of the view's target with its store empty;
// - and any books named by PAGREL_BENCH_EPUBS, paths separated by colons, labelled by their
//   file names.
#ifndef PAGREL_BENCHMARKS_EPUBBOOKS_H
#define PAGREL_BENCHMARKS_EPUBBOOKS_H

#include <stddef.h>

#include <string>
#include <vector>

struct EpubBook {
    std::string label;
    std::string path;
    size_t bytes;
};

const std::vector<EpubBook>& epubBooks(const std::string& folder);

#endif
