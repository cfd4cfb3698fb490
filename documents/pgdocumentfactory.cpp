#include "pgdocument.h"

#include "pgbookmark.h"
#include "pgpalmdoc.h"
#include "pgpdf.h"
#include "pgplaintext.h"

namespace {

const char* failure = "Error: invalid or corrupted file";

}  // namespace

const char* PGDocument::openFailure() {
    return failure;
}

// Anything that is neither a PDF nor a Palm DOC e-book is read as text.
PGDocument* PGDocument::create(std::string& path) {
    PGDocument* doc = nullptr;
    failure = "Error: invalid or corrupted file";
    if (PGPDF::isPDF(path)) {
        doc = PGPDF::create(path);
        if (!doc && PGPDF::passwordRefused()) failure = "Error: the PDF needs a password";
    } else if (PGPalmDoc::isPalmDoc(path)) {
        doc = PGPalmDoc::create(path);
    } else {
        doc = PGPlainText::create(path);
    }
    if (!doc) return nullptr;

    doc->buildToolbarMenus();
    if (doc->isBookmarkable()) {
        std::string name;
        doc->getFileName(name);
        PGBookmark last;
        // A view that cannot go back to where it was left simply stays where it opened.
        if (PGBookmarksManager::getLastView(name, last)) doc->setBookmarkPosition(last.viewData);
    }
    return doc;
}
