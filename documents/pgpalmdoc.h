// Palm DOC e-books: PalmDB containers of plain or PalmDOC-compressed text records, titled by
// the name in their header (their file's name when it holds none).
#ifndef PAGREL_DOCUMENTS_PGPALMDOC_H
#define PAGREL_DOCUMENTS_PGPALMDOC_H

#include <string>

#include "pgfancytext.h"

class PGPalmDoc : public PGFancyText {
public:
    static bool isPalmDoc(std::string& path);
    // A filled view holding one reference, or null when the file does not decode or its
    // encoding cannot be converted (`failure`, when given, then says which).
    static PGPalmDoc* create(std::string& path, std::string* failure = nullptr);

    void getType(std::string& type) override;

protected:
    PGPalmDoc() {}
    char* readFile(const std::string& path, FileBytes& read) override;
};

#endif
