// The PDF view's zoom: the table of levels (fast mode stops at 2x), steps from a level or from a
// fit to the table's next level, the fits to width, height and text width kept from page to
// page, and the pan rescaled around the screen's centre.
#include <limits.h>
#include <math.h>
#include <stdio.h>

#include "fzscreen.h"
#include "pdfengine.h"
#include "pdfpageimage.h"
#include "pgcommands.h"
#include "pgpdf.h"
#include "pgtextpage.h"
#include "pguser.h"

namespace {

const int kImageWidth = FZScreen::kWidth;
const int kImageHeight = FZScreen::kHeight;

const float zoomLevels[] = {0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f,
                            1.9f,  2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.5f, 4.0f, 5.0f, 7.5f, 10.0f, 16.0f};
const int kZoomLevelCount = 25;
const int kFastZoomLevelCount = 15;

}  // namespace

float PGPDF::levelZoom(int level) {
    return ::zoomLevels[level];
}

int PGPDF::levelCount() const {
    return PGUser::options.pdfFastScroll ? kFastZoomLevelCount : kZoomLevelCount;
}

float PGPDF::topZoom() const {
    return ::zoomLevels[levelCount() - 1];
}

int PGPDF::levelFor(float zoom) const {
    int level = 0;
    while (level < levelCount() && ::zoomLevels[level] < zoom) ++level;
    return level;
}

int PGPDF::levelBelow(float zoom) const {
    int level = levelCount() - 1;
    while (level >= 0 && !(::zoomLevels[level] < zoom)) --level;
    return level;
}

void PGPDF::panToContent() {
    float x, y;
    image->contentPan(x, y);
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
}

// Rescales and clips the pan for a new zoom, announces it and rebuilds (or, in fast mode, has the
// page rendered again at the next frame).
int PGPDF::setZoom(float zoom) {
    // The page's point at the centre of the screen stays there: a page narrower or lower than
    // the screen is centred on it, a larger one is panned.
    float w = image->screenWidth();
    float h = image->screenHeight();
    float centreX = w < kImageWidth ? w / 2 : float(panX) + kImageWidth / 2;
    float centreY = h < kImageHeight ? h / 2 : float(panY) + kImageHeight / 2;
    float ratio = zoom / image->zoom;
    image->zoom = zoom;
    image->recalcScreenBox();
    float x = floorf(centreX * ratio - kImageWidth / 2 + 0.5f);
    float y = floorf(centreY * ratio - kImageHeight / 2 + 0.5f);
    clipCoords(x, y);
    panX = saturatingInt(x);
    panY = saturatingInt(y);
    char text[64];
    snprintf(text, sizeof text, "Zoom %2.3gx", double(zoom));
    setBanner(text);
    rebuild();
    return PG_CMD_REDRAW;
}

bool PGPDF::zoomIsTheLevels() const {
    return zoomLevel >= 0 && zoomLevel < kZoomLevelCount && image->zoom == ::zoomLevels[zoomLevel];
}

int PGPDF::setZoomLevel(int level) {
    // In reflow the text view's three levels: 1 is where it is, 0 and 2 step the text size.
    if (reflow) return stepReflowSize(level - 1);
    if (engine->reflowable) return stepTextSize(level);
    // Every frame without a zoom key asks for the level shown.
    if (level == zoomLevel) return PG_CMD_NONE;
    if (!zoomIsTheLevels()) {
        // From a fit, a step goes on to the table's next level beyond the zoom in the direction
        // asked; past the table's end in that direction there is none.
        if (level > zoomLevel) {
            level = levelFor(image->zoom);
            if (level < levelCount() && ::zoomLevels[level] == image->zoom) ++level;
        } else {
            level = levelBelow(image->zoom);
        }
        if (level < 0 || level >= levelCount()) return PG_CMD_NONE;
    }
    return showLevel(level);
}

int PGPDF::showLevel(int level) {
    if (level < 0) level = 0;
    if (level > levelCount() - 1) level = levelCount() - 1;
    // A step past either end of the table is asked for on every press of a zoom key there; it
    // must neither move the pan (which is scaled by the zoom) nor render again.
    if (level == zoomLevel && zoomIsTheLevels()) return PG_CMD_NONE;
    fit = kNoFit;
    zoomLevel = level;
    return setZoom(::zoomLevels[level]);
}

float PGPDF::fitZoom() {
    switch (fit) {
        case kFitTextWidth:
            return image->textWidthZoom(topZoom());
        case kFitWidth:
            // A spread's halves are two pixels wider than the screen, so that the screen on the
            // second half, whose pan stops a pixel short of the page's edge, shows nothing of
            // the first.
            return fitsSpreadInHalves() ? image->sideZoom(true) * float(2 * kImageWidth + 2) / float(kImageWidth)
                                        : image->sideZoom(true);
        case kFitHeight:
            return image->sideZoom(false);
        case kNoFit:
            break;
    }
    return image->zoom;
}

int PGPDF::setFit(Fit to) {
    // The box of a page that failed to load is stale or empty: there is nothing to fit.
    if (!image->loaded() || reflow || engine->reflowable) return PG_CMD_NONE;
    fit = to;
    if (to != kFitTextWidth) {
        int r = setZoom(fitZoom());
        zoomLevel = levelFor(image->zoom);
        // A spread fitted in halves shows the half it is read from, not the gutter between them.
        if (fitsSpreadInHalves()) {
            float x = PGUser::options.comicsRightToLeft ? float(INT_MAX) : 0.0f, y = float(panY);
            clipCoords(x, y);
            panX = saturatingInt(x);
            rebuild();
        }
        return r;
    }
    image->zoom = fitZoom();
    zoomLevel = levelFor(image->zoom);
    char text[64];
    snprintf(text, sizeof text, "Zoom %2.3gx", double(image->zoom));
    setBanner(text);
    if (PGUser::options.pdfFastScroll) {
        // The load renders the page at the new zoom and then pans to the content.
        loadPending = true;
        return PG_CMD_REDRAW;
    }
    panToContent();
    panBuffer();
    return PG_CMD_REDRAW;
}

int PGPDF::setZoomToFitWidth() {
    return setFit(kFitWidth);
}

int PGPDF::setZoomToFitHeight() {
    return setFit(kFitHeight);
}

int PGPDF::setZoomToFitTextWidth() {
    return setFit(kFitTextWidth);
}

void PGPDF::getZoomLevels(std::vector<ZoomLevel>& levels) {
    // Reflow and a reflowable document have the text view's three levels: smaller, as it is,
    // larger.
    if (reflow || engine->reflowable) {
        levels.push_back(ZoomLevel(0, "Zoom Out"));
        levels.push_back(ZoomLevel(0, "Zoom Current"));
        levels.push_back(ZoomLevel(0, "Zoom In"));
        return;
    }
    int count = PGUser::options.pdfFastScroll ? kFastZoomLevelCount : kZoomLevelCount;
    for (int i = 0; i < count; ++i) {
        char label[16];
        snprintf(label, sizeof label, "%gx", double(::zoomLevels[i]));
        levels.push_back(ZoomLevel(int(::zoomLevels[i] * 100 + 0.5f), label));
    }
}

int PGPDF::getCurrentZoomLevel() {
    if (reflow || engine->reflowable) return 1;
    return zoomLevel;
}

bool PGPDF::hasZoomToFit() {
    return !engine->reflowable;
}
