// The on-screen keyboard: a modal layer for typing a short text (a search, a password, a name)
// with the buttons alone.
//
// A grid of keys per alphabet (Latin, digits and signs, Cyrillic, Greek; the triggers step
// through them) that wraps around at its edges; the d-pad moves, confirm types the key, Square
// deletes the last character, Triangle types a space, Select opens the accented letters of the
// key (Left and Right pick one, confirm types it), the shift key switches to capitals, Start
// accepts and back cancels. The text, at most 64 characters of UTF-8, shows above the grid with
// a cursor, and above it the last texts accepted, when the keyboard is given a history: Up from
// the first row reaches them, and confirm takes one back into the text.
//
// The opener pushes it and is answered by the main loop with its own commands: `acceptCommand`
// on Start (the text is then in getText() until the layer is popped), `cancelCommand` on back.
#ifndef PAGREL_UI_PGKEYBOARD_H
#define PAGREL_UI_PGKEYBOARD_H

#include <string>
#include <vector>

#include "pgkeyboardcursor.h"
#include "pgkeyboardtext.h"
#include "pglayer.h"

class PGKeyboardHistory;
class PGKeyGlyphs;

class PGKeyboard : public PGLayer {
public:
    struct Setup {
        std::string title;
        int acceptCommand;
        int cancelCommand;
        // Offered above the grid, and the accepted text is added to it; null for none (a
        // password has none). Not owned: it must outlive the keyboard.
        PGKeyboardHistory* history;
        // Each character shows as a bullet.
        bool masked;
        // The text the keyboard opens with (UTF-8, cut to 64 characters).
        std::string text;
    };

    // Opens on the layout last used in the run, on its home key. Null when its glyphs cannot be
    // loaded (the heap is spent). Resets the repeat counters, so a button still held does not act.
    static PGKeyboard* create(const Setup& setup);

    // The keyboard created last that is still alive, or null: the one a script types on.
    static PGKeyboard* shown();

    int update(unsigned int buttons) override;
    void render() override;

    // The text typed, UTF-8.
    const char* getText() const { return text; }
    const PGKeyboardCursor& getCursor() const { return cursor; }

    // The buttons (indices of the repeat counters, one fresh press each) a user would press to
    // type `utf8` from where the cursor is now, fewest first: false, with the character in
    // `missing`, when one of its characters has no key.
    bool pressesToType(const char* utf8, std::vector<int>& buttons, unsigned& missing) const;

protected:
    ~PGKeyboard() override;

private:
    explicit PGKeyboard(const Setup& setup);

    void apply(const PGKeyboardCursor::Effect& e);
    void append(unsigned code);
    void drawField();
    void drawHistory();
    void drawGrid();
    void drawStrip();
    void drawTabs();
    void drawHints();

    std::string title;
    int acceptCommand;
    int cancelCommand;
    PGKeyboardHistory* history;
    bool masked;
    PGKeyGlyphs* glyphs;
    PGKeyboardCursor cursor;
    char text[kKeyboardMaxBytes + 1];
    int textBytes;
    int textChars;
    int historyTop;  // the oldest-but-shown entry's scroll position
};

// The presses that type `utf8` on the keyboard shown now, as controller button masks: the
// scripting seam of the desktop stand-in (its input script's `type` step), which looks this
// function up by its name, so that the program includes nothing of the stand-in and the stand-in
// nothing of the program. Returns the number of presses, written to `masks` when that many fit in
// `capacity`; -1 when no keyboard is open; -2 when a character has no key, that character then in
// `*missing`.
extern "C" int pagrelKeyboardPresses(const char* utf8, unsigned* masks, int capacity, unsigned* missing);

#endif
