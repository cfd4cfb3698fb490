// The view base's frame: the order of resume, deferred work and input, the key bindings in
// view mode, the redraws the hint, banner and clock ask for, and the last view it stores.
#include <gtest/gtest.h>

#include <psppower.h>

#include <functional>
#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

// Gives each test a new FakeDocument on page 1 of 12 at zoom level 5, with its menus built. The
// start hint is still counting down then and asks for redraws on its own, so a test that expects
// PG_CMD_NONE from an idle frame has to call quiet() first.
class DocumentFrame : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = new FakeDocument();
        doc->buildToolbarMenus();
    }
    void TearDown() override {
        doc->release();
        DocumentTest::TearDown();
    }
    // Past the start hint, so that a frame asks for a redraw only for what it did.
    void quiet() { doc->hintFrames = 0; }

    FakeDocument* doc = nullptr;
};

TEST_F(DocumentFrame, ResumesOnceAfterASuspendBeforeTheDeferredWork) {
    // Raised before the first frame, so only that frame resumes. Two frames give one resume and
    // two updateContent calls, hence at least three entries.
    ASSERT_TRUE(pagrelHostPowerEvent(PSP_POWER_CB_RESUME_COMPLETE));
    frame(doc);
    frame(doc);
    ASSERT_GE(doc->calls.size(), 3u);
    EXPECT_EQ(doc->calls[0], "resume");
    EXPECT_EQ(doc->calls[1], "updateContent");
    EXPECT_EQ(doc->count("resume"), 1);
    EXPECT_EQ(doc->count("updateContent"), 2);
}

TEST_F(DocumentFrame, AResumeThatAsksForAReopenEndsTheFrame) {
    doc->resumeResult = PG_CMD_RELOAD;
    ASSERT_TRUE(pagrelHostPowerEvent(PSP_POWER_CB_RESUMING));
    EXPECT_EQ(frame(doc, FZScreen::START), PG_CMD_RELOAD);
    // The list ends with resume: neither updateContent nor the zoom request that an ordinary frame
    // makes was reached, and Start did not bring up the main menu.
    EXPECT_EQ(doc->calls, std::vector<std::string>{"resume"});
    // A power event that is no resume is not one.
    ASSERT_TRUE(pagrelHostPowerEvent(PSP_POWER_CB_SUSPENDING));
    frame(doc);
    EXPECT_EQ(doc->count("resume"), 1);
}

TEST_F(DocumentFrame, DeferredWorkThatAsksForSomethingTakesTheFrameBeforeInput) {
    doc->contentResult = PG_CMD_REDRAW;
    EXPECT_EQ(frame(doc, FZScreen::START), PG_CMD_REDRAW);
    // Still at its starting value, because the frame returned before the hint was counted down.
    EXPECT_EQ(doc->hintFrames, 120);
    EXPECT_FALSE(doc->called("setZoomLevel 5"));
    // Start is seen again only as a fresh press: held on, it does nothing more.
    doc->contentResult = PG_CMD_NONE;
    quiet();
    EXPECT_EQ(frame(doc, FZScreen::START), PG_CMD_NONE);
    EXPECT_EQ(doc->count("updateContent"), 2);
}

// Each binding at its default button (next and previous 10 pages and first page bound here), on
// page 5 of 12 at zoom level 5: what the view is asked, the page it is on and the banner after it,
// and what the frame returns.
TEST_F(DocumentFrame, BindingsCallTheirViewOperations) {
    // A null call leaves only the result, page, banner and toolbar to check. Otherwise call holds
    // the request before the fake clamps it: first page asks for 0 and lands on 1. Both triggers
    // together cancel out, so the request is for level 5, already set, and the answer is
    // PG_CMD_NONE.
    struct Case {
        unsigned buttons;
        const char* call;
        int result;
        int page;
        const char* banner;
    } cases[] = {
        {FZScreen::TRIANGLE, "setCurrentPage 6", PG_CMD_REDRAW, 6, ""},
        {FZScreen::SQUARE, "setCurrentPage 4", PG_CMD_REDRAW, 4, ""},
        // Forward and Back with nothing to go to: only the banner that says so.
        {FZScreen::CIRCLE, nullptr, PG_CMD_REDRAW, 5, "No later place"},
        {FZScreen::CROSS, nullptr, PG_CMD_REDRAW, 5, "No earlier place"},
        {FZScreen::HOLD, "setCurrentPage 0", PG_CMD_REDRAW, 1, ""},
        {FZScreen::HOME, "screenRight", PG_CMD_REDRAW, 5, ""},
        {FZScreen::NOTE, "screenLeft", PG_CMD_REDRAW, 5, ""},
        {FZScreen::RTRIGGER, "setZoomLevel 6", PG_CMD_REDRAW, 5, ""},
        {FZScreen::LTRIGGER, "setZoomLevel 4", PG_CMD_REDRAW, 5, ""},
        {FZScreen::LTRIGGER | FZScreen::RTRIGGER, "setZoomLevel 5", PG_CMD_NONE, 5, ""},
        {FZScreen::UP, "screenUp", PG_CMD_REDRAW, 5, ""},
        {FZScreen::DOWN, "screenDown", PG_CMD_REDRAW, 5, ""},
        {FZScreen::LEFT, "screenLeft", PG_CMD_REDRAW, 5, ""},
        {FZScreen::RIGHT, "screenRight", PG_CMD_REDRAW, 5, ""},
        {FZScreen::START, nullptr, PG_CMD_INVOKE_MAIN_MENU, 5, ""},
        {FZScreen::SELECT, nullptr, PG_CMD_REDRAW, 5, ""},
        {0, nullptr, PG_CMD_NONE, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call ? c.call : c.banner);
        PGUser::controls.next10Pages = FZScreen::kHome;
        PGUser::controls.previous10Pages = FZScreen::kNote;
        PGUser::controls.firstPage = FZScreen::kHold;
        // One view serves every case, so the page, zoom, toolbar, banner and call list that the
        // previous case changed are put back. Without quiet() the hint would turn the cases that
        // expect PG_CMD_NONE into redraws.
        doc->page = 5;
        doc->zoom = 5;
        doc->toolbarVisible = false;
        doc->bannerFrames = 0;
        doc->banner.clear();
        quiet();
        doc->calls.clear();
        EXPECT_EQ(tap(doc, c.buttons), c.result);
        if (c.call) {
            EXPECT_TRUE(doc->called(c.call));
        }
        EXPECT_EQ(doc->page, c.page);
        EXPECT_EQ(doc->banner, c.banner);
        EXPECT_EQ(doc->toolbarVisible, c.buttons == FZScreen::SELECT);
    }
}

TEST_F(DocumentFrame, LastAndFirstPageGoToTheEnds) {
    // As an older user.xml binds them.
    PGUser::controls.firstPage = FZScreen::kCircle;
    PGUser::controls.lastPage = FZScreen::kCross;
    // Circle and Cross are Forward and Back by default, so both actions are unbound with 0;
    // otherwise one press would also walk the jump history.
    PGUser::controls.back = PGUser::controls.forward = 0;
    doc->page = 3;
    tap(doc, FZScreen::CROSS);
    EXPECT_EQ(doc->page, 12);
    tap(doc, FZScreen::CIRCLE);
    EXPECT_EQ(doc->page, 1);
}

TEST_F(DocumentFrame, PagingActsOnceAPressAndScreenMovesRepeatAfterTwentyFrames) {
    quiet();
    for (int i = 0; i < 30; ++i) frame(doc, FZScreen::TRIANGLE);
    EXPECT_EQ(doc->count("setCurrentPage 2"), 1);
    EXPECT_EQ(doc->page, 2);
    frame(doc);
    // Frame 1, then every frame from the 21st on.
    for (int i = 0; i < 25; ++i) frame(doc, FZScreen::DOWN);
    // Frame 1 and frames 21 to 25 make 1 + 5 = 6 calls.
    EXPECT_EQ(doc->count("screenDown"), 6);
}

TEST_F(DocumentFrame, ZoomIsAskedEveryFrameAndBothButtonsTogetherChangeNothing) {
    quiet();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(doc), PG_CMD_NONE);
    // With no zoom button down the view still asks for its current level, once a frame.
    EXPECT_EQ(doc->count("setZoomLevel 5"), 3);
    EXPECT_EQ(frame(doc, FZScreen::LTRIGGER | FZScreen::RTRIGGER), PG_CMD_NONE);
    EXPECT_EQ(doc->zoom, 5);
    EXPECT_FALSE(doc->called("setZoomLevel 4"));
    EXPECT_FALSE(doc->called("setZoomLevel 6"));
}

TEST_F(DocumentFrame, TheNubPansEveryFrame) {
    quiet();
    // The ends of the nub's range: frame() sends them as 0 and 255, and the view must pass them to
    // pan signed and unscaled.
    EXPECT_EQ(frame(doc, 0, -128, 127), PG_CMD_REDRAW);
    EXPECT_EQ(frame(doc, 0, 40, -7), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("pan -128 127"));
    EXPECT_TRUE(doc->called("pan 40 -7"));
}

TEST_F(DocumentFrame, AFirstAnswerWinsOverTheLaterKeys) {
    quiet();
    // Paging answered, so neither the zoom nor the screen move is asked this frame.
    EXPECT_EQ(frame(doc, FZScreen::TRIANGLE | FZScreen::RTRIGGER | FZScreen::UP), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("setCurrentPage 2"));
    EXPECT_FALSE(doc->called("setZoomLevel 6"));
    EXPECT_FALSE(doc->called("screenUp"));
}

TEST_F(DocumentFrame, EachPagingKeyOverwritesTheAnswerOfTheOneBefore) {
    quiet();
    PGUser::controls.lastPage = FZScreen::kHold;
    doc->page = 11;
    // Next page reaches page 12 and asks for a redraw; last page then finds nothing to do, and
    // its 0 lets the frame go on to the screen move.
    EXPECT_EQ(frame(doc, FZScreen::TRIANGLE | FZScreen::HOLD | FZScreen::UP), PG_CMD_REDRAW);
    EXPECT_EQ(doc->page, 12);
    EXPECT_TRUE(doc->called("setCurrentPage 12"));
    EXPECT_TRUE(doc->called("screenUp"));
}

TEST_F(DocumentFrame, MissingCapabilitiesLeaveTheirKeysAlone) {
    doc->caps.paginated = false;
    doc->caps.zoomable = false;
    quiet();
    tap(doc, FZScreen::TRIANGLE | FZScreen::CROSS | FZScreen::RTRIGGER);
    for (const std::string& call : doc->calls) {
        // rfind with position 0 tests only the start of the string, so anything but 0 means a
        // different call, whatever its argument.
        EXPECT_NE(call.rfind("setCurrentPage", 0), 0u) << call;
        EXPECT_NE(call.rfind("setZoomLevel", 0), 0u) << call;
    }
}

TEST_F(DocumentFrame, BindingsOutsideTheButtonsNeverAct) {
    for (int binding : {0, -1, 16, 99, -2147483647}) {
        SCOPED_TRACE(binding);
        PGUser::Controls& c = PGUser::controls;
        c.previousPage = c.nextPage = c.previous10Pages = c.next10Pages = binding;
        c.screenUp = c.screenDown = c.screenLeft = c.screenRight = binding;
        c.zoomIn = c.zoomOut = c.firstPage = c.lastPage = c.back = c.forward = binding;
        doc->calls.clear();
        quiet();
        // Holds down 24 bits of buttons at once except Start and Select, which open the main menu
        // and the toolbar without being among these bindings. PG_CMD_NONE also rules out Back and
        // Forward: with no history each would put up a banner and ask for a redraw.
        EXPECT_EQ(tap(doc, 0xffffff & ~(FZScreen::START | FZScreen::SELECT)), PG_CMD_NONE);
        for (const std::string& call : doc->calls) {
            // What a frame with no key down calls anyway: the deferred work and a request for the
            // zoom level it already has.
            EXPECT_TRUE(call == "updateContent" || call == "setZoomLevel 5") << call;
        }
    }
}

TEST_F(DocumentFrame, TheHintAsksForRedrawsOverItsFirstHundredAndTwentyFrames) {
    int redraws = 0, lastRedraw = 0;
    for (int i = 1; i <= 200; ++i) {
        if (frame(doc) == PG_CMD_REDRAW) {
            ++redraws;
            lastRedraw = i;
        }
    }
    // The frame drawn on opening and 119 more; the 120th update finds the hint gone.
    EXPECT_EQ(redraws, 119);
    // The last redraw has the same number as the count, so frames 1 to 119 asked without a gap.
    EXPECT_EQ(lastRedraw, 119);
    EXPECT_EQ(doc->hintFrames, 0);
}

TEST_F(DocumentFrame, TheBannerAsksForRedrawsForSixtyFrames) {
    quiet();
    doc->setBanner("Loading page 3");
    int redraws = 0;
    for (int i = 0; i < 100; ++i) redraws += frame(doc) == PG_CMD_REDRAW;
    // The count starts at 60 and reaches 0 on the sixtieth update, which asks for nothing more.
    EXPECT_EQ(redraws, 59);
    doc->setBanner("Page 3 of 12");
    EXPECT_EQ(doc->bannerFrames, 60);
}

TEST_F(DocumentFrame, TheToolbarRedrawsOnceASecondForItsClock) {
    quiet();
    std::vector<int> withToolbar, without;
    for (int i = 0; i < 120; ++i) {
        if (frame(doc) == PG_CMD_REDRAW) without.push_back(doc->frames);
    }
    tap(doc, FZScreen::SELECT);
    ASSERT_TRUE(doc->toolbarVisible);
    // The frames so far, including the two of the tap, would shift the marks; from 0 the
    // once-a-second redraws fall at counts 60 and 120.
    doc->frames = 0;
    for (int i = 0; i < 120; ++i) {
        if (frame(doc) == PG_CMD_REDRAW) withToolbar.push_back(doc->frames);
    }
    EXPECT_TRUE(without.empty());
    EXPECT_EQ(withToolbar, (std::vector<int>{60, 120}));
}

TEST_F(DocumentFrame, StartOpensTheMainMenuInBothModesAndSelectSwitchesThem) {
    EXPECT_EQ(tap(doc, FZScreen::START), PG_CMD_INVOKE_MAIN_MENU);
    EXPECT_FALSE(doc->toolbarVisible);
    EXPECT_EQ(tap(doc, FZScreen::SELECT), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->toolbarVisible);
    EXPECT_EQ(tap(doc, FZScreen::START), PG_CMD_INVOKE_MAIN_MENU);
    EXPECT_TRUE(doc->toolbarVisible);
    EXPECT_EQ(tap(doc, FZScreen::SELECT), PG_CMD_REDRAW);
    EXPECT_FALSE(doc->toolbarVisible);
}

TEST_F(DocumentFrame, TheLastViewGoesToTheBookmarksFile) {
    doc->page = 7;
    // placeFollowsView is off, so this map stays at page 7 when the page moves to 9. That tells
    // the two sources apart: the page attribute comes from the current page, the viewdata from
    // getBookmarkPosition.
    doc->position = {{"page", 7}, {"zoom", 3}};
    doc->saveLastView();
    doc->page = 9;
    doc->saveLastView();

    std::string xml = readBaseFile("bookmark.xml");
    EXPECT_NE(xml.find("<file filename=\"ms0:/books/fake.pdf\">"), std::string::npos) << xml;
    // Page 9 of 12: three quarters read.
    EXPECT_NE(xml.find("<lastview title=\"A fake document\" page=\"9\" createdon=\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("\" percent=\"75\">"), std::string::npos) << xml;
    // The second save replaced the first. The viewdata line does not match this search, since
    // there page is the value of key and 7 that of value.
    EXPECT_EQ(xml.find("page=\"7\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<viewdata key=\"page\" value=\"7\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<viewdata key=\"zoom\" value=\"3\" />"), std::string::npos) << xml;

    PGBookmark b;
    std::string name = doc->file;
    ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
    EXPECT_TRUE(b.lastView);
    EXPECT_EQ(b.page, 9);
    EXPECT_EQ(b.percent, 75);
    EXPECT_TRUE(isLocalTimeNow(b.createdOn)) << b.createdOn;
    EXPECT_EQ(b.viewData, doc->position);
}

TEST_F(DocumentFrame, TheLastViewOfADocumentWithoutPagesIsPageZeroAndWithoutBookmarksNothing) {
    doc->caps.paginated = false;
    doc->page = 4;
    doc->saveLastView();
    PGBookmark b;
    std::string name = doc->file;
    ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
    EXPECT_EQ(b.page, 0);

    FakeDocument* other = new FakeDocument(Capabilities(), "ms0:/other.txt");
    other->caps.bookmarkable = false;
    other->saveLastView();
    std::string otherName = other->file;
    EXPECT_FALSE(PGBookmarksManager::getLastView(otherName, b));
    // The file already holds the first document's last view, so the name is looked for in real
    // content.
    EXPECT_EQ(readBaseFile("bookmark.xml").find("other.txt"), std::string::npos);
    other->release();
}

}  // namespace

// "Autosave position" over a run of frames (sixty a second) in which Triangle turns a page on the
// frames `turns` says and Square turns one back on the frames `backs` says: the frames on
// which bookmark.xml was written, and the page each write stored.
TEST_F(DocumentFrame, AutosaveFollowsTheReadingAtMostOnceASecond) {
    struct Case {
        const char* name;
        bool option;
        int frames;
        std::function<bool(int)> turns, backs;
        std::vector<int> writtenAt;  // empty: checked by `check`
        std::function<void(const std::vector<int>& at, const std::vector<int>& pages)> check;
    };
    auto never = [](int) { return false; };
    // Worked through for the last case: the turn on 10 to page 2 is written on 11, so page 3,
    // reached on 20, may not be written before 71. The turn back on 30 makes the place page 2
    // again, equal to what is stored, and 11 stays the only write.
    const Case cases[] = {
        {"option off: never", false, 600, [](int f) { return f % 5 == 0; }, never, {},
         [](const std::vector<int>& at, const std::vector<int>&) { EXPECT_TRUE(at.empty()); }},
        {"nothing read: never", true, 600, never, never, {},
         [](const std::vector<int>& at, const std::vector<int>&) { EXPECT_TRUE(at.empty()); }},
        {"one turn: on the frame after, once", true, 300, [](int f) { return f == 100; }, never, {101}, nullptr},
        {"a turn every other frame: once a second", true, 600, [](int f) { return f % 2 == 0; }, never, {},
         [](const std::vector<int>& at, const std::vector<int>& pages) {
             // 600 frames are ten seconds, which allows about ten writes; the bounds leave one
             // either way.
             EXPECT_GE(at.size(), 9u);
             EXPECT_LE(at.size(), 11u);
             for (size_t i = 1; i < at.size(); ++i) {
                 EXPECT_GE(at[i] - at[i - 1], 60) << "writes " << i - 1 << " and " << i;
                 EXPECT_GT(pages[i], pages[i - 1]);
             }
         }},
        {"the last page read is stored within a second of the last turn", true, 400,
         [](int f) { return f < 200 && f % 10 == 0; }, never, {},
         [](const std::vector<int>& at, const std::vector<int>& pages) {
             ASSERT_FALSE(at.empty());
             EXPECT_EQ(pages.back(), 21) << "twenty turns on from page 1";
             // The twenty turns fall on frames 0, 10 and so on to 190. A write may have to wait 60
             // frames after the one before, plus the frame on which the turn is noticed.
             EXPECT_LE(at.back(), 190 + 61);
         }},
        {"back where it was stored: not written again", true, 300, [](int f) { return f == 10 || f == 20; },
         [](int f) { return f == 30; }, {11}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PGUser::options.bAutoSave = c.option;
        PGBookmarksManager::clear();
        // A new view and emptied bookmarks, so that no case inherits a stored place or the time of
        // a write. TearDown releases the last view.
        doc->release();
        doc = new FakeDocument();
        // Enough pages for the busiest run: 600 frames with a turn on every other one are 300
        // turns, ending on page 301. On the last page of a shorter document further turns would
        // leave the place unchanged.
        doc->totalPages = 1000;
        doc->position = {{"page", 1}};
        doc->buildToolbarMenus();
        quiet();
        std::vector<int> at, pages;
        for (int f = 0; f < c.frames; ++f) {
            // Paging acts on a fresh press only, so the cases leave at least one released frame
            // between two turns.
            unsigned buttons = c.turns(f) ? FZScreen::TRIANGLE : c.backs(f) ? FZScreen::SQUARE : 0;
            // The reported place is kept in step by hand. While frame f runs it still holds the
            // page from before that frame's turn, so a turn shows in it only from frame f + 1; the
            // turn on 100 is therefore written on 101.
            doc->position["page"] = doc->page;
            // Called ahead of each frame so that the count read after it tells of this frame
            // alone; a running total would list every frame after the first write.
            pagrelHostStopAtStickChange(0);
            frame(doc, buttons);
            doc->position["page"] = doc->page;
            if (pagrelHostStickChanges() > 0) {
                at.push_back(f);
                PGBookmark b;
                std::string name = doc->file;
                // Read straight after the write, because the next one replaces the last view;
                // pages[i] then belongs to at[i].
                PGBookmarksManager::getLastView(name, b);
                pages.push_back(b.viewData["page"]);
            }
        }
        // A case with a null check has an empty std::function, which tests false, and is compared
        // with its exact list of frames.
        if (c.check)
            c.check(at, pages);
        else
            EXPECT_EQ(at, c.writtenAt);
    }
}
