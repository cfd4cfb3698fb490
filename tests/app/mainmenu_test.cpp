// The main menu's pages as the user moves through them, and what drawing them costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fzscreen.h"
#include "heapcount.h"
#include "pagrelhost.h"
#include "pgbookmark.h"
#include "pgcommands.h"
#include "pgmainmenu.h"
#include "pgpopup.h"
#include "pgquestion.h"
#include "pguser.h"
#include "tempfolder.h"
#include "textdecoding.h"
#include "toolkitsetup.h"

namespace {

// Drives PGMainMenu with simulated controller states and checks the page, selected row, command,
// labels and PGUser fields that follow. A press takes three steps in this order: set the
// controller, have FZScreen::readCtrl take that state in, then give the same mask to update. A
// release goes the same way with mask 0 and keeps two presses apart. PGUser's records are static
// and outlive a test, so the tests that change them begin from defaults, and TearDown lets go of
// the controller.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { setUpToolkit(); }
    void TearDown() override { pagrelHostReleaseController(); }

    // Only feeds the controller reading. The caller must still pass the same mask to update, which
    // leaves it free to check the command that update returns.
    void press(unsigned mask) {
        pagrelHostSetController(mask, 128, 128);
        FZScreen::readCtrl();
    }
};

}  // namespace

// Keeps four menus alive in different states and draws them all in one frame, so a single count
// covers the font row, a pending capture, an open question and the main page.
TEST_F(MainMenu, DrawingItsPagesAllocatesNothing) {
    PGMainMenu* menu = PGMainMenu::create();
    // The options page (opened on its row 1), on the font row, which has its own Triangle caption.
    press(0);
    // Two Downs from row 0 reach "Options", Circle opens it on row 1, and one more Down gives the
    // row 2 asserted below. The 0u entries release the button between presses.
    for (unsigned b : {0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::CIRCLE, 0u,
                       (unsigned)FZScreen::DOWN, 0u}) {
        press(b);
        menu->update(b);
    }
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    ASSERT_EQ(menu->getSelItem(), 2);
    // And the controls page, waiting for the new button.
    PGMainMenu* controls = PGMainMenu::create();
    // One Down reaches "Controls", Circle opens it on row 1, Down moves to row 2 and the last
    // Circle starts the capture. The list ends without a release, so the menu is drawn while it
    // still waits.
    for (unsigned b : {0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::CIRCLE, 0u, (unsigned)FZScreen::DOWN,
                       0u, (unsigned)FZScreen::CIRCLE}) {
        press(b);
        controls->update(b);
    }
    ASSERT_EQ(controls->getMenuPage(), PGMainMenu::kControlsPage);
    ASSERT_TRUE(controls->isCapturingButton());
    // And the options page asking whether to restore the defaults.
    PGMainMenu* asking = PGMainMenu::create();
    // The options page opens on row 1, so one Up reaches row 0, whose Circle opens the question
    // instead of acting at once.
    for (unsigned b : {0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::DOWN, 0u, (unsigned)FZScreen::CIRCLE, 0u,
                       (unsigned)FZScreen::UP, 0u, (unsigned)FZScreen::CIRCLE, 0u}) {
        press(b);
        asking->update(b);
    }
    ASSERT_NE(asking->openQuestion(), nullptr);
    // And the main page, with its clock.
    PGMainMenu* main = PGMainMenu::create();
    // The first frame builds the titles the layers keep; every frame after it allocates nothing.
    std::vector<long> counted;
    for (int i = 0; i < 2; ++i) {
        beginLayerFrame();
        long before = heapAllocations();
        main->render();
        menu->render();
        controls->render();
        asking->render();
        // The difference is worked out before push_back runs, so the vector's own growth is not
        // counted. The next frame takes a new starting count.
        counted.push_back(heapAllocations() - before);
        int stride = 0;
        endLayerFrame(stride);
    }
    EXPECT_EQ(counted[1], 0);
    main->release();
    controls->release();
    menu->release();
    asking->release();
}

// Checks that a trigger pages through a list in normal use but is taken as an ordinary button
// while a binding is being captured.
TEST_F(MainMenu, ControlsAndOptionsPageWithTheTriggersButCaptureBindsThem) {
    PGUser::setDefaultControls();
    auto step = [](PGMainMenu* menu, unsigned buttons) {
        pagrelHostSetController(buttons, 128, 128);
        FZScreen::readCtrl();
        menu->update(buttons);
        pagrelHostSetController(0, 128, 128);
        FZScreen::readCtrl();
        menu->update(0);
    };
    PGMainMenu* menu = PGMainMenu::create();
    press(0);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kControlsPage);
    // Fifteen rows: a screen on, then to the last, then a screen back.
    std::vector<int> seen;
    // A trigger moves eight rows and stops at the end of the list: 1 + 8 = 9, then 17 is held to
    // row 14, the last of fifteen, and 14 - 8 = 6.
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER}) {
        step(menu, t);
        seen.push_back(menu->getSelItem());
    }
    // Opened on row 1, the first binding.
    EXPECT_EQ(seen, std::vector<int>({9, 14, 6}));
    // Row 6 is "Screen down: ": while it waits for a button, the right trigger is that button.
    step(menu, FZScreen::CIRCLE);
    ASSERT_TRUE(menu->isCapturingButton());
    step(menu, FZScreen::RTRIGGER);
    EXPECT_FALSE(menu->isCapturingButton());
    // Had the trigger also paged, the cursor would now be on row 14.
    EXPECT_EQ(menu->getSelItem(), 6);
    EXPECT_EQ(PGUser::controls.screenDown, FZScreen::kRTrigger);
    PGUser::setDefaultControls();

    // Options, twenty-two rows.
    step(menu, FZScreen::CROSS);
    // Two Downs land on "Options", row 2, so Cross must have put the cursor back on row 0 and not
    // on "Controls", row 1.
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    seen.clear();
    // The same step of eight over rows 0 to 21: from row 1 to 9, to 17, then 25 is held to 21, and
    // 21 - 8 = 13.
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER}) {
        step(menu, t);
        seen.push_back(menu->getSelItem());
    }
    EXPECT_EQ(seen, std::vector<int>({9, 17, 21, 13}));
    menu->release();
}

// Binds Left to one row after another and looks at all the fields each time, so a row that writes
// a neighbour's field, or a capture that clears another binding, is caught.
TEST_F(MainMenu, EachRowOfTheControlsPageBindsItsOwnKeyAndRestoreDefaultsTakesThemBack) {
    using C = PGUser::Controls;
    // The rows after "Restore defaults", in their order on the page.
    int C::*const rows[] = {&C::previousPage, &C::nextPage,  &C::previous10Pages, &C::next10Pages,
                            &C::screenUp,     &C::screenDown, &C::screenLeft,     &C::screenRight,
                            &C::zoomIn,       &C::zoomOut,    &C::firstPage,      &C::lastPage,
                            &C::back,         &C::forward};
    PGUser::setDefaultControls();
    // A copy, because the presses below overwrite PGUser::controls while these values are still
    // needed for comparison, up to the last loop.
    const C defaults = PGUser::controls;
    EXPECT_EQ(defaults.previousPage, FZScreen::kSquare);
    EXPECT_EQ(defaults.next10Pages, 0);
    EXPECT_EQ(defaults.lastPage, 0);
    EXPECT_EQ(defaults.back, FZScreen::kCross);
    EXPECT_EQ(defaults.forward, FZScreen::kCircle);
    auto step = [this](PGMainMenu* menu, unsigned buttons) {
        press(buttons);
        menu->update(buttons);
        press(0);
        menu->update(0);
    };
    PGMainMenu* menu = PGMainMenu::create();
    press(0);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kControlsPage);
    for (size_t r = 0; r < std::size(rows); ++r) {
        // The page opens on the first binding's row.
        if (r > 0) step(menu, FZScreen::DOWN);
        // Row 0 of the page is "Restore defaults", so entry r of the table sits on row r + 1.
        ASSERT_EQ(menu->getSelItem(), static_cast<int>(r) + 1);
        step(menu, FZScreen::CIRCLE);
        ASSERT_TRUE(menu->isCapturingButton());
        step(menu, FZScreen::LEFT);
        for (size_t other = 0; other < std::size(rows); ++other) {
            // Rows already visited hold Left and the rest their default: at r = 2 the first three
            // fields expect kLeft, while screenUp, index 4, still expects kUp. Earlier rows keep
            // Left as well, so several actions may share one button.
            int want = other <= r ? static_cast<int>(FZScreen::kLeft) : defaults.*rows[other];
            EXPECT_EQ(PGUser::controls.*rows[other], want) << "row " << r + 1 << ", binding " << other + 1;
        }
    }
    // Down wraps to "Restore defaults", which asks first: back leaves the bindings, confirm
    // restores them.
    step(menu, FZScreen::DOWN);
    ASSERT_EQ(menu->getSelItem(), 0);
    step(menu, FZScreen::CIRCLE);
    ASSERT_NE(menu->openQuestion(), nullptr);
    EXPECT_EQ(menu->openQuestion()->getText(), "Restore the default controls?");
    step(menu, FZScreen::CROSS);
    EXPECT_EQ(menu->openQuestion(), nullptr);
    EXPECT_EQ(menu->getMenuPage(), PGMainMenu::kControlsPage) << "the back button answered, and did no more";
    EXPECT_EQ(PGUser::controls.previousPage, FZScreen::kLeft);
    // This Circle opens the question again from row 0, and the next one confirms it.
    step(menu, FZScreen::CIRCLE);
    step(menu, FZScreen::CIRCLE);
    for (size_t r = 0; r < std::size(rows); ++r) EXPECT_EQ(PGUser::controls.*rows[r], defaults.*rows[r]) << r + 1;
    menu->release();
}

// The row numbers hold for the five-row menu, with no last views stored. "Continue" and "Recent
// documents" at the top would move each of them down by two.
TEST_F(MainMenu, EachRowOfTheMainPageDoesItsOwnThing) {
    struct Case {
        int row;
        int command;
        int page;
        int popupMode;
    } cases[] = {
        {0, PG_CMD_INVOKE_OPEN_FILE, PGMainMenu::kMainPage, PGPopup::kNone},
        {1, PG_CMD_REDRAW, PGMainMenu::kControlsPage, PGPopup::kNone},
        {2, PG_CMD_REDRAW, PGMainMenu::kOptionsPage, PGPopup::kNone},
        {3, PG_CMD_MAIN_MENU_POPUP, PGMainMenu::kMainPage, PGPopup::kInfo},
        {4, PG_CMD_EXIT, PGMainMenu::kMainPage, PGPopup::kNone},
    };
    for (const Case& c : cases) {
        // A new menu for each case, so that the page or popup one row leaves behind cannot affect
        // the next.
        PGMainMenu* menu = PGMainMenu::create();
        press(0);
        for (int i = 0; i < c.row; ++i) {
            press(FZScreen::DOWN);
            menu->update(FZScreen::DOWN);
            press(0);
            menu->update(0);
        }
        ASSERT_EQ(menu->getSelItem(), c.row);
        press(FZScreen::CIRCLE);
        // The command, page and popup are checked straight after the press, before any release
        // reaches update.
        EXPECT_EQ(menu->update(FZScreen::CIRCLE), c.command) << c.row;
        EXPECT_EQ(menu->getMenuPage(), c.page) << c.row;
        EXPECT_EQ(menu->getPopupMode(), c.popupMode) << c.row;
        if (c.popupMode == PGPopup::kInfo) {
            EXPECT_EQ(menu->getPopupText(), PGMainMenu::aboutText());
        }
        menu->release();
    }
}

TEST_F(MainMenu, TheTextEncodingRowStepsBothWaysThroughAutoAndEveryEncodingOffered) {
    PGUser::setDefaultOptions();
    EXPECT_EQ(PGUser::options.txtTextCodepage, "Auto") << "detection alone for a new user.xml";
    PGMainMenu* menu = PGMainMenu::create();
    auto push = [&](unsigned button) {
        press(button);
        menu->update(button);
        press(0);
        menu->update(0);
    };
    push(0);
    // The loop is bounded so that a cursor that never gets to the row ends in the failed assertion
    // below instead of an endless loop.
    for (int i = 0; i < 10 && menu->getSelItem() < 2; i++) push(FZScreen::DOWN);  // "Options"
    push(FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    for (int i = 0; i < 40 && menu->getSelItem() < 11; i++) push(FZScreen::DOWN);
    ASSERT_EQ(menu->getSelItem(), 11);
    // Confirm and Right step on, Left back, round at either end.
    std::vector<std::string> seen;
    // Goes once round the list, until "Auto" comes back. Even turns press Right and odd ones
    // Circle, so both keys must step forward for the order to come out right; the limit of 100
    // ends a round that never closes.
    for (int i = 0; i < 100 && (seen.empty() || seen.back() != "Auto"); i++) {
        push(i % 2 ? FZScreen::CIRCLE : FZScreen::RIGHT);
        seen.push_back(PGUser::options.txtTextCodepage);
    }
    // Each value is noted after its step, so a full round gives as many entries as the list has,
    // with the starting "Auto" last and not first.
    ASSERT_EQ((int)seen.size(), kTextEncodingCount);
    // seen[0] is the name after "Auto", index 1 of the list. For the last entry, i + 1 equals the
    // count and the remainder takes it back to index 0.
    for (int i = 0; i < kTextEncodingCount; i++) EXPECT_EQ(seen[i], kTextEncodings[(i + 1) % kTextEncodingCount].name);
    for (const char* name : {"UTF-8", "CP1251", "KOI8-U", "ISO-8859-7", "CP1253", "SHIFT_JIS", "EUC-JP", "GB18030",
                             "BIG5", "EUC-KR", "ISO-8859-8", "ISO-8859-9"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
    // From "Auto", the first name, Left goes round to the last one, and Right returns from there.
    push(FZScreen::LEFT);
    EXPECT_EQ(PGUser::options.txtTextCodepage, kTextEncodings[kTextEncodingCount - 1].name);
    push(FZScreen::RIGHT);
    EXPECT_EQ(PGUser::options.txtTextCodepage, "Auto");
    // An older file's value is kept and shown; a name the list lacks steps to Auto.
    PGUser::options.txtTextCodepage = "KOI8-R";
    push(FZScreen::RIGHT);
    EXPECT_EQ(PGUser::options.txtTextCodepage, "KOI8-U");
    // The same name with spaces around it counts as unknown, so names are matched exactly, without
    // trimming. Left leads an unknown name to "Auto" too.
    PGUser::options.txtTextCodepage = " KOI8-R ";
    push(FZScreen::LEFT);
    EXPECT_EQ(PGUser::options.txtTextCodepage, "Auto");
    menu->release();
    PGUser::setDefaultOptions();
}

namespace {

// A whole press and release, update included. It drops the command update returns, so tests that
// check the command use a lambda of their own.
void tap(PGMainMenu* menu, unsigned buttons) {
    pagrelHostSetController(buttons, 128, 128);
    FZScreen::readCtrl();
    menu->update(buttons);
    pagrelHostSetController(0, 128, 128);
    FZScreen::readCtrl();
    menu->update(0);
}

}  // namespace

TEST_F(MainMenu, TheHyphenationRowStepsFromAutoToOffAndThroughTheLanguages) {
    // Makes "auto" the starting value, so that its return can mark the end of the round below.
    PGUser::setDefaultOptions();
    PGMainMenu* menu = PGMainMenu::create();
    tap(menu, 0);
    for (int i = 0; i < 10 && menu->getSelItem() < 2; i++) tap(menu, FZScreen::DOWN);  // "Options"
    tap(menu, FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    // Stops as soon as row 17 is reached; the limit of 40 turns a row that cannot be reached into
    // a failed assertion.
    for (int i = 0; i < 40 && menu->getSelItem() < 17; i++) tap(menu, FZScreen::DOWN);
    ASSERT_EQ(menu->getSelItem(), 17);
    EXPECT_EQ(PGUser::options.txtHyphenation, "auto");
    std::vector<std::string> seen;
    for (int i = 0; i < 40 && (seen.empty() || seen.back() != "auto"); i++) {
        tap(menu, FZScreen::CIRCLE);
        seen.push_back(PGUser::options.txtHyphenation);
    }
    // Fatal on failure, because the lines below index into seen.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "off");
    EXPECT_EQ(seen[1], "en");
    EXPECT_EQ(seen.back(), "auto") << "round to Auto after the last language";
    for (const char* code : {"de", "ru", "uk", "fr", "pl", "cs", "en_GB"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), code), seen.end()) << code;
    // A code the list lacks (from a hand-edited file) steps on to Auto.
    PGUser::options.txtHyphenation = "xx";
    tap(menu, FZScreen::CIRCLE);
    EXPECT_EQ(PGUser::options.txtHyphenation, "auto");
    menu->release();
    PGUser::setDefaultOptions();
}

// A row of named values shows its value's name and steps through the names, round at either end,
// with confirm and Right forward and Left back; the toggles after it flip.
TEST_F(MainMenu, TheOpeningZoomRowStepsThroughItsNamesAndTheTogglesAfterItFlip) {
    PGUser::setDefaultOptions();
    PGMainMenu* menu = PGMainMenu::create();
    // Returns the command of the press; the one that the release gives is dropped.
    auto tapKey = [&](unsigned key) {
        press(key);
        int r = menu->update(key);
        press(0);
        menu->update(0);
        return r;
    };
    press(0);
    tapKey(FZScreen::DOWN);
    tapKey(FZScreen::DOWN);
    tapKey(FZScreen::CIRCLE);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kOptionsPage);
    const std::string row = "PDF - Opening zoom: ";
    // Looks the label up again at each call and returns a copy, so it follows both the cursor and
    // a change of the row's text.
    auto label = [&] { return menu->getOptionItems()[size_t(menu->getSelItem())].label; };
    // Finds the row by the start of its label, not by its number, so rows added above it do not
    // break the test. compare gives 0 only when the label begins with the whole of row.
    for (int i = 0; i < 30 && label().compare(0, row.size(), row) != 0; ++i) tapKey(FZScreen::DOWN);
    ASSERT_EQ(label().substr(0, row.size()), row);
    struct Step {
        unsigned key;
        const char* name;
        int value;
    } steps[] = {
        {0, "Fit text width", PGUser::kOpenFitTextWidth},
        {FZScreen::CIRCLE, "Fit width", PGUser::kOpenFitWidth},
        {FZScreen::RIGHT, "Fit height", PGUser::kOpenFitHeight},
        {FZScreen::RIGHT, "100 %", PGUser::kOpenActualSize},
        {FZScreen::RIGHT, "Fit text width", PGUser::kOpenFitTextWidth},
        {FZScreen::LEFT, "100 %", PGUser::kOpenActualSize},
        {FZScreen::LEFT, "Fit height", PGUser::kOpenFitHeight},
    };
    // Four values in a ring: three steps forward go from 0 to 3, the fourth returns to 0, then
    // Left goes back to 3 and on to 2.
    for (const Step& s : steps) {
        // Key 0 marks the first entry, which checks the default before any press.
        if (s.key) {
            EXPECT_EQ(PG_CMD_REDRAW, tapKey(s.key)) << s.name;
        }
        EXPECT_EQ(row + s.name, label());
        EXPECT_EQ(s.value, PGUser::options.pdfOpeningZoom) << s.name;
    }
    // By default continue reading is enabled and right to left disabled, so one press on each row
    // tests a toggle in both directions.
    tapKey(FZScreen::DOWN);
    EXPECT_EQ("PDF - Continuous reading: Enabled", label());
    tapKey(FZScreen::CIRCLE);
    EXPECT_FALSE(PGUser::options.pdfContinuous);
    EXPECT_EQ("PDF - Continuous reading: Disabled", label());
    tapKey(FZScreen::DOWN);
    EXPECT_EQ("Comics - Right to left: Disabled", label());
    tapKey(FZScreen::CIRCLE);
    EXPECT_TRUE(PGUser::options.comicsRightToLeft);
    EXPECT_EQ("Comics - Right to left: Enabled", label());
    menu->release();
    PGUser::setDefaultOptions();
}

namespace {

// A store of last views as Pagrel leaves it, the oldest document first: `kept` documents, those
// listed in `gone` without their files.
struct ReadBefore {
    TempFolder docs;
    // In the order of the add calls, with the missing documents included, so a test can name a
    // document by its index here.
    std::vector<std::string> paths;
    std::string store = "<bookmarks version=\"2\">\n";
    // A null percent leaves the attribute out, as in an older record. The name and title go into
    // the XML as they are, so callers pass text without quotes, ampersands or angle brackets.
    void add(const std::string& name, const std::string& title, const char* percent, bool kept = true) {
        std::string path = kept ? docs.file(name, "text") : docs.at(name);
        paths.push_back(path);
        store += "    <file filename=\"" + path + "\">\n        <lastview title=\"" + title +
                 "\" page=\"0\" createdon=\"\"" + (percent ? std::string(" percent=\"") + percent + "\"" : "") +
                 " />\n    </file>\n";
    }
    // Written where the program keeps it, and read afresh.
    void write() {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file, so its text is complete before unload is called. The closing tag is not added
        // to store itself.
        std::ofstream(testBaseFolder() + "/bookmark.xml") << store << "</bookmarks>\n";
        PGBookmarksManager::unload();
    }
};

// Leaves only the texts, so a whole page can be compared with a list in one check.
std::vector<std::string> labels(const std::vector<PGLayer::PGMenuItem>& items) {
    std::vector<std::string> out;
    for (const PGLayer::PGMenuItem& item : items) out.push_back(item.label);
    return out;
}

}  // namespace

// Follows one store through the main page and the recent list: which document "Continue" takes,
// how titles and percentages are shown, what a missing file does to its row, and what remains once
// the store is cleared.
TEST_F(MainMenu, ContinueAndRecentDocumentsComeFromTheLastViewsNewestFirst) {
    auto step = [](PGMainMenu* menu, unsigned buttons) {
        pagrelHostSetController(buttons, 128, 128);
        FZScreen::readCtrl();
        int command = menu->update(buttons);
        pagrelHostSetController(0, 128, 128);
        FZScreen::readCtrl();
        menu->update(0);
        return command;
    };
    ReadBefore read;
    read.add("oldest.txt", "Oldest", "5");
    read.add("old.txt", "Old", "6");
    for (int i = 0; i < 5; ++i) read.add("doc" + std::to_string(i) + ".txt", "Doc " + std::to_string(i), "10");
    read.add("older-store.txt", "From an older store", nullptr);
    read.add("untitled.txt", "", "0");
    read.add("long.txt", std::string(200, 'W'), "45");
    read.add("ten.txt", "Ten", "37");
    read.add("gone.txt", "Gone", "80", false);
    read.write();

    // Made after the store is written, since the labels are checked before any call to update.
    PGMainMenu* menu = PGMainMenu::create();
    press(0);
    // The newest document whose file is still there, on the first row, where the cursor is.
    EXPECT_EQ(labels(menu->getMainItems()), std::vector<std::string>({"Continue: Ten", "Recent documents", "Open file",
                                                                       "Controls", "Options", "About", "Exit"}));
    EXPECT_EQ(menu->getSelItem(), 0);
    EXPECT_EQ(step(menu, FZScreen::CIRCLE), PG_CMD_OPEN_DOCUMENT);
    // Index 10 is ten.txt. gone.txt, index 11, is newer but has no file, so "Continue" passes over
    // it.
    EXPECT_EQ(menu->getChosenDocument(), read.paths[10]);

    step(menu, FZScreen::DOWN);
    EXPECT_EQ(step(menu, FZScreen::CIRCLE), PG_CMD_REDRAW);
    ASSERT_EQ(menu->getMenuPage(), PGMainMenu::kRecentPage);
    // Refers to the menu's own items, whose flags are read below while this page is still open;
    // shown is a copy of the labels.
    const std::vector<PGLayer::PGMenuItem>& rows = menu->getRecentItems();
    std::vector<std::string> shown = labels(rows);
    // Twelve documents were added, so the two oldest drop out and "Doc 0", the third added, closes
    // the list.
    ASSERT_EQ(shown.size(), 10u) << "the last ten";
    EXPECT_EQ(shown[0], "Gone  80 %");
    EXPECT_EQ(shown[1], "Ten  37 %");
    // Cut to the row, the percentage kept.
    EXPECT_EQ(shown[2].substr(shown[2].size() - 11), "WW...  45 %");
    // The title alone has 200 letters, so this fails if it was not cut; the exact length is left
    // open.
    EXPECT_LT(shown[2].size(), 100u);
    EXPECT_EQ(shown[3], "untitled.txt  0 %") << "a document without a title by its file's name";
    EXPECT_EQ(shown[4], "From an older store") << "an older record does not say how far it was read";
    EXPECT_EQ(shown[9], "Doc 0  10 %");
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((rows[i].flags & PGLayer::PGMenuItem::kGreyed) != 0, i == 0) << i;
    // Drawn every frame a button is held: after the first frame, with nothing allocated.
    std::vector<long> counted;
    for (int i = 0; i < 2; ++i) {
        beginLayerFrame();
        long before = heapAllocations();
        menu->render();
        counted.push_back(heapAllocations() - before);
        int stride = 0;
        endLayerFrame(stride);
    }
    EXPECT_EQ(counted[1], 0);

    // The greyed row opens nothing; the one below it opens its document.
    EXPECT_EQ(menu->getSelItem(), 0);
    // Not even a redraw is asked for, and the page stays open.
    EXPECT_EQ(step(menu, FZScreen::CIRCLE), PG_CMD_NONE);
    EXPECT_EQ(menu->getMenuPage(), PGMainMenu::kRecentPage);
    step(menu, FZScreen::DOWN);
    EXPECT_EQ(step(menu, FZScreen::CIRCLE), PG_CMD_OPEN_DOCUMENT);
    EXPECT_EQ(menu->getChosenDocument(), read.paths[10]);
    // The triggers page through the list as through the other lists.
    std::vector<int> seen;
    // The cursor is on row 1 of ten: 1 + 8 = 9 is already the last row, a second right trigger
    // stays there, and 9 - 8 = 1.
    for (unsigned t : {FZScreen::RTRIGGER, FZScreen::RTRIGGER, FZScreen::LTRIGGER}) {
        step(menu, t);
        seen.push_back(menu->getSelItem());
    }
    EXPECT_EQ(seen, std::vector<int>({9, 9, 1}));
    // Two Downs from row 1 reach row 3, untitled.txt, which was the ninth added and so is
    // paths[8].
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::DOWN);
    step(menu, FZScreen::CIRCLE);
    EXPECT_EQ(menu->getChosenDocument(), read.paths[8]) << "the untitled one";

    // Back on the main page the rows are read again: with the store cleared, the menu is as on a
    // first start.
    PGBookmarksManager::clear();
    step(menu, FZScreen::CROSS);
    EXPECT_EQ(menu->getMenuPage(), PGMainMenu::kMainPage);
    EXPECT_EQ(labels(menu->getMainItems()),
              std::vector<std::string>({"Open file", "Controls", "Options", "About", "Exit"}));
    // The main page was left from row 1, yet Circle acts on row 0 here, which is "Open file" now
    // that "Continue" is gone.
    EXPECT_EQ(step(menu, FZScreen::CIRCLE), PG_CMD_INVOKE_OPEN_FILE);
    menu->release();
}

// "Recent documents" depends on the stored records and "Continue" on a file that still exists, so
// only the second row disappears. The list puts b.txt first because it was added last.
TEST_F(MainMenu, WithEveryFileGoneThereIsNothingToContinueButTheListShowsThem) {
    ReadBefore read;
    read.add("a.txt", "A", "10", false);
    read.add("b.txt", "B", "20", false);
    read.write();
    PGMainMenu* menu = PGMainMenu::create();
    EXPECT_EQ(labels(menu->getMainItems()),
              std::vector<std::string>({"Recent documents", "Open file", "Controls", "Options", "About", "Exit"}));
    EXPECT_EQ(labels(menu->getRecentItems()), std::vector<std::string>({"B  20 %", "A  10 %"}));
    menu->release();
}

TEST_F(MainMenu, TheContinueRowCutsALongTitleToTheRow) {
    ReadBefore read;
    read.add("long.txt", std::string(200, 'W'), "45");
    read.write();
    PGMainMenu* menu = PGMainMenu::create();
    // A reference into the menu's items, so it is used only before the release below.
    const std::string& row = menu->getMainItems()[0].label;
    EXPECT_EQ(row.compare(0, 11, "Continue: W"), 0) << row;
    // The label ends with the dots: unlike a row of the recent list, this one leaves out the
    // stored 45 percent.
    EXPECT_EQ(row.substr(row.size() - 5), "WW...") << row;
    // Uncut, the row would have 210 characters, ten for "Continue: " and 200 for the title.
    EXPECT_LT(row.size(), 40u) << row;
    menu->release();
}
