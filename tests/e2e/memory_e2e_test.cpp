// The handheld leaves the program about 24 MiB of heap: every kind of document the tests make,
// the ordinary and the hostile, opened, paged, zoomed to both ends and left, with the heap
// limited to that. Nothing may crash or hang, memory running out must leave a clear screen, and
// the bookmarks file must keep what it held.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bigmanual.h"
#include "e2e_support.h"
#include "glyphpage.h"
#include "mudocfixtures.h"
#include "pdfpagetext.h"
#include "pdfwriter.h"
#include "zipwriter.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";
const std::string kHeapLimit = "PAGREL_HEAP_LIMIT=25165824";  // 24 MiB
const std::string kKeptBookmarks =
    "<bookmarks version=\"2\">\n"
    "    <file filename=\"ms0:/elsewhere/kept.pdf\">\n"
    "        <bookmark title=\"Kept\" page=\"7\" createdon=\"before\">\n"
    "            <viewdata key=\"page\" value=\"7\" />\n"
    "        </bookmark>\n"
    "    </file>\n"
    "</bookmarks>\n";

// What the screen must show once the file is opened.
enum class Shows {
    Document,       // an ordinary document: it opens within the limit
    EmptyDocument,  // the text view with nothing to show
    ErrorScreen,    // a file that cannot be read
    Either,         // memory may run out on the way: the document, or the error screen
};

struct Fixture {
    const char* name;
    const char* file;
    std::function<std::string()> bytes;
    Shows shows;
    // The colour that fills most of the first screen of a document in the page view (0xRRGGBB);
    // 0 for the text view.
    uint32_t ink = 0;
};

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

// PDF pages 595x842 with a red square at the top left and whatever else is given.
const std::string kRedSquare = "1 0 0 rg 0 742 100 100 re f\n";

std::string stream(const std::string& data, const std::string& entries = "") {
    return "<< /Length " + std::to_string(data.size()) + entries + " >>\nstream\n" + data + "\nendstream";
}

// `pages` pages, each with the red square, a line of text and, when `imageSide` is not 0, an
// uncompressed RGB image of that side drawn over the rest of the page.
std::string pdfPages(int pages, int imageSide = 0, const std::string& pageExtra = "") {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int p = 1; p <= pages; ++p) {
        int page = int(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        std::string content = kRedSquare + "BT /F1 36 Tf 150 600 Td (Page " + std::to_string(p) + ") Tj ET\n";
        std::string resources = "/Font << /F1 3 0 R >>";
        if (imageSide) {
            content += "q 595 0 0 595 0 0 cm /Im Do Q\n";
            resources += " /XObject << /Im " + std::to_string(page + 2) + " 0 R >>";
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << " + resources + " >> " + pageExtra + " >>");
        objects.push_back(stream(content));
        if (imageSide) {
            std::string data(size_t(imageSide) * imageSide * 3, 0);
            for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + size_t(p) * 13) & 0xff);
            objects.push_back(stream(data, " /Type /XObject /Subtype /Image /Width " + std::to_string(imageSide) +
                                               " /Height " + std::to_string(imageSide) +
                                               " /ColorSpace /DeviceRGB /BitsPerComponent 8"));
        }
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return pdfFromObjects(objects, "/Root 1 0 R");
}

// One page of 14400x14400 units, the largest the format allows, with the square at its top left.
std::string hugePagePdf() {
    std::string content = "1 0 0 rg 0 14300 100 100 re f\n0 0 1 rg 7000 7000 400 400 re f\n";
    return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R >>",
                           stream(content)},
                          "/Root 1 0 R");
}

// The cross-reference table points beside every object: the engine repairs the file.
std::string brokenTablePdf() {
    std::string pdf = pdfPages(3);
    size_t table = pdf.find("xref\n");
    for (size_t at = pdf.find(" 00000 n", table); at != std::string::npos; at = pdf.find(" 00000 n", at + 1))
        pdf[at - 1] = char(pdf[at - 1] + 5 > '9' ? pdf[at - 1] - 5 : pdf[at - 1] + 5);
    return pdf;
}

// The page tree counts a second page that it does not have.
std::string missingPagePdf() {
    return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                           stream(kRedSquare)},
                          "/Root 1 0 R");
}

std::string prose(size_t bytes) {
    static const char* words[] = {"the", "reader", "turns", "a", "page", "of", "small", "print", "and",
                                  "finds", "another", "long", "sentence", "waiting", "there,", "patiently."};
    std::string out;
    out.reserve(bytes + 64);
    for (size_t i = 0; out.size() < bytes; ++i) {
        out += words[(i * 7 + i / 13) % 16];
        out += (i % 97 == 96) ? "\n" : " ";
    }
    out.resize(bytes);
    return out;
}

void put16(std::string& s, unsigned v) {
    s += char(v >> 8);
    s += char(v);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xffff);
}

// A PalmDB "TEXt"/"REAd" book: record 0 announces `textLength` and the compression, then the
// text records as given.
std::string palmBook(const std::vector<std::string>& records, uint32_t textLength, int compression = 1) {
    std::string s(32, '\0');
    s += std::string(28, '\0');
    s += "TEXtREAd";
    s += std::string(8, '\0');
    unsigned n = unsigned(records.size()) + 1;
    put16(s, n);
    uint32_t offset = 78 + 8 * n;
    std::string data;
    put16(data, unsigned(compression));
    put16(data, 0);
    put32(data, textLength);
    put16(data, unsigned(records.size()));
    put16(data, 4096);
    put32(data, 0);
    std::vector<uint32_t> offsets{offset};
    for (const std::string& r : records) {
        offsets.push_back(offset + uint32_t(data.size()));
        data += r;
    }
    for (uint32_t o : offsets) {
        put32(s, o);
        put32(s, 0);
    }
    return s + data;
}

// Prose in records of 4096 bytes; PalmDOC compression leaves bytes 0x09..0x7f as they are, so
// plain prose is also a valid compressed record.
std::string palmProse(size_t bytes, int compression) {
    std::string text = prose(bytes);
    std::vector<std::string> records;
    for (size_t at = 0; at < text.size(); at += 4096) records.push_back(text.substr(at, 4096));
    return palmBook(records, uint32_t(text.size()), compression);
}

std::string noise(size_t bytes) {
    std::string out(bytes, 0);
    uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return out;
}

const size_t kMiB = 1 << 20;
const uint32_t kWhite = 0xffffff;

std::vector<Fixture> fixtures() {
    return {
        {"OnePagePdf", "one.pdf", [] { return pdfPages(1); }, Shows::Document, kWhite},
        {"TwelvePagesOfText", "twelve.pdf", [] { return pdfPages(12); }, Shows::Document, kWhite},
        {"TwelvePagesOfImages", "images.pdf", [] { return pdfPages(12, 512); }, Shows::Document, kWhite},
        {"TurnedPages", "turned.pdf", [] { return pdfPages(3, 0, "/Rotate 90"); }, Shows::Document, kWhite},
        {"HugePage", "huge.pdf", hugePagePdf, Shows::Document, kWhite},
        {"RepairedTable", "repaired.pdf", brokenTablePdf, Shows::Document, kWhite},
        // Its second page fails to load, and says so in the error banner.
        {"MissingPage", "missing.pdf", missingPagePdf, Shows::Either, kWhite},
        {"GarbagePdf", "garbage.pdf", [] { return "%PDF-1.4\n" + std::string(2000, '\x9c'); }, Shows::ErrorScreen},
        {"TruncatedPdf", "truncated.pdf", [] { return pdfPages(1).substr(0, 60); }, Shows::ErrorScreen},
        {"HeaderOnlyPdf", "header.pdf", [] { return std::string("%PDF"); }, Shows::ErrorScreen},
        {"PdfWithoutPages", "nopages.pdf",
         [] {
             return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
                                   "/Root 1 0 R");
         },
         Shows::ErrorScreen},
        {"PdfWithoutRoot", "noroot.pdf",
         [] { return pdfFromObjects({"<< /Foo 1 >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, ""); },
         Shows::ErrorScreen},
        {"ShortText", "short.txt", [] { return prose(20000); }, Shows::Document},
        {"FourMebibytesOfProse", "prose.txt", [] { return prose(4 * kMiB); }, Shows::Document},
        {"ProsePastTheTextCap", "longer.txt", [] { return prose(6 * kMiB); }, Shows::Document},
        {"FourMebibytesOfLineFeeds", "feeds.txt", [] { return std::string(4 * kMiB, '\n'); }, Shows::EmptyDocument},
        {"Markup", "page.html",
         [] { return "<html><body><h1>Title</h1>" + std::string(2000, 'x') + "<p>" + prose(50000) + "</body></html>"; },
         Shows::Document},
        {"EmptyText", "empty.txt", [] { return std::string(); }, Shows::EmptyDocument},
        {"BinaryNoise", "noise.bin", [] { return noise(kMiB); }, Shows::Document},
        {"PalmBook", "book.pdb", [] { return palmProse(300000, 1); }, Shows::Document},
        {"CompressedPalmBook", "packed.pdb", [] { return palmProse(300000, 2); }, Shows::Document},
        {"EightMebibytePalmBook", "big.pdb", [] { return palmProse(8 * kMiB, 1); }, Shows::Document},
        {"PalmBookWithAWildLength", "wild.pdb", [] { return palmBook({"some text"}, 0xffffffffu, 2); },
         Shows::Either},
        {"PalmRecordsBeyondTheFile", "beyond.pdb",
         [] {
             std::string book = palmBook({"first record", "second record"}, 100);
             return book.substr(0, book.size() - 20);
         },
         Shows::Either},
        {"Epub", "book.epub",
         [] { return epubOf({{"One", numberedParagraphs(1, 60)}, {"Two", numberedParagraphs(2, 60)}}); },
         Shows::Document, kWhite},
        // A chapter that inflates to a gibibyte of zeros.
        {"EpubBomb", "bomb.epub",
         [] {
             return zipOf({{"mimetype", "application/epub+zip"}, deflatedZeros("OEBPS/one.xhtml", size_t(1) << 30)});
         },
         Shows::Either, kWhite},
        {"TruncatedEpub", "cut.epub",
         [] {
             std::string book = epubOf({{"One", numberedParagraphs(1, 60)}});
             return book.substr(0, book.size() / 2);
         },
         Shows::Either, kWhite},
        {"ComicBook", "comic.cbz", [] { return cbzOf(12, {0x00ff00, 0x0000ff}); }, Shows::Document, 0x00ff00},
        {"Xps", "pages.xps", [] { return xpsOf(12); }, Shows::Document, kWhite},
        {"Picture", "picture.png", [] { return pngPicture(1200, 1600, 0x00ff00); }, Shows::Document, 0x00ff00},
        // 36 MB decoded whole, more than the whole heap: halved each way, it fits.
        {"HugePicture", "huge.png", [] { return pngPicture(4000, 3000, 0x00ff00); }, Shows::Document, 0x00ff00},
    };
}

class HeapOf24MiB : public ::testing::TestWithParam<Fixture> {};

// The red band of the error screen.
bool errorScreen(const e2e::Image& img) {
    uint32_t band = img.at(20, 140);
    return ((band >> 16) & 0xff) > 0xc0 && (band & 0xff) < 0x80 && ((band >> 8) & 0xff) < 0x80;
}

int pixelsOf(const e2e::Image& img, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < 245; ++y) {  // above the key hints and the progress bar
        for (int x = 0; x < img.width; ++x) n += img.at(x, y) == colour;
    }
    return n;
}

// The document's own picture: a page view mostly of the document's colour, or white text on the
// black page of a text with the progress bar's track below.
bool documentScreen(const e2e::Image& img, const Fixture& f) {
    if (errorScreen(img)) return false;
    if (f.ink) return pixelsOf(img, f.ink) > 20000;
    return img.at(240, 270) == 0x505050u && pixelsOf(img, 0xffffffu) > 20;
}

bool emptyTextScreen(const e2e::Image& img) {
    return img.at(240, 270) == 0x505050u && pixelsOf(img, 0xffffffu) == 0;
}

}  // namespace

TEST_P(HeapOf24MiB, OpenPageZoomAndLeave) {
    const Fixture& f = GetParam();
    e2e::TempFolder ms0;
    for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
    std::string home = ms0.path() + kHome + "/";
    e2e::writeFile(home + "user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    e2e::writeFile(home + "bookmark.xml", kKeptBookmarks);
    e2e::writeFile(ms0.path() + "/docs/" + f.file, f.bytes());

    std::string opened = ms0.file("opened.png"), end = ms0.file("end.png");
    // Open the only file; ten times the next page; zoom in past the last level and out past the
    // first; then Exit from the main menu.
    std::string script = "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "4\nsnap " + opened + "\n" +
                         press("triangle", 10) + press("rtrigger", 26) + press("ltrigger", 26) + "4\nsnap " + end +
                         "\n" + press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
    e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script, {kHeapLimit}, 120);
    EXPECT_EQ(run.status, 0) << "crashed or hung:\n" << run.err;

    e2e::Image first = e2e::readPng(opened), last = e2e::readPng(end);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(last.ok());
    switch (f.shows) {
        case Shows::Document:
            EXPECT_TRUE(documentScreen(first, f)) << "the document did not open within the limit";
            EXPECT_FALSE(errorScreen(last));
            break;
        case Shows::EmptyDocument:
            EXPECT_TRUE(emptyTextScreen(first));
            break;
        case Shows::ErrorScreen:
            EXPECT_TRUE(errorScreen(first));
            break;
        case Shows::Either:
            EXPECT_TRUE(documentScreen(first, f) || errorScreen(first)) << "neither the document nor the error screen";
            break;
    }
    std::string marks = e2e::readFile(home + "bookmark.xml");
    EXPECT_NE(marks.find("<file filename=\"ms0:/elsewhere/kept.pdf\">\n"
                         "        <bookmark title=\"Kept\" page=\"7\" createdon=\"before\">\n"
                         "            <viewdata key=\"page\" value=\"7\" />"),
              std::string::npos)
        << "the bookmarks file lost what it held:\n" << marks;
    EXPECT_EQ(marks.compare(0, 24, "<bookmarks version=\"2\">\n"), 0) << marks;
    EXPECT_NE(marks.find("</bookmarks>\n"), std::string::npos) << marks;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HeapOf24MiB, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

// A manual of 2,400 pages in object streams, as TeX writes them: Contents to the last entry, a
// hundred page turns back and Contents again, all within the handheld's heap.
TEST(BigManual, ContentsAndAHundredPageTurnsFitTheHeap) {
    e2e::TempFolder ms0;
    for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
    std::string home = ms0.path() + kHome + "/";
    e2e::writeFile(home + "user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    e2e::writeFile(ms0.path() + "/docs/manual.pdf", bigManual(2400));
    std::string listed = ms0.file("listed.png"), last = ms0.file("last.png"), turned = ms0.file("turned.png"),
                again = ms0.file("again.png");
    // The toolbar's pages menu, its sixth item "Contents", which the toolbar keeps selected; up
    // from the first entry wraps to the last.
    std::string script = "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "4\n" + press("select") + press("right") +
                         press("up", 5) + press("circle") + "2\nsnap " + listed + "\n" + press("up") +
                         press("circle") + "4\nsnap " + last + "\n" + press("square", 100) + "4\nsnap " + turned +
                         "\n" + press("select") + press("circle") + "2\nsnap " + again + "\n" + press("circle") +
                         press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
    e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script, {kHeapLimit}, 120);
    EXPECT_EQ(run.status, 0) << "crashed or hung:\n" << run.err;
    EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no outline"), std::string::npos) << run.err;

    e2e::Image list = e2e::readPng(listed), end = e2e::readPng(last), back = e2e::readPng(turned),
               list2 = e2e::readPng(again);
    ASSERT_TRUE(list.ok() && end.ok() && back.ok() && list2.ok());
    EXPECT_EQ(list.at(300, 30), 0xaaaaaau) << "the list's title bar";
    EXPECT_EQ(end.at(240, 136), 0x0000ffu) << "the last page, blue all over";
    EXPECT_FALSE(errorScreen(back)) << "a page turn failed";
    EXPECT_EQ(back.at(240, 136), kWhite);
    EXPECT_EQ(list2.at(300, 30), 0xaaaaaau);
    std::string marks = e2e::readFile(home + "bookmark.xml");
    EXPECT_NE(marks.find("<viewdata key=\"page\" value=\"2300\" />"), std::string::npos) << marks;
}

// Every page of a manual of 10,000 walked through, one page turn after another, within the
// handheld's heap: what the engine keeps of the pages it has read grows to its budget, and the
// program still opens its main menu over it, ends from there and keeps the last view.
TEST(BigManual, AWalkThroughTenThousandPagesStillOpensTheMainMenuAndKeepsTheLastView) {
    e2e::TempFolder ms0;
    for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
    std::string home = ms0.path() + kHome + "/";
    e2e::writeFile(home + "user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    e2e::writeFile(home + "bookmark.xml", kKeptBookmarks);
    e2e::writeFile(ms0.path() + "/docs/manual.pdf", bigManual(10000));
    std::string walked = ms0.file("walked.png"), menu = ms0.file("menu.png");
    // Open the manual, the next page 9,999 times, the main menu, and Exit.
    std::string script = "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "4\n" +
                         press("triangle", 9999) + "4\nsnap " + walked + "\n" + press("start") + "2\nsnap " + menu + "\n" +
                         e2e::toMenuRow(e2e::kExitRow) + press("circle");
    e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script, {kHeapLimit}, 600);
    EXPECT_EQ(run.status, 0) << "crashed or hung:\n" << run.err;

    e2e::Image last = e2e::readPng(walked), shown = e2e::readPng(menu);
    ASSERT_TRUE(last.ok() && shown.ok());
    EXPECT_EQ(last.at(240, 136), 0x0000ffu) << "the last page, blue all over";
    EXPECT_FALSE(errorScreen(shown)) << "the main menu, not the error screen";
    EXPECT_NE(shown.at(240, 136), 0x0000ffu) << "the main menu over the page";
    std::string marks = e2e::readFile(home + "bookmark.xml");
    EXPECT_NE(marks.find("<file filename=\"ms0:/docs/manual.pdf\">"), std::string::npos) << marks;
    EXPECT_NE(marks.find("<viewdata key=\"page\" value=\"10000\" />"), std::string::npos) << "the last view:\n" << marks;
    EXPECT_NE(marks.find("<file filename=\"ms0:/elsewhere/kept.pdf\">"), std::string::npos) << marks;
}

// A page of a million glyphs reflowed within the heap: its first part, and at its end the words
// that say the rest is not shown, drawn as a page that spells them itself draws them.
namespace {

// From an open PDF: the toolbar's zoom menu, its sixth item ("Reflow text"), the toolbar closed.
std::string switchToReflow() {
    return press("select") + press("right", 2) + press("up", 5) + press("circle") + press("select") + "2\n";
}

// The last line of text on a screen of reflow, above the progress bar: its rows, or none.
std::vector<std::vector<uint8_t>> lastLine(const e2e::Image& img) {
    auto inked = [&img](int y) {
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) != 0) return true;
        return false;
    };
    int bottom = 262;
    while (bottom > 0 && !inked(bottom)) --bottom;
    int top = bottom;
    while (top > 0 && inked(top - 1)) --top;
    std::vector<std::vector<uint8_t>> rows;
    for (int y = top; bottom > 0 && y <= bottom; ++y)
        rows.emplace_back(img.rgb.begin() + long(y) * img.width * 3, img.rgb.begin() + long(y + 1) * img.width * 3);
    return rows;
}

struct ReflowRun {
    e2e::Image first, end;
    e2e::Run run;
};

ReflowRun reflowToTheEnd(const std::string& pdf) {
    e2e::TempFolder ms0;
    for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
    e2e::writeFile(ms0.path() + kHome + "/user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    e2e::writeFile(ms0.path() + "/docs/page.pdf", pdf);
    std::string first = ms0.file("first.png"), end = ms0.file("end.png");
    std::string script = "1\n" + press("circle") + press("circle") + "4\n" + switchToReflow() + "80\n" + "snap " +
                         first + "\n" + press("down", 1000) + "80\n" + "snap " + end + "\n";
    ReflowRun r;
    r.run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script, {kHeapLimit}, 120);
    r.first = e2e::readPng(first);
    r.end = e2e::readPng(end);
    return r;
}

}  // namespace

TEST(MillionGlyphPage, ReflowShowsItsFirstPartAndSaysTheRestIsNotShownWithinTheHeap) {
    const std::string notice = "The rest of this page's text is not shown";
    // The words the cut page shows, a line of seven fewer, then the notice as a heading, which
    // reflow sets apart as the notice is: its last line is the notice's line as the program
    // draws it.
    ReflowRun spelt = reflowToTheEnd(glyphPagePdf(kMaxPageChars - 70, 0, 0, notice));
    ASSERT_EQ(0, spelt.run.status) << spelt.run.err;
    ASSERT_TRUE(spelt.first.ok() && spelt.end.ok());
    EXPECT_EQ(std::string::npos, spelt.run.err.find("warnRF")) << "the page that spells the notice is whole";
    const auto noticeLine = lastLine(spelt.end);
    ASSERT_GT(noticeLine.size(), 5u);

    struct Case {
        const char* name;
        long perObject;
    };
    for (const Case& c : {Case{"one text object", 0}, Case{"text objects of a line each", 70}}) {
        SCOPED_TRACE(c.name);
        const std::string pdf = glyphPagePdf(1000000, c.perObject);
        EXPECT_LT(pdf.size(), 16000u);
        ReflowRun cut = reflowToTheEnd(pdf);
        EXPECT_EQ(0, cut.run.status) << "crashed or hung:\n" << cut.run.err;
        ASSERT_TRUE(cut.first.ok() && cut.end.ok());
        EXPECT_FALSE(errorScreen(cut.first));
        EXPECT_FALSE(errorScreen(cut.end));
        EXPECT_NE(std::string::npos, cut.run.err.find("warnRF: page 1 has more text than reflow takes")) << cut.run.err;
        // The same words from the top, and the notice at the end.
        EXPECT_TRUE(cut.first.rgb == spelt.first.rgb);
        EXPECT_TRUE(lastLine(cut.end) == noticeLine) << "the notice is not the last line";
    }
}

TEST(HeapLimitSetting, AValueThatIsNotAWholeNumberOfBytesStopsTheProgramWithAMessage) {
    e2e::TempFolder ms0;
    for (const char* value : {"24M", "-1", "0", "", "12abc"}) {
        e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), "1\n", {std::string("PAGREL_HEAP_LIMIT=") + value});
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_NE(run.err.find("PAGREL_HEAP_LIMIT must be a whole number of bytes above 0"), std::string::npos)
            << value << ": " << run.err;
    }
}

// Starving a document: the heap limited so that memory runs out in its open, in a relayout or in
// a page. Each scenario takes its document through phases, a snapshot after each; a run at a
// limit shows the document after the phases that fitted and the error screen from the phase that
// did not on. The limits at which each phase is the first to fail are found by searching, so
// that the test follows the program's memory rather than figures written into it.
namespace {

const size_t kKiB = 1 << 10;

struct Phase {
    const char* name;
    std::string keys;  // script lines
    // Whether the phase needs more memory than the ones before, so that some limit starves it
    // alone; a phase that does not is there to see that what showed before is whole.
    bool starves = true;
};

struct Scenario {
    const char* name;
    const char* file;
    std::function<std::string()> bytes;
    std::vector<Phase> phases;  // the first one opens the file
    // Whether what shows under a limit must be what shows with memory enough. Not for an
    // e-book: MuPDF shapes its text with HarfBuzz, which allocates beside the engine's pool and
    // leaves the text out without a word when the heap is spent.
    bool wholeChecked = true;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// One PDF page of text, then a page covered by a JPEG picture of 1000 x 1000 pixels and one
// covered by a picture of 1600 x 1600 (3 and 7.7 MB decoded).
std::string textThenPicturesPdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 5 0 R 8 0 R] /Count 3 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                                        "/Resources << /Font << /F1 7 0 R >> >> >>",
                                        stream("BT /F1 36 Tf 100 600 Td (Before the pictures) Tj ET\n"),
                                        "", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "", "", ""};
    auto picturePage = [&objects](size_t page, int side) {
        objects[page - 1] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                            std::to_string(page + 1) + " 0 R /Resources << /XObject << /Im " +
                            std::to_string(page + 2) + " 0 R >> >> >>";
        objects[page] = stream("q 595 0 0 842 0 0 cm /Im Do Q\n");
        std::string n = std::to_string(side);
        objects[page + 1] = stream(jpegPicture(side, side, 0x3366cc),
                                   " /Type /XObject /Subtype /Image /Width " + n + " /Height " + n +
                                       " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode");
    };
    picturePage(5, 1000);
    picturePage(8, 1600);
    return pdfFromObjects(objects, "/Root 1 0 R");
}

std::string bookOfFourChapters() {
    std::vector<EpubChapter> chapters;
    for (int c = 1; c <= 4; ++c) chapters.push_back({"Chapter " + std::to_string(c), numberedParagraphs(c, 300)});
    return epubOf(chapters);
}

// A frame's wait: the banner of a page or zoom fades out.
const std::string kSettle = "80\n";
// The toolbar's pages menu, "Last page", and the toolbar closed again.
const std::string kLastPage = press("select") + press("right") + press("up") + press("circle") + press("select") + kSettle;

std::vector<Scenario> scenarios() {
    return {
        {"PdfPages", "pictures.pdf", textThenPicturesPdf,
         {{"open", ""},
          {"the smaller picture's page", press("triangle") + kSettle},
          {"the larger picture's page", press("triangle") + kSettle}}},
        // A relayout that runs out of memory is made again in a fresh engine, or goes back to the
        // last size that worked: only the open starves the book alone.
        {"EpubRelayout", "book.epub", bookOfFourChapters,
         {{"open", ""},
          {"a relayout at a smaller size", press("ltrigger", 3) + kSettle, false},
          {"a relayout at a larger size", press("rtrigger", 8) + kSettle, false}},
         false},
        {"Text", "prose.txt", [] { return prose(4 * kMiB); }, {{"open", ""}, {"the last page", kLastPage, false}}},
        {"PalmDoc", "book.pdb", [] { return palmProse(2 * kMiB, 2); },
         {{"open", ""}, {"the last page", kLastPage, false}}},
        {"PngPicture", "photo.png", [] { return pngPicture(2400, 1800, 0x3366cc); },
         {{"open", ""}, {"zoomed in", press("rtrigger", 6) + kSettle, false}}},
        {"JpegPicture", "photo.jpg", [] { return jpegPicture(2400, 1800, 0x3366cc); },
         {{"open", ""}, {"zoomed in", press("rtrigger", 6) + kSettle, false}}},
        {"ComicBook", "comic.cbz", [] { return cbzOf(3, {0x00ff00, 0x0000ff}, 1600, 2400); },
         {{"open", ""}, {"the next page", press("triangle") + kSettle, false}}},
        {"Markup", "book.html",
         [] {
             std::string html = "<html><head><title>Prose</title></head><body><h1>Prose</h1>";
             for (int p = 0; html.size() < 2 * kMiB; ++p) html += "<p>" + prose(2000 + p % 7 * 100) + "</p>\n";
             return html + "</body></html>";
         },
         {{"open", ""}, {"the last page", kLastPage, false}}},
    };
}

struct Outcome {
    int status = -1;
    // Phases the document showed after, before the first error screen; -1 when the program did
    // not reach the file (it could not start within the limit).
    int progress = -1;
    bool errorAfterDocument = false;  // a phase showed the document after an error screen
    bool saysNotEnoughMemory = false;
    std::vector<e2e::Image> shown;   // the document after each phase it showed
    std::vector<e2e::Image> errors;  // the snapshots of the error screen
    std::string err;
};

Outcome runAt(const Scenario& s, const std::string& bytes, size_t limit) {
    e2e::TempFolder ms0;
    for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
    std::string home = ms0.path() + kHome + "/";
    e2e::writeFile(home + "user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    e2e::writeFile(ms0.path() + "/docs/" + s.file, bytes);
    // The chooser is drawn before the file is opened: its snapshot tells a program that started.
    std::string script = "1\n" + press("circle") + "4\nsnap " + ms0.file("chooser.png") + "\n" + press("circle") + "4\n";
    for (size_t i = 0; i < s.phases.size(); ++i)
        script += s.phases[i].keys + "4\nsnap " + ms0.file("phase" + std::to_string(i) + ".png") + "\n";
    e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script,
                                    {"PAGREL_HEAP_LIMIT=" + std::to_string(limit)}, 120);
    Outcome o;
    o.status = run.status;
    o.err = run.err;
    e2e::Image chooser = e2e::readPng(ms0.file("chooser.png"));
    if (!chooser.ok() || errorScreen(chooser)) return o;
    o.progress = 0;
    bool failed = false;
    for (size_t i = 0; i < s.phases.size(); ++i) {
        e2e::Image shot = e2e::readPng(ms0.file("phase" + std::to_string(i) + ".png"));
        bool error = shot.ok() && errorScreen(shot);
        if (error) {
            failed = true;
            o.errors.push_back(shot);
        } else if (failed) {
            o.errorAfterDocument = true;
        } else {
            o.progress = int(i) + 1;
            o.shown.push_back(shot);
        }
    }
    std::string log = e2e::readFile(home + "log.txt");
    o.saysNotEnoughMemory = log.find("Error screen: Error: not enough memory\r\n") != std::string::npos;
    return o;
}

// Writes two snapshots that should have been the same into $PAGREL_SNAPSHOT_DIR, when that is
// set, as PPM pictures for a look at what differs.
void keepForALook(const e2e::Image& expected, const e2e::Image& got, const char* scenario, size_t phase) {
    const char* dir = getenv("PAGREL_SNAPSHOT_DIR");
    if (!dir || !*dir) return;
    std::string base = std::string(dir) + "/" + scenario + "-phase" + std::to_string(phase);
    for (const auto& shot : {std::make_pair("-expected.ppm", &expected), std::make_pair("-got.ppm", &got)}) {
        std::string header = "P6\n" + std::to_string(shot.second->width) + " " + std::to_string(shot.second->height) +
                             "\n255\n";
        e2e::writeFile(base + shot.first, header + std::string(shot.second->rgb.begin(), shot.second->rgb.end()));
    }
}

bool samePixels(const e2e::Image& a, const e2e::Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The error screen of a file that is no document, for telling its words from the memory's.
e2e::Image corruptFileScreen() {
    Scenario broken{"Broken", "broken.pdf", [] { return "%PDF-1.4\n" + std::string(2000, '\x9c'); }, {{"open", ""}}};
    Outcome o = runAt(broken, broken.bytes(), 0x40000000);
    return o.errors.empty() ? e2e::Image() : o.errors[0];
}

class Starved : public ::testing::TestWithParam<Scenario> {};

}  // namespace

TEST_P(Starved, EveryPhaseThatRunsOutOfMemoryEndsOnTheErrorScreenThatSaysSo) {
    const Scenario& s = GetParam();
    const std::string bytes = s.bytes();
    const int phases = int(s.phases.size());
    const size_t top = size_t(24) << 20;
    Outcome atTop = runAt(s, bytes, top);
    ASSERT_EQ(phases, atTop.progress) << "the whole scenario fits in 24 MiB:\n" << atTop.err;

    // lowest[p]: the least limit (to 16 KiB) at which the document shows after phase p.
    std::vector<size_t> lowest(size_t(phases) + 1);
    size_t started = 0;  // the least limit at which the program reaches the file
    auto search = [&](auto reached) {
        size_t lo = 256 * kKiB, hi = top;  // lo fails, hi holds
        while (hi - lo > 16 * kKiB) {
            size_t mid = lo + (hi - lo) / 2 / kKiB * kKiB;
            (reached(runAt(s, bytes, mid)) ? hi : lo) = mid;
        }
        return hi;
    };
    started = search([](const Outcome& o) { return o.progress >= 0; });
    for (int p = 0; p < phases; ++p) lowest[size_t(p)] = search([p](const Outcome& o) { return o.progress > p; });

    e2e::Image reference;
    const e2e::Image corrupt = corruptFileScreen();
    ASSERT_TRUE(corrupt.ok());
    // The document as it shows with memory enough; and every error screen of memory is the same
    // screen with the same words, not those of a corrupt file.
    auto checkShown = [&](const Outcome& o) {
        EXPECT_EQ(0, o.status) << "crashed or hung:\n" << o.err;
        EXPECT_FALSE(o.errorAfterDocument);
        for (size_t i = 0; s.wholeChecked && i < o.shown.size(); ++i) {
            bool same = samePixels(atTop.shown[i], o.shown[i]);
            EXPECT_TRUE(same) << "phase " << i << " shows less";
            if (!same) keepForALook(atTop.shown[i], o.shown[i], s.name, i);
        }
        for (const e2e::Image& shot : o.errors) {
            if (!reference.ok()) reference = shot;
            EXPECT_TRUE(samePixels(reference, shot));
            EXPECT_FALSE(samePixels(corrupt, shot));
        }
        if (!o.errors.empty()) {
            EXPECT_TRUE(o.saysNotEnoughMemory) << "the error screen is not memory's";
        }
    };
    int starvedPhases = 0;
    for (int p = 0; p < phases; ++p) {
        if (!s.phases[size_t(p)].starves) continue;
        SCOPED_TRACE(s.phases[size_t(p)].name);
        size_t from = p == 0 ? started : lowest[size_t(p) - 1];
        size_t to = lowest[size_t(p)];
        ASSERT_LT(from, to) << "no limit starves this phase alone";
        // Several limits across the window: each ends on the error screen, from this phase on
        // where the search says so, and no limit in it gets past the phase.
        int starvedHere = 0;
        for (int k = 0; k < 4; ++k) {
            size_t limit = from + (to - from) * size_t(k) / 4;
            SCOPED_TRACE(limit);
            Outcome o = runAt(s, bytes, limit);
            checkShown(o);
            ASSERT_GE(o.progress, 0);
            EXPECT_LE(o.progress, p);
            EXPECT_FALSE(o.errors.empty()) << "memory ran out, yet the document shows";
            starvedHere += o.progress == p;
        }
        EXPECT_GT(starvedHere, 0);
        ++starvedPhases;
    }
    EXPECT_GT(starvedPhases, 0);
    // Just past the last starved phase the document goes through all of them, each showing all
    // it shows with memory enough: nothing is cut short for want of memory.
    for (int k = 0; k < 4; ++k) {
        size_t limit = lowest[size_t(phases) - 1] + size_t(k) * 64 * kKiB;
        SCOPED_TRACE(limit);
        Outcome o = runAt(s, bytes, limit);
        checkShown(o);
        EXPECT_EQ(phases, o.progress);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Starved, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A folder whose listing the heap cannot hold (8,000 files of long names under 4 MiB) is said in
// the chooser's popup, which names the memory, and the chooser stays where it was, or starts at
// home; with memory enough the same folder lists.
TEST(ChooserMemory, AFolderTooLargeForTheHeapIsSaidAndTheChooserStaysWhereItWas) {
    const std::string kNoMemory = "Chooser popup: Cannot open this folder: not enough memory\r\n";
    const struct {
        const char* name;
        const char* lastFolder;
        std::string keys;  // in the chooser, before the snapshot
        const char* limit;
        bool popup;
        const char* folderAfter;  // where the chooser was when it closed
    } cases[] = {
        {"started in it", "ms0:/docs", "", "4194304", true, "ms0:/PSP/GAME/PAGREL"},
        {"entered from its parent", "ms0:/", press("down") + press("circle"), "4194304", true, "ms0:/"},
        {"entered with memory enough", "ms0:/", press("down") + press("circle"), "25165824", false, "ms0:/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempFolder ms0;
        for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"})
            mkdir((ms0.path() + dir).c_str(), 0755);
        std::string home = ms0.path() + kHome + "/";
        e2e::writeFile(home + "user.xml", std::string("<user><options><set option=\"lastFolder\" value=\"") +
                                              c.lastFolder + "\" /></options></user>\n");
        for (int i = 0; i < 8000; ++i)
            e2e::writeFile(ms0.path() + "/docs/" + std::to_string(i) + std::string(200, 'n') + ".txt", "");
        std::string shot = ms0.file("chooser.png");
        // Open file; the popup, if any, and the chooser closed with back, which saves where it was.
        std::string script = "1\n" + press("circle") + "4\n" + c.keys + "4\nsnap " + shot + "\n" +
                             (c.popup ? press("cross") : "") + press("cross") + "4\n";
        e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), script, {"PAGREL_HEAP_LIMIT=" + std::string(c.limit)}, 120);
        EXPECT_EQ(run.status, 0) << "crashed or hung:\n" << run.err;
        std::string log = e2e::readFile(home + "log.txt");
        EXPECT_EQ(log.find(kNoMemory) != std::string::npos, c.popup) << log;
        EXPECT_EQ(log.find("Chooser popup: Cannot open this folder\r\n"), std::string::npos) << "memory is named";
        std::string prefs = e2e::readFile(home + "user.xml");
        EXPECT_NE(prefs.find(std::string("<set option=\"lastFolder\" value=\"") + c.folderAfter + "\" />"),
                  std::string::npos)
            << prefs;
        EXPECT_TRUE(e2e::readPng(shot).ok());
    }
}

// A document whose open asks for more than any heap holds says memory on the error screen; one
// that is damaged still says so.
TEST(MemoryNamed, AnOpenThatAsksForMoreThanTheHeapSaysNotEnoughMemory) {
    const struct {
        const char* name;
        const char* file;
        std::function<std::string()> bytes;
        const char* screen;
    } cases[] = {
        {"an e-book whose chapter inflates to 256 MiB", "bomb.epub",
         [] {
             std::vector<ZipEntry> entries = epubEntries({{"One", numberedParagraphs(1, 5)}});
             for (ZipEntry& e : entries)
                 if (e.name == "OEBPS/chapter1.xhtml") e = deflatedZeros(e.name, size_t(256) << 20);
             return zipOf(entries);
         },
         "Error: not enough memory"},
        {"a damaged PDF", "garbage.pdf", [] { return "%PDF-1.4\n" + std::string(2000, '\x9c'); },
         "Error: invalid or corrupted file"},
        {"an e-book without its package", "bare.epub",
         [] { return zipOf({{"mimetype", "application/epub+zip"}, deflatedZeros("OEBPS/one.xhtml", size_t(256) << 20)}); },
         "Error: invalid or corrupted file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempFolder ms0;
        for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"})
            mkdir((ms0.path() + dir).c_str(), 0755);
        std::string home = ms0.path() + kHome + "/";
        e2e::writeFile(home + "user.xml",
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
        e2e::writeFile(ms0.path() + "/docs/" + c.file, c.bytes());
        e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), "1\n" + press("circle") + press("circle") + "4\n",
                                        {kHeapLimit}, 120);
        EXPECT_EQ(run.status, 0) << "crashed or hung:\n" << run.err;
        std::string log = e2e::readFile(home + "log.txt");
        EXPECT_NE(log.find(std::string("Error screen: ") + c.screen + "\r\n"), std::string::npos) << log;
    }
}
