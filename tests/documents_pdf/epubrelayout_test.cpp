// An e-book laid out again: after a size step or a quarter turn the first words on the screen
// are still on it, the work waits for a frame with the Loading banner, and a layout that runs out
// of memory is made again in a fresh engine or goes back to the last size that worked, saying so.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "pdffixtures.h"
#include "pgcommands.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

class RelayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.txtSize = 11;
    }
    void TearDown() override {
        pgpool_fail_after(-1);
        if (view) view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    PGPDF* open(const std::string& bytes) {
        path = writeFixture("relayout.epub", bytes);
        view = PGPDF::create(path, "epub");
        return view;
    }
    std::map<std::string, int> viewData() {
        std::map<std::string, int> data;
        view->getBookmarkPosition(data);
        return data;
    }
    std::string text() { return PGPDFProbe::pageText(view); }

    std::string path;
    PGPDF* view = nullptr;
};

// Words that are each in the book once: "c2w0153" is chapter 2's 153rd.
std::string word(int chapter, int n) {
    char w[32];
    snprintf(w, sizeof w, "c%dw%05d", chapter, n);
    return w;
}

// `words` words in paragraphs of 30, every fourth paragraph followed by a picture 120 pixels
// high, which does not grow with the text: the text's share of a chapter changes with its size,
// so that a place kept as a fraction of the chapter would drift.
std::string chapterOfWords(int chapter, int words, const std::string& picture) {
    std::string body;
    for (int n = 0; n < words; n += 30) {
        body += "<p>";
        for (int k = n; k < n + 30 && k < words; ++k) body += word(chapter, k) + " ";
        body += "</p>\n";
        if ((n / 30) % 4 == 3) body += "<p><img src=\"" + picture + "\" alt=\"\"/></p>\n";
    }
    return body;
}

// The first of the book's words on the page.
std::string firstWord(const std::string& pageText) {
    for (size_t at = pageText.find('c'); at != std::string::npos; at = pageText.find('c', at + 1)) {
        if (at + 7 <= pageText.size() && pageText[at + 2] == 'w' && isdigit(static_cast<unsigned char>(pageText[at + 1])))
            return pageText.substr(at, 8);
    }
    return std::string();
}

std::string booksOfChapters(const std::vector<int>& wordsPerChapter) {
    std::vector<EpubChapter> chapters;
    std::vector<ZipEntry> files = {{"band.png", pngPicture(40, 120, 0x3366cc)}};
    for (size_t c = 0; c < wordsPerChapter.size(); ++c)
        chapters.push_back({"Chapter " + std::to_string(c + 1), chapterOfWords(int(c + 1), wordsPerChapter[c], "band.png")});
    return epubOf(chapters, files);
}

TEST_F(RelayoutTest, TheFirstWordsOnTheScreenStayOnItThroughSizeStepsAndTurns) {
    // A chapter of a few screens, one of a few dozen and one of a few hundred, between others.
    const std::vector<int> lengths = {300, 120, 4000, 300, 40000, 300};
    ASSERT_TRUE(open(booksOfChapters(lengths)));
    struct Change {
        const char* what;
        std::vector<int> levels;  // 0 a step down, 2 a step up; 4 a quarter turn
    } changes[] = {
        {"a step up", {2}}, {"a step down", {0}}, {"three steps up", {2, 2, 2}}, {"three down", {0, 0, 0}},
        {"a quarter turn", {4}}, {"up, turned, down", {2, 4, 0}},
    };
    for (int chapter : {2, 3, 5}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string("chapter ") + std::to_string(chapter) + ", " + change.what);
            view->setRotation(0);
            view->updateContent();
            // Some way into the chapter: the page holding its word at two fifths.
            std::string goal = word(chapter, lengths[size_t(chapter - 1)] * 2 / 5);
            int page = 1;
            for (int lo = 1, hi = view->getTotalPages(); lo <= hi;) {
                int mid = (lo + hi) / 2;
                view->setCurrentPage(mid);
                view->updateContent();
                std::string first = firstWord(text());
                if (!first.empty() && first <= goal) {
                    page = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            view->setCurrentPage(page);
            view->updateContent();
            std::string first = firstWord(text());
            ASSERT_FALSE(first.empty());
            // Each change keeps the words that were first on the screen on it (the new page may
            // start a little before them).
            for (int level : change.levels) {
                if (level == 4)
                    view->setRotation(view->getRotation() + 1);
                else
                    view->setZoomLevel(level);
                view->updateContent();
                EXPECT_NE(text().find(first), std::string::npos)
                    << first << " is no longer on page " << view->getCurrentPage() << ":\n"
                    << text().substr(0, 200);
                first = firstWord(text());
            }
        }
    }
}

// A style sheet that sets small capitals in a font MuPDF has built in for a class used all through
// the book, as converters write them: MuPDF would keep a copy of the font for each element.
TEST_F(RelayoutTest, SmallCapitalsInEveryParagraphCostTheEngineNoFontEach) {
    std::vector<EpubChapter> chapters;
    for (int c = 1; c <= 4; ++c) {
        std::string body;
        for (int p = 0; p < 150; ++p)
            body += "<p><span class=\"term\">Term" + std::to_string(p) + "</span> " + word(c, p) + " and words after it.</p>\n";
        chapters.push_back({"Chapter " + std::to_string(c), body});
    }
    std::string book = epubOf(chapters, {{"style.css", ".term { font-variant: small-caps; font-family: helvetica, sans-serif }"}},
                              "<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\"/>");
    alloc_allocs.resetPeak();
    ASSERT_TRUE(open(book));
    ASSERT_GT(view->getTotalPages(), 20);
    // Three size steps, each laid out in the engine as it is.
    for (int step = 0; step < 3; ++step) {
        view->setZoomLevel(2);
        view->updateContent();
        view->updateContent();
        EXPECT_EQ(PGPDFProbe::em(view), 12 + step);
        EXPECT_EQ(PGPDFProbe::layoutNotice(view), nullptr);
    }
    EXPECT_EQ(PGPDFProbe::opens(view), 1u) << "no fresh engine was needed";
    view->setCurrentPage(view->getTotalPages() / 2);
    view->updateContent();
    EXPECT_NE(text().find("Term"), std::string::npos) << text();
    // 600 elements in small capitals: a font each would be some 50 MB.
    EXPECT_LT(alloc_allocs.peakBytes(), size_t(10) << 20);
}

TEST_F(RelayoutTest, ASizeStepIsLaidOutAtTheFrameAfterItsLoadingBanner) {
    ASSERT_TRUE(open(booksOfChapters({600, 600})));
    int pages = view->getTotalPages();
    EXPECT_EQ(view->setZoomLevel(2), 2);
    // Nothing laid out yet: the banner shows first.
    EXPECT_EQ(PGPDFProbe::em(view), 11);
    EXPECT_EQ(view->getTotalPages(), pages);
    EXPECT_TRUE(PGPDFProbe::loading(view));
    EXPECT_EQ(PGPDFProbe::banner(view), "Loading...");
    view->updateContent();
    EXPECT_EQ(PGPDFProbe::em(view), 12);
    EXPECT_FALSE(PGPDFProbe::loading(view));
    EXPECT_EQ(PGPDFProbe::banner(view), "Page " + std::to_string(view->getCurrentPage()) + " of " +
                                            std::to_string(view->getTotalPages()));
    // A quarter turn too.
    EXPECT_EQ(view->setRotation(1), 2);
    EXPECT_TRUE(PGPDFProbe::loading(view));
    view->updateContent();
    EXPECT_FALSE(PGPDFProbe::loading(view));
    EXPECT_EQ(view->getRotation(), 1);
}

// Memory runs short for a while as the layout of a size step is made, at every point of it in
// turn: the book ends laid out at the new size (in the engine as it is, or in a fresh one) or at
// the size it had, saying why; never at a size whose layout failed, and its view data always
// holds the size it shows.
TEST_F(RelayoutTest, ALayoutThatRunsOutOfMemoryIsMadeAfreshOrGoesBackToTheLastSizeThatWorked) {
    std::string book = booksOfChapters({900, 900, 900});
    int inPlace = 0, afresh = 0, back = 0, givenUp = 0;
    for (long refused : {1L, 2L, 3L, 5L, 100000L}) {
        unsigned long refusedBefore = pgpool_refusals();
        for (long skip = 0;; skip += 1 + skip / 8) {
            SCOPED_TRACE("refused " + std::to_string(refused) + " after " + std::to_string(skip));
            ASSERT_TRUE(open(book));
            view->setCurrentPage(view->getTotalPages() / 2);
            view->updateContent();
            std::string before = firstWord(text());
            unsigned opens = PGPDFProbe::opens(view);
            unsigned long refusals = pgpool_refusals();
            view->setZoomLevel(2);
            pgpool_refuse(skip, refused);
            bool outOfMemory = false;
            try {
                view->updateContent();
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            pgpool_fail_after(-1);
            bool hit = pgpool_refusals() != refusals;
            if (outOfMemory) {
                // Not even the last layout could be made again: the memory rule gives the view up
                // (the frame does), and the error screen says why.
                ++givenUp;
            } else {
                std::map<std::string, int> data = viewData();
                EXPECT_EQ(data["textSize"], PGPDFProbe::em(view));
                if (PGPDFProbe::em(view) == 12) {
                    EXPECT_EQ(PGPDFProbe::layoutNotice(view), nullptr);
                    ++(PGPDFProbe::opens(view) == opens ? inPlace : afresh);
                } else {
                    EXPECT_EQ(PGPDFProbe::em(view), 11);
                    ASSERT_NE(PGPDFProbe::layoutNotice(view), nullptr);
                    EXPECT_STREQ(PGPDFProbe::layoutNotice(view), "Error: not enough memory for this text size");
                    if (back++ == 0) {
                        // What the view data holds is what the book comes back at.
                        view->release();
                        ASSERT_TRUE(open(book));
                        view->setBookmarkPosition(data);
                        view->updateContent();
                        EXPECT_EQ(PGPDFProbe::em(view), 11);
                        EXPECT_NE(text().find(before), std::string::npos);
                    }
                }
                // Laid out anew or back, the page shows and holds the text it left from (a fresh
                // engine finds it by its place in the chapter, a page or so off at most).
                if (!PGPDFProbe::pageError(view) && PGPDFProbe::opens(view) == opens) {
                    EXPECT_NE(text().find(before), std::string::npos);
                }
            }
            view->release();
            view = nullptr;
            EXPECT_TRUE(alloc_allocs.empty());
            if (!hit) break;
            ASSERT_LT(skip, 1000000);
        }
        EXPECT_GT(pgpool_refusals(), refusedBefore);
    }
    EXPECT_GT(inPlace, 0);
    EXPECT_GT(afresh, 0) << "a layout that ran out of memory in place was made in a fresh engine";
    EXPECT_GT(back, 0) << "a layout that failed afresh too went back to the last size";
    RecordProperty("outcomes", std::to_string(inPlace) + " in place, " + std::to_string(afresh) + " afresh, " +
                                   std::to_string(back) + " back, " + std::to_string(givenUp) + " given up");
}

}  // namespace
