// Chapter titles of plain text (see textchapters.h).
#include "textchapters.h"

#include <string>

namespace {

// A title is one short line: longer paragraphs are prose.
const int kLongestTitle = 64;
const int kMostTitleWords = 8;
// A numeral ("CHAPTER III.", "Chapter 12") may lead a longer title than a number in words.
const int kMostNumberedTitleWords = 12;
// This many headings of one level with no prose between them are a book's own contents list.
const int kShortestContentsList = 3;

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

bool endsWith(const std::u16string& word, const std::u16string& tail) {
    return word.size() > tail.size() && word.compare(word.size() - tail.size(), tail.size(), tail) == 0;
}

// Numbers in words, lower case: "Part One", "Chapter the Twelfth", "Часть первая".
const char16_t* const kNumberWords[] = {
    u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine", u"ten", u"eleven", u"twelve",
    u"twenty", u"thirty", u"forty", u"fifty", u"sixty", u"seventy", u"eighty", u"ninety", u"hundred",
    u"first", u"second", u"third", u"fourth", u"fifth", u"sixth", u"seventh", u"eighth", u"ninth", u"tenth",
    u"eleventh", u"twelfth", u"last", u"final",
    u"un", u"une", u"premier", u"premi\u00e8re", u"deux", u"trois", u"quatre", u"cinq", u"sept", u"huit", u"neuf",
    u"dix", u"uno", u"una", u"dos", u"tres", u"primero", u"primera", u"segundo", u"segunda", u"tercero",
    u"tercera", u"primo", u"prima", u"secondo", u"seconda", u"terzo", u"terza", u"due", u"tre",
    u"pierwszy", u"pierwsza", u"drugi", u"druga", u"trzeci", u"trzecia",
};
// Beginnings of the Russian and Ukrainian ordinals, whatever their endings.
const char16_t* const kNumberStems[] = {
    u"\u043f\u0435\u0440\u0432", u"\u0432\u0442\u043e\u0440", u"\u0442\u0440\u0435\u0442", u"\u0447\u0435\u0442\u0432",
    u"\u043f\u044f\u0442", u"\u0448\u0435\u0441\u0442", u"\u0441\u0435\u0434\u044c\u043c", u"\u0432\u043e\u0441\u044c\u043c",
    u"\u0434\u0435\u0432\u044f\u0442", u"\u0434\u0435\u0441\u044f\u0442", u"\u043f\u043e\u0441\u043b\u0435\u0434\u043d",
    u"\u043f\u0435\u0440\u0448", u"\u0434\u0440\u0443\u0433", u"\u0448\u043e\u0441\u0442", u"\u0441\u044c\u043e\u043c",
};

bool isNumberWord(const std::u16string& folded) {
    for (const char16_t* w : kNumberWords)
        if (folded == w) return true;
    for (const char16_t* stem : kNumberStems)
        if (folded.compare(0, std::char_traits<char16_t>::length(stem), stem) == 0) return true;
    // Thirteen to nineteen, thirteenth, twentieth, sixième.
    return endsWith(folded, u"teen") || endsWith(folded, u"teenth") || endsWith(folded, u"tieth") ||
           endsWith(folded, u"i\u00e8me");
}

bool isDigits(const std::u16string& word) {
    bool digits = !word.empty() && word.size() <= 4;
    for (char16_t c : word) digits = digits && c >= '0' && c <= '9';
    return digits;
}

std::u16string folded(const std::u16string& word) {
    std::u16string f;
    for (char16_t c : word) f += lower(c);
    return f;
}

bool isSeparator(unsigned u) {
    return isBlankUnit(u) || u == '.' || u == ':' || u == ',' || u == '-' || u == 0x2013 || u == 0x2014;
}

// The words of a line, signs that end a number dropped.
std::vector<std::u16string> wordsOf(const unsigned short* p, const unsigned short* end) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (; p <= end; p++) {
        unsigned u = p < end ? *p : ' ';
        if (isSeparator(u)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            continue;
        }
        word += (char16_t)u;
    }
    return words;
}

bool hasSmallLetter(const unsigned short* p, const unsigned short* end) {
    for (; p < end; p++)
        if (isLetter((char16_t)*p) && lower((char16_t)*p) == *p && *p != 0xDF) return true;
    return false;
}

struct Title {
    Level level = kNone;
    // Only the keyword and its number ("CHAPTER I."), so that a title line may follow it.
    bool bare = false;
};

// What a line (without blanks at its ends) is as a heading.
Title headingOf(const unsigned short* start, const unsigned short* end) {
    Title t;
    std::vector<std::u16string> words = wordsOf(start, end);
    if (words.empty()) return t;
    if (words.size() == 1 && isRomanNumeral(words[0])) {
        t.level = kChapter;
        t.bare = true;
        return t;
    }
    // "I. A SCANDAL IN BOHEMIA": a numeral and its point before a title in capitals.
    if (isRomanNumeral(words[0]) && *start == words[0][0] && start[words[0].size()] == '.' && !hasSmallLetter(start, end) &&
        words.size() <= kMostTitleWords) {
        t.level = kChapter;
        return t;
    }
    std::u16string first = folded(words[0]);
    for (const Keyword& k : kKeywords) {
        if (first != k.word) continue;
        if (!k.needsNumber) {
            if (words.size() <= kMostTitleWords) t.level = k.level;
            t.bare = words.size() == 1;
            return t;
        }
        // "Chapter the First".
        size_t n = words.size() >= 3 && folded(words[1]) == u"the" ? 2 : 1;
        if (n >= words.size()) return t;
        bool numeral = isRomanNumeral(words[n]) || isDigits(words[n]);
        // A number in words makes a title of few words; a numeral may head a longer one.
        size_t most = numeral ? kMostNumberedTitleWords : kMostTitleWords;
        if ((numeral || isNumberWord(folded(words[n]))) && words.size() <= most) {
            t.level = k.level;
            t.bare = words.size() == n + 1;
        }
        return t;
    }
    return t;
}

// A line after a bare heading that is its title: short, beginning with a capital or a digit,
// and not a sentence (one in capitals may end in a point).
bool isTitleLine(const unsigned short* a, const unsigned short* b) {
    if (b - a > kLongestTitle || wordsOf(a, b).size() > kMostNumberedTitleWords) return false;
    bool capital = (*a >= '0' && *a <= '9') || (isLetter((char16_t)*a) && lower((char16_t)*a) != *a);
    if (!capital) return false;
    unsigned last = b[-1];
    bool sentenceEnd = last == '.' || last == '!' || last == '?' || last == ',' || last == ';' || last == ':' || last == 0x2026;
    return !sentenceEnd || (last == '.' && !hasSmallLetter(a, b));
}

// A paragraph without the blanks and blank lines around it.
struct Span {
    const unsigned short* a;
    const unsigned short* b;
    const unsigned short* firstLineEnd;  // `b` for a paragraph of one line
    bool afterBlank;                     // a blank line stands before it
};

Span spanOf(const unsigned short* p, const unsigned short* end, bool previousEmpty) {
    Span s{p, end, end, previousEmpty};
    while (s.a < s.b && (isBlankUnit(*s.a) || *s.a == '\n')) {
        if (*s.a == '\n') s.afterBlank = true;
        s.a++;
    }
    while (s.b > s.a && (isBlankUnit(s.b[-1]) || s.b[-1] == '\n')) s.b--;
    s.firstLineEnd = s.a;
    while (s.firstLineEnd < s.b && *s.firstLineEnd != '\n') s.firstLineEnd++;
    return s;
}

const unsigned short* trimmedEnd(const unsigned short* a, const unsigned short* b) {
    while (b > a && isBlankUnit(b[-1])) b--;
    return b;
}

}  // namespace

std::vector<PGTextHeading> findChapterTitles(const unsigned short* text, int paragraphs) {
    std::vector<PGTextHeading> found;
    // The headings since the last paragraph of prose, counted by level: a book's own contents
    // list, each of its lines reading as a heading, is several of one level with nothing between.
    // The book's first headings follow it as closely: they begin where the level the list began
    // with comes for the last time.
    size_t runStart = 0;
    int runCount[2] = {0, 0};
    auto endRun = [&]() {
        if (runCount[kPart] >= kShortestContentsList || runCount[kChapter] >= kShortestContentsList) {
            size_t book = found.size() - 1;
            while (book > runStart && found[book].depth != found[runStart].depth) book--;
            found.erase(found.begin() + (long)runStart, found.begin() + (long)book);
        }
        runStart = found.size();
        runCount[kPart] = runCount[kChapter] = 0;
    };
    // A bare heading ("CHAPTER I.") found in the paragraph before, which the next line may title.
    bool bareBefore = false;
    bool previousEmpty = false;
    const unsigned short* p = text;
    for (int i = 0; text && i < paragraphs; i++) {
        const unsigned short* end = p;
        while (*end) end++;
        Span s = spanOf(p, end, previousEmpty);
        p = end + 1;
        previousEmpty = s.a == s.b;
        if (previousEmpty) continue;
        bool titlesBare = bareBefore && !s.afterBlank;
        bareBefore = false;
        if (titlesBare && s.firstLineEnd == s.b && isTitleLine(s.a, s.b) && headingOf(s.a, s.b).level == kNone) {
            found.back().end = (int)(s.b - text);
            continue;
        }
        Title t;
        const unsigned short* firstEnd = trimmedEnd(s.a, s.firstLineEnd);
        if (firstEnd - s.a <= kLongestTitle) t = headingOf(s.a, firstEnd);
        int headingEnd = (int)(firstEnd - text);
        if (t.level != kNone && s.firstLineEnd != s.b) {
            // Lines joined into one paragraph: a bare heading over its title line, or prose.
            const unsigned short* second = s.firstLineEnd + 1;
            while (second < s.b && isBlankUnit(*second)) second++;
            const unsigned short* secondEnd = second;
            while (secondEnd < s.b && *secondEnd != '\n') secondEnd++;
            if (t.bare && secondEnd == s.b && isTitleLine(second, s.b))
                headingEnd = (int)(s.b - text);
            else
                t.level = kNone;
        }
        if (t.level == kNone) {
            endRun();
            continue;
        }
        runCount[t.level]++;
        found.push_back({(int)(s.a - text), headingEnd, t.level});
        bareBefore = t.bare && s.firstLineEnd == s.b;
    }
    endRun();
    bool parts = false;
    for (const PGTextHeading& h : found) parts = parts || h.depth == kPart;
    // Without parts, chapters are the top level.
    if (!parts)
        for (PGTextHeading& h : found) h.depth = 0;
    return found;
}
