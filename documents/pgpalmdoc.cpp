#include "pgpalmdoc.h"

#include <new>

#include "palm.h"

bool PGPalmDoc::isPalmDoc(std::string& path) {
    return palmdoc_is_palmdoc(path.c_str()) != 0;
}

PGPalmDoc* PGPalmDoc::create(std::string& path, std::string* failure) {
    PGPalmDoc* view = new (std::nothrow) PGPalmDoc();
    if (!view) return nullptr;
    if (!view->open(path, "FIX PALMDOC TITLES", failure)) {
        view->release();
        return nullptr;
    }
    return view;
}

char* PGPalmDoc::readFile(const std::string& path, int& length, bool& markup) {
    int isHtml = 0;
    char* text = palmdoc_decode(path.c_str(), &length, &isHtml);
    markup = isHtml == 1;
    return text;
}

void PGPalmDoc::getType(std::string& type) {
    type = "PalmDoc";
}
