// The store is loaded once per process, so every scenario runs in a fresh child process and
// this parent never touches PGBookmarksManager itself.
#include "pgbookmark.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "outputcapture.h"
#include "persistencetestfolder.h"

namespace {

// Compared byte for byte, so the space before the slash and the final newline count.
const char kEmptyStore[] = "<bookmarks version=\"2\" />\n";

std::string bookmarkXml() { return basePathOf("bookmark.xml"); }

// The tests of one process share the base folder, so it is cleared before each test as well as
// after it: leftovers of one test would otherwise be loaded as the next one's store.
class PGBookmarkTest : public testing::Test {
protected:
    void SetUp() override { clearBaseFolder(); }
    void TearDown() override { clearBaseFolder(); }
};

// Without view data the record is written as a single self-closing element; with it, as an element
// holding one viewdata child per key. The title is the same everywhere, so tests tell records
// apart by page and createdOn.
PGBookmark record(bool lastView, int page, const char* createdOn, std::map<std::string, int> viewData = {}) {
    PGBookmark b;
    b.title = "Doc";
    b.page = page;
    b.createdOn = createdOn;
    b.lastView = lastView;
    b.viewData = viewData;
    return b;
}

// A mere lookup is enough to create the file: loading a store that does not exist writes the empty
// one, without a message.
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
    // Each round opens one file element that is never closed, so the depth grows by one. The
    // comment and the quoted attribute each hold a '>' that ends no tag, and x closes itself, so
    // neither adds to the depth.
    for (int i = 0; i < 300000; ++i) deep += "<file><!-- > --><x a='>'/>";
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
        {"elements nested 300000 deep", deep.c_str(), ""},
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
            // Nothing is salvaged, not even from the file cut short inside the last view of this
            // very document.
            EXPECT_FALSE(found);
            // The child's memory is gone when it exits, so the captured text goes to the parent
            // through a file. The parent can then compare it with the table row and the expected
            // note about the kept copy.
            writeFile(basePathOf("messages.txt"), messages);
        });
        // What was replaced is kept beside the store, and the debug screen says where; an empty
        // file has nothing to keep.
        std::string kept = *t.file ? "kept the unreadable " + bookmarkXml() + " as " + bookmarkXml() + ".bad\n" : "";
        EXPECT_EQ(readFile(basePathOf("messages.txt")), t.message + kept);
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        EXPECT_EQ(fileExists(bookmarkXml() + ".bad"), *t.file != 0);
        if (*t.file) {
            EXPECT_EQ(readFile(bookmarkXml() + ".bad"), t.file);
        }
        // SetUp and TearDown run only once around the whole table. Without this, the .bad copy
        // left by the \"version not a number\" row would still be there for the empty file, which
        // must leave none.
        clearBaseFolder();
    }
}

// Version 2 is a lower bound, not an exact match. Looking up a record in a usable file does not
// write it either: the text, version 3 included, must be the same afterwards.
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
        // A failed ASSERT leaves only the lambda; inFreshProcess then turns the recorded failure
        // into the child's exit status.
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(capturedStderr(), "");
        EXPECT_EQ(b.page, 4);
        EXPECT_TRUE(b.lastView);
    });
    EXPECT_EQ(readFile(bookmarkXml()), file);
}

TEST_F(PGBookmarkTest, TheFileIsReadOnlyOnFirstUseAndRewrittenFromMemory) {
    inFreshProcess([] {
        std::string mine = "ms0:/a.pdf";
        PGBookmark b = record(false, 3, "c");
        // This first call loads the store, so the file written below comes too late to be read.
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
        // The save writes the whole store from memory. The record for b.pdf, which was only in the
        // file, is gone, and both bookmarks of a.pdf are there.
        EXPECT_EQ(readFile(bookmarkXml()),
                  "<bookmarks version=\"2\">\n"
                  "    <file filename=\"ms0:/a.pdf\">\n"
                  "        <bookmark title=\"Doc\" page=\"3\" createdon=\"c\" />\n"
                  "        <bookmark title=\"Doc\" page=\"4\" createdon=\"d\" />\n"
                  "    </file>\n"
                  "</bookmarks>\n");
    });
}

TEST_F(PGBookmarkTest, RecordsAreWrittenInStoredOrderWithTheLastViewMovedToTheEnd) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        // The keys are given out of order on purpose. std::map sorts them by byte value, so the
        // file has page, panX, panY, rotation, zoom whatever the order here.
        PGBookmark a = record(false, 3, "c1", {{"zoom", 100}, {"rotation", 0}, {"panY", 2}, {"panX", 1}, {"page", 3}});
        PGBookmark first = record(true, 5, "c2", {{"page", 5}});
        PGBookmark b = record(false, 7, "c3");
        PGBookmark second = record(true, 9, "c4", {{"page", 9}});
        PGBookmarksManager::addBookmark(name, a);
        PGBookmarksManager::addBookmark(name, first);
        PGBookmarksManager::addBookmark(name, b);
        // A document has one last view. Adding this one removes the one for page 5, which stood
        // between the two bookmarks, and appends the new one, so the pages in the file run 3, 7,
        // 9.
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

    // The records above came from memory that ended with its process. This second child has to get
    // them from the file, which tests the reading side.
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark last;
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, last));
        EXPECT_TRUE(last.lastView);
        EXPECT_EQ(last.page, 9);
        EXPECT_EQ(last.createdOn, "c4");
        EXPECT_EQ(last.viewData, (std::map<std::string, int>{{"page", 9}}));

        std::vector<PGBookmark> v(1);
        v[0].title = "already there";
        // Results are appended to what the vector holds, and the last view is left out: one old
        // entry plus the bookmarks for pages 3 and 7 make three.
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].title, "already there");
        EXPECT_EQ(v[1].page, 3);
        EXPECT_EQ(v[1].viewData.size(), 5u);
        EXPECT_FALSE(v[1].lastView);
        EXPECT_EQ(v[2].page, 7);
        EXPECT_EQ(v[2].createdOn, "c3");

        std::string other = "ms0:/other.pdf";
        // An unknown document adds nothing and leaves the vector as it was.
        PGBookmarksManager::getBookmarks(other, v);
        EXPECT_EQ(v.size(), 3u);
    });
}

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
        // The list replaces the bookmark for page 1, but the stored last view survives although
        // the caller did not pass it. It is rebuilt rather than copied: of its two zoom entries
        // only the first, 3, is written again, and the comment between the records disappears.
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

        std::vector<PGBookmark> none;
        // An empty list removes the bookmarks of a known document but not its last view. For an
        // unknown document it still makes a file element, an empty one.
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
        b.title = "stale";
        b.page = 77;
        // The record passed in is deliberately not blank. Title and page are overwritten even
        // though the stored element has no attributes, while view data is merged into the map,
        // where an existing key wins.
        b.viewData["rotation"] = 270;
        ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
        EXPECT_EQ(b.title, "");
        EXPECT_EQ(b.createdOn, "");
        EXPECT_EQ(b.page, 0);
        // Traced from the file: zoom keeps 150, the first of its two values; the entry without a
        // key lands under the empty string with 5; \"left\" and the missing value both read as 0;
        // rotation stays at the caller's 270 instead of 90. The element named other is not view
        // data, so there is no page key.
        EXPECT_EQ(b.viewData,
                  (std::map<std::string, int>{{"", 5}, {"panX", 0}, {"panY", 0}, {"rotation", 270}, {"zoom", 150}}));
    });
}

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
    // The lookups above were answered from memory. Parsing the file in the parent shows that the
    // two paths are also kept apart there, in two elements.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(bookmarkXml().c_str()));
    int files = 0;
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("file"); e; e = e->NextSiblingElement("file")) files++;
    EXPECT_EQ(files, 2);
}

TEST_F(PGBookmarkTest, ClearEmptiesTheStoreAndTheNextLastViewStartsAFreshDocument) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark b = record(false, 3, "c");
        PGBookmarksManager::addBookmark(name, b);
        PGBookmarksManager::clear();
        // Clearing saves at once; no later call is needed to empty the file.
        EXPECT_EQ(readFile(bookmarkXml()), kEmptyStore);
        PGBookmark read;
        EXPECT_FALSE(PGBookmarksManager::getLastView(name, read));
        // The document has no file element any more, so adding the last view has to make a new
        // one.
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

TEST_F(PGBookmarkTest, WriteCutShortLeavesTheOldFileWholeAndMemoryChanged) {
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        PGBookmark kept = record(false, 3, "c");
        PGBookmarksManager::addBookmark(name, kept);
        const std::string old = readFile(bookmarkXml());

        PGBookmark lost = record(false, 4, "c", {{"page", 4}, {"zoom", 100}});
        // The new bookmark with its two view data lines needs far more than 20 further bytes, so
        // the write starts normally and breaks off partway, instead of failing at the first byte.
        long previous = limitFileSize(old.size() + 20);
        PGBookmarksManager::addBookmark(name, lost);
        // The limit holds for every file this process writes, so it is lifted before the checks,
        // whose output may itself go to a file.
        restoreFileSizeLimit(previous);

        EXPECT_EQ(readFile(bookmarkXml()), old);
        // The new text goes to a temporary file beside the store, which is why the old one is
        // still whole. The partial temporary file must not stay behind.
        EXPECT_FALSE(fileExists(bookmarkXml() + ".tmp"));
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        EXPECT_EQ(v.size(), 2u);
    });
    // The bookmark for page 4 lived only in the first child's memory. A new start finds just the
    // one that was saved.
    inFreshProcess([] {
        std::string name = "ms0:/doc.pdf";
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].page, 3);
    });
}

// Titles come from the documents' own metadata and paths from the memory stick: any bytes.
TEST_F(PGBookmarkTest, HostileTextsComeBackByteForByteFromTheFile) {
    // Three kinds of trouble: markup and text that looks like an entity (\"&#x41;\" must not come
    // back as \"A\"), control characters and line ends that a parser may normalise, and bytes that
    // are not valid UTF-8. In UTF-8, 0xe9 announces a three-byte sequence, so a decoder could
    // swallow the characters after it. The last value is the empty string.
    const std::string values[] = {
        "&", "<", ">", "\"", "'", "\"'\"", "&#x41", "&#x41;", "&#65;", "&nbsp;", "&amp;", "&#x",
        "\x01", "\x1f", "\t", "\n", "\r\n", "a\tb\nc\rd", "\x7f", "caf\xe9", "\xe9&b", "\xe9",
        "caf\xc3\xa9", "\xc3", "\xef\xbb\xbf", "]]>", "<!-- -->", "  spaced  ", "",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        clearBaseFolder();
        inFreshProcess([&value] {
            // The value is tried in each place that takes text: path, title, creation date and
            // view data key. In the date it is followed by \"tail\", so a decoder that runs past
            // the end of the value would damage the text after it.
            std::string name = "ms0:/" + value + ".pdf";
            PGBookmark last = record(true, 2, "", {{value, 1}, {"page", 2}});
            last.title = value;
            last.createdOn = value + "tail";
            PGBookmark mark = last;
            mark.lastView = false;
            PGBookmarksManager::addBookmark(name, last);
            PGBookmarksManager::addBookmark(name, mark);
        });
        // The store reading its own output is not enough: the file must also load in plain
        // TinyXML, without whatever the store does around it.
        TiXmlDocument doc;
        EXPECT_TRUE(doc.LoadFile(bookmarkXml().c_str())) << doc.ErrorDesc() << "\n" << readFile(bookmarkXml());
        inFreshProcess([&value] {
            std::string name = "ms0:/" + value + ".pdf";
            PGBookmark b;
            captureStderr();
            bool found = PGBookmarksManager::getLastView(name, b);
            // A warning here would mean that the file was taken as unreadable and replaced.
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
    // The four heads are a bare declaration, a UTF-8 mark, the mark with a UTF-8 declaration, and
    // a declaration that names Latin-1. None of them may change how the bytes of the values are
    // read.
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
            // 0xe9 is a letter in Latin-1 but, standing alone at the end, not valid UTF-8.
            std::string name = "ms0:/PSP/caf\xe9";
            PGBookmark last = record(true, 7, "");
            last.title = "caf\xe9";
            PGBookmarksManager::addBookmark(name, last);
        });
        // Each round loads the file, checks it and saves it again. The second round therefore
        // reads what the first one wrote, and would show a byte that is re-encoded on each load
        // and save.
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
        // No start, the first included, may have set the file aside as unreadable.
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad"));
    }
}

// A declaration whose values TinyXML would write back unescaped, before the root or inside it,
// is written so that the next start still reads the store.
TEST_F(PGBookmarkTest, DeclarationsWithOddValuesAreWrittenSoThatTheFileStillLoads) {
    // The first has a declaration inside the root with no space after its name and no quoted
    // value, the second has markup characters in its values, and the third has the closing mark of
    // a declaration inside a quoted value.
    const char* const files[] = {
        "<bookmarks version=\"4\"><?xmlversion=&#></bookmarks>",
        "<?xml version=\"1&amp;2\" encoding='a\"b' standalone='<'?>\n<bookmarks version=\"2\" />",
        "<bookmarks version=\"2\"><file filename=\"ms0:/old.pdf\"><?xml version='?>'?></file></bookmarks>",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        clearBaseFolder();
        writeFile(bookmarkXml(), file);
        // Adding a bookmark makes the store write the file again, with the declaration it had
        // loaded. The next child then shows whether that output can be read.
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

TEST_F(PGBookmarkTest, OnlyTheLatestUnreadableStoreIsKept) {
    // The folder is not cleared between the rounds, so the second file finds the .bad copy of the
    // first and must replace it.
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

TEST_F(PGBookmarkTest, AStoreWhoseCopyCannotBeKeptIsNeverReplaced) {
    const std::string bad = "<bookmarks version=\"2\"><file filename=\"cut";
    writeFile(bookmarkXml(), bad);
    // A folder under the name of the copy means the unreadable file cannot be kept there.
    ASSERT_EQ(mkdir((bookmarkXml() + ".bad").c_str(), 0700), 0);
    inFreshProcess([] {
        std::string name = "ms0:/a.pdf";
        captureStderr();
        PGBookmark mark = record(false, 2, "");
        PGBookmarksManager::addBookmark(name, mark);
        EXPECT_NE(capturedStderr().find("cannot keep the unreadable"), std::string::npos);
        // The run goes on with its bookmarks in memory.
        std::vector<PGBookmark> v;
        PGBookmarksManager::getBookmarks(name, v);
        EXPECT_EQ(v.size(), 1u);
        // Clearing normally writes the empty store at once. Here neither this nor the bookmark
        // added above may touch the file, since its content exists nowhere else.
        PGBookmarksManager::clear();
    });
    EXPECT_EQ(readFile(bookmarkXml()), bad);
    rmdir((bookmarkXml() + ".bad").c_str());
}

// A folder of that name made TinyXML ask for about 2^63 bytes, and a FIFO blocked the open for
// ever. Neither is replaced, nor anything written into the folder.
TEST_F(PGBookmarkTest, AFolderOrAFifoNamedBookmarkXmlGivesAnEmptyStoreAndStaysAsItWas) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        clearBaseFolder();
        ASSERT_EQ(fifo ? mkfifo(bookmarkXml().c_str(), 0600) : mkdir(bookmarkXml().c_str(), 0700), 0);
        inFreshProcess([] {
            // SIGALRM kills the child, and inFreshProcess counts an end by signal as a failure.
            alarm(20);  // a hang fails the test instead of the whole run
            std::string name = "ms0:/a.pdf";
            PGBookmark b;
            captureStderr();
            EXPECT_FALSE(PGBookmarksManager::getLastView(name, b));
            EXPECT_EQ(capturedStderr(), "WARNING: cannot use " + bookmarkXml() + " (not a regular file), bookmarks are not saved\n");
            PGBookmark last = record(true, 5, "");
            PGBookmarksManager::addBookmark(name, last);
            // The store still works from memory for the rest of the run, although nothing can be
            // saved.
            EXPECT_TRUE(PGBookmarksManager::getLastView(name, b));
            EXPECT_EQ(b.page, 5);
        });
        struct stat st;
        // lstat examines the entry without opening it; reading a FIFO here would block the parent.
        ASSERT_EQ(lstat(bookmarkXml().c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_FALSE(fileExists(bookmarkXml() + ".tmp"));
        EXPECT_FALSE(fileExists(bookmarkXml() + ".bad"));
        if (!fifo) {
            // rmdir succeeds only on an empty folder, so it doubles as the check.
            EXPECT_EQ(rmdir(bookmarkXml().c_str()), 0) << "nothing was written into the folder";
        }
    }
}

TEST_F(PGBookmarkTest, AFifoWhereTheTemporaryFileGoesFailsTheSaveWithoutBlocking) {
    // A proper store has to exist first, so that the failed save below has something it could
    // damage.
    inFreshProcess([] {
        std::string name = "ms0:/a.pdf";
        PGBookmark first = record(false, 1, "");
        PGBookmarksManager::addBookmark(name, first);
    });
    const std::string saved = readFile(bookmarkXml());
    ASSERT_EQ(mkfifo((bookmarkXml() + ".tmp").c_str(), 0600), 0);
    inFreshProcess([] {
        // Opening a FIFO for writing normally waits until somebody reads from it, and nobody does
        // here.
        alarm(20);
        std::string name = "ms0:/a.pdf";
        PGBookmark second = record(false, 2, "");
        PGBookmarksManager::addBookmark(name, second);
    });
    // The second bookmark is lost to the file, but the first save stays byte for byte.
    EXPECT_EQ(readFile(bookmarkXml()), saved);
    unlink((bookmarkXml() + ".tmp").c_str());
}

// Paths formed from the root doubled a slash ("ms0://PSP/a.pdf"); records stored under such a
// path belong to the document opened under its single-slash path.
TEST_F(PGBookmarkTest, RecordsStoredUnderADoubledSlashAreFoundUnderTheSingleOne) {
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
        struct {
            std::string asked;
            int page;
        } cases[] = {{"ms0:/PSP/a.pdf", 9}, {"ms0://PSP//a.pdf", 9}, {"ms0:/PSP//a.pdf", 9}, {"ms0://PSP/b.pdf", 2}};
        // Repeated slashes count as one on both sides of the comparison: a stored doubled path is
        // found by the single one, and the stored single path of b.pdf by a doubled one. A path
        // with only one of its slashes doubled matches as well.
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
        // The name differs from a.pdf by one letter, so ignoring repeated slashes must not loosen
        // the comparison in any other way.
        EXPECT_FALSE(PGBookmarksManager::getLastView(other, b));
    });
    std::string file = readFile(bookmarkXml());
    // The existing element keeps the path it was stored under. A second element with the
    // single-slash path would split the document's records in two.
    EXPECT_EQ(file.find("<file filename=\"ms0:/PSP/a.pdf\""), std::string::npos) << file;
    EXPECT_NE(file.find("<lastview title=\"Doc\" page=\"11\""), std::string::npos) << file;
}

}  // namespace
