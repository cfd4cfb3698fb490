#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fzscreen.h"
#include "heapcount.h"
#include "outputcapture.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pdffixtures.h"
#include "pgdocumentfactory.h"
#include "pgpdf.h"
#include "pgpdfprobe.h"
#include "pdfviewtest.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

// The parameter is the value of pdfFastScroll. Each test sets it from GetParam() before opening
// its document, because a switch made while one is open does not take effect in place: nextFrame()
// then returns 4.
class PageImageTest : public PDFViewTest, public ::testing::WithParamInterface<bool> {};

// The four characters "%PDF" are enough on their own, with no version after them. Lower case
// fails, and so do files shorter than the signature, including an empty one.
TEST_F(PDFViewTest, OnlyTheExactSignatureIsAPDF) {
    struct Case {
        const char* bytes;
        bool pdf;
    } cases[] = {{"%PDF-1.4\n", true}, {"%PDF", true}, {"%pdf-1.4\n", false}, {"%PD", false}, {"", false}};
    for (const Case& c : cases) {
        std::string path = writeFixture("signature.pdf", c.bytes);
        EXPECT_EQ(c.pdf, PGPDF::isPDF(path)) << c.bytes;
    }
    // Adding a suffix to the path of a file just written names a file in an existing directory
    // that is itself absent, so this tests a failed open and not a bad directory.
    std::string missing = writeFixture("x", "") + "-missing";
    EXPECT_FALSE(PGPDF::isPDF(missing));
}

TEST_F(PDFViewTest, PagingClampsDefersTheLoadAndShowsEachPageAtItsSize) {
    std::vector<FixturePage> pages;
    // A different size for each page lets the drawn width and height tell which page is on screen.
    for (int i = 0; i < 10; ++i) pages.push_back({float(100 + 20 * i), float(50 + 10 * i), "", ""});
    ASSERT_TRUE(open("ten.pdf", pdfWithPages(pages)));
    EXPECT_EQ(10, view->getTotalPages());
    EXPECT_EQ(1, view->getCurrentPage());
    // Row 136 and column 240 are the middle of the 480x272 screen, so they cross even this
    // smallest page of 100x50, which is drawn centred.
    EXPECT_EQ(100, draw(view).pageWidthOnRow(136));
    EXPECT_EQ(50, draw(view).pageHeightOnColumn(240));

    PGPDFProbe::banner(view).clear();
    // 0 is clamped to page 1, which is already shown, so it counts as no change: the result is 0,
    // the banner stays empty and the next frame has nothing to load.
    EXPECT_EQ(0, view->setCurrentPage(0));
    EXPECT_EQ(0, view->setCurrentPage(1));
    EXPECT_EQ("", PGPDFProbe::banner(view));
    EXPECT_EQ(0, nextFrame());

    // 11 is clamped to 10. The page number and the banner change at once, while the picture still
    // shows page 1 until nextFrame() has done the load.
    EXPECT_EQ(2, view->setCurrentPage(11));
    EXPECT_EQ(10, view->getCurrentPage());
    EXPECT_EQ("Loading page 10", PGPDFProbe::banner(view));
    EXPECT_EQ(100, draw(view).pageWidthOnRow(136)) << "the load waits for the next frame";
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ("Page 10 of 10", PGPDFProbe::banner(view));
    // Page 10 has index 9, so it is 100 + 20 * 9 = 280 wide and 50 + 10 * 9 = 140 high.
    EXPECT_EQ(280, draw(view).pageWidthOnRow(136));
    EXPECT_EQ(140, draw(view).pageHeightOnColumn(240));
    EXPECT_EQ(0, nextFrame());

    PGPDFProbe::banner(view).clear();
    EXPECT_EQ(0, view->setCurrentPage(10));
    EXPECT_EQ("", PGPDFProbe::banner(view));
    // The same argument gave 0 earlier, when page 1 was shown. From page 10 the clamped value is a
    // real change and gives 2.
    EXPECT_EQ(2, view->setCurrentPage(0));
    EXPECT_EQ(1, view->getCurrentPage());
}

// The table has levels 0 to 24 and a new view starts at level 4, which is 1x. A level outside the
// table is clamped first and compared with the current one afterwards, so the result depends on
// the clamped value.
TEST_F(PDFViewTest, ZoomLevelsAreClampedToTheTable) {
    ASSERT_TRUE(open("zoom.pdf", singlePage(300, 200, kRedSquare)));
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    EXPECT_EQ(25u, levels.size());
    EXPECT_EQ(4, view->getCurrentZoomLevel());
    EXPECT_EQ(0, view->setZoomLevel(4));

    // -5 becomes level 0, which is 0.25x, so the page of 300 is drawn 300 * 0.25 = 75 wide. No
    // nextFrame() is needed here because outside fast mode the zoom shows in the very next
    // drawing.
    EXPECT_EQ(2, view->setZoomLevel(-5));
    EXPECT_EQ(0, view->getCurrentZoomLevel());
    EXPECT_FLOAT_EQ(0.25f, PGPDFProbe::zoom(view));
    EXPECT_EQ("Zoom 0.25x", PGPDFProbe::banner(view));
    EXPECT_EQ(75, draw(view).pageWidthOnRow(136));

    EXPECT_EQ(2, view->setZoomLevel(30));
    EXPECT_EQ(24, view->getCurrentZoomLevel());
    EXPECT_FLOAT_EQ(16.0f, PGPDFProbe::zoom(view));
    EXPECT_EQ("Zoom 16x", PGPDFProbe::banner(view));
    EXPECT_EQ(0, view->setZoomLevel(24));
}

TEST_F(PDFViewTest, FastModeStopsAtLevel14AndRendersOnTheNextFrame) {
    PGUser::options.pdfFastScroll = true;
    ASSERT_TRUE(open("fastzoom.pdf", singlePage(300, 200, kRedSquare)));
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    // Levels 0 to 14 make 15 entries, ending at 2x where the normal table goes on to 16x. A
    // request for level 30 is therefore clamped to 14.
    EXPECT_EQ(15u, levels.size());
    EXPECT_EQ(2, view->setZoomLevel(30));
    EXPECT_EQ(14, view->getCurrentZoomLevel());
    EXPECT_FLOAT_EQ(2.0f, PGPDFProbe::zoom(view));
    EXPECT_EQ(300, draw(view).pageWidthOnRow(136)) << "re-rendered only by the next frame";
    EXPECT_EQ(2, nextFrame());
    // At 2x the page is 600x400, larger than the screen in both directions, so the counts stop at
    // the screen's own 480 and 272.
    EXPECT_EQ(480, draw(view).pageWidthOnRow(136));
    EXPECT_EQ(272, draw(view).pageHeightOnColumn(240));
    // Fitting is not limited to the fast table.
    EXPECT_EQ(2, view->setZoomToFitWidth());
    EXPECT_FLOAT_EQ(1.6f, PGPDFProbe::zoom(view));

    // Switching the mode while open asks the main loop to reopen the document.
    PGUser::options.pdfFastScroll = false;
    EXPECT_EQ(4, nextFrame());
}

TEST_F(PDFViewTest, FitWidthAndHeightScaleThePageToTheScreen) {
    ASSERT_TRUE(open("fit.pdf", singlePage(300, 200, kRedSquare)));
    EXPECT_EQ(2, view->setZoomToFitWidth());
    EXPECT_FLOAT_EQ(1.6f, PGPDFProbe::zoom(view));
    EXPECT_EQ(10, view->getCurrentZoomLevel()) << "a fit that is a level of the table is that level";
    EXPECT_EQ(480, draw(view).pageWidthOnRow(136));
    EXPECT_EQ(2, view->setZoomToFitHeight());
    EXPECT_FLOAT_EQ(1.36f, PGPDFProbe::zoom(view));
    EXPECT_EQ(272, draw(view).pageHeightOnColumn(240));
    EXPECT_EQ(408, draw(view).pageWidthOnRow(136));
}

TEST_F(PDFViewTest, RotationWrapsAndTurnsThePageClockwise) {
    ASSERT_TRUE(open("rotate.pdf", singlePage(300, 200, kRedSquare)));
    EXPECT_EQ(0, view->setRotation(0));
    EXPECT_EQ(2, view->setRotation(-1));
    EXPECT_EQ(3, view->getRotation());
    EXPECT_EQ("Rotate to 270\xb0", PGPDFProbe::banner(view));
    EXPECT_EQ(2, view->setRotation(4));
    EXPECT_EQ(0, view->getRotation());
    EXPECT_EQ("Rotate to 0\xb0", PGPDFProbe::banner(view)) << "one space, as before the other turns";
    EXPECT_EQ(2, view->setRotation(1));
    EXPECT_EQ("Rotate to 90\xb0", PGPDFProbe::banner(view));
    Frame f = draw(view);
    // 200 wide and 300 high: the top 272 rows, centred across; the square's top-left corner
    // (50, 130 from the page's top) turns to (50, 50) from the turned page's top-left.
    EXPECT_EQ(200, f.pageWidthOnRow(10));
    EXPECT_EQ(272, f.pageHeightOnColumn(240));
    EXPECT_EQ(kRed, f.at(140 + 60, 60));
    EXPECT_EQ(kWhite, f.at(140 + 60, 90));
    EXPECT_EQ(kWhite, f.at(140 + 140, 60));
}

TEST_F(PDFViewTest, APagesOwnRotationIsAddedToTheView) {
    ASSERT_TRUE(open("pagerotate.pdf", singlePage(300, 200, kRedSquare, "/Rotate 90")));
    Frame f = draw(view);
    EXPECT_EQ(200, f.pageWidthOnRow(10));
    EXPECT_EQ(kRed, f.at(200, 60));
    // The page's own 90 degrees and the view's 270 add up to 360, so the sum must wrap as well.
    EXPECT_EQ(2, view->setRotation(3));
    f = draw(view);
    EXPECT_EQ(300, f.pageWidthOnRow(136));
    EXPECT_EQ(200, f.pageHeightOnColumn(240));
    // Upright, the page sits at (90, 36), so the square covers columns 140..159 and rows 166..185
    // and this is its middle.
    EXPECT_EQ(kRed, f.at(150, 176)) << "a full turn shows the page upright";
}

// A page size at 1x and the furthest pan it allows in each direction.
struct PanCase {
    float width, height;
    int maxPanX, maxPanY;
};

TEST_F(PDFViewTest, PanIsClippedToThePage) {
    // The furthest pan is the page's size less 481 across and less 273 down: 1000 gives 519 and
    // 727, and 490 gives 9. A width of 489 would give 8 by that rule but is not panned at all, so
    // 489 and 490 sit on either side of the limit. A height of 273 gives 0.
    const PanCase cases[] = {{300, 200, 0, 0}, {489, 200, 0, 0}, {1000, 1000, 519, 727}, {490, 273, 9, 0}};
    for (const PanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_TRUE(open("pan.pdf", singlePage(c.width, c.height, "")));
        // Five rounds are more than the largest page needs: down goes 250, 500, 727 and right goes
        // 460, 519. The later moves must leave the clipped pan where it is.
        for (int i = 0; i < 5; ++i) {
            view->screenRight();
            view->screenDown();
        }
        EXPECT_EQ(c.maxPanX, PGPDFProbe::panX(view));
        EXPECT_EQ(c.maxPanY, PGPDFProbe::panY(view));
        EXPECT_EQ(0, view->screenRight());
        EXPECT_EQ(0, view->screenDown()) << "the bottom of the page stays on the page";
        EXPECT_EQ(1, view->getCurrentPage());
        if (c.maxPanY > 0) {
            EXPECT_EQ(2, view->screenUp());
        }
        // The release has to come before the next open(), because create hands back a view that is
        // still open. It also lets each page size be checked separately for memory left in the
        // pool.
        view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty());
    }
}

TEST_F(PDFViewTest, ANarrowPageIsCentredAndAPageUpTo489WideShowsItsLeft480Columns) {
    // The red bar covers the page's columns 0..9 and the blue one its columns 479..488, so the
    // screen's last column shows the first blue one.
    const std::string bars = "1 0 0 rg 0 0 10 200 re f 0 0 1 rg 479 0 10 200 re f";
    ASSERT_TRUE(open("wide.pdf", singlePage(489, 200, bars)));
    Frame f = draw(view);
    EXPECT_EQ(kRed, f.at(0, 136));
    // If the page were centred, it would be shifted by about 4 columns and the blue bar would
    // already show here.
    EXPECT_EQ(kWhite, f.at(478, 136));
    EXPECT_EQ(kBlue, f.at(479, 136));
    view->release();
    ASSERT_TRUE(open("narrow.pdf", singlePage(300, 200, kRedSquare)));
    // There is nothing to pan on a page narrower than the screen, so the move gives 0 and the
    // margin of (480 - 300) / 2 = 90 columns stays.
    EXPECT_EQ(0, view->screenLeft());
    EXPECT_EQ(0, PGPDFProbe::panX(view));
    f = draw(view);
    EXPECT_EQ(kBackground, f.at(89, 136));
    EXPECT_EQ(kWhite, f.at(90, 136));
    EXPECT_EQ(kWhite, f.at(389, 136));
    EXPECT_EQ(kBackground, f.at(390, 136));
}

TEST_F(PDFViewTest, TheNubPansAQuarterOfItsOffsetBeyondTheDeadZone) {
    ASSERT_TRUE(open("nub.pdf", singlePage(1000, 1000, "")));
    PGPDFProbe::setPan(view, 100, 100);
    // Each case starts from the pan the one before it left, so their order matters. 31 is still in
    // the dead zone and 32 is the first to move, by 32 / 4 = 8. A quarter is rounded down: -33
    // moves by -9, from 108 to 99, and 127 moves by 31, from 99 to 130 and from 68 to 99.
    struct Case {
        int x, y, result, panX, panY;
    } cases[] = {{31, -31, 0, 100, 100}, {32, 0, 2, 108, 100}, {-33, 0, 2, 99, 100}, {0, -128, 2, 99, 68},
                 {127, 127, 2, 130, 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, view->pan(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.panX, PGPDFProbe::panX(view));
        EXPECT_EQ(c.panY, PGPDFProbe::panY(view));
    }
}

// A zoom step scales the pan about the centre of the screen, so the point there stays: the red
// square at the page's (500..520, 480..500) from its top-left is kept in the middle.
TEST_P(PageImageTest, AZoomStepKeepsThePointAtTheCentreOfTheScreen) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("zoomcentre.pdf", singlePage(1000, 1000, "1 0 0 rg 500 500 20 20 re f")));
    // Level 14 is 2x and the last one fast mode has, so both modes can start here.
    EXPECT_EQ(2, view->setZoomLevel(14));
    nextFrame();
    // At 2x the square's centre (1020, 980) is on the screen's centre.
    PGPDFProbe::setPan(view, 1020 - 240, 980 - 136);
    // A screen up and a screen down move 250 rows each, 844 to 594 and back, so the pan must end
    // where it was set.
    view->screenUp();
    view->screenDown();
    ASSERT_EQ(844, PGPDFProbe::panY(view));
    // The centre is scaled and half the screen taken off again. At level 13, 1.9x, 1020 becomes
    // 969 and 980 becomes 931, giving 969 - 240 = 729 and 931 - 136 = 795. At level 12, 1.8x, they
    // become 918 and 882, giving 678 and 746. Returning to level 14 must restore 780 and 844
    // exactly, without drift.
    struct Step {
        int level, panX, panY;
    } steps[] = {{13, 729, 795}, {14, 780, 844}, {12, 678, 746}, {14, 780, 844}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        EXPECT_EQ(2, view->setZoomLevel(s.level));
        nextFrame();
        EXPECT_EQ(s.panX, PGPDFProbe::panX(view));
        EXPECT_EQ(s.panY, PGPDFProbe::panY(view));
        Frame f = draw(view);
        EXPECT_EQ(kRed, f.at(240, 136));
        // At 1.8x, the smallest zoom used, the square is 36 pixels across and covers 222..257 by
        // 118..153. These two points lie 15 columns and 14 rows from the centre, so they stay
        // inside it but would reveal a shift of a few pixels.
        EXPECT_EQ(kRed, f.at(225, 122));
        EXPECT_EQ(kRed, f.at(255, 150));
    }
}

TEST_F(PDFViewTest, FitWidthKeepsTheVerticalPlaceInProportion) {
    ASSERT_TRUE(open("fitplace.pdf", singlePage(1000, 1000, "")));
    EXPECT_EQ(2, view->setZoomLevel(14));
    // The page is 2000 high at 2x, and the pan of 864 plus half a screen, 136, is 1000, half of
    // that height.
    PGPDFProbe::setPan(view, 300, 864);  // the screen's centre on the page's row 500 of 1000
    EXPECT_EQ(2, view->setZoomToFitWidth());
    EXPECT_FLOAT_EQ(0.48f, PGPDFProbe::zoom(view));
    // 480 high now: row 240 sits on the centre, at most 208 down.
    EXPECT_EQ(0, PGPDFProbe::panX(view));
    // Row 240 less half a screen, 136, gives 104.
    EXPECT_EQ(104, PGPDFProbe::panY(view));
}

// Restoring a view on the page already shown (reopening, jumping to a bookmark of this page)
// must show the restored pan, not the picture from before.
TEST_P(PageImageTest, ARestoredViewOnThePageShownIsDrawn) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("restore.pdf", pdfWithPages({{1000, 1000, "1 0 0 rg 0 300 1000 20 re f", ""},
                                                  {1000, 1000, "", ""}})));
    // The red band is on page rows 680..700.
    EXPECT_EQ(kWhite, draw(view).at(240, 200));
    // The page, zoom and rotation equal what is shown and only the pan differs. This is the case
    // in which a check for a changed page alone would leave the old picture standing.
    std::map<std::string, int> position = {{"page", 1}, {"zoom", 4}, {"rotation", 0}, {"panX", 0}, {"panY", 500}};
    EXPECT_EQ(2, view->setBookmarkPosition(position));
    nextFrame();
    Frame f = draw(view);
    // With the page's row 500 at the top, the band's rows 680..699 fall on screen rows 180..199.
    EXPECT_EQ(kRed, f.at(240, 180));
    EXPECT_EQ(kRed, f.at(240, 199));
    EXPECT_EQ(kWhite, f.at(240, 179));
    EXPECT_EQ(kWhite, f.at(240, 200));
    // The nub moves on from there instead of jumping.
    EXPECT_EQ(2, view->pan(0, 40));
    EXPECT_EQ(510, PGPDFProbe::panY(view));
    EXPECT_EQ(kRed, draw(view).at(240, 170));
}

// In fast mode a zoom or rotation renders the page again at the next frame; the banner that
// tells of it stays instead of giving way to the page number.
TEST_F(PDFViewTest, FastModeKeepsTheZoomAndRotationBanners) {
    PGUser::options.pdfFastScroll = true;
    ASSERT_TRUE(open("fastbanner.pdf", pdfWithPages({{300, 200, "", ""}, {300, 200, "", ""}})));
    EXPECT_EQ(2, view->setZoomLevel(6));
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ("Zoom 1.2x", PGPDFProbe::banner(view));
    EXPECT_EQ(2, view->setRotation(1));
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ("Rotate to 90\xb0", PGPDFProbe::banner(view));
    EXPECT_EQ(2, view->setCurrentPage(2));
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ("Page 2 of 2", PGPDFProbe::banner(view));
    EXPECT_EQ(2, view->setZoomLevel(5));
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ("Zoom 1.1x", PGPDFProbe::banner(view)) << "the page banner belongs to a change of page";
}

// The view base asks for the next level on every zoom key; past either end of the table nothing
// changes, so nothing may move or be rendered again.
TEST_F(PDFViewTest, ZoomingPastEitherEndOfTheTableChangesNothing) {
    ASSERT_TRUE(open("zoomends.pdf", singlePage(4000, 4000, "")));
    EXPECT_EQ(2, view->setZoomLevel(24));
    PGPDFProbe::setPan(view, 100, 200);
    EXPECT_EQ(0, view->setZoomLevel(25));
    EXPECT_EQ(24, view->getCurrentZoomLevel());
    EXPECT_EQ(100, PGPDFProbe::panX(view));
    EXPECT_EQ(200, PGPDFProbe::panY(view));
    EXPECT_EQ(2, view->setZoomLevel(0));
    PGPDFProbe::setPan(view, 100, 200);
    EXPECT_EQ(0, view->setZoomLevel(-1));
    EXPECT_EQ(100, PGPDFProbe::panX(view));
    EXPECT_EQ(200, PGPDFProbe::panY(view));
    // A fit below the table's first level has no level beyond it to zoom out to.
    EXPECT_EQ(2, view->setZoomToFitWidth());
    EXPECT_FLOAT_EQ(0.12f, PGPDFProbe::zoom(view));
    EXPECT_EQ(0, view->setZoomLevel(view->getCurrentZoomLevel() - 1));
    EXPECT_FLOAT_EQ(0.12f, PGPDFProbe::zoom(view));
    view->release();

    PGUser::options.pdfFastScroll = true;
    ASSERT_TRUE(open("zoomendsfast.pdf", singlePage(1000, 1000, "")));
    EXPECT_EQ(2, view->setZoomLevel(14));
    EXPECT_EQ(2, nextFrame());
    PGPDFProbe::banner(view).clear();
    EXPECT_EQ(0, view->setZoomLevel(15));
    EXPECT_EQ(0, nextFrame()) << "the whole page is not rendered again";
    EXPECT_EQ("", PGPDFProbe::banner(view));
}

TEST_F(PDFViewTest, ViewDataHoldsThePositionAndAnEmptyMapRestoresTheStart) {
    std::vector<FixturePage> pages(4, FixturePage{1000, 1000, "", ""});
    ASSERT_TRUE(open("viewdata.pdf", pdfWithPages(pages)));
    view->setCurrentPage(3);
    nextFrame();
    view->setZoomLevel(6);
    view->setRotation(1);
    PGPDFProbe::setPan(view, 10, 20);
    // The map starts with an unrelated key and an outdated page, to show that the view overwrites
    // its own keys and leaves the others as they are.
    std::map<std::string, int> position = {{"other", 7}, {"page", 99}};
    view->getBookmarkPosition(position);
    std::map<std::string, int> expected = {{"other", 7}, {"page", 3},     {"zoom", 6},        {"panX", 10},
                                           {"panY", 20}, {"rotation", 1}, {"fitTextWidth", 0},
                                           {"reflow", 0}};
    EXPECT_EQ(expected, position);

    std::map<std::string, int> empty;
    // Missing keys count as 0 and are written into the caller's map. Page 0 is then clamped to
    // page 1, while zoom 0 is a valid level, so the view comes back at 0.25x and not at the 1x of
    // a newly opened document.
    EXPECT_EQ(2, view->setBookmarkPosition(empty));
    std::map<std::string, int> zeros = {{"page", 0}, {"zoom", 0}, {"panX", 0}, {"panY", 0}, {"rotation", 0}};
    EXPECT_EQ(zeros, empty);
    // The view was on page 3, so the return to page 1 needs a load, which this frame does.
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ(1, view->getCurrentPage());
    EXPECT_EQ(0, view->getCurrentZoomLevel());
    EXPECT_FLOAT_EQ(0.25f, PGPDFProbe::zoom(view));
    EXPECT_EQ(0, view->getRotation());
    EXPECT_EQ(0, PGPDFProbe::panX(view));
    EXPECT_EQ(0, PGPDFProbe::panY(view));
}

// A stored view comes back at the zoom its pan was made at: its level's, even over a fit of the
// same level, or the fitted zoom kept beside the level.
TEST_F(PDFViewTest, AStoredViewComesBackAtTheZoomItWasMadeAt) {
    ASSERT_TRUE(open("fitted.pdf", pdfWithPages({FixturePage{1000, 1000, "", ""}})));
    nextFrame();
    view->setZoomLevel(4);
    nextFrame();
    PGPDFProbe::setPan(view, 30, 40);
    std::map<std::string, int> atLevel;
    view->getBookmarkPosition(atLevel);
    EXPECT_EQ(0u, atLevel.count("fittedZoom"));
    const float levelZoom = PGPDFProbe::zoom(view);

    view->setZoomToFitWidth();
    nextFrame();
    const float fittedZoom = PGPDFProbe::zoom(view);
    ASSERT_NE(levelZoom, fittedZoom);
    PGPDFProbe::setPan(view, 0, 50);
    std::map<std::string, int> fitted;
    view->getBookmarkPosition(fitted);
    EXPECT_EQ(1, fitted["zoom"]) << "the first level above the fit";
    EXPECT_EQ(480, fitted["fittedZoom"]) << "0.48 in thousandths";

    std::map<std::string, int> back = atLevel;
    view->setBookmarkPosition(back);
    nextFrame();
    EXPECT_FLOAT_EQ(levelZoom, PGPDFProbe::zoom(view)) << "not the fit shown before";
    std::map<std::string, int> now;
    view->getBookmarkPosition(now);
    EXPECT_EQ(atLevel, now);

    back = fitted;
    view->setBookmarkPosition(back);
    nextFrame();
    EXPECT_FLOAT_EQ(fittedZoom, PGPDFProbe::zoom(view));
    now.clear();
    view->getBookmarkPosition(now);
    EXPECT_EQ(fitted, now);

    // Wild values from a hand-edited file stay within the zoom's bounds.
    for (int wild : {1, 2000000000}) {
        std::map<std::string, int> odd = {{"page", 1}, {"zoom", 4}, {"fittedZoom", wild}};
        view->setBookmarkPosition(odd);
        nextFrame();
        EXPECT_GE(PGPDFProbe::zoom(view), 0.01f);
        EXPECT_LE(PGPDFProbe::zoom(view), 16.0f);
    }
}

// A stored view may carry any pan, and the page it names is loaded with it unclipped: the page
// image must still come from inside the page, and the next move brings the pan back onto it.
TEST_F(PDFViewTest, WildRestoredPansNeverReadOutsideThePage) {
    // Red marks the page's columns 0..9 and blue its columns 990..999, so the colours at the
    // screen's edges tell which end of the page was drawn.
    const std::string bars = "1 0 0 rg 0 0 10 1000 re f 0 0 1 rg 990 0 10 1000 re f";
    // The document is opened again for each mode, because the mode cannot be switched while it is
    // open.
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        PGUser::options.pdfFastScroll = fast;
        ASSERT_TRUE(open("wild.pdf", pdfWithPages({{1000, 1000, bars, ""}, {1000, 1000, bars, ""}})));
        // The cases cover both ends of int, where adding to the pan could overflow, and pans just
        // before and well past the page's edges, with x and y wild in opposite directions.
        struct Case {
            int x, y;
            unsigned fastColumn0;  // what fast mode shows at the left edge
        } cases[] = {{INT_MAX, INT_MAX, kWhite}, {INT_MIN, INT_MIN, kRed}, {-5, 100000, kRed}, {600, -1, kWhite}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            // Going back to page 1 first makes each restore a real change to page 2, so the page
            // is loaded while the wild pan is in place.
            view->setCurrentPage(1);
            nextFrame();
            std::map<std::string, int> position = {{"page", 2}, {"zoom", 4}, {"rotation", 0},
                                                   {"panX", c.x}, {"panY", c.y}};
            EXPECT_EQ(2, view->setBookmarkPosition(position));
            // The restore keeps the value exactly as given. Clipping comes with the next move.
            EXPECT_EQ(c.x, PGPDFProbe::panX(view));
            EXPECT_EQ(2, nextFrame());
            Frame f = draw(view);
            if (fast) {
                EXPECT_EQ(c.fastColumn0, f.at(0, 136));
                // A red left edge means the page's left end is drawn, where column 475 is plain
                // white. A white left edge means its right end, where column 475 falls within the
                // blue bar.
                EXPECT_EQ(c.fastColumn0 == kRed ? kWhite : kBlue, f.at(475, 136));
            }
            // One move is enough to bring both directions back within the limits of a 1000x1000
            // page, although it is a move to the left only.
            view->screenLeft();
            EXPECT_GE(PGPDFProbe::panX(view), 0);
            EXPECT_LE(PGPDFProbe::panX(view), 519);
            EXPECT_GE(PGPDFProbe::panY(view), 0);
            EXPECT_LE(PGPDFProbe::panY(view), 727);
            EXPECT_NE(kBackground, draw(view).at(240, 136));
        }
        view->release();
        view = nullptr;
    }
}

TEST_P(PageImageTest, ARedSquareLandsWhereThePageHasIt) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("square.pdf", singlePage(300, 200, kRedSquare)));
    Frame f = draw(view);
    snapshot(GetParam() ? "pdf-square-fast" : "pdf-square");
    // The page sits at (90, 36); the square spans x 50..70 and y 130..150 from its top-left.
    EXPECT_EQ(kRed, f.at(140, 166));
    EXPECT_EQ(kRed, f.at(159, 185));
    EXPECT_EQ(kWhite, f.at(139, 176));
    EXPECT_EQ(kWhite, f.at(160, 176));
    EXPECT_EQ(kWhite, f.at(150, 165));
    EXPECT_EQ(kWhite, f.at(150, 186));
    EXPECT_EQ(kWhite, f.at(90, 36));
    EXPECT_EQ(kWhite, f.at(389, 235));
    EXPECT_EQ(kBackground, f.at(89, 136));
    EXPECT_EQ(kBackground, f.at(240, 35));
    EXPECT_EQ(kBackground, f.at(240, 236));
}

TEST_P(PageImageTest, InvertedColoursLeaveTheBackgroundAlone) {
    PGUser::options.pdfFastScroll = GetParam();
    PGUser::options.pdfInvertColors = true;
    ASSERT_TRUE(open("inverted.pdf", singlePage(300, 200, kRedSquare)));
    Frame f = draw(view);
    snapshot(GetParam() ? "pdf-inverted-fast" : "pdf-inverted");
    // The inverse of red is cyan, and the white page becomes black. The point at (10, 10) lies
    // outside the page and keeps the normal background.
    EXPECT_EQ(0xffff00u, f.at(150, 176));
    EXPECT_EQ(0x000000u, f.at(100, 100));
    EXPECT_EQ(kBackground, f.at(10, 10));
}

TEST_P(PageImageTest, PanningScrollsThePicture) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("scroll.pdf", singlePage(1000, 1000, "1 0 0 rg 500 500 20 20 re f")));
    // The square spans x 500..520 and y 480..500 from the page's top-left.
    EXPECT_EQ(kWhite, draw(view).at(50, 240));
    // One step moves 460 of the screen's 480 columns and 250 of its 272 rows, so a strip of 20
    // columns or 22 rows stays in view.
    EXPECT_EQ(2, view->screenRight());
    EXPECT_EQ(2, view->screenDown());
    // Now the page's (460, 250) is at the screen's top-left.
    Frame f = draw(view);
    // The square moves to columns 500 - 460 = 40..59 and rows 480 - 250 = 230..249.
    EXPECT_EQ(kRed, f.at(40, 230));
    EXPECT_EQ(kRed, f.at(59, 249));
    EXPECT_EQ(kWhite, f.at(39, 240));
    EXPECT_EQ(kWhite, f.at(60, 240));
}

TEST_P(PageImageTest, ANarrowTallPageIsCentredAcrossAndScrollsToItsLastRow) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("tall.pdf", singlePage(300, 600, "1 0 0 rg 0 590 300 10 re f 0 0 1 rg 0 0 300 10 re f")));
    Frame f = draw(view);
    EXPECT_EQ(kRed, f.at(90, 0));
    EXPECT_EQ(kRed, f.at(389, 9));
    EXPECT_EQ(kWhite, f.at(240, 10));
    EXPECT_EQ(kBackground, f.at(89, 0));
    EXPECT_EQ(kBackground, f.at(390, 271));
    EXPECT_EQ(0, view->screenRight());
    EXPECT_EQ(2, view->screenDown());
    EXPECT_EQ(2, view->screenDown());
    // The second step would reach 500 but is clipped at 600 - 273 = 327.
    EXPECT_EQ(327, PGPDFProbe::panY(view));
    // Page rows 327..598 are on screen; the blue bar takes page rows 590..599.
    f = draw(view);
    EXPECT_EQ(kWhite, f.at(240, 262));
    // The blue bar starts at page row 590, which is screen row 590 - 327 = 263.
    EXPECT_EQ(kBlue, f.at(240, 263));
    EXPECT_EQ(kBlue, f.at(90, 271));
    EXPECT_EQ(kBlue, f.at(389, 271));
    EXPECT_EQ(kBackground, f.at(89, 271));
    EXPECT_EQ(kBackground, f.at(390, 263));
}

// Text in one of the standard fonts needs the engine's font lookup to work in this build.
TEST_P(PageImageTest, TextInAStandardFontIsDrawn) {
    PGUser::options.pdfFastScroll = GetParam();
    ASSERT_TRUE(open("text.pdf", singlePage(300, 200, "BT /F1 40 Tf 20 80 Td (Pagrel) Tj ET",
                                            "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                                            "/BaseFont /Helvetica >> >> >>")));
    Frame f = draw(view);
    snapshot(GetParam() ? "pdf-text-fast" : "pdf-text");
    // The baseline is 120 from the page's top; capitals reach about 29 above it.
    int dark = 0;
    // The box starts at the text's left edge, column 20 of the page, and ends at the baseline. The
    // low byte alone is enough to tell black text from the white page.
    for (int y = 36 + 85; y < 36 + 120; ++y)
        for (int x = 90 + 20; x < 90 + 160; ++x) dark += (f.at(x, y) & 0xff) < 0x40;
    EXPECT_GT(dark, 300);
    int darkElsewhere = 0;
    // The descender of the "g" reaches below the baseline, so the empty area is counted from 10
    // rows under it.
    for (int y = 36 + 130; y < 36 + 200; ++y)
        for (int x = 90; x < 390; ++x) darkElsewhere += (f.at(x, y) & 0xff) < 0x40;
    EXPECT_EQ(0, darkElsewhere);
}

// The names replace the default /0 and /1, so a failing test tells which mode it ran in.
INSTANTIATE_TEST_SUITE_P(BothModes, PageImageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "normal"; });

TEST_F(PDFViewTest, TheTitleComesFromTheDocumentInformation) {
    // A null title stands for a document without a Title entry, for which the view gives its path.
    // An empty Title is different and stays empty. The hex string is UTF-16 with a byte order mark
    // and must come out as UTF-8. The expected literal is split before "code" because a hex escape
    // would otherwise take in the "c" as another digit.
    struct Case {
        const char* info;
        const char* title;
    } cases[] = {
        {"/Title (Hello \\(PDF\\))", "Hello (PDF)"},
        {"/Title <FEFF00DC006E00EF0063006F00640065>", "\xc3\x9cn\xc3\xaf" "code"},
        {"/Author (Nobody)", nullptr},
        {"/Title ()", ""},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string path = writeFixture("title.pdf", pdfWithPages({{300, 200, "", ""}}, c.info));
        // create is called directly and not through open(), because the path is needed for the
        // comparison below.
        view = PGPDF::create(path);
        ASSERT_TRUE(view) << c.info;
        std::string title;
        view->getTitle(title);
        EXPECT_EQ(c.title ? c.title : path, title) << c.info;
        std::string type;
        view->getType(type);
        EXPECT_EQ("PDF", type);
        view->release();
        view = nullptr;
    }
}

TEST_F(PDFViewTest, ASecondCreateHandsBackTheOpenViewWithItsOwnReference) {
    ASSERT_TRUE(open("first.pdf", singlePage(300, 200, "")));
    std::string other = writeFixture("second.pdf", singlePage(400, 200, ""));
    // The second path is ignored while a view is open: the caller gets the first document with one
    // more reference and must release it like any other.
    PGPDF* again = PGPDF::create(other);
    EXPECT_EQ(view, again);
    EXPECT_EQ(2, view->getRefCount());
    again->release();
    std::string name;
    view->getFileName(name);
    // The release gave up just the extra reference, so the view is still usable and still names
    // the first file.
    EXPECT_NE(std::string::npos, name.find("first.pdf"));
}

TEST_F(PDFViewTest, ABrokenCrossReferenceTableIsRepaired) {
    std::string good = singlePage(300, 200, kRedSquare);
    // Every offset in the table points 5 bytes off.
    std::string broken = good;
    // The search starts at the table, so the change cannot reach the page's content before it.
    size_t table = broken.find("xref\n");
    // An entry is a ten-digit offset, a space, five digits for the generation and "n". The
    // character before the match is the last digit of the offset.
    for (size_t at = broken.find(" 00000 n", table); at != std::string::npos; at = broken.find(" 00000 n", at + 1))
        broken[at - 1] = char(broken[at - 1] + 5 > '9' ? broken[at - 1] - 5 : broken[at - 1] + 5);
    captureStderr();
    ASSERT_TRUE(open("broken.pdf", broken));
    std::string said = capturedStderr();
    // The repaired document must be fully usable, not just open, so the picture is checked as well
    // as the warning.
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    EXPECT_EQ(kRed, draw(view).at(150, 176));
    EXPECT_NE(std::string::npos, said.find("There was a problem with file")) << said;
}

size_t poolBytes() {
    return alloc_allocs.bytes();
}

// An uncompressed 256x256 RGB image, its bytes made from `seed`.
std::string imageObject(int seed) {
    std::string data(256 * 256 * 3, 0);
    // The seed shifts the whole pattern. As 13 is odd, the seeds 0..99 used here give different
    // bytes, so no two pages share an image.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + size_t(seed) * 13) & 0xff);
    return "<< /Type /XObject /Subtype /Image /Width 256 /Height 256 /ColorSpace /DeviceRGB "
           "/BitsPerComponent 8 /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The engine's memory goes through the pool, and its store keeps the resources of pages seen
// before, but never more than its limit: 100 pages of their own 256x256 images are some 20 MB
// of image data alone.
TEST_F(PDFViewTest, TheStoreKeepsEarlierPagesResourcesWithinItsLimitOver100PageTurns) {
    const int kPages = 100;
    std::vector<FixturePage> pages(kPages);
    std::vector<std::string> images;
    const int firstImage = firstObjectAfter(pages);
    for (int i = 0; i < kPages; ++i) {
        pages[i] = {300, 300, "q 256 0 0 256 0 0 cm /Im Do Q",
                    "/Resources << /XObject << /Im " + std::to_string(firstImage + i) + " 0 R >> >>"};
        images.push_back(imageObject(i));
    }
    std::string pdf = pdfWithPages(pages, "", images);
    // The fixture's parts go before the view opens: the engine's room is what the heap has left.
    std::vector<std::string>().swap(images);
    ASSERT_TRUE(open("images.pdf", std::move(pdf)));
    ASSERT_FALSE(PGPDFProbe::pageError(view));
    const size_t image = 256 * 256 * 3;
    size_t firstPage = poolBytes();
    EXPECT_GT(firstPage, image) << "the engine allocates through the pool";
    // Beyond the store: the open document, the page and its display list, the pixmap drawn.
    const size_t besideTheStore = 2u << 20;
    size_t most = 0;
    for (int turn = 1; turn <= kPages; ++turn) {
        view->setCurrentPage(turn % kPages + 1);
        nextFrame();
        ASSERT_FALSE(PGPDFProbe::pageError(view)) << "on turn " << turn;
        ASSERT_LE(poolBytes(), PGPDF::kStoreLimit + besideTheStore) << "on turn " << turn;
        if (poolBytes() > most) most = poolBytes();
    }
    EXPECT_GT(most, firstPage + PGPDF::kStoreLimit / 2) << "earlier pages' images stay in the store";
}

// Each page with a font of its own: the store counts a font by its file, FreeType's reading of
// it costs the heap more, and on page changes the store gives up fonts of earlier pages so that
// the engine's heap stays near its target.
TEST_F(PDFViewTest, FontsOfEarlierPagesAreGivenUpToKeepTheEngineHeapNearItsTarget) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(font.size(), 500000u);
    const int kPages = 14;
    std::vector<FixturePage> pages(kPages);
    std::vector<std::string> fonts;
    // Each page's font, its descriptor and its file, in that order.
    const int firstFont = firstObjectAfter(pages);
    for (int i = 0; i < kPages; ++i) {
        int own = firstFont + 3 * i;
        std::string name = "/DejaVuSans" + std::to_string(i);
        pages[i] = {300, 300, "BT /F 24 Tf 20 100 Td (Page text) Tj ET",
                    "/Resources << /Font << /F " + std::to_string(own) + " 0 R >> >>"};
        fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont " + name +
                        " /FirstChar 32 /LastChar 126 /FontDescriptor " + std::to_string(own + 1) + " 0 R >>");
        fonts.push_back("<< /Type /FontDescriptor /FontName " + name +
                        " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                        "/CapHeight 729 /StemV 80 /FontFile2 " + std::to_string(own + 2) + " 0 R >>");
        fonts.push_back("<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) +
                        " >>\nstream\n" + font + "\nendstream");
    }
    std::string pdf = pdfWithPages(pages, "", fonts);
    // The fixture's parts go before the view opens: the engine's room is what the heap has left.
    std::vector<std::string>().swap(fonts);
    std::string().swap(font);
    ASSERT_TRUE(open("fonts.pdf", std::move(pdf)));
    // Beside the target: the page being shown, its font, its display list and pixmaps.
    const size_t besideTheTarget = 3u << 20;
    for (int turn = 1; turn < kPages; ++turn) {
        view->setCurrentPage(turn + 1);
        nextFrame();
        ASSERT_FALSE(PGPDFProbe::pageError(view)) << "on turn " << turn;
        ASSERT_LE(poolBytes(), PGPDF::kEngineHeapTarget + besideTheTarget) << "on turn " << turn;
    }
}

// A file that must be refused, with the text that has to appear somewhere on stderr. An empty
// message matches any output, so such a case checks only the null result and the empty pool.
struct BadFile {
    const char* name;
    std::string bytes;
    std::string message;  // what the debug screen must say, or empty
};

TEST_F(PDFViewTest, FilesThatCannotBeReadGiveNull) {
    std::string good = singlePage(300, 200, kRedSquare);
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>";
    // The cases fail at different steps of opening, and the number after "err" tells which step
    // gave up. The badinfo entry holds a valid document for the moment; its bytes and message are
    // filled in after the list through index 4, so a case added before it shifts that index.
    std::vector<BadFile> cases = {
        // The reason for the repair is the failed read of the table, not what the engine's
        // probing met on the way.
        {"garbage.pdf", "%PDF-1.4\n" + std::string(2000, '\x9c'),
         "err2: cannot find startxref\nThere was a problem with file \"" + writeFixture("garbage.pdf", "") +
             "\".\nIt may be corrupted, or generated by broken software.\n\ncannot find startxref\n\n"
             "Trying to continue anyway...\nerr3: "},
        {"noroot.pdf",
         pdfFromObjects({"<< /Foo 1 >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page}, ""),
         "err7: the trailer has no Root"},
        {"badroot.pdf", pdfFromObjects({"<< /Type /Pages /Kids [] /Count 0 >>"}, "/Root 7"), "err8: "},
        {"nopages.pdf",
         pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
                        "/Root 1 0 R"),
         "err6: the document has no pages"},
        {"badinfo.pdf", pdfWithPages({{300, 200, "", ""}}), ""},
        {"encrypted.pdf", encryptedPdf(false, kRedSquare), "err5: encrypted file (tried empty password): "},
        {"truncated.pdf", good.substr(0, 60), ""},
        {"header.pdf", "%PDF", ""},
    };
    // An Info entry that is not a dictionary.
    cases[4].bytes = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     page},
                                    "/Root 1 0 R /Info 42");
    cases[4].message = "err10: ";
    for (const BadFile& c : cases) {
        // The capture must start before the open, because the messages are written while the file
        // is being read.
        captureStderr();
        PGPDF* v = open(c.name, c.bytes);
        std::string said = capturedStderr();
        EXPECT_EQ(nullptr, v) << c.name << ": " << said;
        EXPECT_NE(std::string::npos, said.find(c.message)) << c.name << ": " << said;
        if (v) v->release();
        // open() also stored the pointer here, so it is cleared once the object has been released.
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << c.name;
    }
    std::string missing = writeFixture("x", "") + "-missing.pdf";
    captureStderr();
    EXPECT_EQ(nullptr, PGPDF::create(missing));
    std::string said = capturedStderr();
    // The message must be the very first output, which shows that no other step ran before the
    // file was found to be unreadable.
    EXPECT_EQ(0u, said.find("err2: ")) << said;
    EXPECT_EQ(std::string::npos, said.find("There was a problem")) << "a file that cannot be read is not repaired";
}

// Many writers put the page tree and the catalogue last: a file cut short keeps its first pages
// whole but loses what lists them. The repair finds the pages, and they are shown, wherever the
// cut falls: in a content stream, inside an object's dictionary (where the engine's own repair
// gives up), or just after an object. The tree made for them lives in memory alone, and outlives
// the engine dropping the objects it cached.
TEST_F(PDFViewTest, AFileCutShortWithItsPageTreeLostOpensThePagesThatAreWhole) {
    const int kPages = 10;
    std::vector<std::string> objects;
    for (int i = 0; i < kPages; ++i) {
        objects.push_back("<< /Type /Page /Parent " + std::to_string(2 * kPages + 1) +
                          " 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(2 * i + 2) + " 0 R >>");
        std::string content = kRedSquare + "\n" + std::string(400, ' ') + "\n";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(2 * i + 1) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    objects.push_back("<< /Type /Catalog /Pages " + std::to_string(2 * kPages + 1) + " 0 R >>");
    const std::string whole = pdfFromObjects(objects, "/Root " + std::to_string(2 * kPages + 2) + " 0 R");
    auto pageAt = [&whole](int page) { return whole.find(std::to_string(2 * page - 1) + " 0 obj\n<< /Type /Page "); };
    const struct {
        const char* name;
        size_t cut;
        int pages;
    } cases[] = {
        {"at half its length, in a content stream", whole.size() / 2, 0},
        {"inside the sixth page's dictionary", pageAt(6) + 20, 5},
        {"just after the seventh page's content", whole.find("endobj", whole.find("endstream", pageAt(7))) + 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cut = whole.substr(0, c.cut);
        ASSERT_EQ(cut.find("/Type /Pages"), std::string::npos) << "the tree is in the part cut off";
        int pages = c.pages;
        if (pages == 0)
            for (int i = 1; i <= kPages; ++i) pages += whole.find("endobj", pageAt(i)) < c.cut ? 1 : 0;
        captureStderr();
        ASSERT_TRUE(open("cut.pdf", cut));
        std::string said = capturedStderr();
        EXPECT_NE(std::string::npos, said.find("cannot find startxref")) << said;
        EXPECT_EQ(view->getTotalPages(), pages);
        EXPECT_FALSE(PGPDFProbe::pageError(view));
        EXPECT_EQ(kRed, draw(view).at(150, 176));
        for (int page = 2; page <= pages; ++page) {
            PGPDFProbe::dropCachedObjects(view);
            view->setCurrentPage(page);
            nextFrame();
            EXPECT_FALSE(PGPDFProbe::pageError(view)) << page;
            EXPECT_EQ(kRed, draw(view).at(150, 176)) << page;
        }
        EXPECT_EQ(view->getTotalPages(), pages);
        view->release();
        view = nullptr;
    }
}

// Cut anywhere, a file opens (possibly with a page error) or gives null, and leaves nothing behind.
TEST_F(PDFViewTest, EveryTruncationOfAFileEndsCleanly) {
    std::string whole = pdfWithPages({{300, 200, kRedSquare, ""}, {200, 300, "", "/Rotate 90"}}, "/Title (Cut)");
    int opened = 0;
    // The bound is inclusive, so the last round opens the complete file, and the first one an
    // empty file.
    for (size_t length = 0; length <= whole.size(); ++length) {
        captureStderr();
        PGPDF* v = open("cut.pdf", whole.substr(0, length));
        if (v) {
            ++opened;
            // Page 2 is the one a cut is likely to have damaged. Loading and drawing it takes the
            // view through its error path as well as its normal one.
            v->setCurrentPage(2);
            v->updateContent();
            int stride;
            drawnFrame(v, stride);
            v->release();
        }
        view = nullptr;
        capturedStderr();
        ASSERT_TRUE(alloc_allocs.empty()) << length;
    }
    // Without this the test would also pass if every file were refused.
    EXPECT_GT(opened, 0) << "the whole file at least opens";
}

// The error screen tells a file that needs a password from a broken one.
TEST_F(PDFViewTest, OnlyAFileWhoseEmptyPasswordFailsIsSaidToNeedOne) {
    struct Case {
        const char* name;
        std::string bytes;
        bool opens, needsPassword;
    } cases[] = {
        {"locked.pdf", encryptedPdf(false, kRedSquare), false, true},
        {"garbage.pdf", "%PDF-1.4\n" + std::string(500, 'x'), false, false},
        {"open.pdf", encryptedPdf(true, kRedSquare), true, false},
        {"locked.pdf", encryptedPdf(false, kRedSquare), false, true},
        {"plain.pdf", singlePage(300, 200, ""), true, false},
    };
    for (const Case& c : cases) {
        captureStderr();
        std::string path = writeFixture(c.name, c.bytes);
        bool refused = !c.needsPassword;
        PGPDF* v = PGPDF::create(path, nullptr, &refused);
        capturedStderr();
        EXPECT_EQ(c.opens, v != nullptr) << c.name;
        EXPECT_EQ(c.needsPassword, refused) << c.name;
        if (v) v->release();
        view = nullptr;
    }
#ifdef PAGREL_WITH_FACTORY
    std::string locked = writeFixture("locked.pdf", encryptedPdf(false, kRedSquare));
    std::string broken = writeFixture("broken.pdf", "%PDF-1.4\n" + std::string(500, 'x'));
    captureStderr();
    EXPECT_EQ(nullptr, PGDocumentFactory::create(locked));
    EXPECT_STREQ("Error: the PDF needs a password", PGDocumentFactory::openFailure());
    EXPECT_EQ(nullptr, PGDocumentFactory::create(broken));
    EXPECT_STREQ("Error: invalid or corrupted file", PGDocumentFactory::openFailure());
    capturedStderr();
#endif
}

TEST_F(PDFViewTest, AnEncryptedFileWithAnEmptyUserPasswordOpens) {
    // The file is encrypted, but the empty password that is tried first unlocks it, so the square
    // must come out decrypted and in its place.
    ASSERT_TRUE(open("emptypassword.pdf", encryptedPdf(true, kRedSquare)));
    EXPECT_EQ(kRed, draw(view).at(150, 176));
}

TEST_F(PDFViewTest, APageThatFailsToLoadShowsTheErrorBannerOverThePreviousPicture) {
    // The tree counts a second page it does not have.
    std::string bytes = pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
         "<< /Length 25 >>\nstream\n" + kRedSquare + "\nendstream"},
        "/Root 1 0 R");
    ASSERT_TRUE(open("badpage.pdf", bytes));
    // The total comes from the tree's Count and not from the pages found, so page 2 can be chosen
    // and fails only when it is loaded.
    ASSERT_EQ(2, view->getTotalPages());
    EXPECT_EQ(2, view->setCurrentPage(2));
    captureStderr();
    EXPECT_EQ(2, nextFrame());
    std::string said = capturedStderr();
    ASSERT_TRUE(PGPDFProbe::pageError(view)) << said;
    EXPECT_NE(std::string::npos, said.find("errLP1: "));
    Frame f = draw(view);
    snapshot("pdf-page-error");
    // The square at rows 166..185 lies below the banner, and row 100 below lies above it. Both
    // still show page 1.
    EXPECT_EQ(kRed, f.at(150, 176)) << "the previous picture stays";
    EXPECT_NE(kWhite, f.at(100, 128)) << "the banner is drawn across the middle";
    EXPECT_EQ(kWhite, f.at(100, 100));
    EXPECT_EQ(0, view->setZoomToFitWidth()) << "no page to fit";
    // While the error lasts, moves do not rebuild; going back loads again and clears it.
    EXPECT_EQ(0, view->screenDown());
    EXPECT_EQ(0, view->pan(100, 100));
    EXPECT_EQ(0, PGPDFProbe::panY(view));
    // The page number did change to 2 although the load failed, so going to page 1 is a change and
    // starts a new load.
    EXPECT_EQ(2, view->setCurrentPage(1));
    EXPECT_EQ(2, nextFrame());
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    EXPECT_EQ(kWhite, draw(view).at(100, 128));
}

// Pages of a damaged file that MuPDF reads past without a picture: the banner says why instead
// of a blank page without a word. A page that is blank by design says nothing.
TEST_F(PDFViewTest, ADamagedPageSaysWhyAndABlankPageNothing) {
    const std::string square = "1 0 0 rg 50 50 200 200 re f";
    auto page = [](const std::string& contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " + contents + " >>";
    };
    auto stream = [](const std::string& data, const std::string& entries = "") {
        return "<< /Length " + std::to_string(data.size()) + entries + " >>\nstream\n" + data + "\nendstream";
    };
    // Page 1 is whole; page 2 is the case.
    auto file = [&](const std::string& second, const std::string& itsObject) {
        return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                               page("/Contents 4 0 R"), stream(square), second, itsObject},
                              "/Root 1 0 R");
    };
    std::string zeroedObject = file(page("/Contents 6 0 R"), stream(square));
    size_t from = zeroedObject.find("5 0 obj"), to = zeroedObject.find("endobj", from) + 6;
    zeroedObject.replace(from, to - from, std::string(to - from, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;  // after "Error in page 2: "; null for no error
    } cases[] = {
        {"page object zeroed", zeroedObject, "the page object is missing"},
        {"contents gone", file(page("/Contents 9 0 R"), stream(square)), "the page's contents are missing"},
        {"contents zeroed", file(page("/Contents 6 0 R"), stream(std::string(40, '\0'), " /Filter /FlateDecode")),
         "zlib error"},
        {"no contents", file(page(""), stream(square)), nullptr},
        {"empty contents", file(page("/Contents 6 0 R"), stream("")), nullptr},
    };
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? ", fast" : ""));
            PGUser::options.pdfFastScroll = fast;
            captureStderr();
            ASSERT_TRUE(open("damaged.pdf", c.bytes));
            EXPECT_EQ("", PGPDFProbe::errorBanner(view));
            view->setCurrentPage(2);
            nextFrame();
            Frame f = draw(view);
            capturedStderr();
            std::string banner = PGPDFProbe::errorBanner(view);
            if (c.says) {
                EXPECT_EQ(0u, banner.find(std::string("Error in page 2: ") + c.says)) << banner;
                EXPECT_NE(kWhite, f.at(100, 128)) << "the banner is drawn across the middle";
            } else {
                EXPECT_EQ("", banner);
                EXPECT_EQ(kWhite, f.at(100, 128));
            }
            view->release();
            view = nullptr;
        }
    }
    PGUser::options.pdfFastScroll = false;
}

// The page image outlives the view; a document whose first page fails must not show the last
// picture of the document before it.
TEST_F(PDFViewTest, AFirstPageThatFailsShowsNoPictureOfTheDocumentBefore) {
    // The page is exactly as large as the screen, so anything left of it would show red at
    // whichever point is checked.
    ASSERT_TRUE(open("red.pdf", singlePage(480, 272, "1 0 0 rg 0 0 480 272 re f")));
    EXPECT_EQ(kRed, draw(view).at(10, 10));
    view->release();
    captureStderr();
    // A Count of 1 with no Kids gets past the check for a document without pages, so the file
    // opens and its first page is what fails.
    ASSERT_TRUE(open("nofirstpage.pdf", pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                        "<< /Type /Pages /Kids [] /Count 1 >>"},
                                                       "/Root 1 0 R")));
    std::string said = capturedStderr();
    ASSERT_TRUE(PGPDFProbe::pageError(view)) << said;
    Frame f = draw(view);
    EXPECT_EQ(kBackground, f.at(10, 10));
    EXPECT_EQ(kBackground, f.at(470, 260));
}

TEST_F(PDFViewTest, DrawingAFrameTakesNothingFromTheHeap) {
    std::string bytes = pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"},
        "/Root 1 0 R");
    ASSERT_TRUE(open("frames.pdf", bytes));
    // Only renderContent() lies between the two readings. The display list is started before and
    // shown after, so their own allocations are not counted.
    auto allocationsForOneFrame = [this]() {
        FZScreen::startDirectList();
        long before = heapAllocations();
        view->renderContent();
        long taken = heapAllocations() - before;
        FZScreen::endAndDisplayList();
        FZScreen::swapBuffers();
        return taken;
    };
    // The first frame may set up things that are kept for later ones, so its count is ignored and
    // the second frame must take nothing.
    allocationsForOneFrame();
    EXPECT_EQ(0, allocationsForOneFrame());
    // The second page is missing: the frame carries the error banner.
    view->setCurrentPage(2);
    captureStderr();
    nextFrame();
    capturedStderr();
    ASSERT_TRUE(PGPDFProbe::pageError(view));
    // The error banner is drawn for the first time here, so it gets a warming frame of its own
    // before the one that counts.
    allocationsForOneFrame();
    EXPECT_EQ(0, allocationsForOneFrame());
}

// Every allocation MuPDF makes may fail: each point of failure ends in a picture, a page error
// or, where the engine had no memory to go on with, the view given up (std::bad_alloc), never a
// crash, and leaves nothing behind.
TEST_F(PDFViewTest, RunningOutOfMemoryAnywhereIsSurvived) {
    for (bool fast : {false, true}) {
        PGUser::options.pdfFastScroll = fast;
        std::string path = writeFixture("memory.pdf", pdfWithPages({{300, 200, kRedSquare, ""}}, "/Title (T)"));
        int opened = 0, givenUp = 0;
        for (long allowance = 0;; ++allowance) {
            pgpool_fail_after(allowance);
            captureStderr();
            PGPDF* v = nullptr;
            bool gaveUp = false;
            try {
                v = PGPDF::create(path);
            } catch (const std::bad_alloc&) {
                gaveUp = true;
            }
            if (v) {
                ++opened;
                gaveUp = !asTheFrameDoes(v, [v] {
                    v->setZoomLevel(8);
                    v->updateContent();
                    v->screenRight();
                    v->setCurrentPage(1);
                    int stride;
                    drawnFrame(v, stride);
                });
            }
            capturedStderr();
            bool refused = pgpool_fail_after(-1) == 0;
            EXPECT_TRUE(refused || !gaveUp) << allowance << ": given up with nothing refused";
            givenUp += gaveUp;
            if (v) v->release();
            ASSERT_TRUE(alloc_allocs.empty()) << allowance;
            if (!refused) break;
            ASSERT_LT(allowance, 100000);
        }
        EXPECT_GT(opened, 0);
        EXPECT_GT(givenUp, 0);
    }
}

#ifdef PAGREL_WITH_FACTORY
// The view base's frame gives a view up when its memory runs out: from then on it asks for the
// error screen, and stores no last view, so that the one stored before stays. An open that runs
// out has the error screen say so.
TEST_F(PDFViewTest, AViewThatRunsOutOfMemoryAsksForTheErrorScreenAndKeepsTheLastViewBefore) {
    std::string path = writeFixture("given-up.pdf", pdfWithPages({{300, 200, kRedSquare, ""},
                                                                  {300, 200, kRedSquare, ""},
                                                                  {300, 200, kRedSquare, ""}}));
    captureStderr();
    PGDocument* doc = PGDocumentFactory::create(path);
    ASSERT_TRUE(doc);
    doc->setCurrentPage(2);
    EXPECT_EQ(PG_CMD_REDRAW, doc->update(0));
    doc->release();
    PGBookmark last;
    ASSERT_TRUE(PGBookmarksManager::getLastView(path, last));
    ASSERT_EQ(2, last.viewData["page"]);

    doc = PGDocumentFactory::create(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(2, doc->getCurrentPage());
    doc->setCurrentPage(3);
    pgpool_fail_after(0);
    EXPECT_EQ(PG_CMD_OUT_OF_MEMORY, doc->update(0));
    pgpool_fail_after(-1);
    EXPECT_TRUE(doc->givenUp());
    EXPECT_EQ(PG_CMD_OUT_OF_MEMORY, doc->update(0)) << "and so on every frame";
    doc->release();
    EXPECT_TRUE(alloc_allocs.empty());
    ASSERT_TRUE(PGBookmarksManager::getLastView(path, last));
    EXPECT_EQ(2, last.viewData["page"]) << "the page memory ran out on is not where the file opens again";

    // Wherever the engine's memory runs out during the open (and the way back to the last view),
    // the error screen says so; with enough the file opens at its last view.
    for (long allowance = 0;; ++allowance) {
        pgpool_fail_after(allowance);
        doc = PGDocumentFactory::create(path);
        bool refused = pgpool_fail_after(-1) == 0;
        if (!doc) {
            ASSERT_TRUE(refused) << allowance;
            ASSERT_STREQ("Error: not enough memory", PGDocumentFactory::openFailure()) << allowance;
            ASSERT_TRUE(alloc_allocs.empty()) << allowance;
            continue;
        }
        if (!refused) {
            EXPECT_EQ(2, doc->getCurrentPage());
            doc->release();
            break;
        }
        doc->release();
        ASSERT_LT(allowance, 100000);
    }
    ASSERT_TRUE(PGBookmarksManager::getLastView(path, last));
    EXPECT_EQ(2, last.viewData["page"]);
    capturedStderr();
}
#endif

}  // namespace
