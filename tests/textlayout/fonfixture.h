// A Windows bitmap font (.FON) made for tests from an outline font: six strikes, Windows-1251.
#ifndef PAGREL_TESTS_TEXTLAYOUT_FONFIXTURE_H
#define PAGREL_TESTS_TEXTLAYOUT_FONFIXTURE_H

#include <vector>

// The font's bytes, or none when the outline font cannot be opened.
std::vector<unsigned char> windowsFontFixture(const char* outline);

#endif
