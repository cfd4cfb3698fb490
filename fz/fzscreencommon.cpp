// The parts of the screen service that do not call the system: button tables, speed tables,
// folder entry order.
#include <string.h>

#include "fzscreen.h"

namespace {

// A single table pairs each button mask with its name, and the three button lookups all walk or
// index it, so its order decides both which name an index gets and which button wins when a mask
// has several bits set. The speed arrays and the folder comparison stand apart from it and share
// no state.
struct ButtonName {
    int mask;
    const char* name;
};

// Table order is button index order, 1..15.
const ButtonName kButtons[] = {
    {FZScreen::SELECT, "Select"},     {FZScreen::START, "Start"},
    {FZScreen::UP, "Up"},             {FZScreen::RIGHT, "Right"},
    {FZScreen::DOWN, "Down"},         {FZScreen::LEFT, "Left"},
    {FZScreen::LTRIGGER, "Left trigger"}, {FZScreen::RTRIGGER, "Right trigger"},
    {FZScreen::TRIANGLE, "Triangle"}, {FZScreen::CIRCLE, "Circle"},
    {FZScreen::CROSS, "Cross"},       {FZScreen::SQUARE, "Square"},
    {FZScreen::HOME, "Home"},         {FZScreen::HOLD, "Hold"},
    {FZScreen::NOTE, "Note"},
};

const char* kUnknownButton = "Unknown button";

}  // namespace

const int FZScreen::speedValues[kSpeedLevels][2] = {{0, 0}, {10, 5}, {25, 12}, {50, 25}, {111, 55}, {222, 111}, {333, 166}};

const char* FZScreen::speedLabels[kSpeedLevels] = {"Default",      "10Mhz/5Mhz",     "25Mhz/12Mhz",  "50Mhz/25Mhz",
                                        "111Mhz/55Mhz", "222Mhz/111Mhz", "333Mhz/166Mhz"};

bool CompareDirent(const FZDirent& a, const FZDirent& b) {
    bool aFolder = (a.stat & FZDirent::kFolder) != 0;
    bool bFolder = (b.stat & FZDirent::kFolder) != 0;
    // Two entries of the same kind and name give false both ways, as std::sort requires.
    if (aFolder != bFolder) return aFolder;
    // std::string compares as unsigned bytes, a prefix first.
    return a.name < b.name;
}

const char* FZScreen::nameForButton(int mask) {
    for (const ButtonName& b : kButtons) {
        if (mask & b.mask) return b.name;
    }
    return kUnknownButton;
}

const char* FZScreen::nameForButtonReps(int index) {
    if (index < 1 || index > 15) return kUnknownButton;
    return kButtons[index - 1].name;
}

// Returns the button's index, not a held count: 0x40 (DOWN) matches at i = 4 and gives 5, which is
// kDown. A mask that matches nothing gives 0.
int FZScreen::repsForButtonMask(int mask) {
    for (int i = 0; i < 15; ++i) {
        if (mask & kButtons[i].mask) return i + 1;
    }
    return 0;
}
