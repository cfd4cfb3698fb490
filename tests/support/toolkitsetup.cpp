/*
 * Brings up the screen and toolkit for layer tests and brackets one drawn frame. Call setUpToolkit
 * first, then beginLayerFrame, draw, and call endLayerFrame, which swaps buffers before it fetches
 * the displayed frame.
 */
#include "toolkitsetup.h"

#include <pspgu.h>

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pglayer.h"
#include "pguser.h"
#include "tempfolder.h"

void setUpToolkit() {
    static bool loaded = false;
    testBaseFolder();
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    if (!loaded) PGLayer::load();
    loaded = true;
}

void beginLayerFrame() {
    FZScreen::startDirectList();
    FZScreen::clear(0xff000000, 1);
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    // Source alpha 255 replaces the background, 0 leaves it.
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
}

const uint32_t* endLayerFrame(int& stride) {
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
    return pagrelHostDisplayedFrame(&stride);
}
