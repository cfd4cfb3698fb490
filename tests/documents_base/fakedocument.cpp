/*
 * Keeps a view's state in plain fields and appends a text for requested operations to one call
 * list, which tests then search. Page and zoom requests are clamped and answer PG_CMD_NONE when
 * nothing moves, while screen moves, rotation and fitting answer with a redraw regardless. With
 * placeFollowsView set, saving and restoring a place reads and writes these same fields.
 */
#include "fakedocument.h"

#include <pspgu.h>
#include <stdio.h>

#include <algorithm>
#include <new>

#include "fzscreen.h"
#include "pgcommands.h"

FakeDocument::FakeDocument(const Capabilities& c, const std::string& f) : caps(c), file(f) {}

int FakeDocument::count(const std::string& call) const {
    // Matches the whole text, argument included: "setCurrentPage 6" can be counted, a bare
    // "setCurrentPage" finds nothing.
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int FakeDocument::indexOf(const std::string& call) const {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

int FakeDocument::record(const std::string& call, int result) {
    calls.push_back(call);
    return result;
}

int FakeDocument::setZoomToFitTextWidth() {
    return record("setZoomToFitTextWidth", PG_CMD_REDRAW);
}

bool FakeDocument::getPageLabel(int p, char* label, size_t size) {
    auto found = pageLabels.find(p);
    snprintf(label, size, "%s", found == pageLabels.end() ? "" : found->second.c_str());
    return found != pageLabels.end();
}

void FakeDocument::getContents(std::vector<ContentsEntry>& entries) {
    calls.push_back("getContents");
    // Thrown after the call is written down and before entries is touched.
    if (contentsOutOfMemory) throw std::bad_alloc();
    entries = contents;
}

int FakeDocument::goToContentsEntry(int index) {
    // An index out of range, or an entry whose page is 0, leaves the page alone but is still
    // recorded and answered with a redraw.
    if (placeFollowsView && index >= 0 && static_cast<size_t>(index) < contents.size() && contents[index].page > 0)
        page = contents[index].page;
    return record("goToContentsEntry " + std::to_string(index), PG_CMD_REDRAW);
}

int FakeDocument::setReflow(bool on) {
    reflowing = on;
    return record(on ? "setReflow 1" : "setReflow 0", PG_CMD_REDRAW);
}

int FakeDocument::setPercent(int p) {
    percent = p;
    return record("setPercent " + std::to_string(p), PG_CMD_REDRAW);
}

int FakeDocument::updateContent() {
    return record("updateContent", contentResult);
}

int FakeDocument::resume() {
    return record("resume", resumeResult);
}

void FakeDocument::renderContent() {
    // The state every bottom layer leaves for the layers above it.
    FZScreen::clear(pageColor, 1);
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
}

// Like the real views: clamped into the document, and 0 when nothing changed.
int FakeDocument::setCurrentPage(int p) {
    // The request goes down as asked, before clamping: a call for page 0 reads "setCurrentPage 0"
    // while the page becomes 1.
    calls.push_back("setCurrentPage " + std::to_string(p));
    int clamped = std::max(1, std::min(p, totalPages));
    if (clamped == page) return PG_CMD_NONE;
    page = clamped;
    return PG_CMD_REDRAW;
}

void FakeDocument::getZoomLevels(std::vector<ZoomLevel>& levels) {
    for (int i = 0; i < zoomCount; ++i) levels.push_back(ZoomLevel(i, "z"));
}

int FakeDocument::setZoomLevel(int level) {
    calls.push_back("setZoomLevel " + std::to_string(level));
    // Levels run from 0 to zoomCount - 1, so with 10 levels a request for 10 gives 9, and from 9
    // it is no change.
    int clamped = std::max(0, std::min(level, zoomCount - 1));
    if (clamped == zoom) return PG_CMD_NONE;
    zoom = clamped;
    return PG_CMD_REDRAW;
}

int FakeDocument::setZoomToFitWidth() {
    return record("setZoomToFitWidth", PG_CMD_REDRAW);
}

int FakeDocument::setZoomToFitHeight() {
    return record("setZoomToFitHeight", PG_CMD_REDRAW);
}

int FakeDocument::pan(int x, int y) {
    // Called every frame: a centred nub is not written down.
    if (x == 0 && y == 0) return PG_CMD_NONE;
    return record("pan " + std::to_string(x) + " " + std::to_string(y), PG_CMD_REDRAW);
}

int FakeDocument::screenUp() {
    return record("screenUp", PG_CMD_REDRAW);
}

int FakeDocument::screenDown() {
    return record("screenDown", PG_CMD_REDRAW);
}

int FakeDocument::screenLeft() {
    return record("screenLeft", PG_CMD_REDRAW);
}

int FakeDocument::screenRight() {
    return record("screenRight", PG_CMD_REDRAW);
}

int FakeDocument::setRotation(int r) {
    calls.push_back("setRotation " + std::to_string(r));
    // In C++ -1 % 4 is -1, so 4 is added before the second remainder: -1 gives 3 and 4 gives 0.
    rotation = ((r % 4) + 4) % 4;
    return PG_CMD_REDRAW;
}

void FakeDocument::getBookmarkPosition(std::map<std::string, int>& p) {
    p = position;
    if (!placeFollowsView) return;
    p["page"] = page;
    p["zoom"] = zoom;
    p["rotation"] = rotation;
    p["percent"] = percent;
    p["reflow"] = reflowing ? 1 : 0;
}

int FakeDocument::setBookmarkPosition(std::map<std::string, int>& p) {
    std::string call = "setBookmarkPosition";
    // The map is walked in key order, which makes the text predictable, as in "setBookmarkPosition
    // page=7 zoom=3".
    for (auto& kv : p) call += " " + kv.first + "=" + std::to_string(kv.second);
    if (placeFollowsView) {
        // operator[] adds a key the place lacks, with value 0, to the caller's map, so the call
        // text has to be built before these reads to show only what was passed.
        page = p["page"];
        zoom = p["zoom"];
        rotation = p["rotation"];
        percent = p["percent"];
        reflowing = p["reflow"] != 0;
    }
    return record(call, PG_CMD_REDRAW);
}
