// Reflow: a PDF page's text laid out to the screen as a text document is, moving through it and
// across pages, its place in the view data, and pages that have no text or break.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <mupdf/fitz.h>

#include "outputcapture.h"
#include "pdfpagetext.h"
#include "pdfviewtest.h"
#include "heapcount.h"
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

TEST_F(PDFReflowTest, AHyphenatedLineEndIsJoinedBeforeALowerCaseLetterAndKeptBeforeACapital) {
    ASSERT_TRUE(open("hyphen.pdf", pdfWithPages({textPage(lines(50, 700, {"An infor-", "mation and a well-", "Known name."}))})));
    view->setReflow(true);
    EXPECT_EQ("An information and a well-Known name.", PGPDFProbe::reflowText(view));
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
    EXPECT_EQ(0, PGPDFProbe::reflow(view)->position());
    EXPECT_EQ("Beta 0", PGPDFProbe::reflowText(view).substr(0, 6));
    // Screen up at the start goes back to the end of the page before.
    view->screenUp();
    nextFrame();
    EXPECT_EQ(1, view->getCurrentPage());
    EXPECT_GT(PGPDFProbe::reflow(view)->position(), 0);
    // Paging by PDF pages opens each at the start of its text.
    EXPECT_EQ(2, view->setCurrentPage(3));
    nextFrame();
    EXPECT_EQ(0, PGPDFProbe::reflow(view)->position());
    EXPECT_EQ("Gamma 0", PGPDFProbe::reflowText(view).substr(0, 7));
}

TEST_F(PDFReflowTest, TheModeAndThePlaceAreInTheViewData) {
    ASSERT_TRUE(open("kept.pdf", threePagesOfLines()));
    view->setReflow(true);
    view->setCurrentPage(2);
    nextFrame();
    view->screenDown();
    int place = PGPDFProbe::reflow(view)->position();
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
    EXPECT_EQ(place, PGPDFProbe::reflow(view)->position());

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
    int place = PGPDFProbe::reflow(view)->position();
    int size = PGUser::options.txtSize;
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    EXPECT_EQ(3u, levels.size());
    EXPECT_EQ(1, view->getCurrentZoomLevel());
    // The top line is the one that holds the unit that was on top.
    auto holdsPlace = [&]() {
        int top = PGPDFProbe::reflow(view)->position();
        return top <= place && top > place - 60;
    };
    EXPECT_EQ(2, view->setZoomLevel(2));
    int larger = PGUser::options.txtSize;
    EXPECT_GT(larger, size);
    EXPECT_TRUE(holdsPlace()) << PGPDFProbe::reflow(view)->position();
    EXPECT_EQ(0, nextFrame()) << "the text views already have the new size";
    EXPECT_EQ(2, view->setZoomLevel(0));
    EXPECT_LT(PGUser::options.txtSize, larger);
    EXPECT_TRUE(holdsPlace()) << PGPDFProbe::reflow(view)->position();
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

// Fitted to its text width, a page is run once more to find the box its contents take: reflow,
// which shows the page's text and not the page, leaves that to the page it ends on.
TEST_F(PDFReflowTest, APageIsRunOnlyForItsTextAndTheFitFollowsWhenReflowEnds) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        PGUser::options.pdfFastScroll = fast;
        // Page 2's box is 400 wide; a drawing it names and lacks raises an error at every run.
        const std::string text = lines(200, 400, {"Reflowed words on the page."});
        ASSERT_TRUE(open("fitflow.pdf", pdfWithPages({{600, 800, "0 0 1 rg 180 300 240 400 re f " + text, kFont},
                                                     {600, 800, "0 0 1 rg 100 200 400 300 re f " + text +
                                                                    "/Missing Do", kFont}})));
        EXPECT_EQ(2, view->setZoomToFitTextWidth());
        nextFrame();
        EXPECT_FLOAT_EQ(2.0f, PGPDFProbe::zoom(view));
        view->setReflow(true);
        nextFrame();
        unsigned errors = PGPDFProbe::engineErrors(view);
        EXPECT_EQ(2, view->setCurrentPage(2));
        nextFrame();
        EXPECT_EQ(errors + 1, PGPDFProbe::engineErrors(view)) << "page 2 ran once, for its text";
        EXPECT_NE(std::string::npos, PGPDFProbe::reflowText(view).find("Reflowed words"));
        EXPECT_EQ(2, view->setReflow(false));
        nextFrame();
        EXPECT_FLOAT_EQ(1.2f, PGPDFProbe::zoom(view)) << "fitted to page 2's box";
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
    // 100,000 characters: the page's first ones up to the bound, then the notice after an empty
    // paragraph.
    const std::string notice = "||The rest of this page's text is not shown";
    const std::string text = PGPDFProbe::reflowText(view);
    EXPECT_EQ(size_t(kMaxPageChars) + notice.size(), text.size());
    EXPECT_EQ(notice, text.substr(text.size() - std::min(text.size(), notice.size())));
    draw(view);
}


// Pages of a few lines each, all on one screen.
std::string shortPages(int count) {
    std::vector<FixturePage> pages;
    for (int p = 0; p < count; ++p)
        pages.push_back(textPage(lines(50, 700, {"Page " + std::to_string(p + 1) + " begins", "and ends."})));
    return pdfWithPages(pages);
}

TEST_F(PDFReflowTest, ScreenDownWithThePagesEndShownGoesOnAtOnceAndScreenUpComesBackToIt) {
    ASSERT_TRUE(open("short.pdf", shortPages(3)));
    view->setReflow(true);
    for (int page = 2; page <= 3; ++page) {
        EXPECT_EQ(2, view->screenDown());
        nextFrame();
        EXPECT_EQ(page, view->getCurrentPage()) << "one press per page of one screen";
        EXPECT_EQ(0, PGPDFProbe::reflow(view)->position());
    }
    for (int page = 2; page >= 1; --page) {
        view->screenUp();
        nextFrame();
        EXPECT_EQ(page, view->getCurrentPage());
        EXPECT_EQ(0, PGPDFProbe::reflow(view)->position()) << "the last screen of a short page is its first";
    }

    // A page of several screens: screen up from the next page shows the last screen of its
    // text, from which one press goes on again; down and up again come back to the same screen.
    view->release();
    view = nullptr;
    ASSERT_TRUE(open("flowback.pdf", threePagesOfLines()));
    view->setReflow(true);
    view->setCurrentPage(2);
    nextFrame();
    view->screenUp();
    nextFrame();
    ASSERT_EQ(1, view->getCurrentPage());
    PGTextPage* reflow = PGPDFProbe::reflow(view);
    int last = reflow->position();
    EXPECT_GT(last, 0);
    EXPECT_TRUE(reflow->showsEnd());
    // The screen is the last one that shows the end: a line higher no longer does.
    reflow->layout().nextLine();
    EXPECT_TRUE(reflow->showsEnd());
    reflow->setPosition(last);
    reflow->layout().prevLine();
    EXPECT_FALSE(reflow->showsEnd());
    reflow->setPosition(last);
    draw(view);
    view->screenDown();
    nextFrame();
    EXPECT_EQ(2, view->getCurrentPage());
    EXPECT_EQ(0, PGPDFProbe::reflow(view)->position());
    view->screenUp();
    nextFrame();
    EXPECT_EQ(1, view->getCurrentPage());
    EXPECT_EQ(last, PGPDFProbe::reflow(view)->position());

    // Paging down from the top: every press moves on, and the press that leaves the page is
    // the first one made with its end on the screen.
    view->setCurrentPage(2);
    nextFrame();
    reflow = PGPDFProbe::reflow(view);
    for (int presses = 0; view->getCurrentPage() == 2 && presses < 100; ++presses) {
        int before = PGPDFProbe::reflow(view)->position();
        bool end = reflow->showsEnd();
        view->screenDown();
        nextFrame();
        if (view->getCurrentPage() == 2) {
            EXPECT_FALSE(end);
            EXPECT_GT(reflow->position(), before) << "no dead press";
        } else {
            EXPECT_TRUE(end);
        }
    }
}

TEST_F(PDFReflowTest, TheTextsRotationIsInTheViewDataBesideThePages) {
    ASSERT_TRUE(open("turned.pdf", threePagesOfLines()));
    view->setReflow(true);
    int size = PGUser::options.txtSize;
    EXPECT_EQ(2, view->setRotation(1));
    view->setCurrentPage(2);
    nextFrame();
    view->screenDown();
    int place = PGPDFProbe::reflow(view)->position();
    std::map<std::string, int> position;
    view->getBookmarkPosition(position);
    EXPECT_EQ(1, position["reflowRotation"]);
    EXPECT_EQ(0, position["rotation"]) << "the page keeps its own";
    view->release();

    ASSERT_TRUE(open("turned.pdf", threePagesOfLines()));
    view->setBookmarkPosition(position);
    nextFrame();
    ASSERT_TRUE(view->isReflowing());
    EXPECT_EQ(1, view->getRotation());
    EXPECT_EQ(272, PGPDFProbe::reflow(view)->layout().size.width - 0) << "laid out for the turned screen";
    EXPECT_EQ(place, PGPDFProbe::reflow(view)->position());

    // Restored while reflowing: the page's zoom and rotation stay the page's, the text size stays.
    std::map<std::string, int> upright = position;
    upright["reflowRotation"] = 0;
    upright["rotation"] = 2;
    upright["zoom"] = 7;
    view->setBookmarkPosition(upright);
    nextFrame();
    EXPECT_EQ(size, PGUser::options.txtSize);
    EXPECT_EQ(0, view->getRotation());
    int top = PGPDFProbe::reflow(view)->position();
    EXPECT_TRUE(top <= place && top > place - 80) << "the line that holds the place, at the upright width";
    view->setReflow(false);
    nextFrame();
    EXPECT_EQ(2, view->getRotation());

    // Wild or absent values: upright.
    for (int wild : {-1, 4, 1 << 30}) {
        position["reflowRotation"] = wild;
        view->setBookmarkPosition(position);
        nextFrame();
        EXPECT_EQ(0, view->getRotation()) << wild;
    }
    position.erase("reflowRotation");
    view->setBookmarkPosition(position);
    nextFrame();
    EXPECT_EQ(0, view->getRotation());
}

// MuPDF's own units for the page's characters, line by line without joins: what reflow must hand on.
std::vector<int> engineCharacters(const std::string& path) {
    std::vector<int> out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    fz_document* doc = fz_open_document(ctx, path.c_str());
    fz_page* page = fz_load_page(ctx, doc, 0);
    fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
    for (fz_stext_block* b = text->first_block; b; b = b->next)
        if (b->type == FZ_STEXT_BLOCK_TEXT)
            for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
                for (fz_stext_char* c = l->first_char; c; c = c->next) out.push_back(c->c);
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return out;
}

std::string streamObject(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST_F(PDFReflowTest, RightToLeftCJKAndGlyphsWithoutUnicodeComeAsTheEngineGivesThem) {
    // F1 maps its codes to Hebrew, Arabic, CJK and a character past the 16-bit plane; F2 is a
    // font of glyph numbers without any map to Unicode.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def /CMapName /Pagrel-UCS def /CMapType 2 def 1 begincodespacerange "
        "<00> <FF> endcodespacerange 6 beginbfchar <41> <05D0> <42> <05D1> <43> <0627> <44> <4E2D> <45> <6587> "
        "<46> <D83DDE00> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string content = "BT /F1 12 Tf 50 700 Td (ABC) Tj ET BT /F1 12 Tf 50 600 Td (DEF) Tj ET "
                                "BT /F2 12 Tf 50 500 Td <000100020003> Tj ET";
    std::string bytes = pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> >>",
         streamObject(content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>", streamObject(cmap),
         "<< /Type /Font /Subtype /Type0 /BaseFont /Pagrel-None /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Pagrel-None /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R >>",
         "<< /Type /FontDescriptor /FontName /Pagrel-None /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
         "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
        "/Root 1 0 R");
    std::string path = writeFixture("scripts.pdf", bytes);
    std::vector<int> engine = engineCharacters(path);
    ASSERT_EQ(9u, engine.size());
    ASSERT_TRUE(open("scripts.pdf", bytes));
    view->setReflow(true);
    LTextLayout& layout = PGPDFProbe::reflow(view)->layout();
    std::vector<int> units(layout.text, layout.text + layout.length);
    // The engine's characters as UTF-16, one paragraph a block (the layout ends each with a 0),
    // a missing Unicode (0) as the missing glyph.
    std::vector<int> expected;
    for (size_t i = 0; i < engine.size(); ++i) {
        if (i == 3 || i == 6) {
            expected.push_back(0);
            expected.push_back('\t');
        }
        int c = engine[i] == 0 ? 0xfffd : engine[i];
        if (c > 0xffff) {
            expected.push_back(0xd800 + ((c - 0x10000) >> 10));
            expected.push_back(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            expected.push_back(c);
        }
    }
    expected.push_back(0);
    EXPECT_EQ(expected, units);
    // Written out, as far as the engine names them: the scripts in their stored order.
    std::vector<int> known(expected.begin(), expected.begin() + 12);
    EXPECT_EQ(std::vector<int>({0x5d0, 0x5d1, 0x627, 0, '\t', 0x4e2d, 0x6587, 0xd83d, 0xde00, 0, '\t', 0xfffd}),
              known);
    for (size_t i = 11; i + 1 < units.size(); ++i) EXPECT_EQ(0xfffd, units[i]) << "a glyph without Unicode";

    // Drawn in the built-in font, which has none of these, and paged through on and back.
    long before = heapAllocations();
    for (int i = 0; i < 20; ++i) {
        draw(view);
        view->screenDown();
        view->screenUp();
        nextFrame();
    }
    EXPECT_LT(heapAllocations() - before, 20 * 64) << "drawing and paging in place";
    EXPECT_EQ(1, view->getCurrentPage());
}

}  // namespace
