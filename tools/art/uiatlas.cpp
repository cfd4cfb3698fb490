#include "art.h"
#include "lettering.h"

namespace {

const double kStroke = 2.0;  // button symbols, drawn 20 texels wide

void pillCorner(Canvas& c) {
    // Pills take the top-left quarter (31, 1)-(37, 7) and the opaque centre texel (37, 7).
    c.clipTo(31, 1, 44, 14);
    c.fill(disc(37.5, 7.5, 6.5), kWhite);
}

void crossSymbol(Canvas& c) {
    // The close mark uses (31, 53, 20, 17); the Cross hint the same with 3 empty rows above.
    c.clipTo(31, 53, 51, 70);
    double cx = 41, cy = 61.5, h = 5.5;
    c.fill(unite({line(cx - h, cy - h, cx + h, cy + h, kStroke),
                  line(cx + h, cy - h, cx - h, cy + h, kStroke)}),
           kWhite);
}

void circleSymbol(Canvas& c) {
    c.clipTo(31, 70, 51, 90);
    c.fill(ring(41, 80, 7.5, 7.5 - kStroke), kWhite);
}

void triangleSymbol(Canvas& c) {
    c.clipTo(9, 53, 29, 71);
    c.fill(polyline({{19, 55.5}, {26.5, 68.5}, {11.5, 68.5}}, kStroke, true), kWhite);
}

void leftRightArrows(Canvas& c) {
    c.clipTo(7, 92, 27, 109);
    // Bases on whole texels, so the two stay apart by a clean two-texel gap.
    c.fill(polygon({{9, 100.5}, {16, 94}, {16, 107}}), kWhite);
    c.fill(polygon({{25, 100.5}, {18, 94}, {18, 107}}), kWhite);
}

void folder(Canvas& c) {
    c.clipTo(58, 81, 78, 101);
    c.fill(unite({outline({{59, 86}, {77, 86}, {77, 99}, {59, 99}}, kStroke),
                  outline({{59, 83}, {66, 83}, {69, 86}, {59, 86}}, kStroke)}),
           kWhite);
}

void clockFace(Canvas& c) {
    c.clipTo(100, 0, 116, 16);
    c.fill(unite({ring(108, 8, 7.5, 6), rect(107, 3, 109, 9), rect(107, 7, 112, 9)}), kWhite);
}

void battery(Canvas& c) {
    c.clipTo(100, 20, 116, 36);
    c.fill(unite({outline({{100, 24}, {113, 24}, {113, 32}, {100, 32}}, 1), rect(113, 26, 115, 30),
                  rect(102, 26, 104, 30), rect(105, 26, 107, 30), rect(108, 26, 110, 30)}),
           kWhite);
}

void memoryPlaceholder(Canvas& c) {
    c.clipTo(76, 18, 92, 34);
    c.fill(rect(78, 29, 90, 30), {1, 1, 1, 0.3});
}

// A word in small capitals over a white key cap with the button's name cut out of it.
void keyCap(Canvas& c, const ArtFonts& fonts, int top, const char* label, const char* key) {
    const int x0 = 75, x1 = 112;
    c.clipTo(x0, top, x1, top + 18);
    Lettering small(fonts.bold, 8);
    small.paint(c, label, small.centred(label, x0, x1), top + small.capHeight(), kWhite);

    const int capTop = top + 8;
    c.fill(roundRect(x0, capTop, x1, top + 18, 3), kWhite);
    Lettering cutLetters(fonts.bold, 7);
    int baseline = capTop + (10 + cutLetters.capHeight()) / 2;
    cutLetters.cutOut(c, key, cutLetters.centred(key, x0, x1), baseline);
}

void bracketMarks(Canvas& c) {
    // One 9 x 9 mark, read whole or as its left (32, 92, 4, 9) and right (37, 92, 4, 9) halves.
    c.clipTo(32, 92, 41, 101);
    ShapeP left = unite({rect(32, 92, 33, 101), rect(33, 92, 35, 93), rect(33, 100, 35, 101)});
    c.fill(left, kWhite);
    c.fill(mirrorX(left, 36.5), kWhite);
}

}  // namespace

void drawUiAtlas(Canvas& c, const ArtFonts& fonts) {
    pillCorner(c);
    crossSymbol(c);
    circleSymbol(c);
    triangleSymbol(c);
    leftRightArrows(c);
    folder(c);
    clockFace(c);
    battery(c);
    memoryPlaceholder(c);
    keyCap(c, fonts, 39, "TOOLS", "SELECT");
    keyCap(c, fonts, 60, "MENU", "START");
    bracketMarks(c);
    c.clipToAll();
}
