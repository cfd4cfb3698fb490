// Geometry of the drawing toolkit, measured on what the graphics stand-in puts on the screen.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "fzfont.h"
#include "fzscreen.h"
#include "heapcount.h"
#include "fztexture.h"
#include "pagrelhost.h"
#include "pglayer.h"
#include "pglogo.h"
#include "pgpopup.h"
#include "toolkitsetup.h"


namespace {

struct ProbeLayer : PGLayer {
    int update(unsigned int) override { return 0; }
    void render() override {}
    void setSel(int s) { selItem = s; }
    void setTop(int t) { topItem = t; }
    using PGLayer::topItem;
};

class Toolkit : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        layer = new ProbeLayer();
    }
    void TearDown() override {
        layer->release();
        pagrelHostReleaseController();
    }

    // One frame on black with the state the bottom layer leaves for the layers above it.
    template <typename Draw>
    void frame(Draw draw) {
        beginLayerFrame();
        draw();
        int stride = 0;
        endLayerFrame(stride);
    }
    uint32_t at(int x, int y) {
        int stride = 0;
        const uint32_t* f = pagrelHostDisplayedFrame(&stride);
        return f[y * stride + x] & 0xffffff;
    }
    void press(unsigned mask) {
        pagrelHostSetController(mask, 128, 128);
        FZScreen::readCtrl();
    }

    ProbeLayer* layer = nullptr;
};

std::vector<PGLayer::PGMenuItem> items(int n) {
    std::vector<PGLayer::PGMenuItem> v;
    for (int i = 0; i < n; ++i) v.push_back(PGLayer::PGMenuItem("Item " + std::to_string(i), "Select", 0));
    return v;
}

}  // namespace

TEST_F(Toolkit, PillCoversWidthPlusRadiusByHeightPlusRadius) {
    frame([&] {
        PGLayer::texUI->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        layer->drawPill(150, 240, 180, 20, 6, 31, 1);
    });
    // Inside the straight edges the pill is solid; just outside nothing is drawn.
    EXPECT_EQ(at(150, 250), 0xffffffu);
    EXPECT_EQ(at(335, 250), 0xffffffu);
    EXPECT_EQ(at(240, 240), 0xffffffu);
    EXPECT_EQ(at(240, 265), 0xffffffu);
    EXPECT_EQ(at(149, 250), 0u);
    EXPECT_EQ(at(336, 250), 0u);
    EXPECT_EQ(at(240, 239), 0u);
    EXPECT_EQ(at(240, 266), 0u);
    // The rounded corners leave their outer texel out, symmetrically.
    EXPECT_LT(at(150, 240) & 0xff, 0x80u);
    EXPECT_EQ(at(150, 240), at(335, 240));
    EXPECT_EQ(at(150, 240), at(150, 265));
    EXPECT_EQ(at(150, 240), at(335, 265));
    EXPECT_EQ(at(153, 243), 0xffffffu);
}

TEST_F(Toolkit, TextWidthMeasuresTheFirstLineOfGlyphs) {
    FZCharMetrics* m = PGLayer::fontBig->getMetrics();
    EXPECT_EQ(layer->textW("", PGLayer::fontBig), 0);
    EXPECT_EQ(layer->textW("   ", PGLayer::fontBig), 0);
    EXPECT_EQ(layer->textW("\nab", PGLayer::fontBig), 0);
    EXPECT_EQ(layer->textW("ab\ncd", PGLayer::fontBig), m['a'].xadvance + m['b'].xadvance);
    EXPECT_EQ(layer->textW("a b", PGLayer::fontBig), m['a'].xadvance + m[' '].xadvance + m['b'].xadvance);
    EXPECT_EQ(layer->textW("a\tb", PGLayer::fontBig), m['a'].xadvance + m['b'].xadvance);
    EXPECT_GT(layer->textW("ab", PGLayer::fontBig), layer->textW("ab", PGLayer::fontSmall));
}

TEST_F(Toolkit, DrawTextOfBlanksDrawsNothingAndReturnsZero) {
    int result = -1;
    frame([&] {
        PGLayer::fontBig->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        result = layer->drawText("   \n ", PGLayer::fontBig, 100, 100, -1, true, false, 0, false);
    });
    EXPECT_EQ(result, 0);
    int x = -1;
    frame([&] {
        PGLayer::fontBig->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        x = layer->drawText("Hi", PGLayer::fontBig, 100, 100, -1, true, false, 0, false);
    });
    FZCharMetrics* m = PGLayer::fontBig->getMetrics();
    EXPECT_EQ(x, 100 + m['H'].xadvance + m['i'].xadvance);
    int lit = 0;
    for (int y = 100; y < 100 + PGLayer::fontBig->getLineHeight(); ++y) {
        for (int px = 100; px < x; ++px) lit += at(px, y) != 0;
    }
    EXPECT_GT(lit, 20) << "the glyphs land in their box";
    EXPECT_EQ(at(99, 105), 0u);
}

TEST_F(Toolkit, MenuCursorWrapsAndRepeatsAfterTwentyFrames) {
    press(0);
    layer->setSel(0);
    press(FZScreen::UP);
    layer->menuCursorUpdate(0, 5);
    EXPECT_EQ(layer->getSelItem(), 4);
    press(0);
    press(FZScreen::DOWN);
    layer->menuCursorUpdate(0, 5);
    EXPECT_EQ(layer->getSelItem(), 0);
    press(0);

    // Held Up or Down: a move on the first frame, none on frames 2..20, then one every frame.
    for (unsigned button : {FZScreen::UP, FZScreen::DOWN}) {
        layer->setSel(50);
        std::vector<int> moves;
        for (int frameNo = 1; frameNo <= 24; ++frameNo) {
            int before = layer->getSelItem();
            press(button);
            layer->menuCursorUpdate(0, 100);
            if (layer->getSelItem() != before) moves.push_back(frameNo);
        }
        EXPECT_EQ(moves, std::vector<int>({1, 21, 22, 23, 24})) << button;
        EXPECT_EQ(layer->getSelItem(), button == FZScreen::UP ? 45 : 55);
        press(0);
    }
}

TEST_F(Toolkit, MenuScrollsToKeepTheSelectionInView) {
    std::vector<PGLayer::PGMenuItem> twelve = items(12);
    std::string title = "T", none;
    layer->setSel(11);
    frame([&] { layer->drawMenu(title, none, twelve); });
    EXPECT_EQ(layer->getTopItem(), 4);
    int lh = PGLayer::fontBig->getLineHeight();
    // The selection bar (white) is on the last of the eight rows.
    EXPECT_EQ(at(200, 7 * lh + 57 + 10), 0xffffffu);
    layer->setSel(2);
    frame([&] { layer->drawMenu(title, none, twelve); });
    EXPECT_EQ(layer->getTopItem(), 2);
    EXPECT_EQ(at(200, 57 + 10), 0xffffffu);
}

TEST_F(Toolkit, ScrollThumbAndSelectionBarFollowTheItemCount) {
    std::string title = "T", none;
    const int lh = PGLayer::fontBig->getLineHeight();
    struct Case {
        int n, sel;
        bool scroll;
        int thumbTop;     // below y 57
        int thumbHeight;  // drawn height is thumbHeight + 6
    } cases[] = {{8, 7, false, 0, 0},    {9, 0, true, 0, 153},       {12, 0, true, 0, 115},
                 {12, 11, true, 57, 115}, {100, 0, true, 0, 15},     {100, 99, true, 159, 15}};
    for (const Case& c : cases) {
        std::vector<PGLayer::PGMenuItem> list = items(c.n);
        layer->setSel(c.sel);
        layer->setTop(0);
        frame([&] { layer->drawMenu(title, none, list); });
        const int barY = 57 + (c.sel < 8 ? c.sel : 7) * lh + 9;
        // Selection bar: 424 wide without a scroll bar, 400 with one.
        EXPECT_EQ(at(429, barY), 0xffffffu) << c.n;
        EXPECT_EQ(at(440, barY) == 0xffffffu, !c.scroll) << c.n;
        const uint32_t panel = 0x202020;  // 0x222222 at alpha 0xf0 over black
        if (!c.scroll) {
            EXPECT_EQ(at(442, 150), panel) << c.n << ": no track";
            continue;
        }
        // The track runs from y 57 to 235; the thumb lies on it and may run past its end.
        const int top = 57 + c.thumbTop, bottom = top + c.thumbHeight + 6;
        const uint32_t track = 0x555555, thumb = 0xaaaaaa;
        EXPECT_EQ(at(442, 56), panel) << c.n;
        EXPECT_EQ(at(442, 57), c.thumbTop == 0 ? thumb : track) << c.n << " " << c.sel;
        EXPECT_EQ(at(442, top - 1), c.thumbTop == 0 ? panel : track) << c.n << " " << c.sel;
        EXPECT_EQ(at(442, top), thumb) << c.n << " " << c.sel;
        EXPECT_EQ(at(442, bottom - 1), thumb) << c.n << " " << c.sel;
        EXPECT_EQ(at(442, bottom), bottom < 236 ? track : panel) << c.n << " " << c.sel;
        EXPECT_EQ(at(442, 235), bottom > 235 ? thumb : track) << c.n << " " << c.sel;
    }
}

TEST_F(Toolkit, LogoScreenForStartLoadingAndError) {
    struct Shot {
        std::vector<uint32_t> bar;  // the dark bar's text area
        uint32_t band;              // left end of the error band
    };
    auto shoot = [&](bool loading, bool error) {
        PGLogo* logo = PGLogo::create();
        logo->setLoading(loading);
        logo->setError(error);
        frame([&] { logo->render(); });
        logo->release();
        Shot shot;
        for (int y = 240; y < 266; ++y) {
            for (int x = 156; x < 330; ++x) shot.bar.push_back(at(x, y));
        }
        shot.band = at(2, 139);
        return shot;
    };
    Shot start = shoot(false, false), loading = shoot(true, false), error = shoot(false, true);
    // The screen is cleared to white, and the bar is 0x222222 at alpha 0xf0 over it.
    EXPECT_EQ(at(2, 2), 0xffffffu);
    EXPECT_EQ(start.bar.front(), 0x2f2f2fu);
    EXPECT_EQ(start.band, 0xffffffu);
    EXPECT_EQ(loading.band, 0xffffffu);
    // Red 0x6060ff at alpha 0xf0 over white (red in the low byte).
    EXPECT_EQ(error.band, 0x6969ffu);
    // "Loading..." instead of "Press Start", not over it: some of the start screen's white
    // text pixels are dark on the loading screen.
    int onlyOnStart = 0;
    for (size_t i = 0; i < start.bar.size(); ++i) onlyOnStart += start.bar[i] == 0xffffffu && loading.bar[i] != 0xffffffu;
    EXPECT_GT(onlyOnStart, 10);
    EXPECT_NE(loading.bar, start.bar);
    EXPECT_EQ(error.bar, start.bar) << "the error screen still says \"Press Start\"";
    int lit = 0;
    for (uint32_t p : start.bar) lit += p == 0xffffffu;
    EXPECT_GT(lit, 30) << "white text on the bar";
}

TEST_F(Toolkit, PopupBoxIsCentredForOneAndThreeLines) {
    std::string title = "Info";
    struct Case {
        const char* text;
        int top, bottom;  // first and last row of the frame
    } cases[] = {{"one line", 111, 166}, {"one\ntwo\nthree", 86, 191}};
    for (const Case& c : cases) {
        std::string text = c.text;
        frame([&] { layer->drawPopup(text, title, 0xffa02020, 0xfff06060, 0xffffffff); });
        EXPECT_EQ(at(200, c.top), 0xa02020u) << c.text;
        EXPECT_EQ(at(200, c.bottom), 0xa02020u) << c.text;
        EXPECT_EQ(at(200, c.top - 1), 0u) << c.text;
        EXPECT_EQ(at(200, c.bottom + 1), 0u) << c.text;
        EXPECT_EQ(at(40, (c.top + c.bottom) / 2), 0xa02020u) << c.text;
        EXPECT_EQ(at(39, (c.top + c.bottom) / 2), 0u) << c.text;
        EXPECT_EQ(at(439, (c.top + c.bottom) / 2), 0xa02020u) << c.text;
        // The title bar sits 5 pixels inside the frame.
        EXPECT_EQ(at(300, c.top + 6), 0xf06060u) << c.text;
    }
}

TEST_F(Toolkit, SwatchIsOpaqueWhateverTheColourAlpha) {
    std::string title = "T", none;
    std::vector<PGLayer::PGMenuItem> list = items(3);
    list[1].flags = 4;
    list[1].color = 0x0000ff00;  // green with alpha 0
    layer->setSel(0);
    frame([&] { layer->drawMenu(title, none, list); });
    int lh = PGLayer::fontBig->getLineHeight();
    int x = layer->textW(list[1].label.c_str(), PGLayer::fontBig) + 75;
    EXPECT_EQ(at(x + 35, 63 + lh + 7), 0x00ff00u);
}

TEST_F(Toolkit, DrawingAFrameAllocatesNothing) {
    std::vector<PGLayer::PGMenuItem> list = items(12);
    list[3].flags = 8 | 4 | 1;
    list[3].triangleLabel = "A caption longer than a short string";
    list[3].label = "A label longer than a short string";
    layer->setSel(3);
    std::string title = "A title longer than a short string", none, text = "One line\nand another";
    PGPopup* popup = PGPopup::create(PGPopup::kWarning, "A warning longer than a short string");
    // The first frame builds the titles the layers keep; every frame after it allocates nothing.
    std::vector<long> counted;
    for (int i = 0; i < 2; ++i) {
        frame([&] {
            long before = heapBlocksTaken();
            layer->drawMenu(title, none, list);
            layer->drawPopup(text, title, 0xf0a02020, 0xf0ff6060, 0xffffffff);
            layer->drawClockAndBattery(title);
            popup->render();
            counted.push_back(heapBlocksTaken() - before);
        });
    }
    EXPECT_EQ(counted[1], 0);
    popup->release();
}

// The status line's heap figure: to the nearest tenth of a mebibyte, also for a heap as large as
// an int can count (where ten times the bytes would not fit 32 bits).
TEST(StatusLine, TheHeapInUseIsShownToTheNearestTenthOfAMebibyte) {
    const int kMiB = 1 << 20;
    struct Case {
        int bytes;
        const char* shown;
    } cases[] = {
        {0, "0.0M"},
        {-5, "0.0M"},
        {kMiB / 20 - 1, "0.0M"},
        {kMiB / 20 + 1, "0.1M"},
        {kMiB / 10, "0.1M"},
        {kMiB + kMiB / 2, "1.5M"},
        {2 * kMiB - kMiB / 20 + 1, "2.0M"},
        {24 * kMiB, "24.0M"},
        {24 * kMiB - 1, "24.0M"},
        {23 * kMiB + 9 * kMiB / 10, "23.9M"},
        {0x7fffffff, "2048.0M"},
    };
    for (const Case& c : cases) {
        char shown[20];
        PGLayer::formatMebibytes(c.bytes, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown) << c.bytes;
    }
}

TEST_F(Toolkit, TriggersPageListsByAScreenOfRowsAndStopAtTheEnds) {
    // Eight rows show, as drawMenu draws them with the built-in font.
    ASSERT_EQ(PGLayer::menuRowsShown(), 8);
    struct Case {
        int count, sel, top;
        unsigned trigger;
        int wantSel, wantTop;
        bool moved;
    };
    const unsigned L = FZScreen::LTRIGGER, R = FZScreen::RTRIGGER;
    const Case cases[] = {
        // Shorter than a screen: to the last row and back to the first, never wrapping.
        {3, 0, 0, R, 2, 0, true},
        {3, 1, 0, R, 2, 0, true},
        {3, 2, 0, L, 0, 0, true},
        {3, 2, 0, R, 2, 0, false},
        {3, 0, 0, L, 0, 0, false},
        // Exactly a screen.
        {8, 0, 0, R, 7, 0, true},
        {8, 3, 0, R, 7, 0, true},
        {8, 7, 0, L, 0, 0, true},
        // One row more than a screen: the list scrolls by the one row it can.
        {9, 0, 0, R, 8, 1, true},
        {9, 4, 0, R, 8, 1, true},
        {9, 8, 1, L, 0, 0, true},
        {9, 5, 1, L, 0, 0, true},
        // Long lists move a screen at a time, the selection keeping its row on the screen.
        {40, 0, 0, R, 8, 8, true},
        {40, 8, 8, R, 16, 16, true},
        {40, 5, 0, R, 13, 8, true},
        {40, 30, 25, R, 38, 32, true},
        {40, 36, 32, R, 39, 32, true},
        {40, 39, 32, R, 39, 32, false},
        {40, 39, 32, L, 31, 24, true},
        {40, 3, 0, L, 0, 0, true},
        {40, 20, 17, L | R, 20, 17, false},
    };
    std::vector<PGLayer::PGMenuItem> list;
    std::string title = "T", none;
    for (const Case& c : cases) {
        list = items(c.count);
        layer->setSel(c.sel);
        layer->setTop(c.top);
        press(0);
        press(c.trigger);
        EXPECT_EQ(layer->menuPageUpdate(c.count), c.moved) << c.count << " from " << c.sel;
        EXPECT_EQ(layer->getSelItem(), c.wantSel) << c.count << " from " << c.sel;
        EXPECT_EQ(layer->getTopItem(), c.wantTop) << c.count << " from " << c.sel;
        // drawMenu agrees: the scroll position stays as paging left it.
        frame([&] { layer->drawMenu(title, none, list); });
        EXPECT_EQ(layer->getTopItem(), c.wantTop) << c.count << " from " << c.sel;
        press(0);
    }
}

TEST_F(Toolkit, HeldTriggerPagesOnceThenRepeatsAfterTwentyFrames) {
    for (unsigned trigger : {(unsigned)FZScreen::RTRIGGER, (unsigned)FZScreen::LTRIGGER}) {
        press(0);
        layer->setSel(500);
        layer->setTop(500);
        std::vector<int> moves;
        for (int frameNo = 1; frameNo <= 23; ++frameNo) {
            press(trigger);
            if (layer->menuPageUpdate(1000)) moves.push_back(frameNo);
        }
        EXPECT_EQ(moves, std::vector<int>({1, 21, 22, 23})) << trigger;
        EXPECT_EQ(layer->getSelItem(), trigger == FZScreen::RTRIGGER ? 532 : 468);
        press(0);
    }
}
