// The reader's place, kept on every way out and found again: the real program run headless (and
// in a window under Xvfb), one document of each kind, left through the system's exit request and
// opened again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "mudocfixtures.h"
#include "pdfwriter.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";

// A real manual that Debian ships as PDF (shared-mime-info, installed by install-deps.sh).
const char kManual[] = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

// A memory stick whose chooser opens in ms0:/docs.
struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    Stick() {
        for (const char* d : {"/PSP", "/PSP/GAME", kHome.c_str(), "/docs"}) mkdir((ms0.path() + d).c_str(), 0755);
        e2e::writeFile(file("user.xml"),
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // "SNAP name" lines become snapshots into the stick's folder.
    std::string expand(const std::string& script) const {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        return expanded;
    }
    void start(const std::string& script) { run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expand(script)); }
    std::string marks() const { return e2e::readFile(file("bookmark.xml")); }
};

// From the boot screen, "Open file" and the first entry of ms0:/docs.
std::string openFirst() {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle");
}

// Past the start hint (120 frames) and a page's banner (60): only the document shows.
const std::string kSettle = "150\n";

std::string streamOf(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Six pages 600x800, page n with a band of its own colour at a height of its own and the page's
// number as that many small blocks; an outline of three entries (pages 2, 4 and 6).
std::string sixPages() {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R 12 0 R 14 0 R] /Count 6 >>",
        "<< /Type /Outlines /First 16 0 R /Last 18 0 R >>",
    };
    const char* colours[] = {"1 0 0", "0 0.6 0", "0 0 1", "0.8 0.6 0", "0.6 0 0.6", "0 0.6 0.6"};
    for (int n = 1; n <= 6; ++n) {
        std::string c = std::string(colours[n - 1]) + " rg 40 " + std::to_string(760 - 110 * n) + " 520 60 re f";
        for (int k = 0; k < n; ++k) c += " 0 0 0 rg " + std::to_string(60 + 40 * k) + " 40 20 20 re f";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back(streamOf(c));
    }
    objects.push_back("<< /Title (Two) /Dest [6 0 R /Fit] /Next 17 0 R >>");
    objects.push_back("<< /Title (Four) /Dest [10 0 R /Fit] /Next 18 0 R >>");
    objects.push_back("<< /Title (Six) /Dest [14 0 R /Fit] >>");
    return pdfFromObjects(objects, "/Root 1 0 R");
}

std::string longText() {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "word" + std::to_string(i) + (i % 97 == 96 ? "\n" : " ");
    return text;
}

// From an open PDF: the toolbar's zoom menu, its sixth item ("Reflow text"), the toolbar closed.
std::string switchToReflow() {
    return press("select") + press("right", 2) + press("up", 5) + press("circle") + press("select") + "2\n";
}

// One document of each kind a view shows, and a little reading in it: pages, zoom, a pan.
struct Kind {
    const char* name;
    const char* file;
    std::function<bool(const Stick&)> put;
    std::string reading;
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

const Kind kKinds[] = {
    {"PDF", "book.pdf", [](const Stick& s) { e2e::writeFile(s.doc("book.pdf"), sixPages()); return true; },
     press("triangle", 2) + press("rtrigger", 2) + "30 nub=128,230\n" + "20 nub=230,128\n"},
    {"PDF in reflow", "manual.pdf",
     [](const Stick& s) { return e2e::runShell(std::string("cp ") + kManual + " " + s.doc("manual.pdf")).status == 0; },
     switchToReflow() + press("down", 5)},
    {"EPUB", "book.epub",
     [](const Stick& s) {
         e2e::writeFile(s.doc("book.epub"), epubOf({{"The First Chapter", numberedParagraphs(1, 40)},
                                                     {"The Second Chapter", numberedParagraphs(2, 40)}}));
         return true;
     },
     press("triangle", 3) + press("rtrigger") + "5\n"},
    {"CBZ", "comic.cbz",
     [](const Stick& s) {
         e2e::writeFile(s.doc("comic.cbz"), cbzOf(3, {0xff0000, 0x00ff00, 0x0000ff}, 600, 900));
         return true;
     },
     press("triangle") + press("rtrigger", 2) + "20 nub=128,230\n"},
    // At the zoom it opens with, a fit: kept to the last bit.
    {"CBZ at its opening fit", "comic.cbz",
     [](const Stick& s) {
         e2e::writeFile(s.doc("comic.cbz"), cbzOf(3, {0xff0000, 0x00ff00, 0x0000ff}, 600, 900));
         return true;
     },
     press("triangle", 2)},
    {"text", "long.txt", [](const Stick& s) { e2e::writeFile(s.doc("long.txt"), longText()); return true; },
     press("down", 3) + "30 nub=128,230\n"},
};

// The pixels that differ between two snapshots.
int differing(const e2e::Image& a, const e2e::Image& b) {
    int n = 0;
    for (int y = 0; y < 272; ++y)
        for (int x = 0; x < 480; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

class EveryWayOut : public ::testing::TestWithParam<Kind> {};

// Read, left by the exit step of the script (the steps after it are not run: the Triangle
// presses would turn pages), opened again: the same screen.
TEST_P(EveryWayOut, TheExitRequestKeepsThePlaceToThePixel) {
    const Kind& k = GetParam();
    Stick s;
    ASSERT_TRUE(k.put(s)) << k.name;
    s.start(openFirst() + k.reading + kSettle + "SNAP left\nexit\n" + press("triangle", 3) + "SNAP never\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_NE(s.marks().find("<lastview"), std::string::npos) << s.marks();
    EXPECT_NE(access(s.snap("never").c_str(), F_OK), 0) << "nothing after the exit step ran";

    s.start(openFirst() + kSettle + "SNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image left = e2e::readPng(s.snap("left"));
    e2e::Image back = e2e::readPng(s.snap("back"));
    ASSERT_TRUE(left.ok() && back.ok());
    EXPECT_EQ(differing(left, back), 0) << "reopened where it was left";

    // The first open, not read: another screen, or the test would prove nothing.
    Stick fresh;
    ASSERT_TRUE(k.put(fresh));
    fresh.start(openFirst() + kSettle + "SNAP first\n");
    EXPECT_GT(differing(e2e::readPng(fresh.snap("first")), left), 1000);
}

// Runs Pagrel in a window under Xvfb with `script` (whose last sample waits for ever), closes the
// window as a user does once the snapshot `snapName` is written, and waits for the program.
e2e::Run runInAWindowAndCloseIt(const Stick& s, const std::string& script, const std::string& snapName) {
    e2e::TempFolder work;
    e2e::writeFile(work.file("script"), s.expand(script));
    std::string cmd =
        "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + work.file("display") + " >" +
        work.file("xvfb.log") + " 2>&1 &\n"
        "XVFB=$!\n"
        "trap 'kill $XVFB 2>/dev/null || true' EXIT\n"
        "for i in $(seq 100); do [ -s " + work.file("display") + " ] && break; sleep 0.05; done\n"
        "export DISPLAY=:$(cat " + work.file("display") + ")\n"
        "PAGREL_MS0=" + s.ms0.path() + " PAGREL_INPUT=" + work.file("script") + " PAGREL_TRACE=" + work.file("trace") +
        " " PAGREL_PATH " >/dev/null 2>" + work.file("err") + " &\n"
        "PID=$!\n"
        "WIN=$(xdotool search --sync --name '^Pagrel$' | head -1)\n"
        "echo $WIN > " + work.file("window.tmp") + " && mv " + work.file("window.tmp") + " " + work.file("window") + "\n"
        // Twenty seconds at most for the close to end it; else it is killed.
        "for i in $(seq 400); do kill -0 $PID 2>/dev/null || break; sleep 0.05; done\n"
        "kill $PID 2>/dev/null || true\n"
        "wait $PID\n"
        "echo \"status $?\"\n";
    e2e::Run run;
    std::thread shell([&] { run = e2e::runShell(cmd, 90); });
    std::string window;
    bool sent = false;
    for (int i = 0; i < 1200 && !sent; ++i) {
        usleep(50000);
        if (window.empty()) window = e2e::readFile(work.file("window"));
        if (window.empty() || access(s.snap(snapName).c_str(), F_OK) != 0) continue;
        // The snapshot is written whole before the next sample is taken.
        usleep(200000);
        std::string display = ":" + std::to_string(atoi(e2e::readFile(work.file("display")).c_str()));
        sent = e2e::sendWindowCloseRequest(display, strtoul(window.c_str(), nullptr, 10));
    }
    shell.join();
    if (!sent) run.err += "[the close request was not sent]\n";
    run.err += e2e::readFile(work.file("err"));
    run.out += e2e::readFile(work.file("trace")).find("\nexit\n") != std::string::npos ? "ended by the exit\n" : "";
    return run;
}

TEST_P(EveryWayOut, ClosingTheWindowKeepsThePlaceToThePixel) {
    const Kind& k = GetParam();
    Stick s;
    ASSERT_TRUE(k.put(s)) << k.name;
    e2e::Run run = runInAWindowAndCloseIt(s, openFirst() + k.reading + kSettle + "SNAP left\n1000000\n", "left");
    EXPECT_NE(run.out.find("status 0"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("ended by the exit"), std::string::npos) << run.out << run.err;

    s.start(openFirst() + kSettle + "SNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image left = e2e::readPng(s.snap("left"));
    e2e::Image back = e2e::readPng(s.snap("back"));
    ASSERT_TRUE(left.ok() && back.ok());
    EXPECT_EQ(differing(left, back), 0) << "reopened where it was left";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryWayOut, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

// The toolbar's pages menu, from a view just opened (the toolbar on its first menu and item):
// item 0 First page, 1 Last page, 4 Go to page or position, 5 Contents.
std::string pagesItem(int item) {
    return press("select") + press("right") + press("up", item) + press("circle");
}
const std::string kFirstPage = pagesItem(0) + press("select");
const std::string kLastPage = pagesItem(1) + press("select");
// The picker opens on the place shown, its last digit selected: one step up on it.
const std::string kGoToNext = pagesItem(4) + press("up") + press("circle");
// The list opens on the entry of the place shown; the one after it.
// Contents are read at the frame after their Loading banner: the list opens then.
const std::string kContents = pagesItem(5) + "1\n" + press("down") + press("circle");
// "Add bookmark", the bookmarks menu's first item; and "Jump to" the first bookmark.
const std::string kAddBookmark = press("select") + press("circle") + press("select");
const std::string kJumpToBookmark = press("select") + press("up") + press("circle") + press("select");

struct JumpCase {
    const char* name;
    int kind;  // in kKinds
    std::string reading;  // to the place the jump leaves
    std::string jump;
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

enum { kPdf, kReflow, kEpub, kCbz, kCbzFit, kText };

const JumpCase kJumps[] = {
    {"PDF Contents", kPdf, press("triangle") + press("rtrigger"), kContents},
    {"PDF Go to page", kPdf, press("triangle") + "20 nub=128,230\n", kGoToNext},
    {"PDF bookmark", kPdf, press("rtrigger") + kAddBookmark + press("triangle", 3) + "20 nub=230,128\n", kJumpToBookmark},
    {"PDF First page", kPdf, press("triangle", 3) + press("rtrigger"), kFirstPage},
    {"PDF Last page", kPdf, press("triangle"), kLastPage},
    // The reflow item left the toolbar on the zoom menu's sixth item: Left is the pages menu on
    // its sixth, Contents.
    {"PDF Contents from reflow", kReflow, switchToReflow() + press("down", 3),
     press("select") + press("left") + press("circle") + press("down", 3) + press("circle")},
    {"PDF Last page from reflow", kReflow, switchToReflow() + press("down", 2),
     press("select") + press("left") + press("down", 4) + press("circle") + press("select")},
    {"EPUB Contents", kEpub, press("triangle", 2), kContents},
    {"EPUB bookmark", kEpub, kAddBookmark + press("triangle", 4), kJumpToBookmark},
    {"EPUB Last page", kEpub, press("triangle") + press("rtrigger") + "5\n", kLastPage},
    {"CBZ Go to page", kCbz, press("triangle") + press("rtrigger"), kGoToNext},
    {"CBZ First page", kCbz, press("triangle", 2), kFirstPage},
    // Its screens counted by now: the picker goes by pages.
    {"text Go to page", kText, press("down", 3), kGoToNext},
    {"text bookmark", kText, press("down") + kAddBookmark + press("down", 4), kJumpToBookmark},
    {"text Last page after a size step", kText, press("down", 2) + press("rtrigger") + "5\n", kLastPage},
    {"text First page", kText, press("down", 6), kFirstPage},
};

class JumpsThroughTheBinary : public ::testing::TestWithParam<JumpCase> {};

// Read to a place, jump, Back: the place left, to the pixel; Forward: where the jump went. A
// second Back finds nothing earlier and says so in the banner for a second.
TEST_P(JumpsThroughTheBinary, BackAndForwardShowThePlacesAsTheyWere) {
    const JumpCase& c = GetParam();
    const Kind& k = kKinds[c.kind];
    Stick s;
    ASSERT_TRUE(k.put(s)) << k.name;
    s.start(openFirst() + c.reading + kSettle + "SNAP left\n" + c.jump + kSettle + "SNAP went\n" + press("cross") +
            kSettle + "SNAP back\n" + press("circle") + kSettle + "SNAP forward\n" + press("cross") + kSettle +
            press("cross") + "10\nSNAP nothing\n" + "60\nSNAP gone\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image left = e2e::readPng(s.snap("left")), went = e2e::readPng(s.snap("went"));
    e2e::Image back = e2e::readPng(s.snap("back")), forward = e2e::readPng(s.snap("forward"));
    e2e::Image nothing = e2e::readPng(s.snap("nothing")), gone = e2e::readPng(s.snap("gone"));
    ASSERT_TRUE(left.ok() && went.ok() && back.ok() && forward.ok() && nothing.ok() && gone.ok());
    if (const char* dir = getenv("PAGREL_SNAPSHOT_DIR")) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name = name.substr(name.rfind('/') + 1);
        for (const char* shot : {"left", "went", "back", "forward", "nothing"})
            e2e::runShell("cp " + s.snap(shot) + " " + dir + "/jump-" + name + "-" + shot + ".png");
    }
    EXPECT_GT(differing(left, went), 500) << "the jump moved";
    EXPECT_EQ(differing(left, back), 0) << "Back shows the place the jump left";
    EXPECT_EQ(differing(went, forward), 0) << "Forward shows where it went";
    // "No earlier place" in the banner's pill across the bottom, then gone.
    EXPECT_GT(differing(left, nothing), 300);
    EXPECT_EQ(differing(left, gone), 0);
}

INSTANTIATE_TEST_SUITE_P(Jumps, JumpsThroughTheBinary, ::testing::ValuesIn(kJumps),
                         [](const ::testing::TestParamInfo<JumpCase>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

// Cross in a document: for a new user Back (with nothing to go back to, the page stays); for a
// user.xml of an older Pagrel that bound Circle and Cross to the first and the last page, those.
TEST(Defaults, ANewUsersCrossGoesBackAnOlderFilesCircleAndCrossKeepTheirPages) {
    const std::string older =
        "<user><controls>"
        "<bind action=\"controls.previousPage\" button=\"12\" /><bind action=\"controls.nextPage\" button=\"9\" />"
        "<bind action=\"controls.previous10Pages\" button=\"0\" /><bind action=\"controls.next10Pages\" button=\"0\" />"
        "<bind action=\"controls.screenUp\" button=\"3\" /><bind action=\"controls.screenDown\" button=\"5\" />"
        "<bind action=\"controls.screenLeft\" button=\"6\" /><bind action=\"controls.screenRight\" button=\"4\" />"
        "<bind action=\"controls.zoomIn\" button=\"8\" /><bind action=\"controls.zoomOut\" button=\"7\" />"
        "<bind action=\"controls.firstPage\" button=\"10\" /><bind action=\"controls.lastPage\" button=\"11\" />"
        "</controls><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n";
    // Pages 1, 3, 6 of the book, settled.
    std::vector<e2e::Image> pages;
    {
        Stick s;
        e2e::writeFile(s.doc("book.pdf"), sixPages());
        s.start(openFirst() + kSettle + "SNAP p1\n" + press("triangle", 2) + kSettle + "SNAP p3\n" + press("triangle", 3) +
                kSettle + "SNAP p6\n");
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        for (const char* n : {"p1", "p3", "p6"}) pages.push_back(e2e::readPng(s.snap(n)));
    }
    Stick fresh;
    e2e::writeFile(fresh.doc("book.pdf"), sixPages());
    fresh.start(openFirst() + press("triangle", 2) + press("cross") + kSettle + "SNAP cross\n" + press("circle") +
                kSettle + "SNAP circle\n");
    ASSERT_EQ(fresh.run.status, 0) << fresh.run.err;
    EXPECT_EQ(differing(e2e::readPng(fresh.snap("cross")), pages[1]), 0) << "still on page 3";
    EXPECT_EQ(differing(e2e::readPng(fresh.snap("circle")), pages[1]), 0);
    EXPECT_NE(e2e::readFile(fresh.file("user.xml")).find("<set option=\"lastFolder\""), std::string::npos);

    Stick kept;
    e2e::writeFile(kept.doc("book.pdf"), sixPages());
    e2e::writeFile(kept.file("user.xml"), older);
    kept.start(openFirst() + press("triangle", 2) + press("cross") + kSettle + "SNAP cross\n" + press("circle") +
               kSettle + "SNAP circle\n" + "exit\n");
    ASSERT_EQ(kept.run.status, 0) << kept.run.err;
    EXPECT_EQ(differing(e2e::readPng(kept.snap("cross")), pages[2]), 0) << "Cross: the last page";
    EXPECT_EQ(differing(e2e::readPng(kept.snap("circle")), pages[0]), 0) << "Circle: the first page";
    // The chooser wrote the file anew when it closed: meaning what the older one meant.
    std::string xml = e2e::readFile(kept.file("user.xml"));
    for (const char* bind : {"firstPage\" button=\"10\"", "lastPage\" button=\"11\"", "back\" button=\"0\"",
                             "forward\" button=\"0\""})
        EXPECT_NE(xml.find(std::string("<bind action=\"controls.") + bind + " />"), std::string::npos) << bind << xml;
}

namespace {

std::string mainRow(e2e::MenuRow row) {
    return "1\n" + e2e::toMenuRow(row) + press("circle");
}
const std::string kToOptions = mainRow(e2e::kOptionsRow);
const std::string kToControls = mainRow(e2e::kControlsRow);
const std::string kOpenFirstFile = mainRow(e2e::kOpenFileRow) + press("circle");

// The kept files as Pagrel writes them: the six-page book read once, two bookmarks added (pages 1
// and 3) and the place it was left; the preferences with the text size at 15 and Previous page on
// Up.
struct Kept {
    std::string user, marks;
};

Kept keptByPagrel() {
    Stick s;
    e2e::writeFile(s.doc("book.pdf"), sixPages());
    s.start(kOpenFirstFile + kAddBookmark + press("triangle", 2) + kAddBookmark + "exit\n");
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    Kept k{e2e::readFile(s.file("user.xml")), s.marks()};
    auto set = [&k](const std::string& from, const std::string& to) {
        size_t at = k.user.find(from);
        EXPECT_NE(at, std::string::npos) << from << "\n" << k.user;
        if (at != std::string::npos) k.user.replace(at, from.size(), to);
    };
    set("<set option=\"txtSize\" value=\"11\" />", "<set option=\"txtSize\" value=\"15\" />");
    set("<bind action=\"controls.previousPage\" button=\"12\" />", "<bind action=\"controls.previousPage\" button=\"3\" />");
    return k;
}

struct DestructiveRow {
    const char* name;
    std::string ask;      // from the start to the question
    std::string leave;    // after the answer, out to where the program exits
    std::function<void(const Stick&, const Kept&)> done;  // what the confirm did
};

void PrintTo(const DestructiveRow& r, std::ostream* os) {
    *os << r.name;
}

std::vector<int> bookmarkPages(const std::string& marks) {
    std::vector<int> pages;
    for (size_t at = marks.find("<bookmark "); at != std::string::npos; at = marks.find("<bookmark ", at + 1)) {
        size_t page = marks.find("page=\"", at);
        pages.push_back(atoi(marks.c_str() + page + 6));
    }
    return pages;
}

const DestructiveRow kDestructiveRows[] = {
    {"Options: Restore defaults", kToOptions + press("up") + press("circle"), press("cross"),
     [](const Stick& s, const Kept& k) {
         std::string user = e2e::readFile(s.file("user.xml"));
         EXPECT_NE(user.find("<set option=\"txtSize\" value=\"11\" />"), std::string::npos) << user;
         EXPECT_EQ(s.marks(), k.marks);
     }},
    {"Controls: Restore defaults", kToControls + press("up") + press("circle"), press("cross"),
     [](const Stick& s, const Kept& k) {
         std::string user = e2e::readFile(s.file("user.xml"));
         EXPECT_NE(user.find("<bind action=\"controls.previousPage\" button=\"12\" />"), std::string::npos) << user;
         EXPECT_NE(user.find("<set option=\"txtSize\" value=\"15\" />"), std::string::npos) << "the options stay";
         EXPECT_EQ(s.marks(), k.marks);
     }},
    {"Options: Clear bookmarks", kToOptions + press("up", 2) + press("circle"), "SNAP said\n" + press("cross") + press("cross"),
     [](const Stick& s, const Kept& k) {
         EXPECT_EQ(s.marks(), "<bookmarks version=\"2\" />\n");
         EXPECT_EQ(e2e::readFile(s.file("user.xml")), k.user);
         e2e::Image said = e2e::readPng(s.snap("said"));
         ASSERT_TRUE(said.ok());
         EXPECT_GT(said.at(300, 125) & 0xff, 0xc0u) << "the blue bar of \"Bookmarks cleared.\"";
     }},
    {"toolbar: Delete this bookmark", kOpenFirstFile + press("select") + press("up") + press("triangle"),
     press("select"),
     [](const Stick& s, const Kept& k) {
         EXPECT_EQ(bookmarkPages(k.marks), (std::vector<int>{1, 3}));
         EXPECT_EQ(bookmarkPages(s.marks()), (std::vector<int>{3}));
         EXPECT_NE(s.marks().find("<lastview"), std::string::npos) << "the last view stays";
     }},
};

class DestructiveRows : public ::testing::TestWithParam<DestructiveRow> {};

}  // namespace

// Each row that cannot be undone asks first: the back button leaves both kept files byte for
// byte as they were, confirm does the deed.
TEST_P(DestructiveRows, AskFirstBackLeavesTheFilesAndConfirmActs) {
    const DestructiveRow& r = GetParam();
    Kept kept = keptByPagrel();
    ASSERT_FALSE(kept.marks.empty());
    auto seeded = [&kept]() {
        std::unique_ptr<Stick> s(new Stick());
        e2e::writeFile(s->doc("book.pdf"), sixPages());
        e2e::writeFile(s->file("user.xml"), kept.user);
        e2e::writeFile(s->file("bookmark.xml"), kept.marks);
        return s;
    };
    std::unique_ptr<Stick> no = seeded();
    no->start(r.ask + "SNAP asked\n" + press("cross") + "SNAP answered\n" + r.leave + "exit\n");
    ASSERT_EQ(no->run.status, 0) << no->run.err;
    EXPECT_EQ(e2e::readFile(no->file("user.xml")), kept.user);
    EXPECT_EQ(no->marks(), kept.marks);
    e2e::Image asked = e2e::readPng(no->snap("asked")), answered = e2e::readPng(no->snap("answered"));
    ASSERT_TRUE(asked.ok() && answered.ok());
    EXPECT_GT(differing(asked, answered), 2000) << "the question shows until it is answered";

    std::unique_ptr<Stick> yes = seeded();
    yes->start(r.ask + press("circle") + r.leave + "exit\n");
    ASSERT_EQ(yes->run.status, 0) << yes->run.err;
    r.done(*yes, kept);
}

INSTANTIATE_TEST_SUITE_P(Rows, DestructiveRows, ::testing::ValuesIn(kDestructiveRows),
                         [](const ::testing::TestParamInfo<DestructiveRow>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

// The options and controls pages open on their first row that changes one thing; "Restore
// defaults" is one Up away.
TEST(DestructiveRows, OptionsAndControlsOpenPastRestoreDefaults) {
    Stick s;
    // Back on the main page its first row is selected again: Controls is four up from it.
    s.start(kToOptions + "SNAP options\n" + press("up") + "SNAP restore\n" + press("cross") + press("up", 4) +
            press("circle") + "SNAP controls\n" + press("up") + "SNAP restoreControls\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image options = e2e::readPng(s.snap("options")), restore = e2e::readPng(s.snap("restore"));
    e2e::Image controls = e2e::readPng(s.snap("controls")), restoreControls = e2e::readPng(s.snap("restoreControls"));
    ASSERT_TRUE(options.ok() && restore.ok() && controls.ok() && restoreControls.ok());
    // The white selection bar, left of the labels: row 0 about y 62..77, row 1 a line lower.
    EXPECT_EQ(options.at(45, 92), 0xffffffu);
    EXPECT_NE(options.at(45, 70), 0xffffffu);
    EXPECT_EQ(restore.at(45, 70), 0xffffffu);
    EXPECT_EQ(controls.at(45, 92), 0xffffffu);
    EXPECT_NE(controls.at(45, 70), 0xffffffu);
    EXPECT_EQ(restoreControls.at(45, 70), 0xffffffu);
}

// The font chooser keeps a folder of its own: after a font is picked in ms0:/fonts, "Open file"
// still opens where the documents are, and the font chooser opens in the fonts again.
TEST(FontFolder, PickingAFontLeavesOpenFileWithTheDocuments) {
    const std::string font = e2e::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Stick s;
    mkdir((s.ms0.path() + "/fonts").c_str(), 0755);
    e2e::writeFile(s.ms0.path() + "/fonts/sans.ttf", font);
    e2e::writeFile(s.doc("book.pdf"), sixPages());
    // The font chooser opens in ms0:/docs (the only folder this user has chosen), its parent
    // holds "PSP", "docs" and "fonts": Triangle, Down twice to "fonts", into it, the font; then
    // back to the main page, "Open file", its first entry.
    std::string pickFont = kToOptions + press("down") + press("circle") + press("triangle") + press("down", 2) +
                           press("circle") + press("circle");
    s.start(pickFont + press("cross") + mainRow(e2e::kOpenFileRow) + press("circle") + kSettle + "exit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string user = e2e::readFile(s.file("user.xml"));
    EXPECT_NE(user.find("<set option=\"txtFont\" value=\"ms0:/fonts/sans.ttf\" />"), std::string::npos) << user;
    EXPECT_NE(user.find("<set option=\"lastFontFolder\" value=\"ms0:/fonts\" />"), std::string::npos) << user;
    EXPECT_NE(user.find("<set option=\"lastFolder\" value=\"ms0:/docs\" />"), std::string::npos) << user;
    EXPECT_NE(s.marks().find("filename=\"ms0:/docs/book.pdf\""), std::string::npos) << "the book was opened";

    // Another font there, picked as the chooser opens: on its folder, its first entry.
    e2e::writeFile(s.ms0.path() + "/fonts/a-first.ttf", font);
    s.start(kToOptions + press("down") + press("circle") + press("circle") + "exit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    user = e2e::readFile(s.file("user.xml"));
    EXPECT_NE(user.find("<set option=\"txtFont\" value=\"ms0:/fonts/a-first.ttf\" />"), std::string::npos) << user;
}

// With "Autosave position" the stored place follows the reading while the document is open,
// at most once a second, and is what the next start opens even after a kill.
TEST(Autosave, ThePlaceFollowsTheReadingAndSurvivesAKill) {
    Stick s;
    e2e::writeFile(s.doc("long.txt"), longText());
    e2e::writeFile(s.file("user.xml"),
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" />"
                   "<set option=\"bAutoSave\" value=\"1\" /></options></user>\n");
    // Read a little, wait past the second, snap; then a script that never ends, killed.
    std::string script = s.expand(openFirst() + press("down", 4) + "90\nSNAP read\n" + "100000000\n");
    e2e::writeFile(s.ms0.file("script"), script);
    std::string cmd = "PAGREL_HEADLESS=1 PAGREL_MS0=" + s.ms0.path() + " PAGREL_INPUT=" + s.ms0.file("script") +
                      " " PAGREL_PATH " >/dev/null 2>&1 &\n"
                      "PID=$!\n"
                      "for i in $(seq 400); do [ -s " + s.snap("read") + " ] && break; sleep 0.05; done\n"
                      "sleep 0.3\n"
                      "kill -KILL $PID\n"
                      "wait $PID\n"
                      "echo \"status $?\"\n";
    e2e::Run killed = e2e::runShell(cmd, 60);
    EXPECT_NE(killed.out.find("status 137"), std::string::npos) << killed.out;

    s.start(openFirst() + kSettle + "SNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image read = e2e::readPng(s.snap("read"));
    e2e::Image back = e2e::readPng(s.snap("back"));
    ASSERT_TRUE(read.ok() && back.ok());
    // The start hint (120 frames) still showed when "read" was taken; below it, the same text.
    int n = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 480; ++x) n += read.at(x, y) != back.at(x, y);
    EXPECT_EQ(n, 0) << "the place read before the kill";
}

// The dark pixels of a menu row (`row` from the top of the list): the selected row's text is black
// on its bar, unless the row is greyed.
int darkPixelsOfRow(const e2e::Image& img, int row) {
    const int top = 60 + row * 22;
    int n = 0;
    for (int y = top; y < top + 16; ++y)
        for (int x = 65; x < 300; ++x) n += (img.at(x, y) & 0xff) < 0x40;
    return n;
}

// Two documents read and left; the next start continues the one left last, Recent documents
// opens the other where it was; with a file gone its row is greyed and opens nothing.
TEST(ReadBefore, ContinueAndRecentDocumentsOpenEachWhereItWasLeft) {
    Stick s;
    e2e::writeFile(s.doc("book.pdf"), sixPages());
    e2e::writeFile(s.doc("long.txt"), longText());
    const std::string openSecond = mainRow(e2e::kOpenFileRow) + press("down") + press("circle");
    s.start(kOpenFirstFile + kKinds[0].reading + kSettle + "SNAP pdf\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    s.start(openSecond + press("down", 3) + kSettle + "SNAP text\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image pdf = e2e::readPng(s.snap("pdf")), text = e2e::readPng(s.snap("text"));
    ASSERT_TRUE(pdf.ok() && text.ok());
    ASSERT_GT(differing(pdf, text), 1000);

    // Confirm on the first row; then, over the document, the menu's Continue is the document
    // itself, shown again as it is; then Recent documents, its second row.
    s.start("1\nSNAP menu\n" + press("circle") + kSettle + "SNAP continued\n" + press("start") + "SNAP over\n" +
            press("circle") + "2\nSNAP returned\n" + press("start") + press("down") + press("circle") +
            "SNAP recent\n" + press("down") + press("circle") + kSettle + "SNAP fromRecent\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image menu = e2e::readPng(s.snap("menu")), recent = e2e::readPng(s.snap("recent"));
    ASSERT_TRUE(menu.ok() && recent.ok());
    EXPECT_EQ(differing(e2e::readPng(s.snap("continued")), text), 0) << "Continue: the text, where it was left";
    // At once, without the start hint a document opened again shows.
    EXPECT_EQ(differing(e2e::readPng(s.snap("returned")), text), 0) << "back to the open document as it was";
    EXPECT_EQ(differing(e2e::readPng(s.snap("fromRecent")), pdf), 0) << "the PDF from the list, where it was left";
    EXPECT_GT(darkPixelsOfRow(recent, 0), 50) << "the selected row, not greyed";

    // The PDF, left last, is gone: Continue is the text; the PDF's row is greyed and Circle on it
    // leaves the list as it was.
    ASSERT_EQ(unlink(s.doc("book.pdf").c_str()), 0);
    std::string marks = s.marks();
    s.start("1\n" + press("down") + press("circle") + "SNAP greyed\n" + press("circle") + "2\nSNAP still\n" +
            press("cross") + "SNAP main\n" + press("circle") + kSettle + "SNAP text2\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image greyed = e2e::readPng(s.snap("greyed"));
    ASSERT_TRUE(greyed.ok());
    EXPECT_EQ(darkPixelsOfRow(greyed, 0), 0) << "grey text on the bar";
    EXPECT_EQ(differing(e2e::readPng(s.snap("still")), greyed), 0) << "nothing opened";
    EXPECT_EQ(differing(e2e::readPng(s.snap("text2")), text), 0) << "Continue skips the file that is gone";
    EXPECT_NE(s.marks().find("ms0:/docs/book.pdf"), std::string::npos) << "its place is kept should it come back";
}

// A store an older Pagrel wrote (no percentages, no dates) is continued where it says; looking
// at the lists writes nothing.
TEST(ReadBefore, AnOlderStoreIsContinuedAndLookingAtTheListsWritesNothing) {
    Stick s;
    e2e::writeFile(s.doc("long.txt"), longText());
    s.start(kOpenFirstFile + press("down", 3) + kSettle + "SNAP text\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string marks = s.marks();
    for (const char* attribute : {" percent=\"", " createdon=\""}) {
        size_t at = marks.find(attribute);
        ASSERT_NE(at, std::string::npos) << marks;
        marks.erase(at, marks.find('"', at + strlen(attribute)) + 1 - at);
    }
    marks.replace(marks.find("<lastview title=\"long.txt\""), 26,
                  "<lastview title=\"long.txt\" createdon=\"to do: creation date\"");
    e2e::writeFile(s.file("bookmark.xml"), marks);
    std::string user = e2e::readFile(s.file("user.xml"));

    s.start("1\n" + press("down") + press("circle") + "SNAP recent\n" + press("cross") + e2e::toMenuRow(e2e::kExitRow) +
            press("circle"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.marks(), marks) << "byte for byte";
    EXPECT_EQ(e2e::readFile(s.file("user.xml")), user);

    s.start("1\n" + press("circle") + kSettle + "SNAP continued\nexit\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(differing(e2e::readPng(s.snap("continued")), e2e::readPng(s.snap("text"))), 0);
}

}  // namespace
