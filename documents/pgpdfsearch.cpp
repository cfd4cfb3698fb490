// The PDF view's search: the document searched page by page through its structured text (the
// search room, pdfsearch), from the page shown on; a hit is shown on its page, panned onto the
// screen at the zoom the reader chose, under a translucent box over its words.
#include <stdio.h>

#include <pspgu.h>

#include <memory>

#include "fzscreen.h"
#include "fztexture.h"
#include "pdfengine.h"
#include "pdfpageimage.h"
#include "pdfsearch.h"
#include "pgcommands.h"
#include "pgpdf.h"
#include "pgsearch.h"
#include "pgtextpage.h"
#include "pgtextsearch.h"

namespace {

// A hit's box: amber, letting the words through.
const unsigned kHitBoxColor = 0x6000b4ff;
// Where a hit brought onto the screen stands: a third of the way down, a little in from the left.
const int kHitLeftMargin = 40;
// A hit nearer the screen's top or bottom than this is brought further in.
const float kHitClearance = 36;

}  // namespace

bool PGPDF::canSearch() {
    // A picture or a comic book's pages have no text to search.
    return !engine->opensAsTallAsTheScreen();
}

void PGPDF::beginSearch(int& parts, int& firstPart) {
    parts = engine->pages;
    firstPart = currentPage - 1;
    searchFirstPage = firstPart;
}

void PGPDF::searchPart(PGSearch& search) {
    const int index = search.part();
    // The page the search began on was searched whole at the start.
    if (search.wrapped() && index == searchFirstPage) return;
    char where[32];
    char label[16];
    if (getPageLabel(index + 1, label, sizeof label))
        snprintf(where, sizeof where, "%s", label);
    else
        snprintf(where, sizeof where, "%d", index + 1);
    searchPdfPage(*engine, index, search, where);
}

void PGPDF::describeSearchProgress(const PGSearch& search, char* text, size_t size) {
    int page = search.part() >= 0 ? search.part() + 1 : currentPage;
    snprintf(text, size, "page %d of %d", page, engine->pages);
}

int PGPDF::showSearchHit(const PGSearchHit& hit) {
    if (!hitMarks) hitMarks = new PDFHitMarks();
    hitMarks->page = hit.part + 1;
    hitMarks->first = hit.first;
    hitMarks->last = hit.last;
    hitMarks->placed = false;
    hitMarks->count = 0;
    hitMarks->ordinal = 0;
    if (const PGSearch* s = currentSearch())
        for (size_t i = 0; i < s->count(); ++i)
            hitMarks->ordinal += s->hit(i).part == hit.part && s->hit(i).first < hit.first;
    int r = setCurrentPage(hitMarks->page);
    // On the page shown already it is placed at once; another is placed when it has loaded.
    if (!loadPending) {
        placeSearchHit();
        r = PG_CMD_REDRAW;
    }
    return r;
}

void PGPDF::hideSearchHit() {
    delete hitMarks;
    hitMarks = nullptr;
    if (reflow) reflow->setMark(0, 0);
}

void PGPDF::placeReflowedHit() {
    reflow->setMark(0, 0);
    const PGSearch* shown = currentSearch();
    if (!shown) return;
    // The same words found in the reflowed text, in the same order: the running heads reflow
    // leaves out aside, the page's hit that many before it is this one.
    // On the heap: a search's matcher is more than the handheld's stack affords a frame.
    std::unique_ptr<PGSearch> again(new PGSearch());
    if (!again->begin(shown->text(), 1, 0)) return;
    const LTextLayout& layout = reflow->layout();
    PGTextSearch::search(layout, 0, layout.length, *again, 0, "");
    if (size_t(hitMarks->ordinal) >= again->count()) return;
    const PGSearchHit& hit = again->hit(size_t(hitMarks->ordinal));
    PGTextSearch::show(*reflow, hit.first, PGTextSearch::endOf(layout, hit.last));
}

void PGPDF::placeSearchHit() {
    hitMarks->placed = true;
    if (pageError || !image->loaded() || currentPage != hitMarks->page) return;
    if (reflow) {
        placeReflowedHit();
        return;
    }
    hitMarks->count = pdfHitBoxes(*engine, image->page(), hitMarks->first, hitMarks->last, hitMarks->boxes,
                                  PDFHitMarks::kMostBoxes);
    if (hitMarks->count == 0) return;
    fz_rect all = hitMarks->boxes[0];
    for (int i = 1; i < hitMarks->count; ++i) all = fz_union_rect(all, hitMarks->boxes[i]);
    const fz_rect at = image->panSpace(all);
    // Clear of the notice over the page's top and of the banner at its bottom.
    const float left = float(panX), top = float(panY) + kHitClearance;
    const bool inView = at.x0 >= left && at.x1 <= left + FZScreen::kWidth && at.y0 >= top &&
                        at.y1 <= float(panY) + FZScreen::kHeight - kHitClearance;
    if (inView) return;
    float x = at.x0 - kHitLeftMargin, y = at.y0 - FZScreen::kHeight / 3;
    // Words that fit across the screen are shown whole: from their right end back when needed.
    if (at.x1 - at.x0 <= FZScreen::kWidth - kHitLeftMargin && at.x1 > x + FZScreen::kWidth)
        x = at.x1 - FZScreen::kWidth + kHitLeftMargin;
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
    panBuffer();
}

bool PGPDF::hitBoxOnScreen(int i, int& x0, int& y0, int& x1, int& y1) const {
    const fz_rect& r = hitMarks->boxes[i];
    return screenRectOf(r.x0, r.y0, r.x1, r.y1, x0, y0, x1, y1);
}

bool PGPDF::showsHitMarks() const {
    return hitMarks && hitMarks->placed && hitMarks->page == currentPage && !reflow && !pageError;
}

void PGPDF::renderSearchMarks() {
    if (!showsHitMarks()) return;
    texUI->bindForDisplay();
    FZScreen::ambientColor(kHitBoxColor);
    for (int i = 0; i < hitMarks->count; ++i) {
        int x0, y0, x1, y1;
        if (hitBoxOnScreen(i, x0, y0, x1, y1)) drawRect(x0, y0, x1 - x0, y1 - y0, PG_CELL_PLAIN);
    }
}

int PGPDF::searchHitScreenTop() {
    if (reflow && hitMarks && reflow->marked() && reflow->markBoxCount() > 0 && reflow->rotation() == 0) {
        int y = reflow->markBox(0).y;
        return y < 0 ? 0 : y;
    }
    if (!showsHitMarks() || hitMarks->count == 0) return -1;
    int x0, y0, x1, y1;
    hitBoxOnScreen(0, x0, y0, x1, y1);
    return y0 < 0 ? 0 : y0;
}
