// The text view's links: the markup's links (a FictionBook's note references, an HTML file's
// links to its own anchors and out of it) that the screen shows, outlined on the text page and
// the selected one inverted; followed to the place their anchor names, a short note shown over
// the page instead, an address told.
#include <string>

#include "notemark.h"
#include "pgcommands.h"
#include "pgfancytext.h"
#include "pgnotepopup.h"
#include "pgutf8.h"
#include "textlayout.h"

namespace {

bool isBreak(unsigned u) {
    // A paragraph's end (cutting wrote a 0 there), a line feed joined into its paragraph, a tab.
    return u == 0 || u == '\n' || u == '\t' || u == '\r' || u == ' ' || u == 0xA0;
}

// The code point at `i` of the text (a surrogate pair as one) and the units it takes.
unsigned codeAt(const unsigned short* text, int length, int i, int& units) {
    unsigned u = text[i];
    units = 1;
    if (isHighSurrogate(u) && i + 1 < length && isLowSurrogate(text[i + 1])) {
        units = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return u;
}

}  // namespace

bool PGFancyText::hasLinks() {
    return !markup_.links.empty();
}

int PGFancyText::anchorOffset(int index) const {
    if (index < 0 || size_t(index) >= markup_.links.size() || markup_.links[size_t(index)].external) return -1;
    const std::u16string& target = markup_.links[size_t(index)].target;
    for (const PGReducedMarkup::Anchor& anchor : markup_.anchors)
        if (anchor.id == target) return anchor.offset;
    return -1;
}

int PGFancyText::gatherLinks() {
    forgetLinks();
    const int from = page.position(), to = page.endOfScreen();
    int starts[LTextLayout::kOutlineRuns], ends[LTextLayout::kOutlineRuns];
    // The links come in the text's order, which is the reading order.
    for (size_t i = 0; i < markup_.links.size() && screenLinkCount < LTextLayout::kOutlineRuns; ++i) {
        const PGReducedMarkup::Link& link = markup_.links[i];
        if (link.end <= from || link.offset >= to) continue;
        starts[screenLinkCount] = link.offset;
        ends[screenLinkCount] = link.end;
        screenLinks[screenLinkCount++] = int(i);
    }
    if (screenLinkCount == 0) return 0;
    // The selected link's inversion takes the place of a search hit's until the mode ends.
    searchMarkFrom = page.layout().markFrom;
    searchMarkTo = page.layout().markTo;
    page.setOutlines(starts, ends, screenLinkCount);
    return screenLinkCount;
}

void PGFancyText::selectLink(int index) {
    if (index < 0 || index >= screenLinkCount) return;
    const PGReducedMarkup::Link& link = markup_.links[size_t(screenLinks[index])];
    page.setMark(link.offset, link.end);
}

void PGFancyText::describeLink(int index, LinkAction& action) {
    action.kind = LinkAction::kNone;
    action.text.clear();
    if (index < 0 || index >= screenLinkCount) return;
    const int linkIndex = screenLinks[index];
    const PGReducedMarkup::Link& link = markup_.links[size_t(linkIndex)];
    if (link.external) {
        // The address as the banner's font shows it: Latin-1, a question mark for the rest, as
        // much as fits across the screen.
        const size_t kMostShown = 71;
        for (size_t i = 0; i < link.target.size() && action.text.size() < kMostShown; ++i) {
            char16_t u = link.target[i];
            action.text += u < 0x20 ? ' ' : u < 0x100 ? char(u) : '?';
        }
        action.kind = LinkAction::kAddress;
        return;
    }
    const int target = anchorOffset(linkIndex);
    const LTextLayout& layout = page.layout();
    if (target < 0 || target >= layout.length) return;
    action.kind = LinkAction::kJump;

    // A note: a FictionBook's note reference, or a link whose text is a note's mark.
    bool note = link.note;
    if (!note) {
        int mark[kMostNoteMarkCharacters + 1];
        int n = 0, units = 1;
        for (int i = link.offset; i < link.end && i < layout.length && n <= kMostNoteMarkCharacters; i += units) {
            unsigned c = codeAt(layout.text, layout.length, i, units);
            if (!isBreak(c)) mark[n++] = int(c);
        }
        note = looksLikeNoteMark(mark, n);
    }
    if (!note) return;
    // Its text runs from its anchor to the next place a link may lead to (a FictionBook's next
    // note); an HTML note, whose file marks no end, is the paragraph at the anchor (with the
    // next, when that one is only the note's mark).
    int end = layout.length;
    for (const PGReducedMarkup::Anchor& anchor : markup_.anchors)
        if (anchor.offset > target && anchor.offset < end) end = anchor.offset;
    std::string text;
    int characters = 0, units = 1;
    int marks[kMostNoteMarkCharacters + 1];
    int markCount = 0;
    bool blank = true;
    for (int i = target; i < end; i += units) {
        unsigned c = codeAt(layout.text, layout.length, i, units);
        if (!link.note && (c == 0 || c == '\n') && markCount > 0 &&
            (markCount > kMostNoteMarkCharacters || !looksLikeNoteMark(marks, markCount)))
            break;
        const bool space = isBreak(c);
        if (space && blank) continue;
        if (!space && markCount++ < kMostNoteMarkCharacters) marks[markCount - 1] = int(c);
        if (++characters > PGNotePopup::kMostCharacters) return;  // too long: gone to instead
        char bytes[4];
        text.append(bytes, size_t(pgUtf8Encode(space ? ' ' : c, bytes)));
        blank = space;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return;
    action.kind = LinkAction::kNote;
    action.text.swap(text);
}

int PGFancyText::goToLink(int index) {
    if (index < 0 || index >= screenLinkCount) return PG_CMD_NONE;
    const int target = anchorOffset(screenLinks[index]);
    if (target < 0) return PG_CMD_NONE;
    forgetLinks();
    page.setPosition(target);
    return PG_CMD_REDRAW;
}

void PGFancyText::forgetLinks() {
    if (screenLinkCount == 0) return;
    screenLinkCount = 0;
    page.setOutlines(nullptr, nullptr, 0);
    page.setMark(searchMarkFrom, searchMarkTo);
}
