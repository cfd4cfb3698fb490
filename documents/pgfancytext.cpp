#include "pgfancytext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fzscreen.h"
#include "pgcommands.h"
#include "pguser.h"

namespace {

const char* const kNoConverterFormat = "Error: no converter for the text encoding %s";

}  // namespace

PGFancyText::PGFancyText()
    : opened(false), markupText(false), forced(-1), usedEncoding(""), missingConverter(false) {}

PGFancyText::~PGFancyText() {
    if (opened) saveLastView();
}

bool PGFancyText::open(const std::string& path, const std::string& name, std::string* failure) {
    fileName = path;
    title = name;
    if (!load(failure)) return false;
    resetFonts();
    resizeView(FZScreen::kWidth, FZScreen::kHeight);
    opened = true;
    return true;
}

bool PGFancyText::load(std::string* failure) {
    int length = 0;
    bool isMarkup = false;
    char* bytes = readFile(fileName, length, isMarkup);
    if (!bytes) return false;
    if (isMarkup)
        parseHTML(bytes, length);
    else
        parseText(bytes, length);
    if (missingConverter) {
        if (failure) {
            char text[96];
            snprintf(text, sizeof text, kNoConverterFormat, usedEncoding);
            *failure = text;
        }
        return false;
    }
    return true;
}

void PGFancyText::getFileName(std::string& name) {
    name = fileName;
}

void PGFancyText::getTitle(std::string& t) {
    t = title;
}

namespace {

// The reader's encoding, or the one forced on the view.
void chooseEncoding(LDecoding& how, int forced) {
    if (forced > 0 && forced < kTextEncodingCount) {
        how.preference = kTextEncodings[forced].name;
        how.forced = true;
    } else {
        how.preference = PGUser::options.txtTextCodepage.c_str();
    }
}

}  // namespace

void PGFancyText::parseText(char* buffer, int length) {
    markup_ = PGReducedMarkup();
    markupText = false;
    LDecoding how;
    chooseEncoding(how, forced);
    page.layout().linesAreParagraphs = false;
    page.layout().takeText(buffer, length, how);
    memcpy(usedEncoding, how.used, sizeof usedEncoding);
    missingConverter = how.missingConverter;
}

void PGFancyText::parseHTML(char* buffer, int length) {
    // Markup is decoded before it is reduced, so that a character a reference stands for is
    // written as a unit whatever codepage the markup came in, and tags in UTF-16 markup are
    // seen; the reduced units go to the layout as UTF-16LE, told so by their mark.
    LDecoding how;
    chooseEncoding(how, forced);
    char declared[kEncodingNameBytes];
    if (declaredEncoding(buffer, length, declared, sizeof declared)) how.declared = declared;
    int count = 0;
    unsigned short* units = decodeTextInPlace(buffer, length, how, count);
    memcpy(usedEncoding, how.used, sizeof usedEncoding);
    missingConverter = how.missingConverter;
    markupText = true;
    int reduced = 0;
    unsigned short* text = units ? reduceMarkup(units, count, markup_, reduced) : nullptr;
    free(units);
    if (!text) {
        // Out of memory: an empty text rather than a view without one.
        markup_ = PGReducedMarkup();
        text = static_cast<unsigned short*>(calloc(2, sizeof(unsigned short)));
        if (text) text[0] = 0xFEFF;
        reduced = 0;
    }
    // The mark, the reduced units and the terminating 0 unit; each line a paragraph.
    page.layout().linesAreParagraphs = true;
    page.layout().setText(reinterpret_cast<char*>(text), text ? 2 * (reduced + 2) : 0, (char*)"UTF-16LE");
    free(text);
}

int PGFancyText::reopenInEncoding(int index) {
    if (index < 0 || index >= kTextEncodingCount) return PG_CMD_NONE;
    int percent = getPercent();
    forced = index > 0 ? index : -1;
    // The old text goes first: a book and its reading would not fit beside it.
    page.layout().setText((char*)"", 0, (char*)"UTF-8");
    std::string failure;
    if (!load(&failure)) {
        setBanner(failure.empty() ? "Error: the file cannot be read again" : failure.c_str());
        page.markDirty();
        return PG_CMD_REDRAW;
    }
    page.resize(page.layout().size.width, page.layout().size.height);
    setPercent(percent);
    if (PGUser::options.bAutoSave) saveLastView();
    return PG_CMD_REDRAW;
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
    if (page.drawIfDirty() && PGUser::options.bAutoSave) saveLastView();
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

namespace {

// View data of a text view besides its place: the encoding forced on it (an index into
// kTextEncodings; absent, the bytes and the preferences decide), and, in marked-up text, the
// form of the reduction its place counts in (absent: the one of an older Pagrel).
const char* const kEncodingKey = "textEncoding";
const char* const kReductionKey = "markupReduction";
const int kReduction = 2;

int valueOr(const std::map<std::string, int>& position, const char* key, int otherwise) {
    auto found = position.find(key);
    return found != position.end() ? found->second : otherwise;
}

}  // namespace

void PGFancyText::getBookmarkPosition(std::map<std::string, int>& position) {
    position["topLineFirstRun"] = page.position();
    position["zoom"] = 0;
    position["rotation"] = page.rotation();
    if (forced > 0) position[kEncodingKey] = forced;
    if (markupText) position[kReductionKey] = kReduction;
}

int PGFancyText::setBookmarkPosition(std::map<std::string, int>& position) {
    int encoding = valueOr(position, kEncodingKey, -1);
    if (encoding <= 0 || encoding >= kTextEncodingCount) encoding = -1;
    if (encoding != forced) {
        forced = encoding;
        page.layout().setText((char*)"", 0, (char*)"UTF-8");
        std::string failure;
        if (!load(&failure)) setBanner(failure.empty() ? "Error: the file cannot be read again" : failure.c_str());
    }
    // Rotation first: the position is resolved against the lines of the restored width.
    setRotation(position["rotation"]);
    int place = position["topLineFirstRun"];
    // A place an older Pagrel stored in marked-up text counts in the units of its reduction.
    if (markupText && valueOr(position, kReductionKey, 0) != kReduction) place = markup_.fromLegacyOffset(place);
    page.setPosition(place);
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
