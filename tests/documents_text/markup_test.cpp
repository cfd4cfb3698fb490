// Markup reduced to the bytes the layout receives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "pgfancytext.h"

namespace {

// The units of `markup` (ASCII, each byte one unit) reduced.
std::u16string reduce(const std::string& markup, int* reducedLength = nullptr) {
    std::u16string input;
    for (unsigned char c : markup) input += (char16_t)c;
    int length = -1;
    unsigned short* out = PGFancyText::reduceMarkup(reinterpret_cast<const unsigned short*>(input.data()),
                                                    (int)input.size(), length);
    EXPECT_NE(out, nullptr);
    if (!out) return u"<null>";
    EXPECT_EQ(out[0], 0xFEFF) << "the reduced units start with the byte-order mark";
    std::u16string result(reinterpret_cast<const char16_t*>(out + 1), (size_t)length);
    EXPECT_EQ(out[length + 1], 0) << "the reduced units end in a 0 unit";
    if (reducedLength) *reducedLength = length;
    free(out);
    return result;
}

struct Reduction {
    const char* markup;
    std::u16string text;
};

void PrintTo(const Reduction& r, std::ostream* os) {
    *os << '"' << r.markup << '"';
}

class MarkupReduction : public ::testing::TestWithParam<Reduction> {};

TEST_P(MarkupReduction, ReducesTo) {
    EXPECT_EQ(reduce(GetParam().markup), GetParam().text) << GetParam().markup;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupReduction,
    ::testing::Values(
        Reduction{"<P>Hello</P><BR>World", u"\n\tHello\n\tWorld"},
        Reduction{"a&nbsp;b", u"a b"},
        Reduction{"x&#8209;y", u"x-y"},
        Reduction{"&amp;", u"&"},
        Reduction{"<html><head><title>T</title></head><body><p>Text</p></body></html>", u"\n\t\n\tText"},
        // Every list item starts a paragraph of its own.
        Reduction{"<li>One<li>Two", u"\n\t* One\n\t* Two"},
        Reduction{"After break.<ul><li>One</li><li>Two</li></ul>", u"After break.\n\t* One\n\t* Two"},
        // A line feed inside the source is a blank between the words on either side, and
        // nothing where white space or a paragraph's start is before it.
        Reduction{"one\ntwo\r\nthree", u"one two\r three"},
        Reduction{"<p>\nText \nmore\n\n\tend\n", u"\n\tText more \tend "},
        Reduction{"\nfirst", u"first"},
        Reduction{"<p\nclass=\"x\">A</p>", u"\n\tA"},
        // Prefixes: h1, hr, pre, poem, title-info, subtitle and link all take their group's rule.
        Reduction{"<h1>A</h1><hr/><pre>B</pre><poem>C", u"\n\tA\n\t\n\tB\n\tC"},
        Reduction{"<title-info>x<subtitle>y<empty-line/>z", u"\n\tx\n\ty\n\tz"},
        Reduction{"<LINK rel=a>L<dt>D<DL>", u"\n\t* L\n\t* D\n\t* "},
        // Blocks vanish up to their closing tag, whatever the case of either.
        Reduction{"a<DESCRIPTION><p>gone</p></Description>b<binary id=1>AAAA</BINARY>c", u"abc"},
        Reduction{"s<stylesheet>p{}</stylesheet>t", u"st"},
        // A block never closed loses the rest.
        Reduction{"kept<head>lost<p>lost", u"kept"},
        // Other tags write nothing.
        Reduction{"<body><i>a</i>&lt;<b>b</b>", u"a<b"},
        // Character references: the XML five, named ones of HTML, numeric ones in both bases.
        Reduction{"First&nbsp;para &lt;b&gt; &quot;q&quot; &apos;s", u"First para <b> \"q\" 's"},
        Reduction{"&mdash;&ndash;&hellip;&laquo;x&raquo;&ldquo;q&rdquo;&lsquo;q&rsquo;&bdquo;",
                  u"\u2014\u2013\u2026\u00abx\u00bb\u201cq\u201d\u2018q\u2019\u201e"},
        Reduction{"&#8212;&#x2014;&#X2014;&#169;&#x41;", u"\u2014\u2014\u2014\u00a9A"},
        Reduction{"&iexcl;&auml;&Ouml;&eacute;&szlig;&AElig;&yuml;&copy;&euro;&oelig;",
                  u"\u00a1\u00e4\u00d6\u00e9\u00df\u00c6\u00ff\u00a9\u20ac\u0153"},
        Reduction{"&#128512;", u"\U0001F600"},
        // References to white space become a space; invisible ones vanish.
        Reduction{"a&#32;b&#x20;c&#160;d&#xA0;e&#9;f&#10;g&#13;h&ensp;i&emsp;j&thinsp;k",
                  u"a b c d e f g h i j k"},
        Reduction{"soft&shy;hy&#173;phen&zwnj;", u"softhyphen"},
        // Unknown or malformed references stay as written.
        Reduction{"&unknown; &amp &#xZZ; &#; &#0; &#55296; &#1114112; &AMP; & x &averyverylongname;",
                  u"&unknown; &amp &#xZZ; &#; &#0; &#55296; &#1114112; &AMP; & x &averyverylongname;"},
        // Cut off by the end of the input: a tag without its ">", or a pattern's first letters.
        Reduction{"text<p class", u"text\n\t"},
        Reduction{"text<b", u"text"},
        Reduction{"text<", u"text"},
        Reduction{"a&nb", u"a "},
        Reduction{"a&#82", u"a-"},
        Reduction{"a&amp", u"a&amp"},
        Reduction{"", u""}),
    [](const ::testing::TestParamInfo<Reduction>& info) { return "Case" + std::to_string(info.index); });

TEST(MarkupReductionBounds, CutListTagGrowsByTwoAndFitsTheBuffer) {
    // "<l" is the longest growth: two units become four. The buffer has room for the input's
    // length plus 4 units; under the address sanitizer a write past them would be caught.
    int length = 0;
    EXPECT_EQ(reduce("<l", &length), u"\n\t* ");
    EXPECT_EQ(length, 4);
    std::string many;
    for (int i = 0; i < 100; i++) many += "<li>";
    EXPECT_EQ(reduce(many + "<l", &length).size(), 404u);
}

TEST(MarkupReductionBounds, AnyUnitsReduceWithinTheBuffer) {
    // Tags, references and their pieces in random order, cut anywhere; the address sanitizer
    // catches a write past the length + 4 units.
    const char* const pieces[] = {"<li", "<l", "<p>", "&#", "&#x", "1114111", "128512", "FFFF", ";", "&", "amp",
                                  "nbsp", "&nbsp;", "&#8209;", "<head", "</head>", "\n", "x", "<dt", "&mdash;"};
    unsigned seed = 5;
    for (int round = 0; round < 2000; round++) {
        std::string markup;
        int n = (int)(rand_r(&seed) % 12);
        for (int i = 0; i < n; i++) markup += pieces[rand_r(&seed) % (sizeof(pieces) / sizeof(pieces[0]))];
        int length = -1;
        std::u16string reduced = reduce(markup, &length);
        EXPECT_LE(length, (int)markup.size() + 2) << markup;
    }
}

}  // namespace
