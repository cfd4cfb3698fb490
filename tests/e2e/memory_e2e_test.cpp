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
#include "mudocfixtures.h"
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
    std::string script = "1\n" + press("circle") + press("circle") + "4\nsnap " + opened + "\n" +
                         press("triangle", 10) + press("rtrigger", 26) + press("ltrigger", 26) + "4\nsnap " + end +
                         "\n" + press("start") + press("down", 4) + press("circle");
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
    std::string script = "1\n" + press("circle") + press("circle") + "4\n" + press("select") + press("right") +
                         press("up", 5) + press("circle") + "2\nsnap " + listed + "\n" + press("up") +
                         press("circle") + "4\nsnap " + last + "\n" + press("square", 100) + "4\nsnap " + turned +
                         "\n" + press("select") + press("circle") + "2\nsnap " + again + "\n" + press("circle") +
                         press("start") + press("down", 4) + press("circle");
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

TEST(HeapLimitSetting, AValueThatIsNotAWholeNumberOfBytesStopsTheProgramWithAMessage) {
    e2e::TempFolder ms0;
    for (const char* value : {"24M", "-1", "0", "", "12abc"}) {
        e2e::Run run = e2e::runHeadless(PAGREL_PATH, ms0.path(), "1\n", {std::string("PAGREL_HEAP_LIMIT=") + value});
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_NE(run.err.find("PAGREL_HEAP_LIMIT must be a whole number of bytes above 0"), std::string::npos)
            << value << ": " << run.err;
    }
}
