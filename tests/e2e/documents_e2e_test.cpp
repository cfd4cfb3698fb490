// Opening documents from the file chooser, as a user does: the real program run headless.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "mudocfixtures.h"
#include "pdfwriter.h"

namespace {

using e2e::press;

// Builds small documents on a temporary memory stick, runs the real program there with a script of
// frames and button presses, and judges the result from PNG snapshots, user.xml, bookmark.xml and
// log.txt. A Stick keeps one folder for the whole test, so a second start() meets the settings and
// bookmarks the first one left, which is how reopening is tested. The script helpers count their
// moves from the row or tab where the program puts the cursor, so reordering a menu breaks them.
// The pixel helpers compare colours exactly; any tolerance lies in the counts the tests accept.
const std::string kHome = "/PSP/GAME/PAGREL";

// A memory stick whose chooser opens in ms0:/docs, holding the given files.
struct Stick {
    // The root that the program sees as ms0:/; documents, settings and snapshots all live under
    // it.
    e2e::TempFolder ms0;
    // Holds the last run's result, since start() overwrites it: check the status before starting
    // again.
    e2e::Run run;
    Stick() {
        // mkdir() makes one level and no parents, so the order runs from the root down.
        mkdir((ms0.path() + "/PSP").c_str(), 0755);
        mkdir((ms0.path() + "/PSP/GAME").c_str(), 0755);
        mkdir((ms0.path() + kHome).c_str(), 0755);
        mkdir((ms0.path() + "/docs").c_str(), 0755);
        // Without this file the chooser would open in the program's own folder and openFirst()
        // would miss the documents in /docs. It sets one option, so all others are read as absent
        // from an existing user.xml.
        e2e::writeFile(file("user.xml"),
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    void start(std::string script) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            // "SNAP text" becomes "snap" and the full path of text.png in the stick's root. A line
            // shorter than five characters, such as "2", simply compares unequal and passes
            // through unchanged.
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            // getline() drops the line end, so it is put back here; a last line without one gains
            // it.
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded);
    }
};

// From the boot screen, "Open file" and the first entry of ms0:/docs.
std::string openFirst() {
    // The first circle opens the chooser, the second confirms the row it starts on. The document
    // under test must therefore be the first entry of the folder shown.
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle");
}

// Counts pixels of exactly this colour, so antialiased edges do not count. The right and bottom
// bounds are excluded: 0, 0, 480, 260 covers rows 0 to 259.
int lit(const e2e::Image& img, int x0, int y0, int x1, int y1, uint32_t color) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += img.at(x, y) == color;
    }
    return n;
}

// PDF coordinates start at the bottom left, so the square from 742 to 842 touches the page's top
// edge. In rows counted from the top it covers 0 to 99, which is why (50, 50) is red at 100 %.
std::string minimalPdf() {
    // One A4-sized page (595x842) with a red square at the top left.
    std::string content = "1 0 0 rg 0 742 100 100 re f";
    // The place in the list gives the object number, counted from 1: the catalog is 1 and the
    // contents are 4. The references inside the strings depend on it, so inserting an object means
    // renumbering them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    return pdfFromObjects(objects, "/Root 1 0 R");
}

}  // namespace

TEST(Documents, APlainTextFileOpensAsTextWithItsProgressBar) {
    Stick s;
    std::string text;
    // 200 repeats fill well over a screen, so there is plenty of white to count.
    for (int i = 0; i < 200; ++i) text += "All work and no play makes a reader a dull reader. ";
    e2e::writeFile(s.doc("story.txt"), text);
    s.start(openFirst() + "SNAP text\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image img = e2e::readPng(s.snap("text"));
    ASSERT_TRUE(img.ok());
    // Rows from 260 down are left out, so the progress bar checked next cannot add to the count.
    EXPECT_GT(lit(img, 0, 0, 480, 260, 0xffffff), 1000) << "white text on the black page";
    EXPECT_EQ(img.at(240, 270), 0x505050u) << "the progress bar's track (80 of 255 over black)";
    std::string log = e2e::readFile(s.file("log.txt"));
    EXPECT_NE(log.find("paragraphs"), std::string::npos) << log;
}

TEST(Documents, APdfOpensOnItsFirstPageOverTheBackgroundColour) {
    Stick s;
    e2e::writeFile(s.doc("page.pdf"), minimalPdf());
    s.start(openFirst() + "SNAP pdf\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image img = e2e::readPng(s.snap("pdf"));
    ASSERT_TRUE(img.ok());
    // At zoom 1.0 the page is 595 wide: it fills the width; its top left holds the red square.
    EXPECT_EQ(img.at(50, 50), 0xff0000u);
    // Right of the 100-point square and still on the 595-point page, so it shows bare paper.
    EXPECT_EQ(img.at(300, 150), 0xffffffu);
}

TEST(Documents, AFileThatCannotBeOpenedShowsTheErrorScreenAndStartBringsTheMenu) {
    Stick s;
    e2e::writeFile(s.doc("broken.pdf"), "%PDF-1.4\nthis is not a PDF at all\n");
    s.start(openFirst() + "SNAP error\n" + press("start") + "SNAP menu\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image err = e2e::readPng(s.snap("error"));
    // Colours read as 0xRRGGBB: the shift by 16 takes the red channel and the plain mask the blue
    // one. Strong red with weak blue is enough, so the band's exact shade may change.
    uint32_t band = err.at(20, 140);
    EXPECT_GT((band >> 16) & 0xff, 0xc0u) << std::hex << band << ": the red band";
    EXPECT_LT(band & 0xff, 0x80u) << std::hex << band;
    e2e::Image menu = e2e::readPng(s.snap("menu"));
    EXPECT_EQ(menu.at(300, 35), 0xaaaaaau) << "the main menu over the error screen";
}

TEST(Documents, TheLastViewIsStoredOnExitAndRestoredOnTheNextOpen) {
    Stick s;
    std::string text;
    // Numbered words make the screens differ from each other. With one repeated sentence,
    // reopening at the wrong place could still match the snapshot.
    for (int i = 0; i < 3000; ++i) text += "word" + std::to_string(i) + " ";
    e2e::writeFile(s.doc("long.txt"), text);
    // Down pages the text; then Start, Exit from the main menu.
    s.start(openFirst() + press("down", 3) + "SNAP paged\n" + press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    // The script left through Exit, so the view has been stored by the time the file is read.
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<lastview"), std::string::npos) << marks;
    EXPECT_NE(marks.find("topLineFirstRun"), std::string::npos) << marks;
    EXPECT_EQ(marks.find("value=\"0\" />\n            <viewdata key=\"zoom\""), std::string::npos) << marks;

    // The same stick under another name, not a copy: the second run has to find the bookmark.xml
    // written by the first.
    Stick& again = s;
    again.start(openFirst() + "SNAP reopened\n");
    e2e::Image paged = e2e::readPng(s.snap("paged"));
    e2e::Image reopened = e2e::readPng(s.snap("reopened"));
    int same = 0;
    for (int y = 0; y < 260; ++y) {
        for (int x = 0; x < 480; ++x) same += paged.at(x, y) == reopened.at(x, y);
    }
    // At least 99 % must match: more than 123552 of the 124800 pixels compared.
    EXPECT_GT(same, 480 * 260 * 99 / 100) << "the same page as when it was left";
}

TEST(Documents, APdfIsReopenedAboutASecondAfterAResumeAndKeepsItsView) {
    Stick s;
    // The single red square gives no text to compare, so this test relies on the menu's title bar
    // and the stored zoom.
    e2e::writeFile(s.doc("page.pdf"), minimalPdf());
    // Zoom in once, suspend; Start during the next second reaches no layer; afterwards it does.
    s.start(openFirst() + press("rtrigger") + "suspend\n" + press("start") + "SNAP during\n" + "70\n" +
            press("start") + "SNAP after\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image during = e2e::readPng(s.snap("during"));
    e2e::Image after = e2e::readPng(s.snap("after"));
    EXPECT_NE(during.at(300, 35), 0xaaaaaau) << "no main menu while the document is being reopened";
    EXPECT_EQ(after.at(300, 35), 0xaaaaaau) << "the main menu over the reopened document";
    // The script does not use Exit, so the stored zoom does not depend on leaving through the
    // menu.
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<viewdata key=\"zoom\" value=\"5\" />"), std::string::npos)
        << "the zoom was stored when the view closed for the reload:\n" << marks;
}

namespace {

// Length counts the data alone, without the line end before "endstream". Empty data gives a valid
// stream of length 0, as used for the blank pages.
std::string streamOf(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Four pages 600x800, page 2 with a red band on its rows 290..300 and page 3 with a narrow blue
// block; an outline of three levels whose second entry leads to the band.
std::string bookWithOutline() {
    // Three fixed objects come first, then page and contents in pairs: pages are 4, 6, 8, 10,
    // their contents 5, 7, 9, 11, and the outline entries 12 to 16. Kids, First, Next and Dest all
    // rely on these numbers.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R] /Count 4 >>",
        "<< /Type /Outlines /First 12 0 R /Last 15 0 R >>",
    };
    // The band spans 500 to 510 from the bottom of an 800-point page, so rows 290 to 300 from the
    // top. The blue block is 240 wide, half the screen, and covers rows 100 to 500.
    const char* contents[] = {"", "1 0 0 rg 0 500 600 10 re f", "0 0 1 rg 180 300 240 400 re f", ""};
    for (const char* c : contents) {
        // The size is read before the page is added: with 3 objects present the page becomes
        // number 4 and its contents 3 + 2 = 5.
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back(streamOf(c));
    }
    objects.push_back("<< /Title (Part one) /Dest [4 0 R /Fit] /First 13 0 R /Next 15 0 R >>");
    // As the first child of "Part one" this is the second row of the opened list. Its target
    // height of 510 lies 800 - 510 = 290 rows below the page's top.
    objects.push_back("<< /Title (The band) /Dest [6 0 R /XYZ 0 510 null] /First 14 0 R /Next 16 0 R >>");
    objects.push_back("<< /Title (Deep) /Dest [8 0 R /Fit] >>");
    objects.push_back("<< /Title (Part two) /Dest [10 0 R /Fit] >>");
    // Next of "The band" leads here, so this entry is a child of "Part one" beside it. Its action
    // is a web address and names no page.
    objects.push_back("<< /Title (Web) /A << /S /URI /URI (http://example.com/) >> >>");
    return pdfFromObjects(objects, "/Root 1 0 R");
}

std::string exitFromTheMenu() {
    // Expects the document itself to have the focus: an open toolbar has to be closed with select
    // first.
    return press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
}

// The pixels of a snapshot's rectangle that differ between two snapshots.
int differing(const e2e::Image& a, const e2e::Image& b, int x0, int y0, int x1, int y1) {
    // One level of difference in one channel already counts, so callers allow for a share of the
    // pixels or ask for a minimum.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

}  // namespace

TEST(Documents, ContentsGoesToAnEntrysPlaceAndTheLastViewKeepsIt) {
    Stick s;
    e2e::writeFile(s.doc("book.pdf"), bookWithOutline());
    // The toolbar's pages menu, its sixth item "Contents", the second entry.
    s.start(openFirst() + press("select") + press("right") + press("up", 5) + "SNAP menu\n" + press("circle") +
            "1\nSNAP contents\n" + press("down") + press("circle") + "2\nSNAP page\n" + press("select") +
            "SNAP label\n" + press("select") + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image contents = e2e::readPng(s.snap("contents"));
    EXPECT_EQ(contents.at(300, 30), 0xaaaaaau) << "the list's title bar";
    e2e::Image page = e2e::readPng(s.snap("page"));
    // At 100 % the band is 10 rows high. With row 290 at the top of the screen it fills rows 0 to
    // 9, so row 2 is red and row 14 is paper again.
    EXPECT_EQ(page.at(240, 2), 0xff0000u) << "the band at the top of the screen";
    EXPECT_EQ(page.at(240, 14), 0xffffffu);
    // The page label reads another page than on the first one.
    e2e::Image menu = e2e::readPng(s.snap("menu"));
    e2e::Image label = e2e::readPng(s.snap("label"));
    EXPECT_GT(differing(menu, label, 350, 203, 452, 220), 5);
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    // Pages are stored counted from 1, so 2 is the page with the band; panY is the 290 worked out
    // from the entry's target.
    EXPECT_NE(marks.find("<viewdata key=\"page\" value=\"2\" />"), std::string::npos) << marks;
    EXPECT_NE(marks.find("<viewdata key=\"panY\" value=\"290\" />"), std::string::npos) << marks;
}

TEST(Documents, FitTextWidthIsKeptInTheLastView) {
    Stick s;
    e2e::writeFile(s.doc("book.pdf"), bookWithOutline());
    // Page 3, then the zoom menu's fifth item, "Fit text width".
    s.start(openFirst() + press("triangle", 2) + "2\n" + press("select") + press("right", 2) + press("up", 4) +
            press("circle") + press("select") + "2\nSNAP fitted\n" + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<viewdata key=\"fitTextWidth\" value=\"1\" />"), std::string::npos) << marks;
    e2e::Image fitted = e2e::readPng(s.snap("fitted"));
    // Fitting the 240-point block to 480 pixels doubles the zoom. Columns 1 and 478 would be white
    // paper if the page width had been fitted instead.
    EXPECT_EQ(fitted.at(1, 100), 0x0000ffu) << "the blue block fills the width";
    EXPECT_EQ(fitted.at(478, 100), 0x0000ffu);

    s.start(openFirst() + "2\nSNAP reopened\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image reopened = e2e::readPng(s.snap("reopened"));
    // Fewer than 1104 pixels may differ, 1 % of the area above row 230.
    EXPECT_LT(differing(fitted, reopened, 0, 0, 480, 230), 480 * 230 / 100);
}

namespace {

// A letter page with a black text column of inch margins.
std::string letterWithAColumn() {
    // The column spans 72 to 540 across, with 72 points of margin on either side (612 - 468 =
    // 144). At 100 % column 10 is therefore margin and column 100 is ink, which the tests below
    // sample.
    return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                           streamOf("0 0 0 rg 72 72 468 648 re f")},
                          "/Root 1 0 R");
}

}  // namespace

// A first start has no user.xml: the chooser shows the program's folder, and a PDF opens with
// its text column across the screen. A user.xml from before the option keeps 100 %.
TEST(Documents, ANewUserReadsTheTextColumnAcrossTheScreenAnOlderUserAt100Percent) {
    Stick fresh;
    // The constructor has just written a user.xml, so it must go for this to count as a first
    // start.
    remove(fresh.file("user.xml").c_str());
    // Goes into the program's folder, not /docs, because that is where the chooser opens without
    // settings. It has to be the first entry there.
    e2e::writeFile(fresh.file("a-letter.pdf"), letterWithAColumn());
    fresh.start(openFirst() + "2\nSNAP first\n");
    ASSERT_EQ(fresh.run.status, 0) << fresh.run.err;
    e2e::Image first = e2e::readPng(fresh.snap("first"));
    EXPECT_EQ(first.at(1, 100), 0x000000u) << "the column from the screen's left edge";
    EXPECT_EQ(first.at(478, 100), 0x000000u) << "to its right edge";
    EXPECT_NE(e2e::readFile(fresh.file("user.xml")).find("<set option=\"pdfOpeningZoom\" value=\"0\" />"),
              std::string::npos);

    // The constructor's user.xml lacks pdfOpeningZoom, which makes this stick the older user
    // without further setup.
    Stick older;
    e2e::writeFile(older.doc("letter.pdf"), letterWithAColumn());
    older.start(openFirst() + "2\nSNAP first\n");
    ASSERT_EQ(older.run.status, 0) << older.run.err;
    first = e2e::readPng(older.snap("first"));
    EXPECT_EQ(first.at(1, 100), 0xffffffu) << "the page's margin at 100 %";
    EXPECT_EQ(first.at(100, 100), 0x000000u);
}

// "PDF - Invert colors" chosen in the menu over a document shows as soon as the menu closes.
TEST(Documents, InvertedColoursShowWhenTheMenuCloses) {
    Stick s;
    e2e::writeFile(s.doc("letter.pdf"), letterWithAColumn());
    // Start, "Options" (opened on its second row), its tenth row, then Start closes the menu.
    s.start(openFirst() + "2\nSNAP plain\n" + press("start") + e2e::toMenuRow(e2e::kOptionsRow) + press("circle") +
            press("down", 8) + press("circle") + press("start") + "2\nSNAP inverted\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image plain = e2e::readPng(s.snap("plain")), inverted = e2e::readPng(s.snap("inverted"));
    EXPECT_EQ(plain.at(100, 100), 0x000000u);
    EXPECT_EQ(plain.at(10, 100), 0xffffffu);
    EXPECT_EQ(inverted.at(100, 100), 0xffffffu);
    EXPECT_EQ(inverted.at(10, 100), 0x000000u);
    EXPECT_NE(e2e::readFile(s.file("user.xml")).find("<set option=\"pdfInvertColors\" value=\"1\" />"),
              std::string::npos);
}

// Go to page on a labelled PDF: a number past the last page is refused with a word under the
// digits and the picker stays; a number in range goes there, and its label shows beside it.
TEST(Documents, GoToPageRefusesANumberPastTheLastPageAndNamesPagesByTheirLabels) {
    Stick s;
    // Labels change at page indexes counted from 0: pages 1 to 3 are i, ii, iii and page 4, index
    // 3, starts at 1960. The empty second object is filled in once the page numbers are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 3 << /S /D "
                                        "/St 1960 >>] >> >>",
                                        ""};
    std::string kids;
    for (int p = 0; p < 12; ++p) {
        // Taken before the page is added: with 2 objects present the first page is number 3, and
        // the twelfth is 14. After the push_back the references would all be one too high.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 12 >>";
    e2e::writeFile(s.doc("labelled.pdf"), pdfFromObjects(objects, "/Root 1 0 R"));
    // The pages menu's fifth item; "01" shown, the first digit up nine times: 91.
    s.start(openFirst() + press("select") + press("right") + press("up", 4) + press("circle") + "2\nSNAP asked\n" +
            press("left") + press("up", 9) + "2\nSNAP ninetyone\n" + press("circle") + "2\nSNAP refused\n" +
            press("down", 9) + press("right") + press("up", 3) + "2\nSNAP four\n" + press("circle") + "2\n" +
            press("select") + "2\nSNAP label\n" + press("select") + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image asked = e2e::readPng(s.snap("asked")), ninetyone = e2e::readPng(s.snap("ninetyone")),
               refused = e2e::readPng(s.snap("refused")), four = e2e::readPng(s.snap("four")),
               label = e2e::readPng(s.snap("label"));
    // The page's label under the digits (i on page 1, 1960 on page 4), none for 91, the refusal
    // after confirming it; the picker stays open until a number in range is confirmed.
    EXPECT_GT(differing(asked, ninetyone, 100, 160, 380, 184), 20) << "the label goes with the number";
    EXPECT_GT(differing(ninetyone, refused, 100, 160, 380, 184), 20) << "the refusal under the digits";
    EXPECT_LT(refused.at(240, 112) & 0xff, 0x40u) << "the picker stays open";
    EXPECT_GT(differing(refused, four, 100, 160, 380, 184), 20);
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<viewdata key=\"page\" value=\"4\" />"), std::string::npos) << marks;
    EXPECT_TRUE(label.ok());
}

TEST(Documents, AFileThatNeedsAPasswordSaysSo) {
    Stick s;
    // 64 hex digits make the 32 bytes that /O and /U hold here. They are filler not derived from a
    // password, so opening without one fails and the program asks.
    std::string key(64, 'A');
    e2e::writeFile(s.doc("a-locked.pdf"),
                   pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
                                   "<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + key + "> /U <" + key +
                                       "> >>"},
                                  "/Root 1 0 R /Encrypt 4 0 R /ID [<0102> <0102>]"));
    // The second row of the chooser, reached with one down: the names a- and b- put the files in
    // the order the script expects.
    e2e::writeFile(s.doc("b-broken.pdf"), "%PDF-1.4\nthis is not a PDF at all\n");
    // The first file, its password not given (back on the keyboard that asks for it), then
    // "Open file" again from the error screen and the second one.
    s.start(openFirst() + press("cross") + "SNAP locked\n" + press("start") + e2e::toMenuRow(e2e::kOpenFileRow) +
            press("circle") + press("down") + press("circle") + "SNAP broken\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image locked = e2e::readPng(s.snap("locked"));
    e2e::Image broken = e2e::readPng(s.snap("broken"));
    EXPECT_EQ(locked.at(20, 140), broken.at(20, 140)) << "the same red band";
    EXPECT_GT((locked.at(20, 140) >> 16) & 0xff, 0xc0u);
    // Rows 126 to 151 hold the message, so two different causes must show there, while the rows
    // above 120 have to match exactly.
    EXPECT_GT(differing(locked, broken, 0, 126, 480, 152), 50) << "another message on it";
    EXPECT_EQ(differing(locked, broken, 0, 0, 480, 120), 0) << "the logo's layout stays";
}

namespace {

// A real manual that Debian ships as PDF (shared-mime-info, installed by install-deps.sh).
const char kManual[] = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

// From an open PDF: the toolbar's zoom menu, its sixth item ("Reflow text"), the toolbar closed.
std::string switchToReflow() {
    // Counts two tabs to the right from the first one. The toolbar reopens at the tab used last,
    // so a second call in the same run would land elsewhere.
    return press("select") + press("right", 2) + press("up", 5) + press("circle") + press("select") + "2\n";
}

// Reads the blue channel alone as brightness, which works for white on black, and leaves out the
// rows from 260 down.
int litPixels(const e2e::Image& img) {
    int n = 0;
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 480; ++x) n += (img.at(x, y) & 0xff) > 0x80;
    return n;
}

}  // namespace

TEST(Documents, AManualReadInReflowIsReopenedAtTheSamePlaceInReflow) {
    Stick s;
    // A missing manual fails the test here instead of skipping it.
    ASSERT_EQ(0, e2e::runShell(std::string("cp ") + kManual + " " + s.doc("manual.pdf")).status) << kManual;
    s.start(openFirst() + switchToReflow() + "SNAP first\n" + press("down", 16) + "2\nSNAP left\n" + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<viewdata key=\"reflow\" value=\"1\" />"), std::string::npos) << marks;
    size_t at = marks.find("<viewdata key=\"page\" value=\"");
    ASSERT_NE(at, std::string::npos) << marks;
    // 28 is the length of the text searched for, so atoi() starts at the first digit and stops at
    // the closing quote. Changing the searched text means changing this number.
    int page = atoi(marks.c_str() + at + 28);
    EXPECT_GE(page, 4) << "sixteen screens down went through three pages at least";
    e2e::Image first = e2e::readPng(s.snap("first"));
    EXPECT_GT(litPixels(first), 3000) << "white text on the black page";

    s.start(openFirst() + "2\nSNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image left = e2e::readPng(s.snap("left"));
    e2e::Image back = e2e::readPng(s.snap("back"));
    EXPECT_LT(differing(left, back, 0, 0, 480, 240), 480 * 240 / 100) << "the same page, place and mode";
    // Guards the check before it: a program that reopened at the first screen would be caught
    // here.
    EXPECT_GT(differing(first, back, 0, 0, 480, 240), 1000);
}

TEST(Documents, ReflowedTextTurnedAQuarterIsReopenedTurned) {
    Stick s;
    ASSERT_EQ(0, e2e::runShell(std::string("cp ") + kManual + " " + s.doc("manual.pdf")).status) << kManual;
    // The toolbar opens at the zoom menu used last; the rotation menu is three to its left.
    std::string turn = press("select") + press("left", 3) + press("circle") + press("select");
    s.start(openFirst() + switchToReflow() + turn + "2\n" + press("down", 2) + "2\nSNAP turned\n" + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    // The turn of the reflowed text is stored apart from the page's own rotation, which has to
    // stay 0.
    EXPECT_NE(marks.find("<viewdata key=\"reflowRotation\" value=\"1\" />"), std::string::npos) << marks;
    EXPECT_NE(marks.find("<viewdata key=\"rotation\" value=\"0\" />"), std::string::npos) << "the page's own";

    s.start(openFirst() + "2\nSNAP back\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image turned = e2e::readPng(s.snap("turned"));
    e2e::Image back = e2e::readPng(s.snap("back"));
    ASSERT_TRUE(turned.ok() && back.ok());
    EXPECT_GT(litPixels(turned), 3000);
    EXPECT_LT(differing(turned, back, 0, 0, 480, 240), 480 * 240 / 100) << "the same text, place and rotation";
}

TEST(Documents, ReflowUsesTheChosenTextFont) {
    Stick s;
    ASSERT_EQ(0, e2e::runShell(std::string("cp ") + kManual + " " + s.doc("manual.pdf")).status) << kManual;
    // Replaces the constructor's file as a whole, so lastFolder must be repeated or the chooser
    // would not open in /docs.
    e2e::writeFile(s.file("user.xml"),
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" />"
                   "<set option=\"txtFont\" value=\"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf\" />"
                   "<set option=\"txtSize\" value=\"14\" /></options></user>\n");
    s.start(openFirst() + switchToReflow() + "SNAP serif\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    Stick builtin;
    ASSERT_EQ(0, e2e::runShell(std::string("cp ") + kManual + " " + builtin.doc("manual.pdf")).status);
    builtin.start(openFirst() + switchToReflow() + "SNAP builtin\n");
    ASSERT_EQ(builtin.run.status, 0) << builtin.run.err;
    e2e::Image serif = e2e::readPng(s.snap("serif"));
    e2e::Image plain = e2e::readPng(builtin.snap("builtin"));
    EXPECT_GT(litPixels(serif), 3000);
    EXPECT_GT(differing(serif, plain, 0, 0, 480, 240), 3000) << "another face";
    // With the variable set, both screens are also copied out for viewing; the copies have no
    // effect on the result.
    if (const char* dir = getenv("PAGREL_SNAPSHOT_DIR")) {
        e2e::runShell("cp " + s.snap("serif") + " " + dir + "/reflow-dejavu-serif.png");
        e2e::runShell("cp " + builtin.snap("builtin") + " " + dir + "/reflow-builtin.png");
    }
}

TEST(Documents, AnEPUBIsPagedZoomedTurnedAndReopenedAtTheSameText) {
    Stick s;
    e2e::writeFile(s.doc("book.epub"),
                   epubOf({{"The First Chapter", numberedParagraphs(1, 40)}, {"The Second Chapter", numberedParagraphs(2, 40)}}));
    // Three pages on, the text a step larger, turned a quarter through the toolbar's rotation
    // menu (left of the first tab), then Exit from the main menu.
    std::string turn = press("select") + press("left") + press("circle") + press("select");
    // The waits of 5 frames give the page time to be laid out anew after the larger size and after
    // the turn, before the next snapshot.
    s.start(openFirst() + "SNAP first\n" + press("triangle", 3) + "SNAP paged\n" + press("rtrigger") + "5\n" +
            "SNAP larger\n" + turn + "5\nSNAP turned\n" + press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle"));
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_NE(marks.find("<viewdata key=\"chapterPlace\""), std::string::npos) << marks;
    EXPECT_NE(marks.find("<viewdata key=\"rotation\" value=\"1\" />"), std::string::npos) << marks;
    e2e::Image first = e2e::readPng(s.snap("first"));
    e2e::Image paged = e2e::readPng(s.snap("paged"));
    e2e::Image turned = e2e::readPng(s.snap("turned"));
    ASSERT_TRUE(first.ok() && paged.ok() && turned.ok());
    int differ = 0;
    for (int y = 0; y < 260; ++y) {
        for (int x = 0; x < 480; ++x) differ += first.at(x, y) != paged.at(x, y);
    }
    EXPECT_GT(differ, 2000) << "another page of text";
    // Dark text on a white page.
    EXPECT_EQ(first.at(470, 262), 0xffffffu);
    // Text may be drawn in pure black or in 0x111111, so both are counted and one pixel of either
    // is enough.
    EXPECT_GT(lit(first, 0, 0, 480, 272, 0x000000) + lit(first, 0, 0, 480, 272, 0x111111), 0);

    s.start(openFirst() + "5\nSNAP reopened\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image reopened = e2e::readPng(s.snap("reopened"));
    int same = 0;
    for (int y = 0; y < 272; ++y) {
        for (int x = 0; x < 480; ++x) same += turned.at(x, y) == reopened.at(x, y);
    }
    // More than 126643 of all 130560 pixels must match, the bottom rows included, so 3 % may
    // differ.
    EXPECT_GT(same, 480 * 272 * 97 / 100) << "the same text, size and rotation as when it was left";
}

TEST(Documents, AComicBookPagesThroughItsPictures) {
    Stick s;
    // One plain colour for each picture lets a single pixel tell which page is showing.
    e2e::writeFile(s.doc("comic.cbz"), cbzOf(3, {0xff0000, 0x00ff00, 0x0000ff}, 300, 450));
    s.start(openFirst() + "SNAP one\n" + press("triangle") + "5\nSNAP two\n" + press("triangle") + "5\nSNAP three\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    const uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        e2e::Image img = e2e::readPng(s.snap(names[i]));
        ASSERT_TRUE(img.ok());
        EXPECT_EQ(img.at(240, 200), colours[i]) << names[i];
        // The band has to be back at row 10 after each page turn, so a page that opened scrolled
        // down would fail.
        EXPECT_EQ(img.at(240, 10), 0x000000u) << names[i] << ": the page's top band at the top of the screen";
    }
}
