/*
 * Shows a message until a fresh press of the back button, with the title and colours picked by
 * mode.
 */
#include "pgpopup.h"

#include "fzscreen.h"
#include "pgcommands.h"

PGPopup::PGPopup(int m, const std::string& t) : mode(m), text(t) {}

PGPopup::~PGPopup() {}

PGPopup* PGPopup::create(int mode, std::string text) {
    PGPopup* popup = new PGPopup(mode, text);
    FZScreen::resetReps();
    return popup;
}

int PGPopup::update(unsigned int) {
    return FZScreen::isFreshPress(FZScreen::ctrlReps()[backButton()]) ? PG_CMD_CLOSE_TOP_LAYER : PG_CMD_NONE;
}

void PGPopup::render() {
    static const std::string warning = "Warning", error = "Error", info = "Info";
    if (mode == kInfo) {
        drawPopup(text, info, 0xf0a02020, 0xf0ff6060, 0xffffffff);
    } else {
        // Every mode but kInfo and kWarning is titled Error, kNone included. Colours are ABGR, so
        // 0xf02020a0 is red.
        drawPopup(text, mode == kWarning ? warning : error, 0xf02020a0, 0xf06060ff, 0xffffffff);
    }
}
