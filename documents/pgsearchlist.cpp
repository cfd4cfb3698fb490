// The list of a search's hits (see pgsearchlist.h).
#include "pgsearchlist.h"

#include <stdio.h>
#include <string.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "pgcommands.h"
#include "pgkeyglyphs.h"
#include "pgsearch.h"

namespace {

const int kRowsTop = 60;  // as drawMenu lays its rows out
const int kTextX = 65;
const int kNumbersRight = 420;  // clear of the scroll bar
const int kGap = 10;

// The found words stand out as a box behind them: dark on light text of the selected row, light
// on the others.
const unsigned kMarkOnRow = 0xff30c8ff;       // amber
const unsigned kMarkOnSelection = 0xff803010;  // dark blue

// The bytes of UTF-8 `text` (of `length`) that fit in `room` pixels, whole characters.
int fitting(PGKeyGlyphs& glyphs, const char* text, int length, int room) {
    // Stops at the first character that would pass `room`, so a negative room gives 0 bytes.
    int bytes = 0, used = 0;
    while (bytes < length) {
        // Bytes of the form 10xxxxxx continue a character, so a three-byte one is measured and
        // taken whole.
        int next = bytes + 1;
        while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        int w = glyphs.width(text + bytes, next - bytes);
        if (used + w > room) break;
        used += w;
        bytes = next;
    }
    return bytes;
}

}  // namespace

PGSearchList::PGSearchList(const PGSearch& s, PGKeyGlyphs* g) : search(s), glyphs(g), choice(-1) {
    title[0] = 0;
    // This reference is given back in the destructor; the search is only referred to.
    if (glyphs) glyphs->retain();
}

PGSearchList::~PGSearchList() {
    if (glyphs) glyphs->release();
}

PGSearchList* PGSearchList::create(const PGSearch& search, PGKeyGlyphs* glyphs) {
    PGSearchList* list = new PGSearchList(search, glyphs);
    list->follow();
    // shown() is -1 when no hit is on the screen, and the selection then starts on the first row.
    list->selItem = search.shown() > 0 ? search.shown() : 0;
    FZScreen::resetReps();
    return list;
}

// Hits are only appended while a search runs, so adding the missing rows keeps row i on hit i.
// Rows are not removed here: beginning the search again under an open list would leave rows
// without hits.
void PGSearchList::follow() {
    while (items.size() < search.count()) items.push_back(PGMenuItem("", "Go to", 0));
    snprintf(title, sizeof title, search.searching() ? "%d found so far: %s" : "%d found: %s", int(search.count()),
             search.text());
}

int PGSearchList::update(unsigned int buttons) {
    // Counted before follow(), so that rows added in this frame cause a redraw.
    size_t before = items.size();
    follow();
    int* reps = FZScreen::ctrlReps();
    const int n = rows();
    const int selected = selItem;
    menuCursorUpdate(buttons, n);
    menuPageUpdate(n);
    // Tested after the cursor has moved, so a confirm in the same frame takes the new selection;
    // it also comes before the back button when both are pressed.
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        choice = selItem;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        choice = -1;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    // The title counts on while the search goes on.
    return selItem != selected || items.size() != before || search.searching() ? PG_CMD_REDRAW : PG_CMD_NONE;
}

void PGSearchList::render() {
    static const std::string none;
    // The items have empty names; the title and the rows' text are drawn over the menu afterwards.
    drawMenu(none, none, items);
    if (glyphs) {
        glyphs->bind();
        FZScreen::ambientColor(0xffffffff);
        glyphs->draw(title, 31, 27);
    } else {
        fontBig->bindForDisplay();
        FZScreen::ambientColor(0xffffffff);
        drawText("Search results", fontBig, 31, 28);
    }
    const int lh = fontBig->getLineHeight();
    const int n = rows();
    for (int row = 0; row < menuRowsShown() && topItem + row < n; ++row) drawRow(row, topItem + row, topItem + row == selItem);
    (void)lh;
}

void PGSearchList::drawRow(int row, int index, bool selected) {
    const PGSearchHit& hit = search.hit(size_t(index));
    const int lh = fontBig->getLineHeight();
    const int y = kRowsTop + row * lh;
    fontBig->bindForDisplay();
    FZScreen::ambientColor(selected ? 0xff000000 : 0xffffffff);
    const int whereWidth = textW(hit.where, fontBig);
    drawText(hit.where, fontBig, kNumbersRight - whereWidth, y);
    if (!glyphs) return;

    const char* text = hit.context;
    const int length = int(strlen(text));
    // A page number 30 pixels wide leaves 420 - 30 - 10 - 65 = 315 pixels for the context.
    const int room = kNumbersRight - whereWidth - kGap - kTextX;
    const int shown = fitting(*glyphs, text, length, room);
    // The mark is cut to the bytes that fit: with 40 shown, 35..45 becomes 35..40, while 45..50
    // becomes 40..40, which has no width and gets no box.
    const int from = hit.markFrom < shown ? hit.markFrom : shown;
    const int to = hit.markTo < shown ? hit.markTo : shown;
    const int markX = kTextX + glyphs->width(text, from);
    const int markW = glyphs->width(text + from, to - from);
    if (markW > 0) {
        // The box goes down before the words, which would otherwise be covered.
        texUI->bindForDisplay();
        FZScreen::ambientColor(selected ? kMarkOnSelection : kMarkOnRow);
        drawRect(markX - 1, y, markW + 2, lh - 3, PG_CELL_PLAIN);
    }
    // Bound again because the box may have switched to the texUI texture.
    glyphs->bind();
    const unsigned ink = selected ? 0xff000000 : 0xffffffff;
    FZScreen::ambientColor(ink);
    // The line is drawn in three pieces, each starting at the x the last one returned, so that the
    // found words can have the opposite ink.
    int x = glyphs->draw(text, kTextX, y - 1, from);
    FZScreen::ambientColor(selected ? 0xffffffff : 0xff000000);
    x = glyphs->draw(text + from, x, y - 1, to - from);
    FZScreen::ambientColor(ink);
    glyphs->draw(text + to, x, y - 1, shown - to);
}
