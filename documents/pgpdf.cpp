// The PDF view itself: opening through the engine, paging, pan, rotation, the view data and the
// Contents; its zoom and fits (pgpdfzoom.cpp), reflow mode (pgpdfreflow.cpp) and reflowable
// documents (pgpdfreflowable.cpp) are files of their own, as are the engine, the page image,
// the outline and the page labels (pdfengine, pdfpageimage, pdfoutline, pdfpagelabels).
#include "pgpdf.h"

#include <limits.h>
#include <math.h>
#include <pspdebug.h>
#include <pspgu.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <new>

#include "fzscreen.h"
#include "pdfengine.h"
#include "pdfoutline.h"
#include "pdfpageglyphs.h"
#include "pdfpageimage.h"
#include "pdfpagelabels.h"
#include "pdfsearch.h"
#include "pdfreflowtext.h"
#include "pgcommands.h"
#include "pgtextpage.h"
#include "pguser.h"

namespace {

const int kImageWidth = FZScreen::kWidth;
const int kImageHeight = FZScreen::kHeight;

PGPDF* singleton = nullptr;

// A fitted zoom kept in the view data, in thousandths, comes back within these bounds.
const int kFittedZoomScale = 1000;
const float kSmallestFittedZoom = 0.01f;
const float rotateLevels[] = {0, 90, 180, 270};
// The view data's "reflowText": the reflowed text's offsets are this Pagrel's.
const int kReflowTextNow = 2;
// The view data's "fit" for fit width and fit height.
const int kFitKeyWidth = 1;
const int kFitKeyHeight = 2;

}  // namespace

const size_t PGPDF::kStoreLimit = PDFEngine::kStoreLimit;
const size_t PGPDF::kEngineHeapTarget = PDFEngine::kEngineHeapTarget;

PGPDF::PGPDF()
    : engine(nullptr),
      image(nullptr),
      outline(nullptr),
      labels(nullptr),
      openedFast(false),
      currentPage(1),
      zoomLevel(kOpeningZoomLevel),
      rotationLevel(0),
      panX(0),
      panY(0),
      loadPending(false),
      pageTurned(false),
      pageError(false),
      fit(kNoFit),
      keepRestoredPan(false),
      toPageEnd(false),
      drawnInverted(false),
      drawnBackground(0),
      placePending(false),
      pendingPlaceY(0),
      reflow(nullptr),
      reflowed(nullptr),
      reflowGlyphs(nullptr),
      reflowStartIsOlder(false),
      reflowStart(0) {}

PGPDF::~PGPDF() {
    // A book whose engine could not be opened again keeps the last view stored before.
    if (image && engine->doc) saveLastView();
    delete reflow;
    reflow = nullptr;
    delete hitMarks;
    hitMarks = nullptr;
    forgetLinks();
    dropNeighbourText();
    delete reflowed;
    reflowed = nullptr;
    // After the layout that draws with them.
    delete reflowGlyphs;
    reflowGlyphs = nullptr;
    delete image;
    image = nullptr;
    delete outline;
    outline = nullptr;
    delete labels;
    labels = nullptr;
    // Closing the engine gives back what the pool recorded of it.
    delete engine;
    engine = nullptr;
    if (singleton == this) singleton = nullptr;
}

bool PGPDF::isPDF(std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[4];
    size_t got = fread(head, 1, 4, f);
    fclose(f);
    return got == 4 && memcmp(head, "%PDF", 4) == 0;
}

PGPDF* PGPDF::create(std::string& path, const char* magic, bool* passwordRefused, const char* password) {
    if (passwordRefused) *passwordRefused = false;
    if (singleton) {
        pspDebugScreenPrintf("cannot open more than 1 pdf at the same time\n");
        singleton->retain();
        return singleton;
    }
    PGPDF* view = new PGPDF();
    singleton = view;
    try {
        if (!PDFPageImage::makePixels()) throw std::bad_alloc();
        bool refused = false;
        if (!view->open(path, magic, refused, password)) {
            if (passwordRefused) *passwordRefused = refused;
            view->release();
            return nullptr;
        }
        FZScreen::resetReps();
        // The page image still holds the last document's picture, which must not show when
        // this document's first page cannot be drawn.
        PDFPageImage::fill(PGUser::options.pdfBGColor);
        view->panBuffer();
        view->openedFast = PGUser::options.pdfFastScroll;
        view->drawnInverted = PGUser::options.pdfInvertColors;
        view->drawnBackground = PGUser::options.pdfBGColor;
    } catch (...) {
        // Given up half open: whatever the engine holds goes with the view.
        view->giveUp();
        view->release();
        throw;
    }
    return view;
}

bool PGPDF::open(const std::string& path, const char* magic, bool& passwordRefused, const char* password) {
    engine = new PDFEngine(path, magic);
    PDFEngine::Outcome outcome = engine->open(password);
    passwordRefused = outcome == PDFEngine::kNeedsPassword;
    if (outcome != PDFEngine::kOpened) return false;
    outline = new PDFOutline();
    labels = new PDFPageLabels();
    image = new PDFPageImage(*engine);
    image->zoom = levelZoom(kOpeningZoomLevel);
    if (engine->opensAsTallAsTheScreen()) {
        // A comic page or a picture is seen whole, as tall as the screen, page after page and
        // turned a quarter too, until another zoom is picked.
        fit = kFitHeight;
    } else if (!engine->reflowable) {
        static const Fit kOpeningFits[] = {kFitTextWidth, kFitWidth, kFitHeight, kNoFit};
        int opening = PGUser::options.pdfOpeningZoom;
        fit = opening >= 0 && opening < PGUser::kOpeningZooms ? kOpeningFits[opening] : kNoFit;
    }
    pageError = !loadPage();
    if (fit == kFitTextWidth && !pageError) panToContent();
    if (readsAsComic() && PGUser::options.comicsRightToLeft && !pageError) {
        float x = float(INT_MAX), y = 0;
        clipCoords(x, y);
        panX = saturatingInt(x);
    }
    return true;
}

bool PGPDF::loadPage() {
    if (!image->load(currentPage)) return false;
    // The zoom must be the page's own before fast mode renders the whole page at it. Reflow
    // shows the page's text, not the page, so it fits the page when it leaves: finding the
    // content box of a page runs its whole contents once more.
    if (fit != kNoFit && !reflow) {
        image->zoom = fitZoom();
        zoomLevel = levelFor(image->zoom);
    }
    image->recalcScreenBox();
    // Reflow draws the page's text, not the page; without the whole page in fast mode there is
    // nothing to pan over, and the error shows instead.
    if (PGUser::options.pdfFastScroll && !reflow) return image->renderWhole();
    return true;
}

void PGPDF::panBuffer() {
    if (pageError || reflow) return;
    image->compose(panX, panY, PGUser::options.pdfFastScroll, PGUser::options.pdfBGColor);
}

void PGPDF::renderContent() {
    if (reflow) {
        // No last view is stored from here: the view stores its own.
        reflow->drawIfDirty();
        reflow->show(*this);
    }
    FZScreen::color(0xffffffff);
    FZScreen::matricesFor2D(0);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
    if (!reflow) {
        FZScreen::copyImage(GU_PSM_8888, 0, 0, kImageWidth, kImageHeight, kImageWidth, PDFPageImage::pixels(), 0, 0,
                            FZScreen::kBufferWidth, FZScreen::framebuffer());
    }
    char text[1100];
    if (pageErrorText(text, sizeof text)) drawErrorBand(text);
}

bool PGPDF::pageErrorText(char* text, size_t size) const {
    if (layoutNotice) {
        snprintf(text, size, "%s", layoutNotice);
        return true;
    }
    if (!pageError && !(image->renderFailed() && !reflow)) return false;
    // A picture too large to decode says so as a whole, on a comic book's page as on a picture.
    if (pageError && image->pictureTooLarge())
        snprintf(text, size, "Error: %s", image->error());
    else
        snprintf(text, size, "Error in page %d: %s", currentPage, image->error());
    return true;
}

void PGPDF::clipCoords(float& x, float& y) {
    if (!pageError) image->clip(x, y);
}

int PGPDF::prePan(int dx, int dy) {
    // Without a page there is nothing to pan over, and the pan would drift off unclipped.
    if (pageError) return PG_CMD_NONE;
    float x = float(panX) + float(dx);
    float y = float(panY) + float(dy);
    clipCoords(x, y);
    int nx = saturatingInt(x), ny = saturatingInt(y);
    if (nx == panX && ny == panY) return PG_CMD_NONE;
    panX = nx;
    panY = ny;
    panBuffer();
    return PG_CMD_REDRAW;
}

int PGPDF::pan(int x, int y) {
    if (reflow) return reflow->pan(y) ? PG_CMD_REDRAW : PG_CMD_NONE;
    if (x >= -31 && x <= 31) x = 0;
    if (y >= -31 && y <= 31) y = 0;
    if (x == 0 && y == 0) return PG_CMD_NONE;
    return prePan(x >> 2, y >> 2);
}

int PGPDF::readOn(int direction) {
    int page = currentPage + direction;
    if (page < 1 || page > engine->pages) return PG_CMD_NONE;
    int r = setCurrentPage(page);
    toPageEnd = direction < 0;
    if (readsAsComic()) pageSide = direction < 0 ? kLastColumn : kFirstColumn;
    return r;
}

bool PGPDF::readsAsComic() const {
    return engine->magic && !strcmp(engine->magic, "cbz");
}

bool PGPDF::fitsSpreadInHalves() const {
    if (fit != kFitWidth || !readsAsComic()) return false;
    // The page's sides on the screen, at any zoom: a spread is wider than tall.
    float acrossZoom = image->sideZoom(true), downZoom = image->sideZoom(false);
    return float(kImageWidth) / acrossZoom > float(kImageHeight) / downZoom;
}

bool PGPDF::comicColumn(int direction) {
    if (pageError) return false;
    float right = float(INT_MAX), top = 0;
    clipCoords(right, top);
    // The pan of the last column as a pan is kept, so that the columns' ends are the page's.
    float lastX = float(saturatingInt(right));
    if (lastX < 1) return false;
    // As many columns as screens across, spread evenly from the left edge to the right.
    float width = lastX + 1 + float(kImageWidth);
    int columns = int(ceilf(width / float(kImageWidth) - 0.01f));
    if (columns < 2) columns = 2;
    float spacing = lastX / float(columns - 1);
    bool rightToLeft = PGUser::options.comicsRightToLeft;
    int at = int(floorf(float(panX) / spacing + 0.5f));
    if (rightToLeft) at = columns - 1 - at;
    int to = at + direction;
    if (to < 0 || to >= columns) return false;
    float x = floorf(float(rightToLeft ? columns - 1 - to : to) * spacing + 0.5f);
    float y = direction > 0 ? 0.0f : float(INT_MAX);
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
    panBuffer();
    return true;
}

int PGPDF::comicScreen(int direction) {
    int r = prePan(0, direction * 250);
    if (r != PG_CMD_NONE) return r;
    if (comicColumn(direction)) return PG_CMD_REDRAW;
    return readOn(direction);
}

int PGPDF::screenUp() {
    if (readsAsComic() && !reflow) return comicScreen(-1);
    if (!reflow) {
        int r = prePan(0, -250);
        return r != PG_CMD_NONE || !PGUser::options.pdfContinuous ? r : readOn(-1);
    }
    // At the start of the page's text, on to the last screen of the previous page's.
    if (reflow->position() == 0) {
        if (currentPage > 1) {
            setCurrentPage(currentPage - 1);
            reflowStart = kReflowEnd;
        }
        return PG_CMD_REDRAW;
    }
    reflow->screenUp();
    return PG_CMD_REDRAW;
}

int PGPDF::screenDown() {
    if (readsAsComic() && !reflow) return comicScreen(1);
    if (!reflow) {
        int r = prePan(0, 250);
        return r != PG_CMD_NONE || !PGUser::options.pdfContinuous ? r : readOn(1);
    }
    // With the end of the page's text on the screen, on to the start of the next page's.
    if (reflow->showsEnd()) {
        if (currentPage < engine->pages) setCurrentPage(currentPage + 1);
        return PG_CMD_REDRAW;
    }
    reflow->screenDown();
    return PG_CMD_REDRAW;
}

int PGPDF::screenLeft() {
    if (reflow) {
        reflow->tenScreensUp();
        return PG_CMD_REDRAW;
    }
    return prePan(-460, 0);
}

int PGPDF::screenRight() {
    if (reflow) {
        reflow->tenScreensDown();
        return PG_CMD_REDRAW;
    }
    return prePan(460, 0);
}

int PGPDF::setCurrentPage(int page) {
    if (page < 1) page = 1;
    if (page > engine->pages) page = engine->pages;
    if (page == currentPage) return PG_CMD_NONE;
    currentPage = page;
    layoutNotice = nullptr;
    loadPending = true;
    pageTurned = true;
    toPageEnd = false;
    // A comic page is read from its first screen, whichever way the page was turned to.
    if (readsAsComic()) pageSide = kFirstColumn;
    reflowStart = 0;
    char text[64];
    snprintf(text, sizeof text, "Loading page %d", page);
    setBanner(text);
    panY = 0;
    return PG_CMD_REDRAW;
}

int PGPDF::updateContent() {
    if (PGUser::options.pdfFastScroll != openedFast) return PG_CMD_RELOAD;
    // A new layout asked for at the last frame, whose Loading banner is on the screen now.
    if (relayoutPending) {
        relayoutPending = false;
        endLoading();
        relayout(pendingEm);
    }
    // A text preference changed while reflowing lays the text out again; another font may lack
    // other characters of the page.
    const std::string reflowFont = reflow ? reflow->settings().font : std::string();
    int textChanged = reflow && reflow->followPreferences() ? PG_CMD_REDRAW : PG_CMD_NONE;
    if (textChanged && reflow->settings().font != reflowFont) keepPageGlyphs();
    // The colours chosen in the menu show when it closes, not at the next move.
    if (PGUser::options.pdfInvertColors != drawnInverted || PGUser::options.pdfBGColor != drawnBackground) {
        drawnInverted = PGUser::options.pdfInvertColors;
        drawnBackground = PGUser::options.pdfBGColor;
        if (!reflow) {
            rebuild();
            textChanged = PG_CMD_REDRAW;
        }
    }
    if (!loadPending) return textChanged;
    try {
        showPendingPage();
    } catch (const std::bad_alloc&) {
        // A book's page may not fit beside what MuPDF keeps of its layouts: laid out again in a
        // fresh engine, once, it is tried again before the view gives up.
        if (!recoverMemory()) throw;
        showPendingPage();
    }
    loadPending = false;
    // A zoom or rotation in fast mode loads the page again too; its own banner stays.
    if (pageTurned) {
        char text[128];
        describePage(currentPage, text, sizeof text);
        setBanner(text);
    }
    pageTurned = false;
    return PG_CMD_REDRAW;
}

void PGPDF::showPendingPage() {
    pageError = !loadPage();
    if (reflow) {
        reflowPage();
        if (hitMarks && !hitMarks->placed) placeSearchHit();
    }
    if (!pageError && !reflow) {
        if (fit == kFitTextWidth && !keepRestoredPan) panToContent();
        if (placePending) panToPlace(pendingPlaceY);
        if (hitMarks && !hitMarks->placed) placeSearchHit();
        // A fitted zoom is the page's own: the pan kept from the page before is brought into
        // this one.
        if (!keepRestoredPan) {
            float x = float(panX), y = toPageEnd ? float(INT_MAX) : float(panY);
            if (pageSide != kSideKept) {
                bool right = (pageSide == kLastColumn) != PGUser::options.comicsRightToLeft;
                x = right ? float(INT_MAX) : 0.0f;
            }
            if (fit != kNoFit || toPageEnd || pageSide != kSideKept) {
                clipCoords(x, y);
                panX = saturatingInt(x);
                panY = saturatingInt(y);
            }
        }
    }
    keepRestoredPan = false;
    placePending = false;
    toPageEnd = false;
    pageSide = kSideKept;
    panBuffer();
}

void PGPDF::rebuild() {
    if (PGUser::options.pdfFastScroll)
        loadPending = true;
    else
        panBuffer();
}

void PGPDF::panToPlace(float placeY) {
    float x = float(panX), y = image->panToHeight(placeY);
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
}

int PGPDF::setRotation(int rotation) {
    if (reflow) return reflow->setRotation(rotation) ? PG_CMD_REDRAW : PG_CMD_NONE;
    if (rotation == rotationLevel) return PG_CMD_NONE;
    if (rotation < 0) rotation = 3;
    if (rotation > 3) rotation = 0;
    rotationLevel = rotation;
    image->rotation = rotateLevels[rotation];
    // Turned a quarter, a reflowable document's screen-sized pages are laid out anew.
    if (engine->reflowable) return askRelayout(relayoutPending ? pendingEm : engine->em);
    char text[64];
    snprintf(text, sizeof text, "Rotate to %g\xb0", double(image->rotation));
    setBanner(text);
    if (fit != kNoFit && image->loaded()) {
        // The turned page is fitted anew; fast mode does so with its load.
        if (PGUser::options.pdfFastScroll) {
            loadPending = true;
            return PG_CMD_REDRAW;
        }
        image->zoom = fitZoom();
        zoomLevel = levelFor(image->zoom);
        if (fit == kFitTextWidth) {
            panToContent();
            panBuffer();
            return PG_CMD_REDRAW;
        }
        image->recalcScreenBox();
    }
    float x = float(panX), y = float(panY);
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
    rebuild();
    return PG_CMD_REDRAW;
}

void PGPDF::getBookmarkPosition(std::map<std::string, int>& position) {
    position["page"] = currentPage;
    position["zoom"] = zoomLevel;
    position["panX"] = panX;
    position["panY"] = panY;
    position["rotation"] = rotationLevel;
    position["fitTextWidth"] = fit == kFitTextWidth ? 1 : 0;
    // Fit width and fit height, beside fit text width's key of its own; absent for the rest.
    if (fit == kFitWidth || fit == kFitHeight)
        position["fit"] = fit == kFitWidth ? kFitKeyWidth : kFitKeyHeight;
    else
        position.erase("fit");
    // A zoom off the table (a fit) beside its level, so that the pan stored with it comes back
    // at the zoom it was made at; absent at the level's own zoom.
    if (!engine->reflowable && !zoomIsTheLevels()) {
        position["fittedZoom"] = int(lroundf(image->zoom * kFittedZoomScale));
        // And the same zoom to its last bit, read first where it is, so that the page comes back
        // to the pixel (a thousandth off, a page's edge falls on another row).
        int bits;
        memcpy(&bits, &image->zoom, sizeof bits);
        position["fittedZoomBits"] = bits;
    } else {
        position.erase("fittedZoom");
        position.erase("fittedZoomBits");
    }
    position["reflow"] = reflow ? 1 : 0;
    if (reflow) {
        position["reflowPosition"] = reflow->position();
        position["reflowRotation"] = reflow->rotation();
        // The position is an offset in the text this Pagrel makes of the page.
        position["reflowText"] = kReflowTextNow;
    } else {
        position.erase("reflowPosition");
        position.erase("reflowRotation");
        position.erase("reflowText");
    }
    if (engine->reflowable) storeChapterPlace(position);
}

int PGPDF::setBookmarkPosition(std::map<std::string, int>& position) {
    if (engine->reflowable) return restoreChapterPlace(position);
    // Absent in views stored before reflow existed: page view.
    std::map<std::string, int>::iterator mode = position.find("reflow");
    bool reflowed = mode != position.end() && mode->second != 0;
    // Reflow is left first, so that the page's zoom and rotation go to the page and not to the
    // text; the reflow asked for comes back below with its own.
    if (reflow) setReflow(false);
    setCurrentPage(position["page"]);
    // The stored level's zoom, then the fitted zoom stored beside it, absent in views stored at
    // a level's zoom and before it was kept.
    showLevel(position["zoom"]);
    std::map<std::string, int>::iterator fitted = position.find("fittedZoom");
    std::map<std::string, int>::iterator exact = position.find("fittedZoomBits");
    float zoom = 0;
    if (exact != position.end()) memcpy(&zoom, &exact->second, sizeof zoom);
    // Bits that make no zoom (from a file that was edited or spoilt) count as absent.
    if (!(zoom > 0 && std::isfinite(zoom)) && fitted != position.end() && fitted->second > 0)
        zoom = float(fitted->second) / kFittedZoomScale;
    if (zoom > 0 && std::isfinite(zoom)) {
        float top = levelZoom(kTopZoomLevel);
        setZoom(zoom < kSmallestFittedZoom ? kSmallestFittedZoom : zoom > top ? top : zoom);
        zoomLevel = levelFor(image->zoom);
    }
    setRotation(position["rotation"]);
    // Absent in views stored before the modes existed: none.
    std::map<std::string, int>::iterator textWidth = position.find("fitTextWidth");
    std::map<std::string, int>::iterator side = position.find("fit");
    fit = textWidth != position.end() && textWidth->second != 0 ? kFitTextWidth
          : side == position.end()                               ? kNoFit
          : side->second == kFitKeyWidth                         ? kFitWidth
          : side->second == kFitKeyHeight                        ? kFitHeight
                                                                 : kNoFit;
    if (fit != kNoFit) {
        // The page is fitted at its load; the stored pan, made at that zoom, is kept.
        loadPending = true;
        keepRestoredPan = true;
    }
    panX = position["panX"];
    panY = position["panY"];
    std::map<std::string, int>::iterator place = position.find("reflowPosition");
    if (reflowed != (reflow != nullptr)) setReflow(reflowed);
    if (reflow) {
        // The text's own rotation, the page's being the page view's; first, as the place is
        // found among the lines of the turned width.
        std::map<std::string, int>::iterator turn = position.find("reflowRotation");
        int rotation = turn != position.end() ? turn->second : 0;
        reflow->setRotation(rotation < 0 || rotation > 3 ? 0 : rotation);
        int start = place != position.end() && place->second > 0 ? place->second : 0;
        // Absent in views stored before reflow kept lines and left running heads out: the
        // offset is in the text made then, and is found again in today's.
        std::map<std::string, int>::iterator made = position.find("reflowText");
        bool older = made == position.end() || made->second != kReflowTextNow;
        if (loadPending) {
            reflowStart = start;
            reflowStartIsOlder = older;
        } else {
            reflow->setPosition(older && start > 0 ? reflowOffsetFromOlder(start) : start);
        }
    }
    // Whatever is restored is what the next frame shows, also on the page already loaded.
    if (!loadPending) panBuffer();
    return PG_CMD_REDRAW;
}

bool PGPDF::hasContents() {
    return outline->mayHaveEntries(*engine);
}

void PGPDF::getContents(std::vector<ContentsEntry>& entries) {
    try {
        outline->load(*engine);
        entries = outline->entries();
        char label[64];
        for (ContentsEntry& e : entries)
            if (e.page > 0 && getPageLabel(e.page, label, sizeof label)) e.pageLabel = label;
    } catch (const std::bad_alloc&) {
        // Read again when next asked for; what the walk cached goes with the next trim.
        outline->forget();
        entries.clear();
        throw;
    }
}

int PGPDF::goToContentsEntry(int index) {
    outline->load(*engine);
    if (index < 0 || size_t(index) >= outline->entries().size()) return PG_CMD_NONE;
    return goToTarget(outline->target(size_t(index)));
}

int PGPDF::goToTarget(const PDFTarget& target) {
    if (target.page < 1) return PG_CMD_NONE;
    int r = setCurrentPage(target.page);
    if (std::isnan(target.y)) return r;
    if (loadPending) {
        placePending = true;
        pendingPlaceY = target.y;
        return PG_CMD_REDRAW;
    }
    if (pageError) return r;
    panToPlace(target.y);
    panBuffer();
    return PG_CMD_REDRAW;
}

bool PGPDF::getPageLabel(int page, char* label, size_t size) {
    // A reflowable document's pages are screens of today's layout, not the book's pages.
    if (engine->reflowable) {
        if (size) label[0] = 0;
        return false;
    }
    return labels->label(*engine, page, label, size);
}

int PGPDF::resume() {
    return PG_CMD_RELOAD;
}

void PGPDF::getFileName(std::string& name) {
    name = engine->path;
}

void PGPDF::getTitle(std::string& t) {
    t = engine->title;
}

void PGPDF::getType(std::string& type) {
    type = engine->kind();
}

bool PGPDF::isPaginated() {
    return true;
}

int PGPDF::getTotalPages() {
    return engine->pages;
}

int PGPDF::getCurrentPage() {
    return currentPage;
}

bool PGPDF::isZoomable() {
    return true;
}

bool PGPDF::isRotable() {
    return true;
}

int PGPDF::getRotation() {
    if (reflow) return reflow->rotation();
    return rotationLevel;
}

bool PGPDF::isBookmarkable() {
    return true;
}
