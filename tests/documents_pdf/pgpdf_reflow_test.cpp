// Reflow: a PDF page's text laid out to the screen as a text document is, moving through it and
// across pages, its place in the view data, and pages that have no text or break.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "outputcapture.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

const std::string kFont = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

class PDFReflowTest : public PDFViewTest {};

// Lines of text at (x, y) from the bottom, 12 points, one Tj each.
std::string lines(float x, float y, const std::vector<std::string>& text) {
    std::string s = "BT /F1 12 Tf 14 TL " + std::to_string(x) + " " + std::to_string(y) + " Td";
    for (const std::string& t : text) s += " (" + t + ") Tj T*";
    return s + " ET ";
}

FixturePage textPage(const std::string& content) {
    return {612, 792, content, kFont};
}

TEST_F(PDFReflowTest, TwoColumnsComeOutAsTwoRunsOfParagraphsInOrder) {
    std::string left = lines(50, 700, {"Left one begins", "and goes on."}) + lines(50, 600, {"Left two."});
    std::string right = lines(330, 700, {"Right one begins", "and ends."}) + lines(330, 600, {"Right two."});
    ASSERT_TRUE(open("columns.pdf", pdfWithPages({textPage(left + right)})));
    EXPECT_EQ(2, view->setReflow(true));
    EXPECT_TRUE(view->isReflowing());
    EXPECT_EQ("Left one begins and goes on.|Left two.|Right one begins and ends.|Right two.",
              PGPDFProbe::reflowText(view));
    Frame f = draw(view);
    snapshot("pdf-reflow");
    int lit = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 480; ++x) lit += f.at(x, y) != (f.at(470, 200));
    EXPECT_GT(lit, 200) << "text drawn at the top in the text colours";
}

TEST_F(PDFReflowTest, AHyphenatedLineEndIsJoinedBeforeALowerCaseLetterOnly) {
    ASSERT_TRUE(open("hyphen.pdf", pdfWithPages({textPage(lines(50, 700, {"An infor-", "mation and a well-", "Known name."}))})));
    view->setReflow(true);
    EXPECT_EQ("An information and a well- Known name.", PGPDFProbe::reflowText(view));
}

TEST_F(PDFReflowTest, PagesWithoutTextSayTheyHaveNone) {
    const std::string image = "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff EI Q";
    ASSERT_TRUE(open("notext.pdf", pdfWithPages({{612, 792, image, ""}, {612, 792, "", ""}})));
    view->setReflow(true);
    EXPECT_EQ("No text on this page", PGPDFProbe::reflowText(view));
    view->setCurrentPage(2);
    nextFrame();
    EXPECT_EQ("No text on this page", PGPDFProbe::reflowText(view));
    EXPECT_FALSE(PGPDFProbe::pageError(view));
}

TEST_F(PDFReflowTest, ABrokenPageLeavesTheViewUsable) {
    // Page 2's content breaks off in the middle; page 3 is counted but missing.
    std::string broken = lines(50, 700, {"Before the break."}) + "BT /F1 12 Tf (unclosed <<< 1 2 re [ /Foo";
    std::string bytes = pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + kFont + " >>",
         "<< /Length " + std::to_string(lines(50, 700, {"Fine."}).size()) + " >>\nstream\n" + lines(50, 700, {"Fine."}) +
             "\nendstream",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R " + kFont + " >>",
         "<< /Length " + std::to_string(broken.size()) + " >>\nstream\n" + broken + "\nendstream"},
        "/Root 1 0 R");
    ASSERT_TRUE(open("brokenreflow.pdf", bytes));
    view->setReflow(true);
    captureStderr();
    view->setCurrentPage(2);
    nextFrame();
    EXPECT_EQ("Before the break.", PGPDFProbe::reflowText(view).substr(0, 17));
    view->setCurrentPage(3);
    nextFrame();
    capturedStderr();
    EXPECT_TRUE(PGPDFProbe::pageError(view));
    EXPECT_EQ("No text on this page", PGPDFProbe::reflowText(view));
    draw(view);
    EXPECT_EQ(2, view->screenDown());
    EXPECT_EQ(2, view->setCurrentPage(1));
    nextFrame();
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    EXPECT_EQ("Fine.", PGPDFProbe::reflowText(view));
}

// Three pages of 150 lines each, closely set, so that each page is one paragraph of several
// screens.
std::string threePagesOfLines() {
    std::vector<FixturePage> pages;
    const char* words[] = {"Alpha", "Beta", "Gamma"};
    for (const char* w : words) {
        std::string content;
        std::vector<std::string> text;
        for (int i = 0; i < 150; ++i) text.push_back(w + std::string(" ") + std::to_string(i) + " of the page.");
        content = lines(50, 780, text);
        pages.push_back(textPage(content));
    }
    return pdfWithPages(pages);
}

TEST_F(PDFReflowTest, ScreenDownAtTheEndOfAPagesTextGoesOnToTheNextPagesFirstLine) {
    ASSERT_TRUE(open("flow.pdf", threePagesOfLines()));
    view->setReflow(true);
    ASSERT_EQ("Alpha 0", PGPDFProbe::reflowText(view).substr(0, 7));
    int screens = 0;
    while (view->getCurrentPage() == 1 && screens < 100) {
        view->screenDown();
        nextFrame();
        ++screens;
    }
    EXPECT_GT(screens, 2);
    EXPECT_EQ(2, view->getCurrentPage());
    EXPECT_EQ(0, PGPDFProbe::reflow(view)->getPosition());
    EXPECT_EQ("Beta 0", PGPDFProbe::reflowText(view).substr(0, 6));
    // Screen up at the start goes back to the end of the page before.
    view->screenUp();
    nextFrame();
    EXPECT_EQ(1, view->getCurrentPage());
    EXPECT_GT(PGPDFProbe::reflow(view)->getPosition(), 0);
    // Paging by PDF pages opens each at the start of its text.
    EXPECT_EQ(2, view->setCurrentPage(3));
    nextFrame();
    EXPECT_EQ(0, PGPDFProbe::reflow(view)->getPosition());
    EXPECT_EQ("Gamma 0", PGPDFProbe::reflowText(view).substr(0, 7));
}

TEST_F(PDFReflowTest, TheModeAndThePlaceAreInTheViewData) {
    ASSERT_TRUE(open("kept.pdf", threePagesOfLines()));
    view->setReflow(true);
    view->setCurrentPage(2);
    nextFrame();
    view->screenDown();
    int place = PGPDFProbe::reflow(view)->getPosition();
    ASSERT_GT(place, 0);
    std::map<std::string, int> position;
    view->getBookmarkPosition(position);
    EXPECT_EQ(1, position["reflow"]);
    EXPECT_EQ(place, position["reflowPosition"]);
    view->release();

    ASSERT_TRUE(open("kept.pdf", threePagesOfLines()));
    EXPECT_EQ(2, view->setBookmarkPosition(position));
    nextFrame();
    ASSERT_TRUE(view->isReflowing());
    EXPECT_EQ(2, view->getCurrentPage());
    EXPECT_EQ(place, PGPDFProbe::reflow(view)->getPosition());

    // A view without the keys is a page view, also on the page already shown.
    std::map<std::string, int> old = {{"page", 2}, {"zoom", 4}, {"rotation", 0}, {"panX", 0}, {"panY", 0}};
    view->setBookmarkPosition(old);
    nextFrame();
    EXPECT_FALSE(view->isReflowing());
    EXPECT_EQ(0u, old.count("reflow"));
    position.clear();
    view->getBookmarkPosition(position);
    EXPECT_EQ(0, position["reflow"]);
    EXPECT_EQ(0u, position.count("reflowPosition"));
}

TEST_F(PDFReflowTest, ZoomStepsTheTextSizeAndKeepsTheTopLine) {
    ASSERT_TRUE(open("zoomflow.pdf", threePagesOfLines()));
    view->setReflow(true);
    view->screenDown();
    int place = PGPDFProbe::reflow(view)->getPosition();
    int size = PGUser::options.txtSize;
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    EXPECT_EQ(3u, levels.size());
    EXPECT_EQ(1, view->getCurrentZoomLevel());
    // The top line is the one that holds the unit that was on top.
    auto holdsPlace = [&]() {
        int top = PGPDFProbe::reflow(view)->getPosition();
        return top <= place && top > place - 60;
    };
    EXPECT_EQ(2, view->setZoomLevel(2));
    int larger = PGUser::options.txtSize;
    EXPECT_GT(larger, size);
    EXPECT_TRUE(holdsPlace()) << PGPDFProbe::reflow(view)->getPosition();
    EXPECT_EQ(0, nextFrame()) << "the text views already have the new size";
    EXPECT_EQ(2, view->setZoomLevel(0));
    EXPECT_LT(PGUser::options.txtSize, larger);
    EXPECT_TRUE(holdsPlace()) << PGPDFProbe::reflow(view)->getPosition();
    EXPECT_EQ(0, view->setZoomToFitWidth()) << "no page to fit in reflow";
}

TEST_F(PDFReflowTest, LeavingReflowShowsThePageAgain) {
    for (bool fast : {false, true}) {
        PGUser::options.pdfFastScroll = fast;
        ASSERT_TRUE(open("back.pdf", singlePage(300, 200, kRedSquare)));
        EXPECT_EQ(kRed, draw(view).at(150, 176));
        view->setReflow(true);
        EXPECT_NE(kRed, draw(view).at(150, 176));
        EXPECT_EQ(2, view->setReflow(false));
        nextFrame();
        EXPECT_EQ(kRed, draw(view).at(150, 176)) << fast;
        view->release();
        view = nullptr;
    }
}

TEST_F(PDFReflowTest, HugeTextIsCappedAndLaidOut) {
    std::string word(50000, 'w');
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "(" + std::string(49, 'a' + i % 26) + " ) Tj ";
    ASSERT_TRUE(open("huge.pdf", pdfWithPages({textPage("BT /F1 1 Tf 10 700 Td (" + word + ") Tj ET"),
                                               textPage("BT /F1 1 Tf 10 700 Td " + many + " ET")})));
    view->setReflow(true);
    EXPECT_EQ(50000u, PGPDFProbe::reflowText(view).size());
    draw(view);
    for (int i = 0; i < 5; ++i) view->screenDown();
    view->setCurrentPage(2);
    nextFrame();
    EXPECT_EQ(100000u, PGPDFProbe::reflowText(view).size());
    draw(view);
}

}  // namespace
