// The documents read before, as the main menu offers them again: the one left last on the
// "Continue" row, the last ten on the "Recent documents" page. From the last views of the
// bookmarks store.
#ifndef PAGREL_APP_PGRECENTDOCUMENTS_H
#define PAGREL_APP_PGRECENTDOCUMENTS_H

#include <stddef.h>

#include <string>
#include <vector>

struct PGRecentRow {
    std::string path;
    // As the interface font shows it (Latin-1); the file's name for a document without a title.
    std::string title;
    int percent;   // how far it was read, 0..100; -1 when its last view does not say
    bool present;  // its file is still there, so it can be opened
};

const size_t kRecentDocuments = 10;

// The newest first, at most kRecentDocuments; `rows` is emptied first.
void readRecentDocuments(std::vector<PGRecentRow>& rows);

// The first of `rows` whose file is still there, or null.
const PGRecentRow* documentToContinue(const std::vector<PGRecentRow>& rows);

#endif
