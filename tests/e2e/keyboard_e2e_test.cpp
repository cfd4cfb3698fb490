// The on-screen keyboard driven through the input script, `type` steps among button presses,
// in a handheld program run headless: texts of every alphabet with the presses they took, the
// Invert XO option, the history, cancel against accept, the 64-character cap, a script's type
// step that cannot run, and snapshots of every layout.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::press;

const char kHome[] = "/PSP/GAME/PAGREL";

struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    Stick() {
        for (const char* folder : {"/PSP", "/PSP/GAME", kHome}) mkdir((ms0.path() + folder).c_str(), 0755);
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    std::string trace() const { return ms0.file("trace"); }
    void start(const std::string& script) {
        run = e2e::runHeadless(KEYBOARDDEMO_PATH, ms0.path(), script, {"PAGREL_TRACE=" + trace()});
    }
    // The texts the keyboards of the run were left with, in order: "accepted: TEXT" or "cancelled".
    std::vector<std::string> results() const {
        std::vector<std::string> out;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The controller samples the stand-in handed out, in order.
    std::vector<unsigned> samples() const {
        std::vector<unsigned> out;
        std::istringstream in(e2e::readFile(trace()));
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 7, "sample ") == 0) out.push_back(static_cast<unsigned>(strtoul(line.c_str() + 7, nullptr, 16)));
        }
        return out;
    }
};

// Presses on a phone's on-screen keyboard moved over with its d-pad, to compare with: the rows of
// the alphabet's typewriter layout, left-aligned, that do not wrap around; the cursor starts on
// the first key; every letter is its moves and one confirm, a space one press of its own button.
int phoneKeyboardPresses(const std::vector<std::string>& rows, const std::string& text) {
    int presses = 0, r = 0, c = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++presses;
            ++i;
            continue;
        }
        size_t n = (static_cast<unsigned char>(text[i]) & 0xe0) == 0xc0 ? 2 : 1;
        std::string letter = text.substr(i, n);
        i += n;
        bool found = false;
        for (int row = 0; row < static_cast<int>(rows.size()) && !found; ++row) {
            size_t at = rows[row].find(letter);
            if (at == std::string::npos) continue;
            int col = static_cast<int>(at / n);
            presses += abs(row - r) + abs(col - c) + 1;
            r = row;
            c = col;
            found = true;
        }
        if (!found) return -1;
    }
    return presses;
}

const std::vector<std::string> kQwerty = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
const std::vector<std::string> kJcuken = {"йцукенгшщзхъ", "фывапролджэ", "ячсмитьбю"};
const std::vector<std::string> kGreekQwerty = {"ςερτυθιοπ", "ασδφγηξκλ", "ζχψωβνμ"};

TEST(KeyboardScript, TypeStepsTypeEveryAlphabetInFewerPressesThanAPhone) {
    struct Case {
        const char* text;
        const std::vector<std::string>* phone;  // the phone keyboard to compare with, if any
    };
    const Case cases[] = {
        {"war and peace", &kQwerty},
        {"the quick brown fox jumps over the lazy dog", &kQwerty},
        {"Hello, World!", nullptr},
        {"M\xc3\xbcller", nullptr},                              // Müller
        {"\xc5\x81\xc3\xb3" "d\xc5\xba", nullptr},               // Łódź
        {"\xc3\xa9t\xc3\xa9 \xc3\xa0 Montr\xc3\xa9" "al", nullptr},  // été à Montréal
        {"\xd0\xb2\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0 \xd0\xb8 \xd0\xbc\xd0\xb8\xd1\x80", &kJcuken},  // война и мир
        {"\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0", nullptr},           // ёлка
        {"\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2", nullptr},           // Київ
        {"\xce\xb7 \xce\xb5\xce\xbb\xce\xbb\xce\xb1\xce\xb4\xce\xb1", &kGreekQwerty},  // η ελλαδα
        {"\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1", nullptr},   // Αθήνα
    };
    for (const Case& c : cases) {
        Stick s;
        s.start(std::string("2\ntype ") + c.text + "\n1 start\n2\n");
        ASSERT_EQ(s.run.status, 0) << c.text << ": " << s.run.err;
        std::vector<std::string> results = s.results();
        ASSERT_EQ(results.size(), 1u) << s.run.out;
        EXPECT_EQ(results[0], std::string("accepted: ") + c.text);
        // One sample down a press: those the trace saw, but for Start.
        int presses = -1;
        for (unsigned sample : s.samples()) presses += sample != 0;
        std::string trace = e2e::readFile(s.trace());
        EXPECT_NE(trace.find("type " + std::to_string(presses) + " presses"), std::string::npos) << c.text;
        std::string line = std::string(c.text) + ": " + std::to_string(presses) + " presses";
        if (c.phone) {
            int phone = phoneKeyboardPresses(*c.phone, c.text);
            ASSERT_GT(phone, 0) << c.text;
            EXPECT_LE(presses, phone) << c.text;
            line += ", a phone's d-pad keyboard " + std::to_string(phone);
        }
        printf("%s\n", line.c_str());
    }
}

TEST(KeyboardScript, TypeConfirmsWithTheButtonTheInvertXOOptionNames) {
    struct Case {
        const char* userXml;
        unsigned confirm, back;
    } cases[] = {
        {"<user><options><set option=\"bInvertXO\" value=\"0\" /></options></user>\n", 0x4000, 0x2000},
        {"<user><options><set option=\"bInvertXO\" value=\"1\" /></options></user>\n", 0x2000, 0x4000},
    };
    for (const Case& c : cases) {
        Stick s;
        e2e::writeFile(s.file("user.xml"), c.userXml);
        s.start("2\ntype abc\n1 start\n2\n");
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        EXPECT_EQ(s.results(), std::vector<std::string>{"accepted: abc"});
        int confirms = 0, backs = 0;
        for (unsigned sample : s.samples()) {
            confirms += sample == c.confirm;
            backs += sample == c.back;
        }
        EXPECT_EQ(confirms, 3) << c.userXml;
        EXPECT_EQ(backs, 0) << c.userXml;
    }
}

TEST(KeyboardScript, HistoryCancelAndTypingFromAnywhere) {
    Stick s;
    // From the middle row Up twice reaches the first row, and once more the newest entry.
    std::string toNewest = press("up", 3);
    s.start("2\ntype first\n1 start\n2\n" + std::string("type second\n1 start\n2\n") +
            // Cancelled: not kept.
            "type gone\n1 cross\n2\n" +
            // The newest entry back into the text, and accepted again.
            toNewest + press("circle") + "1 start\n2\n" +
            // The one before it; then typing on after it, from inside the history.
            toNewest + press("up") + press("circle") + toNewest + "type  too\n1 start\n2\n" +
            // Typing after the cursor was moved by hand, and after Select opened a strip.
            press("right", 2) + press("down") + "type xe\n" + press("select") + "type y\n1 start\n2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.results(), (std::vector<std::string>{"accepted: first", "accepted: second", "cancelled",
                                                     "accepted: second", "accepted: first too", "accepted: xey"}));
}

TEST(KeyboardScript, TypeTakesTheRestOfItsLine) {
    Stick s;
    // A '#' is typed, not a comment; one space follows "type", the next is the text's; a
    // carriage return is no part of it; the step may be indented like any other.
    s.start("2\ntype a # b\r\n1 start\r\n2\n  type  c\n1 start\n2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.results(), (std::vector<std::string>{"accepted: a # b", "accepted:  c"}));
}

TEST(KeyboardScript, TheTextStopsAtSixtyFourCharacters) {
    Stick s;
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += "\xce\xb6";  // ζ
    s.start("2\ntype " + seventy + "\n1 start\n2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.results(), std::vector<std::string>{"accepted: " + seventy.substr(0, 128)});
}

TEST(KeyboardScript, ATypeStepThatCannotRunStopsTheRunNamingItsLine) {
    struct Case {
        const char* what;
        const char* program;
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"a program without a keyboard", FZDEMO_PATH, "1\ntype abc\n", "line 2: type needs a program with an on-screen keyboard"},
        {"a character without a key", KEYBOARDDEMO_PATH, "2\ntype ab\xe6\x97\xa5\n1 start\n", "line 2: the on-screen keyboard has no key for U+65E5"},
        {"no text", KEYBOARDDEMO_PATH, "2\ntype\n1 start\n", "line 2: type takes a text"},
        {"text that is not UTF-8", KEYBOARDDEMO_PATH, "2\n1 up\ntype ab\xff\n1 start\n", "line 3: type takes UTF-8 text"},
    };
    for (const Case& c : cases) {
        e2e::TempFolder ms0;
        e2e::Run run = e2e::runHeadless(c.program, ms0.path(), c.script);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out.find("accepted"), std::string::npos) << c.what;
    }
}

TEST(KeyboardScript, EveryLayoutAndTheAccentsStripAsTheySnapshot) {
    Stick s;
    std::string script = "2\ntype Ab\nsnap " + s.snap("latin") + "\n";
    const char* layouts[] = {"digits", "cyrillic", "greek"};
    for (const char* l : layouts) script += press("rtrigger") + "snap " + s.snap(l) + "\n";
    // Back on the Latin grid, on e: its accents.
    script += press("rtrigger") + "type e\n" + press("select") + "snap " + s.snap("accents") + "\n";
    s.start(script);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::vector<e2e::Image> shots;
    for (const char* name : {"latin", "digits", "cyrillic", "greek", "accents"}) {
        shots.push_back(e2e::readPng(s.snap(name)));
        ASSERT_TRUE(shots.back().ok()) << name;
    }
    // The tab of the layout shown is the dark one; the other tabs lie on the light title bar.
    for (int i = 0; i < 4; ++i) {
        for (int tab = 0; tab < 4; ++tab) {
            uint32_t pixel = shots[i].at(252 + tab * 40 + 4, 38);
            if (tab == i) {
                EXPECT_EQ(pixel, 0x333333u) << "layout " << i;
            } else {
                EXPECT_NE(pixel, 0x333333u) << "layout " << i << " tab " << tab;
            }
        }
    }
    // Every grid differs from the others, and the text typed shows in each: the same field.
    auto region = [](const e2e::Image& img, int x0, int y0, int x1, int y1) {
        std::vector<uint32_t> out;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) out.push_back(img.at(x, y));
        }
        return out;
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(region(shots[i], 25, 133, 455, 238), region(shots[j], 25, 133, 455, 238));
        EXPECT_EQ(region(shots[i], 25, 54, 300, 76), region(shots[0], 25, 54, 300, 76)) << "layout " << i;
    }
    // The strip: a light frame over the row above e, whose first accent (é) is selected, white.
    const e2e::Image& accents = shots[4];
    EXPECT_NE(region(accents, 25, 133, 455, 238), region(shots[0], 25, 133, 455, 238));
    int lit = 0;
    for (int x = 25; x < 455; ++x) lit += accents.at(x, 133 + 21 - 3 + 1) == 0xaaaaaau;
    EXPECT_GT(lit, 8 * 30) << "a frame as wide as e's nine accents";
}

}  // namespace
