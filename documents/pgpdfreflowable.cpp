// The PDF view on a document MuPDF lays out to the screen (an EPUB): text size steps in place of
// zoom levels, a new layout after a size change or a quarter turn that keeps the text at the top,
// and view data that finds its page again by chapter place in whatever layout it comes back to.
#include <pspdebug.h>

#include "pdfengine.h"
#include "pdfoutline.h"
#include "pdfpageimage.h"
#include "pgcommands.h"
#include "pgpdf.h"

namespace {

float clampEm(float em) {
    return em < PDFEngine::kMinEm ? PDFEngine::kMinEm : em > PDFEngine::kMaxEm ? PDFEngine::kMaxEm : em;
}

// The sizes a step goes through: a pixel at a time up to 20, then a tenth or so. A step goes to
// the next size of the table either way, so one step up and one down come back to the size they
// left from (any size the menu sets is in the table).
const int kTextSizes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 32, 36, 40};

}  // namespace

float largerTextSize(float em) {
    for (int size : kTextSizes)
        if (float(size) > em) return float(size);
    return clampEm(em);
}

float smallerTextSize(float em) {
    float smaller = clampEm(em);
    for (int size : kTextSizes)
        if (float(size) < em) smaller = float(size);
    return smaller;
}

int PGPDF::relayout(float em) {
    PDFMemoryWatch memory(*engine);
    if (!engine->reflowable) return PG_CMD_NONE;
    fz_context* ctx = engine->ctx;
    PDFChapterPlace place = {0, 0};
    fz_var(place);
    fz_try(ctx) {
        place = placeOfPage(*engine, currentPage);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        place = PDFChapterPlace{0, 0};
    }
    image->drop();
    fz_try(ctx) {
        engine->layOut(rotationLevel % 2 == 1, em);
        currentPage = pageOfPlace(*engine, place);
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("errLO: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        if (engine->pages < 1) engine->pages = 1;
    }
    if (currentPage < 1) currentPage = 1;
    if (currentPage > engine->pages) currentPage = engine->pages;
    panX = panY = 0;
    loadPending = true;
    // The page and the count change with the layout: the banner gives the new ones.
    pageTurned = true;
    // The contents' page numbers belong to the old layout.
    outline->forget();
    memory.checkNothingLeftOut();
    return PG_CMD_REDRAW;
}

int PGPDF::stepTextSize(int level) {
    // The text view's three levels: smaller, as it is, larger.
    if (level == 1) return PG_CMD_NONE;
    float em = level < 1 ? smallerTextSize(engine->em) : largerTextSize(engine->em);
    if (em == engine->em) return PG_CMD_NONE;
    return relayout(em);
}

void PGPDF::storeChapterPlace(std::map<std::string, int>& position) {
    PDFMemoryWatch memory;
    PDFChapterPlace place = {0, 0};
    fz_var(place);
    fz_try(engine->ctx) {
        place = placeOfPage(*engine, currentPage);
    }
    fz_catch(engine->ctx) {
        memory.check(engine->ctx);
        place = PDFChapterPlace{0, 0};
    }
    position["chapter"] = place.chapter;
    position["chapterPlace"] = place.within;
    position["textSize"] = int(engine->em);
}

// A reflowable document comes back at the same text: laid out at the stored size and rotation,
// then at the page that now holds the stored place. View data without the place (a page view's
// keys only) keeps today's size and goes to the stored page.
int PGPDF::restoreChapterPlace(std::map<std::string, int>& position) {
    PDFMemoryWatch memory;
    int rotation = position["rotation"];
    rotationLevel = rotation < 0 || rotation > 3 ? 0 : rotation;
    image->rotation = float(90 * rotationLevel);
    float em = position.count("textSize") ? float(position["textSize"]) : engine->em;
    relayout(clampEm(em));
    int page = position["page"];
    if (position.count("chapter") && position.count("chapterPlace")) {
        PDFChapterPlace place = {position["chapter"], position["chapterPlace"]};
        fz_var(page);
        fz_try(engine->ctx) {
            page = pageOfPlace(*engine, place);
        }
        fz_catch(engine->ctx) {
            memory.check(engine->ctx);
            page = 1;
        }
    }
    currentPage = page < 1 ? 1 : page > engine->pages ? engine->pages : page;
    // The page it comes back to is announced, as a PDF's is.
    pageTurned = true;
    return PG_CMD_REDRAW;
}
