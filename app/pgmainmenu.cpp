#include "pgmainmenu.h"

#include <stdio.h>
#include <string.h>

#include "fzfont.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pgpopup.h"
#include "pguser.h"

namespace {

// Set once the buttons held when a capture started have all been released.
int buttonsHack = 0;

// The buttons a binding may take: the directional pad, the triggers and the four face buttons
// (not Select or Start, which the menus and the toolbar keep for themselves).
const unsigned int kBindableButtons = FZScreen::UP | FZScreen::RIGHT | FZScreen::DOWN | FZScreen::LEFT |
                                       FZScreen::LTRIGGER | FZScreen::RTRIGGER | FZScreen::TRIANGLE |
                                       FZScreen::CIRCLE | FZScreen::CROSS | FZScreen::SQUARE;

const char* kCodepages[] = {"UTF-16", "UTF-8", "CP1251", "KOI8-R"};

// The twelve bindings in the order of the controls page, items 1 to 12.
int* bindingForItem(int item) {
    PGUser::Controls& c = PGUser::controls;
    int* bindings[] = {&c.previousPage, &c.nextPage,   &c.previous10Pages, &c.next10Pages,
                       &c.screenUp,     &c.screenDown, &c.screenLeft,      &c.screenRight,
                       &c.zoomIn,       &c.zoomOut,    &c.firstPage,       &c.lastPage};
    return item >= 1 && item <= 12 ? bindings[item - 1] : nullptr;
}

const char* kBindingLabels[] = {"Previous page: ", "Next page: ",    "Previous 10 pages: ", "Next 10 pages: ",
                                "Screen up: ",     "Screen down: ",  "Screen left: ",       "Screen right: ",
                                "Zoom in: ",       "Zoom out: ",     "First page: ",        "Last page: "};

const char* enabled(bool value) {
    return value ? "Enabled" : "Disabled";
}

std::string nextCodepage(const std::string& current) {
    for (int i = 0; i < 4; ++i) {
        if (strncmp(current.c_str(), kCodepages[i], 128) == 0) return kCodepages[(i + 1) % 4];
    }
    return kCodepages[0];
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

PGMainMenu::PGMainMenu() : menuPage(0), captureButton(false), popupMode(0), frames(0) {
    const char* labels[] = {"Open file", "Controls", "Options", "About", "Exit"};
    for (const char* l : labels) mainItems.push_back(PGMenuItem(l, "Select", 0));
    buildControlMenu();
    buildOptionMenu();
}

PGMainMenu::~PGMainMenu() {}

PGMainMenu* PGMainMenu::create() {
    PGMainMenu* menu = new PGMainMenu();
    FZScreen::resetReps();
    return menu;
}

void PGMainMenu::rebuildMenu() {
    if (menuPage == 1) buildControlMenu();
    if (menuPage == 2) buildOptionMenu();
}

void PGMainMenu::buildControlMenu() {
    controlItems.clear();
    controlItems.push_back(PGMenuItem("Restore defaults", "Select", 0));
    for (int i = 1; i <= 12; ++i) {
        std::string label = std::string(kBindingLabels[i - 1]) + FZScreen::nameForButtonReps(*bindingForItem(i));
        controlItems.push_back(PGMenuItem(label, "Change button", 0));
    }
}

void PGMainMenu::buildOptionMenu() {
    PGUser::Options& o = PGUser::options;
    char t[1024];
    optionItems.clear();
    optionItems.push_back(PGMenuItem("Restore defaults", "Select", 0));
    optionItems.push_back(
        PGMenuItem(std::string("PDF - Fast images (zoom limited to 2x): ") + enabled(o.pdfFastScroll), "Toggle", 0));
    std::string font;
    if (o.txtFont == "pagrel:builtin") {
        font = "built-in";
    } else if (o.txtFont.size() < 26) {
        font = o.txtFont;
    } else {
        font = "..." + o.txtFont.substr(o.txtFont.size() - 25);
    }
    PGMenuItem fontItem(std::string("Plain text - Font file: ") + font, "Select font file",
                        PGMenuItem::kOwnTriangleLabel);
    fontItem.triangleLabel = "Use built-in font";
    optionItems.push_back(fontItem);
    snprintf(t, sizeof(t), "Plain text - Font size: %d pixels", o.txtSize);
    optionItems.push_back(PGMenuItem(t, "Change", PGMenuItem::kSteppedValue));
    optionItems.push_back(PGMenuItem(std::string("Plain text - Justify text: ") + enabled(o.txtJustify), "Toggle", 0));
    PGMenuItem fg("Plain text - Foreground color: ", "Select", PGMenuItem::kColorSwatch);
    fg.color = o.txtFGColor;
    optionItems.push_back(fg);
    PGMenuItem bg("Plain text - Background color: ", "Select", PGMenuItem::kColorSwatch);
    bg.color = o.txtBGColor;
    optionItems.push_back(bg);
    int speed = o.pspSpeed >= 0 && o.pspSpeed <= 6 ? o.pspSpeed : 0;
    snprintf(t, sizeof(t), "CPU/Bus speed: %s", FZScreen::speedLabels[speed]);
    optionItems.push_back(PGMenuItem(t, "Change", PGMenuItem::kSteppedValue));
    optionItems.push_back(
        PGMenuItem(std::string("Display page loading and numbering labels: ") + enabled(o.displayLabels), "Toggle", 0));
    optionItems.push_back(PGMenuItem(std::string("PDF - Invert colors: ") + enabled(o.pdfInvertColors), "Toggle", 0));
    PGMenuItem pdfBg("PDF - Background color: ", "Select", PGMenuItem::kColorSwatch);
    pdfBg.color = o.pdfBGColor;
    optionItems.push_back(pdfBg);
    optionItems.push_back(PGMenuItem("TEXT - Text encoding: " + o.txtTextCodepage, "Toggle", 0));
    optionItems.push_back(PGMenuItem("TEXT - Font encoding: " + o.txtFontCodepage, "Toggle", 0));
    snprintf(t, sizeof(t), "Plain text - Lines gap: %d pixels", o.linesGap);
    optionItems.push_back(PGMenuItem(t, "Change", PGMenuItem::kSteppedValue));
    optionItems.push_back(PGMenuItem(std::string("Autosave position: ") + enabled(o.bAutoSave), "Toggle", 0));
    optionItems.push_back(PGMenuItem(std::string("Invert XO (original): ") + enabled(o.bInvertXO), "Toggle", 0));
    snprintf(t, sizeof(t), "Plain text - borders: %d pixels", o.borders);
    optionItems.push_back(PGMenuItem(t, "Change", PGMenuItem::kSteppedValue));
    optionItems.push_back(PGMenuItem("Clear bookmarks", "Select", 0));
}

void PGMainMenu::showPage(int page) {
    menuPage = page;
    selItem = 0;
    topItem = 0;
}

int PGMainMenu::update(unsigned int buttons) {
    switch (menuPage) {
    case 1:
        return updateControls(buttons);
    case 2:
        return updateOptions();
    default:
        return updateMain();
    }
}

int PGMainMenu::updateMain() {
    const int* reps = FZScreen::ctrlReps();
    menuCursorUpdate(0, static_cast<int>(mainItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        switch (selItem) {
        case 0:
            return PG_CMD_INVOKE_OPEN_FILE;
        case 1:
            showPage(1);
            return PG_CMD_REDRAW;
        case 2:
            showPage(2);
            return PG_CMD_REDRAW;
        case 3:
            popupText = aboutText();
            popupMode = PGPopup::kInfo;
            return PG_CMD_MAIN_MENU_POPUP;
        case 4:
            return PG_CMD_EXIT;
        }
    }
    if (FZScreen::isFreshPress(reps[backButton()]) || FZScreen::isFreshPress(reps[FZScreen::kStart]))
        return PG_CMD_CLOSE_TOP_LAYER;
    ++frames;
    return frames % 60 == 0 ? PG_CMD_REDRAW : PG_CMD_NONE;
}

int PGMainMenu::captureBinding(unsigned int buttons) {
    if (buttons != 0 && buttonsHack == 0) return PG_CMD_NONE;
    buttonsHack = 1;
    if ((buttons & kBindableButtons) == 0) return PG_CMD_NONE;
    // Only the accepted buttons take part in choosing the index, so that Start or Select held
    // together with an accepted button binds that button rather than an ignored one.
    int* binding = bindingForItem(selItem);
    if (binding) *binding = FZScreen::repsForButtonMask(buttons & kBindableButtons);
    PGUser::save();
    buildControlMenu();
    captureButton = false;
    return PG_CMD_REDRAW;
}

int PGMainMenu::updateControls(unsigned int buttons) {
    const int* reps = FZScreen::ctrlReps();
    if (captureButton) return captureBinding(buttons);
    menuCursorUpdate(buttons, static_cast<int>(controlItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        if (selItem == 0) {
            PGUser::setDefaultControls();
            PGUser::save();
            buildControlMenu();
            return PG_CMD_REDRAW;
        }
        captureButton = true;
        buttonsHack = 0;
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        showPage(0);
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) return PG_CMD_CLOSE_TOP_LAYER;
    return PG_CMD_NONE;
}

int PGMainMenu::updateOptions() {
    const int* reps = FZScreen::ctrlReps();
    PGUser::Options& o = PGUser::options;
    menuCursorUpdate(0, static_cast<int>(optionItems.size()));
    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        switch (selItem) {
        case 0:
            PGUser::setDefaultOptions();
            buildOptionMenu();
            return PG_CMD_REDRAW;
        case 1:
            o.pdfFastScroll = !o.pdfFastScroll;
            buildOptionMenu();
            popupText = fastImagesNotice();
            popupMode = PGPopup::kWarning;
            return o.pdfFastScroll ? PG_CMD_MAIN_MENU_POPUP : PG_CMD_REDRAW;
        case 2:
            return PG_CMD_INVOKE_SELECT_FONT;
        case 4:
        case 8:
        case 9:
        case 14:
        case 15: {
            bool* flag = selItem == 4   ? &o.txtJustify
                         : selItem == 8 ? &o.displayLabels
                         : selItem == 9 ? &o.pdfInvertColors
                         : selItem == 14 ? &o.bAutoSave
                                         : &o.bInvertXO;
            *flag = !*flag;
            buildOptionMenu();
            return PG_CMD_REDRAW;
        }
        case 5:
            return PG_CMD_INVOKE_TXT_FG_COLOR;
        case 6:
            return PG_CMD_INVOKE_TXT_BG_COLOR;
        case 10:
            return PG_CMD_INVOKE_PDF_BG_COLOR;
        case 11:
            o.txtTextCodepage = nextCodepage(o.txtTextCodepage);
            buildOptionMenu();
            return PG_CMD_REDRAW;
        case 12:
            o.txtFontCodepage = nextCodepage(o.txtFontCodepage);
            buildOptionMenu();
            return PG_CMD_REDRAW;
        case 17:
            PGBookmarksManager::clear();
            popupText = "Bookmarks cleared.";
            popupMode = PGPopup::kInfo;
            return PG_CMD_MAIN_MENU_POPUP;
        default:
            break;
        }
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kTriangle]) && selItem == 2) {
        o.txtFont = "pagrel:builtin";
        buildOptionMenu();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()])) {
        showPage(0);
        PGUser::save();
        return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kStart])) {
        showPage(0);
        PGUser::save();
        return PG_CMD_CLOSE_TOP_LAYER;
    }
    if (FZScreen::isFreshPress(reps[FZScreen::kLeft]) && stepOption(-1)) return PG_CMD_REDRAW;
    if (FZScreen::isFreshPress(reps[FZScreen::kRight]) && stepOption(1)) return PG_CMD_REDRAW;
    return PG_CMD_NONE;
}

bool PGMainMenu::stepOption(int step) {
    PGUser::Options& o = PGUser::options;
    switch (selItem) {
    case 3:
        // The limits are applied only here, so a size from the file outside 6..20 is pulled in
        // by this step; the page is rebuilt even then, or its row would go on showing the old size.
        o.txtSize += step;
        if (step < 0 && o.txtSize < 6) o.txtSize = 6;
        if (step > 0 && o.txtSize > 20) o.txtSize = 20;
        break;
    case 7:
        o.pspSpeed += step;
        if (o.pspSpeed < 0 || o.pspSpeed > 6) {
            o.pspSpeed = o.pspSpeed < 0 ? 0 : 6;
            return true;
        }
        // Level 0 ("Default") is never applied itself; stepping down to it sets level 5, the
        // handheld's own default clocks.
        FZScreen::setSpeed(o.pspSpeed == 0 ? 5 : o.pspSpeed);
        break;
    case 13:
        o.linesGap += step;
        break;
    case 16:
        o.borders += step;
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
                             optionsTitle = "Options", none;
    if (menuPage == 1) {
        drawMenu(controlsTitle, none, controlItems);
    } else if (menuPage == 2) {
        drawMenu(optionsTitle, none, optionItems);
    } else {
        drawMenu(mainTitle, none, mainItems);
        drawClockAndBattery(none);
    }
    if (captureButton) {
        texUI->bindForDisplay();
        FZScreen::ambientColor(0xf0dddddd);
        drawPill(150, 126, 180, 20, PG_CELL_PLAIN);
        fontBig->bindForDisplay();
        FZScreen::ambientColor(0xff222222);
        drawTextHC("Press the new button", fontBig, 130);
    }
}
