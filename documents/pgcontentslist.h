// The table of contents of a document, as a modal list over its view: one row per entry,
// indented by its depth, with its page number at the right.
#ifndef PAGREL_DOCUMENTS_PGCONTENTSLIST_H
#define PAGREL_DOCUMENTS_PGCONTENTSLIST_H

#include <string>
#include <vector>

#include "pgdocument.h"

class PGContentsList : public PGLayer {
public:
    // `entries` is not empty. The selection starts on the last entry whose page is not after
    // `currentPage`. The list is titled "Contents" unless `title` says otherwise; a list of
    // choices rather than places (`choices`) shows no page numbers, only the entries' places.
    static PGContentsList* create(const std::vector<PGDocument::ContentsEntry>& entries, int currentPage,
                                  const char* title = nullptr, bool choices = false);

    // PG_CMD_CLOSE_TOP_LAYER once the list is done; `picked` then tells how.
    int update(unsigned int buttons) override;
    void render() override;
    // The entry confirmed, or -1 when the list was closed by the back button.
    int picked() const { return choice; }
    int rowsPerScreen() const;

    const std::vector<PGMenuItem>& getRows() const { return rows; }
    // Each row's page as the list shows it: "12", "1991 (1960)" with a label, the entry's place
    // ("34 %") when it has one, empty for none.
    const std::vector<std::string>& getPageNumbers() const { return pageNumbers; }

protected:
    PGContentsList();
    ~PGContentsList() override;

private:
    // The rows of the entries; memory running out throws std::bad_alloc.
    void fill(const std::vector<PGDocument::ContentsEntry>& entries, int currentPage, bool choices);

    std::vector<PGMenuItem> rows;
    std::vector<std::string> pageNumbers;  // empty for entries that go nowhere, and choices
    std::vector<bool> confirmable;
    int choice;
    std::string title;
    std::string noCaption;
};

#endif
