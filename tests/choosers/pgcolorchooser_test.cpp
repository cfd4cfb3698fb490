/*
 * Checks the colour conversion functions, then drives a PGColorChooser as a user would, with one
 * controller sample and one update() per frame, and looks at its cursors, colour, commands and
 * drawn pixels. The fixture resets the global options before a test and lets go of the controller
 * after it, and its helpers leave the buttons released so that the next press counts as new. The
 * three cursors run from 0 to 144: hue starts at red, value at black, and saturation is reversed,
 * with 0 for full colour and 144 for none.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "choosertestsupport.h"
#include "fzfont.h"
#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgcolorchooser.h"
#include "pgcommands.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

// Lets unique_ptr end a chooser through release() instead of delete, also when a failed ASSERT
// leaves the test early.
struct Release {
    void operator()(PGColorChooser* c) const { c->release(); }
};
using Chooser = std::unique_ptr<PGColorChooser, Release>;

// An opaque colour has its top bit set and would be negative as an int; unsigned, it compares
// directly with literals such as 0xff0000ffu.
unsigned colorOf(const Chooser& c) { return static_cast<unsigned>(c->getColor()); }

class ColorChooser : public ::testing::Test {
protected:
    void SetUp() override {
        baseFolder();
        // The options are global and one test flips bInvertXO, so they go back to their defaults,
        // with circle as the confirm button, before the next test.
        PGUser::setDefaultOptions();
    }
    // The controller state set by sample() is not part of the fixture object, so it has to be
    // given up explicitly.
    void TearDown() override { pagrelHostReleaseController(); }

    static Chooser open(int color, int command = PG_CMD_SET_TXT_FG_COLOR) {
        Chooser chooser(PGColorChooser::create(color, command));
        // Buttons held across create() are ignored until they are let go. This empty sample is
        // that release, so a test's first press already counts.
        sample(0);
        return chooser;
    }

    static int press(const Chooser& chooser, unsigned buttons) {
        sample(buttons);
        int command = chooser->update(buttons);
        // Without the release, a second press of the same button would be a held one, which moves
        // nothing until its 21st frame. With it, thirty calls move a cursor thirty steps.
        sample(0);
        return command;
    }

    // Holds `buttons` for `frames` samples, then releases them; the last update's result.
    static int hold(const Chooser& chooser, unsigned buttons, int frames) {
        int command = 0;
        for (int i = 0; i < frames; ++i) {
            sample(buttons);
            command = chooser->update(buttons);
        }
        sample(0);
        return command;
    }
};

// Frames of holding one button that move a cursor all the way across: one step on the first,
// none until the 21st, then one on every frame.
const int kFramesAcross = 1 + 19 + 143;

}  // namespace

TEST(HSVtoRGB, SectorsGreySaturationAndHuesOutsideTheCircle) {
    struct Case {
        float h, s, v;
        float r, g, b;
    };
    // The hues from 30 to 330 lie half way through their 60 degree sectors, so the changing
    // channel stands at 0.5: 90 / 60 = 1.5 is sector 1 with f = 0.5, where red has fallen to half.
    // A float as large as 1e30 has no fraction, so f is 0 and the last case gives full red and
    // blue.
    const Case cases[] = {
        {123, 0, 0.4f, 0.4f, 0.4f, 0.4f},  // no saturation: grey of the value, whatever the hue
        {30, 1, 1, 1, 0.5f, 0},
        {90, 1, 1, 0.5f, 1, 0},
        {150, 1, 1, 0, 1, 0.5f},
        {210, 1, 1, 0, 0.5f, 1},
        {270, 1, 1, 0.5f, 0, 1},
        {330, 1, 1, 1, 0, 0.5f},
        {360, 0.5f, 0.8f, 0.8f, 0.4f, 0.8f},  // sector 6 takes the last case with f = 0
        {-30, 1, 1, 1, 0, 0.5f},              // sector -1 likewise
        {1e30f, 1, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // No expected channel is negative, so one that the function leaves unwritten fails the
        // comparison.
        float r = -1, g = -1, b = -1;
        HSVtoRGB(&r, &g, &b, c.h, c.s, c.v);
        EXPECT_FLOAT_EQ(r, c.r) << c.h;
        EXPECT_FLOAT_EQ(g, c.g) << c.h;
        EXPECT_FLOAT_EQ(b, c.b) << c.h;
    }
}

TEST(HSVtoRGBi, PacksTruncatedChannelsRedLowWithOpaqueAlpha) {
    struct Case {
        float h, s, v;
        unsigned color;
    };
    // The pure hues fix the byte order: red lowest, then green, then blue, with alpha on top.
    // Unlimited, a value of 2 would give 2 * 255 = 510, which does not fit in eight bits and would
    // run into the next channel.
    const Case cases[] = {
        {0, 1, 1, 0xff0000ffu},
        {120, 1, 1, 0xff00ff00u},
        {240, 1, 1, 0xffff0000u},
        {0, 0, 0.5f, 0xff7f7f7fu},  // 127.5 truncates to 127
        {0, 0, 0, 0xff000000u},
        {NAN, 1, 1, 0xff0000ffu},   // no number: the channel it poisons is 0, nothing spills
        {0, 0, 2, 0xffffffffu},     // a value past 1 is held to full, not carried into alpha
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(HSVtoRGBi(c.h, c.s, c.v)), c.color) << c.h << " " << c.s << " " << c.v;
    }
}

TEST_F(ColorChooser, CreateDerivesCursorsFromTheColourAndKeepsIt) {
    struct Case {
        int color;
        int command;
        int hue, value, saturation;
    };
    // A hue cursor is degrees * 144 / 360, so 240 degrees gives 96 and 60 degrees gives 24. A
    // value cursor is the strongest channel * 144 / 255, so 0x80 gives 72.3, cut to 72. The
    // commands differ between rows to show that the one given to create() is the one that comes
    // back.
    const Case cases[] = {
        {0x0000ff, PG_CMD_SET_TXT_FG_COLOR, 0, 144, 0},    // red
        {0xff0000, PG_CMD_SET_PDF_BG_COLOR, 96, 144, 0},   // blue, 240 degrees
        {0xff00ff, PG_CMD_SET_TXT_BG_COLOR, 0, 144, 0},    // magenta: a negative hue held at 0
        {0x00ff00, PG_CMD_SET_TXT_FG_COLOR, 48, 144, 0},   // green, 120 degrees
        {0x00ffff, PG_CMD_SET_TXT_FG_COLOR, 24, 144, 0},   // yellow: red and green equal
        {0x000000, PG_CMD_SET_TXT_FG_COLOR, 0, 0, 144},    // black
        {0xffffff, PG_CMD_SET_TXT_FG_COLOR, 0, 144, 144},  // white
        {0x808080, PG_CMD_SET_TXT_FG_COLOR, 0, 72, 144},   // grey
        {static_cast<int>(0xff0000ffu), PG_CMD_SET_TXT_FG_COLOR, 0, 144, 0},  // top byte ignored
    };
    for (const Case& c : cases) {
        Chooser chooser = open(c.color, c.command);
        EXPECT_EQ(chooser->getHuePos(), c.hue) << std::hex << c.color;
        EXPECT_EQ(chooser->getValuePos(), c.value) << std::hex << c.color;
        EXPECT_EQ(chooser->getSaturationPos(), c.saturation) << std::hex << c.color;
        EXPECT_FALSE(chooser->isHueMode());
        // The colour must be the one given, not one worked out from the cursors: magenta's hue
        // cursor is held at 0, which stands for red. Only the top byte is replaced, by full alpha.
        EXPECT_EQ(colorOf(chooser), static_cast<unsigned>(c.color) | 0xff000000u) << std::hex << c.color;
        // Leaving at once keeps the colour as given.
        EXPECT_EQ(press(chooser, PGUser::options.bInvertXO ? FZScreen::CROSS : FZScreen::CIRCLE), c.command);
        EXPECT_EQ(colorOf(chooser), static_cast<unsigned>(c.color) | 0xff000000u);
    }
}

TEST_F(ColorChooser, RecalcAtTheCornersOfTheSquareAndTheEndOfTheHueBar) {
    struct Case {
        const char* what;
        int color;
        unsigned buttons;  // held across the whole range
        bool hueMode;
        unsigned expected;
    };
    // Up and Down move saturation towards 0 and 144, Left and Right move value towards 0 and 144.
    // A cursor already at that end stays there, as with Up on red, whose saturation cursor starts
    // at 0.
    const Case cases[] = {
        {"red: hue 0, full saturation and value", 0x0000ff, FZScreen::UP, false, 0xff0000ffu},
        {"no saturation at full value", 0x0000ff, FZScreen::DOWN, false, 0xffffffffu},
        {"no value at full saturation", 0x0000ff, FZScreen::LEFT, false, 0xff000000u},
        {"no value and no saturation", 0x000000, FZScreen::DOWN, false, 0xff000000u},
        {"full value, no saturation, from black", 0x000000, FZScreen::RIGHT, false, 0xffffffffu},
        // 359 degrees, sector 5: red with a trace of blue.
        {"end of the hue bar", 0x0000ff, FZScreen::DOWN, true, 0xff0400ffu},
    };
    for (const Case& c : cases) {
        Chooser chooser = open(c.color);
        // The button that does not leave the chooser switches between the square and the hue bar;
        // which one that is depends on bInvertXO.
        if (c.hueMode) press(chooser, PGUser::options.bInvertXO ? FZScreen::CIRCLE : FZScreen::CROSS);
        ASSERT_EQ(chooser->isHueMode(), c.hueMode);
        // Five frames more than the crossing takes, so the colour is also checked after the cursor
        // has been pushed against its limit.
        hold(chooser, c.buttons, kFramesAcross + 5);
        EXPECT_EQ(colorOf(chooser), c.expected) << c.what << std::hex << " got " << colorOf(chooser);
    }
    Chooser chooser = open(0x0000ff);
    press(chooser, FZScreen::CIRCLE);
    // Exactly 163 frames: one step on the first, none on the next 19, then 143 more, which brings
    // the hue cursor from 0 to 144.
    hold(chooser, FZScreen::DOWN, kFramesAcross);
    EXPECT_EQ(chooser->getHuePos(), 144);
}

TEST_F(ColorChooser, HoldingDownStepsOnceThenRepeatsFromThe21stFrameUpTo144) {
    Chooser chooser = open(0x0000ff);
    ASSERT_EQ(chooser->getSaturationPos(), 0);
    // Index 0 stays unused so that an index is the number of the frame, counted from 1.
    int saturation[kFramesAcross + 10];
    int commands[kFramesAcross + 10];
    for (int frame = 1; frame < kFramesAcross + 10; ++frame) {
        sample(FZScreen::DOWN);
        commands[frame] = chooser->update(FZScreen::DOWN);
        saturation[frame] = chooser->getSaturationPos();
    }
    EXPECT_EQ(saturation[1], 1);
    EXPECT_EQ(commands[1], PG_CMD_REDRAW);
    // Frames 2 to 20 are the wait before the repeat: the cursor rests, and update() asks for no
    // redraw.
    EXPECT_EQ(saturation[20], 1);
    EXPECT_EQ(commands[20], PG_CMD_NONE);
    EXPECT_EQ(saturation[21], 2);
    EXPECT_EQ(saturation[22], 3);
    // From frame 21 on the cursor stands at frame - 19: frame 22 gives 3, frame 162 gives 143 and
    // frame 163 gives 144.
    EXPECT_EQ(saturation[kFramesAcross - 1], 143);
    EXPECT_EQ(saturation[kFramesAcross], 144);
    EXPECT_EQ(saturation[kFramesAcross + 9], 144);
    // Down in the square belongs to saturation alone, so the other two cursors must be where red
    // put them.
    EXPECT_EQ(chooser->getHuePos(), 0);
    EXPECT_EQ(chooser->getValuePos(), 144);
}

TEST_F(ColorChooser, HueModeMovesOnlyTheHueAndIgnoresLeftAndRight) {
    Chooser chooser = open(0xff0000);  // blue: hue 96
    EXPECT_EQ(press(chooser, FZScreen::CIRCLE), PG_CMD_REDRAW);
    ASSERT_TRUE(chooser->isHueMode());
    const unsigned before = colorOf(chooser);

    // Presses that change nothing must also return no redraw command.
    EXPECT_EQ(press(chooser, FZScreen::LEFT), PG_CMD_NONE);
    EXPECT_EQ(press(chooser, FZScreen::RIGHT), PG_CMD_NONE);
    EXPECT_EQ(colorOf(chooser), before);
    EXPECT_EQ(chooser->getValuePos(), 144);

    EXPECT_EQ(press(chooser, FZScreen::UP), PG_CMD_REDRAW);
    // One step up from 96. The saturation cursor, which the same button moves in the square, has
    // to stay at 0.
    EXPECT_EQ(chooser->getHuePos(), 95);
    EXPECT_EQ(chooser->getSaturationPos(), 0);

    // Back in the square, Left and Right move the value.
    press(chooser, FZScreen::CIRCLE);
    ASSERT_FALSE(chooser->isHueMode());
    EXPECT_EQ(press(chooser, FZScreen::LEFT), PG_CMD_REDRAW);
    EXPECT_EQ(chooser->getValuePos(), 143);
    EXPECT_EQ(press(chooser, FZScreen::RIGHT), PG_CMD_REDRAW);
    EXPECT_EQ(chooser->getValuePos(), 144);
    // The hue chosen in the bar survives the return to the square and the moves made there.
    EXPECT_EQ(chooser->getHuePos(), 95);
}

TEST_F(ColorChooser, FaceButtonsFollowInvertXOAndStartDoesNothing) {
    for (bool invert : {true, false}) {
        PGUser::options.bInvertXO = invert;
        const unsigned confirm = invert ? FZScreen::CIRCLE : FZScreen::CROSS;
        const unsigned back = invert ? FZScreen::CROSS : FZScreen::CIRCLE;
        Chooser chooser = open(0x123456, PG_CMD_SET_PDF_BG_COLOR);
        EXPECT_EQ(press(chooser, FZScreen::START), PG_CMD_NONE) << invert;
        // Confirm only changes the mode here. It does not work the colour out again, which is why
        // 0x123456 is still exact when back is pressed below.
        EXPECT_EQ(press(chooser, confirm), PG_CMD_REDRAW) << invert;
        EXPECT_TRUE(chooser->isHueMode()) << invert;
        EXPECT_EQ(press(chooser, back), PG_CMD_SET_PDF_BG_COLOR) << invert;
        EXPECT_EQ(colorOf(chooser), 0xff123456u) << invert;
    }
}

TEST_F(ColorChooser, ButtonsHeldAcrossCreateWaitForRelease) {
    // Calls create() directly because open() would add the empty sample that releases the buttons.
    sample(FZScreen::CROSS | FZScreen::DOWN);
    Chooser chooser(PGColorChooser::create(0x0000ff, PG_CMD_SET_TXT_FG_COLOR));
    // Thirty frames go beyond the 21st, where an accepted Down would have begun to repeat, and
    // hold() ends with the release that lets the next Cross through.
    EXPECT_EQ(hold(chooser, FZScreen::CROSS | FZScreen::DOWN, 30), PG_CMD_NONE);
    EXPECT_EQ(chooser->getSaturationPos(), 0);
    EXPECT_EQ(press(chooser, FZScreen::CROSS), PG_CMD_SET_TXT_FG_COLOR);
}

// One frame of the layer alone, drawn as the program draws its layers; then the shown frame.
const uint32_t* drawn(PGLayer* layer, int& stride) {
    // The layer has to be rendered between the two calls; the second returns the finished frame
    // and sets the stride.
    beginLayerFrame();
    layer->render();
    return endLayerFrame(stride);
}

// The right and bottom edges are exclusive, so a box from 111 to 120 covers nine pixels.
struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// How white a pixel is: its weakest channel. The square, the bar and the frame are coloured or
// dark there; only a cursor drawn at full brightness comes close to white.
int whiteness(uint32_t c) { return std::min({int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)}); }

// The whitest pixel of `area` outside `cursors`, and the whitest inside them.
std::pair<int, int> whitest(const uint32_t* frame, int stride, Box area, std::vector<Box> cursors) {
    // Both start at 0, so if no pixel of the area fell inside a cursor box, the brightness checks
    // on the inside value would fail.
    int outside = 0, inside = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            int w = whiteness(frame[y * stride + x]);
            bool in = std::any_of(cursors.begin(), cursors.end(), [&](const Box& b) { return b.holds(x, y); });
            (in ? inside : outside) = std::max(in ? inside : outside, w);
        }
    }
    return {outside, inside};
}

TEST_F(ColorChooser, CursorsSitAtTheirPositionsAndTheOneTheArrowsMoveIsBright) {
    setUpToolkit();
    ASSERT_NE(PGLayer::texUI, nullptr);
    ASSERT_NE(PGLayer::fontBig, nullptr);
    Chooser chooser = open(0x0000ff);  // red: value 144, saturation 0, hue 0
    // Separate presses make the distance countable: value goes from 144 to 114, saturation from 0
    // to 40 and, between the two mode switches, hue from 0 to 50.
    for (int i = 0; i < 30; ++i) press(chooser, FZScreen::LEFT);
    for (int i = 0; i < 40; ++i) press(chooser, FZScreen::DOWN);
    press(chooser, FZScreen::CIRCLE);
    for (int i = 0; i < 50; ++i) press(chooser, FZScreen::DOWN);
    press(chooser, FZScreen::CIRCLE);
    ASSERT_EQ(chooser->getValuePos(), 114);
    ASSERT_EQ(chooser->getSaturationPos(), 40);
    ASSERT_EQ(chooser->getHuePos(), 50);

    // The square's area ends at y 140 although the cursor can go lower, because colours lose
    // saturation on the way down and would themselves come close to white.
    const Box squareArea{70, 70, 226, 140}, barArea{240, 66, 282, 226};
    // A cursor covers nine pixels each way, starting 71 past its position: value 114 gives x 185
    // to 193, saturation 40 gives y 111 to 119.
    const Box squareCursor{114 + 71, 40 + 71, 114 + 80, 40 + 80};
    // The hue cursor is checked as two marks four pixels wide, at the left and right of the bar,
    // both in rows 121 to 129 for hue 50.
    const std::vector<Box> hueCursor = {{249, 50 + 71, 253, 50 + 80}, {269, 50 + 71, 273, 50 + 80}};
    // The two switches above ended in the square, so false has to come first; the press at the end
    // of the pass leads to the hue bar.
    for (bool hueMode : {false, true}) {
        SCOPED_TRACE(hueMode ? "hue mode" : "square mode");
        ASSERT_EQ(chooser->isHueMode(), hueMode);
        int stride = 0;
        const uint32_t* frame = drawn(chooser.get(), stride);
        ASSERT_NE(frame, nullptr);
        auto [squareOutside, squareInside] = whitest(frame, stride, squareArea, {squareCursor});
        auto [barOutside, barInside] = whitest(frame, stride, barArea, hueCursor);
        EXPECT_LT(squareOutside, 160);
        EXPECT_LT(barOutside, 160);
        // Bright is drawn in white, dimmed in 0x70 grey.
        EXPECT_GT(hueMode ? barInside : squareInside, 200);
        // A dimmed cursor must lie between 92 and 132, bright enough to be seen and well short of
        // the 200 that the active one exceeds.
        EXPECT_GT(hueMode ? squareInside : barInside, 0x70 - 20);
        EXPECT_LT(hueMode ? squareInside : barInside, 0x70 + 20);
        press(chooser, FZScreen::CIRCLE);
    }
}

// The toolkit's own drawing of what the chooser should show around its controls.
class Reference : public PGLayer {
public:
    explicit Reference(const char* caption) : caption(caption) {}
    int update(unsigned int) override { return 0; }
    void render() override {
        drawDialogFrame("Select color", "", caption, 0);
        fontBig->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        drawText("Selected color", fontBig, 300, 85, -1, true, false, 0, false);
    }

private:
    std::string caption;
};

std::vector<uint32_t> rowsOf(const uint32_t* frame, int stride, int x0, int y0, int x1, int y1) {
    // The stride counts pixels, not bytes, since it indexes 32-bit values. The result is a copy,
    // row after row, that no longer depends on the frame.
    std::vector<uint32_t> out;
    for (int y = y0; y < y1; ++y) out.insert(out.end(), frame + y * stride + x0, frame + y * stride + x1);
    return out;
}

TEST_F(ColorChooser, FrameTitleCaptionAndLabelAreTheToolkitsForEachMode) {
    setUpToolkit();
    ASSERT_NE(PGLayer::fontBig, nullptr);
    Chooser chooser = open(0x00ff00);
    // The order follows the modes: a new chooser starts in the square, whose caption offers the
    // hue, and the press at the end of the pass switches over.
    for (const char* caption : {"Switch to hue selection", "Switch to saturation/value selection"}) {
        SCOPED_TRACE(caption);
        int stride = 0;
        const uint32_t* frame = drawn(chooser.get(), stride);
        ASSERT_NE(frame, nullptr);
        // Title bar, status bar with the confirm caption, and the label over the swatch; the
        // controls lie between them.
        std::vector<uint32_t> title = rowsOf(frame, stride, 0, 0, 480, 50);
        std::vector<uint32_t> status = rowsOf(frame, stride, 0, 236, 480, 272);
        std::vector<uint32_t> label = rowsOf(frame, stride, 290, 80, 480, 118);

        // The reference layer also ends through release(), here by a lambda without captures that
        // converts to the function pointer type.
        std::unique_ptr<Reference, void (*)(Reference*)> reference(new Reference(caption),
                                                                   [](Reference* r) { r->release(); });
        // Reuses frame and stride, which is possible because the chooser's three areas were copied
        // out before this second drawing.
        frame = drawn(reference.get(), stride);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(title == rowsOf(frame, stride, 0, 0, 480, 50));
        EXPECT_TRUE(status == rowsOf(frame, stride, 0, 236, 480, 272));
        EXPECT_TRUE(label == rowsOf(frame, stride, 290, 80, 480, 118));

        press(chooser, FZScreen::CIRCLE);  // into hue mode, whose caption leads back
    }
}
