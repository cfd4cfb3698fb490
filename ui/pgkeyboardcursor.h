// Where the on-screen keyboard's cursor is and what each of its keys does to it: the whole of
// its behaviour but the text, as a small value, so that the layer and the planner that works
// out a text's presses share one rule.
#ifndef PAGREL_UI_PGKEYBOARDCURSOR_H
#define PAGREL_UI_PGKEYBOARDCURSOR_H

// The keyboard's keys, as the buttons give them (confirm and back by the Invert XO option).
enum PGKeyPress {
    kPressUp,
    kPressDown,
    kPressLeft,
    kPressRight,
    kPressPrevLayout,  // left trigger
    kPressNextLayout,  // right trigger
    kPressConfirm,
    kPressBack,
    kPressSpace,    // Triangle
    kPressDelete,   // Square
    kPressAccents,  // Select
    kPressAccept,   // Start
    kPressCount,
};

struct PGKeyboardCursor {
    signed char layout;
    signed char row;
    signed char col;
    signed char history;  // -1 in the grid; else the history entry selected, 0 the newest
    signed char strip;    // -1 closed; else the variant selected in the strip of the key's accents
    bool upper;           // the letters are capitals

    // What a press asks of the text beside moving the cursor.
    struct Effect {
        enum Kind { kNone, kMoved, kType, kSpace, kDelete, kUseHistory, kAccept, kCancel } kind;
        unsigned code;  // kType: the character
        int entry;      // kUseHistory: the history entry
    };

    // On the layout's home key, small letters, nothing open.
    static PGKeyboardCursor home(int layout);

    // Up from the first row goes into the history when it has `historyEntries` (and wraps to
    // the last row when it has none); Down from the newest entry comes back to the first row.
    // Every other edge wraps around. While the strip is open only Left, Right, confirm, back,
    // Select and Start act.
    Effect press(PGKeyPress key, int historyEntries);

    // The key under the cursor as it types: its capital while `upper`, or kShiftKey.
    unsigned keyCode() const;
    // The strip of the key under the cursor: how many, and each with the case applied.
    int variantCount() const;
    unsigned variant(int index) const;

    bool operator==(const PGKeyboardCursor& o) const {
        return layout == o.layout && row == o.row && col == o.col && history == o.history && strip == o.strip &&
               upper == o.upper;
    }
};

#endif
