// A soak of the real program: a memory stick with a folder of every kind of document the tests
// make (the ordinary and the hostile), and a long script of random presses over it, run headless.
// Every run goes from the start screen's menu to the file chooser, and the presses begin there.
// They reach every screen, the main menu's Exit too: a run that ends that way is started again on
// the same stick with the presses that are left, as a user would start it again, with the files it
// kept. A run that ends otherwise (a crash, a sanitizer's report, a leak found at exit), or whose
// trace stops moving, is a find: its script and the kept files it started with are saved. The
// heap is read through the script's heap step as every run starts (on the start screen, the same
// place each time) and every few thousand presses.
#ifndef PAGREL_TESTS_E2E_SOAK_H
#define PAGREL_TESTS_E2E_SOAK_H

#include <stdio.h>

#include <string>
#include <vector>

namespace soak {

// Writes the documents into `folder` (the soak gives the stick's root), one subfolder per kind;
// the hostile ones include every input of the fuzz corpora that is a whole document (PDF, Palm
// DOC, e-book, picture) from the source tree at `sourceDir`.
void writeDocuments(const std::string& folder, const std::string& sourceDir);

// One line of the script and the controller samples it takes.
struct Line {
    std::string text;
    int samples;
};

// `presses` random presses drawn from `seed`, the heap step every `heapEvery` presses. With
// `anyButton` false, Start always comes with Circle right after it (the main menu opens on its
// first row, "Open file", and goes on to the chooser) and Cross (the chooser's way back to the
// menu) is left out: once the chooser shows, the main menu's Exit is out of reach and one run of
// the program takes every press.
std::vector<Line> randomPresses(unsigned seed, int presses, int heapEvery, bool anyButton = true);

struct Heap {
    long long presses;  // presses done when it was read
    long long bytes;
};

struct Find {
    std::string what;    // "crash (status N)", "killed by signal N", "hang"
    std::string folder;  // its script and kept files
};

struct Report {
    long long presses = 0;  // presses given to the program
    int runs = 0;           // times the program was started
    std::vector<Heap> heap;
    std::vector<Heap> runStarts;  // the reading as each run starts, on the start screen
    std::vector<Find> finds;
    // The run with the most presses: its first and last heap readings.
    long long longestRunPresses = 0;
    Heap longestRunFirst{0, 0}, longestRunLast{0, 0};
};

struct Settings {
    std::string program;
    std::string work;  // an empty folder for the stick, the runs' files and the finds
    std::string sourceDir;
    unsigned seed = 1;
    int presses = 200000;
    int heapEvery = 2000;
    bool anyButton = true;  // see randomPresses
    std::vector<std::string> environment;  // more "NAME=value" entries for the program
    int stallSeconds = 120;                // a trace that does not grow for this long is a hang
    int maxFinds = 5;
    FILE* log = nullptr;  // a line per run, when set
};

Report run(const Settings& settings);

}  // namespace soak

#endif
