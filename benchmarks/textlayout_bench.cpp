// Opening a 4 MiB text with its first page, paging, and a zoom step, each beside a bare
// iconv conversion of the same bytes to UTF-16LE (the floor any opening pays); and the frame of
// a held button, the page moved by a line and drawn, beside a bare clear of the page (the floor
// any frame that draws pays), with its allocations per frame.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fzscreen.h"
#include "runmeter.h"
#include "resources.h"
#include "textlayout.h"

namespace {

const size_t kTextBytes = 4u << 20;

// Hard-wrapped prose of about 70 columns, English and Russian paragraphs in turn, each
// opened by an indented line, as books in plain text usually come.
std::string makeText(bool utf8) {
    const char* english =
        "It was the best of times, it was the worst of times, it was the age of wisdom, it was the "
        "age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the "
        "season of Light, it was the season of Darkness, it was the spring of hope.";
    // Windows-1251 bytes of a Russian sentence.
    const char* russian1251 =
        "\xd1\xfa\xe5\xf8\xfc \xe6\xe5 \xe5\xf9\xb8 \xfd\xf2\xe8\xf5 \xec\xff\xe3\xea\xe8\xf5 "
        "\xf4\xf0\xe0\xed\xf6\xf3\xe7\xf1\xea\xe8\xf5 \xe1\xf3\xeb\xee\xea \xe4\xe0 \xe2\xfb\xef\xe5\xe9 "
        "\xf7\xe0\xfe. \xd8\xe8\xf0\xee\xea\xe0\xff \xfd\xeb\xe5\xea\xf2\xf0\xe8\xf4\xe8\xea\xe0\xf6\xe8\xff "
        "\xfe\xe6\xed\xfb\xf5 \xe3\xf3\xe1\xe5\xf0\xed\xe8\xe9 \xe4\xe0\xf1\xf2 \xec\xee\xf9\xed\xfb\xe9 "
        "\xf2\xee\xeb\xf7\xee\xea \xef\xee\xe4\xfa\xb8\xec\xf3 \xf1\xe5\xeb\xfc\xf1\xea\xee\xe3\xee "
        "\xf5\xee\xe7\xff\xe9\xf1\xf2\xe2\xe0.";
    std::string russian = russian1251;
    if (utf8) {
        iconv_t cd = iconv_open("UTF-8", "CP1251");
        std::string out(russian.size() * 2, '\0');
        char* in = &russian[0];
        char* o = &out[0];
        size_t il = russian.size(), ol = out.size();
        iconv(cd, &in, &il, &o, &ol);
        iconv_close(cd);
        out.resize(out.size() - ol);
        russian = out;
    }
    std::string text;
    for (int k = 0; text.size() < kTextBytes; k++) {
        std::string paragraph;
        for (int i = 0; i < 3; i++) paragraph += std::string(k % 2 ? russian : english) + " ";
        text += "    ";
        size_t column = 4;
        for (size_t i = 0; i < paragraph.size(); i++) {
            if (paragraph[i] == ' ' && column > 66) {
                text += "\r\n";
                column = 0;
                continue;
            }
            text += paragraph[i];
            column++;
        }
        text += "\r\n";
    }
    text.resize(kTextBytes);
    return text;
}

const std::string& textIn(bool utf8) {
    static const std::string cp1251 = makeText(false);
    static const std::string utf = makeText(true);
    return utf8 ? utf : cp1251;
}

const char* encodingOf(bool utf8) { return utf8 ? "UTF-8" : "CP1251"; }

std::string logFolder;

void removeLogFolder() {
    unlink((logFolder + "/log.txt").c_str());
    rmdir(logFolder.c_str());
}

void quietLog() {
    static bool done = false;
    if (done) return;
    done = true;
    char tmpl[] = "/tmp/textlayout_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    logFolder = tmpl;
    FZScreen::setBaseFolder((logFolder + "/bench").c_str());
    atexit(removeLogFolder);
}

LTextLayout* openLayout(bool utf8) {
    const std::string& bytes = textIn(utf8);
    LTextLayout* layout = new LTextLayout(nullptr);
    // Hyphenated as a reader's text is, by Debian's English dictionary (the text opens in English).
    layout->setDictionaryFolder("/usr/share/hyphen");
    layout->setText(const_cast<char*>(bytes.data()), (int)bytes.size(), const_cast<char*>(encodingOf(utf8)));
    layout->setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont, 16, const_cast<char*>("CP1251"));
    layout->border = 8;
    return layout;
}

void BM_IconvBaseline(benchmark::State& state) {
    bool utf8 = state.range(0) != 0;
    const std::string& bytes = textIn(utf8);
    for (auto _ : state) {
        std::vector<unsigned short> out(bytes.size() + 1);
        iconv_t cd = iconv_open("UTF-16LE", encodingOf(utf8));
        char* in = const_cast<char*>(bytes.data());
        char* o = reinterpret_cast<char*>(out.data());
        size_t il = bytes.size(), ol = bytes.size() * 2;
        iconv(cd, &in, &il, &o, &ol);
        iconv_close(cd);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

void BM_OpenWithFirstPage(benchmark::State& state) {
    quietLog();
    bool utf8 = state.range(0) != 0;
    for (auto _ : state) {
        LTextLayout* layout = openLayout(utf8);
        benchmark::DoNotOptimize(layout->pixels[0]);
        delete layout;
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)textIn(utf8).size());
}

void BM_NextPageAndDraw(benchmark::State& state) {
    quietLog();
    LTextLayout* layout = openLayout(state.range(0) != 0);
    for (auto _ : state) {
        int before = layout->position();
        layout->nextPage();
        if (layout->position() == before) layout->setPosition(0);
        layout->draw();
        benchmark::DoNotOptimize(layout->pixels[0]);
    }
    delete layout;
}

void BM_ZoomStep(benchmark::State& state) {
    quietLog();
    LTextLayout* layout = openLayout(state.range(0) != 0);
    for (int i = 0; i < 40; i++) layout->nextPage();
    bool in = true;
    for (auto _ : state) {
        if (in)
            layout->zoomIn();
        else
            layout->zoomOut();
        in = !in;
        benchmark::DoNotOptimize(layout->pixels[0]);
    }
    delete layout;
}

// The page's bytes cleared as a drawing begins: the least a frame that draws the page pays.
void BM_BareClear(benchmark::State& state) {
    quietLog();
    LTextLayout* layout = openLayout(state.range(0) != 0);
    size_t bytes = (size_t)layout->size.width * layout->size.height;
    for (auto _ : state) {
        memset(layout->pixels, 0, bytes);
        benchmark::ClobberMemory();
    }
    delete layout;
}

// A button held on a text: every frame the page moves down by a line and is drawn again,
// back to the start at the end of the text.
void BM_LineDownAndDraw(benchmark::State& state) {
    quietLog();
    LTextLayout* layout = openLayout(state.range(0) != 0);
    for (int i = 0; i < 40; i++) layout->nextPage();
    layout->draw();
    RunMeter meter;
    for (auto _ : state) {
        int before = layout->position();
        layout->nextLine();
        if (layout->position() == before) layout->setPosition(0);
        layout->draw();
        benchmark::DoNotOptimize(layout->pixels[0]);
    }
    meter.report(state);
    delete layout;
}

}  // namespace

// Argument 0: Windows-1251 bytes; 1: UTF-8 bytes.
BENCHMARK(BM_IconvBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPageAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareClear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineDownAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
