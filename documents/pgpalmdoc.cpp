/*
 * Shows a Palm DOC file by decoding it whole, handing the text to the HTML or plain-text parser,
 * and then setting the fonts and laying it out at screen size.
 */
#include "pgpalmdoc.h"

#include <new>

#include "fzscreen.h"
#include "palm.h"

PGPalmDoc::PGPalmDoc() : opened(false) {}

PGPalmDoc::~PGPalmDoc() {
    if (opened) saveLastView();
}

bool PGPalmDoc::isPalmDoc(std::string& path) {
    return palmdoc_is_palmdoc(path.c_str()) != 0;
}

PGPalmDoc* PGPalmDoc::create(std::string& path) {
    PGPalmDoc* view = new (std::nothrow) PGPalmDoc();
    if (!view) return nullptr;
    view->fileName = path;
    int length = 0, isHtml = 0;
    char* text = palmdoc_decode(path.c_str(), &length, &isHtml);
    if (!text) {
        view->release();
        return nullptr;
    }
    // Set only once decoding has succeeded, since the destructor stores a last view whenever this
    // is set; the release on failure above therefore stores none.
    view->opened = true;
    if (isHtml == 1)
        view->parseHTML(text, length);
    else
        view->parseText(text, length);
    view->resetFonts();
    view->resizeView(FZScreen::kWidth, FZScreen::kHeight);
    return view;
}

void PGPalmDoc::getFileName(std::string& name) {
    name = fileName;
}

void PGPalmDoc::getTitle(std::string& title) {
    title = "FIX PALMDOC TITLES";
}

void PGPalmDoc::getType(std::string& type) {
    type = "PalmDoc";
}
