#include "pgdocumentfactory.h"

#include <new>

#include "pgdocument.h"

#include "pgbookmark.h"
#include "pgformat.h"
#include "pgpalmdoc.h"
#include "pgpdf.h"
#include "pgplaintext.h"

namespace {

const char* failure = "Error: invalid or corrupted file";
// A failure a view words itself.
std::string viewFailure;
bool lastNeededPassword = false;

}  // namespace

const char* PGDocumentFactory::openFailure() {
    return failure;
}

bool PGDocumentFactory::needsPassword() {
    return lastNeededPassword;
}

// PDF and Palm DOC first; then what MuPDF opens besides PDF (EPUB, comic books, XPS, pictures),
// told by the bytes; anything else is read as text. The open is where a document's memory rule
// ends for the open and the way back to the last view: a std::bad_alloc gives the view up.
PGDocument* PGDocumentFactory::create(std::string& path, const char* password) {
    PGDocument* doc = nullptr;
    failure = "Error: invalid or corrupted file";
    viewFailure.clear();
    lastNeededPassword = false;
    try {
        if (PGPDF::isPDF(path)) {
            bool passwordRefused = false;
            doc = PGPDF::create(path, nullptr, &passwordRefused, password);
            lastNeededPassword = !doc && passwordRefused;
            if (lastNeededPassword) failure = "Error: the PDF needs a password";
        } else if (PGPalmDoc::isPalmDoc(path)) {
            doc = PGPalmDoc::create(path, &viewFailure);
        } else if (PGFormatGuess guess = guessFormat(path); guess.format != PGFormat::None) {
            doc = PGPDF::create(path, guess.mupdfMagic);
        } else {
            doc = PGPlainText::create(path, &viewFailure);
        }
        if (!doc && !viewFailure.empty()) failure = viewFailure.c_str();
        if (!doc) return nullptr;

        doc->buildToolbarMenus();
        if (doc->isBookmarkable()) {
            std::string name;
            doc->getFileName(name);
            PGBookmark last;
            // A view that cannot go back to where it was left simply stays where it opened.
            if (PGBookmarksManager::getLastView(name, last)) doc->setBookmarkPosition(last.viewData);
        }
    } catch (const std::bad_alloc&) {
        if (doc) {
            doc->giveUp();
            doc->release();
        }
        failure = PGDocument::kNotEnoughMemory;
        return nullptr;
    }
    return doc;
}
