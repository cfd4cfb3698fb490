// The outline as the view's table of contents: read only when first needed, every entry with
// its depth and page, untrusted titles and structures survived.
#include <gtest/gtest.h>
#include <math.h>

#include <new>
#include <string>
#include <vector>

#include "outputcapture.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

class PDFContentsTest : public PDFViewTest {};

struct Entry {
    std::string title;
    int depth, page;
    bool operator==(const Entry& o) const { return title == o.title && depth == o.depth && page == o.page; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{\"" << e.title.substr(0, 40) << "\", " << e.depth << ", " << e.page << "}";
}

std::vector<Entry> entriesOf(PGPDF* view) {
    std::vector<PGDocument::ContentsEntry> contents;
    view->getContents(contents);
    std::vector<Entry> out;
    for (const PGDocument::ContentsEntry& e : contents) out.push_back({e.title, e.depth, e.page});
    return out;
}

std::vector<FixturePage> fourPages() {
    // Page 2 has a red band on rows 290..300 from its top.
    return {{600, 800, "", ""}, {600, 800, "1 0 0 rg 0 500 600 10 re f", ""}, {600, 800, "", ""}, {600, 800, "", ""}};
}

const std::string kLongTitle(2000, 'L');

// Three levels, targets with and without a place, a web address, a long and a Unicode title.
std::string bookWithOutline() {
    return pdfWithOutline(
        fourPages(),
        {"/Title (Chapter one) /Dest [{P1} /Fit] /First {O2} /Last {O2} /Next {O4} /Count 2",
         "/Title (Section) /Dest [{P2} /XYZ 0 510 null] /Parent {O1} /First {O3}",
         "/Title (Deeper) /Dest [{P3} /XYZ null null null] /Parent {O2}",
         "/Title (The web) /A << /S /URI /URI (http://example.com/) >> /Next {O5}",
         "/Title (" + kLongTitle + ") /Dest [{P4} /Fit] /Next {O6}",
         "/Title <FEFF00DC006E20AC0009> /Dest [{P4} /FitH 600]"});
}

TEST_F(PDFContentsTest, TheOutlineIsReadOnlyWhenFirstAskedFor) {
    ASSERT_TRUE(open("book.pdf", bookWithOutline()));
    EXPECT_TRUE(view->hasContents());
    EXPECT_FALSE(PGPDFProbe::contentsLoaded(view)) << "neither opening nor the toolbar reads it";
    std::vector<Entry> expected = {{"Chapter one", 0, 1}, {"Section", 1, 2},           {"Deeper", 2, 3},
                                   {"The web", 0, 0},     {kLongTitle.substr(0, 512), 0, 4}, {"\xdcn? ", 0, 4}};
    EXPECT_EQ(expected, entriesOf(view));
    EXPECT_TRUE(PGPDFProbe::contentsLoaded(view));
    EXPECT_TRUE(isnan(PGPDFProbe::place(view, 0)));
    EXPECT_FLOAT_EQ(290.0f, PGPDFProbe::place(view, 1));
    EXPECT_TRUE(isnan(PGPDFProbe::place(view, 2)));
    EXPECT_FLOAT_EQ(200.0f, PGPDFProbe::place(view, 5));
}

TEST_F(PDFContentsTest, AContentsEntryGoesToItsPageAndPlace) {
    ASSERT_TRUE(open("book.pdf", bookWithOutline()));
    // With a place: the band at row 290 of page 2 comes to the top of the screen.
    EXPECT_EQ(2, view->goToContentsEntry(1));
    EXPECT_EQ(2, view->getCurrentPage());
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ(290, PGPDFProbe::panY(view));
    Frame f = draw(view);
    EXPECT_EQ(kRed, f.at(240, 0));
    EXPECT_EQ(kRed, f.at(240, 9));
    EXPECT_EQ(kWhite, f.at(240, 11));
    // Without one: the top of the page, as any page turn.
    EXPECT_EQ(2, view->goToContentsEntry(2));
    nextFrame();
    EXPECT_EQ(3, view->getCurrentPage());
    EXPECT_EQ(0, PGPDFProbe::panY(view));
    // A web address does nothing, nor does an entry that is not there.
    EXPECT_EQ(0, view->goToContentsEntry(3));
    EXPECT_EQ(0, view->goToContentsEntry(99));
    EXPECT_EQ(0, view->goToContentsEntry(-1));
    EXPECT_EQ(3, view->getCurrentPage());
    // A place on the page already shown pans at once.
    view->setCurrentPage(4);
    nextFrame();
    EXPECT_EQ(2, view->goToContentsEntry(5));
    EXPECT_EQ(200, PGPDFProbe::panY(view));
    EXPECT_EQ(0, nextFrame());
}

TEST_F(PDFContentsTest, ADocumentWithoutAnOutlineHasNoContents) {
    ASSERT_TRUE(open("plain.pdf", pdfWithPages(fourPages())));
    EXPECT_FALSE(view->hasContents());
    EXPECT_TRUE(entriesOf(view).empty());
    EXPECT_EQ(0, view->goToContentsEntry(0));
}

// A broken or hostile outline ends in a finite list: loops are cut where they close, the depth
// and the number of entries are capped, and bad targets go nowhere.
TEST_F(PDFContentsTest, BrokenOutlinesGiveAFiniteList) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::vector<Entry> expected;
    } cases[] = {
        {"siblings loop", {"/Title (A) /Next {O2} /First {O1}", "/Title (B) /Next {O1} /First {O2} /Dest [{P2} /Fit]"},
         {{"A", 0, 0}, {"B", 0, 2}}},
        {"child is parent", {"/Title (A) /First {O2}", "/Title (B) /First {O1} /Next {O2}"}, {{"A", 0, 0}, {"B", 1, 0}}},
        {"bad targets",
         {"/Dest 7 /Next {O2}", "/Title 5 /Dest [99 0 R /Fit] /Next {O3}", "/Title (C) /Dest (nowhere) /Next {O4}",
          "/Title (D) /Dest [{P9} /XYZ 1 2 3] /Next 12"},
         {{"", 0, 0}, {"", 0, 0}, {"C", 0, 0}, {"D", 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captureStderr();
        ASSERT_TRUE(open("broken-outline.pdf", pdfWithOutline(fourPages(), c.items)));
        EXPECT_EQ(c.expected, entriesOf(view));
        capturedStderr();
        view->release();
        view = nullptr;
    }

    // A chain of 100 levels stops at 32; 5000 entries in a row stop at 4096.
    std::vector<std::string> deep, wide;
    for (int i = 1; i <= 100; ++i) deep.push_back("/Title (D) /Dest [{P1} /Fit] /First {O" + std::to_string(i + 1) + "}");
    deep.back() = "/Title (D)";
    for (int i = 1; i <= 5000; ++i) wide.push_back("/Title (W) /Dest [{P1} /Fit] /Next {O" + std::to_string(i + 1) + "}");
    wide.back() = "/Title (W)";
    ASSERT_TRUE(open("deep.pdf", pdfWithOutline(fourPages(), deep)));
    std::vector<Entry> entries = entriesOf(view);
    ASSERT_EQ(32u, entries.size());
    EXPECT_EQ(31, entries.back().depth);
    view->release();
    ASSERT_TRUE(open("wide.pdf", pdfWithOutline(fourPages(), wide)));
    EXPECT_EQ(4096u, entriesOf(view).size());
}

}  // namespace

namespace {

// Every allocation of the engine may fail while the contents are read, an entry is gone to and a
// page is fitted to its text: nothing crashes and nothing is left behind.
TEST_F(PDFContentsTest, RunningOutOfMemoryWhileReadingTheOutlineIsSurvived) {
    std::string path = writeFixture("memory-outline.pdf", bookWithOutline());
    int read = 0;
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
            gaveUp = !asTheFrameDoes(v, [v, &read] {
                std::vector<PGDocument::ContentsEntry> entries;
                v->getContents(entries);
                read += !entries.empty();
                v->goToContentsEntry(1);
                v->updateContent();
                v->setZoomToFitTextWidth();
                v->updateContent();
                int stride;
                drawnFrame(v, stride);
            });
        }
        capturedStderr();
        bool refused = pgpool_fail_after(-1) == 0;
        EXPECT_TRUE(refused || !gaveUp) << allowance << ": given up with nothing refused";
        if (v) v->release();
        ASSERT_TRUE(alloc_allocs.empty()) << allowance;
        if (!refused) break;
        ASSERT_LT(allowance, 100000);
    }
    EXPECT_GT(read, 0);
}

}  // namespace
