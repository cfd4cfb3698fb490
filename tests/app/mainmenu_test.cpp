// The main menu's pages as the user moves through them, and what drawing them costs.
#include <gtest/gtest.h>

#include <vector>

#include "fzscreen.h"
#include "heapcount.h"
#include "pagrelhost.h"
#include "pgmainmenu.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { setUpToolkit(); }
    void TearDown() override { pagrelHostReleaseController(); }

    void press(unsigned mask) {
        pagrelHostSetController(mask, 128, 128);
        FZScreen::readCtrl();
    }
};

}  // namespace

TEST_F(MainMenu, DrawingItsPagesAllocatesNothing) {
    PGMainMenu* menu = PGMainMenu::create();
    // The options page, on the font row, which has its own Triangle caption.
    press(0);
    for (unsigned b : {0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::CIRCLE, 0u,
                       (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::DOWN, 0u}) {
        press(b);
        menu->update(b);
    }
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    ASSERT_EQ(menu->getSelItem(), 2);
    // And the controls page, waiting for the new button.
    PGMainMenu* controls = PGMainMenu::create();
    for (unsigned b : {0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::CIRCLE, 0u, (unsigned)FZScreen::DOWN,
                       0u, (unsigned)FZScreen::CIRCLE}) {
        press(b);
        controls->update(b);
    }
    ASSERT_EQ(controls->getMenuPage(), PGMainMenu::kControlsPage);
    ASSERT_TRUE(controls->isCapturingButton());
    // And the main page, with its clock.
    PGMainMenu* main = PGMainMenu::create();
    // The first frame builds the titles the layers keep; every frame after it allocates nothing.
    std::vector<long> counted;
    for (int i = 0; i < 2; ++i) {
        beginLayerFrame();
        long before = heapAllocations();
        main->render();
        menu->render();
        controls->render();
        counted.push_back(heapAllocations() - before);
        int stride = 0;
        endLayerFrame(stride);
    }
    EXPECT_EQ(counted[1], 0);
    main->release();
    controls->release();
    menu->release();
}

TEST_F(MainMenu, ControlsAndOptionsPageWithTheTriggersButCaptureBindsThem) {
    PGUser::setDefaultControls();
    auto step = [](PGMainMenu* menu, unsigned buttons) {
        pagrelHostSetController(buttons, 128, 128);
        FZScreen::readCtrl();
        menu->update(buttons);
        pagrelHostSetController(0, 128, 128);
        FZScreen::readCtrl();
        menu->update(0);
    };
    PGMainMenu* menu = PGMainMenu::create();
    press(0);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kControlsPage);
    // Thirteen rows: a screen on, then to the last, then a screen back.
    std::vector<int> seen;
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER}) {
        step(menu, t);
        seen.push_back(menu->getSelItem());
    }
    EXPECT_EQ(seen, std::vector<int>({8, 12, 4}));
    // Row 4 is "Next 10 pages: ": while it waits for a button, the right trigger is that button.
    step(menu, FZScreen::CIRCLE);
    ASSERT_TRUE(menu->isCapturingButton());
    step(menu, FZScreen::RTRIGGER);
    EXPECT_FALSE(menu->isCapturingButton());
    EXPECT_EQ(menu->getSelItem(), 4);
    EXPECT_EQ(PGUser::controls.next10Pages, FZScreen::kRTrigger);
    PGUser::setDefaultControls();

    // Options, eighteen rows.
    step(menu, FZScreen::CROSS);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    seen.clear();
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER}) {
        step(menu, t);
        seen.push_back(menu->getSelItem());
    }
    EXPECT_EQ(seen, std::vector<int>({8, 16, 17, 9}));
    menu->release();
}
