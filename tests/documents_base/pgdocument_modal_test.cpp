// The contents list and the number picker that the pages menu opens over a view: when they are
// offered, where they start, how the keys move them, what confirm and back do, and how they look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzfont.h"
#include "fzscreen.h"
#include "heapcount.h"
#include "pgcommands.h"
#include "pgcontentslist.h"
#include "pgnumberpicker.h"
#include "pguser.h"

namespace {

using Entry = PGDocument::ContentsEntry;

// Fixture for the tests of what opens over a view. It holds one reference to the view in `doc`,
// and open() replaces that pointer without releasing the old one, so a test that opens twice must
// release in between.
class DocumentModal : public DocumentTest {
protected:
    // The view goes before the base fixture is torn down. Tests that build only a PGContentsList
    // never call open(), so `doc` may still be null here.
    void TearDown() override {
        if (doc) doc->release();
        DocumentTest::TearDown();
    }
    // The contents and byPercent are set before buildToolbarMenus(), because the items and labels
    // of the pages menu depend on them. Page 15 of 40 is the start that later checks count on,
    // such as the picker's "15" and the list opening on the last entry of book().
    FakeDocument* open(std::vector<Entry> contents = {}, bool byPercent = false) {
        doc = new FakeDocument();
        doc->contents = contents;
        doc->byPercent = byPercent;
        doc->buildToolbarMenus();
        doc->hintFrames = 0;
        doc->page = 15;
        doc->totalPages = 40;
        return doc;
    }
    // Labels in menu order, so an index here is also the toolbarItem that confirmPagesItem()
    // takes: 4 for the number picker, 5 for the contents.
    std::vector<std::string> pagesMenu() {
        std::vector<std::string> v;
        for (const PGDocument::ToolbarItem& item : doc->toolbarMenus[1]) v.push_back(item.label);
        return v;
    }
    // Opens the toolbar's pages menu on `item` and confirms it, then lets a frame go by with
    // nothing pressed, as a reader's hand does: what opens ignores the keys until then.
    int confirmPagesItem(int item) {
        tap(doc, FZScreen::SELECT);
        // Both loops stop after eight taps, so a menu or item that can't be reached fails the
        // checks below instead of hanging the test.
        for (int i = 0; i < 8 && doc->toolbarMenu != 1; ++i) tap(doc, FZScreen::RIGHT);
        for (int i = 0; i < 8 && doc->toolbarItem != item; ++i) tap(doc, FZScreen::UP);
        EXPECT_EQ(doc->toolbarMenu, 1);
        EXPECT_EQ(doc->toolbarItem, item);
        // The result handed back is that of the confirming tap; what the idle frame after it
        // returns is dropped.
        int r = tap(doc, FZScreen::CIRCLE);
        frame(doc);
        return r;
    }
    // Needs an open list, as digits() needs an open picker: both pointers are null while nothing
    // is open, hence the ASSERT_NE before their first use in a test.
    int selected() { return doc->contentsList->getSelItem(); }
    std::string digits() { return doc->picker->getDigits(); }

    FakeDocument* doc = nullptr;
};

// Each entry is a title, a depth and a page. Page 0 marks an entry that leads to no page, here the
// web address at index 2; the other pages rise from 1 to 9.
std::vector<Entry> book() {
    return {Entry("Part one", 0, 1),  Entry("Chapter 1", 1, 3), Entry("On the web", 1, 0),
            Entry("Chapter 2", 1, 5), Entry("Part two", 0, 9)};
}

TEST_F(DocumentModal, ThePagesMenuOffersGoToPageAndContentsOnlyWithContents) {
    open();
    EXPECT_EQ(pagesMenu(), (std::vector<std::string>{"First page", "Last page", "Previous 10 pages",
                                                     "Next 10 pages", "Go to page"}));
    // Released by hand because the next open() overwrites the pointer.
    doc->release();
    open(book());
    // An assertion that ends the test, since the next lines index item 5.
    ASSERT_EQ(pagesMenu().size(), 6u);
    EXPECT_EQ(pagesMenu()[5], "Contents");
    EXPECT_EQ(doc->toolbarMenus[1][5].icon.x, 95);
    doc->release();
    // A view that counts by percentage keeps the same item under another name, and with no
    // contents it is still the last one.
    open({}, true);
    EXPECT_EQ(pagesMenu().back(), "Go to position");
}

// Page 4 shows the rule: entries at pages 1 and 3 are not after it and the one at page 5 is, so
// index 1 is selected. The web entry at index 2 is passed over although its page 0 is below 4. At
// page 5 the selection goes straight to index 3.
TEST_F(DocumentModal, TheListStartsOnTheLastEntryNotAfterTheCurrentPage) {
    struct Case {
        int page, selected;
    } cases[] = {{1, 0}, {2, 0}, {4, 1}, {5, 3}, {8, 3}, {9, 4}, {100, 4}};
    for (const Case& c : cases) {
        PGContentsList* list = PGContentsList::create(book(), c.page);
        EXPECT_EQ(list->getSelItem(), c.selected) << c.page;
        list->release();
    }
    // No entry at or before the page: the first one.
    PGContentsList* list = PGContentsList::create({Entry("Late", 0, 7), Entry("Later", 0, 9)}, 3);
    EXPECT_EQ(list->getSelItem(), 0);
    list->release();
}

TEST_F(DocumentModal, TheListShowsAPagesLabelBesideItsNumber) {
    // The four cases are a roman label, a label that is a different number from the page's own, an
    // entry without a page, which gets an empty cell, and a label of 60 letters.
    std::vector<Entry> entries = {Entry("Preface", 0, 3), Entry("One", 0, 12), Entry("Web", 0, 0),
                                  Entry("Long", 0, 20)};
    entries[0].pageLabel = "iii";
    entries[1].pageLabel = "1";
    entries[3].pageLabel = std::string(60, 'x');
    PGContentsList* list = PGContentsList::create(entries, 1);
    EXPECT_EQ(list->getPageNumbers(), (std::vector<std::string>{"3 (iii)", "12 (1)", "", "20"}))
        << "a label too long for the column leaves the number alone";
    list->release();
}

TEST_F(DocumentModal, ContentsAreReadAtTheFrameAfterTheLoadingBannerShows) {
    open(book());
    PGUser::options.displayLabels = false;
    // The keys are pressed here rather than through confirmPagesItem(), whose idle frame would
    // already read the contents and hide the state between the two frames. One Right reaches menu
    // 1, and five Ups climb from item 0 to item 5.
    tap(doc, FZScreen::SELECT);
    tap(doc, FZScreen::RIGHT);
    for (int i = 0; i < 5; ++i) tap(doc, FZScreen::UP);
    // Cleared so that the checks on getContents see only what this confirm causes.
    doc->calls.clear();
    EXPECT_EQ(frame(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    // Nothing read yet: the banner first, drawn even with the labels off.
    EXPECT_EQ(doc->contentsList, nullptr);
    EXPECT_FALSE(doc->called("getContents"));
    EXPECT_EQ(doc->banner, "Loading...");
    EXPECT_TRUE(doc->isLoading());
    draw(doc);
    // Over the toolbar, still open: the banner at the top.
    EXPECT_EQ(pixel(322, 14), 0x222222u) << "the banner's pill";
    EXPECT_EQ(frame(doc), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("getContents"));
    ASSERT_NE(doc->contentsList, nullptr);
    EXPECT_FALSE(doc->isLoading());
    // The loading banner ends at once when the list opens, rather than running out its frames over
    // it.
    EXPECT_EQ(doc->bannerFrames, 0);
    PGUser::options.displayLabels = true;
}

TEST_F(DocumentModal, ContentsOpensOverTheViewAndConfirmGoesToTheEntry) {
    open(book());
    EXPECT_EQ(confirmPagesItem(5), PG_CMD_REDRAW);
    ASSERT_NE(doc->contentsList, nullptr);
    EXPECT_FALSE(doc->toolbarVisible);
    // Page 15 is past the last entry's page 9, so the list starts on index 4.
    EXPECT_EQ(selected(), 4);
    // Up, Down and the keys of the view act on the list only.
    doc->calls.clear();
    tap(doc, FZScreen::UP);
    EXPECT_EQ(selected(), 3);
    tap(doc, FZScreen::SELECT);
    // In the list this moves by a screen of rows and stops at the end, from index 3 to 4, which is
    // why two Ups then land on the web entry at 2.
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_FALSE(doc->toolbarVisible);
    EXPECT_FALSE(doc->called("setCurrentPage 16"));
    // A web address is shown and does nothing.
    tap(doc, FZScreen::UP);
    tap(doc, FZScreen::UP);
    ASSERT_EQ(selected(), 2);
    tap(doc, FZScreen::CIRCLE);
    ASSERT_NE(doc->contentsList, nullptr);
    EXPECT_EQ(doc->indexOf("goToContentsEntry 2"), -1);
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_EQ(doc->contentsList, nullptr);
    // The view is given the entry's index, 3, and not its page, 5.
    EXPECT_TRUE(doc->called("goToContentsEntry 3"));

    // Back closes the list and goes nowhere.
    confirmPagesItem(5);
    ASSERT_NE(doc->contentsList, nullptr);
    // Drops the "goToContentsEntry 3" recorded above, which the search below would otherwise find.
    doc->calls.clear();
    EXPECT_EQ(tap(doc, FZScreen::CROSS), PG_CMD_REDRAW);
    EXPECT_EQ(doc->contentsList, nullptr);
    for (const std::string& call : doc->calls) EXPECT_EQ(call.find("goToContentsEntry"), std::string::npos);
}

TEST_F(DocumentModal, ContentsThatDoNotFitInMemorySaySoAndReadingGoesOn) {
    open(book());
    doc->contentsOutOfMemory = true;
    EXPECT_EQ(confirmPagesItem(5), PG_CMD_REDRAW);
    EXPECT_EQ(doc->contentsList, nullptr);
    EXPECT_FALSE(doc->toolbarVisible);
    EXPECT_EQ(doc->banner, "Error: not enough memory for the contents");
    EXPECT_GT(doc->bannerFrames, 0);
    // The item stays, for a later try; the view's keys act on the view.
    EXPECT_EQ(pagesMenu().size(), 6u);
    doc->calls.clear();
    tap(doc, FZScreen::TRIANGLE);
    EXPECT_TRUE(doc->called("setCurrentPage 16"));
    // The failed read leaves nothing behind that blocks a second one: with memory available the
    // same item opens the list.
    doc->contentsOutOfMemory = false;
    confirmPagesItem(5);
    EXPECT_NE(doc->contentsList, nullptr);
}

TEST_F(DocumentModal, UpAndDownWrapAndRepeatTheTriggersMoveAScreenOfRows) {
    std::vector<Entry> many;
    // One entry per page from page 1, so opening at page 1 selects index 0.
    for (int i = 0; i < 30; ++i) many.push_back(Entry("Entry " + std::to_string(i), 0, i + 1));
    open(many);
    doc->page = 1;
    confirmPagesItem(5);
    ASSERT_NE(doc->contentsList, nullptr);
    const int screen = doc->contentsList->rowsPerScreen();
    EXPECT_EQ(screen, 8);
    EXPECT_EQ(selected(), 0);
    tap(doc, FZScreen::UP);
    EXPECT_EQ(selected(), 29);
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(selected(), 0);
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(selected(), 8);
    tap(doc, FZScreen::RTRIGGER);
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(selected(), 24);
    // 24 plus 8 would be 32, past the last index 29. The triggers stop at the ends where Up and
    // Down wrap; going back gives 21, 13, 5 and then 0.
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(selected(), 29) << "stops at the last entry";
    tap(doc, FZScreen::LTRIGGER);
    EXPECT_EQ(selected(), 21);
    for (int i = 0; i < 3; ++i) tap(doc, FZScreen::LTRIGGER);
    EXPECT_EQ(selected(), 0);
    // Held, Down moves on its first frame and then on every frame after the twentieth.
    for (int i = 0; i < 25; ++i) frame(doc, FZScreen::DOWN);
    // Lets the button go. The 25 held frames made one move on the first frame and five on frames
    // 21 to 25, six in all.
    frame(doc);
    EXPECT_EQ(selected(), 6);
}

TEST_F(DocumentModal, RowsAreIndentedByDepthAndLongTitlesCut) {
    std::string longTitle(2000, 'W');
    PGContentsList* list =
        PGContentsList::create({Entry("Top", 0, 1), Entry("Two down", 2, 1234), Entry(longTitle, 1, 2),
                                Entry("Very deep", 40, 3), Entry("http", 0, 0)},
                               1);
    const std::vector<PGLayer::PGMenuItem>& rows = list->getRows();
    EXPECT_EQ(rows[0].label, "Top");
    // Three spaces a level: six for depth 2, and 24 for depth 40, which counts as eight.
    EXPECT_EQ(rows[1].label, "      Two down");
    EXPECT_EQ(rows[3].label, std::string(24, ' ') + "Very deep") << "indents stop at eight levels";
    const std::string& cut = rows[2].label;
    EXPECT_EQ(cut.substr(0, 4), "   W");
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // The label ends before the widest page number, which ends at x 420.
    EXPECT_LE(65 + list->textW(cut.c_str(), PGLayer::fontBig), 420 - list->textW("1234", PGLayer::fontBig) - 10);
    // The other bound: the cut title comes within 40 pixels of the number column, so it isn't cut
    // much sooner than needed. The column is as wide as "1234" from another row, not as this row's
    // own "2".
    EXPECT_GT(65 + list->textW(cut.c_str(), PGLayer::fontBig), 420 - list->textW("1234", PGLayer::fontBig) - 40);
    EXPECT_EQ(rows[0].circleLabel, "Go to");
    // An entry without a page offers no confirm hint, as confirm does nothing on it.
    EXPECT_EQ(rows[4].circleLabel, "");
    list->release();
}

TEST_F(DocumentModal, TheListIsDrawnLikeTheFileChooserWithPageNumbersAtTheRight) {
    open(book());
    // Set before the list opens, because the starting row is worked out then: page 4 selects row
    // 1.
    doc->page = 4;
    confirmPagesItem(5);
    draw(doc);
    snapshot("contents");
    const int lh = PGLayer::fontBig->getLineHeight();
    // Counts bright pixels in one row between two x positions. Rows start at y 60, one line height
    // apart, and the strip is trimmed by 2 pixels at the top and 5 at the bottom to keep clear of
    // the neighbouring rows.
    auto bright = [&](int x0, int x1, int row) {
        int n = 0;
        for (int y = 60 + row * lh + 2; y < 60 + (row + 1) * lh - 5; ++y)
            for (int x = x0; x < x1; ++x) n += (pixel(x, y) & 0xff) > 0xc0;
        return n;
    };
    // The title bar of the dialog frame.
    EXPECT_EQ(pixel(300, 30) & 0xff, 0xaau);
    // Page numbers on the rows of pages, none on the web row; the selected row (1) is the bar.
    EXPECT_GT(bright(400, 421, 0), 5);
    EXPECT_EQ(bright(400, 421, 2), 0);
    EXPECT_GT(bright(400, 421, 3), 5);
    EXPECT_EQ(bright(421, 430, 0), 0) << "right-aligned to 420";
    // Indented rows start further right than top-level ones.
    EXPECT_EQ(bright(65, 70, 1 + 2), 0);
    EXPECT_GT(bright(65, 75, 0), 0);
    // Drawing it again takes nothing from the heap.
    draw(doc);
    // Counting starts after the list has already been drawn, so anything set up on a first draw is
    // left out and only a repeated frame is measured.
    long before = heapAllocations();
    draw(doc);
    EXPECT_EQ(heapAllocations() - before, 0);
}

TEST_F(DocumentModal, ThePickerChangesOneDigitAtATimeAndRefusesANumberOutOfRange) {
    open();
    EXPECT_EQ(confirmPagesItem(4), PG_CMD_REDRAW);
    ASSERT_NE(doc->picker, nullptr);
    EXPECT_FALSE(doc->toolbarVisible);
    // As many digits as the page count has, two for 40, with the last one selected at first.
    EXPECT_EQ(digits(), "15");
    EXPECT_EQ(doc->picker->getSelectedDigit(), 1);
    // Each step gives the digits and the selected place after one tap. A digit wraps by itself
    // without carrying, so Up on the 9 of "19" gives "10" and Down on the 0 of "09" gives "99".
    // Left and Right stop at the ends instead of wrapping.
    struct Step {
        unsigned button;
        const char* digits;
        int selected;
    } steps[] = {
        {FZScreen::UP, "16", 1},    {FZScreen::UP, "17", 1},   {FZScreen::UP, "18", 1},    {FZScreen::UP, "19", 1},
        {FZScreen::UP, "10", 1},    {FZScreen::DOWN, "19", 1}, {FZScreen::LEFT, "19", 0},  {FZScreen::LEFT, "19", 0},
        {FZScreen::DOWN, "09", 0},  {FZScreen::DOWN, "99", 0}, {FZScreen::RIGHT, "99", 1}, {FZScreen::RIGHT, "99", 1},
    };
    for (const Step& s : steps) {
        tap(doc, s.button);
        EXPECT_EQ(digits(), s.digits);
        EXPECT_EQ(doc->picker->getSelectedDigit(), s.selected);
    }
    // 99 is past the 40 pages: refused with a word, the picker left open to mend it.
    doc->calls.clear();
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    ASSERT_NE(doc->picker, nullptr);
    EXPECT_STREQ("No page 99", doc->picker->getNote());
    // The number is neither pulled back to the last page nor passed on as it is.
    EXPECT_FALSE(doc->called("setCurrentPage 40"));
    EXPECT_FALSE(doc->called("setCurrentPage 99"));
    // Left selects the tens, and six Downs take them from 9 to 3, giving "39".
    tap(doc, FZScreen::LEFT);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(digits(), "39");
    EXPECT_STREQ("", doc->picker->getNote()) << "a changed number clears the refusal";
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_EQ(doc->picker, nullptr);
    EXPECT_TRUE(doc->called("setCurrentPage 39"));

    // 00 is before the first page, refused too; back goes nowhere.
    doc->page = 40;
    confirmPagesItem(4);
    EXPECT_EQ(digits(), "40");
    tap(doc, FZScreen::UP);
    tap(doc, FZScreen::LEFT);
    // The tens go 5, 6, 7, 8, 9 and wrap to 0, which turns "41" into "01".
    for (int i = 0; i < 6; ++i) tap(doc, FZScreen::UP);
    EXPECT_EQ(digits(), "01");
    tap(doc, FZScreen::RIGHT);
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(digits(), "00");
    doc->calls.clear();
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    // The refusal names the number's value, so "00" reads as 0.
    EXPECT_STREQ("No page 0", doc->picker->getNote());
    EXPECT_EQ(tap(doc, FZScreen::CROSS), PG_CMD_REDRAW);
    EXPECT_EQ(doc->picker, nullptr);
    // Covers both the refused confirm and the back after it, as the calls were cleared before the
    // two.
    for (const std::string& call : doc->calls) EXPECT_EQ(call.find("setCurrentPage"), std::string::npos);
    // Held, a digit repeats after twenty frames.
    confirmPagesItem(4);
    for (int i = 0; i < 24; ++i) frame(doc, FZScreen::UP);
    frame(doc);
    // The page is still 40, so the picker starts at "40". One step on the first frame and one on
    // each of frames 21 to 24 make five.
    EXPECT_EQ(digits(), "45");
}

TEST_F(DocumentModal, AViewOfTextPicksAPercentage) {
    open({}, true);
    doc->percent = 37;
    confirmPagesItem(4);
    ASSERT_NE(doc->picker, nullptr);
    // Three digits, enough for 100, so a small percentage is padded with a zero.
    EXPECT_EQ(digits(), "037");
    draw(doc);
    snapshot("go-to-position");
    // Two Lefts go from the last digit to the hundreds, where Up makes 137, a number the digits
    // can hold but the range can't.
    tap(doc, FZScreen::LEFT);
    tap(doc, FZScreen::LEFT);
    tap(doc, FZScreen::UP);
    EXPECT_EQ(digits(), "137");
    doc->calls.clear();
    tap(doc, FZScreen::CIRCLE);
    EXPECT_STREQ("No position 137%", doc->picker->getNote());
    tap(doc, FZScreen::DOWN);
    EXPECT_EQ(digits(), "037");
    tap(doc, FZScreen::CIRCLE);
    EXPECT_TRUE(doc->called("setPercent 37"));
    // The percentage must not reach the view as a page number as well.
    EXPECT_EQ(doc->indexOf("setCurrentPage 37"), -1);
}

TEST_F(DocumentModal, GoToPageStartsAtThePageShownOfTheCountAndNamesEachPageByItsLabel) {
    open();
    // Page numbers mapped to labels, with 17 left out on purpose. The picker's note shows the
    // label of the number currently dialled, in the same place as a refusal.
    doc->pageLabels = {{14, "xiv"}, {15, "xv"}, {16, "1960"}};
    confirmPagesItem(4);
    ASSERT_NE(doc->picker, nullptr);
    EXPECT_EQ(digits(), "15");
    EXPECT_EQ(doc->picker->getSuffix(), "of 40");
    EXPECT_STREQ("xv", doc->picker->getNote());
    tap(doc, FZScreen::UP);
    EXPECT_STREQ("1960", doc->picker->getNote());
    tap(doc, FZScreen::UP);
    EXPECT_STREQ("", doc->picker->getNote()) << "page 17 has no label of its own";
    draw(doc);
    long before = heapAllocations();
    draw(doc);
    EXPECT_EQ(heapAllocations() - before, 0);
    tap(doc, FZScreen::CROSS);
    // The status line and the contents name the page beside its number.
    char text[64];
    // The text is written into the caller's buffer, whose size is passed along. Without a label
    // the brackets go too.
    doc->describePage(16, text, sizeof text);
    EXPECT_STREQ("Page 16 (1960) of 40", text);
    doc->describePage(17, text, sizeof text);
    EXPECT_STREQ("Page 17 of 40", text);
}

TEST_F(DocumentModal, TheZoomMenusLastItemSwitchesReflowAndReadsTheOtherWay) {
    open();
    EXPECT_EQ(doc->toolbarMenus[2].size(), 5u) << "no reflow without the capability";
    doc->release();
    open();
    doc->reflowable = true;
    // The menus were built in open() before the capability was set, so they must be built again
    // for the item to appear.
    doc->buildToolbarMenus();
    ASSERT_EQ(doc->toolbarMenus[2].size(), 6u);
    EXPECT_EQ(doc->toolbarMenus[2][5].label, "Reflow text");
    tap(doc, FZScreen::SELECT);
    for (int i = 0; i < 8 && doc->toolbarMenu != 2; ++i) tap(doc, FZScreen::RIGHT);
    for (int i = 0; i < 8 && doc->toolbarItem != 5; ++i) tap(doc, FZScreen::UP);
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_REDRAW);
    EXPECT_TRUE(doc->called("setReflow 1"));
    EXPECT_EQ(doc->toolbarMenus[2][5].label, "Page view");
    // The label changes while the toolbar stays open on the same item, so a second confirm
    // switches back without moving the selection.
    EXPECT_EQ(doc->toolbarItem, 5);
    tap(doc, FZScreen::CIRCLE);
    EXPECT_TRUE(doc->called("setReflow 0"));
    EXPECT_EQ(doc->toolbarMenus[2][5].label, "Reflow text");
}

TEST_F(DocumentModal, ThePickerIsAPillInTheMiddleOfTheScreen) {
    open();
    confirmPagesItem(4);
    draw(doc);
    snapshot("go-to-page");
    // Panel over the white page around the digits, the page white far from it.
    EXPECT_LT(pixel(240, 100) & 0xff, 0x40u);
    // This point is above the pill and the next one is to its left, so a panel covering the whole
    // width or height of the screen would fail.
    EXPECT_EQ(pixel(240, 20) & 0xff, 0xffu);
    EXPECT_EQ(pixel(20, 136) & 0xff, 0xffu);
    draw(doc);
    long before = heapAllocations();
    draw(doc);
    EXPECT_EQ(heapAllocations() - before, 0);
}

}  // namespace
