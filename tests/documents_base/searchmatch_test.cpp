// Matching a typed text in a document's characters: what counts as the same letter, how blanks,
// line ends and hyphens at a line's end are read, and the order in which a search goes through a
// document's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgsearch.h"
#include "pgutf8.h"
#include "searchmatch.h"

namespace {

// The text as a reader would see it, in lines; each match is given back as the text from its
// first to its last character, line ends written "|".
class Collect : public PGSearchSink {
public:
    // Holds the positions just as they were given to feed(), with the last one inside the match,
    // so a match of one character has two equal numbers.
    std::vector<std::pair<int, int>> found_;
    void found(int first, int last) override { found_.push_back({first, last}); }
};

// Feeds the lines as a page would be fed and turns the reported positions back into text. Each
// character's position is its index in `chars`. A line's end takes an index too, although
// lineEnd() is given none, so the numbers passed to feed() skip one between lines. The result
// therefore shows the text as written, not as folded for comparing.
std::vector<std::string> matches(const std::string& pattern, const std::vector<std::string>& lines) {
    PGSearchPattern p;
    p.set(pattern.c_str());
    Collect sink;
    PGSearchMatcher matcher(p, sink);
    std::vector<unsigned> chars;  // 0 for a line's end
    for (const std::string& line : lines) {
        for (const char* s = line.c_str(); *s;) {
            unsigned c = pgUtf8Next(s);
            // Must come before the push_back, while the size of `chars` is still the index this
            // character is about to get.
            matcher.feed(c, int(chars.size()));
            chars.push_back(c);
        }
        matcher.lineEnd();
        chars.push_back(0);
    }
    matcher.finish();
    std::vector<std::string> out;
    for (auto& m : sink.found_) {
        std::string text;
        // The range includes its last position, so hyphens and line ends inside a match show up,
        // as in "hyphen-|ated".
        for (int i = m.first; i <= m.second; ++i) {
            char b[5];
            // For a line's end the comma expression stores the bar and gives 1 as the length.
            // Otherwise the encoder fills `b` and returns how many bytes it used.
            int n = chars[size_t(i)] ? pgUtf8Encode(chars[size_t(i)], b) : (b[0] = '|', 1);
            text.append(b, size_t(n));
        }
        out.push_back(text);
    }
    return out;
}

struct Case {
    const char* what;
    std::string pattern;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

TEST(SearchMatch, AReaderFindsTheWordsWhateverCaseAccentsAndLineEndsTheyHave) {
    // Expected strings keep the spelling of the text: "strasse" has seven letters but matches the
    // six characters of "straße". A hyphen at a line's end may be dropped or kept, so both
    // "hyphenated" and "well-known" are found across one. Of "aaaaa" the search for "aa" takes
    // positions 0-1 and 2-3 and leaves the fifth letter. Literals such as "\xad" "ated" are split
    // because a hex escape would otherwise swallow the following a as another digit.
    const std::vector<Case> cases = {
        {"case", "WAR", {"war and War and wAR"}, {"war", "War", "wAR"}},
        {"accents in the text", "muller", {"Herr Müller und Frau MÜLLER"}, {"Müller", "MÜLLER"}},
        {"accents in the search", "müller", {"Muller"}, {"Muller"}},
        {"decomposed accents", "muller", {"Mu\xcc\x88ller"}, {"Mu\xcc\x88ller"}},
        {"yo is ye", "елка", {"Ёлка и ёлка"}, {"Ёлка", "ёлка"}},
        {"Greek tonos and final sigma", "αθηνας", {"ΑΘΗΝΑΣ, Αθήνας"}, {"ΑΘΗΝΑΣ", "Αθήνας"}},
        {"sharp s", "strasse", {"Hauptstraße"}, {"straße"}},
        {"a ligature", "find", {"we \xef\xac\x81nd it"}, {"\xef\xac\x81nd"}},
        {"letters with a stroke", "lodz", {"Łódź"}, {"Łódź"}},
        {"curly apostrophe", "don't", {"I don\xe2\x80\x99t know"}, {"don\xe2\x80\x99t"}},
        {"blanks of any kind and number", "war and peace", {"War\xc2\xa0\xc2\xa0 and \tpeace"},
         {"War\xc2\xa0\xc2\xa0 and \tpeace"}},
        {"a line end is a blank", "war and peace", {"war and", "peace"}, {"war and|peace"}},
        {"the next line's indentation too", "and peace", {"war and", "    peace"}, {"and|    peace"}},
        {"a hyphenated line end", "hyphenated", {"a hyphen-", "ated word"}, {"hyphen-|ated"}},
        {"a hyphen before the line's end blanks", "hyphenated", {"a hyphen-  ", "ated word"}, {"hyphen-  |ated"}},
        {"a compound over a line end", "well-known", {"a well-", "known fact"}, {"well-|known"}},
        {"a compound on one line", "well-known", {"well-known, well known"}, {"well-known"}},
        {"a hyphen inside a line stays", "hyphenated", {"hyphen-ated"}, {}},
        {"a soft hyphen", "hyphenated", {"hyph\xc2\xad", "enated and hy\xc2\xadphen\xc2\xad" "ated"},
         {"hyph\xc2\xad|enated", "hy\xc2\xadphen\xc2\xad" "ated"}},
        {"words run together are not words apart", "war and peace", {"warand peace", "war andpeace"}, {}},
        {"a dash is a hyphen", "1990-1995", {"from 1990\xe2\x80\x93" "1995"}, {"1990\xe2\x80\x93" "1995"}},
        {"matches do not overlap", "aa", {"aaaaa"}, {"aa", "aa"}},
        {"a match after a false start", "abc", {"ababc aabc"}, {"abc", "abc"}},
        {"blanks around the search go", "  peace ", {"peace"}, {"peace"}},
        {"nothing like it", "tolstoy", {"war and peace"}, {}},
        {"across a long run of one letter", "aab", {"aaaaaaaab"}, {"aab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(matches(c.pattern, c.lines), c.expected) << c.what;
}

TEST(SearchMatch, ASearchOfBlanksOrNothingFindsNothingToLookFor) {
    PGSearchPattern p;
    EXPECT_FALSE(p.set(""));
    EXPECT_FALSE(p.set("   \t "));
    // The length must be 0 after a refused pattern, so that nothing is left to match.
    EXPECT_EQ(p.length, 0);
    EXPECT_TRUE(p.set("  a  b "));
    EXPECT_EQ(p.length, 3) << "a, one blank, b";
}

TEST(SearchMatch, SixtyFourCharactersThatFoldLongStillMatch) {
    // 64 "ß" fold to 128 letters: beyond one word of the matcher's states.
    std::string word;
    for (int i = 0; i < 64; ++i) word += "\xc3\x9f";
    std::string plain(128, 's');
    // The blank after x and the one before y must stay outside the match, which covers the 128
    // plain letters exactly.
    EXPECT_EQ(matches(word, {"x " + plain + " y"}), std::vector<std::string>{plain});
    // The other way round, 128 typed letters are used up by 64 characters of text, two by each,
    // and the match has to end on the last "ß".
    EXPECT_EQ(matches(plain, {word}), std::vector<std::string>{word});
    // One letter short of the pattern must give nothing. This would fail if the states beyond the
    // first 64 were lost or cut off.
    EXPECT_TRUE(matches(plain, {std::string(127, 's')}).empty());
}

TEST(SearchMatch, ResettingForgetsAMatchBegunOnTheLastPage) {
    PGSearchPattern p;
    p.set("ab");
    Collect sink;
    PGSearchMatcher matcher(p, sink);
    matcher.feed('a', 0);
    // Without the reset, the a at 0 and the b at 1 would join into a match across two pages. The
    // later pair at 2 and 3 shows that the matcher still works with the same pattern afterwards.
    matcher.reset();
    matcher.feed('b', 1);
    EXPECT_TRUE(sink.found_.empty());
    matcher.feed('a', 2);
    matcher.feed('b', 3);
    ASSERT_EQ(sink.found_.size(), 1u);
    EXPECT_EQ(sink.found_[0], std::make_pair(2, 3));
}

TEST(SearchParts, TheSearchGoesFromThePartReadOnAndRoundToItAgain) {
    struct Order {
        int parts, first;
        // A document of n parts gives n + 1 visits, because the starting part comes up again at
        // the end with `wrapped` true. From part 3 of 5 the order is 3, 4, then 0, 1, 2 and 3 once
        // more. When the start is part 0, only that last visit is wrapped.
        std::vector<std::pair<int, bool>> visits;  // part, wrapped
    };
    const std::vector<Order> orders = {
        {5, 3, {{3, false}, {4, false}, {0, true}, {1, true}, {2, true}, {3, true}}},
        {3, 0, {{0, false}, {1, false}, {2, false}, {0, true}}},
        {1, 0, {{0, false}, {0, true}}},
        {4, 9, {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}}},  // a wild start is the first
    };
    for (const Order& o : orders) {
        PGSearch s;
        ASSERT_TRUE(s.begin("word", o.parts, o.first));
        std::vector<std::pair<int, bool>> seen;
        // The bound of 20 ends the loop should next() never finish. The longest order here has six
        // visits.
        while (s.searching() && seen.size() < 20) {
            // Part and wrapped state belong to the current step, so they are read before next()
            // moves on.
            seen.push_back({s.part(), s.wrapped()});
            s.next();
        }
        EXPECT_EQ(seen, o.visits) << o.parts << " parts from " << o.first;
        EXPECT_EQ(s.state(), PGSearch::kDone);
        EXPECT_EQ(s.stepsDone(), s.stepCount());
    }
    // Blanks alone are refused, and the search must not count as running afterwards. With a real
    // word and no parts, begin() accepts but there is no step to make.
    PGSearch none;
    EXPECT_FALSE(none.begin("  ", 5, 0));
    EXPECT_FALSE(none.searching());
    PGSearch empty;
    EXPECT_TRUE(empty.begin("word", 0, 0)) << "a document without parts: found nothing, at once";
    EXPECT_FALSE(empty.searching());
}

TEST(SearchParts, HitsStopAtTheirMostAndTheStartPartsSecondVisitAddsNoneTwice) {
    PGSearch s;
    ASSERT_TRUE(s.begin("word", 3, 1));
    PGSearchHit hit = {};
    hit.part = 1;
    hit.first = 10;
    s.add(hit);
    // Same part and same first position, as when the starting part is read a second time: the
    // count stays at 1. A new position in that part, below, is a new hit.
    s.add(hit);
    EXPECT_EQ(s.count(), 1u);
    hit.first = 20;
    s.add(hit);
    EXPECT_EQ(s.count(), 2u);
    // Starting from the current count gives each hit a position of its own, so none is dropped as
    // a repeat. The loop offers ten hits more than there is room for.
    for (size_t i = s.count(); i < PGSearch::kMostHits + 10; ++i) {
        hit.part = 2;
        hit.first = int(i);
        s.add(hit);
    }
    EXPECT_EQ(s.count(), PGSearch::kMostHits);
    EXPECT_EQ(s.state(), PGSearch::kDone) << "a word common enough ends the search there";
}

TEST(SearchParts, AHitsContextKeepsItsWordsNearTheRowsStartAndMarksThem) {
    // Works with three kinds of position. find() gives a byte offset, setContext() wants character
    // indexes with `to` just past the word, and markFrom and markTo come back as byte offsets into
    // the context. The word has to occur in the text, and its first occurrence is the one marked.
    auto context = [](const std::string& text, const std::string& word) {
        std::vector<uint32_t> chars;
        for (const char* s = text.c_str(); *s;) chars.push_back(pgUtf8Next(s));
        size_t at = text.find(word);
        int from = pgUtf8Count(text.substr(0, at).c_str());
        int to = from + pgUtf8Count(word.c_str());
        PGSearchHit hit = {};
        PGSearch::setContext(hit, chars.data(), int(chars.size()), from, to);
        std::string c = hit.context;
        // Puts brackets around the marked bytes, so one comparison checks both the text and the
        // marks.
        return c.substr(0, hit.markFrom) + "[" + c.substr(hit.markFrom, size_t(hit.markTo - hit.markFrom)) + "]" +
               c.substr(hit.markTo);
    };
    EXPECT_EQ(context("Herr Müller went home.", "Müller"), "Herr [Müller] went home.");
    EXPECT_EQ(context("one two three four five six seven eight nine ten Müller went home", "Müller"),
              "seven eight nine ten [Müller] went home");
    std::string longTail(200, 'x');
    // One of the kContextBytes goes to the closing zero, which leaves kContextBytes - 1 bytes of
    // text.
    std::string c = context("a word " + longTail, "word");
    EXPECT_EQ(c.substr(0, 8), "a [word]");
    EXPECT_EQ(c.size(), size_t(PGSearchHit::kContextBytes - 1 + 2)) << "cut to the room, the two brackets added";
    // Four letters of two bytes each make the mark run from 0 to 8. Marks counted in characters
    // would close the bracket after the second letter.
    EXPECT_EQ(context("ёлка ёлка", "ёлка"), "[ёлка] ёлка") << "bytes of two-byte letters";
}

}  // namespace
