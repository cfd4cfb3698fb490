// A TrueType font of a few rectangles and no character map, as the subsets of CJK fonts a PDF
// embeds for its CID fonts often are: its glyphs are reached by number alone.
#ifndef PAGREL_TESTS_RECTANGLEFONT_H
#define PAGREL_TESTS_RECTANGLEFONT_H

#include <string>
#include <vector>

// A rectangle in font units, of an em of 1000, the baseline at y 0.
struct FontRectangle {
    int x0, y0, x1, y1;
};

// The font's bytes: glyph 0 empty, then glyph i + 1 the rectangle `glyphs[i]`, every glyph 1000
// units wide.
std::string rectangleFont(const std::vector<FontRectangle>& glyphs);

// The objects of a Type0 font with Identity-H over that font as a CIDFontType2 (glyph = CID),
// its ToUnicode map giving glyph i + 1 the character `characters[i]`: the Type0 font first,
// numbered `first`, then the CID font, its descriptor, the font file and the map.
std::vector<std::string> identityFontObjects(int first, const std::vector<FontRectangle>& glyphs,
                                             const std::vector<unsigned>& characters);

#endif
