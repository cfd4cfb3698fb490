// The document layout: decoding with fallbacks, paging, the reading position, the page with
// its progress bar, and hostile settings (lines gap, border, tiny pages, empty texts).
#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakeformat.h"
#include "fzscreen.h"
#include "textlayout.h"
#include "tempfolder.h"
#include "textlayoutsetup.h"
#include "transcode.h"

namespace {

// Log lines of the whole binary go to a folder of its own rather than the file system's root.
class LogFolder : public ::testing::Environment {
public:
    static std::string path;
    void SetUp() override {
        folder = new TempFolder;
        path = folder->root();
        FZScreen::setBaseFolder((path + "/tests").c_str());
    }
    void TearDown() override {
        delete folder;
        folder = nullptr;
    }

private:
    TempFolder* folder = nullptr;
};
std::string LogFolder::path;
::testing::Environment* const logFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

std::u16string decoded(const LTextLayout& layout) {
    std::u16string s;
    for (unsigned short* p = layout.text; p && *p; p++) s += (char16_t)*p;
    return s;
}

std::u16string ascii16(const std::string& s) {
    std::u16string r;
    for (unsigned char c : s) r += (char16_t)c;
    return r;
}

std::string utf16le(const std::string& ascii) {
    std::string r;
    for (char c : ascii) {
        r += c;
        r += '\0';
    }
    return r;
}

std::string utf16be(const std::string& ascii) {
    std::string r;
    for (char c : ascii) {
        r += '\0';
        r += c;
    }
    return r;
}

// "word0 word1 ..." up to `count` words.
std::string numberedWords(int count) {
    std::string s;
    for (int i = 0; i < count; i++) s += "word" + std::to_string(i) + " ";
    return s;
}

// "Привет мир как дела" in UTF-8 and its units.
const char kRussianUtf8[] =
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80 "
    "\xd0\xba\xd0\xb0\xd0\xba \xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb0";
const char16_t kRussian[] = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440 "
                            u"\u043a\u0430\u043a \u0434\u0435\u043b\u0430";

TEST(Decoding, WhatTheBytesShowSettlesTheEncodingAndBadBytesShowAsReplacements) {
    std::string english = "The quick brown fox jumps over the lazy dog";
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
        std::u16string expected;
    } cases[] = {
        {"English UTF-8 read as CP1251", english, "CP1251", ascii16(english)},
        {"Russian UTF-8 read as CP1251", kRussianUtf8, "CP1251", kRussian},
        {"UTF-16LE read as CP1251", utf16le(english), "CP1251", ascii16(english)},
        {"UTF-16LE read as UTF-16", utf16le(english), "UTF-16", ascii16(english)},
        {"UTF-16BE with a mark read as KOI8-R", "\xfe\xff" + utf16be(english), "KOI8-R", ascii16(english)},
        {"UTF-16LE read as KOI8-R", utf16le(english), "KOI8-R", ascii16(english)},
        // "ёлка и ёж": six bytes beyond ASCII, too few for the detector to overrule a reader's
        // codepage in which they read as words, enough for it to find them without one.
        {"a short CP1251 text read as CP1251", transcode("ёлка и ёж", "CP1251"), "CP1251", u"ёлка и ёж"},
        {"a short CP1251 text read as Auto", transcode("ёлка и ёж", "CP1251"), "Auto", u"ёлка и ёж"},
        {"a short KOI8-R text read as KOI8-R", transcode("ёлка и ёж", "KOI8-R"), "KOI8-R", u"ёлка и ёж"},
        // UTF-16LE is taken as it is when chosen: the program's own units.
        {"signs read as UTF-16LE", "\x81\x82\x83\x84\x85\x86", "UTF-16LE", u"\u8281\u8483\u8685"},
        {"digits read as UTF-16LE", "1234567890", "UTF-16LE", u"\u3231\u3433\u3635\u3837\u3039"},
        {"a short Cyrillic word as UTF-16LE", "\x14\x04\x30\x04", "UTF-16LE", u"\u0414\u0430"},
        // UTF-8 with a stray bad byte among many good sequences is still UTF-8, the byte a
        // replacement character; bytes that are mostly not UTF-8 are some other codepage.
        {"UTF-8 with one bad byte", "Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen, sch\xc3\xb6n, s\xc3\xbc\xc3\x9f, "
                                    "\xc3\xa4 \xc3\xb6 \xc3\xbc \xfe \xc3\x84\xc3\x96",
         "UTF-8", u"Grüße aus München, schön, süß, ä ö ü \ufffd ÄÖ"},
        {"bytes that are not UTF-8, read as UTF-8", "ab\xff" "cd \xc3 efgh\xfe", "UTF-8", u"abÿcd Ã efghþ"},
    };
    for (const Case& c : cases) {
        LTextLayout layout(nullptr);
        setText(layout, c.bytes, c.encoding);
        EXPECT_EQ(decoded(layout), c.expected) << c.name;
        EXPECT_EQ(layout.length, (int)c.expected.size() + 1) << c.name;
        EXPECT_EQ(layout.paragraphs.size(), 1u) << c.name;
    }
}

// Whether a text is UTF-8 is told by its first 64 KiB from the first byte beyond ASCII: a long
// ASCII start does not hide the codepage after it, and what follows well-formed UTF-8 that far
// is read as UTF-8 too, a bad byte a replacement.
TEST(Decoding, TheFirstTensOfKibibytesBeyondAsciiTellUtf8) {
    const std::string cyrillic = transcode("Съешь же ещё этих мягких французских булок, да выпей чаю. ", "CP1251");
    const std::string umlauts = "\xc3\xa4\xc3\xb6\xc3\xbc ";
    std::string asciiThenCp1251(70 * 1024, 'a');
    for (int i = 0; i < 40; i++) asciiThenCp1251 += cyrillic;
    std::string utf8ThenCp1251;
    while (utf8ThenCp1251.size() < 70 * 1024) utf8ThenCp1251 += umlauts;
    utf8ThenCp1251 += "\xe4";
    LTextLayout layout(nullptr);
    setText(layout, asciiThenCp1251, "CP1251");
    EXPECT_EQ(u"Съешь", decoded(layout).substr(70 * 1024, 5));
    setText(layout, utf8ThenCp1251, "CP1251");
    std::u16string text = decoded(layout);
    EXPECT_EQ(u"äöü ", text.substr(0, 4));
    EXPECT_EQ(u"ü \ufffd", text.substr(text.size() - 3));
}

std::u16string units16(const std::string& utf8) {
    std::string le = transcode(utf8, "UTF-16LE");
    std::u16string r;
    for (size_t i = 0; i + 1 < le.size(); i += 2) r += (char16_t)((unsigned char)le[i] | (unsigned char)le[i + 1] << 8);
    return r;
}

const char* const kOffered[] = {"UTF-16", "UTF-8", "CP1251", "KOI8-R"};

TEST(Decoding, EveryStoredFormReadsRightUnderEveryOfferedCodepage) {
    const std::string russian =
        "\xd0\x92 \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xb5 \xd0\xb1\xd1\x8b\xd0\xbb\xd0\xbe "
        "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe, \xd0\xb8 \xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe "
        "\xd0\xb1\xd1\x8b\xd0\xbb\xd0\xbe \xd1\x83 \xd0\x91\xd0\xbe\xd0\xb3\xd0\xb0. "
        "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
        "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
        "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
        "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba, \xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5\xd0\xb9 "
        "\xd1\x87\xd0\xb0\xd1\x8e.";
    const std::string german =
        "Die W\xc3\xbcrde des Menschen ist unantastbar. Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen, "
        "sch\xc3\xb6ne Stra\xc3\x9f" "e, h\xc3\xb6ren und m\xc3\xb6gen.";
    const std::string finnish = "Hyv\xc3\xa4\xc3\xa4 p\xc3\xa4iv\xc3\xa4\xc3\xa4, mit\xc3\xa4 kuuluu? "
                                "Kes\xc3\xa4 ja j\xc3\xa4rvi, mets\xc3\xa4 ja syksy.";
    const std::string french = "O\xc3\xb9 \xc3\xaates-vous, \xc3\xa9l\xc3\xa8ve? Le c\xc5\x93ur a ses raisons, "
                               "d\xc3\xa9j\xc3\xa0 l'\xc3\xa9t\xc3\xa9 \xc3\xa0 c\xc3\xb4t\xc3\xa9 du gar\xc3\xa7on.";
    const std::string ascii = "id;x=1,y=2;total=40% <a href=\"#\">{1,2,3}</a> 10:45:00 [ERR] 404 #!/bin/sh";
    struct Form {
        const char* name;
        std::string text;
        std::string bytes;
    } forms[] = {
        {"UTF-8", russian, russian},
        {"UTF-8 with a mark", russian, "\xef\xbb\xbf" + russian},
        {"Windows-1251", russian, transcode(russian, "CP1251")},
        {"KOI8-R", russian, transcode(russian, "KOI8-R")},
        {"UTF-16LE", russian, transcode(russian, "UTF-16LE")},
        {"UTF-16LE with a mark", russian, "\xff\xfe" + transcode(russian, "UTF-16LE")},
        {"UTF-16BE", russian, transcode(russian, "UTF-16BE")},
        {"UTF-16BE with a mark", russian, "\xfe\xff" + transcode(russian, "UTF-16BE")},
        {"German Latin-1", german, transcode(german, "ISO-8859-1")},
        {"Finnish Latin-1", finnish, transcode(finnish, "ISO-8859-1")},
        {"French Windows-1252", french, transcode(french, "CP1252")},
        {"ASCII with digits and signs", ascii, ascii},
        {"ASCII as UTF-16LE", ascii, transcode(ascii, "UTF-16LE")},
        // A Palm DOC book's text ends in the zeros of records it did not fill.
        {"KOI8-R padded with zeros", russian, transcode(russian, "KOI8-R") + std::string(101, '\0')},
        {"UTF-16LE padded with zeros", russian, transcode(russian, "UTF-16LE") + std::string(101, '\0')},
    };
    for (const Form& f : forms) {
        ASSERT_FALSE(f.bytes.empty()) << f.name;
        ASSERT_FALSE(units16(f.text).empty()) << f.name;
        for (const char* chosen : kOffered) {
            LTextLayout layout(nullptr);
            setText(layout, f.bytes, chosen);
            EXPECT_EQ(decoded(layout), units16(f.text)) << f.name << " read with " << chosen;
        }
    }
}

TEST(Decoding, AnInvalidUtf16UnitBecomesOneReplacementCharacter) {
    // "Hello ", a lone U+D800, " world": the rest of the text keeps its byte order.
    std::string le = utf16le("Hello ") + std::string("\x00\xd8", 2) + utf16le(" world");
    std::string be = utf16be("Hello ") + std::string("\xd8\x00", 2) + utf16be(" world");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"UTF-16LE", le}, {"UTF-16LE with a mark", "\xff\xfe" + le}, {"UTF-16BE", be},
                 {"UTF-16BE with a mark", "\xfe\xff" + be}};
    for (const Case& c : cases)
        for (const char* chosen : kOffered) {
            LTextLayout layout(nullptr);
            setText(layout, c.bytes, chosen);
            EXPECT_EQ(decoded(layout), u"Hello \ufffd world") << c.name << " read with " << chosen;
        }
}

TEST(Decoding, TheChosenCodepageDecidesWhatTheBytesLeaveOpen) {
    // "мир" is three bytes in either Cyrillic codepage, and valid Cyrillic in both.
    const std::string peace = "\xd0\xbc\xd0\xb8\xd1\x80";
    for (const char* stored : {"CP1251", "KOI8-R"}) {
        std::string bytes = transcode(peace, stored);
        ASSERT_EQ(bytes.size(), 3u) << stored;
        for (const char* chosen : {"CP1251", "KOI8-R"}) {
            LTextLayout layout(nullptr);
            setText(layout, bytes, chosen);
            EXPECT_EQ(decoded(layout), units16(transcode(bytes, "UTF-8", chosen)))
                << "stored in " << stored << ", read with " << chosen;
        }
    }
}

// `count` strings of up to `longest` random bytes, in turn bare and behind each byte-order mark;
// every third has no byte above 0x8F.
std::vector<std::string> randomTexts(unsigned seed, int count, int longest) {
    const std::string marks[] = {"", "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff"};
    std::vector<std::string> texts;
    for (int round = 0; round < count; round++) {
        std::string bytes = marks[round % 4];
        int n = (int)(rand_r(&seed) % (unsigned)longest);
        for (int i = 0; i < n; i++) bytes += (char)(rand_r(&seed) % (round % 3 ? 256 : 0x90));
        texts.push_back(bytes);
    }
    return texts;
}

TEST(Decoding, AnyBytesGiveATerminatedTextThatFitsItsBuffer) {
    // Random bytes, and random bytes behind each byte-order mark, in every offered codepage; the
    // address sanitizer watches the buffers.
    for (const std::string& bytes : randomTexts(18, 300, 200)) {
        for (const char* chosen : {"UTF-16", "UTF-8", "CP1251", "KOI8-R", "NO-SUCH-CODEPAGE"}) {
            int count = -1;
            unsigned short* units = decodeText(bytes.data(), (int)bytes.size(), chosen, count);
            ASSERT_NE(units, nullptr);
            EXPECT_GE(count, 0);
            EXPECT_LE(count, (int)bytes.size());
            EXPECT_EQ(units[count], 0);
            free(units);
        }
    }
}

// Decoding in the block the bytes were read into gives the units a decoded copy gives, for
// every stored form and for random bytes behind every byte-order mark.
TEST(Decoding, DecodingInTheBytesOwnBlockGivesTheUnitsOfACopy) {
    std::vector<std::string> inputs = {"", "a", std::string(kRussianUtf8), transcode(kRussianUtf8, "CP1251"),
                                       "\xff\xfe" + transcode(kRussianUtf8, "UTF-16LE"),
                                       transcode(kRussianUtf8, "UTF-16BE"), "\xef\xbb\xbf" + numberedWords(3000)};
    for (const std::string& bytes : randomTexts(7, 40, 5000)) inputs.push_back(bytes);
    for (const std::string& bytes : inputs)
        for (const char* chosen : {"UTF-16", "UTF-8", "CP1251", "KOI8-R", "NO-SUCH-CODEPAGE"}) {
            int copyCount = -1, ownCount = -1;
            unsigned short* copy = decodeText(bytes.data(), (int)bytes.size(), chosen, copyCount);
            char* block = static_cast<char*>(malloc(bytes.size() + 1));
            ASSERT_NE(block, nullptr);
            memcpy(block, bytes.data(), bytes.size());
            unsigned short* own = decodeTextInPlace(block, (int)bytes.size(), chosen, ownCount);
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 16, 0u);
            ASSERT_EQ(ownCount, copyCount) << bytes.size() << " bytes read with " << chosen;
            EXPECT_EQ(memcmp(own, copy, 2 * (size_t)copyCount + 2), 0) << bytes.size() << " bytes read with " << chosen;
            free(copy);
            free(own);
        }
}

// In TSCII one byte can stand for four Tamil units. Decoding in place must neither write over
// bytes it has yet to read nor run past the block: the text ends, correct as far as it goes.
TEST(Decoding, AnEncodingThatMakesMoreUnitsThanBytesEndsTheTextInsideItsBlock) {
    // Forced, so that neither the detector nor a reading of the bytes chooses another codepage.
    std::string bytes = std::string(100, 'a') + std::string(3, '\x82');
    LDecoding how;
    how.preference = "TSCII";
    how.forced = true;
    std::u16string full(100, u'a');
    for (int i = 0; i < 3; i++) full += u"\u0bb8\u0bcd\u0bb0\u0bc0";
    for (bool inPlace : {false, true}) {
        int count = -1;
        unsigned short* units;
        if (inPlace) {
            char* block = static_cast<char*>(malloc(bytes.size()));
            ASSERT_NE(block, nullptr);
            memcpy(block, bytes.data(), bytes.size());
            units = decodeTextInPlace(block, (int)bytes.size(), how, count);
        } else {
            units = decodeText(bytes.data(), (int)bytes.size(), how, count);
        }
        ASSERT_NE(units, nullptr);
        EXPECT_GE(count, 100) << "inPlace " << inPlace;
        EXPECT_LE(count, (int)bytes.size() + 1) << "inPlace " << inPlace;
        EXPECT_EQ(units[count], 0);
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(units), count), full.substr(0, count)) << "inPlace " << inPlace;
        free(units);
    }
}

TEST(Decoding, EmptyTextsGiveAnEmptyPageWithItsProgressBar) {
    struct Case {
        std::string bytes;
        const char* encoding;
    } cases[] = {{"", "CP1251"}, {"", "UTF-16"}, {std::string("\0abcdefghijklmnop", 17), "CP1251"}, {"\xff\xfe", "UTF-8"}};
    for (const Case& c : cases) {
        LTextLayout layout(nullptr);
        setText(layout, c.bytes, c.encoding);
        EXPECT_TRUE(layout.paragraphs.empty());
        ASSERT_TRUE(useBuiltInFont(layout, 16));
        layout.nextPage();
        layout.prevPage();
        layout.nextLine();
        layout.prevLine();
        layout.setPosition(100);
        layout.zoomIn();
        layout.draw();
        for (int y = 0; y < 272; y++)
            for (int x = 0; x < 480; x++) ASSERT_EQ(layout.pixels[y * 480 + x], y >= 269 ? 80 : 0);
    }
}

// A layout of fixed geometry: 10-pixel units, lines 15 pixels high, on a 480 x 272 page.
class Paging : public ::testing::Test {
protected:
    LTextLayout layout{nullptr};
    FakeFormat* format = nullptr;

    void open(const std::string& ascii) {
        setText(layout, ascii, "CP1251");
        delete layout.format;
        format = new FakeFormat();
        layout.format = format;
        LSize page{480, 272};
        layout.setSize(page);
    }
    // Each of `count` paragraphs is one indented line of six units, so paragraph k starts at 6 k.
    void openLines(int count) {
        std::string s;
        for (int i = 0; i < count; i++) s += "\tline\n";
        open(s);
    }
    // One paragraph of `count` lines of 44 units (at 10 px a 464-pixel line holds 46).
    void openParagraph(int count) {
        std::string s;
        for (int i = 0; i < count; i++) s += std::string(43, 'x') + " ";
        open(s);
    }
    int lineIndex() { return layout.topLine; }
    int rowInk(int y) {
        int n = 0;
        for (int x = 0; x < layout.size.width; x++) n += layout.pixels[y * layout.size.width + x] == 255;
        return n;
    }
    int firstInkColumn(int y) {
        for (int x = 0; x < layout.size.width; x++)
            if (layout.pixels[y * layout.size.width + x] == 255) return x;
        return -1;
    }
    int lastInkColumn(int y) {
        for (int x = layout.size.width - 1; x >= 0; x--)
            if (layout.pixels[y * layout.size.width + x] == 255) return x;
        return -1;
    }
};

TEST_F(Paging, APageShowsSeventeenLinesAndPagesMoveBySeventeen) {
    openLines(60);
    ASSERT_EQ(layout.paragraphs.size(), 60u);
    // Baselines at rows 15 .. 255; the 18th would be at 270, inside the progress bar.
    for (int k = 1; k <= 17; k++) EXPECT_GT(rowInk(15 * k - 1), 0) << "line " << k;
    for (int y = 256; y < 269; y++) EXPECT_EQ(rowInk(y), 0) << "row " << y;

    layout.nextPage();
    EXPECT_EQ(layout.topParagraph, 17);
    layout.nextPage();
    EXPECT_EQ(layout.topParagraph, 34);
    layout.prevPage();
    EXPECT_EQ(layout.topParagraph, 17);

}

TEST_F(Paging, ABaselineOnTheProgressBarsTopRowIsNotDrawn) {
    openLines(300);
    // Lines one pixel high with one row of ink: baselines at rows 1 .. 268, and 269 is out.
    format = new FakeFormat(10, 1, 1);
    delete layout.format;
    layout.format = format;
    LSize page{480, 272};
    layout.setSize(page);
    EXPECT_GT(rowInk(267), 0);
    EXPECT_EQ(rowInk(268), 0);
    layout.nextPage();
    EXPECT_EQ(layout.topParagraph, 268);
}

TEST_F(Paging, PagesWithinOneParagraphAndAtTheStart) {
    openParagraph(60);
    ASSERT_EQ(layout.paragraphs.size(), 1u);
    ASSERT_EQ(layout.paragraphs[0].lines.size(), 60u);
    layout.nextPage();
    EXPECT_EQ(lineIndex(), 17);
    layout.nextPage();
    layout.nextPage();
    EXPECT_EQ(lineIndex(), 51);
    for (int i = 0; i < 11; i++) layout.prevLine();
    EXPECT_EQ(lineIndex(), 40);
    // The backward walk overshoots by one line and steps forward again ...
    layout.prevPage();
    EXPECT_EQ(lineIndex(), 23);
    // ... except where the start of the text stopped it: the first line stays on the page.
    layout.prevPage();
    EXPECT_EQ(lineIndex(), 6);
    layout.prevPage();
    EXPECT_EQ(lineIndex(), 0);
    layout.prevPage();
    EXPECT_EQ(lineIndex(), 0);
    layout.prevLine();
    EXPECT_EQ(lineIndex(), 0);
}

TEST_F(Paging, TheEndOfTheTextStopsLinesAndPages) {
    openLines(60);
    for (int i = 0; i < 3; i++) layout.nextPage();
    EXPECT_EQ(layout.topParagraph, 51);
    layout.nextPage();  // the walk stops at the last line; the step back leaves the one before it
    EXPECT_EQ(layout.topParagraph, 58);
    layout.nextLine();
    EXPECT_EQ(layout.topParagraph, 59);
    layout.nextLine();
    EXPECT_EQ(layout.topParagraph, 59);
    EXPECT_EQ(layout.topLine, 0);
    layout.draw();
    EXPECT_GT(rowInk(14), 0);
    EXPECT_EQ(rowInk(29), 0);
}

TEST_F(Paging, SetPositionFindsTheLineHoldingTheOffset) {
    openParagraph(30);
    struct Case {
        int position, paragraph, line;
    } cases[] = {{0, 0, 0}, {44 * 5, 0, 5}, {44 * 5 + 3, 0, 5}, {44 * 5 - 1, 0, 4}, {-7, 0, 0}, {44 * 29 + 10, 0, 29},
                 {1 << 30, 0, 29}};
    for (const Case& c : cases) {
        layout.setPosition(c.position);
        EXPECT_EQ(layout.topParagraph, c.paragraph) << c.position;
        EXPECT_EQ(layout.topLine, c.line) << c.position;
    }
    openLines(10);
    layout.setPosition(6 * 4 + 2);
    EXPECT_EQ(layout.topParagraph, 4);
    layout.setPosition(100000);
    EXPECT_EQ(layout.topParagraph, 9);
    EXPECT_EQ(layout.topLine, 0);
}

TEST_F(Paging, JoinedLineFeedsKeepOffsetsAndPositionsLandOnTheirWords) {
    // Words wrapped at 64 columns: one paragraph, whose screen lines (46 units) break at the
    // line feeds as at spaces, so that every screen line starts at a word.
    std::string s, line;
    for (int i = 0; i < 300; i++) {
        std::string word = "word" + std::to_string(10 + i % 90) + (i % 3 ? "" : "s");
        if (!line.empty() && line.size() + 1 + word.size() > 64) {
            s += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    s += line + "\n";
    open(s);
    ASSERT_TRUE(layout.shape.joined);
    ASSERT_EQ(layout.paragraphs.size(), 1u);
    EXPECT_EQ(layout.length, (int)s.size());  // the last line feed became the terminator
    for (size_t i = 0; i + 1 < s.size(); i++) ASSERT_EQ(layout.text[i], (unsigned char)s[i]) << i;
    std::vector<int> starts;
    for (size_t i = 0; i < layout.paragraphs[0].lines.size(); i++)
        starts.push_back((int)(layout.paragraphs[0].lines[i].text - layout.text));
    ASSERT_GT(starts.size(), 10u);
    int afterLineFeed = 0;
    for (size_t i = 1; i < starts.size(); i++) {
        int at = starts[i];
        ASSERT_TRUE(s[at - 1] == ' ' || s[at - 1] == '\n') << "line " << i << " starts inside a word";
        ASSERT_NE(s[at], ' ');
        afterLineFeed += s[at - 1] == '\n';
        layout.setPosition(at + 2);
        EXPECT_EQ(layout.position(), at);
    }
    EXPECT_GT(afterLineFeed, 3);
}

TEST_F(Paging, ProgressBarShowsTheReadingPosition) {
    openLines(60);
    EXPECT_EQ(layout.length, 360);
    for (int y = 269; y < 272; y++)
        for (int x = 0; x < 480; x++) ASSERT_EQ(layout.pixels[y * 480 + x], 80) << x << "," << y;
    layout.setPosition(180);
    layout.draw();
    for (int x = 0; x < 480; x++) {
        EXPECT_EQ(layout.pixels[269 * 480 + x], 80);
        EXPECT_EQ(layout.pixels[270 * 480 + x], x < 240 ? 255 : 80) << x;
        EXPECT_EQ(layout.pixels[271 * 480 + x], 80);
    }
}

TEST_F(Paging, FirstLinesAreIndentedAndOnlyLastLinesAreLeftAligned) {
    // Two lines: "aaaa bbbb ... " words of 4 units; the second line is short.
    std::string s;
    for (int i = 0; i < 10; i++) s += "abcd ";
    s += "\n\tend";
    open(s);
    ASSERT_EQ(layout.paragraphs.size(), 2u);
    ASSERT_EQ(layout.paragraphs[0].lines.size(), 2u);
    // First line: 16 pixels right of the border, justified out to the right border.
    EXPECT_EQ(firstInkColumn(14), 8 + 16);
    // (a unit's ink is one pixel short of its advance; stretching rounds down by up to a pixel)
    EXPECT_NEAR(lastInkColumn(14), 480 - 8 - 2, 1);
    // Second, last line of its paragraph: left-aligned at the border, units packed.
    EXPECT_EQ(firstInkColumn(29), 8);
    EXPECT_EQ(lastInkColumn(29), 8 + 4 * 10 - 2);
    // The next paragraph's single line: indented, then the tab's four units of nothing, "end".
    EXPECT_EQ(firstInkColumn(44), 8 + 16 + 40);
    EXPECT_EQ(rowInk(44), 3 * 9);
}

TEST_F(Paging, JustifyOffLaysEveryLineFlushLeft) {
    std::string s;
    for (int i = 0; i < 10; i++) s += "abcd ";
    open(s);
    ASSERT_EQ(layout.paragraphs[0].lines.size(), 2u);
    EXPECT_NEAR(lastInkColumn(14), 480 - 8 - 2, 1) << "justified out to the right border";
    layout.justify = false;
    layout.draw();
    // Nine words of five units (the last without its space), packed from the indent.
    EXPECT_EQ(firstInkColumn(14), 8 + 16);
    EXPECT_EQ(lastInkColumn(14), 8 + 16 + 44 * 10 - 2);
    EXPECT_EQ(firstInkColumn(29), 8);
    EXPECT_EQ(lastInkColumn(29), 8 + 4 * 10 - 2);
}

TEST_F(Paging, LinesGapsThatCancelTheHeightStillEndDrawingAndPaging) {
    for (int gap : {-15, -16, -1000}) {
        openParagraph(600);
        layout.setLinesGap(gap);
        layout.draw();
        int before = layout.topLine;
        layout.nextPage();
        EXPECT_GT(layout.topLine, before) << gap;
        layout.prevPage();
        EXPECT_EQ(layout.topLine, before) << gap;
        // Every line still moves the page by a row. The draw started one flowed height (15)
        // down and refreshed the 254 lines it reached; those count a row each, the next 15.
        layout.nextPage();
        EXPECT_EQ(layout.topLine, 254) << gap;
    }
}

TEST_F(Paging, BordersThatLeaveNoWidthKeepGlyphsInsideTheirRows) {
    for (int border : {240, 300, 480, 100000, -20}) {
        openParagraph(20);
        layout.border = border;
        LSize page{480, 272};
        layout.setSize(page);
        layout.nextPage();
        layout.draw();
        if (border >= 480) {
            // Lines start beyond the right edge: nothing may wrap onto the next row's start.
            for (int y = 0; y < 269; y++) ASSERT_EQ(rowInk(y), 0) << "border " << border << " row " << y;
        } else if (border > 0) {
            // One unit to a line, at the border, and nothing left of it.
            for (int y = 0; y < 269; y++) {
                int first = firstInkColumn(y);
                ASSERT_TRUE(first == -1 || first >= border) << "border " << border << " row " << y;
            }
            EXPECT_EQ(firstInkColumn(14), border);
        } else {
            EXPECT_EQ(firstInkColumn(14), 0);  // clipped at the page's left edge
        }
    }
}

TEST_F(Paging, WildBordersNeitherWrapLineWidthsNorReachThePage) {
    for (int border : {-1000000000, INT_MIN, INT_MAX}) {
        openParagraph(20);
        layout.border = border;
        LSize page{480, 272};
        layout.setSize(page);
        // A line wider than the whole paragraph holds as many units as a line can (256 of its
        // 880); no width may wrap to below zero, which would put one unit on each line.
        if (border < 0) {
            EXPECT_EQ(layout.paragraphs[0].lines.size(), 4u) << "border " << border;
        }
        layout.nextPage();
        layout.prevPage();
        layout.draw();
        for (int y = 0; y < 269; y++) ASSERT_EQ(rowInk(y), 0) << "border " << border << " row " << y;
    }
}

TEST_F(Paging, ALineTallerThanAnyPageEndsTheDrawing) {
    openLines(60);
    // Flowed 15 high, drawn as high as a line can be: the next baseline lies past the page.
    format->heightPx = INT_MAX;
    format->drawn.clear();
    layout.draw();
    EXPECT_EQ(format->drawn.size(), 4u);  // "line", the tab draws nothing
    for (const FakeFormat::Drawn& d : format->drawn) EXPECT_EQ((d.pen - layout.pixels) / 480, 15);
}

TEST_F(Paging, APositionNamingNoParagraphMovesNowhere) {
    openLines(10);
    for (int paragraph : {10, 11, -1, INT_MIN}) {
        layout.topParagraph = paragraph;
        layout.topLine = 0;
        layout.nextPage();
        layout.prevPage();
        layout.nextLine();
        layout.prevLine();
        EXPECT_EQ(layout.topParagraph, paragraph);
        layout.draw();
        for (int y = 0; y < 269; y++) ASSERT_EQ(rowInk(y), 0) << "paragraph " << paragraph << " row " << y;
        EXPECT_EQ(layout.pixels[270 * 480], 80);
    }
}

// A border near either end of the int range once made the left column wrap (in a 32-bit
// long) and the pens point far outside the page; whatever the border, every pen handed to the
// format lies inside the page buffer.
TEST_F(Paging, PensStayInsideThePageWhateverTheBorder) {
    for (int border : {INT_MAX, INT_MAX - 16, INT_MAX / 2, 1000000000, 100000, 480, 241, 8, 0, -20, -1000000000,
                       INT_MIN + 16, INT_MIN}) {
        openParagraph(40);
        layout.border = border;
        LSize page{480, 272};
        layout.setSize(page);
        for (int turn = 0; turn < 2; turn++) {
            format->drawn.clear();
            layout.draw();
            uintptr_t first = (uintptr_t)layout.pixels, end = first + 480 * 272;
            for (const FakeFormat::Drawn& d : format->drawn) {
                uintptr_t pen = (uintptr_t)d.pen;
                ASSERT_TRUE(pen >= first && pen < end) << "border " << border;
            }
            layout.nextPage();
        }
    }
}

// Words of one to eleven units in a fixed pseudo-random order, as one paragraph of `units`.
std::string varedParagraph(size_t units) {
    std::string s;
    unsigned k = 12345;
    while (s.size() < units) {
        k = k * 1103515245u + 12345u;
        s += std::string(1 + (k >> 16) % 11, (char)('a' + (k >> 8) % 26));
        s += ' ';
    }
    return s;
}

// A paragraph of megabytes is flowed only as far as the reading goes, yet every line starts
// where a flow of the whole paragraph puts it: paging, positions, drawing and the step back
// from the next paragraph all see the same lines.
TEST_F(Paging, ALongParagraphIsFlowedInPiecesWithTheLinesOfAWholeFlow) {
    open(varedParagraph(200000) + "\n\tend");
    ASSERT_EQ(layout.paragraphs.size(), 2u);
    LTextParagraph whole;
    whole.text = layout.paragraphs[0].text;
    whole.flow(480 - 2 * 8, format);
    ASSERT_GT(whole.lines.size(), 3000u);
    auto offsetOf = [&](size_t line) { return (int)(whole.lines[line].text - layout.text); };
    EXPECT_LT(layout.paragraphs[0].lines.size(), whole.lines.size() / 4) << "opening flows a piece, not all";

    // Forward through the paragraph by pages, then back.
    for (size_t page = 1; 17 * page < whole.lines.size(); page++) {
        layout.nextPage();
        ASSERT_EQ(layout.position(), offsetOf(17 * page)) << "page " << page;
    }
    int top = layout.topLine;
    for (int i = 0; i < 5; i++) layout.prevPage();
    EXPECT_EQ(layout.position(), offsetOf(top - 5 * 17));

    // Positions anywhere in it land on the line a whole flow has there, also after a re-layout.
    for (int at : {0, 16000, 16384, 16390, 50000, 123457, 199990}) {
        LSize page{480, 272};
        layout.setSize(page);  // lays out afresh, from a piece
        layout.setPosition(at);
        ASSERT_EQ(layout.topParagraph, 0);
        EXPECT_EQ(layout.position(), offsetOf(whole.getLine(layout.text + at))) << at;
        layout.setSize(page);
        EXPECT_EQ(layout.position(), offsetOf(whole.getLine(layout.text + at))) << "re-laid out at " << at;
        // Only the paragraph's last line is left-aligned: lines at the end of a flowed piece
        // are justified out to the right border like all others.
        layout.draw();
        int line = whole.getLine(layout.text + at);
        for (int row = 0; row < 17 && line + row + 1 < (int)whole.lines.size(); row++)
            EXPECT_NEAR(lastInkColumn(15 * row + 14), 480 - 8 - 2, 1) << at << " row " << row;
    }

    // One line back from the next paragraph is the last line of the whole flow.
    layout.topParagraph = 1;
    layout.topLine = 0;
    LSize page{480, 272};
    layout.setSize(page);
    layout.prevLine();
    EXPECT_EQ(layout.topParagraph, 0);
    EXPECT_EQ(layout.position(), offsetOf(whole.lines.size() - 1));
}

// Paragraphs are found by number and by offset through an index of every 128th start: the
// table of texts crosses its blocks with paragraphs of every length, down to the line feeds
// of an empty line.
TEST(Paragraphs, EveryParagraphIsFoundByNumberAndByOffset) {
    std::string mixed;
    unsigned k = 99;
    for (int i = 0; i < 1000; i++) {
        k = k * 1103515245u + 12345u;
        mixed += "\t" + std::string((k >> 16) % 9, 'a') + ((k >> 8) % 4 ? "\n" : "\n\n\n");
    }
    for (const std::string& text : {mixed, std::string(1000, '\n'), std::string("\tone\n\ttwo")}) {
        LTextLayout layout(nullptr);
        setText(layout, text, "CP1251");
        // The starts a cut of the same units in the same shape gives, paragraph after paragraph.
        std::vector<unsigned short> u = units(text);
        std::vector<int> starts;
        unsigned short* end = u.data() + u.size() - 1;
        for (unsigned short* p = u.data(); p <= end && *p != 0;) {
            LTextParagraph cutter;
            p = cutter.create(p, nullptr, layout.shape);
            starts.push_back((int)(cutter.text - u.data()));
        }
        ASSERT_EQ(layout.paragraphs.size(), starts.size());
        // From the end backwards, so that blocks are made out of order.
        for (int i = (int)starts.size() - 1; i >= 0; i--)
            ASSERT_EQ(layout.paragraphs[i].text - layout.text, starts[i]) << "paragraph " << i;
        for (int at = 0; at < layout.length; at++) {
            int want = (int)(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
            ASSERT_EQ(layout.getParagraph(layout.text + at), want) << "offset " << at;
        }
    }
}

// Four mebibytes of bare line feeds are as many paragraphs, all reachable, for an index of a
// few percent of the text instead of a record each.
TEST(Paragraphs, FourMebibytesOfLineFeedsAreFourMillionReachableParagraphs) {
    LTextLayout layout(nullptr);
    setText(layout, std::string(4 << 20, '\n'), "CP1251");
    ASSERT_EQ(layout.paragraphs.size(), 4194304u);
    for (int i : {4194303, 0, 127, 128, 2000000, 129}) {
        EXPECT_EQ(layout.paragraphs[i].text - layout.text, i);
        EXPECT_EQ(layout.getParagraph(layout.text + i), i);
    }
    delete layout.format;
    layout.format = new FakeFormat();
    LSize page{480, 272};
    layout.topParagraph = 4000000;
    layout.setSize(page);
    layout.nextPage();
    EXPECT_EQ(layout.position(), 4000000 + 17);
    layout.setPosition(4194303);
    EXPECT_EQ(layout.topParagraph, 4194303);
    // Reading jumps about the text: records far from the reading are dropped and made again
    // when it comes back, with the same paragraphs and lines.
    for (int jump = 0; jump < 40; jump++) {
        layout.topParagraph = 100003 * jump;
        layout.topLine = 0;
        layout.draw();
        layout.nextPage();
        ASSERT_EQ(layout.position(), 100003 * jump + 17) << "jump " << jump;
        layout.prevPage();
        ASSERT_EQ(layout.position(), 100003 * jump) << "jump " << jump;
    }
    EXPECT_EQ(layout.paragraphs[5].text - layout.text, 5);
    EXPECT_EQ(layout.getParagraph(layout.text + 300007), 300007);
}

// Files are read up to the cap without asking their size: a pipe, which has none to tell,
// gives its text as a file does.
TEST(SetFile, ReadsAPipeThatCannotTellItsSize) {
    std::string fifo = LogFolder::path + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string text = "\t" + std::string(100000, 'a') + " words through a pipe";
    std::thread writer([&] {
        FILE* f = fopen(fifo.c_str(), "wb");
        if (!f) return;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    });
    LTextLayout layout(nullptr);
    layout.setFile(&fifo[0], const_cast<char*>("CP1251"));
    writer.join();
    unlink(fifo.c_str());
    EXPECT_EQ(decoded(layout), ascii16(text));
}

TEST(LinesGap, OneAsLargeAsAnIntLeavesNoLineBelowTheFirst) {
    LTextLayout layout(nullptr);
    setText(layout, numberedWords(400), "CP1251");
    ASSERT_TRUE(useBuiltInFont(layout, 16));
    layout.setLinesGap(INT_MAX);
    // The first baseline is the flowed height (19); drawing finds the line as tall as can be.
    layout.draw();
    int inkedRows = 0;
    for (int y = 0; y < 269; y++) {
        int ink = 0;
        for (int x = 0; x < 480; x++) ink += layout.pixels[y * 480 + x] == 255;
        if (ink) inkedRows++;
        if (y >= 40) {
            ASSERT_EQ(ink, 0) << "row " << y;
        }
    }
    EXPECT_GT(inkedRows, 5);
    // A top line taller than the page: a page is that one line, so paging still moves through
    // the text. Each page is drawn, as the view does, which measures its line with the gap.
    int first = layout.position();
    layout.nextPage();
    layout.draw();
    int second = layout.position();
    EXPECT_GT(second, first);
    layout.nextPage();
    layout.draw();
    EXPECT_GT(layout.position(), second);
    layout.prevPage();
    layout.draw();
    EXPECT_EQ(layout.position(), second);
    layout.prevPage();
    EXPECT_EQ(layout.position(), first);
}

TEST(PageSize, TinyPagesAndZeroSizes) {
    LTextLayout layout(nullptr);
    setText(layout, "Tiny pages must hold no more than they can: a tall glyph clips.", "CP1251");
    ASSERT_TRUE(useBuiltInFont(layout, 35));
    for (LSize s : {LSize{10, 5}, LSize{1, 1}, LSize{3, 3}, LSize{8, 40}, LSize{480, 2}}) {
        for (int gap : {0, -40}) {
            layout.setLinesGap(gap);
            layout.setSize(s);
            ASSERT_EQ(layout.size.width, s.width);
            layout.nextPage();
            layout.prevPage();
            layout.draw();
            for (int y = std::max(0, s.height - 3); y < s.height; y++)
                for (int x = 0; x < s.width; x++) {
                    unsigned char v = layout.pixels[y * s.width + x];
                    ASSERT_TRUE(v == 80 || (v == 255 && y == s.height - 2)) << x << "," << y;
                }
        }
    }
    unsigned char* page = layout.pixels;
    for (LSize s : {LSize{0, 272}, LSize{480, 0}, LSize{-5, 100}}) {
        layout.setSize(s);
        EXPECT_EQ(layout.size.width, 480);
        EXPECT_EQ(layout.pixels, page);
    }
}

TEST(Zoom, KeepsTheTopLinesFirstUnitOnTheTopLineAndStepsBackToTheSameLine) {
    for (int start : {11, 13, 16, 20}) {
        SCOPED_TRACE(start);
        LTextLayout layout(nullptr);
        setText(layout, numberedWords(400), "CP1251");
        ASSERT_TRUE(useBuiltInFont(layout, start));
        for (int i = 0; i < 3; i++) layout.nextLine();
        layout.nextPage();
        int before = layout.position();
        ASSERT_GT(before, 0);
        for (int steps = 1; steps <= 3; steps++) {
            for (int i = 0; i < steps; i++) {
                layout.zoomIn();
                LTextLines& lines = layout.paragraphs[layout.topParagraph].lines;
                int top = layout.position();
                int next = layout.topLine + 1 < (int)lines.size() ? (int)(lines[layout.topLine + 1].text - layout.text)
                                                                  : 1 << 30;
                EXPECT_LE(top, before);
                EXPECT_GT(next, before);
            }
            EXPECT_GT(static_cast<LCharFormatImpl*>(layout.format)->size, start);
            for (int i = 0; i < steps; i++) layout.zoomOut();
            EXPECT_EQ(static_cast<LCharFormatImpl*>(layout.format)->size, start);
            EXPECT_EQ(layout.position(), before) << steps << " steps in and out";
        }
        // Out and in again.
        layout.zoomOut();
        layout.zoomOut();
        layout.zoomIn();
        layout.zoomIn();
        EXPECT_EQ(layout.position(), before);
        // Once the reading moves on, the new top line is what a step keeps.
        layout.nextLine();
        int moved = layout.position();
        layout.zoomIn();
        layout.zoomOut();
        EXPECT_EQ(layout.position(), moved);
    }
}

TEST(Fonts, AFontThatCannotBeBuiltKeepsThePreviousOne) {
    LTextLayout layout(nullptr);
    setText(layout, "some text", "CP1251");
    EXPECT_EQ(layout.setFontFile(const_cast<char*>("/no/such/font.ttf"), 16, nullptr), 1);
    EXPECT_EQ(layout.format, nullptr);
    EXPECT_EQ(layout.pixels, nullptr);
    ASSERT_EQ(layout.setFontFile(const_cast<char*>("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"), 16,
                                 const_cast<char*>("UTF-16")), 0);
    LCharFormat* kept = layout.format;
    ASSERT_NE(layout.pixels, nullptr);
    EXPECT_EQ(layout.setFontMemory(const_cast<char*>("junk"), 4, 16, nullptr), 1);
    EXPECT_EQ(layout.format, kept);
}

// Log lines go to log.txt in the base folder; give it one of our own.
class Logging : public ::testing::Test {
protected:
    TempFolder tmp;
    const std::string& folder = tmp.root();
    void SetUp() override { FZScreen::setBaseFolder((folder + "/pagrel").c_str()); }
    void TearDown() override { FZScreen::setBaseFolder((LogFolder::path + "/tests").c_str()); }
    std::string log() {
        std::ifstream in(folder + "/log.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Logging, AMissingConverterIsLoggedByNameAndNothingIsDecoded) {
    LTextLayout layout(nullptr);
    // Bytes beyond ASCII need the codepage; UTF-16 shows its byte order and needs none.
    setText(layout, "caf\xe9 cr\xe8me", "NO-SUCH-CODEPAGE");
    EXPECT_EQ(decoded(layout), u"");
    setText(layout, utf16le("plain words here"), "NO-SUCH-CODEPAGE");
    EXPECT_EQ(decoded(layout), u"plain words here");
    EXPECT_EQ(log(),
              "no converter for the text encoding NO-SUCH-CODEPAGE\r\n0 paragraphs 0 lines 4 size of wchart\r\n"
              "1 paragraphs 0 lines 4 size of wchart\r\n");
}

TEST_F(Logging, DecodingAndPositioningWriteTheirLines) {
    LTextLayout layout(nullptr);
    setText(layout, "", "CP1251");
    ASSERT_TRUE(useBuiltInFont(layout, 16));
    setText(layout, "one\n\ntwo", "CP1251");
    layout.setPosition(5);
    EXPECT_EQ(log(),
              "0 paragraphs 0 lines 4 size of wchart\r\n"
              "2 paragraphs 1 lines 4 size of wchart\r\n"
              "getParagraph\r\nflow\r\ngetLine\r\nposition=5 paragraph =1 line=0\r\n");
}

}  // namespace


namespace {

// The leftmost and rightmost ink of the page's rows [top, bottom), -1 for none.
void inkColumns(const LTextLayout& layout, int top, int bottom, int& left, int& right) {
    left = right = -1;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < layout.size.width; x++)
            if (layout.pixels[y * layout.size.width + x] > 128) {
                if (left < 0 || x < left) left = x;
                if (x > right) right = x;
            }
}

}  // namespace

// Paragraphs the markup sets apart: a heading centred and larger, preformatted lines and
// headings without the first line's indent, ordinary paragraphs with it.
TEST(StyledParagraphs, HeadingsAreCentredAndLargerAndNeitherTheyNorPreformattedLinesIndent) {
    const std::string text = "Ordinary words\nTitle\nint main()\n";
    LTextLayout layout(nullptr);
    layout.linesAreParagraphs = true;
    layout.border = 10;
    layout.styles = {{15, kHeadingParagraph}, {21, kPreformattedParagraph}};
    setText(layout, text, "UTF-8");
    ASSERT_TRUE(useBuiltInFont(layout, 16));
    ASSERT_EQ(layout.paragraphs.size(), 3u);
    layout.draw();
    int ordinary = layout.paragraphs[0].lines[0].height, heading = layout.paragraphs[1].lines[0].height;
    EXPECT_GT(heading, ordinary) << "the heading's size is larger";
    int left, right;
    inkColumns(layout, 0, ordinary, left, right);
    EXPECT_GE(left, 10 + 16) << "an ordinary first line is indented";
    EXPECT_LE(left, 10 + 16 + 2);
    inkColumns(layout, ordinary + 4, ordinary + heading - 2, left, right);
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left, 480 - 1 - right, 3) << "the heading is centred";
    int pre = layout.paragraphs[2].lines[0].height;
    inkColumns(layout, ordinary + heading + 2, ordinary + heading + pre - 2, left, right);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 12) << "preformatted lines start at the border";
    // Without styles the same text is three ordinary paragraphs of one size.
    LTextLayout plain(nullptr);
    plain.linesAreParagraphs = true;
    setText(plain, text, "UTF-8");
    ASSERT_TRUE(useBuiltInFont(plain, 16));
    EXPECT_EQ(plain.paragraphs[1].lines[0].height, ordinary);
}
