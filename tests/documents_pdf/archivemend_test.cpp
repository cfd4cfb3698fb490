// E-books and comic books with one fault each: markup nested too deep for the stack, an end tag
// without a name, a chapter or the contents missing, a directory cut off with the end of the
// file. Each fault costs only its own entry: the rest of the book opens, and a notice stands in
// for a chapter that cannot be shown.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archivemend.h"
#include "epubmarkup.h"
#include "navcontents.h"
#include "pdfoutline.h"
#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "outputcapture.h"
#include "pdffixtures.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"
#include "zipwriter.h"

namespace {

std::string repeat(const std::string& s, int times) {
    std::string out;
    out.reserve(s.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// Every byte order MuPDF converts from: UTF-16 with its mark, either way round.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? std::string("\xfe\xff", 2) : std::string("\xff\xfe", 2);
    // Each character becomes one unit whose high byte is zero, so "<" is 00 3c in big-endian and
    // 3c 00 in little-endian order. That holds for ASCII only, which is all the callers pass.
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// The two verdicts are independent of each other: an end tag without a name is reported whether or
// not the nesting is too deep.
struct ScanCase {
    const char* what;
    std::string markup;
    bool tooDeep;
    bool nameless;
};

// Both limits come from the scanner itself, so the rows built from them move along when a limit
// changes.
const int kCap = MarkupScan::kMaxDepth;
const int kHtmlCap = MarkupScan::kMaxHtmlDepth;
// Makes MuPDF's XML reader fail at once, so that its HTML reader reads the entry.
const std::string kNotXml = "<p class=unquoted>";

// Rows that expect no fault repeat their construct as often as the failing ones do, to show that
// it adds no depth at all. Which reading applies may be known only at the end: ten thousand
// "<div/>" are harmless as XML, but the same text followed by "<p a=b>" is no XML, so its slashes
// count for nothing and it is too deep.
std::vector<ScanCase> scanCases() {
    return {
        {"a chapter", "<html><body><p>a <b>b</b> <br/> c</p></body></html>", false, false},
        {"nested to the cap", repeat("<div>", kCap) + "x" + repeat("</div>", kCap), false, false},
        {"one past the cap", repeat("<div>", kCap + 1) + "x" + repeat("</div>", kCap + 1), true, false},
        {"ten thousand closed", repeat("<div>", 10000) + "x" + repeat("</div>", 10000), true, false},
        {"ten thousand left open", repeat("<div>", 10000) + "x", true, false},
        {"ten thousand spans in a paragraph", "<p>" + repeat("<span>", 10000) + "x" + repeat("</span>", 10000) + "</p>",
         true, false},
        {"elements closing themselves, as XML", repeat("<div/>", 10000) + repeat("<a id=\"x\" />", 10000), false, false},
        {"end tags that do not match make it HTML", repeat("<div></span>", 10000), true, false},
        {"a comment holds no elements", "<p><!-- " + repeat("<div>", 10000) + " --></p>", false, false},
        {"nor a CDATA section", "<p><![CDATA[" + repeat("<div>", 10000) + "]]></p>", false, false},
        {"nor an attribute", "<p title=\"" + repeat("&lt;<div>", 3000) + "\">x</p>", false, false},
        {"namespace prefixes", repeat("<svg:g>", 50) + repeat("</svg:g>", 50) + "<a:b></c:b>", false, false},
        {"XML's zero ends the text", "<p>x</p>" + std::string(1, '\0') + repeat("<div>", 10000), false, false},
        // Read as HTML: elements without content do not nest, the slash of "<div/>" counts for
        // nothing, and an end tag of no open element is dropped.
        {"HTML: line breaks do not nest", kNotXml + repeat("<br>", 10000) + repeat("<img src=x>", 10000), false, false},
        {"HTML: a slash closes nothing", kNotXml + repeat("<div/>", 10000), true, false},
        {"HTML: stray end tags", kNotXml + repeat("<div></span>", 10000), true, false},
        {"HTML: to its cap", kNotXml + repeat("<div>", kHtmlCap - 1) + repeat("</div>", kHtmlCap - 1), false, false},
        {"HTML: past its cap", kNotXml + repeat("<div>", kHtmlCap + 1), true, false},
        {"HTML: an XML error late in the entry", repeat("<div/>", 10000) + "<p a=b>", true, false},
        {"HTML: a false CDATA ends at the first >", "<p><![x" + repeat("<div>", 10000), true, false},
        {"HTML: a style's text holds no elements", kNotXml + "<style>" + repeat("<div>", 10000) + "</style>", false,
         false},
        {"HTML: but a style in SVG does", kNotXml + "<svg><style>" + repeat("<g>", 10000), true, false},
        {"HTML: formatting opened again after each block",
         kNotXml + repeat("<div><b class=k>x</div>", kHtmlCap + 10), true, false},
        {"HTML: formatting closed", kNotXml + repeat("<div><b>x</b></div>", 10000), false, false},
        {"HTML: comments end early", kNotXml + repeat("<!--><div></div>", 1000) + repeat("<!--->x", 1000), false, false},
        {"UTF-16, little-endian", utf16(repeat("<div>", 10000), false), true, false},
        {"UTF-16, big-endian", utf16(repeat("<div>", 10000), true), true, false},
        {"UTF-16 within the cap", utf16(repeat("<div>", 20) + repeat("</div>", 20), false), false, false},
        {"an end tag without a name", "<p>a</></p>", false, true},
        {"with white space in it", "<p>a</ \r\n\t></p>", false, true},
        {"after another opening", "a <</> b", false, true},
        {"named end tags and a lone slash", "<p>a</p>< />", false, false},
        {"escaped", "<p>&lt;/&gt;</p>", false, false},
    };
}

TEST(MarkupScan, FollowsBothOfMuPDFsReadingsAsDeepAsEitherGoes) {
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.what);
        // Whole, and in blocks that split every construct somewhere.
        for (size_t block : {c.markup.size(), size_t(1), size_t(7), size_t(1024)}) {
            // Every block size needs a new scan, because the scanner carries its state from one
            // feed() to the next. With blocks of one byte even a UTF-16 character is split between
            // two calls.
            MarkupScan scan;
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.markup.data());
            // Feeding stops once the scan is settled, as more bytes would not change its verdict.
            // finish() is called in either case before the verdicts are read.
            for (size_t at = 0; at < c.markup.size() && !scan.settled(); at += block)
                scan.feed(bytes + at, std::min(block, c.markup.size() - at));
            scan.finish();
            // Both depths are printed on failure, since the verdict alone does not show which of
            // the two readings was wrong.
            EXPECT_EQ(scan.tooDeep(), c.tooDeep) << "block " << block << ": XML " << scan.xmlDeepest() << " HTML "
                                                 << scan.htmlDeepest() << (scan.xmlFails() ? ", XML fails" : "");
            EXPECT_EQ(scan.namelessEndTag(), c.nameless) << "block " << block;
        }
    }
}

// Holds at most one open document. A test that opens several has to release each one and clear
// `view` before the next open(), which overwrites the pointer.
class MendedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { setUpToolkit(); }
    void TearDown() override {
        // A failed ASSERT leaves the test with its document still open. It is released here first,
        // or its own blocks would be counted as left over below.
        if (view) view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    // Takes the same way as a real file: written to disk, its format guessed from the bytes, then
    // opened with the guessed magic. Null means either that no format was recognised or that the
    // document was refused.
    PGPDF* open(const std::string& name, const std::string& bytes) {
        std::string path = writeFixture(name, bytes);
        PGFormatGuess guess = guessFormat(path);
        if (guess.format == PGFormat::None) return nullptr;
        view = PGPDF::create(path, guess.mupdfMagic);
        return view;
    }
    // The text of every page, in order.
    std::vector<std::string> pages() {
        std::vector<std::string> out;
        // Pages count from 1 but the result from 0, so page p is at index p - 1. The content has
        // to be updated after each change of page, before its text is taken. Afterwards the last
        // page is the current one.
        for (int p = 1; p <= view->getTotalPages(); ++p) {
            view->setCurrentPage(p);
            view->updateContent();
            out.push_back(PGPDFProbe::pageText(view));
        }
        return out;
    }
    // Looks within one page at a time: a phrase broken over two pages is not found.
    static bool anyHolds(const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    PGPDF* view = nullptr;
};

// Only the middle chapter varies. The sound ones on both sides let a test check that the book goes
// on after the fault and that the order is kept.
std::vector<EpubChapter> threeChapters(const std::string& second) {
    return {{"First", numberedParagraphs(1, 3)}, {"Second", second}, {"Third", numberedParagraphs(3, 3)}};
}

// Works on its own copy of the list and removes the entry alone. The package still names the file,
// which is what makes it missing and not just unused.
std::vector<ZipEntry> without(std::vector<ZipEntry> entries, const std::string& name) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; }),
                  entries.end());
    return entries;
}

// `zip` with its directory saying that `name` takes more bytes than the whole file: MuPDF's
// reader still inflates what the entry holds.
std::string sizedPastTheEnd(std::string zip, const std::string& name) {
    // Goes from one directory header to the next by their signature. The fixed part of a header is
    // 46 bytes long and the entry's name follows it, hence the comparison at that place.
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        if (zip.compare(at + 46, name.size(), name) != 0) continue;
        const uint32_t size = uint32_t(zip.size()) * 4;
        // Byte 20 starts the compressed size, stored lowest byte first. For a file of 5000 bytes
        // the size becomes 20000, or 0x4e20, written as 20 4e 00 00. The uncompressed size, the
        // local header and the data stay as they were.
        for (int i = 0; i < 4; ++i) zip[at + 20 + size_t(i)] = char(size >> (8 * i));
    }
    return zip;
}

TEST_F(MendedArchiveTest, AChapterThatCannotBeShownGivesANoticeInItsPlace) {
    const std::string kSecond = "OEBPS/chapter2.xhtml";
    // Exactly one of the three counts is 1 in each row, so a fault reported as the wrong kind
    // fails as well. `sizedPastTheEnd` has a default, and only the row that needs the altered
    // directory sets it.
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* notice;
        int missing, tooDeep, unreadable;
        bool sizedPastTheEnd = false;
    } cases[] = {
        {"missing", without(epubEntries(threeChapters("<p>x</p>")), kSecond), kMissingChapterNotice, 1, 0, 0},
        {"ten thousand levels", epubEntries(threeChapters(repeat("<div>", 10000) + "x" + repeat("</div>", 10000))),
         kDeepChapterNotice, 0, 1, 0},
        {"ten thousand left open", epubEntries(threeChapters(repeat("<div>", 10000) + "x")), kDeepChapterNotice, 0, 1,
         0},
        {"ten thousand levels in an entry the directory says runs past the file's end",
         epubEntries(threeChapters(repeat("<div>", 10000) + "x")), kDeepChapterNotice, 0, 1, 0, true},
        {"an end tag without a name before an element MuPDF does not know",
         epubEntries(threeChapters("<p>Words</><zzzz>more</zzzz></p>")), kUnreadableChapterNotice, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = zipOf(c.entries);
        ASSERT_TRUE(open("book.epub", c.sizedPastTheEnd ? sizedPastTheEnd(zip, kSecond) : zip));
        EXPECT_EQ(PGPDFProbe::mend(view).missing, c.missing);
        EXPECT_EQ(PGPDFProbe::mend(view).tooDeep, c.tooDeep);
        EXPECT_EQ(PGPDFProbe::mend(view).unreadable, c.unreadable);
        // Collected once for all the checks below, because every call goes through the whole book
        // again.
        std::vector<std::string> text = pages();
        EXPECT_TRUE(anyHolds(text, "Chapter 1 paragraph 3"));
        EXPECT_TRUE(anyHolds(text, "Chapter 3 paragraph 1"));
        EXPECT_TRUE(anyHolds(text, c.notice));
        // The notice is the chapter's whole page, between the others.
        int at = -1;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i].find(c.notice) != std::string::npos) at = int(i);
        // Does two jobs: -1 means that no page has the notice, and 0 would leave no page before it
        // to look at.
        ASSERT_GT(at, 0);
        // The page before must still belong to the first chapter. With chapter 1 on a single page,
        // the notice would be at index 1.
        EXPECT_NE(text[size_t(at) - 1].find("Chapter 1"), std::string::npos);
        // Each row opens a new book, and the old one would be lost when open() replaces the
        // pointer. TearDown would then report its blocks.
        view->release();
        view = nullptr;
    }
}

TEST_F(MendedArchiveTest, ContentsThatAreMissingOrTooDeepLeaveTheBookWithoutThem) {
    // Each navPoint opens inside the one before and all of them are closed at the end, which makes
    // a thousand levels. Every level has its own label and a valid target, so depth is the only
    // thing wrong with it.
    std::string deep = "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>" +
                       repeat("<navPoint><navLabel><text>t</text></navLabel><content src=\"chapter1.xhtml\"/>", 1000) +
                       repeat("</navPoint>", 1000) + "</navMap></ncx>";
    std::vector<ZipEntry> deepContents = epubEntries(threeChapters("<p>x</p>"));
    for (ZipEntry& e : deepContents)
        if (e.name == "OEBPS/toc.ncx") e.data = deep;
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"missing", without(epubEntries(threeChapters("<p>x</p>")), "OEBPS/toc.ncx")},
        {"a thousand levels", deepContents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open("book.epub", zipOf(c.entries)));
        // Losing the contents counts as mending, but it must not cost any of the chapters: the
        // third one has to be readable still.
        EXPECT_TRUE(PGPDFProbe::mend(view).mended());
        EXPECT_FALSE(view->hasContents());
        EXPECT_TRUE(anyHolds(pages(), "Chapter 3 paragraph 1"));
        view->release();
        view = nullptr;
    }
}

// The three chapters with their Contents only in a navigation document holding `list`, and a
// package that may already use the id the written contents file takes.
std::string navOnlyBook(const std::string& list, bool idTaken = false) {
    std::vector<ZipEntry> entries = without(epubEntries(threeChapters("<p>x</p>")), "OEBPS/toc.ncx");
    for (ZipEntry& e : entries) {
        if (e.name != "OEBPS/content.opf") continue;
        // Fails the test when the text to replace is not there, so a change in the fixture's
        // package cannot quietly turn this into another book. The ASSERT returns from the lambda
        // only, and the building of the book goes on.
        auto swap = [&e](const std::string& from, const std::string& to) {
            size_t at = e.data.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            e.data.replace(at, from.size(), to);
        };
        // The package names the old contents file twice, as the spine's toc and as an item. Both
        // have to go, or the book would count as one whose contents file is missing.
        swap("<spine toc=\"ncx\">", "<spine>");
        // The new item lists "nav" as the second of two properties, so it must be found as a word
        // in the list and not as the whole value. With `idTaken` the navigation document itself
        // carries kNavContentsId.
        swap("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
             std::string("<item id=\"") + (idTaken ? kNavContentsId : "nav") +
                 "\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted nav\"/>");
    }
    // `list` goes in as it is, without escaping. Callers pass finished markup, and one row depends
    // on this to break the XML.
    entries.push_back({"OEBPS/nav.xhtml",
                       "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                       "xmlns:epub=\"http://www.idpf.org/2007/ops\"><body><nav epub:type=\"toc\">" + list +
                           "</nav></body></html>\n"});
    return zipOf(entries);
}

TEST_F(MendedArchiveTest, ANavigationDocumentGivesTheContentsItCanWithinItsBounds) {
    // Leaves its li open so that a further list can be put inside. Targets go round the three
    // chapters: item 4 points to chapter 2, as 4 % 3 + 1 is 2.
    auto item = [](int n) {
        return "<li><a href=\"chapter" + std::to_string(n % 3 + 1) + ".xhtml\">Level " + std::to_string(n) + "</a>";
    };
    std::string nested, deep;
    // Gives 45 lists inside one another with one entry on each. This is over the outline's bound,
    // so the entries down to PDFOutline::kMaxDepth are kept and the deeper ones dropped.
    for (int i = 0; i < 45; ++i) nested += "<ol>" + item(i);
    nested += repeat("</li></ol>", 45);
    // Ten thousand levels are treated differently from 45: the navigation document is given up as
    // a whole and counted as too deep, and no contents are written.
    deep = repeat("<ol><li>", 10000) + "<a href=\"chapter1.xhtml\">deep</a>" + repeat("</li></ol>", 10000);
    // `titles` may be shorter than `entries`, the full number expected. The first row has three
    // items but two entries, since an item with an empty target gives none. Runs of white space in
    // a title become one blank, and é is expected as the single byte e9 although the book stores
    // it as two.
    struct Case {
        const char* what;
        std::string book;
        std::vector<std::string> titles;  // the first entries, in order
        size_t entries;
        bool written;  // a contents file was written from the navigation document
        int tooDeep;
    } cases[] = {
        {"titles with markup, entities and blanks",
         navOnlyBook("<ol><li><a href=\"chapter1.xhtml\">\n  Q&amp;A: <em>one</em>\n  two </a></li>"
                     "<li><a href=\"chapter3.xhtml\"><span>Caf\xc3\xa9</span> &lt;3&gt;</a></li>"
                     "<li><a href=\"\">no target</a></li></ol>"),
         {"Q&A: one two", "Caf\xe9 <3>"}, 2, true, 0},
        {"nested past the bound", navOnlyBook(nested), {"Level 0", "Level 1"}, size_t(PDFOutline::kMaxDepth), true, 0},
        {"ten thousand levels", navOnlyBook(deep), {}, 0, false, 1},
        {"no XML", navOnlyBook("<ol><li><a href=\"chapter1.xhtml\">x</li></ol>"), {}, 0, false, 0},
        {"no list", navOnlyBook("<p>nothing</p>"), {}, 0, false, 0},
        {"the id taken", navOnlyBook("<ol><li><a href=\"chapter1.xhtml\">x</a></li></ol>", true), {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open("book.epub", c.book));
        EXPECT_EQ(PGPDFProbe::mend(view).contentsFromNav, c.written);
        EXPECT_EQ(PGPDFProbe::mend(view).tooDeep, c.tooDeep);
        std::vector<PGDocument::ContentsEntry> entries;
        view->getContents(entries);
        // An ASSERT, because the loop over the titles indexes `entries` and must not run past its
        // end.
        ASSERT_EQ(entries.size(), c.entries);
        for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(entries[i].title, c.titles[i]);
        // Each target has to be resolved to a real page, and pages count from 1.
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_GE(entries[i].page, 1) << entries[i].title;
        std::string title;
        view->getTitle(title);
        // The title comes from the book's package and must be the same whether or not contents
        // could be written.
        EXPECT_EQ(title, "Fixture Book");
        EXPECT_TRUE(anyHolds(pages(), "Chapter 3"));
        view->release();
        view = nullptr;
    }
}

TEST_F(MendedArchiveTest, ABookWithoutFaultsIsReadAsItIs) {
    ASSERT_TRUE(open("book.epub", epubOf(threeChapters(numberedParagraphs(2, 3)))));
    // The counterpart to the faulty books: a check that is too strict would show up here as a
    // mended book.
    EXPECT_FALSE(PGPDFProbe::mend(view).mended());
    EXPECT_TRUE(view->hasContents());
    EXPECT_TRUE(anyHolds(pages(), "Chapter 2 paragraph 3"));
}

TEST_F(MendedArchiveTest, AnArchiveCutShortShowsTheEntriesThatAreWhole) {
    PGUser::options.pdfBGColor = 0x00336699;
    std::vector<ZipEntry> pictures;
    for (int i = 0; i < 6; ++i) pictures.push_back({"page" + std::to_string(i) + ".png", pngPicture(60, 90, 0xff0000)});
    std::vector<ZipEntry> described = pictures;
    for (ZipEntry& e : described) {
        // With a descriptor the sizes follow the data and are not in the local header. Once the
        // directory is cut off, the end of such an entry has to be found from the compressed data
        // itself.
        e.deflate = true;
        e.descriptor = true;
    }
    // Same pictures in both archives. One has plain local headers, and the other has the sizes
    // behind the data.
    std::string comic = zipOf(pictures), streamed = zipOf(described);
    // Inside the fourth page's data: its local header's name is the first time it is named.
    size_t fourth = comic.find("page3.png") + 30, streamedFourth = streamed.find("page3.png") + 30;
    // A book cut inside its third chapter: its first two remain, the third becomes a notice.
    std::vector<ZipEntry> book = epubEntries(
        {{"One", numberedParagraphs(1, 30)}, {"Two", numberedParagraphs(2, 30)}, {"Three", numberedParagraphs(3, 30)}});
    std::string whole = zipOf(book);
    // The first occurrence is the name in the chapter's local header, as the directory comes after
    // all the entries.
    size_t third = whole.find("OEBPS/chapter3.xhtml");
    ASSERT_NE(third, std::string::npos);
    // `pages` counts the entries that are still whole. The first two cuts fall 21 bytes after the
    // name page3.png, so three pages remain. Dropping the last 10 bytes damages just the end
    // record and keeps all six. In the last row bytes 10 to 29 are overwritten and the same 10 are
    // dropped: the first header still has its signature but no usable sizes, which costs that page
    // and leaves five.
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        int pages;
    } cases[] = {
        {"a comic cut in its fourth page", "cut.cbz", comic.substr(0, fourth), 3},
        {"a comic of streamed entries cut", "cut.cbz", streamed.substr(0, streamedFourth), 3},
        {"a comic without its directory's end", "cut.cbz", comic.substr(0, comic.size() - 10), 6},
        {"a comic whose first header is damaged and whose directory is gone", "cut.cbz",
         comic.substr(0, 10) + std::string(20, '\x7f') + comic.substr(30, comic.size() - 40), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open(c.name, c.bytes));
        EXPECT_TRUE(PGPDFProbe::mend(view).rebuilt);
        EXPECT_EQ(view->getTotalPages(), c.pages);
        // The right number of pages is not enough. Each one is drawn, so that an entry listed but
        // only partly there would show as a page error.
        for (int p = 1; p <= c.pages; ++p) {
            view->setCurrentPage(p);
            view->updateContent();
            EXPECT_FALSE(PGPDFProbe::pageError(view)) << "page " << p;
        }
        view->release();
        view = nullptr;
    }
    // An e-book whose entries cannot be found cannot be checked: it is refused, whatever
    // MuPDF's own reader would find in it.
    std::string headless = whole.substr(0, whole.size() - 10);
    // Starts at 4 to pass over the first local header and spoils the signature of all the later
    // ones, so that none of them can be found by searching.
    for (size_t at = headless.find("PK\3\4", 4); at != std::string::npos; at = headless.find("PK\3\4", at + 1))
        headless[at + 2] = '\x09';
    // Bytes 26 and 27 of the first header are the length of its name, now 65535. Its signature is
    // intact, but the entry cannot be read.
    headless[26] = headless[27] = '\xff';
    // The capture has to start before open(), which is where the message is written. As the book
    // is refused, `view` stays null and there is nothing to release.
    captureStderr();
    EXPECT_FALSE(open("lost.epub", headless));
    EXPECT_NE(capturedStderr().find("the e-book's directory cannot be read"), std::string::npos);
    // The cut is 200 bytes after the start of the third chapter's name. The package still lists
    // that chapter, so it counts as missing once the directory has been rebuilt from the whole
    // entries.
    ASSERT_TRUE(open("cut.epub", whole.substr(0, third + 200)));
    EXPECT_TRUE(PGPDFProbe::mend(view).rebuilt);
    EXPECT_EQ(PGPDFProbe::mend(view).missing, 1);
    std::vector<std::string> text = pages();
    // The last paragraph of the second chapter shows that the entry just before the cut is
    // complete.
    EXPECT_TRUE(anyHolds(text, "Chapter 2 paragraph 30"));
    EXPECT_TRUE(anyHolds(text, kMissingChapterNotice));
}

// The program's main thread has 256 KiB of stack on the handheld.
TEST(MendedArchiveStack, DeepBooksOpenAndDrawWithin256KiBOfStack) {
    setUpToolkit();
    // `atTheCap` marks the books that must open without mending. Their depth follows from kCap:
    // were it 100, one row would nest 96 divs and the other 32 tables, each of these adding three
    // levels.
    struct Case {
        const char* what;
        std::string book;
        bool atTheCap;
    } cases[] = {
        {"ten thousand levels", epubOf(threeChapters(repeat("<div>", 10000) + "x" + repeat("</div>", 10000))), false},
        {"ten thousand left open", epubOf(threeChapters(repeat("<div>", 10000) + "x")), false},
        // The chapter's html, body and heading count too.
        {"at the cap", epubOf(threeChapters(repeat("<div>", kCap - 4) + "x" + repeat("</div>", kCap - 4))), true},
        {"tables to the cap",
         epubOf(threeChapters(repeat("<table><tr><td>", (kCap - 4) / 3) + "x" + repeat("</td></tr></table>", (kCap - 4) / 3))),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writeFixture("deep.epub", c.book);
        // A book at the cap is read as it is, not mended.
        PGPDF* view = PGPDF::create(path, "epub");
        // This first open runs on the normal stack and only checks whether the book was mended.
        // The limited stack comes with the second open of the same file below.
        ASSERT_TRUE(view);
        EXPECT_EQ(PGPDFProbe::mend(view).mended(), !c.atTheCap);
        view->release();
        // The sanitizers' frames are larger than the program's: there only the mended books count.
        if (sanitizedBuild() && c.atTheCap) continue;
        // The result is a wait status, as from a child process. A stack overflow thus ends the
        // child by a signal and is reported for this row, while the test program goes on.
        int status = openAndDrawOn256KiBOfStack(path, "epub");
        // WTERMSIG means something only for a process ended by a signal, so the message asks for
        // that first.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // In the same way the exit status can be read only after a normal exit. Zero is the one
        // value that passes.
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace
