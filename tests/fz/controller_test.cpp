/*
 * Feeds made-up pad states to the controller reader and checks what it derives: how many samples
 * in a row each button has been held, the sticky state a reset leaves, the centred analog values,
 * and the button names and indices. In the fixture's tests one call of sample() sets the host's
 * pad and reads it once, so calls and samples correspond one to one. The counters belong to
 * FZScreen and outlive a test, so the fixture clears them before each one and releases the host's
 * controller afterwards.
 */
#include <gtest/gtest.h>

#include "fzscreen.h"
#include "pagrelhost.h"

namespace {

int sample(unsigned buttons, int x = 128, int y = 128) {
    pagrelHostSetController(buttons, x, y);
    return FZScreen::readCtrl();
}

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset must come before the empty sample: after it presses are ignored until a sample
        // with no button down, so a test's first press would otherwise count 0.
        FZScreen::resetReps();
        sample(0);  // leaves the sticky state, all counters 0
    }
    void TearDown() override { pagrelHostReleaseController(); }
    int* reps() { return FZScreen::ctrlReps(); }
};

}  // namespace

TEST_F(Controller, CountsSamplesWhileHeldAndResetsOnRelease) {
    sample(FZScreen::UP);
    EXPECT_EQ(reps()[FZScreen::kUp], 1);
    sample(FZScreen::UP);
    sample(FZScreen::UP);
    EXPECT_EQ(reps()[FZScreen::kUp], 3);
    sample(0);
    EXPECT_EQ(reps()[FZScreen::kUp], 0);
}

TEST_F(Controller, ButtonsCountIndependently) {
    sample(FZScreen::CROSS);
    sample(FZScreen::CROSS | FZScreen::LTRIGGER);
    sample(FZScreen::LTRIGGER);
    // Cross was down in samples 1 and 2 and up in 3, which cleared it; the trigger was down in 2
    // and 3, so it stands at 2.
    EXPECT_EQ(reps()[FZScreen::kCross], 0);
    EXPECT_EQ(reps()[FZScreen::kLTrigger], 2);
    for (int i = 1; i < FZScreen::kButtonCount; ++i) {
        if (i != FZScreen::kLTrigger) {
            EXPECT_EQ(reps()[i], 0) << i;
        }
    }
}

TEST_F(Controller, EveryButtonHasItsOwnCounter) {
    const unsigned masks[] = {FZScreen::SELECT, FZScreen::START,    FZScreen::UP,     FZScreen::RIGHT,
                              FZScreen::DOWN,   FZScreen::LEFT,     FZScreen::LTRIGGER, FZScreen::RTRIGGER,
                              FZScreen::TRIANGLE, FZScreen::CIRCLE, FZScreen::CROSS,  FZScreen::SQUARE,
                              FZScreen::HOME,   FZScreen::HOLD,     FZScreen::NOTE};
    // Index 0 means no button, so masks[i] belongs to counter i + 1: UP is masks[2] and counts at
    // 3. The list must keep the table's order.
    for (int i = 0; i < 15; ++i) {
        sample(masks[i]);
        EXPECT_EQ(reps()[i + 1], 1) << i + 1;
        sample(0);
    }
}

TEST_F(Controller, StickyKeysHoldCountersAtZeroUntilEverythingIsReleased) {
    sample(FZScreen::CROSS);
    FZScreen::resetReps();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sample(FZScreen::CROSS), FZScreen::CROSS);
        EXPECT_EQ(reps()[FZScreen::kCross], 0);
    }
    // A second button pressed while sticky does not count either.
    sample(FZScreen::CROSS | FZScreen::UP);
    EXPECT_EQ(reps()[FZScreen::kUp], 0);
    // One sample with nothing down ends the sticky state, and the next press counts from 1.
    sample(0);
    sample(FZScreen::CROSS);
    EXPECT_EQ(reps()[FZScreen::kCross], 1);
}

TEST_F(Controller, AnalogPadIsCentredOnTheRestReading) {
    int x = 99, y = 99;
    sample(0, 128, 128);
    FZScreen::getAnalogPad(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    sample(0, 0, 255);
    FZScreen::getAnalogPad(x, y);
    EXPECT_EQ(x, -128);
    EXPECT_EQ(y, 127);
}

TEST(ButtonTables, NamesAndIndicesFollowTableOrder) {
    // With several bits set the lowest table index wins: Circle is 10 and Cross 11, so Circle is
    // named. Likewise Square (12) with Up (3) gives 3 below.
    EXPECT_STREQ(FZScreen::nameForButton(FZScreen::CIRCLE | FZScreen::CROSS), "Circle");
    EXPECT_STREQ(FZScreen::nameForButton(FZScreen::NOTE), "Note");
    EXPECT_STREQ(FZScreen::nameForButton(0), "Unknown button");
    EXPECT_STREQ(FZScreen::nameForButton(0x40000), "Unknown button");
    EXPECT_EQ(FZScreen::repsForButtonMask(FZScreen::CROSS), 11);
    EXPECT_EQ(FZScreen::repsForButtonMask(FZScreen::SQUARE | FZScreen::UP), 3);
    EXPECT_EQ(FZScreen::repsForButtonMask(0), 0);
    struct {
        int index;
        const char* name;
    } names[] = {{0, "Unknown button"}, {1, "Select"},        {2, "Start"},     {3, "Up"},
                 {4, "Right"},         {5, "Down"},          {6, "Left"},      {7, "Left trigger"},
                 {8, "Right trigger"}, {9, "Triangle"},      {10, "Circle"},   {11, "Cross"},
                 {12, "Square"},       {13, "Home"},         {14, "Hold"},     {15, "Note"},
                 {16, "Unknown button"}, {-1, "Unknown button"}};
    for (auto& n : names) EXPECT_STREQ(FZScreen::nameForButtonReps(n.index), n.name) << n.index;
}
