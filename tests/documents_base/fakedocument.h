// A document view with no content of its own: it answers from a few fields and writes down every
// operation the view base asks of it, so that tests can see what a key or a toolbar item did.
#ifndef PAGREL_TESTS_FAKEDOCUMENT_H
#define PAGREL_TESTS_FAKEDOCUMENT_H

#include <map>
#include <string>
#include <vector>

#include "pgdocument.h"

struct Capabilities {
    bool paginated = true;
    bool zoomable = true;
    bool zoomToFit = true;
    bool rotable = true;
    bool bookmarkable = true;
};

class FakeDocument : public PGDocument {
public:
    explicit FakeDocument(const Capabilities& c = Capabilities(), const std::string& file = "ms0:/books/fake.pdf");

    // What the view reports and answers.
    Capabilities caps;
    std::string file;
    std::string title = "A fake document";
    int page = 1;
    int totalPages = 12;
    int zoom = 5;
    int zoomCount = 10;
    int rotation = 0;
    int resumeResult = 0;
    int contentResult = 0;
    unsigned pageColor = 0xffffffff;
    std::map<std::string, int> position;
    // With `placeFollowsView` the place the view reports is its page, zoom, rotation and
    // percentage, and restoring one sets them again, as the real views do; without, the place
    // is `position` and restoring only writes the call down.
    bool placeFollowsView = false;
    // A table of contents when not empty; with `percent`, the view goes to percentages.
    std::vector<ContentsEntry> contents;
    // The contents do not fit in memory: getContents throws std::bad_alloc.
    bool contentsOutOfMemory = false;
    bool byPercent = false;
    int percent = 0;
    // The pages' own labels, by page.
    std::map<int, std::string> pageLabels;
    // With `reflowable`, the zoom menu offers reflow.
    bool reflowable = false;
    bool reflowing = false;

    // Every operation asked for, in order, as "name" or "name argument...". Capability and
    // state queries are not written down.
    std::vector<std::string> calls;
    int count(const std::string& call) const;
    bool called(const std::string& call) const { return count(call) > 0; }
    // The index of the first such call, or -1.
    int indexOf(const std::string& call) const;

    int updateContent() override;
    int resume() override;
    void renderContent() override;
    void getFileName(std::string& name) override { name = file; }
    void getTitle(std::string& t) override { t = title; }
    void getType(std::string& type) override { type = "fake"; }
    bool isPaginated() override { return caps.paginated; }
    int getTotalPages() override { return totalPages; }
    int getCurrentPage() override { return page; }
    int setCurrentPage(int p) override;
    bool isZoomable() override { return caps.zoomable; }
    void getZoomLevels(std::vector<ZoomLevel>& levels) override;
    int getCurrentZoomLevel() override { return zoom; }
    int setZoomLevel(int level) override;
    bool hasZoomToFit() override { return caps.zoomToFit; }
    int setZoomToFitWidth() override;
    int setZoomToFitHeight() override;
    int pan(int x, int y) override;
    int screenUp() override;
    int screenDown() override;
    int screenLeft() override;
    int screenRight() override;
    bool isRotable() override { return caps.rotable; }
    int getRotation() override { return rotation; }
    int setRotation(int r) override;
    bool isBookmarkable() override { return caps.bookmarkable; }
    void getBookmarkPosition(std::map<std::string, int>& p) override;
    int setBookmarkPosition(std::map<std::string, int>& p) override;
    int setZoomToFitTextWidth() override;
    bool hasContents() override { return !contents.empty(); }
    void getContents(std::vector<ContentsEntry>& entries) override;
    int goToContentsEntry(int index) override;
    bool getPageLabel(int page, char* label, size_t size) override;
    bool goesToPercent() override { return byPercent; }
    int getPercent() override { return percent; }
    int setPercent(int p) override;
    bool canReflow() override { return reflowable; }
    bool isReflowing() override { return reflowing; }
    int setReflow(bool on) override;

    using PGDocument::banner;
    using PGDocument::bannerFrames;
    using PGDocument::contentsList;
    using PGDocument::picker;
    using PGDocument::question;
    using PGDocument::bookmarks;
    using PGDocument::frames;
    using PGDocument::hintFrames;
    using PGDocument::processEventsForToolbar;
    using PGDocument::processEventsForView;
    using PGDocument::toolbarItem;
    using PGDocument::toolbarMenu;
    using PGDocument::toolbarMenus;
    using PGDocument::toolbarVisible;

private:
    int record(const std::string& call, int result);
};

#endif
