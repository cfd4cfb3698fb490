// Working out the presses that type a text on the keyboard: for each character, the fewest
// presses from where the cursor is to the press that types it, found by trying the keyboard's own
// rule (PGKeyboardCursor::press) breadth first, so that the plan cannot drift from what the
// keyboard does. Only asked by scripts, never while drawing.
#include <vector>

#include "fzscreen.h"
#include "pgkeyboard.h"
#include "pgkeyboardhistory.h"
#include "pgkeylayouts.h"
#include "pgutf8.h"

namespace {

// Every cursor the search can reach, as a number below kStates: layout, row, column, case, and
// the strip's selection (the history is never entered on the way).
const int kStates = 4 * 8 * 16 * 2 * 16;

int stateIndex(const PGKeyboardCursor& c) {
    return (((c.layout * 8 + c.row) * 16 + c.col) * 2 + (c.upper ? 1 : 0)) * 16 + (c.strip + 1);
}

// The presses a user makes on the way to a character, in the order ties are settled.
const PGKeyPress kSearchPresses[] = {kPressLeft,       kPressRight,      kPressUp,      kPressDown, kPressPrevLayout,
                                     kPressNextLayout, kPressAccents,    kPressConfirm, kPressSpace};

struct Node {
    PGKeyboardCursor cursor;
    int parent;
    PGKeyPress press;
};

// Appends the fewest presses that take `at` to typing `code` and moves `at` past them; false when
// no key types it.
bool pressesFor(unsigned code, PGKeyboardCursor& at, int historyEntries, std::vector<PGKeyPress>& out) {
    std::vector<Node> nodes;
    std::vector<char> seen(kStates, 0);
    nodes.push_back({at, -1, kPressCount});
    seen[stateIndex(at)] = 1;
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (PGKeyPress press : kSearchPresses) {
            PGKeyboardCursor next = nodes[i].cursor;
            PGKeyboardCursor::Effect e = next.press(press, historyEntries);
            bool types = e.kind == PGKeyboardCursor::Effect::kType || e.kind == PGKeyboardCursor::Effect::kSpace;
            if (types && e.code == code) {
                std::vector<PGKeyPress> backwards = {press};
                for (int n = static_cast<int>(i); nodes[n].parent >= 0; n = nodes[n].parent) {
                    backwards.push_back(nodes[n].press);
                }
                out.insert(out.end(), backwards.rbegin(), backwards.rend());
                at = next;
                return true;
            }
            if (types || e.kind == PGKeyboardCursor::Effect::kNone || next.history >= 0) continue;
            int index = stateIndex(next);
            if (seen[index]) continue;
            seen[index] = 1;
            nodes.push_back({next, static_cast<int>(i), press});
        }
    }
    return false;
}

}  // namespace

bool PGKeyboard::pressesToType(const char* utf8, std::vector<int>& buttons, unsigned& missing) const {
    const int entries = history ? history->count() : 0;
    PGKeyboardCursor at = cursor;
    std::vector<PGKeyPress> presses;
    // Out of the history first, back down to the grid.
    while (at.history >= 0) {
        at.press(kPressDown, entries);
        presses.push_back(kPressDown);
    }
    for (const char* p = utf8; *p;) {
        unsigned code = pgUtf8Next(p);
        if (!pressesFor(code, at, entries, presses)) {
            missing = code;
            return false;
        }
    }
    buttons.clear();
    for (PGKeyPress press : presses) {
        switch (press) {
        case kPressUp: buttons.push_back(FZScreen::kUp); break;
        case kPressDown: buttons.push_back(FZScreen::kDown); break;
        case kPressLeft: buttons.push_back(FZScreen::kLeft); break;
        case kPressRight: buttons.push_back(FZScreen::kRight); break;
        case kPressPrevLayout: buttons.push_back(FZScreen::kLTrigger); break;
        case kPressNextLayout: buttons.push_back(FZScreen::kRTrigger); break;
        case kPressAccents: buttons.push_back(FZScreen::kSelect); break;
        case kPressConfirm: buttons.push_back(confirmButton()); break;
        case kPressSpace: buttons.push_back(FZScreen::kTriangle); break;
        default: break;
        }
    }
    return true;
}
