// The factory: which view a file gets, the toolbar it builds, and the last view it restores.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "documenttestsupport.h"
#include "fzscreen.h"
#include "pgcommands.h"
#include "pgbookmark.h"
#include "pgdocument.h"
#include "pgdocumentfactory.h"
#include "pgpalmdoc.h"
#include "pgpdf.h"
#include "pgplaintext.h"
#include "mudocfixtures.h"
#include "pdfwriter.h"
#include "zipwriter.h"

namespace {

// A PDF of `pages` empty letter pages, with a correct cross-reference table.
std::string pdfOfPages(int pages) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    return pdfFromObjects(objects, "/Root 1 0 R");
}

void putBig(std::string& s, size_t at, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// A PalmDB "TEXt"/"REAd" container: the document header and one uncompressed text record.
std::string palmDocOf(const std::string& text) {
    std::string file(78 + 2 * 8, '\0');
    file.replace(0, 8, "Fixture\0", 8);
    file.replace(60, 8, "TEXtREAd");
    putBig(file, 76, 2, 2);
    size_t record0 = file.size();
    size_t record1 = record0 + 16;
    putBig(file, 78, static_cast<unsigned>(record0), 4);
    putBig(file, 86, static_cast<unsigned>(record1), 4);
    std::string header(16, '\0');
    putBig(header, 0, 1, 2);  // no compression
    putBig(header, 4, static_cast<unsigned>(text.size()), 4);
    putBig(header, 8, 1, 2);
    putBig(header, 10, 4096, 2);
    return file + header + text;
}

class DocumentFactory : public DocumentTest {
protected:
    std::string write(const char* name, const std::string& bytes) {
        std::string path = baseFolder() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// The toolbar menus, read through a member pointer, which a derived class may form.
struct MenusOf : PGDocument {
    static const std::vector<ToolbarItem>& menu(PGDocument* doc, int m) {
        std::vector<ToolbarItem>(PGDocument::*menus)[4] = &MenusOf::toolbarMenus;
        return (doc->*menus)[m];
    }
};

TEST_F(DocumentFactory, PicksTheViewByTheFilesContent) {
    std::string pdf = write("paper.txt", pdfOfPages(2));
    std::string palm = write("novel.pdb", palmDocOf("It was a dark and stormy night."));
    std::string text = write("notes.pdf", "Just some words in a file.\n");

    PGDocument* doc = PGDocumentFactory::create(pdf);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<PGPDF*>(doc), nullptr);
    EXPECT_EQ(doc->getTotalPages(), 2);
    doc->release();

    doc = PGDocumentFactory::create(palm);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<PGPalmDoc*>(doc), nullptr);
    doc->release();

    doc = PGDocumentFactory::create(text);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<PGPlainText*>(doc), nullptr);
    doc->release();
}

TEST_F(DocumentFactory, EBooksComicsAndPicturesOpenInThePageViewWhateverTheirNames) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;  // null: the text view
    } cases[] = {
        {"book.txt", epubOf({{"One", numberedParagraphs(1, 3)}}), "EPUB"},
        {"comic.pdf", cbzOf(2, {0xff0000}, 30, 40), "CBZ"},
        {"photo.epub", jpegPicture(20, 20, 0x00ff00), "Picture"},
        {"notes.epub", "Words in a file that merely has the name of a book.\n", nullptr},
    };
    for (const Case& c : cases) {
        std::string path = write(c.name, c.bytes);
        PGDocument* doc = PGDocumentFactory::create(path);
        ASSERT_NE(doc, nullptr) << c.name;
        std::string type;
        doc->getType(type);
        if (c.type) {
            EXPECT_NE(dynamic_cast<PGPDF*>(doc), nullptr) << c.name;
            EXPECT_EQ(type, c.type) << c.name;
        } else {
            EXPECT_NE(dynamic_cast<PGPlainText*>(doc), nullptr) << c.name;
        }
        doc->release();
    }
    // An archive that is none of them is not shown as a page of binary.
    std::string archive = write("files.zip", zipOf({{"readme.txt", "words"}}));
    EXPECT_EQ(PGDocumentFactory::create(archive), nullptr);
}

TEST_F(DocumentFactory, AFileNoViewCanOpenGivesNothing) {
    // Recognised as PDF, so not tried as text.
    std::string broken = write("broken.pdf", "%PDF nothing of a document follows");
    EXPECT_EQ(PGDocumentFactory::create(broken), nullptr);
    std::string missing = baseFolder() + "/no such file.txt";
    EXPECT_EQ(PGDocumentFactory::create(missing), nullptr);
}

TEST_F(DocumentFactory, BuildsTheToolbarWithTheStoredBookmarks) {
    std::string pdf = write("marked.pdf", pdfOfPages(3));
    PGBookmark mark;
    mark.page = 2;
    PGBookmarksManager::addBookmark(pdf, mark);

    PGDocument* doc = PGDocumentFactory::create(pdf);
    ASSERT_NE(doc, nullptr);
    const std::vector<PGDocument::ToolbarItem>& marks = MenusOf::menu(doc, 0);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].label, "Add bookmark");
    EXPECT_EQ(marks[1].label, "Page 2");
    // No outline, so no "Contents" between "Go to page" and "Links"; "Find" last.
    ASSERT_EQ(MenusOf::menu(doc, 1).size(), 7u);
    EXPECT_EQ(MenusOf::menu(doc, 1)[4].label, "Go to page");
    EXPECT_EQ(MenusOf::menu(doc, 1)[5].label, "Links");
    EXPECT_EQ(MenusOf::menu(doc, 1)[6].label, "Find");
    EXPECT_EQ(MenusOf::menu(doc, 3).size(), 2u);
    // The view's creation ignores buttons until all are up; then Select opens the toolbar.
    frame(doc);
    tap(doc, FZScreen::SELECT);
    draw(doc);
    snapshot("pdf-toolbar");
    // Its panel over the page, and no start hint beside it.
    EXPECT_LT(pixel(250, 200) & 0xff, 0x30u);
    EXPECT_GT(pixel(465, 252) & 0xff, 0x30u);
    doc->release();
}

TEST_F(DocumentFactory, ReopeningADocumentReturnsToItsLastView) {
    std::string pdf = write("long.pdf", pdfOfPages(5));
    PGDocument* doc = PGDocumentFactory::create(pdf);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getCurrentPage(), 1);
    doc->setCurrentPage(4);
    doc->updateContent();
    ASSERT_EQ(doc->getCurrentPage(), 4);
    // Released, the view stores where it was.
    doc->release();
    PGBookmark last;
    ASSERT_TRUE(PGBookmarksManager::getLastView(pdf, last));

    doc = PGDocumentFactory::create(pdf);
    ASSERT_NE(doc, nullptr);
    doc->updateContent();
    EXPECT_EQ(doc->getCurrentPage(), 4);
    doc->release();
}

}  // namespace
