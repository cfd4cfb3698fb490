#include "pgfancytext.h"

#include <stdlib.h>
#include <string.h>

#include "fzscreen.h"
#include "markupentities.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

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

PGFancyText::PGFancyText() : opened(false) {}

PGFancyText::~PGFancyText() {
    if (opened) saveLastView();
}

void PGFancyText::open(const std::string& path, const std::string& name, char* bytes, int length, bool markup) {
    fileName = path;
    title = name;
    opened = true;
    if (markup)
        parseHTML(bytes, length);
    else
        parseText(bytes, length);
    resetFonts();
    resizeView(FZScreen::kWidth, FZScreen::kHeight);
}

void PGFancyText::getFileName(std::string& name) {
    name = fileName;
}

void PGFancyText::getTitle(std::string& t) {
    t = title;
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
    page.layout().takeText(buffer, length, &encoding[0]);
}

void PGFancyText::parseHTML(char* buffer, int length) {
    // Markup is decoded before it is reduced, so that a character a reference stands for is
    // written as a unit whatever codepage the markup came in, and tags in UTF-16 markup are
    // seen; the reduced units go to the layout as UTF-16LE, told so by their mark.
    std::string encoding = PGUser::options.txtTextCodepage;
    int count = 0;
    unsigned short* units = decodeTextInPlace(buffer, length, encoding.c_str(), count);
    // The language the markup declares chooses the hyphenation.
    if (units) page.layout().setLanguage(markupLanguage(units, count).c_str());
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
    page.layout().setText(reinterpret_cast<char*>(text), text ? 2 * (reduced + 2) : 0, (char*)"UTF-16LE");
    free(text);
}

void PGFancyText::resetFonts() {
    page.apply(PGTextSettings::fromPreferences());
}

void PGFancyText::resizeView(int width, int height) {
    page.resize(width, height);
}

int PGFancyText::updateContent() {
    return page.followPreferences() ? PG_CMD_REDRAW : PG_CMD_NONE;
}

int PGFancyText::resume() {
    return PG_CMD_NONE;
}

void PGFancyText::renderContent() {
    // "Autosave position" is the view base's, at its own rate.
    page.drawIfDirty();
    page.show(*this);
}

bool PGFancyText::isPaginated() {
    return true;
}

int PGFancyText::getTotalPages() {
    return (int)page.layout().paragraphs.size();
}

int PGFancyText::getCurrentPage() {
    // An empty text has no paragraph to be on: page 0 of 0.
    const LTextLayout& layout = page.layout();
    int count = (int)layout.paragraphs.size();
    int current = layout.topParagraph + 1;
    return current > count ? count : current;
}

int PGFancyText::setCurrentPage(int number) {
    LTextLayout& layout = page.layout();
    int last = (int)layout.paragraphs.size() - 1;
    // Page 0 and below are the first paragraph; counting down from them must not wrap around.
    int top = number < 1 ? -1 : number - 1;
    if (top > last) top = last;
    if (top < 0) top = 0;
    layout.topParagraph = top;
    layout.topLine = 0;
    page.markDirty();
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
    if (level == 0)
        page.zoomOut();
    else if (level == 2)
        page.zoomIn();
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
    return page.pan(y) ? PG_CMD_REDRAW : PG_CMD_NONE;
}

int PGFancyText::screenUp() {
    page.screenUp();
    return PG_CMD_REDRAW;
}

int PGFancyText::screenDown() {
    page.screenDown();
    return PG_CMD_REDRAW;
}

int PGFancyText::screenLeft() {
    page.tenScreensUp();
    return PG_CMD_REDRAW;
}

int PGFancyText::screenRight() {
    page.tenScreensDown();
    return PG_CMD_REDRAW;
}

bool PGFancyText::isRotable() {
    return true;
}

int PGFancyText::getRotation() {
    return page.rotation();
}

int PGFancyText::setRotation(int r) {
    return page.setRotation(r) ? PG_CMD_REDRAW : PG_CMD_NONE;
}

bool PGFancyText::isBookmarkable() {
    return true;
}

void PGFancyText::getBookmarkPosition(std::map<std::string, int>& position) {
    position["topLineFirstRun"] = page.position();
    position["zoom"] = 0;
    position["rotation"] = page.rotation();
}

int PGFancyText::setBookmarkPosition(std::map<std::string, int>& position) {
    // Rotation first: the position is resolved against the lines of the restored width.
    setRotation(position["rotation"]);
    page.setPosition(position["topLineFirstRun"]);
    return PG_CMD_REDRAW;
}

bool PGFancyText::goesToPercent() {
    return true;
}

int PGFancyText::getPercent() {
    const LTextLayout& layout = page.layout();
    if (layout.length <= 0) return 0;
    return (int)((long long)page.position() * 100 / layout.length);
}

int PGFancyText::setPercent(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    LTextLayout& layout = page.layout();
    layout.setPosition((int)((long long)layout.length * percent / 100));
    // The paragraph, from its first line.
    layout.topLine = 0;
    page.markDirty();
    return PG_CMD_REDRAW;
}
