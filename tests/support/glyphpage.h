// A PDF page that shows more glyphs than any page of a real document, in a file of a few
// kilobytes: its content stream repeats one show-text operator, deflated.
#ifndef PAGREL_TESTS_GLYPHPAGE_H
#define PAGREL_TESTS_GLYPHPAGE_H

#include <string>

// The glyphs come in words "abcdefghi " (ten glyphs, the blank one of them), seven to a line, one
// show-text operator a word, the last word cut where `glyphs` ends. `perObject` glyphs go in each
// text object (rounded up to whole words), or all of them in one text object when it is 0;
// `renderMode` is the text's (3: invisible, as a scanned page's recognised text); `heading`, when
// given, is a line in type of twice the size below them, in a text object of its own. One page
// 595 x 842 in Helvetica (WinAnsiEncoding), its lines running down past its foot.
std::string glyphPagePdf(long glyphs, long perObject = 0, int renderMode = 0, const std::string& heading = "");

// One page 595 x 842 of `content`, deflated, with the page's `resources` (the inside of its
// dictionary).
std::string deflatedPagePdf(const std::string& content, const std::string& resources);

// The word such a page repeats.
const char kGlyphWord[] = "abcdefghi";

#endif
