// E-books, comic books and pictures through the real program within the handheld's 24 MiB heap,
// on the 256 KiB main stack the program declares: a book heavy with styles through size changes
// and reopened, chapters nested deep enough to overflow any stack, large pictures.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "mudocfixtures.h"
#include "zipwriter.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";
const std::string kHeapLimit = "PAGREL_HEAP_LIMIT=25165824";  // 24 MiB

// A memory stick whose chooser opens in ms0:/docs.
struct Stick {
    e2e::TempFolder ms0;
    e2e::Run run;
    Stick() {
        for (const char* dir : {"/PSP", "/PSP/GAME", "/PSP/GAME/PAGREL", "/docs"}) mkdir((ms0.path() + dir).c_str(), 0755);
        e2e::writeFile(file("user.xml"),
                       "<user><options><set option=\"lastFolder\" value=\"ms0:/docs\" /></options></user>\n");
    }
    std::string file(const std::string& name) const { return ms0.path() + kHome + "/" + name; }
    std::string doc(const std::string& name) const { return ms0.path() + "/docs/" + name; }
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // Runs the script, its "SNAP name" lines written as snapshots of the stick's folder.
    void start(const std::string& script, int timeoutSeconds = 120) {
        std::string expanded;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 5, "SNAP ") == 0) line = "snap " + snap(line.substr(5));
            expanded += line + "\n";
        }
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(), expanded, {kHeapLimit}, timeoutSeconds);
    }
};

// From the boot screen, "Open file" and the first entry of ms0:/docs.
std::string openFirst() {
    return "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "3\n";
}

// Exit from the main menu, which stores the last view.
std::string exitFromTheMenu() {
    return press("start") + e2e::toMenuRow(e2e::kExitRow) + press("circle");
}

// The red band of the error screen and of a page's error.
bool errorBand(const e2e::Image& img) {
    uint32_t band = img.at(20, 140);
    return ((band >> 16) & 0xff) > 0xc0 && (band & 0xff) < 0x80 && ((band >> 8) & 0xff) < 0x80;
}

// Rows of the page above the status line with dark ink on them.
int inkedRows(const e2e::Image& img) {
    int rows = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < img.width; ++x) {
            uint32_t c = img.at(x, y);
            if (((c >> 16) & 0xff) < 0x60 && ((c >> 8) & 0xff) < 0x60 && (c & 0xff) < 0x60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

std::string storedTextSize(const std::string& marks) {
    const std::string key = "<viewdata key=\"textSize\" value=\"";
    size_t at = marks.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return marks.substr(at, marks.find('"', at) - at);
}

}  // namespace

TEST(EbookMemory, ABookHeavyWithStylesTakesFiveSizeChangesAndReopensAtTheSizeItShowed) {
    Stick s;
    e2e::writeFile(s.doc("styles.epub"), cssHeavyEpub(6, 400, 2000));
    // Three steps up and two down from 11 pixels: 12, 13, 14, 13, 12.
    std::string script = openFirst() + "SNAP opened\n";
    for (int i = 1; i <= 5; ++i) script += press(i <= 3 ? "rtrigger" : "ltrigger") + "3\nSNAP step" + std::to_string(i) + "\n";
    s.start(script + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    for (const char* shot : {"opened", "step1", "step2", "step3", "step4", "step5"}) {
        SCOPED_TRACE(shot);
        e2e::Image img = e2e::readPng(s.snap(shot));
        ASSERT_TRUE(img.ok());
        EXPECT_FALSE(errorBand(img));
        EXPECT_GT(inkedRows(img), 60) << "the page shows text";
    }
    std::string marks = e2e::readFile(s.file("bookmark.xml"));
    EXPECT_EQ(storedTextSize(marks), "12") << marks;

    s.start(openFirst() + "SNAP reopened\n" + exitFromTheMenu());
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    e2e::Image reopened = e2e::readPng(s.snap("reopened"));
    EXPECT_FALSE(errorBand(reopened));
    EXPECT_GT(inkedRows(reopened), 60);
    EXPECT_EQ(storedTextSize(e2e::readFile(s.file("bookmark.xml"))), "12");
}

TEST(EbookStack, ChaptersNestedTenThousandDeepShowTheirNoticeOnThe256KiBStack) {
    std::string deep, open;
    for (int i = 0; i < 10000; ++i) deep += "<div>";
    open = deep + "x";
    deep += "x";
    for (int i = 0; i < 10000; ++i) deep += "</div>";
    struct Case {
        const char* what;
        std::string chapter;
    } cases[] = {{"closed", deep}, {"left open", open}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stick s;
        e2e::writeFile(s.doc("deep.epub"),
                       epubOf({{"Before", numberedParagraphs(1, 3)}, {"Deep", c.chapter}, {"After", numberedParagraphs(3, 3)}}));
        std::string script = openFirst();
        for (int page = 1; page <= 4; ++page) script += "SNAP page" + std::to_string(page) + "\n" + press("triangle") + "2\n";
        s.start(script + exitFromTheMenu());
        ASSERT_EQ(s.run.status, 0) << "ended by a signal or an error:\n" << s.run.err;
        for (int page = 1; page <= 4; ++page) {
            e2e::Image img = e2e::readPng(s.snap("page" + std::to_string(page)));
            ASSERT_TRUE(img.ok());
            EXPECT_FALSE(errorBand(img)) << "page " << page;
            EXPECT_GT(inkedRows(img), 5) << "page " << page;
        }
    }
}

TEST(EbookMemory, PicturesOfTwelveAndFortyEightMillionPixelsAndAComicOfThemOpen) {
    std::string big = pngPicture(4000, 3000, 0x00ff00);
    std::string huge = pngPicture(8000, 6000, 0x0000ff);
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        uint32_t colours[2];  // of the first page and of the second, 0 for none
    } cases[] = {
        {"4000 x 3000", "big.png", big, {0x00ff00, 0}},
        {"8000 x 6000", "huge.png", huge, {0x0000ff, 0}},
        {"a comic book of both", "both.cbz", zipOf({{"1.png", big}, {"2.png", huge}}), {0x00ff00, 0x0000ff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stick s;
        e2e::writeFile(s.doc(c.name), c.bytes);
        // Opened as tall as the screen; zoomed to the top of the table and panned; the next page.
        std::string script = openFirst() + "SNAP opened\n" + press("rtrigger", 26) + "40 right\n40 down\n" +
                             "SNAP zoomed\n" + press("triangle") + "3\nSNAP next\n";
        s.start(script + exitFromTheMenu());
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        for (int shot = 0; shot < 3; ++shot) {
            const char* names[] = {"opened", "zoomed", "next"};
            SCOPED_TRACE(names[shot]);
            e2e::Image img = e2e::readPng(s.snap(names[shot]));
            ASSERT_TRUE(img.ok());
            EXPECT_FALSE(errorBand(img));
            uint32_t colour = shot < 2 || !c.colours[1] ? c.colours[0] : c.colours[1];
            // The picture's colour, or its black band at the top for a page opened at the
            // zoom kept from the last one, at its top left.
            bool bandAllowed = shot == 2;
            int matching = 0;
            for (int y = 0; y < 240; y += 4)
                for (int x = 0; x < img.width; x += 4)
                    matching += img.at(x, y) == colour || (bandAllowed && img.at(x, y) == 0);
            EXPECT_GT(matching, 1500) << "the picture fills most of the screen";
        }
    }
}
