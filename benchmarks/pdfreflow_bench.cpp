// Reflowing a PDF page (its load, text extraction, layout and first drawing) against MuPDF's
// bare structured-text extraction of the same page (its load and extraction), page after page
// over two manuals Debian ships as PDF and a 1,000-page book made here.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "fzscreen.h"
#include "pdfwriter.h"
#include "pgpdf.h"
#include "pguser.h"

namespace {

const char* const kManuals[] = {"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
                                "/usr/share/doc/libtasn1-doc/libtasn1.pdf"};

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// 1,000 Letter pages of 45 lines of Times each.
const std::string& bookPath() {
    static std::string path;
    if (!path.empty()) return path;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"};
    std::string kids;
    for (int p = 0; p < 1000; ++p) {
        int page = int(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents " + std::to_string(page + 1) + " 0 R >>");
        std::string text = "BT /F1 11 Tf 72 720 Td 13 TL";
        for (int line = 0; line < 45; ++line)
            text += " (Line " + std::to_string(line) + " of page " + std::to_string(p + 1) +
                    ": the quick brown fox jumps over the lazy dog, and on.) '";
        objects.push_back(stream(text + " ET"));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 1000 >>";
    char name[] = "/tmp/pagrel-reflow-XXXXXX.pdf";
    int fd = mkstemps(name, 4);
    if (fd < 0) abort();
    std::string bytes = pdfFromObjects(objects, "/Root 1 0 R");
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
    close(fd);
    path = name;
    atexit([] { unlink(path.c_str()); });
    return path;
}

std::string documentPath(int which) {
    return which < 2 ? kManuals[which] : bookPath();
}

void BareExtraction(benchmark::State& state) {
    std::string path = documentPath(int(state.range(0)));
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
BENCHMARK(BareExtraction)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The second argument 0 leaves the drawing out of the timing: on the desktop half of a frame's
// drawing is the graphics processor's stand-in rasterising the page texture, work the handheld
// does in hardware.
void Reflow(benchmark::State& state) {
    std::string path = documentPath(int(state.range(0)));
    const bool timeDrawing = state.range(1) != 0;
    PGUser::setDefaultOptions();
    PGPDF* view = PGPDF::create(path);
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
BENCHMARK(Reflow)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    static char program[] = "/tmp/pagrel-bench/EBOOT.PBP";
    system("mkdir -p /tmp/pagrel-bench");
    char* args[] = {program, nullptr};
    FZScreen::open(1, args);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
