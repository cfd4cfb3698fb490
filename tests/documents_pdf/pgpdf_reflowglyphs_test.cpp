// Reflow of a page whose characters neither the text font nor the built-in font has: they are
// drawn with the glyphs the page's own font showed them in, found by glyph number (the font
// embedded has no character map, as CJK subsets often have none), while the page is shown.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdfviewtest.h"
#include "pgpdfprobe.h"
#include "rectanglefont.h"

namespace {

// Glyph 1 a square, 2 a flat bar, 3 a narrow upright bar; the page's ToUnicode map gives 1 and
// 3 the character 日 and 2 the character 本, which the built-in font lacks.
const std::vector<FontRectangle> kGlyphs = {{100, 0, 800, 700}, {100, 300, 900, 400}, {400, 0, 500, 700}};
const std::vector<unsigned> kCharacters = {0x65E5, 0x672C, 0x65E5};

std::string shown(const std::vector<int>& gids) {
    std::string codes;
    char hex[8];
    for (int g : gids) {
        snprintf(hex, sizeof hex, "%04X", unsigned(g));
        codes += hex;
    }
    return "BT /F1 24 Tf 50 700 Td <" + codes + "> Tj ET";
}

// A page of the rectangle font showing the glyphs `gids`, and a page after it of Latin text or,
// when given, of the glyphs `next` in the same font.
std::string glyphsPdf(const std::vector<int>& gids, const std::vector<int>& next = {}) {
    std::vector<FixturePage> pages = {{612, 792, "", ""}, {612, 792, "BT /F2 12 Tf 50 700 Td (Latin only.) Tj ET", ""}};
    const int font = firstObjectAfter(pages);
    const std::string resources = "/Resources << /Font << /F1 " + std::to_string(font) +
                                  " 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    pages[0].content = shown(gids);
    if (!next.empty()) pages[1].content = shown(next);
    pages[0].extra = resources;
    pages[1].extra = resources;
    return pdfWithPages(pages, "", identityFontObjects(font, kGlyphs, kCharacters));
}

// A run of inked columns of the first line of text and the rows its ink spans.
struct InkRun {
    int x0, x1, y0, y1;
    bool middleInked;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// The runs of ink of the first line of text, left to right, against the colour of the page's
// left border: from the first row with ink, as high as a line of 11-pixel text.
std::vector<InkRun> firstLineInk(const Frame& f) {
    const unsigned paper = f.at(3, 136);
    auto inked = [&](int x, int y) { return f.at(x, y) != paper; };
    auto rowInked = [&](int y) {
        for (int x = 0; x < 470; ++x)
            if (inked(x, y)) return true;
        return false;
    };
    int top = 0;
    while (top < 200 && !rowInked(top)) ++top;
    std::vector<InkRun> runs;
    for (int x = 0; x < 470; ++x) {
        int y0 = -1, y1 = -1;
        for (int y = top; y < top + 13; ++y)
            if (inked(x, y)) {
                if (y0 < 0) y0 = y;
                y1 = y;
            }
        if (y0 < 0) continue;
        if (runs.empty() || runs.back().x1 != x - 1) runs.push_back(InkRun{x, x, y0, y1, false});
        InkRun& r = runs.back();
        r.x1 = x;
        r.y0 = std::min(r.y0, y0);
        r.y1 = std::max(r.y1, y1);
    }
    for (InkRun& r : runs) r.middleInked = inked((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    return runs;
}

class PDFReflowGlyphsTest : public PDFViewTest {};

TEST_F(PDFReflowGlyphsTest, CharactersTheFontsLackAreDrawnWithThePagesOwnGlyphs) {
    // At the default text settings: the built-in font, 11 pixels.
    ASSERT_TRUE(open("rectangles.pdf", glyphsPdf({1, 2, 1})));
    view->setReflow(true);
    ASSERT_EQ("???", PGPDFProbe::reflowText(view));
    Frame f = draw(view);
    snapshot("pdf-reflow-page-glyphs");
    std::vector<InkRun> runs = firstLineInk(f);
    ASSERT_EQ(3u, runs.size());
    // The squares are solid and about 0.7 of the 11-pixel em: not the hollow box of the line's
    // 13-pixel height it would be.
    for (int i : {0, 2}) {
        EXPECT_TRUE(runs[size_t(i)].middleInked) << i;
        EXPECT_GE(runs[size_t(i)].height(), 6) << i;
        EXPECT_LE(runs[size_t(i)].height(), 10) << i;
        EXPECT_NEAR(runs[size_t(i)].width(), runs[size_t(i)].height(), 2) << i;
    }
    // The flat bar stands on the same baseline, 0.3 to 0.4 em above it.
    EXPECT_LE(runs[1].height(), 3);
    EXPECT_GE(runs[1].width(), 7);
    EXPECT_LT(runs[1].y1, runs[0].y1 - 1);
    EXPECT_GT(runs[1].y0, runs[0].y0 + 2);
    EXPECT_EQ(2u, PGPDFProbe::reflowGlyphs(view)->size());
    EXPECT_EQ(1u, PGPDFProbe::reflowGlyphs(view)->fonts());
}

TEST_F(PDFReflowGlyphsTest, TheFirstGlyphThatShowedACharacterDrawsItWhereverItStands) {
    // 日 shown first as the narrow bar (glyph 3), then as the square, over and over: more
    // characters than the gathering's first room, so that it is compacted on the way.
    std::vector<int> gids = {3};
    for (int i = 0; i < 200; ++i) gids.insert(gids.end(), {1, 2});
    ASSERT_TRUE(open("rectangles.pdf", glyphsPdf(gids)));
    view->setReflow(true);
    Frame f = draw(view);
    std::vector<InkRun> runs = firstLineInk(f);
    ASSERT_GE(runs.size(), 5u);
    // 日日本日本: every 日 the narrow bar, the page's first glyph of it.
    const bool narrow[5] = {true, true, false, true, false};
    for (size_t i = 0; i < 5; ++i) {
        if (narrow[i]) {
            EXPECT_LE(runs[i].width(), 3) << i;
            EXPECT_GE(runs[i].height(), 6) << i;
        } else {
            EXPECT_LE(runs[i].height(), 3) << i;
        }
    }
    EXPECT_EQ(2u, PGPDFProbe::reflowGlyphs(view)->size());
}

TEST_F(PDFReflowGlyphsTest, ThePagesFontsAreKeptWhileItIsShownAndOnlyWhenItNeedsThem) {
    ASSERT_TRUE(open("rectangles.pdf", glyphsPdf({1, 2, 1})));
    view->setReflow(true);
    ASSERT_EQ(2u, PGPDFProbe::reflowGlyphs(view)->size());
    // The engine gives back its store and rendered glyphs (as a trim above its heap target
    // does): the page's font stays for the page, and a size step draws its glyphs anew from it.
    PGPDFProbe::emptyStore(view);
    EXPECT_EQ(2, view->setZoomLevel(2));
    std::vector<InkRun> larger = firstLineInk(draw(view));
    ASSERT_EQ(3u, larger.size());
    EXPECT_TRUE(larger[0].middleInked);
    EXPECT_GE(larger[0].height(), 7);
    // A page whose characters the fonts have keeps nothing of its fonts.
    view->setCurrentPage(2);
    nextFrame();
    EXPECT_EQ("Latin only.", PGPDFProbe::reflowText(view));
    EXPECT_EQ(0u, PGPDFProbe::reflowGlyphs(view)->size());
    view->setCurrentPage(1);
    nextFrame();
    EXPECT_EQ(2u, PGPDFProbe::reflowGlyphs(view)->size());
    // Out of reflow, nothing; the fixture's tear-down finds the engine's heap empty after.
    view->setReflow(false);
    EXPECT_EQ(nullptr, PGPDFProbe::reflowGlyphs(view));
}

TEST_F(PDFReflowGlyphsTest, AnotherTextFontTakesThePagesGlyphsOnlyForWhatItLacks) {
    // A CJK font has both characters: the page's font is not kept, and its glyphs (square, flat
    // bar) are not what is drawn.
    PGUser::options.txtFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    ASSERT_TRUE(open("rectangles.pdf", glyphsPdf({1, 2, 1})));
    view->setReflow(true);
    EXPECT_EQ(0u, PGPDFProbe::reflowGlyphs(view)->size());
    std::vector<InkRun> cjk = firstLineInk(draw(view));
    ASSERT_FALSE(cjk.empty());
    EXPECT_FALSE(cjk.size() == 3 && cjk[1].height() <= 3) << "the font's own 本, not the flat bar";
    // The built-in font chosen in the menu: the page's glyphs come back for the page shown.
    PGUser::options.txtFont = PGUser::kBuiltinFont;
    EXPECT_EQ(2, nextFrame());
    EXPECT_EQ(2u, PGPDFProbe::reflowGlyphs(view)->size());
    std::vector<InkRun> runs = firstLineInk(draw(view));
    ASSERT_EQ(3u, runs.size());
    EXPECT_TRUE(runs[0].middleInked);
    EXPECT_LE(runs[1].height(), 3);
    // And the CJK font again: they go.
    PGUser::options.txtFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    nextFrame();
    EXPECT_EQ(0u, PGPDFProbe::reflowGlyphs(view)->size());
}

TEST_F(PDFReflowGlyphsTest, ThePagesGlyphsTheNextPageSharesAreNotDrawnAgain) {
    ASSERT_TRUE(open("rectangles.pdf", glyphsPdf({1, 2}, {1})));
    view->setReflow(true);
    std::vector<InkRun> first = firstLineInk(draw(view));
    view->setCurrentPage(2);
    nextFrame();
    PDFPageGlyphs* glyphs = PGPDFProbe::reflowGlyphs(view);
    ASSERT_EQ(1u, glyphs->size());
    // 日 is the same glyph of the same font: the layout keeps what it drew of it; 本 is gone.
    EXPECT_FALSE(glyphs->changed(0x65E5));
    EXPECT_TRUE(glyphs->changed(0x672C));
    std::vector<InkRun> second = firstLineInk(draw(view));
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(first[0].height(), second[0].height());
    EXPECT_EQ(first[0].width(), second[0].width());
    // Back: 本 comes back, 日 stays.
    view->setCurrentPage(1);
    nextFrame();
    EXPECT_FALSE(glyphs->changed(0x65E5));
    EXPECT_TRUE(glyphs->changed(0x672C));
    EXPECT_EQ(2u, firstLineInk(draw(view)).size());
}

}  // namespace
