// The view base's part of a search: starting it with the keyboard's text, a slice of it each
// frame, the first hit shown as soon as it is found, the triggers going from hit to hit, the
// notice of how far it has come, and the list of the hits (see pgsearch.h for the search, and
// each view for how it searches and shows its hits).
#include <pspthreadman.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgdocument.h"
#include "pgkeyglyphs.h"
#include "pgsearch.h"
#include "pgsearchlist.h"
#include "pguser.h"

namespace {

// The search's share of a frame (a sixtieth of a second is 16.7 ms): a part begun is searched to
// its end, so a slice ends on the first part that finishes past this.
const unsigned kSliceMicros = 8000;
// How long a notice of the hits or of the end stays, in frames of the display.
const int kNoticeFrames = 60;
const int kNotFoundFrames = 120;

}  // namespace

bool PGDocument::canSearch() {
    return false;
}

void PGDocument::beginSearch(int& parts, int& firstPart) {
    parts = 0;
    firstPart = 0;
}

void PGDocument::searchPart(PGSearch&) {}

void PGDocument::describeSearchProgress(const PGSearch& s, char* text, size_t size) {
    int steps = s.stepCount();
    snprintf(text, size, "%d%%", steps > 0 ? s.stepsDone() * 100 / steps : 100);
}

int PGDocument::showSearchHit(const PGSearchHit&) {
    return PG_CMD_NONE;
}

void PGDocument::hideSearchHit() {}

void PGDocument::renderSearchMarks() {}

int PGDocument::searchHitScreenTop() {
    return -1;
}

int PGDocument::find(const char* utf8) {
    if (outOfMemory) return PG_CMD_NONE;
    try {
        endSearch();
        if (!canSearch()) return PG_CMD_NONE;
        search = new PGSearch();
        int parts = 0, firstPart = 0;
        beginSearch(parts, firstPart);
        if (!search->begin(utf8, parts, firstPart)) {
            delete search;
            search = nullptr;
            return PG_CMD_NONE;
        }
    } catch (const std::bad_alloc&) {
        // The documents' rule: the next frame puts the error screen up.
        endSearch(false);
        giveUp();
        return PG_CMD_REDRAW;
    }
    // The notices and the list show the text as it was typed, in any of the keyboard's alphabets;
    // without the memory for them the notices fall back to the interface font.
    searchGlyphs = PGKeyGlyphs::create();
    toolbarVisible = false;
    searchNoticeFrames = 0;
    return PG_CMD_REDRAW;
}

void PGDocument::endSearch(bool rebuildToolbar) {
    const bool hadHits = search && search->count() > 0;
    if (search && search->shown() >= 0) hideSearchHit();
    if (searchList) searchList->release();
    searchList = nullptr;
    delete search;
    search = nullptr;
    if (searchGlyphs) searchGlyphs->release();
    searchGlyphs = nullptr;
    searchNoticeFrames = 0;
    if (hadHits && rebuildToolbar) buildToolbarMenus();
}

void PGDocument::setSearchNotice(int frames) {
    searchNoticeFrames = frames;
    if (!search) return;
    const bool found = search->count() > 0;
    char progress[64];
    describeSearchProgress(*search, progress, sizeof progress);
    if (search->state() == PGSearch::kStopped && search->shown() < 0) {
        snprintf(searchNotice, sizeof searchNotice, "Stopped at %s", progress);
    } else if (!found && !search->searching()) {
        snprintf(searchNotice, sizeof searchNotice, "Not found: %s", search->text());
    } else {
        snprintf(searchNotice, sizeof searchNotice, search->searching() ? "%d of %d so far" : "%d of %d",
                 search->shown() + 1, int(search->count()));
    }
}

int PGDocument::showHit(int index) {
    // The view moves to the hit: the links gathered for the screen it leaves are done with.
    leaveLinkMode();
    // The first hit brings the list of hits into the toolbar.
    if (search->shown() < 0) buildToolbarMenus();
    search->setShown(index);
    int r = showSearchHit(search->hit(size_t(index)));
    setSearchNotice(kNoticeFrames);
    return r ? r : int(PG_CMD_REDRAW);
}

int PGDocument::stepSearch() {
    if (!search) return PG_CMD_NONE;
    // A notice fades out over its last frames, the last one drawn without it.
    const bool fading = searchNoticeFrames > 0;
    if (searchNoticeFrames > 0) --searchNoticeFrames;
    if (!search->searching()) return fading ? PG_CMD_REDRAW : PG_CMD_NONE;
    const unsigned begun = sceKernelGetSystemTimeLow();
    do {
        searchPart(*search);
        search->next();
    } while (search->searching() && sceKernelGetSystemTimeLow() - begun < kSliceMicros);
    int r = PG_CMD_REDRAW;
    if (search->shown() < 0 && search->count() > 0) {
        // The first hit is a jump: Back returns to where the search began. Later hits are
        // reading on from it.
        jumpFrom();
        r = showHit(0);
    }
    if (!search->searching()) setSearchNotice(search->count() > 0 ? kNoticeFrames : kNotFoundFrames);
    return r;
}

bool PGDocument::processEventsForSearch(int& r) {
    if (!search) return false;
    int* reps = FZScreen::ctrlReps();
    const bool back = PGUser::boundReps(PGUser::controls.back, reps) == 1;
    if (search->searching() && (back || FZScreen::isFreshPress(reps[backButton()]))) {
        search->stop();
        setSearchNotice(kNoticeFrames);
        r = PG_CMD_REDRAW;
        return true;
    }
    if (search->shown() < 0) return false;
    const int count = int(search->count());
    int step = 0;
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kRTrigger])) ++step;
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kLTrigger])) --step;
    if (step != 0) {
        int next = search->shown() + step;
        // Round the hits once they are all known; while the search goes on, the last one found
        // waits for the next.
        if (next >= count) next = search->searching() ? count - 1 : 0;
        if (next < 0) next = search->searching() ? 0 : count - 1;
        if (next == search->shown()) {
            setSearchNotice(kNoticeFrames);
            r = PG_CMD_REDRAW;
        } else {
            r = showHit(next);
        }
        return true;
    }
    if (back || FZScreen::isFreshPress(reps[backButton()])) {
        // The hits are done with: the marks go, and the triggers zoom again. Back goes on to
        // where the search began.
        endSearch();
        r = back ? goBack() : int(PG_CMD_REDRAW);
        return true;
    }
    // Any other key reads on with the hits shown.
    return false;
}

int PGDocument::openSearchList() {
    if (!search || search->count() == 0) return PG_CMD_NONE;
    searchList = PGSearchList::create(*search, searchGlyphs);
    toolbarVisible = false;
    return PG_CMD_REDRAW;
}

int PGDocument::processEventsForSearchList() {
    int r = searchList->update(0);
    if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
    int picked = searchList->picked();
    searchList->release();
    searchList = nullptr;
    if (picked >= 0 && search && size_t(picked) < search->count()) return showHit(picked);
    return PG_CMD_REDRAW;
}

void PGDocument::renderSearchNotice() {
    if (!search) return;
    char progress[64];
    const char* text = searchNotice;
    char searching[96];
    if (searchNoticeFrames <= 0) {
        if (!search->searching()) return;
        describeSearchProgress(*search, progress, sizeof progress);
        snprintf(searching, sizeof searching, "Searching %s\xe2\x80\xa6", progress);
        text = searching;
    }
    // Full strength while more than 32 frames are left, then down by 8 a frame, as the banner.
    const int left = searchNoticeFrames > 0 ? searchNoticeFrames : 33;
    const int alpha = left > 32 ? 0xff : 8 * left - 8;
    if (alpha <= 0) return;
    // Over the top of the page, or above the banner at its bottom when the hit shown is up there.
    int y = toolbarVisible ? 36 : 8;
    if (!toolbarVisible && search->shown() >= 0) {
        int hit = searchHitScreenTop();
        if (hit >= 0 && hit < y + 32) y = 212;
    }
    const int width = searchGlyphs ? searchGlyphs->width(text) : textW(text, fontBig);
    int pill = width + 16;
    if (pill > FZScreen::kWidth - 16) pill = FZScreen::kWidth - 16;
    const int x = (FZScreen::kWidth - pill) / 2;
    texUI->bindForDisplay();
    FZScreen::ambientColor(withAlpha(0x222222, unsigned(alpha * 0xe0 / 0xff)));
    drawPill(x, y, pill - 6, 20, PG_CELL_PLAIN);
    FZScreen::ambientColor(withAlpha(0xffffff, unsigned(alpha)));
    if (searchGlyphs) {
        searchGlyphs->bind();
        searchGlyphs->draw(text, x + 8 + (pill - 16 - width) / 2, y + 3);
    } else {
        fontBig->bindForDisplay();
        drawText(text, fontBig, x + 8, y + 4);
    }
}
