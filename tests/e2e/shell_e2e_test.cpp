// The application shell seen by a user: the real program run headless from a memory stick.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::press;

// Starts with a slash and ends without one, so it joins directly onto the memory stick folder's
// path, and `file` adds the slash before the name.
const std::string kHome = "/PSP/GAME/PAGREL";

// One run of the program with a memory stick folder of its own, so sessions in the same test share
// no saved options, logs or snapshots. The order is `seed`, then `start`, then the readers: `run`,
// `userXml` and the snapshots mean nothing before `start` has returned. Snapshots go to the root
// of the stick, outside the program's own folder.
struct Session {
    e2e::TempFolder ms0;
    e2e::Run run;
    std::string home() const { return ms0.path() + kHome; }
    std::string file(const std::string& name) const { return home() + "/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // Runs Pagrel with `script`; "SNAP(name)" in the script becomes a snapshot line.
    void start(std::string script, std::vector<std::string> env = {}) {
        // A script line is a number of samples, followed by the buttons held during them: "5
        // circle cross" holds both for five samples, and "1" lets one pass with nothing held.
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            // The five characters compared include the space, so "SNAP boot" becomes "snap " plus
            // the full path of boot.png, while other lines pass through unchanged.
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            // `getline` strips the line end, so it is put back here; a script whose last line
            // lacks one gains it.
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded, env);
    }
    // Reads the file from disk, so it shows what the program really saved. Several tests take an
    // empty result to mean that no save happened.
    std::string userXml() const { return e2e::readFile(file("user.xml")); }
    // Writes `name` into the program's folder before the run.
    void seed(const std::string& name, const std::string& content) const {
        // Seeding happens before the program has run, so its folder may not be there yet. An
        // existing folder is no error, so several files can be seeded in turn.
        std::filesystem::create_directories(home());
        e2e::writeFile(file(name), content);
    }
};

// A user.xml that sets only the given options, "key=value" each.
std::string optionsFile(const std::vector<std::string>& settings) {
    std::string xml = "<user>\n\t<options>\n";
    for (const std::string& kv : settings) {
        // Splits at the first "=", so "txtSize=15" gives option "txtSize" and value "15", and a
        // value may itself hold "=". Each setting must contain one. Nothing is escaped, so keys
        // and values must be free of quotes and other XML markup.
        size_t eq = kv.find('=');
        xml += "\t\t<set option=\"" + kv.substr(0, eq) + "\" value=\"" + kv.substr(eq + 1) + "\" />\n";
    }
    return xml + "\t</options>\n</user>\n";
}

// Keeps the lines in file order, because the tests read the trace as a sequence: what follows
// which sample, and what came last.
std::vector<std::string> traceLines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(e2e::readFile(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Pixels of two snapshots that differ inside (x0, y0)-(x1, y1).
int differingPixels(const e2e::Image& a, const e2e::Image& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    // The right and bottom limits are excluded, so 0, 0, 480, 272 compares the whole screen. Both
    // images must cover the area.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += a.at(x, y) != b.at(x, y);
    }
    return count;
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Computes the colour that a see-through `src` leaves on `dst`, one 8-bit channel at a time.
// `alpha` must lie in 0..255, since `255 - alpha` is unsigned and would wrap.
uint32_t blendOver(uint32_t src, unsigned alpha, uint32_t dst) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned s = (src >> shift) & 0xff, d = (dst >> shift) & 0xff;
        // Adding 127 rounds to the nearest value instead of down. For 0x22 at alpha 0xf0 over
        // 0x2f: 34 * 240 + 47 * 15 = 8865, which is 34.76 * 255, so the result is 35 and not 34.
        // The probes compare colours exactly, so this rounding matters.
        out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

const uint32_t kWhite = 0xffffff;
// Each channel is (34 * 240 + 255 * 15) / 255 = 47, giving 0x2f2f2f. It must stay below `kWhite`
// and `blendOver`, which it uses.
const uint32_t kPanelOverWhite = blendOver(0x222222, 0xf0, kWhite);

}  // namespace

// The whole file is compared, so an added, missing or reordered start-up step fails the test, and
// so does a change to the line ends or to the spaces after "setupCallbacks".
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

    // Needs a session of its own, as the first run was never given a Circle press. Circle on the
    // menu's first item must log its line directly after the last start-up step.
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
    // The logo's dark "Press Start" bar (x 150..335, y 240..265) under the see-through panel.
    const uint32_t barUnderPanel = blendOver(0x222222, 0xf0, kPanelOverWhite);
    // Most probes come in pairs, one pixel on each side of an edge, so a shift by a single pixel
    // is caught. The title bar, for example, covers rows 25 to 50, and rows 24 and 51 must show
    // plain panel. The logo's bar is itself 0x222222 blended over white, so beneath the panel it
    // is blended twice and comes out as 0x232323 against the panel's 0x2f2f2f.
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {
        {240, 19, kWhite, "above the panel"},
        {240, 20, kPanelOverWhite, "panel, top edge"},
        {19, 150, kWhite, "left of the panel"},
        {20, 150, kPanelOverWhite, "panel, left edge"},
        {459, 150, kPanelOverWhite, "panel, right edge"},
        {460, 150, kWhite, "right of the panel"},
        {300, 24, kPanelOverWhite, "above the title bar"},
        {300, 25, 0xaaaaaa, "title bar, first row"},
        {300, 50, 0xaaaaaa, "title bar, last row"},
        {300, 51, kPanelOverWhite, "below the title bar"},
        {25, 38, 0xaaaaaa, "title bar, left end"},
        {24, 38, kPanelOverWhite, "left of the title bar"},
        {454, 38, 0xaaaaaa, "title bar, right end"},
        {455, 38, kPanelOverWhite, "right of the title bar"},
        {440, 37, 0x000000, "close mark"},
        {300, 56, kPanelOverWhite, "above the selection bar"},
        {300, 57, kWhite, "selection bar, first row"},
        {300, 81, kWhite, "selection bar, last row"},
        {300, 82, kPanelOverWhite, "below the selection bar"},
        {25, 69, kWhite, "selection bar, left end"},
        {24, 69, kPanelOverWhite, "left of the selection bar"},
        {454, 69, kWhite, "selection bar, right end (424 + 6 wide: no scroll bar)"},
        {455, 69, kPanelOverWhite, "right of the selection bar"},
        {300, 241, barUnderPanel, "the logo's bar beneath the panel"},
        {345, 241, kPanelOverWhite, "right of the logo's bar"},
        {300, 242, 0x555555, "bottom bar, first row"},
        {300, 271, 0x555555, "bottom bar, last row"},
        {24, 260, kPanelOverWhite, "left of the bottom bar"},
        {5, 5, kWhite, "the logo screen's white"},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(img.at(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y << std::hex << ": 0x"
                                           << img.at(p.x, p.y);
    }
    // The logo picture shows through the panel right of the menu's labels.
    int logo = 0;
    for (int y = 100; y < 178; ++y) {
        // White is left out so that menu text or the selection bar can't pass for the logo, and
        // the plain panel colour so that empty background can't.
        for (int x = 200; x < 304; ++x) logo += img.at(x, y) != kPanelOverWhite && img.at(x, y) != kWhite;
    }
    EXPECT_GT(logo, 500);
    // The status line of the main page: the clock icon in light grey.
    int clock = 0;
    for (int y = 222; y < 238; ++y) {
        // Only the exact grey counts, out of an area of 16 by 16 pixels, hence the low threshold
        // below.
        for (int x = 405; x < 421; ++x) clock += img.at(x, y) == 0xbbbbbbu;
    }
    EXPECT_GT(clock, 10);
}

// Start works both ways: from the logo it opens the menu, and pressed again it returns to the
// logo. The second logo snapshot is therefore held to the same checks as the one reached with
// Cross.
TEST(Shell, BackShowsTheLogoAndStartBringsTheMenuBack) {
    Session s;
    s.start("1\n" + press("cross") + "SNAP logo\n" + press("start") + "SNAP menu\n" + press("start") +
            "SNAP logo2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    for (const char* name : {"logo", "logo2"}) {
        e2e::Image logo = e2e::readPng(s.snap(name));
        ASSERT_TRUE(logo.ok());
        // This pixel lies in the menu's title bar, which would be 0xaaaaaa if the menu were still
        // up.
        EXPECT_EQ(logo.at(300, 35), kWhite) << name << ": no menu";
        // With the menu open this spot would be covered by the bottom bar's 0x555555.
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
    std::string trace = s.ms0.file("trace.txt");
    // Four Downs reach the item that exits. The closing 100 samples should never be taken: they
    // are there so that a program that failed to exit would leave many more "sample" lines and a
    // "script end" in the trace.
    s.start("1\n" + press("down", 4) + press("circle") + "100\n", {"PAGREL_TRACE=" + trace});
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    // The program ended by itself on the Circle press: the script did not run out, no sample
    // was taken after it, and the system's exit was the last thing done.
    std::vector<std::string> lines = traceLines(trace);
    int samples = 0;
    for (const std::string& l : lines) {
        samples += l.compare(0, 7, "sample ") == 0;
        EXPECT_NE(l, "script end");
    }
    // Has to stop the test here, because `back()` on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit");
    // A press takes two samples, one held and one released, so the sum is 1 + 4 * 2 + 1 = 10.
    // Circle counts once because the program is gone before its release is sampled.
    EXPECT_EQ(samples, 1 + 8 + 1) << "boot sample, four downs with their releases, Circle";
    // Nothing was changed, so nothing was saved.
    EXPECT_EQ(s.userXml(), "");
}

TEST(Shell, AboutPopupAndItsBackButton) {
    Session s;
    // Circle and Cross together: the menu confirms first and opens the popup, which must not take
    // the Cross still held as its back button.
    s.start("1\n" + press("down", 3) + "SNAP before\n5 circle cross\nSNAP about\n1\n" + press("circle") +
            "SNAP stillabout\n" + press("cross") + "SNAP after\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image about = e2e::readPng(s.snap("about"));
    e2e::Image still = e2e::readPng(s.snap("stillabout"));
    e2e::Image after = e2e::readPng(s.snap("after"));
    // Taken with the same item selected as `after`, so the two can be compared over the whole
    // screen. The script is 17 samples long, well short of the 60 after which the main page draws
    // its clock again.
    e2e::Image before = e2e::readPng(s.snap("before"));
    // Five lines: the box is 156 tall from y 61, its title bar from y 66; blue for "Info".
    uint32_t bar = about.at(300, 70);
    // The low byte is blue and bits 16 to 23 are red. Ranges are used instead of one exact colour,
    // so only a clearly blue bar passes.
    EXPECT_GT(bar & 0xff, 0xc0u) << std::hex << bar;
    EXPECT_LT((bar >> 16) & 0xff, 0x80u) << std::hex << bar;
    EXPECT_EQ(about.at(300, 60), before.at(300, 60)) << "nothing above the box";
    EXPECT_NE(about.at(300, 61), before.at(300, 61)) << "the box's first row";
    EXPECT_NE(about.at(300, 216), before.at(300, 216)) << "the box's last row";
    EXPECT_EQ(about.at(300, 217), before.at(300, 217)) << "nothing below the box";
    EXPECT_EQ(differingPixels(still, about, 0, 0, 480, 272), 0) << "neither the held Cross nor Circle closes it";
    EXPECT_EQ(differingPixels(after, before, 0, 0, 480, 272), 0) << "Cross closed it";
}

TEST(Shell, InvertXOSwapsConfirmAndBackAtOnce) {
    Session s;
    // Options (opened on item 1), item 15, toggled with Circle; from then on Circle goes back and
    // Cross confirms, on the menu and on the popup it opens.
    s.start("1\n" + press("down", 2) + press("circle") + press("down", 14) + "SNAP circle\n" + press("circle") +
            "SNAP cross\n" + press("circle") + press("down", 3) + press("cross") + "SNAP about\n" + press("cross") +
            "SNAP stillabout\n" + press("circle") + "SNAP closed\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(contains(s.userXml(), "<set option=\"bInvertXO\" value=\"0\" />")) << s.userXml();
    // The confirm icon in the bottom bar changed from the circle to the cross; "Toggle" stays.
    e2e::Image circle = e2e::readPng(s.snap("circle"));
    e2e::Image cross = e2e::readPng(s.snap("cross"));
    EXPECT_GT(differingPixels(circle, cross, 300, 244, 400, 270), 20);
    EXPECT_EQ(differingPixels(circle, cross, 400, 244, 454, 270), 0);
    // Circle went back to the main page, where Cross opened About; Cross left it open, Circle closed it.
    e2e::Image about = e2e::readPng(s.snap("about"));
    uint32_t bar = about.at(300, 70);
    EXPECT_GT(bar & 0xff, 0xc0u) << std::hex << bar << ": the About popup's blue title bar";
    EXPECT_EQ(e2e::readPng(s.snap("stillabout")).at(300, 70), bar);
    EXPECT_NE(e2e::readPng(s.snap("closed")).at(300, 70), bar);
}

TEST(Shell, ChangeButtonWaitsForAFreshAcceptedButtonAndSavesIt) {
    // Controls page, on item 1 ("Previous page: ") as it opens, Circle held for five samples to
    // start the capture.
    const std::string capture = "1\n" + press("down") + press("circle") + "5 circle\nSNAP capture\n1\n";
    struct Case {
        const char* what;
        std::string then;
        int bound;
    } cases[] = {
        {"Select and Start are ignored, Up binds", press("select") + press("start") + press("up") + "SNAP bound\n", 3},
        {"the confirm button pressed again binds", press("circle"), 10},
        {"Start held with Up binds Up", "1 start up\n1\n", 3},
        {"a trigger binds", press("ltrigger"), 7},
    };
    for (const Case& c : cases) {
        Session s;
        s.start(capture + c.then);
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        std::string xml = s.userXml();
        EXPECT_TRUE(contains(xml, "<bind action=\"controls.previousPage\" button=\"" + std::to_string(c.bound) +
                                      "\" />"))
            << c.what << "\n" << xml;
        EXPECT_TRUE(contains(xml, "<bind action=\"controls.nextPage\" button=\"9\" />")) << c.what << "\n" << xml;
        if (c.bound != 3 || c.then.find("select") == std::string::npos) continue;
        e2e::Image shot = e2e::readPng(s.snap("capture"));
        // The light pill over the panel (which lies over the logo's white there); menu text
        // beneath may show through its slight transparency.
        int expected = blendOver(0xdddddd, 0xf0, kPanelOverWhite) & 0xff;
        EXPECT_NEAR(static_cast<int>(shot.at(152, 139) & 0xff), expected, 20);
        e2e::Image bound = e2e::readPng(s.snap("bound"));
        EXPECT_LT(bound.at(152, 139) & 0xff, 0x80u) << "the pill is gone once the button is bound";
    }

    // Up bound to "Previous page: ", then "Restore defaults" above it, asked and confirmed.
    Session restore;
    restore.start("1\n" + press("down") + press("circle") + press("circle") + press("up") + press("up") +
                  press("circle") + press("circle"));
    std::string xml = restore.userXml();
    EXPECT_TRUE(contains(xml, "<bind action=\"controls.previousPage\" button=\"12\" />")) << xml;
}

namespace {

// From the boot screen to the options page, item 0 (it opens on item 1, the first that changes
// one thing).
std::string toOptions() {
    return "1\n" + press("down", 2) + press("circle") + press("up");
}

bool isRed(uint32_t rgb) {
    // Tests red and blue only; green is ignored.
    return ((rgb >> 16) & 0xff) > 0xc0 && (rgb & 0xff) < 0x80;
}

}  // namespace

TEST(Options, SteppedValuesStopAtTheirLimitsAndAreSavedWhenThePageIsLeft) {
    Session s;
    s.start(toOptions() + press("down", 3) + press("right", 12) +  // txtSize 11 -> 20, held at 20
            press("down", 10) + press("left") + press("right", 2) +  // item 13 linesGap 0, held at 0, -> 2
            press("down", 3) + press("left", 11) +                   // item 16 borders 10 -> 0, held at 0
            press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string xml = s.userXml();
    EXPECT_TRUE(contains(xml, "<set option=\"txtSize\" value=\"20\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"linesGap\" value=\"2\" />")) << xml;
    EXPECT_TRUE(contains(xml, "<set option=\"borders\" value=\"0\" />")) << xml;

    Session low;
    low.start(toOptions() + press("down", 3) + press("left", 8) + press("start"));
    EXPECT_TRUE(contains(low.userXml(), "<set option=\"txtSize\" value=\"6\" />")) << low.userXml();

    // Still open when the script ends: the exit request saves what the page changed.
    Session open;
    open.start(toOptions() + press("down", 3) + press("right"));
    EXPECT_TRUE(contains(open.userXml(), "<set option=\"txtSize\" value=\"12\" />")) << open.userXml();
}

TEST(Options, ASizeFromTheFileIsPulledInOnlyWhenStepped) {
    struct Case {
        int fromFile;
        const char* button;
        int result;
    } cases[] = {{25, "right", 20}, {25, "left", 24}, {3, "left", 6}, {3, "right", 7}};
    for (const Case& c : cases) {
        // The row after the step must read as it does for a file that holds the result.
        Session stepped, reference;
        stepped.seed("user.xml", optionsFile({"txtSize=" + std::to_string(c.fromFile)}));
        reference.seed("user.xml", optionsFile({"txtSize=" + std::to_string(c.result)}));
        stepped.start(toOptions() + press("down", 3) + press(c.button) + "SNAP row\n" + press("cross"));
        reference.start(toOptions() + press("down", 3) + "SNAP row\n");
        ASSERT_EQ(stepped.run.status, 0) << stepped.run.err;
        e2e::Image a = e2e::readPng(stepped.snap("row")), b = e2e::readPng(reference.snap("row"));
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(differingPixels(a, b, 25, 123, 455, 150), 0) << c.fromFile << " " << c.button;
        EXPECT_TRUE(contains(stepped.userXml(), "<set option=\"txtSize\" value=\"" + std::to_string(c.result) +
                                                    "\" />"))
            << c.fromFile << " " << c.button;
    }
}

TEST(Options, SpeedLevelsSetTheClocksAtOnce) {
    Session s;
    std::string trace = s.ms0.file("trace.txt");
    s.start(toOptions() + press("down", 7) + press("right") + press("left") + press("left") + press("cross"),
            {"PAGREL_TRACE=" + trace});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::vector<std::string> clocks;
    for (const std::string& l : traceLines(trace)) {
        if (l.compare(0, 4, "cpu ") == 0 || l.compare(0, 4, "bus ") == 0) clocks.push_back(l);
    }
    // Level 1, then level 0 which applies level 5; the last Left changes nothing. Level 0 at
    // start-up leaves the clocks alone.
    EXPECT_EQ(clocks, std::vector<std::string>({"cpu 10", "bus 5", "cpu 222", "bus 111"}));
    // Back at the level it began at, the defaults: leaving the page has nothing to write.
    EXPECT_EQ(s.userXml(), "");

    Session top;
    trace = top.ms0.file("trace.txt");
    top.seed("user.xml", optionsFile({"pspSpeed=5"}));
    top.start(toOptions() + press("down", 7) + press("right", 2) + press("start"), {"PAGREL_TRACE=" + trace});
    clocks.clear();
    for (const std::string& l : traceLines(trace)) {
        if (l.compare(0, 4, "cpu ") == 0) clocks.push_back(l);
    }
    EXPECT_EQ(clocks, std::vector<std::string>({"cpu 222", "cpu 333"})) << "start-up applies level 5; 6 is the top";
    EXPECT_TRUE(contains(top.userXml(), "<set option=\"pspSpeed\" value=\"6\" />"));
}

TEST(Options, TogglesCodepagesAndTheFastImagesWarning) {
    Session s;
    s.seed("user.xml", optionsFile({"txtFontCodepage=CP1252"}));
    s.start(toOptions() + press("down") + press("circle") + "SNAP warning\n" + press("cross") +  // enable
            press("circle") + "SNAP nowarning\n" +                                              // disable
            press("down", 3) + press("circle") +                                                // 4 justify
            press("down", 4) + press("circle") +                                                // 8 labels
            press("down") + press("circle") +                                                   // 9 invert
            press("down", 2) + press("circle", 3) +                                             // 11, three times
            press("down") + press("circle") +                                                   // 12, once
            press("down", 2) + press("circle") +                                                // 14 autosave
            press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(isRed(e2e::readPng(s.snap("warning")).at(300, 85))) << "the warning popup";
    EXPECT_FALSE(isRed(e2e::readPng(s.snap("nowarning")).at(300, 85))) << "no popup when disabling";
    std::string xml = s.userXml();
    const char* expected[][2] = {
        {"pdfFastScroll", "0"},
        {"txtJustify", "0"},
        {"displayLabels", "0"},
        {"pdfInvertColors", "1"},
        {"txtTextCodepage", "CP1251"},  // from Auto to UTF-8, UTF-16, CP1251
        {"txtFontCodepage", "UTF-16"},  // not in the list
        {"bAutoSave", "1"},
        {"bInvertXO", "1"},
    };
    for (auto& e : expected) {
        EXPECT_TRUE(contains(xml, std::string("<set option=\"") + e[0] + "\" value=\"" + e[1] + "\" />"))
            << e[0] << "\n" << xml;
    }
}

TEST(Options, RestoreDefaultsResetsTheOptionsAndLeavingSavesThem) {
    Session s;
    s.seed("user.xml", optionsFile({"txtSize=15", "pdfFastScroll=1", "txtTextCodepage=KOI8-R", "borders=-4"}));
    // Asked first; Circle confirms.
    s.start(toOptions() + press("circle") + press("circle") + press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string xml = s.userXml();
    for (const char* line : {"<set option=\"txtSize\" value=\"11\" />", "<set option=\"pdfFastScroll\" value=\"0\" />",
                             "<set option=\"txtTextCodepage\" value=\"Auto\" />",
                             "<set option=\"borders\" value=\"10\" />"}) {
        EXPECT_TRUE(contains(xml, line)) << line << "\n" << xml;
    }
}

TEST(Options, ClearBookmarksEmptiesTheStoreAndSaysSo) {
    Session s;
    s.seed("bookmark.xml",
           "<bookmarks version=\"2\">\n<file filename=\"ms0:/a.pdf\">\n"
           "<bookmark name=\"x\" page=\"3\" />\n</file>\n</bookmarks>\n");
    // Asked first; Circle confirms.
    s.start(toOptions() + press("up") + press("circle") + press("circle") + "SNAP cleared\n" + press("cross") +
            "SNAP closed\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(e2e::readFile(s.file("bookmark.xml")), "<bookmarks version=\"2\" />\n");
    // A one-line popup: its title bar from y 116 to 141, blue for "Info".
    uint32_t bar = e2e::readPng(s.snap("cleared")).at(300, 125);
    EXPECT_GT(bar & 0xff, 0xc0u) << std::hex << bar << ": the blue title bar of an information popup";
    EXPECT_NE(e2e::readPng(s.snap("closed")).at(300, 125), bar);
}

TEST(Shell, AnIdleFrameBuildsNoDisplayList) {
    Session s;
    std::string trace = s.ms0.file("trace.txt");
    s.start("1\n" + press("cross") + "120\n", {"PAGREL_TRACE=" + trace});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    int samples = 0, listsAfterRelease = 0, vblanksAfterRelease = 0, presses = 0;
    for (const std::string& line : traceLines(trace)) {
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
    EXPECT_EQ(samples, 123 + 1) << "and the one the exit request came with, at the script's end";
    EXPECT_EQ(listsAfterRelease, 0);
    EXPECT_GE(vblanksAfterRelease, 120) << "every pass still waits for one vertical blank";

    // On the main page the status line's clock is drawn again once a second (60 frames).
    Session menu;
    trace = menu.ms0.file("trace.txt");
    menu.start("150\n", {"PAGREL_TRACE=" + trace});
    std::vector<int> drawnAfter;
    samples = 0;
    for (const std::string& line : traceLines(trace)) {
        if (line.compare(0, 7, "sample ") == 0) ++samples;
        if (line == "gu start" && samples > 0) drawnAfter.push_back(samples);
    }
    EXPECT_EQ(drawnAfter, std::vector<int>({60, 120}));
}
