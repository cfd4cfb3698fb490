// The plain-text and Palm DOC views: reading files, choosing the markup reduction, and the
// last view their destructors store.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "outputcapture.h"
#include "pgbookmark.h"
#include "pgpalmdoc.h"
#include "pgplaintext.h"
#include "pguser.h"
#include "textdocs_support.h"

namespace {

// The views keep their layout to themselves; the page count and the text the layout
// decoded are what shows how a file was read.
struct Probe : PGFancyText {
    static LTextLayout& layoutOf(PGFancyText* view) { return (view->*(&Probe::page)).layout(); }
};

// Narrows each 16-bit unit to a char, so comparisons hold for ASCII text only. Gives "" when the
// layout has no paragraph, and otherwise stops at the paragraph's 0 unit.
std::string firstParagraph(PGFancyText* view) {
    LTextLayout& layout = Probe::layoutOf(view);
    if (layout.paragraphs.empty()) return "";
    std::string s;
    for (unsigned short* p = layout.paragraphs[0].text; *p; ++p) s += (char)*p;
    return s;
}

// The paragraph at `index` of the view's text.
std::string paragraphAt(PGFancyText* view, int index) {
    LTextLayout& layout = Probe::layoutOf(view);
    std::string s;
    for (unsigned short* p = layout.paragraphs[index].text; *p; ++p) s += (char)*p;
    return s;
}

// A file that cannot be opened gives an empty string rather than a failure, so before-and-after
// comparisons work even without a store.
std::string bookmarkFile() {
    std::ifstream in(baseFolder() + "/bookmark.xml");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Views : public ::testing::Test {
protected:
    // The options are static state that outlives a test, so each test starts again from the
    // defaults. The folder baseFolder() returns is not needed here.
    void SetUp() override {
        baseFolder();
        PGUser::setDefaultOptions();
    }
    TempFolder folder;
};

// `name` serves twice, as the file's name on disk and as the source of the test's name; `reduced`
// is the outcome expected.
struct Markup {
    const char* name;
    std::string content;
    bool reduced;
};

void PrintTo(const Markup& m, std::ostream* os) {
    *os << m.name;
}

// Enough plain words around the tag for the text to pass the layout's plausibility check.
const std::string kBody = "some words of plain text in bold <b>text</b> and some more words after it";

class PlainTextMarkup : public ::testing::TestWithParam<Markup> {};

TEST_P(PlainTextMarkup, ReducesMarkupByNameOrXmlDeclaration) {
    // This suite does not derive from Views, so it repeats that fixture's set-up itself.
    baseFolder();
    PGUser::setDefaultOptions();
    TempFolder folder;
    std::string path = folder.file(GetParam().name, GetParam().content);
    PGPlainText* view = PGPlainText::create(path);
    ASSERT_NE(view, nullptr);
    std::string text = firstParagraph(view);
    // kBody holds "<b>" in every case, so a text without any "<" was reduced and one that still
    // shows "<b>" was taken literally. In the reduced XML cases the declaration has to vanish as
    // well.
    if (GetParam().reduced)
        EXPECT_EQ(text.find('<'), std::string::npos) << text;
    else
        EXPECT_NE(text.find("<b>"), std::string::npos) << text;
    view->release();
}

// The name counts by its ending, in any case and without needing a dot: "notes_htm" matches,
// "html.txt" and "htmx" do not. The declaration counts only at the very start, where a UTF-8
// byte-order mark may precede it but four blanks may not.
INSTANTIATE_TEST_SUITE_P(
    Files, PlainTextMarkup,
    ::testing::Values(Markup{"book.HTML", kBody, true},
                      Markup{"page.xhtml", kBody, true},
                      Markup{"notes_htm", kBody, true},
                      Markup{"a.Htm", kBody, true},
                      Markup{"bom.txt", std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>") + kBody, true},
                      Markup{"xml.txt", std::string("<?xml version=\"1.0\"?>") + kBody, true},
                      Markup{"late.txt", std::string("    <?xml?>") + kBody, false},
                      Markup{"html.txt", kBody, false},
                      Markup{"htmx", kBody, false},
                      Markup{"short.txt", std::string("<?xm ") + kBody, false}),
    [](const ::testing::TestParamInfo<Markup>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "book.HTML" becomes
        // "book_HTML". The cast keeps isalnum defined for bytes above 127.
        for (const char* c = info.param.name; *c; ++c) name += isalnum((unsigned char)*c) ? *c : '_';
        return name;
    });

TEST_F(Views, ATextLongerThanFourMebibytesEndsWithAParagraphThatSaysSo) {
    const int cap = PGPlainText::kMaxBytes;
    struct Case {
        const char* name;
        size_t size;
        bool markup;
        const char* notice;  // null: none
    } cases[] = {
        {"exactly 4 MiB", (size_t)cap, false, nullptr},
        {"a few bytes more", (size_t)cap + 6, false, "The rest of this file (4.0 MiB in all) is not shown."},
        {"5.2 MiB", 5452595, false, "The rest of this file (5.2 MiB in all) is not shown."},
        {"5.2 MiB of markup", 5452595, true, "The rest of this file (5.2 MiB in all) is not shown."},
    };
    for (const Case& c : cases) {
        // Words of a hundred letters between blanks, each paragraph of a few of them.
        std::string big = c.markup ? "<html><body><p>" : "";
        while (big.size() < c.size) {
            big += std::string(99, 'a');
            big += big.size() % 1000 < 100 ? (c.markup ? "</p><p>" : "\n\n") : " ";
        }
        big.resize(c.size);
        std::string path = folder.file(c.markup ? "big.html" : "big.txt", big);
        PGPlainText* view = PGPlainText::create(path);
        ASSERT_NE(view, nullptr) << c.name;
        LTextLayout& layout = Probe::layoutOf(view);
        int last = (int)layout.paragraphs.size() - 1;
        ASSERT_GT(last, 0) << c.name;
        std::string lastParagraph = paragraphAt(view, last);
        if (!c.notice) {
            EXPECT_EQ(lastParagraph.find("rest of this file"), std::string::npos) << c.name;
            EXPECT_EQ(lastParagraph.back(), 'a') << c.name;
        } else {
            EXPECT_EQ(lastParagraph.substr(lastParagraph.find_first_not_of('\n')), c.notice) << c.name;
            // The text before it ends with a whole word, never in the middle of one.
            int before = last - 1;
            while (before > 0 && paragraphAt(view, before).find_first_not_of('\n') == std::string::npos) before--;
            std::string end = paragraphAt(view, before);
            size_t word = end.find_last_of(" \n");
            EXPECT_EQ(end.size() - (word == std::string::npos ? 0 : word + 1), 99u) << c.name;
        }
        EXPECT_LE(layout.length, cap + 100) << c.name;
        view->release();
    }
}

// The file's size is never asked: a pipe, which cannot tell it, and a file past 2 GiB, whose
// size a 32-bit long cannot hold, both show their first bytes.
TEST_F(Views, PlainTextIsReadWithoutAskingTheFileSize) {
    // Longer than the plausibility check's sample, which the zeros of the sparse file follow.
    std::string text = "\t";
    while (text.size() < 2000) text += "the words at the start of a file that cannot tell its size ";
    std::string fifo = folder.at("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        FILE* f = fopen(fifo.c_str(), "wb");
        if (!f) return;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    });
    PGPlainText* view = PGPlainText::create(fifo);
    writer.join();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(firstParagraph(view), text);
    view->release();

    std::string path = folder.file("huge.txt", text);
    if (truncate(path.c_str(), (off_t)0x80100000) != 0) GTEST_SKIP() << "no file past 2 GiB here";
    view = PGPlainText::create(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(firstParagraph(view), text) << "the zeros after the text end it";
    // Its first 4 MiB are read; the rest is said to be there.
    ASSERT_EQ(Probe::layoutOf(view).paragraphs.size(), 2u);
    EXPECT_EQ(paragraphAt(view, 1), "\nThe rest of this file (2049.0 MiB in all) is not shown.");
    view->release();
}

#if !defined(__SANITIZE_ADDRESS__)
// Four mebibytes of bare line feeds, once a record per paragraph (an exception out of the
// paragraph list under a 48 MiB address limit), open within any limit from far too little to
// enough: each allocation that fails ends in an empty or partial text, or in no view, and
// never in an exception. Each limit is tried in a child process of its own. (The sanitizers
// reserve address space of their own, so the sanitizer build leaves this to the other.)
TEST_F(Views, LineFeedsOpenUnderEveryAddressLimit) {
    std::string path = folder.file("feeds.txt", std::string(PGPlainText::kMaxBytes, '\n'));
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    ASSERT_GT(pages, 0);
    rlim_t inUse = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE);
    for (int mib = 2; mib <= 48; mib += mib < 16 ? 1 : 8) {
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{inUse + ((rlim_t)mib << 20), inUse + ((rlim_t)mib << 20)};
            setrlimit(RLIMIT_AS, &limit);
            int code = 0;
            PGPlainText* view = nullptr;
            // Memory running out anywhere is a std::bad_alloc for the view base to give the view
            // up on, never a text shown shorter than the file.
            try {
                view = PGPlainText::create(path);
                if (view) {
                    view->screenDown();
                    view->setZoomLevel(2);
                    view->setCurrentPage(4000000);
                    view->screenDown();
                    // With room enough every line feed is a paragraph.
                    if (mib >= 24 && Probe::layoutOf(view).paragraphs.size() != 4194304u) code = 2;
                } else {
                    code = 3;
                }
            } catch (const std::bad_alloc&) {
                if (mib >= 24) code = 4;
            }
            if (view) {
                view->giveUp();
                view->release();
            }
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << mib << " MiB: ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << mib << " MiB";
        }
    }
}
#endif

TEST_F(Views, EmptyFilesOpenAsAnEmptyPage) {
    std::string path = folder.file("empty.txt", "");
    PGPlainText* view = PGPlainText::create(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTotalPages(), 0);
    drawFrame(view);
    EXPECT_EQ(shownAt(240, 100), 0u);
    view->release();

    PalmFile palm;
    // The second record announces its full 34 bytes, but the text ends at its leading zero byte,
    // so both files open with no page.
    for (std::string record : {std::string(), std::string(1, '\0') + "a text that follows the zero byte"}) {
        palm.textLength = (uint32_t)record.size();
        palm.records = {record};
        path = folder.file("empty.pdb", palm.bytes());
        PGPalmDoc* doc = PGPalmDoc::create(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->getTotalPages(), 0);
        drawFrame(doc);
        doc->release();
    }
    // textLength keeps the 34 of the last round, so this file announces a text that no record
    // holds.
    palm.records.clear();
    path = folder.file("header-only.pdb", palm.bytes());
    PGPalmDoc* doc = PGPalmDoc::create(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getTotalPages(), 0);
    doc->release();
}

TEST_F(Views, PalmDocShowsTextRecordsAndReducesTheMarkedUpKinds) {
    PalmFile palm;
    palm.compression = 2;
    const std::string rest = " words of a story that go on for a while <b>x</b>";
    palm.records = {std::string("\x03" "abc\x80\x19", 6) + rest};
    palm.textLength = (uint32_t)(7 + rest.size());
    std::string path = folder.file("plain.pdb", palm.bytes());
    ASSERT_TRUE(PGPalmDoc::isPalmDoc(path));
    PGPalmDoc* doc = PGPalmDoc::create(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(firstParagraph(doc), "abcabca" + rest);
    std::string s;
    doc->getTitle(s);
    EXPECT_EQ(s, "plain.pdb") << "a book that names itself nowhere is titled by its file";
    doc->getType(s);
    EXPECT_EQ(s, "PalmDoc");
    doc->getFileName(s);
    EXPECT_EQ(s, path);
    doc->release();

    palm.type = "BOOK";
    path = folder.file("book.pdb", palm.bytes());
    doc = PGPalmDoc::create(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(firstParagraph(doc), "abcabca words of a story that go on for a while x");
    doc->release();

    std::string text = folder.file("text.txt", "not a palm file at all, but long enough to hold a header of 78 bytes....");
    EXPECT_FALSE(PGPalmDoc::isPalmDoc(text));
}

// A text is titled by its file's name; a Palm DOC book by the name in its header, as UTF-8 (its
// bytes are Latin-1), its control characters as blanks and its ends trimmed, or by its file's
// name when the header holds none.
TEST_F(Views, TextsAreTitledByTheirFilesNameAndPalmDocBooksByTheirOwn) {
    struct Case {
        const char* file;
        std::string palmName;  // "-" for a plain text
        std::string title;
    } cases[] = {
        {"notes.txt", "-", "notes.txt"},
        {"Page.HTML", "-", "Page.HTML"},
        {"book.pdb", "Moby Dick", "Moby Dick"},
        {"book.pdb", "", "book.pdb"},
        {"book.pdb", "   ", "book.pdb"},
        {"book.pdb", "  Two\tWords\r\n ", "Two Words"},
        {"book.pdb", "Caf\xe9 \xab" "cr\xe8me\xbb", "Caf\xc3\xa9 \xc2\xab" "cr\xc3\xa8me\xc2\xbb"},
        {"book.pdb", std::string(40, 'n'), std::string(32, 'n')},
        {"book.pdb", std::string("Cut\0after the zero", 19), "Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (" " + c.palmName));
        std::string path;
        PGFancyText* view = nullptr;
        if (c.palmName == "-") {
            path = folder.file(c.file, "Some words.");
            view = PGPlainText::create(path);
        } else {
            PalmFile palm;
            palm.name = c.palmName;
            palm.records = {"Some words."};
            palm.textLength = 11;
            path = folder.file(c.file, palm.bytes());
            view = PGPalmDoc::create(path);
        }
        ASSERT_NE(view, nullptr);
        std::string title;
        view->getTitle(title);
        EXPECT_EQ(c.title, title);
        view->release();
        PGBookmark b;
        ASSERT_TRUE(PGBookmarksManager::getLastView(path, b));
        EXPECT_EQ(c.title, b.title) << "the last view carries the title";
    }
}

TEST_F(Views, FilesThatCannotBeReadGiveNullAndStoreNoLastView) {
    std::string missing = folder.at("missing.txt");
    PGBookmark b;
    PGBookmarksManager::getLastView(missing, b);  // the store is read (or made) on first use
    // Taken after the store's first use, since creating the store would otherwise look like a
    // change made by the failed opens.
    std::string before = bookmarkFile();
    EXPECT_EQ(PGPlainText::create(missing), nullptr);
    PalmFile palm;
    palm.compression = 3;
    std::string refused = folder.file("refused.pdb", palm.bytes());
    captureStdout();
    EXPECT_EQ(PGPalmDoc::create(refused), nullptr);
    EXPECT_EQ(capturedStdout(), "error: unknown file compression type: 3\n");
    EXPECT_FALSE(PGBookmarksManager::getLastView(missing, b));
    EXPECT_FALSE(PGBookmarksManager::getLastView(refused, b));
    // Comparing the whole file also catches an entry stored under some other name.
    EXPECT_EQ(bookmarkFile(), before);
}

TEST_F(Views, DestructorsStoreTheLastViewShownOnScreen) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "A paragraph of plain words that fills some lines on the page.\n\t";
    std::string path = folder.file("story.txt", text);
    PGPlainText* view = PGPlainText::create(path);
    ASSERT_NE(view, nullptr);
    std::string s;
    view->getTitle(s);
    EXPECT_EQ(s, "story.txt");
    view->getType(s);
    EXPECT_EQ(s, "Plain text");
    view->setRotation(1);
    // The pages are the screens, counted while frames come.
    for (int i = 0; i < 1000; i++) view->updateContent();
    ASSERT_GT(view->getTotalPages(), 7);
    view->setCurrentPage(7);
    int position = Probe::layoutOf(view).position();
    ASSERT_GT(position, 0);
    view->release();

    std::string xml = bookmarkFile();
    EXPECT_NE(xml.find(path), std::string::npos);
    EXPECT_NE(xml.find("topLineFirstRun"), std::string::npos);
    PGBookmark b;
    ASSERT_TRUE(PGBookmarksManager::getLastView(path, b));
    EXPECT_EQ(b.title, "story.txt");
    EXPECT_EQ(b.page, 7);
    EXPECT_EQ(b.viewData["topLineFirstRun"], position);
    EXPECT_EQ(b.viewData["rotation"], 1);

    PalmFile palm;
    palm.name = "The Story";
    palm.records = {text.substr(0, 4000)};
    palm.textLength = 4000;
    std::string book = folder.file("story.pdb", palm.bytes());
    PGPalmDoc* doc = PGPalmDoc::create(book);
    ASSERT_NE(doc, nullptr);
    doc->setCurrentPage(3);
    position = Probe::layoutOf(doc).position();
    doc->release();
    PGBookmark palmView;
    ASSERT_TRUE(PGBookmarksManager::getLastView(book, palmView));
    b = palmView;
    EXPECT_EQ(b.title, "The Story");
    EXPECT_EQ(b.viewData["topLineFirstRun"], position);
}

}  // namespace
