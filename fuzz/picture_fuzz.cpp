// Pictures and comic pages as the picture view decodes them: the kind told from the bytes, the
// picture decoded once (PNG and JPEG reduced as they are read, the other kinds by MuPDF), then
// zoomed to the top of the table, panned, turned and drawn; the engine's pool holds nothing
// afterwards. The seeds declare sizes from a few pixels to far past what may be decoded.
#include "fuzzviews.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    FuzzInput in(data, size);
    // The name only breaks ties the bytes leave open.
    static const char* const kNames[] = {"picture.png", "photo.jpg", "comic.cbz", "comic.cbt"};
    const char* name = kNames[in.byte() % 4];
    unsigned moves = in.byte();
    std::string path = fuzzFile(name, in.rest(), in.left());
    PGFormatGuess guess = guessFormat(path);
    if (guess.format != PGFormat::Picture && guess.format != PGFormat::ComicBook) return 0;
    PGPDF* view = PGPDF::create(path, guess.mupdfMagic);
    if (view) {
        fuzzDrawFrame(view);
        for (int i = 0; i < 26 && (moves & 1); ++i) view->setZoomLevel(view->getCurrentZoomLevel() + 1);
        view->updateContent();
        if (moves & 2) view->pan(127, 127);
        if (moves & 4) view->setRotation(1);
        if (moves & 8) view->setZoomToFitWidth();
        view->updateContent();
        fuzzDrawFrame(view);
        view->setCurrentPage(2);
        view->updateContent();
        fuzzDrawFrame(view);
        view->release();
    }
    FUZZ_CHECK(alloc_allocs.empty());
    return 0;
}
