// The main menu: its main page, the key bindings page and the options page.
#ifndef PAGREL_APP_PGMAINMENU_H
#define PAGREL_APP_PGMAINMENU_H

#include <string>
#include <vector>

#include "pglayer.h"
#include "pgrecentdocuments.h"

class PGQuestion;

class PGMainMenu : public PGLayer {
public:
    static PGMainMenu* create();

    int update(unsigned int buttons) override;
    void render() override;

    std::string getPopupText() { return popupText; }
    int getPopupMode() { return popupMode; }
    void rebuildMenu();
    void buildControlMenu();
    void buildOptionMenu();

    // The menu's pages.
    enum { kMainPage = 0, kControlsPage = 1, kOptionsPage = 2, kRecentPage = 3 };
    int getMenuPage() const { return menuPage; }
    const std::vector<PGMenuItem>& getOptionItems() const { return optionItems; }
    const std::vector<PGMenuItem>& getMainItems() const { return mainItems; }
    const std::vector<PGMenuItem>& getRecentItems() const { return recentItems; }
    // The document Continue or Recent documents chose, when update asked for PG_CMD_OPEN_DOCUMENT.
    const std::string& getChosenDocument() const { return chosenDocument; }
    bool isCapturingButton() const { return captureButton; }
    // The question open over the page, or null.
    const PGQuestion* openQuestion() const { return question; }

    static const char* aboutText();
    static const char* fastImagesNotice();

protected:
    PGMainMenu();
    ~PGMainMenu() override;

private:
    int updateMain();
    int updateControls(unsigned int buttons);
    int updateOptions();
    int updateRecent();
    // The main page's rows: Continue and Recent documents when there is a document for them,
    // then the rows every menu has.
    void buildMainMenu();
    void buildRecentMenu();
    // `text` cut at its end, with "...", to `width` pixels of the menu's font.
    std::string cutToWidth(const std::string& text, int width);
    // The confirm button on the selected option row: a command, PG_CMD_NONE for a row it does
    // not act on.
    int confirmOption();
    // Left (-1) or Right (+1) on the selected option row; false when the row has no value to step.
    bool stepOption(int step);
    int captureBinding(unsigned int buttons);
    // The popup that says a change could not be saved, in `words`.
    int cannotSave(const char* words);
    void showPage(int page);
    // What a row that cannot be undone asks before it acts, and does once confirmed.
    enum Deed { kNoDeed, kRestoreOptions, kRestoreControls, kClearTheStore };
    int ask(const char* question, Deed deed);
    int answer();
    int carryOut(Deed deed);

    int menuPage;
    bool captureButton;
    std::vector<PGMenuItem> mainItems;
    std::vector<PGMenuItem> controlItems;
    std::vector<PGMenuItem> optionItems;
    std::vector<PGMenuItem> recentItems;
    // What each row of the main page does (in kMainRows), row by row.
    std::vector<int> mainActions;
    std::vector<PGRecentRow> recent;
    std::string chosenDocument;
    std::string popupText;
    int popupMode;
    int frames;
    // Open over the page while it waits for its answer.
    PGQuestion* question;
    Deed asked;
};

#endif
