// Reading a PDF on the screen: the zoom it opens at, fits kept from page to page, zoom steps from
// a fit, reading on across page ends, and colours chosen in the menu shown when it closes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

const unsigned kBlack = 0x000000;

class PDFReadingTest : public PDFViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PDFViewTest::SetUp();
        PGUser::options.pdfFastScroll = GetParam();
    }
    void TearDown() override {
        PDFViewTest::TearDown();
        PGUser::options.pdfFastScroll = false;
        PGUser::options.pdfInvertColors = false;
    }
    int zoomIn() { return view->setZoomLevel(view->getCurrentZoomLevel() + 1); }
    int zoomOut() { return view->setZoomLevel(view->getCurrentZoomLevel() - 1); }
};

// A letter page with a text column of inch margins, drawn black.
std::string letter() {
    return singlePage(612, 792, "0 0 0 rg 72 72 468 648 re f");
}

TEST_P(PDFReadingTest, ADocumentOpensAtTheOpeningZoomUnlessItHasALastView) {
    struct Case {
        int opening;
        float zoom;
        int blackFrom;  // the first column drawn black on the middle row
    } cases[] = {
        {PGUser::kOpenFitTextWidth, 480.0f / 468, 0},
        {PGUser::kOpenFitWidth, 480.0f / 612, int(72 * 480.0f / 612) + 1},
        {PGUser::kOpenFitHeight, 272.0f / 792, int((480 - 612 * 272.0f / 792) / 2 + 72 * 272.0f / 792) + 1},
        {PGUser::kOpenActualSize, 1.0f, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        PGUser::options.pdfOpeningZoom = c.opening;
        ASSERT_TRUE(open("letter.pdf", letter()));
        EXPECT_FLOAT_EQ(c.zoom, PGPDFProbe::zoom(view));
        Frame f = draw(view);
        int first = 0;
        while (first < 480 && f.at(first, 136) != kBlack) ++first;
        EXPECT_NEAR(c.blackFrom, first, 1);
        // The last view stored for the file is what the factory restores, at its own zoom.
        std::map<std::string, int> last = {{"page", 1}, {"zoom", 7}, {"panX", 0}, {"panY", 0}, {"rotation", 0}};
        view->setBookmarkPosition(last);
        nextFrame();
        EXPECT_FLOAT_EQ(1.3f, PGPDFProbe::zoom(view));
        view->release();
        view = nullptr;
    }
}

// Pages of three sizes, each with a blue border all round.
std::string mixedSizes() {
    std::vector<FixturePage> pages;
    for (float w : {600.0f, 300.0f, 1200.0f}) {
        float h = w == 1200 ? 400 : w * 4 / 3;
        std::string frame = "0 0 1 rg 0 0 " + std::to_string(w) + " 10 re f 0 0 10 " + std::to_string(h) + " re f";
        pages.push_back({w, h, frame, ""});
    }
    return pdfWithPages(pages);
}

TEST_P(PDFReadingTest, FitWidthAndFitHeightAreKeptOnEveryPageAndInTheViewData) {
    struct Case {
        bool width;
        float zooms[3];
    } cases[] = {{true, {0.8f, 1.6f, 0.4f}}, {false, {0.34f, 0.68f, 0.68f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width ? "width" : "height");
        ASSERT_TRUE(open("mixed.pdf", mixedSizes()));
        EXPECT_EQ(2, c.width ? view->setZoomToFitWidth() : view->setZoomToFitHeight());
        nextFrame();
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            view->setCurrentPage(page);
            nextFrame();
            EXPECT_FLOAT_EQ(c.zooms[page - 1], PGPDFProbe::zoom(view));
            Frame f = draw(view);
            if (c.width) {
                EXPECT_EQ(480, f.pageWidthOnRow(136));
            } else {
                EXPECT_EQ(272, f.pageHeightOnColumn(240));
            }
        }
        // Stored and restored, the mode goes on fitting each page.
        std::map<std::string, int> position;
        view->getBookmarkPosition(position);
        EXPECT_EQ(c.width ? 1 : 2, position["fit"]);
        view->release();
        ASSERT_TRUE(open("mixed.pdf", mixedSizes()));
        view->setBookmarkPosition(position);
        nextFrame();
        EXPECT_EQ(3, view->getCurrentPage());
        EXPECT_FLOAT_EQ(c.zooms[2], PGPDFProbe::zoom(view));
        view->setCurrentPage(2);
        nextFrame();
        EXPECT_FLOAT_EQ(c.zooms[1], PGPDFProbe::zoom(view));
        // A zoom step ends the mode.
        zoomIn();
        nextFrame();
        float stepped = PGPDFProbe::zoom(view);
        view->setCurrentPage(1);
        nextFrame();
        EXPECT_FLOAT_EQ(stepped, PGPDFProbe::zoom(view));
        position.clear();
        view->getBookmarkPosition(position);
        EXPECT_EQ(0u, position.count("fit"));
        view->release();
        view = nullptr;
    }
}

// From a fit, a step goes to the table's next level beyond the fitted zoom in the direction
// asked, and nowhere when the table has none there.
TEST_P(PDFReadingTest, AZoomStepFromAFitGoesToTheNextLevelBeyondIt) {
    const bool fast = GetParam();
    struct Case {
        float width;  // of the page, fitted to the screen's width
        bool in;
        float zoom;   // after the step; 0 for no step
    } cases[] = {
        {612, false, 0.75f},         // 0.784
        {612, true, 0.9f},           //
        {9600, false, 0},            // 0.05: a picture fitted far below the table
        {9600, true, 0.25f},         //
        {400, false, 1.1f},          // 1.2, a level of the table itself
        {400, true, 1.3f},           //
        {20, true, 0},               // 24, above the table's top (in fast mode, its 2.0)
        {20, false, fast ? 2.0f : 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.in ? " in" : " out"));
        ASSERT_TRUE(open("fit.pdf", singlePage(c.width, c.width / 2, "")));
        EXPECT_EQ(2, view->setZoomToFitWidth());
        nextFrame();
        float fitted = PGPDFProbe::zoom(view);
        EXPECT_FLOAT_EQ(480 / c.width, fitted);
        // A frame without a zoom key asks for the level shown: nothing happens.
        EXPECT_EQ(0, view->setZoomLevel(view->getCurrentZoomLevel()));
        EXPECT_EQ(c.zoom ? 2 : 0, c.in ? zoomIn() : zoomOut());
        nextFrame();
        EXPECT_FLOAT_EQ(c.zoom ? c.zoom : fitted, PGPDFProbe::zoom(view));
        view->release();
        view = nullptr;
    }
}

// Four pages 600x800 at 100 %: each page is three screens down and one short one.
std::string fourTallPages() {
    std::vector<FixturePage> pages;
    for (int p = 0; p < 4; ++p) pages.push_back({600, 800, "0 0 1 rg 0 0 600 10 re f 1 0 0 rg 0 790 600 10 re f", ""});
    return pdfWithPages(pages);
}

TEST_P(PDFReadingTest, ContinuousReadingGoesOnAcrossPageEndsBothWays) {
    PGUser::options.pdfContinuous = true;
    ASSERT_TRUE(open("tall.pdf", fourTallPages()));
    PGPDFProbe::setPan(view, 60, 0);
    // Down: 250, 500, 527 (the bottom), then the top of the next page, the pan across kept.
    std::vector<int> pans;
    while (view->getCurrentPage() < 4 || PGPDFProbe::panY(view) < 527) {
        ASSERT_EQ(2, view->screenDown());
        nextFrame();
        pans.push_back(view->getCurrentPage() * 1000 + PGPDFProbe::panY(view));
        ASSERT_EQ(60, PGPDFProbe::panX(view));
        ASSERT_LT(pans.size(), 20u);
    }
    EXPECT_EQ((std::vector<int>{1250, 1500, 1527, 2000, 2250, 2500, 2527, 3000, 3250, 3500, 3527, 4000, 4250, 4500,
                                4527}),
              pans);
    EXPECT_EQ(kBlue, draw(view).at(240, 271)) << "the bottom of the last page";
    EXPECT_EQ(0, view->screenDown()) << "the end of the document";
    // Up: to the bottom of the page before, over three page ends.
    pans.clear();
    while (view->getCurrentPage() > 1 || PGPDFProbe::panY(view) > 0) {
        ASSERT_EQ(2, view->screenUp());
        nextFrame();
        pans.push_back(view->getCurrentPage() * 1000 + PGPDFProbe::panY(view));
        ASSERT_LT(pans.size(), 20u);
    }
    EXPECT_EQ((std::vector<int>{4277, 4027, 4000, 3527, 3277, 3027, 3000, 2527, 2277, 2027, 2000, 1527, 1277, 1027,
                                1000}),
              pans);
    EXPECT_EQ(kRed, draw(view).at(240, 0)) << "the top of the first page";
    EXPECT_EQ(0, view->screenUp()) << "the start of the document";

    // Off, as in a user.xml from before the option: screen moves stay on their page.
    PGUser::options.pdfContinuous = false;
    view->setCurrentPage(2);
    nextFrame();
    PGPDFProbe::setPan(view, 60, 527);
    EXPECT_EQ(0, view->screenDown());
    EXPECT_EQ(2, view->getCurrentPage());
}

TEST_P(PDFReadingTest, InvertedColoursShowAsSoonAsTheMenuCloses) {
    ASSERT_TRUE(open("invert.pdf", singlePage(300, 200, kRedSquare)));
    EXPECT_EQ(kRed, draw(view).at(150, 176));
    EXPECT_EQ(0, nextFrame());
    PGUser::options.pdfInvertColors = true;
    EXPECT_EQ(2, nextFrame());
    if (GetParam()) nextFrame();
    EXPECT_EQ(0xffff00u, draw(view).at(150, 176)) << "red turned cyan";
    EXPECT_EQ(0x000000u, draw(view).at(100, 100)) << "white turned black";
    EXPECT_EQ(0, nextFrame());
    PGUser::options.pdfInvertColors = false;
    EXPECT_EQ(2, nextFrame());
    if (GetParam()) nextFrame();
    EXPECT_EQ(kRed, draw(view).at(150, 176));
}

INSTANTIATE_TEST_SUITE_P(BothModes, PDFReadingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "normal"; });

}  // namespace
