// Markup reduced to the bytes the layout receives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "pgfancytext.h"

namespace {

std::string reduce(const std::string& markup, int* reducedLength = nullptr) {
    int length = -1;
    char* out = PGFancyText::reduceMarkup(markup.data(), (int)markup.size(), length);
    EXPECT_NE(out, nullptr);
    if (!out) return "<null>";
    std::string result(out, (size_t)length);
    EXPECT_EQ(out[length], '\0') << "the reduced text ends in a 0 byte";
    if (reducedLength) *reducedLength = length;
    free(out);
    return result;
}

struct Reduction {
    const char* markup;
    std::string text;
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
        Reduction{"<P>Hello</P><BR>World", "\n\tHello\n\tWorld"},
        Reduction{"a&nbsp;b", "ab"},
        Reduction{"x&#8209;y", "x-y"},
        Reduction{"&amp;", "&amp;"},
        Reduction{"<html><head><title>T</title></head><body><p>Text</p></body></html>", "\n\t\n\tText"},
        Reduction{"<li>One<li>Two", "\n* One\n* Two"},
        // A line feed inside the source disappears; the words on either side touch.
        Reduction{"one\ntwo\r\n", "onetwo\r"},
        Reduction{"<p\nclass=\"x\">A</p>", "\n\tA"},
        // Prefixes: h1, hr, pre, poem, title-info, subtitle and link all take their group's rule.
        Reduction{"<h1>A</h1><hr/><pre>B</pre><poem>C", "\n\tA\n\t\n\tB\n\tC"},
        Reduction{"<title-info>x<subtitle>y<empty-line/>z", "\n\tx\n\ty\n\tz"},
        Reduction{"<LINK rel=a>L<dt>D<DL>", "\n* L\n* D\n* "},
        // Blocks vanish up to their closing tag, whatever the case of either.
        Reduction{"a<DESCRIPTION><p>gone</p></Description>b<binary id=1>AAAA</BINARY>c", "abc"},
        Reduction{"s<stylesheet>p{}</stylesheet>t", "st"},
        // A block never closed loses the rest.
        Reduction{"kept<head>lost<p>lost", "kept"},
        // Other tags write nothing; other entities stay.
        Reduction{"<body><i>a</i>&lt;<b>b</b>", "a&lt;b"},
        // Cut off by the end of the input: a tag without its ">", or a pattern's first letters.
        Reduction{"text<p class", "text\n\t"},
        Reduction{"text<b", "text"},
        Reduction{"text<", "text"},
        Reduction{"a&nb", "a"},
        Reduction{"a&#82", "a-"},
        Reduction{"", ""}),
    [](const ::testing::TestParamInfo<Reduction>& info) { return "Case" + std::to_string(info.index); });

TEST(MarkupReductionBounds, CutListTagGrowsByOneAndFitsTheBuffer) {
    // "<l" is the longest growth: two bytes become three. The buffer has the input's length
    // plus 2 bytes; under the address sanitizer a write past them would be caught.
    int length = 0;
    EXPECT_EQ(reduce("<l", &length), "\n* ");
    EXPECT_EQ(length, 3);
    std::string many;
    for (int i = 0; i < 100; i++) many += "<li>";
    EXPECT_EQ(reduce(many + "<l", &length).size(), 303u);
}

}  // namespace
