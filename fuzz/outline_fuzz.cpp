// A PDF's outline as the Contents list reads it: open a file, read every entry (caps on depth,
// count and title length hold), go to each of the first entries, release; the engine's pool
// holds nothing afterwards. The seeds are PDFs whose outlines loop, nest deep or point nowhere.
#include <vector>

#include "fuzzviews.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    std::string path = fuzzFile("outline.pdf", data, size);
    PGPDF* view = fuzzOpen([&] { return PGPDF::create(path); });
    if (view) {
        fuzzFrames(view, [&] {
            if (view->hasContents()) {
                std::vector<PGDocument::ContentsEntry> entries;
                view->getContents(entries);
                FUZZ_CHECK(entries.size() <= 4096);
                for (size_t i = 0; i < entries.size(); ++i) {
                    FUZZ_CHECK(entries[i].depth >= 0 && entries[i].depth < 32);
                    FUZZ_CHECK(entries[i].title.size() <= 515);  // 512 bytes and the "..." of a cut
                    FUZZ_CHECK(entries[i].page >= 0 && entries[i].page <= view->getTotalPages());
                    if (i < 8) {
                        view->goToContentsEntry(int(i));
                        view->updateContent();
                    }
                }
            }
        });
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
