// The PDF view: open a file, draw its first page, go to the second and draw it, release; the
// engine's pool holds nothing afterwards.
#include "fuzzsupport.h"
#include "fzscreen.h"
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
    std::string path = fuzzFile("doc.pdf", data, size);
    PGPDF* view = PGPDF::create(path);
    if (view) {
        view->updateContent();
        drawFrame(view);
        int pages = view->getTotalPages();
        FUZZ_CHECK(pages >= 0);
        view->setCurrentPage(2);
        view->updateContent();
        drawFrame(view);
        FUZZ_CHECK(view->getCurrentPage() >= 1 && (pages == 0 || view->getCurrentPage() <= pages));
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
