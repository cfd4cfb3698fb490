// Finding words in a document through the real program, as a user does: "Find" in the pages
// menu, the text typed on the on-screen keyboard, the hits gone through with the triggers, the
// list of hits, a word not found, a long search stopped, in every kind of view. Each page of the
// fixtures has a tint of its own, so that a snapshot tells the page it shows.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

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

struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    Stick() {
        mkdir((ms0.path() + "/PSP").c_str(), 0755);
        mkdir((ms0.path() + "/PSP/GAME").c_str(), 0755);
        mkdir((ms0.path() + kHome).c_str(), 0755);
        mkdir((ms0.path() + "/docs").c_str(), 0755);
        e2e::writeFile(file("user.xml"),
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    e2e::Image image(const std::string& name) const { return e2e::readPng(snap(name)); }
    // "SNAP name" lines become snapshots into the stick's folder.
    void start(const std::string& script, const std::vector<std::string>& env = {}, int timeout = 120) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded, env, timeout);
    }
};

// From the boot screen, "Open file" and the first entry of ms0:/docs, and a few frames to load.
std::string openFirst() {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "5\n";
}

// "Find" from the toolbar of a view just opened (the bookmarks menu shown first): the pages
// menu, round from its first item to its last, then the text typed and accepted.
std::string find(const std::string& text) {
    return press("select") + press("right") + press("down") + press("circle") + "1\ntype " + text + "\n" +
           press("start") + "3\n";
}

// A frame's worth of waiting for a search to go on, many times over.
std::string frames(int n) {
    return std::to_string(n) + "\n";
}

// Pages of a PDF, each of one tint with lines of black Helvetica (WinAnsi bytes).
struct Line {
    int x, y, size;
    std::string text;
};
struct Page {
    unsigned tint;  // 0xRRGGBB
    std::vector<Line> lines;
};

std::string pdfOfPages(const std::vector<Page>& pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string kids;
    for (const Page& p : pages) {
        char fill[64];
        snprintf(fill, sizeof fill, "%.3f %.3f %.3f rg 0 0 595 842 re f 0 g ", ((p.tint >> 16) & 255) / 255.0,
                 ((p.tint >> 8) & 255) / 255.0, (p.tint & 255) / 255.0);
        std::string content = fill;
        for (const Line& l : p.lines)
            content += "BT /F1 " + std::to_string(l.size) + " Tf " + std::to_string(l.x) + " " + std::to_string(l.y) +
                       " Td (" + l.text + ") Tj ET ";
        int pageObject = int(objects.size()) + 1;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        kids += std::to_string(pageObject) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return pdfFromObjects(objects, "/Root 1 0 R");
}

const unsigned kTints[] = {0xffdcdc, 0xdcffdc, 0xdcdcff, 0xffffc8, 0xc8ffff, 0xffc8ff};

// Six tinted pages: "Müller" on the second, "MÜLLER" on the fourth, and broken over a line end
// with a hyphen on the fifth.
std::string mullerPdf() {
    std::vector<Page> pages;
    for (unsigned tint : kTints) pages.push_back({tint, {{72, 760, 18, "A page of this book."}}});
    pages[1].lines.push_back({72, 600, 18, "Herr M\374ller went home."});
    pages[3].lines.push_back({72, 300, 18, "MEET MR M\334LLER TODAY"});
    pages[4].lines.push_back({72, 500, 18, "the famous Mul-"});
    pages[4].lines.push_back({72, 478, 18, "ler family of bakers"});
    return pdfOfPages(pages);
}

bool near(uint32_t a, uint32_t b, int tolerance = 6) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

// The page's tint as the snapshot shows it, at a place no word or notice covers.
int tintOf(const e2e::Image& img) {
    uint32_t c = img.at(4, 150);
    for (int i = 0; i < 6; ++i)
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
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// The translucent amber over a light page `tint`: red stays high while blue drops well below
// its share in the tint (the words' edges, blended with the tint, keep the tint's shares).
bool amberOver(uint32_t c, uint32_t tint) {
    int r = (c >> 16) & 255, b = c & 255;
    int tr = (tint >> 16) & 255, tb = tint & 255;
    return r > 180 && b * tr * 4 < r * tb * 3;
}

bool amberOverLight(const e2e::Image& img, int x, int y) {
    return amberOver(img.at(x, y), img.at(4, 150));
}

// Below the notice at the top of the screen.
const int kBelowNotice = 35;

// The notice is no amber: the whole screen is looked at.
Box amberBox(const e2e::Image& img, int top = 0) {
    Box box;
    for (int y = top; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (amberOverLight(img, x, y)) box.add(x, y);
    return box;
}

// Whether two snapshots show the same page, the bands of the notice, the banner and the start
// hint aside.
bool samePage(const e2e::Image& a, const e2e::Image& b) {
    if (!a.ok() || !b.ok()) return false;
    for (int y = 36; y < 236; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// Dark pixels (the words' ink) in a part of the snapshot.
int ink(const e2e::Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += (img.at(x, y) & 0xff) < 60;
    return n;
}

// The hit's box lies over one word of its line: the word's ink inside it, the line's other words
// to its left and right.
void expectBoxOverOneWord(const e2e::Image& img, const char* what, int minWidth, int maxWidth) {
    Box box = amberBox(img);
    ASSERT_FALSE(box.empty()) << what << ": no highlight";
    EXPECT_GE(box.width(), minWidth) << what;
    EXPECT_LE(box.width(), maxWidth) << what;
    EXPECT_GE(box.height(), 12) << what;
    EXPECT_LE(box.height(), 32) << what;
    EXPECT_GT(box.pixels, box.width() * box.height() / 3) << what << ": a box, not a scatter";
    // The ink under the box is darkened amber, not black.
    int under = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            uint32_t c = img.at(x, y);
            under += ((c >> 16) & 255) > 70 && ((c >> 16) & 255) < 150 && (c & 255) < 30;
        }
    EXPECT_GT(under, 10) << what << ": the word's ink under the box";
}

}  // namespace

TEST(FindPdf, HitsComeInOrderWithTheirWordsMarkedAndTheTriggersGoBothWays) {
    Stick s;
    e2e::writeFile(s.doc("muller.pdf"), mullerPdf());
    s.start(openFirst() + "SNAP before\n" + find("muller") + frames(20) + "SNAP hit1\n" + press("rtrigger") +
            frames(5) + "SNAP hit2\n" + press("rtrigger") + frames(5) + "SNAP hit3\n" + press("rtrigger") + frames(5) +
            "SNAP hit4\n" + press("ltrigger") + frames(5) + "SNAP hit5\n" + press("cross") + frames(5) + "SNAP back\n" +
            press("circle") + frames(5) + "SNAP forward\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(tintOf(s.image("before")), 1);
    const char* shots[] = {"hit1", "hit2", "hit3", "hit4", "hit5"};
    const int pages[] = {2, 4, 5, 2, 5};
    for (int i = 0; i < 5; ++i) {
        e2e::Image img = s.image(shots[i]);
        ASSERT_TRUE(img.ok()) << shots[i];
        EXPECT_EQ(tintOf(img), pages[i]) << shots[i];
    }
    // "Müller" in 18-point Helvetica is about 50 pixels wide at 100 %; "MÜLLER" about 70.
    expectBoxOverOneWord(s.image("hit1"), "Müller", 40, 70);
    expectBoxOverOneWord(s.image("hit2"), "MÜLLER", 55, 90);
    e2e::Image first = s.image("hit1");
    Box box = amberBox(first);
    EXPECT_GT(ink(first, box.x0 - 60, box.y0, box.x0 - 4, box.y1), 20) << "Herr, left of the box";
    EXPECT_GT(ink(first, box.x1 + 4, box.y0, box.x1 + 90, box.y1), 20) << "went home, right of it";
    // Broken over the line end: a box on each line, the second under the first.
    e2e::Image broken = s.image("hit3");
    Box upper = amberBox(broken), lower;
    for (int y = upper.y0; y <= upper.y1; ++y)
        for (int x = 0; x < broken.width; ++x)
            if (amberOverLight(broken, x, y) && y > upper.y0 + 20) lower.add(x, y);
    EXPECT_FALSE(lower.empty()) << "the word's second half, on the next line, is marked too";
    EXPECT_GT(upper.height(), 30) << "two lines";
    // Back: the hits are left, and the view is where the search began, as it was; Forward goes
    // to the hit's place again, without the mark.
    EXPECT_TRUE(samePage(s.image("back"), s.image("before")));
    EXPECT_TRUE(amberBox(s.image("back")).empty());
    EXPECT_EQ(tintOf(s.image("forward")), 5);
    EXPECT_TRUE(amberBox(s.image("forward")).empty());
}

TEST(FindPdf, TheListShowsEveryHitWithItsPageAndConfirmGoesToIt) {
    Stick s;
    e2e::writeFile(s.doc("muller.pdf"), mullerPdf());
    // After the first hit the toolbar's pages menu opens on its list of hits, where Find was.
    s.start(openFirst() + find("muller") + frames(20) + press("select") + "SNAP menu\n" + press("circle") + frames(3) +
            "SNAP list\n" + press("down") + press("circle") + frames(5) + "SNAP picked\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image list = s.image("list");
    ASSERT_TRUE(list.ok());
    // Rows from y 60, one a line of the big font; the found words in an amber box, the
    // selected row's in a dark blue one.
    // Bands of rows holding the colour: one band a row of the list.
    std::vector<int> amberRows, blueRows;
    bool inAmber = false, inBlue = false;
    for (int y = 55; y < 250; ++y) {
        bool amber = false, blue = false;
        for (int x = 60; x < 380; ++x) {
            uint32_t c = list.at(x, y);
            amber = amber || near(c, 0xffc830, 10);
            blue = blue || near(c, 0x103080, 10);
        }
        if (amber && !inAmber) amberRows.push_back(y);
        if (blue && !inBlue) blueRows.push_back(y);
        inAmber = amber;
        inBlue = blue;
    }
    EXPECT_EQ(amberRows.size(), 2u) << "three hits: two rows marked amber";
    EXPECT_EQ(blueRows.size(), 1u) << "and the selected one";
    if (!blueRows.empty() && !amberRows.empty()) {
        EXPECT_LT(blueRows[0], amberRows[0]) << "the first hit selected";
    }
    EXPECT_EQ(tintOf(s.image("picked")), 4) << "the second hit's page";
    expectBoxOverOneWord(s.image("picked"), "MÜLLER from the list", 55, 90);
}

TEST(FindPdf, AWordNotFoundSaysSoAndLeavesThePage) {
    Stick s;
    e2e::writeFile(s.doc("muller.pdf"), mullerPdf());
    s.start(openFirst() + "SNAP before\n" + find("tolstoy") + frames(20) + "SNAP notfound\n" + frames(200) +
            "SNAP later\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before"), shown = s.image("notfound"), later = s.image("later");
    EXPECT_EQ(tintOf(shown), 1);
    EXPECT_TRUE(amberBox(shown).empty());
    // The notice: a dark pill at the top of the screen, gone two seconds later.
    auto dark = [](const e2e::Image& img) {
        int n = 0;
        for (int y = 8; y < 30; ++y)
            for (int x = 150; x < 330; ++x) n += ((img.at(x, y) >> 8) & 255) < 70;
        return n;
    };
    EXPECT_GT(dark(shown), 1500);
    EXPECT_LT(dark(later), 200);
    EXPECT_EQ(dark(before), dark(later));
}

TEST(FindPdf, ALongSearchStopsOnBackAndOtherwiseFindsTheLastPage) {
    // 2,400 pages; the label "2396" is on the last sheet alone, which is blue all over.
    const std::string manual = bigManual(2400);
    auto blue = [](const e2e::Image& img) {
        int n = 0;
        for (int y = 100; y < 200; ++y)
            for (int x = 0; x < 480; ++x) n += near(img.at(x, y), 0x0000ff, 40);
        return n;
    };
    Stick stopped;
    e2e::writeFile(stopped.doc("manual.pdf"), manual);
    stopped.start(openFirst() + find("2396") + press("cross") + frames(600) + "SNAP stopped\n");
    ASSERT_EQ(stopped.run.status, 0) << stopped.run.err;
    EXPECT_LT(blue(stopped.image("stopped")), 100) << "stopped before the last page";

    Stick whole;
    e2e::writeFile(whole.doc("manual.pdf"), manual);
    // Under the handheld's heap.
    whole.start(openFirst() + find("2396") + frames(1500) + "SNAP found\n", {"PAGREL_HEAP_LIMIT=25165824"}, 300);
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    EXPECT_GT(blue(whole.image("found")), 20000) << "the search went through every page to the last";
}

namespace {

// The text view's progress bar: its filled part on the row above the screen's last.
int progress(const e2e::Image& img) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += (img.at(x, img.height - 2) & 0xff) > 200;
    return n;
}

// Where two snapshots of the same screen differ: a marked run of a text view, white on black
// turned black on white, is exactly the other's pixels inverted.
struct Inverted {
    Box box;
    int inverted = 0;  // differing pixels that are the other's inverse
};

Inverted inversion(const e2e::Image& marked, const e2e::Image& plain) {
    Inverted r;
    for (int y = kBelowNotice; y < marked.height - 4; ++y)
        for (int x = 0; x < marked.width; ++x) {
            // The notice's place when a hit shows near the top.
            if (y >= 210 && y < 240) continue;
            uint32_t a = marked.at(x, y), b = plain.at(x, y);
            if (a == b) continue;
            r.box.add(x, y);
            int sum = int(a & 255) + int(b & 255);
            r.inverted += sum >= 253 && sum <= 257;
        }
    return r;
}

std::string filler(int words) {
    static const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "sed", "do", "tempor"};
    std::string s;
    for (int i = 0; i < words; ++i) s += std::string(kWords[(i * 7 + 3) % 8]) + " ";
    return s;
}

}  // namespace

TEST(FindText, HitsInATextViewShowInvertedInOrderAcrossAccentsAndAHyphenatedLineEnd) {
    Stick s;
    // Paragraphs of filler: "Müller" on the first screen, "ёлка" and "MÜLLER" further on, and
    // "Mül-" "ler" on two lines near the end.
    std::string text = "    " + filler(30) + "Herr Müller " + filler(20) + "\n\n";
    for (int p = 0; p < 30; ++p) text += "    " + filler(60) + "\n\n";
    text += "    " + filler(10) + "MÜLLER " + filler(10) + "\n\n";
    for (int p = 0; p < 30; ++p) text += "    " + filler(60) + "\n\n";
    text += "    " + filler(10) + "the famous Mül-\nler family " + filler(10) + "\n\n";
    for (int p = 0; p < 10; ++p) text += "    " + filler(60) + "\n\n";
    e2e::writeFile(s.doc("story.txt"), text);
    s.start(openFirst() + "SNAP before\n" + find("muller") + frames(30) + "SNAP hit1\n" + press("rtrigger") +
            frames(3) + "SNAP hit2\n" + press("rtrigger") + frames(3) + "SNAP hit3\n" + press("cross") + frames(3) +
            "SNAP back\n" + press("circle") + frames(3) + "SNAP left\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before"), hit1 = s.image("hit1");
    ASSERT_TRUE(hit1.ok());
    // The first hit is on the screen read: the screen stays, the word inverted.
    Inverted first = inversion(hit1, before);
    ASSERT_FALSE(first.box.empty());
    EXPECT_GE(first.box.width(), 30);
    EXPECT_LE(first.box.width(), 80) << "one word, not the line";
    EXPECT_LE(first.box.height(), 20);
    EXPECT_GT(first.inverted, first.box.pixels * 9 / 10) << "inverted, not drawn anew";
    EXPECT_EQ(progress(hit1), progress(before));
    // The next two hits are further on, in order.
    e2e::Image hit2 = s.image("hit2"), hit3 = s.image("hit3");
    EXPECT_GT(progress(hit2), progress(hit1) + 100);
    EXPECT_GT(progress(hit3), progress(hit2) + 100);
    // Back leaves the hits, at the screen the search began on; Forward comes to the third hit's
    // screen without the mark, whose inverse is the word the hyphen broke in the file: whole
    // where the layout joined it again, else its two halves, each on its line.
    EXPECT_TRUE(samePage(s.image("back"), before));
    e2e::Image left = s.image("left");
    EXPECT_EQ(progress(left), progress(hit3));
    Inverted third = inversion(hit3, left);
    ASSERT_FALSE(third.box.empty());
    EXPECT_GT(third.inverted, third.box.pixels * 9 / 10);
    // Two halves span more than a word's width: the first at the end of its line (right), the
    // second at the start of the next (left).
    Box halves[2];
    const bool broken = third.box.width() > 80;
    const int middle = third.box.x0 + third.box.width() / 2;
    for (int y = third.box.y0; y <= third.box.y1; ++y)
        for (int x = third.box.x0; x <= third.box.x1; ++x)
            if (hit3.at(x, y) != left.at(x, y)) halves[broken && x < middle ? 1 : 0].add(x, y);
    for (const Box& half : halves) {
        if (half.empty()) continue;
        EXPECT_LE(half.width(), 80) << "one word, not the line";
        EXPECT_LE(half.height(), 20);
    }
    EXPECT_GE(halves[0].width() + (broken ? halves[1].width() : 0), 30) << "the word, whole or in halves";
    if (broken) {
        EXPECT_FALSE(halves[1].empty());
        EXPECT_GT(halves[1].y0, halves[0].y0) << "its second half on the next line";
    }
}

TEST(FindReflow, AReflowedPageShowsItsHitInvertedInTheTextItShows) {
    Stick s;
    // Five pages of a paragraph each, "Müller" in the one of page 2 and "MÜLLER" in page 4's,
    // below the screen's top lines.
    std::vector<Page> pages;
    for (int p = 0; p < 5; ++p) {
        Page page{kTints[p], {}};
        for (int l = 0; l < 8; ++l) {
            std::string words = "Line " + std::to_string(l + 1) + " of the text on page " + std::to_string(p + 1);
            if (l == 5 && p == 1) words += ", where Herr M\374ller went home";
            if (l == 6 && p == 3) words += ", where MEET MR M\334LLER TODAY";
            page.lines.push_back({72, 760 - 20 * l, 14, words + "."});
        }
        pages.push_back(page);
    }
    e2e::writeFile(s.doc("muller.pdf"), pdfOfPages(pages));
    // "Reflow text", the zoom menu's last item; then "Find" from there: the pages menu's item of
    // the same row is "Links", and the one above it "Find".
    const std::string reflowOn = press("select") + press("right", 2) + press("down") + press("circle") +
                                 press("select") + "3\n";
    // The start hint gone first, as it fades over the first two seconds.
    const std::string hintGone = frames(130);
    const std::string typed = "1\ntype muller\n" + press("start") + "3\n";
    const std::string findHere = press("select") + press("left") + press("up") + press("circle") + typed;
    // Later the toolbar opens on "Find" again.
    const std::string findAgain = press("select") + press("circle") + typed;
    // Each snapshot after the banners have gone, which would differ between the two.
    s.start(openFirst() + hintGone + reflowOn + "SNAP before\n" + findHere + frames(80) + "SNAP hit1\n" + press("cross") +
            frames(3) + "SNAP back\n" + press("circle") + frames(80) + "SNAP plain1\n" + findAgain + frames(20) +
            press("rtrigger") + frames(80) + "SNAP hit2\n" + press("cross") + frames(3) + press("circle") +
            frames(80) + "SNAP plain2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before"), hit1 = s.image("hit1"), plain1 = s.image("plain1");
    ASSERT_TRUE(hit1.ok());
    EXPECT_FALSE(samePage(before, plain1)) << "the hit is on another page";
    EXPECT_TRUE(samePage(s.image("back"), before)) << "Back goes to where the search began";
    // "Müller" inverted in the reflowed text of page 2, and "MÜLLER" in that of page 4.
    const struct {
        const char* hit;
        const char* plain;
        int most;
    } shown[] = {{"hit1", "plain1", 70}, {"hit2", "plain2", 90}};
    for (const auto& c : shown) {
        Inverted mark = inversion(s.image(c.hit), s.image(c.plain));
        ASSERT_FALSE(mark.box.empty()) << c.hit;
        EXPECT_GE(mark.box.width(), 30) << c.hit;
        EXPECT_LE(mark.box.width(), c.most) << c.hit << ": one word, not the line";
        EXPECT_LE(mark.box.height(), 24) << c.hit;
        EXPECT_GT(mark.inverted, mark.box.pixels * 9 / 10) << c.hit << ": inverted, not drawn anew";
    }
}

TEST(FindText, ACyrillicSearchFindsTheWordWithItsAccentedLetter) {
    Stick s;
    std::string text = "    " + filler(40) + "\n\n";
    for (int p = 0; p < 20; ++p) text += "    " + filler(60) + "\n\n";
    text += "    Новогодняя ёлка стояла в углу.\n\n";
    for (int p = 0; p < 5; ++p) text += "    " + filler(60) + "\n\n";
    e2e::writeFile(s.doc("tree.txt"), text);
    s.start(openFirst() + "SNAP before\n" + find("елка") + frames(30) + "SNAP hit\n" + press("cross") + frames(3) +
            press("circle") + frames(3) + "SNAP plain\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image hit = s.image("hit"), plain = s.image("plain");
    EXPECT_GT(progress(hit), progress(s.image("before")) + 100) << "moved to the word";
    Inverted mark = inversion(hit, plain);
    ASSERT_FALSE(mark.box.empty());
    EXPECT_GE(mark.box.width(), 20);
    EXPECT_LE(mark.box.width(), 60);
    EXPECT_GT(mark.inverted, mark.box.pixels * 9 / 10);
}

TEST(FindEpub, AnEpubIsSearchedThroughItsLaidOutPages) {
    Stick s;
    std::vector<EpubChapter> chapters;
    chapters.push_back({"One", numberedParagraphs(1, 12)});
    chapters.push_back({"Two", numberedParagraphs(2, 6) + "<p>There stood the Christmas ёлка by the door.</p>" +
                                   numberedParagraphs(2, 6)});
    chapters.push_back({"Three", numberedParagraphs(3, 8) + "<p>A second Ёлка, larger.</p>"});
    e2e::writeFile(s.doc("book.epub"), epubOf(chapters));
    s.start(openFirst() + "SNAP before\n" + find("елка") + frames(60) + "SNAP hit1\n" + press("rtrigger") +
            frames(5) + "SNAP hit2\n" + press("rtrigger") + frames(5) + "SNAP hit3\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image before = s.image("before"), hit1 = s.image("hit1"), hit2 = s.image("hit2"), hit3 = s.image("hit3");
    ASSERT_TRUE(hit1.ok());
    EXPECT_TRUE(amberBox(before).empty());
    expectBoxOverOneWord(hit1, "ёлка", 20, 70);
    expectBoxOverOneWord(hit2, "Ёлка", 20, 70);
    // Two hits: the third press comes round to the first.
    Box a = amberBox(hit1), c = amberBox(hit3);
    EXPECT_EQ(a.x0, c.x0);
    EXPECT_EQ(a.y0, c.y0);
}

namespace {

// An XPS document of pages 400 x 300, each with its lines in DejaVu Sans, embedded.
std::string xpsWithText(const std::vector<std::vector<std::string>>& pages) {
    std::vector<ZipEntry> entries;
    entries.push_back({"[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
                       "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
                       "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
                       "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/></Types>"});
    entries.push_back({"_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
                       "Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\"/></Relationships>"});
    entries.push_back({"FixedDocumentSequence.fdseq",
                       "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                       "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>"});
    entries.push_back({"Resources/font.ttf", e2e::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), true});
    std::string refs;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string n = std::to_string(i + 1);
        refs += "<PageContent Source=\"/Documents/1/Pages/" + n + ".fpage\"/>";
        std::string glyphs;
        for (size_t l = 0; l < pages[i].size(); ++l)
            glyphs += "<Glyphs Fill=\"#FF000000\" FontUri=\"/Resources/font.ttf\" FontRenderingEmSize=\"16\" OriginX=\"30\" "
                      "OriginY=\"" + std::to_string(60 + 24 * l) + "\" UnicodeString=\"" + pages[i][l] + "\"/>";
        entries.push_back({"Documents/1/Pages/" + n + ".fpage",
                           "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"400\" Height=\"300\">" +
                               glyphs + "</FixedPage>"});
    }
    entries.push_back({"Documents/1/FixedDocument.fdoc",
                       "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">" + refs + "</FixedDocument>"});
    return zipOf(entries);
}

}  // namespace

TEST(FindXps, AnXpsDocumentIsSearchedPageByPage) {
    Stick s;
    e2e::writeFile(s.doc("paper.xps"), xpsWithText({{"The first page."},
                                                    {"Nothing here."},
                                                    {"Here Herr Müller", "went home."},
                                                    {"And MULLER once more."}}));
    s.start(openFirst() + "SNAP before\n" + find("muller") + frames(30) + "SNAP hit1\n" + press("rtrigger") +
            frames(5) + "SNAP hit2\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(amberBox(s.image("before")).empty());
    expectBoxOverOneWord(s.image("hit1"), "Müller", 30, 110);
    expectBoxOverOneWord(s.image("hit2"), "MULLER", 50, 130);
}

namespace {

// The PDF again, encrypted with AES-256 under a user and an owner password.
std::string encryptedPdf(const std::string& pdf, const char* user, const char* owner) {
    std::string out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_buffer* in = nullptr;
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    fz_buffer* written = nullptr;
    fz_output* output = nullptr;
    fz_var(in);
    fz_var(stream);
    fz_var(doc);
    fz_var(written);
    fz_var(output);
    fz_try(ctx) {
        in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
        stream = fz_open_buffer(ctx, in);
        doc = pdf_open_document_with_stream(ctx, stream);
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_AES_256;
        options.permissions = -1;
        snprintf(options.upwd_utf8, sizeof options.upwd_utf8, "%s", user);
        snprintf(options.opwd_utf8, sizeof options.opwd_utf8, "%s", owner);
        written = fz_new_buffer(ctx, 4096);
        output = fz_new_output_with_buffer(ctx, written);
        pdf_write_document(ctx, doc, output, &options);
        fz_close_output(ctx, output);
        unsigned char* data = nullptr;
        size_t size = fz_buffer_storage(ctx, written, &data);
        out.assign(reinterpret_cast<char*>(data), size);
    }
    fz_always(ctx) {
        fz_drop_output(ctx, output);
        fz_drop_buffer(ctx, written);
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, in);
    }
    fz_catch(ctx) {
        out.clear();
    }
    fz_drop_context(ctx);
    return out;
}

// The keyboard's dialog over the error screen: its grey title bar across the top.
bool keyboardShown(const e2e::Image& img) {
    return img.ok() && img.at(215, 27) == 0xaaaaaau && img.at(215, 40) == 0xaaaaaau;
}

// The error screen's red band across the middle.
bool errorScreen(const e2e::Image& img) {
    uint32_t band = img.ok() ? img.at(20, 140) : 0;
    return ((band >> 16) & 0xff) > 0xc0 && (band & 0xff) < 0x80;
}

}  // namespace

TEST(PdfPassword, TheKeyboardAsksForItAgainAfterAWrongOneAndBackLeavesTheErrorScreen) {
    const std::string pdf = encryptedPdf(mullerPdf(), "Sesame-1", "Owner-9");
    ASSERT_FALSE(pdf.empty());
    // Right the first time: the document opens on its first page.
    Stick right;
    e2e::writeFile(right.doc("locked.pdf"), pdf);
    right.start(openFirst() + "SNAP asked\n" + "type Sesame-1\n" + press("start") + frames(5) + "SNAP opened\n");
    ASSERT_EQ(right.run.status, 0) << right.run.err;
    EXPECT_TRUE(keyboardShown(right.image("asked")));
    EXPECT_EQ(tintOf(right.image("opened")), 1) << "the first page, open";
    // Wrong, then right: asked again, then open.
    Stick wrong;
    e2e::writeFile(wrong.doc("locked.pdf"), pdf);
    wrong.start(openFirst() + "type Sesame-2\n" + press("start") + frames(5) + "SNAP again\n" + "type Sesame-1\n" +
                press("start") + frames(5) + "SNAP opened\n");
    ASSERT_EQ(wrong.run.status, 0) << wrong.run.err;
    EXPECT_TRUE(keyboardShown(wrong.image("again"))) << "a wrong password asks again";
    EXPECT_EQ(tintOf(wrong.image("opened")), 1);
    // The owner's password opens it too.
    Stick owner;
    e2e::writeFile(owner.doc("locked.pdf"), pdf);
    owner.start(openFirst() + "type Owner-9\n" + press("start") + frames(5) + "SNAP opened\n");
    ASSERT_EQ(owner.run.status, 0) << owner.run.err;
    EXPECT_EQ(tintOf(owner.image("opened")), 1);
    // Back gives up: the error screen, as before.
    Stick cancel;
    e2e::writeFile(cancel.doc("locked.pdf"), pdf);
    cancel.start(openFirst() + "type Sesa\n" + press("cross") + frames(3) + "SNAP gaveup\n");
    ASSERT_EQ(cancel.run.status, 0) << cancel.run.err;
    EXPECT_FALSE(keyboardShown(cancel.image("gaveup")));
    EXPECT_TRUE(errorScreen(cancel.image("gaveup")));
    EXPECT_NE(e2e::readFile(cancel.file("log.txt")).find("Error screen: Error: the PDF needs a password"),
              std::string::npos);
    // Nothing of any password typed in the files the program keeps.
    for (Stick* s : {&right, &wrong, &owner, &cancel}) {
        for (const char* name : {"log.txt", "bookmark.xml", "user.xml"}) {
            std::string kept = e2e::readFile(s->file(name));
            for (const char* secret : {"Sesame", "esame-", "Owner-9", "Sesa"})
                EXPECT_EQ(kept.find(secret), std::string::npos) << name << " holds " << secret;
        }
        EXPECT_EQ(s->run.out.find("Sesame"), std::string::npos);
        EXPECT_EQ(s->run.err.find("Sesame"), std::string::npos);
    }
    EXPECT_NE(e2e::readFile(right.file("bookmark.xml")).find("locked.pdf"), std::string::npos)
        << "the file's last view is kept, without its password";
}
