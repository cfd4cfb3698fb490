#include "pgpdfreflow.h"

#include <stdlib.h>
#include <string.h>

#include "fzscreen.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

const char kNoText[] = "No text on this page";

}  // namespace

PGPDFReflow::PGPDFReflow() {}

PGPDFReflow::~PGPDFReflow() {}

PGPDFReflow* PGPDFReflow::create() {
    PGPDFReflow* r = new PGPDFReflow();
    r->resetFonts();
    r->resizeView(FZScreen::kWidth, FZScreen::kHeight);
    // The preferences as applied now, so that only later changes lay the text out again.
    r->updateContent();
    return r;
}

void PGPDFReflow::setPageText(unsigned short* units, int count) {
    if (!units || count <= 0) {
        free(units);
        count = int(sizeof kNoText) - 1;
        units = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(count)));
        if (!units) count = 0;
        for (int i = 0; i < count; ++i) units[i] = (unsigned char)kNoText[i];
    }
    char encoding[] = "UTF-16LE";
    // The units are in the machine's order, which on the handheld is little-endian.
    layout.setText(reinterpret_cast<char*>(units), count * 2, encoding);
    free(units);
    layout.topParagraph = 0;
    layout.topLine = 0;
    dirty = true;
}

int PGPDFReflow::getPosition() {
    return layout.position();
}

void PGPDFReflow::setPosition(int position) {
    layout.setPosition(position);
    dirty = true;
}

void PGPDFReflow::toEnd() {
    layout.setPosition(layout.length);
    layout.prevPage();
    dirty = true;
}

int PGPDFReflow::zoomBy(int step) {
    int position = layout.position();
    if (step > 0)
        layout.zoomIn();
    else if (step < 0)
        layout.zoomOut();
    else
        return PG_CMD_NONE;
    LCharFormatImpl* format = dynamic_cast<LCharFormatImpl*>(layout.format);
    if (format) {
        PGUser::options.txtSize = format->size;
        // The text views would otherwise lay themselves out again for a size they already have.
        updateContent();
    }
    layout.setPosition(position);
    dirty = true;
    return PG_CMD_REDRAW;
}

void PGPDFReflow::getFileName(std::string& name) {
    name.clear();
}

void PGPDFReflow::getTitle(std::string& title) {
    title.clear();
}

void PGPDFReflow::getType(std::string& type) {
    type = "PDF reflow";
}

bool PGPDFReflow::isBookmarkable() {
    return false;
}
