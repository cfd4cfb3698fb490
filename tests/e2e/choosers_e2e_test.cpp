// The file and colour choosers seen by a user: the real program run headless from a memory stick.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One fresh press: the button down for one sample, then up for one, so that the next layer
std::string hold(const std::string& button, int frames) {
    return std::to_string(frames) + " " + button + "\n1\n";
}

// From the main menu at start to the given row of the options page (which opens on row 1).
std::string optionsItem(int item) {
    return "3\n" + press("down", 2) + press("circle") + press("up") + press("down", item);
}

// The font chooser opens in the base folder, three levels below the stick's root, where
// "fonts" is the second folder after "PSP".
const std::string kFontsFolderFromHome = press("triangle", 3) + press("down") + press("circle");

struct Session {
    e2e::TempFolder ms0;
    e2e::Run run;
    std::string home() const { return ms0.path() + kHome; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // Runs Pagrel with `script`; "SNAP name" lines become snapshots into the stick's root.
    void start(const std::string& script) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded);
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(ms0.file(relative)); }
    std::string userXml() const { return e2e::readFile(home() + "/user.xml"); }
    // The value stored for `option`, or "(none)" when the file has no such line.
    std::string option(const std::string& name) const {
        std::string xml = userXml();
        std::string key = "<set option=\"" + name + "\" value=\"";
        size_t at = xml.find(key);
        if (at == std::string::npos) return "(none)";
        at += key.size();
        return xml.substr(at, xml.find('"', at) - at);
    }
};

// Pixels of two snapshots that differ by more than a rounding step in a channel.
int differingPixels(const e2e::Image& a, const e2e::Image& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (a.at(x, y) != b.at(x, y)) ++count;
        }
    }
    return count;
}

using e2e::near;

}  // namespace

TEST(FontChooser, FileThatPassesTheFourByteCheckBecomesTheTextFont) {
    struct Case {
        std::string name;
        std::string content;  // empty: a copy of the DejaVu TrueType file
    };
    const Case cases[] = {{"DejaVuSans.ttf", ""}, {"bitmap.fon", std::string("MZ", 2)}};
    for (const Case& c : cases) {
        std::string content = c.content.empty() ? e2e::readFile(kDejaVu) : c.content;
        if (content.empty()) GTEST_SKIP() << kDejaVu << " is not installed";
        Session s;
        s.folder("fonts");
        e2e::writeFile(s.ms0.file("fonts/" + c.name), content);
        s.start(optionsItem(2) + press("circle") + kFontsFolderFromHome + press("circle") + "SNAP options\n");
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        EXPECT_EQ(s.option("txtFont"), "ms0:/fonts/" + c.name);
        // The font chooser keeps its own folder: "Open file" stays where the documents are.
        EXPECT_EQ(s.option("lastFontFolder"), "ms0:/fonts");
        EXPECT_EQ(s.option("lastFolder"), "ms0:" + kHome);
    }
}

TEST(FontChooser, RefusedFileShowsThePopupOverTheChooserAndChangesNothing) {
    struct Case {
        std::string name;
        std::string content;
    };
    const Case cases[] = {
        {"opentype.otf", std::string("OTTO\0\x0b\0\x80", 8)},
        {"collection.ttc", std::string("ttcf\0\1\0\0", 8)},
        {"two.ttf", std::string("\0\2", 2)},
        {"empty.ttf", ""},
    };
    for (const Case& c : cases) {
        Session s;
        s.folder("fonts");
        e2e::writeFile(s.ms0.file("fonts/" + c.name), c.content);
        s.start(optionsItem(2) + press("circle") + kFontsFolderFromHome + "SNAP chooser\n" + press("circle") +
                "SNAP popup\n" + press("cross") + "SNAP closed\n" + press("cross"));
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        e2e::Image chooser = e2e::readPng(s.snap("chooser"));
        e2e::Image popup = e2e::readPng(s.snap("popup"));
        e2e::Image closed = e2e::readPng(s.snap("closed"));
        ASSERT_TRUE(chooser.ok() && popup.ok() && closed.ok()) << c.name;
        // The popup box covers the middle of the screen; closing it uncovers the same chooser.
        EXPECT_GT(differingPixels(chooser, popup, 40, 111, 440, 167), 5000) << c.name;
        EXPECT_EQ(differingPixels(chooser, closed, 0, 0, 480, 272), 0) << c.name;
        EXPECT_EQ(s.option("txtFont"), "pagrel:builtin") << c.name;
        // The second back closed the chooser itself, which saved where it was.
        EXPECT_EQ(s.option("lastFontFolder"), "ms0:/fonts") << c.name;
        EXPECT_EQ(s.option("lastFolder"), "ms0:" + kHome) << c.name;
    }
}

TEST(FontChooser, TriangleOnTheFontRowGoesBackToTheBuiltInFont) {
    std::string content = e2e::readFile(kDejaVu);
    if (content.empty()) GTEST_SKIP() << kDejaVu << " is not installed";
    Session s;
    s.folder("fonts");
    e2e::writeFile(s.ms0.file("fonts/DejaVuSans.ttf"), content);
    s.start(optionsItem(2) + press("circle") + kFontsFolderFromHome + press("circle"));
    ASSERT_EQ(s.option("txtFont"), "ms0:/fonts/DejaVuSans.ttf");

    // Next start: the font is still chosen; Triangle drops it, leaving the page saves that.
    s.start(optionsItem(2) + press("triangle") + press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.option("txtFont"), "pagrel:builtin");
}

TEST(ColorChooser, EachColourRowStoresItsOwnOptionWithTheAlphaByte) {
    struct Case {
        int item;
        const char* option;
        const char* stored;   // the default with 0xFF on top, as a signed decimal
        const char* reduced;  // what the next start keeps
    };
    const Case cases[] = {
        {5, "txtFGColor", "-1", "16777215"},
        {6, "txtBGColor", "-16777216", "0"},
        {10, "pdfBGColor", "-11513776", "5263440"},
    };
    for (const Case& c : cases) {
        Session s;
        s.start(optionsItem(c.item) + press("circle") + press("cross"));
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        EXPECT_EQ(s.option(c.option), c.stored) << c.option;
        s.start("1\n");
        EXPECT_EQ(s.option(c.option), c.reduced) << c.option;
    }
}

TEST(ColorChooser, PickedColourIsShownStoredAndReducedAtTheNextStart) {
    Session s;
    // Text background, black at first: full saturation, then full value gives red; then 48 steps
    // down the hue bar (one, then 47 repeats from the 21st frame) give 119.67 degrees, green
    // with a trace of red: 0xFF00FF01.
    s.start(optionsItem(6) + press("circle") + "SNAP black\n" + hold("up", 170) + hold("right", 170) +
            "SNAP red\n" + press("circle") + hold("down", 67) + "SNAP green\n" + press("cross") +
            "SNAP options\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.option("txtBGColor"), "-16711935");

    e2e::Image black = e2e::readPng(s.snap("black"));
    e2e::Image red = e2e::readPng(s.snap("red"));
    e2e::Image green = e2e::readPng(s.snap("green"));
    e2e::Image options = e2e::readPng(s.snap("options"));
    ASSERT_TRUE(black.ok() && red.ok() && green.ok() && options.ok());
    EXPECT_EQ(black.at(350, 170), 0x000000u);
    EXPECT_EQ(red.at(350, 170), 0xff0000u);
    EXPECT_EQ(green.at(350, 170), 0x01ff00u);
    // Square: the pure hue at the top right, white at the bottom right, black along the left.
    EXPECT_TRUE(near(red.at(218, 77), 0xff0000, 8)) << std::hex << red.at(218, 77);
    EXPECT_TRUE(near(red.at(218, 218), 0xffffff, 8)) << std::hex << red.at(218, 218);
    EXPECT_TRUE(near(red.at(76, 150), 0x000000, 8)) << std::hex << red.at(76, 150);
    EXPECT_TRUE(near(green.at(218, 77), 0x00ff00, 8)) << std::hex << green.at(218, 77);
    // Hue bar, dimmed by the frame's 0xcc ambient: red at the top, blue two thirds down.
    EXPECT_TRUE(near(red.at(261, 75), 0xcc0000, 12)) << std::hex << red.at(261, 75);
    EXPECT_TRUE(near(red.at(261, 75 + 97), 0x0000cc, 24)) << std::hex << red.at(261, 172);
    EXPECT_EQ(differingPixels(black, green, 300, 120, 400, 220), 100 * 100) << "the whole swatch changed";
    // Back on the options page the row's swatch shows the new colour.
    EXPECT_EQ(options.at(310, 203), 0x01ff00u) << std::hex << options.at(310, 203);

    s.start("1\n");
    EXPECT_EQ(s.option("txtBGColor"), "65281");
}

TEST(FileChooser, LastFolderFollowsTheChooserAcrossARestart) {
    Session s;
    s.folder("docs/inner/deeper");
    e2e::writeFile(s.ms0.file("docs/inner/book.txt"), "text");
    // Open file, up to the stick's root, into docs and inner, then leave with back.
    s.start("3\n" + press("circle") + press("triangle", 3) + press("down") + press("circle") + press("circle") +
            "SNAP inner\n" + press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.option("lastFolder"), "ms0:/docs/inner");

    // The next start opens there: the first row is the folder deeper.
    s.start("3\n" + press("circle") + press("circle") + press("start"));
    EXPECT_EQ(s.option("lastFolder"), "ms0:/docs/inner/deeper");

    // With the folder gone, the chooser opens in the base folder, and says so in a popup that
    // back closes first.
    std::filesystem::remove_all(s.ms0.file("docs"));
    s.start("3\n" + press("circle") + press("cross", 2));
    EXPECT_EQ(s.option("lastFolder"), "ms0:" + kHome);
}

// Confirming what is no document shows a popup naming the cause over the list, which stays; back
// closes the popup and the list is as it was.
TEST(FileChooser, AFifoConfirmedShowsNotADocumentOverTheListThatStays) {
    Session s;
    s.folder("docs");
    s.folder(kHome.substr(1));
    e2e::writeFile(s.ms0.file("docs/book.txt"), "text");
    ASSERT_EQ(mkfifo(s.ms0.file("docs/a fifo").c_str(), 0600), 0);
    e2e::writeFile(s.home() + "/user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    s.start("3\n" + press("circle") + "SNAP list\n" + press("circle") + "SNAP popup\n" + press("cross") + "SNAP after\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image list = e2e::readPng(s.snap("list")), popup = e2e::readPng(s.snap("popup")),
               after = e2e::readPng(s.snap("after"));
    ASSERT_TRUE(list.ok() && popup.ok() && after.ok());
    EXPECT_GT(differingPixels(list, popup, 0, 0, 480, 272), 5000) << "a popup over the list";
    EXPECT_EQ(differingPixels(list, after, 0, 0, 480, 272), 0) << "the list as it was";
    // The popup's red title bar, where the list shows its rows.
    EXPECT_TRUE(near(popup.at(200, 129), 0xff6060, 40)) << std::hex << popup.at(200, 129);
}
