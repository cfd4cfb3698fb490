// Links of a text view: a FictionBook's note references and an HTML file's links to its own
// anchors, gathered from the screen in reading order and outlined on the page, the selected one
// inverted; a short note's text for the popup, a long one or a link to a chapter gone to.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "pgfancytext.h"
#include "pgnotepopup.h"
#include "pguser.h"
#include "textdocs_support.h"

namespace {

// A view of bytes held in memory, read as the file would be.
class Book : public PGFancyText {
public:
    static Book* make(const std::string& bytes) {
        Book* book = new Book();
        book->bytes = bytes;
        std::string failure;
        book->open("/test/book", "book", &failure);
        return book;
    }
    char* readFile(const std::string&, FileBytes& read) override {
        char* buffer = static_cast<char*>(malloc(bytes.size() + 1));
        memcpy(buffer, bytes.data(), bytes.size());
        read.length = (int)bytes.size();
        read.whole = read.length;
        read.markup = true;
        return buffer;
    }
    void getType(std::string& type) override { type = "book"; }
    PGTextPage& textPage() { return page; }
    // The top line's first characters (ASCII), up to `n`.
    std::string topWords(size_t n) {
        std::string s;
        LTextLayout& l = page.layout();
        for (int i = l.position(); i < l.length && s.size() < n; i++) {
            unsigned c = l.text[i];
            if (c == 0 || c == '\n') {
                if (!s.empty()) break;
                continue;
            }
            s += c < 0x80 ? char(c) : '?';
        }
        return s;
    }
    std::string bytes;
};

std::string filler(int paragraphs, const char* tag) {
    std::string s;
    for (int i = 0; i < paragraphs; ++i)
        s += std::string("<") + tag + ">Filler paragraph " + std::to_string(i) +
             " goes on about nothing much for a line or two of the screen.</" + tag + ">";
    return s;
}

std::string longNote() {
    std::string s;
    while (s.size() < size_t(PGNotePopup::kMostCharacters) + 50) s += "It goes on and on. ";
    return s;
}

PGDocument::LinkAction actionOf(Book* book, int index) {
    PGDocument::LinkAction a;
    book->describeLink(index, a);
    return a;
}

}  // namespace

TEST(TextLinks, AFictionBooksNoteReferencesShowTheirNotesAndALinkToAChapterGoesThere) {
    baseFolder();
    PGUser::setDefaultOptions();
    const std::string fb2 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><body><section><title><p>One</p></title>"
        "<p>A word<a l:href=\"#n1\" type=\"note\">[1]</a> and another<a l:href=\"#n2\" type=\"note\">[2]</a>, "
        "see <a l:href=\"#ch2\">the second chapter</a>.</p>" +
        filler(30, "p") + "</section><section id=\"ch2\"><title><p>Two</p></title>" + filler(3, "p") +
        "</section></body><body name=\"notes\"><title><p>Notes</p></title>"
        "<section id=\"n1\"><title><p>1</p></title><p>The note about a word.</p></section>"
        "<section id=\"n2\"><title><p>2</p></title><p>" +
        longNote() + "</p></section></body></FictionBook>";
    Book* book = Book::make(fb2);
    ASSERT_TRUE(book->hasLinks());
    ASSERT_EQ(book->gatherLinks(), 3);
    struct Expected {
        PGDocument::LinkAction::Kind kind;
        const char* text;
    } expected[] = {
        {PGDocument::LinkAction::kNote, "1 The note about a word."},
        {PGDocument::LinkAction::kJump, ""},  // the long note
        {PGDocument::LinkAction::kJump, ""},  // the chapter
    };
    for (int i = 0; i < 3; ++i) {
        PGDocument::LinkAction a = actionOf(book, i);
        EXPECT_EQ(a.kind, expected[i].kind) << "link " << i;
        EXPECT_EQ(a.text, expected[i].text) << "link " << i;
    }

    // Drawn: an outline round each, the selected one inverted.
    book->selectLink(1);
    book->textPage().drawIfDirty();
    const LTextLayout& layout = book->textPage().layout();
    EXPECT_EQ(layout.outlineBoxCount, 3);
    ASSERT_EQ(layout.markBoxCount, 1);
    EXPECT_EQ(layout.markBoxes[0].x, layout.outlineBoxes[1].box.x);
    EXPECT_EQ(layout.markBoxes[0].y, layout.outlineBoxes[1].box.y);
    // Reading order: the first two on one line, left to right.
    EXPECT_LT(layout.outlineBoxes[0].box.x, layout.outlineBoxes[1].box.x);

    // The chapter link goes to the chapter's title; the outlines and the mark go.
    book->goToLink(2);
    EXPECT_EQ(book->topWords(3), "Two");
    book->forgetLinks();
    book->textPage().drawIfDirty();
    EXPECT_EQ(layout.outlineBoxCount, 0);
    EXPECT_EQ(layout.markBoxCount, 0);
    // The note page: links and where they lead, read again on its screen.
    book->release();
}

TEST(TextLinks, AnHtmlLinkWhoseTextIsANotesMarkShowsTheNoteAWebLinkItsAddressAndAHitsMarkComesBack) {
    baseFolder();
    PGUser::setDefaultOptions();
    const std::string html = "<html><body><p id=\"top\">It was cold<a href=\"#fn1\">1</a>. "
                             "<a href=\"#nowhere\">A lost link</a>, <a href=\"#top\">the top</a>, "
                             "<a href=\"https://example.org/caf\xc3\xa9\">the web</a>.</p>" +
                             filler(30, "p") +
                             "<p id=\"fn1\">1. Winters there are \xd1\x81\xd1\x83\xd1\x80\xd0\xbe\xd0\xb2\xd1\x8b.</p>" +
                             filler(2, "p") + "</body></html>";
    Book* book = Book::make(html);
    // A search hit's mark on the screen.
    book->textPage().setMark(3, 6);
    ASSERT_EQ(book->gatherLinks(), 4);
    PGDocument::LinkAction note = actionOf(book, 0);
    EXPECT_EQ(note.kind, PGDocument::LinkAction::kNote);
    // To the next anchor: the note alone.
    EXPECT_EQ(note.text, "1. Winters there are \xd1\x81\xd1\x83\xd1\x80\xd0\xbe\xd0\xb2\xd1\x8b.");
    EXPECT_EQ(actionOf(book, 1).kind, PGDocument::LinkAction::kNone) << "no such anchor";
    EXPECT_EQ(actionOf(book, 2).kind, PGDocument::LinkAction::kJump) << "words, no note's mark";
    // Out of the document: the address, in the banner's Latin-1.
    PGDocument::LinkAction web = actionOf(book, 3);
    EXPECT_EQ(web.kind, PGDocument::LinkAction::kAddress);
    EXPECT_EQ(web.text, "https://example.org/caf\xe9");
    book->selectLink(0);
    EXPECT_NE(book->textPage().layout().markFrom, 3);
    book->forgetLinks();
    EXPECT_EQ(book->textPage().layout().markFrom, 3);
    EXPECT_EQ(book->textPage().layout().markTo, 6);
    book->release();
}
