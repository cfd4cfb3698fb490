// Opening a 1,000-page PDF with a two-level outline of 1,100 entries: the PDF view's opening
// (document, first page, page image), beside a bare MuPDF open of the same file (document and
// page count, the floor any opening pays), the bare open followed by MuPDF's outline loader
// (what reading the outline at the opening cost), the bare open with its first page drawn, and
// the view's first reading of its contents.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "longbook.h"
#include "pgpdf.h"
#include "pguser.h"

namespace {

void BareMuPDFOpen(benchmark::State& state) {
    const std::string& path = longBookPath();
    for (auto _ : state) {
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        pdf_document* doc = pdf_open_document(ctx, path.c_str());
        benchmark::DoNotOptimize(pdf_count_pages(ctx, doc));
        pdf_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
}
BENCHMARK(BareMuPDFOpen)->Unit(benchmark::kMillisecond);

// The part of the view's opening that is not about the outline: the first page drawn into a
// 480x272 pixmap.
void BareOpenAndFirstPage(benchmark::State& state) {
    const std::string& path = longBookPath();
    for (auto _ : state) {
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        pdf_document* doc = pdf_open_document(ctx, path.c_str());
        benchmark::DoNotOptimize(pdf_count_pages(ctx, doc));
        fz_page* page = fz_load_page(ctx, &doc->super, 0);
        fz_pixmap* pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, 480, 272), nullptr, 1);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
        pdf_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
}
BENCHMARK(BareOpenAndFirstPage)->Unit(benchmark::kMillisecond);

void BareOpenAndOutline(benchmark::State& state) {
    const std::string& path = longBookPath();
    for (auto _ : state) {
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        pdf_document* doc = pdf_open_document(ctx, path.c_str());
        benchmark::DoNotOptimize(pdf_count_pages(ctx, doc));
        fz_outline* outline = pdf_load_outline(ctx, doc);
        benchmark::DoNotOptimize(outline);
        fz_drop_outline(ctx, outline);
        pdf_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
}
BENCHMARK(BareOpenAndOutline)->Unit(benchmark::kMillisecond);

void PagrelOpen(benchmark::State& state) {
    std::string path = longBookPath();
    PGUser::setDefaultOptions();
    for (auto _ : state) {
        PGPDF* view = PGPDF::create(path);
        if (!view) {
            state.SkipWithError("the book did not open");
            break;
        }
        // Closing writes the last view into the bookmarks file, which is no part of opening.
        state.PauseTiming();
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(PagrelOpen)->Unit(benchmark::kMillisecond);

void PagrelOpenAndContents(benchmark::State& state) {
    std::string path = longBookPath();
    PGUser::setDefaultOptions();
    for (auto _ : state) {
        PGPDF* view = PGPDF::create(path);
        if (!view) {
            state.SkipWithError("the book did not open");
            break;
        }
        std::vector<PGDocument::ContentsEntry> entries;
        view->getContents(entries);
        if (entries.size() != size_t(kLongBookChapters * (1 + kLongBookPages / kLongBookChapters))) state.SkipWithError("entries missing");
        state.PauseTiming();
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(PagrelOpenAndContents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
