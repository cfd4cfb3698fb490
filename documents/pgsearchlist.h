// The hits of a search as a modal list over its view, in the Contents list's look: a row a hit
// with a line of text around the words found, the words marked, and its page at the right. The
// rows grow while the search goes on.
#ifndef PAGREL_DOCUMENTS_PGSEARCHLIST_H
#define PAGREL_DOCUMENTS_PGSEARCHLIST_H

#include <vector>

#include "pglayer.h"

class PGKeyGlyphs;
class PGSearch;

class PGSearchList : public PGLayer {
public:
    // The search has at least one hit; both must outlive the list. Without `glyphs` (no memory
    // for them) the rows show their page alone. The selection starts on the hit shown.
    static PGSearchList* create(const PGSearch& search, PGKeyGlyphs* glyphs);

    // PG_CMD_CLOSE_TOP_LAYER once the list is done; `picked` then tells how.
    int update(unsigned int buttons) override;
    void render() override;
    // The hit confirmed, or -1 when the list was closed by the back button.
    int picked() const { return choice; }
    int rows() const { return int(items.size()); }

protected:
    PGSearchList(const PGSearch& search, PGKeyGlyphs* glyphs);
    ~PGSearchList() override;

private:
    // A row for every hit found so far.
    void follow();
    void drawRow(int row, int hit, bool selected);

    const PGSearch& search;
    PGKeyGlyphs* glyphs;
    std::vector<PGMenuItem> items;
    int choice;
    char title[96];
};

#endif
