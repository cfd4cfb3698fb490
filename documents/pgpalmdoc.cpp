#include "pgpalmdoc.h"

#include <new>

#include "palm.h"
#include "textlayout.h"

bool PGPalmDoc::isPalmDoc(std::string& path) {
    return palmdoc_is_palmdoc(path.c_str()) != 0;
}

PGPalmDoc* PGPalmDoc::create(std::string& path, std::string* failure) {
    PGPalmDoc* view = new PGPalmDoc();
    try {
        // The name the book gives itself; its file's name for one that gives none.
        std::string title = palmdoc_name(path.c_str());
        if (title.empty()) title = nameOfFile(path);
        if (!view->open(path, title, failure)) {
            view->release();
            return nullptr;
        }
    } catch (...) {
        view->release();
        throw;
    }
    return view;
}

char* PGPalmDoc::readFile(const std::string& path, FileBytes& read) {
    int isHtml = 0;
    unsigned announced = 0;
    char* text = palmdoc_decode(path.c_str(), &read.length, &isHtml, &announced);
    read.markup = isHtml == 1;
    read.whole = read.length;
    // A book announcing more than the 4 MiB read ends saying so.
    if (text && read.length == kTextByteCap && announced > (unsigned)kTextByteCap) read.whole = announced;
    return text;
}

void PGPalmDoc::getType(std::string& type) {
    type = "PalmDoc";
}
