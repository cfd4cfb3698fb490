// Fit text width: each page's content box fills the screen's width, the view panned to its left
// and top, until another zoom is picked.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

const unsigned kBlack = 0x000000;

class FitTextWidthTest : public PDFViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PDFViewTest::SetUp();
        PGUser::options.pdfFastScroll = GetParam();
    }
};

// Page 1: a blue block 240 wide at x 180, rows 100..500 from the top; page 2: a red one 400 wide
// at x 100, rows 300..600; page 3 draws nothing.
std::string threeBoxes() {
    return pdfWithPages({{600, 800, "0 0 1 rg 180 300 240 400 re f", ""},
                         {600, 800, "1 0 0 rg 100 200 400 300 re f", ""},
                         {600, 800, "", ""}});
}

TEST_P(FitTextWidthTest, ALetterPageWithInchMarginsShowsItsTextAThirdLarger) {
    ASSERT_TRUE(open("letter.pdf", singlePage(612, 792, "0 0 0 rg 72 72 468 648 re f")));
    EXPECT_EQ(2, view->setZoomToFitWidth());
    nextFrame();
    float fitWidth = PGPDFProbe::zoom(view);
    EXPECT_EQ(2, view->setZoomToFitTextWidth());
    nextFrame();
    EXPECT_NEAR(612.0f / 468.0f, PGPDFProbe::zoom(view) / fitWidth, 0.001f);
    // The block's left edge is on the screen's first column, its right edge on the last.
    Frame f = draw(view);
    snapshot(GetParam() ? "pdf-fit-text-fast" : "pdf-fit-text");
    EXPECT_EQ(kBlack, f.at(1, 1));
    EXPECT_EQ(kBlack, f.at(478, 1));
    EXPECT_EQ(kBlack, f.at(240, 271));
    EXPECT_EQ(73, PGPDFProbe::panX(view));
    EXPECT_EQ(73, PGPDFProbe::panY(view));
}

TEST_P(FitTextWidthTest, EachPageTurnedToIsFittedToItsOwnBoxUntilAnotherZoomIsPicked) {
    ASSERT_TRUE(open("boxes.pdf", threeBoxes()));
    EXPECT_EQ(2, view->setZoomToFitTextWidth());
    nextFrame();
    EXPECT_FLOAT_EQ(2.0f, PGPDFProbe::zoom(view));
    EXPECT_EQ(360, PGPDFProbe::panX(view));
    EXPECT_EQ(200, PGPDFProbe::panY(view));
    Frame f = draw(view);
    EXPECT_EQ(kBlue, f.at(0, 0));
    EXPECT_EQ(kBlue, f.at(479, 271));

    EXPECT_EQ(2, view->setCurrentPage(2));
    EXPECT_EQ(2, nextFrame());
    EXPECT_FLOAT_EQ(1.2f, PGPDFProbe::zoom(view));
    EXPECT_EQ(120, PGPDFProbe::panX(view));
    EXPECT_EQ(360, PGPDFProbe::panY(view));
    f = draw(view);
    EXPECT_EQ(kRed, f.at(0, 0));
    EXPECT_EQ(kRed, f.at(479, 0));
    EXPECT_EQ(kRed, f.at(240, 271));

    // A page that draws nothing fits like "Fit width", from its top.
    EXPECT_EQ(2, view->setCurrentPage(3));
    EXPECT_EQ(2, nextFrame());
    EXPECT_FLOAT_EQ(0.8f, PGPDFProbe::zoom(view));
    EXPECT_EQ(0, PGPDFProbe::panX(view));
    EXPECT_EQ(0, PGPDFProbe::panY(view));

    // A zoom step ends the mode: the next page keeps the level stepped to, the one above 0.8.
    EXPECT_EQ(2, view->setZoomLevel(view->getCurrentZoomLevel() + 1));
    nextFrame();
    EXPECT_EQ(2, view->setCurrentPage(1));
    nextFrame();
    EXPECT_FLOAT_EQ(0.9f, PGPDFProbe::zoom(view));
    std::map<std::string, int> position;
    view->getBookmarkPosition(position);
    EXPECT_EQ(0, position["fitTextWidth"]);
}

TEST_P(FitTextWidthTest, ATurnedPageIsFittedByTheWidthItHasOnScreen) {
    ASSERT_TRUE(open("turned.pdf", threeBoxes()));
    EXPECT_EQ(2, view->setZoomToFitTextWidth());
    nextFrame();
    // Turned a quarter, the blue block is 400 wide on screen.
    EXPECT_EQ(2, view->setRotation(1));
    nextFrame();
    EXPECT_FLOAT_EQ(1.2f, PGPDFProbe::zoom(view));
    Frame f = draw(view);
    EXPECT_EQ(kBlue, f.at(0, 0));
    EXPECT_EQ(kBlue, f.at(479, 271));
}

// The mode is part of the view data: a view stored in it comes back in it, at its stored pan.
TEST_P(FitTextWidthTest, TheModeSurvivesClosingAndReopening) {
    ASSERT_TRUE(open("kept.pdf", threeBoxes()));
    EXPECT_EQ(2, view->setZoomToFitTextWidth());
    nextFrame();
    view->setCurrentPage(2);
    nextFrame();
    EXPECT_EQ(2, view->screenDown());
    std::map<std::string, int> position;
    view->getBookmarkPosition(position);
    EXPECT_EQ(1, position["fitTextWidth"]);
    EXPECT_EQ(610, position["panY"]);
    view->release();

    ASSERT_TRUE(open("kept.pdf", threeBoxes()));
    EXPECT_EQ(2, view->setBookmarkPosition(position));
    EXPECT_EQ(2, nextFrame());
    EXPECT_FLOAT_EQ(1.2f, PGPDFProbe::zoom(view));
    EXPECT_EQ(120, PGPDFProbe::panX(view));
    EXPECT_EQ(610, PGPDFProbe::panY(view));
    EXPECT_EQ(kRed, draw(view).at(0, 0));
    // Still in the mode: the next page is fitted to its own box.
    view->setCurrentPage(1);
    nextFrame();
    EXPECT_FLOAT_EQ(2.0f, PGPDFProbe::zoom(view));

    // A view stored before the mode existed has no such key: off.
    std::map<std::string, int> old = {{"page", 2}, {"zoom", 7}, {"rotation", 0}, {"panX", 0}, {"panY", 0}};
    view->setBookmarkPosition(old);
    nextFrame();
    EXPECT_FLOAT_EQ(1.3f, PGPDFProbe::zoom(view));
    EXPECT_EQ(0u, old.count("fitTextWidth"));
    view->setCurrentPage(1);
    nextFrame();
    EXPECT_FLOAT_EQ(1.3f, PGPDFProbe::zoom(view)) << "level 7 stays";
}

INSTANTIATE_TEST_SUITE_P(BothModes, FitTextWidthTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "normal"; });

}  // namespace
