// The guide as the build wrote it, read back with MuPDF: an outline whose entries lead to their
// chapters and headings, pages the size of the screen with all their text on them, a text form
// with the same words, and the buttons page naming the default bindings.
#include <gtest/gtest.h>

#include <ctype.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fzscreen.h"
#include "pguser.h"

namespace {

// A chapter of the text form: "N. Title", then its lines up to the next chapter.
struct Chapter {
    std::string title;
    std::vector<std::string> headings;
    std::vector<std::string> lines;
};

// Recognises chapters and headings by the number that is due next, not by any number. With two
// chapters read only a line starting "3. " opens another, and when the second has one heading only
// "2.2 " starts its next, so a numbered line out of turn stays ordinary text. Titles and headings
// are kept without their numbers; lines before the first chapter are dropped. A file that cannot
// be opened gives no chapters, which the callers' size checks turn into a failure.
std::vector<Chapter> textChapters() {
    std::ifstream in(PAGREL_GUIDE_TXT, std::ios::binary);
    std::vector<Chapter> chapters;
    for (std::string line; std::getline(in, line);) {
        std::string prefix = std::to_string(chapters.size() + 1) + ". ";
        if (line.compare(0, prefix.size(), prefix) == 0) {
            chapters.push_back(Chapter{line.substr(prefix.size()), {}, {}});
            continue;
        }
        if (chapters.empty()) continue;
        std::string headingPrefix = std::to_string(chapters.size()) + "." +
                                    std::to_string(chapters.back().headings.size() + 1) + " ";
        if (line.compare(0, headingPrefix.size(), headingPrefix) == 0) {
            chapters.back().headings.push_back(line.substr(headingPrefix.size()));
        } else {
            chapters.back().lines.push_back(line);
        }
    }
    return chapters;
}

std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::string word;
    // The added space ends the last word, which would otherwise never be inserted. In the default
    // C locale bytes from 128 up are not alphanumeric, so a UTF-8 letter splits a word here just
    // as the '?' that lines() puts in its place does; the two forms stay comparable.
    for (char c : text + " ") {
        // The cast matters: a negative char passed to isalnum is undefined behaviour.
        if (isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.insert(word);
            word.clear();
        }
    }
    return out;
}

class Guide : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        ASSERT_NE(ctx, nullptr);
        pdf_document* pdf = nullptr;
        // MuPDF reports a failed open by throwing within the context. Catching it leaves pdf null,
        // so the assertion below can fail with the guide's path.
        fz_try(ctx) pdf = pdf_open_document(ctx, PAGREL_GUIDE_PDF);
        fz_catch(ctx) pdf = nullptr;
        doc = pdf ? &pdf->super : nullptr;
        ASSERT_NE(doc, nullptr) << PAGREL_GUIDE_PDF;
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed, so doc may still be null. The document
        // goes before the context it was opened in.
        if (doc) fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }

    struct Line {
        fz_rect box;
        std::string text;
    };
    // The text lines of a page with their boxes, in MuPDF's reading order.
    std::vector<Line> lines(int pageIndex, fz_rect* bounds = nullptr) {
        std::vector<Line> out;
        fz_page* page = fz_load_page(ctx, doc, pageIndex);
        if (bounds) *bounds = fz_bound_page(ctx, page);
        fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
        for (fz_stext_block* b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                Line line{l->bbox, ""};
                for (fz_stext_char* c = l->first_char; c; c = c->next) {
                    // Anything outside ASCII becomes '?', so a chapter title or heading compared
                    // with a line's text has to be plain ASCII to match.
                    line.text += c->c < 128 ? static_cast<char>(c->c) : '?';
                    // The box grows to take in each character's quad, so the margin checks cover
                    // every character and not just the box MuPDF gives the line.
                    line.box = fz_union_rect(line.box, fz_rect_from_quad(c->quad));
                }
                out.push_back(line);
            }
        }
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
        return out;
    }

    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
};

}  // namespace

TEST_F(Guide, OutlineLeadsToEveryChapterAndToTheHeadingsOnItsPage) {
    std::vector<Chapter> chapters = textChapters();
    ASSERT_GE(chapters.size(), 5u);
    // One page per chapter is what lets the outline index serve as page number and chapter index
    // below.
    ASSERT_EQ(fz_count_pages(ctx, doc), static_cast<int>(chapters.size()));
    fz_outline* outline = fz_load_outline(ctx, doc);
    ASSERT_NE(outline, nullptr) << "no outline: Contents would not be offered";

    int index = 0;
    int headingsSeen = 0;
    for (fz_outline* entry = outline; entry; entry = entry->next, ++index) {
        // Stops before chapters[index] when the outline has more entries than the text; having
        // fewer is caught after the loop.
        ASSERT_LT(index, static_cast<int>(chapters.size()));
        const Chapter& chapter = chapters[index];
        EXPECT_EQ(std::string(entry->title), chapter.title);
        EXPECT_EQ(fz_page_number_from_location(ctx, doc, entry->page), index) << chapter.title;

        std::vector<Line> onPage = lines(index);
        ASSERT_FALSE(onPage.empty());
        EXPECT_EQ(onPage[0].text, chapter.title) << "the chapter's title comes first on its page";

        std::vector<std::string> headings;
        for (fz_outline* sub = entry->down; sub; sub = sub->next) {
            headings.push_back(sub->title);
            EXPECT_EQ(fz_page_number_from_location(ctx, doc, sub->page), index) << sub->title;
            // The place is the heading's top: the heading's line starts just below it.
            float x = 0, y = 0;
            // Resolving the link yields the target's position on the page. A y left at its
            // starting 0 fails the check against 30 below.
            fz_resolve_link(ctx, doc, sub->uri, &x, &y);
            const Line* found = nullptr;
            for (const Line& l : onPage) {
                if (l.text == sub->title) found = &l;
            }
            ASSERT_NE(found, nullptr) << sub->title;
            EXPECT_GT(y, 30) << sub->title;
            // Together with the next check this allows a narrow band: for a line whose box starts
            // at 100, y must be above 88 and at most 101.
            EXPECT_LE(y, found->box.y0 + 1) << sub->title;
            EXPECT_GT(y, found->box.y0 - 12) << sub->title;
            EXPECT_EQ(sub->down, nullptr);
            ++headingsSeen;
        }
        EXPECT_EQ(headings, chapter.headings) << chapter.title;
    }
    EXPECT_EQ(index, static_cast<int>(chapters.size()));
    // Two empty heading lists compare equal, so without this minimum a guide that lost its
    // headings in both forms would pass.
    EXPECT_GE(headingsSeen, 4);
    fz_drop_outline(ctx, outline);
}

TEST_F(Guide, PagesAreTheScreensSizeWithAllTheirTextOnThem) {
    for (int i = 0; i < fz_count_pages(ctx, doc); ++i) {
        fz_rect bounds;
        std::vector<Line> onPage = lines(i, &bounds);
        EXPECT_EQ(bounds.x1 - bounds.x0, 480) << "page " << i + 1;
        EXPECT_EQ(bounds.y1 - bounds.y0, 272) << "page " << i + 1;
        // Keeps the loop below from passing on a page where no text, or hardly any, was extracted.
        EXPECT_GT(onPage.size(), 5u) << "page " << i + 1;
        for (const Line& l : onPage) {
            EXPECT_GE(l.box.x0, 4) << "page " << i + 1 << ": " << l.text;
            EXPECT_LE(l.box.x1, 476) << "page " << i + 1 << ": " << l.text;
            EXPECT_LE(l.box.y1, 271) << "page " << i + 1 << ": " << l.text;
        }
    }
}

TEST_F(Guide, TextFormHasTheWordsOfEachPage) {
    std::vector<Chapter> chapters = textChapters();
    ASSERT_EQ(fz_count_pages(ctx, doc), static_cast<int>(chapters.size()));
    for (size_t i = 0; i < chapters.size(); ++i) {
        std::string text = chapters[i].title;
        for (const std::string& h : chapters[i].headings) text += " " + h;
        for (const std::string& l : chapters[i].lines) text += " " + l;
        std::string pdfText;
        for (const Line& l : lines(static_cast<int>(i))) pdfText += " " + l.text;
        // Compared as sets, the two forms may differ in line breaks, order and repeats, but a word
        // missing from either side fails.
        std::set<std::string> want = words(text), got = words(pdfText);
        // The PDF numbers its pages in the corner.
        got.erase(std::to_string(i + 1));
        // The number is erased from both sets because the chapter may use the same number in its
        // own text, and erasing it from one side alone would then make them differ.
        want.erase(std::to_string(i + 1));
        EXPECT_EQ(got, want) << chapters[i].title;
    }
}

TEST_F(Guide, ButtonsChapterNamesTheDefaultBindingsAsTheControlsPageDoes) {
    // The controls are shared static state, so the defaults are set here rather than taken as they
    // happen to be.
    PGUser::setDefaultControls();
    const PGUser::Controls& c = PGUser::controls;
    // Maps a role as the chapter words it to the bindings that serve it. The order inside a pair
    // counts, since the names are joined in that order with ", ".
    const std::map<std::string, std::vector<int>> roles = {
        {"next page", {c.nextPage}},       {"previous page", {c.previousPage}},
        {"back", {c.back}},                {"forward", {c.forward}},
        {"zoom in", {c.zoomIn}},           {"zoom out", {c.zoomOut}},
        {"screen up, down", {c.screenUp, c.screenDown}},
        {"screen left, right", {c.screenLeft, c.screenRight}},
    };
    std::vector<Chapter> chapters = textChapters();
    ASSERT_GE(chapters.size(), 2u);
    ASSERT_EQ(chapters[1].title, "The buttons");
    std::set<std::string> found;
    for (const std::string& line : chapters[1].lines) {
        // A binding line is four spaces, the button names, ": " and the role. In "    Circle:
        // back" the colon is at 10, so the key is the 6 characters from 4, "Circle", and the role
        // is "back". The indent is checked before the key is cut, so colon - 4 cannot go below
        // zero.
        size_t colon = line.find(": ");
        if (line.compare(0, 4, "    ") != 0 || colon == std::string::npos) continue;
        std::string key = line.substr(4, colon - 4), role = line.substr(colon + 2);
        auto it = roles.find(role);
        if (it == roles.end()) continue;
        std::string names;
        for (int binding : it->second) names += (names.empty() ? "" : ", ") + std::string(FZScreen::nameForButtonReps(binding));
        EXPECT_EQ(key, names) << role;
        // A set, so a role listed twice counts once and cannot hide one that is absent from the
        // size check below.
        found.insert(role);
    }
    EXPECT_EQ(found.size(), roles.size()) << "every default role is in the chapter";
    // Left without a button as Pagrel starts, they are not in the chapter's picture.
    EXPECT_EQ(c.firstPage, 0);
    EXPECT_EQ(c.lastPage, 0);
}
