// Text books through the real program: a text longer than the 4 MiB read ends with the
// paragraph that says so, a text the heap cannot hold whole and an encoding without a converter
// end on the error screen with their reason, and an encoding a reader forces stays with the
// document when it is opened again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "prosesamples.h"
#include "transcode.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";

struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    explicit Stick(const std::string& options = "") {
        mkdir((ms0.path() + "/PSP").c_str(), 0755);
        mkdir((ms0.path() + "/PSP/GAME").c_str(), 0755);
        mkdir((ms0.path() + kHome).c_str(), 0755);
        mkdir((ms0.path() + "/docs").c_str(), 0755);
        e2e::writeFile(ms0.path() + kHome + "/user.xml",
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" />" + options +
                           "</options></user>\n");
    }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    std::string log() const { return e2e::readFile(ms0.path() + kHome + "/log.txt"); }
    std::string bookmarks() const { return e2e::readFile(ms0.path() + kHome + "/bookmark.xml"); }
    // Opens the first document of the folder, then runs `then`.
    void open(const std::string& then, const std::vector<std::string>& env = {}) {
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "2\n" + then, env);
    }
};

// Left of the key hints in the bottom right corner.
const int kTextColumns = 390;

bool inkedRow(const e2e::Image& img, int y) {
    for (int x = 0; x < kTextColumns; x++)
        if (img.at(x, y) != 0) return true;
    return false;
}

// The rows of the last line of text on the screen, above the progress bar.
std::vector<std::vector<uint32_t>> lastLine(const e2e::Image& img) {
    std::vector<std::vector<uint32_t>> rows;
    if (!img.ok()) return rows;
    int y = 268;
    while (y > 0 && !inkedRow(img, y)) y--;
    for (; y > 0 && inkedRow(img, y); y--) {
        std::vector<uint32_t> row;
        for (int x = 0; x < kTextColumns; x++) row.push_back(img.at(x, y));
        rows.push_back(row);
    }
    return rows;
}

// Rows of the screen above the progress bar alike in both pictures.
bool sameText(const e2e::Image& a, const e2e::Image& b) {
    if (!a.ok() || !b.ok()) return false;
    for (int y = 0; y < 269; y++)
        for (int x = 0; x < 480; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// The red band of the error screen.
bool errorScreen(const e2e::Image& img) {
    uint32_t band = img.at(20, 140);
    return ((band >> 16) & 0xff) > 0xc0 && (band & 0xff) < 0x80 && ((band >> 8) & 0xff) < 0x80;
}

// The toolbar's Last page (the pages menu, its second item), the toolbar closed again.
std::string lastPage() {
    return press("select") + press("right") + press("up") + press("circle") + press("select") + "2\n";
}

// Paragraphs of catalogue prose, each a long line between blank lines.
std::string paragraphs(int count) {
    std::string text, s = prose::kFrench;
    for (int i = 0; i < count; i++) {
        size_t at = 0;
        for (int k = 0; k <= i % 5; k++) at = s.find('\n', at) + 1;
        text += "Paragraph " + std::to_string(i) + ". " + s.substr(0, s.find('\n')) + " " +
                s.substr(at % s.size(), s.find('\n', at % s.size()) - at % s.size()) + "\n\n";
    }
    return text;
}

}  // namespace

TEST(TextBooks, TheLastScreenOfATextLongerThanFourMebibytesSaysTheRestIsNotShown) {
    // 5.2 MiB of paragraphs: the last line of the last screen is the notice, drawn as a file
    // holding only the notice draws it.
    std::string book = paragraphs(30000);
    book.resize(5452595, ' ');
    Stick big;
    e2e::writeFile(big.doc("book.txt"), book);
    big.open(lastPage() + "snap " + big.snap("last") + "\n");
    ASSERT_EQ(big.run.status, 0) << big.run.err;
    Stick small;
    e2e::writeFile(small.doc("notice.txt"), "The rest of this file (5.2 MiB in all) is not shown.\n");
    small.open("snap " + small.snap("notice") + "\n");
    ASSERT_EQ(small.run.status, 0) << small.run.err;
    std::vector<std::vector<uint32_t>> notice = lastLine(e2e::readPng(small.snap("notice")));
    ASSERT_GT(notice.size(), 5u);
    EXPECT_EQ(lastLine(e2e::readPng(big.snap("last"))), notice);
    // A text of exactly 4 MiB is all there: no notice.
    Stick whole;
    book.resize(0x400000);
    e2e::writeFile(whole.doc("book.txt"), book);
    whole.open(lastPage() + "snap " + whole.snap("last") + "\n");
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    EXPECT_NE(lastLine(e2e::readPng(whole.snap("last"))), notice);
}

TEST(TextBooks, ATextTheHeapCannotHoldWholeEndsOnTheErrorScreenSayingSo) {
    std::string book = paragraphs(30000);
    book.resize(0x400000);
    for (const char* limit : {"6291456", "8388608"}) {
        Stick s;
        e2e::writeFile(s.doc("book.txt"), book);
        s.open("snap " + s.snap("opened") + "\n", {std::string("PAGREL_HEAP_LIMIT=") + limit});
        ASSERT_EQ(s.run.status, 0) << limit << ": " << s.run.err;
        EXPECT_TRUE(errorScreen(e2e::readPng(s.snap("opened")))) << limit;
        EXPECT_NE(s.log().find("Error: not enough memory"), std::string::npos) << limit << "\n" << s.log();
        EXPECT_EQ(s.bookmarks().find("book.txt"), std::string::npos) << "no last view of a text not shown";
    }
    // With the handheld's 24 MiB it opens.
    Stick s;
    e2e::writeFile(s.doc("book.txt"), book);
    s.open("snap " + s.snap("opened") + "\n", {"PAGREL_HEAP_LIMIT=25165824"});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_FALSE(errorScreen(e2e::readPng(s.snap("opened"))));
}

TEST(TextBooks, AnEncodingWithoutAConverterIsAnErrorThatNamesIt) {
    Stick s("<set option=\"txtTextCodepage\" value=\"NO-SUCH-CODEPAGE\" />");
    e2e::writeFile(s.doc("russian.txt"), transcode(prose::kRussian, "CP1251"));
    s.open("snap " + s.snap("opened") + "\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_TRUE(errorScreen(e2e::readPng(s.snap("opened"))));
    EXPECT_NE(s.log().find("Error: no converter for the text encoding NO-SUCH-CODEPAGE"), std::string::npos) << s.log();
}

TEST(TextBooks, AForcedEncodingStaysWithTheDocument) {
    std::string greek;
    for (int i = 0; i < 10; i++) greek += prose::kGreek;
    // Autosave stores the last view as it changes: the exit request ends the program at once.
    Stick s("<set option=\"bAutoSave\" value=\"1\" />");
    e2e::writeFile(s.doc("greek.txt"), transcode(greek, "ISO-8859-7"));
    // The zoom menu's third item, Text encoding; CP1251, the fourth in its list.
    const std::string force = press("select") + press("right", 2) + press("up", 2) + press("circle") + "2\n" +
                              "snap " + s.snap("list") + "\n" + press("down", 3) + press("circle") + "2\n";
    s.open("snap " + s.snap("detected") + "\n" + force + "snap " + s.snap("forced") + "\n");
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image detected = e2e::readPng(s.snap("detected")), forced = e2e::readPng(s.snap("forced"));
    EXPECT_FALSE(sameText(detected, forced)) << "read in another encoding";
    EXPECT_NE(s.bookmarks().find("textEncoding"), std::string::npos) << s.bookmarks();
    // Opened again, the document is read in the encoding forced on it.
    Stick& again = s;
    again.open("snap " + again.snap("again") + "\n");
    ASSERT_EQ(again.run.status, 0) << again.run.err;
    EXPECT_TRUE(sameText(e2e::readPng(again.snap("again")), forced));
}
