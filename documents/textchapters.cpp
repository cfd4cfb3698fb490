// Chapter titles of plain text (see textchapters.h).
#include "textchapters.h"

#include <string>

#include "textlayout.h"

namespace {

// A title is one short line: longer paragraphs are prose.
const int kLongestTitle = 64;
const int kMostTitleWords = 8;
// A numeral ("CHAPTER III.", "Chapter 12") may lead a longer title than a number in words.
const int kMostNumberedTitleWords = 12;
// This many headings of one depth with no prose between them are a book's own contents list.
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
    {u"\u03ba\u03b5\u03c6\u03ac\u03bb\u03b1\u03b9\u03bf", kChapter, true},  // κεφάλαιο
    {u"\u03ba\u03b5\u03c6\u03b1\u03bb\u03b1\u03b9\u03bf", kChapter, true},  // ΚΕΦΑΛΑΙΟ, lower case
    {u"b\u00f6l\u00fcm", kChapter, true},                             // bölüm
    {u"k\u0131s\u0131m", kPart, true},                                // kısım
    {u"kisim", kPart, true},                                          // KISIM, lower case
};

// Chinese and Japanese headings: 第, a number in figures or in ideographs, and the word it
// counts ("第一章", "第12回", "第三卷"); Korean ones with 제 ("제1장", "제 2 부").
const char16_t kOrdinalPrefix = 0x7B2C;        // 第
const char16_t kKoreanOrdinalPrefix = 0xC81C;  // 제
const char16_t kCjkNumerals[] = u"0123456789\uff10\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18\uff19"
                                u"\u3007\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5d\u5341\u767e\u5343\u4e24\u96f6";
struct CountedWord {
    char16_t word;
    Level level;
};
const CountedWord kCountedWords[] = {
    {0x7AE0, kChapter},  // 章
    {0x56DE, kChapter},  // 回
    {0x8282, kChapter},  // 节
    {0x7BC0, kChapter},  // 節
    {0x8A71, kChapter},  // 話
    {0x8BDD, kChapter},  // 话
    {0x5377, kPart},     // 卷
    {0x5DFB, kPart},     // 巻
    {0x90E8, kPart},     // 部
    {0x7BC7, kPart},     // 篇
    {0xC7A5, kChapter},  // 장
    {0xBD80, kPart},     // 부
    {0xD3B8, kPart},     // 편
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
    if (c >= 0x0391 && c <= 0x03A9) return (char16_t)(c + 0x20);
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return (char16_t)(c + 0x25);
    if (c == 0x00D6) return 0x00F6;
    return c;
}

bool isLetter(char16_t c) {
    char16_t l = lower(c);
    return (l >= 'a' && l <= 'z') || (l >= 0x00DF && l <= 0x00FF && l != 0x00F7) || (l >= 0x0430 && l <= 0x045F) ||
           l == 0x0142 || l == 0x0131 || (l >= 0x03AC && l <= 0x03CE);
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
    // A numbered section's depth ("2.3." is 1), or -1 for a chapter or a part.
    int section = -1;
};

// Sections numbered as technical texts number them: "1.  Introduction", "2.3. Terminology",
// "0. Definitions.": one to three numbers each ending in a point, blanks, and a title of a few
// words that starts with a capital and is no sentence (a point may end one of six words whose
// longer words start with capitals).
Title sectionHeadingOf(const unsigned short* start, const unsigned short* end) {
    const int kDeepestSection = 3;
    const size_t kMostPointedWords = 6;
    Title t;
    const unsigned short* p = start;
    int parts = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        const unsigned short* digits = p;
        while (p < end && *p >= '0' && *p <= '9') p++;
        if (p - digits > 3 || p >= end || *p != '.') return t;
        p++;
        parts++;
    }
    if (parts == 0 || parts > kDeepestSection || p >= end || !isBlankUnit(*p)) return t;
    while (p < end && isBlankUnit(*p)) p++;
    if (p >= end || !isLetter((char16_t)*p) || lower((char16_t)*p) == *p) return t;
    std::vector<std::u16string> words = wordsOf(p, end);
    unsigned last = end[-1];
    if (words.size() > kMostTitleWords || last == ',' || last == ';' || last == ':' || last == '!' || last == '?')
        return t;
    // A point ends a title in capitals ("Source Code."), not a sentence ("Bake it.").
    if (last == '.') {
        if (words.size() > kMostPointedWords) return t;
        for (const std::u16string& w : words)
            if (w.size() > 3 && lower(w[0]) == w[0]) return t;
    }
    t.level = kChapter;
    t.section = parts - 1;
    return t;
}

bool isCjkNumeral(unsigned u) {
    for (const char16_t* n = kCjkNumerals; *n; n++)
        if (*n == u) return true;
    return false;
}

// A line that starts as "第一章" or "제1장" does, and the level of what it counts.
Title cjkHeadingOf(const unsigned short* start, const unsigned short* end) {
    Title t;
    if (*start != kOrdinalPrefix && *start != kKoreanOrdinalPrefix) return t;
    const unsigned short* p = start + 1;
    while (p < end && isBlankUnit(*p)) p++;
    const unsigned short* number = p;
    while (p < end && isCjkNumeral(*p)) p++;
    if (p == number) return t;
    while (p < end && isBlankUnit(*p)) p++;
    for (const CountedWord& w : kCountedWords)
        if (p < end && *p == w.word) t.level = w.level;
    if (t.level == kNone) return t;
    p++;
    while (p < end && (isBlankUnit(*p) || *p == ':' || *p == 0xFF1A || *p == 0x3001)) p++;
    t.bare = p == end;
    // A sentence that starts so ("第三节是……。") is prose.
    unsigned last = end[-1];
    if (last == 0x3002 || last == 0xFF0C || last == 0xFF01 || last == 0xFF1F || last == '.' || last == ',')
        t.level = kNone;
    return t;
}

// What a line (without blanks at its ends) is as a heading.
Title headingOf(const unsigned short* start, const unsigned short* end) {
    Title t = cjkHeadingOf(start, end);
    if (t.level != kNone) return t;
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
    Title section = sectionHeadingOf(start, end);
    if (section.level != kNone) return section;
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
    bool capital = (*a >= '0' && *a <= '9') || (isLetter((char16_t)*a) && lower((char16_t)*a) != *a) ||
                   isIdeographic(*a) || (*a >= 0xAC00 && *a <= 0xD7A3);
    if (!capital) return false;
    unsigned last = b[-1];
    bool sentenceEnd = last == '.' || last == '!' || last == '?' || last == ',' || last == ';' || last == ':' ||
                       last == 0x2026 || last == 0x3002 || last == 0xFF01 || last == 0xFF1F || last == 0xFF0C;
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

// Whether two headings start alike: the same keyword and number ("CHAPTER I." and "CHAPTER I.
// Down the Rabbit-Hole"), or the same number and first word of a section's title.
bool sameTitle(const unsigned short* text, const PGTextHeading& a, const PGTextHeading& b) {
    std::vector<std::u16string> x = wordsOf(text + a.offset, text + a.end);
    std::vector<std::u16string> y = wordsOf(text + b.offset, text + b.end);
    for (size_t i = 0; i < 2; i++) {
        if (i >= x.size() || i >= y.size()) return i > 0 && x.size() == y.size();
        if (folded(x[i]) != folded(y[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<PGTextHeading> findChapterTitles(const unsigned short* text, int paragraphs) {
    std::vector<PGTextHeading> found;
    // What each is: a chapter or a part, a numbered section, or a numbered line that does not
    // stand apart (an item of a list, or of a contents list, which it helps to tell as one).
    enum Kind : char { kTitled, kSection, kListed };
    std::vector<char> kinds;
    // The headings since the last paragraph of prose, counted by level: a book's own contents
    // list, each of its lines reading as a heading, is several of one level with nothing between.
    // The book's first headings follow it as closely: they begin where the level the list began
    // with comes for the last time.
    size_t runStart = 0;
    int runCount[3] = {0, 0, 0};
    auto endRun = [&]() {
        if (runCount[0] >= kShortestContentsList || runCount[1] >= kShortestContentsList ||
            runCount[2] >= kShortestContentsList) {
            size_t book = found.size() - 1;
            while (book > runStart && found[book].depth != found[runStart].depth) book--;
            // Unless it is the list's first entry again, the list ended before the book began.
            if (!sameTitle(text, found[book], found[runStart]) || book == runStart) book = found.size();
            found.erase(found.begin() + (long)runStart, found.begin() + (long)book);
            kinds.erase(kinds.begin() + (long)runStart, kinds.begin() + (long)book);
        }
        runStart = found.size();
        runCount[0] = runCount[1] = runCount[2] = 0;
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
        int depth = t.section >= 0 ? t.section : t.level;
        runCount[depth]++;
        found.push_back({(int)(s.a - text), headingEnd, depth});
        // A numbered section stands apart from what is above it; list items follow one another.
        kinds.push_back(t.section < 0 ? kTitled : s.afterBlank || i == 0 ? kSection : kListed);
        bareBefore = t.bare && s.firstLineEnd == s.b;
    }
    endRun();
    // Chapters, where a text has them, are its headings; numbered sections only in one without.
    bool chapters = false, parts = false;
    for (size_t i = 0; i < found.size(); i++) {
        chapters = chapters || kinds[i] == kTitled;
        parts = parts || (kinds[i] == kTitled && found[i].depth == kPart);
    }
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); i++)
        if (kinds[i] == kTitled || (kinds[i] == kSection && !chapters)) found[kept++] = found[i];
    found.resize(kept);
    // Without parts, chapters are the top level.
    if (chapters && !parts)
        for (PGTextHeading& h : found) h.depth = 0;
    return found;
}
