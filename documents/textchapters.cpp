// Chapter titles of plain text (see textchapters.h).
#include "textchapters.h"

#include <string>

namespace {

// A title is one short line: longer paragraphs are prose.
const int kLongestTitle = 64;
const int kMostTitleWords = 8;

enum Level { kNone = -1, kPart = 0, kChapter = 1 };

struct Keyword {
    const char16_t* word;  // lower case
    Level level;
    bool needsNumber;
};

const Keyword kKeywords[] = {
    {u"chapter", kChapter, true},   {u"part", kPart, true},        {u"book", kPart, true},
    {u"prologue", kChapter, false}, {u"epilogue", kChapter, false}, {u"kapitel", kChapter, true},
    {u"teil", kPart, true},         {u"chapitre", kChapter, true},  {u"partie", kPart, true},
    {u"cap\u00edtulo", kChapter, true}, {u"capitolo", kChapter, true}, {u"parte", kPart, true},
    {u"rozdzia\u0142", kChapter, true},
    {u"\u0433\u043b\u0430\u0432\u0430", kChapter, true},              // глава
    {u"\u0447\u0430\u0441\u0442\u044c", kPart, true},                 // часть
    {u"\u043a\u043d\u0438\u0433\u0430", kPart, true},                 // книга
    {u"\u043f\u0440\u043e\u043b\u043e\u0433", kChapter, false},       // пролог
    {u"\u044d\u043f\u0438\u043b\u043e\u0433", kChapter, false},       // эпилог
    {u"\u0440\u043e\u0437\u0434\u0456\u043b", kChapter, true},        // розділ
    {u"\u0447\u0430\u0441\u0442\u0438\u043d\u0430", kPart, true},     // частина
};

bool isBlankUnit(unsigned u) {
    return u == ' ' || u == '\t' || u == '\r' || u == 0xA0 || u == 0x3000 || u == 0x200B || u == 0x200D || u == 0xAD;
}

char16_t lower(char16_t c) {
    if (c >= 'A' && c <= 'Z') return (char16_t)(c - 'A' + 'a');
    if (c >= 0x0410 && c <= 0x042F) return (char16_t)(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F) return (char16_t)(c + 0x50);
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return (char16_t)(c + 0x20);
    if (c == 0x0141) return 0x0142;
    return c;
}

bool isLetter(char16_t c) {
    char16_t l = lower(c);
    return (l >= 'a' && l <= 'z') || (l >= 0x00DF && l <= 0x00FF && l != 0x00F7) || (l >= 0x0430 && l <= 0x045F) ||
           l == 0x0142;
}

bool isRomanNumeral(const std::u16string& word) {
    if (word.empty() || word.size() > 8) return false;
    for (char16_t c : word)
        if (c != 'I' && c != 'V' && c != 'X' && c != 'L' && c != 'C') return false;
    return true;
}

bool isNumber(const std::u16string& word) {
    if (isRomanNumeral(word)) return true;
    bool digits = !word.empty() && word.size() <= 4;
    for (char16_t c : word) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
    // A number in words ("One", "первая", "the"): letters only, short.
    if (word.size() > 12) return false;
    for (char16_t c : word)
        if (!isLetter(c)) return false;
    return !word.empty();
}

// The words of a line, lower case where `folded`, signs that end a number dropped.
std::vector<std::u16string> wordsOf(const unsigned short* p, const unsigned short* end, bool folded) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (; p <= end; p++) {
        unsigned u = p < end ? *p : ' ';
        if (isBlankUnit(u) || u == ' ' || u == '.' || u == ':' || u == ',' || u == '-' || u == 0x2013 || u == 0x2014) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            continue;
        }
        word += folded ? lower((char16_t)u) : (char16_t)u;
    }
    return words;
}

// The level of a line that is a heading, or kNone.
Level headingLevel(const unsigned short* start, const unsigned short* end) {
    std::vector<std::u16string> words = wordsOf(start, end, false);
    if (words.empty() || words.size() > kMostTitleWords) return kNone;
    if (words.size() == 1 && isRomanNumeral(words[0])) return kChapter;
    std::u16string first;
    for (char16_t c : words[0]) first += lower(c);
    for (const Keyword& k : kKeywords) {
        if (first != k.word) continue;
        if (!k.needsNumber) return k.level;
        if (words.size() >= 2 && isNumber(words[1])) return k.level;
        return kNone;
    }
    return kNone;
}

}  // namespace

std::vector<PGTextHeading> findChapterTitles(const unsigned short* text, int paragraphs) {
    std::vector<PGTextHeading> found;
    bool parts = false;
    const unsigned short* p = text;
    for (int i = 0; text && i < paragraphs; i++) {
        const unsigned short* end = p;
        while (*end) end++;
        // Blank lines before it and blanks around it aside, a paragraph of joined lines is prose,
        // however short.
        const unsigned short* a = p;
        const unsigned short* b = end;
        while (a < b && (isBlankUnit(*a) || *a == '\n')) a++;
        while (b > a && (isBlankUnit(b[-1]) || b[-1] == '\n')) b--;
        bool oneLine = true;
        for (const unsigned short* q = a; q < b && oneLine; q++) oneLine = *q != '\n';
        if (oneLine && b > a && b - a <= kLongestTitle) {
            Level level = headingLevel(a, b);
            if (level != kNone) {
                found.push_back({(int)(a - text), (int)(b - text), level});
                parts = parts || level == kPart;
            }
        }
        p = end + 1;
    }
    // Without parts, chapters are the top level.
    if (!parts)
        for (PGTextHeading& h : found) h.depth = 0;
    return found;
}
