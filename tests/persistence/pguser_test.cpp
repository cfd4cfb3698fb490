/*
 * Checks how the preferences in user.xml are read, repaired and written, by comparing three things
 * after each step: the static records PGUser::options and PGUser::controls, the bytes of the file,
 * and the text on stderr. A typical test writes a file by hand, starts the stderr capture, calls
 * load, compares, then often saves and reads the file once more. The records outlive a test and
 * load leaves many values alone when the file does not name them, so they must be reset before a
 * scenario, not after it. Scenarios that change the user, the working folder or the base folder
 * run in a process of their own, since those changes would reach the tests that follow.
 */
#include "pguser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "outputcapture.h"
#include "fzscreen.h"
#include "persistencetestfolder.h"
#include "tempfolder.h"

namespace {

std::string userXml() { return basePathOf("user.xml"); }

// load only overwrites what it finds in the file, so without this call a value from the previous
// case would still be in memory and could make the next check pass or fail wrongly. The default
// folders come from the base folder, so this has to follow any change of that folder.
void resetRecords() {
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
}

// Cleans the folder on both sides: before the test against leftovers of a run that was cut short,
// after it so that nothing stays for tests outside this fixture.
class PGUserTest : public testing::Test {
protected:
    void SetUp() override {
        clearBaseFolder();
        resetRecords();
    }
    void TearDown() override { clearBaseFolder(); }
};

// The exact bytes that save writes for default records, so the order of the lines, the tabs and
// the spelling of numbers all count: a new option or binding needs its line here at the place
// where save puts it. Colours are decimal, so 0x505050 appears as 5263440 and 0xffffff as
// 16777215. The two folder values are the base folder of the running test and are put in
// unescaped, which works as long as that path holds no XML markup.
std::string defaultFile() {
    return "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
           "<user>\n"
           "\t<controls>\n"
           "\t\t<bind action=\"controls.previousPage\" button=\"12\" />\n"
           "\t\t<bind action=\"controls.nextPage\" button=\"9\" />\n"
           "\t\t<bind action=\"controls.previous10Pages\" button=\"0\" />\n"
           "\t\t<bind action=\"controls.next10Pages\" button=\"0\" />\n"
           "\t\t<bind action=\"controls.screenUp\" button=\"3\" />\n"
           "\t\t<bind action=\"controls.screenDown\" button=\"5\" />\n"
           "\t\t<bind action=\"controls.screenLeft\" button=\"6\" />\n"
           "\t\t<bind action=\"controls.screenRight\" button=\"4\" />\n"
           "\t\t<bind action=\"controls.zoomIn\" button=\"8\" />\n"
           "\t\t<bind action=\"controls.zoomOut\" button=\"7\" />\n"
           "\t\t<bind action=\"controls.firstPage\" button=\"0\" />\n"
           "\t\t<bind action=\"controls.lastPage\" button=\"0\" />\n"
           "\t\t<bind action=\"controls.back\" button=\"11\" />\n"
           "\t\t<bind action=\"controls.forward\" button=\"10\" />\n"
           "\t</controls>\n"
           "\t<options>\n"
           "\t\t<set option=\"pdfFastScroll\" value=\"0\" />\n"
           "\t\t<set option=\"txtRotation\" value=\"0\" />\n"
           "\t\t<set option=\"txtFont\" value=\"pagrel:builtin\" />\n"
           "\t\t<set option=\"txtTextCodepage\" value=\"Auto\" />\n"
           "\t\t<set option=\"txtFontCodepage\" value=\"CP1251\" />\n"
           "\t\t<set option=\"txtSize\" value=\"11\" />\n"
           "\t\t<set option=\"linesGap\" value=\"0\" />\n"
           "\t\t<set option=\"borders\" value=\"10\" />\n"
           "\t\t<set option=\"bInvertXO\" value=\"1\" />\n"
           "\t\t<set option=\"bAutoSave\" value=\"0\" />\n"
           "\t\t<set option=\"txtFGColor\" value=\"16777215\" />\n"
           "\t\t<set option=\"txtBGColor\" value=\"0\" />\n"
           "\t\t<set option=\"txtJustify\" value=\"1\" />\n"
           "\t\t<set option=\"pspSpeed\" value=\"0\" />\n"
           "\t\t<set option=\"displayLabels\" value=\"1\" />\n"
           "\t\t<set option=\"pdfInvertColors\" value=\"0\" />\n"
           "\t\t<set option=\"pdfBGColor\" value=\"5263440\" />\n"
           "\t\t<set option=\"lastFolder\" value=\"" +
           baseFolder() +
           "\" />\n"
           "\t\t<set option=\"txtHyphenation\" value=\"auto\" />\n"
           "\t\t<set option=\"pdfOpeningZoom\" value=\"0\" />\n"
           "\t\t<set option=\"pdfContinuous\" value=\"1\" />\n"
           "\t\t<set option=\"lastFontFolder\" value=\"" +
           baseFolder() +
           "\" />\n"
           "\t\t<set option=\"comicsRightToLeft\" value=\"0\" />\n"
           "\t</options>\n"
           "</user>\n";
}

TEST_F(PGUserTest, InitWithoutFileKeepsDefaultsWritesNothingAndFirstSaveWritesTheDefaultFile) {
    // SetUp has already filled in the defaults. Replacing both records with freshly constructed
    // ones makes the values checked below the work of init, not of the fixture.
    PGUser::options = PGUser::Options();
    PGUser::controls = PGUser::Controls();
    captureStderr();
    PGUser::init();
    EXPECT_EQ(capturedStderr(), "") << "a missing file is a first start, not an invalid file";
    EXPECT_FALSE(fileExists(userXml()));
    EXPECT_EQ(PGUser::options.lastFolder, baseFolder());
    EXPECT_EQ(PGUser::options.pdfBGColor, 0x505050);
    EXPECT_EQ(PGUser::controls.previousPage, 12);

    // The first save is what creates the file; init alone must leave the folder without one.
    PGUser::save();
    EXPECT_EQ(readFile(userXml()), defaultFile());
}

TEST_F(PGUserTest, SavedDefaultsLoadBackUnchangedWithoutRewrite) {
    PGUser::save();
    // Drops the saved values from memory, so the second save can only reproduce the file if load
    // brought back every value in it.
    PGUser::options = PGUser::Options();
    PGUser::controls = PGUser::Controls();
    captureStderr();
    PGUser::load();
    EXPECT_EQ(capturedStderr(), "");
    PGUser::save();
    EXPECT_EQ(readFile(userXml()), defaultFile());
}

// One row of the table below. The check runs after load and reads the records; messages is the
// whole expected stderr text, so an empty string demands silence.
struct LoadCase {
    const char* name;
    const char* file;  // null: no user.xml at all
    std::function<void()> check;
    std::string messages;
    // A line the repaired file must contain. It is only part of the file, because a rewrite saves
    // the complete records and not just the corrected value.
    const char* rewrittenLine;  // null: the file must stay as it was
};

// Each row is a file and what load makes of it. The outcomes differ in how much is lost: a bad
// value is repaired alone and the file rewritten, a bad element ends the reading of its own
// section only, and a file that cannot be parsed changes no record and is moved to user.xml.bad.
TEST_F(PGUserTest, LoadValidatesRepairsAndReportsLikeThis) {
    const std::string invalid = "invalid " + userXml() + ", cannot load preferences: ";
    // A file the next save would replace is kept aside first.
    const std::string kept = "kept the unreadable " + userXml() + " as " + userXml() + ".bad\n";
    // Deep enough for TinyXML's recursion to overflow a small stack, within the size bound.
    std::string deep = "<user><controls>";
    // Comes to 16 + 10000 * 6 = 60016 bytes, still below the 65536 that load accepts, so the file
    // is refused for its depth and not for its size. The elements are never closed, but the
    // nesting message has to come first.
    for (int i = 0; i < 10000; ++i) deep += "<bind>";
    // References to the static records, so the checks captured in the table see the values of the
    // latest load although the table is built before the first one.
    const PGUser::Options& o = PGUser::options;
    const PGUser::Controls& c = PGUser::controls;
    const std::vector<LoadCase> cases = {
        {"rotation 45 becomes 0",
         "<user><options><set option=\"txtRotation\" value=\"45\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.txtRotation, 0); }, "", "\t\t<set option=\"txtRotation\" value=\"0\" />\n"},
        {"rotation 270 stays", "<user><options><set option=\"txtRotation\" value=\"270\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.txtRotation, 270); }, "", nullptr},
        {"colour -1 loses its top byte",
         "<user><options><set option=\"txtFGColor\" value=\"-1\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.txtFGColor, 0xffffff); }, "", "\t\t<set option=\"txtFGColor\" value=\"16777215\" />\n"},
        {"each colour is reduced",
         "<user><options><set option=\"txtBGColor\" value=\"16777232\" />"
         "<set option=\"pdfBGColor\" value=\"-16777216\" /></options><controls /></user>",
         [&] {
             // Only the low 24 bits of a colour stay: 16777232 is 0x1000010 and becomes 0x10,
             // while -16777216 is 0xff000000 and becomes 0. The foreground colour is not in this
             // file and keeps its default, so reducing one colour must not touch another.
             EXPECT_EQ(o.txtBGColor, 0x10);
             EXPECT_EQ(o.pdfBGColor, 0);
             EXPECT_EQ(o.txtFGColor, 0xffffff);
         },
         "", "\t\t<set option=\"pdfBGColor\" value=\"0\" />\n"},
        {"speed 7 becomes 0", "<user><options><set option=\"pspSpeed\" value=\"7\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.pspSpeed, 0); }, "", "\t\t<set option=\"pspSpeed\" value=\"0\" />\n"},
        {"speed -1 becomes 0", "<user><options><set option=\"pspSpeed\" value=\"-1\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.pspSpeed, 0); }, "", "\t\t<set option=\"pspSpeed\" value=\"0\" />\n"},
        {"speed 6 stays", "<user><options><set option=\"pspSpeed\" value=\"6\" /></options><controls /></user>",
         [&] { EXPECT_EQ(o.pspSpeed, 6); }, "", nullptr},
        {"a file from before the PDF reading options opens PDFs at 100 % page by page",
         "<user><options><set option=\"txtSize\" value=\"12\" /></options><controls /></user>",
         [&] {
             // An exception to the rule that absent values stay as they are. The defaults in
             // memory are zoom 0 and continuous 1, yet a file that names neither option gives
             // actual size and no continuous scrolling. Neither the message nor a rewrite tells of
             // it, so the file stays byte for byte.
             EXPECT_EQ(o.pdfOpeningZoom, PGUser::kOpenActualSize);
             EXPECT_FALSE(o.pdfContinuous);
         },
         "", nullptr},
        {"the PDF reading options are read",
         "<user><options><set option=\"pdfOpeningZoom\" value=\"2\" /><set option=\"pdfContinuous\" value=\"1\" />"
         "</options><controls /></user>",
         [&] {
             // The opening zoom is stored as the number of its constant: 2 is fit height here, and
             // the two clamping cases below show 0 for fit text width and 3 for actual size.
             EXPECT_EQ(o.pdfOpeningZoom, PGUser::kOpenFitHeight);
             EXPECT_TRUE(o.pdfContinuous);
         },
         "", nullptr},
        {"opening zoom 9 becomes the last", "<user><options><set option=\"pdfOpeningZoom\" value=\"9\" /></options></user>",
         [&] { EXPECT_EQ(o.pdfOpeningZoom, PGUser::kOpenActualSize); }, "no controls found in user.xml\n",
         "\t\t<set option=\"pdfOpeningZoom\" value=\"3\" />\n"},
        {"opening zoom -2 becomes the first", "<user><options><set option=\"pdfOpeningZoom\" value=\"-2\" /></options></user>",
         [&] { EXPECT_EQ(o.pdfOpeningZoom, PGUser::kOpenFitTextWidth); }, "no controls found in user.xml\n",
         "\t\t<set option=\"pdfOpeningZoom\" value=\"0\" />\n"},
        {"booleans are atoi not 0",
         "<user><options><set option=\"bAutoSave\" value=\"2\" /><set option=\"pdfFastScroll\" value=\"-1\" />"
         "<set option=\"bInvertXO\" value=\"yes\" /><set option=\"pdfInvertColors\" value=\"1x\" />"
         "</options><controls /></user>",
         [&] {
             // The number at the start of the text decides: "2" and "-1" are not 0 and mean true,
             // "yes" has no digits and gives 0, "1x" gives 1. Such spellings do not count as
             // repaired, so the file is not rewritten although save would write plain 0 or 1.
             EXPECT_TRUE(o.bAutoSave);
             EXPECT_TRUE(o.pdfFastScroll);
             EXPECT_FALSE(o.bInvertXO);
             EXPECT_TRUE(o.pdfInvertColors);
         },
         "", nullptr},
        {"bind without button stops the bindings only",
         "<?xml version=\"1.0\" ?>\n"
         "<user>\n"
         "  <controls>\n"
         "    <bind action=\"controls.previousPage\" button=\"1\" />\n"
         "    <bind action=\"controls.nextPage\" button=\"2\" />\n"
         "    <bind action=\"controls.screenUp\" />\n"
         "    <bind action=\"controls.screenDown\" button=\"13\" />\n"
         "  </controls>\n"
         "  <options>\n"
         "    <set option=\"txtSize\" value=\"14\" />\n"
         "  </options>\n"
         "</user>\n",
         [&] {
             EXPECT_EQ(c.previousPage, 1);
             EXPECT_EQ(c.nextPage, 2);
             EXPECT_EQ(c.screenUp, 3);
             EXPECT_EQ(c.screenDown, 5);
             EXPECT_EQ(o.txtSize, 14);
         },
         "invalid user.xml in line 6\n", nullptr},
        {"bind without action",
         "<user>\n<controls>\n<bind button=\"1\" />\n<bind action=\"controls.zoomIn\" button=\"2\" />\n</controls>\n"
         "<options />\n</user>\n",
         [&] { EXPECT_EQ(c.zoomIn, 8); }, "invalid user.xml in line 3\n", nullptr},
        {"set without value stops the options only",
         "<user>\n"
         "  <options>\n"
         "    <set option=\"txtSize\" value=\"14\" />\n"
         "    <set option=\"borders\" value=\"3\" />\n"
         "    <set option=\"linesGap\" />\n"
         "    <set option=\"txtFont\" value=\"ms0:/f.ttf\" />\n"
         "  </options>\n"
         "  <controls>\n"
         "    <bind action=\"controls.zoomIn\" button=\"1\" />\n"
         "    <bind action=\"controls.lastPage\" button=\"2\" />\n"
         "  </controls>\n"
         "</user>\n",
         [&] {
             // The mirror case with the options first: size and borders precede the faulty element
             // and are taken, the font after it keeps its default, and the controls that follow
             // are read in full.
             EXPECT_EQ(o.txtSize, 14);
             EXPECT_EQ(o.borders, 3);
             EXPECT_EQ(o.linesGap, 0);
             EXPECT_EQ(o.txtFont, "pagrel:builtin");
             EXPECT_EQ(c.zoomIn, 1);
             EXPECT_EQ(c.lastPage, 2);
         },
         "invalid user.xml in line 5\n", nullptr},
        {"set without option", "<user><controls />\n<options>\n<set value=\"1\" />\n</options></user>", [] {},
         "invalid user.xml in line 3\n", nullptr},
        {"root of another name reads the same",
         "<prefs><controls><bind action=\"controls.nextPage\" button=\"1\" /></controls>"
         "<options><set option=\"txtSize\" value=\"15\" /></options></prefs>",
         [&] {
             // Only the children of the root matter, so a different root name gives no message.
             EXPECT_EQ(c.nextPage, 1);
             EXPECT_EQ(o.txtSize, 15);
         },
         "", nullptr},
        {"last of a repeated key wins, unknown keys and other nodes are skipped",
         "<user><!-- note --><controls>text<bind action=\"controls.unknown\" button=\"1\" />"
         "<other action=\"controls.nextPage\" button=\"1\" /><bind action=\"controls.nextPage\" button=\"2\" extra=\"x\" />"
         "</controls><controls><bind action=\"controls.firstPage\" button=\"1\" /></controls>"
         "<options><set option=\"txtSize\" value=\"12\" /><set option=\"bogus\" value=\"1\" />"
         "<set option=\"txtSize\" value=\"16\" /><set option=\"txtTextCodepage\" value=\" KOI8-R \" /></options></user>",
         [&] {
             // Text, comments, elements of another name and extra attributes inside a section are
             // passed over without a message, so the 1 in the element named other does not reach
             // nextPage.
             EXPECT_EQ(c.nextPage, 2);
             EXPECT_EQ(c.firstPage, 0) << "its default: the second controls element is not read";
             EXPECT_EQ(o.txtSize, 16);
             // The spaces around the value belong to it; load does not trim strings.
             EXPECT_EQ(o.txtTextCodepage, " KOI8-R ");
         },
         "", nullptr},
        {"bindings out of range are kept as read",
         "<user><controls><bind action=\"controls.nextPage\" button=\"99\" />"
         "<bind action=\"controls.previousPage\" button=\"-3\" /><bind action=\"controls.zoomIn\" button=\"x\" />"
         "</controls><options /></user>",
         [&] {
             // Loading does not check the range of a button, and text without digits reads as 0.
             // The range is applied when a binding is used, by isBound and boundReps, so code that
             // indexes with a binding has to go through them.
             EXPECT_EQ(c.nextPage, 99);
             EXPECT_EQ(c.previousPage, -3);
             EXPECT_EQ(c.zoomIn, 0);
         },
         "", nullptr},
        {"no sections", "<user />", [&] { EXPECT_EQ(c.nextPage, 9); },
         "no controls found in user.xml\nno options found in user.xml\n", nullptr},
        {"declaration only", "<?xml version=\"1.0\" ?>\n", [&] { EXPECT_EQ(o.txtSize, 11); }, invalid + "no element\n" + kept,
         nullptr},
        {"comment only", "<!-- user.xml -->\n", [&] { EXPECT_EQ(o.borders, 10); }, invalid + "no element\n" + kept,
         nullptr},
        {"unparsable file changes nothing",
         "<user><controls><bind action=\"controls.nextPage\" button=\"1\" /></controls><options",
         [&] { EXPECT_EQ(c.nextPage, 9); }, invalid + "Failed to read Element name\n" + kept, nullptr},
        // TinyXML's recursion overflowed the stack on it, and the program never started.
        {"elements nested 10000 deep", deep.c_str(), [&] { EXPECT_EQ(c.nextPage, 9); },
         invalid + "elements nested too deeply\n" + kept, nullptr},
        {"missing file", nullptr, [&] { EXPECT_EQ(o.lastFolder, baseFolder()); }, "", nullptr},
    };

    for (const LoadCase& t : cases) {
        SCOPED_TRACE(t.name);
        // The folder has to be emptied for each row, since a user.xml.bad left by an earlier one
        // would fail the checks at the end of the loop.
        clearBaseFolder();
        resetRecords();
        if (t.file) writeFile(userXml(), t.file);
        // The capture starts after the setup and ends before the expectations, so it holds the
        // output of load alone.
        captureStderr();
        PGUser::load();
        EXPECT_EQ(capturedStderr(), t.messages);
        t.check();
        // Derived from the expected text, so a row cannot announce a kept file in its message and
        // forget to have the .bad file checked.
        bool keptAside = t.messages.find(kept) != std::string::npos;
        // Nothing is written in place of a missing file or one moved aside; the next save would
        // create it.
        if (!t.file || keptAside) {
            EXPECT_FALSE(fileExists(userXml()));
        } else if (t.rewrittenLine) {
            std::string rewritten = readFile(userXml());
            EXPECT_NE(rewritten.find(t.rewrittenLine), std::string::npos) << rewritten;
            // Saving straight after the repair must give the same bytes, which shows that load
            // wrote the file from the corrected records and not from values still to be corrected.
            PGUser::save();
            EXPECT_EQ(readFile(userXml()), rewritten) << "the rewrite holds the records whole";
        } else {
            // No repair, so no write: even the layout and comments of a file edited by hand
            // survive a load.
            EXPECT_EQ(readFile(userXml()), t.file);
        }
        if (keptAside) {
            EXPECT_EQ(readFile(userXml() + ".bad"), t.file);
        } else {
            EXPECT_FALSE(fileExists(userXml() + ".bad"));
        }
    }
}

TEST_F(PGUserTest, ValuesNotInTheFileKeepTheirCurrentValues) {
    // The controls element is empty but present, so this is not the case of a missing section.
    // Both values set below differ from their defaults, 10 and 8, and would be lost if load reset
    // the records first.
    writeFile(userXml(), "<user><controls /><options><set option=\"txtSize\" value=\"20\" /></options></user>");
    PGUser::options.borders = 33;
    PGUser::controls.zoomIn = 1;
    PGUser::load();
    EXPECT_EQ(PGUser::options.txtSize, 20);
    EXPECT_EQ(PGUser::options.borders, 33);
    EXPECT_EQ(PGUser::controls.zoomIn, 1);
}

TEST_F(PGUserTest, AFileWrittenBeforeTheHyphenationOptionMeansAutoAndItsChoiceLoadsBack) {
    writeFile(userXml(), "<user><controls /><options><set option=\"txtSize\" value=\"14\" /></options></user>");
    PGUser::setDefaultOptions();
    // The next call has to wipe this value. Load alone would not, because the file does not name
    // the option and "de" would stay in force.
    PGUser::options.txtHyphenation = "de";  // what a previous file of this run said
    PGUser::setDefaultOptions();
    PGUser::load();
    EXPECT_EQ(PGUser::options.txtHyphenation, "auto");
    for (const char* choice : {"off", "en_GB", "uk"}) {
        PGUser::options.txtHyphenation = choice;
        PGUser::save();
        // Memory is set to another value between save and load, so the choice compared below can
        // only have come from the file.
        PGUser::options.txtHyphenation = "auto";
        PGUser::load();
        EXPECT_EQ(PGUser::options.txtHyphenation, choice);
    }
}

TEST_F(PGUserTest, StringsWithXmlMarkupRoundTripThroughSaveAndLoad) {
    // Folder names on the memory stick are bytes: Latin-1 and UTF-8 ones must come back as well.
    // The last one is looked for in the file below.
    const char* values[] = {"ms0:/a&b",     "ms0:/<dir>",           "ms0:/say \"hi\"",   "ms0:/it's",
                            "ms0:/&amp;&#x41;", "ms0:/caf\xe9",     "ms0:/\xe9t\xe9 \xff", "ms0:/caf\xc3\xa9",
                            "ms0:/a\rb\r\nc\nd\te\x01", "ms0:/a&b<c\"d>e"};
    // All four string options carry the same value, so each of them is shown to be escaped on
    // saving and decoded on loading. Text that already looks like an entity, such as &amp;, must
    // have its ampersand escaped again or it would come back as a bare &. Raw tabs and line breaks
    // are a risk too, as XML readers may turn them into spaces inside an attribute.
    for (const char* value : values) {
        SCOPED_TRACE(value);
        resetRecords();
        PGUser::options.txtFont = std::string(value) + "/font.ttf";
        PGUser::options.txtTextCodepage = value;
        PGUser::options.txtFontCodepage = value;
        PGUser::options.lastFolder = value;
        PGUser::save();
        // Without this reset the old values would still be in memory and a load that read nothing
        // would pass.
        resetRecords();
        captureStderr();
        PGUser::load();
        EXPECT_EQ(capturedStderr(), "");
        EXPECT_EQ(PGUser::options.txtFont, std::string(value) + "/font.ttf");
        EXPECT_EQ(PGUser::options.txtTextCodepage, value);
        EXPECT_EQ(PGUser::options.txtFontCodepage, value);
        EXPECT_EQ(PGUser::options.lastFolder, value);
    }
    // The loop does not clear the folder after its last round, so the file still holds the last
    // value. This pins the escaped form itself; the loop only shows that writing and reading agree
    // with each other.
    EXPECT_NE(readFile(userXml()).find("\t\t<set option=\"lastFolder\" value=\"ms0:/a&amp;b&lt;c&quot;d&gt;e\" />\n"),
              std::string::npos);
}

TEST_F(PGUserTest, FileSavedByAnEditorWithAByteOrderMarkStillLoads) {
    // Editors put the UTF-8 mark in front of a file edited by hand; it must not cost every value.
    writeFile(userXml(),
              "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"no\" ?>\n<user>\n\t<controls>\n"
              "\t\t<bind action=\"controls.nextPage\" button=\"1\" />\n\t</controls>\n\t<options>\n"
              "\t\t<set option=\"txtSize\" value=\"14\" />\n"
              "\t\t<set option=\"lastFolder\" value=\"ms0:/caf\xC3\xA9\" />\n\t</options>\n</user>\n");
    // The mark has to be skipped silently, and the UTF-8 folder name must come back as the same
    // two bytes, not converted.
    captureStderr();
    PGUser::load();
    EXPECT_EQ(capturedStderr(), "");
    EXPECT_EQ(PGUser::controls.nextPage, 1);
    EXPECT_EQ(PGUser::options.txtSize, 14);
    EXPECT_EQ(PGUser::options.lastFolder, "ms0:/caf\xC3\xA9");
}

// Read as UTF-8, the Latin-1 byte before the closing quote swallowed the quote: the file no longer
// parsed and every preference fell back to its default.
TEST_F(PGUserTest, Latin1FoldersLoadFromDeclaredAndMarkedFiles) {
    // The three starts are a declared encoding, a byte order mark and nothing at all. In UTF-8 the
    // byte E9 announces two more bytes, here the quote and the space after it, so neither the
    // declaration nor the mark may make the reader treat the value as UTF-8.
    for (const char* head : {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", "\xEF\xBB\xBF", ""}) {
        SCOPED_TRACE(testing::PrintToString(std::string(head)));
        writeFile(userXml(), std::string(head) +
                                 "<user>\n\t<options>\n\t\t<set option=\"lastFolder\" value=\"ms0:/caf\xe9\" />\n"
                                 "\t\t<set option=\"txtSize\" value=\"15\" />\n\t</options>\n</user>\n");
        resetRecords();
        captureStderr();
        PGUser::load();
        // The file has no controls section, which earns this one message. A parse error would give
        // the text for an invalid file instead, and move the file aside.
        EXPECT_EQ(capturedStderr(), "no controls found in user.xml\n");
        EXPECT_EQ(PGUser::options.lastFolder, "ms0:/caf\xe9");
        EXPECT_EQ(PGUser::options.txtSize, 15);
        EXPECT_FALSE(fileExists(userXml() + ".bad"));
    }
}

TEST_F(PGUserTest, AFileWhoseCopyCannotBeKeptIsNeverOverwritten) {
    // Ends in the middle of an element, so it cannot be parsed and load tries to move it aside.
    const std::string bad = "<user><options><set option=\"txtSize\" value=\"15\"";
    writeFile(userXml(), bad);
    // A folder occupies the name of the copy, and a file cannot be renamed over a folder, so
    // keeping the file aside must fail.
    ASSERT_EQ(mkdir((userXml() + ".bad").c_str(), 0700), 0);
    captureStderr();
    PGUser::load();
    // The unreadable file is still the only copy of the user's settings at this point, so save has
    // to refuse and say so rather than replace it.
    PGUser::save();
    std::string messages = capturedStderr();
    EXPECT_NE(messages.find("cannot keep the unreadable " + userXml()), std::string::npos) << messages;
    EXPECT_NE(messages.find("cannot save prefs to " + userXml() + "\n"), std::string::npos) << messages;
    EXPECT_EQ(readFile(userXml()), bad);
    rmdir((userXml() + ".bad").c_str());
}

// A folder named user.xml made TinyXML ask for about 2^63 bytes and the program abort; a FIFO
// blocked the open for ever.
TEST_F(PGUserTest, AFolderOrAFifoNamedUserXmlGivesTheDefaultsAndIsNeverReplaced) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        clearBaseFolder();
        resetRecords();
        ASSERT_EQ(fifo ? mkfifo(userXml().c_str(), 0600) : mkdir(userXml().c_str(), 0700), 0);
        // If load or save blocked on opening the FIFO, the signal would end the process after 20
        // seconds instead of letting the test hang.
        alarm(20);
        captureStderr();
        // Not the default 11 and below the smallest size load would accept, so finding it
        // unchanged shows that load neither read nor corrected nor reset the record.
        PGUser::options.txtSize = 3;
        PGUser::load();
        PGUser::save();
        // Cancels the pending signal; left running, it would kill a later round or test.
        alarm(0);
        // One message from each call, in this order. Unlike an unparsable regular file, this name
        // is not moved aside, so there is no line about a kept copy.
        EXPECT_EQ(capturedStderr(), "invalid " + userXml() + ", cannot load preferences: not a regular file\n" +
                                           "cannot save prefs to " + userXml() + "\n");
        EXPECT_EQ(PGUser::options.txtSize, 3) << "nothing loaded";
        struct stat st;
        // lstat looks at the name itself and does not open it, which matters for a FIFO.
        ASSERT_EQ(lstat(userXml().c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_FALSE(fileExists(userXml() + ".tmp"));
        EXPECT_FALSE(fileExists(userXml() + ".bad"));
    }
    clearBaseFolder();
    // Once the name is a file again, saving works as before.
    resetRecords();
    // With the name gone this is an ordinary first start, and the refusal of the earlier save must
    // not linger.
    PGUser::load();
    PGUser::save();
    EXPECT_EQ(readFile(userXml()), defaultFile());
}

TEST_F(PGUserTest, WriteCutShortLeavesTheOldFileWhole) {
    PGUser::save();
    const std::string old = readFile(userXml());
    // Makes the new content differ from the old, so a save that replaced the file despite the
    // error would be noticed.
    PGUser::options.txtSize = 17;

    captureStderr();
    // 200 bytes is less than the default file needs, so the write begins and then fails partway.
    // The old file can survive that only if the new content goes somewhere else first, which is
    // why a leftover .tmp is checked for below.
    long previous = limitFileSize(200);
    PGUser::save();
    // The limit is lifted right after the one save it is meant for; the save further down has to
    // write the whole file.
    restoreFileSizeLimit(previous);
    EXPECT_EQ(capturedStderr(), "cannot save prefs to " + userXml() + "\n");

    EXPECT_EQ(readFile(userXml()), old);
    EXPECT_FALSE(fileExists(userXml() + ".tmp"));
    EXPECT_EQ(PGUser::options.txtSize, 17);

    // The failed attempt must not block later ones, and the value kept in memory is what now
    // reaches the file.
    PGUser::save();
    resetRecords();
    PGUser::load();
    EXPECT_EQ(PGUser::options.txtSize, 17);
}

// A read-only stick (its write-protect switch on): the save fails and says so, the file stays,
// memory keeps the new value for this run.
TEST_F(PGUserTest, OnAReadOnlyStickTheSaveFailsAndTheFileStays) {
    PGUser::save();
    const std::string old = readFile(userXml());
    // Others may read the folder and the file but not write to either, so after the change of user
    // the load works and the save fails.
    chmod(baseFolder().c_str(), 0755);
    chmod(userXml().c_str(), 0644);
    // Runs in a separate process because the change of user must not affect the rest of the test
    // program, which still has to clean up the folder.
    int status = statusOfFreshProcess([] {
        // 77 is a code agreed between this block and the check below, to tell a scenario that
        // could not run from one that failed.
        if (!becomeAnotherUser()) _exit(77);
        captureStderr();
        PGUser::load();
        PGUser::options.borders = 2;
        EXPECT_FALSE(PGUser::save());
        EXPECT_EQ(capturedStderr(), "cannot save prefs to " + userXml() + "\n");
        EXPECT_EQ(PGUser::options.borders, 2);
    });
    // The mode is put back before the skip, so the folder is restored on that path as well.
    chmod(baseFolder().c_str(), 0700);
    if (status == 77) GTEST_SKIP() << "needs root, to run the scenario as another user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(userXml()), old);
    EXPECT_TRUE(PGUser::save()) << "writable again";
}

// Past the bound a file is no preferences the program wrote: kept aside unread, and the run
// goes on with the defaults. At the bound it loads.
TEST_F(PGUserTest, AFilePastTheSizeBoundIsKeptAsideUnread) {
    // Has to equal the limit that load applies, 65536 bytes; both sides of it are tested, so
    // changing the limit means changing this.
    const size_t bound = 64 * 1024;
    const std::string head = "<user><options><set option=\"txtSize\" value=\"15\" /></options><!-- ";
    const std::string tail = " --></user>\n";
    // An XML comment filled with x pads the file to exactly the bound without adding anything to
    // read, and the size option stays the same in both rounds.
    std::string file = head + std::string(bound - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(file.size(), bound);
    for (bool past : {false, true}) {
        SCOPED_TRACE(past ? "one byte past" : "at the bound");
        clearBaseFolder();
        resetRecords();
        // The added newline is harmless as XML, so only the length can be the reason for refusing
        // the longer file.
        const std::string content = past ? file + "\n" : file;
        writeFile(userXml(), content);
        captureStderr();
        PGUser::load();
        std::string messages = capturedStderr();
        // 15 is what the file says and 11 the default, so the refused file has contributed
        // nothing.
        EXPECT_EQ(PGUser::options.txtSize, past ? 11 : 15);
        if (past) {
            EXPECT_EQ(messages, "invalid " + userXml() + ", cannot load preferences: file too large\nkept the unreadable " +
                                    userXml() + " as " + userXml() + ".bad\n");
            // Compared as a plain condition, so a mismatch does not print two texts of 64 KiB.
            EXPECT_TRUE(readFile(userXml() + ".bad") == content) << "kept byte for byte";
            EXPECT_FALSE(fileExists(userXml()));
            // Once the file has been moved aside, the name is free and saving works again, in
            // contrast to the case where no copy could be kept.
            EXPECT_TRUE(PGUser::save());
            EXPECT_EQ(readFile(userXml()), defaultFile());
        } else {
            EXPECT_EQ(messages, "no controls found in user.xml\n");
            EXPECT_FALSE(fileExists(userXml() + ".bad"));
        }
    }
}

namespace {

// In a fresh process, the program placed on a memory stick as on the handheld: the stick is a
// folder "ms0:" in the working folder, the base folder ms0:/PSP/GAME/PAGREL. `scenario` gets
// the base folder's host path.
void onTheStick(const std::function<void(const std::string& home)>& scenario) {
    // Created outside the fresh process, so the folder exists before the scenario starts and is
    // owned by the test itself.
    TempFolder run;
    run.folder("ms0:/PSP/GAME/PAGREL");
    inFreshProcess([&] {
        // Has to come before any file access: "ms0:/..." is a relative path on the host and only
        // leads to the stick from this working folder.
        ASSERT_EQ(chdir(run.root().c_str()), 0);
        // Takes the path of the program, not of its folder; the part before EBOOT.PBP becomes the
        // base folder.
        FZScreen::setBaseFolder("ms0:/PSP/GAME/PAGREL/EBOOT.PBP");
        scenario(run.at("ms0:/PSP/GAME/PAGREL"));
    });
}

// Has the exact form of a line written by save, so it serves both to build the input and to search
// the rewritten file. The value is not escaped, so it must be free of XML markup.
std::string optionLine(const std::string& key, const std::string& value) {
    return "\t\t<set option=\"" + key + "\" value=\"" + value + "\" />\n";
}

}  // namespace

// Values that would leave a page unreadable, or the chooser in a host folder, load as the
// nearest sound value, and the file is written again with it; sound values load as they are.
TEST_F(PGUserTest, WildValuesLoadAsTheNearestSoundValue) {
    // Numbers go to the nearer end of their range: borders 0 to 60, linesGap 0 to 50, txtSize 6 to
    // 48, so a size of 5 loads as 6 and 100 as 48. A folder must be "ms0:" alone or continue with
    // a slash, and no part of it may be ".."; otherwise the base folder takes its place. Dots
    // inside a name are fine, as in "a..b". Where value and loaded are equal, the value is a sound
    // one.
    const struct {
        const char* option;
        const char* value;
        const char* loaded;
    } cases[] = {
        {"borders", "1000", "60"},
        {"borders", "-1000", "0"},
        {"borders", "60", "60"},
        {"borders", "0", "0"},
        {"linesGap", "100000", "50"},
        {"linesGap", "-50", "0"},
        {"linesGap", "50", "50"},
        {"linesGap", "3", "3"},
        {"txtSize", "0", "6"},
        {"txtSize", "-20", "6"},
        {"txtSize", "5", "6"},
        {"txtSize", "100", "48"},
        {"txtSize", "48", "48"},
        {"txtSize", "6", "6"},
        {"txtSize", "20", "20"},
        {"lastFolder", "/etc", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "host0:/docs", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "ms0:docs", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "ms0:/PSP/../../etc", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "ms0:/..", "ms0:/PSP/GAME/PAGREL"},
        {"lastFolder", "ms0:/docs", "ms0:/docs"},
        {"lastFolder", "ms0:", "ms0:"},
        {"lastFolder", "ms0:/", "ms0:/"},
        {"lastFolder", "ms0:/a..b/c..", "ms0:/a..b/c.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        onTheStick([&c](const std::string& home) {
            const std::string file = "<user><controls /><options>" + optionLine(c.option, c.value) + "</options></user>";
            // Written through the host path, while load finds the same file through its "ms0:"
            // path.
            writeFile(home + "/user.xml", file);
            // Needed again here, because the default folders depend on the base folder that
            // onTheStick has just set.
            PGUser::setDefaultOptions();
            PGUser::load();
            const PGUser::Options& o = PGUser::options;
            std::string key = c.option;
            std::string value = key == "borders"    ? std::to_string(o.borders)
                                : key == "linesGap" ? std::to_string(o.linesGap)
                                : key == "txtSize"  ? std::to_string(o.txtSize)
                                                    : o.lastFolder;
            EXPECT_EQ(value, c.loaded);
            std::string written = readFile(home + "/user.xml");
            // Equal texts mean nothing was corrected, and then the file must keep its hand-made
            // layout, which differs from what save would write.
            if (std::string(c.value) == c.loaded) {
                EXPECT_EQ(written, file) << "a sound value is not written again";
            } else {
                EXPECT_NE(written.find(optionLine(c.option, c.loaded)), std::string::npos) << written;
            }
        });
    }
}

// Needs no fixture: both functions get all they use as arguments and touch neither the records nor
// a file.
TEST(PGUserBindingTest, OnlyButtonIndicesOneToFifteenAreBound) {
    const struct {
        int binding;
        bool bound;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {9, true}, {15, true}, {16, false}, {99, false}, {-2147483647 - 1, false}};
    // On the heap and exactly 16 long, so an index out of range is caught by the address sanitizer.
    std::vector<int> reps(16);
    // Each element tells its own index, so binding 9 must return 109 and a read of a neighbouring
    // element would show. An unbound value returns 0, which none of the elements holds.
    for (int i = 0; i < 16; i++) reps[i] = 100 + i;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.binding);
        EXPECT_EQ(PGUser::isBound(t.binding), t.bound);
        EXPECT_EQ(PGUser::boundReps(t.binding, reps.data()), t.bound ? 100 + t.binding : 0);
    }
}

}  // namespace

namespace {

// Writes only the bindings it is given and no options section, so a test decides exactly which
// actions the file leaves unnamed.
std::string bindingsFile(const std::vector<std::pair<std::string, int>>& binds) {
    std::string xml = "<?xml version=\"1.0\" standalone=\"no\" ?>\n<user>\n\t<controls>\n";
    for (const auto& b : binds)
        xml += "\t\t<bind action=\"controls." + b.first + "\" button=\"" + std::to_string(b.second) + "\" />\n";
    return xml + "\t</controls>\n</user>\n";
}

// The twelve bindings as every older Pagrel wrote them by default.
const std::vector<std::pair<std::string, int>> kOlderDefaults = {
    {"previousPage", 12}, {"nextPage", 9}, {"previous10Pages", 0}, {"next10Pages", 0},
    {"screenUp", 3},      {"screenDown", 5}, {"screenLeft", 6},    {"screenRight", 4},
    {"zoomIn", 8},        {"zoomOut", 7},    {"firstPage", 10},    {"lastPage", 11},
};

}  // namespace

// A new user gets Back and Forward on Cross and Circle; a file that binds buttons keeps them
// exactly, and a binding it does not name takes its default button only if the file left that
// button free.
TEST_F(PGUserTest, NewBindingsTakeTheirDefaultsOnlyWhereAFileLeftTheButtonFree) {
    std::vector<std::pair<std::string, int>> firstAndLastCleared = kOlderDefaults;
    // Positions 10 and 11 are firstPage and lastPage in kOlderDefaults, so the order of that list
    // matters here.
    firstAndLastCleared[10].second = 0;
    firstAndLastCleared[11].second = 0;
    // The four numbers are the buttons expected after load, with 0 for an action that has none.
    struct Case {
        const char* name;
        std::string file;  // empty: no user.xml
        int firstPage, lastPage, back, forward;
    } cases[] = {
        {"a new user", "", 0, 0, FZScreen::kCross, FZScreen::kCircle},
        {"an older file at its defaults: Circle and Cross stay first and last page", bindingsFile(kOlderDefaults),
         FZScreen::kCircle, FZScreen::kCross, 0, 0},
        {"an older file that freed Circle and Cross", bindingsFile(firstAndLastCleared), 0, 0, FZScreen::kCross,
         FZScreen::kCircle},
        {"only Circle taken", bindingsFile({{"firstPage", 10}}), FZScreen::kCircle, 0, FZScreen::kCross, 0},
        {"a file naming them keeps them, even on a button bound twice",
         bindingsFile({{"previousPage", 12}, {"back", 12}, {"forward", 0}}), 0, 0, FZScreen::kSquare, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        clearBaseFolder();
        resetRecords();
        if (!t.file.empty()) writeFile(userXml(), t.file);
        // Back wants Cross (11) and forward wants Circle (10). With firstPage on 10, forward finds
        // its button taken and gets 0 while back still gets 11. An action the file names is
        // outside this rule: back on 12 stays there although previousPage has 12 too.
        PGUser::load();
        const PGUser::Controls& c = PGUser::controls;
        EXPECT_EQ(c.firstPage, t.firstPage);
        EXPECT_EQ(c.lastPage, t.lastPage);
        EXPECT_EQ(c.back, t.back);
        EXPECT_EQ(c.forward, t.forward);
        // Saved and read again, the file means the same.
        PGUser::Controls loaded = c;
        PGUser::save();
        // This also changes what the reference c shows, which is why the comparison below uses the
        // copy taken before the save.
        resetRecords();
        PGUser::load();
        EXPECT_EQ(PGUser::controls.firstPage, loaded.firstPage);
        EXPECT_EQ(PGUser::controls.lastPage, loaded.lastPage);
        EXPECT_EQ(PGUser::controls.back, loaded.back);
        EXPECT_EQ(PGUser::controls.forward, loaded.forward);
    }
}

// The font chooser's folder: a file of an older Pagrel has none, and gets the folder of its font
// file or, with the built-in font, its lastFolder; one the stick cannot have is replaced so too.
TEST_F(PGUserTest, TheFontFolderOfAFileWithoutOneIsTheFontsOrTheDocuments) {
    // The last field tells whether load writes the file again. Filling in an absent font folder
    // does not cause a write, while replacing one that is off the stick does.
    struct Case {
        const char* name;
        std::string options;
        std::string fontFolder;
        bool rewritten;
    } cases[] = {
        {"built-in font", "<set option=\"lastFolder\" value=\"ms0:/docs\" />", "ms0:/docs", false},
        {"a font file", "<set option=\"lastFolder\" value=\"ms0:/docs\" /><set option=\"txtFont\" value=\"ms0:/fonts/a.ttf\" />",
         "ms0:/fonts", false},
        {"a font file at the root", "<set option=\"txtFont\" value=\"ms0:/a.ttf\" />", "ms0:", false},
        {"its own", "<set option=\"lastFolder\" value=\"ms0:/docs\" /><set option=\"lastFontFolder\" value=\"ms0:/type\" />",
         "ms0:/type", false},
        {"its own off the stick", "<set option=\"lastFolder\" value=\"ms0:/docs\" /><set option=\"lastFontFolder\" value=\"host0:/fonts\" />",
         "ms0:/docs", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        clearBaseFolder();
        resetRecords();
        std::string file = "<user><options>" + t.options + "</options></user>\n";
        writeFile(userXml(), file);
        PGUser::load();
        // The folder of a font is its path up to the last slash, so "ms0:/a.ttf" gives "ms0:"
        // without a slash. With an unusable folder of its own and the built-in font, the document
        // folder is taken, here "ms0:/docs".
        EXPECT_EQ(PGUser::options.lastFontFolder, t.fontFolder);
        EXPECT_EQ(readFile(userXml()) != file, t.rewritten);
    }
    // Restoring the defaults gives both folders the base folder, as a new user has them.
    PGUser::setDefaultOptions();
    // The last row left other folders in the records, so this value can only come from the reset
    // just made.
    EXPECT_EQ(PGUser::options.lastFontFolder, baseFolder());
}
