// Real prose in the codepages people keep it in: read with the reader's encoding left to
// detection, with each encoding an older Pagrel offered (its default CP1251 among them), with a
// document's declaration, and forced.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "prosesamples.h"
#include "textdecoding.h"
#include "textlayout.h"
#include "transcode.h"

namespace {

std::u16string units16(const std::string& utf8) {
    std::string le = transcode(utf8, "UTF-16LE");
    std::u16string r;
    for (size_t i = 0; i + 1 < le.size(); i += 2) r += (char16_t)((unsigned char)le[i] | (unsigned char)le[i + 1] << 8);
    return r;
}

// The bytes read as `how` asks, and how they were read.
std::u16string decode(const std::string& bytes, LDecoding& how) {
    int count = -1;
    unsigned short* units = decodeText(bytes.data(), (int)bytes.size(), how, count);
    if (!units) return u"(out of memory)";
    std::u16string s(reinterpret_cast<char16_t*>(units), (size_t)count);
    free(units);
    return s;
}

std::u16string decode(const std::string& bytes, const char* preference, bool forced = false) {
    LDecoding how;
    how.preference = preference;
    how.forced = forced;
    return decode(bytes, how);
}

struct Stored {
    const char* name;
    const char* sample;
    const char* encoding;
};

// Every sample in the codepages it is kept in.
const Stored kStored[] = {
    {"Greek", prose::kGreek, "ISO-8859-7"},
    {"Greek", prose::kGreek, "CP1253"},
    {"Japanese", prose::kJapanese, "SHIFT_JIS"},
    {"Japanese", prose::kJapanese, "EUC-JP"},
    {"Chinese", prose::kChinese, "GB18030"},
    {"Chinese", prose::kChinese, "GB2312"},
    {"Traditional Chinese", prose::kChineseTraditional, "BIG5"},
    {"Korean", prose::kKorean, "EUC-KR"},
    {"Ukrainian", prose::kUkrainian, "KOI8-U"},
    {"Ukrainian", prose::kUkrainian, "CP1251"},
    {"Russian", prose::kRussian, "KOI8-R"},
    {"Russian", prose::kRussian, "CP1251"},
    {"Hebrew", prose::kHebrew, "ISO-8859-8"},
    {"Hebrew", prose::kHebrew, "CP1255"},
    {"Turkish", prose::kTurkish, "ISO-8859-9"},
    {"Turkish", prose::kTurkish, "CP1254"},
    {"French", prose::kFrench, "ISO-8859-1"},
    {"French", prose::kFrench, "CP1252"},
    {"German", prose::kGerman, "ISO-8859-15"},
};

// The encodings an older Pagrel offered, its default first, and detection alone.
const char* const kPreferences[] = {"Auto", "CP1251", "UTF-8", "KOI8-R", "UTF-16"};

}  // namespace

TEST(Encodings, EveryStoredSampleReadsRightWithDetectionAndWithEveryOlderChoice) {
    for (const Stored& s : kStored) {
        std::string bytes = transcode(s.sample, s.encoding);
        ASSERT_FALSE(bytes.empty()) << s.name << " in " << s.encoding;
        for (const char* preference : kPreferences) {
            // A paragraph, a whole sample, and its first line alone: a short text gives the
            // detector little to go on.
            for (bool whole : {true, false}) {
                std::string text = whole ? std::string(s.sample) : prose::firstLine(s.sample);
                std::string stored = whole ? bytes : transcode(text, s.encoding);
                EXPECT_EQ(decode(stored, preference), units16(text))
                    << s.name << " in " << s.encoding << " read with " << preference << (whole ? "" : ", first line");
            }
        }
    }
}

TEST(Encodings, ShortLatinTextIsNotReadAsCyrillic) {
    // A name or two with one accented letter each: too little for the detector to be sure, so
    // the reader's CP1251 would win, but "Zьrich" is no word of any language.
    const char* const texts[] = {"Zürich, Müller", "Grüße aus Zürich", "Möchten Sie alle bisher heruntergeladenen .deb-Dateien löschen?",
                                 "Échec lors de la récupération de quelques archives."};
    for (const char* text : texts)
        for (const char* stored : {"ISO-8859-1", "CP1252"})
            for (const char* preference : kPreferences)
                EXPECT_EQ(decode(transcode(text, stored), preference), units16(text))
                    << text << " in " << stored << " read with " << preference;
}

TEST(Encodings, KoiEightUkrainianIsToldFromRussian) {
    // і ї є ґ are signs of box drawing in KOI8-R: only KOI8-U makes words of them.
    const std::string ukrainian = "Чи хочете ви видалити всі раніше завантажені файли? Ґанок, їжак, Європа.";
    for (const char* preference : {"Auto", "KOI8-R", "CP1251"}) {
        LDecoding how;
        how.preference = preference;
        EXPECT_EQ(decode(transcode(ukrainian, "KOI8-U"), how), units16(ukrainian)) << preference;
        EXPECT_STREQ(how.used, "KOI8-U") << preference;
        // Russian has none of them: KOI8-R and KOI8-U read it alike, and KOI8-R it stays.
        LDecoding russian;
        russian.preference = preference;
        EXPECT_EQ(decode(transcode(prose::kRussian, "KOI8-R"), russian), units16(prose::kRussian)) << preference;
        EXPECT_STREQ(russian.used, "KOI8-R") << preference;
    }
}

TEST(Encodings, AForcedEncodingDecodesAsForced) {
    struct Case {
        const char* name;
        const char* sample;
        const char* stored;
        const char* forced;
        const char* used;
    } cases[] = {
        {"Greek forced to Windows-1251", prose::kGreek, "ISO-8859-7", "CP1251", "WINDOWS-1251"},
        {"Russian forced to KOI8-R", prose::kRussian, "CP1251", "KOI8-R", "KOI8-R"},
        {"Japanese forced to EUC-JP", prose::kJapanese, "EUC-JP", "EUC-JP", "EUC-JP"},
        {"Turkish forced to Latin-1", prose::kTurkish, "ISO-8859-9", "ISO-8859-1", "ISO-8859-1"},
        {"Ukrainian forced to KOI8-R", prose::kUkrainian, "KOI8-U", "koi8-r", "KOI8-R"},
    };
    for (const Case& c : cases) {
        std::string bytes = transcode(c.sample, c.stored);
        ASSERT_FALSE(bytes.empty()) << c.name;
        std::string asForced = transcode(bytes, "UTF-8", c.forced);
        ASSERT_FALSE(asForced.empty()) << c.name;
        LDecoding how;
        how.preference = c.forced;
        how.forced = true;
        EXPECT_EQ(decode(bytes, how), units16(asForced)) << c.name;
        EXPECT_STREQ(how.used, c.used) << c.name;
    }
}

TEST(Encodings, ForcedUtf8OnAGreekFileShowsEveryUndecodableByteAsAReplacement) {
    for (const char* stored : {"ISO-8859-7", "CP1253"}) {
        std::string bytes = transcode(prose::kGreek, stored);
        std::u16string units = decode(bytes, "UTF-8", true);
        std::u16string expected;
        for (unsigned char b : bytes) expected += b < 0x80 ? (char16_t)b : u'\ufffd';
        EXPECT_EQ(units, expected) << stored;
    }
}

TEST(Encodings, TheDeclaredEncodingWinsWhileTheBytesDoNotContradictIt) {
    std::string cp1251 = transcode(prose::kRussian, "CP1251");
    std::string greek = transcode(prose::kGreek, "CP1253");
    struct Case {
        const char* name;
        std::string bytes;
        const char* declared;
        const char* preference;
        const char* used;
    } cases[] = {
        // Read as declared, even against the detector and the reader: the author said so.
        {"CP1251 declared as KOI8-R", cp1251, "koi8-r", "Auto", "KOI8-R"},
        {"Greek declared as windows-1253", greek, "windows-1253", "CP1251", "WINDOWS-1253"},
        // A declaration the bytes belie is passed over.
        {"CP1251 declared as UTF-8", cp1251, "utf-8", "Auto", "WINDOWS-1251"},
        {"CP1251 declared as UTF-16", cp1251, "UTF-16", "Auto", "WINDOWS-1251"},
        // A byte-order mark says more than a declaration.
        {"a mark before a declaration of Latin-1", "\xef\xbb\xbf" + std::string(prose::kRussian), "iso-8859-1", "Auto", "UTF-8"},
    };
    for (const Case& c : cases) {
        LDecoding how;
        how.preference = c.preference;
        how.declared = c.declared;
        decode(c.bytes, how);
        EXPECT_STREQ(how.used, c.used) << c.name;
        EXPECT_FALSE(how.missingConverter) << c.name;
    }
}

TEST(Encodings, AnEncodingWithoutAConverterIsNamedAndNothingIsDecoded) {
    std::string cp1251 = transcode(prose::kRussian, "CP1251");
    struct Case {
        const char* name;
        std::string bytes;
        const char* preference;
        bool forced;
        const char* declared;
        const char* used;
    } cases[] = {
        {"forced", "Plain words", "NO-SUCH-CODEPAGE", true, nullptr, "NO-SUCH-CODEPAGE"},
        {"the reader's, for bytes beyond ASCII", cp1251, "NO-SUCH-CODEPAGE", false, nullptr, "NO-SUCH-CODEPAGE"},
        {"declared", cp1251, "Auto", false, "x-no-such-codepage", "X-NO-SUCH-CODEPAGE"},
    };
    for (const Case& c : cases) {
        LDecoding how;
        how.preference = c.preference;
        how.forced = c.forced;
        how.declared = c.declared;
        EXPECT_EQ(decode(c.bytes, how), u"") << c.name;
        EXPECT_TRUE(how.missingConverter) << c.name;
        EXPECT_STREQ(how.used, c.used) << c.name;
    }
    // ASCII and UTF-8 need no codepage at all: the reader's unknown one is never asked for.
    LDecoding how;
    how.preference = "NO-SUCH-CODEPAGE";
    EXPECT_EQ(decode(std::string(prose::kGreek), how), units16(prose::kGreek));
    EXPECT_FALSE(how.missingConverter);
}

TEST(Encodings, EveryEncodingOfferedHasAConverterAndANameOfItsOwn) {
    ASSERT_GT(kTextEncodingCount, 20);
    EXPECT_STREQ(kTextEncodings[0].name, "Auto");
    for (int i = 0; i < kTextEncodingCount; i++) {
        if (i > 0) {
            EXPECT_TRUE(hasConverter(kTextEncodings[i].name)) << kTextEncodings[i].name;
        }
        EXPECT_EQ(textEncodingIndex(kTextEncodings[i].name), i) << kTextEncodings[i].name;
    }
    EXPECT_EQ(textEncodingIndex("koi8-u"), textEncodingIndex("KOI8-U"));
    EXPECT_EQ(textEncodingIndex("NO-SUCH-CODEPAGE"), -1);
}
