// The page view on EPUB books made here (benchmarks/epubbooks.h): a page turn, a change of the
// text size and the opening, each beside a bare MuPDF doing the same work in the same run, with
// the view's store limit (bareStore) and with MuPDF's default one (bareKeep). The bare MuPDF has
// the view's user stylesheet, lays the book out to the screen at the same text size, and draws
// the page as the view does.
//
// Both sides of a case step through the same pages and sizes: kTurns turns from the first page
// on; kSizeChanges changes of the text size, one step larger and one step smaller in turn, from
// the middle of the book, each keeping the place as the view does. Every case reports the peak
// heap over its run and the allocation calls per step.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>

#include <mupdf/fitz.h>

#include "barerender.h"
#include "benchsetup.h"
#include "epubbooks.h"
#include "fzscreen.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "runmeter.h"

namespace {

const int kTurns = 200;
const int kSizeChanges = 6;
const float kOpeningZoom = 1.0f;
// The view's own stylesheet for a screen's pages.
const char kScreenPageCss[] = "@page { margin: 6px 10px !important }";

// The view's text sizes: a step goes to the next size of its table.
float nextEm(float em, bool larger) {
    return larger ? largerTextSize(em) : smallerTextSize(em);
}

float openingEm() {
    return float(PGUser::options.txtSize);
}

// A place that a new layout does not move, as the view keeps it: the chapter, and how far into
// it the page starts, in millionths.
const int kPlaceScale = 1000000;

class BareBook {
public:
    BareBook(const std::string& path, size_t store, float em) {
        ctx = fz_new_context(nullptr, nullptr, store);
        fz_register_document_handlers(ctx);
        fz_set_user_css(ctx, kScreenPageCss);
        doc = fz_open_document(ctx, path.c_str());
        layout(em);
    }
    ~BareBook() {
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }

    void layout(float size) {
        em = size;
        fz_layout_document(ctx, doc, FZScreen::kWidth, FZScreen::kHeight, em);
        pages = fz_count_pages(ctx, doc);
    }

    void show(int index) {
        fz_drop_page(ctx, page);
        page = nullptr;
        current = index;
        page = fz_load_page(ctx, doc, index);
        renderBare(ctx, page, kOpeningZoom, false, 0);
    }

    // Lays the book out at `size` and shows the page that holds the place of the current one.
    void resize(float size) {
        fz_location at = fz_location_from_page_number(ctx, doc, current);
        int chapterPages = fz_count_chapter_pages(ctx, doc, at.chapter);
        long long within = chapterPages > 0 ? (at.page * 1LL * kPlaceScale + chapterPages - 1) / chapterPages : 0;
        fz_drop_page(ctx, page);
        page = nullptr;
        layout(size);
        chapterPages = fz_count_chapter_pages(ctx, doc, at.chapter);
        int index = fz_page_number_from_location(ctx, doc,
                                                 fz_make_location(at.chapter, int(within * chapterPages / kPlaceScale)));
        show(index < 0 ? 0 : index >= pages ? pages - 1 : index);
    }

    fz_context* ctx;
    fz_document* doc;
    fz_page* page = nullptr;
    int pages = 0;
    int current = 0;
    float em = 0;
};

// The view's engine heap, which its store trim weighs against PGPDF::kEngineHeapTarget, at the
// end of the run and its peak over the run, and the book's pages, as the label (every case of a
// run must have the same counters).
void labelEngine(benchmark::State& state, int pages) {
    char label[96];
    snprintf(label, sizeof label, "%d pages; engine heap %.2f MiB at the end and %.2f at most", pages,
             double(alloc_allocs.bytes()) / (1 << 20), double(alloc_allocs.peakBytes()) / (1 << 20));
    state.SetLabel(label);
}

PGPDF* openView(const EpubBook& book) {
    setUpScreenOnce();
    PGUser::setDefaultOptions();
    PGUser::options.pdfFastScroll = false;
    std::string path = book.path;
    return PGPDF::create(path, "epub");
}

void turnView(benchmark::State& state, EpubBook book) {
    RunMeter meter;
    PGPDF* view = openView(book);
    if (!view) {
        state.SkipWithError("the view cannot open the book");
        return;
    }
    int pages = view->getTotalPages();
    alloc_allocs.resetPeak();
    for (auto _ : state) {
        view->setCurrentPage(view->getCurrentPage() % pages + 1);
        view->updateContent();
    }
    meter.report(state);
    labelEngine(state, pages);
    view->release();
}

void turnBare(benchmark::State& state, EpubBook book, size_t store) {
    RunMeter meter;
    PGUser::setDefaultOptions();
    BareBook bare(book.path, store, openingEm());
    bare.show(0);
    for (auto _ : state) bare.show((bare.current + 1) % bare.pages);
    meter.report(state);
}

void resizeView(benchmark::State& state, EpubBook book) {
    RunMeter meter;
    PGPDF* view = openView(book);
    if (!view) {
        state.SkipWithError("the view cannot open the book");
        return;
    }
    view->setCurrentPage(view->getTotalPages() / 2);
    view->updateContent();
    float em = openingEm();
    bool larger = true;
    alloc_allocs.resetPeak();
    for (auto _ : state) {
        view->setZoomLevel(larger ? 2 : 0);
        view->updateContent();
        em = nextEm(em, larger);
        larger = !larger;
    }
    labelEngine(state, view->getTotalPages());
    std::map<std::string, int> place;
    view->getBookmarkPosition(place);
    if (place["textSize"] != int(em)) state.SkipWithError("the view's text size is not the baseline's");
    meter.report(state);
    view->release();
}

void resizeBare(benchmark::State& state, EpubBook book, size_t store) {
    RunMeter meter;
    PGUser::setDefaultOptions();
    BareBook bare(book.path, store, openingEm());
    // The view's pages are counted from 1.
    bare.show(bare.pages / 2 - 1);
    bool larger = true;
    for (auto _ : state) {
        bare.resize(nextEm(bare.em, larger));
        larger = !larger;
    }
    meter.report(state);
}

void openViewFirstPage(benchmark::State& state, EpubBook book) {
    RunMeter meter;
    for (auto _ : state) {
        PGPDF* view = openView(book);
        state.PauseTiming();
        if (!view) {
            state.SkipWithError("the view cannot open the book");
            break;
        }
        // Closing writes the last view into the bookmarks file, which is no part of opening.
        view->release();
        state.ResumeTiming();
    }
    meter.report(state);
}

void openBareFirstPage(benchmark::State& state, EpubBook book, size_t store) {
    RunMeter meter;
    PGUser::setDefaultOptions();
    for (auto _ : state) {
        BareBook* bare = new BareBook(book.path, store, openingEm());
        bare->show(0);
        state.PauseTiming();
        delete bare;
        state.ResumeTiming();
    }
    meter.report(state);
}

void registerAll() {
    for (const EpubBook& book : epubBooks(setUpScreenOnce())) {
        const std::string& b = book.label;
        benchmark::RegisterBenchmark(("epub-turn/view/" + b).c_str(), turnView, book)->Iterations(kTurns);
        benchmark::RegisterBenchmark(("epub-turn/bareStore/" + b).c_str(), turnBare, book, PGPDF::kStoreLimit)
            ->Iterations(kTurns);
        benchmark::RegisterBenchmark(("epub-turn/bareKeep/" + b).c_str(), turnBare, book, size_t(FZ_STORE_DEFAULT))
            ->Iterations(kTurns);
        benchmark::RegisterBenchmark(("epub-size/view/" + b).c_str(), resizeView, book)
            ->Iterations(kSizeChanges)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("epub-size/bareStore/" + b).c_str(), resizeBare, book, PGPDF::kStoreLimit)
            ->Iterations(kSizeChanges)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("epub-size/bareKeep/" + b).c_str(), resizeBare, book, size_t(FZ_STORE_DEFAULT))
            ->Iterations(kSizeChanges)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("epub-open/view/" + b).c_str(), openViewFirstPage, book)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("epub-open/bareStore/" + b).c_str(), openBareFirstPage, book, PGPDF::kStoreLimit)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("epub-open/bareKeep/" + b).c_str(), openBareFirstPage, book, size_t(FZ_STORE_DEFAULT))
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
