// The layer that shows an open document: the base of every document view. It owns what all
// documents share: the per-frame update order, the key bindings, the toolbar with its four
// menus, the banner and start hint, the page label and status line, and the last view. The
// factory that picks the view for a file is pgdocumentfactory.h.
#ifndef PAGREL_DOCUMENTS_PGDOCUMENT_H
#define PAGREL_DOCUMENTS_PGDOCUMENT_H

#include <map>
#include <string>
#include <vector>

#include "pgbookmark.h"
#include "pglayer.h"

class PGContentsList;
class PGKeyGlyphs;
class PGNotePopup;
class PGNumberPicker;
class PGSearch;
class PGSearchList;
struct PGSearchHit;
class PGQuestion;

class PGDocument : public PGLayer {
public:
    struct ZoomLevel {
        int value;
        std::string label;
        ZoomLevel(int v, const std::string& l) : value(v), label(l) {}
    };

    // What a toolbar item does with its argument when its button is pressed: a command for the
    // main loop. Written beside the item it belongs to, as a lambda that captures nothing.
    typedef int (*ToolbarAction)(PGDocument& view, int argument);

    struct ToolbarItem {
        int minWidth;
        std::string label;
        std::string circleLabel;    // the confirm button's caption: "Select" for an item that acts
        std::string triangleLabel;  // Triangle's, for an item with a triangleAction
        PGCell icon;                // in the toolbar atlas
        ToolbarAction action;       // the confirm button's; null for an item that only informs
        ToolbarAction triangleAction;
        int argument;
        ToolbarItem(const std::string& l, const PGCell& cell, ToolbarAction run, int arg = 0)
            : minWidth(100), label(l), circleLabel(run ? "Select" : ""), icon(cell), action(run),
              triangleAction(nullptr), argument(arg) {}
    };

    // One entry of a document's table of contents.
    struct ContentsEntry {
        std::string title;  // in the UI font's Latin-1, one line
        int depth;          // 0 for the top level
        int page;           // 0 when the target is no page of this document
        std::string pageLabel;  // the page's own label (getPageLabel), empty for none
        std::string place;      // shown instead of the page number when set ("34 %" in a text)
        ContentsEntry(const std::string& t, int d, int p) : title(t), depth(d), page(p) {}
    };

    // The frame's work and drawing are where a document's memory rule ends (README, "Where a
    // change goes"): a std::bad_alloc from anything the view does there gives the view up, and
    // update answers PG_CMD_OUT_OF_MEMORY for the error screen from then on.
    int update(unsigned int buttons) override;
    void render() override;

    // What the error screen says when a document ran out of memory, byte for byte.
    static constexpr const char* kNotEnoughMemory = "Error: not enough memory";
    // The view ran out of memory: it is given up, and stores no last view when it goes (the one
    // stored before stays, so that the file does not open again where memory ran out).
    void giveUp() { outOfMemory = true; }
    bool givenUp() const { return outOfMemory; }
    // The banner of a table of contents that memory could not hold, byte for byte.
    static constexpr const char* kNoMemoryForContents = "Error: not enough memory for the contents";

    // The setters and movers below return a command for the main loop (PG_CMD_REDRAW when the
    // view changed, PG_CMD_NONE when there was nothing to do); out-of-range pages are clamped.

    // Writes the view's place as the file's last view, into the bookmarks file (which is not
    // written when it holds that place already as its newest); nothing for a view given up, and
    // nothing when memory runs out on the way (destructors call it).
    virtual void saveLastView();
    // Called every frame before the keys are read: a command that ends the frame, or PG_CMD_NONE.
    virtual int updateContent() = 0;
    // Called once after the handheld resumes from suspend: a command, PG_CMD_RELOAD to reopen.
    virtual int resume() = 0;
    virtual void renderContent() = 0;
    // The getters below fill the string they are given; the view keeps nothing of it.
    virtual void getFileName(std::string& name) = 0;
    virtual void getTitle(std::string& title) = 0;
    virtual void getType(std::string& type) = 0;
    virtual bool isPaginated() = 0;
    virtual int getTotalPages() = 0;
    // Pages count from 1.
    virtual int getCurrentPage() = 0;
    virtual int setCurrentPage(int page) = 0;
    virtual bool isZoomable() = 0;
    // Appends the view's zoom levels to `levels`; the caller clears it first.
    virtual void getZoomLevels(std::vector<ZoomLevel>& levels) = 0;
    // An index into what getZoomLevels gives.
    virtual int getCurrentZoomLevel() = 0;
    virtual int setZoomLevel(int level) = 0;
    virtual bool hasZoomToFit() = 0;
    virtual int setZoomToFitWidth() = 0;
    virtual int setZoomToFitHeight() = 0;
    // By a nub reading around 0 (-128..127 each way).
    virtual int pan(int x, int y) = 0;
    virtual int screenUp() = 0;
    virtual int screenDown() = 0;
    virtual int screenLeft() = 0;
    virtual int screenRight() = 0;
    virtual bool isRotable() = 0;
    // Quarter turns, 0..3; setRotation wraps one step past either end round to the other.
    virtual int getRotation() = 0;
    virtual int setRotation(int rotation) = 0;
    virtual bool isBookmarkable() = 0;
    // Adds the view's place to `position` as named numbers, the ones a bookmark keeps.
    virtual void getBookmarkPosition(std::map<std::string, int>& position) = 0;
    // Goes back to a place getBookmarkPosition gave; may add the names it looks for to `position`.
    virtual int setBookmarkPosition(std::map<std::string, int>& position) = 0;

    // Fit text width, offered beside the other fits.
    virtual int setZoomToFitTextWidth();
    // A table of contents: whether there may be one, its entries (read when first asked for),
    // and going to an entry.
    virtual bool hasContents();
    // Replaces what `entries` holds with a copy of the entries, which the caller owns.
    virtual void getContents(std::vector<ContentsEntry>& entries);
    // An index into what getContents gives; PG_CMD_NONE for one that leads to no page.
    virtual int goToContentsEntry(int index);
    // Reflow: the page's text laid out to the screen, offered beside the fits.
    virtual bool canReflow();
    virtual bool isReflowing();
    virtual int setReflow(bool on);
    // The encodings a text may be read in, offered in a list: whether the view has them, the
    // list's entries and the one in use, and reading the text again in the one chosen.
    virtual bool hasTextEncodings();
    virtual void getTextEncodings(std::vector<ContentsEntry>& entries, int& current);
    virtual int setTextEncoding(int index);
    // The page keys' moves: a page on, a page back (setCurrentPage one page on by default).
    virtual int nextPage();
    virtual int previousPage();
    // What the status line says of the place (describePage of the current page by default).
    virtual void getStatusLabel(std::string& label);
    // A bookmark's label in the bookmarks menu ("Page 3" by default, from its page).
    virtual void getBookmarkLabel(const PGBookmark& bookmark, std::string& label);
    // The page's own label where the document gives its pages other names than their numbers
    // ("xii", "1960" on sheet 1991), in the UI font's Latin-1, cut to `size`; false for a page
    // whose label is its number or that has none. Called for the page label and the number
    // picker as they change, never per frame.
    virtual bool getPageLabel(int page, char* label, size_t size);
    // "Page 12 of 40", with the page's label beside its number when it has one:
    // "Page 1991 (1960) of 2415".
    void describePage(int page, char* text, size_t size);
    // Views whose pages are not what a reader counts go to a percentage of the text instead.
    virtual bool goesToPercent();
    // 0..100; setPercent clamps to that range.
    virtual int getPercent();
    virtual int setPercent(int percent);

    // The banner shows for a second, when the labels option is on or `evenWithoutLabels`.
    void setBanner(const char* text, bool evenWithoutLabels = false);
    void buildToolbarMenus();

    // Search (pgdocumentsearch.cpp). "Find" asks the main loop for the keyboard, whose text
    // comes back here: the search starts from what the screen shows, goes through the document a
    // slice a frame, and shows its first hit. PG_CMD_REDRAW, or PG_CMD_NONE for a text with
    // nothing to look for.
    int find(const char* utf8);
    // The search under way or done, or null.
    const PGSearch* currentSearch() const { return search; }
    // Whether the view can be searched; the rest of its search calls are made only then.
    virtual bool canSearch();
    // A search begins from what the screen shows: how many parts the view is searched in (a PDF's
    // pages, stretches of a text) and the one the reading is in.
    virtual void beginSearch(int& parts, int& firstPart);
    // Feeds the search's matcher the part it is at (the start part a second time when the search
    // has come round to it, `search.wrapped()`) and adds the hits found.
    virtual void searchPart(PGSearch& search);
    // How far a search has come, for "Searching page 412 of 2415…": "page 412 of 2415" for a
    // part that is a page, a percentage of the whole otherwise.
    virtual void describeSearchProgress(const PGSearch& search, char* text, size_t size);
    // Shows a hit marked and on the screen at the view's zoom: a command.
    virtual int showSearchHit(const PGSearchHit& hit);
    // No hit is marked any more.
    virtual void hideSearchHit();
    // Over the rendered page, while a hit is shown: a view whose picture cannot carry the mark
    // draws it here (a translucent box over the words).
    virtual void renderSearchMarks();
    // The screen row the shown hit's words begin at, -1 when unknown: the notice keeps clear.
    virtual int searchHitScreenTop();

    // Work that takes longer than a few frames (a new layout of a book, reading a long Contents)
    // asks for the banner "Loading..." and runs at the start of the next frame, which the frame
    // loop draws first: the banner is on the screen while the work runs, whatever the labels
    // option says. The end of the work takes it away, as does any other banner.
    void showLoading();
    void endLoading();
    bool isLoading() const { return loading; }
    static const char kLoadingBanner[];

    // Links (pgdocumentlinks.cpp). "Links" in the pages menu puts the view into link mode: the
    // links the screen shows outlined, the d-pad going from one to the next in reading order,
    // confirm following the one selected, back leaving the mode. A link inside the document is
    // a jump; a short note an e-book's link points to shows in a popup over the page (confirm
    // there goes to the note); a link to the web shows its address in the banner. With no link
    // on the screen the banner says so and the mode is not entered.
    int enterLinkMode();
    bool inLinkMode() const { return linkMode; }
    int selectedLinkIndex() const { return selectedLink; }
    bool showsNote() const { return notePopup != nullptr; }
    // What following a link does.
    struct LinkAction {
        enum Kind { kNone, kJump, kNote, kAddress } kind = kNone;
        std::string text;  // a note's text (UTF-8), or the address in the UI font's Latin-1
    };
    // Whether the view's documents can have links; its other link calls are made only then.
    virtual bool hasLinks();
    // Gathers the links the screen shows now, in reading order, and counts them; they are kept
    // until forgetLinks.
    virtual int gatherLinks();
    // Over the page: every gathered link outlined, `selected` marked.
    virtual void renderLinks(int selected);
    // The selection moved to gathered link `index` (a view that marks it in its page image).
    virtual void selectLink(int index);
    virtual void describeLink(int index, LinkAction& action);
    // Goes where gathered link `index` leads: a command.
    virtual int goToLink(int index);
    virtual void forgetLinks();

    // The jump history of the open document: places, as getBookmarkPosition gives them.
    typedef std::map<std::string, int> Place;
    struct History {
        std::vector<Place> back;     // the places jumps left, the last one newest
        std::vector<Place> forward;  // the places Back left, the last one newest
    };
    static constexpr size_t kHistoryPlaces = 32;
    // Every jump calls this first, just before it moves: Contents, Go to page or position, a
    // bookmark's "Jump to", First and Last page, and a search hit, a followed link or a chapter
    // chosen. The place shown now goes on the history (the oldest of 32 goes), and what Back
    // had left is forgotten, as in a browser. Page turns and pans are reading, not jumps.
    void jumpFrom();
    // Back to the place the last jump left, and Forward to undo a Back; each shows the view as it
    // was. With nothing to go to, a banner says so for a second.
    int goBack();
    int goForward();
    const History& history() const { return places; }
    // A document opened again (after a suspend) goes on with the history it had.
    void setHistory(const History& h) { places = h; }
    // How far the document has been read, 0..100 (the percentage or the page); -1 for a view
    // that can tell neither.
    int readPercent();

protected:
    PGDocument();
    ~PGDocument() override;

    // One frame's work and drawing, inside update and render.
    int frame();
    void draw();
    int processEventsForView();
    int processEventsForToolbar();
    // The contents list or the number picker, while one is open over the view.
    int processEventsForModal();

    int suspendSerial;
    bool toolbarVisible;
    int bannerFrames;
    std::string banner;
    // The last last view could not be stored: the next failure is not said again.
    bool lastViewUnsaved = false;
    int hintFrames;
    int toolbarMenu;
    int toolbarItem;
    std::vector<ToolbarItem> toolbarMenus[4];
    std::vector<PGBookmark> bookmarks;
    int frames;
    PGContentsList* contentsList;
    // What the open list is for: its entries are Contents or text encodings.
    bool listOfEncodings = false;
    PGNumberPicker* picker;
    // The search and its list of hits, while there is one.
    PGSearch* search;
    PGSearchList* searchList;
    // The glyphs its notices and list are drawn with; the notice and the frames it stays.
    PGKeyGlyphs* searchGlyphs;
    int searchNoticeFrames;
    char searchNotice[320];
    // Link mode: how many links it gathered, the one selected, and a note shown over the page.
    bool linkMode = false;
    int linkCount = 0;
    int selectedLink = 0;
    PGNotePopup* notePopup = nullptr;
    // "Delete this bookmark?", while it waits for its answer, and the bookmark it asks about.
    PGQuestion* question;
    int questionBookmark;

private:
    bool outOfMemory;

    // Brings the menu and then the item back into range, wrapping at both ends.
    void wrapToolbarSelection();
    // Carries out the selected toolbar item's action, or its Triangle action.
    int runToolbarItem(bool triangle);
    int deleteBookmark(int index);
    int askToDeleteBookmark(int index);
    // A bookmark, or the last view, of where the document is now.
    void storeBookmark(bool lastView);
    // With "Autosave position": the last view, once the place moved and a second has passed
    // since it was last stored.
    void autosave();
    // Set by every frame that showed something new, until autosave looks.
    bool placeMayHaveMoved;
    int framesSinceStored;
    // Where the open menu's column sits and which of its items show.
    struct ToolbarLayout {
        const std::vector<ToolbarItem>* menu;
        const ToolbarItem* selected;  // null for a menu never built
        int x;                        // the column's left edge, under its tab
        int first, last;              // the items shown
        int row;                      // the selection's row, 0 at the bottom
        bool scrolls;
    };
    void renderToolbar();
    ToolbarLayout layOutToolbar() const;
    // The toolbar's panel and status bar, the column and the selection under it, the button icons.
    void renderToolbarPanels(const ToolbarLayout& layout);
    void renderToolbarTabs();
    // The open menu's icons, the selection's label and the button captions.
    void renderToolbarColumn(const ToolbarLayout& layout);
    void renderToolbarStatus();
    int openContents();
    int showContents();
    int openTextEncodings();
    int openPicker();
    void closeModal();
    bool loading = false;
    // Contents were asked for: they are read at the next frame, under the Loading banner.
    bool contentsPending = false;

    // Search (pgdocumentsearch.cpp): a slice of the search each frame; the keys that stop it and
    // go from hit to hit (true when they answered the frame, with `r`); the notice over the
    // view; the list of hits.
    int stepSearch();
    bool processEventsForSearch(int& r);
    int showHit(int index);
    // The search and its marks go; the toolbar loses its list of hits unless the view is going.
    void endSearch(bool rebuildToolbar = true);
    void setSearchNotice(int frames);
    void renderSearchNotice();
    int openSearchList();
    int processEventsForSearchList();

    // Link mode's keys; leaving it; following a link by what it is; the jump it makes.
    int processEventsForLinks();
    void leaveLinkMode();
    int followLink(int index);
    int jumpToLink(int index);

    // Moves one place from `from` to the view, leaving the place shown now on `to`.
    int travel(std::vector<Place>& from, std::vector<Place>& to, const char* nothing);
    History places;
    bool bannerEvenWithoutLabels;

    // Kept between frames so that asking for the zoom levels and writing the page label reuse
    // their storage.
    std::vector<ZoomLevel> zoomLevels;
    std::string pageLabel;
};

#endif
