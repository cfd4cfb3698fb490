#include "pgfancytext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "fzscreen.h"
#include "pgcommands.h"
#include "textlabels.h"
#include "pguser.h"

namespace {

const char* const kNoConverterFormat = "Error: no converter for the text encoding %s";
// Units of text a frame counts screens in while their number is unknown.
const int kScreensCountedPerFrame = 8192;
// A page this few screens from the place is gone to screen by screen while the count is short.
const int kScreensCountedToGo = 30;
// The first words of a screen in a bookmark's label, and of a heading in Contents.
const int kBookmarkLabelCharacters = 32;
const int kContentsTitleCharacters = 60;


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

PGFancyText::PGFancyText()
    : opened(false), markupText(false), forced(-1), usedEncoding(""), missingConverter(false), cutFrom(0) {}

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
    FileBytes read;
    char* bytes = readFile(fileName, read);
    if (!bytes) return false;
    cutFrom = read.whole != read.length ? read.whole : 0;
    if (read.markup)
        parseHTML(bytes, read.length);
    else
        parseText(bytes, read.length);
    cutFrom = 0;
    findHeadings();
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

void PGFancyText::findHeadings() {
    headings.clear();
    const LTextLayout& layout = page.layout();
    if (!markupText) {
        headings = findChapterTitles(layout.text, (int)layout.paragraphs.size());
        styleChapterTitles();
        return;
    }
    for (const PGReducedMarkup::Heading& h : markup_.headings) {
        if (h.offset >= layout.length) break;
        headings.push_back({h.offset, std::min(h.end, layout.length), h.depth});
    }
}

void PGFancyText::styleChapterTitles() {
    // Set apart as the markup's headings are: every paragraph a title spans (a numeral and the
    // title line under it may be two).
    LTextLayout& layout = page.layout();
    std::vector<LStyledParagraph> styles;
    for (const PGTextHeading& h : headings) {
        int start = h.offset;
        while (start > 0 && layout.text[start - 1] != 0) start--;
        if (styles.empty() || styles.back().offset < start) styles.push_back({start, kHeadingParagraph});
        for (int at = h.offset; at < h.end; at++)
            if (layout.text[at] == 0) styles.push_back({at + 1, kHeadingParagraph});
    }
    if (!styles.empty() || !layout.styles.empty()) layout.restyle(styles);
}

bool PGFancyText::hasContents() {
    return !headings.empty();
}

void PGFancyText::getContents(std::vector<ContentsEntry>& entries) {
    entries.clear();
    const LTextLayout& layout = page.layout();
    for (const PGTextHeading& h : headings) {
        ContentsEntry e(interfaceText(layout.text + h.offset, h.end - h.offset, kContentsTitleCharacters), h.depth, 1);
        int screen = page.screenOf(h.offset);
        // Until its screen is counted, the entry stands as far into the pages as into the text.
        e.page = screen > 0 ? screen
                            : 1 + (int)((long long)h.offset * page.estimatedScreens() / std::max(layout.length, 1));
        char percent[16];
        snprintf(percent, sizeof percent, "%d %%", (int)((long long)h.offset * 100 / std::max(layout.length, 1)));
        e.place = percent;
        entries.push_back(e);
    }
}

int PGFancyText::goToContentsEntry(int index) {
    if (index < 0 || index >= (int)headings.size()) return PG_CMD_NONE;
    page.setPosition(headings[(size_t)index].offset);
    return PG_CMD_REDRAW;
}

bool PGFancyText::hasTextEncodings() {
    return true;
}

void PGFancyText::getTextEncodings(std::vector<ContentsEntry>& entries, int& current) {
    entries.clear();
    for (int i = 0; i < kTextEncodingCount; i++) {
        ContentsEntry e(kTextEncodings[i].label, 0, i + 1);
        // Auto says what it read the text as; the encoding forced on it, that it is so.
        if (i == 0 && forced <= 0) e.place = usedEncoding;
        if (i == forced) e.place = "forced";
        entries.push_back(e);
    }
    current = forced > 0 ? forced : 0;
}

int PGFancyText::setTextEncoding(int index) {
    return reopenInEncoding(index);
}

std::string PGFancyText::nameOfFile(const std::string& path) {
    size_t cut = path.find_last_of("/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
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

namespace {

// What ends a text read only as far as its first 4 MiB: its last paragraph, which says so.
std::string restNotShown(long long whole) {
    if (whole < 0) return "The rest of this file is not shown.";
    long long tenths = (whole * 10 + (1 << 19)) >> 20;
    char text[80];
    snprintf(text, sizeof text, "The rest of this file (%lld.%lld MiB in all) is not shown.", tenths / 10, tenths % 10);
    return text;
}

const int kNoticeUnits = 96;
// A text cut at a size ends at the last blank this near its end, never inside a word.
const int kCutLookBack = 256;

bool isBreakUnit(unsigned short u) {
    return u == ' ' || u == '\n' || u == '\t' || u == '\r' || u == 0 || u == 0x3000 || u == 0x2028 || u == 0x2029;
}

// Ends the `count` units (with room for kNoticeUnits more) before their last word, and appends
// the paragraph that says the rest is not shown.
void endWithNotice(unsigned short* units, int& count, long long whole) {
    // The last word may be cut short by the size: the text ends at the blank before it. Where
    // zeros end the units (a file padded or sparse), the text ended before them of itself.
    int last = count;
    while (last > 0 && isBreakUnit(units[last - 1])) last--;
    int cut = count;
    if (count > 0 && units[count - 1] == 0) {
        cut = last;
        while (cut < count && units[cut] != 0) cut++;
        last = -1;
    }
    for (int i = last - 1; i >= 0 && i >= last - kCutLookBack; i--) {
        if (isBreakUnit(units[i])) {
            cut = i;
            break;
        }
    }
    // Without a blank near the end (ideographs break anywhere), no pair of surrogates is split.
    if (cut == count && cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) cut--;
    std::string notice = "\n\n" + restNotShown(whole) + "\n";
    for (char c : notice) units[cut++] = (unsigned char)c;
    count = cut;
}

}  // namespace

void PGFancyText::parseText(char* buffer, int length) {
    PGLayoutMemoryWatch watch;
    markup_ = PGReducedMarkup();
    markupText = false;
    LDecoding how;
    chooseEncoding(how, forced);
    how.spareUnits = kNoticeUnits;
    int count = 0;
    unsigned short* units = decodeTextInPlace(buffer, length, how, count);
    memcpy(usedEncoding, how.used, sizeof usedEncoding);
    missingConverter = how.missingConverter;
    // Null only when memory ran out, the bytes freed.
    if (!units) throw std::bad_alloc();
    if (cutFrom) endWithNotice(units, count, cutFrom);
    page.layout().linesAreParagraphs = false;
    page.layout().styles.clear();
    page.layout().takeUnits(units, count);
    page.forgetScreens();
    watch.check();
}

void PGFancyText::parseHTML(char* buffer, int length) {
    // Markup is decoded before it is reduced, so that a character a reference stands for is
    // written as a unit whatever codepage the markup came in, and tags in UTF-16 markup are
    // seen.
    PGLayoutMemoryWatch watch;
    LDecoding how;
    chooseEncoding(how, forced);
    char declared[kEncodingNameBytes];
    if (declaredEncoding(buffer, length, declared, sizeof declared)) how.declared = declared;
    int count = 0;
    unsigned short* units = decodeTextInPlace(buffer, length, how, count);
    memcpy(usedEncoding, how.used, sizeof usedEncoding);
    missingConverter = how.missingConverter;
    markupText = true;
    // Null only when memory ran out, the bytes freed.
    if (!units) throw std::bad_alloc();
    int reduced = 0;
    unsigned short* text = nullptr;
    try {
        // The language the markup declares chooses the hyphenation.
        page.layout().setLanguage(markupLanguage(units, count).c_str());
        text = reduceMarkup(units, count, markup_, reduced, kNoticeUnits);
    } catch (...) {
        free(units);
        throw;
    }
    free(units);
    if (!text) throw std::bad_alloc();
    if (cutFrom) endWithNotice(text, reduced, cutFrom);
    // Each line a paragraph, headings and preformatted lines set apart.
    page.layout().linesAreParagraphs = true;
    std::vector<LStyledParagraph>& styles = page.layout().styles;
    try {
        styles.clear();
        for (const PGReducedMarkup::Style& st : markup_.styles)
            styles.push_back({st.offset, st.kind == PGReducedMarkup::kHeading ? kHeadingParagraph : kPreformattedParagraph});
    } catch (...) {
        free(text);
        throw;
    }
    page.layout().takeUnits(text, reduced);
    page.forgetScreens();
    watch.check();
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
    if (page.followPreferences()) return PG_CMD_REDRAW;
    // Screens are counted a slice a frame until their number is known; the status line then
    // says "Page N of M" rather than a percentage, and Go to position goes to a page.
    if (!page.screensKnown() && !page.countScreens(kScreensCountedPerFrame)) {
        buildToolbarMenus();
        if (toolbarVisible) return PG_CMD_REDRAW;
    }
    return PG_CMD_NONE;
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
    if (page.screensKnown()) return page.screenCount();
    return std::max(page.estimatedScreens(), getCurrentPage());
}

int PGFancyText::getCurrentPage() {
    int screen = page.currentScreen();
    if (screen > 0) return screen;
    // An empty text has no screen to be on: page 0 of 0.
    if (page.screensKnown()) return page.screenCount();
    // Beyond the count so far: as far into the screens as the place is into the text.
    const LTextLayout& layout = page.layout();
    if (layout.length <= 0) return 1;
    return 1 + (int)((long long)page.position() * page.estimatedScreens() / layout.length);
}

int PGFancyText::setCurrentPage(int number) {
    if (number <= 1) {
        page.setPosition(0);
        return PG_CMD_REDRAW;
    }
    if (page.screensKnown()) {
        page.setPosition(std::max(0, page.screenStart(std::min(number, std::max(page.screenCount(), 1)))));
        return PG_CMD_REDRAW;
    }
    if (page.screenStart(number) < 0) {
        int current = getCurrentPage();
        if (number >= page.estimatedScreens()) {
            // At or past the end as far as can be told yet: the last screen.
            page.toEnd();
            return PG_CMD_REDRAW;
        }
        if (std::abs(number - current) <= kScreensCountedToGo) {
            // Near the place, as the screens come: screen by screen from it.
            for (int i = current; i < number; i++) page.screenDown();
            for (int i = number; i < current; i++) page.screenUp();
            return PG_CMD_REDRAW;
        }
        page.countThrough(number);
    }
    int start = page.screenStart(number);
    if (start < 0)
        page.toEnd();
    else
        page.setPosition(start);
    return PG_CMD_REDRAW;
}

int PGFancyText::nextPage() {
    return screenDown();
}

int PGFancyText::previousPage() {
    return screenUp();
}

void PGFancyText::getStatusLabel(std::string& label) {
    char text[48];
    if (page.screensKnown())
        snprintf(text, sizeof text, "Page %d of %d", page.currentScreen(), page.screenCount());
    else
        snprintf(text, sizeof text, "%d %%", getPercent());
    label.assign(text);
}

void PGFancyText::getBookmarkLabel(const PGBookmark& bookmark, std::string& label) {
    auto found = bookmark.viewData.find("topLineFirstRun");
    int place = found != bookmark.viewData.end() ? found->second : 0;
    if (markupText && bookmark.viewData.find(kReductionKey) == bookmark.viewData.end())
        place = markup_.fromLegacyOffset(place);
    const LTextLayout& layout = page.layout();
    if (place < 0 || place > layout.length) place = 0;
    char where[24];
    int screen = page.screenOf(place);
    if (screen > 0)
        snprintf(where, sizeof where, "p. %d", screen);
    else
        snprintf(where, sizeof where, "%d %%", layout.length > 0 ? (int)((long long)place * 100 / layout.length) : 0);
    label = where;
    std::string words = firstWordsAt(layout.text, layout.length, place, kBookmarkLabelCharacters);
    if (!words.empty()) label += " - " + words;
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
    return !page.screensKnown();
}

int PGFancyText::getPercent() {
    const LTextLayout& layout = page.layout();
    if (layout.length <= 0) return 0;
    return (int)((long long)page.position() * 100 / layout.length);
}

int PGFancyText::setPercent(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // The line holding the unit that far into the text.
    page.setPosition((int)((long long)page.layout().length * percent / 100));
    return PG_CMD_REDRAW;
}
