#include "pgpalmdoc.h"

#include <new>

#include "palm.h"

bool PGPalmDoc::isPalmDoc(std::string& path) {
    return palmdoc_is_palmdoc(path.c_str()) != 0;
}

PGPalmDoc* PGPalmDoc::create(std::string& path) {
    PGPalmDoc* view = new (std::nothrow) PGPalmDoc();
    if (!view) return nullptr;
    int length = 0, isHtml = 0;
    char* text = palmdoc_decode(path.c_str(), &length, &isHtml);
    if (!text) {
        view->release();
        return nullptr;
    }
    view->open(path, "FIX PALMDOC TITLES", text, length, isHtml == 1);
    return view;
}

void PGPalmDoc::getType(std::string& type) {
    type = "PalmDoc";
}
