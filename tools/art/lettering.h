// Text for the art generator: one face at one pixel size, rendered by FreeType with its own
// anti-aliasing and hinting, so that small capitals stay sharp at 1:1.
#ifndef PAGREL_TOOLS_ART_LETTERING_H
#define PAGREL_TOOLS_ART_LETTERING_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "canvas.h"

class Lettering {
public:
    // Exits the program with a message when the font cannot be opened: the build must stop.
    // A width below 1 narrows the letters, a condensed cut made from the regular one.
    Lettering(const std::string& fontPath, int pixelSize, double width = 1.0);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    int width(const std::string& text);
    // Height of a capital above the baseline, in whole pixels.
    int capHeight();

    void paint(Canvas& canvas, const std::string& text, int x, int baseline, const Colour& colour);
    void cutOut(Canvas& canvas, const std::string& text, int x, int baseline);
    // Left edge that centres text between x0 and x1.
    int centred(const std::string& text, int x0, int x1);

private:
    void draw(Canvas& canvas, const std::string& text, int x, int baseline, const Colour* colour);

    FT_Library library;
    FT_Face face;
};

#endif
