// The factory that picks the view for a file, builds its toolbar and takes it back to where the
// file was last left.
#ifndef PAGREL_DOCUMENTS_PGDOCUMENTFACTORY_H
#define PAGREL_DOCUMENTS_PGDOCUMENTFACTORY_H

#include <string>

class PGDocument;

namespace PGDocumentFactory {

// A new view holding one reference, or null when no view can open the file. A PDF that needs a
// password is opened with `password` (UTF-8); none is kept.
PGDocument* create(std::string& path, const char* password = nullptr);
// Whether the last file create could not open needs a password it was not given.
bool needsPassword();
// What the error screen says about the last file create could not open.
const char* openFailure();

}  // namespace PGDocumentFactory

#endif
