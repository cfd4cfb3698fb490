// Reflowing a PDF page (its load, text extraction, layout and first drawing) against MuPDF's
// bare structured-text extraction of the same page (its load and extraction), page after page
// over two manuals Debian ships as PDF, a 1,000-page book made here and Debian's Japanese
// reference card (PAGREL_BENCH_JAPANESE names it), whose characters the built-in font lacks
// and reflow draws with the card's own fonts.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "fzscreen.h"
#include "longbook.h"
#include "pgpdf.h"
#include "pguser.h"
#include "tempfolder.h"

namespace {

const char* const kManuals[] = {"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
                                "/usr/share/doc/libtasn1-doc/libtasn1.pdf"};

std::string documentPath(int which) {
    if (which == 3) {
        const char* japanese = getenv("PAGREL_BENCH_JAPANESE");
        return japanese ? japanese : "";
    }
    return which < 2 ? kManuals[which] : longBookPath();
}

void BareExtraction(benchmark::State& state) {
    std::string path = documentPath(int(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("PAGREL_BENCH_JAPANESE is not set");
        return;
    }
    // The store keeps the fonts from page to page, at the view's limit, as the view's does.
    fz_context* ctx = fz_new_context(nullptr, nullptr, PGPDF::kStoreLimit);
    fz_document* doc = &pdf_open_document(ctx, path.c_str())->super;
    int pages = fz_count_pages(ctx, doc);
    int page = 0;
    for (auto _ : state) {
        fz_page* p = fz_load_page(ctx, doc, page);
        fz_stext_page* text = fz_new_stext_page_from_page(ctx, p, nullptr);
        benchmark::DoNotOptimize(text->first_block);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, p);
        page = (page + 1) % pages;
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}
BENCHMARK(BareExtraction)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The second argument 0 leaves the drawing out of the timing: on the desktop half of a frame's
// drawing is the graphics processor's stand-in rasterising the page texture, work the handheld
// does in hardware.
void Reflow(benchmark::State& state) {
    std::string path = documentPath(int(state.range(0)));
    const bool timeDrawing = state.range(1) != 0;
    PGUser::setDefaultOptions();
    PGPDF* view = path.empty() ? nullptr : PGPDF::create(path);
    if (!view) {
        state.SkipWithError("the document did not open");
        return;
    }
    view->setReflow(true);
    int pages = view->getTotalPages();
    int page = 1;
    for (auto _ : state) {
        page = page % pages + 1;
        view->setCurrentPage(page);
        view->updateContent();
        if (!timeDrawing) state.PauseTiming();
        FZScreen::startDirectList();
        view->renderContent();
        FZScreen::endAndDisplayList();
        if (!timeDrawing) state.ResumeTiming();
    }
    // After the timed loop: closing writes the last view, no part of reflowing.
    view->release();
}
BENCHMARK(Reflow)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The view writes its last page into the program's folder, a private one.
    std::string program = privateTempFolder() + "/EBOOT.PBP";
    char* args[] = {&program[0], nullptr};
    FZScreen::open(1, args);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
