/*
 * Decides what each key does to the keyboard's cursor, as plain value code with no drawing and no
 * text. A press changes the position, the case or what is open, and returns an effect for the
 * caller to apply. The cursor is in one of three states, the grid, the history or an accent strip,
 * and the strip and the history are not open together. While a strip is open, row, column and
 * layout stay put, which keeps its index valid for the key beneath.
 */
#include "pgkeyboardcursor.h"

#include "pgkeylayouts.h"

namespace {

PGKeyboardCursor::Effect effect(PGKeyboardCursor::Effect::Kind kind, unsigned code = 0, int entry = 0) {
    return {kind, code, entry};
}

// The remainder of a negative number is negative in C++, hence the second step: wrap(-1, 4) gives
// -1 + 4 = 3, and wrap(4, 4) gives 0. `count` must not be zero.
int wrap(int value, int count) {
    return ((value % count) + count) % count;
}

}  // namespace

PGKeyboardCursor PGKeyboardCursor::home(int layout) {
    const PGKeyLayout& l = pgKeyLayout(layout);
    PGKeyboardCursor c;
    c.layout = static_cast<signed char>(layout);
    c.row = static_cast<signed char>(l.homeRow);
    c.col = static_cast<signed char>(l.homeCol);
    c.history = -1;
    c.strip = -1;
    c.upper = false;
    return c;
}

unsigned PGKeyboardCursor::keyCode() const {
    unsigned code = pgKeyLayout(layout).key(row, col);
    return upper ? pgKeyUpper(code) : code;
}

int PGKeyboardCursor::variantCount() const {
    const unsigned short* v = pgKeyVariants(pgKeyLayout(layout).key(row, col));
    int n = 0;
    while (v && v[n]) ++n;
    // The list ends with a zero; a key without variants has a null list and counts 0.
    return n;
}

// `index` must be below variantCount(); it is not checked here.
unsigned PGKeyboardCursor::variant(int index) const {
    unsigned code = pgKeyVariants(pgKeyLayout(layout).key(row, col))[index];
    return upper ? pgKeyUpper(code) : code;
}

PGKeyboardCursor::Effect PGKeyboardCursor::press(PGKeyPress key, int historyEntries) {
    const PGKeyLayout& l = pgKeyLayout(layout);
    const bool inStrip = strip >= 0, inHistory = history >= 0;
    switch (key) {
    case kPressUp:
        if (inStrip) return effect(Effect::kNone);
        if (inHistory) {
            // The oldest entry is a stop: the history does not wrap.
            if (history + 1 >= historyEntries) return effect(Effect::kNone);
            ++history;
        } else if (row == 0) {
            if (historyEntries > 0) {
                history = 0;
            } else {
                row = static_cast<signed char>(l.rows - 1);
            }
        } else {
            --row;
        }
        return effect(Effect::kMoved);
    case kPressDown:
        if (inStrip) return effect(Effect::kNone);
        if (inHistory) {
            // From entry 0 this gives -1, the grid's own value. The column was kept, so the cursor
            // returns to the key it left.
            --history;
            if (history < 0) row = 0;
        } else {
            row = static_cast<signed char>(wrap(row + 1, l.rows));
        }
        return effect(Effect::kMoved);
    case kPressLeft:
    case kPressRight: {
        int step = key == kPressLeft ? -1 : 1;
        if (inStrip) {
            strip = static_cast<signed char>(wrap(strip + step, variantCount()));
        } else if (inHistory) {
            return effect(Effect::kNone);
        } else {
            col = static_cast<signed char>(wrap(col + step, l.cols));
        }
        return effect(Effect::kMoved);
    }
    case kPressPrevLayout:
    case kPressNextLayout: {
        if (inStrip) return effect(Effect::kNone);
        layout = static_cast<signed char>(wrap(layout + (key == kPressPrevLayout ? -1 : 1), kKeyLayoutCount));
        // Row 4 becomes row 3 on a grid of four rows, and switching back does not restore it. The
        // case carries over.
        const PGKeyLayout& next = pgKeyLayout(layout);
        // The same place on the new grid, as near as it has one.
        if (row >= next.rows) row = static_cast<signed char>(next.rows - 1);
        if (col >= next.cols) col = static_cast<signed char>(next.cols - 1);
        return effect(Effect::kMoved);
    }
    case kPressConfirm:
        if (inStrip) {
            // Read before the strip closes, since `strip` is the index.
            unsigned code = variant(strip);
            strip = -1;
            return effect(Effect::kType, code);
        }
        if (inHistory) {
            int entry = history;
            history = -1;
            row = 0;
            return effect(Effect::kUseHistory, 0, entry);
        }
        // Capitals stay on until shift is pressed again; typing a letter does not end them.
        if (l.key(row, col) == kShiftKey) {
            upper = !upper;
            return effect(Effect::kMoved);
        }
        return effect(Effect::kType, keyCode());
    case kPressBack:
        // The first back closes the strip and a second one cancels. In the history, back cancels
        // at once.
        if (inStrip) {
            strip = -1;
            return effect(Effect::kMoved);
        }
        return effect(Effect::kCancel);
    case kPressAccents:
        if (inStrip) {
            strip = -1;
            return effect(Effect::kMoved);
        }
        if (inHistory || variantCount() == 0) return effect(Effect::kNone);
        strip = 0;
        return effect(Effect::kMoved);
    case kPressSpace:
        return inStrip ? effect(Effect::kNone) : effect(Effect::kSpace, ' ');
    case kPressDelete:
        return inStrip ? effect(Effect::kNone) : effect(Effect::kDelete);
    // Accepts even with a strip open, and the highlighted variant is not typed.
    case kPressAccept:
        return effect(Effect::kAccept);
    case kPressCount:
        break;
    }
    return effect(Effect::kNone);
}
