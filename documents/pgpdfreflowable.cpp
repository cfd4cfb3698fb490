// The PDF view on a document MuPDF lays out to the screen (an EPUB): text size steps in place of
// zoom levels, a new layout after a size change or a quarter turn that keeps the text at the top,
// and view data that finds its page again by chapter place in whatever layout it comes back to.
#include <pspdebug.h>

#include <new>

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

// The most of a page's first words kept to find the page again by.
const size_t kFirstWordsBytes = 48;

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first three words of a page's text, white space made single spaces, into `out`.
void firstWords(const unsigned char* text, size_t n, char* out) {
    size_t at = 0, written = 0;
    int words = 0;
    while (at < n && isSpace(text[at])) ++at;
    while (at < n && words < 3 && written + 1 < kFirstWordsBytes) {
        if (isSpace(text[at])) {
            while (at < n && isSpace(text[at])) ++at;
            if (++words < 3 && at < n) out[written++] = ' ';
            continue;
        }
        out[written++] = char(text[at++]);
    }
    out[written] = 0;
}

// Whether the text holds the words, any white space in either matching any in the other.
bool holdsWords(const unsigned char* text, size_t n, const char* words) {
    if (!*words) return false;
    for (size_t start = 0; start < n; ++start) {
        size_t at = start;
        const char* w = words;
        while (*w && at < n) {
            if (*w == ' ') {
                if (!isSpace(text[at])) break;
                while (at < n && isSpace(text[at])) ++at;
                ++w;
            } else if (text[at] == static_cast<unsigned char>(*w)) {
                ++at;
                ++w;
            } else {
                break;
            }
        }
        if (!*w) return true;
    }
    return false;
}

// The text of page `page` (from 1), handed to `use`; false when it cannot be had.
template <typename Use>
bool withPageText(PDFEngine& engine, int page, Use use) {
    fz_context* ctx = engine.ctx;
    fz_page* loaded = nullptr;
    fz_buffer* text = nullptr;
    bool had = false;
    fz_var(loaded);
    fz_var(text);
    fz_var(had);
    fz_try(ctx) {
        loaded = fz_load_page(ctx, engine.doc, page - 1);
        text = fz_new_buffer_from_page(ctx, loaded, nullptr);
        unsigned char* bytes = nullptr;
        size_t n = fz_buffer_storage(ctx, text, &bytes);
        use(bytes, n);
        had = true;
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, text);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) {
        had = false;
    }
    return had;
}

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

const char PGPDF::kNoMemoryForTextSize[] = "Error: not enough memory for this text size";

PGPDF::LayoutOutcome PGPDF::layOutHere(bool turned, float em, const PDFChapterPlace& place, intptr_t mark,
                                       int& page) {
    PDFMemoryWatch memory(*engine);
    fz_context* ctx = engine->ctx;
    LayoutOutcome outcome = kLaidOut;
    fz_var(outcome);
    fz_try(ctx) {
        // The bookmark is looked up before the pages are counted: the lookup lays out the chapters
        // up to the place's, and the count finds them done.
        engine->setLayout(turned, em);
        fz_location at = mark ? fz_lookup_bookmark(ctx, engine->doc, fz_bookmark(mark)) : fz_make_location(-1, -1);
        engine->layOut(turned, em);
        page = at.chapter >= 0 && at.page >= 0 ? fz_page_number_from_location(ctx, engine->doc, at) + 1
                                               : pageOfPlace(*engine, place);
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("errLO: %s\n", fz_caught_message(ctx));
        outcome = fz_caught(ctx) == FZ_ERROR_MEMORY || memory.refused() ? kNoMemory : kFailed;
    }
    // A layout MuPDF made with less than it asked for (it caught an out-of-memory of its own) is
    // no layout to keep either.
    if (outcome == kLaidOut) {
        try {
            memory.checkNothingLeftOut();
        } catch (const std::bad_alloc&) {
            outcome = kNoMemory;
        }
    }
    return outcome;
}

PGPDF::LayoutOutcome PGPDF::layOutAfresh(bool turned, float em, const PDFChapterPlace& place, int& page) {
    float zoom = image->zoom;
    delete image;
    image = nullptr;
    outline->forget();
    bool opened = false;
    try {
        opened = engine->reopen(turned, em) == PDFEngine::kOpened;
    } catch (const std::bad_alloc&) {
        // What the engine could open of it goes too.
        engine->close();
    }
    image = new PDFPageImage(*engine);
    image->zoom = zoom;
    image->rotation = float(90 * rotationLevel);
    if (!opened) return kNoMemory;
    PDFMemoryWatch memory;
    LayoutOutcome outcome = kLaidOut;
    fz_var(outcome);
    fz_try(engine->ctx) {
        page = pageOfPlace(*engine, place);
    }
    fz_catch(engine->ctx) {
        outcome = fz_caught(engine->ctx) == FZ_ERROR_MEMORY || memory.refused() ? kNoMemory : kFailed;
    }
    return outcome;
}

int PGPDF::relayout(float em) {
    if (!engine->reflowable || !engine->doc) return PG_CMD_NONE;
    fz_context* ctx = engine->ctx;
    const float lastEm = engine->em;
    const int lastRotation = laidOutRotation;
    // Where the screen's text starts: MuPDF's bookmark of the page's first word, made while the
    // page (and with it its chapter) is loaded, so that the chapter's laid-out text is the one the
    // new layout moves; and the place in the chapter, for a fresh engine where no bookmark holds.
    PDFChapterPlace place = {0, 0};
    fz_bookmark mark = 0;
    fz_var(place);
    fz_var(mark);
    fz_try(ctx) {
        fz_location at = fz_location_from_page_number(ctx, engine->doc, currentPage - 1);
        place = placeOfPage(*engine, currentPage);
        mark = fz_make_bookmark(ctx, engine->doc, at);
    }
    fz_catch(ctx) {
        // Without them the new layout opens at the start of the chapter, or of the book.
        mark = 0;
    }
    // The page's first words, to make sure of the page the bookmark finds: a word on a page's
    // edge may be counted on the page beside it.
    char words[kFirstWordsBytes] = "";
    withPageText(*engine, currentPage, [&words](const unsigned char* text, size_t n) { firstWords(text, n, words); });
    int page = currentPage;
    LayoutOutcome outcome = layOutHere(rotationLevel % 2 == 1, em, place, mark, page);
    image->drop();
    if (outcome == kLaidOut && words[0]) {
        bool held = false;
        auto holds = [&words, &held](const unsigned char* text, size_t n) { held = holdsWords(text, n, words); };
        if (withPageText(*engine, page, holds) && !held) {
            if (page > 1 && withPageText(*engine, page - 1, holds) && held)
                --page;
            else if (page < engine->pages && withPageText(*engine, page + 1, holds) && held)
                ++page;
        }
    }
    if (outcome == kNoMemory) {
        // What MuPDF keeps of the last layout (styles, fonts, the store) may leave too little for
        // the next: a fresh engine gives it all back first.
        outcome = layOutAfresh(rotationLevel % 2 == 1, em, place, page);
        if (outcome != kLaidOut) {
            // Back to the size and turn that worked, with the reason.
            rotationLevel = lastRotation;
            outcome = layOutAfresh(rotationLevel % 2 == 1, lastEm, place, page);
            layoutNotice = kNoMemoryForTextSize;
        }
        // Not even the last layout fits any more: memory is short for the book itself, and the
        // view is given up as the memory rule has it.
        if (outcome == kNoMemory || !engine->doc) throw std::bad_alloc();
    } else if (outcome == kFailed && engine->pages < 1) {
        engine->pages = 1;
    }
    laidOutRotation = rotationLevel;
    image->rotation = float(90 * rotationLevel);
    currentPage = page < 1 ? 1 : page > engine->pages ? engine->pages : page;
    panX = panY = 0;
    loadPending = true;
    // The page and the count change with the layout: the banner gives the new ones.
    pageTurned = true;
    // The contents' page numbers belong to the old layout.
    outline->forget();
    return PG_CMD_REDRAW;
}

int PGPDF::askRelayout(float em) {
    relayoutPending = true;
    pendingEm = em;
    layoutNotice = nullptr;
    showLoading();
    return PG_CMD_REDRAW;
}

bool PGPDF::recoverMemory() {
    if (!engine->reflowable || freshTried || !engine->doc) return false;
    freshTried = true;
    // The same size and turn lay the book out to the same pages: the page stays.
    int page = currentPage, laidOut = 0;
    if (layOutAfresh(rotationLevel % 2 == 1, engine->em, PDFChapterPlace{0, 0}, laidOut) != kLaidOut) return false;
    currentPage = page > engine->pages ? engine->pages : page;
    return true;
}

int PGPDF::stepTextSize(int level) {
    // The text view's three levels: smaller, as it is, larger.
    if (level == 1) return PG_CMD_NONE;
    float from = relayoutPending ? pendingEm : engine->em;
    float em = level < 1 ? smallerTextSize(from) : largerTextSize(from);
    if (em == from) return PG_CMD_NONE;
    return askRelayout(em);
}

void PGPDF::storeChapterPlace(std::map<std::string, int>& position) {
    if (!engine->doc) return;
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
