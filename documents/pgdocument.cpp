/*
 * Runs the frame loop, input, toolbar, jump history and bookmark storing that document views
 * share, leaving pages, zoom and positions to methods the view supplies. `update` calls `frame`,
 * which does deferred work first, then autosaves, steps the search, and hands the input to
 * whichever of links, search list, modal, toolbar or page is in front. `render` calls `draw`,
 * which stacks the same layers over the content. Both stop touching the view once `outOfMemory` is
 * set. Toolbar items carry their own actions, built by `buildToolbarMenus`, which has to run again
 * whenever bookmarks or capabilities change. A jump calls `jumpFrom` before it moves, so that
 * `travel` can return there.
 */
#include "pgdocument.h"

#include <limits.h>
#include <stdio.h>

#include <algorithm>
#include <new>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgcontentslist.h"
#include "pgfilereplace.h"
#include "pgnotepopup.h"
#include "pgnumberpicker.h"
#include "pgsearch.h"
#include "pgsearchlist.h"
#include "pgquestion.h"
#include "pguser.h"

namespace {

// Two seconds for the hint and one for a banner, at sixty frames a second.
const int kHintFrames = 120;
const int kBannerFrames = 60;
// "Autosave position" stores the place at most once a second of reading (the frames are the
// display's, sixty a second): a memory stick is slow, and wears.
const int kAutosaveFrames = 60;

// The menus of the toolbar, in the order of their tabs.
enum { kBookmarksMenu, kPagesMenu, kZoomMenu, kRotationMenu, kMenuCount };

// The frames a binding's button has been held; 0 for one left unbound.
int heldFrames(int binding) {
    return PGUser::boundReps(binding, FZScreen::ctrlReps());
}

// Full strength while more than 32 frames are left, then down by 8 a frame, to 0 on the last one.
unsigned fadeAlpha(int framesLeft) {
    // 33 frames left give 255, 32 give 248, and 1 gives 0, so the fade starts without a visible
    // step.
    int alpha = framesLeft > 32 ? 0xff : 8 * framesLeft - 8;
    return alpha > 0 ? static_cast<unsigned>(alpha) : 0;
}

// A menu longer than the five rows its column shows moves five items at a time with the
// triggers (which mean nothing else while the toolbar is up), stopping at either end.
void pageLongToolbarMenu(int& item, int count) {
    // Clamped rather than wrapped: in a menu of 12 items, the right trigger takes item 10 to 15
    // and then back to 11.
    const int kRows = 5;
    if (count <= kRows) return;
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kLTrigger))) item -= kRows;
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kRTrigger))) item += kRows;
    item = std::max(0, std::min(item, count - 1));
}

// The one item of a menu whose capability the view lacks.
PGDocument::ToolbarItem missingCapability(const char* label) {
    // The null action makes the item inert: `runToolbarItem` answers PG_CMD_NONE for it.
    return PGDocument::ToolbarItem(label, PGCells::kMissing, nullptr);
}

}  // namespace

// The serial starts at the present value, so the first frame does not take an earlier suspend for
// one of its own. The store counter starts full, so the first move can be autosaved without a
// second's wait.
PGDocument::PGDocument()
    : suspendSerial(FZScreen::getSuspendSerial()),
      toolbarVisible(false),
      bannerFrames(0),
      hintFrames(kHintFrames),
      toolbarMenu(0),
      toolbarItem(0),
      frames(0),
      contentsList(nullptr),
      picker(nullptr),
      search(nullptr),
      searchList(nullptr),
      searchGlyphs(nullptr),
      searchNoticeFrames(0),
      question(nullptr),
      questionBookmark(-1),
      outOfMemory(false),
      placeMayHaveMoved(false),
      framesSinceStored(kAutosaveFrames),
      bannerEvenWithoutLabels(false) {
    searchNotice[0] = 0;
}

PGDocument::~PGDocument() {
    // The view's own links went with it; the popup goes here.
    if (notePopup) notePopup->release();
    notePopup = nullptr;
    closeModal();
    endSearch(false);
}

// From here on stand the answers of a view that lacks a capability: the questions say no and the
// actions answer PG_CMD_NONE. `buildToolbarMenus` asks the questions and leaves out the items that
// do not apply.
int PGDocument::setZoomToFitTextWidth() {
    return PG_CMD_NONE;
}

bool PGDocument::canReflow() {
    return false;
}

bool PGDocument::isReflowing() {
    return false;
}

int PGDocument::setReflow(bool) {
    return PG_CMD_NONE;
}

bool PGDocument::hasContents() {
    return false;
}

void PGDocument::getContents(std::vector<ContentsEntry>&) {}

int PGDocument::goToContentsEntry(int) {
    return PG_CMD_NONE;
}

bool PGDocument::hasTextEncodings() {
    return false;
}

// No entries are added, and `openTextEncodings` takes an empty list as nothing to open.
void PGDocument::getTextEncodings(std::vector<ContentsEntry>&, int& current) {
    current = 0;
}

int PGDocument::setTextEncoding(int) {
    return PG_CMD_NONE;
}

// The number is not checked here: on page 1 `previousPage` asks for page 0, and `setCurrentPage`
// has to deal with it.
int PGDocument::nextPage() {
    return setCurrentPage(getCurrentPage() + 1);
}

int PGDocument::previousPage() {
    return setCurrentPage(getCurrentPage() - 1);
}

void PGDocument::getStatusLabel(std::string& label) {
    char text[128];
    describePage(getCurrentPage(), text, sizeof text);
    label.assign(text);
}

void PGDocument::getBookmarkLabel(const PGBookmark& bookmark, std::string& label) {
    char text[32];
    snprintf(text, sizeof(text), "Page %d", bookmark.page);
    label.assign(text);
}

// The buffer is emptied even though the answer is no, so a caller that ignores the answer reads an
// empty string. A size of zero leaves it untouched.
bool PGDocument::getPageLabel(int, char* label, size_t size) {
    if (size) label[0] = 0;
    return false;
}

// Gives "Page 12 (iv) of 300" when the page has a label and "Page 12 of 300" otherwise, cut to
// `size` by snprintf.
void PGDocument::describePage(int page, char* text, size_t size) {
    char label[64];
    if (getPageLabel(page, label, sizeof label))
        snprintf(text, size, "Page %d (%s) of %d", page, label, getTotalPages());
    else
        snprintf(text, size, "Page %d of %d", page, getTotalPages());
}

bool PGDocument::goesToPercent() {
    return false;
}

int PGDocument::getPercent() {
    return 0;
}

int PGDocument::setPercent(int) {
    return PG_CMD_NONE;
}

// Pointers are cleared after the release, so calling this twice is harmless and `frame` sees that
// no modal is open. What the reader chose has to be read out beforehand, as it goes with the
// layer.
void PGDocument::closeModal() {
    if (contentsList) contentsList->release();
    contentsList = nullptr;
    if (picker) picker->release();
    picker = nullptr;
    if (question) question->release();
    question = nullptr;
}

const char PGDocument::kLoadingBanner[] = "Loading...";

// A null text makes an empty banner. A new banner also ends the loading state, so that a later
// `endLoading` does not take down a message that has replaced "Loading...".
void PGDocument::setBanner(const char* text, bool evenWithoutLabels) {
    banner = text ? text : "";
    bannerFrames = kBannerFrames;
    bannerEvenWithoutLabels = evenWithoutLabels;
    loading = false;
}

void PGDocument::showLoading() {
    setBanner(kLoadingBanner, true);
    // Set after `setBanner`, which clears it.
    loading = true;
}

// Takes down the loading banner but leaves another text that came in its place to run its time.
void PGDocument::endLoading() {
    if (!loading) return;
    loading = false;
    bannerFrames = 0;
}

namespace {

// Dropping one place is enough, because this runs after each single push.
void keepNewest(std::vector<PGDocument::Place>& places) {
    if (places.size() > PGDocument::kHistoryPlaces) places.erase(places.begin());
}

}  // namespace

// To be called before the move, while the view still stands at the old place. A new jump starts a
// new branch, so the places ahead are forgotten.
void PGDocument::jumpFrom() {
    // A view without places has nowhere to come back to.
    if (!isBookmarkable()) return;
    Place here;
    getBookmarkPosition(here);
    places.back.push_back(here);
    keepNewest(places.back);
    places.forward.clear();
}

// Serves both directions: the place left goes onto the other stack, so the opposite button undoes
// the step. With 3 and 7 behind and the reader on 7, the 7 is dropped, the view goes to 3, and 7
// is put on the forward stack.
int PGDocument::travel(std::vector<Place>& from, std::vector<Place>& to, const char* nothing) {
    Place here;
    if (isBookmarkable()) getBookmarkPosition(here);
    // A jump that ended where it began left this very place: it is no step to take.
    while (!from.empty() && from.back() == here) from.pop_back();
    if (from.empty()) {
        setBanner(nothing, true);
        return PG_CMD_REDRAW;
    }
    Place there = from.back();
    from.pop_back();
    to.push_back(here);
    keepNewest(to);
    // The stacks are settled before the view moves. A view that answers 0 still gets a redraw.
    int r = setBookmarkPosition(there);
    return r ? r : int(PG_CMD_REDRAW);
}

int PGDocument::goBack() {
    return travel(places.back, places.forward, "No earlier place");
}

int PGDocument::goForward() {
    return travel(places.forward, places.back, "No later place");
}

// The argument is unused, as the buttons are read from FZScreen. An allocation failing anywhere in
// the frame ends up here, and from then on the view's code is not entered again.
int PGDocument::update(unsigned int) {
    if (outOfMemory) return PG_CMD_OUT_OF_MEMORY;
    try {
        return frame();
    } catch (const std::bad_alloc&) {
        giveUp();
        return PG_CMD_OUT_OF_MEMORY;
    }
}

// Drawing can run out of memory too. It has no command to return, so the next `update` reports it.
void PGDocument::render() {
    if (!outOfMemory) {
        try {
            draw();
            return;
        } catch (const std::bad_alloc&) {
            giveUp();
        }
    }
    // Nothing half drawn shows until the error screen takes the view's place.
    FZScreen::clear(0, 1);
}

// The order matters: a resume, a pending list and deferred page work each may end the frame early,
// and then neither input is read nor banner time counted. A page that takes long to load therefore
// does not use up the banner that announces it.
int PGDocument::frame() {
    int serial = FZScreen::getSuspendSerial();
    // The serial is taken over before `resume` runs, so one suspend is handled once, even if
    // `resume` returns a command.
    if (serial != suspendSerial) {
        suspendSerial = serial;
        int r = resume();
        if (r) return r;
    }
    // Set by `openContents` in an earlier frame, whose redraw put the loading banner on the screen
    // before this slow step. If `showContents` puts up a message of its own, that has ended the
    // loading state and `endLoading` leaves it alone.
    if (contentsPending) {
        contentsPending = false;
        int r = showContents();
        endLoading();
        if (r) return r;
    }
    int r = updateContent();
    // Counts up to the limit and stops there, so it cannot overflow in a long stay on one page.
    if (framesSinceStored < kAutosaveFrames) ++framesSinceStored;
    if (r) {
        // A page loaded or laid out anew: shown from this frame on.
        placeMayHaveMoved = true;
        return r;
    }
    // After the deferred work, so that what a move asked for is there to be stored.
    autosave();
    // The search's command is kept back and used further down only when the input gave none, so a
    // key press takes precedence over search progress.
    const int searched = stepSearch();

    if (bannerFrames > 0) --bannerFrames;
    if (hintFrames > 0) --hintFrames;

    // One layer gets the input of a frame. The toolbar may be up under a question, but its keys
    // are not read until the question is answered.
    if (linkMode || notePopup)
        r = processEventsForLinks();
    else if (searchList)
        r = processEventsForSearchList();
    else if (contentsList || picker || question)
        r = processEventsForModal();
    else
        r = toolbarVisible ? processEventsForToolbar() : processEventsForView();
    if (r == PG_CMD_NONE) r = searched;
    // A command is taken as a possible move, without asking what it did: a needless mark costs one
    // comparison in the store.
    if (r != PG_CMD_NONE) placeMayHaveMoved = true;
    // A fading banner or hint is drawn again on every frame until it is gone.
    if (r == PG_CMD_NONE && bannerFrames > 0) r = PG_CMD_REDRAW;
    if (r == PG_CMD_NONE && hintFrames > 0) r = PG_CMD_REDRAW;

    // Starts again from 0 at INT_MAX instead of overflowing.
    frames = frames < INT_MAX ? frames + 1 : 0;
    if (frames % 60 == 0 && r == PG_CMD_NONE) {
        // The toolbar shows the clock, which moves on.
        return toolbarVisible ? PG_CMD_REDRAW : PG_CMD_NONE;
    }
    return r;
}

// Keys are tried in order of precedence, and the first group that answers a command ends the
// frame's input: search, history, pages, zoom, stick, screen moves, then Start and Select.
int PGDocument::processEventsForView() {
    const PGUser::Controls& keys = PGUser::controls;
    int searchKeys = PG_CMD_NONE;
    // True means the search has used the input, and its command is returned even when it is
    // PG_CMD_NONE.
    if (processEventsForSearch(searchKeys)) return searchKeys;
    if (FZScreen::isFreshPress(heldFrames(keys.back))) return goBack();
    if (FZScreen::isFreshPress(heldFrames(keys.forward))) return goForward();
    if (isPaginated()) {
        int total = getTotalPages();
        int r = PG_CMD_NONE;
        if (FZScreen::isFreshPress(heldFrames(keys.nextPage))) r = nextPage();
        if (FZScreen::isFreshPress(heldFrames(keys.previousPage))) r = previousPage();
        // The text view moves ten pages here, the PDF view pans.
        if (FZScreen::isFreshPress(heldFrames(keys.next10Pages))) r = screenRight();
        if (FZScreen::isFreshPress(heldFrames(keys.previous10Pages))) r = screenLeft();
        // The view clamps page 0 to the first page.
        if (FZScreen::isFreshPress(heldFrames(keys.firstPage))) {
            jumpFrom();
            r = setCurrentPage(0);
        }
        if (FZScreen::isFreshPress(heldFrames(keys.lastPage))) {
            jumpFrom();
            // Pages count from 1, so the total is the last page's number.
            r = setCurrentPage(total);
        }
        if (r) return r;
    }

    if (isZoomable()) {
        zoomLevels.clear();
        getZoomLevels(zoomLevels);
        // May step outside the list of levels, below its first or above its last; the view's
        // `setZoomLevel` has to cope with that.
        int target = getCurrentZoomLevel();
        if (FZScreen::isFreshPress(heldFrames(keys.zoomIn))) ++target;
        if (FZScreen::isFreshPress(heldFrames(keys.zoomOut))) --target;
        // The view answers 0 when the level stays, so an idle frame costs no redraw.
        int r = setZoomLevel(target);
        if (r) return r;
    }

    int x = 0, y = 0;
    FZScreen::getAnalogPad(x, y);
    // Called on idle frames too, with whatever the stick reads. An answer of 0 lets the buttons
    // below have their turn.
    int r = pan(x, y);
    if (r) return r;

    // A move that answers 0, at an edge for instance, does not end the input: the next direction
    // held is still tried, and the last test leaves `r` unused.
    if (FZScreen::isPressOrRepeat(heldFrames(keys.screenUp)) && (r = screenUp())) return r;
    if (FZScreen::isPressOrRepeat(heldFrames(keys.screenDown)) && (r = screenDown())) return r;
    if (FZScreen::isPressOrRepeat(heldFrames(keys.screenLeft)) && (r = screenLeft())) return r;
    if (FZScreen::isPressOrRepeat(heldFrames(keys.screenRight)) && (r = screenRight())) return r;

    if (FZScreen::isFreshPress(heldFrames(FZScreen::kStart))) return PG_CMD_INVOKE_MAIN_MENU;
    if (FZScreen::isFreshPress(heldFrames(FZScreen::kSelect))) {
        toolbarVisible = true;
        return PG_CMD_REDRAW;
    }
    return PG_CMD_NONE;
}

// The menu is put in range first, because the item's range depends on it. Going left from the
// first menu leads to the last, and an item number too high for a shorter menu becomes 0. An empty
// menu leaves item 0, so users of the item still have to check the size.
void PGDocument::wrapToolbarSelection() {
    if (toolbarMenu >= kMenuCount) toolbarMenu = 0;
    if (toolbarMenu < 0) toolbarMenu = kMenuCount - 1;
    int n = static_cast<int>(toolbarMenus[toolbarMenu].size());
    if (toolbarItem >= n) toolbarItem = 0;
    if (toolbarItem < 0) toolbarItem = n > 0 ? n - 1 : 0;
}

int PGDocument::processEventsForToolbar() {
    // Item 0 is at the bottom of the column, so Up goes to the next item.
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kUp))) ++toolbarItem;
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kDown))) --toolbarItem;
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kLeft))) --toolbarMenu;
    if (FZScreen::isPressOrRepeat(heldFrames(FZScreen::kRight))) ++toolbarMenu;
    // Has to come before the menu is indexed below: Left on the first tab has just made the number
    // -1.
    wrapToolbarSelection();
    pageLongToolbarMenu(toolbarItem, static_cast<int>(toolbarMenus[toolbarMenu].size()));

    const std::vector<ToolbarItem>& menu = toolbarMenus[toolbarMenu];
    // Null for an empty menu. The pointer is good until an action runs, since the action may
    // rebuild the vector it points into.
    const ToolbarItem* selected = toolbarItem < static_cast<int>(menu.size()) ? &menu[toolbarItem] : nullptr;
    if (selected && selected->triangleAction && FZScreen::isFreshPress(heldFrames(FZScreen::kTriangle)))
        return runToolbarItem(true);

    if (FZScreen::isFreshPress(heldFrames(confirmButton()))) {
        int r = runToolbarItem(false);
        // An item without an action answers 0, and Start and Select are still looked at.
        if (r) return r;
    }

    if (FZScreen::isFreshPress(heldFrames(FZScreen::kStart))) return PG_CMD_INVOKE_MAIN_MENU;
    if (FZScreen::isFreshPress(heldFrames(FZScreen::kSelect))) {
        toolbarVisible = false;
        return PG_CMD_REDRAW;
    }
    return PG_CMD_NONE;
}

// Passes the frame to the open layer and acts on the outcome once it asks to be closed. In each
// case the result is copied out before `closeModal` releases the layer that holds it. The picker
// needs no test of its own, as `frame` comes here when one of the three is open.
int PGDocument::processEventsForModal() {
    if (question) {
        int r = question->update(0);
        if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
        bool yes = question->confirmed();
        int index = questionBookmark;
        closeModal();
        return yes ? deleteBookmark(index) : int(PG_CMD_REDRAW);
    }
    if (contentsList) {
        int r = contentsList->update(0);
        if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
        int entry = contentsList->picked();
        // Both lists are the same class; this flag, set where the list was opened, tells what the
        // chosen row means.
        bool encodings = listOfEncodings;
        closeModal();
        if (entry >= 0) {
            // Reading the text again in another encoding is no jump; going to an entry is.
            if (!encodings) jumpFrom();
            int done = encodings ? setTextEncoding(entry) : goToContentsEntry(entry);
            // A command that asks for more than a redraw is passed on. Otherwise the screen is
            // drawn again in either case, as the list has to go from it.
            if (done != PG_CMD_NONE && done != PG_CMD_REDRAW) return done;
        }
        return PG_CMD_REDRAW;
    }
    int r = picker->update(0);
    if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
    bool go = picker->confirmed();
    int value = picker->getValue();
    closeModal();
    if (go) {
        // Recorded before the move and after the confirmation, so backing out of the picker leaves
        // no place behind.
        jumpFrom();
        if (goesToPercent())
            setPercent(value);
        else
            setCurrentPage(value);
    }
    return PG_CMD_REDRAW;
}

int PGDocument::openContents() {
    // Reading the Contents of a long book lays its chapters out: it may take a while.
    contentsPending = true;
    // The redraw shows the banner first; `frame` does the work on a later pass through
    // `contentsPending`.
    showLoading();
    return PG_CMD_REDRAW;
}

// Memory running out is caught here rather than in `update`, which would give up the whole view
// for the sake of a list.
int PGDocument::showContents() {
    try {
        std::vector<ContentsEntry> entries;
        getContents(entries);
        if (entries.empty()) {
            // The outline turned out empty or unreadable: the item goes.
            buildToolbarMenus();
            return PG_CMD_REDRAW;
        }
        contentsList = PGContentsList::create(entries, getCurrentPage());
        listOfEncodings = false;
    } catch (const std::bad_alloc&) {
        // A long outline may not fit beside the page: reading goes on without it.
        setBanner(kNoMemoryForContents);
        toolbarVisible = false;
        return PG_CMD_REDRAW;
    }
    toolbarVisible = false;
    return PG_CMD_REDRAW;
}

int PGDocument::openTextEncodings() {
    std::vector<ContentsEntry> entries;
    int current = 0;
    getTextEncodings(entries, current);
    if (entries.empty()) return PG_CMD_NONE;
    // The list starts on the last entry whose page is not above the number given. For entries
    // numbered from 1, the encoding at index 2 is therefore passed as 3.
    contentsList = PGContentsList::create(entries, current + 1, "Text encoding", true);
    listOfEncodings = true;
    toolbarVisible = false;
    return PG_CMD_REDRAW;
}

int PGDocument::openPicker() {
    // A view that goes by percent picks from 0 to 100, others from page 1 to the total.
    // `processEventsForModal` asks the same question again to know what the picked value means.
    if (goesToPercent()) {
        picker = PGNumberPicker::create("Go to position", getPercent(), 0, 100, "%", "No position %d%%");
    } else {
        char of[32];
        snprintf(of, sizeof of, "of %d", getTotalPages());
        picker = PGNumberPicker::create("Go to page", getCurrentPage(), 1, getTotalPages(), of, "No page %d", this);
    }
    toolbarVisible = false;
    return PG_CMD_REDRAW;
}

// Runs the selected item's action, the triangle's or the confirm button's. A number outside the
// menu or an item without that action gives PG_CMD_NONE.
int PGDocument::runToolbarItem(bool triangle) {
    const std::vector<ToolbarItem>& menu = toolbarMenus[toolbarMenu];
    if (toolbarItem < 0 || toolbarItem >= static_cast<int>(menu.size())) return PG_CMD_NONE;
    // Taken out of the item first: an action may build the menus anew.
    ToolbarAction action = triangle ? menu[toolbarItem].triangleAction : menu[toolbarItem].action;
    // Copied like the action, because rebuilding the menus destroys the item both come from.
    int argument = menu[toolbarItem].argument;
    return action ? action(*this, argument) : PG_CMD_NONE;
}

int PGDocument::askToDeleteBookmark(int index) {
    // Lets go of a modal still open, so the pointer set next does not lose one. The index waits in
    // `questionBookmark` until the answer comes.
    closeModal();
    question = PGQuestion::create("Delete this bookmark?");
    questionBookmark = index;
    return PG_CMD_REDRAW;
}

// Takes the bookmark out of the view's list and stores the whole list under the file's name.
int PGDocument::deleteBookmark(int index) {
    if (index >= 0 && static_cast<size_t>(index) < bookmarks.size()) {
        bookmarks.erase(bookmarks.begin() + index);
        std::string name;
        getFileName(name);
        if (!PGBookmarksManager::setBookmarks(name, bookmarks)) setBanner(kCannotSaveText);
        // The items hold their bookmarks' indexes, which have shifted: after deleting number 1,
        // number 2 is number 1. The rebuild also reads the list back from the manager, so the menu
        // shows what that holds.
        buildToolbarMenus();
    }
    return PG_CMD_REDRAW;
}

// Ends quietly when memory is short: losing one store of the place is better than losing the view,
// since `autosave` calls this in the middle of reading.
void PGDocument::saveLastView() {
    if (outOfMemory) return;
    try {
        storeBookmark(true);
    } catch (const std::bad_alloc&) {
        // The last view stored before stays.
    }
}

void PGDocument::autosave() {
    // Ten page turns within a second lead to one store. A move that comes too early keeps its mark
    // and is stored when the counter reaches the limit.
    if (!PGUser::options.bAutoSave || !placeMayHaveMoved || framesSinceStored < kAutosaveFrames) return;
    placeMayHaveMoved = false;
    framesSinceStored = 0;
    // The store writes nothing when the place is the one it holds.
    saveLastView();
}

// A whole percentage, or -1 for a view with neither percent nor pages.
int PGDocument::readPercent() {
    if (goesToPercent()) return std::max(0, std::min(getPercent(), 100));
    if (!isPaginated() || getTotalPages() <= 0) return -1;
    // Page 50 of 200 gives 25, and page 1 of 300 gives 0. The product is made in 64 bits, as a
    // page number times 100 could overflow an int.
    return std::max(0, std::min(int((long long)getCurrentPage() * 100 / getTotalPages()), 100));
}

namespace {

// ISO 8601, the handheld's local time; empty when its clock cannot be read.
std::string now() {
    FZScreen::DateTime t;
    if (!FZScreen::getDateTime(t)) return std::string();
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
             t.second);
    return text;
}

}  // namespace

// Stores the present place, either as a bookmark the reader asked for or as the last view. A view
// without places stores nothing.
void PGDocument::storeBookmark(bool lastView) {
    if (!isBookmarkable()) return;
    std::string name;
    getFileName(name);
    PGBookmark b;
    getTitle(b.title);
    // Page 0 stands for a view without pages.
    b.page = isPaginated() ? getCurrentPage() : 0;
    b.createdOn = now();
    b.percent = readPercent();
    b.lastView = lastView;
    getBookmarkPosition(b.viewData);
    bool stored = PGBookmarksManager::addBookmark(name, b);
    // A last view stored with every new screen says it once, not over every page label.
    if (!stored && (!lastView || !lastViewUnsaved)) setBanner(kCannotSaveText);
    if (lastView) {
        // A store that works clears the mark, so a later failure is announced again. A failed
        // bookmark of the reader's own is announced each time.
        lastViewUnsaved = !stored;
        // The place is fresh now, whoever asked for the store, so the autosave waits a full second
        // from here.
        framesSinceStored = 0;
    }
}

// Each item carries what it does: a new item is one push_back here, with its action beside it.
void PGDocument::buildToolbarMenus() {
    // The items go, including the one whose action may be running this; `runToolbarItem` works on
    // a copy for that reason. The order of the pushes below is the order in the column from the
    // bottom up.
    for (std::vector<ToolbarItem>& menu : toolbarMenus) menu.clear();

    std::vector<ToolbarItem>& marks = toolbarMenus[kBookmarksMenu];
    if (isBookmarkable()) {
        marks.push_back(ToolbarItem("Add bookmark", PGCells::kAddBookmark, [](PGDocument& view, int) {
            view.storeBookmark(false);
            // Rebuilt so that the new bookmark gets its item at once.
            view.buildToolbarMenus();
            return int(PG_CMD_REDRAW);
        }));
        std::string name;
        getFileName(name);
        // Read again from the manager on each build, so the indexes given to the items below match
        // this list.
        bookmarks.clear();
        PGBookmarksManager::getBookmarks(name, bookmarks);
        std::string label;
        for (size_t i = 0; i < bookmarks.size(); ++i) {
            getBookmarkLabel(bookmarks[i], label);
            ToolbarItem mark(label, PGCells::kBookmark, [](PGDocument& view, int index) {
                // The index was fixed when the item was built, so it is checked against the list
                // as it is now.
                if (static_cast<size_t>(index) >= view.bookmarks.size()) return int(PG_CMD_NONE);
                view.jumpFrom();
                return view.setBookmarkPosition(view.bookmarks[index].viewData);
            }, static_cast<int>(i));
            mark.circleLabel = "Jump to";
            mark.triangleLabel = "Delete";
            // The item stays until the question is answered; `deleteBookmark` then rebuilds the
            // menu.
            mark.triangleAction = [](PGDocument& view, int index) { return view.askToDeleteBookmark(index); };
            marks.push_back(mark);
        }
    } else {
        marks.push_back(missingCapability("No bookmark support"));
    }

    std::vector<ToolbarItem>& pages = toolbarMenus[kPagesMenu];
    if (isPaginated()) {
        // The view clamps page 0 to the first page.
        pages.push_back(ToolbarItem("First page", PGCells::kFirstPage, [](PGDocument& view, int) {
            view.jumpFrom();
            return view.setCurrentPage(0);
        }));
        pages.push_back(ToolbarItem("Last page", PGCells::kLastPage, [](PGDocument& view, int) {
            view.jumpFrom();
            return view.setCurrentPage(view.getTotalPages());
        }));
        // Steps of ten are not recorded as jumps, unlike the first and last page. From page 4,
        // going back asks for page -6, and the range is left to `setCurrentPage`.
        auto movePages = [](PGDocument& view, int by) { return view.setCurrentPage(view.getCurrentPage() + by); };
        pages.push_back(ToolbarItem("Previous 10 pages", PGCells::kPrevious10Pages, movePages, -10));
        pages.push_back(ToolbarItem("Next 10 pages", PGCells::kNext10Pages, movePages, 10));
        pages.push_back(ToolbarItem(goesToPercent() ? "Go to position" : "Go to page", PGCells::kGoToPage,
                                    [](PGDocument& view, int) { return view.openPicker(); }));
        if (hasContents()) {
            pages.push_back(ToolbarItem("Contents", PGCells::kContents, [](PGDocument& view, int) {
                // Asked again on use, because the answer may have changed since the menu was
                // built.
                return view.hasContents() ? view.openContents() : int(PG_CMD_NONE);
            }));
        }
        if (hasLinks()) {
            pages.push_back(ToolbarItem("Links", PGCells::kLinks,
                                        [](PGDocument& view, int) { return view.enterLinkMode(); }));
        }
        if (canSearch()) {
            // Tested at build time, so the item appears or goes with the next rebuild after the
            // hits change.
            if (search && search->count() > 0)
                pages.push_back(ToolbarItem("Search results", PGCells::kSearchResults,
                                            [](PGDocument& view, int) { return view.openSearchList(); }));
            // Last, where a reader looks for it; the main loop opens the keyboard.
            pages.push_back(ToolbarItem("Find", PGCells::kFind, [](PGDocument& view, int) {
                view.toolbarVisible = false;
                return int(PG_CMD_INVOKE_FIND);
            }));
        }
    } else {
        pages.push_back(missingCapability("No pagination support"));
    }

    std::vector<ToolbarItem>& zoom = toolbarMenus[kZoomMenu];
    if (isZoomable()) {
        if (hasZoomToFit()) {
            zoom.push_back(ToolbarItem("Fit height", PGCells::kFitHeight,
                                       [](PGDocument& view, int) { return view.setZoomToFitHeight(); }));
            zoom.push_back(ToolbarItem("Fit width", PGCells::kFitWidth,
                                       [](PGDocument& view, int) { return view.setZoomToFitWidth(); }));
        }
        // Works as the zoom buttons do in `processEventsForView`: the levels are fetched anew,
        // then the present level is moved by one.
        auto stepZoom = [](PGDocument& view, int by) {
            view.zoomLevels.clear();
            view.getZoomLevels(view.zoomLevels);
            return view.setZoomLevel(view.getCurrentZoomLevel() + by);
        };
        zoom.push_back(ToolbarItem("Zoom out", PGCells::kZoomOut, stepZoom, -1));
        zoom.push_back(ToolbarItem("Zoom in", PGCells::kZoomIn, stepZoom, 1));
        if (hasTextEncodings()) {
            // The page of lines stands for a text read again, as the reflowed page does.
            zoom.push_back(ToolbarItem("Text encoding", PGCells::kReflow,
                                       [](PGDocument& view, int) { return view.openTextEncodings(); }));
        }
        if (hasZoomToFit()) {
            zoom.push_back(ToolbarItem("Fit text width", PGCells::kFitTextWidth,
                                       [](PGDocument& view, int) { return view.setZoomToFitTextWidth(); }));
        }
        if (hasZoomToFit() && canReflow()) {
            zoom.push_back(ToolbarItem(isReflowing() ? "Page view" : "Reflow text", PGCells::kReflow,
                                       [](PGDocument& view, int) {
                                           // The state is switched first, since the rebuild asks
                                           // `isReflowing` to choose the item's label.
                                           int r = view.setReflow(!view.isReflowing());
                                           // The item reads the other way now.
                                           view.buildToolbarMenus();
                                           return r ? r : int(PG_CMD_REDRAW);
                                       }));
        }
    } else {
        zoom.push_back(missingCapability("No zoom support"));
    }

    std::vector<ToolbarItem>& rotation = toolbarMenus[kRotationMenu];
    if (isRotable()) {
        // The turn is added without wrapping: a counterclockwise turn from 0 asks for -1, which
        // `setRotation` has to take.
        auto turn = [](PGDocument& view, int by) { return view.setRotation(view.getRotation() + by); };
        // The degree sign is the UI font's Latin-1 glyph.
        rotation.push_back(ToolbarItem("Rotate 90\xb0 clockwise", PGCells::kRotateClockwise, turn, 1));
        rotation.push_back(ToolbarItem("Rotate 90\xb0 counterclockwise", PGCells::kRotateCounterclockwise, turn, -1));
    } else {
        rotation.push_back(missingCapability("No rotation support"));
    }
}

// Draws from the bottom layer up. A search list, contents list or picker ends the drawing early,
// so hint, banner and toolbar do not show through it.
void PGDocument::draw() {
    renderContent();
    if (search && search->shown() >= 0) renderSearchMarks();
    if (linkMode) renderLinks(selectedLink);
    // A list or picker over the view takes the screen's attention alone.
    if (searchList) {
        searchList->render();
        return;
    }
    if (contentsList) {
        contentsList->render();
        return;
    }
    if (picker) {
        picker->render();
        return;
    }

    // The hint gives way to the toolbar, but `frame` goes on counting its time down, so it may be
    // gone when the toolbar closes.
    if (hintFrames > 0 && !toolbarVisible) {
        unsigned alpha = fadeAlpha(hintFrames);
        if (alpha > 0) {
            texUI->bindForDisplay();
            FZScreen::ambientColor(withAlpha(0x222222, alpha));
            drawPill(398, 250, 76, 50, PG_CELL_PLAIN);
            FZScreen::ambientColor(withAlpha(0xffffff, alpha));
            drawCell(402, 254, PGCells::kSelectKey);
            drawCell(441, 254, PGCells::kStartKey);
        }
    }

    if (bannerFrames > 0 && (PGUser::options.displayLabels || bannerEvenWithoutLabels)) {
        unsigned alpha = fadeAlpha(bannerFrames);
        if (alpha > 0) {
            // With the toolbar up the banner moves to the top, as the panels start at 197 and
            // would cover it at 240.
            int y = toolbarVisible ? 10 : 240;
            drawLabelPill(banner.c_str(), y, withAlpha(0x222222, alpha), withAlpha(0xffffff, alpha));
        }
    }

    if (toolbarVisible) renderToolbar();
    renderSearchNotice();
    // Asked from the toolbar, over it.
    if (question) question->render();
    if (notePopup) notePopup->render();
}

void PGDocument::renderToolbar() {
    // The menus may have been rebuilt since the last input, for instance with a bookmark fewer,
    // and the layout indexes the menu with this selection.
    wrapToolbarSelection();
    const ToolbarLayout layout = layOutToolbar();
    renderToolbarPanels(layout);
    renderToolbarTabs();
    if (layout.selected) renderToolbarColumn(layout);
    renderToolbarStatus();
}

// Works out the rows shown and the column's place, so that panels and column agree. The result
// points into `toolbarMenus` and holds no longer than the menus stay as they are, so it is made
// anew for each drawing.
PGDocument::ToolbarLayout PGDocument::layOutToolbar() const {
    const std::vector<ToolbarItem>& menu = toolbarMenus[toolbarMenu];
    const int n = static_cast<int>(menu.size());
    const int s = toolbarItem;
    ToolbarLayout layout;
    layout.menu = &menu;
    // A menu never built (no factory ran) has nothing to show but the tabs and the status line.
    layout.selected = n > 0 ? &menu[s] : nullptr;
    layout.x = 25 + 55 * toolbarMenu;
    layout.scrolls = n >= 6;
    layout.first = 0;
    layout.last = n - 1;
    layout.row = s;
    // In a menu of ten with item 6 selected, items 2 to 6 show and the selection is on row 4. With
    // item 2 selected, items 0 to 4 show and it is on row 2.
    if (layout.selected && layout.scrolls) {
        // Five rows show, the selection on the top one once it has climbed past the fourth.
        layout.first = s < 4 ? 0 : s - 4;
        layout.last = layout.first + 4;
        layout.row = std::min(s, 4);
    }
    return layout;
}

void PGDocument::renderToolbarPanels(const ToolbarLayout& layout) {
    const int X = layout.x;
    const int n = static_cast<int>(layout.menu->size());
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    drawTPill(20, 197, 434, 272, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xff555555);
    drawTPill(25, 242, 423, 30, PG_CELL_PLAIN);

    const ToolbarItem* selected = layout.selected;
    if (!selected) return;
    FZScreen::ambientColor(0xf0555555);
    if (layout.scrolls) {
        drawPill(X, 11, 40, 220, PG_CELL_PLAIN);
    } else {
        // The panel grows upward from a fixed lower edge at 231: three items give a top of 81 and
        // a height of 150. Five give 11 and 220, the same as the scrolling panel above.
        drawPill(X, 186 - 35 * n, 40, 35 * n + 45, PG_CELL_PLAIN);
    }

    FZScreen::ambientColor(0xf0cccccc);
    int labelWidth = std::max(textW(selected->label.c_str(), fontBig), selected->minWidth);
    // Rows are 35 pixels apart, counted from the bottom: row 0 lies at 156 and row 4 at 16.
    drawPill(X + 5, 156 - 35 * layout.row, labelWidth + 45, 30, PG_CELL_PLAIN);

    FZScreen::ambientColor(0xffcccccc);
    if (!selected->circleLabel.empty()) {
        int w = textW(selected->circleLabel.c_str(), fontBig);
        // The caption is right-aligned at 440 by `renderToolbarColumn`, so this puts the button's
        // sign 25 pixels to its left. The two places have to change together.
        drawCell(415 - w, 248, confirmCell());
    }
    if (!selected->triangleLabel.empty()) drawCell(37, 248, PGCells::kTriangle);
}

void PGDocument::renderToolbarTabs() {
    texUI2->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    // The tabs stand 55 pixels apart in the order of the menu enum, the same step `layOutToolbar`
    // uses to put the column over its tab.
    drawCell(38, 205, PGCells::kBookmarksTab);
    drawCell(93, 205, PGCells::kPagesTab);
    drawCell(148, 205, PGCells::kZoomTab);
    drawCell(203, 205, PGCells::kRotationTab);
}

// Needs a selected item, which `renderToolbar` checks, and has to follow `renderToolbarTabs` for
// the texture that leaves bound.
void PGDocument::renderToolbarColumn(const ToolbarLayout& layout) {
    const std::vector<ToolbarItem>& menu = *layout.menu;
    const ToolbarItem* selected = layout.selected;
    const int X = layout.x;
    // The item icons come from texUI2, still bound from the tabs.
    for (int i = layout.first; i <= layout.last; ++i) {
        const ToolbarItem& item = menu[i];
        // Black on the light pill behind the selected row, white on the dark panel elsewhere.
        FZScreen::ambientColor(i == toolbarItem ? 0xff000000 : 0xffffffff);
        drawCell(X + 15, 161 - 35 * (i - layout.first), item.icon);
    }

    // The icons are done by now; from here on the font's texture is the one needed.
    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xff000000);
    drawText(selected->label.c_str(), fontBig, X + 50, 164 - 35 * layout.row);
    FZScreen::ambientColor(0xffcccccc);
    if (!selected->triangleLabel.empty()) drawText(selected->triangleLabel.c_str(), fontBig, 62, 248);
    if (!selected->circleLabel.empty()) {
        const char* caption = selected->circleLabel.c_str();
        drawText(caption, fontBig, 440 - textW(caption, fontBig), 248);
    }
    // The dots stand at both ends whenever the menu scrolls, also when the selection is at its
    // first or last item.
    if (layout.scrolls) {
        FZScreen::ambientColor(0xffffffff);
        drawText("...", fontBig, X + 18, 0);
        drawText("...", fontBig, X + 18, 180);
    }
}

void PGDocument::renderToolbarStatus() {
    // The label is kept between frames so that writing it reuses its storage.
    pageLabel.clear();
    // Without pages the label stays empty, and the clock and battery are drawn alone.
    if (isPaginated()) getStatusLabel(pageLabel);
    drawClockAndBattery(pageLabel);
}
