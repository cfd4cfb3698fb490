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
    return "1\n" + press("circle") + press("circle") + "5\n" + press("start") + press("down", 4) + press("circle");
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
