// A note shown over the page a link to it is on: its text in a box, wrapped, in any alphabet the
// keyboard's glyphs draw; confirm goes to the note itself, back closes the box.
#ifndef PAGREL_DOCUMENTS_PGNOTEPOPUP_H
#define PAGREL_DOCUMENTS_PGNOTEPOPUP_H

#include <string>

#include "pglayer.h"

class PGKeyGlyphs;

class PGNotePopup : public PGLayer {
public:
    // Notes longer than this many characters are gone to instead of shown.
    static const int kMostCharacters = 400;

    // `text` is UTF-8. Null when it needs more lines than the box has, or the glyphs cannot be
    // loaded (the heap is spent): the link is then followed to the note.
    static PGNotePopup* create(const std::string& text);

    // PG_CMD_CLOSE_TOP_LAYER once the reader chose; `goesToNote` then tells how.
    int update(unsigned int buttons) override;
    void render() override;
    bool goesToNote() const { return goTo; }
    int lineCount() const { return lines; }

protected:
    ~PGNotePopup() override;

private:
    PGNotePopup(const std::string& text, PGKeyGlyphs* glyphs);
    // Breaks the text into lines that fit the box, at blanks where it can; false when the box
    // has too few lines for it.
    bool wrap();

    std::string text;
    PGKeyGlyphs* glyphs;
    static const int kMostLines = 10;
    int starts[kMostLines + 1];  // each line's first byte, then the end
    int lines;
    bool goTo;
};

#endif
