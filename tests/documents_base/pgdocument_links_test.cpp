// Link mode of the view base: the d-pad round the screen's links, confirm following each by what
// it is (a jump Back returns from, an address in the banner, a note over the page whose confirm
// goes to it), back leaving the mode, a screen without links, and frames that allocate nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fakedocument.h"
#include "fzscreen.h"
#include "heapcount.h"
#include "pgcommands.h"

namespace {

// A fake view with three links on its screen: one inside the document (to page 30), a web
// address, and a short note (on page 31).
class LinkedDocument : public FakeDocument {
public:
    int links = 3;
    std::vector<int> selected;
    int gathered = 0, forgotten = 0;
    // The fake's own notes take no memory while a test counts the view's.
    LinkedDocument() {
        selected.reserve(64);
        calls.reserve(256);
    }

    bool hasLinks() override { return true; }
    int gatherLinks() override {
        ++gathered;
        return links;
    }
    void selectLink(int index) override { selected.push_back(index); }
    void describeLink(int index, LinkAction& action) override {
        static const LinkAction::Kind kinds[] = {LinkAction::kJump, LinkAction::kAddress, LinkAction::kNote};
        static const char* const texts[] = {"", "https://example.org/", "A short note."};
        action.kind = kinds[index];
        action.text = texts[index];
    }
    int goToLink(int index) override {
        page = index == 0 ? 30 : 31;
        return PG_CMD_REDRAW;
    }
    void forgetLinks() override { ++forgotten; }
};

class LinkMode : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = new LinkedDocument();
        doc->placeFollowsView = true;
        doc->totalPages = 40;
        doc->page = 7;
        doc->buildToolbarMenus();
        doc->hintFrames = 0;
        frame(doc);
    }
    void TearDown() override {
        doc->release();
        DocumentTest::TearDown();
    }
    LinkedDocument* doc = nullptr;
};

TEST_F(LinkMode, TheDpadGoesRoundTheLinksAndConfirmFollowsEachByWhatItIs) {
    doc->enterLinkMode();
    ASSERT_TRUE(doc->inLinkMode());
    EXPECT_EQ(doc->selectedLinkIndex(), 0);
    // Right and Down go on, Left and Up back, round at either end; the view is told each time.
    const struct {
        unsigned button;
        int selected;
    } steps[] = {{FZScreen::RIGHT, 1}, {FZScreen::DOWN, 2}, {FZScreen::RIGHT, 0},
                 {FZScreen::LEFT, 2},  {FZScreen::UP, 1}};
    for (const auto& s : steps) {
        tap(doc, s.button);
        EXPECT_EQ(doc->selectedLinkIndex(), s.selected);
    }
    EXPECT_EQ(doc->selected, (std::vector<int>{0, 1, 2, 0, 2, 1}));

    // The web address: in the banner, the mode and the page stay.
    tap(doc, FZScreen::CIRCLE);
    EXPECT_EQ(doc->banner, "https://example.org/");
    EXPECT_TRUE(doc->inLinkMode());
    EXPECT_EQ(doc->page, 7);

    // The note: over the page; back closes it, still in link mode; confirm in it goes to it.
    tap(doc, FZScreen::RIGHT);
    tap(doc, FZScreen::CIRCLE);
    EXPECT_TRUE(doc->showsNote());
    EXPECT_EQ(doc->page, 7);
    tap(doc, FZScreen::CROSS);
    EXPECT_FALSE(doc->showsNote());
    EXPECT_TRUE(doc->inLinkMode());
    tap(doc, FZScreen::CIRCLE);
    tap(doc, FZScreen::CIRCLE);
    EXPECT_FALSE(doc->showsNote());
    EXPECT_FALSE(doc->inLinkMode());
    EXPECT_EQ(doc->page, 31);
    EXPECT_GE(doc->forgotten, 1);

    // A jump: Back returns to where the link was.
    tap(doc, FZScreen::CROSS);
    EXPECT_EQ(doc->page, 7);
    doc->enterLinkMode();
    tap(doc, FZScreen::CIRCLE);
    EXPECT_EQ(doc->page, 30);
    tap(doc, FZScreen::CROSS);
    EXPECT_EQ(doc->page, 7);
}

TEST_F(LinkMode, BackLeavesTheModeWhereItIsAndAScreenWithoutLinksSaysSo) {
    doc->enterLinkMode();
    tap(doc, FZScreen::CROSS);
    EXPECT_FALSE(doc->inLinkMode());
    EXPECT_EQ(doc->page, 7) << "no jump was made, so back goes nowhere";
    EXPECT_GE(doc->forgotten, 1);
    doc->links = 0;
    doc->enterLinkMode();
    EXPECT_FALSE(doc->inLinkMode());
    EXPECT_EQ(doc->banner, "No links on this screen");
}

TEST_F(LinkMode, FramesInLinkModeAllocateNothing) {
    doc->enterLinkMode();
    frame(doc);
    draw(doc);
    const long before = heapAllocations();
    for (unsigned button : {FZScreen::RIGHT, FZScreen::RIGHT, FZScreen::LEFT, FZScreen::UP, FZScreen::DOWN}) {
        tap(doc, button);
        draw(doc);
    }
    EXPECT_EQ(heapAllocations() - before, 0);
    EXPECT_TRUE(doc->inLinkMode());
}

}  // namespace
