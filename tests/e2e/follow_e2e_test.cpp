// Following links through the real program: "Links" in the pages menu, the links of the screen
// outlined and gone through in reading order, one inside the document followed as a jump that
// Back returns from, a web address told in the banner, and an e-book's contents page and notes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "mudocfixtures.h"
#include "pdfwriter.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";

struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    Stick() {
        mkdir((ms0.path() + "/PSP").c_str(), 0755);
        mkdir((ms0.path() + "/PSP/GAME").c_str(), 0755);
        mkdir((ms0.path() + kHome).c_str(), 0755);
        mkdir((ms0.path() + "/docs").c_str(), 0755);
        e2e::writeFile(ms0.path() + kHome + "/user.xml",
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    e2e::Image image(const std::string& name) const { return e2e::readPng(ms0.file(name + ".png")); }
    // "SNAP name" lines become snapshots into the stick's folder.
    void start(const std::string& script) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + ms0.file(line.substr(5) + ".png");
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded, {}, 120);
    }
};

// From the boot screen, "Open file" and the first entry of ms0:/docs, and a few frames to load.
std::string openFirst() {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "5\n";
}

// "Links" from the toolbar of a view: the first time the pages menu, round from its first item
// past "Find", its last, to the one before it; later the toolbar opens where it was left.
std::string links() {
    return press("select") + press("right") + press("down", 2) + press("circle") + "2\n";
}
std::string linksAgain() {
    return press("select") + press("circle") + "2\n";
}

const unsigned kTints[] = {0xffdcdc, 0xdcffdc, 0xdcdcff, 0xffffc8};

bool near(uint32_t a, uint32_t b, int tolerance = 6) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

// The page's tint as the snapshot shows it, at a place no word, link or banner covers.
int tintOf(const e2e::Image& img) {
    uint32_t c = img.at(4, 150);
    for (int i = 0; i < 4; ++i)
        if (near(c, kTints[i])) return i + 1;
    return 0;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int pixels = 0;
    bool empty() const { return pixels == 0; }
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++pixels;
    }
};

// The selected link's translucent blue over a light page: blue well above red, the whole still
// light (the outlines are dark blue, the words black).
Box selectedFill(const e2e::Image& img) {
    Box box;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint32_t c = img.at(x, y);
            int r = (c >> 16) & 255, b = c & 255;
            if (b > r + 20 && r > 120) box.add(x, y);
        }
    return box;
}

// The outlines' blue, as drawn.
int outlinePixels(const e2e::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += near(img.at(x, y), 0x1060c0, 24);
    return n;
}

bool samePage(const e2e::Image& a, const e2e::Image& b) {
    if (!a.ok() || !b.ok()) return false;
    for (int y = 36; y < 236; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// The banner's dark pill at the bottom of the screen, as wide as its text: the dark pixels of
// its rows.
int bannerWidth(const e2e::Image& img) {
    int x0 = img.width, x1 = -1;
    for (int x = 0; x < img.width; ++x) {
        uint32_t c = img.at(x, 248);
        if (((c >> 16) & 255) < 60 && ((c >> 8) & 255) < 60 && (c & 255) < 60) x0 = std::min(x0, x), x1 = std::max(x1, x);
    }
    return x1 - x0;
}

// Four tinted A4 pages of Helvetica. On the first: "See page four" (left) and "Our web site"
// (right) on the top row, "Back to page two" below; the annotations listed out of reading order.
std::string linkedPdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    const int firstPage = 4;
    const int annots = firstPage + 2 * 4;
    std::string kids;
    for (int i = 0; i < 4; ++i) {
        char fill[64];
        unsigned t = kTints[i];
        snprintf(fill, sizeof fill, "%.3f %.3f %.3f rg 0 0 595 842 re f 0 g ", ((t >> 16) & 255) / 255.0,
                 ((t >> 8) & 255) / 255.0, (t & 255) / 255.0);
        std::string content = std::string(fill) + "BT /F1 18 Tf 72 800 Td (Page " + std::to_string(i + 1) + ") Tj ET ";
        if (i == 0)
            content += "BT /F1 16 Tf 72 760 Td (See page four) Tj ET BT /F1 16 Tf 300 760 Td (Our web site) Tj ET "
                       "BT /F1 16 Tf 72 720 Td (Back to page two) Tj ET ";
        if (i == 3) content += "BT /F1 16 Tf 72 500 Td (The place the link leads to) Tj ET ";
        std::string extra = i == 0 ? " /Annots [" + std::to_string(annots) + " 0 R " + std::to_string(annots + 1) +
                                         " 0 R " + std::to_string(annots + 2) + " 0 R]"
                                   : "";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(firstPage + 2 * i + 1) + " 0 R" + extra + " >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>";
    auto page = [&](int n) { return std::to_string(firstPage + 2 * (n - 1)) + " 0 R"; };
    objects.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [300 755 400 775] "
                      "/A << /S /URI /URI (https://example.org/pagrel) >> >>");
    objects.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [70 715 200 735] /Dest [" + page(2) +
                      " /XYZ 0 842 0] >>");
    objects.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [70 755 180 775] /Dest [" + page(4) +
                      " /XYZ 0 520 0] >>");
    return pdfFromObjects(objects, "/Root 1 0 R");
}

}  // namespace

TEST(FollowPdf, LinksGoInReadingOrderAndOneFollowedIsAJumpThatBackReturnsFrom) {
    Stick s;
    e2e::writeFile(s.doc("linked.pdf"), linkedPdf());
    s.start(openFirst() + "SNAP before\n" + links() + "SNAP first\n" + press("right") + "1\nSNAP second\n" +
            press("circle") + "2\nSNAP address\n" + press("right") + "1\nSNAP third\n" + press("right") +
            "1\nSNAP round\n" + press("circle") + "5\nSNAP followed\n" + press("cross") + "5\nSNAP back\n" +
            press("circle") + "5\nSNAP forward\n" + linksAgain() + "SNAP none\n" + press("cross") + "5\n" +
            // Back in link mode leaves it where it is.
            linksAgain() + "SNAP again\n" + press("cross") + "2\nSNAP left\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before");
    ASSERT_EQ(tintOf(before), 1);
    EXPECT_EQ(outlinePixels(before), 0);
    EXPECT_TRUE(selectedFill(before).empty());

    // Each of the three links outlined; the selection goes left to right, then down a row, then
    // round to the first.
    e2e::Image first = s.image("first");
    EXPECT_GT(outlinePixels(first), 3 * 100) << "three outlines";
    Box a = selectedFill(first), b = selectedFill(s.image("second")), c = selectedFill(s.image("third")),
        round = selectedFill(s.image("round"));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(c.empty());
    EXPECT_LT(a.x1, 240) << "See page four, on the left";
    EXPECT_GT(b.x0, 200) << "the web site, right of it";
    EXPECT_LT(std::abs(a.y0 - b.y0), 4) << "on one row";
    EXPECT_GT(c.y0, a.y1) << "Back to page two, below";
    EXPECT_LT(c.x1, 240);
    EXPECT_EQ(round.x0, a.x0);
    EXPECT_EQ(round.y0, a.y0);

    // The web link: its address in the banner; the page and the mode stay.
    e2e::Image address = s.image("address");
    EXPECT_EQ(tintOf(address), 1);
    EXPECT_GT(bannerWidth(address), 150) << "https://example.org/pagrel";
    EXPECT_FALSE(selectedFill(address).empty());

    // Followed: page 4, its place at the top, the mode left; Back returns to page 1 as it was,
    // Forward to the link's place.
    e2e::Image followed = s.image("followed");
    EXPECT_EQ(tintOf(followed), 4);
    EXPECT_EQ(outlinePixels(followed), 0);
    EXPECT_TRUE(samePage(s.image("back"), before));
    EXPECT_TRUE(samePage(s.image("forward"), followed));
    // Page 4 has no links: the banner says so, nothing is outlined.
    e2e::Image none = s.image("none");
    EXPECT_EQ(outlinePixels(none), 0);
    EXPECT_GT(bannerWidth(none), 100) << "No links on this screen";
    // Back (to page 1), link mode again, and back in it leaves the mode on the page it is on.
    EXPECT_GT(outlinePixels(s.image("again")), 3 * 100);
    e2e::Image left = s.image("left");
    EXPECT_EQ(outlinePixels(left), 0);
    EXPECT_TRUE(samePage(left, before));
}

namespace {

// The popup's dark box over the middle of the page, with white text in it.
bool showsPopup(const e2e::Image& img) {
    int dark = 0, white = 0;
    for (int y = 110; y < 160; ++y)
        for (int x = 40; x < 440; ++x) {
            uint32_t c = img.at(x, y);
            int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            dark += r < 60 && g < 60 && b < 60;
            white += r > 200 && g > 200 && b > 200;
        }
    return dark > 400 * 50 / 2 && white > 50;
}

}  // namespace

TEST(FollowEpub, AContentsPageLeadsToItsChapterAndANotesMarkShowsTheNoteOverThePage) {
    Stick s;
    std::string note = "<p id=\"n1\">1. The note: a fir tree, which the text calls \xd1\x91\xd0\xbb\xd0\xba\xd0\xb0.</p>";
    e2e::writeFile(s.doc("notes.epub"),
                   epubOf({{"Contents", "<p><a href=\"chapter2.xhtml\">The story</a></p>"},
                           {"Story", "<p>It stood by the door<a href=\"#n1\">1</a>.</p>" + numberedParagraphs(2, 12) +
                                         note}}));
    s.start(openFirst() + "SNAP contents\n" + links() + press("circle") + "5\nSNAP story\n" + linksAgain() +
            press("circle") + "2\nSNAP popup\n" + press("cross") + "2\nSNAP closed\n" + press("circle") + "2\n" +
            press("circle") + "5\nSNAP note\n" + press("cross") + "5\nSNAP backToStory\n" + press("cross") +
            "5\nSNAP backToContents\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image contents = s.image("contents"), story = s.image("story"), popup = s.image("popup"),
               closed = s.image("closed"), noteShown = s.image("note");
    ASSERT_TRUE(story.ok());
    EXPECT_FALSE(samePage(contents, story)) << "the link went to its chapter";
    EXPECT_FALSE(showsPopup(story));
    // The note over the page; back closes it, the page and the mode as they were.
    EXPECT_TRUE(showsPopup(popup));
    EXPECT_FALSE(showsPopup(closed));
    EXPECT_FALSE(selectedFill(closed).empty()) << "still in link mode";
    // Confirm in the popup goes to the note's page, a jump: Back returns to the story, then to
    // the contents page.
    EXPECT_FALSE(showsPopup(noteShown));
    EXPECT_FALSE(samePage(noteShown, story));
    EXPECT_TRUE(samePage(s.image("backToStory"), story));
    EXPECT_TRUE(samePage(s.image("backToContents"), contents));
}

TEST(FollowFictionBook, ANotesReferenceShowsItsNoteAndALinkToAChapterIsAJump) {
    Stick s;
    std::string filler;
    for (int i = 0; i < 30; ++i)
        filler += "<p>Filler paragraph " + std::to_string(i) + " goes on about nothing much for a line or two.</p>";
    e2e::writeFile(s.doc("book.fb2"),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><body><section><title><p>One</p></title>"
                   "<p>Some lines first, down to the part of the screen the test compares.</p><p>A second one.</p>"
                   "<p>A word<a l:href=\"#n1\" type=\"note\">[1]</a>, and <a l:href=\"#ch2\">the second chapter</a>.</p>" +
                       filler + "</section><section id=\"ch2\"><title><p>Two</p></title>" + filler +
                       "</section></body><body name=\"notes\"><section id=\"n1\"><title><p>1</p></title>"
                       "<p>The note, in \xd1\x91\xd0\xbb\xd0\xba\xd0\xb0 and Greek \xce\xb1\xce\xb2.</p></section></body>"
                       "</FictionBook>");
    s.start(openFirst() + "130\nSNAP before\n" + links() + "SNAP first\n" + press("circle") + "2\nSNAP popup\n" +
            press("cross") + "2\nSNAP closed\n" + press("right") + "1\nSNAP second\n" + press("circle") +
            "130\nSNAP chapter\n" + press("cross") + "130\nSNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before"), first = s.image("first"), popup = s.image("popup"),
               closed = s.image("closed"), second = s.image("second"), chapter = s.image("chapter");
    ASSERT_TRUE(chapter.ok());
    // Link mode outlines the links and inverts the selected one; the note shows over the page
    // and back closes it, the mode still on.
    EXPECT_FALSE(samePage(first, before));
    EXPECT_FALSE(samePage(popup, first));
    EXPECT_TRUE(samePage(closed, first));
    EXPECT_FALSE(samePage(second, first)) << "the selection moved";
    // The chapter link: a jump, which Back returns from.
    EXPECT_FALSE(samePage(chapter, before));
    EXPECT_TRUE(samePage(s.image("back"), before));
}
