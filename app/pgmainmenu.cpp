#include "pgmainmenu.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <iterator>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pgfilereplace.h"
#include "pgpopup.h"
#include "pgquestion.h"
#include "pguser.h"
#include "textdecoding.h"

namespace {

// Set once the buttons held when a capture started have all been released.
int buttonsHack = 0;

// The buttons a binding may take: the directional pad, the triggers and the four face buttons
// (not Select or Start, which the menus and the toolbar keep for themselves).
const unsigned int kBindableButtons = FZScreen::UP | FZScreen::RIGHT | FZScreen::DOWN | FZScreen::LEFT |
                                       FZScreen::LTRIGGER | FZScreen::RTRIGGER | FZScreen::TRIANGLE |
                                       FZScreen::CIRCLE | FZScreen::CROSS | FZScreen::SQUARE;

const char* kCodepages[] = {"UTF-16", "UTF-8", "CP1251", "KOI8-R"};

// The controls page: "Restore defaults", then a row per binding in the order of its table.
const int kBindingCount = static_cast<int>(std::size(PGUser::kBindings));

// The binding of a row of the controls page, or null for "Restore defaults".
int* bindingForRow(int row) {
    return row >= 1 && row <= kBindingCount ? &(PGUser::controls.*PGUser::kBindings[row - 1].field) : nullptr;
}

// What a row of the main page does on the confirm button.
enum MainAction {
    kCommand,   // asks the main loop for `value`, a command
    kPage,      // shows the page `value`
    kAbout,     // the about popup
    kContinue,  // opens the document left last, at its place
};

// A row shown only while there is a document for it.
enum MainRowShown { kAlways, kWithADocumentToContinue, kWithRecentDocuments };

struct MainRow {
    const char* label;  // for Continue, the text before the title
    MainAction action;
    int value;
    MainRowShown shown;
};

// The main page, row by row: the ways back into a document above "Open file".
const MainRow kMainRows[] = {
    {"Continue: ", kContinue, 0, kWithADocumentToContinue},
    {"Recent documents", kPage, PGMainMenu::kRecentPage, kWithRecentDocuments},
    {"Open file", kCommand, PG_CMD_INVOKE_OPEN_FILE, kAlways},
    {"Controls", kPage, PGMainMenu::kControlsPage, kAlways},
    {"Options", kPage, PGMainMenu::kOptionsPage, kAlways},
    {"About", kAbout, 0, kAlways},
    {"Exit", kCommand, PG_CMD_EXIT, kAlways},
};

const char* enabled(bool value) {
    return value ? "Enabled" : "Disabled";
}

// Walks the list and wraps: KOI8-R at index 3 gives (3 + 1) % 4 = 0, which is UTF-16. A name not
// in the list also leads to UTF-16, so one press brings it back into the cycle.
std::string nextCodepage(const std::string& current) {
    for (int i = 0; i < 4; ++i) {
        if (strncmp(current.c_str(), kCodepages[i], 128) == 0) return kCodepages[(i + 1) % 4];
    }
    return kCodepages[0];
}

using Options = PGUser::Options;

// What a row of the options page shows and what Confirm, Left and Right do on it.
enum OptionKind {
    kRestoreDefaults,
    kFastImages,  // a toggle that warns when turned on
    kFontFile,
    kToggle,
    kStepped,
    kSpeed,
    kColor,
    kCodepage,
    kTextEncoding,  // Auto and the encodings a text may be read in, stepped both ways
    kHyphenation,
    kNamedValue,  // a number shown by name, stepped through its names round at either end
    kClearBookmarks,
};

struct OptionRow {
    OptionKind kind;
    // The text before the value; for stepped and speed rows, the format that takes it.
    const char* label;
    bool Options::*flag;
    int Options::*number;  // a stepped value or a colour
    std::string Options::*text;
    int command;    // what a colour row asks the main loop for
    int low, high;  // a stepped value's limits
    // A named value's names, one for each of its values 0..high.
    const char* const* names = nullptr;
};

OptionRow plainRow(OptionKind kind, const char* label) {
    return {kind, label, nullptr, nullptr, nullptr, PG_CMD_NONE, 0, 0};
}

OptionRow toggleRow(const char* label, bool Options::*flag, OptionKind kind = kToggle) {
    return {kind, label, flag, nullptr, nullptr, PG_CMD_NONE, 0, 0};
}

OptionRow steppedRow(const char* format, int Options::*number, int low, int high) {
    return {kStepped, format, nullptr, number, nullptr, PG_CMD_NONE, low, high};
}

OptionRow colorRow(const char* label, int Options::*color, int command) {
    return {kColor, label, nullptr, color, nullptr, command, 0, 0};
}

OptionRow codepageRow(const char* label, std::string Options::*codepage) {
    return {kCodepage, label, nullptr, nullptr, codepage, PG_CMD_NONE, 0, 0};
}

// What the hyphenation row steps through: automatic, none, and each language whose dictionary
// the program folder carries (its code as the dictionary's file is named).
const struct {
    const char* code;
    const char* name;
} kHyphenations[] = {
    {"auto", "Auto"},       {"off", "Off"},          {"en", "English"},      {"en_GB", "English (UK)"},
    {"bg", "Bulgarian"},    {"ca", "Catalan"},       {"hr", "Croatian"},     {"cs", "Czech"},
    {"da", "Danish"},       {"nl", "Dutch"},         {"fr", "French"},       {"gl", "Galician"},
    {"de", "German"},       {"el", "Greek"},         {"is", "Icelandic"},    {"it", "Italian"},
    {"lv", "Latvian"},      {"lt", "Lithuanian"},    {"nb", "Norwegian Bokm\xe5l"}, {"nn", "Norwegian Nynorsk"},
    {"pl", "Polish"},       {"pt", "Portuguese"},    {"pt_BR", "Portuguese (Brazil)"}, {"ro", "Romanian"},
    {"ru", "Russian"},      {"sr", "Serbian"},       {"sr_Latn", "Serbian (Latin)"}, {"sk", "Slovak"},
    {"sl", "Slovenian"},    {"es", "Spanish"},       {"sv", "Swedish"},      {"uk", "Ukrainian"},
};
const int kHyphenationCount = sizeof(kHyphenations) / sizeof(kHyphenations[0]);

// The row's name of a stored choice; a code the list lacks shows as it is.
std::string hyphenationName(const std::string& code) {
    for (const auto& h : kHyphenations)
        if (code == h.code) return h.name;
    return code;
}

// The choice after `code`, round to "Auto" after the last (and from a code the list lacks).
std::string nextHyphenation(const std::string& code) {
    for (int i = 0; i < kHyphenationCount; i++)
        if (code == kHyphenations[i].code) return kHyphenations[(i + 1) % kHyphenationCount].code;
    return kHyphenations[0].code;
}
template <size_t N>
OptionRow namedRow(const char* label, int Options::*number, const char* const (&names)[N]) {
    return {kNamedValue, label, nullptr, number, nullptr, PG_CMD_NONE, 0, int(N) - 1, names};
}

// pdfOpeningZoom's names, in the order of PGUser::OpeningZoom.
const char* const kOpeningZoomNames[] = {"Fit text width", "Fit width", "Fit height", "100 %"};
static_assert(std::size(kOpeningZoomNames) == PGUser::kOpeningZooms, "a name for every opening zoom");

// The options page, row by row.
const OptionRow kOptionRows[] = {
    plainRow(kRestoreDefaults, "Restore defaults"),
    toggleRow("PDF - Fast images (zoom limited to 2x): ", &Options::pdfFastScroll, kFastImages),
    plainRow(kFontFile, "Plain text - Font file: "),
    steppedRow("Plain text - Font size: %d pixels", &Options::txtSize, 6, 20),
    toggleRow("Plain text - Justify text: ", &Options::txtJustify),
    colorRow("Plain text - Foreground color: ", &Options::txtFGColor, PG_CMD_INVOKE_TXT_FG_COLOR),
    colorRow("Plain text - Background color: ", &Options::txtBGColor, PG_CMD_INVOKE_TXT_BG_COLOR),
    plainRow(kSpeed, "CPU/Bus speed: %s"),
    toggleRow("Display page loading and numbering labels: ", &Options::displayLabels),
    toggleRow("PDF - Invert colors: ", &Options::pdfInvertColors),
    colorRow("PDF - Background color: ", &Options::pdfBGColor, PG_CMD_INVOKE_PDF_BG_COLOR),
    {kTextEncoding, "TEXT - Text encoding: ", nullptr, nullptr, &Options::txtTextCodepage, PG_CMD_NONE, 0, 0},
    codepageRow("TEXT - Font encoding: ", &Options::txtFontCodepage),
    steppedRow("Plain text - Lines gap: %d pixels", &Options::linesGap, PGUser::kMinLinesGap, PGUser::kMaxLinesGap),
    toggleRow("Autosave position: ", &Options::bAutoSave),
    toggleRow("Invert XO (original): ", &Options::bInvertXO),
    steppedRow("Plain text - borders: %d pixels", &Options::borders, PGUser::kMinBorders, PGUser::kMaxBorders),
    {kHyphenation, "Hyphenation: ", nullptr, nullptr, &Options::txtHyphenation, PG_CMD_NONE, 0, 0},
    namedRow("PDF - Opening zoom: ", &Options::pdfOpeningZoom, kOpeningZoomNames),
    toggleRow("PDF - Continuous reading: ", &Options::pdfContinuous),
    toggleRow("Comics - Right to left: ", &Options::comicsRightToLeft),
    plainRow(kClearBookmarks, "Clear bookmarks"),
};

// The encoding `step` places after (or before) `current` in the list, round at either end; a
// stored name the list lacks steps to Auto.
std::string stepTextEncoding(const std::string& current, int step) {
    int at = textEncodingIndex(current.c_str());
    if (at < 0) return kTextEncodings[0].name;
    return kTextEncodings[(at + step + kTextEncodingCount) % kTextEncodingCount].name;
}

std::string fontFileName(const std::string& font) {
    if (font == PGUser::kBuiltinFont) return "built-in";
    if (font.size() < 26) return font;
    return "..." + font.substr(font.size() - 25);
}

PGLayer::PGMenuItem optionItem(const OptionRow& row) {
    typedef PGLayer::PGMenuItem Item;
    const Options& o = PGUser::options;
    char t[1024];
    switch (row.kind) {
    case kFastImages:
    case kToggle:
        return Item(std::string(row.label) + enabled(o.*row.flag), "Toggle", 0);
    case kFontFile: {
        Item item(std::string(row.label) + fontFileName(o.txtFont), "Select font file", Item::kOwnTriangleLabel);
        item.triangleLabel = "Use built-in font";
        return item;
    }
    case kStepped:
        snprintf(t, sizeof(t), row.label, o.*row.number);
        return Item(t, "Change", Item::kSteppedValue);
    case kSpeed: {
        int speed = o.pspSpeed >= 0 && o.pspSpeed < FZScreen::kSpeedLevels ? o.pspSpeed : FZScreen::kSpeedDefault;
        snprintf(t, sizeof(t), row.label, FZScreen::speedLabels[speed]);
        return Item(t, "Change", Item::kSteppedValue);
    }
    case kColor: {
        Item item(row.label, "Select", Item::kColorSwatch);
        item.color = o.*row.number;
        return item;
    }
    case kCodepage:
        return Item(row.label + o.*row.text, "Toggle", 0);
    case kTextEncoding:
        return Item(row.label + o.*row.text, "Change", Item::kSteppedValue);
    case kHyphenation:
        return Item(row.label + hyphenationName(o.*row.text), "Change", 0);
    case kNamedValue: {
        int value = o.*row.number;
        return Item(std::string(row.label) + row.names[value >= row.low && value <= row.high ? value : row.low],
                    "Change", Item::kSteppedValue);
    }
    case kRestoreDefaults:
    case kClearBookmarks:
        break;
    }
    return Item(row.label, "Select", 0);
}

}  // namespace

const char* PGMainMenu::aboutText() {
    return "Pagrel, a document viewer for the PSP\n"
           "Programmed by the Pagrel developers\n"
           "New versions come from the project's releases\n"
           "Licensed under the GNU GPL, version 3 or later\n"
           "Uses the MuPDF library under the GNU AGPL";
}

const char* PGMainMenu::fastImagesNotice() {
    return "Fast images will cause instability with many PDF files.\n"
           "When reporting a bug make it very clear if you were using\n"
           "fast images or not. Also try the same file without fast\n"
           "images mode before reporting a bug.";
}

PGMainMenu::PGMainMenu()
    : menuPage(kMainPage), captureButton(false), popupMode(PGPopup::kNone), frames(0), question(nullptr),
      asked(kNoDeed) {
    buildMainMenu();
    buildControlMenu();
    buildOptionMenu();
}

PGMainMenu::~PGMainMenu() {
    if (question) question->release();
}

PGMainMenu* PGMainMenu::create() {
    PGMainMenu* menu = new PGMainMenu();
    FZScreen::resetReps();
    return menu;
}

// For callers that changed a control or option from outside. Just the page on show is refreshed;
// the main page has fixed labels and needs nothing.
void PGMainMenu::rebuildMenu() {
    if (menuPage == kControlsPage) buildControlMenu();
    if (menuPage == kOptionsPage) buildOptionMenu();
}

std::string PGMainMenu::cutToWidth(const std::string& text, int width) {
    if (textW(text.c_str(), fontBig) <= width) return text;
    std::string cut = text;
    while (!cut.empty() && textW((cut + "...").c_str(), fontBig) > width) cut.pop_back();
    return cut + "...";
}

namespace {

// The row's text, cut so that the selection bar (narrower beside a scroll bar) still holds it.
const int kRowTextWidth = 340;

}  // namespace

void PGMainMenu::buildMainMenu() {
    readRecentDocuments(recent);
    const PGRecentRow* next = documentToContinue(recent);
    mainItems.clear();
    mainActions.clear();
    for (size_t i = 0; i < std::size(kMainRows); ++i) {
        const MainRow& row = kMainRows[i];
        if (row.shown == kWithADocumentToContinue && !next) continue;
        if (row.shown == kWithRecentDocuments && recent.empty()) continue;
        std::string label = row.label;
        if (row.action == kContinue) label += cutToWidth(next->title, kRowTextWidth - textW(row.label, fontBig));
        mainItems.push_back(PGMenuItem(label, "Select", 0));
        mainActions.push_back(static_cast<int>(i));
    }
    buildRecentMenu();
}

void PGMainMenu::buildRecentMenu() {
    recentItems.clear();
    char percent[16];
    for (const PGRecentRow& r : recent) {
        percent[0] = 0;
        if (r.percent >= 0) snprintf(percent, sizeof(percent), "  %d %%", r.percent);
        std::string label = cutToWidth(r.title, kRowTextWidth - textW(percent, fontBig)) + percent;
        // A document whose file is gone is listed, greyed, and cannot be opened.
        recentItems.push_back(r.present ? PGMenuItem(label, "Open", 0) : PGMenuItem(label, "", PGMenuItem::kGreyed));
    }
}

void PGMainMenu::buildControlMenu() {
    controlItems.clear();
    controlItems.push_back(PGMenuItem("Restore defaults", "Select", 0));
    for (const PGUser::Binding& b : PGUser::kBindings) {
        std::string label = std::string(b.label) + FZScreen::nameForButtonReps(PGUser::controls.*b.field);
        controlItems.push_back(PGMenuItem(label, "Change button", 0));
    }
}

// Going through the whole table in order keeps optionItems[i] and kOptionRows[i] the same row,
// which confirmOption and stepOption rely on.
void PGMainMenu::buildOptionMenu() {
    optionItems.clear();
    for (const OptionRow& row : kOptionRows) optionItems.push_back(optionItem(row));
}

void PGMainMenu::showPage(int page) {
    menuPage = page;
    // Back from a page the documents may have changed (Clear bookmarks, a file gone).
    if (page == kMainPage) buildMainMenu();
    // The controls and options pages open on their first row that changes one thing, not on
    // "Restore defaults".
    selItem = page == kControlsPage || page == kOptionsPage ? 1 : 0;
    topItem = 0;
}

int PGMainMenu::ask(const char* text, Deed deed) {
    if (question) question->release();
    question = PGQuestion::create(text);
    asked = deed;
    return PG_CMD_REDRAW;
}

int PGMainMenu::answer() {
    int r = question->update(0);
    if (r != PG_CMD_CLOSE_TOP_LAYER) return r;
    bool yes = question->confirmed();
    question->release();
    question = nullptr;
    Deed deed = asked;
    asked = kNoDeed;
    return yes ? carryOut(deed) : PG_CMD_REDRAW;
}

int PGMainMenu::carryOut(Deed deed) {
    switch (deed) {
    case kRestoreOptions:
        // Saved when the page is left, as every option is.
        PGUser::setDefaultOptions();
        buildOptionMenu();
        return PG_CMD_REDRAW;
    case kRestoreControls: {
        PGUser::setDefaultControls();
        bool saved = PGUser::save();
        buildControlMenu();
        return saved ? PG_CMD_REDRAW : cannotSave(PGUser::cannotSaveText());
    }
    case kClearTheStore:
        if (!PGBookmarksManager::clear()) return cannotSave(kCannotSaveText);
        popupText = "Bookmarks cleared.";
        popupMode = PGPopup::kInfo;
        return PG_CMD_MAIN_MENU_POPUP;
    case kNoDeed:
        break;
    }
    return PG_CMD_REDRAW;
}

int PGMainMenu::update(unsigned int buttons) {
    if (question) return answer();
    switch (menuPage) {
    case kControlsPage:
        return updateControls(buttons);
    case kOptionsPage:
        return updateOptions();
    case kRecentPage:
        return updateRecent();
    default:
        return updateMain();
    }
}

int PGMainMenu::updateMain() {
    const int* reps = FZScreen::ctrlReps();
    menuCursorUpdate(0, static_cast<int>(mainItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        const MainRow& row = kMainRows[mainActions[selItem]];
        switch (row.action) {
        case kContinue:
            if (const PGRecentRow* next = documentToContinue(recent)) {
                chosenDocument = next->path;
                return PG_CMD_OPEN_DOCUMENT;
            }
            break;
        case kCommand:
            return row.value;
        case kPage:
            showPage(row.value);
            return PG_CMD_REDRAW;
        case kAbout:
            popupText = aboutText();
            popupMode = PGPopup::kInfo;
            return PG_CMD_MAIN_MENU_POPUP;
        }
    }
    if (FZScreen::isFreshPress(reps[backButton()]) || FZScreen::isFreshPress(reps[FZScreen::kStart]))
        return PG_CMD_CLOSE_TOP_LAYER;
    ++frames;
    return frames % 60 == 0 ? PG_CMD_REDRAW : PG_CMD_NONE;
}

int PGMainMenu::updateRecent() {
    const int* reps = FZScreen::ctrlReps();
    menuCursorUpdate(0, static_cast<int>(recentItems.size()));
    menuPageUpdate(static_cast<int>(recentItems.size()));
    bool onADocument = selItem >= 0 && static_cast<size_t>(selItem) < recent.size();
    // A greyed row, whose file is gone, opens nothing.
    if (FZScreen::isFreshPress(reps[confirmButton()]) && onADocument && recent[selItem].present) {
        chosenDocument = recent[selItem].path;
        return PG_CMD_OPEN_DOCUMENT;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        showPage(kMainPage);
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) return PG_CMD_CLOSE_TOP_LAYER;
    return PG_CMD_NONE;
}

int PGMainMenu::cannotSave(const char* words) {
    popupText = words;
    popupMode = PGPopup::kError;
    return PG_CMD_MAIN_MENU_POPUP;
}

int PGMainMenu::captureBinding(unsigned int buttons) {
    if (buttons != 0 && buttonsHack == 0) return PG_CMD_NONE;
    buttonsHack = 1;
    if ((buttons & kBindableButtons) == 0) return PG_CMD_NONE;
    // Only the accepted buttons take part in choosing the index, so that Start or Select held
    // together with an accepted button binds that button rather than an ignored one.
    int* binding = bindingForRow(selItem);
    if (binding) *binding = FZScreen::repsForButtonMask(buttons & kBindableButtons);
    bool saved = PGUser::save();
    buildControlMenu();
    captureButton = false;
    return saved ? PG_CMD_REDRAW : cannotSave(PGUser::cannotSaveText());
}

int PGMainMenu::updateControls(unsigned int buttons) {
    const int* reps = FZScreen::ctrlReps();
    if (captureButton) return captureBinding(buttons);
    menuCursorUpdate(buttons, static_cast<int>(controlItems.size()));
    // Not while capturing (handled above): there the triggers are buttons to bind.
    menuPageUpdate(static_cast<int>(controlItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        if (selItem == 0) return ask("Restore the default controls?", kRestoreControls);
        captureButton = true;
        buttonsHack = 0;
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        showPage(kMainPage);
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) return PG_CMD_CLOSE_TOP_LAYER;
    return PG_CMD_NONE;
}

int PGMainMenu::updateOptions() {
    const int* reps = FZScreen::ctrlReps();
    PGUser::Options& o = PGUser::options;
    menuCursorUpdate(0, static_cast<int>(optionItems.size()));
    menuPageUpdate(static_cast<int>(optionItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        int r = confirmOption();
        if (r != PG_CMD_NONE) return r;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kTriangle]) && kOptionRows[selItem].kind == kFontFile) {
        o.txtFont = PGUser::kBuiltinFont;
        buildOptionMenu();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        showPage(kMainPage);
        // Written only when something on the page changed it.
        return PGUser::saveIfChanged() ? PG_CMD_REDRAW : cannotSave(PGUser::cannotSaveText());
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) {
        showPage(kMainPage);
        // The menu stays to say so.
        return PGUser::saveIfChanged() ? PG_CMD_CLOSE_TOP_LAYER : cannotSave(PGUser::cannotSaveText());
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kLeft]) && stepOption(-1)) return PG_CMD_REDRAW;
    if (FZScreen::isFreshPress(reps[FZScreen::kRight]) && stepOption(1)) return PG_CMD_REDRAW;
    return PG_CMD_NONE;
}

int PGMainMenu::confirmOption() {
    PGUser::Options& o = PGUser::options;
    const OptionRow& row = kOptionRows[selItem];
    switch (row.kind) {
    case kRestoreDefaults:
        return ask("Restore the default options?", kRestoreOptions);
    case kFastImages:
        o.*row.flag = !(o.*row.flag);
        buildOptionMenu();
        popupText = fastImagesNotice();
        popupMode = PGPopup::kWarning;
        return o.*row.flag ? PG_CMD_MAIN_MENU_POPUP : PG_CMD_REDRAW;
    case kFontFile:
        return PG_CMD_INVOKE_SELECT_FONT;
    case kToggle:
        o.*row.flag = !(o.*row.flag);
        buildOptionMenu();
        return PG_CMD_REDRAW;
    case kColor:
        return row.command;
    case kCodepage:
        o.*row.text = nextCodepage(o.*row.text);
        buildOptionMenu();
        return PG_CMD_REDRAW;
    case kTextEncoding:
        o.*row.text = stepTextEncoding(o.*row.text, 1);
        buildOptionMenu();
        return PG_CMD_REDRAW;
    case kHyphenation:
        o.*row.text = nextHyphenation(o.*row.text);
        buildOptionMenu();
        return PG_CMD_REDRAW;
    case kNamedValue:
        stepOption(1);
        return PG_CMD_REDRAW;
    case kClearBookmarks:
        return ask("Delete every bookmark and last view?", kClearTheStore);
    case kStepped:
    case kSpeed:
        break;
    }
    return PG_CMD_NONE;
}

bool PGMainMenu::stepOption(int step) {
    PGUser::Options& o = PGUser::options;
    const OptionRow& row = kOptionRows[selItem];
    switch (row.kind) {
    case kStepped: {
        // The limits are applied only here, so a size from the file outside them is pulled in
        // by this step; the page is rebuilt even then, or its row would go on showing the old size.
        int& value = o.*row.number;
        value += step;
        if (step < 0 && value < row.low) value = row.low;
        if (step > 0 && value > row.high) value = row.high;
        break;
    }
    case kTextEncoding:
        o.*row.text = stepTextEncoding(o.*row.text, step);
        break;
    case kNamedValue: {
        int& value = o.*row.number;
        value = value < row.low || value > row.high ? row.low : value + step;
        if (value < row.low) value = row.high;
        if (value > row.high) value = row.low;
        break;
    }
    case kSpeed:
        o.pspSpeed += step;
        if (o.pspSpeed < FZScreen::kSpeedDefault || o.pspSpeed >= FZScreen::kSpeedLevels) {
            o.pspSpeed = o.pspSpeed < FZScreen::kSpeedDefault ? FZScreen::kSpeedDefault : FZScreen::kSpeedLevels - 1;
            return true;
        }
        // Level 0 ("Default") is never applied itself; stepping down to it sets the handheld's
        // usual clocks.
        FZScreen::setSpeed(o.pspSpeed == FZScreen::kSpeedDefault ? FZScreen::kSpeedStandard : o.pspSpeed);
        break;
    default:
        return false;
    }
    buildOptionMenu();
    return true;
}

void PGMainMenu::render() {
    // Built once: the frame loop draws this every frame a button is held.
    static const std::string mainTitle = "Main Menu", controlsTitle = "Customize controls",
                             optionsTitle = "Options", recentTitle = "Recent documents", none;
    if (menuPage == kControlsPage) {
        drawMenu(controlsTitle, none, controlItems);
    } else if (menuPage == kRecentPage) {
        drawMenu(recentTitle, none, recentItems);
    } else if (menuPage == kOptionsPage) {
        drawMenu(optionsTitle, none, optionItems);
    } else {
        drawMenu(mainTitle, none, mainItems);
        drawClockAndBattery(none);
    }
    if (captureButton) drawLabelPill("Press the new button", 126, 0xf0dddddd, 0xff222222);
    if (question) question->render();
}
