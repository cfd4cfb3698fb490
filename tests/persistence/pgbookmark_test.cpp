// The store is loaded once per process, so every scenario runs in a fresh child process and
// this parent never touches PGBookmarksManager itself.
#include "pgbookmark.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "outputcapture.h"
#include "persistencetestfolder.h"
#include "tempfolder.h"

namespace {

// The exact bytes of a store without documents. Many tests compare the whole file with it, so a
// change in the written layout or in the version number shows up in all of them.
const char kEmptyStore[] = "<bookmarks version=\"2\" />\n";

// A function and not a constant, because baseFolder() sets the folder up on its first call, which
// must not happen during static initialisation.
std::string bookmarkXml() { return basePathOf("bookmark.xml"); }

// Clearing runs in the parent, before and after each test. Scenarios in separate children share no
// memory, so the files in this folder are what passes from one child to the next. A test that
// loops over several cases has to clear the folder itself, since SetUp runs once per test and not
// once per case.
class PGBookmarkTest : public testing::Test {
protected:
    void SetUp() override { clearBaseFolder(); }
    void TearDown() override { clearBaseFolder(); }
};

// The title is fixed to "Doc" so that expected files differ only in what a test is about. lastView
// decides which element the record becomes: true gives a lastview element, false a bookmark
// element. viewData is a map, so its keys are written in sorted order whatever order the caller
// lists them in.
PGBookmark record(bool lastView, int page, const char* createdOn, std::map<std::string, int> viewData = {}) {
    PGBookmark b;
    b.title = "Doc";
    b.page = page;
    b.createdOn = createdOn;
    b.lastView = lastView;
    b.viewData = viewData;
    return b;
}

// A mere lookup loads the store, and loading creates the missing file at once. A missing file is
// the normal first start, so nothing is printed. getRecentDocuments behaves differently: it must
// not create the file, as the last test checks.
TEST_F(PGBookmarkTest, FirstUseWithoutFileCreatesTheEmptyStore) {
    inFreshProcess([] {
        std::string name = "ms0:/a.pdf";
        PGBookmark b;
        captureStderr();
        EXPECT_FALSE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(capturedStderr(), "");
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
    });
}

TEST_F(PGBookmarkTest, UnusableFilesAreReplacedByTheEmptyStore) {
    // TinyXML's recursion overflowed the stack on this one at the first document opened.
    std::string deep = "<bookmarks version=\"2\">";
    // Each round opens a file element that is never closed, so the nesting grows by one per round.
    // The closing brackets inside the comment and inside the quoted value end no tag, and would
    // mislead a depth count that only looks for that character.
    for (int i = 0; i < 30000; ++i) deep += "<file><!-- > --><x a='>'/>";
    // message is what is printed before the "kept" line. Text that parses but has the wrong root,
    // or no root, counts as corrupted; a version that is missing, not a number or below 2 counts
    // as too old. Text that does not parse gets no warning of its own. The entry for the deep
    // nesting points into the string above, which must outlive this table.
    const struct {
        const char* name;
        const char* file;
        const char* message;
    } cases[] = {
        {"root of another name", "<bookmark version=\"2\">\n    <file filename=\"a\" />\n</bookmark>\n",
         "WARNING: corrupted bookmarks file\n"},
        {"declaration only", "<?xml version=\"1.0\" ?>\n", "WARNING: corrupted bookmarks file\n"},
        {"version 1", "<bookmarks version=\"1\">\n    <file filename=\"a\" />\n</bookmarks>\n",
         "WARNING: bookmarks file version too old\n"},
        {"no version", "<bookmarks>\n    <file filename=\"a\" />\n</bookmarks>\n",
         "WARNING: bookmarks file version too old\n"},
        {"version not a number", "<bookmarks version=\"two\" />\n", "WARNING: bookmarks file version too old\n"},
        {"empty file", "", ""},
        {"cut short", "<bookmarks version=\"2\">\n    <file filename=\"a\">\n        <lastview title=\"t\" pa", ""},
        {"elements nested 30000 deep", deep.c_str(), ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        writeFile(bookmarkXml(), t.file);
        inFreshProcess([] {
            std::string name = "a";
            PGBookmark b;
            captureStderr();
            bool found = PGBookmarksManager::getLastView(name, b);
            std::string messages = capturedStderr();
            EXPECT_FALSE(found);
            // The child's memory ends with it, so the captured text reaches the parent through a
            // file. The parent does the comparing because this scenario captures nothing and does
            // not know which case it is running.
            writeFile(basePathOf("messages.txt"), messages);
        });
        // What was replaced is kept beside the store, and the debug screen says where; an empty
        // file has nothing to keep.
        std::string kept = *t.file ? "kept the unreadable " + bookmarkXml() + " as " + bookmarkXml() + ".bad\n" : "";
        EXPECT_EQ(readFile(basePathOf("messages.txt")), t.message + kept);
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        // The first character is zero only for the empty file, the one case that leaves no .bad
        // copy.
        EXPECT_EQ(fileExists(bookmarkXml() + ".bad"), *t.file != 0);
        if (*t.file) {
            EXPECT_EQ(readFile(bookmarkXml() + ".bad"), t.file);
        }
        // Without this the .bad copy and the messages of one case would still be there for the
        // next, which could then pass on them.
        clearBaseFolder();
    }
}

// Only versions below 2 are turned down; a higher one is read with the same rules. The comparison
// after the child has ended shows that loading alone neither rewrites the file nor changes its
// version number to 2.
TEST_F(PGBookmarkTest, LaterVersionsAreReadAsTheyAre) {
    const char file[] =
        "<bookmarks version=\"3\">\n"
        "    <file filename=\"a\">\n"
        "        <lastview title=\"t\" page=\"4\" createdon=\"c\" />\n"
        "    </file>\n"
        "</bookmarks>\n";
    writeFile(bookmarkXml(), file);
    inFreshProcess([] {
        std::string name = "a";
        PGBookmark b;
        captureStderr();
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(capturedStderr(), "");
        EXPECT_EQ(b.page, 4);
        EXPECT_TRUE(b.lastView);
    });
    EXPECT_EQ(readFile(bookmarkXml()), file);
}

// The foreign content is a valid store with another document, so a second read of the file would
// show up twice: the lookup of b.pdf would succeed, and the next save would write b.pdf out again.
// Each save writes the complete store from memory, which is why the foreign document is gone at
// the end and both bookmarks of a.pdf are there.
TEST_F(PGBookmarkTest, TheFileIsReadOnlyOnFirstUseAndRewrittenFromMemory) {
    inFreshProcess([] {
        std::string mine = "ms0:/a.pdf";
        PGBookmark b = record(false, 3, "c");
        PGBookmarksManager::addBookmark(mine, b);
        // Changed behind the store's back: memory stays what the program made it.
        writeFile(bookmarkXml(),
                  "<bookmarks version=\"2\">\n    <file filename=\"ms0:/b.pdf\">\n"
                  "        <lastview title=\"t\" page=\"1\" createdon=\"c\" />\n    </file>\n</bookmarks>\n");
        std::string other = "ms0:/b.pdf";
        PGBookmark read;
        EXPECT_FALSE(PGBookmarksManager::getLastView(other, read));
        PGBookmark second = record(false, 4, "d");
        PGBookmarksManager::addBookmark(mine, second);
        EXPECT_EQ(readFile(bookmarkXml()),
                  "<bookmarks version=\"2\">\n"
                  "    <file filename=\"ms0:/a.pdf\">\n"
                  "        <bookmark title=\"Doc\" page=\"3\" createdon=\"c\" />\n"
                  "        <bookmark title=\"Doc\" page=\"4\" createdon=\"d\" />\n"
                  "    </file>\n"
                  "</bookmarks>\n");
    });
}

// Pages 3, 5, 7 and 9 go in, with 5 and 9 as last views. A document added to in this way holds one
// last view, so 9 replaces 5 and is appended behind 7: the file ends up with 3, 7, 9. The five
// view data keys are given unsorted and come out in alphabetical order.
TEST_F(PGBookmarkTest, RecordsAreWrittenInStoredOrderWithTheLastViewMovedToTheEnd) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark a = record(false, 3, "c1", {{"zoom", 100}, {"rotation", 0}, {"panY", 2}, {"panX", 1}, {"page", 3}});
        PGBookmark first = record(true, 5, "c2", {{"page", 5}});
        PGBookmark b = record(false, 7, "c3");
        PGBookmark second = record(true, 9, "c4", {{"page", 9}});
        PGBookmarksManager::addBookmark(name, a);
        PGBookmarksManager::addBookmark(name, first);
        PGBookmarksManager::addBookmark(name, b);
        PGBookmarksManager::addBookmark(name, second);
    });
    EXPECT_EQ(readFile(bookmarkXml()),
              "<bookmarks version=\"2\">\n"
              "    <file filename=\"ms0:/doc.pdf\">\n"
              "        <bookmark title=\"Doc\" page=\"3\" createdon=\"c1\">\n"
              "            <viewdata key=\"page\" value=\"3\" />\n"
              "            <viewdata key=\"panX\" value=\"1\" />\n"
              "            <viewdata key=\"panY\" value=\"2\" />\n"
              "            <viewdata key=\"rotation\" value=\"0\" />\n"
              "            <viewdata key=\"zoom\" value=\"100\" />\n"
              "        </bookmark>\n"
              "        <bookmark title=\"Doc\" page=\"7\" createdon=\"c3\" />\n"
              "        <lastview title=\"Doc\" page=\"9\" createdon=\"c4\">\n"
              "            <viewdata key=\"page\" value=\"9\" />\n"
              "        </lastview>\n"
              "    </file>\n"
              "</bookmarks>\n");

    // This child starts with no store in memory, so the values below can only come from the file
    // the first child wrote.
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark last;
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, last));
        EXPECT_TRUE(last.lastView);
        EXPECT_EQ(last.page, 9);
        EXPECT_EQ(last.createdOn, "c4");
        EXPECT_EQ(last.viewData, (std::map<std::string, int>{{"page", 9}}));

        // getBookmarks appends and leaves the last view out: the one entry already held plus pages
        // 3 and 7 makes 3. An unknown document adds nothing, so the size is still 3 after the
        // second call.
        std::vector<PGBookmark> v(1);
        v[0].title = "already there";
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].title, "already there");
        EXPECT_EQ(v[1].page, 3);
        EXPECT_EQ(v[1].viewData.size(), 5u);
        EXPECT_FALSE(v[1].lastView);
        EXPECT_EQ(v[2].page, 7);
        EXPECT_EQ(v[2].createdOn, "c3");

        std::string other = "ms0:/other.pdf";
        PGBookmarksManager::getBookmarks(other, v);
        EXPECT_EQ(v.size(), 3u);
    });
}

// The document's record is built anew. The last view moves to the front although it stood behind
// the bookmark, the old bookmark and the comment are gone, and the new list follows in the order
// of the vector, pages 8 and 6. The last view passes through the same key rule as a read, so of
// the two zoom entries only the first, 3, is written back.
TEST_F(PGBookmarkTest, SetBookmarksWritesTheLastViewFirstThenTheList) {
    writeFile(bookmarkXml(),
              "<bookmarks version=\"2\">\n"
              "    <file filename=\"a\">\n"
              "        <bookmark title=\"t\" page=\"1\" createdon=\"c\" />\n"
              "        <!-- dropped with the records -->\n"
              "        <lastview title=\"t\" page=\"2\" createdon=\"c\">\n"
              "            <viewdata key=\"zoom\" value=\"3\" />\n"
              "            <viewdata key=\"zoom\" value=\"4\" />\n"
              "        </lastview>\n"
              "    </file>\n"
              "</bookmarks>\n");
    inFreshProcess([] {
        std::string name = "a";
        std::vector<PGBookmark> v = {record(false, 8, "x"), record(false, 6, "y")};
        PGBookmarksManager::setBookmarks(name, v);
        EXPECT_EQ(readFile(bookmarkXml()),
                  "<bookmarks version=\"2\">\n"
                  "    <file filename=\"a\">\n"
                  "        <lastview title=\"t\" page=\"2\" createdon=\"c\">\n"
                  "            <viewdata key=\"zoom\" value=\"3\" />\n"
                  "        </lastview>\n"
                  "        <bookmark title=\"Doc\" page=\"8\" createdon=\"x\" />\n"
                  "        <bookmark title=\"Doc\" page=\"6\" createdon=\"y\" />\n"
                  "    </file>\n"
                  "</bookmarks>\n");

        // An empty list removes the bookmarks but leaves the last view alone. For a document the
        // store does not know yet, the call still creates an element, which is written without
        // children.
        std::vector<PGBookmark> none;
        PGBookmarksManager::setBookmarks(name, none);
        std::string fresh = "b";
        PGBookmarksManager::setBookmarks(fresh, none);
        EXPECT_EQ(readFile(bookmarkXml()),
                  "<bookmarks version=\"2\">\n"
                  "    <file filename=\"a\">\n"
                  "        <lastview title=\"t\" page=\"2\" createdon=\"c\">\n"
                  "            <viewdata key=\"zoom\" value=\"3\" />\n"
                  "        </lastview>\n"
                  "    </file>\n"
                  "    <file filename=\"b\" />\n"
                  "</bookmarks>\n");
    });
}

// Covers a last view with every attribute missing and view data with repeated, missing and
// non-numeric parts. None of these makes the record unreadable; each has a fallback value.
TEST_F(PGBookmarkTest, ReadingViewDataKeepsTheFirstOfAKeyAndEntriesAlreadyThere) {
    writeFile(bookmarkXml(),
              "<bookmarks version=\"2\">\n"
              "    <file filename=\"a\">\n"
              "        <lastview>\n"
              "            <viewdata key=\"zoom\" value=\"150\" />\n"
              "            <viewdata key=\"zoom\" value=\"200\" />\n"
              "            <viewdata value=\"5\" />\n"
              "            <viewdata key=\"panX\" value=\"left\" />\n"
              "            <viewdata key=\"panY\" />\n"
              "            <viewdata key=\"rotation\" value=\"90\" />\n"
              "            <other key=\"page\" value=\"1\" />\n"
              "        </lastview>\n"
              "    </file>\n"
              "</bookmarks>\n");
    inFreshProcess([] {
        std::string name = "a";
        PGBookmark b;
        // The object is filled beforehand to show that the two kinds of field behave differently.
        // Title, date and page are overwritten even when the attribute is missing, while view data
        // is merged into what the map holds. A caller that reuses a PGBookmark therefore carries
        // its old keys along.
        b.title = "stale";
        b.page = 77;
        b.viewData["rotation"] = 270;
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(b.title, "");
        EXPECT_EQ(b.createdOn, "");
        EXPECT_EQ(b.page, 0);
        // zoom keeps 150, the first of 150 and 200. The entry without a key lands under the empty
        // key, "left" and the missing value both count as 0, and rotation stays at the caller's
        // 270 instead of the stored 90. The element named other is passed over, so there is no
        // page key.
        EXPECT_EQ(b.viewData,
                  (std::map<std::string, int>{{"", 5}, {"panX", 0}, {"panY", 0}, {"rotation", 270}, {"zoom", 150}}));
    });
}

// If names were compared without regard to case, the second last view would replace the first, and
// the lookup of the upper-case path would give page 2.
TEST_F(PGBookmarkTest, PathsThatDifferOnlyInCaseAreTwoDocuments) {
    inFreshProcess([] {
        std::string upper = "ms0:/Doc.pdf";
        std::string lower = "ms0:/doc.pdf";
        PGBookmark one = record(true, 1, "c");
        PGBookmark two = record(true, 2, "c");
        PGBookmarksManager::addBookmark(upper, one);
        PGBookmarksManager::addBookmark(lower, two);
        PGBookmark b;
        ASSERT_TRUE(PGBookmarksManager::getLastView(upper, b));
        EXPECT_EQ(b.page, 1);
        ASSERT_TRUE(PGBookmarksManager::getLastView(lower, b));
        EXPECT_EQ(b.page, 2);
    });
    // The parent counts the documents with TinyXML directly and not through the manager, which
    // would load the store into this process for the rest of the run.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(bookmarkXml().c_str()));
    int files = 0;
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("file"); e; e = e->NextSiblingElement("file")) files++;
    EXPECT_EQ(files, 2);
}

// clear writes the empty store at once and leaves a root in memory that later saves can add
// documents to. The document element went with the rest, so the following addBookmark has to
// create a new one; the result holds the new last view and nothing of page 3.
TEST_F(PGBookmarkTest, ClearEmptiesTheStoreAndTheNextLastViewStartsAFreshDocument) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark b = record(false, 3, "c");
        PGBookmarksManager::addBookmark(name, b);
        PGBookmarksManager::clear();
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        PGBookmark read;
        EXPECT_FALSE(PGBookmarksManager::getLastView(name, read));
        PGBookmark last = record(true, 4, "d");
        PGBookmarksManager::addBookmark(name, last);
        EXPECT_EQ(readFile(bookmarkXml()),
                  "<bookmarks version=\"2\">\n"
                  "    <file filename=\"ms0:/doc.pdf\">\n"
                  "        <lastview title=\"Doc\" page=\"4\" createdon=\"d\" />\n"
                  "    </file>\n"
                  "</bookmarks>\n");
    });
}

// A full stick: the write is cut short. The old file stays whole, and memory holds what it holds,
// so the list shows no bookmark that a restart would not show.
TEST_F(PGBookmarkTest, AWriteCutShortKeepsTheOldFileAndMemoryHoldsWhatWasStored) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark kept = record(false, 3, "c");
        EXPECT_TRUE(PGBookmarksManager::addBookmark(name, kept));
        const std::string old = readFile(bookmarkXml());

        // The two view data entries make the record far longer than the 20 bytes of growth allowed
        // below.
        PGBookmark lost = record(false, 4, "c", {{"page", 4}, {"zoom", 100}});
        // The limit lies above the size of the old store and below that of the new one, so the
        // write starts normally and is stopped partway, instead of failing at its first byte.
        long previous = limitFileSize(old.size() + 20);
        captureStderr();
        EXPECT_FALSE(PGBookmarksManager::addBookmark(name, lost));
        EXPECT_EQ(capturedStderr(), "WARNING: cannot save the bookmarks\n");
        // The limit holds for every file this process writes, including its own output when that
        // is redirected to a file, so it is lifted before the remaining checks.
        restoreFileSizeLimit(previous);

        EXPECT_EQ(readFile(bookmarkXml()), old);
        // A failed save also removes its partial file, so the next start has nothing to judge
        // under that name.
        EXPECT_FALSE(fileExists(bookmarkXml() + ".tmp"));
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].page, 3);
    });
    // A restart must show the same single bookmark that the list showed in the process where the
    // save failed.
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].page, 3);
    });
}

// A read-only stick (its write-protect switch on): every change fails and is undone, the
// clearing of the whole store included.
TEST_F(PGBookmarkTest, OnAReadOnlyStickEveryChangeFailsAndTheStoreStaysAsStored) {
    // One last view and one bookmark, so that an undone change of either kind can be told from one
    // that stuck.
    const std::string stored =
        "<bookmarks version=\"2\">\n"
        "    <file filename=\"ms0:/doc.pdf\">\n"
        "        <lastview title=\"Doc\" page=\"9\" createdon=\"\" />\n"
        "        <bookmark title=\"Doc\" page=\"3\" createdon=\"\" />\n"
        "    </file>\n"
        "</bookmarks>\n";
    writeFile(bookmarkXml(), stored);
    // The other user must be able to enter the folder and read the store, but not to create or
    // rename files there. Both modes are set explicitly because those of newly written files
    // depend on the umask.
    chmod(baseFolder().c_str(), 0755);
    chmod(bookmarkXml().c_str(), 0644);
    int status = statusOfFreshProcess([] {
        // 77 is a code that a finished scenario does not return, as that gives 0 or 1. The skip
        // has to be decided in the parent: a GTEST_SKIP in the child would not reach the test that
        // is reported.
        if (!becomeAnotherUser()) _exit(77);
        std::string name = "ms0:/doc.pdf";
        PGBookmark mark = record(false, 5, "");
        PGBookmark last = record(true, 12, "");
        EXPECT_FALSE(PGBookmarksManager::addBookmark(name, mark));
        EXPECT_FALSE(PGBookmarksManager::addBookmark(name, last));
        std::vector<PGBookmark> none;
        EXPECT_FALSE(PGBookmarksManager::setBookmarks(name, none));
        EXPECT_FALSE(PGBookmarksManager::clear());
        // Each change that was not undone would show here: page 5 as a second entry, the empty
        // list or the clearing as no entry at all, and the refused last view as page 12 instead of
        // 9.
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].page, 3);
        PGBookmark b;
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(b.page, 9);
    });
    // Put back before the skip, which returns from the test at once.
    chmod(baseFolder().c_str(), 0700);
    if (status == 77) GTEST_SKIP() << "needs root, to run the scenario as another user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(bookmarkXml()), stored);
}

// Titles come from the documents' own metadata and paths from the memory stick: any bytes.
TEST_F(PGBookmarkTest, HostileTextsComeBackByteForByteFromTheFile) {
    // The values cover characters that XML escapes, text that already looks like a character
    // reference (complete, cut off or with a name XML does not define), control bytes and line
    // ends that a parser may normalise, single Latin-1 bytes, a cut and a complete UTF-8 sequence,
    // the UTF-8 mark, the ends of other markup, outer spaces and the empty text.
    const std::string values[] = {
        "&", "<", ">", "\"", "'", "\"'\"", "&#x41", "&#x41;", "&#65;", "&nbsp;", "&amp;", "&#x",
        "\x01", "\x1f", "\t", "\n", "\r\n", "a\tb\nc\rd", "\x7f", "caf\xe9", "\xe9&b", "\xe9",
        "caf\xc3\xa9", "\xc3", "\xef\xbb\xbf", "]]>", "<!-- -->", "  spaced  ", "",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        clearBaseFolder();
        inFreshProcess([&value] {
            // The value goes into all four places that hold free text: the path, the title, the
            // date and a view data key. Ending the date with "tail" shows whether the bytes behind
            // the value survive as well, for example when a reference without its semicolon is
            // followed by letters.
            std::string name = "ms0:/" + value + ".pdf";
            PGBookmark last = record(true, 2, "", {{value, 1}, {"page", 2}});
            last.title = value;
            last.createdOn = value + "tail";
            PGBookmark mark = last;
            mark.lastView = false;
            PGBookmarksManager::addBookmark(name, last);
            PGBookmarksManager::addBookmark(name, mark);
        });
        // Loading the file with plain TinyXML shows that it is well formed in itself, and not
        // merely readable by the manager that wrote it.
        TiXmlDocument doc;
        EXPECT_TRUE(doc.LoadFile(bookmarkXml().c_str())) << doc.ErrorDesc() << "\n" << readFile(bookmarkXml());
        // Reading in a second child makes the comparison one of file content; in the first child
        // the values could come straight from memory.
        inFreshProcess([&value] {
            std::string name = "ms0:/" + value + ".pdf";
            PGBookmark b;
            captureStderr();
            bool found = PGBookmarksManager::getLastView(name, b);
            // Silence matters here: a store that did not parse would be put aside with a message,
            // and the lookup would simply find nothing.
            EXPECT_EQ(capturedStderr(), "");
            ASSERT_TRUE(found);
            EXPECT_EQ(b.title, value);
            EXPECT_EQ(b.createdOn, value + "tail");
            EXPECT_EQ(b.viewData, (std::map<std::string, int>{{value, 1}, {"page", 2}}));
            std::vector<PGBookmark> v;
            PGBookmarksManager::getBookmarks(name, v);
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].title, value);
        });
    }
}

// A file edited by hand or by another tool may start with a declaration or a UTF-8 mark; the
// bytes of a Latin-1 path or title must still come back as they were written, at every start.
TEST_F(PGBookmarkTest, DeclaredOrMarkedFilesKeepLatin1PathsAcrossRestarts) {
    // The four ways to open the file are a plain declaration, the UTF-8 mark alone, the mark with
    // a declaration that agrees with it, and a declaration of Latin-1. The record stored below has
    // the same bytes in all four.
    const char* const heads[] = {"<?xml version=\"1.0\" ?>\n", "\xEF\xBB\xBF",
                                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n",
                                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"};
    for (const char* head : heads) {
        SCOPED_TRACE(testing::PrintToString(std::string(head)));
        clearBaseFolder();
        writeFile(bookmarkXml(), std::string(head) +
                                     "<bookmarks version=\"2\">\n"
                                     "    <file filename=\"ms0:/old.pdf\">\n"
                                     "        <bookmark title=\"Chapter 3\" page=\"3\" createdon=\"\" />\n"
                                     "    </file>\n"
                                     "</bookmarks>\n");
        inFreshProcess([] {
            // The byte 0xE9 is a letter in Latin-1, but in UTF-8 it announces a sequence of three
            // bytes. A reader that took the file for UTF-8 could swallow the closing quote behind
            // it, and with it the rest of the element.
            std::string name = "ms0:/PSP/caf\xe9";
            PGBookmark last = record(true, 7, "");
            last.title = "caf\xe9";
            PGBookmarksManager::addBookmark(name, last);
        });
        // Two rounds are needed because each one loads the file and saves it again: the second
        // reads what the first wrote, so damage done by rewriting shows there.
        for (int restart = 0; restart < 2; ++restart) {
            inFreshProcess([] {
                std::string old = "ms0:/old.pdf", cafe = "ms0:/PSP/caf\xe9";
                captureStderr();
                std::vector<PGBookmark> v;
                PGBookmarksManager::getBookmarks(old, v);
                PGBookmark b;
                bool found = PGBookmarksManager::getLastView(cafe, b);
                EXPECT_EQ(capturedStderr(), "");
                ASSERT_EQ(v.size(), 1u);
                EXPECT_EQ(v[0].title, "Chapter 3");
                ASSERT_TRUE(found);
                EXPECT_EQ(b.title, "caf\xe9");
                EXPECT_EQ(b.page, 7);
                // Stored again, as a view does when it closes.
                PGBookmarksManager::addBookmark(cafe, b);
            });
        }
        // A start that failed to parse the store would have left this copy, even if a later save
        // made the file look right again.
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad"));
    }
}

// A declaration whose values TinyXML would write back unescaped, before the root or inside it,
// is written so that the next start still reads the store.
TEST_F(PGBookmarkTest, DeclarationsWithOddValuesAreWrittenSoThatTheFileStillLoads) {
    // Reading turns the references in these values into plain characters: the second file's
    // version becomes 1&2, and its encoding contains a double quote that would end a double-quoted
    // value early. The third puts the characters that end a declaration inside a value, and the
    // first is a malformed declaration inside the root. Only the survival of the new bookmark is
    // checked, not how the declaration itself is written.
    const char* const files[] = {
        "<bookmarks version=\"4\"><?xmlversion=&#></bookmarks>",
        "<?xml version=\"1&amp;2\" encoding='a\"b' standalone='<'?>\n<bookmarks version=\"2\" />",
        "<bookmarks version=\"2\"><file filename=\"ms0:/old.pdf\"><?xml version='?>'?></file></bookmarks>",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        clearBaseFolder();
        writeFile(bookmarkXml(), file);
        // Adding a bookmark forces the whole file to be rewritten, declaration included; the next
        // child then has to load the result.
        inFreshProcess([] {
            std::string name = "ms0:/a.pdf";
            PGBookmark b = record(false, 3, "now");
            PGBookmarksManager::addBookmark(name, b);
        });
        inFreshProcess([] {
            std::string name = "ms0:/a.pdf";
            std::vector<PGBookmark> v;
            captureStderr();
            PGBookmarksManager::getBookmarks(name, v);
            EXPECT_EQ(capturedStderr(), "");
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].page, 3);
        });
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad"));
    }
}

// The folder is not cleared between the rounds, so the .bad copy of the first store is still there
// when the second is put aside and has to give way to it. The path is fixed, so there is at most
// one such copy on the stick.
TEST_F(PGBookmarkTest, OnlyTheLatestUnreadableStoreIsKept) {
    for (const char* bad : {"<bookmarks version=\"2\"><file filename=\"first", "<bookmarks version=\"2\"><second"}) {
        writeFile(bookmarkXml(), bad);
        inFreshProcess([] {
            std::string name = "a";
            PGBookmark b;
            EXPECT_FALSE(PGBookmarksManager::getLastView(name, b));
        });
        EXPECT_EQ(readFile(bookmarkXml() + ".bad"), bad);
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
    }
}

// Replacing the store with an empty one is allowed only after the unreadable content has been put
// aside. When that fails, the manager goes on with an empty store in memory and refuses to save,
// which leaves the user's bytes where they are.
TEST_F(PGBookmarkTest, AStoreWhoseCopyCannotBeKeptIsNeverReplaced) {
    const std::string bad = "<bookmarks version=\"2\"><file filename=\"cut";
    writeFile(bookmarkXml(), bad);
    // A file cannot take the place of a folder, so putting the store aside under this name fails
    // even for root.
    ASSERT_EQ(mkdir((bookmarkXml() + ".bad").c_str(), 0700), 0);
    inFreshProcess([] {
        std::string name = "ms0:/a.pdf";
        captureStderr();
        PGBookmark mark = record(false, 2, "");
        EXPECT_FALSE(PGBookmarksManager::addBookmark(name, mark));
        EXPECT_NE(capturedStderr().find("cannot keep the unreadable"), std::string::npos);
        // The run goes on; nothing is stored, and the list says so.
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        EXPECT_EQ(v.size(), 0u);
        // Clearing is refused as well, although the store in memory is already empty: a success
        // would mean that the unreadable file had been overwritten.
        EXPECT_FALSE(PGBookmarksManager::clear());
    });
    EXPECT_EQ(readFile(bookmarkXml()), bad);
    rmdir((bookmarkXml() + ".bad").c_str());
}

// A folder of that name made TinyXML ask for about 2^63 bytes, and a FIFO blocked the open for
// ever. Neither is replaced, nor anything written into the folder.
TEST_F(PGBookmarkTest, AFolderOrAFifoNamedBookmarkXmlGivesAnEmptyStoreAndStaysAsItWas) {
    // Both kinds exist under the store's name but cannot be read as a store. Unlike unreadable
    // text they are not put aside either, so the checks below expect neither a .bad nor a .tmp
    // beside them.
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        clearBaseFolder();
        ASSERT_EQ(fifo ? mkfifo(bookmarkXml().c_str(), 0600) : mkdir(bookmarkXml().c_str(), 0700), 0);
        inFreshProcess([] {
            alarm(20);  // a hang fails the test instead of the whole run
            std::string name = "ms0:/a.pdf";
            PGBookmark b;
            captureStderr();
            EXPECT_FALSE(PGBookmarksManager::getLastView(name, b));
            EXPECT_EQ(capturedStderr(), "WARNING: cannot use " + bookmarkXml() + " (not a regular file), bookmarks are not saved\n");
            PGBookmark last = record(true, 5, "");
            // The refused last view is taken out of memory again, so the lookup that follows still
            // finds nothing.
            EXPECT_FALSE(PGBookmarksManager::addBookmark(name, last));
            EXPECT_FALSE(PGBookmarksManager::getLastView(name, b)) << "nothing was stored";
        });
        // lstat looks at the entry itself, so a link put in its place would not pass for the
        // original folder or FIFO.
        struct stat st;
        ASSERT_EQ(lstat(bookmarkXml().c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_FALSE(fileExists(bookmarkXml() + ".tmp"));
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad"));
        if (!fifo) {
            // rmdir succeeds only on an empty folder, which makes it the check that nothing was
            // put inside.
            EXPECT_EQ(rmdir(bookmarkXml().c_str()), 0) << "nothing was written into the folder";
        }
    }
}

// Left by an earlier save, or put there by someone else: whatever has the temporary file's
// name, the save goes through, writes only into a file it made, and leaves what lies outside
// the stick byte for byte as it was.
TEST_F(PGBookmarkTest, AStaleTemporaryFileNeverBlocksASaveNorLetsItWriteAnywhereElse) {
    // Stands for everything beyond the stick. It has to be on the same file system as the base
    // folder, because a hard link cannot cross from one to another.
    TempFolder outside;
    const std::string secret = "outside the stick\n";
    struct Case {
        const char* name;
        // Runs in the parent, after the first save and before the second. An ASSERT inside it
        // leaves only this function, not the test.
        std::function<void()> plant;
        const char* usedName;  // where the new store is written first
    };
    // The second name is the way out when the first cannot be freed. An empty folder can be
    // removed and its name used, but a folder with a file in it cannot, so that case alone expects
    // .tmp2.
    const std::string tmp = bookmarkXml() + ".tmp", tmp2 = bookmarkXml() + ".tmp2";
    const Case cases[] = {
        {"a hard link to a file outside", [&] { ASSERT_EQ(link(outside.at("secret").c_str(), tmp.c_str()), 0); }, ".tmp"},
        {"a symbolic link to a file outside", [&] { ASSERT_EQ(symlink(outside.at("secret").c_str(), tmp.c_str()), 0); },
         ".tmp"},
        {"a symbolic link that leads nowhere", [&] { ASSERT_EQ(symlink(outside.at("none").c_str(), tmp.c_str()), 0); },
         ".tmp"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(tmp.c_str(), 0600), 0); }, ".tmp"},
        {"an empty folder", [&] { ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0); }, ".tmp"},
        {"a folder with a file in it",
         [&] {
             ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
             writeFile(tmp + "/x", "x");
         },
         ".tmp2"},
        {"a stale store cut short", [&] { writeFile(tmp, "<bookmarks version=\"2\"><fi"); }, ".tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBaseFolder();
        writeFile(outside.at("secret"), secret);
        // This makes a proper store with page 1 before anything is planted. It must survive the
        // next start too: the stale, cut store under the temporary name may not be preferred to
        // it.
        inFreshProcess([] {
            std::string name = "ms0:/a.pdf";
            PGBookmark first = record(false, 1, "");
            PGBookmarksManager::addBookmark(name, first);
        });
        c.plant();
        inFreshProcess([] {
            // Opening the planted FIFO for writing would wait for a reader for ever. The alarm
            // then ends the child, and the parent sees 142 instead of 0.
            alarm(20);
            std::string name = "ms0:/a.pdf";
            PGBookmark second = record(false, 2, "");
            EXPECT_TRUE(PGBookmarksManager::addBookmark(name, second));
        });
        // A save that opened the temporary name as it found it would have written the store
        // through the link and into this file.
        EXPECT_EQ(readFile(outside.at("secret")), secret);
        std::string store = readFile(bookmarkXml());
        EXPECT_NE(store.find("page=\"1\""), std::string::npos) << store;
        EXPECT_NE(store.find("page=\"2\""), std::string::npos) << store;
        struct stat st;
        // A hard link renamed into place would still be a regular file with the right content, but
        // with a link count of 2, and later writes to it would change the file outside.
        EXPECT_EQ(lstat(bookmarkXml().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1, true);
        // The name it was written under is gone with the rename; a folder it stepped around stays.
        EXPECT_FALSE(lstat((bookmarkXml() + c.usedName).c_str(), &st) == 0);
    }
    // Both names taken by folders that are not empty: the save fails, and says so.
    clearBaseFolder();
    // There is no store at this point and no name left to write one under. The bookmark is
    // therefore refused and removed from memory, and the files inside the two folders are left
    // alone.
    for (const std::string& t : {tmp, tmp2}) {
        ASSERT_EQ(mkdir(t.c_str(), 0700), 0);
        writeFile(t + "/x", "x");
    }
    inFreshProcess([] {
        std::string name = "ms0:/a.pdf";
        PGBookmark b = record(false, 1, "");
        EXPECT_FALSE(PGBookmarksManager::addBookmark(name, b));
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        EXPECT_TRUE(v.empty());
    });
    EXPECT_EQ(readFile(tmp + "/x"), "x");
}

// A save stopped after the old store went and before the new one took its name leaves the new
// store whole under the temporary name: the next start takes it. One cut short (a first save
// stopped while writing) is no store at all.
TEST_F(PGBookmarkTest, ANewStoreLeftUnderTheTemporaryNameIsTakenIfWhole) {
    const std::string whole =
        "<bookmarks version=\"2\">\n"
        "    <file filename=\"a\">\n"
        "        <lastview title=\"t\" page=\"7\" createdon=\"\" />\n"
        "    </file>\n"
        "</bookmarks>\n";
    // The cuts are counted from the end. Taking 1 byte loses only the line feed, and the root is
    // still closed. Taking 3 also loses the closing bracket and the last letter of the root's end
    // tag, and 4 one letter more, so in both cases the root is no longer closed and the text is
    // not taken.
    const struct {
        const char* name;
        const char* tempName;
        std::string temp;
        bool taken;
    } cases[] = {
        {"whole", ".tmp", whole, true},
        {"whole, under the second name", ".tmp2", whole, true},
        {"cut before its end", ".tmp", whole.substr(0, whole.size() - 4), false},
        {"cut in its root's end tag", ".tmp", whole.substr(0, whole.size() - 3), false},
        {"without its last line feed", ".tmp", whole.substr(0, whole.size() - 1), true},
        {"empty", ".tmp", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearBaseFolder();
        // No bookmark.xml exists beside it, the only state in which a temporary file is taken as
        // the store.
        writeFile(bookmarkXml() + c.tempName, c.temp);
        inFreshProcess([&c] {
            std::string name = "a";
            PGBookmark b;
            captureStderr();
            bool found = PGBookmarksManager::getLastView(name, b);
            std::string messages = capturedStderr();
            EXPECT_EQ(found, c.taken);
            if (found) {
                EXPECT_EQ(b.page, 7);
            }
            EXPECT_EQ(messages, c.taken ? "took " + bookmarkXml() + " from the save that was stopped (" + bookmarkXml() +
                                              c.tempName + ")\n"
                                        : "");
        });
        if (c.taken) {
            // The content is compared byte for byte: the text without its last line feed stays
            // without it, so the file was taken over as it is and not written anew. The temporary
            // name is free afterwards.
            EXPECT_EQ(readFile(bookmarkXml()), c.temp);
            EXPECT_FALSE(fileExists(bookmarkXml() + c.tempName));
        } else {
            // A cut file is treated like a first start: an empty store is created, and nothing is
            // said about it.
            EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        }
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad")) << "a cut temporary file is not the user's store";
    }
}

namespace {

// Document i has page i, so a page number in the store tells which document it belongs to: 3 gives
// ms0:/doc3.pdf at page 3. The place in the file stands for age, so documents appended in rising
// order go from the oldest to the newest.
std::string lastViewOf(int i, const std::string& title = "t") {
    return "    <file filename=\"ms0:/doc" + std::to_string(i) + ".pdf\">\n        <lastview title=\"" + title +
           "\" page=\"" + std::to_string(i) + "\" createdon=\"\" />\n    </file>\n";
}

// Callers that count bookmarks search for the element name with a space behind it, since the
// root's name starts with the same letters and would be counted too.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Past its bounds the store drops the last views of the documents least recently left; the
// user's bookmarks stay, and a bookmark that no room is left for is refused, not stored.
TEST_F(PGBookmarkTest, TheStoreStaysWithinItsBoundsDroppingTheOldestLastViewsFirst) {
    const int max = PGBookmarksManager::kMaxLastViews;
    {
        SCOPED_TRACE("more last views than the bound");
        std::string file = "<bookmarks version=\"2\">\n"
                           "    <file filename=\"ms0:/marked.pdf\">\n"
                           "        <bookmark title=\"t\" page=\"1\" createdon=\"\" />\n"
                           "        <lastview title=\"t\" page=\"2\" createdon=\"\" />\n"
                           "    </file>\n";
        // Together with that of marked.pdf there are max + 101 last views. Loading drops the
        // oldest 101, those of marked.pdf and of doc0 to doc99. Storing doc3 again then makes one
        // too many, and doc100 goes. marked.pdf keeps its element because of its bookmark, while
        // documents that had only a last view disappear entirely.
        for (int i = 0; i < max + 100; ++i) file += lastViewOf(i);
        writeFile(bookmarkXml(), file + "</bookmarks>\n");
        inFreshProcess([max] {
            // Left again, so it is the most recent.
            std::string old = "ms0:/doc3.pdf";
            PGBookmark b = record(true, 3, "");
            EXPECT_TRUE(PGBookmarksManager::addBookmark(old, b));
            std::string store = readFile(bookmarkXml());
            EXPECT_EQ(countOf(store, "<lastview"), max);
            EXPECT_EQ(countOf(store, "<bookmark "), 1) << "the user's bookmark stays";
            EXPECT_EQ(store.find("page=\"2\""), std::string::npos) << "the oldest last view went first";
            EXPECT_NE(store.find("ms0:/marked.pdf"), std::string::npos);
            EXPECT_EQ(store.find("ms0:/doc100.pdf"), std::string::npos);
            EXPECT_NE(store.find("ms0:/doc101.pdf"), std::string::npos);
            // The document just left went to the end, behind the newest one.
            EXPECT_GT(store.find("ms0:/doc3.pdf"), store.find("ms0:/doc" + std::to_string(max + 99) + ".pdf"));
        });
    }
    {
        SCOPED_TRACE("last views among documents with bookmarks, one document with two");
        clearBaseFolder();
        // Another tool's store: the first document has two last views, every third one a
        // bookmark that stays when its last view goes.
        std::string file = "<bookmarks version=\"2\">\n";
        // Counted while the file is built, so that the child can check that no bookmark was lost
        // whatever the bound is.
        int marked = 0;
        for (int i = 0; i < max + 100; ++i) {
            file += "    <file filename=\"ms0:/doc" + std::to_string(i) + ".pdf\">\n";
            if (i % 3 == 0) {
                file += "        <bookmark title=\"t\" page=\"" + std::to_string(i) + "\" createdon=\"\" />\n";
                ++marked;
            }
            file += "        <lastview title=\"t\" page=\"" + std::to_string(i) + "\" createdon=\"\" />\n";
            // A page of its own for the second last view shows whether both were removed; dropping
            // just one of the two would leave either page 0 or 99999 behind.
            if (i == 0) file += "        <lastview title=\"t\" page=\"99999\" createdon=\"\" />\n";
            file += "    </file>\n";
        }
        writeFile(bookmarkXml(), file + "</bookmarks>\n");
        inFreshProcess([max, marked] {
            // As it loads, the store drops the 101 past the bound: both of the first document's,
            // then the next 99.
            std::string first = "ms0:/doc0.pdf", hundredth = "ms0:/doc100.pdf";
            PGBookmark read;
            EXPECT_FALSE(PGBookmarksManager::getLastView(first, read));
            EXPECT_TRUE(PGBookmarksManager::getLastView(hundredth, read));
            std::string name = "ms0:/new.pdf";
            PGBookmark b = record(true, 1, "");
            EXPECT_TRUE(PGBookmarksManager::addBookmark(name, b));
            std::string store = readFile(bookmarkXml());
            EXPECT_EQ(countOf(store, "<lastview"), max);
            EXPECT_EQ(countOf(store, "<bookmark "), marked) << "every bookmark stays";
            EXPECT_EQ(store.find("page=\"99999\""), std::string::npos) << "both of the first document's went";
            // One more went for the new one.
            EXPECT_EQ(store.find("ms0:/doc100.pdf"), std::string::npos);
            // doc101 is now the oldest last view left. 99 divides by 3, so doc99 keeps its
            // bookmark after losing its last view; 100 does not, so doc100 left nothing at all.
            EXPECT_NE(store.find("<lastview title=\"t\" page=\"101\""), std::string::npos);
            EXPECT_EQ(store.find("<lastview title=\"t\" page=\"99\""), std::string::npos);
            EXPECT_NE(store.find("<bookmark title=\"t\" page=\"99\""), std::string::npos);
        });
    }
    {
        SCOPED_TRACE("last views that take more bytes than the bound");
        clearBaseFolder();
        std::string title(PGBookmarksManager::kMaxTitleBytes, 'x');
        std::string file = "<bookmarks version=\"2\">\n";
        // The number of last views is exactly at its bound, so only the size in bytes can force
        // any of them out. The titles are 1000 bytes past the title bound, as a store from
        // elsewhere may have them.
        for (int i = 0; i < max; ++i) file += lastViewOf(i, title + std::string(1000, 'y'));
        writeFile(bookmarkXml(), file + "</bookmarks>\n");
        // If the bounds change so that this text fits, the scenario would no longer test anything;
        // this makes that visible.
        ASSERT_GT(file.size(), PGBookmarksManager::kMaxStoreBytes);
        inFreshProcess([&title, max] {
            std::string name = "ms0:/new.pdf";
            PGBookmark b = record(true, 1, "");
            // The title is exactly at its bound before "cut" is added, so those three bytes have
            // to go and all the others stay.
            b.title = title + "cut";
            EXPECT_TRUE(PGBookmarksManager::addBookmark(name, b));
            std::string store = readFile(bookmarkXml());
            EXPECT_LE(store.size(), PGBookmarksManager::kMaxStoreBytes);
            // Last views are dropped whole, so the store can end up below the bound by part of an
            // entry. The 4000 bytes allow for that but not for a store emptied much further than
            // needed.
            EXPECT_GT(store.size(), PGBookmarksManager::kMaxStoreBytes - 4000) << "no more went than needed";
            EXPECT_LT(countOf(store, "<lastview"), max);
            EXPECT_NE(store.find("<lastview title=\"" + title + "\" page=\"1\""), std::string::npos)
                << "the title is cut to its bound";
            EXPECT_NE(store.find("ms0:/doc" + std::to_string(max - 1) + ".pdf"), std::string::npos);
            EXPECT_EQ(store.find("ms0:/doc0.pdf"), std::string::npos);
        });
    }
    {
        SCOPED_TRACE("bookmarks that take all the room");
        clearBaseFolder();
        std::string file = "<bookmarks version=\"2\">\n    <file filename=\"ms0:/a.pdf\">\n";
        while (file.size() < PGBookmarksManager::kMaxStoreBytes - 1000)
            file += "        <bookmark title=\"" + std::string(200, 'b') + "\" page=\"4\" createdon=\"\" />\n";
        // The padding comment brings the file to an exact size. The 12 taken off is what surrounds
        // its spaces: four of indentation, four to open it, three to close it and a line feed.
        std::string tail = "    </file>\n" + lastViewOf(1) + "</bookmarks>\n";
        // 200 bytes short of the bound: room for a new bookmark once the last view is gone.
        file += "    <!--" + std::string(PGBookmarksManager::kMaxStoreBytes - 200 - file.size() - tail.size() - 12, ' ') +
                "-->\n" + tail;
        // The free space is part of the calculation in the child, so the sum is checked before it
        // is relied on.
        ASSERT_EQ(file.size(), PGBookmarksManager::kMaxStoreBytes - 200);
        writeFile(bookmarkXml(), file);
        inFreshProcess([] {
            std::string name = "ms0:/a.pdf";
            std::vector<PGBookmark> before;
            PGBookmarksManager::getBookmarks(name, before);
            // The one last view goes to make room for the first bookmark, then there is none.
            PGBookmark b = record(false, 5, "");
            // With 200 letters the new bookmark's line takes 252 bytes. That is more than the 200
            // left, but fits into the 301 there are once doc1 and its last view, 101 bytes
            // together, are gone. It leaves 49 bytes, too few for the next bookmark of the same
            // length.
            b.title = std::string(200, 'c');
            EXPECT_TRUE(PGBookmarksManager::addBookmark(name, b));
            PGBookmark again = b;
            again.page = 6;
            EXPECT_FALSE(PGBookmarksManager::addBookmark(name, again));
            std::vector<PGBookmark> after;
            PGBookmarksManager::getBookmarks(name, after);
            // The refused bookmark must not linger in memory: the list grew by exactly one, and
            // its last entry is page 5, not 6.
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back().page, 5);
            // Nor is there room for a last view: the one just stored is not dropped to make it.
            PGBookmark last = record(true, 7, "");
            last.title = std::string(200, 'l');
            EXPECT_FALSE(PGBookmarksManager::addBookmark(name, last));
            PGBookmark read;
            EXPECT_FALSE(PGBookmarksManager::getLastView(name, read));
        });
        // The file is checked after the child has ended, to show that the refused attempts left
        // nothing on the stick either.
        std::string store = readFile(bookmarkXml());
        EXPECT_LE(store.size(), PGBookmarksManager::kMaxStoreBytes);
        EXPECT_EQ(countOf(store, "<lastview"), 0);
        EXPECT_EQ(store.find("page=\"6\""), std::string::npos);
    }
}

// No store the program writes is that large, but an older one or another tool's may be: past
// the bound it is kept aside unread and the store starts empty; at the bound it loads.
TEST_F(PGBookmarkTest, AFilePastTheReadBoundIsKeptAsideUnreadAndOneAtItLoads) {
    std::string file = "<bookmarks version=\"2\">\n";
    std::string tail = "</bookmarks>\n";
    int documents = 0;
    // Adds documents while one more and the closing tag still fit, then fills the gap with spaces
    // between elements, which carry no data. documents ends one past the highest number used.
    while (file.size() + lastViewOf(documents).size() + tail.size() <= PGBookmarksManager::kMaxReadBytes)
        file += lastViewOf(documents++);
    file += std::string(PGBookmarksManager::kMaxReadBytes - file.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(file.size(), PGBookmarksManager::kMaxReadBytes);
    // A file this large is past the store's own bound, so loading may drop the oldest last views.
    // The newest is the one that can be relied on to remain.
    const std::string newest = "ms0:/doc" + std::to_string(documents - 1) + ".pdf";
    for (bool past : {false, true}) {
        SCOPED_TRACE(past ? "one byte past" : "at the bound");
        clearBaseFolder();
        // A further line feed at the end changes nothing in the XML, so the two cases differ in
        // size alone.
        const std::string content = past ? file + "\n" : file;
        writeFile(bookmarkXml(), content);
        inFreshProcess([past, &newest] {
            std::string name = newest;
            PGBookmark b;
            captureStderr();
            EXPECT_EQ(PGBookmarksManager::getLastView(name, b), !past);
            std::string messages = capturedStderr();
            EXPECT_EQ(messages, past ? "kept the unreadable " + bookmarkXml() + " as " + bookmarkXml() + ".bad\n" : "");
        });
        EXPECT_EQ(fileExists(bookmarkXml() + ".bad"), past);
        if (past) {
            // Compared inside EXPECT_TRUE so that a failure does not print both of these very
            // large texts.
            EXPECT_TRUE(readFile(bookmarkXml() + ".bad") == content) << "kept byte for byte";
            EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        } else {
            EXPECT_TRUE(readFile(bookmarkXml()) == content) << "read, not written";
        }
    }
}

// Paths formed from the root doubled a slash ("ms0://PSP/a.pdf"); records stored under such a
// path belong to the document opened under its single-slash path.
TEST_F(PGBookmarkTest, RecordsStoredUnderADoubledSlashAreFoundUnderTheSingleOne) {
    // a.pdf is stored with doubled slashes and b.pdf with single ones, so that both directions can
    // be asked for: a single path that finds a doubled record, and a doubled path that finds a
    // single one.
    writeFile(bookmarkXml(),
              "<bookmarks version=\"2\">\n"
              "    <file filename=\"ms0://PSP//a.pdf\">\n"
              "        <lastview title=\"\" page=\"9\" createdon=\"\" />\n"
              "        <bookmark title=\"Mark\" page=\"4\" createdon=\"\" />\n"
              "    </file>\n"
              "    <file filename=\"ms0:/PSP/b.pdf\">\n"
              "        <lastview title=\"\" page=\"2\" createdon=\"\" />\n"
              "    </file>\n"
              "</bookmarks>\n");
    inFreshProcess([] {
        // The second path equals the stored one, the third has only one of its two doublings, and
        // the fourth doubles a slash where the store has none. The comparison therefore has to
        // even out the slashes on both sides, not just in the path asked for.
        struct {
            std::string asked;
            int page;
        } cases[] = {{"ms0:/PSP/a.pdf", 9}, {"ms0://PSP//a.pdf", 9}, {"ms0:/PSP//a.pdf", 9}, {"ms0://PSP/b.pdf", 2}};
        for (auto& c : cases) {
            PGBookmark b;
            ASSERT_TRUE(PGBookmarksManager::getLastView(c.asked, b)) << c.asked;
            EXPECT_EQ(b.page, c.page) << c.asked;
        }
        std::string single = "ms0:/PSP/a.pdf";
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(single, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].title, "Mark");
        // A new last view goes to the same record: one document, one file element.
        PGBookmark last = record(true, 11, "");
        PGBookmarksManager::addBookmark(single, last);
        PGBookmark b;
        ASSERT_TRUE(PGBookmarksManager::getLastView(single, b));
        EXPECT_EQ(b.page, 11);
        // Other documents stay apart.
        std::string other = "ms0:/PSP/ab.pdf";
        EXPECT_FALSE(PGBookmarksManager::getLastView(other, b));
    });
    // The record keeps the spelling it was stored with: no element under the single-slash path was
    // added, and the new last view is inside the old element.
    std::string file = readFile(bookmarkXml());
    EXPECT_EQ(file.find("<file filename=\"ms0:/PSP/a.pdf\""), std::string::npos) << file;
    EXPECT_NE(file.find("<lastview title=\"Doc\" page=\"11\""), std::string::npos) << file;
}

// The main menu's documents read before: the last views from the newest, a document once
// however an older store spelled its path, records without a last view left out.
TEST_F(PGBookmarkTest, RecentDocumentsAreTheLastViewsNewestFirstEachOnce) {
    // Read from the end, the list is c.txt, e.cbz, d.epub, a.pdf. On the way the record with an
    // empty name, the doubled-slash c.txt, which is already in the list, and the document with
    // only a bookmark are left out.
    const std::string store =
        "<bookmarks version=\"2\">\n"
        "    <file filename=\"ms0:/a.pdf\">\n"
        "        <lastview title=\"A\" page=\"3\" createdon=\"\" percent=\"37\" />\n"
        "    </file>\n"
        "    <file filename=\"ms0:/marks-only.pdf\">\n"
        "        <bookmark title=\"Mark\" page=\"4\" createdon=\"\" />\n"
        "    </file>\n"
        "    <file filename=\"ms0://c.txt\">\n"
        "        <lastview title=\"C as it was\" page=\"0\" createdon=\"to do: creation date\" />\n"
        "    </file>\n"
        "    <file filename=\"\">\n"
        "        <lastview title=\"nameless\" page=\"0\" createdon=\"\" />\n"
        "    </file>\n"
        "    <file filename=\"ms0:/d.epub\">\n"
        "        <lastview title=\"\" page=\"0\" createdon=\"to do: creation date\" />\n"
        "    </file>\n"
        "    <file filename=\"ms0:/e.cbz\">\n"
        "        <lastview title=\"E\" page=\"0\" createdon=\"\" percent=\"250\" />\n"
        "    </file>\n"
        "    <file filename=\"ms0:/c.txt\">\n"
        "        <lastview title=\"C\" page=\"0\" createdon=\"\" percent=\"100\" />\n"
        "    </file>\n"
        "</bookmarks>\n";
    writeFile(bookmarkXml(), store);
    inFreshProcess([] {
        // most limits what is added, not the size of the vector: with one entry held and a limit
        // of 2 the result has 3, and a limit of 0 adds nothing.
        struct {
            size_t most;
            std::vector<std::string> files;
        } cases[] = {
            {10, {"ms0:/c.txt", "ms0:/e.cbz", "ms0:/d.epub", "ms0:/a.pdf"}},
            {2, {"ms0:/c.txt", "ms0:/e.cbz"}},
            {0, {}},
        };
        for (auto& c : cases) {
            // Appended to what the caller holds.
            std::vector<PGRecentDocument> got = {{"ms0:/held.pdf", "Held", 5}};
            PGBookmarksManager::getRecentDocuments(got, c.most);
            ASSERT_EQ(got.size(), c.files.size() + 1) << c.most;
            EXPECT_EQ(got[0].filename, "ms0:/held.pdf");
            for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(got[i + 1].filename, c.files[i]) << c.most << " " << i;
        }
        // Checks the fields in the same order. If the older spelling of c.txt had won, the first
        // title would be "C as it was". The percentage 250 of e.cbz is out of range and gives -1,
        // like the missing one of d.epub.
        std::vector<PGRecentDocument> all;
        PGBookmarksManager::getRecentDocuments(all, 10);
        ASSERT_EQ(all.size(), 4u);
        // The newer spelling's record; an older record without a percentage, or a wild one: not known.
        EXPECT_EQ(all[0].title, "C");
        EXPECT_EQ(all[0].percent, 100);
        EXPECT_EQ(all[1].percent, -1);
        EXPECT_EQ(all[2].title, "");
        EXPECT_EQ(all[2].percent, -1);
        EXPECT_EQ(all[3].title, "A");
        EXPECT_EQ(all[3].percent, 37);
    });
    EXPECT_EQ(readFile(bookmarkXml()), store) << "reading wrote nothing";

    // A first start: nothing read before, and no store written by looking.
    clearBaseFolder();
    // A lookup with getLastView would have created the empty store here. Listing the recent
    // documents has to leave the stick untouched even on a first start.
    inFreshProcess([] {
        std::vector<PGRecentDocument> got;
        PGBookmarksManager::getRecentDocuments(got, 10);
        EXPECT_TRUE(got.empty());
    });
    EXPECT_FALSE(fileExists(bookmarkXml()));
}

}  // namespace
