#include "pgquestion.h"

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"

PGQuestion::PGQuestion(const std::string& t) : text(t), shown(t + "\n"), accepted(false) {}

PGQuestion::~PGQuestion() {}

PGQuestion* PGQuestion::create(const std::string& text) {
    PGQuestion* question = new PGQuestion(text);
    // The button that asked must not answer too.
    FZScreen::resetReps();
    return question;
}

int PGQuestion::update(unsigned int) {
    const int* reps = FZScreen::ctrlReps();
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        accepted = true;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        accepted = false;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    return PG_CMD_NONE;
}

void PGQuestion::render() {
    static const std::string title = "Confirm";
    // The warning's colours: what it asks cannot be undone.
    drawPopup(shown, title, 0xf02020a0, 0xf06060ff, 0xffffffff);
    // The answers on the last line, as drawPopup lays its lines out.
    int lines = 1;
    for (char c : shown) lines += c == '\n';
    int top = (FZScreen::kHeight - (25 * lines + 25)) / 2;
    int y = top + 35 + 25 * (lines - 1);
    const PGCell& back = backButton() == FZScreen::kCross ? PGCells::kCross : PGCells::kCircle;
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    drawCell(51, y - 2, confirmCell());
    drawCell(171, y - 2, back);
    fontBig->bindForDisplay();
    drawText("Yes", fontBig, 76, y);
    drawText("No", fontBig, 196, y);
}
