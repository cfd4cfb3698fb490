// The view base's link mode: the links the screen shows outlined, the d-pad going from one to
// the next in reading order, confirm following the one selected (a jump for a link inside the
// document, a note's text over the page for a short note, the address in the banner for a link
// to the web), back leaving the mode. Each view gathers, draws and follows its own links.
#include "fzscreen.h"
#include "pgcommands.h"
#include "pgdocument.h"
#include "pgnotepopup.h"
#include "pguser.h"

bool PGDocument::hasLinks() {
    return false;
}

int PGDocument::gatherLinks() {
    return 0;
}

void PGDocument::renderLinks(int) {}

void PGDocument::selectLink(int) {}

void PGDocument::describeLink(int, LinkAction& action) {
    action.kind = LinkAction::kNone;
    action.text.clear();
}

int PGDocument::goToLink(int) {
    return PG_CMD_NONE;
}

void PGDocument::forgetLinks() {}

int PGDocument::enterLinkMode() {
    toolbarVisible = false;
    leaveLinkMode();
    linkCount = hasLinks() ? gatherLinks() : 0;
    if (linkCount <= 0) {
        forgetLinks();
        linkCount = 0;
        setBanner("No links on this screen", true);
        return PG_CMD_REDRAW;
    }
    linkMode = true;
    selectedLink = 0;
    selectLink(0);
    return PG_CMD_REDRAW;
}

void PGDocument::leaveLinkMode() {
    if (notePopup) notePopup->release();
    notePopup = nullptr;
    if (linkMode) forgetLinks();
    linkMode = false;
    linkCount = 0;
    selectedLink = 0;
}

int PGDocument::followLink(int index) {
    LinkAction action;
    describeLink(index, action);
    switch (action.kind) {
        case LinkAction::kAddress:
            // The handheld goes nowhere on the web: the address says where the link leads, and
            // the mode stays for the next link.
            setBanner(action.text.c_str(), true);
            return PG_CMD_REDRAW;
        case LinkAction::kNote:
            notePopup = PGNotePopup::create(action.text);
            if (notePopup) return PG_CMD_REDRAW;
            break;  // too long for the box after all, or no memory for its glyphs: to the note
        case LinkAction::kJump:
            break;
        case LinkAction::kNone:
            setBanner("The link leads nowhere", true);
            return PG_CMD_REDRAW;
    }
    return jumpToLink(index);
}

int PGDocument::jumpToLink(int index) {
    if (notePopup) notePopup->release();
    notePopup = nullptr;
    // A link followed is a jump: Back returns to the screen it was on. The view may move for it,
    // so the mode ends first and the links go after.
    linkMode = false;
    jumpFrom();
    int r = goToLink(index);
    forgetLinks();
    linkCount = 0;
    selectedLink = 0;
    return r != PG_CMD_NONE ? r : int(PG_CMD_REDRAW);
}

int PGDocument::processEventsForLinks() {
    int* reps = FZScreen::ctrlReps();
    const bool back = PGUser::boundReps(PGUser::controls.back, reps) == 1 || FZScreen::isFreshPress(reps[backButton()]);
    if (notePopup) {
        int r = notePopup->update(0);
        if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
        const bool go = notePopup->goesToNote();
        notePopup->release();
        notePopup = nullptr;
        return go ? jumpToLink(selectedLink) : int(PG_CMD_REDRAW);
    }
    int step = 0;
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kRight]) || FZScreen::isPressOrRepeat(reps[FZScreen::kDown])) ++step;
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kLeft]) || FZScreen::isPressOrRepeat(reps[FZScreen::kUp])) --step;
    if (step != 0) {
        selectedLink = (selectedLink + step + linkCount) % linkCount;
        selectLink(selectedLink);
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[confirmButton()])) return followLink(selectedLink);
    if (back) {
        leaveLinkMode();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kSelect])) {
        leaveLinkMode();
        toolbarVisible = true;
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) return PG_CMD_INVOKE_MAIN_MENU;
    return PG_CMD_NONE;
}
