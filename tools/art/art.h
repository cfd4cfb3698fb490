// The built-in pictures, each drawn onto a 128 x 128 canvas.
#ifndef PAGREL_TOOLS_ART_ART_H
#define PAGREL_TOOLS_ART_ART_H

#include <string>

#include "canvas.h"

struct ArtFonts {
    std::string bold;  // a bold sans-serif for labels, digits and the name
};

// Pill corner, button and status icons, key caps and bracket marks at their fixed texel cells.
void drawUiAtlas(Canvas& canvas, const ArtFonts& fonts);
// Toolbar icons, 18 texels wide on a 19-texel pitch.
void drawToolbarAtlas(Canvas& canvas, const ArtFonts& fonts);
// The program's logo in its own colours, opaque.
void drawLogo(Canvas& canvas, const ArtFonts& fonts);

#endif
