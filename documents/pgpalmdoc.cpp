#include "pgpalmdoc.h"

#include <new>

#include "palm.h"

bool PGPalmDoc::isPalmDoc(std::string& path) {
    return palmdoc_is_palmdoc(path.c_str()) != 0;
}

PGPalmDoc* PGPalmDoc::create(std::string& path) {
    PGPalmDoc* view = new PGPalmDoc();
    try {
        // The name the book gives itself; its file's name for one that gives none.
        std::string title = palmdoc_name(path.c_str());
        if (title.empty()) title = nameOfFile(path);
        int length = 0, isHtml = 0;
        char* text = palmdoc_decode(path.c_str(), &length, &isHtml);
        if (!text) {
            view->release();
            return nullptr;
        }
        view->open(path, title, text, length, isHtml == 1);
    } catch (...) {
        view->release();
        throw;
    }
    return view;
}

void PGPalmDoc::getType(std::string& type) {
    type = "PalmDoc";
}
