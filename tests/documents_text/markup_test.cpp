// Markup reduced to the paragraphs the layout receives, with what the reduction finds in it:
// headings, preformatted lines, links and notes, the encoding it declares, and where an older
// Pagrel's reduction reached the same text.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "markupreduction.h"

namespace {

// Test markup is written as UTF-8 literals, turned into UTF-16 units, passed through reduceMarkup,
// and turned back into UTF-8 so that a result can be compared with a readable string. Offsets in
// PGReducedMarkup count units of the reduced text, not bytes of the literal, so a test must take
// the text and the findings from the same reduce call. The tests with fixed markup check exact
// text, headings, links and older offsets, while the encoding test works on raw bytes and skips
// the reduction. The last test feeds in random pieces and checks only bounds and order.
std::u16string units(const std::string& utf8) {
    std::u16string r;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        unsigned code = c;
        // The lead byte tells how many bytes follow, and the mask on the next line keeps its
        // payload bits. For E2 80 A2, more is 2 and the mask is 0x0F, leaving 2; the two following
        // bytes shift in 0x00 and 0x22, which gives 0x2022. The input has to be well-formed, as
        // continuation bytes are not checked.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) code = c & (0x3F >> more);
        // The size check keeps a sequence cut off by the end of the string from reading past it.
        for (int k = 1; k <= more && i + k < utf8.size(); k++) code = code << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        i += more + 1;
        // Code points beyond 16 bits need a surrogate pair. For 0x1F600 the remainder is 0xF600:
        // its upper bits, 0x3D, give D83D and its lower ten bits, 0x200, give DE00.
        if (code >= 0x10000) {
            r += (char16_t)(0xD800 + ((code - 0x10000) >> 10));
            r += (char16_t)(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            r += (char16_t)code;
        }
    }
    return r;
}

// `markup` (UTF-8) reduced; what was found goes to `found`.
std::u16string reduce(const std::string& markup, PGReducedMarkup& found) {
    std::u16string input = units(markup);
    int length = -1;
    // The length goes in explicitly, so the reduction is told where the input ends. The result's
    // length comes back through the last argument, counted without the closing 0 unit.
    unsigned short* out = reduceMarkup(reinterpret_cast<const unsigned short*>(input.data()), (int)input.size(), found,
                                       length);
    // An ASSERT macro returns void and cannot be used in a function that returns a string. The
    // failure is recorded here and the next line leaves before the null pointer is used.
    EXPECT_NE(out, nullptr);
    if (!out) return u"<null>";
    std::u16string result(reinterpret_cast<const char16_t*>(out), (size_t)length);
    EXPECT_EQ(out[length], 0) << "the reduced units end in a 0 unit";
    // The caller owns the returned buffer and releases it with free. The copy into result has to
    // be made before this.
    free(out);
    return result;
}

std::u16string reduce(const std::string& markup) {
    PGReducedMarkup found;
    return reduce(markup, found);
}

// The text of the reduced units [from, to), line feeds as " / ".
std::string utf8Of(const std::u16string& s, int from = 0, int to = -1) {
    std::string r;
    // A negative end means the whole text, and an end past the text is pulled back. A caller can
    // therefore ask for a word's length at a wrong offset near the end and get a shorter string
    // that fails the comparison. The start is not adjusted, so it must not be negative.
    if (to < 0 || to > (int)s.size()) to = (int)s.size();
    for (int i = from; i < to; i++) {
        unsigned c = s[i];
        // A high surrogate takes the next unit with it, and the extra step of i keeps that unit
        // from being written again. D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. If the
        // range ends between the two, the half is written alone as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < to) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c == '\n') {
            r += " / ";
        } else if (c < 0x80) {
            r += (char)c;
        } else if (c < 0x800) {
            r += (char)(0xC0 | c >> 6), r += (char)(0x80 | (c & 0x3F));
        } else if (c >= 0x10000) {
            // This branch must come before the final else, which would otherwise take these values
            // and lose their upper bits in three bytes.
            r += (char)(0xF0 | c >> 18), r += (char)(0x80 | ((c >> 12) & 0x3F)), r += (char)(0x80 | ((c >> 6) & 0x3F));
            r += (char)(0x80 | (c & 0x3F));
        } else {
            r += (char)(0xE0 | c >> 12), r += (char)(0x80 | ((c >> 6) & 0x3F)), r += (char)(0x80 | (c & 0x3F));
        }
    }
    return r;
}

}  // namespace

// Each fragment against its paragraphs, one per line feed (written " / ").
TEST(MarkupReduction, FragmentsReduceToTheirParagraphs) {
    // The last paragraph also ends in a line feed, so non-empty expectations close with " / ", and
    // an empty line between paragraphs shows as " /  / ". In the pre case the tab becomes eight
    // spaces; the ninth space after the slash belongs to the separator.
    struct Case {
        const char* name;
        const char* markup;
        const char* paragraphs;
    } cases[] = {
        {"paragraphs and a break", "<P>Hello</P><BR>World", "Hello /  / World / "},
        {"a break inside a paragraph", "<p>one<br/>two</p>", "one / two / "},
        {"script, style and head never show",
         "<html><head><title>T</title><style>p{x:1}</style></head><body><script>var a = 1 < 2;</script>"
         "<p>Text</p><style type=\"text/css\">b{}</style><noscript>No script</noscript></body></html>",
         "Text / No script / "},
        {"a head left open ends where the body starts", "<head><title>T</title><body><p>Shown</p>", "Shown / "},
        {"comments never show", "<p>a<!-- hidden <p>b</p> -->c</p><!-- open to the end", "ac / "},
        {"a raw less-than sign eats no text", "<p>3 < 5 and 7 > 6; a <= b</p>", "3 < 5 and 7 > 6; a <= b / "},
        {"a less-than sign before another tag", "<p>x <y <b>bold</b></p>", "x <y bold / "},
        {"white space collapses", "<p>\n   Many   \t spaces\r\n and\nlines  </p>", "Many spaces and lines / "},
        {"inline tags join words without spaces", "<p>un<b>bold</b>ed <i>it</i> al</p>", "unbolded it al / "},
        {"pre keeps its lines and spaces", "<pre>\nint  main()\n{\n\treturn 0;\n}</pre><p>after</p>",
         "int  main() / { /         return 0; / } / after / "},
        {"table cells are set apart", "<table><tr><td>Cell11</td><td>Cell12</td></tr><tr><th>Cell21</th><td>Cell22</td></tr></table>",
         "Cell11 | Cell12 / Cell21 | Cell22 / "},
        {"divs and list items are paragraphs", "<div>One</div><div>Two<div>Three</div></div><ul><li>a<li>b</ul><ol start=\"3\"><li>c</li><li>d</li></ol>",
         "One / Two / Three / \xe2\x80\xa2 a / \xe2\x80\xa2 b / 3. c / 4. d / "},
        {"headings stand apart", "<p>Before</p><h1>Title</h1><p>After</p><h2>Sub</h2><h4>Small</h4>",
         "Before /  / Title / After /  / Sub / Small / "},
        {"a picture is not dropped", "<p>See <img src=\"a.png\"> and <img alt=\"a cat\" src=\"b.png\"/>.</p>",
         "See [picture] and [a cat]. / "},
        {"references", "a&nbsp;b x&#8209;y &amp; &lt;b&gt; &#x41;&#128512; &unknown; caf&eacute;",
         "a b x-y & <b> A\xf0\x9f\x98\x80 &unknown; caf\xc3\xa9 / "},
        {"CDATA is text", "<p><![CDATA[a < b & c]]></p>", "a < b & c / "},
        {"a tag cut off by the end", "text<p class", "text / "},
        {"nothing", "", ""},
        // FictionBook.
        {"a poem is one line a verse, a stanza set apart",
         "<FictionBook><body><section><poem><stanza><v>First line,</v><v>second line.</v></stanza>"
         "<stanza><v>Third</v></stanza></poem><p>Prose.</p></section></body></FictionBook>",
         "First line, / second line. /  / Third /  / Prose. / "},
        {"an epigraph and its author are paragraphs of their own",
         "<FictionBook><body><section><epigraph><p>\xd0\x92\xd1\x81\xd1\x91 \xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8f\xd0\xb5\xd1\x82\xd1\x81\xd1\x8f.</p>"
         "<text-author>\xd0\x93\xd0\xb5\xd1\x80\xd0\xb0\xd0\xba\xd0\xbb\xd0\xb8\xd1\x82</text-author></epigraph>"
         "<p>Text.</p><cite><p>Quoted.</p><text-author>Someone</text-author></cite><subtitle>* * *</subtitle></section></body></FictionBook>",
         "\xd0\x92\xd1\x81\xd1\x91 \xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8f\xd0\xb5\xd1\x82\xd1\x81\xd1\x8f. / "
         "\xd0\x93\xd0\xb5\xd1\x80\xd0\xb0\xd0\xba\xd0\xbb\xd0\xb8\xd1\x82 /  / Text. /  / Quoted. / Someone /  / * * * / "},
        {"a section's title is a heading, its description and binaries never show",
         "<?xml version=\"1.0\"?><FictionBook><description><title-info><book-title>Hidden</book-title></title-info></description>"
         "<body><title><p>Book</p></title><section><title><p>Chapter 1</p><p>The start</p></title><p>Text <style name=\"x\">styled</style>.</p>"
         "<empty-line/><p>More <image l:href=\"#i\"/> here.</p></section></body><binary id=\"i\">AAAA</binary></FictionBook>",
         "Book /  / Chapter 1 / The start / Text styled. /  / More [picture] here. / "},
        {"notes stay at the end",
         "<FictionBook><body><section><p>A word<a l:href=\"#n1\" type=\"note\">[1]</a>.</p></section></body>"
         "<body name=\"notes\"><title><p>Notes</p></title><section id=\"n1\"><title><p>1</p></title><p>The note.</p></section></body></FictionBook>",
         "A word[1]. /  / Notes / 1 / The note. / "},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(utf8Of(reduce(c.markup)), c.paragraphs) << c.name;
}

// HTML depth is the heading level less one, and h4 is no heading here. In FictionBook it follows
// section nesting: the body title and a top-level section title are both 0, a section inside that
// is 1. The title of a poem and that of a single note are not listed.
TEST(MarkupReduction, HeadingsAreFoundWithTheirDepthAndStyled) {
    struct Case {
        const char* name;
        const char* markup;
        std::vector<std::string> headings;  // "depth:text"
    } cases[] = {
        {"HTML h1 to h3", "<h1>One</h1><p>x</p><h2>Two</h2><h3>Three</h3><h4>Not</h4><h2>Two <b>b</b><br>c</h2>",
         {"0:One / ", "1:Two / ", "2:Three / ", "1:Two b / c / "}},
        {"FictionBook sections by depth",
         "<FictionBook><body><title><p>Book</p></title><section><title><p>Part 1</p></title><section><title><p>Chapter 1</p></title>"
         "<p>x</p><poem><title><p>Poem</p></title><stanza><v>v</v></stanza></poem></section></section>"
         "<section><title><p>Part 2</p></title></section></body>"
         "<body name=\"notes\"><title><p>Notes</p></title><section id=\"n1\"><title><p>1</p></title><p>n</p></section></body></FictionBook>",
         {"0:Book / ", "0:Part 1 / ", "1:Chapter 1 / ", "0:Part 2 / ", "0:Notes / "}},
    };
    for (const Case& c : cases) {
        PGReducedMarkup found;
        std::u16string text = reduce(c.markup, found);
        std::vector<std::string> headings;
        for (const PGReducedMarkup::Heading& h : found.headings) {
            // The range is half-open and takes in the heading's closing line feed. A br within h2
            // leaves one heading spanning two lines, hence "1:Two b / c / ".
            headings.push_back(std::to_string(h.depth) + ":" + utf8Of(text, h.offset, h.end));
            EXPECT_EQ(found.styleAt(h.offset), PGReducedMarkup::kHeading) << c.name;
        }
        EXPECT_EQ(headings, c.headings) << c.name;
    }
    // The reduced text is a, line feed, x, line feed, y, line feed, so offsets 0, 2 and 4 are the
    // three letters. Plain text has style 0, and both lines of the pre carry the preformatted
    // style.
    PGReducedMarkup found;
    std::u16string text = reduce("<p>a</p><pre>x\ny</pre>", found);
    EXPECT_EQ(found.styleAt(0), 0);
    EXPECT_EQ(found.styleAt(2), PGReducedMarkup::kPreformatted) << utf8Of(text);
    EXPECT_EQ(found.styleAt(4), PGReducedMarkup::kPreformatted) << utf8Of(text);
}

TEST(MarkupReduction, LinksNotesAndTheirTargetsAreFound) {
    PGReducedMarkup found;
    std::u16string text = reduce(
        "<FictionBook><body><section id=\"ch1\"><p>A word<a l:href=\"#n1\" type=\"note\">1</a> and "
        "<a xlink:href=\"#ch1\">back</a>, <a l:href=\"http://x\">out</a>.</p></section></body>"
        "<body name=\"notes\"><section id=\"n1\"><p>The note.</p></section></body></FictionBook>",
        found);
    // This has to be an ASSERT, since the lines below index three links and would read past the
    // vector if fewer were found.
    ASSERT_EQ(found.links.size(), 3u) << utf8Of(text);
    EXPECT_EQ(utf8Of(text, found.links[0].offset, found.links[0].end), "1");
    // The "#" is dropped from a target within the document, so it can be compared directly with an
    // anchor's id.
    EXPECT_EQ(found.links[0].target, u"n1");
    EXPECT_TRUE(found.links[0].note);
    EXPECT_FALSE(found.links[0].external);
    EXPECT_EQ(utf8Of(text, found.links[1].offset, found.links[1].end), "back");
    // This link also stays inside the document, but points to an ordinary section and has no note
    // type, so being internal alone does not make a link a note.
    EXPECT_FALSE(found.links[1].note);
    EXPECT_FALSE(found.links[1].external);
    // A link out of the document keeps its address whole.
    EXPECT_EQ(utf8Of(text, found.links[2].offset, found.links[2].end), "out");
    EXPECT_EQ(found.links[2].target, u"http://x");
    EXPECT_TRUE(found.links[2].external);
    // Without this flag the loop would pass silently if no anchor had the id.
    bool noteFound = false;
    for (const PGReducedMarkup::Anchor& a : found.anchors) {
        if (a.id != u"n1") continue;
        noteFound = true;
        // The anchor points at the first letter of the target's text, and "The note." is nine
        // units long.
        EXPECT_EQ(utf8Of(text, a.offset, a.offset + 9), "The note.");
    }
    EXPECT_TRUE(noteFound);
}

TEST(MarkupReduction, AnOlderPagrelsOffsetsLandOnTheSameWords) {
    // What the older reduction made of this: "\n\t\n\tFirst paragraph of words.\n\tSecond one\n\t* item"
    // (the html tag took the rule of h1, the head went whole).
    const std::string markup =
        "<html><head><title>T</title></head><body><p>First paragraph\nof words.</p>"
        "<h1>Second one</h1><ul><li>item</li></ul></body></html>";
    PGReducedMarkup found;
    std::u16string text = reduce(markup, found);
    // The offsets below mean something only against this exact text, so a mismatch ends the test.
    ASSERT_EQ(utf8Of(text), "First paragraph of words. /  / Second one / \xe2\x80\xa2 item / ");
    struct Case {
        // Offsets count units of the older text quoted above. Its four leading units put "First"
        // at 4, which is 0 now, and "Second" moves from 31 to 27. By "item" the shift has grown to
        // five, from 45 to 40, so one constant correction would not do.
        int legacy;
        const char* word;
    } cases[] = {{4, "First"}, {10, "paragraph"}, {20, "of words"}, {31, "Second"}, {38, "one"}, {45, "item"}};
    for (const Case& c : cases) {
        int at = found.fromLegacyOffset(c.legacy);
        EXPECT_EQ(utf8Of(text, at, at + (int)strlen(c.word)), c.word) << c.legacy;
    }
    // The older text has line feeds and tabs before its first word, and an offset among them must
    // not come out negative.
    EXPECT_EQ(found.fromLegacyOffset(0), 0);
    EXPECT_LE(found.fromLegacyOffset(100000), (int)text.size());
}

TEST(MarkupReduction, AnOlderOffsetPastTheEndLandsWithinTheText) {
    // A place saved in a longer text, or by a reduction that kept more: whether or not any paragraph
    // moved, it lands within what there is now.
    for (const char* markup : {"", "\n", "   ", "<p></p>", "word", "<p>one</p><p>two</p>"}) {
        PGReducedMarkup found;
        std::u16string text = reduce(markup, found);
        // The text's size itself is allowed, as the position just after the last unit. For empty
        // markup the reduced text is empty, so the result may not exceed 0.
        for (int legacy : {1, 5, 100000}) EXPECT_LE(found.fromLegacyOffset(legacy), (int)text.size()) << markup << " " << legacy;
        EXPECT_EQ(found.fromLegacyOffset(-3), 0) << markup;
    }
}

// The name comes back in the spelling of the markup. A prolog without an encoding lets a later
// meta element decide, an empty value counts as no declaration, and encoding= in plain text is
// ignored.
TEST(MarkupReduction, TheDeclaredEncodingIsReadFromThePrologOrAMetaElement) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* declared;  // null: none
    } cases[] = {
        {"an XML prolog", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><FictionBook>", "windows-1251"},
        {"a prolog behind a mark", "\xef\xbb\xbf<?xml version='1.0' encoding='UTF-8' ?>", "UTF-8"},
        {"a prolog without one", "<?xml version=\"1.0\"?><html><meta charset=\"koi8-r\">", "koi8-r"},
        {"meta charset", "<!DOCTYPE html><html><head><meta charset=iso-8859-7></head>", "iso-8859-7"},
        {"http-equiv", "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">",
         "Shift_JIS"},
        {"no declaration", "<html><head><meta name=\"author\" content=\"x\"></head>", nullptr},
        {"plain text", "Just words, encoding=\"utf-8\" in the text.", nullptr},
        {"an empty value", "<meta charset=\"\">", nullptr},
    };
    for (const Case& c : cases) {
        // The array is passed with its full size of 32, which has to hold the name and its
        // terminator. It starts out empty so that it is a valid string before the call.
        char name[32] = "";
        bool found = declaredEncoding(c.bytes.data(), (int)c.bytes.size(), name, sizeof name);
        EXPECT_EQ(found, c.declared != nullptr) << c.name;
        // With no declaration expected there is no name to compare, and only the returned false is
        // checked.
        if (c.declared) {
            EXPECT_STREQ(name, c.declared) << c.name;
        }
    }
}

TEST(MarkupReductionBounds, AnyUnitsReduceToATerminatedText) {
    // Tags, references and their pieces in random order, cut anywhere; the address sanitizer
    // watches the buffers.
    const char* const pieces[] = {"<li", "<l", "<p>", "&#", "&#x", "1114111", "128512", "FFFF", ";", "&", "amp",
                                  "nbsp", "&nbsp;", "&#8209;", "<head", "</head>", "\n", "x", "<dt", "&mdash;",
                                  "<pre>", "</pre>", "<img alt=\"", "\"", "<td>", "<!--", "-->", "<h1>", "</h1>",
                                  "<title>", "<FictionBook>", "<section>", "<a href=\"#x\">", "</a>", "<", ">"};
    // rand_r keeps its whole state in this variable, so a fixed start repeats the same sequence of
    // inputs with the same C library and a failure can be reproduced.
    unsigned seed = 5;
    for (int round = 0; round < 3000; round++) {
        std::string markup;
        // The count runs from 0 to 15, so empty markup is among the inputs.
        int n = (int)(rand_r(&seed) % 16);
        for (int i = 0; i < n; i++) markup += pieces[rand_r(&seed) % (sizeof(pieces) / sizeof(pieces[0]))];
        PGReducedMarkup found;
        // The reduce helper also checks in each round that a buffer came back and ends in a 0
        // unit.
        std::u16string reduced = reduce(markup, found);
        for (const PGReducedMarkup::Heading& h : found.headings) {
            EXPECT_LE(0, h.offset) << markup;
            EXPECT_LE(h.offset, h.end) << markup;
            EXPECT_LE(h.end, (int)reduced.size()) << markup;
        }
        // Starting at 1 gives each entry a predecessor, and a list with no or one entry skips the
        // loop.
        for (size_t i = 1; i < found.legacy.size(); i++) {
            // Both columns may repeat a value but must not go back, so a later place in the older
            // text never maps to an earlier entry in the new one.
            EXPECT_LE(found.legacy[i - 1].legacy, found.legacy[i].legacy) << markup;
            EXPECT_LE(found.legacy[i - 1].reduced, found.legacy[i].reduced) << markup;
        }
    }
}
