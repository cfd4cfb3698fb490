// The note popup (see pgnotepopup.h).
#include "pgnotepopup.h"

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pgkeyglyphs.h"

namespace {

const int kBoxX = 30, kBoxWidth = 414;
const int kTextX = kBoxX + 12, kTextWidth = kBoxWidth - 24;
const int kTitleHeight = 26;
const int kHintsHeight = 26;

// The byte after the character at `i` in UTF-8.
size_t nextCharacter(const std::string& s, size_t i) {
    // Stepping past the lead byte first makes the result move on even at a malformed byte.
    // Continuation bytes (10xxxxxx) are then skipped: a three-byte character at 5 gives 8.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

// Takes over the caller's reference to the glyphs, which the destructor gives back.
PGNotePopup::PGNotePopup(const std::string& t, PGKeyGlyphs* g) : text(t), glyphs(g), lines(0), goTo(false) {}

PGNotePopup::~PGNotePopup() {
    if (glyphs) glyphs->release();
}

PGNotePopup* PGNotePopup::create(const std::string& text) {
    PGKeyGlyphs* glyphs = PGKeyGlyphs::create();
    if (!glyphs) return nullptr;
    PGNotePopup* popup;
    // Copying the text may throw before a popup owns the glyphs, so they are released by hand
    // here.
    try {
        popup = new PGNotePopup(text, glyphs);
    } catch (...) {
        glyphs->release();
        throw;
    }
    // The popup owns the glyphs by now: releasing them here as well would give them back twice.
    if (!popup->wrap()) {
        popup->release();
        return nullptr;
    }
    FZScreen::resetReps();
    return popup;
}

// Fills a line character by character, remembering the last blank that fitted. Empty text gives no
// lines and succeeds.
bool PGNotePopup::wrap() {
    size_t at = 0;
    lines = 0;
    while (at < text.size() && lines < kMostLines) {
        starts[lines++] = int(at);
        size_t end = at, lastBlank = std::string::npos;
        int width = 0;
        while (end < text.size()) {
            size_t next = nextCharacter(text, end);
            int w = glyphs->width(text.c_str() + end, int(next - end));
            if (width + w > kTextWidth) break;
            if (text[end] == ' ') lastBlank = end;
            width += w;
            end = next;
        }
        // A word cut by the line's end goes to the next line whole, unless it fills the line.
        if (end < text.size() && lastBlank != std::string::npos && lastBlank > at) end = lastBlank;
        // A character wider than the whole line is taken anyway; otherwise the same start would be
        // stored again until the lines ran out.
        if (end == at) end = nextCharacter(text, at);
        while (end < text.size() && text[end] == ' ') ++end;
        at = end;
    }
    // This entry closes the last line, as render takes a line's length from two neighbouring
    // starts; hence the array's one extra place. Blanks skipped at a break belong to the line
    // before it.
    starts[lines] = int(at < text.size() ? at : text.size());
    return at >= text.size();
}

int PGNotePopup::update(unsigned int) {
    int* reps = FZScreen::ctrlReps();
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        goTo = true;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        goTo = false;
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    return PG_CMD_NONE;
}

void PGNotePopup::render() {
    const int lh = glyphs->lineHeight();
    const int height = kTitleHeight + lines * lh + 12 + kHintsHeight;
    const int top = (FZScreen::kHeight - height) / 2;
    // Pills and button cells are drawn from this texture, so they all come before the font is
    // bound for the words.
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    drawPill(kBoxX, top, kBoxWidth - 6, height - 6, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xffaaaaaa);
    drawPill(kBoxX + 5, top + 5, kBoxWidth - 16, kTitleHeight - 12, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xffcccccc);
    const char* go = "Go to note";
    const char* close = "Close";
    const int hintsY = top + height - kHintsHeight;
    const int goWidth = textW(go, fontBig);
    drawCell(kBoxX + kBoxWidth - 16 - goWidth - 24, hintsY, confirmCell());
    drawCell(kBoxX + 12, hintsY, backButton() == FZScreen::kCross ? PGCells::kCross : PGCells::kCircle);
    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    drawText("Note", fontBig, kBoxX + 12, top + 6);
    FZScreen::ambientColor(0xffcccccc);
    drawText(go, fontBig, kBoxX + kBoxWidth - 16 - goWidth, hintsY);
    drawText(close, fontBig, kBoxX + 36, hintsY);
    glyphs->bind();
    FZScreen::ambientColor(0xffffffff);
    for (int i = 0; i < lines; ++i)
        glyphs->draw(text.c_str() + starts[i], kTextX, top + kTitleHeight + 4 + i * lh, starts[i + 1] - starts[i]);
}
