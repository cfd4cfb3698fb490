/*
 * Draws the shared 2D interface: images, rounded panels, font text, pop-ups, dialogs and scrolling
 * menus. load() has to fill the static fonts and textures first, since the drawing code uses them
 * without testing them. Shapes are written as vertices into display list memory and drawn with
 * whatever texture and ambient colour are current, so the composite methods bind the interface
 * texture for panels and signs, then a font for text. The input methods and drawMenu share selItem
 * and topItem: input moves the selection, and drawMenu scrolls the window to hold it.
 */
#include "pglayer.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <pspgu.h>

#include "fzfont.h"
#include "fzimage.h"
#include "fzinstreammem.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pguser.h"
#include "resources.h"

FZFont* PGLayer::fontBig = nullptr;
FZFont* PGLayer::fontSmall = nullptr;
FZTexture* PGLayer::texUI = nullptr;
FZTexture* PGLayer::texUI2 = nullptr;
FZTexture* PGLayer::texLogo = nullptr;

namespace {

// GU_TRANSFORM_2D takes screen pixels and texels as they are; the format below leaves it out, so
// its vertices pass through the current matrices.
const int kSpriteFormat = GU_TEXTURE_32BITF | GU_VERTEX_32BITF | GU_TRANSFORM_2D;
const int kTransformedFormat = GU_TEXTURE_32BITF | GU_VERTEX_32BITF;

// drawMenu's list: the top of its first row, the line no row may pass, and the most rows it
// shows. menuRowsShown gives the rows from these, for drawMenu and for paging alike.
const int kMenuRowsTop = 60;
const int kMenuRowsBottom = 250;
const int kMenuMostRows = 8;

struct Vertex {
    float u, v, x, y, z;
};

inline void corner(Vertex* out, float u, float v, float x, float y) {
    out->u = u;
    out->v = v;
    out->x = x;
    out->y = y;
    out->z = 0;
}

// Writes one sprite: screen (x0, y0)-(x1, y1) textured from (u0, v0)-(u1, v1).
inline void sprite(Vertex* out, float u0, float v0, float x0, float y0, float u1, float v1, float x1, float y1) {
    corner(out, u0, v0, x0, y0);
    corner(out + 1, u1, v1, x1, y1);
}

Vertex* listVertices(int count) {
    return static_cast<Vertex*>(FZScreen::getListMemory(count * static_cast<int>(sizeof(Vertex))));
}

// Null when the image or the texture cannot be made (the heap is exhausted).
FZTexture* textureFromPNG(unsigned char* data, int size, int envMode) {
    FZInputStreamMem* in = FZInputStreamMem::create(reinterpret_cast<char*>(data), size);
    if (!in) return nullptr;
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    if (!image) return nullptr;
    FZTexture* texture = FZTexture::createFromImage(image, false);
    image->release();
    if (!texture) return nullptr;
    texture->texEnv(envMode);
    texture->filter(0, 0);
    return texture;
}

FZFont* uiFont(int size) {
    FZFont* font = FZFont::createFromMemory(res_uifont, size_res_uifont, size, false);
    if (!font) return nullptr;
    font->texEnv(0);
    font->filter(0, 0);
    return font;
}

}  // namespace

PGLayer::PGLayer() : topItem(0), selItem(0) {}

PGLayer::~PGLayer() {}

// All five are attempted even if one fails; the result is true only when none is null.
bool PGLayer::load() {
    fontBig = uiFont(14);
    fontSmall = uiFont(11);
    texUI = textureFromPNG(res_uitex, size_res_uitex, 0);
    texUI2 = textureFromPNG(res_uitex2, size_res_uitex2, 0);
    texLogo = textureFromPNG(res_logo, size_res_logo, 3);
    return fontBig && fontSmall && texUI && texUI2 && texLogo;
}

// confirmButton, confirmCell and backButton read the same option, so that the sign shown matches
// the button that acts and confirm and back never coincide.
int PGLayer::confirmButton() {
    return PGUser::options.bInvertXO ? FZScreen::kCircle : FZScreen::kCross;
}

const PGCell& PGLayer::confirmCell() {
    return PGUser::options.bInvertXO ? PGCells::kCircle : PGCells::kCross;
}

int PGLayer::backButton() {
    return PGUser::options.bInvertXO ? FZScreen::kCross : FZScreen::kCircle;
}

void PGLayer::drawImage(int x, int y, int w, int h, int tx, int ty) {
    Vertex* v = listVertices(2);
    sprite(v, tx, ty, x, y, tx + w, ty + h, x + w, y + h);
    FZScreen::drawArray(GU_SPRITES, kSpriteFormat, 2, nullptr, v);
}

void PGLayer::drawImageScale(int x, int y, int w, int h, int tx, int ty, int tw, int th) {
    Vertex* v = listVertices(2);
    sprite(v, tx, ty, x, y, tx + tw, ty + th, x + w, y + h);
    FZScreen::drawArray(GU_SPRITES, kSpriteFormat, 2, nullptr, v);
}

// Both corners name the same texel, r in from the cell's corner, so the rectangle is filled evenly
// from one texel under the ambient colour.
void PGLayer::drawRect(int x, int y, int w, int h, int r, int tx, int ty) {
    Vertex* v = listVertices(2);
    float fu = tx + r, fv = ty + r;
    sprite(v, fu, fv, x, y, fu, fv, x + w, y + h);
    FZScreen::drawArray(GU_SPRITES, kSpriteFormat, 2, nullptr, v);
}

// Uses one r by r quarter of a round shape; swapping its u or v ends mirrors it into the other
// corners. The right corners begin at x + w, so the pill covers w + r by h + r pixels: w 180 and r
// 8 would give 188. The seven pieces meet without overlapping, which keeps a translucent colour
// even. w and h have to be at least r.
void PGLayer::drawPill(int x, int y, int w, int h, int r, int tx, int ty) {
    Vertex* v = listVertices(14);
    float fu = tx + r, fv = ty + r;
    sprite(v + 0, tx, ty, x, y, tx + r, ty + r, x + r, y + r);
    sprite(v + 2, tx + r, ty, x + w, y, tx, ty + r, x + w + r, y + r);
    sprite(v + 4, tx, ty + r, x, y + h, tx + r, ty, x + r, y + h + r);
    sprite(v + 6, tx + r, ty + r, x + w, y + h, tx, ty, x + w + r, y + h + r);
    sprite(v + 8, fu, fv, x + r, y, fu, fv, x + w, y + h + r);
    sprite(v + 10, fu, fv, x, y + r, fu, fv, x + r, y + h);
    sprite(v + 12, fu, fv, x + w, y + r, fu, fv, x + w + r, y + h);
    FZScreen::drawArray(GU_SPRITES, kSpriteFormat, 14, nullptr, v);
}

// Rounds the top only. The middle strip runs on to y + h + r but the sides stop at y + h, so
// drawDialogFrame puts y + h at or past the bottom of the 272 pixel screen (20 + 272, 242 + 30),
// where the open corners do not show.
void PGLayer::drawTPill(int x, int y, int w, int h, int r, int tx, int ty) {
    Vertex* v = listVertices(10);
    float fu = tx + r, fv = ty + r;
    sprite(v + 0, tx, ty, x, y, tx + r, ty + r, x + r, y + r);
    sprite(v + 2, tx + r, ty, x + w, y, tx, ty + r, x + w + r, y + r);
    sprite(v + 4, fu, fv, x + r, y, fu, fv, x + w, y + h + r);
    sprite(v + 6, fu, fv, x, y + r, fu, fv, x + r, y + h);
    sprite(v + 8, fu, fv, x + w, y + r, fu, fv, x + w + r, y + h);
    FZScreen::drawArray(GU_SPRITES, kSpriteFormat, 10, nullptr, v);
}

// Measures the first line only, one byte a glyph, as drawText reads it. Null, or text without a
// visible glyph, gives 0 even when there are spaces.
int PGLayer::textW(const char* s, FZFont* font) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    if (!p || !*p || *p == '\n') return 0;
    bool anyGlyph = false;
    for (const unsigned char* q = p; *q; ++q) {
        if (*q >= 33) {
            anyGlyph = true;
            break;
        }
    }
    if (!anyGlyph) return 0;
    FZCharMetrics* m = font->getMetrics();
    int w = 0;
    for (; *p && *p != '\n'; ++p) {
        if (*p == 32) {
            w += m[32].xadvance;
        } else if (*p >= 33) {
            w += m[*p].xadvance;
        }
    }
    return w;
}

// A negative count means the whole string. Returns the pen's x after the last character, or 0
// rather than x when there is no visible glyph. With justify, spaces add spaceWidth to d and leave
// the returned px alone.
int PGLayer::drawText(const char* s, FZFont* font, int x, int y, int count, bool lineBreaks, bool justify,
                      float spaceWidth, bool transformed) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    if (count < 0) count = static_cast<int>(strlen(s));
    int glyphs = 0;
    for (int i = 0; i < count; ++i) {
        // Has to agree with the loop below on which bytes are glyphs, since this count sizes the
        // reservation and the draw.
        if (p[i] > 32) ++glyphs;
    }
    if (count == 0 || glyphs == 0) return 0;

    // GU sprites stay aligned to the screen, so text that a matrix may turn needs two triangles,
    // six vertices a glyph.
    const int perGlyph = transformed ? 6 : 2;
    Vertex* vertices = listVertices(glyphs * perGlyph);
    Vertex* v = vertices;
    FZCharMetrics* m = font->getMetrics();
    int px = x, py = y;
    float d = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char c = p[i];
        if (c == '\n') {
            if (lineBreaks) {
                px = x;
                d = 0;
                py += font->getLineHeight();
            }
            continue;
        }
        if (c == ' ') {
            if (justify) {
                d += spaceWidth;
            } else {
                px += m[32].xadvance;
            }
            continue;
        }
        if (c < 33) continue;
        const FZCharMetrics& g = m[c];
        // d keeps the fraction and only the drawn position is floored, so rounding does not pile
        // up: two spaces of 4.5 move the text 9 pixels, not 8.
        int left = justify ? x + static_cast<int>(floorf(d)) : px;
        float x0 = left + g.xoffset, y0 = py + g.yoffset;
        float x1 = x0 + g.width, y1 = y0 + g.height;
        float u0 = g.x, v0 = g.y, u1 = g.x + g.width, v1 = g.y + g.height;
        if (transformed) {
            corner(v + 0, u0, v0, x0, y0);
            corner(v + 1, u1, v0, x1, y0);
            corner(v + 2, u0, v1, x0, y1);
            corner(v + 3, u1, v0, x1, y0);
            corner(v + 4, u1, v1, x1, y1);
            corner(v + 5, u0, v1, x0, y1);
            v += 6;
        } else {
            sprite(v, u0, v0, x0, y0, u1, v1, x1, y1);
            v += 2;
        }
        px += g.xadvance;
        if (justify) d += g.xadvance;
    }
    if (transformed) {
        FZScreen::drawArray(GU_TRIANGLES, kTransformedFormat, glyphs * 6, nullptr, vertices);
    } else {
        FZScreen::drawArray(GU_SPRITES, kSpriteFormat, glyphs * 2, nullptr, vertices);
    }
    return px;
}

int PGLayer::drawText(const char* s, FZFont* font, int x, int y) {
    return drawText(s, font, x, y, -1, true, false, 0, false);
}

// textW sees the first line alone and later lines start at the same x, so only the first is
// centred. A 100 pixel line on the 480 pixel screen starts at 190.
int PGLayer::drawTextHC(const char* s, FZFont* font, int y) {
    return drawText(s, font, (FZScreen::kWidth - textW(s, font)) / 2, y);
}

void PGLayer::drawErrorBand(const char* text) {
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf06060ff);
    drawRect(0, 126, FZScreen::kWidth, 26, PG_CELL_PLAIN);
    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xff222222);
    drawTextHC(text, fontBig, 130);
}

void PGLayer::drawLabelPill(const char* text, int y, unsigned pillColor, unsigned textColor) {
    texUI->bindForDisplay();
    FZScreen::ambientColor(pillColor);
    drawPill(150, y, 180, 20, PG_CELL_PLAIN);
    fontBig->bindForDisplay();
    FZScreen::ambientColor(textColor);
    drawTextHC(text, fontBig, y + 4);
}

// Wraps at both ends: with 5 items, up from 0 gives 4 and down from 4 gives 0. topItem is left for
// drawMenu to correct.
void PGLayer::menuCursorUpdate(unsigned int, int count) {
    int* reps = FZScreen::ctrlReps();
    int up = reps[FZScreen::kUp], down = reps[FZScreen::kDown];
    if (FZScreen::isPressOrRepeat(up)) {
        --selItem;
        if (selItem < 0) selItem = count - 1;
    }
    if (FZScreen::isPressOrRepeat(down)) {
        ++selItem;
        if (selItem >= count) selItem = 0;
    }
}

// Fits rows into the 190 pixels between top and bottom, held to 1..8: a line height of 30 gives 6,
// one of 16 gives 11 and so 8. Without a font it answers 8 instead of dividing by zero.
int PGLayer::menuRowsShown() {
    int lh = fontBig ? fontBig->getLineHeight() : 0;
    if (lh <= 0) return kMenuMostRows;
    int rows = (kMenuRowsBottom - kMenuRowsTop) / lh;
    return rows < 1 ? 1 : rows > kMenuMostRows ? kMenuMostRows : rows;
}

// Moves the selection by a screenful, stopping at the ends instead of wrapping; true only when it
// moved. Both triggers at once cancel out.
bool PGLayer::menuPageUpdate(int count) {
    int* reps = FZScreen::ctrlReps();
    int back = reps[FZScreen::kLTrigger], on = reps[FZScreen::kRTrigger];
    const int rows = menuRowsShown();
    int step = 0;
    if (FZScreen::isPressOrRepeat(back)) step -= rows;
    if (FZScreen::isPressOrRepeat(on)) step += rows;
    if (step == 0 || count <= 0) return false;
    int target = selItem + step;
    if (target < 0) target = 0;
    if (target > count - 1) target = count - 1;
    if (target == selItem) return false;
    // The window moves as far as the selection, so the highlight keeps its row where it can. With
    // 20 items, 8 rows, topItem 2 and selItem 5, paging on gives target 13 and top 10, still the
    // fourth row.
    int top = topItem + (target - selItem);
    int lastTop = count > rows ? count - rows : 0;
    if (top > lastTop) top = lastTop;
    if (top < 0) top = 0;
    // topItem may lag behind a selection that wrapped since the last drawMenu. With 20 items, 8
    // rows, topItem 0 and selItem 19, paging back gives target 11 and top 0, which becomes 4 so
    // that item 11 shows.
    if (target < top) top = target;
    if (target > top + rows - 1) top = target - rows + 1;
    topItem = top;
    selItem = target;
    return true;
}

void PGLayer::drawPopup(const std::string& text, const std::string& title, int frameColor, int barColor, int textColor) {
    texUI->bindForDisplay();
    int lines = 1;
    for (char c : text) {
        if (c == '\n') ++lines;
    }
    // 25 pixels a line, and 25 more for the title bar: one line gives h 25 and top (272 - 50) / 2
    // = 111.
    int h = 25 * lines;
    int top = (FZScreen::kHeight - (h + 25)) / 2;
    FZScreen::ambientColor(frameColor);
    drawPill(40, top, 394, h + 25, PG_CELL_PLAIN);
    FZScreen::ambientColor(barColor);
    drawPill(45, top + 5, 384, 20, PG_CELL_PLAIN);
    FZScreen::ambientColor(withAlpha(frameColor, 0xff));
    drawCell(410, top + 9, PGCells::kClose);
    fontBig->bindForDisplay();
    FZScreen::ambientColor(textColor);
    drawText(title.c_str(), fontBig, 51, top + 9);
    drawText(text.c_str(), fontBig, 51, top + 35);
}

void PGLayer::drawDialogFrame(const std::string& title, const std::string& triangleLabel,
                              const std::string& circleLabel, int flags) {
    // The label ends at x 440 and its sign stands 25 pixels before it, so both shift with the
    // label's width.
    int w = textW(circleLabel.c_str(), fontBig);
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xf0222222);
    drawTPill(20, 20, 434, 272, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xffaaaaaa);
    drawPill(25, 25, 424, 20, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xff555555);
    drawTPill(25, 242, 423, 30, PG_CELL_PLAIN);
    FZScreen::ambientColor(0xff000000);
    drawCell(430, 29, PGCells::kClose);
    FZScreen::ambientColor(0xffcccccc);
    // A row with nothing to confirm shows no confirm button.
    if (!circleLabel.empty() || (flags & PGMenuItem::kSteppedValue))
        drawCell(415 - w, 248, (flags & PGMenuItem::kSteppedValue) ? PGCells::kLeftRight : confirmCell());
    if (!triangleLabel.empty() || (flags & PGMenuItem::kOwnTriangleLabel)) drawCell(37, 248, PGCells::kTriangle);
    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    drawText(title.c_str(), fontBig, 31, 28);
    FZScreen::ambientColor(0xffcccccc);
    if (!triangleLabel.empty()) drawText(triangleLabel.c_str(), fontBig, 62, 248);
    drawText(circleLabel.c_str(), fontBig, 440 - w, 248);
}

// The list must not be empty and selItem must index it, since the selected item is read
// unconditionally. Bar, icons and swatches are drawn before the font is bound, which also puts the
// labels on top.
void PGLayer::drawMenu(const std::string& title, const std::string& triangleLabel, std::vector<PGMenuItem>& items) {
    const int n = static_cast<int>(items.size());
    const int lh = fontBig->getLineHeight();
    // The rows that show, as the triggers page by them.
    const int rows = menuRowsShown();
    // k is the selected row within the window. If it falls outside, topItem moves just enough:
    // topItem 0, selItem 19 and 8 rows give topItem 12 and k 7.
    int k = selItem - topItem;
    if (k < 0) {
        topItem = selItem;
        k = 0;
    }
    if (k > rows - 1) {
        topItem = selItem - (rows - 1);
        k = rows - 1;
    }
    const int kSel = k;
    const bool scroll = n > rows;
    PGMenuItem& selected = items[selItem];
    const std::string& caption =
        (selected.flags & PGMenuItem::kOwnTriangleLabel) ? selected.triangleLabel : triangleLabel;
    drawDialogFrame(title, caption, selected.circleLabel, selected.flags);

    auto shown = [&](int row) { return row < rows && topItem + row < n; };

    texUI->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    for (int row = 0; shown(row); ++row) {
        // The bar would cover this row's icon, so it is drawn after the bar, in black.
        if (row == kSel) continue;
        if (items[topItem + row].flags & PGMenuItem::kFolderIcon) drawCell(40, kMenuRowsTop + row * lh, PGCells::kFolder);
    }
    drawPill(25, kMenuRowsTop + kSel * lh - 3, scroll ? 400 : 424, 19, PG_CELL_PLAIN);
    if (selected.flags & PGMenuItem::kFolderIcon) {
        FZScreen::ambientColor(0xff000000);
        drawCell(40, kMenuRowsTop + kSel * lh, PGCells::kFolder);
    }
    if (scroll) {
        FZScreen::ambientColor(0xff555555);
        drawPill(436, 57, 12, 173, PG_CELL_PLAIN);
        FZScreen::ambientColor(0xffaaaaaa);
        float fn = static_cast<float>(n);
        // The thumb takes the window's share of the 173 pixel track: 20 items, 8 rows and topItem
        // 12 give an offset of 103 and a height of 69. Long lists keep at least 15 pixels.
        int thumbY = static_cast<int>(static_cast<float>(topItem) / fn * 173.0f);
        int thumbH = static_cast<int>(static_cast<float>(rows) / fn * 173.0f);
        if (thumbH < 15) thumbH = 15;
        drawPill(436, 57 + thumbY, 12, thumbH, PG_CELL_PLAIN);
    }
    for (int row = 0; shown(row); ++row) {
        PGMenuItem& item = items[topItem + row];
        if (item.flags & PGMenuItem::kColorSwatch) {
            // Drawn after the bar so that it shows on the selected row too. Labels start at x 65,
            // so the swatch sits 10 pixels past the label's end.
            FZScreen::ambientColor(withAlpha(item.color, 0xff));
            drawRect(textW(item.label.c_str(), fontBig) + 75, kMenuRowsTop + 3 + row * lh, 70, 15, PG_CELL_PLAIN);
        }
    }
    fontBig->bindForDisplay();
    FZScreen::ambientColor(0xffffffff);
    for (int row = 0; shown(row); ++row) {
        if (row == kSel) continue;
        const PGMenuItem& item = items[topItem + row];
        FZScreen::ambientColor((item.flags & PGMenuItem::kGreyed) ? 0xff808080 : 0xffffffff);
        drawText(item.label.c_str(), fontBig, 65, kMenuRowsTop + row * lh);
    }
    FZScreen::ambientColor((selected.flags & PGMenuItem::kGreyed) ? 0xff808080 : 0xff000000);
    drawText(selected.label.c_str(), fontBig, 65, kMenuRowsTop + kSel * lh);
}

// Negative sizes count as 0. 1572864 bytes give 1 whole and 5 tenths, printed as 1.5M.
void PGLayer::formatMebibytes(int bytes, char* out, size_t size) {
    unsigned b = bytes > 0 ? static_cast<unsigned>(bytes) : 0u;
    unsigned whole = b >> 20;
    // The tenths of what is left of a mebibyte, rounded: at most 10, and no product past 32 bits.
    unsigned tenths = ((b & 0xfffffu) * 10u + 0x80000u) >> 20;
    // Rounding can reach a full unit: 2097151 bytes give 1 and 10 tenths, which carries to 2.0M
    // instead of printing 1.10M.
    if (tenths == 10) {
        whole++;
        tenths = 0;
    }
    snprintf(out, size, "%u.%uM", whole, tenths);
}

void PGLayer::drawClockAndBattery(const std::string& label) {
    texUI->bindForDisplay();
    FZScreen::ambientColor(0xffbbbbbb);
    drawCell(350, 226, PGCells::kBattery);
    drawCell(405, 222, PGCells::kClock);
    drawCell(292, 224, PGCells::kMemory);
    fontSmall->bindForDisplay();
    FZScreen::ambientColor(0xffbbbbbb);
    // Set flush right, so that a label of any width ends at x 450.
    drawText(label.c_str(), fontSmall, 450 - textW(label.c_str(), fontSmall), 205);
    int hour = 0, minute = 0;
    FZScreen::getTime(hour, minute);
    int battery = FZScreen::getBattery();
    int memory = FZScreen::getUsedMemory();
    char time[20], percent[20], used[20];
    snprintf(time, sizeof(time), "%02d:%02d", hour, minute);
    snprintf(percent, sizeof(percent), "%d%%", battery);
    formatMebibytes(memory, used, sizeof(used));
    drawText(time, fontSmall, 425, 224);
    drawText(percent, fontSmall, 370, 224);
    drawText(used, fontSmall, 310, 224);
}
