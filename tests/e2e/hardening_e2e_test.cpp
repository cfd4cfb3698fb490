// The files the program keeps, as a user's memory stick may hold them, and runs that end
// without a way out: the real program run headless, restarted as a user restarts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";

struct Stick {
    e2e::TempFolder ms0;
    Stick() {
        for (const char* f : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + f).c_str(), 0755);
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
};

// From the boot screen: "Open file", `down` rows down, open; then Start and "Exit" in the menu.
std::string openAndExit(int down) {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("down", down) + press("circle") + "5\n" +
           press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
}

bool isFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
    return out;
}

// The process id in a private folder's name, pagrel-ms0-<pid>-XXXXXX.
long killedPid(const std::string& folderName) {
    return atol(folderName.c_str() + std::string("pagrel-ms0-").size());
}

}  // namespace

TEST(KeptFiles, ADeclaredStoreKeepsItsBookmarksAcrossALatin1DocumentAndARestart) {
    Stick s;
    e2e::writeFile(s.file("user.xml"),
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    // Written by another tool: a declaration, and a bookmark of another document.
    const std::string store =
        "<?xml version=\"1.0\" ?>\n"
        "<bookmarks version=\"2\">\n"
        "    <file filename=\"ms0:/docs/old.pdf\">\n"
        "        <bookmark title=\"Chapter 3\" page=\"3\" createdon=\"\" />\n"
        "    </file>\n"
        "</bookmarks>\n";
    e2e::writeFile(s.file("bookmark.xml"), store);
    // A Latin-1 file name without an extension: opened as text, its path ends in 0xE9.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "mot" + std::to_string(i) + " ";
    e2e::writeFile(s.doc("caf\xe9"), text);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "after the restart");
        e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openAndExit(0), {}, 60);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string marks = e2e::readFile(s.file("bookmark.xml"));
        EXPECT_NE(marks.find("<bookmark title=\"Chapter 3\" page=\"3\""), std::string::npos) << marks;
        EXPECT_NE(marks.find("<file filename=\"ms0:/docs/caf\xe9\">"), std::string::npos) << marks;
        EXPECT_NE(marks.find("<lastview"), std::string::npos) << marks;
        EXPECT_FALSE(exists(s.file("bookmark.xml.bad"))) << "nothing was unreadable";
    }
}

TEST(KeptFiles, AnUnreadableStoreIsKeptBesideTheNewOne) {
    Stick s;
    e2e::writeFile(s.file("user.xml"),
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    const std::string cut = "<bookmarks version=\"2\">\n    <file filename=\"ms0:/docs/a.pdf\">\n        <lastview ti";
    e2e::writeFile(s.file("bookmark.xml"), cut);
    e2e::writeFile(s.doc("a.txt"), "some text");
    e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openAndExit(0), {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(s.file("bookmark.xml.bad")), cut);
    EXPECT_NE(r.err.find("kept the unreadable ms0:" + kHome + "/bookmark.xml as ms0:" + kHome + "/bookmark.xml.bad"),
              std::string::npos)
        << r.err;
    EXPECT_NE(e2e::readFile(s.file("bookmark.xml")).find("<file filename=\"ms0:/docs/a.txt\">"), std::string::npos);
}

TEST(KeptFiles, AFolderOrAFifoNamedLikeAKeptFileStopsNothingAndStaysAsItWas) {
    struct Case {
        const char* name;
        bool userIsFolder;  // else user.xml is a FIFO and bookmark.xml the folder
    } cases[] = {{"folder user.xml, FIFO bookmark.xml", true}, {"FIFO user.xml, folder bookmark.xml", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stick s;
        std::string folder = s.file(c.userIsFolder ? "user.xml" : "bookmark.xml");
        std::string fifo = s.file(c.userIsFolder ? "bookmark.xml" : "user.xml");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // With no usable preferences the chooser opens in the base folder: the folder named like
        // the kept file comes first, then A.txt.
        e2e::writeFile(s.file("A.txt"), "a document");
        e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openAndExit(1), {}, 30);
        ASSERT_EQ(r.status, 0) << "neither an abort nor a hang\n" << r.err;
        EXPECT_TRUE(isFolder(folder));
        EXPECT_TRUE(isFifo(fifo));
        EXPECT_TRUE(names(folder).empty()) << "nothing written into the folder";
        EXPECT_FALSE(exists(s.file("user.xml.tmp")));
        EXPECT_FALSE(exists(s.file("bookmark.xml.tmp")));
        // Saving the preferences fails as on a full medium, and says so.
        EXPECT_NE(r.err.find("cannot save prefs to"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
}

TEST(KeptFiles, AFifoOrAFolderNamedLikeTheLogStopsNothing) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        Stick s;
        std::string log = s.file("log.txt");
        ASSERT_EQ(fifo ? mkfifo(log.c_str(), 0644) : mkdir(log.c_str(), 0755), 0);
        e2e::writeFile(s.file("user.xml"),
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
        e2e::writeFile(s.doc("a.txt"), "some text");
        e2e::Run r = e2e::runHeadless(PAGREL_PATH, s.ms0.path(), openAndExit(0), {}, 30);
        ASSERT_EQ(r.status, 0) << "no hang at the first log line\n" << r.err;
        EXPECT_TRUE(fifo ? isFifo(log) : isFolder(log));
        EXPECT_NE(e2e::readFile(s.file("bookmark.xml")).find("ms0:/docs/a.txt"), std::string::npos)
            << "the document was opened and closed";
    }
}

TEST(PrivateFolders, ARunRemovesTheFoldersOfKilledRunsAndNoOther) {
    e2e::TempFolder ms0, tmp;
    // A run killed with SIGKILL has no way out: its folder stays behind.
    e2e::writeFile(tmp.file("../long-script"), "100000000\n");
    std::string cmd = "PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " PAGREL_INPUT=" + tmp.path() +
                      "/../long-script TMPDIR=" + tmp.path() + " " FZDEMO_PATH " >/dev/null &\n"
                      "PID=$!\n"
                      "for i in $(seq 100); do ls " + tmp.path() + "/pagrel-ms0-*/ms0: >/dev/null 2>&1 && break; sleep 0.05; done\n"
                      "kill -KILL $PID\n"
                      "wait $PID\n"
                      "echo status $?\n";
    e2e::Run killed = e2e::runShell(cmd, 30);
    ASSERT_NE(killed.out.find("status " + std::to_string(128 + SIGKILL)), std::string::npos) << killed.out;
    std::vector<std::string> left = names(tmp.path());
    ASSERT_EQ(left.size(), 1u);

    // Folders that are not a dead run's own: a live process's, one holding more than the link,
    // and names of another form.
    std::string live = tmp.file("pagrel-ms0-" + std::to_string(getpid()) + "-aaaaaa");
    std::string stray = tmp.file("pagrel-ms0-" + std::to_string(killedPid(left[0])) + "-bbbbbb");
    std::string other = tmp.file("pagrel-ms0-cccccc");
    for (const std::string& f : {live, stray, other}) ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
    e2e::writeFile(stray + "/notes.txt", "kept");

    e2e::Run next = e2e::runHeadless(FZDEMO_PATH, ms0.path(), "1\n", {"TMPDIR=" + tmp.path()});
    ASSERT_EQ(next.status, 0) << next.err;
    std::vector<std::string> after = names(tmp.path());
    std::sort(after.begin(), after.end());
    std::vector<std::string> expected = {"pagrel-ms0-" + std::to_string(getpid()) + "-aaaaaa",
                                         "pagrel-ms0-" + std::to_string(killedPid(left[0])) + "-bbbbbb",
                                         "pagrel-ms0-cccccc"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected) << "the killed run's folder is gone, every other one kept";
    EXPECT_TRUE(exists(stray + "/notes.txt"));
    EXPECT_TRUE(isFolder(ms0.path())) << "the memory stick itself is untouched";
}
