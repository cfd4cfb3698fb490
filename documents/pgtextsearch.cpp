// Searching laid-out text (see pgtextsearch.h).
#include "pgtextsearch.h"

#include <stdio.h>
#include <string.h>

#include "pgcommands.h"
#include "pgfancytext.h"
#include "pgsearch.h"
#include "pgtextpage.h"
#include "textlayout.h"

namespace {

// The lines a hit brought onto the screen has above it, for what leads up to it.
const int kLinesAbove = 2;
// How much of the text around a hit its context is made from.
const int kUnitsBefore = 40;
const int kUnitsAfter = 80;

bool isLineEnd(unsigned u) {
    // A paragraph's end (cutting wrote a 0 there) or a line feed joined into its paragraph.
    return u == 0 || u == '\n';
}

class HitCollector : public PGSearchSink {
public:
    HitCollector(const LTextLayout& layout, PGSearch& search, int part, const char* where)
        : layout_(layout), search_(search), part_(part), where_(where) {}

    void found(int first, int last) override {
        PGSearchHit hit;
        memset(&hit, 0, sizeof hit);
        hit.part = part_;
        hit.first = first;
        hit.last = last;
        if (where_)
            snprintf(hit.where, sizeof hit.where, "%s", where_);
        else
            snprintf(hit.where, sizeof hit.where, "%d%%", int((long long)first * 100 / layout_.length));
        context(hit, first, PGTextSearch::endOf(layout_, last));
        search_.add(hit);
    }

private:
    // The text around the hit as one line: line ends and blanks of any number one blank,
    // characters that show nothing left out.
    void context(PGSearchHit& hit, int first, int end) {
        const unsigned short* text = layout_.text;
        int from = first - kUnitsBefore < 0 ? 0 : first - kUnitsBefore;
        int to = end + kUnitsAfter > layout_.length ? layout_.length : end + kUnitsAfter;
        uint32_t chars[kUnitsBefore + kUnitsAfter + PGSearchPattern::kMaxChars * 2];
        const int room = int(sizeof chars / sizeof chars[0]);
        int n = 0, markFrom = 0, markTo = 0;
        bool blank = true;
        for (int i = from; i < to && n < room; ++i) {
            if (i == first) markFrom = n;
            if (i == end) markTo = n;
            unsigned u = text[i];
            uint32_t c = u;
            if (isHighSurrogate(u) && i + 1 < to && isLowSurrogate(text[i + 1])) {
                c = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            if (isLineEnd(u) || c == '\t' || c == ' ' || c == 0xA0 || c == '\r') {
                if (blank) continue;
                c = ' ';
                blank = true;
            } else if (isInvisible(int(c)) || c < 0x20) {
                continue;
            } else {
                blank = false;
            }
            chars[n++] = c;
        }
        if (end >= to) markTo = n;
        PGSearch::setContext(hit, chars, n, markFrom, markTo);
    }

    const LTextLayout& layout_;
    PGSearch& search_;
    int part_;
    const char* where_;
};

}  // namespace

int PGTextSearch::endOf(const LTextLayout& layout, int last) {
    if (last < 0 || last >= layout.length) return layout.length;
    return isHighSurrogate(layout.text[last]) && last + 1 < layout.length ? last + 2 : last + 1;
}

void PGTextSearch::search(const LTextLayout& layout, int from, int to, PGSearch& s, int part, const char* where) {
    HitCollector collector(layout, s, part, where);
    s.setSink(&collector);
    PGSearchMatcher& matcher = s.matcher();
    const unsigned short* text = layout.text;
    if (from < 0) from = 0;
    if (to > layout.length) to = layout.length;
    for (int i = from; text && i < to; ++i) {
        unsigned u = text[i];
        if (isLineEnd(u)) {
            matcher.lineEnd();
        } else if (isHighSurrogate(u) && i + 1 < layout.length && isLowSurrogate(text[i + 1])) {
            matcher.feed(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00), i);
            ++i;
        } else {
            matcher.feed(u, i);
        }
    }
    // The text's end holds back nothing more.
    if (to >= layout.length) matcher.finish();
    s.setSink(nullptr);
}

void PGTextSearch::show(PGTextPage& page, int from, int to) {
    page.setMark(from, to);
    if (from >= page.position() && to <= page.endOfScreen()) return;
    page.setPosition(from);
    for (int i = 0; i < kLinesAbove; ++i) page.layout().prevLine();
    page.markDirty();
}

// The text view's search: its decoded text in stretches, from the screen's top line on.

bool PGFancyText::canSearch() {
    return page.layout().text != nullptr && page.layout().length > 0;
}

void PGFancyText::beginSearch(int& parts, int& firstPart) {
    const LTextLayout& layout = page.layout();
    searchOrigin = page.position();
    parts = (layout.length + kSearchUnits - 1) / kSearchUnits;
    firstPart = searchOrigin / kSearchUnits;
}

void PGFancyText::searchPart(PGSearch& search) {
    const LTextLayout& layout = page.layout();
    const int part = search.part();
    int from = part * kSearchUnits, to = from + kSearchUnits;
    // The stretch the reading is in comes first from the screen's top on, and last up to it.
    if (part == searchOrigin / kSearchUnits) {
        if (search.wrapped())
            to = searchOrigin;
        else
            from = searchOrigin;
    }
    PGTextSearch::search(layout, from, to, search, part, nullptr);
    // The stretch before where the reading began ends the search, and a match begun there
    // goes no further.
    if (search.wrapped() && part == searchOrigin / kSearchUnits) search.matcher().finish();
}

int PGFancyText::showSearchHit(const PGSearchHit& hit) {
    PGTextSearch::show(page, hit.first, PGTextSearch::endOf(page.layout(), hit.last));
    return PG_CMD_REDRAW;
}

void PGFancyText::hideSearchHit() {
    page.setMark(0, 0);
}

int PGFancyText::searchHitScreenTop() {
    // Upright only: a turned page's rows run across the screen.
    if (!page.marked() || page.markBoxCount() == 0 || page.rotation() != 0) return -1;
    int y = page.markBox(0).y;
    return y < 0 ? 0 : y;
}
