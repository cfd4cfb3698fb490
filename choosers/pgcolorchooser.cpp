/*
 * Lets the user pick a colour with cursors on a hue bar and a saturation/value square. The
 * starting colour is broken down once into three integer positions; after that update moves one
 * position at a time and recalcColor rebuilds the packed colour from all three. render only reads
 * this state, drawing the bar from a texture made in the constructor and the square from shaded
 * triangles. One mode flag decides which cursor the arrows move.
 */
#include "pgcolorchooser.h"

#include <math.h>

#include <pspgu.h>

#include "fzfont.h"
#include "fzimage.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

// Gives 145 positions, one for each pixel of the square and bar that render draws from 75 to 220,
// so those coordinates must change with it.
const int kMaxPos = 144;

// Field order and sizes must match the vertex format given to drawArray: a 32-bit colour, then
// three floats.
struct ColorVertex {
    unsigned int color;
    float x, y, z;
};

inline void vertex(ColorVertex* v, unsigned int color, float x, float y) {
    v->color = color;
    v->x = x;
    v->y = y;
    v->z = 0;
}

// Two triangles over (x0, y0)-(x1, y1), corners coloured top-left, top-right, bottom-left,
// bottom-right.
ColorVertex* quad(ColorVertex* v, float x0, float y0, float x1, float y1, unsigned int tl, unsigned int tr,
                  unsigned int bl, unsigned int br) {
    vertex(v + 0, tl, x0, y0);
    vertex(v + 1, tr, x1, y0);
    vertex(v + 2, bl, x0, y1);
    vertex(v + 3, tr, x1, y0);
    vertex(v + 4, br, x1, y1);
    vertex(v + 5, bl, x0, y1);
    return v + 6;
}

// A component in 0..1 as a byte. Out-of-range components only come from callers outside the
// chooser; they are held to the byte so that they cannot spill into the next channel.
inline int channel(float c) {
    float scaled = c * 255.0f;
    // The negated test also catches NaN, which fails every comparison and would otherwise reach
    // the cast.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<int>(scaled);
}

}  // namespace

void HSVtoRGB(float* r, float* g, float* b, float h, float s, float v) {
    if (s == 0.0f) {
        *r = *g = *b = v;
        return;
    }
    float x = h / 60.0f;
    float whole = floorf(x);
    // Hues far outside the circle (or not numbers) land in the last case, like any other
    // sector past 5, without converting a float that no int can hold.
    int i = (whole >= 0.0f && whole <= 6.0f) ? static_cast<int>(whole) : -1;
    // For h = 90, s = 1, v = 1: x is 1.5, so sector 1 with f = 0.5 and q = 0.5, giving (0.5, 1,
    // 0).
    float f = x - whole;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: *r = v; *g = t; *b = p; break;
    case 1: *r = q; *g = v; *b = p; break;
    case 2: *r = p; *g = v; *b = t; break;
    case 3: *r = p; *g = q; *b = v; break;
    case 4: *r = t; *g = p; *b = v; break;
    default: *r = v; *g = p; *b = q; break;
    }
}

int HSVtoRGBi(float h, float s, float v) {
    float r, g, b;
    HSVtoRGB(&r, &g, &b, h, s, v);
    unsigned int rgb = 0xff000000u | (static_cast<unsigned int>(channel(b)) << 16) |
                       (static_cast<unsigned int>(channel(g)) << 8) | static_cast<unsigned int>(channel(r));
    return static_cast<int>(rgb);
}

PGColorChooser* PGColorChooser::create(int color, int command) {
    PGColorChooser* chooser = new PGColorChooser(color, command);
    FZScreen::resetReps();
    return chooser;
}

// The exact colour passed in is kept until an arrow is pressed; the positions are truncated from
// it and take over only then.
PGColorChooser::PGColorChooser(int rgb, int command)
    : color(static_cast<int>(static_cast<unsigned int>(rgb) | 0xff000000u)), huePos(0), valuePos(0),
      saturationPos(0), hueTexture(nullptr), hueMode(false), command(command) {
    makeHueTexture();
    positionsFromColor(rgb);
}

PGColorChooser::~PGColorChooser() {
    if (hueTexture) hueTexture->release();
}

void PGColorChooser::makeHueTexture() {
    FZImage* image = FZImage::createEmpty(32, 128, 0, FZImage::rgba32);
    // Without an image hueTexture stays null, and render leaves the bar out while the rest still
    // works.
    if (!image) return;
    unsigned char* row = image->getData();
    for (int k = 0; k < 128; ++k, row += 32 * 4) {
        float r, g, b;
        HSVtoRGB(&r, &g, &b, k * 2.8125f, 1.0f, 1.0f);
        unsigned char pixel[4] = {static_cast<unsigned char>(channel(r)), static_cast<unsigned char>(channel(g)),
                                  static_cast<unsigned char>(channel(b)), 0xff};
        for (int x = 0; x < 32; ++x) {
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = pixel[c];
        }
    }
    hueTexture = FZTexture::createFromImage(image, false);
    if (hueTexture) {
        hueTexture->texEnv(0);
        hueTexture->filter(1, 1);
    }
    image->release();
}

void PGColorChooser::positionsFromColor(int rgb) {
    float r = (rgb & 0xff) / 255.0f;
    float g = ((rgb >> 8) & 0xff) / 255.0f;
    float b = ((rgb >> 16) & 0xff) / 255.0f;
    float max = fmaxf(r, fmaxf(g, b));
    float min = fminf(r, fminf(g, b));
    float d = max - min;

    float hue = 0.0f;
    if (d != 0.0f) {
        // The paired tests let exactly one branch run when two components tie for the maximum.
        // Yellow (r = g) skips the first and takes the second: -1 + 2 = 1, a sixth of the circle,
        // so huePos becomes 24.
        if (max == r && max != g) hue += (g - b) / d;
        if (max == g && max != b) hue += (b - r) / d + 2.0f;
        if (max == b && max != r) hue += (r - g) / d + 4.0f;
        hue *= 60.0f / 360.0f;
    }
    // Red with blue above green (magenta among them) gives a negative hue: it starts at red.
    huePos = static_cast<int>(hue * kMaxPos);
    if (huePos < 0) huePos = 0;
    valuePos = static_cast<int>(max * kMaxPos);
    // The axis is inverted, 0 being full saturation. Black would divide by zero, so it is given
    // the unsaturated end.
    saturationPos = max == 0.0f ? kMaxPos : static_cast<int>((1.0f - d / max) * kMaxPos);
}

void PGColorChooser::recalcColor() {
    // The factor is 359 because at 360 HSVtoRGB would reach its last case with f = 0 and return
    // magenta instead of red. Position 48 gives 119.67 degrees, which at full saturation and value
    // packs to 0xff00ff01.
    float h = static_cast<float>(huePos) / kMaxPos * 359.0f;
    float s = 1.0f - static_cast<float>(saturationPos) / kMaxPos;
    float v = static_cast<float>(valuePos) / kMaxPos;
    color = HSVtoRGBi(h, s, v);
}

// The first matching button wins, so one call moves along one axis only, and an arrow that acts
// hides the back and confirm buttons for that call. In hue mode left and right fall through to
// them.
int PGColorChooser::update(unsigned int) {
    int* reps = FZScreen::ctrlReps();
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kDown])) {
        int& pos = hueMode ? huePos : saturationPos;
        if (pos < kMaxPos) ++pos;
        recalcColor();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kUp])) {
        int& pos = hueMode ? huePos : saturationPos;
        if (pos > 0) --pos;
        recalcColor();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kRight]) && !hueMode) {
        if (valuePos < kMaxPos) ++valuePos;
        recalcColor();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isPressOrRepeat(reps[FZScreen::kLeft]) && !hueMode) {
        if (valuePos > 0) --valuePos;
        recalcColor();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) return command;
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        hueMode = !hueMode;
        return PG_CMD_REDRAW;
    }
    return PG_CMD_NONE;
}

void PGColorChooser::render() {
    // Kept across frames: drawing allocates nothing.
    static std::string title("Select color");
    static std::string noTriangle;
    static std::string toSaturationValue("Switch to saturation/value selection");
    static std::string toHue("Switch to hue selection");
    drawDialogFrame(title, noTriangle, hueMode ? toSaturationValue : toHue, 0);

    // The frame leaves ambient 0xffcccccc, which dims the bar a little.
    if (hueTexture) {
        hueTexture->bindForDisplay();
        drawImageScale(245, 75, 32, 145, 0, 0, 32, 128);
    }

    FZScreen::disable(GU_TEXTURE_2D);
    FZScreen::shadeModel(GU_SMOOTH);
    const float h = static_cast<float>(huePos) / kMaxPos * 359.0f;
    const unsigned int pureHue = static_cast<unsigned int>(HSVtoRGBi(h, 1.0f, 1.0f));
    const unsigned int white = 0xffffffffu, black = 0xff000000u, clear = 0x00000000u;
    const unsigned int swatch = static_cast<unsigned int>(color);
    ColorVertex* vertices = static_cast<ColorVertex*>(FZScreen::getListMemory(18 * sizeof(ColorVertex)));
    ColorVertex* v = vertices;
    // The first layer fades the pure hue down to white; the second, which must come after it and
    // needs alpha blending, lays black over it with opacity falling from left to right. Together
    // they give v * (1 - s * (1 - hue)) per channel, the same colour recalcColor computes.
    v = quad(v, 75, 75, 220, 220, pureHue, pureHue, white, white);
    v = quad(v, 75, 75, 220, 220, black, clear, black, clear);
    quad(v, 300, 120, 400, 220, swatch, swatch, swatch, swatch);
    FZScreen::drawArray(GU_TRIANGLES, GU_COLOR_8888 | GU_VERTEX_32BITF | GU_TRANSFORM_2D, 18, nullptr, vertices);
    FZScreen::shadeModel(GU_FLAT);
    FZScreen::enable(GU_TEXTURE_2D);

    // The cursor the arrows move is bright, the other one dimmed.
    texUI->bindForDisplay();
    FZScreen::ambientColor(hueMode ? 0xff707070 : 0xffffffff);
    // The offset 71 is 75 - 4: the cell starts four pixels before the point it marks.
    drawCell(valuePos + 71, saturationPos + 71, PGCells::kMark);
    FZScreen::ambientColor(hueMode ? 0xffffffff : 0xff707070);
    drawCell(249, huePos + 71, PGCells::kMarkLeft);
    drawCell(269, huePos + 71, PGCells::kMarkRight);

    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    drawText("Selected color", fontBig, 300, 85);
}
