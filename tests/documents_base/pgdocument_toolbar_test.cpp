// The toolbar: its four menus by the view's capabilities and the stored bookmarks, moving in
// and between them, and what each item does on the confirm button and on Triangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzscreen.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pgquestion.h"
#include "pguser.h"

namespace {

class DocumentToolbar : public DocumentTest {
protected:
    void TearDown() override {
        if (doc) doc->release();
        DocumentTest::TearDown();
    }
    // A view with these capabilities and bookmarks stored for pages `pages`, its toolbar open.
    FakeDocument* open(const Capabilities& caps, std::vector<int> pages = {}) {
        for (int p : pages) storeBookmark(p);
        doc = new FakeDocument(caps);
        doc->buildToolbarMenus();
        doc->hintFrames = 0;
        tap(doc, FZScreen::SELECT);
        return doc;
    }
    void storeBookmark(int page) {
        PGBookmark b;
        b.page = page;
        b.viewData["page"] = page;
        std::string name = "ms0:/books/fake.pdf";
        PGBookmarksManager::addBookmark(name, b);
    }
    std::vector<int> storedPages() {
        std::vector<PGBookmark> v;
        std::string name = "ms0:/books/fake.pdf";
        PGBookmarksManager::getBookmarks(name, v);
        std::vector<int> pages;
        for (const PGBookmark& b : v) pages.push_back(b.page);
        return pages;
    }
    std::vector<std::string> labels(int menu) {
        std::vector<std::string> v;
        for (const PGDocument::ToolbarItem& item : doc->toolbarMenus[menu]) v.push_back(item.label);
        return v;
    }
    // Walks to a menu and item with the arrows, as a user would; a walk that never arrives fails.
    void select(int menu, int item) {
        for (int i = 0; i < 8 && doc->toolbarMenu != menu; ++i) tap(doc, FZScreen::RIGHT);
        for (int i = 0; i < 16 && doc->toolbarItem != item; ++i) tap(doc, FZScreen::UP);
        ASSERT_EQ(doc->toolbarMenu, menu);
        ASSERT_EQ(doc->toolbarItem, item);
    }

    FakeDocument* doc = nullptr;
};

TEST_F(DocumentToolbar, MenusFollowTheCapabilitiesAndTheStoredBookmarks) {
    open(Capabilities(), {4, 9, 2});
    EXPECT_EQ(labels(0), (std::vector<std::string>{"Add bookmark", "Page 4", "Page 9", "Page 2"}));
    EXPECT_EQ(labels(1), (std::vector<std::string>{"First page", "Last page", "Previous 10 pages", "Next 10 pages",
                                                   "Go to page"}));
    EXPECT_EQ(labels(2), (std::vector<std::string>{"Fit height", "Fit width", "Zoom out", "Zoom in", "Fit text width"}));
    EXPECT_EQ(labels(3), (std::vector<std::string>{"Rotate 90\xb0 clockwise", "Rotate 90\xb0 counterclockwise"}));
    const PGDocument::ToolbarItem& mark = doc->toolbarMenus[0][1];
    EXPECT_EQ(mark.circleLabel, "Jump to");
    EXPECT_EQ(mark.triangleLabel, "Delete");
    EXPECT_EQ(doc->toolbarMenus[0][0].circleLabel, "Select");
    EXPECT_EQ(doc->toolbarMenus[0][0].icon.width, 22);
    EXPECT_EQ(doc->toolbarMenus[3][1].icon.x, 57);
    EXPECT_EQ(doc->toolbarMenus[3][1].icon.width, 17);

    doc->caps.zoomToFit = false;
    doc->buildToolbarMenus();
    EXPECT_EQ(labels(2), (std::vector<std::string>{"Zoom out", "Zoom in"}));
    // Rebuilt, not appended to.
    EXPECT_EQ(doc->toolbarMenus[0].size(), 4u);
    EXPECT_EQ(doc->bookmarks.size(), 3u);
}

TEST_F(DocumentToolbar, EachMissingCapabilityIsOneTornPageWithoutCaptions) {
    Capabilities none;
    none.paginated = none.zoomable = none.rotable = none.bookmarkable = false;
    storeBookmark(3);
    open(none);
    const char* expected[] = {"No bookmark support", "No pagination support", "No zoom support",
                              "No rotation support"};
    for (int m = 0; m < 4; ++m) {
        ASSERT_EQ(doc->toolbarMenus[m].size(), 1u);
        const PGDocument::ToolbarItem& item = doc->toolbarMenus[m][0];
        EXPECT_EQ(item.label, expected[m]);
        EXPECT_EQ(item.circleLabel, "");
        EXPECT_EQ(item.triangleLabel, "");
        EXPECT_EQ(item.icon.x, 57);
        EXPECT_EQ(item.icon.y, 0);
        EXPECT_EQ(item.minWidth, 100);
    }
    // Confirming them asks the view for nothing.
    for (int m = 0; m < 4; ++m) {
        select(m, 0);
        doc->calls.clear();
        EXPECT_EQ(tap(doc, FZScreen::CIRCLE | FZScreen::TRIANGLE), PG_CMD_NONE);
        for (const std::string& call : doc->calls) EXPECT_EQ(call, "updateContent");
    }
}

TEST_F(DocumentToolbar, MovingWrapsMenusAndItems) {
    open(Capabilities(), {1, 2, 3});
    // Up goes to the next item, up the column; past the top it comes back to item 0.
    select(0, 3);
    tap(doc, FZScreen::UP);
    EXPECT_EQ(doc->toolbarItem, 0);
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(doc->toolbarItem, 3);
    // Into the four pages items the item stays; into the two zoom items it falls back to 0.
    tap(doc, FZScreen::RIGHT);
    EXPECT_EQ(doc->toolbarMenu, 1);
    EXPECT_EQ(doc->toolbarItem, 3);
    doc->caps.zoomToFit = false;
    doc->buildToolbarMenus();
    tap(doc, FZScreen::RIGHT);
    EXPECT_EQ(doc->toolbarMenu, 2);
    EXPECT_EQ(doc->toolbarItem, 0);
    // Past the last menu to the first, and back before the first to the last.
    tap(doc, FZScreen::RIGHT);
    tap(doc, FZScreen::RIGHT);
    EXPECT_EQ(doc->toolbarMenu, 0);
    tap(doc, FZScreen::LEFT);
    EXPECT_EQ(doc->toolbarMenu, 3);
    // Down from item 0 goes to the top item of the menu.
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(doc->toolbarItem, 1);
}

TEST_F(DocumentToolbar, ChoiceStaysWhileTheToolbarIsHidden) {
    open(Capabilities());
    select(2, 3);
    tap(doc, FZScreen::SELECT);
    ASSERT_FALSE(doc->toolbarVisible);
    tap(doc, FZScreen::SELECT);
    EXPECT_EQ(doc->toolbarMenu, 2);
    EXPECT_EQ(doc->toolbarItem, 3);
}

TEST_F(DocumentToolbar, TriangleAsksAndBackLeavesTheBookmarksFileAsItWas) {
    open(Capabilities(), {4, 9, 2});
    std::string before = readBaseFile("bookmark.xml");
    select(0, 2);
    EXPECT_EQ(tap(doc, FZScreen::TRIANGLE), PG_CMD_REDRAW);
    ASSERT_NE(doc->question, nullptr);
    EXPECT_EQ(doc->question->getText(), "Delete this bookmark?");
    // Held on, nothing; the back button: no.
    EXPECT_EQ(tap(doc, FZScreen::CROSS), PG_CMD_REDRAW);
    EXPECT_EQ(doc->question, nullptr);
    EXPECT_EQ(readBaseFile("bookmark.xml"), before);
    EXPECT_EQ(labels(0), (std::vector<std::string>{"Add bookmark", "Page 4", "Page 9", "Page 2"}));
    EXPECT_TRUE(doc->toolbarVisible);
}

TEST_F(DocumentToolbar, TriangleDeletesTheSelectedBookmarkOnceConfirmedAndWritesTheListBack) {
    open(Capabilities(), {4, 9, 2});
    select(0, 2);
    EXPECT_EQ(tap(doc, FZScreen::TRIANGLE), PG_CMD_REDRAW);
    // Drawn over the toolbar while it asks.
    draw(doc);
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_EQ(doc->question, nullptr);
    EXPECT_EQ(labels(0), (std::vector<std::string>{"Add bookmark", "Page 4", "Page 2"}));
    EXPECT_EQ(storedPages(), (std::vector<int>{4, 2}));
    std::string xml = readBaseFile("bookmark.xml");
    EXPECT_EQ(xml.find("page=\"9\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("page=\"2\""), std::string::npos) << xml;
    // Triangle is the next-page key, but not while the toolbar is open.
    EXPECT_FALSE(doc->called("setCurrentPage 2"));
}

TEST_F(DocumentToolbar, TriangleOnAddBookmarkOrOutsideTheBookmarksDoesNothing) {
    open(Capabilities(), {4, 9});
    select(0, 0);
    EXPECT_EQ(tap(doc, FZScreen::TRIANGLE), PG_CMD_NONE);
    select(1, 1);
    EXPECT_EQ(tap(doc, FZScreen::TRIANGLE), PG_CMD_NONE);
    EXPECT_EQ(doc->toolbarMenus[0].size(), 3u);
    EXPECT_EQ(storedPages(), (std::vector<int>{4, 9}));
}

TEST_F(DocumentToolbar, DeletingTheTopBookmarkLeavesTheSelectionInRange) {
    open(Capabilities(), {4, 9});
    select(0, 2);
    tap(doc, FZScreen::TRIANGLE);
    tap(doc, FZScreen::CIRCLE);
    draw(doc);
    EXPECT_LT(doc->toolbarItem, 2);
    EXPECT_EQ(storedPages(), (std::vector<int>{4}));
}

TEST_F(DocumentToolbar, AddBookmarkStoresWhereTheDocumentIsAndJumpingReturnsThere) {
    open(Capabilities());
    doc->page = 5;
    doc->position = {{"page", 5}, {"panX", -30}};
    select(0, 0);
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_EQ(labels(0), (std::vector<std::string>{"Add bookmark", "Page 5"}));
    std::vector<PGBookmark> v;
    std::string name = doc->file;
    PGBookmarksManager::getBookmarks(name, v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].title, "A fake document");
    EXPECT_TRUE(isLocalTimeNow(v[0].createdOn)) << v[0].createdOn;
    EXPECT_FALSE(v[0].lastView);
    EXPECT_EQ(v[0].viewData, doc->position);
    PGBookmark last;
    EXPECT_FALSE(PGBookmarksManager::getLastView(name, last));

    select(0, 1);
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("setBookmarkPosition page=5 panX=-30"));
}

// The confirm button on each item of a view that has everything, on page 15 of 40 at level 5.
TEST_F(DocumentToolbar, ConfirmCarriesOutTheSelectedItem) {
    struct Case {
        bool fit;
        int menu, item;
        const char* call;
    } cases[] = {
        {true, 1, 0, "setCurrentPage 0"},    {true, 1, 1, "setCurrentPage 40"},
        {true, 1, 2, "setCurrentPage 5"},    {true, 1, 3, "setCurrentPage 25"},
        {true, 2, 0, "setZoomToFitHeight"},  {true, 2, 1, "setZoomToFitWidth"},
        {true, 2, 2, "setZoomLevel 4"},      {true, 2, 3, "setZoomLevel 6"},
        {true, 2, 4, "setZoomToFitTextWidth"},
        {false, 2, 0, "setZoomLevel 4"},     {false, 2, 1, "setZoomLevel 6"},
        {true, 3, 0, "setRotation 1"},       {true, 3, 1, "setRotation -1"},
    };
    open(Capabilities());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        doc->caps.zoomToFit = c.fit;
        doc->buildToolbarMenus();
        doc->page = 15;
        doc->totalPages = 40;
        doc->zoom = 5;
        doc->rotation = 0;
        select(c.menu, c.item);
        doc->calls.clear();
        EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
        ASSERT_GE(doc->calls.size(), 2u);
        EXPECT_EQ(doc->calls[1], c.call);
        EXPECT_TRUE(doc->toolbarVisible);
    }
}

TEST_F(DocumentToolbar, ConfirmIsCrossWhenTheButtonsAreSwapped) {
    open(Capabilities());
    select(1, 1);
    PGUser::options.bInvertXO = false;
    doc->calls.clear();
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_NONE);
    EXPECT_FALSE(doc->called("setCurrentPage 12"));
    EXPECT_EQ(tap(doc, FZScreen::CROSS), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("setCurrentPage 12"));
}

TEST_F(DocumentToolbar, AnItemThatChangesNothingLeavesStartAndSelectTheirTurn) {
    open(Capabilities());
    doc->page = 1;
    select(1, 0);
    // "First page" on page 1 answers 0, so Select in the same frame still closes the toolbar.
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE | FZScreen::SELECT), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("setCurrentPage 0"));
    EXPECT_FALSE(doc->toolbarVisible);
}

}  // namespace

TEST_F(DocumentToolbar, TriggersPageMenusLongerThanTheColumnByFiveItems) {
    // "Add bookmark" and nine bookmarks: ten items, five in the column at a time.
    open(Capabilities(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(doc->toolbarMenus[0].size(), 10u);
    doc->calls.clear();
    std::vector<int> seen;
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER,
                       FZScreen::LTRIGGER, FZScreen::LTRIGGER}) {
        EXPECT_EQ(tap(doc, t), 0);
        seen.push_back(doc->toolbarItem);
    }
    EXPECT_EQ(seen, std::vector<int>({5, 9, 9, 4, 0, 0}));
    // The four pages items fit in the column: the triggers change nothing there.
    select(1, 2);
    tap(doc, FZScreen::RTRIGGER);
    tap(doc, FZScreen::LTRIGGER);
    EXPECT_EQ(doc->toolbarMenu, 1);
    EXPECT_EQ(doc->toolbarItem, 2);
    // Nor did they zoom, as they do with the toolbar hidden.
    for (const std::string& call : doc->calls) EXPECT_EQ(call.find("setZoom"), std::string::npos) << call;
}
