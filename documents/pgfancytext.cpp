#include "pgfancytext.h"

#include <pspgu.h>
#include <stdlib.h>
#include <string.h>

#include "fzimage.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "markupentities.h"
#include "pgcommands.h"
#include "pguser.h"
#include "resources.h"

namespace {

const char* kBuiltinFont = "pagrel:builtin";
const int kImageSide = 512;
const int kDrawSpeed = 5;
const int kPanDeadZone = 31;

// The page's 8-bit coverage goes straight into a palette texture; the layout's buffer is read
// while it is written into the image, rotated and already in the processor's swizzled order
// (16-byte by 8-row blocks, blocks in row order), so no frame swizzles or allocates.
FZImage* pImage = nullptr;
FZTexture* pTexture = nullptr;
// The view whose page the image holds.
const PGFancyText* imageHolder = nullptr;

inline size_t swizzledOffset(int u, int v) {
    const int blocksPerRow = kImageSide / 16;
    return ((size_t)(v >> 3) * blocksPerRow + (u >> 4)) * 128 + (size_t)(v & 7) * 16 + (u & 15);
}

// Writes the page's coverage (null: none, the background alone) into the image, turned by the
// rotation. Upright, a block's row is 16 bytes in a row of the page and is copied whole.
void copyPageToImage(const unsigned char* page, int rotation, int pageW, int pageH) {
    unsigned int* clut = pImage->getCLUT();
    for (unsigned i = 0; i < 256; i++) clut[i] = (i << 24) | 0x00ffffff;
    unsigned char* image = pImage->getData();
    if (rotation == 0 && pageW % 16 == 0) {
        for (int y = 0; y < pageH; y++) {
            const unsigned char* row = page ? page + (size_t)y * pageW : nullptr;
            for (int x = 0; x < pageW; x += 16) {
                if (row)
                    memcpy(image + swizzledOffset(x, y), row + x, 16);
                else
                    memset(image + swizzledOffset(x, y), 0, 16);
            }
        }
        return;
    }
    // Screen column u and row v of page pixel (x, y): u = u0 + x * ux + y * uy, likewise v.
    int u0 = 0, ux = 1, uy = 0, v0 = 0, vx = 0, vy = 1;
    switch (rotation) {
        case 1:  // the page's top edge along the right edge of the screen
            u0 = FZScreen::kWidth - 1, ux = 0, uy = -1, v0 = 0, vx = 1, vy = 0;
            break;
        case 2:  // upside down
            u0 = FZScreen::kWidth - 1, ux = -1, uy = 0, v0 = FZScreen::kHeight - 1, vx = 0, vy = -1;
            break;
        case 3:  // the page's top edge along the left edge of the screen
            u0 = 0, ux = 0, uy = 1, v0 = FZScreen::kHeight - 1, vx = -1, vy = 0;
            break;
    }
    for (int y = 0; y < pageH; y++) {
        const unsigned char* row = page ? page + (size_t)y * pageW : nullptr;
        int u = u0 + y * uy, v = v0 + y * vy;
        for (int x = 0; x < pageW; x++, u += ux, v += vx) image[swizzledOffset(u, v)] = row ? row[x] : 0;
    }
}

// The preferences the text views applied last, shared by every text view.
bool applied = false;
std::string lastFont;
std::string lastPage;
int lastSize = 0;
int linesGap = 0;
int borders = 0;
bool justified = true;

bool startsWithNoCase(const unsigned short* p, const unsigned short* end, const char* pattern) {
    for (; *pattern; ++p, ++pattern) {
        if (p == end) return true;  // cut off by the end of the input: taken as matched
        unsigned short c = *p;
        if (c >= 'A' && c <= 'Z') c = (unsigned short)(c - 'A' + 'a');
        if (c != (unsigned char)*pattern) return false;
    }
    return true;
}

// Just past the first `pattern` at or after p, or the end.
const unsigned short* pastNoCase(const unsigned short* p, const unsigned short* end, const char* pattern) {
    size_t n = strlen(pattern);
    for (; p < end; ++p) {
        if ((size_t)(end - p) >= n && startsWithNoCase(p, end, pattern)) return p + n;
    }
    return end;
}

const unsigned short* pastChar(const unsigned short* p, const unsigned short* end, unsigned short c) {
    for (; p < end; ++p)
        if (*p == c) return p + 1;
    return end;
}

void put(unsigned short*& o, const char* ascii) {
    for (; *ascii; ascii++) *o++ = (unsigned char)*ascii;
}

}  // namespace

PGFancyText::PGFancyText() : layout(nullptr), rotation(0), dirty(false), pageInImage(false) {}

PGFancyText::~PGFancyText() {
    if (imageHolder == this) imageHolder = nullptr;
}

unsigned short* PGFancyText::reduceMarkup(const unsigned short* input, int length, int& reducedLength) {
    if (length < 0) length = 0;
    // The mark, the units, a list tag cut off after its first letter (two units become four)
    // and the terminator.
    unsigned short* out = static_cast<unsigned short*>(calloc((size_t)length + 4, sizeof(unsigned short)));
    if (!out) return nullptr;
    static const char* const skippedBlocks[][2] = {
        {"<head", "</head>"},
        {"<description", "</description>"},
        {"<binary", "</binary>"},
        {"<stylesheet", "</stylesheet>"},
    };
    static const char* const paragraphTags[] = {"<h", "<br", "<p", "<empty-line/", "<subtitle", "<title"};
    static const char* const listTags[] = {"<li", "<dt", "<dl"};

    const unsigned short* p = input;
    const unsigned short* end = input + length;
    unsigned short* o = out;
    *o++ = 0xFEFF;
    while (p < end) {
        bool done = false;
        const unsigned short* after = nullptr;
        unsigned code = 0;
        if (*p == '<') {
            for (auto& block : skippedBlocks) {
                if (startsWithNoCase(p, end, block[0])) {
                    p = pastNoCase(p, end, block[1]);
                    done = true;
                    break;
                }
            }
            for (const char* tag : paragraphTags) {
                if (done) break;
                if (startsWithNoCase(p, end, tag)) {
                    p = pastChar(p, end, '>');
                    put(o, "\n\t");
                    done = true;
                }
            }
            // An item starts a paragraph of its own, as the indented line after a line feed
            // does; joined to the text before it, it would run on in the same line.
            for (const char* tag : listTags) {
                if (done) break;
                if (startsWithNoCase(p, end, tag)) {
                    p = pastChar(p, end, '>');
                    put(o, "\n\t* ");
                    done = true;
                }
            }
            if (!done) p = pastChar(p, end, '>');
        } else if (*p == '&' && startsWithNoCase(p, end, "&#8209;")) {
            p = pastChar(p, end, ';');
            *o++ = '-';
        } else if (*p == '&' && startsWithNoCase(p, end, "&nbsp;")) {
            p = pastChar(p, end, ';');
            *o++ = ' ';
        } else if (*p == '&' && markupEntity(p, end, after, code)) {
            p = after;
            if (code >= 0x10000) {
                *o++ = (unsigned short)(0xD800 + ((code - 0x10000) >> 10));
                *o++ = (unsigned short)(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else if (code) {
                *o++ = (unsigned short)code;
            }
        } else if (*p == '\n') {
            // A line feed in markup is white space between words; after a blank, a tab or a
            // paragraph's start it adds nothing.
            ++p;
            unsigned short before = o[-1];
            if (before != ' ' && before != '\t' && before != '\n' && before != 0xFEFF) *o++ = ' ';
        } else {
            *o++ = *p++;
        }
    }
    reducedLength = (int)(o - out) - 1;
    return out;
}

void PGFancyText::parseText(char* buffer, int length) {
    std::string encoding = PGUser::options.txtTextCodepage;
    layout.takeText(buffer, length, &encoding[0]);
}

void PGFancyText::parseHTML(char* buffer, int length) {
    // Markup is decoded before it is reduced, so that a character a reference stands for is
    // written as a unit whatever codepage the markup came in, and tags in UTF-16 markup are
    // seen; the reduced units go to the layout as UTF-16LE, told so by their mark.
    std::string encoding = PGUser::options.txtTextCodepage;
    int count = 0;
    unsigned short* units = decodeTextInPlace(buffer, length, encoding.c_str(), count);
    // The language the markup declares chooses the hyphenation.
    if (units) layout.setLanguage(markupLanguage(units, count).c_str());
    int reduced = 0;
    unsigned short* text = units ? reduceMarkup(units, count, reduced) : nullptr;
    free(units);
    if (!text) {
        // Out of memory: an empty text rather than a view without one.
        text = static_cast<unsigned short*>(calloc(2, sizeof(unsigned short)));
        if (text) text[0] = 0xFEFF;
        reduced = 0;
    }
    // The mark, the reduced units and the terminating 0 unit.
    layout.setText(reinterpret_cast<char*>(text), text ? 2 * (reduced + 2) : 0, (char*)"UTF-16LE");
    free(text);
}

void PGFancyText::resetFonts() {
    PGUser::Options& o = PGUser::options;
    // The border goes first so that the re-layout of the font call already breaks the top
    // paragraph for the new width. The lines gap belongs to the format, which the font call
    // replaces, so it can only be set afterwards; line heights follow it at the next drawing.
    layout.border = o.borders;
    layout.justify = o.txtJustify;
    std::string codepage = o.txtFontCodepage;
    std::string font = o.txtFont;
    // What a chosen font lacks comes from the built-in one.
    layout.setFallbackFont(res_txtfont, size_res_txtfont);
    if (font == kBuiltinFont || layout.setFontFile(&font[0], o.txtSize, &codepage[0]) != 0)
        layout.setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont, o.txtSize, &codepage[0]);
    layout.setLinesGap(o.linesGap);
}

void PGFancyText::resizeView(int width, int height) {
    LSize size{width, height};
    layout.setSize(size);
}

int PGFancyText::updateContent() {
    PGUser::Options& o = PGUser::options;
    if (!applied) {
        applied = true;
        lastFont = o.txtFont;
        lastPage = o.txtFontCodepage;
        lastSize = o.txtSize;
        linesGap = o.linesGap;
        borders = o.borders;
        justified = o.txtJustify;
    }
    if (o.linesGap == linesGap && o.txtSize == lastSize && o.txtFont == lastFont && o.borders == borders &&
        o.txtFontCodepage == lastPage && o.txtJustify == justified)
        return PG_CMD_NONE;
    lastFont = o.txtFont;
    lastPage = o.txtFontCodepage;
    lastSize = o.txtSize;
    linesGap = o.linesGap;
    borders = o.borders;
    justified = o.txtJustify;
    resetFonts();
    dirty = true;
    return PG_CMD_REDRAW;
}

int PGFancyText::resume() {
    return PG_CMD_NONE;
}

void PGFancyText::renderContent() {
    FZScreen::setSpeed(kDrawSpeed);
    if (dirty) {
        layout.draw();
        dirty = false;
        pageInImage = false;
        if (PGUser::options.bAutoSave) saveLastView();
    }
    bool upright = rotation == 0 || rotation == 2;
    int pageW = upright ? FZScreen::kWidth : FZScreen::kHeight;
    int pageH = upright ? FZScreen::kHeight : FZScreen::kWidth;

    if (!pImage) pImage = FZImage::createEmpty(kImageSide, kImageSide, 256, FZImage::indexed8);
    // Made once, while the image is still blank: creating it swizzles the image, which from
    // then on is written in swizzled order already and never swizzled again.
    if (pImage && !pTexture) {
        pTexture = FZTexture::createFromImage(pImage, false);
        if (pTexture) {
            pTexture->texEnv(GU_TFX_MODULATE);
            pTexture->filter(GU_NEAREST, GU_NEAREST);
        }
    }
    if (!pTexture) {
        // Without memory for the page image the background is all that can be shown.
        FZScreen::clear((unsigned)PGUser::options.txtBGColor & 0xffffff, 1);
        FZScreen::setSpeed(PGUser::options.pspSpeed);
        return;
    }
    if (!pageInImage || imageHolder != this) {
        const unsigned char* page = layout.pixels;
        // A page the layout could not allocate, or of another size, shows as background.
        if (!page || layout.size.width != pageW || layout.size.height != pageH) page = nullptr;
        copyPageToImage(page, rotation, pageW, pageH);
        imageHolder = this;
        pageInImage = true;
    }

    PGUser::Options& o = PGUser::options;
    FZScreen::clear((unsigned)o.txtBGColor & 0xffffff, 1);
    FZScreen::color(0xffffffff);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
    pTexture->bindForDisplay();
    FZScreen::ambientColor(0xff000000 | ((unsigned)o.txtFGColor & 0xffffff));
    drawImage(0, 0, kImageSide, kImageSide, 0, 0);
    FZScreen::matricesFor2D(0);
    FZScreen::setSpeed(o.pspSpeed);
}

bool PGFancyText::isPaginated() {
    return true;
}

int PGFancyText::getTotalPages() {
    return (int)layout.paragraphs.size();
}

int PGFancyText::getCurrentPage() {
    // An empty text has no paragraph to be on: page 0 of 0.
    int count = (int)layout.paragraphs.size();
    int page = layout.topParagraph + 1;
    return page > count ? count : page;
}

int PGFancyText::setCurrentPage(int page) {
    int last = (int)layout.paragraphs.size() - 1;
    // Page 0 and below are the first paragraph; counting down from them must not wrap around.
    int top = page < 1 ? -1 : page - 1;
    if (top > last) top = last;
    if (top < 0) top = 0;
    layout.topParagraph = top;
    layout.topLine = 0;
    dirty = true;
    return PG_CMD_REDRAW;
}

bool PGFancyText::isZoomable() {
    return true;
}

void PGFancyText::getZoomLevels(std::vector<ZoomLevel>& levels) {
    levels.push_back(ZoomLevel(0, "Zoom Out"));
    levels.push_back(ZoomLevel(0, "Zoom Current"));
    levels.push_back(ZoomLevel(0, "Zoom In"));
}

int PGFancyText::getCurrentZoomLevel() {
    return 1;
}

int PGFancyText::setZoomLevel(int level) {
    if (level == 1) return PG_CMD_NONE;
    if (level == 0) {
        layout.zoomOut();
        dirty = true;
    } else if (level == 2) {
        layout.zoomIn();
        dirty = true;
    }
    return PG_CMD_REDRAW;
}

bool PGFancyText::hasZoomToFit() {
    return false;
}

int PGFancyText::setZoomToFitWidth() {
    return PG_CMD_NONE;
}

int PGFancyText::setZoomToFitHeight() {
    return PG_CMD_NONE;
}

int PGFancyText::pan(int, int y) {
    if (y >= -kPanDeadZone && y <= kPanDeadZone) return PG_CMD_NONE;
    if (y < 0)
        layout.prevLine();
    else
        layout.nextLine();
    dirty = true;
    return PG_CMD_REDRAW;
}

int PGFancyText::screenUp() {
    layout.prevPage();
    dirty = true;
    return PG_CMD_REDRAW;
}

int PGFancyText::screenDown() {
    layout.nextPage();
    dirty = true;
    return PG_CMD_REDRAW;
}

int PGFancyText::screenLeft() {
    for (int i = 0; i < 10; i++) screenUp();
    dirty = true;
    return PG_CMD_REDRAW;
}

int PGFancyText::screenRight() {
    for (int i = 0; i < 10; i++) screenDown();
    dirty = true;
    return PG_CMD_REDRAW;
}

bool PGFancyText::isRotable() {
    return true;
}

int PGFancyText::getRotation() {
    return rotation;
}

int PGFancyText::setRotation(int r) {
    if (r == rotation) return PG_CMD_NONE;
    dirty = true;
    rotation = r < 0 ? 3 : r > 3 ? 0 : r;
    if (rotation == 1 || rotation == 3)
        resizeView(FZScreen::kHeight, FZScreen::kWidth);
    else
        resizeView(FZScreen::kWidth, FZScreen::kHeight);
    return PG_CMD_REDRAW;
}

bool PGFancyText::isBookmarkable() {
    return true;
}

void PGFancyText::getBookmarkPosition(std::map<std::string, int>& position) {
    position["topLineFirstRun"] = layout.position();
    position["zoom"] = 0;
    position["rotation"] = rotation;
}

int PGFancyText::setBookmarkPosition(std::map<std::string, int>& position) {
    // Rotation first: the position is resolved against the lines of the restored width.
    setRotation(position["rotation"]);
    layout.setPosition(position["topLineFirstRun"]);
    dirty = true;
    return PG_CMD_REDRAW;
}

bool PGFancyText::goesToPercent() {
    return true;
}

int PGFancyText::getPercent() {
    if (layout.length <= 0) return 0;
    return (int)((long long)layout.position() * 100 / layout.length);
}

int PGFancyText::setPercent(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    layout.setPosition((int)((long long)layout.length * percent / 100));
    // The paragraph, from its first line.
    layout.topLine = 0;
    dirty = true;
    return PG_CMD_REDRAW;
}
