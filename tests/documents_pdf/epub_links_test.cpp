// Links of an e-book through the page view: a contents page's links to its chapters, and the
// marks of notes, whose short text shows over the page while a long one is gone to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "pdffixtures.h"
#include "pgcommands.h"
#include "pgformat.h"
#include "pgnotepopup.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

class EpubLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
        PGUser::options.pdfContinuous = false;
    }
    void TearDown() override {
        if (view) view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    void open(const std::string& bytes) {
        std::string path = writeFixture("notes.epub", bytes);
        view = PGPDF::create(path, guessFormat(path).mupdfMagic);
        ASSERT_TRUE(view);
        view->updateContent();
    }
    PGDocument::LinkAction action(int index) {
        PGDocument::LinkAction a;
        view->describeLink(index, a);
        return a;
    }
    PGPDF* view = nullptr;
};

const char kShortNote[] = "1. A short note: \xd1\x91\xd0\xbb\xd0\xba\xd0\xb0 is a fir tree.";

// A contents page, then a chapter whose first paragraph has two notes' marks and a link to the
// third chapter; the notes at the chapter's end, after enough text to be on a later page, the
// second longer than a popup holds.
std::string notedBook() {
    std::string longNote = "<p id=\"n2\">2. A long note.";
    while (longNote.size() < 700) longNote += " It goes on and on about the text it is a note to.";
    longNote += "</p>";
    return epubOf({
        {"Contents", "<p><a href=\"chapter2.xhtml\">The second chapter</a></p>"
                     "<p><a href=\"chapter3.xhtml\">The third chapter</a></p>"},
        {"Second", "<p>A word with a note<a href=\"#n1\">1</a>, another<a href=\"#n2\">[2]</a> and a link to "
                   "<a href=\"chapter3.xhtml\">the third chapter</a>.</p>" +
                       numberedParagraphs(2, 12) + "<p id=\"n1\">" + kShortNote + "</p>" + longNote},
        {"Third", numberedParagraphs(3, 2)},
    });
}

TEST_F(EpubLinksTest, AContentsPageLeadsToItsChaptersAndANotesMarkShowsAShortNote) {
    open(notedBook());
    ASSERT_TRUE(view->hasLinks());
    ASSERT_EQ(view->gatherLinks(), 2);
    EXPECT_EQ(action(0).kind, PGDocument::LinkAction::kJump);
    EXPECT_EQ(action(1).kind, PGDocument::LinkAction::kJump);
    view->goToLink(0);
    view->updateContent();
    EXPECT_NE(PGPDFProbe::pageText(view).find("Second"), std::string::npos) << PGPDFProbe::pageText(view);
    const int second = view->getCurrentPage();
    EXPECT_GT(second, 1);

    ASSERT_EQ(view->gatherLinks(), 3);
    // The short note's whole text, for the popup.
    PGDocument::LinkAction note = action(0);
    EXPECT_EQ(note.kind, PGDocument::LinkAction::kNote);
    EXPECT_EQ(note.text, kShortNote);
    // The long note is gone to; so is the link whose words are no note's mark.
    EXPECT_EQ(action(1).kind, PGDocument::LinkAction::kJump);
    EXPECT_EQ(action(2).kind, PGDocument::LinkAction::kJump);
    // Reading the note's page left the page shown as it was.
    EXPECT_EQ(view->getCurrentPage(), second);

    // Going to the note itself: the page its text is on.
    view->goToLink(0);
    view->updateContent();
    EXPECT_GT(view->getCurrentPage(), second);
    EXPECT_NE(PGPDFProbe::pageText(view).find("fir tree"), std::string::npos) << PGPDFProbe::pageText(view);
    view->forgetLinks();
}

TEST(NotePopup, ANoteTooLongForItsBoxIsNotShown) {
    setUpToolkit();
    PGNotePopup* shown = PGNotePopup::create(kShortNote);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->lineCount(), 1);
    shown->release();
    std::string words;
    while (words.size() < size_t(PGNotePopup::kMostCharacters)) words += "word ";
    shown = PGNotePopup::create(words);
    ASSERT_TRUE(shown) << "as many characters as a note may have fit the box";
    EXPECT_GT(shown->lineCount(), 4);
    shown->release();
    EXPECT_FALSE(PGNotePopup::create(words + words));
}

}  // namespace

namespace {

// Two 400 x 300 XPS pages; on the first a square linking to the second page (by the name its
// page content gives it) and, right of it, one linking to the web.
std::string linkedXps() {
    std::vector<ZipEntry> entries;
    entries.push_back({"[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
                       "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
                       "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/></Types>"});
    entries.push_back({"_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
                       "Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\"/></Relationships>"});
    entries.push_back({"FixedDocumentSequence.fdseq",
                       "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                       "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>"});
    entries.push_back({"Documents/1/Pages/1.fpage",
                       "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"400\" Height=\"300\">"
                       "<Path Fill=\"#FF0000FF\" Data=\"M 20,20 L 120,20 L 120,60 L 20,60 Z\" "
                       "FixedPage.NavigateUri=\"#second\"/>"
                       "<Path Fill=\"#FF00FF00\" Data=\"M 200,20 L 300,20 L 300,60 L 200,60 Z\" "
                       "FixedPage.NavigateUri=\"https://example.org/xps\"/></FixedPage>"});
    entries.push_back({"Documents/1/Pages/2.fpage",
                       "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"400\" Height=\"300\">"
                       "<Path Fill=\"#FFFF0000\" Data=\"M 0,0 L 200,0 L 200,150 L 0,150 Z\"/></FixedPage>"});
    entries.push_back({"Documents/1/FixedDocument.fdoc",
                       "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                       "<PageContent Source=\"/Documents/1/Pages/1.fpage\"/>"
                       "<PageContent Source=\"/Documents/1/Pages/2.fpage\"><PageContent.LinkTargets>"
                       "<LinkTarget Name=\"second\"/></PageContent.LinkTargets></PageContent></FixedDocument>"});
    return zipOf(entries);
}

class XpsLinksTest : public EpubLinksTest {};

TEST_F(XpsLinksTest, AnXpsPagesLinksLeadToAPageByItsNameAndToTheWeb) {
    std::string path = writeFixture("linked.xps", linkedXps());
    view = PGPDF::create(path, guessFormat(path).mupdfMagic);
    ASSERT_TRUE(view);
    view->updateContent();
    ASSERT_EQ(view->gatherLinks(), 2);
    EXPECT_EQ(action(0).kind, PGDocument::LinkAction::kJump);
    PGDocument::LinkAction web = action(1);
    EXPECT_EQ(web.kind, PGDocument::LinkAction::kAddress);
    EXPECT_EQ(web.text, "https://example.org/xps");
    view->goToLink(0);
    view->updateContent();
    EXPECT_EQ(view->getCurrentPage(), 2);
    view->forgetLinks();
}

}  // namespace
