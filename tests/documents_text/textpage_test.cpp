// The text page both the text view and the PDF view's reflow lay their text out on: the settings
// it was laid out with, which it compares with the preferences by itself, and paging to the end.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pgtextpage.h"
#include "pguser.h"
#include "textdocs_support.h"

namespace {

class TextPage : public ::testing::Test {
protected:
    void SetUp() override {
        baseFolder();
        PGUser::setDefaultOptions();
    }
    void TearDown() override { PGUser::setDefaultOptions(); }

    // A page of `text` (ASCII), laid out with the preferences as they are for the screen.
    static void fill(PGTextPage& page, const std::string& text) {
        char* bytes = static_cast<char*>(malloc(text.size() + 1));
        memcpy(bytes, text.data(), text.size() + 1);
        char encoding[] = "UTF-8";
        page.layout().takeText(bytes, int(text.size()), encoding);
        page.apply(PGTextSettings::fromPreferences());
        page.resize(480, 272);
    }
};

std::string words(int count) {
    std::string s;
    for (int i = 0; i < count; i++) s += "lorem ipsum ";
    return s;
}

TEST_F(TextPage, SettingsDifferInEachOfTheirFieldsAndInNoOtherPreference) {
    const PGTextSettings base = PGTextSettings::fromPreferences();
    struct Case {
        const char* what;
        void (*change)(PGUser::Options&);
        bool differs;
    } cases[] = {
        {"font", [](PGUser::Options& o) { o.txtFont = "/fonts/other.ttf"; }, true},
        {"font codepage", [](PGUser::Options& o) { o.txtFontCodepage = "KOI8-R"; }, true},
        {"size", [](PGUser::Options& o) { o.txtSize += 1; }, true},
        {"lines gap", [](PGUser::Options& o) { o.linesGap += 1; }, true},
        {"borders", [](PGUser::Options& o) { o.borders += 1; }, true},
        {"justification", [](PGUser::Options& o) { o.txtJustify = !o.txtJustify; }, true},
        {"hyphenation", [](PGUser::Options& o) { o.txtHyphenation = "off"; }, true},
        {"text codepage", [](PGUser::Options& o) { o.txtTextCodepage = "UTF-8"; }, false},
        {"colours", [](PGUser::Options& o) { o.txtFGColor ^= 0xff; o.txtBGColor ^= 0xff; }, false},
        {"rotation", [](PGUser::Options& o) { o.txtRotation = 1; }, false},
    };
    for (const Case& c : cases) {
        PGUser::setDefaultOptions();
        c.change(PGUser::options);
        PGTextSettings now = PGTextSettings::fromPreferences();
        EXPECT_EQ(c.differs, now != base) << c.what;
        EXPECT_EQ(!c.differs, now == base) << c.what;
    }
}

// Each page keeps the settings it was laid out with: a page made after a change has nothing to
// follow, while one made before lays itself out anew, once.
TEST_F(TextPage, EveryPageFollowsThePreferencesFromWhatItWasLaidOutWith) {
    PGTextPage before;
    fill(before, words(50));
    PGUser::options.txtSize += 4;
    PGTextPage after;
    fill(after, words(50));
    EXPECT_FALSE(after.followPreferences());
    EXPECT_FALSE(after.dirty());
    EXPECT_TRUE(before.followPreferences());
    EXPECT_TRUE(before.dirty());
    EXPECT_TRUE(before.settings() == after.settings());
    EXPECT_FALSE(before.followPreferences());
}

// "Justify text" off gives a page of ragged right edges, on another page than justified.
TEST_F(TextPage, JustifyOffLaysTheLinesFlushLeftAndHyphenationFollowsItsOption) {
    PGTextPage page;
    fill(page, words(200));
    page.layout().draw();
    std::vector<unsigned char> justified(page.layout().pixels, page.layout().pixels + 480 * 272);
    // The right edge of each text row's ink.
    auto rightEdges = [&page]() {
        std::vector<int> edges;
        for (int y = 0; y < 260; y++) {
            int right = -1;
            for (int x = 0; x < 480; x++)
                if (page.layout().pixels[y * 480 + x] > 128) right = x;
            if (right >= 0) edges.push_back(right);
        }
        return edges;
    };
    std::vector<int> before = rightEdges();
    PGUser::options.txtJustify = false;
    ASSERT_TRUE(page.followPreferences());
    EXPECT_FALSE(page.layout().justify);
    page.layout().draw();
    std::vector<int> after = rightEdges();
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_NE(std::vector<unsigned char>(page.layout().pixels, page.layout().pixels + 480 * 272), justified);
    int maxBefore = *std::max_element(before.begin(), before.end());
    int flushBefore = 0, flushAfter = 0;
    for (int e : before) flushBefore += e >= maxBefore - 2;
    for (int e : after) flushAfter += e >= maxBefore - 2;
    EXPECT_GT(flushBefore, (int)before.size() / 2) << "justified: most rows end at the right border";
    EXPECT_LT(flushAfter, flushBefore) << "flush left: fewer rows reach it";

    PGUser::options.txtHyphenation = "off";
    ASSERT_TRUE(page.followPreferences());
    EXPECT_EQ(page.layout().format->hyphenator, nullptr);
    EXPECT_EQ(page.layout().hyphenationLanguage(), "");
}

TEST_F(TextPage, TheLastScreenEndsWithTheLastLineAndNoScreenBeforeItDoes) {
    for (int count : {3, 400, 3000}) {
        SCOPED_TRACE(count);
        PGTextPage page;
        fill(page, words(count));
        page.setPosition(0);
        // A text of a few words fits the first screen, which is then also the last.
        bool fitsOneScreen = page.showsEnd();
        EXPECT_EQ(count == 3, fitsOneScreen);
        page.toEnd();
        EXPECT_TRUE(page.showsEnd());
        if (fitsOneScreen) {
            EXPECT_EQ(0, page.position());
            continue;
        }
        int last = page.position();
        page.layout().prevLine();
        EXPECT_FALSE(page.showsEnd()) << "a line higher no longer shows the end";
        page.setPosition(last);
        page.screenUp();
        EXPECT_LT(page.position(), last);
        EXPECT_FALSE(page.showsEnd());
    }
}

}  // namespace
