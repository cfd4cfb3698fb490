// Reflow that reads like the page: listings and lists keep their lines, real hyphens stay and
// line-end ones go, links and ideographs join without a blank, headings are set apart, running
// heads and page numbers are left out; leaving reflow shows the place that was being read, and a
// place stored by an older Pagrel is found again.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pdfviewtest.h"
#include "outputcapture.h"
#include "pgpdfprobe.h"

namespace {

const unsigned short kWordJoiner = 0x2060;

class PDFReflowTextTest : public PDFViewTest {
protected:
    // The reflowed text as paragraphs separated by "|", without their opening tab or the word
    // joiners, each unit below 128 as its byte and any other as "?".
    std::string paragraphs() {
        std::string out;
        LTextLayout& layout = PGPDFProbe::reflow(view)->layout();
        for (size_t p = 0; p < layout.paragraphs.size(); ++p) {
            if (p) out += "|";
            const unsigned short* end =
                p + 1 < layout.paragraphs.size() ? layout.paragraphs[p + 1].text : layout.text + layout.length;
            for (const unsigned short* u = layout.paragraphs[p].text; u < end && *u; ++u)
                if (*u != '\t' && *u != kWordJoiner) out += *u < 128 ? char(*u) : '?';
        }
        return out;
    }
    // The offset of the first unit of `word` in the reflowed text, or -1.
    int offsetOf(const std::string& word) {
        LTextLayout& layout = PGPDFProbe::reflow(view)->layout();
        std::vector<unsigned short> units(word.begin(), word.end());
        const unsigned short* found = std::search(layout.text, layout.text + layout.length, units.begin(), units.end());
        return found == layout.text + layout.length ? -1 : int(found - layout.text);
    }
    // `count` units of the reflowed text from `offset`, as bytes.
    std::string unitsAt(int offset, int count) {
        LTextLayout& layout = PGPDFProbe::reflow(view)->layout();
        std::string out;
        for (int i = offset; i < offset + count && i < layout.length; ++i) out += char(layout.text[i]);
        return out;
    }
    // Whether a word joiner stands between each two letters of `word` where the text has it.
    bool keptWhole(const std::string& word) {
        LTextLayout& layout = PGPDFProbe::reflow(view)->layout();
        std::vector<unsigned short> joined;
        for (size_t i = 0; i < word.size(); ++i) {
            if (i > 0 && isalnum((unsigned char)word[i - 1]) && isalnum((unsigned char)word[i])) joined.push_back(kWordJoiner);
            joined.push_back((unsigned char)word[i]);
        }
        return std::search(layout.text, layout.text + layout.length, joined.begin(), joined.end()) !=
               layout.text + layout.length;
    }
};

// Fonts of the fixtures' pages: F1 Helvetica, F2 Courier, F3 Helvetica-Bold, F4 codes A..F as
// ideographs, F5 "-" as U+2010.
std::vector<std::string> fonts() {
    const std::string cjk =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def /CMapName /Pagrel-CJK def /CMapType 2 def 1 begincodespacerange "
        "<00> <FF> endcodespacerange 2 beginbfchar <44> <4E2D> <45> <6587> endbfchar endcmap CMapName currentdict "
        "/CMap defineresource pop end end";
    const std::string hyphen =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def /CMapName /Pagrel-Hyphen def /CMapType 2 def 1 begincodespacerange "
        "<00> <FF> endcodespacerange 1 beginbfchar <2D> <2010> endbfchar endcmap CMapName currentdict "
        "/CMap defineresource pop end end";
    auto stream = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    return {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + std::string("FONT4MAP") + " >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + std::string("FONT5MAP") + " >>",
            stream(cjk), stream(hyphen)};
}

// Pages 612x792 of the given contents with the fonts above.
std::string pagesOf(const std::vector<std::string>& contents) {
    std::vector<FixturePage> pages;
    const int first = firstObjectAfter(std::vector<FixturePage>(contents.size()));
    std::string resources = "/Resources << /Font << ";
    for (int f = 0; f < 5; ++f)
        resources += "/F" + std::to_string(f + 1) + " " + std::to_string(first + f) + " 0 R ";
    resources += ">> >>";
    for (const std::string& c : contents) pages.push_back({612, 792, c, resources});
    std::vector<std::string> more = fonts();
    size_t at = more[3].find("FONT4MAP");
    more[3].replace(at, 8, std::to_string(first + 5) + " 0 R");
    at = more[4].find("FONT5MAP");
    more[4].replace(at, 8, std::to_string(first + 6) + " 0 R");
    return pdfWithPages(pages, "", more);
}

// A line of text in font `font` at `size` points with its baseline at (x, y) from the bottom.
std::string at(int font, float size, float x, float y, const std::string& text) {
    return "BT /F" + std::to_string(font) + " " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
           std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// Lines of body text, 10 points on 12, from (72, y) down.
std::string body(float y, const std::vector<std::string>& lines, int font = 1) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += at(font, 10, 72, y - 12 * float(i), lines[i]);
    return s;
}

struct Case {
    const char* name;
    std::vector<std::string> pages;  // the first is reflowed
    std::string paragraphs;
    std::vector<std::string> whole;  // words kept from hyphenation and breaks
};

std::vector<Case> cases() {
    const std::string full = "This line of prose runs on to the right edge of its block of text";
    return {
        {"a code listing keeps its lines and their indentation",
         {body(720, {"A program:"}) + at(2, 10, 72, 700, "int main(void) {") + at(2, 10, 96, 688, "return figure.png;") +
          at(2, 10, 72, 676, "}")},
         "A program:|  int main(void) {|      return figure.png;|  }",
         {"return", "figure.png"}},
        {"a bulleted list keeps its items, each item's lines joined",
         {body(700, {"\x95 First item", "\x95 Second item that", "   wraps over", "\x95 Third"}) +
          body(600, {"1. One", "2. Two"})},
         "? First item|? Second item that wraps over|? Third|1. One|2. Two",
         {}},
        {"lines much shorter than their block keep their lines",
         {body(700, {"Jane Doe", "12 High Street", "Springfield", full})},
         "  Jane Doe|  12 High Street|  Springfield|  " + full,
         {}},
        {"prose lines are joined, a line-end hyphen before a small letter goes",
         {body(700, {full, "and an infor-", "mation sheet ends it."})},
         full + " and an information sheet ends it.",
         {}},
        {"a hyphen before a capital, U+2010 and a compound written whole elsewhere stay",
         {body(700, {"A well-", "Known name, a make-"}) + at(5, 10, 72, 676, "believe tale and a camera-") +
          body(664, {"ready copy, make-believe again."})},
         "A well-Known name, a make-believe tale and a camera?ready copy, make-believe again.",
         {}},
        {"a link broken over two lines joins without a blank and stays whole",
         {body(700, {"See https://example.org/", "capitalizemytitle.com for the rest, or www.example.org/",
                     "docs/index.html today."})},
         "See https://example.org/capitalizemytitle.com for the rest, or www.example.org/docs/index.html today.",
         {"capitalizemytitle.com", "index.html"}},
        {"ideographic lines join without a blank",
         {at(4, 10, 72, 700, "DEDE") + at(4, 10, 72, 688, "EDED") + at(4, 10, 72, 676, "DD")},
         "??????????",
         {}},
        {"a heading is set apart with a blank line before it",
         {body(700, {"Some words before it."}) + at(3, 16, 72, 660, "Getting started") +
          body(630, {"And the words after it."})},
         "Some words before it.||Getting started|And the words after it.",
         {}},
        {"the running head and the page numbers are left out",
         {at(1, 9, 72, 750, "Chapter One") + at(1, 9, 530, 750, "7") + at(1, 9, 250, 760, "A Manual of Things") +
              body(700, {"The body of the page."}) + at(1, 9, 300, 40, "7"),
          at(1, 9, 72, 750, "Chapter One") + at(1, 9, 530, 750, "8") + at(1, 9, 250, 760, "A Manual of Things") +
              body(700, {"The next page."}) + at(1, 9, 300, 40, "8")},
         "The body of the page.",
         {}},
    };
}

TEST_F(PDFReflowTextTest, EachKindOfBlockReadsAsItDoesOnThePage) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open("kinds.pdf", pagesOf(c.pages)));
        view->setReflow(true);
        EXPECT_EQ(c.paragraphs, paragraphs());
        for (const std::string& word : c.whole) EXPECT_TRUE(keptWhole(word)) << word;
        draw(view);
        view->release();
        view = nullptr;
    }
}

// With the text's hyphenation dictionary, a hyphen at a line's end stays where the joined word
// may not break: "update-alternatives" and "camera-ready", where English breaks "up-dateal-ter-
// na-tives" and "cam-er-aready"; "infor-mation" breaks there and is joined.
TEST_F(PDFReflowTextTest, TheDictionaryTellsALineEndHyphenFromTheWordsOwn) {
    const std::string text = body(700, {"To choose one, run update-", "alternatives for a camera-",
                                        "ready copy of the infor-", "mation sheet."});
    const struct {
        const char* folder;
        const char* paragraphs;
    } cases[] = {
        {"", "To choose one, run updatealternatives for a cameraready copy of the information sheet."},
        {"/usr/share/hyphen", "To choose one, run update-alternatives for a camera-ready copy of the information sheet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(open("compounds.pdf", pagesOf({text, text})));
        view->setReflow(true);
        PGPDFProbe::reflow(view)->layout().setDictionaryFolder(c.folder);
        PGPDFProbe::reflow(view)->layout().setHyphenation("en");
        view->setCurrentPage(2);
        nextFrame();
        EXPECT_EQ(c.paragraphs, paragraphs());
        view->release();
        view = nullptr;
    }
}

// A page of fifty lines, each a paragraph of its own; leaving reflow shows the line that was at
// the top of the reflowed screen at the top of the page view.
TEST_F(PDFReflowTextTest, LeavingReflowShowsThePartOfThePageThatWasBeingRead) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        PGUser::options.pdfFastScroll = fast;
        std::string content;
        for (int i = 0; i < 50; ++i)
            content += at(1, 10, 72, 1560 - 30 * float(i), "Line " + std::to_string(i) + " of the page.") +
                       "0 0 1 rg 60 " + std::to_string(1558 - 30 * i) + " 8 8 re f\n";
        ASSERT_TRUE(open("long.pdf", pdfWithPages({{612, 1584, content, "/Resources << /Font << /F1 << /Type /Font "
                                                                           "/Subtype /Type1 /BaseFont /Helvetica >> >> >>"}})));
        view->setReflow(true);
        view->screenDown();
        view->screenDown();
        std::string top = unitsAt(PGPDFProbe::reflow(view)->position(), 9);
        ASSERT_EQ("\tLine ", top.substr(0, 6));
        int line = atoi(top.c_str() + 6);
        ASSERT_GT(line, 10) << "read well into the page";
        EXPECT_EQ(2, view->setReflow(false));
        nextFrame();
        // The line's top, 10 points above its baseline at 100 %: the page's own rows.
        int lineTop = 1584 - (1560 - 30 * line) - 10;
        EXPECT_NEAR(lineTop, PGPDFProbe::panY(view), 3);
        Frame f = draw(view);
        int blue = 0;
        for (int y = 0; y < 20; ++y) blue += f.at(64, y) == kBlue;
        EXPECT_GT(blue, 3) << "the line's mark at the top of the screen";
        view->release();
        view = nullptr;
    }
    PGUser::options.pdfFastScroll = false;
}

// A reflow place stored by an older Pagrel is an offset in the text it made: every block a
// paragraph, the running head included. It comes back to the same line of today's text.
TEST_F(PDFReflowTextTest, APlaceStoredByAnOlderPagrelComesBackToTheSameLine) {
    const std::string head = at(1, 9, 250, 760, "A Manual");
    const std::string text = head + body(700, {"First paragraph."}) + body(600, {"Second paragraph begins here."});
    ASSERT_TRUE(open("older.pdf", pagesOf({text, head + body(700, {"Page two."})})));
    // "A Manual\n\tFirst paragraph.\n\tSecond...": the second paragraph began at unit 28.
    std::map<std::string, int> older = {{"page", 1}, {"zoom", 4}, {"panX", 0}, {"panY", 0}, {"rotation", 0},
                                        {"reflow", 1}, {"reflowPosition", 28}};
    view->setBookmarkPosition(older);
    nextFrame();
    ASSERT_TRUE(view->isReflowing());
    EXPECT_EQ("First paragraph.|Second paragraph begins here.", paragraphs());
    EXPECT_EQ("\tSecond", unitsAt(PGPDFProbe::reflow(view)->position(), 7)) << "the line that held the place";
    EXPECT_EQ(offsetOf("Second") - 1, PGPDFProbe::reflow(view)->position())
        << "today's offset, without the running head";
    // Stored again, the place is today's, and marked so.
    std::map<std::string, int> now;
    view->getBookmarkPosition(now);
    EXPECT_EQ(2, now["reflowText"]);
    view->setReflow(false);
    view->setBookmarkPosition(now);
    nextFrame();
    EXPECT_EQ(now["reflowPosition"], PGPDFProbe::reflow(view)->position());
}

// The running heads are told by the neighbouring page's text, which reading on is the next
// page's own: each page's contents are run once for both, turning either way, and a jump reads
// the page and its neighbour anew. Every page names a drawing it lacks, which MuPDF reports at
// each run of the page's contents.
TEST_F(PDFReflowTextTest, ReadingOnRunsEachPageOnceForItsTextAndItsNeighboursHeads) {
    const char* const words[] = {"", "one", "two", "three", "four", "five"};
    std::vector<std::string> pages;
    for (int n = 1; n <= 5; ++n)
        pages.push_back(at(1, 9, 72, 750, "Chapter One") + at(1, 9, 530, 750, std::to_string(n)) +
                        body(700, {std::string("The body of page ") + words[n] + "."}) + "/Missing Do\n");
    ASSERT_TRUE(open("heads.pdf", pagesOf(pages)));
    view->setReflow(true);
    nextFrame();
    ASSERT_EQ("The body of page one.", paragraphs()) << "the running head told by page 2";
    const struct {
        int page;
        unsigned runs;
    } turns[] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {4, 1}, {3, 2}, {1, 2}, {2, 1}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.page);
        unsigned before = PGPDFProbe::engineErrors(view);
        view->setCurrentPage(turn.page);
        nextFrame();
        EXPECT_EQ(before + turn.runs, PGPDFProbe::engineErrors(view));
        EXPECT_EQ(std::string("The body of page ") + words[turn.page] + ".", paragraphs());
    }
}

// Every allocation of the engine may fail while a page is reflowed with its neighbour read for
// the running heads: the view shows the page's text or is given up (the error screen), nothing
// crashes and nothing is left behind.
TEST_F(PDFReflowTextTest, RunningOutOfMemoryWhileReflowingIsSurvived) {
    std::vector<Case> all = cases();
    const Case& heads = all.back();
    std::string path = writeFixture("memory-reflow.pdf", pagesOf(heads.pages));
    int gaveUp = 0;
    for (long allowance = 0;; ++allowance) {
        captureStderr();
        PGPDF* v = PGPDF::create(path);
        ASSERT_TRUE(v);
        pgpool_fail_after(allowance);
        bool shown = asTheFrameDoes(v, [v] {
            v->setReflow(true);
            int stride;
            drawnFrame(v, stride);
        });
        bool refused = pgpool_fail_after(-1) == 0;
        capturedStderr();
        if (shown && !refused) EXPECT_EQ(heads.paragraphs, PGPDFProbe::reflowText(v));
        EXPECT_TRUE(refused || shown) << allowance << ": given up with nothing refused";
        gaveUp += !shown;
        v->release();
        ASSERT_TRUE(alloc_allocs.empty()) << allowance;
        if (!refused) break;
        ASSERT_LT(allowance, 100000);
    }
    EXPECT_GT(gaveUp, 0);
}

}  // namespace
