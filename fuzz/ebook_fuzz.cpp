// What MuPDF opens besides PDF: the kind told from the bytes (the first bytes, and a ZIP
// archive's directory), then the page view on it: open, draw the first page, go through its
// links (the notes' text read) and follow the last, go to the second and draw it, read the
// Contents, release; the engine's pool holds nothing afterwards.
#include "fuzzviews.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    FuzzInput in(data, size);
    // The name only breaks ties the bytes leave open.
    static const char* const kNames[] = {"book.epub", "comic.cbz", "page.xps", "picture.png", "file.zip", "plain"};
    const char* name = kNames[in.byte() % 6];
    std::string path = fuzzFile(name, in.rest(), in.left());
    PGFormatGuess guess = guessFormat(path);
    FUZZ_CHECK((guess.format == PGFormat::None) == (guess.mupdfMagic == nullptr));
    if (guess.format == PGFormat::None) return 0;
    PGPDF* view = fuzzOpen([&] { return PGPDF::create(path, guess.mupdfMagic); });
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
            // The Contents, and where each entry leads in this layout.
            std::vector<PGDocument::ContentsEntry> entries;
            view->getContents(entries);
            for (const PGDocument::ContentsEntry& e : entries) FUZZ_CHECK(e.page >= 0 && e.page <= pages);
        });
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
