// The document view for PDF files and the other documents MuPDF opens (EPUB, comic books, XPS,
// pictures): one page loaded at a time, the part of it on screen kept as a 480x272 page image
// that is rebuilt only when the page, zoom, rotation or pan changes. A reflowable document (an
// EPUB) is laid out by MuPDF to pages of one screen each. At most one view exists at a time.
#ifndef PAGREL_DOCUMENTS_PGPDF_H
#define PAGREL_DOCUMENTS_PGPDF_H

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

#include "pgdocument.h"

class PGPDFReflow;
struct fz_context;
struct fz_document;
struct fz_outline;
struct fz_page;
struct pdf_document;

// MuPDF's state of the open document, created and owned by the view.
struct PDFContext {
    // The engine's context: the allocator, the resource store and the error state.
    fz_context* engine;
    fz_document* doc;
    pdf_document* xref;  // the same document as a PDF; null for the other kinds
    fz_outline* outline;
    int pages;  // page count
    int currentPage;
    fz_page* page;  // null after a failed load
    // The loaded page's box in page units and its own rotation in degrees.
    float mediaBox[4];
    int pageRotate;
    // From the page's units to the engine's top-left page space, to undo when rendering.
    float pageCtm[6];
    // What the loaded page draws, in the engine's top-left page space, once it was needed;
    // empty (x0 > x1) for a page that draws nothing.
    bool contentBoxKnown;
    float contentBox[4];
    float zoom;
    int zoomLevel;
    float rotation;
    int rotationLevel;
    // A reflowable document is laid out to pages of one screen at this font size in pixels.
    bool reflowable;
    float em;
};

class PGPDF : public PGDocument {
public:
    static bool isPDF(std::string& path);
    // A new view with one reference, or null. While a view exists it is returned again with one
    // more reference, which the caller releases as usual. `magic` names the kind of a document
    // that is not a PDF, as MuPDF's handlers know it ("epub", "cbz", "xps", "png"...); null for a
    // PDF.
    static PGPDF* create(std::string& path, const char* magic = nullptr);
    // Whether the last create failed because the file needs a password the empty one is not.
    static bool passwordRefused();

    // MuPDF keeps the fonts, images and other resources it parsed in its store, so that the
    // next page using them does not parse them again. The limit holds what the pages of a
    // book or manual share, a large background picture or embedded font included. The store
    // counts a font by the bytes of its file, while the font costs the heap two to three times
    // that once FreeType has read it, so on a page change an engine's heap above
    // kEngineHeapTarget is brought down to two thirds of it: the rendered glyphs go, and the
    // store gives up what was used longest ago. Walking a 1,000-page book of many fonts then
    // peaks below 12 MB, half the handheld's 24 MB heap. When the heap runs short MuPDF evicts
    // from the store before an allocation fails.
    static const size_t kStoreLimit = 4u << 20;
    static const size_t kEngineHeapTarget = 6u << 20;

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
    bool canReflow() override;
    bool isReflowing() override;
    int setReflow(bool on) override;

private:
    // Lets the unit tests read the view's state.
    friend struct PGPDFProbe;

    PGPDF(const std::string& path, const char* magic);
    ~PGPDF() override;

    // Whether the zoom is its level's in the zoom table, not a fit.
    bool zoomIsTheLevels() const;
    bool open();
    bool openPDF(PDFContext* c);
    bool openOther(PDFContext* c);
    // Lays a reflowable document out again for the current size and rotation, keeping the page
    // that holds the text at the top of the screen; returns 2, or 0 when nothing changed.
    int relayout(float em);
    bool loadPage();
    void panBuffer();
    void clipCoords(float& x, float& y);
    int prePan(int dx, int dy);
    int setZoom(float zoom);
    // Rebuilds the page image now, or in fast mode has the page rendered again at the next frame.
    void rebuild();
    // Fit text width: the zoom at which the page's content box fills the screen's width, and
    // the pan to the box's left and top.
    bool findContentBox();
    float textWidthZoom();
    void panToContent();
    void panToPlace(float y);
    void loadContents();
    void loadOtherContents();
    // Hands the loaded page's text to the reflow view, opening it where `reflowStart` says.
    void reflowPage();

    PDFContext* ctx;
    std::string fileName;
    const char* magic;  // null for a PDF
    int panX;
    int panY;
    bool loadPending;
    // The pending load is of another page, which is announced when it is done.
    bool pageTurned;
    bool pageError;
    std::string title;
    // Each page is fitted to its own content box until another zoom is picked.
    bool fitTextWidth;
    // A restored view keeps its stored pan through the load that refits its page.
    bool keepRestoredPan;
    // A place on the page being loaded (engine page space) to bring to the top of the screen.
    bool placePending;
    float pendingPlaceY;
    // The outline, read the first time it is needed; `places` holds the vertical place of each
    // entry on its page, or NAN for none.
    bool contentsLoaded;
    std::vector<ContentsEntry> contents;
    std::vector<float> places;
    // The reflow view while the mode lasts, else null.
    PGPDFReflow* reflow;
    // Where the next page's text opens in reflow mode: an offset, or kReflowEnd for its last
    // screen.
    int reflowStart;
};

#endif
