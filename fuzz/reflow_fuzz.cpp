// Reflow: a PDF's page text laid out as a text document, entered either from the page view or
// from a restored last view (a wild bookmark.xml's place and rotation), then moved through with
// the keys of the mode (screens, ten screens, pages, text size, rotation) and released. The
// page stays within the document, the view stays in the mode it entered, and the pool is empty
// afterwards.
#include <map>
#include <string>

#include "fuzzviews.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

namespace {

void move(PGPDF* view, unsigned key) {
    switch (key & 7) {
        case 0: view->screenDown(); break;
        case 1: view->screenUp(); break;
        case 2: view->screenRight(); break;
        case 3: view->screenLeft(); break;
        case 4: view->setCurrentPage(view->getCurrentPage() + 1); break;
        case 5: view->setCurrentPage(view->getCurrentPage() - 1); break;
        case 6: view->setZoomLevel((key >> 3) & 1 ? 2 : 0); break;
        default: view->setRotation((key >> 3) & 3); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    FuzzInput in(data, size);
    unsigned restore = in.byte();
    std::map<std::string, int> position;
    position["page"] = in.number();
    position["reflow"] = 1;
    position["reflowPosition"] = in.number();
    position["reflowRotation"] = in.number();
    std::string keys = in.bytes(8);
    std::string path = fuzzFile("doc.pdf", in.rest(), in.left());
    PGPDF* view = fuzzOpen([&] { return PGPDF::create(path); });
    if (view) {
        fuzzFrames(view, [&] {
            if (restore & 1)
                view->setBookmarkPosition(position);
            else if (view->canReflow())
                view->setReflow(true);
            view->updateContent();
            fuzzDrawFrame(view);
            bool reflowing = view->isReflowing();
            for (char key : keys) {
                move(view, static_cast<unsigned char>(key));
                view->updateContent();
                fuzzDrawFrame(view);
            }
            int pages = view->getTotalPages();
            FUZZ_CHECK(view->getCurrentPage() >= 1 && (pages == 0 || view->getCurrentPage() <= pages));
            FUZZ_CHECK(view->isReflowing() == reflowing);
            std::map<std::string, int> stored;
            view->getBookmarkPosition(stored);
            FUZZ_CHECK(stored["reflow"] == (reflowing ? 1 : 0));
        });
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
