// The page view on the documents MuPDF opens besides PDF: EPUB laid out to the screen, comic
// books and pictures fitted to its height, and the broken variants of each.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "pdffixtures.h"
#include "pdfengine.h"
#include "pdfpageimage.h"
#include "pgdocumentfactory.h"
#include "pgcommands.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"
#include "zipwriter.h"


namespace {

const unsigned kBackground = 0x00336699;

class OtherDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.pdfBGColor = int(kBackground);
        // As a user.xml written before these options has them: documents open at 100 % and
        // screen moves stay on their page. Tests of the options set them.
        PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
        PGUser::options.pdfContinuous = false;
    }
    void TearDown() override {
        if (view) view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    PGPDF* open(const std::string& name, const std::string& bytes) {
        std::string path = writeFixture(name, bytes);
        PGFormatGuess guess = guessFormat(path);
        if (guess.format == PGFormat::None) return nullptr;
        view = PGPDF::create(path, guess.mupdfMagic);
        return view;
    }
    void reopen(const std::string& name, const std::string& bytes, std::map<std::string, int> data) {
        if (view) view->release();
        view = nullptr;
        ASSERT_TRUE(open(name, bytes));
        view->setBookmarkPosition(data);
        view->updateContent();
    }
    std::map<std::string, int> viewData() {
        std::map<std::string, int> data;
        view->getBookmarkPosition(data);
        return data;
    }
    // Rows of the shown page image that hold something darker than the page's white.
    int inkedRows() {
        int stride = 0;
        const uint32_t* px = drawnFrame(view, stride);
        int rows = 0;
        for (int y = 0; y < 272; ++y) {
            for (int x = 0; x < 480; ++x) {
                if ((px[y * stride + x] & 0xff) < 0x80) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    }
    unsigned pixel(int x, int y) {
        int stride = 0;
        return drawnFrame(view, stride)[y * stride + x] & 0xffffff;
    }

    PGPDF* view = nullptr;
};

std::string twoChapterBook() {
    return epubOf({{"The First Chapter", numberedParagraphs(1, 40)}, {"The Second Chapter", numberedParagraphs(2, 40)}});
}

TEST_F(OtherDocumentTest, AnEPUBIsLaidOutToPagesOfOneScreen) {
    ASSERT_TRUE(open("book.txt", twoChapterBook()));
    std::string type, title;
    view->getType(type);
    view->getTitle(title);
    EXPECT_EQ(type, "EPUB");
    EXPECT_EQ(title, "Fixture Book");
    EXPECT_GT(view->getTotalPages(), 4);
    EXPECT_FALSE(view->hasZoomToFit());
    std::vector<PGDocument::ZoomLevel> levels;
    view->getZoomLevels(levels);
    EXPECT_EQ(levels.size(), 3u);
    EXPECT_EQ(view->getCurrentZoomLevel(), 1);
    EXPECT_EQ(PGPDFProbe::zoom(view), 1.0f);
    // A page is the screen itself: text from near the top to near the bottom, nothing to pan.
    EXPECT_GT(inkedRows(), 90);
    EXPECT_EQ(view->screenDown(), 0);
    EXPECT_EQ(view->setCurrentPage(3), 2);
    EXPECT_EQ(view->updateContent(), 2);
    EXPECT_GT(inkedRows(), 90);
    snapshot("epub-page3");
}

TEST_F(OtherDocumentTest, AnEPUBKeepsItsPlaceThroughSizeAndRotationChanges) {
    PGUser::options.txtSize = 12;
    ASSERT_TRUE(open("book.epub", twoChapterBook()));
    int pages = view->getTotalPages();
    // Somewhere inside the second chapter.
    view->setCurrentPage(pages * 3 / 4);
    view->updateContent();
    std::map<std::string, int> before = viewData();
    EXPECT_EQ(before["chapter"], 1);
    EXPECT_EQ(before["textSize"], 12);

    // Two steps up: 13, then 14 pixels.
    EXPECT_EQ(view->setZoomLevel(2), 2);
    view->updateContent();
    EXPECT_EQ(view->setZoomLevel(2), 2);
    view->updateContent();
    EXPECT_EQ(PGPDFProbe::em(view), 14);
    EXPECT_GT(view->getTotalPages(), pages);
    // The banner gives the page and the count of the new layout.
    EXPECT_EQ(PGPDFProbe::banner(view), "Page " + std::to_string(view->getCurrentPage()) + " of " +
                                            std::to_string(view->getTotalPages()));
    std::map<std::string, int> larger = viewData();
    EXPECT_EQ(larger["chapter"], 1);
    // The top of the screen moves by less than a page of the new layout.
    EXPECT_NEAR(larger["chapterPlace"], before["chapterPlace"], 1000000 / 8);

    EXPECT_EQ(view->setRotation(1), 2);
    view->updateContent();
    std::map<std::string, int> turned = viewData();
    EXPECT_EQ(turned["chapter"], 1);
    EXPECT_NEAR(turned["chapterPlace"], before["chapterPlace"], 1000000 / 8);
    // Turned a quarter, the text runs down the screen: ink in most columns, laid out 272 wide.
    EXPECT_GT(inkedRows(), 150);

    // Zooming out past the smallest size stops there; steps asked for before the next frame
    // add up, and the frame makes one layout of them.
    for (int i = 0; i < 20; ++i) view->setZoomLevel(0);
    EXPECT_EQ(PGPDFProbe::em(view), 14);
    view->updateContent();
    EXPECT_EQ(PGPDFProbe::em(view), 5);
    EXPECT_EQ(view->setZoomLevel(0), 0);
}

TEST(TextSizeSteps, OneStepUpAndOneDownComeBackToTheSameSize) {
    // Every size the menu can set, and the engine's ends.
    for (int size = PDFEngine::kMinEm; size <= 20; ++size) {
        SCOPED_TRACE(size);
        float em = float(size);
        EXPECT_GT(largerTextSize(em), em);
        EXPECT_EQ(smallerTextSize(largerTextSize(em)), em);
        if (size > PDFEngine::kMinEm) {
            EXPECT_LT(smallerTextSize(em), em);
            EXPECT_EQ(largerTextSize(smallerTextSize(em)), em);
        }
    }
    // Steps keep growing with the size (about a tenth above 20) and stop at the ends.
    float em = PDFEngine::kMinEm;
    int steps = 0;
    while (largerTextSize(em) != em) {
        float next = largerTextSize(em);
        EXPECT_LE(next - em, em / 8 + 1) << em;
        EXPECT_EQ(smallerTextSize(next), em);
        em = next;
        ++steps;
    }
    EXPECT_EQ(em, float(PDFEngine::kMaxEm));
    EXPECT_EQ(smallerTextSize(float(PDFEngine::kMinEm)), float(PDFEngine::kMinEm));
    EXPECT_GT(steps, 15);
}

TEST_F(OtherDocumentTest, TheDefaultTextSizeIsReachedAgainAfterStepsEitherWay) {
    PGUser::options.txtSize = 11;
    ASSERT_TRUE(open("steps.epub", twoChapterBook()));
    const int up = 2, down = 0;
    int sequence[] = {up, down, down, up, up, up, down, down, down, down, up, up};
    std::vector<int> sizes;
    for (int level : sequence) {
        view->setZoomLevel(level);
        view->updateContent();
        sizes.push_back(PGPDFProbe::em(view));
    }
    EXPECT_EQ(sizes, (std::vector<int>{12, 11, 10, 11, 12, 13, 12, 11, 10, 9, 10, 11}));
}

TEST_F(OtherDocumentTest, AnEPUBComesBackAtTheSameTextAfterReopening) {
    std::string book = twoChapterBook();
    ASSERT_TRUE(open("reopen.epub", book));
    view->setZoomLevel(2);
    view->setRotation(2);
    view->updateContent();
    view->setCurrentPage(view->getTotalPages() - 2);
    view->updateContent();
    std::map<std::string, int> left = viewData();
    int page = view->getCurrentPage();

    // The size in the preferences has changed meanwhile: the stored size wins.
    PGUser::options.txtSize = 20;
    reopen("reopen.epub", book, left);
    EXPECT_EQ(view->getCurrentPage(), page);
    EXPECT_EQ(view->getRotation(), 2);
    std::map<std::string, int> back = viewData();
    EXPECT_EQ(back["chapter"], left["chapter"]);
    EXPECT_EQ(back["chapterPlace"], left["chapterPlace"]);
    EXPECT_EQ(back["textSize"], left["textSize"]);

    // View data without the place (a page view's keys only) goes to the stored page.
    reopen("reopen.epub", book, {{"page", 3}, {"zoom", 4}, {"panX", 0}, {"panY", 0}, {"rotation", 0}});
    EXPECT_EQ(view->getCurrentPage(), 3);
    // Wild values stay inside the document.
    reopen("reopen.epub", book, {{"chapter", 99}, {"chapterPlace", -5}, {"textSize", 1000}, {"rotation", 7}});
    EXPECT_GE(view->getCurrentPage(), 1);
    EXPECT_LE(view->getCurrentPage(), view->getTotalPages());
    EXPECT_EQ(PGPDFProbe::em(view), 40);
}

TEST_F(OtherDocumentTest, AnEPUBsContentsLeadToItsChaptersInTheCurrentLayout) {
    ASSERT_TRUE(open("contents.epub", twoChapterBook()));
    ASSERT_TRUE(view->hasContents());
    std::vector<PGDocument::ContentsEntry> entries;
    view->getContents(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "The First Chapter");
    EXPECT_EQ(entries[1].title, "The Second Chapter");
    EXPECT_EQ(entries[0].page, 1);
    int second = entries[1].page;
    EXPECT_GT(second, 2);
    EXPECT_LE(second, view->getTotalPages());
    EXPECT_EQ(view->goToContentsEntry(1), 2);
    view->updateContent();
    EXPECT_EQ(view->getCurrentPage(), second);
    EXPECT_EQ(viewData()["chapter"], 1);
    EXPECT_EQ(viewData()["chapterPlace"], 0);

    // A larger text makes the first chapter longer: the entry follows the new layout.
    view->setZoomLevel(2);
    view->updateContent();
    view->getContents(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(entries[1].page, second);
    EXPECT_EQ(view->getCurrentPage(), entries[1].page) << "the view stayed at the chapter's start";
}

// Where the heading ids of a book with subsections sit, and where its Contents are.
enum class HeadingIds { kOnSection, kOnHeading, kOnAnchor, kOnSectionNavOnly, kOnSectionNavWithSpans };

// Two chapters in text/ of three subsections each, the chapter and every subsection a Contents
// entry, as pandoc and other tools write them: ids on nested <section>s, on the <h2>, or on an
// <a> inside it; the Contents in an NCX, or only in an EPUB 3 navigation document (beside the
// package, its links relative to it), whose chapter headings may be spans without a link.
std::string bookWithSubsections(HeadingIds ids) {
    bool navOnly = ids == HeadingIds::kOnSectionNavOnly || ids == HeadingIds::kOnSectionNavWithSpans;
    bool onSection = ids == HeadingIds::kOnSection || navOnly;
    std::vector<ZipEntry> entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"EPUB/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>\n"}};
    std::string manifest, spine, navPoints, navList;
    for (int c = 1; c <= 2; ++c) {
        std::string n = std::to_string(c), file = "text/ch00" + n + ".xhtml";
        manifest += "<item id=\"ch" + n + "\" href=\"" + file + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"ch" + n + "\"/>";
        std::string body, points, items;
        for (int s = 1; s <= 3; ++s) {
            std::string title = "Section " + n + "." + std::to_string(s), id = "section-" + n + "-" + std::to_string(s);
            std::string paragraphs;
            for (int p = 1; p <= 30; ++p)
                paragraphs += "<p>Paragraph " + std::to_string(p) +
                              " here, the quick brown fox jumps over the lazy dog and runs back across the field.</p>\n";
            if (onSection)
                body += "<section id=\"" + id + "\" class=\"level2\">\n<h2>" + title + "</h2>\n" + paragraphs + "</section>\n";
            else if (ids == HeadingIds::kOnHeading)
                body += "<h2 id=\"" + id + "\">" + title + "</h2>\n" + paragraphs;
            else
                body += "<h2><a id=\"" + id + "\"></a>" + title + "</h2>\n" + paragraphs;
            points += "<navPoint id=\"p" + id + "\"><navLabel><text>" + title + "</text></navLabel><content src=\"" +
                      file + "#" + id + "\"/></navPoint>";
            items += "<li><a href=\"" + file + "#" + id + "\">" + title + "</a></li>\n";
        }
        std::string chapter = "Chapter " + n;
        body = onSection ? "<section id=\"chapter-" + n + "\" class=\"level1\">\n<h1>" + chapter + "</h1>\n" + body +
                               "</section>\n"
                         : "<h1 id=\"chapter-" + n + "\">" + chapter + "</h1>\n" + body;
        entries.push_back({"EPUB/" + file,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
                           "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                           "<head><title>" + chapter + "</title></head>\n<body epub:type=\"bodymatter\">\n" + body +
                               "</body></html>\n",
                           true});
        navPoints += "<navPoint id=\"c" + n + "\"><navLabel><text>" + chapter + "</text></navLabel><content src=\"" +
                     file + "#chapter-" + n + "\"/>" + points + "</navPoint>";
        std::string label = ids == HeadingIds::kOnSectionNavWithSpans
                                ? "<span>\n  " + chapter + "\n</span>"
                                : "<a href=\"" + file + "#chapter-" + n + "\">" + chapter + "</a>";
        navList += "<li>" + label + "\n<ol>\n" + items + "</ol></li>\n";
    }
    std::string toc = navOnly ? "" : " toc=\"ncx\"";
    if (navOnly)
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
    else
        manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    entries.push_back({"EPUB/content.opf",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                       "version=\"3.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:title>Subsections &amp; Headings</dc:title><dc:identifier id=\"id\">s</dc:identifier>"
                       "</metadata><manifest>" + manifest + "</manifest><spine" + toc + ">" + spine +
                           "</spine></package>\n",
                       true});
    if (navOnly)
        entries.push_back({"EPUB/nav.xhtml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>\n"
                           "<nav epub:type=\"landmarks\"><ol><li><a href=\"text/ch002.xhtml\">Not the contents</a></li>"
                           "</ol></nav>\n<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1>\n<ol>\n" + navList +
                               "</ol></nav></body></html>\n",
                           true});
    else
        entries.push_back({"EPUB/toc.ncx",
                           "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                           "version=\"2005-1\"><head/><docTitle><text>S</text></docTitle><navMap>" + navPoints +
                               "</navMap></ncx>\n"});
    return zipOf(entries);
}

TEST_F(OtherDocumentTest, EveryContentsEntryLandsOnThePageWhereItsHeadingIs) {
    struct Case {
        const char* name;
        HeadingIds ids;
    } cases[] = {
        {"ids on nested sections", HeadingIds::kOnSection},
        {"ids on the headings", HeadingIds::kOnHeading},
        {"ids on anchors in the headings", HeadingIds::kOnAnchor},
        {"only a navigation document", HeadingIds::kOnSectionNavOnly},
        {"a navigation document with headings as spans", HeadingIds::kOnSectionNavWithSpans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open("subsections.epub", bookWithSubsections(c.ids)));
        std::string title;
        view->getTitle(title);
        EXPECT_EQ(title, "Subsections & Headings");
        std::vector<PGDocument::ContentsEntry> entries;
        view->getContents(entries);
        ASSERT_EQ(entries.size(), 8u);
        int previous = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const PGDocument::ContentsEntry& entry = entries[i];
            bool chapter = i % 4 == 0;
            EXPECT_EQ(entry.depth, chapter ? 0 : 1) << entry.title;
            EXPECT_EQ(entry.title, chapter ? "Chapter " + std::to_string(i / 4 + 1)
                                           : "Section " + std::to_string(i / 4 + 1) + "." + std::to_string(i % 4));
            // A chapter's first section shares its page; each later one starts further on.
            if (i % 4 == 1)
                EXPECT_EQ(entry.page, previous) << entry.title;
            else
                EXPECT_GT(entry.page, previous) << entry.title;
            previous = entry.page;
            view->goToContentsEntry(int(i));
            view->updateContent();
            EXPECT_EQ(view->getCurrentPage(), entry.page);
            EXPECT_NE(PGPDFProbe::pageText(view).find(entry.title), std::string::npos)
                << entry.title << " is not on page " << entry.page << ":\n" << PGPDFProbe::pageText(view);
        }
        EXPECT_EQ(PGPDFProbe::mend(view).contentsFromNav, c.ids == HeadingIds::kOnSectionNavOnly ||
                                                              c.ids == HeadingIds::kOnSectionNavWithSpans);
        view->release();
        view = nullptr;
    }
}

TEST_F(OtherDocumentTest, ContentsTitlesShowTypographicMarksAsTheirNearestASCII) {
    struct Case {
        const char* title;  // UTF-8
        const char* shown;  // in the UI font's Latin-1
    } cases[] = {
        {"Don\u2019t \u2018panic\u2019", "Don't 'panic'"},
        {"\u201cQuoted\u201d and \u201elow\u201c", "\"Quoted\" and \"low\""},
        {"One \u2014 two \u2013 three \u2212 four", "One - two - three - four"},
        {"Wait\u2026", "Wait..."},
        {"\u2022 Item\u2009one", "\xb7 Item one"},
        {"\ufb01ne \ufb02ow", "fine flow"},
        {"Caf\u00e9 \u00bbna\u00efve\u00ab", "Caf\xe9 \xbbna\xefve\xab"},
        {"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", "??????"},
    };
    std::vector<EpubChapter> chapters;
    for (const Case& c : cases) chapters.push_back({c.title, "<p>text</p>"});
    ASSERT_TRUE(open("titles.epub", epubOf(chapters)));
    std::vector<PGDocument::ContentsEntry> entries;
    view->getContents(entries);
    ASSERT_EQ(entries.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].title, cases[i].shown) << cases[i].title;
}

TEST_F(OtherDocumentTest, ComicPagesAndPicturesOpenAsTallAsTheScreen) {
    ASSERT_TRUE(open("comic.cbz", cbzOf(3, {0xff0000, 0x00ff00, 0x0000ff}, 600, 900)));
    std::string type;
    view->getType(type);
    EXPECT_EQ(type, "CBZ");
    EXPECT_EQ(view->getTotalPages(), 3);
    EXPECT_TRUE(view->hasZoomToFit());
    EXPECT_NEAR(PGPDFProbe::zoom(view), 272.0f / 675.0f, 0.001f);  // 900 pixels at 96 dpi are 675 points
    // The page's black top band at the top of the screen, red below it (0xBBGGRR).
    EXPECT_EQ(pixel(240, 5) & 0xff, 0u);
    EXPECT_GT(pixel(240, 200) & 0xff, 0xf0u);
    view->setCurrentPage(2);
    view->updateContent();
    EXPECT_GT((pixel(240, 200) >> 8) & 0xff, 0xf0u);
    snapshot("cbz-page2");
    view->release();
    view = nullptr;

    for (const std::string& picture : {pngPicture(300, 400, 0x0000ff), jpegPicture(300, 400, 0x0000ff)}) {
        ASSERT_TRUE(open("picture.txt", picture));
        EXPECT_EQ(view->getTotalPages(), 1);
        EXPECT_EQ(inkedRows(), 272);
        view->release();
        view = nullptr;
    }
}

// Where the view is in a comic book: the page and the top left of the screen on it.
struct ComicPlace {
    int page, x, y;
    bool operator==(const ComicPlace& o) const { return page == o.page && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const ComicPlace& p) {
    return out << "page " << p.page << " at " << p.x << "," << p.y;
}

TEST_F(OtherDocumentTest, AComicIsReadScreenByScreenWithScreenDownAloneEitherWay) {
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        PGUser::options.comicsRightToLeft = rightToLeft;
        ASSERT_TRUE(open("comic.cbz", cbzOf(3, {0xff0000, 0x00ff00, 0x0000ff}, 600, 900)));
        auto place = [&] { return ComicPlace{view->getCurrentPage(), PGPDFProbe::panX(view), PGPDFProbe::panY(view)}; };
        // Zoomed in until a page is more than two screens wide.
        for (int i = 0; i < 30 && PGPDFProbe::screenWidth(view) < 1000; ++i) {
            view->setZoomLevel(view->getCurrentZoomLevel() + 1);
            view->updateContent();
        }
        float width = PGPDFProbe::screenWidth(view), height = PGPDFProbe::screenHeight(view);
        ASSERT_GE(width, 1000);
        ASSERT_LE(width, 1440);
        // A page turned to opens at its first screen: the top, at the right edge reading right
        // to left.
        view->setCurrentPage(2);
        view->updateContent();
        const int lastX = int(width + 0.5f) - 480 - 1, lastY = int(height + 0.5f) - 272 - 1;
        const int firstX = rightToLeft ? PGPDFProbe::panX(view) : 0;
        EXPECT_NEAR(firstX, rightToLeft ? lastX : 0, 1);
        EXPECT_EQ(place(), (ComicPlace{2, firstX, 0}));

        std::vector<ComicPlace> forward = {place()};
        for (int i = 0; i < 100 && view->getCurrentPage() == 2; ++i) {
            EXPECT_EQ(view->screenDown(), PG_CMD_REDRAW);
            view->updateContent();
            forward.push_back(place());
        }
        ASSERT_EQ(forward.back(), (ComicPlace{3, firstX, 0})) << "on to the next page's first screen";
        // Down each column from head to foot, then to the next column's head in reading order,
        // three columns as the page is three screens wide, no strip of it left out.
        std::vector<int> columns = {forward[0].x};
        for (size_t i = 1; i + 1 < forward.size(); ++i) {
            const ComicPlace &was = forward[i - 1], &is = forward[i];
            if (is.x == was.x) {
                EXPECT_GT(is.y, was.y) << is;
                EXPECT_LE(is.y - was.y, 272) << is;
                continue;
            }
            EXPECT_NEAR(was.y, lastY, 1) << was << ": a column is left at its foot";
            EXPECT_EQ(is.y, 0) << is;
            EXPECT_EQ(is.x > was.x, !rightToLeft) << is;
            EXPECT_LE(std::abs(is.x - was.x), 480) << is;
            columns.push_back(is.x);
        }
        EXPECT_NEAR(forward[forward.size() - 2].y, lastY, 1);
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_NEAR(columns[0], rightToLeft ? lastX : 0, 1);
        EXPECT_NEAR(columns[1], lastX / 2, 1);
        EXPECT_NEAR(columns[2], rightToLeft ? 0 : lastX, 1);

        // Screen up goes the same way back: the last column's foot first, each column to its head.
        std::vector<ComicPlace> back = {place()};
        for (int i = 0; i < 100 && !(back.back() == forward[0]); ++i) {
            EXPECT_EQ(view->screenUp(), PG_CMD_REDRAW) << back.back();
            view->updateContent();
            back.push_back(place());
        }
        ASSERT_EQ(back.back(), forward[0]);
        EXPECT_EQ(back[1], (ComicPlace{2, columns[2], forward[forward.size() - 2].y})) << "back onto the page's last screen";
        std::vector<int> backColumns = {back[1].x};
        for (size_t i = 2; i < back.size(); ++i) {
            if (back[i].x == back[i - 1].x) continue;
            EXPECT_EQ(back[i - 1].y, 0) << back[i - 1];
            EXPECT_EQ(back[i].y, back[1].y) << back[i];
            backColumns.push_back(back[i].x);
        }
        std::reverse(backColumns.begin(), backColumns.end());
        EXPECT_EQ(backColumns, columns);
        view->setCurrentPage(1);
        view->updateContent();
        EXPECT_EQ(place(), (ComicPlace{1, firstX, 0}));
        EXPECT_EQ(view->screenUp(), PG_CMD_NONE) << "nothing before the first screen";
        view->release();
        view = nullptr;
    }
    PGUser::options.comicsRightToLeft = false;
}

TEST_F(OtherDocumentTest, ASpreadFittedToTheWidthIsReadAsItsTwoHalvesOneAfterTheOther) {
    const unsigned kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;
    std::vector<unsigned char> spread = twoHalves(1200, 900, kGreen, kBlue);
    std::string comic = zipOf({{"page001.png", pngPicture(600, 900, kRed)},
                               {"page002.png", pngOfRgb(1200, 900, spread)},
                               {"page003.png", pngPicture(600, 900, kRed)}});
    // The colour at (x, 200) of the screen, as 0xRRGGBB.
    auto colour = [&](int x) {
        unsigned bgr = pixel(x, 200);
        return (bgr & 0xff) << 16 | (bgr & 0xff00) | bgr >> 16;
    };
    auto near = [](unsigned a, unsigned b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 0x20) return false;
        return true;
    };
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        PGUser::options.comicsRightToLeft = rightToLeft;
        ASSERT_TRUE(open("spread.cbz", comic));
        view->setZoomToFitWidth();
        view->updateContent();
        float pageZoom = PGPDFProbe::zoom(view);
        EXPECT_NEAR(PGPDFProbe::screenWidth(view), 480, 1);
        for (int i = 0; i < 100 && view->getCurrentPage() == 1; ++i) {
            view->screenDown();
            view->updateContent();
        }
        ASSERT_EQ(view->getCurrentPage(), 2);
        EXPECT_NEAR(PGPDFProbe::zoom(view) / pageZoom, 1.0f, 0.01f) << "each half at a single page's scale";
        EXPECT_NEAR(PGPDFProbe::screenWidth(view), 962, 1);
        // Every screen of the first half shows it alone, then every screen of the second.
        unsigned first = rightToLeft ? kBlue : kGreen, second = rightToLeft ? kGreen : kBlue;
        std::vector<unsigned> halves;
        for (int i = 0; i < 100 && view->getCurrentPage() == 2; ++i) {
            if (PGPDFProbe::panY(view) + 200 > 90 * PGPDFProbe::screenHeight(view) / 900 + 5) {
                unsigned shown = colour(1);
                if (halves.empty()) snapshot(rightToLeft ? "cbz-spread-rtl-first" : "cbz-spread-first");
                EXPECT_TRUE(near(colour(0), shown) && near(colour(240), shown) && near(colour(479), shown))
                    << "one half at a time";
                if (halves.empty() || !near(halves.back(), shown)) halves.push_back(shown);
            }
            view->screenDown();
            view->updateContent();
        }
        ASSERT_EQ(halves.size(), 2u);
        EXPECT_TRUE(near(halves[0], first));
        EXPECT_TRUE(near(halves[1], second));
        EXPECT_EQ(view->getCurrentPage(), 3);
        EXPECT_NEAR(PGPDFProbe::screenWidth(view), 480, 1) << "the page after is fitted as a page again";

        // Fitted to the height, the spread shows whole, both halves on the screen at once.
        view->setCurrentPage(2);
        view->updateContent();
        view->setZoomToFitHeight();
        view->updateContent();
        float w = PGPDFProbe::screenWidth(view);
        EXPECT_LT(w, 480);
        EXPECT_TRUE(near(colour(int(240 - w / 4)), kGreen));
        EXPECT_TRUE(near(colour(int(240 + w / 4)), kBlue));
        snapshot("cbz-spread-fit-height");
        // Fitted to the width on the spread itself, it shows the half it is read from.
        view->setZoomToFitWidth();
        view->updateContent();
        EXPECT_TRUE(near(colour(0), first) && near(colour(479), first));
        view->release();
        view = nullptr;
    }
    PGUser::options.comicsRightToLeft = false;
}

TEST_F(OtherDocumentTest, AComicBookInATarArchiveOpensAsAComic) {
    std::vector<ZipEntry> pages;
    const unsigned colours[] = {0xff0000, 0x00ff00, 0x0000ff};
    for (int i = 0; i < 3; ++i) pages.push_back({"page" + std::to_string(i) + ".png", pngPicture(60, 90, colours[i])});
    ASSERT_TRUE(open("comic.cbt", tarOf(pages)));
    std::string type;
    view->getType(type);
    EXPECT_EQ(type, "CBZ");
    EXPECT_EQ(view->getTotalPages(), 3);
    // Red, green, blue as 0xBBGGRR, each page below its black top band.
    for (int p = 1; p <= 3; ++p) {
        view->setCurrentPage(p);
        view->updateContent();
        EXPECT_FALSE(PGPDFProbe::pageError(view));
        unsigned wanted = colours[p - 1];
        EXPECT_EQ(pixel(240, 200), ((wanted & 0xff) << 16) | (wanted & 0xff00) | (wanted >> 16)) << "page " << p;
    }
}

TEST_F(OtherDocumentTest, AnXPSDocumentPagesLikeAPDF) {
    ASSERT_TRUE(open("doc.zip", xpsOf(2)));
    std::string type;
    view->getType(type);
    EXPECT_EQ(type, "XPS");
    EXPECT_EQ(view->getTotalPages(), 2);
    // 400 x 300 units of 1/96 inch are 300 x 225 points, shown at 1.0 in the middle: a page of
    // a paged document opens at the opening zoom, as a PDF's does, not fitted as a picture.
    EXPECT_FLOAT_EQ(PGPDFProbe::zoom(view), 1.0f);
    int left = (480 - 300) / 2, top = (272 - 225) / 2;
    EXPECT_EQ(pixel(left + 10, top + 10), 0xff0000u);
    EXPECT_EQ(pixel(left + 290, top + 215), 0xffffffu);
    EXPECT_EQ(pixel(5, 5), kBackground);
    EXPECT_EQ(view->setCurrentPage(2), 2);
    EXPECT_EQ(view->updateContent(), 2);
    EXPECT_FALSE(PGPDFProbe::pageError(view));
}

TEST_F(OtherDocumentTest, APictureTooLargeForTheEnginesMemoryWholeOpensReduced) {
    // 3,000 x 3,000 pixels would decode to 27 MB, more than the engine may hold: halved each
    // way, it fits.
    ASSERT_TRUE(open("huge.png", pngPicture(3000, 3000, 0x00ff00)));
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    EXPECT_EQ(pixel(240, 200), 0x00ff00u);
    EXPECT_EQ(pixel(20, 20), kBackground);
    EXPECT_LE(alloc_allocs.peakBytes(), kPoolBudget);
    view->release();
    view = nullptr;
    // A picture that declares more than can be decoded shows the band; the next document
    // starts without it.
    ASSERT_TRUE(open("declared.png", pngDeclaring(20000, 20000)));
    unsigned band = pixel(20, 140);
    EXPECT_GT(band & 0xff, 0xc0u) << std::hex << band;
    EXPECT_LT((band >> 16) & 0xff, 0x80u) << std::hex << band;
    view->release();
    view = nullptr;
    ASSERT_TRUE(open("small.png", pngPicture(30, 40, 0x00ff00)));
    EXPECT_EQ(pixel(240, 200), 0x00ff00u);
}

TEST_F(OtherDocumentTest, BrokenArchivesGiveNoViewOrAPageErrorAndFreeEverything) {
    std::string book = twoChapterBook();
    std::string comic = cbzOf(2, {0xff0000}, 60, 90);
    std::string opf = "<package><manifest><item id=";  // cut short
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
    } cases[] = {
        {"archive of text", zipOf({{"readme.txt", "words"}}), "files.zip"},
        {"EPUB without container", zipOf({{"mimetype", "application/epub+zip"}, {"OEBPS/a.xhtml", "<p>x</p>"}}), "a.epub"},
        {"EPUB with a broken package file",
         zipOf({{"mimetype", "application/epub+zip"},
                {"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"c.opf\"/></rootfiles></container>"},
                {"c.opf", opf}}),
         "b.epub"},
        {"EPUB whose chapter is not XHTML",
         zipOf({{"mimetype", "application/epub+zip"},
                {"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"c.opf\"/></rootfiles></container>"},
                {"c.opf",
                 "<package><manifest><item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                 "<spine><itemref idref=\"a\"/></spine></package>"},
                {"a.xhtml", std::string("\x01\x02<<<</html\xff", 12)}}),
         "c.epub"},
        {"truncated EPUB", book.substr(0, book.size() / 3), "t.epub"},
        {"truncated comic", comic.substr(0, comic.size() / 2), "t.cbz"},
        {"truncated XPS", xpsOf(2).substr(0, xpsOf(2).size() / 2), "t.xps"},
        {"XPS whose page is not XML", zipOf({{"FixedDocumentSequence.fdseq", "<FixedDocumentSequence>"},
                                             {"Documents/1/Pages/1.fpage", "\x01<<<\xff"}}),
         "p.xps"},
        {"comic with a corrupt picture", zipOf({{"p1.png", "\x89PNG\r\n\x1a\n garbage"}, {"notes.txt", "x"}}), "c.cbz"},
        {"corrupt picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'), "p.png"},
        // A page that inflates to 2 GiB: its reading stops at the engine's budget.
        {"comic with a ZIP bomb", zipOf({{"p1.png", pngPicture(20, 30, 0xff0000)}, deflatedZeros("p2.png", size_t(2047) << 20)}),
         "bomb.cbz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool gaveUp = false;
        try {
            open(c.name, c.bytes);
        } catch (const std::bad_alloc&) {
            gaveUp = true;
        }
        if (view) {
            // Opened: whatever it shows, it draws and pages without failing.
            alloc_allocs.resetPeak();
            gaveUp = !asTheFrameDoes(view, [this] {
                view->setCurrentPage(2);
                view->updateContent();
                int stride = 0;
                drawnFrame(view, stride);
            });
            EXPECT_LE(alloc_allocs.peakBytes(), kPoolBudget);
            view->release();
            view = nullptr;
        }
        // None runs out of memory: the bomb's entry asks for more than the whole budget at once,
        // which is the page's error.
        EXPECT_FALSE(gaveUp);
        EXPECT_TRUE(alloc_allocs.empty());
    }
}

}  // namespace
