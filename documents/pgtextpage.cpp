// Laying out, paging and drawing a page of text (see pgtextpage.h).
#include "pgtextpage.h"

#include <pspgu.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "fzimage.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pglayer.h"
#include "pguser.h"
#include "resources.h"

namespace {

const int kImageSide = 512;
const int kDrawSpeed = FZScreen::kSpeedStandard;
const int kPanDeadZone = 31;
const int kScreensAtATime = 10;
// The layout's paging: the rows under the text that the progress bar takes.
const int kProgressRows = 3;
// Units of text counted before the number of screens is estimated.
const int kEstimatedFromUnits = 8192;

// The page's 8-bit coverage goes straight into a palette texture; the layout's buffer is read
// while it is written into the image, rotated and already in the processor's swizzled order
// (16-byte by 8-row blocks, blocks in row order), so no frame swizzles or allocates.
FZImage* pImage = nullptr;
FZTexture* pTexture = nullptr;
// The page the image holds.
const PGTextPage* imageHolder = nullptr;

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

int rowsOf(int height) {
    return height > 0 ? height : 1;
}

}  // namespace

void PGLayoutMemoryWatch::check() const {
    if (lMemoryShortfalls != before) throw std::bad_alloc();
}

PGTextSettings PGTextSettings::fromPreferences() {
    const PGUser::Options& o = PGUser::options;
    PGTextSettings s;
    s.font = o.txtFont;
    s.fontCodepage = o.txtFontCodepage;
    s.size = o.txtSize;
    s.linesGap = o.linesGap;
    s.borders = o.borders;
    s.justify = o.txtJustify;
    s.hyphenation = o.txtHyphenation;
    return s;
}

bool PGTextSettings::operator==(const PGTextSettings& other) const {
    return font == other.font && fontCodepage == other.fontCodepage && size == other.size &&
           linesGap == other.linesGap && borders == other.borders && justify == other.justify &&
           hyphenation == other.hyphenation;
}

PGTextPage::PGTextPage() : layout_(nullptr), settings_{"", "", 0, 0, 0, true, "auto"}, rotation_(0), dirty_(false), inImage_(false) {}

PGTextPage::~PGTextPage() {
    if (imageHolder == this) imageHolder = nullptr;
}

void PGTextPage::apply(const PGTextSettings& s) {
    PGLayoutMemoryWatch watch;
    settings_ = s;
    forgetScreens();
    // The border goes first so that the re-layout of the font call already breaks the top
    // paragraph for the new width. The lines gap belongs to the format, which the font call
    // replaces, so it can only be set afterwards; line heights follow it at the next drawing.
    layout_.border = s.borders;
    layout_.justify = s.justify;
    layout_.setHyphenation(s.hyphenation.c_str());
    std::string codepage = s.fontCodepage;
    std::string font = s.font;
    // What a chosen font lacks comes from the built-in one.
    layout_.setFallbackFont(res_txtfont, size_res_txtfont);
    if (font == PGUser::kBuiltinFont || layout_.setFontFile(&font[0], s.size, &codepage[0]) != 0)
        layout_.setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont, s.size, &codepage[0]);
    layout_.setLinesGap(s.linesGap);
    watch.check();
}

bool PGTextPage::followPreferences() {
    PGTextSettings now = PGTextSettings::fromPreferences();
    if (now == settings_) return false;
    apply(now);
    dirty_ = true;
    return true;
}

void PGTextPage::resize(int width, int height) {
    PGLayoutMemoryWatch watch;
    LSize size{width, height};
    layout_.setSize(size);
    watch.check();
}

bool PGTextPage::setRotation(int r) {
    if (r == rotation_) return false;
    dirty_ = true;
    rotation_ = r < 0 ? 3 : r > 3 ? 0 : r;
    if (rotation_ == 1 || rotation_ == 3)
        resize(FZScreen::kHeight, FZScreen::kWidth);
    else
        resize(FZScreen::kWidth, FZScreen::kHeight);
    return true;
}

void PGTextPage::setPosition(int position) {
    PGLayoutMemoryWatch watch;
    layout_.setPosition(position);
    dirty_ = true;
    watch.check();
}

bool PGTextPage::pan(int y) {
    if (y >= -kPanDeadZone && y <= kPanDeadZone) return false;
    PGLayoutMemoryWatch watch;
    if (y < 0)
        layout_.prevLine();
    else
        layout_.nextLine();
    dirty_ = true;
    watch.check();
    return true;
}

void PGTextPage::screenUp() {
    PGLayoutMemoryWatch watch;
    layout_.prevPage();
    dirty_ = true;
    watch.check();
}

void PGTextPage::screenDown() {
    PGLayoutMemoryWatch watch;
    layout_.nextPage();
    dirty_ = true;
    watch.check();
}

void PGTextPage::tenScreensUp() {
    for (int i = 0; i < kScreensAtATime; i++) screenUp();
}

void PGTextPage::tenScreensDown() {
    for (int i = 0; i < kScreensAtATime; i++) screenDown();
}

void PGTextPage::zoomIn() {
    PGLayoutMemoryWatch watch;
    layout_.zoomIn();
    forgetScreens();
    dirty_ = true;
    watch.check();
}

void PGTextPage::zoomOut() {
    PGLayoutMemoryWatch watch;
    layout_.zoomOut();
    forgetScreens();
    dirty_ = true;
    watch.check();
}

void PGTextPage::toEnd() {
    PGLayoutMemoryWatch watch;
    // From the last line up, line by line, while the screen still ends with it.
    layout_.setPosition(layout_.length);
    for (int i = 0; i < layout_.size.height; ++i) {
        int paragraph = layout_.topParagraph, line = layout_.topLine;
        layout_.prevLine();
        if (layout_.topParagraph == paragraph && layout_.topLine == line) break;
        if (!showsEnd()) {
            layout_.topParagraph = paragraph;
            layout_.topLine = line;
            break;
        }
    }
    dirty_ = true;
    watch.check();
}

// Walks the lines from the top as the drawing does, which draws a line whose baseline is above
// the progress bar.
bool PGTextPage::showsEnd() {
    if (layout_.topParagraph < 0 || layout_.topParagraph >= (int)layout_.paragraphs.size()) return true;
    PGLayoutMemoryWatch watch;
    int topParagraph = layout_.topParagraph, topLine = layout_.topLine;
    const long long limit = layout_.size.height - kProgressRows;
    long long y = rowsOf(lineHeight());
    bool end = false;
    for (;;) {
        int paragraph = layout_.topParagraph, line = layout_.topLine;
        layout_.nextLine();
        if (layout_.topParagraph == paragraph && layout_.topLine == line) {
            end = true;
            break;
        }
        y += rowsOf(lineHeight());
        if (y >= limit) break;
    }
    layout_.topParagraph = topParagraph;
    layout_.topLine = topLine;
    watch.check();
    return end;
}

void PGTextPage::forgetScreens() {
    screens_ = ScreenCount();
}

void PGTextPage::checkScreenCount() {
    ScreenCount& c = screens_;
    const LTextLayout& l = layout_;
    if (c.text == l.text && c.length == l.length && c.size.width == l.size.width && c.size.height == l.size.height &&
        c.border == l.border && c.format == l.format)
        return;
    forgetScreens();
    c.text = l.text;
    c.length = l.length;
    c.size = l.size;
    c.border = l.border;
    c.format = l.format;
    c.paragraphText = l.text;
    c.complete = !l.text || !l.format || l.paragraphs.empty();
}

bool PGTextPage::countScreens(int units) {
    checkScreenCount();
    ScreenCount& c = screens_;
    if (c.complete) return false;
    const long long page = layout_.size.height - kProgressRows;
    long long width = (long long)layout_.size.width - 2LL * layout_.border;
    int lineWidth = width > 0 ? (int)std::min(width, 0x7fffffffLL) : 0;
    const int count = (int)layout_.paragraphs.size();
    long budget = units > 0 ? units : 1;
    // Screens begin as the layout's nextPage finds them: a screen holds the lines whose heights
    // add up to less than its rows, and the line that reaches them starts the next screen
    // (unless it was the screen's only line, taller than the page).
    while (budget > 0 && c.paragraph < count) {
        bool first = c.line == nullptr;
        unsigned short* start = first ? c.paragraphText : c.line;
        LParagraphStyle style = layout_.styleAt((int)(c.paragraphText - layout_.text));
        LTextLine line;
        unsigned short* next = LTextParagraph::flowLine(lineWidth, start, layout_.formatFor(style),
                                                        first ? LTextLayout::indentFor(style) : 0, line);
        int rows = rowsOf(line.height);
        int offset = (int)(start - layout_.text);
        if (c.lines == 0) {
            c.starts.push_back(offset);
            c.rowsLeft = page;
        }
        c.rowsLeft -= rows;
        c.lines++;
        if (c.rowsLeft <= 0) {
            if (c.lines > 1) {
                c.starts.push_back(offset);
                c.rowsLeft = page - rows;
                c.lines = c.rowsLeft > 0 ? 1 : 0;
            } else {
                c.lines = 0;
            }
        }
        if (next) {
            budget -= (long)(next - start) + 1;
            c.line = next;
            continue;
        }
        // The next paragraph starts after this one's terminator.
        unsigned short* p = start;
        while (*p) p++;
        budget -= (long)(p - start) + 1;
        c.paragraphText = p + 1;
        c.line = nullptr;
        c.paragraph++;
    }
    if (c.paragraph >= count) {
        c.complete = true;
        // A line that filled the page alone left no screen after it when the text ended there.
        if (c.starts.empty()) c.starts.push_back(0);
    }
    return !c.complete;
}

void PGTextPage::countThrough(int n) {
    while (screenStart(n) < 0 && countScreens(1 << 16)) {
    }
}

bool PGTextPage::screensKnown() {
    checkScreenCount();
    return screens_.complete;
}

int PGTextPage::screenCount() {
    return screensKnown() ? (int)screens_.starts.size() : 0;
}

int PGTextPage::screenStart(int n) {
    checkScreenCount();
    if (n < 1 || n > (int)screens_.starts.size()) return -1;
    return screens_.starts[(size_t)n - 1];
}

int PGTextPage::currentScreen() {
    return screenOf(position());
}

int PGTextPage::estimatedScreens() {
    checkScreenCount();
    // Nothing counted tells nothing: a first slice at least.
    if (screens_.starts.empty() && !screens_.complete) countScreens(kEstimatedFromUnits);
    const ScreenCount& c = screens_;
    int counted = (int)c.starts.size();
    if (c.complete) return counted;
    const unsigned short* frontier = c.line ? c.line : c.paragraphText;
    long long units = frontier && layout_.text ? frontier - layout_.text : 0;
    if (units <= 0 || counted == 0) return std::max(counted, 1);
    return std::max(counted, (int)((long long)counted * layout_.length / units));
}

int PGTextPage::screenOf(int at) {
    checkScreenCount();
    const std::vector<int>& starts = screens_.starts;
    if (starts.empty()) return 0;
    // Beyond where the count has come, the screen is not known yet.
    if (!screens_.complete) {
        const unsigned short* frontier = screens_.line ? screens_.line : screens_.paragraphText;
        if (at >= (int)(frontier - layout_.text)) return 0;
    }
    return (int)(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
}

int PGTextPage::lineHeight() {
    LTextLines& lines = layout_.paragraphs[layout_.topParagraph].lines;
    if (layout_.topLine < 0 || layout_.topLine >= (int)lines.size()) return 1;
    return lines[layout_.topLine].height;
}

void PGTextPage::setMark(int from, int to) {
    if (from >= to) from = to = 0;
    if (from == layout_.markFrom && to == layout_.markTo) return;
    layout_.setMark(from, to);
    dirty_ = true;
}

int PGTextPage::endOfScreen() {
    if (layout_.topParagraph < 0 || layout_.topParagraph >= (int)layout_.paragraphs.size()) return layout_.length;
    int topParagraph = layout_.topParagraph, topLine = layout_.topLine;
    // Lines as the drawing goes through them: each is drawn while its baseline is above the
    // progress bar.
    const long long limit = layout_.size.height - kProgressRows;
    long long y = rowsOf(lineHeight());
    int end = layout_.length;
    while (y < limit) {
        y += rowsOf(lineHeight());
        int paragraph = layout_.topParagraph, line = layout_.topLine;
        layout_.nextLine();
        if (layout_.topParagraph == paragraph && layout_.topLine == line) break;
        if (y >= limit) {
            end = layout_.position();
            break;
        }
    }
    layout_.topParagraph = topParagraph;
    layout_.topLine = topLine;
    return end;
}

void PGTextPage::invertMarks() {
    unsigned char* page = layout_.pixels;
    const int w = layout_.size.width, h = layout_.size.height;
    if (!page) return;
    for (int i = 0; i < layout_.markBoxCount; ++i) {
        const LTextLayout::MarkBox& b = layout_.markBoxes[i];
        int x0 = b.x < 0 ? 0 : b.x, x1 = b.x + b.width > w ? w : b.x + b.width;
        int y0 = b.y < 0 ? 0 : b.y, y1 = b.y + b.height > h - kProgressRows ? h - kProgressRows : b.y + b.height;
        for (int y = y0; y < y1; ++y) {
            unsigned char* row = page + (size_t)y * w;
            for (int x = x0; x < x1; ++x) row[x] = (unsigned char)(255 - row[x]);
        }
    }
}

void PGTextPage::setOutlines(const int* from, const int* to, int n) {
    if (n > LTextLayout::kOutlineRuns) n = LTextLayout::kOutlineRuns;
    if (n < 0) n = 0;
    for (int i = 0; i < n; ++i) layout_.outlineRuns[i] = LTextLayout::OutlineRun{from[i], to[i]};
    layout_.outlineRunCount = n;
    dirty_ = true;
}

void PGTextPage::drawOutlines() {
    unsigned char* page = layout_.pixels;
    const int w = layout_.size.width, h = layout_.size.height - kProgressRows;
    if (!page) return;
    // In the ink's colour, at the words' strength, a pixel out from the letters.
    const unsigned char ink = 255;
    auto dot = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h) page[(size_t)y * w + x] = ink;
    };
    for (int i = 0; i < layout_.outlineBoxCount; ++i) {
        const LTextLayout::MarkBox& b = layout_.outlineBoxes[i].box;
        const int x0 = b.x - 1, x1 = b.x + b.width, y0 = b.y - 1, y1 = b.y + b.height;
        for (int x = x0; x <= x1; ++x) dot(x, y0), dot(x, y1);
        for (int y = y0; y <= y1; ++y) dot(x0, y), dot(x1, y);
    }
}

bool PGTextPage::drawIfDirty() {
    FZScreen::setSpeed(kDrawSpeed);
    if (!dirty_) return false;
    PGLayoutMemoryWatch watch;
    layout_.draw();
    drawOutlines();
    invertMarks();
    dirty_ = false;
    inImage_ = false;
    watch.check();
    return true;
}

void PGTextPage::show(PGLayer& toolkit) {
    bool upright = rotation_ == 0 || rotation_ == 2;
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
        FZScreen::setSpeed(PGUser::options.pspSpeed);
        throw std::bad_alloc();
    }
    if (!inImage_ || imageHolder != this) {
        const unsigned char* page = layout_.pixels;
        // A page the layout could not allocate, or of another size, shows as background.
        if (!page || layout_.size.width != pageW || layout_.size.height != pageH) page = nullptr;
        copyPageToImage(page, rotation_, pageW, pageH);
        imageHolder = this;
        inImage_ = true;
    }

    PGUser::Options& o = PGUser::options;
    FZScreen::clear((unsigned)o.txtBGColor & 0xffffff, 1);
    FZScreen::color(0xffffffff);
    FZScreen::enable(GU_TEXTURE_2D);
    FZScreen::enable(GU_BLEND);
    FZScreen::blendFunc(GU_ADD, GU_SRC_ALPHA, GU_ONE_MINUS_SRC_ALPHA);
    pTexture->bindForDisplay();
    FZScreen::ambientColor(0xff000000 | ((unsigned)o.txtFGColor & 0xffffff));
    toolkit.drawImage(0, 0, kImageSide, kImageSide, 0, 0);
    FZScreen::matricesFor2D(0);
    FZScreen::setSpeed(o.pspSpeed);
}
