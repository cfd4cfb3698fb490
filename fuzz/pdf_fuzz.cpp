// The PDF view: open a file, draw its first page, go through its links and follow the last, go
// to the second page and draw it, release; the engine's pool holds nothing afterwards.
#include "fuzzviews.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    std::string path = fuzzFile("doc.pdf", data, size);
    PGPDF* view = fuzzOpen([&] { return PGPDF::create(path); });
    if (view) {
        fuzzFrames(view, [&] {
            view->updateContent();
            fuzzDrawFrame(view);
            int pages = view->getTotalPages();
            FUZZ_CHECK(pages >= 0);
            fuzzLinks(view);
            view->setCurrentPage(2);
            view->updateContent();
            fuzzDrawFrame(view);
            FUZZ_CHECK(view->getCurrentPage() >= 1 && (pages == 0 || view->getCurrentPage() <= pages));
        });
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
