// Just enough of the document view base to link the PDF view while the real one is not in the
// tree: the banner, the last view through getBookmarkPosition, and an empty update and render.
#include "pgdocument.h"

#include "fzscreen.h"

PGDocument::PGDocument()
    : suspendSerial(FZScreen::getSuspendSerial()), toolbarVisible(false), bannerFrames(0), hintFrames(120),
      toolbarMenu(0), toolbarItem(0), frames(0) {}

PGDocument::~PGDocument() {}

void PGDocument::setBanner(const char* text) {
    banner = text;
    bannerFrames = 60;
}

void PGDocument::saveLastView() {
    std::map<std::string, int> position;
    getBookmarkPosition(position);
}

int PGDocument::update(unsigned int) {
    return updateContent();
}

void PGDocument::render() {
    renderContent();
}
