// The memory stick's file calls against what FAT does: a desktop folder behind them acts as the
// stick, where a rename never replaces a file and names are found without regard to case, and
// links, hard links and FIFOs (which FAT cannot hold) are never written through or waited on.
#include <errno.h>
#include <gtest/gtest.h>
#include <pspiofilemgr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "fzfile.h"
#include "persistencetestfolder.h"
#include "tempfolder.h"

namespace {

// A failed call returns a negative number with the errno in its low 16 bits, so the mask leaves a
// value to compare with the errno names: 0x80010011 is negative as an int and gives 0x11, which is
// 17, EEXIST. A result of zero or more gives 0.
int errorOf(int result) { return result < 0 ? (result & 0xffff) : 0; }

// A failed open comes back as its description in angle brackets rather than as an empty string, so
// a mismatch in EXPECT_EQ prints the reason.
std::string readWhole(const std::string& path) {
    FZFile f;
    if (!f.open(path.c_str(), FZFile::kRead)) return "<" + std::string(FZFile::describe(f.error())) + ">";
    std::string out;
    char buffer[64];
    // Content longer than 64 bytes takes several rounds. Both the end of the file (0) and a read
    // error (negative) end the loop, so an error partway shows up as content cut short.
    int n;
    while ((n = f.read(buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}

// One case of the table. The three functions run in the order setUp, act, after, and share nothing
// but the folder they are given, so what act must hand to after has to be on disk.
struct Row {
    const char* call;
    const char* fat;  // what the stick does
    std::function<void(const TempFolder&)> setUp;
    std::function<void(const TempFolder&)> act;  // does the call and checks its result
    std::function<void(const TempFolder&)> after;  // checks the folder once it is done
};

void put(const TempFolder& t, const char* name, const char* content) { writeFile(t.at(name), content); }

// For each row, the call in a folder of its own and what it leaves there. A row whose call
// blocked would hang the test: alarm() ends it instead.
TEST(StickFiles, EveryFileCallActsAsOnTheFatStick) {
    // The lambdas capture nothing and rows do not depend on each other, so a row can be added,
    // moved or removed alone. An ASSERT inside a lambda leaves just that lambda: the row's later
    // functions still run.
    const Row rows[] = {
        {"rename onto an existing name", "fails; both files stay",
         [](const TempFolder& t) {
             put(t, "user.xml", "old");
             put(t, "user.xml.tmp", "new");
         },
         [](const TempFolder& t) {
             // The raw call comes first because its errno can be checked. It must fail without
             // touching either file, so the second rename below meets the same two names.
             EXPECT_EQ(errorOf(sceIoRename(t.at("user.xml.tmp").c_str(), t.at("user.xml").c_str())), EEXIST);
             EXPECT_FALSE(FZFile::rename(t.at("user.xml.tmp").c_str(), t.at("user.xml").c_str()));
         },
         [](const TempFolder& t) {
             // Both contents are checked because a return value alone would not show a rename that
             // replaced the file and still reported failure.
             EXPECT_EQ(readFile(t.at("user.xml")), "old");
             EXPECT_EQ(readFile(t.at("user.xml.tmp")), "new");
         }},
        {"rename onto a name that exists in other letters", "fails: it is the same name",
         [](const TempFolder& t) {
             put(t, "USER.XML", "old");
             put(t, "b", "new");
         },
         [](const TempFolder& t) { EXPECT_FALSE(FZFile::rename(t.at("b").c_str(), t.at("user.xml").c_str())); },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("USER.XML")), "old");
             // fileExists has to tell the cases apart for this check to mean anything: USER.XML is
             // there, and no second file may have appeared beside it.
             EXPECT_FALSE(fileExists(t.at("user.xml")));
         }},
        {"rename that changes only the case of a name", "renames",
         [](const TempFolder& t) { put(t, "Book.TXT", "text"); },
         [](const TempFolder& t) { EXPECT_TRUE(FZFile::rename(t.at("book.txt").c_str(), t.at("book.txt").c_str())); },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("book.txt")), "text");
             EXPECT_FALSE(fileExists(t.at("Book.TXT")));
         }},
        {"rename to a free name", "renames",
         [](const TempFolder& t) { put(t, "a.tmp", "new"); },
         [](const TempFolder& t) { EXPECT_TRUE(FZFile::rename(t.at("A.TMP").c_str(), t.at("a").c_str())); },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("a")), "new");
             EXPECT_FALSE(fileExists(t.at("a.tmp")));
         }},
        {"lookup of a file and its folders in other letters", "finds them",
         [](const TempFolder& t) {
             t.folder("PSP/Game");
             put(t, "PSP/Game/user.xml", "prefs");
         },
         [](const TempFolder& t) {
             // Every part of the path differs in case, folders included, so matching the last name
             // alone would not be enough.
             EXPECT_EQ(readWhole(t.at("psp/GAME/USER.XML")), "prefs");
             EXPECT_EQ(FZFile::kindOf(t.at("psp/game").c_str()), FZFile::kFolder);
             // The size is that of the five bytes of "prefs".
             EXPECT_EQ(FZFile::sizeOf(t.at("Psp/gAme/User.Xml").c_str()), 5);
             SceUID d = sceIoDopen(t.at("psp/GAME").c_str());
             EXPECT_GT(d, 0);
             if (d > 0) sceIoDclose(d);
         },
         [](const TempFolder&) {}},
        {"two desktop names that differ only in case", "cannot happen; the exact name wins, else the first",
         [](const TempFolder& t) {
             // This needs a desktop file system that keeps names differing in case apart; on one
             // that folds case the second put would overwrite the first.
             put(t, "a.txt", "lower");
             put(t, "A.TXT", "upper");
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readWhole(t.at("a.txt")), "lower");
             EXPECT_EQ(readWhole(t.at("A.TXT")), "upper");
             // No name matches exactly, so the order decides: 'A' is 0x41 and 'a' is 0x61, which
             // puts A.TXT ahead of a.txt.
             EXPECT_EQ(readWhole(t.at("a.TXT")), "upper");  // "A.TXT" comes first in byte order
         },
         [](const TempFolder&) {}},
        {"make a new file where the name exists in other letters", "fails",
         [](const TempFolder& t) { put(t, "LOG.TXT", "kept"); },
         [](const TempFolder& t) {
             FZFile f;
             // Creating by the exact name would succeed on the desktop, as log.txt itself is not
             // there; the existing LOG.TXT has to be what makes it fail.
             EXPECT_FALSE(f.open(t.at("log.txt").c_str(), FZFile::kCreateNew));
             EXPECT_EQ(errorOf(f.error()), EEXIST);
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("LOG.TXT")), "kept");
             EXPECT_FALSE(fileExists(t.at("log.txt")));
         }},
        {"append to a name in other letters", "appends to that one file",
         [](const TempFolder& t) { put(t, "LOG.TXT", "a"); },
         [](const TempFolder& t) {
             FZFile f;
             ASSERT_TRUE(f.open(t.at("log.txt").c_str(), FZFile::kAppend));
             EXPECT_TRUE(f.write("b", 1));
             EXPECT_TRUE(f.close());
         },
         [](const TempFolder& t) {
             // "ab" shows that the write went to the end of the old file, and the next check that
             // no log.txt was made for it.
             EXPECT_EQ(readFile(t.at("LOG.TXT")), "ab");
             EXPECT_FALSE(fileExists(t.at("log.txt")));
         }},
        {"open a folder as a file", "fails at once",
         [](const TempFolder& t) { t.folder("user.xml"); },
         [](const TempFolder& t) {
             for (FZFile::Mode mode : {FZFile::kRead, FZFile::kAppend, FZFile::kCreateNew}) {
                 FZFile f;
                 EXPECT_FALSE(f.open(t.at("user.xml").c_str(), mode)) << mode;
             }
             EXPECT_LT(sceIoOpen(t.at("user.xml").c_str(), PSP_O_RDONLY, 0), 0);
         },
         [](const TempFolder& t) { EXPECT_EQ(FZFile::kindOf(t.at("user.xml").c_str()), FZFile::kFolder); }},
        {"open a FIFO (the stick has none)", "fails at once, read or write",
         [](const TempFolder& t) { ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0600), 0); },
         [](const TempFolder& t) {
             for (FZFile::Mode mode : {FZFile::kRead, FZFile::kAppend}) {
                 FZFile f;
                 EXPECT_FALSE(f.open(t.at("fifo").c_str(), mode)) << mode;
                 EXPECT_STREQ(FZFile::describe(f.error()), "not a regular file");
             }
             EXPECT_LT(sceIoOpen(t.at("fifo").c_str(), PSP_O_RDONLY, 0), 0);
             EXPECT_LT(sceIoOpen(t.at("fifo").c_str(), PSP_O_WRONLY, 0), 0);
             EXPECT_EQ(FZFile::kindOf(t.at("fifo").c_str()), FZFile::kOther);
         },
         [](const TempFolder&) {}},
        {"write through a symbolic link (the stick has none)", "never: the file it leads to stays",
         [](const TempFolder& t) {
             put(t, "outside", "outside");
             ASSERT_EQ(symlink(t.at("outside").c_str(), t.at("bookmark.xml.tmp").c_str()), 0);
         },
         [](const TempFolder& t) {
             FZFile f;
             EXPECT_FALSE(f.open(t.at("bookmark.xml.tmp").c_str(), FZFile::kAppend));
             EXPECT_FALSE(f.open(t.at("bookmark.xml.tmp").c_str(), FZFile::kCreateNew));
             // PSP_O_TRUNC makes a followed link visible: the target would be emptied by the open
             // alone, before any write, and the check of "outside" afterwards would fail.
             EXPECT_LT(sceIoOpen(t.at("bookmark.xml.tmp").c_str(), PSP_O_WRONLY | PSP_O_TRUNC, 0), 0);
             // Removing the name removes the link alone.
             EXPECT_TRUE(FZFile::remove(t.at("bookmark.xml.tmp").c_str()));
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("outside")), "outside");
             struct stat st;
             // lstat looks at the name itself without following it, so a link left behind would be
             // found, even one whose target is gone.
             EXPECT_NE(lstat(t.at("bookmark.xml.tmp").c_str(), &st), 0);
         }},
        {"read and list through a symbolic link", "a desktop folder's links are followed for reading",
         [](const TempFolder& t) {
             put(t, "real.txt", "text");
             ASSERT_EQ(symlink(t.at("real.txt").c_str(), t.at("link.txt").c_str()), 0);
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readWhole(t.at("link.txt")), "text");
             EXPECT_EQ(FZFile::kindOf(t.at("link.txt").c_str()), FZFile::kRegular);
         },
         [](const TempFolder&) {}},
        {"write a file that shares its contents with another name (FAT has no hard links)",
         "never: both names keep their content",
         [](const TempFolder& t) {
             put(t, "outside", "outside");
             // Afterwards both names stand for one file with a link count of 2, and a write
             // through either would change what the other reads.
             ASSERT_EQ(link(t.at("outside").c_str(), t.at("log.txt").c_str()), 0);
         },
         [](const TempFolder& t) {
             FZFile f;
             EXPECT_FALSE(f.open(t.at("log.txt").c_str(), FZFile::kAppend));
             EXPECT_EQ(errorOf(f.error()), EMLINK);
             // As with the symbolic link, truncation would empty the shared content at the open,
             // which both reads afterwards would show.
             EXPECT_LT(sceIoOpen(t.at("log.txt").c_str(), PSP_O_WRONLY | PSP_O_TRUNC, 0), 0);
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("outside")), "outside");
             EXPECT_EQ(readFile(t.at("log.txt")), "outside");
         }},
        {"remove a folder as a file; remove a folder", "fails; only an empty folder goes",
         [](const TempFolder& t) {
             t.folder("full");
             put(t, "full/x", "x");
             t.folder("empty");
         },
         [](const TempFolder& t) {
             EXPECT_FALSE(FZFile::remove(t.at("full").c_str()));
             // The folder still holds x, so this must fail as well; the folder EMPTY on the next
             // line is found as "empty" and has nothing in it.
             EXPECT_FALSE(FZFile::removeEmptyFolder(t.at("full").c_str()));
             EXPECT_TRUE(FZFile::removeEmptyFolder(t.at("EMPTY").c_str()));
         },
         [](const TempFolder& t) {
             EXPECT_EQ(readFile(t.at("full/x")), "x");
             EXPECT_FALSE(fileExists(t.at("empty")));
         }},
        {"make a new file, write, close, sync", "the file holds what was written",
         [](const TempFolder&) {},
         [](const TempFolder& t) {
             FZFile f;
             ASSERT_TRUE(f.open(t.at("new.xml").c_str(), FZFile::kCreateNew));
             EXPECT_TRUE(f.write("abc", 3));
             // The size already counts the three bytes just written, while the file is still open.
             EXPECT_EQ(f.size(), 3);
             EXPECT_TRUE(f.close());
             EXPECT_FALSE(f.close()) << "closed once";
             EXPECT_EQ(sceIoSync("ms0:", 0), 0);
         },
         [](const TempFolder& t) { EXPECT_EQ(readFile(t.at("new.xml")), "abc"); }},
        {"read a missing file", "fails as missing",
         [](const TempFolder&) {},
         [](const TempFolder& t) {
             FZFile f;
             EXPECT_FALSE(f.open(t.at("none").c_str(), FZFile::kRead));
             // A missing file has to be told apart from other failures by its error, not merely by
             // the open failing.
             EXPECT_TRUE(FZFile::isMissing(f.error()));
             EXPECT_EQ(FZFile::kindOf(t.at("none").c_str()), FZFile::kMissing);
             EXPECT_FALSE(FZFile::remove(t.at("none").c_str()));
         },
         [](const TempFolder&) {}},
    };
    for (const Row& row : rows) {
        // The row's texts are added to each failure reported while this scope lasts, including
        // those inside the lambdas; without them a failure would give just a line number.
        SCOPED_TRACE(std::string(row.call) + ": " + row.fat);
        // Made inside the loop, so that no row sees files left by the one before.
        TempFolder t;
        row.setUp(t);
        // The alarm covers act alone. If 20 seconds pass, SIGALRM ends the whole test program, so
        // the rows after it do not run either.
        alarm(20);
        row.act(t);
        // Cancels the pending alarm, which would otherwise go off during after or a later row's
        // setUp. It is reached even when an ASSERT in act fails, as that returns from the lambda
        // only.
        alarm(0);
        row.after(t);
    }
}

}  // namespace
