// How a plain text's lines make its paragraphs, decided from the lines at its start: a text
// hard-wrapped at a right margin (its lines end where the next word would not have fitted)
// joins them into paragraphs; one whose lines are its paragraphs (most e-book texts: dialogue,
// verse, headings) keeps each line. Old Mac files end their lines with a carriage return alone.
#include "textlayout.h"

#include <algorithm>
#include <vector>

namespace {

// The lines looked at: enough for a verdict, few enough to cost nothing on a book.
const int kSampleLines = 2000;
const long kSampleUnits = 256 * 1024;
// Pairs of lines the verdict needs, and the share of them whose line ends where a wrapping
// program would have ended it.
const int kLeastPairs = 3;
const int kWrappedPercent = 60;
// Lines this short are verse, lists or headings, not prose wrapped at a margin.
const int kNarrowestMargin = 40;
// The share of lines within paragraphs with widened blanks that tells a justified text.
const int kJustifiedPercent = 25;
// A line ends short when the next word would have left this part of the margin free (a
// wrapping program aiming short of its width ends lines a few columns early; an author who
// ends a line on purpose, much earlier).
const int kShortOfMarginDivisor = 6;

bool isIndentUnit(unsigned short u) {
    return u == ' ' || u == '\t' || u == 0x3000 || u == 0x00A0;
}

bool isLineEnd(unsigned short u) {
    return u == '\n' || u == '\r';
}

struct Line {
    int length;     // columns (a tab to the next multiple of eight), indentation included, the line end not
    int indent;     // columns, a tab reaching the next multiple of eight
    int firstWord;  // the units of its first word (one for an ideograph, which may break anywhere)
    bool words;     // it holds more than its indentation
    bool widened;   // blanks widened between two words, not after a sentence's end
};

// The columns from `p` to `end`, a tab reaching the next multiple of eight (manuals and texts
// filtered through a terminal's tools set their blanks as tabs).
int columnsOf(const unsigned short* p, const unsigned short* end) {
    int columns = 0;
    for (; p < end; p++) columns = *p == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
    return columns;
}

// Whether blanks were widened inside the line to justify it: two or more between words (or a
// tab, as a terminal's tools write such a run), where one who types puts a single blank (two
// after a sentence are a typist's habit).
bool hasWidenedBlanks(const unsigned short* p, const unsigned short* end) {
    for (const unsigned short* q = p + 1; q + 1 < end; q++) {
        bool run = (q[0] == ' ' && q[1] == ' ') || q[0] == '\t';
        unsigned before = q[-1];
        if (!run || before == ' ' || before == '\t') continue;
        if (before == '.' || before == '!' || before == '?' || before == ':' || before == ';') continue;
        const unsigned short* after = q;
        while (after < end && (*after == ' ' || *after == '\t')) after++;
        if (after < end) return true;
    }
    return false;
}

}  // namespace

int lineIndent(const unsigned short* p, int* units) {
    int n = 0, columns = 0;
    for (; isIndentUnit(p[n]); n++) columns = p[n] == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
    if (units) *units = n;
    return columns;
}

LLineShape decideLineShape(const unsigned short* text, int count) {
    LLineShape shape{true, false};
    if (!text || count <= 0) return shape;
    long limit = std::min<long>(count, kSampleUnits);
    long crAlone = 0, lineFeeds = 0;
    std::vector<Line> lines;
    long start = 0;
    for (long i = 0; i < limit && (int)lines.size() < kSampleLines; i++) {
        unsigned short u = text[i];
        if (u == 0) break;
        if (!isLineEnd(u)) continue;
        if (u == '\n') lineFeeds++;
        if (u == '\r' && (i + 1 >= count || text[i + 1] != '\n')) crAlone++;
        Line line{columnsOf(text + start, text + i), 0, 0, false, false};
        int indentUnits = 0;
        line.indent = lineIndent(text + start, &indentUnits);
        if (indentUnits > i - start) indentUnits = (int)(i - start);
        long w = start + indentUnits;
        if (w < i && isIdeographic(text[w])) {
            line.firstWord = 1;
        } else {
            while (w < i && text[w] != ' ' && text[w] != '\t') w++;
            line.firstWord = (int)(w - start - indentUnits);
        }
        line.words = indentUnits < i - start;
        line.widened = hasWidenedBlanks(text + start + indentUnits, text + i);
        lines.push_back(line);
        // A CR LF pair ends one line.
        if (u == '\r' && i + 1 < count && text[i + 1] == '\n') i++;
        start = i + 1;
    }
    shape.crLineEnds = crAlone > lineFeeds;

    std::vector<int> lengths;
    for (const Line& l : lines)
        if (l.words) lengths.push_back(l.length);
    if (lengths.size() < (size_t)kLeastPairs + 1) return shape;
    std::sort(lengths.begin(), lengths.end());
    // The right margin: the length that nine lines in ten stay within.
    int margin = lengths[(lengths.size() * 9) / 10];
    if (margin < kNarrowestMargin) {
        shape.joined = false;
        return shape;
    }
    int pairs = 0, wrapped = 0, widened = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const Line& a = lines[i];
        const Line& b = lines[i + 1];
        // Pairs within a paragraph of a hard-wrapped text: both with words, the second no
        // deeper than the first.
        if (!a.words || !b.words || b.indent > a.indent) continue;
        pairs++;
        wrapped += a.length + 1 + b.firstWord > margin;
        widened += a.widened;
    }
    // Too few lines follow one another to tell (paragraphs between blank lines): they join as
    // they always have, but not after a line the next word would have lengthened.
    shape.margin = margin;
    if (pairs < kLeastPairs) return shape;
    shape.joined = wrapped * 100 >= pairs * kWrappedPercent;
    if (!shape.joined) shape.margin = 0;
    shape.justified = shape.joined && widened * 100 >= pairs * kJustifiedPercent;
    return shape;
}

bool endsShort(const unsigned short* line, const unsigned short* lineEnd, const unsigned short* next, int margin) {
    if (margin <= 0) return false;
    // A line without words (a blank line) opens the paragraph after it, as it always has.
    const unsigned short* words = line;
    while (words < lineEnd && (isIndentUnit(*words) || *words == 0x200B || *words == 0x200D)) words++;
    if (words == lineEnd) return false;
    while (isIndentUnit(*next)) next++;
    int word = 0;
    if (isIdeographic(*next))
        word = 1;
    else
        while (next[word] != 0 && next[word] != ' ' && next[word] != '\t' && !isLineEnd(next[word])) word++;
    return columnsOf(line, lineEnd) + 1 + word <= margin - margin / kShortOfMarginDivisor;
}

void endLinesAtCarriageReturns(unsigned short* text, int count) {
    for (int i = 0; i < count; i++)
        if (text[i] == '\r') text[i] = '\n';
}
