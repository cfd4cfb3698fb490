// The text view: its operations on the reading position, preferences, rotation, view data and
// the page as the screen shows it through the graphics stand-in.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fzscreen.h"
#include "heapcount.h"
#include "pagrelhost.h"
#include "pgfancytext.h"
#include "pguser.h"
#include "resources.h"
#include "textlayoutsetup.h"
#include "textdocs_support.h"
#include "transcode.h"


namespace {

class TestText : public PGFancyText {
public:
    TestText() : layout(page.layout()) {}
    // Pixels written into the layout's page by a test stand for a page the layout drew.
    void pageDrawn() { page.forgetImage(); }
    bool dirty() const { return page.dirty(); }
    // The page drawn as a frame draws it, which leaves it clean.
    void drawn() {
        page.drawIfDirty();
        FZScreen::setSpeed(PGUser::options.pspSpeed);
    }
    static TestText* make(const std::string& text, bool markup = false) {
        TestText* view = new TestText();
        view->bytes = text;
        view->isMarkup = markup;
        FileBytes read;
        char* buffer = view->readFile("", read);
        if (markup)
            view->parseHTML(buffer, read.length);
        else
            view->parseText(buffer, read.length);
        view->resetFonts();
        view->resizeView(480, 272);
        return view;
    }
    // The file is the text the view was made with.
    char* readFile(const std::string&, FileBytes& read) override {
        char* buffer = static_cast<char*>(malloc(bytes.size() + 1));
        memcpy(buffer, bytes.data(), bytes.size());
        read.length = (int)bytes.size();
        read.whole = read.length;
        read.markup = isMarkup;
        return buffer;
    }
    std::string bytes;
    bool isMarkup = false;
    void getFileName(std::string& name) override { name = "/test/text.txt"; }
    void getTitle(std::string& title) override { title = "test"; }
    void getType(std::string& type) override { type = "test"; }

    using PGFancyText::toolbarMenus;

    LTextLayout& layout;

    int topLine() { return layout.topLine; }
    int topParagraph() { return layout.topParagraph; }
    PGTextPage& textPage() { return page; }
    // Frames until the screens are counted.
    void countScreens() {
        for (int i = 0; i < 100000 && !page.screensKnown(); i++) updateContent();
    }
};

// Each word is followed by a space, the last one too, so with the default word the result has 6 *
// count characters: 180 for 30 words and 12000 for 2000.
std::string words(int count, const char* word = "lorem") {
    std::string s;
    for (int i = 0; i < count; i++) {
        s += word;
        s += ' ';
    }
    return s;
}

// Twenty paragraphs, the third one long enough for several screens.
std::string sampleText() {
    std::string s;
    // A line feed and a tab start each paragraph but the first. The lengths are 180, 182, 12002
    // and then seventeen times 182, in all 15458 characters; the percentages tested further down
    // follow from these.
    for (int i = 0; i < 20; i++) s += (i ? "\n\t" : "") + words(i == 2 ? 2000 : 30);
    return s;
}

// Gives each test a view of the sample text. The preferences are global and are read while the
// view is built, so they are set to defaults before make and again after the test, which may have
// changed them.
class TextView : public ::testing::Test {
protected:
    void SetUp() override {
        baseFolder();
        PGUser::setDefaultOptions();
        view = TestText::make(sampleText());
    }
    void TearDown() override {
        view->release();
        PGUser::setDefaultOptions();
    }
    TestText* view = nullptr;
};

TEST_F(TextView, PanMovesOneLineOnlyBeyondThirtyOne) {
    view->setCurrentPage(3);
    view->pan(0, 32);
    view->pan(0, 32);
    int line = view->topLine(), position = view->layout.position();
    view->drawn();
    EXPECT_EQ(view->pan(0, 31), 0);
    EXPECT_EQ(view->pan(0, -31), 0);
    EXPECT_EQ(view->pan(-128, 0), 0);
    EXPECT_EQ(view->layout.position(), position);
    EXPECT_FALSE(view->dirty());

    EXPECT_EQ(view->pan(100, 32), 2);
    EXPECT_EQ(view->topLine(), line + 1);
    EXPECT_TRUE(view->dirty());
    EXPECT_EQ(view->pan(0, -32), 2);
    EXPECT_EQ(view->topLine(), line);
    EXPECT_EQ(view->layout.position(), position);
}

// The screens as the reader meets them: from the text's start, screen down until the screen
// shows the text's last line.
std::vector<int> screensByPaging(TestText* view) {
    std::vector<int> starts;
    view->setCurrentPage(1);
    for (int i = 0; i < 100000; i++) {
        starts.push_back(view->layout.position());
        if (view->textPage().showsEnd()) break;
        view->screenDown();
    }
    return starts;
}

// A page is a screen of the current layout: their number, where each starts and which one the
// place is on are those the reader meets going a screen at a time, at two sizes and turned.
TEST_F(TextView, PagesAreTheScreensOfTheCurrentLayout) {
    struct Layout {
        const char* name;
        int size;
        int rotation;
    } layouts[] = {{"11 pixels", 11, 0}, {"16 pixels", 16, 0}, {"11 pixels turned", 11, 1}};
    int previousCount = 0;
    for (const Layout& l : layouts) {
        PGUser::options.txtSize = l.size;
        view->updateContent();
        view->setRotation(l.rotation);
        view->countScreens();
        ASSERT_TRUE(view->textPage().screensKnown()) << l.name;
        std::vector<int> starts = screensByPaging(view);
        ASSERT_GT(starts.size(), 10u) << l.name;
        EXPECT_EQ(view->getTotalPages(), (int)starts.size()) << l.name;
        EXPECT_NE(view->getTotalPages(), previousCount) << l.name << " counts the screens of its own layout";
        previousCount = view->getTotalPages();
        for (size_t i = 0; i < starts.size(); i++) {
            EXPECT_EQ(view->textPage().screenStart((int)i + 1), starts[i]) << l.name << ", screen " << i + 1;
            view->layout.setPosition(starts[i]);
            EXPECT_EQ(view->getCurrentPage(), (int)i + 1) << l.name;
            // A line further down is still on the same screen.
            view->pan(0, 100);
            if (i + 1 < starts.size()) {
                EXPECT_EQ(view->getCurrentPage(), (int)i + 1) << l.name;
            }
        }
    }
    PGUser::options.txtSize = 11;
}

TEST_F(TextView, GoingToAPageShowsThatScreenAndThePageKeysMoveByAScreen) {
    view->countScreens();
    const int total = view->getTotalPages();
    ASSERT_GT(total, 10);
    struct Case {
        int asked, shown;
    } cases[] = {{1, 1}, {2, 2}, {total / 2, total / 2}, {total, total}, {total + 5, total}, {0, 1},
                 {-5, 1}, {INT_MIN, 1}, {INT_MAX, total}};
    for (const Case& c : cases) {
        view->pan(0, 100);
        EXPECT_EQ(view->setCurrentPage(c.asked), 2) << c.asked;
        EXPECT_EQ(view->getCurrentPage(), c.shown) << c.asked;
        EXPECT_EQ(view->layout.position(), view->textPage().screenStart(c.shown)) << c.asked;
    }
    // The next page is the next screen, as screen down shows it; the previous one likewise.
    view->setCurrentPage(3);
    view->pan(0, 100);  // a line into the screen
    TestText* other = TestText::make(sampleText());
    other->layout.setPosition(view->layout.position());
    EXPECT_EQ(view->nextPage(), 2);
    other->screenDown();
    EXPECT_EQ(view->layout.position(), other->layout.position());
    EXPECT_EQ(view->previousPage(), 2);
    other->screenUp();
    EXPECT_EQ(view->layout.position(), other->layout.position());
    other->release();
}

TEST_F(TextView, UntilThePagesAreCountedTheyArePercentages) {
    view->buildToolbarMenus();
    EXPECT_FALSE(view->textPage().screensKnown());
    EXPECT_TRUE(view->goesToPercent());
    EXPECT_EQ(view->toolbarMenus[1][4].label, "Go to position");
    std::string label;
    view->setPercent(50);
    view->getStatusLabel(label);
    EXPECT_EQ(label, std::to_string(view->getPercent()) + " %");
    // Counted a slice a frame; once they are known, the label and the picker speak in pages.
    int frames = 0;
    while (!view->textPage().screensKnown() && frames < 1000) {
        EXPECT_EQ(view->updateContent(), 0);
        frames++;
    }
    EXPECT_GT(frames, 1) << "the count takes several frames";
    EXPECT_FALSE(view->goesToPercent());
    EXPECT_EQ(view->toolbarMenus[1][4].label, "Go to page");
    view->getStatusLabel(label);
    EXPECT_EQ(label, "Page " + std::to_string(view->getCurrentPage()) + " of " + std::to_string(view->getTotalPages()));
    // A new layout counts its own screens.
    view->setZoomLevel(2);
    EXPECT_FALSE(view->textPage().screensKnown());
}

// "Go to position" takes a percentage of the text to the line holding the unit that far in.
TEST_F(TextView, GoToPositionGoesToTheLineAtAPercentageOfTheText) {
    for (int percent : {0, 1, 3, 50, 79, 85, 100, -7, 250}) {
        SCOPED_TRACE(percent);
        view->screenDown();
        EXPECT_EQ(2, view->setPercent(percent));
        int clamped = std::max(0, std::min(percent, 100));
        int wanted = (int)((long long)view->layout.length * clamped / 100);
        int at = view->layout.position();
        EXPECT_LE(at, wanted);
        // The top line holds the unit: the next line starts after it (or the text ends there).
        view->pan(0, 100);
        EXPECT_TRUE(view->layout.position() > wanted || view->layout.position() == at);
        view->pan(0, -100);
        EXPECT_TRUE(view->dirty());
    }
    // An empty text is at 0 % and stays there.
    TestText* empty = TestText::make("");
    EXPECT_EQ(0, empty->getPercent());
    EXPECT_EQ(2, empty->setPercent(60));
    EXPECT_EQ(0, empty->getPercent());
    empty->release();
}

TEST_F(TextView, ABookmarkIsLabelledWithItsPageAndTheFirstWordsOfItsScreen) {
    TestText* view = TestText::make(
        "It was a bright cold day in April, and the clocks were striking thirteen.\n\n"
        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80 "
        "\xe2\x80\x94 \xe2\x80\x9cquoted\xe2\x80\x9d and more words after them\n");
    PGBookmark mark;
    mark.viewData["topLineFirstRun"] = 0;
    std::string label;
    view->getBookmarkLabel(mark, label);
    EXPECT_EQ(label, "0 % - It was a bright cold day in...") << "a percentage until the pages are counted";
    view->countScreens();
    view->getBookmarkLabel(mark, label);
    EXPECT_EQ(label, "p. 1 - It was a bright cold day in...");
    // The interface's Latin-1: Cyrillic spelt in Latin letters, dashes and quotes in ASCII.
    mark.viewData["topLineFirstRun"] = 75;
    view->getBookmarkLabel(mark, label);
    EXPECT_EQ(label, "p. 1 - Privet, mir - \"quoted\" and more...");
    view->release();
}

// The offset of the first unit of `word` in the layout's text, or -1.
int offsetOf(LTextLayout& layout, const std::string& word) {
    for (int i = 0; i + (int)word.size() <= layout.length; i++) {
        int k = 0;
        while (k < (int)word.size() && layout.text[i + k] == (unsigned char)word[k]) k++;
        if (k == (int)word.size()) return i;
    }
    return -1;
}

// Whether the top line holds the unit at `offset`.
bool topLineHolds(TestText* view, int offset) {
    int top = view->layout.position();
    view->layout.nextLine();
    int next = view->layout.position();
    view->layout.prevLine();
    return top <= offset && (offset < next || next == top);
}

// View data an older Pagrel stored: the place as the offset of its reduction of the text, no
// other keys than its own.
TEST(TextViewOlderViews, AStoredPlaceRestoresTheSameWords) {
    baseFolder();
    PGUser::setDefaultOptions();
    std::string plain, markup;
    int legacy = 0, wanted = -1;
    for (int i = 0; i < 60; i++) {
        std::string paragraph = "Paragraph" + std::to_string(i) + " " + words(20 + i % 7, "word") + "marker" + std::to_string(i);
        plain += paragraph + "\n\n";
        // The older reduction wrote a line feed and a tab for <p>, copied the text and made the
        // line feed after </p> a blank.
        if (i == 41) wanted = legacy + 2 + (int)paragraph.find("marker");
        legacy += 2 + (int)paragraph.size() + 1;
        markup += "<p>" + paragraph + "</p>\n";
    }
    markup.pop_back();
    struct Case {
        const char* name;
        std::string bytes;
        bool isMarkup;
        int stored;  // topLineFirstRun
    } cases[] = {
        {"plain text", plain, false, (int)plain.find("marker41")},
        // ... and a line feed and a tab for <html>, which it took for a heading.
        {"markup", "<html><body>" + markup + "</body></html>", true, wanted + 2},
    };
    for (const Case& c : cases) {
        TestText* view = TestText::make(c.bytes, c.isMarkup);
        std::map<std::string, int> older{{"topLineFirstRun", c.stored}, {"zoom", 0}, {"rotation", 0}};
        view->setBookmarkPosition(older);
        int at = offsetOf(view->layout, "marker41");
        ASSERT_GE(at, 0) << c.name;
        EXPECT_TRUE(topLineHolds(view, at)) << c.name;
        // Stored again, the place counts in this Pagrel's units and restores the same line.
        std::map<std::string, int> again;
        view->getBookmarkPosition(again);
        TestText* other = TestText::make(c.bytes, c.isMarkup);
        other->setBookmarkPosition(again);
        EXPECT_EQ(other->layout.position(), view->layout.position()) << c.name;
        other->release();
        view->release();
    }
}

TEST_F(TextView, RotationWrapsAndTheSameStepChangesNothing) {
    struct Step {
        int asked, step, width, height;
    } steps[] = {{1, 1, 272, 480}, {4, 0, 480, 272}, {-1, 3, 272, 480}, {2, 2, 480, 272}, {7, 0, 480, 272}};
    for (const Step& s : steps) {
        EXPECT_EQ(view->setRotation(s.asked), 2) << s.asked;
        EXPECT_EQ(view->getRotation(), s.step) << s.asked;
        EXPECT_EQ(view->layout.size.width, s.width) << s.asked;
        EXPECT_EQ(view->layout.size.height, s.height) << s.asked;
    }
    view->drawn();
    EXPECT_EQ(view->setRotation(0), 0);
    EXPECT_FALSE(view->dirty());
}

TEST_F(TextView, RotationKeepsTheTopLinesFirstUnit) {
    view->setCurrentPage(3);
    for (int i = 0; i < 5; i++) view->pan(0, 100);
    int position = view->layout.position();
    view->setRotation(1);
    // The narrower page breaks lines elsewhere; the unit is on the new top line.
    int top = view->layout.position();
    // The old first unit may now sit anywhere inside the new top line, so that line starts at or
    // before it, but by less than 80 units, about one line.
    EXPECT_LE(top, position);
    EXPECT_GT(top, position - 80);
}

TEST_F(TextView, ZoomLevelsAreThreeAndOnlyTheOuterOnesZoom) {
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].label, "Zoom Out");
    EXPECT_EQ(levels[1].label, "Zoom Current");
    EXPECT_EQ(levels[2].label, "Zoom In");
    EXPECT_EQ(view->getCurrentZoomLevel(), 1);

    // A copy, because the view draws later pages into the same buffer. The page has one coverage
    // byte per pixel.
    std::string before((char*)view->layout.pixels, 480 * 272);
    EXPECT_EQ(view->setZoomLevel(1), 0);
    // Levels outside 0 to 2 report a change, yet the page comes out the same byte for byte; level
    // 1 reports none.
    EXPECT_EQ(view->setZoomLevel(7), 2);
    EXPECT_EQ(view->setZoomLevel(-1), 2);
    EXPECT_EQ(std::string((char*)view->layout.pixels, 480 * 272), before);
    EXPECT_EQ(view->setZoomLevel(2), 2);
    EXPECT_NE(std::string((char*)view->layout.pixels, 480 * 272), before);
    EXPECT_EQ(view->setZoomLevel(0), 2);
}

TEST_F(TextView, UpdateContentResetsFontsOnlyAfterAPreferenceChanged) {
    // The view was laid out with the preferences as they are.
    EXPECT_EQ(view->updateContent(), 0);
    EXPECT_EQ(view->updateContent(), 0);

    PGUser::options.borders = 40;
    view->drawn();
    EXPECT_EQ(view->updateContent(), 2);
    EXPECT_EQ(view->layout.border, 40);
    EXPECT_TRUE(view->dirty());
    EXPECT_EQ(view->updateContent(), 0);

    PGUser::options.linesGap = 5;
    EXPECT_EQ(view->updateContent(), 2);
    EXPECT_EQ(view->layout.format->linesGap, 5);
    PGUser::options.txtSize = 20;
    EXPECT_EQ(view->updateContent(), 2);
    PGUser::options.txtFontCodepage = "KOI8-R";
    EXPECT_EQ(view->updateContent(), 2);
    // The text's own codepage applies when a document is opened, not here.
    PGUser::options.txtTextCodepage = "UTF-8";
    EXPECT_EQ(view->updateContent(), 0);
    PGUser::setDefaultOptions();
    EXPECT_EQ(view->updateContent(), 2);
}

TEST_F(TextView, TheBorderAppliesToTheTopParagraphAtOnce) {
    // Set before the font call, the border already shapes the lines that call lays out: the
    // first line of a wide-bordered page holds fewer words. Half way is in the long paragraph.
    view->setPercent(50);
    ASSERT_EQ(view->topParagraph(), 2);
    view->updateContent();
    view->updateContent();
    int narrowLines = 0, wideLines = 0;
    PGUser::options.borders = 0;
    view->updateContent();
    wideLines = (int)view->layout.paragraphs[2].lines.size();
    PGUser::options.borders = 100;
    view->updateContent();
    narrowLines = (int)view->layout.paragraphs[2].lines.size();
    EXPECT_GT(narrowLines, wideLines);
    // Lines laid out for the old border would run on to column 470; a glyph may overhang the
    // new line's end by a pixel or two.
    int right = 0;
    for (int y = 0; y < 260; y++)
        for (int x = 0; x < 480; x++)
            if (view->layout.pixels[y * 480 + x]) right = std::max(right, x);
    EXPECT_GE(right, 370);
    EXPECT_LE(right, 383) << "nothing is drawn in the right border";
}

TEST_F(TextView, AMissingFontFileFallsBackToTheBuiltInFont) {
    // The fixture's view has the same text and the default font, so its page is what the fallback
    // has to reproduce exactly.
    std::string builtin((char*)view->layout.pixels, 480 * 272);
    PGUser::options.txtFont = baseFolder() + "/no-such-font.ttf";
    TestText* other = TestText::make(sampleText());
    ASSERT_NE(other->layout.format, nullptr);
    EXPECT_EQ(std::string((char*)other->layout.pixels, 480 * 272), builtin);
    other->release();
}

TEST_F(TextView, ViewDataRoundTripsAndMissingKeysOpenAtTheStart) {
    view->setRotation(3);
    view->setCurrentPage(3);
    view->screenDown();
    view->countScreens();
    int screen = view->getCurrentPage();
    ASSERT_GT(screen, 3);
    std::map<std::string, int> data;
    view->getBookmarkPosition(data);
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(data["rotation"], 3);
    EXPECT_EQ(data["zoom"], 0);
    int position = data["topLineFirstRun"];
    EXPECT_GT(position, 0);

    TestText* other = TestText::make(sampleText());
    EXPECT_EQ(other->setBookmarkPosition(data), 2);
    EXPECT_EQ(other->getRotation(), 3);
    EXPECT_EQ(other->layout.position(), position);
    other->countScreens();
    EXPECT_EQ(other->getCurrentPage(), screen);

    std::map<std::string, int> empty;
    EXPECT_EQ(other->setBookmarkPosition(empty), 2);
    EXPECT_EQ(other->getRotation(), 0);
    EXPECT_EQ(other->layout.position(), 0);
    EXPECT_EQ(other->getCurrentPage(), 1);
    EXPECT_EQ(empty.count("topLineFirstRun"), 1u);
    EXPECT_EQ(empty.count("rotation"), 1u);

    // Wild values: a position past the end lands on the last line, a negative one at the start.
    std::map<std::string, int> wild{{"topLineFirstRun", 0x7fffffff}, {"rotation", -40}};
    other->setBookmarkPosition(wild);
    EXPECT_EQ(other->getRotation(), 3);
    other->countScreens();
    EXPECT_EQ(other->getCurrentPage(), other->getTotalPages());
    wild["topLineFirstRun"] = -7;
    other->setBookmarkPosition(wild);
    EXPECT_EQ(other->layout.position(), 0);
    other->release();
}

// Overwrites the stack below the caller, where the frames of calls that have returned were.
void __attribute__((noinline)) clobberStack() {
    // volatile keeps the compiler from dropping writes that nothing reads, and noinline above
    // gives the array a frame of its own below the caller's.
    volatile char junk[32768];
    for (size_t i = 0; i < sizeof(junk); i++) junk[i] = 'x';
}

// The page a layout of its own draws for `text` with the preferences' font, size and spacing,
// after `pages` page steps; the font codepage is given as a literal that lives for the run.
std::string referencePage(const std::string& text, const char* fontFile, int pages) {
    // Drives a layout directly, without a view, to give the page the view tests compare with. A
    // null fontFile selects the built-in font. The options are read at the time of the call, so
    // they must still be those the view was built with, and the pixels are copied out before the
    // layout is destroyed.
    PGUser::Options& o = PGUser::options;
    LTextLayout layout(nullptr);
    setText(layout, text, "CP1251");
    layout.border = o.borders;
    if (fontFile)
        EXPECT_EQ(layout.setFontFile(const_cast<char*>(fontFile), o.txtSize, const_cast<char*>("UTF-16")), 0);
    else
        EXPECT_TRUE(useBuiltInFont(layout, o.txtSize));
    layout.setLinesGap(o.linesGap);
    LSize page{FZScreen::kWidth, FZScreen::kHeight};
    layout.setSize(page);
    for (int i = 0; i < pages; i++) layout.nextPage();
    layout.draw();
    return std::string((char*)layout.pixels, size_t(FZScreen::kWidth) * FZScreen::kHeight);
}

// A first paragraph of Latin words longer than a page, then Cyrillic ones.
std::string cyrillicOnALaterPage() {
    std::string zhe = "\xc6\xe8\xe7\xed\xfc \xe6\xe5\xeb\xe5\xe7\xed\xee\xe9 \xc6\xe0\xe1\xfb ";  // CP1251
    std::string s = words(700) + "\n\t";
    for (int i = 0; i < 40; i++) s += zhe;
    return s;
}

TEST(TextViewFonts, ACyrillicLetterFirstDrawnOnALaterPageComesThroughTheCodepage) {
    baseFolder();
    for (int size : {15, 16, 20}) {
        PGUser::setDefaultOptions();
        PGUser::options.txtSize = size;
        TestText* view = TestText::make(cyrillicOnALaterPage());
        // If the view kept a pointer into a frame of make or of the calls below it, such as a
        // codepage name, it would now read x's, and letters first drawn on a later page would come
        // out wrong.
        clobberStack();
        int pages = 0;
        // Steps until the Cyrillic paragraphs are on top, so their letters are drawn long after
        // the font was set. The steps are counted so that referencePage can take as many, and the
        // limit of 20 ends the loop if the view stops moving.
        while (view->topParagraph() == 0 && pages < 20) {
            view->screenDown();
            pages++;
        }
        view->layout.draw();
        EXPECT_EQ(std::string((char*)view->layout.pixels, 480 * 272),
                  referencePage(cyrillicOnALaterPage(), nullptr, pages))
            << "size " << size;
        view->release();
    }
    PGUser::setDefaultOptions();
}

TEST(TextViewFonts, AUnicodeFontDrawsCyrillicWhateverTheFontCodepage) {
    baseFolder();
    // The font has to be installed at this path; referencePage expects setFontFile to open it.
    const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    PGUser::setDefaultOptions();
    PGUser::options.txtFont = sans;
    PGUser::options.txtSize = 16;
    std::string text = "\xc6\xe8\xe7\xed\xfc \xe6\xe5\xeb\xe5\xe7\xed\xee\xe9 \xc6\xe0\xe1\xfb";
    // Both codepages are compared with one reference that was set up with UTF-16, so a font
    // codepage applied to this font would show as a different page.
    for (const char* codepage : {"CP1251", "KOI8-R"}) {
        PGUser::options.txtFontCodepage = codepage;
        TestText* view = TestText::make(text);
        EXPECT_EQ(std::string((char*)view->layout.pixels, 480 * 272), referencePage(text, sans, 0)) << codepage;
        view->release();
    }
    PGUser::setDefaultOptions();
}

TEST(TextViewMarkup, ReferencesAndTextDecodeAlikeInEveryStoredForm) {
    baseFolder();
    PGUser::setDefaultOptions();
    // "<p>«Жили&nbsp;были» &mdash; дед&amp;баба</p>": Cyrillic text around references.
    const std::string markup =
        "<p>&laquo;\xd0\x96\xd0\xb8\xd0\xbb\xd0\xb8&nbsp;\xd0\xb1\xd1\x8b\xd0\xbb\xd0\xb8&raquo; &mdash; "
        "\xd0\xb4\xd0\xb5\xd0\xb4&amp;\xd0\xb1\xd0\xb0\xd0\xb1\xd0\xb0 \xd0\xb8 \xd0\xba\xd1\x83\xd1\x80"
        "\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0 \xd0\xa0\xd1\x8f\xd0\xb1\xd0\xb0</p>";
    const std::u16string want = u"\u00ab\u0416\u0438\u043b\u0438 \u0431\u044b\u043b\u0438\u00bb \u2014 "
                                u"\u0434\u0435\u0434&\u0431\u0430\u0431\u0430 \u0438 \u043a\u0443\u0440"
                                u"\u043e\u0447\u043a\u0430 \u0420\u044f\u0431\u0430";
    for (const char* stored : {"UTF-8", "CP1251", "KOI8-R", "UTF-16LE", "UTF-16BE"}) {
        std::string bytes = transcode(markup, stored);
        ASSERT_FALSE(bytes.empty()) << stored;
        TestText* view = TestText::make(bytes, true);
        // Paragraph cuts write a 0 over their line feed.
        std::u16string got;
        for (int i = 0; i + 1 < view->layout.length; i++) got += (char16_t)(view->layout.text[i] ? view->layout.text[i] : '\n');
        EXPECT_EQ(got, want) << stored;
        view->release();
    }
}

TEST(TextViewEmpty, AnEmptyTextShowsAnEmptyPage) {
    baseFolder();
    PGUser::setDefaultOptions();
    // Three ways to have no paragraphs: no bytes at all, a zero byte that ends the text before its
    // twenty words, and markup with a head but no body.
    const std::string texts[] = {"", std::string(1, '\0') + words(20), "<head><title>only</title></head>"};
    for (const std::string& text : texts) {
        // Indexing an empty std::string at 0 yields a zero character, so the first text goes to
        // the plain parser; only the one that begins with a tag is parsed as markup.
        TestText* view = TestText::make(text, text[0] == '<');
        EXPECT_EQ(view->getTotalPages(), 0) << text;
        EXPECT_EQ(view->getCurrentPage(), 0) << text;
        // With no paragraphs there is no top line to start from, so each of these moves has to
        // cope with an empty list.
        view->setCurrentPage(5);
        view->screenDown();
        view->screenUp();
        view->pan(0, 100);
        view->setRotation(1);
        std::map<std::string, int> data;
        view->getBookmarkPosition(data);
        EXPECT_EQ(data["topLineFirstRun"], 0);
        EXPECT_EQ(view->getCurrentPage(), 0);
        drawFrame(view);
        // Only the progress bar (coverage 80 of white on black) along the left edge.
        EXPECT_EQ(shownAt(100, 100), 0u);
        // At step 1 the page's last row falls on screen column 0, which is why the bar drawn in
        // that row shows along the left edge. A coverage of 80 is 0x50, so white on black gives
        // 0x505050.
        EXPECT_EQ(shownAt(0, 100), 0x505050u);
        view->release();
    }
}

// Where a page pixel must appear on the 480 by 272 screen. Step 0 leaves (x, y) as it is, step 1
// gives (479 - y, x), step 2 (479 - x, 271 - y) and step 3 (y, 271 - x). For example, (10, 20) at
// step 1 lands on (459, 10).
struct Placement {
    int rotation;
    int x, y;  // page pixel
    int u, v;  // screen pixel
};

// GoogleTest finds this overload by the argument's type and uses it in failure messages, where it
// would otherwise print the raw bytes.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << "step " << p.rotation << " (" << p.x << ", " << p.y << ")";
}

class TextViewPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(TextViewPlacement, PagePixelLandsOnTheScreen) {
    baseFolder();
    PGUser::setDefaultOptions();
    PGUser::options.txtFGColor = 0x0000ff;
    PGUser::options.txtBGColor = 0xffeedd;
    const Placement& p = GetParam();
    TestText* view = TestText::make(sampleText());
    view->setRotation(p.rotation);
    // Lets the layout draw its own page first. Without this frame the rotated page would still be
    // due for drawing and would overwrite the pixels set below.
    drawFrame(view);
    LSize size = view->layout.size;
    memset(view->layout.pixels, 0, (size_t)size.width * size.height);
    // Rows follow each other at the page's current width, so at step 1 the pixel (10, 20) is byte
    // 20 * 272 + 10 = 5450.
    view->layout.pixels[p.y * size.width + p.x] = 255;
    view->pageDrawn();
    drawFrame(view);
    EXPECT_EQ(shownAt(p.u, p.v), 0x0000ffu);
    // The neighbour to the left, or to the right in column 0, must be pure background; a page
    // shifted by a fraction of a pixel or smoothed would tint it.
    int nu = p.u > 0 ? p.u - 1 : p.u + 1;
    EXPECT_EQ(shownAt(nu, p.v), 0xffeeddu);
    // Every texel is written again for a new page: it leaves no trace of this one.
    view->layout.pixels[p.y * size.width + p.x] = 0;
    view->pageDrawn();
    drawFrame(view);
    EXPECT_EQ(shownAt(p.u, p.v), 0xffeeddu);
    view->release();
    PGUser::setDefaultOptions();
}

// Corners catch a page that is off by one, and the points inside catch swapped or mirrored axes.
// The generated names, such as Step1_10_20, use only letters, digits and underscores, as
// GoogleTest requires, and differ for each case.
INSTANTIATE_TEST_SUITE_P(Steps, TextViewPlacement,
                         ::testing::Values(Placement{0, 0, 0, 0, 0}, Placement{0, 479, 271, 479, 271},
                                           Placement{0, 37, 101, 37, 101}, Placement{1, 0, 0, 479, 0},
                                           Placement{1, 10, 20, 459, 10}, Placement{1, 271, 479, 0, 271},
                                           Placement{2, 0, 0, 479, 271}, Placement{2, 10, 20, 469, 251},
                                           Placement{3, 0, 0, 0, 271}, Placement{3, 10, 20, 20, 261}),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             const Placement& p = info.param;
                             return "Step" + std::to_string(p.rotation) + "_" + std::to_string(p.x) + "_" +
                                    std::to_string(p.y);
                         });

TEST(TextViewFrame, CoverageTintsTheTextColourOverTheBackground) {
    baseFolder();
    PGUser::setDefaultOptions();
    PGUser::options.txtFGColor = 0x000000;
    PGUser::options.txtBGColor = 0xffffff;
    TestText* view = TestText::make(sampleText());
    drawFrame(view);
    memset(view->layout.pixels, 128, 480 * 272);
    view->pageDrawn();
    drawFrame(view);
    uint32_t mid = shownAt(200, 100);
    // Black at a coverage of 128 out of 255 leaves 255 - 128 = 127 of the white; the 2 allows for
    // rounding in the blend.
    EXPECT_NEAR((int)(mid & 0xff), 127, 2);
    EXPECT_EQ(mid & 0xff, (mid >> 8) & 0xff);
    view->release();
    PGUser::setDefaultOptions();
}

// The text views share one page image: a frame with nothing new leaves it alone, unless another
// view's page is in it.
TEST(TextViewFrame, AnUnchangedPageIsCopiedAgainOnlyAfterAnotherViewsPage) {
    baseFolder();
    PGUser::setDefaultOptions();
    PGUser::options.txtFGColor = 0x0000ff;
    PGUser::options.txtBGColor = 0xffeedd;
    TestText* first = TestText::make(sampleText());
    TestText* second = TestText::make(sampleText());
    // Each view draws once so that its layout has nothing left to draw, then gets a blank page of
    // its own marked as new.
    for (TestText* view : {first, second}) {
        drawFrame(view);
        memset(view->layout.pixels, 0, 480 * 272);
        view->pageDrawn();
    }
    first->layout.pixels[20 * 480 + 10] = 255;
    drawFrame(first);
    EXPECT_EQ(shownAt(10, 20), 0x0000ffu);
    // Not a page the layout drew: an unchanged frame does not copy it.
    first->layout.pixels[20 * 480 + 10] = 0;
    drawFrame(first);
    EXPECT_EQ(shownAt(10, 20), 0x0000ffu);
    // The pixel comes back without pageDrawn, so the first view does not know of it. If it shows
    // later, the page was copied because the second view had replaced the image.
    first->layout.pixels[20 * 480 + 10] = 255;
    drawFrame(second);
    EXPECT_EQ(shownAt(10, 20), 0xffeeddu);
    drawFrame(first);
    EXPECT_EQ(shownAt(10, 20), 0x0000ffu) << "the first view's page again, not the second's";
    first->release();
    second->release();
    PGUser::setDefaultOptions();
}

TEST(TextViewFrame, AnUnchangedPageAllocatesNothingPerFrame) {
    baseFolder();
    PGUser::setDefaultOptions();
    TestText* view = TestText::make(sampleText());
    drawFrame(view);
    drawFrame(view);
    long before = heapBlocksTaken();
    for (int i = 0; i < 3; i++) drawFrame(view);
    EXPECT_EQ(heapBlocksTaken() - before, 0);
    view->release();
}

// Long words that break at dictionary points, in paragraphs of many lengths: more than a block of
// paragraph records, and one paragraph long enough to be flowed piece by piece.
std::string hyphenatedText() {
    const char* kWords[] = {"information", "distribution", "responsibility", "understanding", "of",
                            "communication", "a", "justification", "international", "the", "hyphenation"};
    // Every letter and the hyphen first, so that the glyph cache holds all of them after the first
    // page.
    std::string s = "abcdefghijklmnopqrstuvwxyz - abc-def";
    int next = 0;
    for (int p = 0; p < 300; p++) {
        s += "\n\t";
        int count = p == 150 ? 3000 : 1 + (p * 7) % 40;
        for (int i = 0; i < count; i++, next++) {
            s += kWords[next % 11];
            s += ' ';
        }
    }
    return s;
}

// Scrolling line by line draws a new page every frame; none takes a block from the heap, while
// lines break with the Unicode rules and at dictionary points, the bottom of the page reaches
// paragraphs not yet flowed, a long one is flowed on piece by piece, and the reading passes from
// one block of paragraph records to the next.
TEST(TextViewFrame, AScrollingPageAllocatesNothingPerFrame) {
    baseFolder();
    PGUser::setDefaultOptions();
    TestText* view = TestText::make(hyphenatedText());
    view->layout.setDictionaryFolder(PAGREL_HYPHEN_DIR);
    view->layout.setHyphenation("en");
    ASSERT_NE(view->layout.format->hyphenator, nullptr);
    drawFrame(view);
    int frames = 0, hyphenated = 0, lastParagraph = 0;
    long taken = 0;
    ASSERT_EQ(view->layout.paragraphs.size(), 301u);
    while (view->topParagraph() < 300 && frames < 20000) {
        int position = view->layout.position();
        long before = heapBlocksTaken();
        view->pan(0, 127);
        drawFrame(view);
        long blocks = heapBlocksTaken() - before;
        if (blocks && taken < 10) ADD_FAILURE() << blocks << " blocks at frame " << frames << ", paragraph "
                                                << view->getCurrentPage();
        taken += blocks;
        ASSERT_GT(view->layout.position(), position) << "every frame moves the page by a line";
        LTextLines& lines = view->layout.paragraphs[view->topParagraph()].lines;
        const LTextLine& top = lines[view->topLine()];
        if (top.hyphen) hyphenated++;
        lastParagraph = view->topParagraph();
        frames++;
    }
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(lastParagraph, 300);
    EXPECT_GT(hyphenated, 100) << "lines break at dictionary points";
    view->release();
}

TEST(TextViewFrame, DrawsAtFullSpeedAndThenGoesBackToThePreferredSpeed) {
    baseFolder();
    PGUser::setDefaultOptions();
    TestText* view = TestText::make(sampleText());
    // The level numbers do not follow the clocks: level 0 runs at 222 and 111, between level 3 at
    // 50 and 25 and level 6 at 333 and 166.
    struct Case {
        int preferred, cpu, bus;
    } cases[] = {{3, 50, 25}, {0, 222, 111}, {6, 333, 166}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred);
        // Start from the slowest level, so that a draw that does not raise the speed shows.
        FZScreen::setSpeed(1);
        PGUser::options.pspSpeed = c.preferred;
        drawFrame(view);
        EXPECT_EQ(pagrelHostCpuClock(), c.cpu);
        EXPECT_EQ(pagrelHostBusClock(), c.bus);
    }
    view->release();
    PGUser::setDefaultOptions();
}

TEST(TextViewFrame, AutoSaveStoresTheLastViewOnceAMoveIsShown) {
    baseFolder();
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGUser::options.bAutoSave = true;
    // Views of earlier tests, named alike, stored their last views on release.
    PGBookmarksManager::clear();
    TestText* view = TestText::make(sampleText());
    view->countScreens();
    auto frame = [view](unsigned buttons) {
        pagrelHostSetController(buttons, 128, 128);
        view->update(static_cast<unsigned>(FZScreen::readCtrl()));
        drawFrame(view);
    };
    frame(0);
    // Down, a screen on: stored on the frame after it, with the layout's place.
    frame(FZScreen::DOWN);
    PGBookmark b;
    std::string name = "/test/text.txt";
    EXPECT_FALSE(PGBookmarksManager::getLastView(name, b)) << "not before the move was shown";
    frame(0);
    ASSERT_TRUE(PGBookmarksManager::getLastView(name, b));
    EXPECT_GT(view->layout.position(), 0);
    EXPECT_EQ(b.viewData["topLineFirstRun"], view->layout.position());
    EXPECT_EQ(b.page, view->getCurrentPage());
    pagrelHostReleaseController();
    view->release();
    PGUser::setDefaultOptions();
}

struct Spacing {
    int linesGap, border;
};

void PrintTo(const Spacing& s, std::ostream* os) {
    *os << "gap " << s.linesGap << " border " << s.border;
}

class TextViewSpacing : public ::testing::TestWithParam<Spacing> {};

// Runs each spacing through all four rotations and the paging calls. The position may stay where
// it is, since an extreme gap or border can leave no room to advance, but it must not go back, and
// the frame must still end with a page whose last row holds the progress bar.
TEST_P(TextViewSpacing, AnyGapAndBorderPagesAndDraws) {
    baseFolder();
    PGUser::setDefaultOptions();
    PGUser::options.linesGap = GetParam().linesGap;
    PGUser::options.borders = GetParam().border;
    TestText* view = TestText::make(sampleText());
    for (int rotation = 0; rotation < 4; rotation++) {
        view->setRotation(rotation);
        view->setCurrentPage(1);
        int position = view->layout.position();
        view->screenDown();
        EXPECT_GE(view->layout.position(), position);
        view->screenRight();
        view->screenUp();
        view->pan(0, 127);
        drawFrame(view);
        LSize size = view->layout.size;
        ASSERT_NE(view->layout.pixels, nullptr);
        EXPECT_EQ(view->layout.pixels[(size.height - 1) * size.width], 80) << "the progress bar is drawn";
    }
    view->release();
    PGUser::setDefaultOptions();
}

// On a page 272 pixels wide a border of 136 on both sides leaves no width for text, and 240 does
// the same on one of 480; larger ones would make it negative. The extreme pairs would overflow an
// int if added or doubled as they are. Cases are named by index because a minus sign is not
// allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Values, TextViewSpacing,
                         ::testing::Values(Spacing{0, 0}, Spacing{-100, 10}, Spacing{-15, 10}, Spacing{300, 10},
                                           Spacing{0, -50}, Spacing{0, 136}, Spacing{0, 240}, Spacing{0, 100000},
                                           Spacing{0x7fffffff, 0x7fffffff}, Spacing{-0x7fffffff, -0x7fffffff}),
                         [](const ::testing::TestParamInfo<Spacing>& info) { return "Case" + std::to_string(info.index); });

}  // namespace

namespace {

TEST(TextViewFonts, WildSizesStillOpenWithAFont) {
    baseFolder();
    // Sizes that are zero, negative, tiny or huge must still end with a usable format. Zooming in
    // afterwards matters most for 0x7fffffff, where adding to the size as given would overflow an
    // int.
    for (int size : {0, -5, 1, 400, 0x7fffffff}) {
        PGUser::setDefaultOptions();
        PGUser::options.txtSize = size;
        TestText* view = TestText::make(sampleText());
        EXPECT_NE(view->layout.format, nullptr) << size;
        view->screenDown();
        view->setZoomLevel(2);
        drawFrame(view);
        view->release();
    }
    PGUser::setDefaultOptions();
}

}  // namespace
