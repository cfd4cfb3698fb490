/*
 * Turns a document's entries into rows of one modal menu and lets the reader confirm one or leave.
 * `create` has `fill` build three vectors with one element per entry (menu rows, number texts,
 * whether the entry can be confirmed), so one index serves them all, `selItem` included. `update`
 * moves that index and ends by storing the outcome in `choice`, which the owner reads once the
 * close command comes back. `render` has the menu drawn first and puts the numbers over it.
 */
#include "pgcontentslist.h"

#include <stdio.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "pgcommands.h"

namespace {

const int kLabelX = 65;
const int kNumbersRight = 420;  // clear of the scroll bar
const int kMostNumbersWidth = 150;
const int kIndentBlanks = 3;
const int kMaxIndentDepth = 8;  // deeper entries line up with this one
const int kMenuRows = 8;

int advance(FZCharMetrics* m, unsigned char c) {
    return c >= 32 ? m[c].xadvance : 0;
}

// The label cut with "..." so that it ends before `room` pixels.
std::string cutToWidth(const std::string& label, int room, FZFont* font) {
    FZCharMetrics* m = font->getMetrics();
    int width = 0;
    for (unsigned char c : label) width += advance(m, c);
    if (width <= room) return label;
    const int dots = 3 * advance(m, '.');
    int used = 0;
    size_t keep = 0;
    // Room for the dots is set aside before a character is taken, so the cut label with its dots
    // still fits.
    while (keep < label.size() && used + advance(m, (unsigned char)label[keep]) + dots <= room)
        used += advance(m, (unsigned char)label[keep++]);
    return label.substr(0, keep) + "...";
}

}  // namespace

PGContentsList::PGContentsList() : choice(-1), title("Contents") {}

PGContentsList::~PGContentsList() {}

PGContentsList* PGContentsList::create(const std::vector<PGDocument::ContentsEntry>& entries, int currentPage,
                                       const char* title, bool choices) {
    PGContentsList* list = new PGContentsList();
    if (title) list->title = title;
    try {
        list->fill(entries, currentPage, choices);
    } catch (...) {
        list->release();
        throw;
    }
    FZScreen::resetReps();
    return list;
}

// Two passes: the widest number has to be known before the titles can be cut to what is left of
// the row.
void PGContentsList::fill(const std::vector<PGDocument::ContentsEntry>& entries, int currentPage, bool choices) {
    FZFont* font = fontBig;
    int numbersWidth = 0;
    for (const PGDocument::ContentsEntry& e : entries) {
        char number[96] = "";
        if (e.page > 0) snprintf(number, sizeof number, "%d (%s)", e.page, e.pageLabel.c_str());
        // A long label would leave the titles no room: the number alone then.
        if (e.page > 0 && (e.pageLabel.empty() || textW(number, font) > kMostNumbersWidth))
            snprintf(number, sizeof number, "%d", e.page);
        // Choices lose their page number here, before the place is looked at, so a choice with a
        // place still shows it.
        if (choices) number[0] = 0;
        if (e.page > 0 && !e.place.empty()) snprintf(number, sizeof number, "%s", e.place.c_str());
        pageNumbers.push_back(number);
        confirmable.push_back(e.page > 0);
        int w = number[0] ? textW(number, font) : 0;
        if (w > numbersWidth) numbersWidth = w;
    }
    // With numbers 45 pixels wide the titles get 420 - 45 - 10 - 65 = 300 pixels.
    const int room = kNumbersRight - numbersWidth - 10 - kLabelX;
    int start = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PGDocument::ContentsEntry& e = entries[i];
        int depth = e.depth < 0 ? 0 : e.depth > kMaxIndentDepth ? kMaxIndentDepth : e.depth;
        std::string label(size_t(depth * kIndentBlanks), ' ');
        label += e.title;
        rows.push_back(PGMenuItem(cutToWidth(label, room, font), e.page > 0 ? (choices ? "Select" : "Go to") : "", 0));
        // No break at the first match: with pages 1, 5, 9 and the reader on 7, row 1 is the last
        // to qualify.
        if (e.page > 0 && e.page <= currentPage) start = int(i);
    }
    selItem = start;
}

int PGContentsList::rowsPerScreen() const {
    const int lh = fontBig->getLineHeight();
    // The same limits as in `render`: a line height of 30 gives six rows, as 60 + 6 * 30 = 240
    // fits and 270 does not.
    int n = 0;
    while (n < kMenuRows && 60 + (n + 1) * lh <= 250) ++n;
    return n > 0 ? n : 1;
}

int PGContentsList::update(unsigned int buttons) {
    int* reps = FZScreen::ctrlReps();
    const int n = int(rows.size());
    const int before = selItem;
    menuCursorUpdate(buttons, n);
    // The triggers move by a screen of rows and stop at either end.
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kLTrigger]))
        selItem = selItem - rowsPerScreen() < 0 ? 0 : selItem - rowsPerScreen();
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kRTrigger]))
        selItem = selItem + rowsPerScreen() >= n ? n - 1 : selItem + rowsPerScreen();
    // Confirming a row that leads nowhere does nothing, and the list stays open.
    if (FZScreen::isFreshPress(reps[confirmButton()]) && confirmable[size_t(selItem)]) {
        choice = selItem;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        choice = -1;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    return selItem != before ? PG_CMD_REDRAW : PG_CMD_NONE;
}

void PGContentsList::render() {
    drawMenu(title, noCaption, rows);
    const int lh = fontBig->getLineHeight();
    const int n = int(rows.size());
    fontBig->bindForDisplay();
    for (int row = 0; row < kMenuRows && 60 + (row + 1) * lh <= 250 && topItem + row < n; ++row) {
        const std::string& number = pageNumbers[size_t(topItem + row)];
        if (number.empty()) continue;
        FZScreen::ambientColor(topItem + row == selItem ? 0xff000000 : 0xffffffff);
        // Right-aligned: a number 40 pixels wide starts at 380.
        drawText(number.c_str(), fontBig, kNumbersRight - textW(number.c_str(), fontBig), 60 + row * lh);
    }
}
