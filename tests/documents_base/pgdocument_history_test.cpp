// The jump history of a view: which moves are jumps, what Back and Forward bring back, the bound
// of 32 places, and the banner when there is nowhere to go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzscreen.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

using Entry = PGDocument::ContentsEntry;

// Where the fake view is: what Back and Forward must bring back whole.
struct Place {
    int page, zoom, rotation, percent;
    bool reflowing;
    bool operator==(const Place& o) const {
        return page == o.page && zoom == o.zoom && rotation == o.rotation && percent == o.percent &&
               reflowing == o.reflowing;
    }
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << "page " << p.page << " zoom " << p.zoom << " rotation " << p.rotation << " percent " << p.percent
        << (p.reflowing ? " reflowing" : "");
}

class JumpHistory : public DocumentTest {
public:
    using DocumentTest::frame;
    using DocumentTest::tap;

protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = new FakeDocument();
        doc->placeFollowsView = true;
        doc->totalPages = 40;
        doc->contents = {Entry("Part one", 0, 1), Entry("Chapter 1", 1, 12), Entry("Part two", 0, 30)};
        doc->buildToolbarMenus();
        doc->hintFrames = 0;
        // Somewhere in the middle, zoomed and turned.
        doc->page = 7;
        doc->zoom = 3;
        doc->rotation = 1;
        doc->percent = 17;
    }
    void TearDown() override {
        doc->release();
        DocumentTest::TearDown();
    }
public:
    Place here() const { return {doc->page, doc->zoom, doc->rotation, doc->percent, doc->reflowing}; }
    // Opens the toolbar on `menu` and `item` and confirms it; the toolbar closes again.
    void confirmToolbarItem(int menu, int item) {
        doc->toolbarVisible = true;
        doc->toolbarMenu = menu;
        doc->toolbarItem = item;
        tap(doc, FZScreen::CIRCLE);
        doc->toolbarVisible = false;
    }
    void back() { tap(doc, FZScreen::CROSS); }
    void forward() { tap(doc, FZScreen::CIRCLE); }
    void noBanner() {
        doc->bannerFrames = 0;
        doc->banner.clear();
    }

    FakeDocument* doc = nullptr;
};

// Every kind of jump the view base makes: from the place set up, Back returns to it whole, and
// Forward to where the jump went.
TEST_F(JumpHistory, BackReturnsWhereEachJumpLeftAndForwardWhereItWent) {
    struct Jump {
        const char* name;
        std::function<void(JumpHistory&)> make;
    } jumps[] = {
        {"First page key", [](JumpHistory& t) {
             PGUser::controls.firstPage = FZScreen::kHold;
             t.tap(t.doc, FZScreen::HOLD);
         }},
        {"Last page key", [](JumpHistory& t) {
             PGUser::controls.lastPage = FZScreen::kNote;
             t.tap(t.doc, FZScreen::NOTE);
         }},
        {"toolbar First page", [](JumpHistory& t) { t.confirmToolbarItem(1, 0); }},
        {"toolbar Last page", [](JumpHistory& t) { t.confirmToolbarItem(1, 1); }},
        {"Go to page", [](JumpHistory& t) {
             t.confirmToolbarItem(1, 4);
             ASSERT_NE(t.doc->picker, nullptr);
             t.tap(t.doc, FZScreen::UP);  // 07 -> 08
             t.tap(t.doc, FZScreen::CIRCLE);
         }},
        {"Contents", [](JumpHistory& t) {
             t.confirmToolbarItem(1, 5);
             ASSERT_NE(t.doc->contentsList, nullptr);
             t.tap(t.doc, FZScreen::DOWN);
             t.tap(t.doc, FZScreen::CIRCLE);
         }},
        {"a bookmark", [](JumpHistory& t) {
             // Made on page 25 at zoom 6, then back to the place set up, and jumped to.
             Place start = t.here();
             t.doc->page = 25;
             t.doc->zoom = 6;
             t.confirmToolbarItem(0, 0);
             t.doc->page = start.page;
             t.doc->zoom = start.zoom;
             t.confirmToolbarItem(0, 1);
         }},
        {"from reflow", [](JumpHistory& t) {
             t.doc->reflowing = true;
             t.confirmToolbarItem(1, 1);
         }},
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.name);
        doc->setHistory(PGDocument::History());
        doc->page = 7;
        doc->zoom = 3;
        doc->reflowing = false;
        j.make(*this);
        Place left = {7, 3, 1, 17, doc->reflowing};
        if (std::string(j.name) == "from reflow") left.reflowing = true;
        Place went = here();
        ASSERT_FALSE(went == left) << "the jump moved";
        noBanner();
        back();
        EXPECT_EQ(here(), left);
        EXPECT_EQ(doc->banner, "");
        forward();
        EXPECT_EQ(here(), went);
        back();
        EXPECT_EQ(here(), left);
        back();
        EXPECT_EQ(here(), left) << "nothing earlier";
        EXPECT_EQ(doc->banner, "No earlier place");
        EXPECT_GT(doc->bannerFrames, 0);
    }
}

TEST_F(JumpHistory, ReadingIsNoJump) {
    PGUser::controls.next10Pages = FZScreen::kHome;
    tap(doc, FZScreen::TRIANGLE);
    tap(doc, FZScreen::SQUARE);
    tap(doc, FZScreen::TRIANGLE);
    tap(doc, FZScreen::RTRIGGER);
    tap(doc, FZScreen::HOME);
    frame(doc, 0, 0, 100);
    confirmToolbarItem(1, 3);  // Next 10 pages
    confirmToolbarItem(3, 0);  // a quarter turn
    Place read = here();
    back();
    EXPECT_EQ(here(), read);
    EXPECT_EQ(doc->banner, "No earlier place");
}

TEST_F(JumpHistory, ForwardWithNothingUndoneSaysSoAndANewJumpForgetsWhatBackLeft) {
    forward();
    EXPECT_EQ(doc->banner, "No later place");
    confirmToolbarItem(1, 1);  // to page 40
    back();                    // to page 7
    ASSERT_EQ(doc->page, 7);
    confirmToolbarItem(1, 0);  // to page 1: page 40 is no longer ahead
    noBanner();
    forward();
    EXPECT_EQ(doc->page, 1);
    EXPECT_EQ(doc->banner, "No later place");
    back();
    EXPECT_EQ(doc->page, 7);
}

TEST_F(JumpHistory, AJumpThatEndsWhereItBeganIsNoStepBack) {
    confirmToolbarItem(1, 1);  // page 7 -> 40
    confirmToolbarItem(1, 1);  // 40 -> 40: no move
    back();
    EXPECT_EQ(doc->page, 7) << "one Back, past the jump that stayed";
}

TEST_F(JumpHistory, KeepsTheNewestThirtyTwoPlaces) {
    // Thirty-nine jumps, from page 1 to 2, 2 to 3, ... 39 to 40: pages 1 to 39 are left.
    doc->page = 1;
    for (int p = 2; p <= 40; ++p) {
        doc->jumpFrom();
        doc->setCurrentPage(p);
    }
    ASSERT_EQ(doc->page, 40);
    std::vector<int> visited;
    noBanner();
    for (int i = 0; i < 40 && doc->banner.empty(); ++i) {
        back();
        if (doc->banner.empty()) visited.push_back(doc->page);
    }
    ASSERT_EQ(visited.size(), PGDocument::kHistoryPlaces);
    EXPECT_EQ(visited.front(), 39);
    EXPECT_EQ(visited.back(), 8) << "the oldest seven are gone";
    // And all the way forward again.
    noBanner();
    for (size_t i = 0; i < PGDocument::kHistoryPlaces; ++i) forward();
    EXPECT_EQ(doc->banner, "");
    EXPECT_EQ(doc->page, 40);
}

TEST_F(JumpHistory, AViewWithoutPlacesHasNoHistory) {
    doc->caps.bookmarkable = false;
    doc->buildToolbarMenus();
    confirmToolbarItem(1, 1);
    ASSERT_EQ(doc->page, 40);
    back();
    EXPECT_EQ(doc->page, 40);
    EXPECT_EQ(doc->banner, "No earlier place");
}

TEST_F(JumpHistory, TheHistoryGoesOverToTheViewOpenedAgain) {
    confirmToolbarItem(1, 1);
    FakeDocument* reopened = new FakeDocument();
    reopened->placeFollowsView = true;
    reopened->totalPages = 40;
    reopened->page = 40;
    reopened->setHistory(doc->history());
    reopened->buildToolbarMenus();
    reopened->hintFrames = 0;
    tap(reopened, FZScreen::CROSS);
    EXPECT_EQ(reopened->page, 7);
    EXPECT_EQ(reopened->zoom, 3);
    reopened->release();
}

}  // namespace
