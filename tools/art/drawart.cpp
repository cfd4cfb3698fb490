// Draws the built-in pictures: the UI atlas, the toolbar atlas and the logo, as PNG files.
#include <stdio.h>

#include <string>

#include "art.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s BOLD-FONT UI-ATLAS.png TOOLBAR-ATLAS.png LOGO.png\n", argv[0]);
        return 2;
    }
    ArtFonts fonts{argv[1]};

    Canvas ui(128, 128);
    drawUiAtlas(ui, fonts);
    Canvas toolbar(128, 128);
    drawToolbarAtlas(toolbar, fonts);
    Canvas logo(128, 128);
    drawLogo(logo, fonts);

    bool ok = ui.writeWhiteOnTransparent(argv[2]) && toolbar.writeWhiteOnTransparent(argv[3]) &&
              logo.writeColour(argv[4]);
    if (!ok) fprintf(stderr, "drawart: cannot write the pictures\n");
    return ok ? 0 : 1;
}
