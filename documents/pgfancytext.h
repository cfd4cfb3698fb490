// The document view for everything read as text: markup reduced to paragraphs, the text shown on
// a text page (pgtextpage.h) and gone through by paragraphs, lines, screens and percentages, and
// the view data of its place. It reads no files: the plain-text and Palm DOC views hand it their
// bytes, and it keeps their file's name and title and stores the last view of a file it opened.
#ifndef PAGREL_DOCUMENTS_PGFANCYTEXT_H
#define PAGREL_DOCUMENTS_PGFANCYTEXT_H

#include <string>

#include "pgdocument.h"
#include "pgtextpage.h"

class PGFancyText : public PGDocument {
public:
    void getFileName(std::string& name) override;
    void getTitle(std::string& title) override;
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

    // Search (pgtextsearch.cpp): the decoded text itself, in stretches of kSearchUnits from the
    // top of the screen on.
    bool canSearch() override;
    void beginSearch(int& parts, int& firstPart) override;
    void searchPart(PGSearch& search) override;
    int showSearchHit(const PGSearchHit& hit) override;
    void hideSearchHit() override;
    static const int kSearchUnits = 65536;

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
    // A view that opened its file stores its last view; one that did not would overwrite the
    // document's real last view with the start of an empty text.
    ~PGFancyText() override;

    // The end of every file view's creation: `bytes` (`length` of them, from malloc, taken)
    // read as text or reduced as markup, then laid out for the upright screen with the text
    // preferences. The view is then open on the file at `path`, under `title`.
    void open(const std::string& path, const std::string& title, char* bytes, int length, bool markup);

    PGTextPage page;

private:
    std::string fileName;
    std::string title;
    bool opened;
    // Where the search began: the offset of the screen's top line then.
    int searchOrigin = 0;
};

#endif
