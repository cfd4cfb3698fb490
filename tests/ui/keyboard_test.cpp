// The on-screen keyboard: its grids and glyphs, the cursor's wrap-around, typing every alphabet
// through the presses its planner asks for (as the stand-in's `type` step makes them), the
// 64-character cap, accept and cancel, the history, and frames that allocate nothing.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fzscreen.h"
#include "heapcount.h"
#include "pagrelhost.h"
#include "pgkeyboard.h"
#include "pgkeyboardhistory.h"
#include "pgkeyglyphs.h"
#include "pgkeylayouts.h"
#include "pguser.h"
#include "pgutf8.h"
#include "toolkitsetup.h"

namespace {

enum { kAccept = 300, kCancel = 301 };

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        history.clear();
    }
    void TearDown() override {
        if (keyboard) keyboard->release();
        pagrelHostReleaseController();
    }

    // A keyboard on the Latin layout's home key, every button seen up.
    void open(PGKeyboardHistory* h = nullptr, bool masked = false, const std::string& text = "") {
        if (keyboard) keyboard->release();
        PGKeyboard::Setup setup;
        setup.title = "Find";
        setup.acceptCommand = kAccept;
        setup.cancelCommand = kCancel;
        setup.history = h;
        setup.masked = masked;
        setup.text = text;
        keyboard = PGKeyboard::create(setup);
        ASSERT_NE(keyboard, nullptr);
        sample(0);
        while (keyboard->getCursor().layout != kKeyLayoutLatin) press(FZScreen::RTRIGGER);
    }
    int sample(unsigned mask) {
        pagrelHostSetController(mask, 128, 128);
        FZScreen::readCtrl();
        return keyboard->update(mask);
    }
    // Held for `frames` samples, then let go; the command of the first sample that gave one.
    int press(unsigned mask, int frames = 1) {
        int command = 0;
        for (int i = 0; i < frames; ++i) {
            int c = sample(mask);
            if (!command) command = c;
        }
        int c = sample(0);
        return command ? command : c;
    }
    // What the stand-in does for `type TEXT`: the presses the keyboard asks for, one sample down
    // and one up each. Returns their number, or -1 when the keyboard has no key for a character.
    int type(const std::string& text) {
        unsigned missing = 0;
        int n = pagrelKeyboardPresses(text.c_str(), nullptr, 0, &missing);
        if (n < 0) return -1;
        std::vector<unsigned> masks(static_cast<size_t>(n));
        pagrelKeyboardPresses(text.c_str(), masks.data(), n, &missing);
        for (unsigned mask : masks) press(mask);
        return n;
    }
    std::string text() const { return keyboard->getText(); }

    void frame() {
        beginLayerFrame();
        keyboard->render();
        int stride = 0;
        endLayerFrame(stride);
    }
    uint32_t at(int x, int y) {
        int stride = 0;
        const uint32_t* f = pagrelHostDisplayedFrame(&stride);
        return f[y * stride + x] & 0xffffff;
    }
    // The frame's pixels in a rectangle, for comparing two frames.
    std::vector<uint32_t> pixels(int x0, int y0, int x1, int y1) {
        std::vector<uint32_t> out;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) out.push_back(at(x, y));
        }
        return out;
    }

    PGKeyboardHistory history;
    PGKeyboard* keyboard = nullptr;
};

bool isLetter(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xdf && c < 0x2000 && c != 0xf7);
}

// Presses from one key to another of a grid that wraps both ways, but for Up from the first row,
// which enters the history when there is one: the distance as the grid's geometry gives it.
int gridDistance(const PGKeyLayout& l, int r0, int c0, int r1, int c1, bool history) {
    int dc = abs(c1 - c0);
    if (l.cols - dc < dc) dc = l.cols - dc;
    int down = ((r1 - r0) % l.rows + l.rows) % l.rows;
    int up = l.rows - down;
    if (down == 0) return dc;
    // Going up passes through the first row only when the target lies below the start.
    bool upCrossesTop = r1 > r0;
    int dr = history && upCrossesTop ? down : (down < up ? down : up);
    return dr + dc;
}

TEST(KeyLayouts, EveryCellIsAKeyThatTheGlyphsDrawWithItsCapitalAndAccents) {
    setUpToolkit();
    PGKeyGlyphs* glyphs = PGKeyGlyphs::create();
    ASSERT_NE(glyphs, nullptr);
    for (unsigned sign : {0x21e7u, 0x25a1u, 0x2022u, 0x2026u, 0xfffdu}) EXPECT_TRUE(glyphs->has(sign)) << sign;
    EXPECT_FALSE(glyphs->has(0x65e5)) << "a character outside the keyboard's alphabets";
    for (int i = 0; i < kKeyLayoutCount; ++i) {
        const PGKeyLayout& l = pgKeyLayout(i);
        SCOPED_TRACE(l.name);
        // The planner numbers cursors within these bounds.
        ASSERT_LE(l.rows, 8);
        ASSERT_LE(l.cols, 16);
        ASSERT_LT(l.homeRow, l.rows);
        ASSERT_LT(l.homeCol, l.cols);
        for (const char* p = l.name; *p;) EXPECT_TRUE(glyphs->has(pgUtf8Next(p)));
        for (int k = 0; k < l.rows * l.cols; ++k) {
            unsigned code = l.keys[k];
            ASSERT_NE(code, 0u) << "cell " << k;
            EXPECT_TRUE(glyphs->has(code)) << code;
            EXPECT_TRUE(glyphs->has(pgKeyUpper(code))) << code;
            const unsigned short* v = pgKeyVariants(code);
            int n = 0;
            for (; v && v[n]; ++n) {
                EXPECT_TRUE(glyphs->has(v[n])) << v[n];
                EXPECT_TRUE(glyphs->has(pgKeyUpper(v[n]))) << v[n];
            }
            EXPECT_LE(n, 15) << code;
        }
    }
    glyphs->release();
}

TEST(KeyLayouts, CapitalsOfSmallLetters) {
    const unsigned pairs[][2] = {
        {'a', 'A'},       {'z', 'Z'},       {0xe9, 0xc9},     {0xfe, 0xde},     {0xff, 0x178},    {0xdf, 0x1e9e},
        {0x101, 0x100},   {0x131, 0x130},   {0x13a, 0x139},   {0x148, 0x147},   {0x14b, 0x14a},   {0x17e, 0x17d},
        {0x219, 0x218},   {0x3b1, 0x391},   {0x3c2, 0x3a3},   {0x3c9, 0x3a9},   {0x3ac, 0x386},   {0x3ad, 0x388},
        {0x3af, 0x38a},   {0x3cc, 0x38c},   {0x3cd, 0x38e},   {0x3ce, 0x38f},   {0x3ca, 0x3aa},   {0x3cb, 0x3ab},
        {0x430, 0x410},   {0x44f, 0x42f},   {0x451, 0x401},   {0x45f, 0x40f},   {0x491, 0x490},
        // Their own capitals: no capital of one code point, or not a small letter.
        {0x390, 0x390},   {0x3b0, 0x3b0},   {'1', '1'},       {0xf7, 0xf7},     {'A', 'A'},       {0x20ac, 0x20ac},
    };
    for (const auto& p : pairs) EXPECT_EQ(pgKeyUpper(p[0]), p[1]) << std::hex << p[0];
    // Every letter a key or a strip types has a capital of its own but ΐ and ΰ.
    for (int i = 0; i < kKeyLayoutCount; ++i) {
        const PGKeyLayout& l = pgKeyLayout(i);
        for (int k = 0; k < l.rows * l.cols; ++k) {
            std::vector<unsigned> codes = {l.keys[k]};
            for (const unsigned short* v = pgKeyVariants(l.keys[k]); v && *v; ++v) codes.push_back(*v);
            for (unsigned c : codes) {
                if (!isLetter(c)) continue;
                unsigned up = pgKeyUpper(c);
                if (c != 0x390 && c != 0x3b0) {
                    EXPECT_NE(up, c) << std::hex << c;
                }
                EXPECT_EQ(pgKeyUpper(up), up) << std::hex << c;
            }
        }
    }
}

TEST(KeyboardCursor, WrapsAtEveryEdgeAndUpFromTheFirstRowEntersTheHistory) {
    struct Case {
        const char* what;
        int layout, row, col, history;
        int entries;
        PGKeyPress press;
        int wantLayout, wantRow, wantCol, wantHistory;
    };
    const Case cases[] = {
        {"left from the first column", kKeyLayoutLatin, 0, 0, -1, 0, kPressLeft, kKeyLayoutLatin, 0, 5, -1},
        {"right from the last column", kKeyLayoutLatin, 2, 5, -1, 0, kPressRight, kKeyLayoutLatin, 2, 0, -1},
        {"down from the last row", kKeyLayoutLatin, 4, 2, -1, 3, kPressDown, kKeyLayoutLatin, 0, 2, -1},
        {"up from the first row, no history", kKeyLayoutLatin, 0, 2, -1, 0, kPressUp, kKeyLayoutLatin, 4, 2, -1},
        {"up from the first row", kKeyLayoutLatin, 0, 2, -1, 3, kPressUp, kKeyLayoutLatin, 0, 2, 0},
        {"up in the history", kKeyLayoutLatin, 0, 2, 0, 3, kPressUp, kKeyLayoutLatin, 0, 2, 1},
        {"up at the oldest entry", kKeyLayoutLatin, 0, 2, 2, 3, kPressUp, kKeyLayoutLatin, 0, 2, 2},
        {"down in the history", kKeyLayoutLatin, 0, 2, 2, 3, kPressDown, kKeyLayoutLatin, 0, 2, 1},
        {"down from the newest entry", kKeyLayoutLatin, 0, 4, 0, 3, kPressDown, kKeyLayoutLatin, 0, 4, -1},
        {"left in the history", kKeyLayoutLatin, 0, 4, 1, 3, kPressLeft, kKeyLayoutLatin, 0, 4, 1},
        {"the last layout from the first", kKeyLayoutLatin, 1, 1, -1, 0, kPressPrevLayout, kKeyLayoutGreek, 1, 1, -1},
        {"the first layout from the last", kKeyLayoutGreek, 1, 1, -1, 0, kPressNextLayout, kKeyLayoutLatin, 1, 1, -1},
        {"a narrower grid", kKeyLayoutDigits, 3, 10, -1, 0, kPressPrevLayout, kKeyLayoutLatin, 3, 5, -1},
        {"a taller grid keeps the row", kKeyLayoutDigits, 3, 4, -1, 0, kPressNextLayout, kKeyLayoutCyrillic, 3, 4, -1},
        {"a shorter grid", kKeyLayoutLatin, 4, 1, -1, 0, kPressNextLayout, kKeyLayoutDigits, 3, 1, -1},
    };
    for (const Case& c : cases) {
        PGKeyboardCursor cursor = PGKeyboardCursor::home(c.layout);
        cursor.row = static_cast<signed char>(c.row);
        cursor.col = static_cast<signed char>(c.col);
        cursor.history = static_cast<signed char>(c.history);
        cursor.press(c.press, c.entries);
        EXPECT_EQ(cursor.layout, c.wantLayout) << c.what;
        EXPECT_EQ(cursor.row, c.wantRow) << c.what;
        EXPECT_EQ(cursor.col, c.wantCol) << c.what;
        EXPECT_EQ(cursor.history, c.wantHistory) << c.what;
    }
}

TEST_F(Keyboard, PlannedPressesTakeTheShortestWayAroundTheGrid) {
    // Small Latin letters and spaces: each letter costs the grid distance and one confirm, a space
    // one Triangle; the planner must find the wrap-around, and keep out of the history.
    const PGKeyLayout& latin = pgKeyLayout(kKeyLayoutLatin);
    struct Case {
        const char* text;
        int historyEntries;
    };
    const Case cases[] = {
        {"af", 0},             // one Left around the edge, not five Right
        {"ay", 0},             // one Up around the top
        {"ay", 2},             // four Down: Up would enter the history
        {"yes", 0},
        {"war and peace", 0},
        {"war and peace", 3},
        {"quiz", 3},
    };
    for (const Case& c : cases) {
        history.clear();
        for (int i = 0; i < c.historyEntries; ++i) history.add(std::to_string(i).c_str());
        open(&history);
        int want = 0, r = latin.homeRow, col = latin.homeCol;
        for (const char* p = c.text; *p; ++p) {
            if (*p == ' ') {
                ++want;
                continue;
            }
            int index = static_cast<int>(*p - 'a');
            int r1 = index / latin.cols, c1 = index % latin.cols;
            want += gridDistance(latin, r, col, r1, c1, c.historyEntries > 0) + 1;
            r = r1;
            col = c1;
        }
        EXPECT_EQ(type(c.text), want) << c.text << " with " << c.historyEntries << " entries";
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(Keyboard, TypesEveryAlphabetWithItsAccentsAndCapitals) {
    const char* texts[] = {
        "war and peace",
        "Hello, World!",
        "M\xc3\xbcller",                                    // Müller
        "fa\xc3\xa7" "ade na\xc3\xaf" "ve",                 // façade naïve
        "\xc5\x81\xc3\xb3" "d\xc5\xba",                     // Łódź
        "\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing",               // Ærøskøbing
        "STRA\xe1\xba\x9e" "E stra\xc3\x9f" "e",            // STRAẞE straße
        "\xc4\xb0stanbul",                                  // İstanbul
        "\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0",                 // ёлка
        "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2",                 // Київ
        "\xd0\x82\xd0\xbe\xd1\x80\xd1\x92\xd0\xb5",         // Ђорђе
        "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1",         // Αθήνα
        "\xce\xb4\xce\xb9\xce\xb1\xce\xbb\xcf\x8d\xcf\x89", // διαλύω
        "\xce\x90 \xce\xb0",                                // ΐ ΰ
        "100 \xe2\x82\xac \xe2\x80\x94 \xc2\xabok\xc2\xbb", // 100 € — «ok»
    };
    for (bool invertXO : {true, false}) {
        PGUser::options.bInvertXO = invertXO;
        for (const char* t : texts) {
            open();
            int presses = type(t);
            EXPECT_GT(presses, 0) << t;
            EXPECT_EQ(text(), t) << "Invert XO " << invertXO;
        }
    }
}

TEST_F(Keyboard, ACharacterWithoutAKeyOrNoKeyboardIsRefused) {
    open();
    unsigned missing = 0;
    EXPECT_EQ(pagrelKeyboardPresses("ab\xe6\x97\xa5", nullptr, 0, &missing), -2);  // ab日
    EXPECT_EQ(missing, 0x65e5u);
    EXPECT_EQ(PGKeyboard::shown(), keyboard);
    keyboard->release();
    keyboard = nullptr;
    EXPECT_EQ(PGKeyboard::shown(), nullptr);
    EXPECT_EQ(pagrelKeyboardPresses("ab", nullptr, 0, &missing), -1);
}

TEST_F(Keyboard, TheTextHoldsSixtyFourCharacters) {
    open();
    // Two bytes each: the cap counts characters, not bytes.
    std::string many;
    for (int i = 0; i < 70; ++i) many += "\xd1\x91";  // ё
    type(many);
    EXPECT_EQ(pgUtf8Count(keyboard->getText()), 64);
    EXPECT_EQ(text().size(), 128u);
    press(FZScreen::SQUARE);
    EXPECT_EQ(pgUtf8Count(keyboard->getText()), 63);
    type("xyz");
    EXPECT_EQ(text(), many.substr(0, 126) + "x");

    // A text given to open with is cut the same way.
    open(nullptr, false, std::string(100, 'q'));
    EXPECT_EQ(text(), std::string(64, 'q'));
}

TEST_F(Keyboard, SquareDeletesWholeCharactersAndRepeatsWhileHeld) {
    open(nullptr, false, "a\xd1\x91\xe2\x82\xac");  // aё€
    press(FZScreen::SQUARE);
    EXPECT_EQ(text(), "a\xd1\x91");
    press(FZScreen::SQUARE);
    EXPECT_EQ(text(), "a");
    press(FZScreen::SQUARE);
    press(FZScreen::SQUARE);
    EXPECT_EQ(text(), "");
    // Held 25 frames: the first, then every one from the 21st.
    open(nullptr, false, "0123456789");
    press(FZScreen::SQUARE, 25);
    EXPECT_EQ(text(), "0123");
}

TEST_F(Keyboard, StartAcceptsIntoTheHistoryAndBackCancelsByTheInvertXOOption) {
    struct Case {
        bool invertXO;
        unsigned back;
    } cases[] = {{true, FZScreen::CROSS}, {false, FZScreen::CIRCLE}};
    for (const Case& c : cases) {
        PGUser::options.bInvertXO = c.invertXO;
        history.clear();
        open(&history);
        type("kept");
        EXPECT_EQ(press(FZScreen::START), kAccept);
        EXPECT_EQ(text(), "kept") << "the opener reads it after the command";
        ASSERT_EQ(history.count(), 1);
        EXPECT_STREQ(history.at(0), "kept");

        open(&history);
        type("dropped");
        EXPECT_EQ(press(c.back), kCancel);
        EXPECT_EQ(history.count(), 1) << "a cancelled text is not kept";

        // Back in the strip of accents only closes the strip.
        open(&history);
        type("e");
        press(FZScreen::SELECT);
        ASSERT_GE(keyboard->getCursor().strip, 0);
        EXPECT_EQ(press(c.back), 0);
        EXPECT_EQ(keyboard->getCursor().strip, -1);
        EXPECT_EQ(press(c.back), kCancel);
    }
}

TEST(KeyboardHistory, KeepsTheLastEightNewestFirstWithoutRepeats) {
    PGKeyboardHistory h;
    for (int i = 0; i < 10; ++i) h.add(("search " + std::to_string(i)).c_str());
    ASSERT_EQ(h.count(), 8);
    EXPECT_STREQ(h.at(0), "search 9");
    EXPECT_STREQ(h.at(7), "search 2");
    h.add("search 5");
    ASSERT_EQ(h.count(), 8);
    EXPECT_STREQ(h.at(0), "search 5");
    EXPECT_STREQ(h.at(1), "search 9");
    EXPECT_STREQ(h.at(5), "search 4");
    EXPECT_STREQ(h.at(7), "search 2") << "nothing dropped for a text already kept";
    h.add("");
    EXPECT_STREQ(h.at(0), "search 5") << "an empty text is not kept";
    h.add(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(h.at(0)), std::string(64, 'x'));
    EXPECT_STREQ(h.at(7), "search 3");
    // The run's searches are one history for every keyboard that asks for it.
    EXPECT_EQ(&PGKeyboardHistory::searches(), &PGKeyboardHistory::searches());
}

TEST_F(Keyboard, UpFromTheFirstRowReachesTheHistoryAndConfirmTakesAnEntry) {
    history.add("oldest");
    history.add("middle");
    history.add("newest");
    open(&history, false, "typed");
    const PGKeyLayout& latin = pgKeyLayout(kKeyLayoutLatin);
    for (int i = 0; i < latin.homeRow; ++i) press(FZScreen::UP);
    ASSERT_EQ(keyboard->getCursor().row, 0);
    ASSERT_EQ(keyboard->getCursor().history, -1);
    press(FZScreen::UP);
    EXPECT_EQ(keyboard->getCursor().history, 0);
    // The entry selected is drawn as the selection bar, the newest on the row next to the grid.
    frame();
    EXPECT_EQ(at(200, 79 + 2 * 17 + 8), 0xffffffu);
    EXPECT_NE(at(200, 79 + 8), 0xffffffu);
    press(FZScreen::CIRCLE);
    EXPECT_EQ(text(), "newest");
    EXPECT_EQ(keyboard->getCursor().history, -1);
    EXPECT_EQ(keyboard->getCursor().row, 0);

    press(FZScreen::UP, 1);
    press(FZScreen::UP);
    press(FZScreen::UP);
    press(FZScreen::UP);
    EXPECT_EQ(keyboard->getCursor().history, 2) << "the oldest stops Up";
    frame();
    EXPECT_EQ(at(200, 79 + 8), 0xffffffu);
    press(FZScreen::CIRCLE);
    EXPECT_EQ(text(), "oldest");
    // Typing goes on after it.
    type("!");
    EXPECT_EQ(text(), "oldest!");
}

TEST_F(Keyboard, TheSelectedKeyAndTheLayoutsTabShowWhereTheCursorIs) {
    open();
    const PGKeyLayout& latin = pgKeyLayout(kKeyLayoutLatin);
    // Latin keys are 60 wide from x 60, rows 21 apart from y 133; the tabs 40 wide from x 252.
    auto keyCentre = [](int left, int width, int row, int col, int& x, int& y) {
        x = left + col * width + 4;
        y = 133 + row * 21 + 10;
    };
    int x, y;
    frame();
    keyCentre(60, 60, latin.homeRow, latin.homeCol, x, y);
    EXPECT_EQ(at(x, y), 0xffffffu);
    keyCentre(60, 60, latin.homeRow, latin.homeCol + 1, x, y);
    EXPECT_NE(at(x, y), 0xffffffu);
    EXPECT_EQ(at(252 + 4, 38), 0x333333u);
    EXPECT_NE(at(252 + 40 + 4, 38), 0x333333u);

    press(FZScreen::RIGHT);
    frame();
    EXPECT_EQ(at(x, y), 0xffffffu);
    // The digits: eleven keys of 38 from x 31; the cursor keeps its place on the grid.
    press(FZScreen::RTRIGGER);
    frame();
    keyCentre(31, 38, latin.homeRow, latin.homeCol + 1, x, y);
    EXPECT_EQ(at(x, y), 0xffffffu);
    EXPECT_EQ(at(252 + 40 + 4, 38), 0x333333u);
    EXPECT_NE(at(252 + 4, 38), 0x333333u);
}

TEST_F(Keyboard, AMaskedTextShowsBulletsAndUnmaskedItsLetters) {
    auto fieldOf = [&](bool masked, const char* t) {
        open(nullptr, masked, t);
        frame();
        return pixels(25, 54, 400, 76);
    };
    EXPECT_EQ(fieldOf(true, "abc"), fieldOf(true, "xyz"));
    EXPECT_NE(fieldOf(false, "abc"), fieldOf(false, "xyz"));
    EXPECT_NE(fieldOf(true, "abc"), fieldOf(true, "abcd"));
}

TEST_F(Keyboard, ItsGlyphsTakeSixtyFiveKilobytesWhileOpenAndNothingAfter) {
    open();
    keyboard->release();
    keyboard = nullptr;
    int before = FZScreen::getUsedMemory();
    open();
    int shown = FZScreen::getUsedMemory();
    keyboard->release();
    keyboard = nullptr;
    int after = FZScreen::getUsedMemory();
    // A 256 x 256 atlas of 8-bit coverage with its palette, and the layer.
    EXPECT_GT(shown - before, 64 * 1024);
    EXPECT_LT(shown - before, 68 * 1024);
    EXPECT_EQ(after, before);
}

TEST_F(Keyboard, FramesAllocateNothing) {
    for (int i = 0; i < 8; ++i) history.add((std::string(60, 'h') + std::to_string(i)).c_str());
    for (bool masked : {false, true}) {
        open(&history, masked, std::string(64, 'w'));
        // Through the grid, every layout, a strip of accents and the history.
        const unsigned walk[] = {FZScreen::RIGHT,    FZScreen::DOWN,     FZScreen::RTRIGGER, FZScreen::RTRIGGER,
                                 FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::SQUARE,   FZScreen::CIRCLE,
                                 FZScreen::SELECT,   FZScreen::RIGHT,    FZScreen::CIRCLE,   FZScreen::TRIANGLE,
                                 FZScreen::UP,       FZScreen::UP,       FZScreen::UP,       FZScreen::UP,
                                 FZScreen::UP,       FZScreen::UP,       FZScreen::UP};
        frame();
        long before = heapAllocations();
        for (unsigned mask : walk) {
            press(mask);
            frame();
        }
        EXPECT_EQ(heapAllocations() - before, 0) << "masked " << masked;
        EXPECT_GE(keyboard->getCursor().history, 0) << "the walk ended in the history";
    }
}

}  // namespace
