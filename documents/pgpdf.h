// The document view for PDF files and the other documents MuPDF opens (EPUB, comic books, XPS,
// pictures): one page loaded at a time, the part of it on screen kept as a 480x272 page image
// that is rebuilt only when the page, zoom, rotation or pan changes. A reflowable document (an
// EPUB) is laid out by MuPDF to pages of one screen each. At most one view exists at a time.
#ifndef PAGREL_DOCUMENTS_PGPDF_H
#define PAGREL_DOCUMENTS_PGPDF_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "pgdocument.h"

struct PDFChapterPlace;
struct PDFEngine;
struct PDFHitMarks;
struct PDFLinkList;
struct PDFTarget;
class PDFOutline;
class PDFPageImage;
class PDFPageGlyphs;
class PDFPageLabels;
struct PDFReflowText;
class PGTextPage;

// The text size a step up or down goes to from `em` in a reflowable document, within
// PDFEngine's ends (the same size at an end).
float largerTextSize(float em);
float smallerTextSize(float em);

class PGPDF : public PGDocument {
public:
    static bool isPDF(std::string& path);
    // A new view with one reference, or null. While a view exists it is returned again with one
    // more reference, which the caller releases as usual. `magic` names the kind of a document
    // that is not a PDF, as MuPDF's handlers know it ("epub", "cbz", "xps", "png"...); null for a
    // PDF. `passwordRefused`, when given, tells whether a null came from a file that needs a
    // password the empty one is not. Memory running out throws std::bad_alloc (README), the view
    // gone with everything it held; so does every operation below.
    static PGPDF* create(std::string& path, const char* magic = nullptr, bool* passwordRefused = nullptr,
                         const char* password = nullptr);

    // The engine's store budget (see PDFEngine).
    static const size_t kStoreLimit;
    static const size_t kEngineHeapTarget;

    int updateContent() override;
    int resume() override;
    void renderContent() override;
    void getFileName(std::string& name) override;
    void getTitle(std::string& title) override;
    void getType(std::string& type) override;
    bool isPaginated() override;
    int getTotalPages() override;
    int getCurrentPage() override;
    int setCurrentPage(int page) override;
    bool isZoomable() override;
    void getZoomLevels(std::vector<ZoomLevel>& levels) override;
    int getCurrentZoomLevel() override;
    int setZoomLevel(int level) override;
    bool hasZoomToFit() override;
    int setZoomToFitWidth() override;
    int setZoomToFitHeight() override;
    int setZoomToFitTextWidth() override;
    int pan(int x, int y) override;
    int screenUp() override;
    int screenDown() override;
    int screenLeft() override;
    int screenRight() override;
    bool isRotable() override;
    int getRotation() override;
    int setRotation(int rotation) override;
    bool isBookmarkable() override;
    void getBookmarkPosition(std::map<std::string, int>& position) override;
    int setBookmarkPosition(std::map<std::string, int>& position) override;
    bool hasContents() override;
    void getContents(std::vector<ContentsEntry>& entries) override;
    int goToContentsEntry(int index) override;
    bool getPageLabel(int page, char* label, size_t size) override;
    bool canReflow() override;
    bool isReflowing() override;
    int setReflow(bool on) override;
    // Search (pgpdfsearch.cpp): page by page through the structured text, a hit shown as a
    // translucent box over its words.
    bool canSearch() override;
    void beginSearch(int& parts, int& firstPart) override;
    void searchPart(PGSearch& search) override;
    void describeSearchProgress(const PGSearch& search, char* text, size_t size) override;
    int showSearchHit(const PGSearchHit& hit) override;
    void hideSearchHit() override;
    void renderSearchMarks() override;
    int searchHitScreenTop() override;
    // Links (pgpdflinks.cpp): the links of the page part on the screen, outlined over it.
    bool hasLinks() override;
    int gatherLinks() override;
    void renderLinks(int selected) override;
    void describeLink(int index, LinkAction& action) override;
    int goToLink(int index) override;
    void forgetLinks() override;

private:
    // Lets the unit tests read the view's state.
    friend struct PGPDFProbe;

    PGPDF();
    ~PGPDF() override;

    // A fit kept from page to page until another zoom is picked: each page is fitted as it loads.
    enum Fit { kNoFit, kFitTextWidth, kFitWidth, kFitHeight };

    // Opens the engine and loads the first page at the opening zoom.
    bool open(const std::string& path, const char* magic, bool& passwordRefused, const char* password);
    // The zoom table (pgpdfzoom.cpp): a level's zoom, the level a document opens at (1x) and the
    // table's top (16x; fast mode stops at 2x).
    static float levelZoom(int level);
    static const int kOpeningZoomLevel = 4;
    static const int kTopZoomLevel = 24;
    // Whether the zoom is its level's in the zoom table, not a fit.
    bool zoomIsTheLevels() const;
    // The zoom table in this mode: fast mode stops at 2x.
    int levelCount() const;
    float topZoom() const;
    // A fitted zoom's level: the table's level at `zoom`, or else the first above it
    // (levelCount() when there is none), so that a step from a fit goes on to the next level
    // beyond the zoom in either direction. levelBelow is the last level under the zoom, or -1.
    int levelFor(float zoom) const;
    int levelBelow(float zoom) const;
    // Goes to a level of the table, brought into it, leaving any fit.
    int showLevel(int level);
    // The loaded page's zoom under the fit.
    float fitZoom();
    // Picks a fit and fits the page shown.
    int setFit(Fit fit);
    // Continuous reading: a screen move that finds no more of the page in its direction goes on
    // to the neighbouring page in that direction, at its top going forward and at its bottom
    // going back, the zoom and the horizontal pan kept. PG_CMD_NONE at either end of the
    // document.
    int readOn(int direction);
    // A comic book is read screen by screen with Screen down alone: down a column of screens,
    // from its foot to the head of the next column (to the right, or to the left reading right
    // to left), from the last column's foot to the next page's first screen; Screen up goes the
    // same way back. The columns split the page's width evenly, so the last one ends at its edge.
    bool readsAsComic() const;
    int comicScreen(int direction);
    // Moves to the next column in reading order (`direction` 1) or the one before (-1), at its
    // head or foot; false when there is none.
    bool comicColumn(int direction);
    // A page wider than tall in a comic book is a spread of two pages: fitted to the width, each
    // half is as wide as the screen, at a single page's scale, and the halves are read one
    // after the other as the page's two columns. Fitted to the height, or at a zoom of the table,
    // a spread shows whole, at the scale of the pages around it.
    bool fitsSpreadInHalves() const;
    // A reflowable document (pgpdfreflowable.cpp): laid out again for the current size and
    // rotation, keeping the page that holds the text at the top of the screen (2, or 0 when
    // nothing changed); a step of its text size for a zoom level; its place in the view data.
    int relayout(float em);
    int stepTextSize(int level);
    // A new layout at the next frame, under the Loading banner.
    int askRelayout(float em);
    // A layout in the engine as it is, and one in a fresh engine (the document closed and opened
    // again: what MuPDF kept of the last layout is given back); `page` is set to the page that
    // holds `place` (or, in the engine as it is, MuPDF's bookmark `mark`, an fz_bookmark) in the
    // new layout.
    enum LayoutOutcome { kLaidOut, kNoMemory, kFailed };
    LayoutOutcome layOutHere(bool turned, float em, const PDFChapterPlace& place, intptr_t mark, int& page);
    LayoutOutcome layOutAfresh(bool turned, float em, const PDFChapterPlace& place, int& page);
    // A page of a reflowable document that failed for memory: once per view, the book is laid
    // out again at the same size in a fresh engine, at the same page. False when that was done
    // before, or is not the case, or failed.
    bool recoverMemory();
    // The pending load: the page loaded, brought to its pan and fit, and drawn into the image.
    void showPendingPage();
    static const char kNoMemoryForTextSize[];
    void storeChapterPlace(std::map<std::string, int>& position);
    int restoreChapterPlace(std::map<std::string, int>& position);
    bool loadPage();
    // "Error in page N: why" when the page could not be loaded or drawn; false when it was.
    bool pageErrorText(char* text, size_t size) const;
    // Rebuilds the page image at the pan; nothing while the page failed or the text is shown.
    void panBuffer();
    void clipCoords(float& x, float& y);
    int prePan(int dx, int dy);
    int setZoom(float zoom);
    // Rebuilds the page image now, or in fast mode has the page rendered again at the next frame.
    void rebuild();
    // Fit text width's pan: the top left of what the page draws at the screen's.
    void panToContent();
    // Brings height y of the page (the engine's top-left page space) to the top of the screen.
    void panToPlace(float y);
    // Goes to a page and the height on it a destination names (Contents, a link): a command.
    int goToTarget(const PDFTarget& target);
    // Where a box of the page (the engine's top-left page space) is on the screen, a pixel
    // wider each way: false when none of it shows.
    bool screenRectOf(float x0, float y0, float x1, float y1, int& left, int& top, int& right, int& bottom) const;
    // Reflow (pgpdfreflow.cpp, with the mode's other operations): hands the loaded page's text
    // to the text page, opening it where `reflowStart` says; a step of the text size.
    void reflowPage();
    // After a change of the text font: the page's glyphs of what the new font lacks, and the
    // text laid out again with them.
    void keepPageGlyphs();
    int stepReflowSize(int step);
    // The hit shown, once its page is loaded: its boxes, and the pan that brings them on screen.
    void placeSearchHit();
    // The hit shown marked in the reflowed text of its page.
    void placeReflowedHit();
    // Whether the page shown carries the hit's boxes, and where box i is on the screen.
    bool showsHitMarks() const;
    bool hitBoxOnScreen(int i, int& x0, int& y0, int& x1, int& y1) const;
    // The offset in today's reflowed text of the page shown of what an older Pagrel stored as
    // unit `older` of its text.
    int reflowOffsetFromOlder(int older);

    // The rooms: the document under MuPDF, the loaded page and its image, the Contents, the
    // page labels. The
    // view is open once it has a page image (the engine opened).
    PDFEngine* engine;
    PDFPageImage* image;
    PDFOutline* outline;
    PDFPageLabels* labels;
    // Whether fast mode was on when the view was made: a change reopens the document.
    bool openedFast;
    int currentPage;  // from 1
    // The zoom table's level; the zoom itself (a fit's, or the level's) is the page image's.
    int zoomLevel;
    // Quarter turns of the view, 0..3.
    int rotationLevel;
    int panX;
    int panY;
    bool loadPending;
    // The pending load is of another page, which is announced when it is done.
    bool pageTurned;
    bool pageError;
    Fit fit;
    // A restored view keeps its stored pan through the load that refits its page.
    bool keepRestoredPan;
    // The page being loaded opens at its bottom (continuous reading back onto it).
    bool toPageEnd;
    // The side of a comic page being loaded that it opens at, in reading order: its first
    // column (left, or right reading right to left), its last, or the pan kept.
    enum PageSide { kSideKept, kFirstColumn, kLastColumn };
    PageSide pageSide = kSideKept;
    // What the page image was drawn with: changed in the menu, the picture is drawn again.
    bool drawnInverted;
    int drawnBackground;
    // A place on the page being loaded (engine page space) to bring to the top of the screen.
    bool placePending;
    float pendingPlaceY;
    // The page's text laid out while reflow lasts, else null; with the page's lines as reflow
    // placed them, for going back to the page where the reading was.
    PGTextPage* reflow;
    PDFReflowText* reflowed;
    // The page's own glyphs of the characters the reflow's fonts lack, with their fonts, while
    // reflow lasts.
    PDFPageGlyphs* reflowGlyphs;
    // Drops the neighbour's text `reflowed` holds.
    void dropNeighbourText();
    // The place to open the next reflowed page at was stored by an older Pagrel, as an offset
    // in the text it made of the page.
    bool reflowStartIsOlder;
    // Where the next page's text opens in reflow mode: an offset, or kReflowEnd for its last
    // screen.
    static const int kReflowEnd = -1;
    int reflowStart;
    // The search hit shown on the page, or null; and the page the search began on.
    PDFHitMarks* hitMarks = nullptr;
    int searchFirstPage = 0;
    // A new layout asked for (a size step, a quarter turn of a reflowable document) and the size
    // it is for; made at the next frame.
    bool relayoutPending = false;
    float pendingEm = 0;
    // The quarter turns the reflowable document's layout was made for: a failed layout goes back.
    int laidOutRotation = 0;
    // Why the layout is not the one asked for, said over the page until the next move; or null.
    const char* layoutNotice = nullptr;
    // The fresh engine recoverMemory makes is tried once per view.
    bool freshTried = false;
    // The links of the screen, while link mode lasts.
    PDFLinkList* pageLinks = nullptr;
};

#endif
