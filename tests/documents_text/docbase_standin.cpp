// The document base's non-virtual parts, reduced to what the text views use, for builds in
// which the real base is not there yet.
#include "fzscreen.h"
#include "pgbookmark.h"
#include "pgdocument.h"

PGDocument::PGDocument()
    : suspendSerial(FZScreen::getSuspendSerial()), toolbarVisible(false), bannerFrames(0), hintFrames(120),
      toolbarMenu(0), toolbarItem(0), frames(0) {}

PGDocument::~PGDocument() {}

int PGDocument::update(unsigned int) {
    return 0;
}

void PGDocument::render() {
    renderContent();
}

void PGDocument::saveLastView() {
    if (!isBookmarkable()) return;
    std::string name;
    getFileName(name);
    PGBookmark b;
    getTitle(b.title);
    b.page = isPaginated() ? getCurrentPage() : 0;
    b.createdOn = "to do: creation date";
    b.lastView = true;
    getBookmarkPosition(b.viewData);
    PGBookmarksManager::addBookmark(name, b);
}

void PGDocument::setBanner(const char* text) {
    banner = text ? text : "";
    bannerFrames = 60;
}

void PGDocument::buildToolbarMenus() {}

int PGDocument::processEventsForView() {
    return 0;
}

int PGDocument::processEventsForToolbar() {
    return 0;
}
