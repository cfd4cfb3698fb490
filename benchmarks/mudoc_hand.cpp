// Peak memory of the page view on large e-books and comic books: the whole process (every block,
// as the allocator sees it) and the engine's pool, while a document is opened and every page is
// shown once. The files are made here: an EPUB of chapters with photographs, and a comic book of
// pictures of noise, which do not compress.
#include <stdio.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "benchsetup.h"
#include "heapmeter.h"
#include "mudocfixtures.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "zipwriter.h"

namespace {

double mib(size_t bytes) {
    return bytes / 1048576.0;
}

struct Result {
    const char* what;
    double fileMiB;
    int pages;
    double openMs;
    double pageMs;
    double peakMiB;
    double enginePeakMiB;
};

Result measure(const char* what, std::string path, size_t fileBytes) {
    Result r = {what, mib(fileBytes), 0, 0, 0, 0, 0};
    size_t before = heapmeter::liveBytes();
    heapmeter::resetPeak();
    alloc_allocs.resetPeak();
    auto t0 = std::chrono::steady_clock::now();
    PGPDF* view = PGPDF::create(path, guessFormat(path).mupdfMagic);
    auto t1 = std::chrono::steady_clock::now();
    if (!view) {
        fprintf(stderr, "%s: cannot open\n", what);
        return r;
    }
    r.pages = view->getTotalPages();
    for (int page = 2; page <= r.pages; ++page) {
        view->setCurrentPage(page);
        view->updateContent();
    }
    auto t2 = std::chrono::steady_clock::now();
    r.enginePeakMiB = mib(alloc_allocs.peakBytes());
    view->release();
    r.openMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.pageMs = r.pages > 1 ? std::chrono::duration<double, std::milli>(t2 - t1).count() / (r.pages - 1) : 0;
    r.peakMiB = mib(heapmeter::peakBytes() - before);
    return r;
}

}  // namespace

int main() {
    const std::string& folder = setUpScreenOnce();

    // About 5 MB: 30 chapters, each with 3 photographs of 320 x 240 pixels.
    std::vector<EpubChapter> chapters;
    std::vector<ZipEntry> photos;
    for (int c = 1; c <= 30; ++c) {
        std::string body;
        for (int p = 0; p < 3; ++p) {
            std::string name = "photo" + std::to_string(c) + "-" + std::to_string(p) + ".jpg";
            photos.push_back({name, noisyJpegPicture(320, 240, unsigned(c * 10 + p))});
            body += numberedParagraphs(c, 8) + "<p><img src=\"" + name + "\" alt=\"\"/></p>\n";
        }
        chapters.push_back({"Chapter " + std::to_string(c), body});
    }
    std::string book = epubOf(chapters, photos);
    std::string bookPath = folder + "/book.epub";
    std::ofstream(bookPath, std::ios::binary) << book;

    // About 100 MB: pages of 1,200 x 1,700 pixels of noise, stored as they are.
    std::vector<ZipEntry> pages;
    size_t comicBytes = 0;
    for (int i = 1; comicBytes < (size_t(100) << 20); ++i) {
        char name[32];
        snprintf(name, sizeof name, "page%04d.png", i);
        pages.push_back({name, noisyPngPicture(1200, 1700, unsigned(i))});
        comicBytes += pages.back().data.size();
    }
    std::string comic = zipOf(pages);
    pages.clear();
    std::string comicPath = folder + "/comic.cbz";
    std::ofstream(comicPath, std::ios::binary) << comic;
    size_t comicSize = comic.size();
    comic.clear();
    comic.shrink_to_fit();

    Result results[] = {
        measure("EPUB with photos", bookPath, book.size()),
        measure("comic book", comicPath, comicSize),
    };
    printf("%-18s %8s %6s %9s %9s %10s %11s\n", "document", "file MiB", "pages", "open ms", "page ms", "peak MiB",
           "engine MiB");
    for (const Result& r : results) {
        printf("%-18s %8.1f %6d %9.1f %9.2f %10.2f %11.2f\n", r.what, r.fileMiB, r.pages, r.openMs, r.pageMs,
               r.peakMiB, r.enginePeakMiB);
    }
    return 0;
}
