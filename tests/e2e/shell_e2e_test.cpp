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
