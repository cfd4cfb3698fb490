// A PDF's pages by their own labels: the labels read from the catalogue's number tree, named in
// the page banner and beside the Contents' page numbers, and the tree's damage survived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfpagelabels.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

class PDFPagesTest : public PDFViewTest {
protected:
    // The labels of pages 1..count, "-" for a page without one of its own.
    std::vector<std::string> labelsOf(int count) {
        std::vector<std::string> out;
        for (int page = 1; page <= count; ++page) {
            char label[64];
            bool has = view->getPageLabel(page, label, sizeof label);
            out.push_back(has ? label : "-");
            EXPECT_EQ(has, label[0] != 0) << page;
        }
        return out;
    }
};

// A catalogue with a page tree of `pages` blank pages and the given /PageLabels.
std::string labelled(int pages, const std::string& tree, const std::vector<std::string>& more = {}) {
    std::vector<FixturePage> sheets(size_t(pages), FixturePage{300, 200, "", ""});
    std::string pdf = pdfWithPages(sheets, "", more);
    size_t at = pdf.find("/Type /Catalog");
    return pdf.replace(at, 14, "/Type /Catalog /PageLabels " + tree);
}

TEST(PageNumberFormat, EachStyleWritesItsNumbers) {
    struct Case {
        char style;
        int number;
        const char* text;
    } cases[] = {{'D', 7, "7"},    {'r', 12, "xii"},   {'R', 1994, "MCMXCIV"}, {'r', 4, "iv"},  {'a', 1, "a"},
                 {'A', 26, "Z"},   {'A', 27, "AA"},    {'a', 53, "aaa"},      {'r', 0, "0"},   {'A', -3, "-3"},
                 {0, 5, ""},       {'R', 4000, "MMMM"}};
    for (const Case& c : cases) {
        char out[32];
        formatPageNumber(c.style, c.number, out, sizeof out);
        EXPECT_STREQ(c.text, out) << c.style << c.number;
    }
    char tight[4];
    formatPageNumber('R', 3888, tight, sizeof tight);
    EXPECT_STREQ("MMM", tight) << "cut to the room given";
}

// Letters count A..Z, then AA..ZZ: the 28th is BB.
TEST_F(PDFPagesTest, PagesAreNamedByTheirLabelsWhereTheyDifferFromTheirNumbers) {
    ASSERT_TRUE(open("labels.pdf",
                     labelled(12, "<< /Nums [0 << /S /r >> 3 << /S /D /St 1960 >> 6 << /P (A-) /S /D >> "
                                  "8 << /P (Cover) >> 10 << /S /D /St 11 >> 11 << /S /A /St 28 >>] >>")));
    EXPECT_EQ((std::vector<std::string>{"i", "ii", "iii", "1960", "1961", "1962", "A-1", "A-2", "Cover", "Cover", "-",
                                        "BB"}),
              labelsOf(12));
    // The banner of a page turned to names it.
    view->setCurrentPage(4);
    nextFrame();
    EXPECT_EQ("Page 4 (1960) of 12", PGPDFProbe::banner(view));
    view->setCurrentPage(11);
    nextFrame();
    EXPECT_EQ("Page 11 of 12", PGPDFProbe::banner(view));
}

TEST_F(PDFPagesTest, ContentsEntriesCarryTheLabelsOfTheirPages) {
    std::string pdf = pdfWithOutline(std::vector<FixturePage>(5, FixturePage{300, 200, "", ""}),
                                     {"/Title (Preface) /Dest [{P2} /Fit] /Next {O2}", "/Title (One) /Dest [{P4} /Fit]"});
    size_t at = pdf.find("/Type /Catalog");
    pdf.replace(at, 14, "/Type /Catalog /PageLabels << /Nums [0 << /S /r >> 3 << /S /D >>] >>");
    ASSERT_TRUE(open("labelled-outline.pdf", pdf));
    std::vector<PGDocument::ContentsEntry> entries;
    view->getContents(entries);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("ii", entries[0].pageLabel);
    EXPECT_EQ(2, entries[0].page);
    EXPECT_EQ("1", entries[1].pageLabel);
}

// A hostile tree gives labels for what it holds and no more: broken pairs and keys are skipped,
// loops and depth end, and a document without labels names no page.
TEST_F(PDFPagesTest, BrokenLabelTreesGiveWhatTheyHold) {
    struct Case {
        const char* name;
        std::string tree;
        std::vector<std::string> more;
        std::vector<std::string> labels;
    } cases[] = {
        {"no tree", "null", {}, {"-", "-", "-"}},
        {"not pairs", "<< /Nums [0 << /S /r >> 2] >>", {}, {"i", "ii", "iii"}},
        {"bad keys and values", "<< /Nums [(x) << /S /R >> -1 << /S /R >> 1 7 2 << /S /Q /P (p) >>] >>", {}, {"-", "-", "p"}},
        {"keys out of order", "<< /Nums [2 << /S /A >> 0 << /S /r >>] >>", {}, {"i", "ii", "A"}},
        {"kids", "<< /Kids [9 0 R 10 0 R] >>", {"<< /Nums [0 << /S /R >>] >>", "<< /Nums [2 << /P (End) >>] >>"},
         {"I", "II", "End"}},
        {"a kid that is its parent", "9 0 R", {"<< /Kids [9 0 R] /Nums [1 << /S /a >>] >>"}, {"-", "a", "b"}},
        {"start out of range", "<< /Nums [0 << /S /D /St -4 >> 2 << /S /D /St 99999999999 >>] >>", {}, {"-", "-", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open("broken-labels.pdf", labelled(3, c.tree, c.more)));
        EXPECT_EQ(c.labels, labelsOf(3));
        view->release();
        view = nullptr;
    }
}

}  // namespace
