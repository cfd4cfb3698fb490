// Text books as their authors made them, through the text view: Contents from a FictionBook, an
// HTML book and a plain-text novel, and the text encoding a reader chooses for a document.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "pgfancytext.h"
#include "pguser.h"
#include "prosesamples.h"
#include "textdecoding.h"
#include "textdocs_support.h"
#include "transcode.h"

namespace {

// A view of bytes held in memory, read as the file would be.
class Book : public PGFancyText {
public:
    static Book* make(const std::string& bytes, bool markup) {
        Book* book = new Book();
        book->bytes = bytes;
        book->markup = markup;
        std::string failure;
        book->open("/test/book", "book", &failure);
        return book;
    }
    char* readFile(const std::string&, FileBytes& read) override {
        char* buffer = static_cast<char*>(malloc(bytes.size() + 1));
        memcpy(buffer, bytes.data(), bytes.size());
        read.length = (int)bytes.size();
        read.whole = read.length;
        read.markup = markup;
        return buffer;
    }
    void getType(std::string& type) override { type = "book"; }
    LTextLayout& layout() { return page.layout(); }
    PGTextPage& textPage() { return page; }
    // The first units of the top line, up to `n`, as UTF-8 (ASCII and Cyrillic).
    std::string topWords(size_t n) {
        std::string s;
        LTextLayout& l = page.layout();
        for (int i = l.position(); i < l.length && s.size() < n; i++) {
            unsigned c = l.text[i];
            if (c == 0 || c == '\n' || c == 0x200B) {
                if (!s.empty()) break;
                continue;
            }
            if (c < 0x80) {
                s += (char)c;
            } else {
                s += (char)(0xC0 | c >> 6);
                s += (char)(0x80 | (c & 0x3F));
            }
        }
        return s;
    }
    using PGFancyText::toolbarMenus;

    std::string bytes;
    bool markup = false;
};

// Paragraphs of catalogue prose, `count` of them.
std::string prosePart(int count) {
    std::string text, s = prose::kFrench;
    for (int i = 0; i < count; i++) {
        size_t at = 0;
        for (int k = 0; k <= i % 4; k++) at = s.find('\n', at) + 1;
        text += s.substr(at, s.find('\n', at) - at) + " " + s.substr(0, s.find('\n')) + "\n\n";
    }
    return text;
}

// The same paragraphs hard-wrapped at 72 columns, as most plain-text books are.
std::string wrappedProse(int count) {
    std::string text, line;
    std::string words = prosePart(count);
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find_first_of(" \n", at);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        // Columns, not bytes: continuation bytes of UTF-8 take none.
        auto columns = [](const std::string& s) {
            size_t n = 0;
            for (unsigned char b : s) n += (b & 0xC0) != 0x80;
            return n;
        };
        if (!word.empty() && !line.empty() && columns(line) + 1 + columns(word) > 72) {
            text += line + "\n";
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        if (end < words.size() && words[end] == '\n' && end + 1 < words.size() && words[end + 1] == '\n') {
            text += line + "\n\n";
            line.clear();
            end++;
        }
        at = end + 1;
    }
    return text + line;
}

// A novel hard-wrapped as the plain-text libraries lay one out: a title page, the book's own
// contents list, and each chapter's numeral over its title line.
std::string wrappedNovel() {
    return "ALICE'S ADVENTURES IN WONDERLAND\n\nLewis Carroll\n\n\nContents\n\n"
           " CHAPTER I.     Down the Rabbit-Hole\n CHAPTER II.    The Pool of Tears\n"
           " CHAPTER III.   A Caucus-Race and a Long Tale\n\n\n"
           "CHAPTER I.\nDown the Rabbit-Hole\n\n\n" +
           wrappedProse(8) + "\n\nCHAPTER II.\nTHE POOL OF TEARS.\n\n" + wrappedProse(8) +
           "\n\nCHAPTER III.\nA Caucus-Race and a Long Tale\n\n" + wrappedProse(8) + "\n";
}

// A paragraph to a line: numbers in words, a numeral before a title in capitals, a chapter's
// first sentence right under it, and lines that only start like titles.
std::string novelOfLines() {
    return "Chapter the First\nIt was a dark and stormy night.\n" + prosePart(6) + "I. A SCANDAL IN BOHEMIA\n\n" +
           prosePart(6) + "Chapter and verse\n\n" + prosePart(6) + "Part of the plan\n\n" + prosePart(6) +
           "\xd0\xa7\xd0\xb0\xd1\x81\xd1\x82\xd1\x8c \xd0\xb2\xd1\x82\xd0\xbe\xd1\x80\xd0\xb0\xd1\x8f\n\n" +
           prosePart(6) + "CHAPTER XII. The Return Home\n\n" + prosePart(3);
}

// The paragraphs set as headings, as ASCII (other characters as '?'), blanks at their ends left out.
std::vector<std::string> headingParagraphs(LTextLayout& layout) {
    std::vector<std::string> out;
    for (const LStyledParagraph& st : layout.styles) {
        if (st.style != kHeadingParagraph) continue;
        std::string s;
        for (const unsigned short* p = layout.text + st.offset; *p; p++)
            if (*p != '\n' && *p != 0x200B) s += *p < 0x80 ? (char)*p : '?';
        size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
        out.push_back(first == std::string::npos ? "" : s.substr(first, last - first + 1));
    }
    return out;
}

bool hasItem(const std::vector<PGDocument::ToolbarItem>& menu, const char* label) {
    for (const PGDocument::ToolbarItem& item : menu)
        if (item.label == label) return true;
    return false;
}

}  // namespace

TEST(TextBooks, ContentsListsTheHeadingsAndJumpsLandOnThem) {
    baseFolder();
    PGUser::setDefaultOptions();
    const std::string body = "<p>" + prosePart(12) + "</p>";
    const std::string fictionBook =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><description><title-info><book-title>Hidden"
        "</book-title></title-info></description><body><title><p>The Book</p></title>"
        "<section><title><p>Part One</p></title><section><title><p>Chapter 1</p><p>The start</p></title>" +
        body + "</section><section><title><p>Chapter 2</p></title>" + body +
        "</section></section><section><title><p>Part Two</p></title>" + body +
        "</section></body><body name=\"notes\"><title><p>Notes</p></title><section id=\"n1\"><title><p>1</p></title>"
        "<p>A note.</p></section></body></FictionBook>";
    const std::string html = "<html><head><title>T</title></head><body><h1>Book</h1>" + body + "<h2>First</h2>" + body +
                             "<h3>Deeper</h3>" + body + "<h4>Too deep</h4>" + body + "<h2>Second</h2>" + body +
                             "</body></html>";
    // A plain-text novel, its chapters standing alone between blank lines.
    const std::string novel = "CHAPTER I\n\n" + prosePart(10) + "Chapter 2\n\n" + prosePart(10) +
                              "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 3\n\n" + prosePart(10) + "XII\n\n" +
                              prosePart(10) + "Chapter and verse is no title line at all\n\n" + prosePart(3);
    const std::string parts = "Part One\n\n" + prosePart(5) + "Chapter 1\n\n" + prosePart(5) + "Part Two\n\n" +
                              prosePart(5) + "Chapter 2\n\n" + prosePart(5);
    struct Case {
        const char* name;
        std::string bytes;
        bool markup;
        std::vector<std::string> entries;  // "depth:title"
    } cases[] = {
        {"a FictionBook", fictionBook, true,
         {"0:The Book", "0:Part One", "1:Chapter 1 The start", "1:Chapter 2", "0:Part Two", "0:Notes"}},
        {"an HTML book", html, true, {"0:Book", "1:First", "2:Deeper", "1:Second"}},
        {"a plain-text novel", novel, false, {"0:CHAPTER I", "0:Chapter 2", "0:Glava 3", "0:XII"}},
        {"a novel in parts", parts, false, {"0:Part One", "1:Chapter 1", "0:Part Two", "1:Chapter 2"}},
        {"a hard-wrapped novel with its own contents list", wrappedNovel(), false,
         {"0:CHAPTER I. Down the Rabbit-Hole", "0:CHAPTER II. THE POOL OF TEARS.",
          "0:CHAPTER III. A Caucus-Race and a Long Tale"}},
        {"a novel of a paragraph to a line", novelOfLines(), false,
         {"1:Chapter the First", "1:I. A SCANDAL IN BOHEMIA", "0:Chast' vtoraya", "1:CHAPTER XII. The Return Home"}},
    };
    for (const Case& c : cases) {
        Book* book = Book::make(c.bytes, c.markup);
        ASSERT_TRUE(book->hasContents()) << c.name;
        book->buildToolbarMenus();
        EXPECT_TRUE(hasItem(book->toolbarMenus[1], "Contents")) << c.name;
        std::vector<PGDocument::ContentsEntry> entries;
        book->getContents(entries);
        std::vector<std::string> seen;
        int lastPercent = -1;
        for (const PGDocument::ContentsEntry& e : entries) {
            seen.push_back(std::to_string(e.depth) + ":" + e.title);
            int percent = atoi(e.place.c_str());
            EXPECT_EQ(e.place, std::to_string(percent) + " %") << c.name << ": " << e.title;
            EXPECT_GE(percent, lastPercent) << c.name;
            lastPercent = percent;
        }
        EXPECT_EQ(seen, c.entries) << c.name;
        // Each jump puts its heading on the top line.
        for (size_t i = 0; i < entries.size(); i++) {
            book->screenDown();
            EXPECT_EQ(book->goToContentsEntry((int)i), 2) << c.name;
            std::string title = entries[i].title.substr(0, entries[i].title.find(' '));
            if (title == "Glava") title = "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0";
            if (title == "Chast'") title = "\xd0\xa7\xd0\xb0\xd1\x81\xd1\x82\xd1\x8c";
            EXPECT_EQ(book->topWords(title.size()), title) << c.name << ", entry " << i;
        }
        book->release();
    }
    // A text without headings offers no Contents.
    Book* plain = Book::make(prosePart(20), false);
    EXPECT_FALSE(plain->hasContents());
    plain->buildToolbarMenus();
    EXPECT_FALSE(hasItem(plain->toolbarMenus[1], "Contents"));
    plain->release();
}

TEST(TextBooks, AReaderForcesAnEncodingAndTheViewDataKeepsIt) {
    baseFolder();
    PGUser::setDefaultOptions();
    // Greek in ISO-8859-7, which detection reads right; a reader forces Windows-1251 on it and
    // goes back to detection.
    std::string many;
    for (int i = 0; i < 30; i++) many += std::string(prose::kGreek) + "\n";
    const std::string greek = transcode(many, "ISO-8859-7");
    Book* book = Book::make(greek, false);
    book->buildToolbarMenus();
    EXPECT_TRUE(hasItem(book->toolbarMenus[2], "Text encoding"));
    std::vector<PGDocument::ContentsEntry> entries;
    int current = -1;
    book->getTextEncodings(entries, current);
    ASSERT_EQ((int)entries.size(), kTextEncodingCount);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(entries[0].title, "Auto");
    EXPECT_EQ(entries[0].place, "ISO-8859-7") << "Auto says what it read";
    EXPECT_EQ(book->layout().text[0], 0x0386u) << "\xce\x86";
    std::map<std::string, int> detected;
    book->getBookmarkPosition(detected);
    EXPECT_EQ(detected.count("textEncoding"), 0u) << "no key: detection";

    int cp1251 = textEncodingIndex("CP1251");
    book->setPercent(50);
    EXPECT_EQ(book->setTextEncoding(cp1251), 2);
    EXPECT_EQ(book->layout().text[0], 0x00B6u) << "0xB6 in Windows-1251";
    EXPECT_STREQ(book->textEncoding(), "WINDOWS-1251");
    EXPECT_NEAR(book->getPercent(), 50, 5) << "the place is kept";
    book->getTextEncodings(entries, current);
    EXPECT_EQ(current, cp1251);
    EXPECT_EQ(entries[(size_t)cp1251].place, "forced");
    std::map<std::string, int> forced;
    book->getBookmarkPosition(forced);
    EXPECT_EQ(forced["textEncoding"], cp1251);

    // The stored view reads the text forced again, then finds its place in it.
    Book* again = Book::make(greek, false);
    EXPECT_EQ(again->layout().text[0], 0x0386u);
    again->setBookmarkPosition(forced);
    EXPECT_EQ(again->layout().text[0], 0x00B6u);
    EXPECT_EQ(again->layout().position(), book->layout().position());
    // A view stored without the key gives the choice back to detection.
    again->setBookmarkPosition(detected);
    EXPECT_EQ(again->layout().text[0], 0x0386u);
    again->release();

    // Auto, chosen, does the same.
    book->setTextEncoding(0);
    EXPECT_EQ(book->layout().text[0], 0x0386u);
    std::map<std::string, int> back;
    book->getBookmarkPosition(back);
    EXPECT_EQ(back.count("textEncoding"), 0u);
    book->release();
}

// Headings are taller than the text around them: the screens counted are still those the
// reader meets going a screen at a time.
TEST(TextBooks, ScreensOfABookWithHeadingsAreCountedAsTheyArePaged) {
    baseFolder();
    PGUser::setDefaultOptions();
    std::string html = "<html><body>";
    for (int i = 0; i < 12; i++) html += "<h" + std::to_string(1 + i % 3) + ">Chapter " + std::to_string(i) + "</h1><p>" + prosePart(3 + i % 4) + "</p>";
    html += "</body></html>";
    Book* book = Book::make(html, true);
    for (int i = 0; i < 1000 && !book->textPage().screensKnown(); i++) book->updateContent();
    ASSERT_TRUE(book->textPage().screensKnown());
    book->setCurrentPage(1);
    int screen = 1;
    for (; screen < 1000; screen++) {
        EXPECT_EQ(book->layout().position(), book->textPage().screenStart(screen)) << "screen " << screen;
        if (book->textPage().showsEnd()) break;
        book->screenDown();
    }
    EXPECT_EQ(screen, book->getTotalPages());
    book->release();
}

TEST(TextBooks, APlainTextsChapterTitlesAreSetAsHeadings) {
    baseFolder();
    PGUser::setDefaultOptions();
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> headings;
    } cases[] = {
        {"a hard-wrapped novel", wrappedNovel(),
         {"CHAPTER I.", "Down the Rabbit-Hole", "CHAPTER II.", "THE POOL OF TEARS.", "CHAPTER III.",
          "A Caucus-Race and a Long Tale"}},
        {"a novel of a paragraph to a line", novelOfLines(),
         {"Chapter the First", "I. A SCANDAL IN BOHEMIA", "????? ??????", "CHAPTER XII. The Return Home"}},
        {"a text without chapters", prosePart(12), {}},
    };
    for (const Case& c : cases) {
        Book* book = Book::make(c.bytes, false);
        EXPECT_EQ(headingParagraphs(book->layout()), c.headings) << c.name;
        // In a format of their own, larger, also once the text is read again in another encoding.
        for (int pass = 0; pass < 2 && !c.headings.empty(); pass++) {
            LCharFormat* heading = book->layout().formatFor(kHeadingParagraph);
            LCharFormat* ordinary = book->layout().formatFor(kOrdinaryParagraph);
            ASSERT_NE(heading, ordinary) << c.name << ", pass " << pass;
            unsigned short m[] = {'M', 0};
            int headingAdvance = 0, ordinaryAdvance = 0, h = 0;
            heading->mesure(m, headingAdvance, h);
            ordinary->mesure(m, ordinaryAdvance, h);
            EXPECT_GT(headingAdvance, ordinaryAdvance) << c.name << ", pass " << pass;
            book->reopenInEncoding(1);
            EXPECT_EQ(headingParagraphs(book->layout()), c.headings) << c.name << ", read again";
        }
        book->release();
    }
}

namespace {

// The chapter titles found in `lines`, each a paragraph, as "depth:title" in UTF-8.
std::vector<std::string> titlesOfLines(const std::string& lines) {
    std::string wide = transcode(lines, "UTF-16LE");
    std::vector<unsigned short> units(wide.size() / 2 + 1, 0);
    int paragraphs = 1;
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        units[i / 2] = (unsigned short)((unsigned char)wide[i] | (unsigned char)wide[i + 1] << 8);
        if (units[i / 2] == '\n') {
            units[i / 2] = 0;
            paragraphs++;
        }
    }
    std::vector<std::string> seen;
    for (const PGTextHeading& h : findChapterTitles(units.data(), paragraphs)) {
        std::string title;
        for (int i = h.offset; i < h.end; i++) {
            unsigned short u = units[(size_t)i] ? units[(size_t)i] : ' ';
            title += (char)(u & 0xFF);
            title += (char)(u >> 8);
        }
        seen.push_back(std::to_string(h.depth) + ":" + transcode(title, "UTF-8", "UTF-16LE"));
    }
    return seen;
}

}  // namespace

// Chapters as books in other scripts number them: 第 and a count before 章, 回 or 卷, 제 before 장,
// Greek and Turkish words for a chapter.
TEST(TextBooks, ChapterTitlesInOtherScriptsAreFound) {
    const std::string prose = std::string(prose::kChinese).substr(0, std::string(prose::kChinese).find('\n')) + "\n";
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::string> titles;
    } cases[] = {
        {"a Chinese novel in volumes",
         "第一卷 风起\n" + prose + "第一章 山雨欲来\n" + prose + prose + "第二章\n夜行\n" + prose + "第十二回：归途\n" +
             prose + "第三节是这样说的，他们走了。\n" + prose,
         {"0:第一卷 风起", "1:第一章 山雨欲来", "1:第二章 夜行", "1:第十二回：归途"}},
        {"a Japanese novel", "第1章　はじまり\n" + prose + "第２章\n" + prose, {"0:第1章　はじまり", "0:第２章"}},
        {"a Korean novel", "제1장 시작\n" + prose + "제 2 장\n" + prose, {"0:제1장 시작", "0:제 2 장"}},
        {"Greek and Turkish chapters",
         "Κεφάλαιο 1\n" + prose + "ΚΕΦΑΛΑΙΟ 2\n" + prose + "Bölüm 3\n" + prose + "BÖLÜM 4\n" + prose,
         {"0:Κεφάλαιο 1", "0:ΚΕΦΑΛΑΙΟ 2", "0:Bölüm 3", "0:BÖLÜM 4"}},
        // 第 before a word that counts nothing, a count without its word.
        {"lines that only start like titles", "第一次见面\n" + prose + "第三\n" + prose + "第一个人说\n" + prose, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(titlesOfLines(c.lines), c.titles) << c.name;
}

// A technical text numbers its sections: they are its headings, by the depth of their numbers,
// where it has no chapters; its own contents list and a numbered list in its prose are not.
TEST(TextBooks, NumberedSectionsAreTheHeadingsOfATextWithoutChapters) {
    const std::string prose = std::string(prose::kFrench).substr(0, std::string(prose::kFrench).find('\n')) + "\n";
    // Headings stand between blank lines.
    auto heading = [](const char* line) { return "\n" + std::string(line) + "\n\n"; };
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::string> titles;
    } cases[] = {
        {"a protocol's description, its contents list before a page's head",
         "Table of Contents\n\n1. Introduction\n2. Terminology\n2.1. Requirements\n3. Protocol\n\n" + prose +
             heading("1.  Introduction") + prose + heading("2.  Terminology") + prose +
             heading("2.1.  Requirements Language") + prose + heading("2.1.1. Keywords") + prose +
             heading("3. Protocol Overview") + prose,
         {"0:1.  Introduction", "0:2.  Terminology", "1:2.1.  Requirements Language", "2:2.1.1. Keywords",
          "0:3. Protocol Overview"}},
        {"the same, its contents list right before the first section",
         "Table of Contents\n\n1. Introduction\n2. Terminology\n3. Protocol\n" + heading("1. Introduction") + prose +
             heading("2. Terminology") + prose,
         {"0:1. Introduction", "0:2. Terminology"}},
        {"a licence's terms",
         "TERMS AND CONDITIONS\n" + heading("0. Definitions.") + prose + heading("1. Source Code.") + prose +
             heading("2. Acceptance Not Required for Having Copies.") + prose,
         {"0:0. Definitions.", "0:1. Source Code.", "0:2. Acceptance Not Required for Having Copies."}},
        {"numbered lists in prose",
         prose + "1. Take the flour and the butter.\n2. Mix them well in a bowl.\n3. Bake it.\n" + prose +
             "\n1. Apples\n\n2. Pears\n\n3. Plums\n\n" + prose + heading("1.5 litres of water, 2. a spoon") + prose,
         {}},
        {"a novel with chapters and numbered lines",
         heading("Chapter 1") + prose + heading("1. Introduction") + prose + heading("Chapter 2") + prose,
         {"0:Chapter 1", "0:Chapter 2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(titlesOfLines(c.lines), c.titles) << c.name;
}
