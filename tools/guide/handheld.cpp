// The handheld seen from the front, its buttons in their places, and a callout per button with
// its role. Drawn in page points for a 480 x 272 page; `area`'s top left moves it.
#include <stdexcept>

#include "guidetext.h"
#include "pdfpen.h"

namespace guide {

namespace {

const Rgb kBody = {0.22f, 0.23f, 0.25f};
const Rgb kShoulder = {0.45f, 0.46f, 0.48f};
const Rgb kScreen = {0.08f, 0.10f, 0.14f};
const Rgb kControl = {0.62f, 0.63f, 0.65f};
const Rgb kButton = {0.36f, 0.37f, 0.39f};
const Rgb kLine = {0.90f, 0.55f, 0.12f};
const Rgb kInk = {0.05f, 0.05f, 0.05f};
const Rgb kRole = {0.25f, 0.25f, 0.25f};

const float kLabelSize = 8.5f;
// The callout lines start at x 140 and 340, so labels ending at 138 or starting at 342 keep a gap
// of two points to their line.
const float kLeftEdge = 138;   // left labels end here
const float kRightEdge = 342;  // right labels start here

// Where a button's callout goes: its label's side and top, and the line to the button.
struct Callout {
    // Has to equal a row's key character for character, since drawHandheld finds the callout by
    // comparing the two.
    const char* key;
    bool left;
    float top;
    // Runs from the label to the button and needs at least one point, because a dot is drawn at
    // the last one.
    std::vector<fz_point> line;
};

// Built once, on the first call, so pointers into it stay good afterwards. Each line starts 8
// points below its label's top, level with the key's baseline: top 44 gives y 52. Square's line
// passes beneath Cross at y 156 and then rises to its button, so it runs over no other button.
const std::vector<Callout>& callouts() {
    static const std::vector<Callout> table = {
        {"Left trigger", true, 44, {{140, 52}, {175, 74}}},
        {"Up, Down", true, 80, {{140, 88}, {171, 103}}},
        {"Left, Right", true, 110, {{140, 118}, {161, 112}}},
        {"Nub", true, 140, {{140, 148}, {164, 146}}},
        {"Select", true, 186, {{140, 194}, {229, 194}, {229, 171}}},
        {"Right trigger", false, 44, {{340, 52}, {305, 74}}},
        {"Triangle", false, 76, {{340, 84}, {313, 103}}},
        {"Circle", false, 100, {{340, 108}, {328, 117}}},
        {"Cross", false, 124, {{340, 132}, {314, 135}}},
        {"Square", false, 148, {{340, 156}, {292, 156}, {292, 125}}},
        {"Start", false, 186, {{340, 194}, {251, 194}, {251, 171}}},
    };
    return table;
}

fz_point at(fz_point p, float dx, float dy) {
    return fz_point{p.x + dx, p.y + dy};
}

// Paints back to front, later shapes covering earlier ones: the shoulders reach down to y 86 and
// the body starts at 78, so it hides their lower part.
void drawBody(const Pen& pen, float dx, float dy) {
    pen.fillRoundRect(fz_rect{160 + dx, 70 + dy, 202 + dx, 86 + dy}, 5, kShoulder);
    pen.fillRoundRect(fz_rect{278 + dx, 70 + dy, 320 + dx, 86 + dy}, 5, kShoulder);
    pen.fillRoundRect(fz_rect{150 + dx, 78 + dy, 330 + dx, 178 + dy}, 30, kBody);
    pen.fillRoundRect(fz_rect{192 + dx, 88 + dy, 288 + dx, 160 + dy}, 3, kScreen);
    // Pen::text takes the left end of the text, so half the measured width comes off the screen's
    // middle, x 240.
    float w = pen.width("Pagrel", 10, true);
    pen.text("Pagrel", 240 + dx - w / 2, 128 + dy, 10, true, {0.55f, 0.58f, 0.65f});

    // Directional pad and nub.
    pen.fillRoundRect(fz_rect{160 + dx, 108 + dy, 182 + dx, 116 + dy}, 1.5f, kControl);
    // Both bars are centred on (171, 112); moving one means moving the other.
    pen.fillRoundRect(fz_rect{167 + dx, 101 + dy, 175 + dx, 123 + dy}, 1.5f, kControl);
    pen.fillCircle(171 + dx, 146 + dy, 7, kControl);
    pen.fillCircle(171 + dx, 146 + dy, 4, kShoulder);

    // Face buttons, each with its symbol in its own colour.
    const fz_point triangle = {309 + dx, 106 + dy}, circle = {323 + dx, 120 + dy}, cross = {309 + dx, 134 + dy},
                   square = {295 + dx, 120 + dy};
    // The discs go down before the symbols, which they would otherwise cover.
    for (fz_point p : {triangle, circle, cross, square}) pen.fillCircle(p.x, p.y, 6.5f, kButton);
    // With y downwards, the negative offset is the tip.
    pen.strokeLines({at(triangle, 0, -3.2f), at(triangle, 3, 2.2f), at(triangle, -3, 2.2f)}, true, 1,
                    {0.35f, 0.85f, 0.65f});
    pen.strokeCircle(circle.x, circle.y, 3, 1, {0.95f, 0.40f, 0.45f});
    pen.strokeLines({at(cross, -2.6f, -2.6f), at(cross, 2.6f, 2.6f)}, false, 1, {0.50f, 0.70f, 1.0f});
    pen.strokeLines({at(cross, -2.6f, 2.6f), at(cross, 2.6f, -2.6f)}, false, 1, {0.50f, 0.70f, 1.0f});
    pen.strokeLines({at(square, -2.6f, -2.6f), at(square, 2.6f, -2.6f), at(square, 2.6f, 2.6f),
                     at(square, -2.6f, 2.6f)},
                    true, 1, {0.95f, 0.60f, 0.85f});

    // Select and Start, below the screen.
    pen.fillRoundRect(fz_rect{222 + dx, 166 + dy, 236 + dx, 172 + dy}, 3, kControl);
    pen.fillRoundRect(fz_rect{244 + dx, 166 + dy, 258 + dx, 172 + dy}, 3, kControl);
}

}  // namespace

// Only the top left of `area` is read; nothing is scaled or clipped to its size. The labels begin
// at y 44, which is why drawPage passes y - 40: the first label then starts 4 points below its
// current y.
void drawHandheld(const Pen& pen, fz_rect area, const std::vector<KeyRow>& rows) {
    const float dx = area.x0, dy = area.y0;
    drawBody(pen, dx, dy);
    for (const KeyRow& row : rows) {
        const Callout* c = nullptr;
        for (const Callout& candidate : callouts()) {
            if (row.key == candidate.key) c = &candidate;
        }
        // A button without a row just gets no callout, but a row without a callout ends the build.
        if (!c) throw std::runtime_error("the drawing has no place for the button " + row.key);
        std::vector<fz_point> line;
        for (fz_point p : c->line) line.push_back(at(p, dx, dy));
        pen.strokeLines(line, false, 0.8f, kLine);
        pen.fillCircle(line.back().x, line.back().y, 1.6f, kLine);
        float keyW = pen.width(row.key, kLabelSize, true), roleW = pen.width(row.role, kLabelSize, false);
        // Left labels are right-aligned, so key and role, in different weights, each take off
        // their own width: a key 40 points wide starts at 98.
        float keyX = c->left ? kLeftEdge - keyW : kRightEdge, roleX = c->left ? kLeftEdge - roleW : kRightEdge;
        pen.text(row.key, keyX + dx, c->top + 8 + dy, kLabelSize, true, kInk);
        pen.text(row.role, roleX + dx, c->top + 18 + dy, kLabelSize, false, kRole);
    }
}

}  // namespace guide
