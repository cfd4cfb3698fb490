// The application shell seen by a user: the real program run headless from a memory stick.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

const std::string kHome = "/PSP/GAME/PAGREL";

// One fresh press: the button down for one sample, then up for one.
std::string press(const std::string& button, int times = 1) {
    std::string s;
    for (int i = 0; i < times; ++i) s += "1 " + button + "\n1\n";
    return s;
}

struct Session {
    e2e::TempFolder ms0;
    e2e::Run run;
    std::string home() const { return ms0.path() + kHome; }
    std::string file(const std::string& name) const { return home() + "/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // Runs Pagrel with `script`; "SNAP(name)" in the script becomes a snapshot line.
    void start(std::string script, std::vector<std::string> env = {}) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded, env);
    }
    std::string userXml() const { return e2e::readFile(file("user.xml")); }
};

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

uint32_t blendOver(uint32_t src, unsigned alpha, uint32_t dst) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned s = (src >> shift) & 0xff, d = (dst >> shift) & 0xff;
        out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

const uint32_t kWhite = 0xffffff;
const uint32_t kPanelOverWhite = blendOver(0x222222, 0xf0, kWhite);

}  // namespace

TEST(Shell, FreshLogHoldsTheStartUpStepsAndOpenFileAddsItsLine) {
    Session s;
    s.start("1\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(e2e::readFile(s.file("log.txt")),
              "Begin of log:\r\n"
              "setupCallbacks   \r\n"
              "FZScreen::open(argc, argv);\r\n"
              "FZScreen::setupCtrl();\r\n"
              "PGUser::init();\r\n"
              "FZScreen::setSpeed(PGUser::options.pspSpeed);\r\n"
              "PGLayer::load();\r\n"
              "FZScreen::dcacheWritebackAll();\r\n");
    EXPECT_FALSE(contains(e2e::readFile(s.file("log.txt")), "PG_CMD_INVOKE_OPEN_FILE"));

    Session again;
    again.start("1\n" + press("circle"));
    std::string log = e2e::readFile(again.file("log.txt"));
    EXPECT_TRUE(contains(log, "FZScreen::dcacheWritebackAll();\r\nPG_CMD_INVOKE_OPEN_FILE\r\n")) << log;
}

TEST(Shell, BootsToTheMainMenuOverTheLogo) {
    Session s;
    s.start("1\nSNAP boot\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image img = e2e::readPng(s.snap("boot"));
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img.at(300, 35), 0xaaaaaau) << "title bar";
    EXPECT_EQ(img.at(300, 66), kWhite) << "selection bar on the first row";
    EXPECT_EQ(img.at(300, 260), 0x555555u) << "bottom bar";
    EXPECT_EQ(img.at(22, 150), kPanelOverWhite) << "panel over the logo's white";
    EXPECT_EQ(img.at(458, 150), kPanelOverWhite);
    EXPECT_EQ(img.at(19, 150), kWhite) << "the logo screen around the panel";
    EXPECT_EQ(img.at(5, 5), kWhite);
    EXPECT_EQ(img.at(440, 37), 0u) << "close mark, black on the title bar";
}

TEST(Shell, BackShowsTheLogoAndStartBringsTheMenuBack) {
    Session s;
    s.start("1\n" + press("cross") + "SNAP logo\n" + press("start") + "SNAP menu\n" + press("start") +
            "SNAP logo2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    for (const char* name : {"logo", "logo2"}) {
        e2e::Image logo = e2e::readPng(s.snap(name));
        ASSERT_TRUE(logo.ok());
        EXPECT_EQ(logo.at(300, 35), kWhite) << name << ": no menu";
        EXPECT_EQ(logo.at(153, 250), kPanelOverWhite) << name << ": the dark bar of \"Press Start\"";
        int lit = 0;
        for (int y = 244; y < 258; ++y) {
            for (int x = 200; x < 280; ++x) lit += logo.at(x, y) == kWhite;
        }
        EXPECT_GT(lit, 30) << name << ": white text on the bar";
    }
    e2e::Image menu = e2e::readPng(s.snap("menu"));
    EXPECT_EQ(menu.at(300, 35), 0xaaaaaau);
}

TEST(Shell, ExitEndsTheProgramWithStatusZero) {
    Session s;
    s.start("1\n" + press("down", 4) + press("circle") + "100 cross\n");
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    // Nothing was changed, so nothing was saved.
    EXPECT_EQ(s.userXml(), "");
}

TEST(Shell, AboutPopupAndItsBackButton) {
    Session s;
    s.start("1\n" + press("down", 3) + "SNAP before\n" + press("circle") + "SNAP about\n" + press("circle") +
            "SNAP stillabout\n" + press("cross") + "SNAP after\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image about = e2e::readPng(s.snap("about"));
    e2e::Image still = e2e::readPng(s.snap("stillabout"));
    e2e::Image after = e2e::readPng(s.snap("after"));
    // Five lines: the box is 150 tall from y 61; its title bar is blue ("Info").
    uint32_t bar = about.at(300, 70);
    EXPECT_GT(bar & 0xff, 0xc0u) << std::hex << bar;
    EXPECT_LT((bar >> 16) & 0xff, 0x80u) << std::hex << bar;
    EXPECT_EQ(still.at(300, 70), bar) << "Circle does not close it";
    EXPECT_EQ(after.at(300, 70), e2e::readPng(s.snap("before")).at(300, 70 + 0)) << "Cross closed it";
    EXPECT_NE(after.at(300, 70), bar);
}

TEST(Shell, InvertXOSwapsConfirmAndBackAtOnce) {
    Session s;
    // Options, item 15, toggle with Circle; then Cross confirms (toggles back) and Circle goes back.
    s.start("1\n" + press("down", 2) + press("circle") + press("down", 15) + press("circle") +
            "SNAP toggled\n" + press("circle") + "SNAP main\n" + press("cross") + "SNAP options\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(contains(s.userXml(), "<set option=\"bInvertXO\" value=\"0\" />")) << s.userXml();
    // Circle went back to the main page (the status line shows there), Cross opened the options.
    e2e::Image main = e2e::readPng(s.snap("main"));
    e2e::Image options = e2e::readPng(s.snap("options"));
    EXPECT_NE(main.at(413, 230), options.at(413, 230)) << "clock icon only on the main page";
}

TEST(Shell, ChangeButtonWaitsForAFreshAcceptedButtonAndSavesIt) {
    Session s;
    s.start("1\n" + press("down") + press("circle") + press("down") +
            "5 circle\nSNAP capture\n1\n" + press("select") + press("start") + press("up") + "SNAP bound\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string xml = s.userXml();
    EXPECT_TRUE(contains(xml, "<bind action=\"controls.previousPage\" button=\"3\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<bind action=\"controls.nextPage\" button=\"9\" />")) << xml;
    e2e::Image capture = e2e::readPng(s.snap("capture"));
    // The light pill over the panel (which lies over the logo's white there); menu text beneath
    // may show through its slight transparency.
    int expected = blendOver(0xdddddd, 0xf0, kPanelOverWhite) & 0xff;
    EXPECT_NEAR(static_cast<int>(capture.at(152, 139) & 0xff), expected, 20);
    e2e::Image bound = e2e::readPng(s.snap("bound"));
    EXPECT_LT(bound.at(152, 139) & 0xff, 0x80u) << "the pill is gone once the button is bound";

    Session restore;
    restore.start("1\n" + press("down") + press("circle") + press("down") + press("circle") + press("up") +
                  press("up") + press("circle"));
    xml = restore.userXml();
    EXPECT_TRUE(contains(xml, "<bind action=\"controls.previousPage\" button=\"12\" />")) << xml;
}

namespace {

// From the boot screen to the options page, item 0.
std::string toOptions() {
    return "1\n" + press("down", 2) + press("circle");
}

std::vector<std::string> traceLines(const std::string& path, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(e2e::readFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

bool isRed(uint32_t rgb) {
    return ((rgb >> 16) & 0xff) > 0xc0 && (rgb & 0xff) < 0x80;
}

}  // namespace

TEST(Options, SteppedValuesStopAtTheirLimitsAndAreSavedWhenThePageIsLeft) {
    Session s;
    s.start(toOptions() + press("down", 3) + press("right", 12) +  // txtSize 11 -> 20, held at 20
            press("down", 10) + press("left") +                    // item 13 linesGap 0 -> -1
            press("down", 3) + press("left", 11) +                 // item 16 borders 10 -> -1
            press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string xml = s.userXml();
    EXPECT_TRUE(contains(xml, "<set option=\"txtSize\" value=\"20\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"linesGap\" value=\"-1\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"borders\" value=\"-1\" />")) << xml;

    Session low;
    low.start(toOptions() + press("down", 3) + press("left", 8) + press("start"));
    EXPECT_TRUE(contains(low.userXml(), "<set option=\"txtSize\" value=\"6\" />")) << low.userXml();

    Session unsaved;
    unsaved.start(toOptions() + press("down", 3) + press("right"));
    EXPECT_EQ(unsaved.userXml(), "") << "nothing is saved while the page is still open";
}

TEST(Options, SpeedLevelsSetTheClocksAtOnce) {
    Session s;
    std::string trace = s.ms0.file("trace.txt");
    s.start(toOptions() + press("down", 7) + press("right") + press("left") + press("left") + press("cross"),
            {"PAGREL_TRACE=" + trace});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::vector<std::string> clocks;
    for (const std::string& l : traceLines(trace, "cpu ")) clocks.push_back(l);
    for (const std::string& l : traceLines(trace, "bus ")) clocks.push_back(l);
    // Level 1, then level 0 which applies level 5; the last Left changes nothing.
    EXPECT_EQ(clocks, std::vector<std::string>({"cpu 10", "cpu 222", "bus 5", "bus 111"}));
    EXPECT_TRUE(contains(s.userXml(), "<set option=\"pspSpeed\" value=\"0\" />"));
}

TEST(Options, TogglesCodepagesAndTheFastImagesWarning) {
    Session s;
    s.start(toOptions() + press("down") + press("circle") + "SNAP warning\n" + press("cross") +  // enable
            press("circle") + "SNAP nowarning\n" +                                              // disable
            press("down", 3) + press("circle") +                                                // item 4 justify
            press("down", 7) + press("circle", 3) +                                             // item 11 x3
            press("down") + press("circle") +                                                   // item 12 x1
            press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(isRed(e2e::readPng(s.snap("warning")).at(300, 85))) << "the warning popup";
    EXPECT_FALSE(isRed(e2e::readPng(s.snap("nowarning")).at(300, 85))) << "no popup when disabling";
    std::string xml = s.userXml();
    EXPECT_TRUE(contains(xml, "<set option=\"pdfFastScroll\" value=\"0\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"txtJustify\" value=\"0\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"txtTextCodepage\" value=\"UTF-8\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"txtFontCodepage\" value=\"KOI8-R\" />")) << xml;
}

TEST(Options, ClearBookmarksEmptiesTheStoreAndSaysSo) {
    Session s;
    s.start(toOptions() + press("up") + press("circle") + "SNAP cleared\n" + press("cross") + "SNAP closed\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(e2e::readFile(s.file("bookmark.xml")), "<bookmarks version=\"2\" />\n");
    uint32_t bar = e2e::readPng(s.snap("cleared")).at(300, 125);
    EXPECT_GT(bar & 0xff, 0xc0u) << std::hex << bar << ": the blue title bar of an information popup";
    EXPECT_NE(e2e::readPng(s.snap("closed")).at(300, 125), bar);
}

TEST(Shell, AnIdleFrameBuildsNoDisplayList) {
    Session s;
    std::string trace = s.ms0.file("trace.txt");
    s.start("1\n" + press("cross") + "120\n", {"PAGREL_TRACE=" + trace});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::istringstream in(e2e::readFile(trace));
    int samples = 0, listsAfterRelease = 0, vblanksAfterRelease = 0, presses = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 7, "sample ") == 0) {
            ++samples;
            if (line == "sample 4000") ++presses;
        }
        // From the sample after Cross was released on, only the logo is shown and nothing moves.
        if (samples >= 3) {
            if (line == "gu start") ++listsAfterRelease;
            if (line == "vblank") ++vblanksAfterRelease;
        }
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(samples, 123);
    EXPECT_EQ(listsAfterRelease, 0);
    EXPECT_GE(vblanksAfterRelease, 120) << "every pass still waits for one vertical blank";
}
