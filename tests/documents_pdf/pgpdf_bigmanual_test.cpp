// A manual of thousands of pages in object streams within the engine's budget: its Contents read
// without mapping the whole page tree, and page after page without the objects the engine read
// piling up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigmanual.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

const size_t kMiB = size_t(1) << 20;

class PDFBigManualTest : public PDFViewTest {
protected:
    PGPDF* openManual(int pages) {
        if (!view) return open("manual-" + std::to_string(pages) + ".pdf", bigManual(pages));
        return view;
    }
};

struct Entry {
    std::string title;
    int depth, page;
    bool operator==(const Entry& o) const { return title == o.title && depth == o.depth && page == o.page; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{\"" << e.title << "\", " << e.depth << ", " << e.page << "}";
}

// What the manual's outline holds, written from its description.
std::vector<Entry> expectedContents(int pages) {
    std::vector<Entry> out;
    for (int chapter = 1; 4 * chapter - 3 <= pages; ++chapter) {
        int first = 4 * chapter - 3;
        out.push_back({"Chapter " + std::to_string(chapter), 0, first});
        for (int section = 1; section <= 3 && first + section <= pages; ++section)
            out.push_back({"Section " + std::to_string(chapter) + "." + std::to_string(section), 1, first + section});
    }
    return out;
}

TEST_F(PDFBigManualTest, TheContentsAreCompleteAndTheirCostDoesNotGrowWithThePages) {
    for (int pages : {600, 2400}) {
        SCOPED_TRACE(pages);
        ASSERT_TRUE(openManual(pages));
        ASSERT_EQ(pages, view->getTotalPages());
        ASSERT_TRUE(view->hasContents());
        size_t opened = alloc_allocs.bytes();
        alloc_allocs.resetPeak();
        std::vector<PGDocument::ContentsEntry> contents;
        view->getContents(contents);
        std::vector<Entry> read;
        for (const PGDocument::ContentsEntry& e : contents) read.push_back({e.title, e.depth, e.page});
        ASSERT_EQ(size_t(bigManualEntries(pages)), read.size());
        EXPECT_EQ(expectedContents(pages), read);
        // The engine's heap may pass its target by what one entry's walk needs, never by the
        // page tree's map and the objects of every page.
        size_t bound = (opened > PGPDF::kEngineHeapTarget ? opened : PGPDF::kEngineHeapTarget) + kMiB;
        EXPECT_LE(alloc_allocs.peakBytes(), bound) << "opened at " << opened;
        EXPECT_LE(alloc_allocs.bytes(), bound);
        // The last entry leads to the last page, blue all over.
        EXPECT_EQ(2, view->goToContentsEntry(int(contents.size()) - 1));
        nextFrame();
        EXPECT_EQ(pages, view->getCurrentPage());
        EXPECT_FALSE(PGPDFProbe::pageError(view));
        EXPECT_EQ(kBlue, draw(view).at(240, 136));
        view->release();
        view = nullptr;
    }
}

TEST_F(PDFBigManualTest, AHundredPageTurnsKeepTheEngineWithinItsBudget) {
    ASSERT_TRUE(openManual(2400));
    std::vector<PGDocument::ContentsEntry> contents;
    view->getContents(contents);
    alloc_allocs.resetPeak();
    size_t firstPeak = 0;
    for (int turn = 1; turn <= 100; ++turn) {
        ASSERT_EQ(2, view->setCurrentPage(view->getCurrentPage() + 1));
        nextFrame();
        draw(view);
        ASSERT_FALSE(PGPDFProbe::pageError(view)) << "turn " << turn;
        if (turn == 20) {
            firstPeak = alloc_allocs.peakBytes();
            alloc_allocs.resetPeak();
        }
    }
    EXPECT_EQ(101, view->getCurrentPage());
    // Turns 21 to 100 reach no higher than the first twenty did, and stay within half the
    // handheld's heap.
    EXPECT_LE(alloc_allocs.peakBytes(), firstPeak + kMiB / 2);
    EXPECT_LE(alloc_allocs.peakBytes(), 12 * kMiB);
}

// Each page's load resolves its 20 links, reading every destination's object stream whole: some
// 4,000 objects, 4 MB of heap the drawing does not need, which must not stay through it (on the
// handheld's heap they left a 10,000-page manual no room for the page's font). What the drawing
// reads itself stays, 1.3 MB here, until the next page's trim.
TEST_F(PDFBigManualTest, APageDrawnKeepsNoneOfTheObjectsItsLinksRead) {
    ASSERT_TRUE(openManual(10000));
    for (int turn = 1; turn <= 5; ++turn) {
        ASSERT_EQ(2, view->setCurrentPage(view->getCurrentPage() + 1));
        nextFrame();
        draw(view);
        ASSERT_FALSE(PGPDFProbe::pageError(view)) << "turn " << turn;
        // What the document holds of the objects it read, beyond what it keeps for good.
        size_t held = alloc_allocs.bytes();
        PGPDFProbe::dropCachedObjects(view);
        EXPECT_LT(held - alloc_allocs.bytes(), 2 * kMiB) << "turn " << turn;
    }
}

}  // namespace
