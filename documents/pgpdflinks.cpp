// The PDF view's links: the links of the page part on the screen (the links room, pdflinks),
// outlined over the page image; a link inside the document followed to its page and height, a
// short note of an e-book shown over the page, a web address told.
#include <algorithm>
#include <cmath>

#include "fzscreen.h"
#include "fztexture.h"
#include "pdfengine.h"
#include "pdflinks.h"
#include "pdfoutline.h"
#include "pdfpageimage.h"
#include "pgcommands.h"
#include "pgnotepopup.h"
#include "pgpdf.h"

namespace {

const unsigned kLinkOutline = 0xffc06010;   // blue (the ambient colour is ABGR)
const unsigned kLinkSelected = 0x50c06010;  // the selected one filled, translucent

}  // namespace

bool PGPDF::screenRectOf(float x0, float y0, float x1, float y1, int& left, int& top, int& right,
                         int& bottom) const {
    const float w = image->screenWidth(), h = image->screenHeight();
    // A page smaller than the screen is centred on it, as the page image puts it.
    const float toX = w < FZScreen::kWidth ? float((FZScreen::kWidth - saturatingInt(w)) / 2) : -float(panX);
    const float toY = h < FZScreen::kHeight ? float((FZScreen::kHeight - saturatingInt(h)) / 2) : -float(panY);
    fz_rect r = image->panSpace(fz_make_rect(x0, y0, x1, y1));
    left = saturatingInt(r.x0 + toX) - 1;
    top = saturatingInt(r.y0 + toY) - 1;
    right = saturatingInt(r.x1 + toX) + 1;
    bottom = saturatingInt(r.y1 + toY) + 1;
    return right > 0 && bottom > 0 && left < FZScreen::kWidth && top < FZScreen::kHeight;
}

bool PGPDF::hasLinks() {
    // Pictures and comic books have none.
    return !engine->opensAsTallAsTheScreen();
}

int PGPDF::gatherLinks() {
    forgetLinks();
    // Reflow shows the page's text, not the page the links are on.
    if (reflow || pageError || loadPending || !image->loaded()) return 0;
    pageLinks = new PDFLinkList();
    std::vector<PDFLink>& shown = pageLinks->links;
    try {
        readPageLinks(*engine, image->page(), shown);
    } catch (...) {
        forgetLinks();
        throw;
    }
    int x0, y0, x1, y1;
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [&](const PDFLink& l) {
                                   return !screenRectOf(l.box.x0, l.box.y0, l.box.x1, l.box.y1, x0, y0, x1, y1);
                               }),
                shown.end());
    return int(shown.size());
}

void PGPDF::renderLinks(int selected) {
    if (!pageLinks) return;
    texUI->bindForDisplay();
    for (size_t i = 0; i < pageLinks->links.size(); ++i) {
        const fz_rect& b = pageLinks->links[i].box;
        int x0, y0, x1, y1;
        if (!screenRectOf(b.x0, b.y0, b.x1, b.y1, x0, y0, x1, y1)) continue;
        const int w = x1 - x0, h = y1 - y0;
        const bool chosen = int(i) == selected;
        if (chosen) {
            FZScreen::ambientColor(kLinkSelected);
            drawRect(x0, y0, w, h, PG_CELL_PLAIN);
        }
        const int edge = chosen ? 2 : 1;
        FZScreen::ambientColor(kLinkOutline);
        drawRect(x0, y0, w, edge, PG_CELL_PLAIN);
        drawRect(x0, y1 - edge, w, edge, PG_CELL_PLAIN);
        drawRect(x0, y0, edge, h, PG_CELL_PLAIN);
        drawRect(x1 - edge, y0, edge, h, PG_CELL_PLAIN);
    }
}

void PGPDF::describeLink(int index, LinkAction& action) {
    action.kind = LinkAction::kNone;
    action.text.clear();
    if (!pageLinks || index < 0 || size_t(index) >= pageLinks->links.size()) return;
    const PDFLink& link = pageLinks->links[size_t(index)];
    if (link.external) {
        // As much of the address as the banner shows across the screen.
        char shown[72];
        toUiText(link.address.c_str(), shown, sizeof shown - 1);
        action.kind = LinkAction::kAddress;
        action.text = shown;
        return;
    }
    if (link.target.page < 1) return;
    action.kind = LinkAction::kJump;
    // An e-book's note, short enough, shows over the page instead.
    std::string note;
    if (engine->reflowable && link.noteMark && shortNoteAt(*engine, link.target, PGNotePopup::kMostCharacters, note)) {
        action.kind = LinkAction::kNote;
        action.text.swap(note);
    }
}

int PGPDF::goToLink(int index) {
    if (!pageLinks || index < 0 || size_t(index) >= pageLinks->links.size()) return PG_CMD_NONE;
    const PDFTarget target = pageLinks->links[size_t(index)].target;
    int r = goToTarget(target);
    return r ? r : int(PG_CMD_REDRAW);
}

void PGPDF::forgetLinks() {
    delete pageLinks;
    pageLinks = nullptr;
}
