/*
 * Drives a PGFileChooser through simulated button frames over real folders on disk, then checks
 * its listing, path, selection, popup text and the command each frame returns. A test builds a
 * folder tree, opens a chooser on it through the static PGUser::options.lastFolder, and feeds
 * buttons with press(), which sets the controller sample and calls update() with the same mask.
 * The options, the log file and the controller state outlive a single test, so the fixture resets
 * options and controller around each one. Paths starting with "ms0:" are relative here and resolve
 * through a symlink in the working folder. The permission test runs its scenario in a forked child
 * that has given up root.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "choosertestsupport.h"
#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgcommands.h"
#include "pgfilechooser.h"
#include "pguser.h"

namespace {

// Deleter that ends a chooser through its own release() rather than delete. Release also writes
// the options out, so the moment a Chooser leaves its scope matters to tests that read them back.
struct Release {
    void operator()(PGFileChooser* c) const { c->release(); }
};
using Chooser = std::unique_ptr<PGFileChooser, Release>;

// Fixture for the tests below. googletest builds a new object for each test, so every test has its
// own tree, while PGUser::options is static and would carry over without the reset in SetUp.
class FileChooser : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its side effect: the first call sets the base folder the program sees, which
        // choosers fall back to and where the log is read from.
        baseFolder();
        PGUser::setDefaultOptions();
    }
    // Lets go of the simulated controller, so that buttons sampled in one test do not reach the
    // next.
    void TearDown() override { pagrelHostReleaseController(); }

    // A chooser on `folder`, past the sticky keys that create leaves behind.
    Chooser open(const std::string& folder, int command = PG_CMD_OPEN_FILE) {
        // create() takes no folder: the chooser starts from this option, so it has to be set
        // first.
        PGUser::options.lastFolder = folder;
        std::string title = "Select document to open";
        Chooser chooser(PGFileChooser::create(title, command));
        // A sample with nothing held frees the keys the chooser ignores until they are released;
        // without it the first press could be swallowed.
        sample(0);
        return chooser;
    }

    // One frame with `buttons` freshly pressed, then everything released.
    static int press(PGFileChooser* chooser, unsigned buttons) {
        // The mask goes in twice, as the controller's sample and as the argument of update(), so
        // that held and pressed buttons agree within the frame.
        sample(buttons);
        int command = chooser->update(buttons);
        // Releasing here makes the next press of the same button a fresh one, and it happens after
        // update() so the frame itself still sees the button down.
        sample(0);
        return command;
    }

    // Names in row order, so that comparing with a vector checks both the content and the sorting
    // of the listing.
    static std::vector<std::string> names(PGFileChooser* chooser) {
        std::vector<std::string> out;
        for (const FZDirent& e : chooser->getDirFiles()) out.push_back(e.name);
        return out;
    }

    // Outlives the choosers, which are locals of the test body and so are released while their
    // folders still exist.
    TempFolder tree;
};

const unsigned kConfirm = FZScreen::CIRCLE;  // bInvertXO is on by default
const unsigned kBack = FZScreen::CROSS;

}  // namespace

TEST_F(FileChooser, ListsFoldersFirstThenNamesByteByByteAndHidesDotNames) {
    for (const char* f : {"apps", "PSP", "Zeta", ".hidden"}) tree.folder(f);
    for (const char* f : {"b.txt", "A.pdf", "a", "ab", "Z.txt", "\xc3\xa9t\xc3\xa9.txt", ".dot.txt"}) tree.file(f, "x");
    Chooser chooser = open(tree.root());

    // Bytes decide the order, so capitals come before small letters: "Zeta" (0x5A) before "apps"
    // (0x61), and the accented name, starting with 0xC3, comes last. "a" precedes "ab" as its
    // prefix.
    std::vector<std::string> expected = {"PSP", "Zeta", "apps", "A.pdf", "Z.txt", "a", "ab", "b.txt",
                                         "\xc3\xa9t\xc3\xa9.txt"};
    EXPECT_EQ(names(chooser.get()), expected);
    const std::vector<FZDirent>& entries = chooser->getDirFiles();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The three visible folders fill rows 0 to 2. A folder's stat carries 0x1000 and not
        // 0x2000, a file's the reverse.
        bool folder = i < 3;
        EXPECT_EQ((entries[i].stat & 0x1000) != 0, folder) << entries[i].name;
        EXPECT_EQ((entries[i].stat & 0x2000) != 0, !folder) << entries[i].name;
    }
    EXPECT_EQ(chooser->getPath(), tree.root());
    EXPECT_EQ(PGUser::options.lastFolder, tree.root());
}

TEST_F(FileChooser, EmptyFolderShowsOneRowThatConfirmIgnoresAndTriangleLeaves) {
    tree.folder("empty");
    // A dot name is hidden from the listing, so a folder holding nothing else counts as empty.
    tree.file("empty/.only-hidden", "x");
    Chooser chooser = open(tree.at("empty"));

    ASSERT_EQ(chooser->getDirFiles().size(), 1u);
    const FZDirent& row = chooser->getDirFiles()[0];
    EXPECT_EQ(row.name, "<Empty folder>");
    // With neither the folder bit nor the file bit set, the placeholder row can be told from a
    // real entry.
    EXPECT_EQ(row.stat, 0);
    EXPECT_EQ(row.size, 0);

    EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_NONE);
    EXPECT_EQ(chooser->getPath(), tree.at("empty"));

    EXPECT_EQ(press(chooser.get(), FZScreen::TRIANGLE), PG_CMD_NONE);
    EXPECT_EQ(chooser->getPath(), tree.root());
    EXPECT_EQ(names(chooser.get()), std::vector<std::string>{"empty"});
}

TEST_F(FileChooser, ConfirmOpensFoldersAtTheFirstRowAndChoosesFiles) {
    tree.folder("PSP/GAME");
    tree.folder("PSP/MUSIC");
    tree.file("PSP/b.txt", "b");
    tree.file("PSP/A.pdf", "a");
    tree.file("PSP/MUSIC/book.pdf", "%PDF-");
    tree.file("PSP/MUSIC/notes.txt", "n");
    // A command other than the default of open() shows that choosing a file returns the command
    // given to create(), not a fixed one.
    Chooser chooser = open(tree.at("PSP"), PG_CMD_SET_FONT);
    EXPECT_EQ(names(chooser.get()), (std::vector<std::string>{"GAME", "MUSIC", "A.pdf", "b.txt"}));

    press(chooser.get(), FZScreen::DOWN);
    // The folder is entered from row 1 on purpose: if the selection were kept, it would stand on
    // "notes.txt" afterwards instead of row 0.
    ASSERT_EQ(chooser->getSelItem(), 1);
    EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_NONE);
    EXPECT_EQ(chooser->getPath(), tree.at("PSP/MUSIC"));
    EXPECT_EQ(chooser->getSelItem(), 0);
    EXPECT_EQ(names(chooser.get()), (std::vector<std::string>{"book.pdf", "notes.txt"}));

    // Confirm on a folder returned PG_CMD_NONE and changed the listing; on a file it returns the
    // chooser's command and leaves path and selection for the caller to read.
    EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_SET_FONT);
    std::string full;
    chooser->getFullPath(full);
    EXPECT_EQ(full, tree.at("PSP/MUSIC/book.pdf"));
    FZDirent chosen;
    chooser->getCurrentDirent(chosen);
    EXPECT_EQ(chosen.name, "book.pdf");
    EXPECT_NE(chosen.stat & 0x2000, 0);
    // The size is in bytes: "%PDF-" was written as five characters.
    EXPECT_EQ(chosen.size, 5);
}

TEST_F(FileChooser, RowsShowEveryListingWithFolderIconsAndCaptions) {
    tree.folder("PSP/GAME");
    tree.file("PSP/GAME/book.pdf", "%PDF-");
    tree.file("PSP/A.pdf", "a");
    tree.folder("void");
    Chooser chooser = open(tree.at("PSP"));
    struct Row {
        std::string label, caption;
        int flags;
    };
    // Copies the drawn rows, which the chooser keeps besides its directory entries, so a listing
    // change that forgot the rows would show up here.
    auto rows = [&] {
        std::vector<Row> out;
        for (const PGLayer::PGMenuItem& item : chooser->getRows()) out.push_back({item.label, item.circleLabel, item.flags});
        return out;
    };
    auto expectRows = [&](const std::vector<Row>& expected) {
        std::vector<Row> got = rows();
        // The sizes must agree before the loop indexes both vectors. A failed ASSERT returns from
        // this lambda only, and the test goes on.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, expected[i].label) << i;
            EXPECT_EQ(got[i].caption, expected[i].caption) << i;
            EXPECT_EQ(got[i].flags, expected[i].flags) << i;
        }
    };
    expectRows({{"GAME", "Open folder", 1}, {"A.pdf", "Select file", 0}});

    // Every new listing brings its own rows: into GAME, back up, over to the empty folder.
    press(chooser.get(), kConfirm);
    expectRows({{"book.pdf", "Select file", 0}});
    press(chooser.get(), FZScreen::TRIANGLE);
    expectRows({{"GAME", "Open folder", 1}, {"A.pdf", "Select file", 0}});
    press(chooser.get(), FZScreen::TRIANGLE);
    press(chooser.get(), FZScreen::DOWN);
    // Climbing out of "PSP" reaches the tree's root, which lists "PSP" and "void"; one step down
    // from row 0 lands on "void".
    ASSERT_EQ(chooser->getDirFiles()[chooser->getSelItem()].name, "void");
    press(chooser.get(), kConfirm);
    // The placeholder is drawn like a file, with flags 0 and the file caption, although confirming
    // it does nothing.
    expectRows({{"<Empty folder>", "Select file", 0}});
}

TEST_F(FileChooser, UpAndDownWrapAroundTheList) {
    for (const char* f : {"a", "b", "c"}) tree.file(f);
    Chooser chooser = open(tree.root());
    // From row 0 of three, Up goes to row 2, and Down from there returns to row 0.
    press(chooser.get(), FZScreen::UP);
    EXPECT_EQ(chooser->getSelItem(), 2);
    press(chooser.get(), FZScreen::DOWN);
    EXPECT_EQ(chooser->getSelItem(), 0);
}

TEST_F(FileChooser, TriangleClimbsToAPathWithoutSlashAndStaysThere) {
    tree.folder("stick/PSP/GAME");
    tree.folder("stick/ISO");
    // The link gives the working folder an entry called "ms0:", so the device path opens as an
    // ordinary relative path.
    std::filesystem::create_directory_symlink(tree.at("stick"), tree.at("ms0:"));
    // Declared before the chooser, so it is destroyed after it: the chooser is released while
    // "ms0:" paths still resolve.
    WorkingFolder cwd(tree.root());
    Chooser chooser = open("ms0:/PSP/GAME");
    EXPECT_EQ(chooser->getPath(), "ms0:/PSP/GAME");

    // Each Triangle cuts the path at its last slash: "ms0:/PSP/GAME", then "ms0:/PSP", then
    // "ms0:", which has no slash left to cut.
    press(chooser.get(), FZScreen::TRIANGLE);
    EXPECT_EQ(chooser->getPath(), "ms0:/PSP");
    EXPECT_EQ(names(chooser.get()), std::vector<std::string>{"GAME"});

    press(chooser.get(), FZScreen::TRIANGLE);
    EXPECT_EQ(chooser->getPath(), "ms0:");
    EXPECT_EQ(names(chooser.get()), (std::vector<std::string>{"ISO", "PSP"}));

    // Moves off row 0 first, so that the next Triangle can be seen to reset the selection even
    // though the path stays the same.
    press(chooser.get(), FZScreen::DOWN);
    ASSERT_EQ(chooser->getSelItem(), 1);
    press(chooser.get(), FZScreen::TRIANGLE);
    EXPECT_EQ(chooser->getPath(), "ms0:");
    EXPECT_EQ(chooser->getSelItem(), 0);
    EXPECT_EQ(names(chooser.get()), (std::vector<std::string>{"ISO", "PSP"}));
    EXPECT_EQ(PGUser::options.lastFolder, "ms0:");
}

TEST_F(FileChooser, TriangleOnAPathItEmptiesGoesToTheStickRoot) {
    tree.folder("stick/PSP/GAME");
    std::filesystem::create_directory_symlink(tree.at("stick"), tree.at("ms0:"));
    WorkingFolder cwd(tree.root());
    // A real folder one level below the root, such as /tmp: cutting at its only '/' empties it.
    std::string top = "/" + std::filesystem::path(tree.root()).relative_path().begin()->string();
    // For a tree root such as "/tmp/x", the first part of the relative path is "tmp", so the
    // chooser opens "/tmp".
    Chooser chooser = open(top);
    ASSERT_EQ(chooser->getPath(), top);

    press(chooser.get(), FZScreen::TRIANGLE);
    // Cutting "/tmp" at its slash leaves nothing, and the chooser goes to the stick root in place
    // of an empty path. The link made above is what lets that root be listed.
    EXPECT_EQ(chooser->getPath(), "ms0:/");
    EXPECT_EQ(names(chooser.get()), std::vector<std::string>{"PSP"});

    // The join would double the slash of the root; one path per folder keeps one record per
    // document in the bookmarks.
    press(chooser.get(), kConfirm);
    EXPECT_EQ(chooser->getPath(), "ms0:/PSP");
    EXPECT_EQ(names(chooser.get()), std::vector<std::string>{"GAME"});
}

// The bookmarks know a document by its path: one reached from the root and one reached from a
// folder whose stored name doubled a slash must get the same path.
TEST_F(FileChooser, PathsFormedFromTheRootOrADoubledSlashHaveSingleSlashes) {
    tree.folder("stick/PSP");
    tree.file("stick/top.txt", "t");
    tree.file("stick/PSP/book.txt", "b");
    std::filesystem::create_directory_symlink(tree.at("stick"), tree.at("ms0:"));
    WorkingFolder cwd(tree.root());
    // In "ms0:/" row 0 is the folder "PSP" and row 1 is "top.txt", hence one step down; in "PSP"
    // the book is row 0. The last two cases name the same folder with and without the doubled
    // slash and must give equal paths.
    struct {
        const char* folder;
        int down;  // rows down before confirming
        const char* full;
    } cases[] = {{"ms0:/", 1, "ms0:/top.txt"}, {"ms0://PSP", 0, "ms0:/PSP/book.txt"}, {"ms0:/PSP", 0, "ms0:/PSP/book.txt"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Chooser chooser = open(c.folder);
        for (int i = 0; i < c.down; ++i) press(chooser.get(), FZScreen::DOWN);
        std::string full;
        // The full path is taken from the selected row, without a confirm being pressed.
        chooser->getFullPath(full);
        EXPECT_EQ(full, c.full);
    }
}

TEST_F(FileChooser, FolderThatCannotBeOpenedFallsBackToTheBaseFolder) {
    tree.file("plain.txt", "x");
    // Three ways to fail: a name that does not exist, a file where a folder is needed, and a
    // device path for which this test makes no link.
    for (const std::string& folder : {tree.at("missing"), tree.at("plain.txt"), std::string("ms0:/nowhere")}) {
        Chooser chooser = open(folder);
        EXPECT_EQ(chooser->getPath(), baseFolder()) << folder;
        // The option follows the fallback too, so the folder that failed is not the one stored for
        // the next start.
        EXPECT_EQ(PGUser::options.lastFolder, baseFolder()) << folder;
        EXPECT_FALSE(chooser->getDirFiles().empty()) << folder;
    }
}

TEST_F(FileChooser, AParentRemovedWhileBrowsingIsSaidAndTheFolderAboveItShown) {
    tree.folder("gone/inner");
    Chooser chooser = open(tree.at("gone/inner"));
    // The chooser still holds the listing of "inner" while both folders are gone. Triangle then
    // fails on "gone" and climbs once more to the tree's root; the popup is why the frame asks for
    // a redraw.
    std::filesystem::remove_all(tree.at("gone"));
    EXPECT_EQ(press(chooser.get(), FZScreen::TRIANGLE), PG_CMD_REDRAW);
    EXPECT_EQ(chooser->getPath(), tree.root());
    EXPECT_EQ(chooser->getPopupText(), "Cannot open this folder");
}

TEST_F(FileChooser, ConfirmAndTriangleInOneFrameBothTakeEffect) {
    tree.folder("top/one");
    tree.folder("top/two");
    tree.file("top/z.txt", "z");
    Chooser chooser = open(tree.at("top"));
    press(chooser.get(), FZScreen::DOWN);
    ASSERT_EQ(chooser->getSelItem(), 1);

    // Into "two", then straight back out: the folder shown again, selection reset by both.
    EXPECT_EQ(press(chooser.get(), kConfirm | FZScreen::TRIANGLE), PG_CMD_NONE);
    EXPECT_EQ(chooser->getPath(), tree.at("top"));
    EXPECT_EQ(chooser->getSelItem(), 0);

    // A chosen file returns at once: Triangle in the same frame does not move away from it.
    press(chooser.get(), FZScreen::UP);
    ASSERT_EQ(chooser->getDirFiles()[chooser->getSelItem()].name, "z.txt");
    EXPECT_EQ(press(chooser.get(), kConfirm | FZScreen::TRIANGLE), PG_CMD_OPEN_FILE);
    EXPECT_EQ(chooser->getPath(), tree.at("top"));
}

TEST_F(FileChooser, ConfirmAndBackFollowTheInvertXOOption) {
    struct Case {
        bool invert;
        unsigned confirm;
        unsigned back;
    };
    const Case cases[] = {{true, FZScreen::CIRCLE, FZScreen::CROSS}, {false, FZScreen::CROSS, FZScreen::CIRCLE}};
    tree.folder("f/sub");
    for (const Case& c : cases) {
        Chooser chooser = open(tree.at("f"));
        // Set after the chooser was created, so the option has to be read while keys are handled,
        // not at construction.
        PGUser::options.bInvertXO = c.invert;
        EXPECT_EQ(press(chooser.get(), c.back), PG_CMD_CLOSE_TOP_LAYER) << c.invert;
        EXPECT_EQ(chooser->getPath(), tree.at("f")) << c.invert;
        // Start closes under either setting. A close command is only a request to the caller: the
        // same chooser goes on taking keys in the lines below.
        EXPECT_EQ(press(chooser.get(), FZScreen::START), PG_CMD_CLOSE_TOP_LAYER) << c.invert;
        EXPECT_EQ(press(chooser.get(), c.confirm), PG_CMD_NONE) << c.invert;
        EXPECT_EQ(chooser->getPath(), tree.at("f/sub")) << c.invert;
    }
}

TEST_F(FileChooser, ButtonHeldFromTheScreenBeforeActsOnlyAfterRelease) {
    tree.folder("f/sub");
    PGUser::options.lastFolder = tree.at("f");
    // The buttons go down before create() runs. The open() helper is not used, because its empty
    // sample would release them and end the case being tested.
    sample(kConfirm | FZScreen::START);
    std::string title = "Select document to open";
    Chooser chooser(PGFileChooser::create(title, PG_CMD_OPEN_FILE));
    // Thirty frames with the keys held show that time alone does not free them; only the empty
    // sample after the loop does.
    for (int frame = 0; frame < 30; ++frame) {
        sample(kConfirm | FZScreen::START);
        EXPECT_EQ(chooser->update(kConfirm | FZScreen::START), PG_CMD_NONE);
    }
    EXPECT_EQ(chooser->getPath(), tree.at("f"));
    sample(0);
    EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_NONE);
    EXPECT_EQ(chooser->getPath(), tree.at("f/sub"));
}

TEST_F(FileChooser, ReleaseSavesTheLastFolderVisited) {
    tree.folder("PSP/GAME");
    {
        Chooser chooser = open(tree.at("PSP"));
        press(chooser.get(), kConfirm);
        ASSERT_EQ(chooser->getPath(), tree.at("PSP/GAME"));
    }
    // The chooser was released at the end of the block above, which stored its options. Resetting
    // them in memory proves that the folder checked below comes from load().
    PGUser::setDefaultOptions();
    ASSERT_EQ(PGUser::options.lastFolder, baseFolder());
    PGUser::load();
    EXPECT_EQ(PGUser::options.lastFolder, tree.at("PSP/GAME"));
}

TEST_F(FileChooser, LogsConstructionAndEveryListing) {
    tree.folder("PSP/GAME");
    std::string log = baseFolder() + "/log.txt";
    // Empties the log first, since choosers of earlier tests in this process write to the same
    // file.
    std::ofstream(log, std::ios::trunc).close();
    {
        Chooser chooser = open(tree.at("PSP"));
        press(chooser.get(), kConfirm);
        // The returned chooser is a temporary, released at the end of this statement.
        open(tree.at("missing"));
    }
    std::stringstream content;
    content << std::ifstream(log, std::ios::binary).rdbuf();
    // The first chooser logs its construction and two listings, the start and the confirm. The
    // second logs one listing and then the popup; falling back to the base folder adds no listing
    // line.
    EXPECT_EQ(content.str(),
              "PGFileChooser::PGFileChooser()\r\nPGFileChooser::updateDirFiles()\r\n"
              "PGFileChooser::updateDirFiles()\r\n"
              "PGFileChooser::PGFileChooser()\r\nPGFileChooser::updateDirFiles()\r\n"
              "Chooser popup: Cannot open this folder\r\n");
}

namespace {

// Runs `scenario` in a forked child as the user "nobody", for whom what root made with mode 0700
// cannot be opened; 77 when that cannot be done (the tests do not run as root), else the
// child's failure count clamped to 1.
int asAnotherUser(const std::function<void()>& scenario) {
    // Output still buffered at the fork would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        // Groups go before the user: once setuid() has given up root, the process may no longer
        // change them.
        if (getuid() != 0 || setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        scenario();
        fflush(stdout);
        fflush(stderr);
        // _exit() keeps the child from running the parent's exit handlers or remaining tests, but
        // it does not flush, hence the two calls above. Failures recorded in the child stay in its
        // copy of memory, so only this status carries them back.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal gives 128 plus its number, so signal 9 yields 137 and cannot be
    // taken for 0, 1 or 77.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Whatever cannot be opened, a popup names the cause, and the chooser stays where it was: the
// same folder, the same rows, nothing chosen. Back closes the popup first, then the chooser.
TEST_F(FileChooser, WhatCannotBeOpenedIsSaidInAPopupAndTheChooserStaysWhereItWas) {
    tree.folder("here/deep");
    tree.file("here/book.txt", "text");
    ASSERT_EQ(symlink(tree.at("nowhere").c_str(), tree.at("here/dangling").c_str()), 0);
    // Two links that point at each other, so that resolving either one never ends at a file.
    ASSERT_EQ(symlink(tree.at("here/loop2").c_str(), tree.at("here/loop1").c_str()), 0);
    ASSERT_EQ(symlink(tree.at("here/loop1").c_str(), tree.at("here/loop2").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.at("here/fifo").c_str(), 0600), 0);
    // Folders nested until the next one's path passes 1,024 bytes.
    std::string longPath = tree.at("here/deep");
    // Each round adds a slash and 200 letters. A start of 50 bytes grows to 854 in four rounds and
    // stops, since a fifth would make 1,055. The folder the chooser starts in thus stays within
    // the limit, and the "e" folder in it goes over.
    while (longPath.size() + 201 <= 1024) {
        longPath += "/" + std::string(200, 'd');
        std::filesystem::create_directory(longPath);
    }
    std::filesystem::create_directory(longPath + "/" + std::string(200, 'e'));
    const struct {
        const char* name;
        std::string folder;
        std::string entry;
        const char* popup;
    } cases[] = {
        {"a link that leads nowhere", tree.at("here"), "dangling", "Not a document"},
        {"a FIFO", tree.at("here"), "fifo", "Not a document"},
        {"links in a loop", tree.at("here"), "loop1", "Not a document"},
        {"a folder whose path passes 1,024 bytes", longPath, std::string(200, 'e'), "Cannot open this folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chooser chooser = open(c.folder);
        std::vector<std::string> before = names(chooser.get());
        auto at = std::find(before.begin(), before.end(), c.entry);
        ASSERT_NE(at, before.end());
        // The distance from the first row is the number of Down presses needed to select the
        // entry.
        for (long i = 0; i < at - before.begin(); ++i) press(chooser.get(), FZScreen::DOWN);
        int row = chooser->getSelItem();

        // Should the open block, SIGALRM ends the test process after 20 seconds; alarm(0) below
        // cancels it.
        alarm(20);  // opening a FIFO must not wait for a writer
        EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_REDRAW);
        alarm(0);
        EXPECT_EQ(chooser->getPopupText(), c.popup);
        EXPECT_EQ(chooser->getPath(), c.folder);
        EXPECT_EQ(names(chooser.get()), before);
        EXPECT_EQ(chooser->getSelItem(), row);
        // The popup takes the keys until back closes it.
        EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_NONE);
        // Closing the popup asks for a redraw, not a close, so the same button has to be pressed
        // again to leave the chooser.
        EXPECT_EQ(press(chooser.get(), kBack), PG_CMD_REDRAW);
        EXPECT_EQ(chooser->getPopupText(), "");
        EXPECT_EQ(chooser->getPath(), c.folder);
        EXPECT_EQ(press(chooser.get(), kBack), PG_CMD_CLOSE_TOP_LAYER);
    }

    // An empty folder's one row still does nothing.
    tree.folder("empty");
    Chooser empty = open(tree.at("empty"));
    EXPECT_EQ(press(empty.get(), kConfirm), PG_CMD_NONE);
    EXPECT_EQ(empty->getPopupText(), "");
}

// The last folder too long, or gone: the chooser starts in the base folder, and says it could not
// open the other.
TEST_F(FileChooser, ALastFolderThatCannotBeOpenedStartsInTheBaseFolderWithAPopup) {
    // One name of 1,100 letters, which is too long to open, and one folder that was not created.
    for (const std::string& folder : {tree.root() + "/" + std::string(1100, 'x'), tree.at("gone")}) {
        // The length tells the two cases apart without printing the long path.
        SCOPED_TRACE(folder.size());
        Chooser chooser = open(folder);
        EXPECT_EQ(chooser->getPath(), baseFolder());
        EXPECT_EQ(chooser->getPopupText(), "Cannot open this folder");
        EXPECT_EQ(PGUser::options.lastFolder, baseFolder());
    }
}

// Unreadable to the user the program runs as (the tests run as root, who reads everything: the
// scenario runs as "nobody").
TEST_F(FileChooser, AnUnreadableFolderOrFileIsSaidInAPopup) {
    tree.folder("shared/private");
    tree.file("shared/private/x.txt", "x");
    tree.file("shared/secret.txt", "secret");
    tree.file("shared/open.txt", "open");
    // "nobody" must be able to pass through the tree's root and list "shared"; only "private" and
    // "secret.txt" are closed to it.
    chmod(tree.root().c_str(), 0755);
    chmod(tree.at("shared").c_str(), 0755);
    chmod(tree.at("shared/open.txt").c_str(), 0644);
    chmod(tree.at("shared/private").c_str(), 0700);
    chmod(tree.at("shared/secret.txt").c_str(), 0600);
    int status = asAnotherUser([this] {
        Chooser chooser = open(tree.at("shared"));
        // Listing a folder needs no rights to its entries, so the closed ones appear as well. An
        // ASSERT that fails here leaves the lambda, and the child then exits with 1.
        ASSERT_EQ(names(chooser.get()), (std::vector<std::string>{"private", "open.txt", "secret.txt"}));
        EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_REDRAW);
        EXPECT_EQ(chooser->getPopupText(), "Cannot open this folder");
        EXPECT_EQ(chooser->getPath(), tree.at("shared"));
        // The popup has to be closed before the keys move the list again.
        press(chooser.get(), kBack);

        // Up from row 0 wraps to row 2, "secret.txt"; the next Up reaches row 1, "open.txt".
        press(chooser.get(), FZScreen::UP);
        ASSERT_EQ(chooser->getDirFiles()[chooser->getSelItem()].name, "secret.txt");
        EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_REDRAW);
        EXPECT_EQ(chooser->getPopupText(), "Cannot read this file");
        press(chooser.get(), kBack);

        press(chooser.get(), FZScreen::UP);
        ASSERT_EQ(chooser->getDirFiles()[chooser->getSelItem()].name, "open.txt");
        EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_OPEN_FILE) << "a file that can be read is chosen";

        // Started in the folder it cannot open: the base folder (which it cannot open either,
        // being root's) shows no rows, and the popup says why.
        Chooser start = open(tree.at("shared/private"));
        EXPECT_EQ(start->getPopupText(), "Cannot open this folder");
    });
    if (status == 77) GTEST_SKIP() << "needs root, to run the chooser as another user";
    EXPECT_EQ(status, 0);
}

TEST_F(FileChooser, TriggersPageThroughALongFolderWithoutWrapping) {
    char name[16];
    for (int i = 0; i < 40; ++i) {
        // Two digits with a leading zero make the byte order of the names match their numbers, so
        // row 36 is "f36.txt".
        snprintf(name, sizeof name, "f%02d.txt", i);
        tree.file(name, "x");
    }
    Chooser chooser = open(tree.root());
    // The left trigger at the top stays there, where Up would wrap to the bottom.
    press(chooser.get(), FZScreen::LTRIGGER);
    EXPECT_EQ(chooser->getSelItem(), 0);
    // File 36 in eight presses: four screens of rows on, then four rows down.
    int presses = 0;
    // A trigger moves eight rows: 8, 16, 24, 32, and the loop stops there, as 40 would pass the
    // goal. Four Downs complete the way. The count of 36 only bounds the loops if the selection
    // fails to move.
    for (int i = 0; i < 36 && chooser->getSelItem() + 8 <= 36; ++i) {
        press(chooser.get(), FZScreen::RTRIGGER);
        ++presses;
    }
    for (int i = 0; i < 36 && chooser->getSelItem() < 36; ++i) {
        press(chooser.get(), FZScreen::DOWN);
        ++presses;
    }
    EXPECT_EQ(presses, 8);
    EXPECT_EQ(press(chooser.get(), kConfirm), PG_CMD_OPEN_FILE);
    std::string path;
    chooser->getFullPath(path);
    EXPECT_EQ(path, tree.root() + "/f36.txt");
    // The right trigger at the bottom stays on the last file.
    for (int i = 0; i < 3; ++i) press(chooser.get(), FZScreen::RTRIGGER);
    // From row 36 a full step would be 44; it is held at 39, the last of forty rows, and further
    // presses change nothing.
    EXPECT_EQ(chooser->getSelItem(), 39);
    press(chooser.get(), FZScreen::LTRIGGER);
    // Going back is again a step of eight from the row reached, 39 to 31, not a return to 32 where
    // the earlier steps stood.
    EXPECT_EQ(chooser->getSelItem(), 31);
}
