// The cost of one frame in the graphics stand-in, as the frame loop draws it while a button is
// held: the layers render into a display list, the list is run and the buffers are swapped. The
// bare frame (clear and swap, nothing drawn) is the floor in the same run; the PDF view's frame
// is its block copy of the page image.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "benchsetup.h"
#include "fzscreen.h"
#include "pgfilechooser.h"
#include "pglayer.h"
#include "pglayerstack.h"
#include "pglogo.h"
#include "pgmainmenu.h"
#include "pgplaintext.h"
#include "pguser.h"

namespace {

void frame(PGLayerStack& layers) {
    FZScreen::startDirectList();
    layers.render();
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

void runFrames(benchmark::State& state, PGLayerStack& layers) {
    frame(layers);
    for (auto _ : state) frame(layers);
}

void bareFrame(benchmark::State& state) {
    setUpScreenOnce();
    for (auto _ : state) {
        FZScreen::startDirectList();
        FZScreen::clear(0xff000000, 1);
        FZScreen::endAndDisplayList();
        FZScreen::swapBuffers();
    }
}

void menuFrame(benchmark::State& state) {
    setUpScreenOnce();
    PGLayerStack layers;
    layers.push(PGLogo::create());
    layers.push(PGMainMenu::create());
    runFrames(state, layers);
}

// A folder of 30 documents, so that the chooser shows a full list.
std::string documentFolder() {
    std::string folder = setUpScreenOnce() + "/documents";
    static bool made = false;
    if (!made) {
        made = true;
        std::string command = "mkdir -p " + folder;
        if (system(command.c_str()) != 0) return folder;
        for (int i = 0; i < 30; i++) {
            std::string name = folder + "/document number " + std::to_string(i) + ".txt";
            FILE* f = fopen(name.c_str(), "w");
            if (f) fclose(f);
        }
    }
    return folder;
}

void chooserFrame(benchmark::State& state) {
    setUpScreenOnce();
    PGUser::options.lastFolder = documentFolder() + "/";
    std::string title = "Select document to open";
    PGLayerStack layers;
    layers.push(PGLogo::create());
    layers.push(PGFileChooser::create(title, 0));
    runFrames(state, layers);
}

void textViewFrame(benchmark::State& state) {
    std::string path = setUpScreenOnce() + "/prose.txt";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        state.SkipWithError("cannot write the text");
        return;
    }
    for (int i = 0; i < 200; i++)
        fputs("It was the best of times, it was the worst of times, it was the age of wisdom, it was "
              "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity.\n",
              f);
    fclose(f);
    PGPlainText* view = PGPlainText::create(path);
    if (!view) {
        state.SkipWithError("the text view cannot open the text");
        return;
    }
    PGLayerStack layers;
    layers.push(view);
    runFrames(state, layers);
}

}  // namespace

BENCHMARK(bareFrame)->Name("frame/bare")->Unit(benchmark::kMicrosecond);
BENCHMARK(menuFrame)->Name("frame/menu")->Unit(benchmark::kMicrosecond);
BENCHMARK(chooserFrame)->Name("frame/chooser")->Unit(benchmark::kMicrosecond);
BENCHMARK(textViewFrame)->Name("frame/textview")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
