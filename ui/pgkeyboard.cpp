/*
 * Runs and draws the on-screen keyboard. Each update turns button presses into keys, hands them to
 * the cursor value and carries out the effect that comes back: a change to the UTF-8 text, or a
 * command returned to the caller. Rendering reads the same cursor and text, binding the texture
 * each group of shapes or glyphs needs before drawing it, and leaves the accent strip for last
 * because it lies over the grid. The byte count, the character count and the terminating zero have
 * to change together. Two file-wide variables outlive a keyboard: the one shown now, which the
 * scripting function works on, and the layout the next one opens with.
 */
#include "pgkeyboard.h"

#include <stdio.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgkeyboardhistory.h"
#include "pgkeyglyphs.h"
#include "pgkeylayouts.h"
#include "pgutf8.h"

namespace {

// Where things go on the dialog, between its title bar (to y 51) and its bottom bar (from 242).
const int kFieldTop = 54;
const int kFieldHeight = 22;
const int kFieldLeft = 25;
const int kFieldRight = 449;
const int kTextLeft = 33;
// The vertical sums are tight: three history rows of 17 end at 130, just above the grid at 133,
// and five key rows of 21 would end at 238, just above the bottom bar.
const int kHistoryTop = 79;
const int kHistoryRowHeight = 17;
const int kHistoryRows = 3;
const int kGridTop = 133;
const int kRowHeight = 21;
const int kGridWidth = 424;
const int kMaxKeyWidth = 60;
const int kStripCellWidth = 30;
const int kTabLeft = 252;
const int kTabWidth = 40;
const int kBulletCode = 0x2022;
// U+2022 takes three bytes in UTF-8; drawField sizes its masked copy of the text by this.
const int kBulletBytes = 3;

const unsigned kKeyColor = 0xff444444;
const unsigned kSelectedColor = 0xffffffff;
const unsigned kShiftOnColor = 0xff30a0e0;
const unsigned kLabelColor = 0xffffffff;
const unsigned kSelectedLabelColor = 0xff000000;
const unsigned kDimColor = 0xffaaaaaa;

PGKeyboard* shownKeyboard = nullptr;
int lastLayout = kKeyLayoutLatin;

// Whole pixels, so a remainder may stay unused: 12 columns give 424 / 12 = 35 and a grid 420 wide,
// which gridLeft centres. Six columns would give 70 and are held to 60.
int keyWidth(const PGKeyLayout& l) {
    int w = kGridWidth / l.cols;
    return w < kMaxKeyWidth ? w : kMaxKeyWidth;
}

int gridLeft(const PGKeyLayout& l) {
    return (FZScreen::kWidth - keyWidth(l) * l.cols) / 2;
}

// A filled rounded box of exactly w x h pixels (drawPill adds its corner radius to both).
void box(PGLayer* layer, int x, int y, int w, int h) {
    layer->drawPill(x, y, w - 6, h - 6, PG_CELL_PLAIN);
}

// The bytes of the text, from its start, that fit in `room` pixels.
int bytesThatFit(const PGKeyGlyphs* glyphs, const char* utf8, int room) {
    int w = 0;
    const char* p = utf8;
    for (;;) {
        const char* at = p;
        unsigned code = pgUtf8Next(p);
        // `at` is where the character just read began, so one that overflows is left out whole.
        // With 20 pixels of room and three ASCII letters 8 wide, the sum runs 8, 16, 24 and the
        // result is 2. Reaching the terminating zero gives the full length.
        if (!code) return static_cast<int>(at - utf8);
        w += glyphs->width(code);
        if (w > room) return static_cast<int>(at - utf8);
    }
}

}  // namespace

// Members are initialised in the order the class declares them: the initialiser of textBytes fills
// `text`, and the one of textChars then counts it, so those declarations must keep their order.
// The glyphs stay null until create() hands them over.
PGKeyboard::PGKeyboard(const Setup& setup)
    : title(setup.title),
      acceptCommand(setup.acceptCommand),
      cancelCommand(setup.cancelCommand),
      history(setup.history),
      masked(setup.masked),
      glyphs(nullptr),
      cursor(PGKeyboardCursor::home(lastLayout)),
      textBytes(pgKeyboardCopyText(setup.text.c_str(), text)),
      textChars(pgUtf8Count(text)),
      historyTop(0) {}

// The wipe goes through a volatile pointer because a compiler may drop plain stores to memory that
// is about to be freed.
PGKeyboard::~PGKeyboard() {
    // A password typed leaves nothing of itself in the heap the block goes back to.
    if (masked)
        for (volatile char* p = text; p < text + sizeof text; ++p) *p = 0;
    lastLayout = cursor.layout;
    if (glyphs) glyphs->release();
    // Compared first, so that an older keyboard going away does not unregister a newer one.
    if (shownKeyboard == this) shownKeyboard = nullptr;
}

// The glyphs come first: when they fail, nothing has been constructed or registered yet and there
// is nothing to undo. On success the keyboard takes them over and releases them in its destructor.
PGKeyboard* PGKeyboard::create(const Setup& setup) {
    PGKeyGlyphs* glyphs = PGKeyGlyphs::create();
    if (!glyphs) return nullptr;
    PGKeyboard* keyboard = new PGKeyboard(setup);
    keyboard->glyphs = glyphs;
    shownKeyboard = keyboard;
    FZScreen::resetReps();
    return keyboard;
}

PGKeyboard* PGKeyboard::shown() {
    return shownKeyboard;
}

// The limit counts characters, not bytes, and a character past it is dropped silently. Typing é
// adds 2 to textBytes and 1 to textChars. The zero is written anew each time because the encoded
// bytes overwrite the old one.
void PGKeyboard::append(unsigned code) {
    if (textChars >= kKeyboardMaxChars) return;
    textBytes += pgUtf8Encode(code, text + textBytes);
    text[textBytes] = 0;
    ++textChars;
}

// Handles the effects that change the text. update() deals with accept and cancel before calling
// this, and a mere move needs nothing here.
void PGKeyboard::apply(const PGKeyboardCursor::Effect& e) {
    switch (e.kind) {
    case PGKeyboardCursor::Effect::kType:
    case PGKeyboardCursor::Effect::kSpace:
        append(e.code);
        break;
    case PGKeyboardCursor::Effect::kDelete:
        // Steps back to where the last character starts, so a multi-byte one goes whole: "aé" is 3
        // bytes and becomes 1. On an empty text nothing happens and the counts stay at zero.
        if (textBytes > 0) {
            textBytes = pgUtf8LastStart(text, textBytes);
            text[textBytes] = 0;
            --textChars;
        }
        break;
    // `history` cannot be null here: the cursor enters the history only when told of at least one
    // entry, and update() passes 0 without a history. The entry replaces the text rather than
    // adding to it, so both counts are taken afresh.
    case PGKeyboardCursor::Effect::kUseHistory:
        textBytes = pgKeyboardCopyText(history->at(e.entry), text);
        textChars = pgUtf8Count(text);
        break;
    default:
        break;
    }
}

// Works from the repeat counters and not from the argument. Several presses may arrive in one
// update; they are applied in table order, each to the cursor the previous one left.
int PGKeyboard::update(unsigned int) {
    struct Binding {
        int button;
        PGKeyPress key;
        bool repeats;  // with the lists' auto-repeat while held
    };
    // The order matters when buttons coincide. Start comes last, so a character typed or deleted
    // in the same update is already in the text that gets accepted; back comes before it, so a
    // cancel wins over an accept.
    const Binding bindings[] = {
        {FZScreen::kUp, kPressUp, true},
        {FZScreen::kDown, kPressDown, true},
        {FZScreen::kLeft, kPressLeft, true},
        {FZScreen::kRight, kPressRight, true},
        {FZScreen::kLTrigger, kPressPrevLayout, false},
        {FZScreen::kRTrigger, kPressNextLayout, false},
        {FZScreen::kSelect, kPressAccents, false},
        {confirmButton(), kPressConfirm, false},
        {FZScreen::kTriangle, kPressSpace, false},
        {FZScreen::kSquare, kPressDelete, true},
        {backButton(), kPressBack, false},
        {FZScreen::kStart, kPressAccept, false},
    };
    int* reps = FZScreen::ctrlReps();
    const int entries = history ? history->count() : 0;
    for (const Binding& b : bindings) {
        int r = reps[b.button];
        if (!(b.repeats ? FZScreen::isPressOrRepeat(r) : FZScreen::isFreshPress(r))) continue;
        PGKeyboardCursor::Effect e = cursor.press(b.key, entries);
        if (e.kind == PGKeyboardCursor::Effect::kAccept) {
            // The text goes into the history before the command is returned, and it also stays in
            // `text` for getText().
            if (history) history->add(text);
            return acceptCommand;
        }
        if (e.kind == PGKeyboardCursor::Effect::kCancel) return cancelCommand;
        apply(e);
    }
    return PG_CMD_NONE;
}

// The hint for confirm follows what PGKeyboardCursor::press would do with it: take a history
// entry, switch the case, or type. The strip is checked before the shift key because confirm types
// a variant while it is open.
void PGKeyboard::render() {
    static const std::string space = "Space", type = "Type", shift = "Shift", use = "Use";
    const std::string* confirm = &type;
    if (cursor.history >= 0) {
        confirm = &use;
    } else if (cursor.strip < 0 && cursor.keyCode() == kShiftKey) {
        confirm = &shift;
    }
    drawDialogFrame(title, space, *confirm, 0);
    drawTabs();
    drawHints();
    drawField();
    drawHistory();
    drawGrid();
    drawStrip();
}

// The active tab is a dark box under a white name; the other names are drawn in the box's colour
// with no box. Layout 2, for instance, has its box at 252 + 2 * 40 = 332.
void PGKeyboard::drawTabs() {
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xff333333);
    box(this, kTabLeft + cursor.layout * kTabWidth, 28, kTabWidth - 2, 20);
    glyphs->bind();
    for (int i = 0; i < kKeyLayoutCount; ++i) {
        const char* name = pgKeyLayout(i).name;
        FZScreen::ambientColor(i == cursor.layout ? 0xffffffff : 0xff333333);
        int x = kTabLeft + i * kTabWidth + (kTabWidth - 2 - glyphs->width(name)) / 2;
        glyphs->draw(name, x, 29);
    }
    FZScreen::ambientColor(0xff555555);
    glyphs->draw("L", kTabLeft - 12, 29);
    glyphs->draw("R", kTabLeft + kKeyLayoutCount * kTabWidth + 2, 29);
}

void PGKeyboard::drawHints() {
    // Between the frame's Triangle and confirm hints: Square's, Select's on a key that has
    // accents, and Start's, in the interface font but for the Square sign, which it lacks.
    static const char del[] = "Delete", accents[] = "Select Accents", start[] = "Start OK";
    const int left = 112, right = 372;
    const bool showAccents = cursor.strip < 0 && cursor.history < 0 && cursor.variantCount() > 0;
    const int square = glyphs->width(0x25a1u) + 3;
    int w = square + textW(del, fontBig) + textW(start, fontBig);
    if (showAccents) w += textW(accents, fontBig);
    int gaps = showAccents ? 2 : 1;
    // The free width is shared between the space before the first hint and those between hints, so
    // the last one ends at `right`. With accents and 200 pixels of hints, the gap is (260 - 200) /
    // 3 = 20: drawing starts at 132 and ends at 132 + 200 + 2 * 20 = 372.
    int gap = (right - left - w) / (gaps + 1);
    int x = left + gap;
    glyphs->bind();
    FZScreen::ambientColor(0xffcccccc);
    glyphs->draw(0x25a1u, x, 248);
    fontBig->bindForDisplay();
    x = drawText(del, fontBig, x + square, 248) + gap;
    if (showAccents) x = drawText(accents, fontBig, x, 248) + gap;
    drawText(start, fontBig, x, 248);
}

void PGKeyboard::drawField() {
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xff111111);
    box(this, kFieldLeft, kFieldTop, kFieldRight - kFieldLeft, kFieldHeight);

    // Large enough for a full text of bullets, as textChars does not go above kKeyboardMaxChars.
    char shownText[kKeyboardMaxChars * kBulletBytes + 1];
    const char* t = text;
    if (masked) {
        int n = 0;
        for (int i = 0; i < textChars; ++i) n += pgUtf8Encode(kBulletCode, shownText + n);
        shownText[n] = 0;
        t = shownText;
    }
    char counter[16];
    snprintf(counter, sizeof(counter), "%d/%d", textChars, kKeyboardMaxChars);
    // The counter is set from the right edge, so its width decides how much room the text has.
    const int counterX = kFieldRight - 6 - textW(counter, fontSmall);
    const int room = counterX - 8 - kTextLeft;
    const int textY = kFieldTop + (kFieldHeight - glyphs->lineHeight()) / 2;

    // A text too long for the field shows its end, after an ellipsis.
    int x = kTextLeft;
    glyphs->bind();
    FZScreen::ambientColor(0xffffffff);
    if (glyphs->width(t) > room) {
        static const char ellipsis[] = "\xe2\x80\xa6";
        x = glyphs->draw(ellipsis, x, textY);
        // The ellipsis takes its share of the room first, then whole characters are dropped from
        // the front until the rest fits. With 300 pixels of room, an ellipsis of 10 and 40
        // characters of 8, 290 remain: 36 characters take 288, so the first 4 go.
        int remaining = room - glyphs->width(ellipsis);
        const char* from = t;
        while (*from && glyphs->width(from) > remaining) pgUtf8Next(from);
        x = glyphs->draw(from, x, textY);
    } else {
        x = glyphs->draw(t, x, textY);
    }

    texUI->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    // `x` is where the last draw call ended, which puts the caret right after the text whether or
    // not it was shortened.
    drawRect(x + 1, kFieldTop + 4, 2, kFieldHeight - 8, PG_CELL_PLAIN);

    fontSmall->bindForDisplay();
    // The colour changes at the limit, where append() starts to drop characters.
    FZScreen::ambientColor(textChars >= kKeyboardMaxChars ? 0xff6060ff : 0xff999999);
    drawText(counter, fontSmall, counterX, kFieldTop + (kFieldHeight - fontSmall->getLineHeight()) / 2);
}

// Shows a window of three entries and scrolls it just far enough to hold the selected one.
// historyTop is the entry on the bottom row and is adjusted here, while drawing. Selecting entry 4
// sets it to 2, showing entries 2, 3 and 4 from the bottom up; going back to entry 1 sets it to 1.
// Once the cursor is in the grid again the window returns to the newest.
void PGKeyboard::drawHistory() {
    const int entries = history ? history->count() : 0;
    if (entries == 0) return;
    if (cursor.history >= 0) {
        if (cursor.history < historyTop) historyTop = cursor.history;
        if (cursor.history > historyTop + kHistoryRows - 1) historyTop = cursor.history - (kHistoryRows - 1);
    } else {
        historyTop = 0;
    }
    const int room = kFieldRight - kTextLeft - 8;
    // The newest at the bottom, next to the grid that Up leaves for it.
    for (int row = 0; row < kHistoryRows; ++row) {
        int entry = historyTop + row;
        if (entry >= entries) break;
        // Row 0 lands at 79 + 2 * 17 = 113 and row 2 at 79. With fewer than three entries the
        // upper rows stay empty.
        int y = kHistoryTop + (kHistoryRows - 1 - row) * kHistoryRowHeight;
        bool selected = entry == cursor.history;
        if (selected) {
            texUI->bindForDisplay();
            FZScreen::ambientColor(kSelectedColor);
            box(this, kFieldLeft, y, kFieldRight - kFieldLeft, kHistoryRowHeight);
        }
        glyphs->bind();
        FZScreen::ambientColor(selected ? kSelectedLabelColor : kDimColor);
        const char* t = history->at(entry);
        if (masked) {
            for (int i = 0, n = pgUtf8Count(t), x = kTextLeft; i < n; ++i) x = glyphs->draw(kBulletCode, x, y);
        } else {
            glyphs->draw(t, kTextLeft, y, bytesThatFit(glyphs, t, room));
        }
    }
}

// Draws in passes over the keys, first boxes and dots from the interface atlas, then labels from
// the glyphs, so each texture is bound once and not per key. No key is highlighted while the
// cursor is in the history.
void PGKeyboard::drawGrid() {
    const PGKeyLayout& l = pgKeyLayout(cursor.layout);
    const int kw = keyWidth(l), left = gridLeft(l);
    const bool inGrid = cursor.history < 0;
    texUI->bindForDisplay();
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.cols; ++col) {
            bool selected = inGrid && row == cursor.row && col == cursor.col;
            unsigned color = selected ? kSelectedColor : kKeyColor;
            if (!selected && l.key(row, col) == kShiftKey && cursor.upper) color = kShiftOnColor;
            FZScreen::ambientColor(color);
            box(this, left + col * kw + 1, kGridTop + row * kRowHeight + 1, kw - 2, kRowHeight - 2);
        }
    }
    // A dot in the lower corner of the keys that Select opens the accents of.
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.cols; ++col) {
            // Looked up by the key's plain code, without the capital, as variantCount() does, so
            // the dots match the keys Select acts on.
            if (!pgKeyVariants(l.key(row, col))) continue;
            FZScreen::ambientColor(0xff888888);
            drawRect(left + (col + 1) * kw - 7, kGridTop + (row + 1) * kRowHeight - 7, 2, 2, PG_CELL_PLAIN);
        }
    }
    glyphs->bind();
    const int labelTop = kGridTop + (kRowHeight - glyphs->lineHeight()) / 2;
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.cols; ++col) {
            bool selected = inGrid && row == cursor.row && col == cursor.col;
            unsigned code = l.key(row, col);
            // Labels show what confirm would type. The shift key passes through pgKeyUpper too,
            // and the comparison below relies on its code coming back unchanged.
            if (cursor.upper) code = pgKeyUpper(code);
            bool shiftOn = code == kShiftKey && cursor.upper;
            FZScreen::ambientColor(selected || shiftOn ? kSelectedLabelColor : kLabelColor);
            int x = left + col * kw + (kw - glyphs->width(code)) / 2;
            glyphs->draw(code, x, labelTop + row * kRowHeight);
        }
    }
}

void PGKeyboard::drawStrip() {
    if (cursor.strip < 0) return;
    const PGKeyLayout& l = pgKeyLayout(cursor.layout);
    const int kw = keyWidth(l);
    const int n = cursor.variantCount();
    const int w = n * kStripCellWidth + 6;
    // Centred on the key, then pushed inside the field's edges. Five variants make a strip 156
    // wide: for a key centred at 50 it would start at -28 and moves to 25; for one at 430 it would
    // end at 508 and starts at 293 instead. Below, the first row's strip goes under its key
    // because above it would cover the history rows.
    int x = gridLeft(l) + cursor.col * kw + kw / 2 - w / 2;
    if (x < kFieldLeft) x = kFieldLeft;
    if (x + w > kFieldRight) x = kFieldRight - w;
    // Over the row above the key, or under the key on the first row.
    int y = kGridTop + (cursor.row > 0 ? cursor.row - 1 : cursor.row + 1) * kRowHeight - 3;
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xffaaaaaa);
    box(this, x, y, w, kRowHeight + 6);
    for (int i = 0; i < n; ++i) {
        FZScreen::ambientColor(i == cursor.strip ? kSelectedColor : 0xff222222);
        box(this, x + 3 + i * kStripCellWidth + 1, y + 4, kStripCellWidth - 2, kRowHeight - 2);
    }
    glyphs->bind();
    for (int i = 0; i < n; ++i) {
        unsigned code = cursor.variant(i);
        FZScreen::ambientColor(i == cursor.strip ? kSelectedLabelColor : kLabelColor);
        int cx = x + 3 + i * kStripCellWidth + (kStripCellWidth - glyphs->width(code)) / 2;
        glyphs->draw(code, cx, y + 3 + (kRowHeight - glyphs->lineHeight()) / 2 + 1);
    }
}

// Asks the keyboard for the buttons and translates each into a mask, leaving the keyboard as it
// was.
int pagrelKeyboardPresses(const char* utf8, unsigned* masks, int capacity, unsigned* missing) {
    // Indexed by the button numbers that pressesToType gives, so the entries must follow the order
    // of those indices. The first has no mask.
    static const unsigned kMaskOfButton[FZScreen::kButtonCount] = {
        0,
        FZScreen::SELECT,
        FZScreen::START,
        FZScreen::UP,
        FZScreen::RIGHT,
        FZScreen::DOWN,
        FZScreen::LEFT,
        FZScreen::LTRIGGER,
        FZScreen::RTRIGGER,
        FZScreen::TRIANGLE,
        FZScreen::CIRCLE,
        FZScreen::CROSS,
        FZScreen::SQUARE,
        FZScreen::HOME,
        FZScreen::HOLD,
        FZScreen::NOTE,
    };
    PGKeyboard* keyboard = PGKeyboard::shown();
    if (!keyboard) return -1;
    std::vector<int> buttons;
    unsigned notFound = 0;
    if (!keyboard->pressesToType(utf8, buttons, notFound)) {
        if (missing) *missing = notFound;
        return -2;
    }
    int n = static_cast<int>(buttons.size());
    // All or nothing: with 10 presses and a capacity of 8 nothing is written, but 10 is still
    // returned, so a caller can pass null first to learn the size.
    if (masks && n <= capacity) {
        for (int i = 0; i < n; ++i) masks[i] = kMaskOfButton[buttons[i]];
    }
    return n;
}
