/*
 * Draws the start screen and turns a fresh press of Start into the main menu command. The loading
 * and error flags only choose what render writes.
 */
#include "pglogo.h"

#include <pspgu.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgversion.h"

PGLogo::PGLogo() : loading(false), error(false), errorText("Error: invalid or corrupted file") {}

PGLogo::~PGLogo() {}

PGLogo* PGLogo::create() {
    PGLogo* logo = new PGLogo();
    // Start must be pressed anew on this screen to count.
    FZScreen::resetReps();
    return logo;
}

int PGLogo::update(unsigned int) {
    return FZScreen::isFreshPress(FZScreen::ctrlReps()[FZScreen::kStart]) ? PG_CMD_INVOKE_MAIN_MENU : PG_CMD_NONE;
}

void PGLogo::render() {
    FZScreen::clear(0x00ffffff, 1);
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    // The logo is drawn unblended; the translucent pill and the text need blending back on.
    FZScreen::disable(GU_BLEND);

    texLogo->bindForDisplay();
    drawImage(176, 50, 128, 128, 0, 0);

    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);

    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    drawPill(150, 240, 180, 20, PG_CELL_PLAIN);

    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xff000000);
    drawTextHC("Version " PAGREL_VERSION_TEXT, fontBig, 180);

    FZScreen::ambientColor(0xffffffff);
    if (loading) {
        drawTextHC("Loading...", fontBig, 244);
        // Loading wins over error: neither the band nor the Start prompt is drawn.
        return;
    }
    if (error) {
        drawErrorBand(errorText);
    }
    // Drawing the band may have changed the ambient colour.
    FZScreen::ambientColor(0xffffffff);
    drawTextHC("Press Start", fontBig, 244);
}
