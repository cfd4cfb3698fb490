// The store trim between an e-book's pages when the book itself keeps the engine above the mark
// a whole trim aims at: its fonts stay, so dropping the rendered glyphs at every turn would only
// have them rendered again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "pdffixtures.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

const int kChapters = 8;
// Faces beside the chapters' own, read with the stylesheet all the same.
const int kSpareFaces = 3;

std::string dejaVuSans() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A chapter a screen long in a font of its own, with a picture of its own: the same DejaVu file
// under nine names, which MuPDF reads as nine fonts and keeps while the book is open (6.8 MB of
// font files); the pictures go into the store, 470 KiB each once decoded.
std::string nineFontBook() {
    std::string font = dejaVuSans();
    std::string css;
    std::vector<ZipEntry> files;
    std::vector<EpubChapter> chapters;
    for (int c = 1; c <= kChapters + kSpareFaces; ++c) {
        std::string family = "Face" + std::to_string(c);
        css += "@font-face { font-family: " + family + "; src: url(fonts/face" + std::to_string(c) + ".ttf); }\n" +
               ".c" + std::to_string(c) + " { font-family: " + family + "; font-size: 14px; }\n";
        files.push_back({"fonts/face" + std::to_string(c) + ".ttf", font, true});
        if (c > kChapters) continue;
        std::string picture = "pictures/p" + std::to_string(c) + ".png";
        files.push_back({picture, noisyPngPicture(460, 240, unsigned(c))});
        chapters.push_back({"Chapter " + std::to_string(c),
                            "<p class=\"c" + std::to_string(c) + "\">The quick brown fox jumps over the lazy dog; "
                            "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS, 0123456789.</p>"
                            "<p><img src=\"" + picture + "\" alt=\"\" /></p>"});
    }
    files.push_back({"book.css", css, true});
    return epubOf(chapters, files, "<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\" />");
}

// The bytes of rendered glyphs MuPDF keeps, as its statistics give them.
size_t glyphCacheBytes(fz_context* ctx) {
    fz_buffer* text = fz_new_buffer(ctx, 64);
    fz_output* out = fz_new_output_with_buffer(ctx, text);
    fz_dump_glyph_cache_stats(ctx, out);
    fz_close_output(ctx, out);
    fz_drop_output(ctx, out);
    fz_terminate_buffer(ctx, text);
    size_t bytes = 0;
    sscanf(fz_string_from_buffer(ctx, text), "Glyph Cache Size: %zu", &bytes);
    fz_drop_buffer(ctx, text);
    return bytes;
}

class EpubTrimTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
        PGUser::options.pdfContinuous = false;
    }
    void TearDown() override {
        if (view) view->release();
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    PGPDF* view = nullptr;
};

TEST_F(EpubTrimTest, ABookThatKeepsTheEngineAboveTheMarkKeepsItsRenderedGlyphsFromTurnToTurn) {
    std::string path = writeFixture("ninefonts.epub", nineFontBook());
    view = PGPDF::create(path, "epub");
    ASSERT_TRUE(view);
    // Each chapter's text on a page, its picture on the next.
    const int pages = view->getTotalPages();
    ASSERT_EQ(2 * kChapters, pages);
    fz_context* ctx = PGPDFProbe::context(view);
    // Laying the book out read every chapter, and with them the fonts, which no trim frees: the
    // heap is past the target at every turn.
    const size_t opened = alloc_allocs.bytes();
    ASSERT_GT(opened, PGPDF::kEngineHeapTarget);
    const size_t firstPage = glyphCacheBytes(ctx);
    ASSERT_GT(firstPage, 0u);
    size_t glyphs = firstPage;
    for (int page = 2; page <= pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(2, view->setCurrentPage(page));
        EXPECT_EQ(2, view->updateContent());
        ASSERT_FALSE(PGPDFProbe::pageError(view));
        // Each chapter's glyphs are of a font of its own: they join those of the pages before.
        size_t now = glyphCacheBytes(ctx);
        EXPECT_GE(now, glyphs);
        glyphs = now;
        // The store still gives up the pictures of the pages before: the heap stays within the
        // trim's room for glyphs above what the book keeps.
        EXPECT_LE(alloc_allocs.bytes(), opened + PDFEngine::kTrimSlack);
    }
    EXPECT_GT(glyphs, firstPage * (kChapters - 1));
}

// The glyphs the trim kept from turn to turn are of the old text size once it changes: they go
// before the book is laid out anew, not after.
TEST_F(EpubTrimTest, ATextSizeChangeLetsGoOfTheGlyphsOfTheOldSize) {
    std::string path = writeFixture("ninefonts.epub", nineFontBook());
    view = PGPDF::create(path, "epub");
    ASSERT_TRUE(view);
    fz_context* ctx = PGPDFProbe::context(view);
    for (int page = 2; page <= 8; ++page) {
        view->setCurrentPage(page);
        view->updateContent();
    }
    const size_t kept = glyphCacheBytes(ctx);
    ASSERT_GT(kept, 0u);
    for (int level : {2, 0}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(2, view->setZoomLevel(level));
        view->updateContent();
        ASSERT_FALSE(PGPDFProbe::pageError(view));
        // What is left is the page shown at the new size.
        EXPECT_LT(glyphCacheBytes(ctx), kept / 3);
    }
}

}  // namespace
