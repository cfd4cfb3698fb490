// The PDF view with a restored last view: page, zoom, pan, rotation, a fitted zoom and fits from the
// input (as a wild bookmark.xml would hold them), then a PDF; the view is drawn, moved, released.
#include <map>
#include <string>

#include "fuzzviews.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    FuzzInput in(data, size);
    unsigned present = in.byte();
    std::map<std::string, int> position;
    static const char* const kKeys[] = {"page", "zoom", "panX", "panY", "rotation"};
    for (int i = 0; i < 5; ++i) {
        int v = in.number();
        if (present & (1u << i)) position[kKeys[i]] = v;
    }
    // Read only when present, so that inputs without it keep their meaning.
    if (present & 0x20) position["fittedZoom"] = in.number();
    if (present & 0x40) position["fit"] = in.number();
    if (present & 0x80) position["fitTextWidth"] = in.number();
    unsigned moves = in.byte();
    std::string path = fuzzFile("doc.pdf", in.rest(), in.left());
    PGPDF* view = fuzzOpen([&] { return PGPDF::create(path); });
    if (view) {
        fuzzFrames(view, [&] {
            view->setBookmarkPosition(position);
            view->updateContent();
            fuzzDrawFrame(view);
            for (int i = 0; i < 4; ++i, moves >>= 2) {
                switch (moves & 3) {
                    case 0: view->screenDown(); break;
                    case 1: view->screenRight(); break;
                    case 2: view->setZoomToFitWidth(); break;
                    default: view->pan(-7000, 9000); break;
                }
                view->updateContent();
                fuzzDrawFrame(view);
            }
            std::map<std::string, int> stored;
            view->getBookmarkPosition(stored);
            int pages = view->getTotalPages();
            FUZZ_CHECK(stored["page"] >= 1 && (pages == 0 || stored["page"] <= pages));
        });
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
