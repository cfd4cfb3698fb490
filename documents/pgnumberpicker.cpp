/*
 * Lets the reader set a number digit by digit, holding it as text with a fixed number of places.
 * Creation settles the range, brings the value into it and pads it with zeros; update then edits
 * the digits and refreshes the note under them, or closes the layer, and render draws from that
 * state. The digits may pass through numbers out of range while they are edited, so the range is
 * checked on confirm.
 */
#include "pgnumberpicker.h"

#include <stdio.h>
#include <string.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgdocument.h"

namespace {

const int kPillY = 96;
const int kPillHeight = 94;  // drawPill adds its radius below

}  // namespace

PGNumberPicker::PGNumberPicker() : labels(nullptr), count(1), selected(0), minimum(0), maximum(0), accepted(false) {
    digits[0] = '0';
    digits[1] = 0;
    note[0] = 0;
}

PGNumberPicker::~PGNumberPicker() {}

PGNumberPicker* PGNumberPicker::create(const std::string& title, int value, int minimum, int maximum,
                                       const std::string& suffix, const char* refusal, PGDocument* labels) {
    PGNumberPicker* p = new PGNumberPicker();
    p->title = title;
    p->suffix = suffix;
    p->refusal = refusal ? refusal : "";
    // Kept as a bare pointer with no reference taken, so the document must outlive the picker.
    p->labels = labels;
    // The digits have no sign, so the range cannot start below 0: -5 to -1 becomes 0 to 0.
    if (minimum < 0) minimum = 0;
    if (maximum < minimum) maximum = minimum;
    p->minimum = minimum;
    p->maximum = maximum;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    char widest[16];
    // The printed length sets the places: a maximum of 120 gives three, and the value 7 then shows
    // as "007".
    p->count = snprintf(widest, sizeof widest, "%d", maximum);
    if (p->count > kMaxDigits) p->count = kMaxDigits;
    snprintf(p->digits, sizeof p->digits, "%0*d", p->count, value);
    p->selected = p->count - 1;
    p->noteLabel();
    FZScreen::resetReps();
    return p;
}

// Ten places can show 9999999999, which is more than an int holds, hence the wider type.
long long PGNumberPicker::shown() const {
    long long v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

int PGNumberPicker::getValue() const {
    long long v = shown();
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    return int(v);
}

void PGNumberPicker::noteLabel() {
    // Cleared first, so a number out of range, or one without labels, leaves no old note behind.
    note[0] = 0;
    long long v = shown();
    if (labels && v >= minimum && v <= maximum) labels->getPageLabel(int(v), note, sizeof note);
}

int PGNumberPicker::update(unsigned int) {
    int* reps = FZScreen::ctrlReps();
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        long long v = shown();
        if (v < minimum || v > maximum) {
            // Clamped, a typing slip would go somewhere else without a word.
            snprintf(note, sizeof note, refusal.c_str(), int(v));
            return PG_CMD_REDRAW;
        }
        accepted = true;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        accepted = false;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    int r = PG_CMD_NONE;
    // Bound before Left and Right are looked at, so Up pressed together with Left changes the
    // digit selected until then.
    char& d = digits[selected];
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kUp])) {
        // Each digit wraps by itself with no carry: Up on the 9 of 19 gives 10.
        d = d == '9' ? '0' : char(d + 1);
        r = PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kDown])) {
        d = d == '0' ? '9' : char(d - 1);
        r = PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kLeft]) && selected > 0) {
        --selected;
        r = PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kRight]) && selected < count - 1) {
        ++selected;
        r = PG_CMD_REDRAW;
    }
    // Moving between digits counts too, so a refusal gives way to the label at the next move.
    if (r != PG_CMD_NONE) noteLabel();
    return r;
}

void PGNumberPicker::render() {
    FZCharMetrics* m = fontBig->getMetrics();
    int cell = 0;
    // The widest digit sets the cell for all of them, so the row keeps its place while digits
    // change.
    for (char c = '0'; c <= '9'; ++c)
        if (m[(unsigned char)c].xadvance > cell) cell = m[(unsigned char)c].xadvance;
    cell += 10;
    const int suffixW = textW(suffix.c_str(), fontBig);
    const int digitsW = cell * count + (suffixW ? suffixW + 4 : 0);
    const int titleW = textW(title.c_str(), fontBig);
    const int noteW = textW(note, fontBig);
    int inner = titleW > digitsW ? titleW : digitsW;
    if (noteW > inner) inner = noteW;
    const int w = inner + 24;
    const int x = (FZScreen::kWidth - w - 6) / 2;

    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    drawPill(x, kPillY, w, kPillHeight, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xf0555555);
    drawPill(x + 5, kPillY + 31, w - 10, 30, PG_CELL_PLAIN);
    const int digitsX = (FZScreen::kWidth - digitsW) / 2;
    FZScreen::ambientColor(0xf0cccccc);
    drawPill(digitsX + selected * cell + 1, kPillY + 35, cell - 8, 20, PG_CELL_PLAIN);

    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xffcccccc);
    drawTextHC(title.c_str(), fontBig, kPillY + 8);
    char one[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        one[0] = digits[i];
        FZScreen::ambientColor(i == selected ? 0xff000000 : 0xffffffff);
        int glyph = m[(unsigned char)digits[i]].xadvance;
        // Centres the digit in its cell: a glyph 8 wide in a cell of 20 starts 6 in.
        drawText(one, fontBig, digitsX + i * cell + (cell - glyph) / 2, kPillY + 39);
    }
    if (suffixW) {
        FZScreen::ambientColor(0xffffffff);
        drawText(suffix.c_str(), fontBig, digitsX + count * cell + 4, kPillY + 39);
    }
    if (note[0]) {
        FZScreen::ambientColor(0xffcccccc);
        drawTextHC(note, fontBig, kPillY + 68);
    }
}
