// A newcomer's first start: the program folder as the build lays it out, the file chooser on
// it, the guide opened from there, and a headless run without a script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::press;

const std::set<std::string> kShipped = {"pagrel", "Pagrel guide.pdf", "Pagrel guide.txt"};
// And the folder of hyphenation dictionaries.
const char kDictionaries[] = ".hyphen";
// What the program itself writes beside it.
const std::set<std::string> kKept = {"log.txt", "user.xml", "bookmark.xml"};

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// A memory stick holding a copy of the program folder as the build made it, and the program
// run from there: a first start.
struct FirstStart {
    e2e::TempFolder ms0;
    e2e::Run run;
    fs::path home() const { return fs::path(ms0.path()) / "PSP/GAME/PAGREL"; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    FirstStart() {
        fs::create_directories(home());
        fs::path built = fs::path(PAGREL_PATH).parent_path();
        for (const std::string& name : kShipped) fs::copy_file(built / name, home() / name);
        fs::copy(built / kDictionaries, home() / kDictionaries, fs::copy_options::recursive);
    }
    void start(const std::string& script) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        run = e2e::runHeadless((home() / "pagrel").string(), ms0.path(), expanded);
    }
};

// Rows of the image, from y0 to y1, with bright pixels between x0 and x1.
std::vector<bool> brightRows(const e2e::Image& img, int x0, int x1, int y0, int y1) {
    std::vector<bool> rows;
    for (int y = y0; y < y1; ++y) {
        bool lit = false;
        for (int x = x0; x < x1 && !lit; ++x) {
            uint32_t p = img.at(x, y);
            lit = ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) > 200;
        }
        rows.push_back(lit);
    }
    return rows;
}

int runsOf(const std::vector<bool>& rows) {
    int runs = 0;
    for (size_t i = 0; i < rows.size(); ++i) runs += rows[i] && (i == 0 || !rows[i - 1]);
    return runs;
}

// Pixels close to the guide's title blue (0x1a3d73).
int titleInk(const e2e::Image& img) {
    int n = 0;
    for (int y = 12; y < 40; ++y) {
        for (int x = 14; x < 300; ++x) {
            uint32_t p = img.at(x, y);
            int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            n += r < 80 && g < 110 && b > 90 && b < 170;
        }
    }
    return n;
}

}  // namespace

TEST(FirstStart, ProgramFolderHoldsTheProgramAndItsGuideAndNothingOfTheBuild) {
    fs::path folder = fs::path(PAGREL_PATH).parent_path();
    EXPECT_EQ(folder.filename(), "PAGREL");
    EXPECT_EQ(folder.parent_path().filename(), "GAME");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), "PSP");
    EXPECT_EQ(folder.parent_path().parent_path().parent_path().filename(), "stick");
    for (const std::string& name : names(folder)) {
        EXPECT_TRUE(kShipped.count(name) || kKept.count(name) || name == kDictionaries)
            << "unexpected in the program folder: " << name;
    }
    for (const std::string& name : kShipped) EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    // Nothing but dictionaries in their folder, English and Russian among them.
    for (const std::string& name : names(folder / kDictionaries))
        EXPECT_TRUE(name.rfind("hyph_", 0) == 0 && name.size() > 9 && name.substr(name.size() - 4) == ".dic") << name;
    for (const char* name : {"hyph_en.dic", "hyph_ru.dic", "hyph_de.dic"})
        EXPECT_TRUE(fs::is_regular_file(folder / kDictionaries / name)) << name;
    // Nothing else of the build is on the stick beside the program's folder.
    EXPECT_EQ(names(folder.parent_path().parent_path().parent_path()), std::set<std::string>({"PSP"}));
}

TEST(FirstStart, ChooserOpensOnTheProgramFolderListingTheGuideAndTheProgramsOwnFiles) {
    FirstStart s;
    s.start("1\n" + press("circle") + "SNAP chooser\n" + press("cross"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image img = e2e::readPng(s.snap("chooser"));
    ASSERT_TRUE(img.ok());
    // The selected first row is the white bar; below it, one row of white text per entry: the
    // text guide, the log, the program.
    ASSERT_TRUE(brightRows(img, 200, 400, 70, 72)[0]) << "the selection bar on the first row";
    EXPECT_EQ(runsOf(brightRows(img, 60, 300, 84, 235)), 3);
    // The chooser leaves the folder it showed as the last folder; nothing else was written.
    std::string user = e2e::readFile((s.home() / "user.xml").string());
    EXPECT_NE(user.find("value=\"ms0:/PSP/GAME/PAGREL\""), std::string::npos) << user;
    std::set<std::string> after = names(s.home());
    EXPECT_EQ(after, std::set<std::string>({"pagrel", "Pagrel guide.pdf", "Pagrel guide.txt", "log.txt", "user.xml",
                                            kDictionaries}));
}

TEST(FirstStart, GuidePdfOpensFromTheChooserAndEveryPageShows) {
    FirstStart s;
    // Open file, the first entry; then each page in turn, after its banner has gone.
    std::string script = "1\n" + press("circle") + press("circle") + "130\nSNAP page1\n";
    for (int page = 2; page <= 8; ++page) script += press("triangle") + "70\nSNAP page" + std::to_string(page) + "\n";
    script += press("triangle") + "70\nSNAP past\n";
    s.start(script);
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::vector<e2e::Image> pages;
    for (int page = 1; page <= 8; ++page) {
        pages.push_back(e2e::readPng(s.snap("page" + std::to_string(page))));
        const e2e::Image& img = pages.back();
        ASSERT_TRUE(img.ok()) << page;
        // A white page filling the screen at the opening zoom, its title in the corner.
        for (auto [x, y] : {std::pair{2, 2}, {477, 2}, {2, 269}, {240, 6}}) EXPECT_EQ(img.at(x, y), 0xffffffu) << page;
        EXPECT_GT(titleInk(img), 150) << "page " << page;
        if (page > 1) {
            EXPECT_NE(pages[page - 2].rgb, img.rgb) << "page " << page << " shows something new";
        }
    }
    EXPECT_EQ(e2e::readPng(s.snap("past")).rgb, pages.back().rgb) << "the last page stays";
}

TEST(FirstStart, TextGuideOpensFromTheChooser) {
    FirstStart s;
    s.start("1\n" + press("circle") + press("down") + press("circle") + "130\nSNAP text\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image img = e2e::readPng(s.snap("text"));
    ASSERT_TRUE(img.ok());
    // Lines of text, light on the dark background, down the screen.
    EXPECT_GE(runsOf(brightRows(img, 0, 480, 0, 272)), 8);
}

TEST(FirstStart, HeadlessWithoutAScriptSaysHowToRunAndEndsWithStatusTwo) {
    e2e::TempFolder ms0, tmp;
    for (const std::string& input : {std::string(), std::string("PAGREL_INPUT= ")}) {
        e2e::Run run = e2e::runShell(input + "PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " TMPDIR=" + tmp.path() +
                                         " " PAGREL_PATH,
                                     20);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("PAGREL_INPUT=FILE"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("snap FILE.png"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("./scripts/demo.sh"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // It ended before anything was set up: no private folder, nothing on the stick.
    EXPECT_TRUE(names(tmp.path()).empty());
    EXPECT_TRUE(names(ms0.path()).empty());
}
