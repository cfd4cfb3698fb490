// The chapter titles of a plain text: lines that stand alone as a paragraph and read as a
// chapter's or a part's heading ("Chapter 12", "CHAPTER IV" with the title line under it,
// "Part One", "Глава 3", "第一章", a line of Roman numerals), or, in a text without them, its
// numbered sections ("2.1. Terminology"), for the Contents of a text that has no markup to say
// so. A book's own contents list is left out.
#ifndef PAGREL_DOCUMENTS_TEXTCHAPTERS_H
#define PAGREL_DOCUMENTS_TEXTCHAPTERS_H

#include <vector>

struct PGTextHeading {
    int offset;  // of the title's first unit
    int end;     // just past its last
    int depth;   // 0 for parts and books (or chapters where there are none), 1 for chapters
};

// The headings of a cut text: `paragraphs` paragraphs from `text`, each ended by a 0 unit.
std::vector<PGTextHeading> findChapterTitles(const unsigned short* text, int paragraphs);

#endif
