// The PDF view's links: those of the screen gathered in reading order, where each leads, a web
// address told as it is, a link that leads nowhere, and a followed link's page and height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfviewtest.h"
#include "pgcommands.h"
#include "pgpdfprobe.h"

namespace {

class PDFLinksTest : public PDFViewTest {};

// Five A4 pages; the first has links, listed out of reading order: on its top row one to page 3
// at 500 pt from the bottom (right) and one to page 2 (left, a row's few points lower); a web
// address below them; a link into another file; and, near the page's bottom,
// one to page 4 that the opening screen does not show.
std::string linkedPdf() {
    std::vector<FixturePage> pages(5, FixturePage{595, 842, "0 0 1 rg 20 20 10 10 re f", ""});
    const int first = firstObjectAfter(pages);
    auto ref = [](int object) { return std::to_string(object) + " 0 R"; };
    // Page n (from 1) is object 3 + 2 (n - 1).
    auto page = [&](int n) { return ref(3 + 2 * (n - 1)); };
    std::vector<std::string> annots = {
        "<< /Type /Annot /Subtype /Link /Rect [72 700 250 720] /A << /S /URI /URI (https://example.org/pagrel?a=1) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 780 400 800] /Dest [" + page(3) + " /XYZ 0 500 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 100 250 120] /Dest [" + page(4) + " /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 650 250 670] /A << /S /GoToR /F (other.pdf) /D [0 /Fit] >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 782 200 798] /Dest [" + page(2) + " /Fit] >>",
    };
    std::string list;
    for (size_t i = 0; i < annots.size(); ++i) list += ref(first + int(i)) + " ";
    pages[0].extra = "/Annots [" + list + "]";
    return pdfWithPages(pages, "", annots);
}

TEST_F(PDFLinksTest, TheScreensLinksComeInReadingOrderEachWithWhereItLeads) {
    ASSERT_TRUE(open("links.pdf", linkedPdf()));
    nextFrame();
    ASSERT_TRUE(view->hasLinks());
    // The link near the page's bottom is off the screen.
    ASSERT_EQ(view->gatherLinks(), 4);
    struct Expected {
        PGDocument::LinkAction::Kind kind;
        const char* text;
    };
    const Expected expected[] = {
        {PGDocument::LinkAction::kJump, ""},
        {PGDocument::LinkAction::kJump, ""},
        {PGDocument::LinkAction::kAddress, "https://example.org/pagrel?a=1"},
        // Another file is out of the document as a web page is: its name is told.
        {PGDocument::LinkAction::kAddress, "other.pdf"},
    };
    for (int i = 0; i < 4; ++i) {
        PGDocument::LinkAction action;
        view->describeLink(i, action);
        EXPECT_EQ(action.kind, expected[i].kind) << "link " << i;
        if (*expected[i].text)
            EXPECT_NE(action.text.find(expected[i].text), std::string::npos) << "link " << i << ": " << action.text;
        else
            EXPECT_EQ(action.text, "") << "link " << i;
    }

    // The first goes to page 2, whose top shows.
    EXPECT_NE(view->goToLink(0), PG_CMD_NONE);
    nextFrame();
    EXPECT_EQ(view->getCurrentPage(), 2);
    EXPECT_EQ(PGPDFProbe::panY(view), 0);

    // Back on the first page the second goes to page 3 with the height it names at the top.
    view->setCurrentPage(1);
    nextFrame();
    ASSERT_EQ(view->gatherLinks(), 4);
    view->goToLink(1);
    nextFrame();
    EXPECT_EQ(view->getCurrentPage(), 3);
    EXPECT_NEAR(PGPDFProbe::panY(view), 842 - 500, 2);
    view->forgetLinks();
}

TEST_F(PDFLinksTest, OnlyTheLinksOfThePartOnTheScreenAreGathered) {
    ASSERT_TRUE(open("links.pdf", linkedPdf()));
    nextFrame();
    // Panned to the page's bottom: only the link to page 4 shows.
    for (int i = 0; i < 3; ++i) view->screenDown();
    nextFrame();
    ASSERT_GE(PGPDFProbe::panY(view), 842 - 272 - 2);
    ASSERT_EQ(view->gatherLinks(), 1);
    view->goToLink(0);
    nextFrame();
    EXPECT_EQ(view->getCurrentPage(), 4);
    view->forgetLinks();
    // A page without links has none to gather.
    EXPECT_EQ(view->gatherLinks(), 0);
}

}  // namespace
