// A search through the PDF view, from its first page, as the frame loop drives it (a slice of it
// each frame, nothing drawn), against a bare MuPDF search of the same pages: each page's
// structured text made and searched for the same words, from the first page on, with the
// view's store limit and no other bound on its heap. Two cases on the 1,000-page book made here:
// the time to the first hit ("page 500:" is on page 500 alone) and the whole document ("page
// 1000:" is on the last page alone); and the whole of the 1,008-page manual bench.sh merges
// (PAGREL_BENCH_PDFS' last file; "tolstoy" is on no page). Peak heap from the allocator.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "benchsetup.h"
#include "longbook.h"
#include "pgpdf.h"
#include "pgsearch.h"
#include "pguser.h"
#include "runmeter.h"

namespace {

struct Case {
    std::string name;  // the case's part of the benchmark's name
    std::string path;
    const char* words;
    bool toFirstHit;
};

std::vector<Case> cases() {
    std::vector<Case> all = {{"1000-pages/first", longBookPath(), "page 500:", true},
                             {"1000-pages/whole", longBookPath(), "page 1000:", false}};
    if (const char* list = getenv("PAGREL_BENCH_PDFS")) {
        std::string paths = list;
        size_t last = paths.rfind(':');
        std::string path = last == std::string::npos ? paths : paths.substr(last + 1);
        if (!path.empty()) all.push_back({"libtasn1-x28/whole", path, "tolstoy", false});
    }
    return all;
}

void bareSearch(benchmark::State& state, const Case& c) {
    RunMeter meter;
    fz_context* ctx = fz_new_context(nullptr, nullptr, PGPDF::kStoreLimit);
    fz_register_document_handlers(ctx);
    fz_document* doc = fz_open_document(ctx, c.path.c_str());
    const int pages = fz_count_pages(ctx, doc);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (int p = 0; p < pages; ++p) {
            fz_stext_page* text = fz_new_stext_page_from_page_number(ctx, doc, p, nullptr);
            fz_quad quads[16];
            int hits = fz_search_stext_page(ctx, text, c.words, nullptr, quads, 16);
            fz_drop_stext_page(ctx, text);
            found += hits;
            if (hits && c.toFirstHit) break;
        }
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    state.counters["hits"] = found;
    meter.report(state);
}

void viewSearch(benchmark::State& state, const Case& c) {
    PGUser::setDefaultOptions();
    // No last view written while the frames go by.
    PGUser::options.bAutoSave = false;
    RunMeter meter;
    PGPDF* view = PGPDF::create(const_cast<std::string&>(c.path));
    if (!view) {
        state.SkipWithError("the view cannot open the file");
        return;
    }
    view->updateContent();
    size_t found = 0;
    long frames = 0;
    for (auto _ : state) {
        view->find(c.words);
        const PGSearch* s = view->currentSearch();
        while (s && s->searching() && !(c.toFirstHit && s->count() > 0)) {
            view->update(0);
            ++frames;
        }
        found = s ? s->count() : 0;
        state.PauseTiming();
        // Back to the first page, for the next run to start where this one did.
        view->setCurrentPage(1);
        view->updateContent();
        state.ResumeTiming();
    }
    view->release();
    state.counters["hits"] = double(found);
    state.counters["frames"] = double(frames) / double(state.iterations() ? state.iterations() : 1);
    meter.report(state);
}

void registerAll() {
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(("search/view/" + c.name).c_str(), [c](benchmark::State& s) { viewSearch(s, c); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("search/bare/" + c.name).c_str(), [c](benchmark::State& s) { bareSearch(s, c); })
            ->Unit(benchmark::kMillisecond);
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
