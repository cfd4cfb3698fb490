// The layer that shows an open document: the base of every document view. It owns what all
// documents share: the per-frame update order, the key bindings, the toolbar with its four
// menus, the banner and start hint, the page label and status line, the last view, and the
// factory that picks the view for a file.
#ifndef PAGREL_DOCUMENTS_PGDOCUMENT_H
#define PAGREL_DOCUMENTS_PGDOCUMENT_H

#include <map>
#include <string>
#include <vector>

#include "pgbookmark.h"
#include "pglayer.h"

class PGDocument : public PGLayer {
public:
    struct ZoomLevel {
        int value;
        std::string label;
        ZoomLevel(int v, const std::string& l) : value(v), label(l) {}
    };

    struct ToolbarItem {
        int minWidth;
        std::string label;
        std::string circleLabel;
        std::string triangleLabel;
        int iconX, iconY, iconWidth, iconHeight;
        ToolbarItem(const std::string& l, const std::string& circle, const std::string& triangle, int x, int y,
                    int w, int h)
            : minWidth(100), label(l), circleLabel(circle), triangleLabel(triangle), iconX(x), iconY(y),
              iconWidth(w), iconHeight(h) {}
    };

    // The factory: a new view holding one reference, or null when no view can open the file.
    static PGDocument* create(std::string& path);

    int update(unsigned int buttons) override;
    void render() override;

    virtual void saveLastView();
    virtual int updateContent() = 0;
    virtual int resume() = 0;
    virtual void renderContent() = 0;
    virtual void getFileName(std::string& name) = 0;
    virtual void getTitle(std::string& title) = 0;
    virtual void getType(std::string& type) = 0;
    virtual bool isPaginated() = 0;
    virtual int getTotalPages() = 0;
    virtual int getCurrentPage() = 0;
    virtual int setCurrentPage(int page) = 0;
    virtual bool isZoomable() = 0;
    virtual void getZoomLevels(std::vector<ZoomLevel>& levels) = 0;
    virtual int getCurrentZoomLevel() = 0;
    virtual int setZoomLevel(int level) = 0;
    virtual bool hasZoomToFit() = 0;
    virtual int setZoomToFitWidth() = 0;
    virtual int setZoomToFitHeight() = 0;
    virtual int pan(int x, int y) = 0;
    virtual int screenUp() = 0;
    virtual int screenDown() = 0;
    virtual int screenLeft() = 0;
    virtual int screenRight() = 0;
    virtual bool isRotable() = 0;
    virtual int getRotation() = 0;
    virtual int setRotation(int rotation) = 0;
    virtual bool isBookmarkable() = 0;
    virtual void getBookmarkPosition(std::map<std::string, int>& position) = 0;
    virtual int setBookmarkPosition(std::map<std::string, int>& position) = 0;

    void setBanner(const char* text);
    void buildToolbarMenus();

protected:
    PGDocument();
    ~PGDocument() override;

    int processEventsForView();
    int processEventsForToolbar();

    int suspendSerial;
    bool toolbarVisible;
    int bannerFrames;
    std::string banner;
    int hintFrames;
    int toolbarMenu;
    int toolbarItem;
    std::vector<ToolbarItem> toolbarMenus[4];
    std::vector<PGBookmark> bookmarks;
    int frames;

private:
    // Brings the menu and then the item back into range, wrapping at both ends.
    void wrapToolbarSelection();
    // Carries out the selected toolbar item on the confirm button.
    int runToolbarItem();
    // A bookmark, or the last view, of where the document is now.
    void storeBookmark(bool lastView);
    void renderToolbar();

    // Kept between frames so that asking for the zoom levels and writing the page label reuse
    // their storage.
    std::vector<ZoomLevel> zoomLevels;
    std::string pageLabel;
};

#endif
