// Peak heap and time of opening a 4 MiB text through the plain-text view up to its first page,
// and of open plus one zoom step. The heap is counted by replacing the C allocator (every
// library's blocks, FreeType's and iconv's included); times are medians of interleaved rounds,
// as ratios against a bare read plus iconv of the same file in the same run.
#include <dlfcn.h>
#include <iconv.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fzscreen.h"
#include "pglayer.h"
#include "pgplaintext.h"
#include "pguser.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

size_t inUse = 0, peak = 0;

void* counted(void* p) {
    if (p) {
        inUse += malloc_usable_size(p);
        if (inUse > peak) peak = inUse;
    }
    return p;
}

void uncount(void* p) {
    if (p) inUse -= malloc_usable_size(p);
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return counted(__libc_malloc(n)); }
void* calloc(size_t a, size_t b) { return counted(__libc_calloc(a, b)); }
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
void* realloc(void* p, size_t n) {
    size_t old = p ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, n);
    if (!q && n) return nullptr;
    inUse -= old;
    return counted(q);
}
void* memalign(size_t a, size_t n) { return counted(__libc_memalign(a, n)); }
void* aligned_alloc(size_t a, size_t n) { return counted(__libc_memalign(a, n)); }
int posix_memalign(void** out, size_t a, size_t n) {
    void* p = counted(__libc_memalign(a, n));
    if (!p) return 12;
    *out = p;
    return 0;
}
}

namespace {

const size_t kBytes = 4u << 20;

std::string prose(bool cut) {
    const char* words[] = {"the", "reader", "lays", "out", "paragraphs", "with", "justified", "lines,",
                           "hyphenation", "and", "a", "first", "line", "indent", "of", "sixteen", "pixels."};
    std::string s;
    unsigned k = 1;
    size_t sinceBreak = 0;
    while (s.size() < kBytes) {
        k = k * 1103515245u + 12345u;
        s += words[(k >> 16) % 17];
        sinceBreak += 1;
        if (cut && sinceBreak > 110) {
            s += "\r\n\t";
            sinceBreak = 0;
        } else {
            s += ' ';
        }
    }
    s.resize(kBytes);
    return s;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string folder;

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// The floor of any opening: the file read whole and converted once.
double bareReadAndIconv(const std::string& path) {
    double t = now();
    FILE* f = fopen(path.c_str(), "rb");
    char* data = (char*)__libc_malloc(kBytes + 1);
    size_t n = fread(data, 1, kBytes, f);
    fclose(f);
    unsigned short* out = (unsigned short*)__libc_malloc(2 * n + 2);
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    char* in = data;
    char* o = (char*)out;
    size_t il = n, ol = 2 * n;
    iconv(cd, &in, &il, &o, &ol);
    iconv_close(cd);
    __libc_free(data);
    __libc_free(out);
    return now() - t;
}

struct Opened {
    double open, zoom, restoreZoom;
    size_t peakBytes;
};

Opened openAndZoom(const std::string& path) {
    Opened r;
    std::string p = path;
    size_t base = inUse;
    peak = inUse;
    double t = now();
    PGPlainText* view = PGPlainText::create(p);
    r.open = now() - t;
    r.peakBytes = peak - base;
    t = now();
    view->setZoomLevel(2);
    r.zoom = now() - t;
    // A last view restored in the middle of the text, then a zoom step there.
    std::map<std::string, int> position{{"topLineFirstRun", (int)(kBytes / 2)}, {"rotation", 0}};
    t = now();
    view->setBookmarkPosition(position);
    view->setZoomLevel(0);
    r.restoreZoom = now() - t;
    view->release();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 7;
    int only = argc > 2 ? atoi(argv[2]) : -1;  // one text alone, for a profile
    char tmpl[] = "/tmp/textopen_hand_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    folder = tmpl;
    std::string program = folder + "/EBOOT.PBP";
    char* args[] = {&program[0], nullptr};
    FZScreen::open(1, args);
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGLayer::load();

    struct Text {
        const char* name;
        std::string path;
        std::vector<double> open, openZoom, ratio, restoreZoom;
        size_t peakBytes;
    } texts[] = {{"prose, ordinary paragraphs", writeFile("cut.txt", prose(true)), {}, {}, {}, {}, 0},
                 {"prose, one paragraph", writeFile("one.txt", prose(false)), {}, {}, {}, {}, 0},
                 {"bare line feeds", writeFile("lf.txt", std::string(kBytes, '\n')), {}, {}, {}, {}, 0}};
    std::vector<double> bare;
    for (int r = 0; r < rounds; r++) {
        double b = bareReadAndIconv(texts[0].path);
        bare.push_back(b);
        for (Text& x : texts) {
            if (only >= 0 && &x != &texts[only]) continue;
            Opened o = openAndZoom(x.path);
            x.open.push_back(o.open);
            x.openZoom.push_back(o.open + o.zoom);
            x.ratio.push_back(o.open / b);
            x.restoreZoom.push_back(o.restoreZoom);
            x.peakBytes = std::max(x.peakBytes, o.peakBytes);
        }
    }
    printf("bare read + iconv of 4 MiB: %.1f ms (median of %d)\n", 1000 * median(bare), rounds);
    printf("%-28s %10s %9s %10s %13s %18s\n", "text", "peak MiB", "open ms", "open/bare", "open+zoom ms",
           "mid restore+zoom ms");
    for (Text& x : texts)
        if (!x.open.empty())
            printf("%-28s %10.2f %9.1f %10.2f %13.1f %18.1f\n", x.name, x.peakBytes / 1048576.0,
                   1000 * median(x.open), median(x.ratio), 1000 * median(x.openZoom), 1000 * median(x.restoreZoom));
    if (only < 0)
        printf("open+zoom, one paragraph / ordinary paragraphs: %.2f\n",
               median(texts[1].openZoom) / median(texts[0].openZoom));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
