// A page of laid-out text on the screen: the layout with the text settings it was laid out with,
// its 8-bit page image, the rotation, paging by lines and screens, and drawing to the screen
// tinted with the text colours and turned in software. The text view holds one for its text;
// the PDF view holds one while it reflows a page.
#ifndef PAGREL_DOCUMENTS_PGTEXTPAGE_H
#define PAGREL_DOCUMENTS_PGTEXTPAGE_H

#include <string>
#include <vector>

#include "textlayout.h"

class PGLayer;

// The documents' memory rule (README) for the layout, which goes on with less when memory runs
// out: a call after which the layout ran short (lMemoryShortfalls moved) throws std::bad_alloc,
// so that a page never shows less than its text for want of memory.
class PGLayoutMemoryWatch {
public:
    PGLayoutMemoryWatch() : before(lMemoryShortfalls) {}
    bool ranShort() const { return lMemoryShortfalls != before; }
    void check() const;

private:
    unsigned long before;
};

// The text preferences a page is laid out with.
struct PGTextSettings {
    std::string font;  // "pagrel:builtin", or the path of a font file
    std::string fontCodepage;
    int size;
    int linesGap;
    int borders;
    bool justify;
    std::string hyphenation;  // "auto", "off" or a dictionary's code

    static PGTextSettings fromPreferences();
    bool operator==(const PGTextSettings& other) const;
    bool operator!=(const PGTextSettings& other) const { return !(*this == other); }
};

class PGTextPage {
public:
    PGTextPage();
    ~PGTextPage();

    // Lays the text out with `settings`: the border, the font (a font file that cannot be
    // loaded falls back to the built-in font) at the size, then the lines gap, which belongs to
    // the font's format. The layout keeps its top line.
    void apply(const PGTextSettings& settings);
    const PGTextSettings& settings() const { return settings_; }
    // Lays the text out again when the preferences moved from what it was laid out with; false
    // when they did not.
    bool followPreferences();

    // The layout's size: the screen's, turned by the rotation.
    void resize(int width, int height);
    LTextLayout& layout() { return layout_; }
    const LTextLayout& layout() const { return layout_; }

    // Quarter turns, 0..3; setRotation wraps one step past either end round to the other and
    // lays the text out for the turned width. False when the rotation stays.
    int rotation() const { return rotation_; }
    bool setRotation(int rotation);

    // The reading position: the offset of the top line's first unit.
    int position() { return layout_.position(); }
    void setPosition(int position);
    // A line up or down for a nub reading beyond the dead zone; false within it.
    bool pan(int y);
    void screenUp();
    void screenDown();
    // Ten screens at a time.
    void tenScreensUp();
    void tenScreensDown();
    // The last screen of the text: the one that ends with its last line.
    void toEnd();
    // Whether the screen shows the text's last line.
    bool showsEnd();
    // A step of the font size, re-laid out around the top line.
    void zoomIn();
    void zoomOut();

    // A run of the text shown inverted, as a search hit is: offsets from..to; none while
    // from >= to. The page is drawn anew with it.
    void setMark(int from, int to);
    bool marked() const { return layout_.markFrom < layout_.markTo; }
    // Where the marked run was drawn: its boxes in page pixels (upright), one a line, as the
    // last drawing left them.
    int markBoxCount() const { return layout_.markBoxCount; }
    const LTextLayout::MarkBox& markBox(int i) const { return layout_.markBoxes[i]; }
    // Runs of the text outlined (the links of the screen): offsets from[i]..to[i], at most
    // LTextLayout::kOutlineRuns; none for n 0. The page is drawn anew with them.
    void setOutlines(const int* from, const int* to, int n);
    int outlineCount() const { return layout_.outlineRunCount; }
    // The offset just past the last line the screen shows: the next screen's first unit, or the
    // text's length when the screen shows its end.
    int endOfScreen();
    // Screens of the current layout, as screenDown goes through them from the text's start,
    // counted a slice at a time (countScreens, which a view calls each frame until they are
    // known) or as far as a jump needs. Any change of the layout starts the count afresh.
    // Whether every screen is counted, and how many there are (0 until then).
    bool screensKnown();
    int screenCount();
    // The screen the top line is on, from 1; 0 while the count has not reached it.
    int currentScreen();
    // Where screen `n` (from 1) starts; -1 while the count has not reached it.
    int screenStart(int n);
    // The screen holding the unit at `offset`, from 1; 0 while the count has not reached it.
    int screenOf(int offset);
    // The number of screens, or while they are counted, as many as the text would have at the
    // rate counted so far (at least those counted).
    int estimatedScreens();
    // Counts on for about `units` units of text; false once every screen is counted.
    bool countScreens(int units);
    // Counts until screen `n` is known or the text ends.
    void countThrough(int n);
    // The text or its layout changed outside the page's own calls: the count starts again.
    void forgetScreens();

    // The page is drawn anew at the next frame.
    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // A frame in two halves: the page drawn into the layout's buffer when it changed (true
    // then: a newly drawn page), at the drawing speed; then the page on the screen with the
    // layer's toolkit, and the speed back to the preference.
    bool drawIfDirty();
    void show(PGLayer& toolkit);
    // Pixels written into the layout's buffer from outside stand for a page the layout drew.
    void forgetImage() { inImage_ = false; }

private:
    PGTextPage(const PGTextPage&) = delete;
    PGTextPage& operator=(const PGTextPage&) = delete;

    // The top line's height in rows of pixels.
    int lineHeight();
    // The marked run inverted in the layout's drawing.
    void invertMarks();
    // A line round each box of the outlined runs the drawing left.
    void drawOutlines();

    // The count of screens: the starts found so far, and where it goes on (the paragraph and
    // line to flow next, the rows the screen being counted has left and its lines so far).
    struct ScreenCount {
        const unsigned short* text = nullptr;  // the layout it was made for
        int length = 0;
        LSize size{0, 0};
        int border = 0;
        LCharFormat* format = nullptr;
        std::vector<int> starts;
        bool complete = false;
        int paragraph = 0;
        unsigned short* paragraphText = nullptr;
        unsigned short* line = nullptr;  // null: the paragraph's first line
        long long rowsLeft = 0;
        int lines = 0;
    };
    // Brings the count to the current layout, starting it again when that changed.
    void checkScreenCount();

    LTextLayout layout_;
    ScreenCount screens_;
    PGTextSettings settings_;
    int rotation_;
    bool dirty_;
    // The page image (shared by the text pages) holds this page as the layout drew it last; a
    // frame that finds it so leaves the image alone.
    bool inImage_;
};

#endif
