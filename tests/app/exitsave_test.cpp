// What the way out saves, and that a save the system would cut short is never begun.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgbookmark.h"
#include "pgdocument.h"
#include "pgdocumentfactory.h"
#include "pgexitsave.h"
#include "pguser.h"
#include "tempfolder.h"
#include "toolkitsetup.h"

namespace {

// Runs saveBeforeExit on a document opened from a temporary folder, then checks the count it
// returns, the stored last view and the text of user.xml. The fixture leaves a moved reading place
// and a changed option, so 2 is expected when both are stored, and 0 when the exit request is
// already too old. Files are read whole and in binary, so comparisons before and after are exact;
// a file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string baseFile(const char* name) {
    return testBaseFolder() + "/" + name;
}

class ExitSave : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        FZScreen::setupCallbacks();
        PGBookmarksManager::clear();
        std::string text;
        for (int i = 0; i < 2000; ++i) text += "word" + std::to_string(i) + " ";
        std::string path = docs.file("long.txt", text);
        doc = PGDocumentFactory::create(path);
        ASSERT_NE(doc, nullptr);
        // Read a little, and an option changed on a page not yet left.
        doc->screenDown();
        doc->screenDown();
        PGUser::options.txtSize = 14;
    }
    // Runs even when the ASSERT_NE in SetUp has failed, with doc still null.
    void TearDown() override {
        if (doc) doc->release();
    }

    // A topLineFirstRun above 0 tells the place reached by the two screens down from the start of
    // the document.
    bool lastViewStored() {
        std::string name;
        doc->getFileName(name);
        PGBookmark b;
        return PGBookmarksManager::getLastView(name, b) && b.viewData["topLineFirstRun"] > 0;
    }

    TempFolder docs;
    PGDocument* doc = nullptr;
};

TEST_F(ExitSave, TheExitRowSavesTheLastViewAndThePreferences) {
    EXPECT_EQ(saveBeforeExit(doc), 2);
    EXPECT_TRUE(lastViewStored());
    EXPECT_NE(readFile(baseFile("user.xml")).find("<set option=\"txtSize\" value=\"14\" />"), std::string::npos);
}

TEST_F(ExitSave, AnExitRequestSavesBothWhileInTime) {
    ASSERT_TRUE(pagrelHostExitRequest());
    ASSERT_TRUE(FZScreen::exitRequested()) << "the callback only raised the request: the test goes on";
    pagrelHostAdvanceSystemTime(kExitSaveWithinMicros / 2);
    EXPECT_EQ(saveBeforeExit(doc), 2);
    EXPECT_TRUE(lastViewStored());
    EXPECT_NE(readFile(baseFile("user.xml")).find("<set option=\"txtSize\" value=\"14\" />"), std::string::npos);
}

// The first save puts 14 into user.xml, so a late save that was begun anyway would show as 15
// there.
TEST_F(ExitSave, ASaveTooLateIsSkippedAndLeavesTheFilesAsTheyWere) {
    PGUser::save();
    std::string marks = readFile(baseFile("bookmark.xml"));
    std::string prefs = readFile(baseFile("user.xml"));
    PGUser::options.txtSize = 15;
    ASSERT_TRUE(pagrelHostExitRequest());
    pagrelHostAdvanceSystemTime(kExitSaveWithinMicros + 1000);
    EXPECT_EQ(saveBeforeExit(doc), 0);
    EXPECT_EQ(readFile(baseFile("bookmark.xml")), marks);
    EXPECT_EQ(readFile(baseFile("user.xml")), prefs);
}

// The count is 2 even when nothing is written: it tells that both are stored, and only the stick's
// change count tells whether a write took place.
TEST_F(ExitSave, NothingChangedIsNotWrittenAgain) {
    EXPECT_EQ(saveBeforeExit(doc), 2);
    pagrelHostStopAtStickChange(0);
    EXPECT_EQ(saveBeforeExit(doc), 2);
    EXPECT_EQ(pagrelHostStickChanges(), 0u) << "the same last view and the same preferences";
    doc->screenDown();
    EXPECT_EQ(saveBeforeExit(doc), 2);
    EXPECT_GT(pagrelHostStickChanges(), 0u) << "a new place is";
}

}  // namespace
