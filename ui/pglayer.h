// Base of everything on the layer stack, and the drawing toolkit every screen is built from:
// icons cut from the atlases, rounded pills, text, and the dialog, menu and popup pieces.
#ifndef PAGREL_UI_PGLAYER_H
#define PAGREL_UI_PGLAYER_H

#include <string>
#include <vector>

#include "fzrefcount.h"
#include "pgcells.h"

class FZFont;
class FZTexture;

class PGLayer : public FZRefCounted {
public:
    struct PGMenuItem {
        std::string label;
        std::string circleLabel;
        std::string triangleLabel;
        enum {
            kFolderIcon = 1,
            kSteppedValue = 2,  // changed with Left/Right, shown by the arrows icon
            kColorSwatch = 4,
            kOwnTriangleLabel = 8,  // triangleLabel replaces the menu's own Triangle caption
            kGreyed = 16,           // shown, but there is nothing to do on it
        };
        int flags;
        int color;

        PGMenuItem(const std::string& l, const std::string& c, int f) : label(l), circleLabel(c), flags(f), color(0) {}
        PGMenuItem(const std::string& l, const char* c, int f) : label(l), circleLabel(c), flags(f), color(0) {}
    };

    // Called once a frame on the top layer: a command for the main loop (PG_CMD_NONE when
    // nothing needs drawing).
    virtual int update(unsigned int buttons) = 0;
    // Draws the layer into the display list that is open; the layers below are drawn first.
    virtual void render() = 0;

    // Makes the shared fonts and textures from the built-in resources; false when one of them
    // cannot be made (the heap is spent), and the toolkit must not draw.
    static bool load();

    // Held by the toolkit for the whole run once load has made them; users borrow them and
    // retain one only to keep it past that.
    static FZFont* fontBig;
    static FZFont* fontSmall;
    static FZTexture* texUI;
    static FZTexture* texUI2;
    static FZTexture* texLogo;

    // The face button that confirms and the one that goes back, by the bInvertXO option: button
    // indices (FZScreen::kCircle or kCross) into the repeat counters.
    static int confirmButton();
    static int backButton();
    // The confirm button's symbol in texUI, for the captions that name it.
    static const PGCell& confirmCell();

    // The colour with its alpha byte replaced by `alpha` (0..0xff).
    static unsigned withAlpha(unsigned color, unsigned alpha) { return (color & 0x00ffffff) | (alpha << 24); }

    // The atlas cell (corner radius, then its place in texUI) that plain bars and pills are
    // tinted from with the ambient colour.
#define PG_CELL_PLAIN 6, 31, 1
    void drawImage(int x, int y, int w, int h, int tx, int ty);
    // The cell of the bound atlas at its own size, its top-left corner at (x, y).
    void drawCell(int x, int y, const PGCell& cell) { drawImage(x, y, cell.width, cell.height, cell.x, cell.y); }
    void drawImageScale(int x, int y, int w, int h, int tx, int ty, int tw, int th);
    void drawRect(int x, int y, int w, int h, int r, int tx, int ty);
    void drawPill(int x, int y, int w, int h, int r, int tx, int ty);
    void drawTPill(int x, int y, int w, int h, int r, int tx, int ty);
    // The width in pixels of the text's first line; 0 for one without a glyph.
    int textW(const char* s, FZFont* font);
    // Draws `count` bytes of Latin-1 (-1 for up to the 0) from the pen at (x, y). Returns the
    // pen's x after the last glyph, 0 when nothing was drawn.
    int drawText(const char* s, FZFont* font, int x, int y, int count, bool lineBreaks, bool justify,
                 float spaceWidth, bool transformed);
    // The common form: the whole string, a new line at each '\n', single spaces, as sprites.
    int drawText(const char* s, FZFont* font, int x, int y);
    // Centred across the screen; returns what drawText does.
    int drawTextHC(const char* s, FZFont* font, int y);
    // The red band across the middle of the screen that says what went wrong.
    void drawErrorBand(const char* text);
    // A one-line label centred in a pill across the middle of the screen, its top at y.
    void drawLabelPill(const char* text, int y, unsigned pillColor, unsigned textColor);
    // Moves the selection up or down on a press or auto-repeat, wrapping at both ends.
    void menuCursorUpdate(unsigned int buttons, int count);
    // The left and right triggers move the selection a screen of rows back or on (auto-repeating
    // like Up and Down), stopping at the first and the last row; the list scrolls by as much, so
    // the selection keeps its place on the screen. Answers whether the selection moved.
    bool menuPageUpdate(int count);
    // The rows drawMenu shows at once: eight, fewer if the big font's lines were too tall.
    static int menuRowsShown();
    void drawPopup(const std::string& text, const std::string& title, int frameColor, int barColor, int textColor);
    void drawDialogFrame(const std::string& title, const std::string& triangleLabel, const std::string& circleLabel,
                         int flags);
    // Scrolls topItem to keep the selection shown; the items are only read.
    void drawMenu(const std::string& title, const std::string& triangleLabel, std::vector<PGMenuItem>& items);
    void drawClockAndBattery(const std::string& label);
    // The heap's bytes in use as the status line shows them: mebibytes to a tenth, rounded to
    // the nearest ("24.0M"), in whole numbers only (the line is drawn every frame it shows).
    static void formatMebibytes(int bytes, char* out, size_t size);

    int getTopItem() const { return topItem; }
    int getSelItem() const { return selItem; }

protected:
    PGLayer();
    ~PGLayer() override;

    int topItem;
    int selItem;
};

#endif
