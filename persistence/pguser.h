// The user's preferences and key bindings: two records for the whole run, kept in user.xml
// in the base folder.
#ifndef PAGREL_PERSISTENCE_PGUSER_H
#define PAGREL_PERSISTENCE_PGUSER_H

#include <string>

#include "fzscreen.h"

class PGUser {
public:
    // Field names are the option keys in user.xml.
    struct Options {
        bool pdfFastScroll;
        int txtRotation;
        std::string txtFont;
        std::string txtTextCodepage;
        std::string txtFontCodepage;
        bool bAutoSave;
        bool bInvertXO;
        int txtSize;
        int txtFGColor;
        int txtBGColor;
        bool txtJustify;
        int pspSpeed;
        bool displayLabels;
        bool pdfInvertColors;
        int pdfBGColor;
        int linesGap;
        int borders;
        std::string lastFolder;
        // "auto" (the document's language, else its letters'), "off", or a dictionary's code.
        std::string txtHyphenation;
        // What a PDF without a last view opens at: one of OpeningZoom.
        int pdfOpeningZoom;
        // Screen down at the bottom of a PDF page goes on to the top of the next, screen up at
        // the top to the bottom of the one before.
        bool pdfContinuous;
        // The folder the font chooser opens in, apart from the documents' lastFolder. A file
        // without it: the folder of its font file, or else its lastFolder.
        std::string lastFontFolder;
        // A comic book is read right to left (manga): each page from its top right, a spread's
        // right half first, the screens of a page from right to left.
        bool comicsRightToLeft;
    };

    // The values of pdfOpeningZoom. A file written before the option existed opens PDFs at
    // kOpenActualSize, as they opened then; a new file at kOpenFitTextWidth.
    enum OpeningZoom { kOpenFitTextWidth, kOpenFitWidth, kOpenFitHeight, kOpenActualSize, kOpeningZooms };

    // Button indices (1..15) as the screen service numbers them; 0 is unbound. A value read
    // from the file is kept as it was, even outside 0..15: test it with isBound before use.
    // Each field has its row in kBindings.
    struct Controls {
        int previousPage;
        int nextPage;
        int previous10Pages;
        int next10Pages;
        int screenUp;
        int screenDown;
        int screenLeft;
        int screenRight;
        int zoomIn;
        int zoomOut;
        int firstPage;
        int lastPage;
        // The jump history: back to the place the last jump left, and forward again.
        int back;
        int forward;
    };

    // One key binding: its action in user.xml, its row on the Controls page, its field and the
    // button it starts with.
    struct Binding {
        const char* action;
        const char* label;
        int Controls::*field;
        int defaultButton;
    };

    // Every binding, in the order of user.xml and of the Controls page. A new binding is a
    // field of Controls and its row here; the document view reads the field. A file without a
    // binding's row gives it its default button, unless the file binds that button already
    // (an older file keeps meaning what it meant: no button does two things unasked).
    static constexpr Binding kBindings[] = {
        {"controls.previousPage", "Previous page: ", &Controls::previousPage, FZScreen::kSquare},
        {"controls.nextPage", "Next page: ", &Controls::nextPage, FZScreen::kTriangle},
        {"controls.previous10Pages", "Previous 10 pages: ", &Controls::previous10Pages, 0},
        {"controls.next10Pages", "Next 10 pages: ", &Controls::next10Pages, 0},
        {"controls.screenUp", "Screen up: ", &Controls::screenUp, FZScreen::kUp},
        {"controls.screenDown", "Screen down: ", &Controls::screenDown, FZScreen::kDown},
        {"controls.screenLeft", "Screen left: ", &Controls::screenLeft, FZScreen::kLeft},
        {"controls.screenRight", "Screen right: ", &Controls::screenRight, FZScreen::kRight},
        {"controls.zoomIn", "Zoom in: ", &Controls::zoomIn, FZScreen::kRTrigger},
        {"controls.zoomOut", "Zoom out: ", &Controls::zoomOut, FZScreen::kLTrigger},
        // Circle and Cross confirm and go back everywhere else: in a document they go forward
        // and back through the jumps, never to either end of the book.
        {"controls.firstPage", "First page: ", &Controls::firstPage, 0},
        {"controls.lastPage", "Last page: ", &Controls::lastPage, 0},
        {"controls.back", "Back: ", &Controls::back, FZScreen::kCross},
        {"controls.forward", "Forward: ", &Controls::forward, FZScreen::kCircle},
    };

    // The txtFont that names the font built into the program rather than a file.
    static constexpr const char* kBuiltinFont = "pagrel:builtin";

    // The values a page stays readable with; a file's value outside loads as the nearest end.
    // Font sizes are those the program itself sets: the main menu gives 6..20, zooming a
    // reflowed page steps on up to 48. Borders leave at least 152 pixels of text across the 272
    // of a turned screen; the largest gap still shows four lines of the default size.
    static constexpr int kMinTxtSize = 6, kMaxTxtSize = 48;
    static constexpr int kMinLinesGap = 0, kMaxLinesGap = 50;
    static constexpr int kMinBorders = 0, kMaxBorders = 60;

    static Options options;
    static Controls controls;

    static void init();
    static void setDefaultControls();
    static void setDefaultOptions();
    static void load();
    // False when the file could not be written (the stick full or read-only, or the name taken
    // by a folder, or no memory to make its content); memory keeps the values.
    static bool save();
    // Saves only when the records differ from what the file was last known to hold (as this
    // run read or wrote it), sparing the stick a write that changes nothing.
    static bool saveIfChanged();
    // What the user is told of the last save or saveIfChanged that failed: the medium's words,
    // or memory's.
    static const char* cannotSaveText();

    // True when `binding` names a button (1..15), so it may index the repeat counters.
    static bool isBound(int binding);
    // The repeat counter of the bound button, or 0 (never pressed) when unbound or out of range.
    static int boundReps(int binding, const int* reps);
};

#endif
