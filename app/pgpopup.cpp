/*
 * Shows a message over the page until the back button is pressed; update then returns the command
 * that closes the top layer instead of closing the popup itself.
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
    return FZScreen::ctrlReps()[backButton()] == 1 ? PG_CMD_CLOSE_TOP_LAYER : PG_CMD_NONE;
}

void PGPopup::render() {
    std::string title;
    int frameColor, barColor;
    if (mode == kInfo) {
        title = "Info";
        frameColor = 0xf0a02020;
        barColor = 0xf0ff6060;
    } else {
        // Warning and error share their colours; a mode that is neither kInfo nor kWarning is
        // titled Error.
        title = mode == kWarning ? "Warning" : "Error";
        frameColor = 0xf02020a0;
        barColor = 0xf06060ff;
    }
    drawPopup(text, title, frameColor, barColor, 0xffffffff);
}
