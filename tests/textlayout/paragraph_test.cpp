// Character classes, paragraph cutting, line breaking and alignment.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakeformat.h"
#include "textlayout.h"

namespace {

TEST(CharacterClass, FollowsTheTableAfterFolding) {
    struct Case {
        unsigned short code;
        int type;
    } cases[] = {
        {'E', 0}, {'e', 0}, {'a', 0}, {'U', 0}, {'b', 1}, {'Z', 1}, {'x', 1},
        {'Y', 3}, {'y', 3}, {',', 3}, {'-', 3}, {'7', 3}, {'!', 3}, {0, 3},
        {'.', 2}, {';', 2}, {':', 2}, {' ', 2}, {'"', 2}, {'\'', 2}, {9, 2}, {10, 2}, {13, 2},
        {0x0416, 1}, {0x0436, 1}, {0x0449, 1}, {0x0410, 0}, {0x042f, 0}, {0x044d, 0},
        {0x0401, 3}, {0x0451, 0}, {0x044a, 3}, {0x042b, 3}, {0x044c, 3}, {0x03b1, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(getType(c.code), c.type) << "code " << c.code;
}

// Cuts a whole text the way the layout does and returns each paragraph's units; told where the
// text ends, the cut looks at several units at a time, which must change nothing.
std::vector<std::u16string> cut(std::vector<unsigned short> text, bool endKnown = true) {
    std::vector<std::u16string> out;
    unsigned short* end = text.data() + text.size() - 1;
    unsigned short* p = text.data();
    while (p <= end && *p != 0) {
        LTextParagraph para;
        p = para.create(p, endKnown ? end : nullptr);
        std::u16string s;
        for (unsigned short* q = para.text; *q; q++) s += (char16_t)*q;
        out.push_back(s);
    }
    return out;
}

std::u16string u16(const std::string& s) {
    std::u16string r;
    for (unsigned char c : s) r += (char16_t)c;
    return r;
}

TEST(ParagraphCutting, JoinsShortLinesAndEndsAtEmptyIndentedOrLongLines) {
    std::string longLine(200, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"one\ntwo", {"one\ntwo"}},
        {"one\n\ntwo", {"one", "\ntwo"}},
        {"one\n  two", {"one", "  two"}},
        {"one\n\ttwo", {"one", "\ttwo"}},
        {longLine + "\nshort", {longLine, "short"}},
        {std::string(158, 'b') + "\nx", {std::string(158, 'b') + "\nx"}},
        {std::string(159, 'b') + "\nx", {std::string(159, 'b'), "x"}},
        // A joined line is measured from the line feed before it, not from the paragraph's start.
        {"ab\n" + std::string(158, 'b') + "\nx", {"ab\n" + std::string(158, 'b') + "\nx"}},
        {"ab\n" + std::string(159, 'b') + "\nx", {"ab\n" + std::string(159, 'b'), "x"}},
        {"A\r\nB", {"A \nB"}},
        {"A\n\rB", {"A\n B"}},
        {"ab\n\ncd", {"ab", "\ncd"}},
        {"ab\n\n\ncd", {"ab", "", "\ncd"}},
        {"last line\n", {"last line"}},
        {"a\rb", {"a b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> want;
        for (const std::string& p : c.paragraphs) want.push_back(u16(p));
        EXPECT_EQ(cut(units(c.text)), want) << c.text;
        EXPECT_EQ(cut(units(c.text), false), want) << c.text;
    }
}

// Texts of letters, Cyrillic (whose units have no bit in 0xF0F0, like the marks do), blanks,
// tabs, line feeds and carriage returns in both byte orders, at every offset within four units:
// the cut that looks at four units at once gives the paragraphs of the one that looks at each.
TEST(ParagraphCutting, LookingAtFourUnitsAtOnceCutsTheSameParagraphs) {
    const unsigned short kinds[] = {'a', 'z', 0x0401, 0x0410, 0x0100, ' ', '\t', '\n', '\r', 0x0a00, 0x0d00, 0x2000};
    unsigned seed = 5;
    for (int round = 0; round < 400; round++) {
        std::vector<unsigned short> text;
        int n = (int)(rand_r(&seed) % 300);
        int marks = 1 + round % 40;  // one unit in `marks` is not a letter
        for (int i = 0; i < n; i++) {
            unsigned r = (unsigned)rand_r(&seed);
            text.push_back(r % (unsigned)marks ? (unsigned short)('a' + r % 26) : kinds[r % 12]);
        }
        text.push_back(0);
        ASSERT_EQ(cut(text), cut(text, false)) << "round " << round;
    }
}

TEST(ParagraphCutting, TakesByteSwappedControlsAndKeepsOffsets) {
    std::vector<unsigned short> text = units("one..two");
    text[3] = 0x0a00;
    text[4] = 0x0a00;
    std::vector<std::u16string> got = cut(text);
    EXPECT_EQ(got, cut(text, false));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], u16("one"));
    EXPECT_EQ(got[1], std::u16string(1, (char16_t)0x0a00) + u16("two"));

    // The buffer keeps its length: paragraph starts sit at their offsets in the source.
    std::vector<unsigned short> crlf = units("ab\r\ncd\r\n\r\nef");
    unsigned short* p = crlf.data();
    unsigned short* end = crlf.data() + crlf.size() - 1;
    std::vector<long> starts;
    while (p <= end && *p) {
        LTextParagraph para;
        starts.push_back(para.create(p) - crlf.data());
        p = crlf.data() + starts.back();
    }
    EXPECT_EQ(starts, (std::vector<long>{9, 13}));  // the second starts with the invisible line feed
    EXPECT_EQ(crlf[2], ' ');
    EXPECT_EQ(crlf[3], '\n');
}

struct Measured {
    long end;
    int used, height, spaces;
    bool hyphen;
};

Measured measure(const std::vector<unsigned short>& text, int width, FakeFormat& f) {
    std::vector<unsigned short> u = text;
    unsigned short* end;
    Measured m;
    LTextLine::mesure(width, u.data(), &f, end, m.used, m.height, m.spaces, m.hyphen);
    m.end = end - u.data();
    return m;
}

Measured measure(const std::string& s, int width, FakeFormat& f) {
    return measure(units(s), width, f);
}

// With 10-pixel units a line overflows at unit i when (width - 4) lies in [10 i, 10 i + 10).
int overflowingAt(int i) { return 4 + 10 * i + 5; }

// A dictionary of two patterns, for exact hyphenation points: "to-ma-to", "pa-per", "pa-per-back".
class TinyDictionary {
public:
    TinyDictionary() {
        char name[] = "/tmp/pagrel-hyph-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        const char patterns[] = "UTF-8\n1ma\n1pe\n1ba\n";
        if (fd >= 0) {
            ssize_t written = write(fd, patterns, sizeof patterns - 1);
            (void)written;
            close(fd);
        }
        hyphenator = LHyphenator::load(path.c_str());
    }
    ~TinyDictionary() {
        delete hyphenator;
        unlink(path.c_str());
    }
    std::string path;
    LHyphenator* hyphenator;
};

TEST(LineBreaking, BreaksAtTheLastOpportunityOrADictionaryPointAfterIt) {
    TinyDictionary dictionary;
    ASSERT_NE(dictionary.hyphenator, nullptr);
    struct Case {
        std::string text;
        int overflowAt;
        bool hyphenation;
        long end;
        int used;
        int spaces;
        bool hyphen;
    } cases[] = {
        // Without a dictionary the line ends before the space, the word whole.
        {"the paper tomato", 13, false, 9, 9 * 640, 1, false},
        {"the paper tomato", 11, false, 9, 9 * 640, 1, false},
        // With one, to-mato lies after the last break and fits with its hyphen.
        {"the paper tomato", 13, true, 12, 13 * 640, 2, true},
        {"the paper tomato", 14, true, 12, 13 * 640, 2, true},
        // Overflowing at the m, "to-" and its hyphen do not fit: the space again.
        {"the paper tomato", 12, true, 9, 9 * 640, 1, false},
        // Two letters at least before a break, three after: "pa-perback" at the second p.
        {"paperback", 4, true, 2, 3 * 640, 0, true},
        {"paperback", 6, true, 5, 6 * 640, 0, true},   // paper-back
        // A word wider than the line, without dictionary points, is cut where it overflows.
        {"abcdefghij", 3, true, 3, 3 * 640, 0, false},
        // Everything fits: up to the terminator, trailing spaces included.
        {"ab cd  ", 20, true, 7, 7 * 640, 3, false},
        // Words with digits, slashes, underscores or @, and words in capitals, stay whole.
        {"the tomato2 x", 8, true, 3, 3 * 640, 0, false},
        {"the TOMATO x", 8, true, 3, 3 * 640, 0, false},
        {"a to_mato x", 7, true, 1, 640, 0, false},
    };
    for (const Case& c : cases) {
        FakeFormat f;
        f.hyphenator = c.hyphenation ? dictionary.hyphenator : nullptr;
        Measured m = measure(c.text, overflowingAt(c.overflowAt), f);
        std::string what = c.text + " overflowing at " + std::to_string(c.overflowAt) + (c.hyphenation ? " hyphenated" : "");
        EXPECT_EQ(m.end, c.end) << what;
        EXPECT_EQ(m.used, c.used) << what;
        EXPECT_EQ(m.spaces, c.spaces) << what;
        EXPECT_EQ(m.hyphen, c.hyphen) << what;
        EXPECT_EQ(m.height, 15);
    }
}

std::vector<unsigned short> units16(const std::u16string& s) {
    std::vector<unsigned short> u(s.begin(), s.end());
    u.push_back(0);
    return u;
}

// Where Unicode line breaking puts the end of a line of 10-pixel units.
TEST(LineBreaking, FollowsTheUnicodeRules) {
    struct Case {
        const char* what;
        std::u16string text;
        int overflowAt;
        long end;
        bool hyphen;
    } cases[] = {
        // Between ideographs, but never before a closing mark: 。 goes with the ideograph before it.
        {"ideographs", u"日本語の文章です", 5, 5, false},
        {"no full stop first", u"日本語の文。章です", 5, 4, false},
        {"no comma first", u"日本語の文、章です", 5, 4, false},
        {"an opening bracket goes with what it opens", u"日本語「文」章です", 5, 3, false},
        {"no fullwidth colon first", u"中文中文字：中文", 5, 4, false},
        {"Latin inside Chinese stays whole", u"中文abcdef中文", 6, 2, false},
        // A URL breaks after a slash or before a question mark, without a hyphen.
        {"url slash", u"see http://example.org/path/file", 25, 23, false},
        {"url query", u"http://ex.org/a?x=1&y=2", 17, 15, false},
        // A zero-width space is a break; a no-break space and a narrow one hold their words.
        {"zero-width space", u"abc\u200bdefgh", 6, 4, false},
        {"no-break space", u"ab cd\u00a0ef", 6, 2, false},
        {"narrow no-break space", u"ab 10\u202fkm", 6, 2, false},
        // A soft hyphen is a break that shows "-".
        {"soft hyphen", u"ab hyphen\u00adation", 12, 10, true},
        {"soft hyphen without room for its dash", u"ab hyphen\u00adation", 9, 2, false},
        // A line separator ends the line.
        {"line separator", u"ab\u2028cd ef", 20, 3, false},
        // A cut inside a word never separates a surrogate pair or a letter from its mark.
        {"pair kept", u"ab\U0001D400\U0001D400", 3, 4, false},
        {"mark kept", u"abe\u0301fg", 3, 4, false},
    };
    for (const Case& c : cases) {
        FakeFormat f;
        std::vector<unsigned short> u = units16(c.text);
        Measured m = measure(u, overflowingAt(c.overflowAt), f);
        EXPECT_EQ(m.end, c.end) << c.what;
        EXPECT_EQ(m.hyphen, c.hyphen) << c.what;
    }
}

TEST(LineBreaking, TakesOneUnitHoweverWideAndNothingAtTheTerminator) {
    FakeFormat f(100);
    Measured one = measure("wide", 20, f);
    EXPECT_EQ(one.end, 1);
    EXPECT_EQ(one.used, 6400);
    Measured none = measure("", 200, f);
    EXPECT_EQ(none.end, 0);
    EXPECT_EQ(none.used, 0);
    EXPECT_EQ(none.height, 15);
}

// Draws one line and returns the pen columns of the drawn units.
std::vector<int> penColumns(const std::string& s, int width, LTextLine::Aligment align,
                            std::string* codes = nullptr) {
    FakeFormat f;
    std::vector<unsigned short> u = units(s);
    std::vector<unsigned char> page(20 * 1000, 0);
    unsigned char* row = page.data() + 15 * 1000;
    f.setClip(page.data(), 20, 15);
    LTextLine line;
    line.flow(width, u.data(), &f);
    line.draw(row, 1000, width, &f, align);
    std::vector<int> cols;
    for (const FakeFormat::Drawn& d : f.drawn) {
        cols.push_back((int)(d.pen - row));
        if (codes) *codes += (char)d.code;
    }
    return cols;
}

TEST(LineDrawing, PlacesUnitsByAlignment) {
    struct Case {
        std::string text;
        int width;
        LTextLine::Aligment align;
        std::vector<int> columns;
    } cases[] = {
        {"ab cd", 100, LTextLine::left, {0, 10, 20, 30, 40}},
        {"ab cd", 100, LTextLine::right, {50, 60, 70, 80, 90}},
        {"ab cd", 100, LTextLine::center, {25, 35, 45, 55, 65}},
        // Justified with spaces: only the space stretches.
        {"ab cd", 100, LTextLine::justified, {0, 10, 20, 80, 90}},
        // Justified without spaces a Latin line is never letter-spaced.
        {"abcd", 100, LTextLine::justified, {0, 10, 20, 30}},
        // Trailing spaces are neither drawn nor counted for the alignment.
        {"ab  ", 100, LTextLine::right, {80, 90}},
        {"ab cd   ", 100, LTextLine::justified, {0, 10, 20, 80, 90}},
        // Leading spaces advance by their natural width and never stretch.
        {"  ab cd", 100, LTextLine::left, {20, 30, 40, 50, 60}},
        {"  ab cd", 100, LTextLine::justified, {20, 30, 40, 80, 90}},
        {"  abcd", 100, LTextLine::justified, {20, 30, 40, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(penColumns(c.text, c.width, c.align), c.columns) << c.text << " align " << c.align;
}

TEST(LineDrawing, ASoftHyphenShowsOnlyWhereTheLineBreaksAfterIt) {
    std::vector<unsigned short> u = units16(u"ab hyphen­ation");
    for (int width : {overflowingAt(12), 1000}) {
        FakeFormat f;
        std::vector<unsigned char> page(20 * 1000, 0);
        unsigned char* row = page.data() + 15 * 1000;
        f.setClip(page.data(), 20, 15);
        LTextLine line;
        line.flow(width, u.data(), &f);
        line.draw(row, 1000, width, &f, LTextLine::left);
        std::string codes;
        for (const FakeFormat::Drawn& d : f.drawn)
            if (d.code != 0xAD) codes += (char)d.code;
        EXPECT_EQ(codes, width == 1000 ? "ab hyphenation" : "ab hyphen-") << width;
        if (width != 1000) {
            EXPECT_EQ((int)(f.drawn.back().pen - row), 90) << "the dash after \"hyphen\"";
        }
    }
}

// Justified ideographic text takes the free room between its characters; a Latin word in it
// keeps its letters together, and spaces take their share.
TEST(LineDrawing, JustifiedIdeographicTextSpreadsBetweenCharactersOnly) {
    struct Case {
        std::u16string text;
        std::vector<int> columns;
    } cases[] = {
        {u"日本語文", {0, 40, 80, 120}},
        // 80 pixels of room over three gaps: after 日, after 本 and between b and 語.
        {u"日本ab語", {0, 36, 73, 83, 119}},
        // The space takes it all: a space and an ideograph beside it are one gap.
        {u"日 本", {0, 120}},
    };
    for (const Case& c : cases) {
        FakeFormat f;
        std::vector<unsigned short> u = units16(c.text);
        std::vector<unsigned char> page(20 * 1000, 0);
        unsigned char* row = page.data() + 15 * 1000;
        f.setClip(page.data(), 20, 15);
        LTextLine line;
        line.flow(130, u.data(), &f);
        line.draw(row, 1000, 130, &f, LTextLine::justified);
        std::vector<int> cols;
        for (const FakeFormat::Drawn& d : f.drawn)
            if (d.code != ' ') cols.push_back((int)(d.pen - row));
        EXPECT_EQ(cols, c.columns) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(JoinedLineFeed, MeasuresStretchesAndBreaksAsASpace) {
    FakeFormat f;
    // Each text measures as its twin with spaces: a joined line feed is one space, the one
    // beside a CR LF's space (or after a tab) none, and a line feed first on a line none.
    struct Case {
        std::string text, twin;
    } same[] = {
        {"word\nnext", "word next"},
        {"a\nb\nc", "a b c"},
        {"A \nB", "A B"},      // CR LF, the CR already a space
        {"A\n B", "A B"},      // LF CR
        {"A\t\nB", "A\tB"},
        {"\nnext", "next"},    // the invisible line feed that starts a paragraph
    };
    for (const Case& c : same) {
        Measured m = measure(c.text, 1000, f), twin = measure(c.twin, 1000, f);
        EXPECT_EQ(m.used, twin.used) << c.text;
        EXPECT_EQ(m.spaces, twin.spaces) << c.text;
    }

    // "word\nnext" overflowing inside "next" breaks at the line feed, without a hyphen.
    Measured broken = measure("word\nnext", overflowingAt(7), f);
    EXPECT_EQ(broken.end, 4);
    EXPECT_FALSE(broken.hyphen);
    EXPECT_EQ(broken.used, 4 * 640);
    EXPECT_EQ(broken.spaces, 0);

    // Justified, it takes the free room as a space does; it draws nothing itself.
    EXPECT_EQ(penColumns("ab\ncd", 100, LTextLine::justified), (std::vector<int>{0, 10, 80, 90}));
    EXPECT_EQ(penColumns("ab\ncd ef", 100, LTextLine::justified), (std::vector<int>{0, 10, 40, 50, 60, 80, 90}));
    EXPECT_EQ(penColumns("ab\ncd", 100, LTextLine::right), (std::vector<int>{50, 60, 80, 90}));
    // A CR LF line end stretches once, at its space.
    EXPECT_EQ(penColumns("ab \ncd", 100, LTextLine::justified), (std::vector<int>{0, 10, 20, 80, 90}));
}

TEST(JoinedLineFeed, AParagraphBreaksAtItAndKeepsEveryOffset) {
    FakeFormat f;
    std::vector<unsigned short> u = units("aaaa bbbb\ncccc dddd");
    std::vector<unsigned short> before = u;
    std::vector<std::u16string> paragraphs = cut(u);
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(u, before);  // the line feed stays in the text, at its offset
    LTextParagraph para;
    para.text = u.data();
    para.flow(10 * 10 + 4 + 5 + 16, &f);  // lines of 10 units
    ASSERT_EQ(para.lines.size(), 2u);
    EXPECT_EQ(para.lines[1].text - u.data(), 10);  // "cccc", after the line feed
    EXPECT_EQ(para.getLine(u.data() + 9), 0);

    // After a CR LF line end the next line starts at the line feed, as it always did.
    std::vector<unsigned short> crlf = units("aaaa bbbb \ncccc dddd");
    LTextParagraph withCR;
    withCR.text = crlf.data();
    withCR.flow(10 * 10 + 4 + 5 + 16, &f);
    ASSERT_EQ(withCR.lines.size(), 2u);
    EXPECT_EQ(withCR.lines[1].text - crlf.data(), 10);
}

TEST(ParagraphFlow, IndentsTheFirstLineAndSkipsSpacesAtBreaks) {
    FakeFormat f;
    std::vector<unsigned short> u = units("aaaa bbbb   cccc dddd");
    LTextParagraph para;
    para.text = u.data();
    para.flow(10 * 10 + 4 + 5 + 16, &f);  // first line 10 units, later lines 10 units too
    ASSERT_EQ(para.lines.size(), 2u);
    EXPECT_EQ(para.lines[0].text - u.data(), 0);
    EXPECT_EQ(para.lines[1].text - u.data(), 12);
    EXPECT_EQ(para.getLine(u.data() + 11), 0);
    EXPECT_EQ(para.getLine(u.data() + 12), 1);
    EXPECT_EQ(para.getLine(u.data() + 20), 1);

    para.flow(10 * 10 + 4 + 5, &f);  // now the first line holds 8 units only
    ASSERT_EQ(para.lines.size(), 3u);
    EXPECT_EQ(para.lines[1].text - u.data(), 5);

    std::vector<unsigned short> empty = units("");
    LTextParagraph blank;
    blank.text = empty.data();
    EXPECT_EQ(blank.getLine(empty.data()), 0);
    blank.flow(100, &f);
    ASSERT_EQ(blank.lines.size(), 1u);
    EXPECT_EQ(blank.lines[0].height, 15);
}

}  // namespace
