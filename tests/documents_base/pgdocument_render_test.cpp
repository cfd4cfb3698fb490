// What the view base draws over the document: the start hint and its fade, the banner, and the
// toolbar's panel, column, selection bar, rows and page label, probed on the shown frame.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzfont.h"
#include "fzscreen.h"
#include "heapcount.h"
#include "fztexture.h"
#include "pgbookmark.h"
#include "pguser.h"


namespace {

// The page is white, so every shape shows as its colour blended over white.
const int kWhite = 0xff;
const int kPanel = blended(0x22, 0xf0, kWhite);
const int kColumn = blended(0x55, 0xf0, kWhite);
const int kSelection = blended(0xcc, 0xf0, kColumn);

class DocumentDrawing : public DocumentTest {
protected:
    void TearDown() override {
        if (doc) doc->release();
        DocumentTest::TearDown();
    }
    FakeDocument* open(const Capabilities& caps = Capabilities(), int bookmarks = 0) {
        std::string name = "ms0:/books/fake.pdf";
        for (int k = 1; k <= bookmarks; ++k) {
            PGBookmark b;
            b.page = 10 * k;
            PGBookmarksManager::addBookmark(name, b);
        }
        doc = new FakeDocument(caps, name);
        doc->buildToolbarMenus();
        return doc;
    }
    void showToolbar(int menu, int item) {
        doc->hintFrames = 0;
        doc->toolbarVisible = true;
        doc->toolbarMenu = menu;
        doc->toolbarItem = item;
    }
    int grey(int x, int y) { return static_cast<int>(pixel(x, y) & 0xff); }
    // Pixels of the rectangle darker than `below` or brighter than `above`.
    int countDarker(int x0, int y0, int x1, int y1, int below) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += grey(x, y) < below;
        return n;
    }
    int countBrighter(int x0, int y0, int x1, int y1, int above) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += grey(x, y) > above;
        return n;
    }

    FakeDocument* doc = nullptr;
};

TEST_F(DocumentDrawing, TheStartHintFadesOverItsLastThirtyTwoFrames) {
    open();
    struct Case {
        int framesLeft;
        int alpha;
    } cases[] = {{120, 0xff}, {33, 0xff}, {32, 248}, {16, 120}, {2, 8}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesLeft);
        doc->hintFrames = c.framesLeft;
        draw(doc);
        // In the pill beside the two key-caps.
        EXPECT_NEAR(grey(465, 252), blended(0x22, c.alpha, kWhite), 2);
        EXPECT_NEAR(grey(399, 262), blended(0x22, c.alpha, kWhite), 2);
        EXPECT_EQ(grey(396, 262), kWhite);
        EXPECT_EQ(grey(465, 248), kWhite);
    }
    doc->hintFrames = 120;
    draw(doc);
    snapshot("hint");
    // The key-caps are white on the dark pill.
    EXPECT_GT(countBrighter(402, 254, 439, 272, 0xe0), 40);
    EXPECT_GT(countBrighter(441, 254, 478, 272, 0xe0), 40);
}

TEST_F(DocumentDrawing, TheHintIsNotDrawnUnderTheToolbar) {
    open();
    showToolbar(0, 0);
    doc->hintFrames = 100;
    draw(doc);
    EXPECT_EQ(grey(465, 252), kWhite);
}

TEST_F(DocumentDrawing, TheBannerSitsAtTheBottomOrAboveTheToolbarWhenLabelsAreShown) {
    open();
    doc->hintFrames = 0;
    doc->setBanner("Loading page 3");
    draw(doc);
    snapshot("banner");
    EXPECT_EQ(grey(152, 253), 0x22);
    EXPECT_EQ(grey(152, 238), kWhite);
    // White text in the middle of the pill.
    EXPECT_GT(countBrighter(160, 244, 320, 260, 0xe0), 30);

    showToolbar(1, 0);
    draw(doc);
    EXPECT_EQ(grey(152, 23), 0x22);

    doc->toolbarVisible = false;
    doc->bannerFrames = 10;
    draw(doc);
    EXPECT_NEAR(grey(152, 253), blended(0x22, 72, kWhite), 2);

    PGUser::options.displayLabels = false;
    draw(doc);
    EXPECT_EQ(grey(152, 253), kWhite);
}

TEST_F(DocumentDrawing, TheToolbarPanelAndHintBarCoverTheBottom) {
    open();
    draw(doc);
    EXPECT_EQ(grey(250, 200), kWhite);
    showToolbar(0, 0);
    draw(doc);
    EXPECT_EQ(grey(250, 196), kWhite);
    EXPECT_NEAR(grey(250, 200), kPanel, 1);
    EXPECT_NEAR(grey(250, 238), kPanel, 1);
    EXPECT_EQ(grey(250, 250), 0x55);
    EXPECT_EQ(grey(250, 271), 0x55);
    EXPECT_EQ(grey(15, 250), kWhite);
}

TEST_F(DocumentDrawing, APagesMenuShowsItsFiveItemsInAColumnFromY11) {
    open();
    ASSERT_EQ(doc->toolbarMenus[1].size(), 5u);
    showToolbar(1, 0);
    draw(doc);
    snapshot("toolbar-pages");
    // Menu 1's column starts at x 80.
    EXPECT_NEAR(grey(100, 12), kColumn, 1);
    EXPECT_EQ(grey(100, 9), kWhite);
    EXPECT_NEAR(grey(83, 60), kColumn, 1);
    EXPECT_EQ(grey(78, 60), kWhite);
    // Item 0, at the bottom, selected: the bar runs from y 156 to 186, its label in black.
    EXPECT_NEAR(grey(88, 170), kSelection, 2);
    EXPECT_NEAR(grey(88, 150), kColumn, 1);
    EXPECT_GT(countDarker(130, 164, 200, 180, 0x40), 20);
    // The five icons, one a row, white but for the selected one.
    for (int k = 1; k < 5; ++k) EXPECT_GT(countBrighter(95, 161 - 35 * k, 113, 187 - 35 * k, 0xf0), 10) << k;
    EXPECT_GT(countDarker(95, 161, 113, 187, 0x20), 10);
}

TEST_F(DocumentDrawing, NineBookmarksShowFiveRowsWithTheSelectionClimbingToTheTop) {
    open(Capabilities(), 8);
    ASSERT_EQ(doc->toolbarMenus[0].size(), 9u);
    showToolbar(0, 7);
    draw(doc);
    snapshot("toolbar-bookmarks");
    // The full-height column from y 11, the selection on the top row (y 16 to 46).
    EXPECT_NEAR(grey(45, 12), kColumn, 1);
    EXPECT_EQ(grey(45, 9), kWhite);
    EXPECT_NEAR(grey(33, 30), kSelection, 2);
    EXPECT_NEAR(grey(33, 170), kColumn, 1);
    // "Page 70" in black on the bar; no label on the bottom row.
    EXPECT_GT(countDarker(75, 22, 140, 40, 0x40), 20);
    EXPECT_EQ(countDarker(75, 162, 140, 180, 0x40), 0);
    // Items 3 to 6 on the four rows under the selection in white, item 7's icon in black on the bar.
    for (int k = 0; k < 4; ++k) EXPECT_GT(countBrighter(40, 161 - 35 * k, 58, 187 - 35 * k, 0xf0), 10) << k;
    EXPECT_GT(countDarker(40, 21, 58, 47, 0x20), 10);
    // The lower scroll mark, white on the column.
    EXPECT_GT(countBrighter(43, 182, 62, 196, 0xf0), 2);

    doc->toolbarItem = 2;
    draw(doc);
    EXPECT_NEAR(grey(33, 100), kSelection, 2);
    EXPECT_NEAR(grey(33, 30), kColumn, 1);
}

// The bar under the selected item is as long as its label plus 45, and never shorter than
// 145; the pill's rounded end reaches 6 pixels further.
TEST_F(DocumentDrawing, TheSelectionBarFitsItsLabelButNotBelowTheMinimumWidth) {
    open(Capabilities(), 2);
    const int overWhite = blended(0xcc, 0xf0, kWhite);
    struct Case {
        int menu, item;
    } cases[] = {{0, 1}, {3, 1}};
    for (const Case& c : cases) {
        showToolbar(c.menu, c.item);
        const std::string& label = doc->toolbarMenus[c.menu][c.item].label;
        SCOPED_TRACE(label);
        int textWidth = doc->textW(label.c_str(), PGLayer::fontBig);
        int width = std::max(textWidth, 100) + 45;
        int end = 25 + 55 * c.menu + 5 + width + 6;
        draw(doc);
        // Row 1: the bar's straight middle part, below and above the label's reach.
        int y = 156 - 35 + 18;
        EXPECT_NEAR(grey(end - 2, y), overWhite, 2);
        EXPECT_EQ(grey(end + 1, y), kWhite);
    }
    // The first label is short, the second longer than the minimum.
    EXPECT_LT(doc->textW("Page 10", PGLayer::fontBig), 100);
    EXPECT_GT(doc->textW("Rotate 90\xb0 counterclockwise", PGLayer::fontBig), 100);
}

TEST_F(DocumentDrawing, ButtonHintsFollowTheSelectedItem) {
    open(Capabilities(), 2);
    showToolbar(0, 1);
    draw(doc);
    snapshot("toolbar-bookmark-selected");
    // "Delete" beside the Triangle at the left, "Jump to" ending at x 440.
    EXPECT_GT(countBrighter(37, 248, 57, 266, 0xb0), 10);
    EXPECT_GT(countBrighter(62, 248, 110, 266, 0xb0), 10);
    EXPECT_GT(countBrighter(400, 248, 440, 266, 0xb0), 10);
    EXPECT_EQ(countBrighter(440, 248, 455, 266, 0xb0), 0);

    showToolbar(3, 0);
    draw(doc);
    snapshot("toolbar-rotation");
    EXPECT_EQ(countBrighter(37, 248, 110, 266, 0xb0), 0);
    EXPECT_GT(countBrighter(400, 248, 440, 266, 0xb0), 10);
}

TEST_F(DocumentDrawing, ThePageLabelReadsPageOneOfTwelve) {
    open();
    showToolbar(1, 0);
    draw(doc);
    std::vector<uint32_t> shown;
    for (int y = 200; y < 222; ++y)
        for (int x = 240; x < 456; ++x) shown.push_back(pixel(x, y));

    // The same text drawn by the toolkit alone over the same panel.
    FZScreen::startDirectList();
    doc->renderContent();
    PGLayer::texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    doc->drawTPill(20, 197, 434, 272, 6, 31, 1);
    PGLayer::fontSmall->bindForDisplay();
    FZScreen::ambientColor(0xffbbbbbb);
    const char* label = "Page 1 of 12";
    doc->drawText(label, PGLayer::fontSmall, 450 - doc->textW(label, PGLayer::fontSmall), 205, -1, true, false, 0,
                  false);
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
    std::vector<uint32_t> expected;
    for (int y = 200; y < 222; ++y)
        for (int x = 240; x < 456; ++x) expected.push_back(pixel(x, y));
    EXPECT_EQ(shown, expected);
    EXPECT_GT(countBrighter(240, 200, 456, 222, 0x90), 20);

    doc->caps.paginated = false;
    draw(doc);
    EXPECT_EQ(countBrighter(240, 200, 456, 222, kPanel + 2), 0);
}

TEST_F(DocumentDrawing, AFrameOfToolbarHintAndBannerAllocatesNothing) {
    open(Capabilities(), 8);
    doc->totalPages = 56789;
    doc->page = 12345;
    doc->setBanner("Loading page 12345");
    showToolbar(0, 7);
    doc->hintFrames = 60;
    draw(doc);
    long before = heapAllocations();
    draw(doc);
    doc->toolbarVisible = false;
    draw(doc);
    EXPECT_EQ(heapAllocations() - before, 0);
}

}  // namespace
