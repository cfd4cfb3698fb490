// Any file read as text: its first 4 MiB, through the markup reduction when it looks like
// HTML or XML, titled by the file's name.
#ifndef PAGREL_DOCUMENTS_PGPLAINTEXT_H
#define PAGREL_DOCUMENTS_PGPLAINTEXT_H

#include <string>

#include "pgfancytext.h"

class PGPlainText : public PGFancyText {
public:
    // A filled view holding one reference, or null when the file cannot be opened or its
    // encoding converted (`failure`, when given, then says which).
    static PGPlainText* create(std::string& path, std::string* failure = nullptr);

    // Files are read up to this many bytes; the rest is ignored.
    static const int kMaxBytes = kTextByteCap;

    // Whether text is markup: a name ending in "htm" or "html" in any case, or "<?xml" in the
    // first bytes (with room for a byte-order mark).
    static bool isMarkup(const std::string& path, const char* data, int count);

    void getType(std::string& type) override;

protected:
    PGPlainText() {}
    char* readFile(const std::string& path, FileBytes& read) override;
};

#endif
