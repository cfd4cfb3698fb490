// The PDF view's page turn, first page and pan step, each beside a bare MuPDF doing the same
// work in the same run: opening the page and rendering the same box, once emptying its store
// on every page (as the view once did) and once keeping it (MuPDF's own default).
//
// The files come from PAGREL_BENCH_PDFS, paths separated by colons. The view and its baselines
// turn through the same pages: kTurns turns from the first page on, starting again at the first
// after the last (a document of mixed pages would otherwise be timed on different pages on each
// side, as many as each side's own iteration count reaches). The walk cases turn through every
// page once (at most 1,008). Every case reports the peak heap over its run (from the allocator,
// MuPDF's blocks and the view's page image included) and the allocation calls per step.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "barerender.h"
#include "benchsetup.h"
#include "fzscreen.h"
#include "pgpdf.h"
#include "pguser.h"
#include "runmeter.h"

namespace {

const int kScreenHeight = FZScreen::kHeight;
const float kOpeningZoom = 1.0f;
const float kTopZoom = 16.0f, kTopFastZoom = 2.0f;  // the view's highest levels
const int kTopZoomLevel = 24;

const int kTurns = 300;

struct Case {
    std::string path;
    bool topZoom;
    bool fast;
};

float zoomOf(const Case& c) {
    return c.topZoom ? (c.fast ? kTopFastZoom : kTopZoom) : kOpeningZoom;
}

// MuPDF on its own, with the system allocator and the same placement as the view.
class BarePdf {
public:
    BarePdf(const std::string& path, size_t store) {
        ctx = fz_new_context(nullptr, nullptr, store);
        doc = pdf_open_document(ctx, path.c_str());
        pages = pdf_count_pages(ctx, doc);
    }
    ~BarePdf() {
        fz_drop_page(ctx, page);
        pdf_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }

    void load(int index, bool emptyStore) {
        fz_drop_page(ctx, page);
        page = nullptr;
        if (emptyStore) fz_empty_store(ctx);
        page = &pdf_load_page(ctx, doc, index)->super;
    }

    void render(float zoom, bool whole, int panY) { renderBare(ctx, page, zoom, whole, panY); }

    fz_context* ctx;
    pdf_document* doc;
    fz_page* page = nullptr;
    int pages;
};

PGPDF* openView(const Case& c) {
    setUpScreenOnce();
    PGUser::options.pdfFastScroll = c.fast;
    // At 100 %, the zoom the bare side renders at: fitted to its text width, as a new user.xml
    // opens PDFs, each page has a zoom of its own, and its glyphs are rendered anew.
    PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
    std::string path = c.path;
    PGPDF* view = PGPDF::create(path);
    if (!view) return nullptr;
    if (c.topZoom) {
        view->setZoomLevel(kTopZoomLevel);
        view->updateContent();
    }
    return view;
}

void turnView(benchmark::State& state, Case c) {
    RunMeter meter;
    PGPDF* view = openView(c);
    if (!view) {
        state.SkipWithError("the view cannot open the file");
        return;
    }
    int pages = view->getTotalPages();
    for (auto _ : state) {
        view->setCurrentPage(view->getCurrentPage() % pages + 1);
        view->updateContent();
    }
    meter.report(state);
    view->release();
}

void turnBare(benchmark::State& state, Case c, bool emptyStore) {
    RunMeter meter;
    BarePdf pdf(c.path, FZ_STORE_DEFAULT);
    int index = 0;
    pdf.load(index, emptyStore);
    for (auto _ : state) {
        index = (index + 1) % pdf.pages;
        pdf.load(index, emptyStore);
        pdf.render(zoomOf(c), c.fast, 0);
    }
    meter.report(state);
}

// Every page once from the first, for a peak heap that does not depend on how many turns a
// timed run happened to make.
const int kMostWalkedPages = 1008;

void walkView(benchmark::State& state, Case c) {
    RunMeter meter;
    for (auto _ : state) {
        PGPDF* view = openView(c);
        if (!view) {
            state.SkipWithError("the view cannot open the file");
            break;
        }
        int pages = view->getTotalPages() < kMostWalkedPages ? view->getTotalPages() : kMostWalkedPages;
        for (int page = 2; page <= pages; ++page) {
            view->setCurrentPage(page);
            view->updateContent();
        }
        state.PauseTiming();
        view->release();
        state.ResumeTiming();
    }
    meter.report(state);
}

void walkBare(benchmark::State& state, Case c) {
    RunMeter meter;
    for (auto _ : state) {
        BarePdf* pdf = new BarePdf(c.path, FZ_STORE_DEFAULT);
        int pages = pdf->pages < kMostWalkedPages ? pdf->pages : kMostWalkedPages;
        for (int index = 0; index < pages; ++index) {
            pdf->load(index, false);
            pdf->render(zoomOf(c), c.fast, 0);
        }
        state.PauseTiming();
        delete pdf;
        state.ResumeTiming();
    }
    meter.report(state);
}

void openViewFirstPage(benchmark::State& state, Case c) {
    RunMeter meter;
    for (auto _ : state) {
        PGPDF* view = openView(c);
        state.PauseTiming();
        if (!view) {
            state.SkipWithError("the view cannot open the file");
            break;
        }
        view->release();
        state.ResumeTiming();
    }
    meter.report(state);
}

void openBareFirstPage(benchmark::State& state, Case c) {
    RunMeter meter;
    for (auto _ : state) {
        BarePdf* pdf = new BarePdf(c.path, FZ_STORE_DEFAULT);
        pdf->load(0, false);
        pdf->render(zoomOf(c), c.fast, 0);
        // The bare engine is closed off the clock, as the view is.
        state.PauseTiming();
        delete pdf;
        state.ResumeTiming();
    }
    meter.report(state);
}

// Nub steps down the first page and back up again at the opening zoom, in normal mode, where
// every step renders the screen's window again.
void panView(benchmark::State& state, Case c) {
    RunMeter meter;
    PGPDF* view = openView(c);
    if (!view) {
        state.SkipWithError("the view cannot open the file");
        return;
    }
    int direction = 127;
    for (auto _ : state) {
        if (view->pan(0, direction) == 0) {
            direction = -direction;
            view->pan(0, direction);
        }
    }
    meter.report(state);
    view->release();
}

void panBare(benchmark::State& state, Case c) {
    RunMeter meter;
    BarePdf pdf(c.path, FZ_STORE_DEFAULT);
    pdf.load(0, false);
    fz_rect bounds = fz_transform_rect(fz_bound_page(pdf.ctx, pdf.page), fz_scale(kOpeningZoom, kOpeningZoom));
    int room = int(bounds.y1 - bounds.y0) - kScreenHeight;
    int panY = 0, step = 127 >> 2;
    for (auto _ : state) {
        if (panY + step < 0 || panY + step > room) step = -step;
        panY += step;
        pdf.render(kOpeningZoom, false, panY);
    }
    meter.report(state);
}

std::string labelOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void registerAll() {
    const char* list = getenv("PAGREL_BENCH_PDFS");
    if (!list || !*list) return;
    std::string paths = list;
    for (size_t from = 0; from <= paths.size();) {
        size_t to = paths.find(':', from);
        if (to == std::string::npos) to = paths.size();
        std::string path = paths.substr(from, to - from);
        from = to + 1;
        if (path.empty()) continue;
        std::string file = labelOf(path);
        for (bool fast : {false, true}) {
            for (bool top : {false, true}) {
                Case c = {path, top, fast};
                std::string tail = "/" + file + (top ? "/top" : "/open") + (fast ? "/fast" : "/normal");
                benchmark::RegisterBenchmark(("turn/view" + tail).c_str(), turnView, c)->Iterations(kTurns);
                benchmark::RegisterBenchmark(("turn/bareKeep" + tail).c_str(), turnBare, c, false)->Iterations(kTurns);
                benchmark::RegisterBenchmark(("turn/bareEmpty" + tail).c_str(), turnBare, c, true)->Iterations(kTurns);
            }
        }
        for (bool fast : {false, true}) {
            Case c = {path, false, fast};
            std::string tail = "/" + file + (fast ? "/open/fast" : "/open/normal");
            benchmark::RegisterBenchmark(("walk/view" + tail).c_str(), walkView, c)->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("walk/bareKeep" + tail).c_str(), walkBare, c)->Iterations(1)->Unit(benchmark::kMillisecond);
        }
        Case opening = {path, false, false};
        benchmark::RegisterBenchmark(("first/view/" + file).c_str(), openViewFirstPage, opening);
        benchmark::RegisterBenchmark(("first/bare/" + file).c_str(), openBareFirstPage, opening);
        benchmark::RegisterBenchmark(("pan/view/" + file).c_str(), panView, opening);
        benchmark::RegisterBenchmark(("pan/bare/" + file).c_str(), panBare, opening);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setUpScreenOnce();
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
