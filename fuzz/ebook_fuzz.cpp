// What MuPDF opens besides PDF: the kind told from the bytes (the first bytes, and a ZIP
// archive's directory), then the page view on it: open, draw the first page, go to the second
// and draw it, release; the engine's pool holds nothing afterwards.
#include "fuzzsupport.h"
#include "fzscreen.h"
#include "pgformat.h"
#include "pglayer.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

namespace {

void drawFrame(PGDocument* view) {
    FZScreen::startDirectList();
    view->renderContent();
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool loaded = false;
    if (!loaded) {
        fuzzBaseFolder();
        PGLayer::load();
        loaded = true;
    }
    FuzzInput in(data, size);
    // The name only breaks ties the bytes leave open.
    static const char* const kNames[] = {"book.epub", "comic.cbz", "page.xps", "picture.png", "file.zip", "plain"};
    const char* name = kNames[in.byte() % 6];
    std::string path = fuzzFile(name, in.rest(), in.left());
    PGFormatGuess guess = guessFormat(path);
    FUZZ_CHECK((guess.format == PGFormat::None) == (guess.mupdfMagic == nullptr));
    if (guess.format == PGFormat::None) return 0;
    PGPDF* view = PGPDF::create(path, guess.mupdfMagic);
    if (view) {
        view->updateContent();
        drawFrame(view);
        int pages = view->getTotalPages();
        FUZZ_CHECK(pages >= 0);
        view->setCurrentPage(2);
        view->updateContent();
        drawFrame(view);
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
