// The text views on the headless screen: a file opened as plain text, as markup or as a Palm
// DOC e-book, drawn, paged, turned and zoomed, with its view data stored and restored; then its
// links on the screen gone through and the last followed.
#include <map>
#include <string>

#include "fuzzviews.h"
#include "pgpalmdoc.h"
#include "pgplaintext.h"
#include "pguser.h"

namespace {

const char* const kCodepages[] = {"UTF-16", "UTF-8", "CP1251", "KOI8-R"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzLoadToolkit();
    FuzzInput in(data, size);
    unsigned kind = in.byte() % 3;
    PGUser::setDefaultOptions();
    PGUser::options.txtTextCodepage = kCodepages[in.byte() % 4];
    PGUser::options.txtSize = 6 + static_cast<int>(in.byte() % 15);
    PGUser::options.linesGap = static_cast<int>(in.byte() % 8);
    std::string ops = in.bytes(in.byte() % 16);
    if (in.left() > 65536) return 0;

    static const char* const kNames[] = {"text.txt", "page.html", "book.pdb"};
    std::string path = fuzzFile(kNames[kind], in.rest(), in.left());
    if (kind == 2 && !PGPalmDoc::isPalmDoc(path)) return 0;
    PGFancyText* view = fuzzOpen([&]() -> PGFancyText* {
        if (kind == 2) return PGPalmDoc::create(path);
        return PGPlainText::create(path);
    });
    if (!view) return 0;
    fuzzFrames(view, [&] {
        // Contents: the headings and chapter titles found, one of them gone to.
        if (view->hasContents()) {
            std::vector<PGDocument::ContentsEntry> entries;
            view->getContents(entries);
            FUZZ_CHECK(!entries.empty());
            view->goToContentsEntry((int)(ops.size() % entries.size()));
        }
        view->updateContent();
        fuzzDrawFrame(view);
        for (unsigned char op : ops) {
            switch (op % 8) {
                case 0: view->screenDown(); break;
                case 1: view->screenUp(); break;
                case 2: view->setRotation(op >> 3); break;
                case 3: view->setZoomLevel(view->getCurrentZoomLevel() + 1); break;
                case 4: view->setZoomLevel(view->getCurrentZoomLevel() - 1); break;
                case 5: view->setCurrentPage(op >> 3); break;
                case 6: view->pan(op & 8 ? 100 : -100, op & 16 ? 100 : -100); break;
                default: {
                    // A stored view restores to the same view.
                    std::map<std::string, int> stored, again;
                    view->getBookmarkPosition(stored);
                    view->setBookmarkPosition(stored);
                    view->updateContent();
                    view->getBookmarkPosition(again);
                    FUZZ_CHECK(stored == again);
                    break;
                }
            }
            view->updateContent();
            // A frame costs far more than the layout (every pixel of the page is turned and tinted
            // in software), so only a few steps show theirs.
            if ((op & 7) == 7) fuzzDrawFrame(view);
            int r = view->getRotation();
            FUZZ_CHECK(r >= 0 && r <= 3);
        }
        fuzzLinks(view);
    });
    view->release();
    return 0;
}
