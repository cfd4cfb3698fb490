// The document view for PDF files and the other documents MuPDF opens (EPUB, comic books, XPS,
// pictures): one page loaded at a time, the part of it on screen kept as a 480x272 page image
// that is rebuilt only when the page, zoom, rotation or pan changes. A reflowable document (an
// EPUB) is laid out by MuPDF to pages of one screen each. At most one view exists at a time.
#ifndef PAGREL_DOCUMENTS_PGPDF_H
#define PAGREL_DOCUMENTS_PGPDF_H

#include <map>
#include <string>
#include <vector>

#include "pgdocument.h"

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

private:
    // Lets the unit tests read the view's state.
    friend struct PGPDFProbe;

    PGPDF(const std::string& path, const char* magic);
    ~PGPDF() override;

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

    PDFContext* ctx;
    std::string fileName;
    const char* magic;  // null for a PDF
    int panX;
    int panY;
    bool loadPending;
    bool pageError;
    std::string title;
};

#endif
