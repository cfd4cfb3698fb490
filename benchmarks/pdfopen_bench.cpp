// Opening a 1,000-page PDF with a two-level outline of 1,100 entries: the PDF view's opening
// (document, first page, page image), beside a bare MuPDF open of the same file (document and
// page count, the floor any opening pays), the bare open followed by MuPDF's outline loader
// (what reading the outline at the opening cost), the bare open with its first page drawn, and
// the view's first reading of its contents.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "pdfwriter.h"
#include "pgpdf.h"
#include "pguser.h"

namespace {

const int kPages = 1000;
const int kChapters = 100;

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects: 1 catalogue, 2 page tree, 3 font, 4 outline root, then a page and its content for
// each page, then per chapter its entry followed by its sections' entries.
std::string book() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", ""};
    std::string kids;
    for (int p = 0; p < kPages; ++p) {
        int page = int(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents " + std::to_string(page + 1) + " 0 R >>");
        std::string text = "BT /F1 11 Tf 72 720 Td 13 TL";
        for (int line = 0; line < 45; ++line)
            text += " (Line " + std::to_string(line) + " of page " + std::to_string(p + 1) +
                    ": the quick brown fox jumps over the lazy dog.) '";
        objects.push_back(stream(text + " ET"));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    const int pagesPerChapter = kPages / kChapters;
    const int firstEntry = int(objects.size()) + 1;
    const int entriesPerChapter = 1 + pagesPerChapter;
    auto pageRef = [](int p) { return std::to_string(5 + 2 * p) + " 0 R"; };
    for (int c = 0; c < kChapters; ++c) {
        int self = firstEntry + c * entriesPerChapter;
        std::string next = c + 1 < kChapters ? " /Next " + std::to_string(self + entriesPerChapter) + " 0 R" : "";
        if (c > 0) next += " /Prev " + std::to_string(self - entriesPerChapter) + " 0 R";
        objects.push_back("<< /Title (Chapter " + std::to_string(c + 1) + ") /Parent 4 0 R /Dest [" +
                          pageRef(c * pagesPerChapter) + " /Fit] /First " + std::to_string(self + 1) +
                          " 0 R /Last " + std::to_string(self + pagesPerChapter) + " 0 R" + next + " >>");
        for (int s = 0; s < pagesPerChapter; ++s) {
            std::string sibling = s + 1 < pagesPerChapter ? " /Next " + std::to_string(self + s + 2) + " 0 R" : "";
            if (s > 0) sibling += " /Prev " + std::to_string(self + s) + " 0 R";
            objects.push_back("<< /Title (Section " + std::to_string(s + 1) + ") /Parent " + std::to_string(self) +
                              " 0 R /Dest [" + pageRef(c * pagesPerChapter + s) + " /XYZ 72 700 null]" + sibling +
                              " >>");
        }
    }
    objects[3] = "<< /Type /Outlines /First " + std::to_string(firstEntry) + " 0 R /Last " +
                 std::to_string(firstEntry + (kChapters - 1) * entriesPerChapter) + " 0 R >>";
    return pdfFromObjects(objects, "/Root 1 0 R");
}

const std::string& bookPath() {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/pagrel-bench-XXXXXX.pdf";
        int fd = mkstemps(name, 4);
        if (fd < 0) abort();
        std::string bytes = book();
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
        close(fd);
        path = name;
        atexit([] { unlink(path.c_str()); });
    }
    return path;
}

void BareMuPDFOpen(benchmark::State& state) {
    const std::string& path = bookPath();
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
    const std::string& path = bookPath();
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
    const std::string& path = bookPath();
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
    std::string path = bookPath();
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
    std::string path = bookPath();
    PGUser::setDefaultOptions();
    for (auto _ : state) {
        PGPDF* view = PGPDF::create(path);
        if (!view) {
            state.SkipWithError("the book did not open");
            break;
        }
        std::vector<PGDocument::ContentsEntry> entries;
        view->getContents(entries);
        if (entries.size() != size_t(kChapters * (1 + kPages / kChapters))) state.SkipWithError("entries missing");
        state.PauseTiming();
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(PagrelOpenAndContents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
