// Text documents in the codepages people keep them in, opened with the default preferences
// through the real program: the first two pages must show letters, not missing-glyph boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "resources.h"
#include "textlayout.h"
#include "transcode.h"

namespace {

using e2e::press;

const std::string kHome = "/PSP/GAME/PAGREL";
// The default text size.
const int kDefaultSize = 11;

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
    std::string snap(const std::string& name) const { return ms0.file(name + ".png"); }
    // Opens the only document, snaps its first page, pages down and snaps the second.
    void openTwoPages() {
        run = e2e::runHeadless(PAGREL_PATH, ms0.path(),
                               "1\n" + e2e::toMenuRow(e2e::kOpenFileRow) + press("circle") + press("circle") + "snap " + snap("page1") + "\n" +
                                   press("down") + "snap " + snap("page2") + "\n");
    }
};

// Hard-wrapped paragraphs of `sentence`, enough for more than two pages.
std::string book(const std::string& sentence) {
    std::string text;
    for (int p = 0; p < 12; ++p) {
        text += "    ";
        for (int i = 0; i < 4; ++i) text += sentence + (i % 2 ? "\n" : " ");
        text += "\n";
    }
    return text;
}

// The built-in font's missing glyph as the page shows it: ink where its bits are set.
struct Glyph {
    int width = 0, rows = 0;
    std::vector<bool> ink;
};

// The box the layout draws, at the default size, for a character no font has.
Glyph missingGlyph() {
    Glyph g;
    FT_Library library;
    if (FT_Init_FreeType(&library)) return g;
    LCharFormat* f = LCharFormat::create(library, reinterpret_cast<char*>(res_txtfont), size_res_txtfont, kDefaultSize,
                                         const_cast<char*>("CP1251"));
    if (f) {
        const int side = 64, baseline = 40;
        std::vector<unsigned char> page(side * side, 0);
        f->setClip(page.data(), side, baseline);
        unsigned short noFont[3] = {0xDBFF, 0xDFFD, 0};  // U+10FFFD
        f->draw(page.data() + baseline * side + 8, side, noFont);
        int left = side, right = -1, top = side, bottom = -1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (page[y * side + x]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right >= left) {
            g.width = right - left + 1;
            g.rows = bottom - top + 1;
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) g.ink.push_back(page[r * side + c] > 128);
        }
        delete f;
    }
    FT_Done_FreeType(library);
    return g;
}

int boxesOn(const e2e::Image& img, const Glyph& g) {
    int found = 0;
    for (int y = 0; y + g.rows <= 269; ++y)
        for (int x = 0; x + g.width <= 480; ++x) {
            bool match = true;
            for (int r = 0; r < g.rows && match; ++r)
                for (int c = 0; c < g.width && match; ++c)
                    match = img.at(x + c, y + r) == (g.ink[r * g.width + c] ? 0xffffffu : 0u);
            found += match;
        }
    return found;
}

// Pixels more text colour (white) than background (black): glyphs are drawn with grey edges.
int inked(const e2e::Image& img) {
    int n = 0;
    for (int y = 0; y < 269; ++y)
        for (int x = 0; x < 480; ++x) n += ((img.at(x, y) >> 8) & 0xff) > 0x80;
    return n;
}

}  // namespace

TEST(TextDocuments, KoiAndLatinFilesShowLettersOnTheirFirstTwoPagesAndUnknownLettersShowBoxes) {
    Glyph box = missingGlyph();
    ASSERT_GT(box.width, 2);
    ASSERT_GT(box.rows, 5);
    const std::string russian =
        "\xd0\x92 \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xb5 \xd0\xb1\xd1\x8b\xd0\xbb\xd0\xbe "
        "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe, \xd0\xb8 \xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe "
        "\xd0\xb1\xd1\x8b\xd0\xbb\xd0\xbe \xd1\x83 \xd0\x91\xd0\xbe\xd0\xb3\xd0\xb0. "
        "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
        "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
        "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
        "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba.";
    const std::string german = "Die W\xc3\xbcrde des Menschen ist unantastbar. Gr\xc3\xbc\xc3\x9f" "e aus "
                               "M\xc3\xbcnchen, sch\xc3\xb6ne Stra\xc3\x9f" "e, \xc3\x84pfel und \xc3\x96l.";
    const std::string greek = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xce\xba\xce\xb1\xce\xb9 "
                              "\xce\xb1\xce\xbb\xcf\x86\xce\xb1 and the rest of the words.";
    // Japanese has no place in the built-in font: boxes, which shows the search works.
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0 "
                                 "and the rest of the words.";
    struct Case {
        const char* name;
        std::string bytes;
        bool boxes;
    } cases[] = {
        {"russian-koi8r.txt", transcode(book(russian), "KOI8-R"), false},
        {"german-latin1.txt", transcode(book(german), "ISO-8859-1"), false},
        {"greek-utf8.txt", book(greek), false},
        {"japanese-utf8.txt", book(japanese), true},
    };
    for (const Case& c : cases) {
        Stick s;
        e2e::writeFile(s.doc(c.name), c.bytes);
        s.openTwoPages();
        ASSERT_EQ(s.run.status, 0) << c.name << ": " << s.run.err;
        for (const char* page : {"page1", "page2"}) {
            e2e::Image img = e2e::readPng(s.snap(page));
            ASSERT_TRUE(img.ok()) << c.name << " " << page;
            EXPECT_GT(inked(img), 3000) << c.name << " " << page;
            if (c.boxes)
                EXPECT_GT(boxesOn(img, box), 10) << c.name << " " << page;
            else
                EXPECT_EQ(boxesOn(img, box), 0) << c.name << " " << page;
        }
        // The second page is another page of the text.
        e2e::Image first = e2e::readPng(s.snap("page1")), second = e2e::readPng(s.snap("page2"));
        EXPECT_NE(first.rgb, second.rgb) << c.name;
    }
}
