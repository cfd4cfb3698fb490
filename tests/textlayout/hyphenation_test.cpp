// Hyphenation by the dictionaries the build puts into the program's folder: words the old
// vowel/consonant rule broke wrongly, and breaks that must be found, in English, German and
// Russian; the language chosen for a text; and what the line breaker leaves whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources.h"
#include "textlayout.h"
#include "textlayoutsetup.h"

namespace {

const std::string kFolder = PAGREL_HYPHEN_DIR;

// The word with "-" at every point the dictionary allows.
std::string hyphenated(LHyphenator& h, const std::u16string& word) {
    std::vector<unsigned char> allowed(word.size() + 1);
    h.hyphenate(reinterpret_cast<const unsigned short*>(word.data()), (int)word.size(), allowed.data());
    std::u16string out;
    for (size_t i = 0; i < word.size(); i++) {
        if (allowed[i]) out += u'-';
        out += word[i];
    }
    std::string utf8;
    for (char16_t c : out) {
        if (c < 0x80) {
            utf8 += (char)c;
        } else if (c < 0x800) {
            utf8 += (char)(0xC0 | (c >> 6));
            utf8 += (char)(0x80 | (c & 0x3F));
        } else {
            utf8 += (char)(0xE0 | (c >> 12));
            utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
            utf8 += (char)(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

TEST(Hyphenation, TheDictionariesBreakWhereTheLanguageDoes) {
    struct Case {
        const char* language;
        std::u16string word;
        std::string want;
    } cases[] = {
        // Where the old rule broke wrongly: tho-se, ti-me, wit-hin, bet-ween, Sprac-hen, Zeic-hen.
        {"en", u"those", "those"},
        {"en", u"time", "time"},
        {"en", u"within", "within"},
        {"en", u"between", "be-tween"},
        {"de", u"Sprachen", "Spra-chen"},
        {"de", u"Zeichen", "Zei-chen"},
        {"ru", u"безопасно", "без-опасно"},
        // Breaks that must be found.
        {"en", u"hyphenation", "hy-phen-ation"},
        {"en", u"software", "soft-ware"},
        {"en", u"License", "Li-cense"},
        {"en", u"distribute", "dis-trib-ute"},
        {"de", u"Übersetzung", "Über-set-zung"},
        // Three letters at least after a break: not "Program-me".
        {"de", u"Programme", "Pro-gramme"},
        {"ru", u"пользователь", "поль-зо-ватель"},
        {"ru", u"переводчики", "пе-ре-вод-чики"},
        {"uk", u"перекладач", "пере-кла-дач"},
        {"fr", u"traduction", "tra-duc-tion"},
        {"pl", u"tłumaczenie", "tłu-ma-cze-nie"},
        {"cs", u"překladatel", "pře-kla-da-tel"},
    };
    for (const Case& c : cases) {
        std::string path = dictionaryFor(kFolder, c.language);
        ASSERT_FALSE(path.empty()) << c.language;
        std::unique_ptr<LHyphenator> h(LHyphenator::load(path.c_str()));
        ASSERT_TRUE(h) << path;
        EXPECT_EQ(hyphenated(*h, c.word), c.want) << c.language;
    }
}

TEST(Hyphenation, TheLanguageIsTheDeclaredOneElseWhatTheLettersSay) {
    struct Case {
        std::u16string text;
        std::string guess;
    } cases[] = {
        {u"The quick brown fox jumps over the lazy dog and runs away.", "en"},
        {u"Съешь же ещё этих мягких французских булок, да выпей чаю.", "ru"},
        {u"Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!", "uk"},
        {u"Die Würde des Menschen ist unantastbar. Grüße aus München, schöne Straße.", "de"},
        {u"Pchnąć w tę łódź jeża lub ośm skrzyń fig. Zażółć gęślą jaźń.", "pl"},
        {u"Příliš žluťoučký kůň úpěl ďábelské ódy, řekl pěšák.", "cs"},
        {u"Voix ambiguë d'un cœur qui au zéphyr préfère les jattes de kiwis, très élégant.", "fr"},
        {u"日本語の文章です。", ""},
        {u"12345 67890", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guessLanguage(reinterpret_cast<const unsigned short*>(c.text.data()), (int)c.text.size()), c.guess)
            << std::string(c.text.begin(), c.text.end());

    struct Markup {
        std::u16string text;
        std::string language;
    } markups[] = {
        {u"<FictionBook><description><title-info><lang>de</lang></title-info>", "de"},
        {u"<html lang=\"pt-BR\"><head>", "pt-BR"},
        {u"<html xmlns=\"x\" xml:lang='uk'>", "uk"},
        {u"<p>no language here, only a slang=\"x\"</p>", ""},
    };
    for (const Markup& m : markups)
        EXPECT_EQ(markupLanguage(reinterpret_cast<const unsigned short*>(m.text.data()), (int)m.text.size()), m.language);

    // Dictionaries by tag: the language and region, else the language; none for a language
    // without one.
    EXPECT_EQ(dictionaryFor(kFolder, "en-GB"), kFolder + "/hyph_en_GB.dic");
    EXPECT_EQ(dictionaryFor(kFolder, "en-US"), kFolder + "/hyph_en.dic");
    EXPECT_EQ(dictionaryFor(kFolder, "DE"), kFolder + "/hyph_de.dic");
    EXPECT_EQ(dictionaryFor(kFolder, "pt-BR"), kFolder + "/hyph_pt_BR.dic");
    EXPECT_EQ(dictionaryFor(kFolder, "no"), kFolder + "/hyph_nb.dic");
    EXPECT_EQ(dictionaryFor(kFolder, "ja"), "");
    EXPECT_EQ(dictionaryFor(kFolder, ""), "");
}

// The layout picks the dictionary as the option says: auto (declared, else the letters), off,
// or a language; a declared language without a dictionary gets no hyphenation.
TEST(Hyphenation, TheLayoutChoosesByTheOption) {
    struct Case {
        const char* text;
        const char* declared;
        const char* choice;
        std::string language;
    } cases[] = {
        {"Plain English words of some length.", "", "auto", "en"},
        {"\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb5 \xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xb0", "", "auto", "ru"},
        {"Plain English words, declared German.", "de-AT", "auto", "de-AT"},
        {"Plain English words, declared Japanese.", "ja", "auto", ""},
        {"Plain English words of some length.", "", "off", ""},
        {"Plain English words of some length.", "en", "fr", "fr"},
        {"Plain English words of some length.", "", "xx", ""},
    };
    for (const Case& c : cases) {
        LTextLayout layout(nullptr);
        layout.setDictionaryFolder(kFolder.c_str());
        layout.setLanguage(c.declared);
        layout.setHyphenation(c.choice);
        setText(layout, c.text, "UTF-8");
        ASSERT_TRUE(useBuiltInFont(layout, 16));
        EXPECT_EQ(layout.hyphenationLanguage(), c.language) << c.text << " " << c.declared << " " << c.choice;
        EXPECT_EQ(layout.format->hyphenator != nullptr, !c.language.empty());
    }
}

}  // namespace
