// The memory stick as a user's may be: kept files far larger than the heap holds, temporary
// files turned against the program. The real program, run headless on the handheld's heap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_support.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";
const std::string kHeapLimit = "PAGREL_HEAP_LIMIT=25165824";  // 24 MiB

struct Stick {
    e2e::TempFolder ms0;
    Stick() {
        for (const char* f : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + f).c_str(), 0755);
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
};

// From the boot screen: "Open file", the first row, open; then Start and "Exit" in the menu.
std::string openFirstAndExit() {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "5\n" + press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string lastViewOf(int i) {
    return "    <file filename=\"ms0:/books/a book with a rather long name " + std::to_string(i) +
           ".pdf\">\n        <lastview title=\"Title " + std::to_string(i) + "\" page=\"" + std::to_string(i) +
           "\" createdon=\"\">\n            <viewdata key=\"page\" value=\"12\" />\n"
           "            <viewdata key=\"zoom\" value=\"7\" />\n        </lastview>\n    </file>\n";
}

std::string storeOf(int documents) {
    std::string s = "<bookmarks version=\"2\">\n";
    for (int i = 0; i < documents; ++i) s += lastViewOf(i);
    return s + "</bookmarks>\n";
}

// A user.xml of 2.8 MB aborted every start under the handheld's heap, and a bookmark.xml of
// 10,000 last views every document opened. Both are kept aside unread; the program starts
// with its defaults and an empty store, and saves anew.
TEST(KeptFiles, FilesFarLargerThanAnyStoreStartWithDefaultsAndAreKeptAsideUnderTheHeapLimit) {
    Stick s;
    // Many unknown elements: read whole, their tree took more than the heap.
    std::string prefs = "<user><options><set option=\"txtSize\" value=\"15\" />";
    for (int i = 0; i < 700000; ++i) prefs += "<x/>";
    prefs += "</options></user>\n";
    const std::string marks = storeOf(10000);
    ASSERT_GT(marks.size(), 2500000u);
    e2e::writeFile(s.file("user.xml"), prefs);
    e2e::writeFile(s.file("bookmark.xml"), marks);
    // With the defaults the chooser opens in the program's folder, where this comes first.
    e2e::writeFile(s.file("0.txt"), "some text to read");

    e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openFirstAndExit(), {kHeapLimit}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(e2e::readFile(s.file("user.xml.bad")) == prefs) << "user.xml kept aside byte for byte";
    EXPECT_TRUE(e2e::readFile(s.file("bookmark.xml.bad")) == marks) << "bookmark.xml kept aside byte for byte";
    std::string user = e2e::readFile(s.file("user.xml"));
    EXPECT_NE(user.find("<set option=\"txtSize\" value=\"11\" />"), std::string::npos) << user;
    EXPECT_NE(user.find("<set option=\"lastFolder\" value=\"ms0:" + kHome + "\" />"), std::string::npos) << user;
    std::string store = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(store.find("<file filename=\"ms0:" + kHome + "/0.txt\">"), std::string::npos) << store;
    EXPECT_LT(store.size(), 1000u);
}

// A store the program could have written loads under the heap limit, at the largest it is
// read (an older Pagrel's, trimmed at its next save).
TEST(KeptFiles, AStoreAtItsReadBoundLoadsUnderTheHeapLimitAndShrinksAtItsNextSave) {
    Stick s;
    int documents = 0;
    std::string marks = "<bookmarks version=\"2\">\n";
    while (marks.size() + lastViewOf(documents).size() + 14 <= 1024 * 1024) marks += lastViewOf(documents++);
    marks += "</bookmarks>\n";
    e2e::writeFile(s.file("bookmark.xml"), marks);
    e2e::writeFile(s.file("0.txt"), "some text to read");

    e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openFirstAndExit(), {kHeapLimit}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(s.file("bookmark.xml.bad")));
    std::string store = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_LE(store.size(), 512u * 1024);
    // The newest documents stay, the one just left last.
    EXPECT_NE(store.find(" " + std::to_string(documents - 1) + ".pdf\""), std::string::npos);
    EXPECT_EQ(store.find(" 0.pdf\""), std::string::npos);
    EXPECT_GT(store.find("ms0:" + kHome + "/0.txt"), store.find(" " + std::to_string(documents - 1) + ".pdf\""));
}

// Within its bound, but more than the heap holds beside the program: the read runs out of memory,
// and that is the same case as a store too large, never an abort.
TEST(KeptFiles, AStoreWhoseReadRunsOutOfMemoryIsKeptAsideAndTheRunGoesOn) {
    Stick s;
    std::string marks = "<bookmarks version=\"2\">\n";
    for (int i = 0; marks.size() + lastViewOf(i).size() + 14 <= 1024 * 1024; ++i) marks += lastViewOf(i);
    marks += "</bookmarks>\n";
    e2e::writeFile(s.file("bookmark.xml"), marks);
    e2e::writeFile(s.file("0.txt"), "some text to read");

    // A small text needs less than 3 MiB; this store's tree alone takes more than 6.
    e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openFirstAndExit(), {"PAGREL_HEAP_LIMIT=6291456"}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(e2e::readFile(s.file("bookmark.xml.bad")) == marks) << "kept aside byte for byte";
    std::string store = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(store.find("<file filename=\"ms0:" + kHome + "/0.txt\">"), std::string::npos) << store;
}

namespace {

enum class Medium { readOnly, full };

// The program run twice (the second a restart) with the stick on a small file system of its
// own, made read-only or filled up after `seed` (a folder laid out as a stick) is copied in. It
// lives in a mount namespace of its own, so nothing of it outlives the shell; afterwards the
// program's folder is copied to `kept`. The run's status is 77 when this machine allows no such
// file system.
void runOnOwnMedium(Medium medium, const std::string& seed, const std::string& script1, const std::string& script2,
                    const std::string& kept, e2e::Run& run) {
    e2e::TempFolder mountPoint, work;
    e2e::writeFile(work.file("script1"), script1);
    e2e::writeFile(work.file("script2"), script2);
    std::string m = mountPoint.path();
    std::string program = std::string("PAGREL_HEADLESS=1 PAGREL_MS0=") + m + " TMPDIR=" + work.path() + " " PAGREL_PATH;
    std::string body = "set -e\n"
                       "mount -t tmpfs -o size=256k tmpfs " + m + " || exit 77\n"
                       "cp -a " + seed + "/. " + m + "/\n" +
                       (medium == Medium::readOnly ? "mount -o remount,ro " + m + "\n"
                                                   : "dd if=/dev/zero of=" + m + "/filler bs=1k 2>/dev/null || true\n") +
                       "PAGREL_INPUT=" + work.file("script1") + " " + program + " >" + work.file("out1") + " 2>&1\n" +
                       "PAGREL_INPUT=" + work.file("script2") + " " + program + " >" + work.file("out2") + " 2>&1\n" +
                       "cp -a " + m + kHome + "/. " + kept + "/\n";
    e2e::writeFile(work.file("body.sh"), body);
    run = e2e::runShell("unshare -m sh " + work.file("body.sh"), 120);
    run.out += e2e::readFile(work.file("out1")) + e2e::readFile(work.file("out2"));
}

int differing(const e2e::Image& a, const e2e::Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.at(x, y) != b.at(x, y)) ++n;
    return n;
}

}  // namespace

// On a full or a read-only stick a bookmark added showed in the list and was gone after a
// restart, and nothing said the save had failed. Now the banner says so, the list shows what
// was stored, before and after the restart, and the file is as it was.
TEST(FailedSaves, OnAFullOrReadOnlyStickTheBannerSaysSoAndTheListShowsWhatWasStored) {
    const std::string store =
        "<bookmarks version=\"2\">\n"
        "    <file filename=\"ms0:/docs/book.txt\">\n"
        "        <bookmark title=\"t\" page=\"0\" createdon=\"\">\n"
        "            <viewdata key=\"paragraph\" value=\"0\" />\n"
        "        </bookmark>\n"
        "    </file>\n"
        "</bookmarks>\n";
    const std::string prefs = "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n";
    std::string text;
    for (int i = 0; i < 400; ++i) text += "word" + std::to_string(i) + " some more words of text to read\n";
    e2e::Image banners[2];
    for (Medium medium : {Medium::readOnly, Medium::full}) {
        SCOPED_TRACE(medium == Medium::readOnly ? "read-only" : "full");
        e2e::TempFolder seed, kept, snaps;
        for (const char* f : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((seed.path() + f).c_str(), 0755);
        e2e::writeFile(seed.file("docs/book.txt"), text);
        e2e::writeFile(seed.path() + kHome + "/user.xml", prefs);
        e2e::writeFile(seed.path() + kHome + "/bookmark.xml", store);
        auto snap = [&snaps](const char* name) { return "snap " + snaps.file(name) + ".png\n"; };
        // Open the book, the toolbar (its bookmark menu is first), "Add bookmark"; then Start, and
        // out of the menu the toolbar once more.
        const std::string open = "3\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "10\n" + press("select");
        std::string first = open + snap("before") + press("circle") + "2\n" + snap("banner") + "80\n" + snap("list") +
                            press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
        std::string second = open + snap("restart") + press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
        e2e::Run r;
        runOnOwnMedium(medium, seed.path(), first, second, kept.path(), r);
        if (r.status == 77) GTEST_SKIP() << "this machine allows no file system of the test's own (needs root)";
        ASSERT_EQ(r.status, 0) << r.out << r.err;

        EXPECT_EQ(e2e::readFile(kept.file("bookmark.xml")), store) << "the file holds what it held";
        EXPECT_NE(r.out.find("cannot save prefs to"), std::string::npos) << r.out;
        e2e::Image before = e2e::readPng(snaps.file("before.png")), banner = e2e::readPng(snaps.file("banner.png")),
                   list = e2e::readPng(snaps.file("list.png")), restart = e2e::readPng(snaps.file("restart.png"));
        ASSERT_TRUE(before.ok() && banner.ok() && list.ok() && restart.ok());
        // The banner across the top of the page.
        EXPECT_GT(differing(before, banner, 0, 0, 480, 24), 500);
        // The bookmark menu, once the banner is gone and after the restart, as before the add.
        EXPECT_EQ(differing(before, list, 0, 24, 200, 272), 0);
        EXPECT_EQ(differing(before, restart, 0, 24, 200, 272), 0);
        banners[medium == Medium::full] = banner;
    }
    EXPECT_EQ(differing(banners[0], banners[1], 0, 0, 480, 24), 0) << "one banner for both";
}

// bookmark.xml.tmp or user.xml.tmp linked, hard or symbolically, to a file outside the stick made
// the next save overwrite that file. Saves now write only into files they made.
TEST(KeptFiles, ATemporaryFileLinkedOutsideTheStickLeavesThatFileByteForByteAsItWas) {
    for (bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard links" : "symbolic links");
        Stick s;
        e2e::TempFolder outside;
        const std::string secret = "root:x:0:0:root:/root:/bin/sh\n";
        e2e::writeFile(outside.file("passwd"), secret);
        e2e::writeFile(outside.file("shadow"), secret + "2\n");
        e2e::writeFile(s.file("0.txt"), "some text to read");
        for (auto link : {std::make_pair("bookmark.xml.tmp", "passwd"), std::make_pair("user.xml.tmp", "shadow")}) {
            std::string target = outside.file(link.second), name = s.file(link.first);
            ASSERT_EQ(hard ? ::link(target.c_str(), name.c_str()) : symlink(target.c_str(), name.c_str()), 0);
        }

        e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openFirstAndExit(), {}, 60);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(e2e::readFile(outside.file("passwd")), secret);
        EXPECT_EQ(e2e::readFile(outside.file("shadow")), secret + "2\n");
        EXPECT_NE(e2e::readFile(s.file("bookmark.xml")).find("<lastview"), std::string::npos);
        EXPECT_NE(e2e::readFile(s.file("user.xml")).find("lastFolder"), std::string::npos);
        EXPECT_FALSE(exists(s.file("bookmark.xml.tmp")));
        EXPECT_FALSE(exists(s.file("user.xml.tmp")));
    }
}

}  // namespace
