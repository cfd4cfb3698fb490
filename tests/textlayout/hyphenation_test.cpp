// Hyphenation by the dictionaries the build puts into the program's folder: words the old
// vowel/consonant rule broke wrongly, and breaks that must be found, in English, German and
// Russian; the language chosen for a text; and what the line breaker leaves whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdio.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "heapcount.h"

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

// The letters of a dictionary's patterns (digits, dots and replacements taken off), as UTF-16.
std::vector<std::u16string> patternLetters(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, charset;
    std::getline(in, charset);
    while (!charset.empty() && (charset.back() == '\r' || charset.back() == ' ')) charset.pop_back();
    iconv_t toUnits = iconv_open("UTF-16LE", charset.c_str());
    std::vector<std::u16string> out;
    if (toUnits == (iconv_t)-1) return out;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '%' || (line[0] >= 'A' && line[0] <= 'Z')) continue;
        std::string letters;
        for (char c : line) {
            if (c == '/' || c == '\r') break;
            if ((c >= '0' && c <= '9') || c == '.') continue;
            letters += c;
        }
        char units[512];
        char* ip = &letters[0];
        char* op = units;
        size_t il = letters.size(), ol = sizeof units;
        iconv(toUnits, nullptr, nullptr, nullptr, nullptr);
        if (iconv(toUnits, &ip, &il, &op, &ol) == (size_t)-1) continue;
        std::u16string word(reinterpret_cast<char16_t*>(units), (op - units) / 2);
        if (!word.empty()) out.push_back(word);
    }
    iconv_close(toUnits);
    return out;
}

// Every dictionary the program carries gives the same breaks through the hyphenator's own pattern
// walk as through libhyphen's routine, for words made of its patterns' letters (so that its
// patterns, compound levels and replacements match within them), and the walk takes nothing
// from the heap.
TEST(Hyphenation, TheHeapFreeWalkBreaksAsLibhyphenDoesInEveryDictionary) {
    DIR* folder = opendir(kFolder.c_str());
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(folder))
        if (std::string(e->d_name).find(".dic") != std::string::npos) names.push_back(e->d_name);
    closedir(folder);
    ASSERT_GE(names.size(), 20u);
    unsigned seed = 12345;
    auto random = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int words = 0, broken = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::unique_ptr<LHyphenator> h(LHyphenator::load((kFolder + "/" + name).c_str()));
        ASSERT_TRUE(h);
        std::vector<std::u16string> pieces = patternLetters(kFolder + "/" + name);
        ASSERT_GT(pieces.size(), 10u);
        for (int n = 0; n < 1500; n++) {
            std::u16string word;
            int parts = 1 + (int)random(4);
            for (int p = 0; p < parts; p++) word += pieces[random((unsigned)pieces.size())];
            if (n % 3 == 0) word[0] = (char16_t)(word[0] < 0x80 ? word[0] & ~0x20 : word[0]);  // a capital
            if (word.size() > 64) word.resize(64);
            unsigned char own[65], library[65];
            const unsigned short* units = reinterpret_cast<const unsigned short*>(word.data());
            long before = heapBlocksTaken();
            bool ownAny = h->hyphenate(units, (int)word.size(), own);
            EXPECT_EQ(heapBlocksTaken(), before);
            bool libraryAny = h->hyphenateWithLibrary(units, (int)word.size(), library);
            ASSERT_EQ(ownAny, libraryAny) << hyphenated(*h, word);
            ASSERT_EQ(std::vector<unsigned char>(own, own + word.size()),
                      std::vector<unsigned char>(library, library + word.size()))
                << hyphenated(*h, word);
            words++;
            broken += ownAny;
        }
    }
    EXPECT_GT(broken, words / 2) << "most words of several patterns have a break";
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
