// The document view for everything read as text: markup reduced to paragraphs, the text
// preferences applied to a layout, paging by lines and screens, and the layout's 8-bit page
// tinted with the text colours and rotated in software onto the screen. It reads no files:
// the plain-text and Palm DOC views hand it their bytes.
#ifndef PAGREL_DOCUMENTS_PGFANCYTEXT_H
#define PAGREL_DOCUMENTS_PGFANCYTEXT_H

#include "pgdocument.h"
#include "textlayout.h"

class PGFancyText : public PGDocument {
public:
    int updateContent() override;
    int resume() override;
    void renderContent() override;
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
    // "Go to position": a percentage of the text, going to the paragraph at that offset.
    bool goesToPercent() override;
    int getPercent() override;
    int setPercent(int percent) override;

    void resizeView(int width, int height);
    // Both take over `buffer`, which must come from malloc.
    void parseText(char* buffer, int length);
    void parseHTML(char* buffer, int length);
    void resetFonts();

    // Decoded markup reduced to text: a new heap buffer holding the byte-order mark U+FEFF,
    // `reducedLength` reduced units and a 0 unit (room for length + 4 units). Null when memory
    // runs out.
    static unsigned short* reduceMarkup(const unsigned short* input, int length, int& reducedLength);

protected:
    PGFancyText();
    ~PGFancyText() override;

    LTextLayout layout;
    int rotation;
    // The layout draws the page again at the next frame.
    bool dirty;
    // The page image (shared by the text views) holds this view's page as the layout drew it
    // last; a frame that finds it so leaves the image alone.
    bool pageInImage;
};

#endif
