// The view base's part of a search, over a view whose pages are lines of text: Find in the pages
// menu, the search going a slice a frame from the page read on, the first hit shown at once, the
// triggers from hit to hit, the notices, stopping, leaving the hits, and the list of hits.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzscreen.h"
#include "pgcommands.h"
#include "pgsearch.h"
#include "pgsearchlist.h"
#include "pgutf8.h"

namespace {

// Pages of one line each; a search feeds a page's line with the characters' places on it.
class SearchableDocument : public FakeDocument {
public:
    std::vector<std::string> lines;
    // Each page keeps the processor busy this long while it is searched, in microseconds.
    long pageMicros = 0;
    std::vector<int> searched;  // pages, from 1, in the order they were searched
    std::vector<std::string> shown;  // "page first" of each hit shown

    bool canSearch() override { return true; }
    void beginSearch(int& parts, int& firstPart) override {
        parts = int(lines.size());
        firstPart = page - 1;
        calls.push_back("beginSearch");
    }
    void searchPart(PGSearch& s) override {
        const int index = s.part();
        if (s.wrapped() && index == page0) return;
        searched.push_back(index + 1);
        busy();
        struct Sink : PGSearchSink {
            PGSearch* s;
            int part;
            void found(int first, int last) override {
                PGSearchHit hit = {};
                hit.part = part;
                hit.first = first;
                hit.last = last;
                snprintf(hit.where, sizeof hit.where, "%d", part + 1);
                uint32_t none = 'x';
                PGSearch::setContext(hit, &none, 1, 0, 1);
                s->add(hit);
            }
        } sink;
        sink.s = &s;
        sink.part = index;
        s.setSink(&sink);
        s.matcher().reset();
        int i = 0;
        for (const char* p = lines[size_t(index)].c_str(); *p; ++i) s.matcher().feed(pgUtf8Next(p), i);
        s.matcher().finish();
        s.setSink(nullptr);
    }
    int showSearchHit(const PGSearchHit& hit) override {
        shown.push_back(std::to_string(hit.part + 1) + " " + std::to_string(hit.first));
        page = hit.part + 1;
        return PG_CMD_REDRAW;
    }
    void hideSearchHit() override { calls.push_back("hideSearchHit"); }

    using PGDocument::search;
    using PGDocument::searchList;
    using PGDocument::searchNotice;
    using PGDocument::searchNoticeFrames;

    int page0 = 0;

private:
    void busy() {
        if (pageMicros <= 0) return;
        clock_t until = clock() + clock_t((long long)pageMicros * CLOCKS_PER_SEC / 1000000);
        while (clock() < until) {
        }
    }
};

class DocumentSearch : public DocumentTest {
protected:
    void TearDown() override {
        if (doc) doc->release();
        DocumentTest::TearDown();
    }
    SearchableDocument* open(std::vector<std::string> lines, int page = 1) {
        if (doc) doc->release();
        doc = new SearchableDocument();
        doc->lines = lines;
        doc->totalPages = int(lines.size());
        doc->page = page;
        doc->page0 = page - 1;
        doc->buildToolbarMenus();
        doc->hintFrames = 0;
        return doc;
    }
    std::vector<std::string> pagesMenu() {
        std::vector<std::string> v;
        for (const PGDocument::ToolbarItem& item : doc->toolbarMenus[1]) v.push_back(item.label);
        return v;
    }
    // Frames until the search is done (at most `most`); how many it took.
    int untilDone(int most = 1000) {
        int n = 0;
        while (doc->search && doc->search->searching() && n < most) {
            frame(doc);
            ++n;
        }
        return n;
    }
    std::string notice() { return doc->searchNoticeFrames > 0 ? doc->searchNotice : ""; }

    SearchableDocument* doc = nullptr;
};

TEST_F(DocumentSearch, FindIsThePagesMenusLastItemAndAsksTheMainLoopForTheKeyboard) {
    open({"a", "b"});
    std::vector<std::string> menu = pagesMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back(), "Find");
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "Search results"), 0) << "no list before there are hits";
    tap(doc, FZScreen::SELECT);
    while (doc->toolbarMenu != 1) tap(doc, FZScreen::RIGHT);
    tap(doc, FZScreen::DOWN);  // round from the first item to the last
    EXPECT_EQ(doc->toolbarMenus[1][size_t(doc->toolbarItem)].label, "Find");
    EXPECT_EQ(tap(doc, FZScreen::CIRCLE), PG_CMD_INVOKE_FIND);
    EXPECT_FALSE(doc->toolbarVisible) << "the keyboard opens over the page, not the toolbar";

    // A view that cannot be searched has no Find.
    FakeDocument plain;
    plain.buildToolbarMenus();
    for (const PGDocument::ToolbarItem& item : plain.toolbarMenus[1]) EXPECT_NE(item.label, "Find");
}

TEST_F(DocumentSearch, TheSearchGoesOnFromThePageReadAndShowsItsFirstHitAtOnce) {
    open({"Müller one", "nothing", "muller two", "nothing", "MULLER three", "müller four"}, 3);
    EXPECT_EQ(doc->find("muller"), PG_CMD_REDRAW);
    frame(doc);
    ASSERT_FALSE(doc->shown.empty());
    EXPECT_EQ(doc->shown[0], "3 0") << "the page read first";
    untilDone();
    EXPECT_EQ(doc->searched, (std::vector<int>{3, 4, 5, 6, 1, 2}));
    ASSERT_EQ(doc->search->count(), 4u);
    std::vector<int> pages;
    for (size_t i = 0; i < doc->search->count(); ++i) pages.push_back(doc->search->hit(i).part + 1);
    EXPECT_EQ(pages, (std::vector<int>{3, 5, 6, 1})) << "from the page read on, round to the first";
    EXPECT_EQ(doc->shown.size(), 1u) << "later hits wait for the triggers";
    std::vector<std::string> menu = pagesMenu();
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Search results"), menu.end());
    EXPECT_EQ(menu.back(), "Find");
}

TEST_F(DocumentSearch, TheTriggersGoFromHitToHitAndRoundOnceAllAreKnown) {
    open({"word", "word", "none", "word"});
    doc->find("word");
    untilDone();
    ASSERT_EQ(doc->search->count(), 3u);
    EXPECT_EQ(notice(), "1 of 3");
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(doc->page, 2);
    EXPECT_EQ(notice(), "2 of 3");
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(doc->page, 4);
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(doc->page, 1) << "past the last, the first";
    EXPECT_EQ(notice(), "1 of 3");
    tap(doc, FZScreen::LTRIGGER);
    EXPECT_EQ(doc->page, 4) << "before the first, the last";
    EXPECT_FALSE(doc->called("setZoomLevel 6")) << "while hits are shown the triggers do not zoom";
    EXPECT_FALSE(doc->called("setZoomLevel 4"));
}

TEST_F(DocumentSearch, ASearchTakesASliceAFrameCountsItsHitsSoFarAndBackStopsIt) {
    std::vector<std::string> lines(60, "nothing here");
    lines[1] = "the word";
    lines[40] = "a word";
    open(lines);
    doc->pageMicros = 3000;  // a frame's share holds a few such pages
    doc->find("word");
    frame(doc);
    EXPECT_GE(doc->searched.size(), 1u);
    EXPECT_LT(doc->searched.size(), 10u) << "one slice, not the whole document";
    frame(doc);
    EXPECT_EQ(doc->shown.size(), 1u);
    EXPECT_EQ(notice(), "1 of 1 so far");
    // The last hit found waits while the search goes on.
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_EQ(doc->shown.size(), 1u);
    EXPECT_EQ(doc->page, 2);
    size_t before = doc->searched.size();
    tap(doc, FZScreen::CROSS);  // back
    EXPECT_EQ(doc->search->state(), PGSearch::kStopped);
    for (int i = 0; i < 20; ++i) frame(doc);
    // The frame of the press searched its slice before the key was read.
    EXPECT_LE(doc->searched.size(), before + 4) << "no page after the stop";
    EXPECT_EQ(doc->search->count(), 1u);
    EXPECT_EQ(notice(), "1 of 1") << "what the search came to, no longer so far";
    EXPECT_EQ(doc->page, 2) << "the hit stays shown";
    // Back once more: the hits are done with, and the triggers zoom again.
    tap(doc, FZScreen::CROSS);
    EXPECT_EQ(doc->search, nullptr);
    EXPECT_TRUE(doc->called("hideSearchHit"));
    tap(doc, FZScreen::RTRIGGER);
    EXPECT_TRUE(doc->called("setZoomLevel 6"));
}

TEST_F(DocumentSearch, NothingFoundSaysSoAndAStopBeforeAnyHitSaysWhere) {
    open({"war", "and", "peace"});
    doc->find("tolstoy");
    untilDone();
    EXPECT_EQ(notice(), "Not found: tolstoy");
    EXPECT_TRUE(doc->shown.empty());
    for (int i = 0; i < 200; ++i) frame(doc);
    EXPECT_EQ(notice(), "") << "the notice goes";

    std::vector<std::string> lines(300, "nothing here");
    open(lines);
    doc->pageMicros = 2000;
    doc->find("tolstoy");
    frame(doc);
    tap(doc, FZScreen::CROSS);
    EXPECT_EQ(notice().compare(0, 11, "Stopped at "), 0) << notice();
    EXPECT_EQ(doc->find("   "), PG_CMD_NONE) << "blanks are nothing to look for";
    EXPECT_EQ(doc->search, nullptr);
}

TEST_F(DocumentSearch, TheListShowsEveryHitGrowsWithTheSearchAndConfirmShowsTheOnePicked) {
    std::vector<std::string> lines(200, "word");
    open(lines);
    doc->pageMicros = 3000;
    doc->find("word");
    frame(doc);
    frame(doc);
    int rows = 0;
    std::vector<std::string> menu = pagesMenu();
    auto item = std::find(menu.begin(), menu.end(), "Search results");
    ASSERT_NE(item, menu.end());
    tap(doc, FZScreen::SELECT);
    while (doc->toolbarMenu != 1) tap(doc, FZScreen::RIGHT);
    while (doc->toolbarItem != int(item - menu.begin())) tap(doc, FZScreen::UP);
    tap(doc, FZScreen::CIRCLE);
    ASSERT_NE(doc->searchList, nullptr);
    rows = doc->searchList->rows();
    EXPECT_GE(rows, 1);
    EXPECT_LT(rows, 200);
    untilDone();
    frame(doc);
    EXPECT_EQ(doc->searchList->rows(), 200) << "the rows follow the search";
    draw(doc);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::DOWN);
    tap(doc, FZScreen::CIRCLE);
    EXPECT_EQ(doc->searchList, nullptr);
    EXPECT_EQ(doc->shown.back(), "3 0");
    EXPECT_EQ(notice(), "3 of 200");
}

}  // namespace
