// The time and heap a text costs from opening to its first page drawn, for Windows-1251 texts
// of 0.25, 1, 4 and 16 MiB (the view reads the first 4 MiB) and a UTF-8 text of 1 MiB, beside a
// bare read of the same bytes and their conversion to UTF-16 with iconv: the floor any opening
// pays in time and memory. Peak heap comes from the allocator, every block of the process
// counted.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "benchsetup.h"
#include "fzscreen.h"
#include "heapmeter.h"
#include "pglayerstack.h"
#include "pgplaintext.h"
#include "pguser.h"

namespace {

const size_t kMiB = 1u << 20;

// A text of `kib` KiB, prose of Latin and Cyrillic paragraphs in turn, hard-wrapped at about
// 70 columns, in Windows-1251 or in UTF-8.
struct Text {
    size_t kib;
    bool utf8;
};

const char* encodingOf(const Text& t) {
    return t.utf8 ? "UTF-8" : "CP1251";
}

std::string toUtf8(std::string cp1251) {
    std::string out(cp1251.size() * 2, '\0');
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    char* in = &cp1251[0];
    char* o = &out[0];
    size_t inLeft = cp1251.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string textFile(const Text& t) {
    std::string path = setUpScreenOnce() + "/prose-" + std::to_string(t.kib) + "-" + encodingOf(t) + ".txt";
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
        fclose(f);
        return path;
    }
    const std::string english =
        "It was the best of times, it was the worst of times, it was the age of wisdom,\r\n"
        "it was the age of foolishness, it was the epoch of belief, it was the epoch of\r\n"
        "incredulity, it was the season of Light, it was the season of Darkness.\r\n";
    std::string russian =
        "\xd1\xfa\xe5\xf8\xfc \xe6\xe5 \xe5\xf9\xb8 \xfd\xf2\xe8\xf5 \xec\xff\xe3\xea\xe8\xf5 "
        "\xf4\xf0\xe0\xed\xf6\xf3\xe7\xf1\xea\xe8\xf5 \xe1\xf3\xeb\xee\xea \xe4\xe0 \xe2\xfb\xef\xe5\xe9 "
        "\xf7\xe0\xfe.\r\n";
    if (t.utf8) russian = toUtf8(russian);
    std::string text;
    const size_t bytes = t.kib << 10;
    for (int k = 0; text.size() < bytes; k++) text += "    " + (k % 2 ? russian : english);
    text.resize(bytes);
    f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    return path;
}

struct Meter {
    size_t live;
    Meter() : live(heapmeter::liveBytes()) { heapmeter::resetPeak(); }
    void report(benchmark::State& state) const {
        state.counters["peak_MiB"] = double(heapmeter::peakBytes() - live) / kMiB;
    }
};

void openView(benchmark::State& state, Text t) {
    std::string path = textFile(t);
    PGUser::options.txtTextCodepage = "CP1251";
    Meter meter;
    for (auto _ : state) {
        PGPlainText* view = PGPlainText::create(path);
        if (!view) {
            state.SkipWithError("the text view cannot open the text");
            break;
        }
        PGLayerStack layers;
        layers.push(view);
        FZScreen::startDirectList();
        layers.render();
        FZScreen::endAndDisplayList();
        FZScreen::swapBuffers();
        state.PauseTiming();
        layers.clear();
        state.ResumeTiming();
    }
    meter.report(state);
}

void readAndConvert(benchmark::State& state, Text t) {
    std::string path = textFile(t);
    Meter meter;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot read the text");
            break;
        }
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        fseek(f, 0, SEEK_SET);
        size_t cap = size_t(PGPlainText::kMaxBytes);
        size_t want = size > 0 && size_t(size) < cap ? size_t(size) : cap;
        char* bytes = static_cast<char*>(malloc(want));
        size_t count = fread(bytes, 1, want, f);
        fclose(f);
        char* text = static_cast<char*>(malloc(count * 2));
        iconv_t cd = iconv_open("UTF-16LE", encodingOf(t));
        char* in = bytes;
        char* out = text;
        size_t inLeft = count, outLeft = count * 2;
        iconv(cd, &in, &inLeft, &out, &outLeft);
        iconv_close(cd);
        benchmark::DoNotOptimize(text[0]);
        free(bytes);
        free(text);
    }
    meter.report(state);
}

// The preferred codepage stays Windows-1251 for every text: a UTF-8 one is told by the view.
void registerAll() {
    const Text texts[] = {{256, false}, {1024, false}, {4096, false}, {16384, false}, {1024, true}};
    for (const Text& t : texts) {
        std::string tail = (t.kib < 1024 ? "KiB:" + std::to_string(t.kib) : "MiB:" + std::to_string(t.kib >> 10)) +
                           (t.utf8 ? "/utf8" : "");
        benchmark::RegisterBenchmark(("text/view/" + tail).c_str(), openView, t)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("text/bare/" + tail).c_str(), readAndConvert, t)->Unit(benchmark::kMillisecond);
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
