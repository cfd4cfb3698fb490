// Composed form (NFC) of decoded text: the stable units the normaliser is spared, and cases
// of composing, reordering, replacing broken surrogates and keeping what would grow.
#include <gtest/gtest.h>

#include <uninorm.h>
#include <unictype.h>

#include <string>
#include <vector>

#include "textlayout.h"

namespace {

std::u16string normalized(std::u16string s) {
    std::vector<unsigned short> units(s.begin(), s.end());
    units.push_back(0);
    int count = normalizeInPlace(units.data(), (int)s.size());
    return std::u16string(units.begin(), units.begin() + count);
}

// The units spared must be what the normaliser would leave alone in any neighbourhood: starters
// that are their own composed form and never the second part of a composition.
TEST(Normalization, TheUnitsSparedAreStableStartersThatComposeWithNothingBefore) {
    std::vector<bool> second(0x10000, false);
    for (ucs4_t c = 0; c < 0x110000; c++) {
        ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
        if (uc_canonical_decomposition(c, parts) == 2 && parts[1] < 0x10000) second[parts[1]] = true;
    }
    int spared = 0;
    for (unsigned u = 0; u < 0x10000; u++) {
        if (isHighSurrogate(u) || isLowSurrogate(u)) {
            EXPECT_FALSE(isNormalizationStable(u)) << std::hex << u;
            continue;
        }
        if (!isNormalizationStable(u)) continue;
        spared++;
        ASSERT_EQ(uc_combining_class(u), 0) << std::hex << "U+" << u;
        ASSERT_FALSE(second[u]) << std::hex << "U+" << u << " composes with what stands before it";
        uint16_t in[1] = {(uint16_t)u}, out[8];
        size_t length = 8;
        uint16_t* result = u16_normalize(UNINORM_NFC, in, 1, out, &length);
        ASSERT_EQ(result, out);
        ASSERT_EQ(length, 1u) << std::hex << "U+" << u;
        ASSERT_EQ(out[0], u) << std::hex << "U+" << u;
    }
    EXPECT_GT(spared, 40000);
}

TEST(Normalization, ComposesReordersAndReplacesBrokenSurrogates) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"plain ASCII", u"plain ASCII"},
        {u"Cafe\u0301!", u"Caf\u00e9!"},
        {u"e\u0301", u"\u00e9"},
        {u"\u0438\u0306\u0446\u0430", u"\u0439\u0446\u0430"},          // и + breve is й
        {u"a\u0323\u0302", u"\u1ead"},                                  // marks in canonical order first
        {u"a\u0302\u0323", u"\u1ead"},
        {u"\u1100\u1161\u11a8", u"\uac01"},                             // Hangul jamo
        {u"\u2126 \u212b", u"\u03a9 \u00c5"},                           // singletons
        {u"\ufb01", u"\ufb01"},                                         // compatibility forms stay
        {u"x\U0001F600y", u"x\U0001F600y"},
        {std::u16string(u"a") + (char16_t)0xD83D + u"b", u"a\ufffdb"},
        {std::u16string(u"a") + (char16_t)0xDE00 + u"b", u"a\ufffdb"},
        {std::u16string(u"end") + (char16_t)0xD83D, u"end\ufffd"},
        {u"\u0301start", u"\u0301start"},                               // a mark with no base
        {u"\ufb2c", u"\ufb2c"},                                         // would grow: kept
        {u"\u05e9\u05bc\u05c1", u"\u05e9\u05bc\u05c1"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalized(c.in), c.out) << std::string(c.in.begin(), c.in.end());
    // A run of marks longer than a stretch: normalised in pieces, never longer than before.
    std::u16string marks = u"e" + std::u16string(2000, u'\u0301');
    std::u16string done = normalized(marks);
    EXPECT_EQ(done.size(), marks.size() - 1);
    EXPECT_EQ(done[0], u'\u00e9');
}

TEST(Normalization, DecodedTextIsComposed) {
    const char utf8[] = "Cafe\xcc\x81 \xd0\xb8\xcc\x86";  // decomposed é and й
    int count = 0;
    unsigned short* units = decodeText(utf8, (int)sizeof(utf8) - 1, "UTF-8", count);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units, units + count), u"Caf\u00e9 \u0439");
    EXPECT_EQ(units[count], 0);
    free(units);
}

}  // namespace
