// The soak of scripts/soak.sh: pagrel_soak PROGRAM WORK SEED PRESSES [one-run] [NAME=VALUE...]
// runs the program over the soak's documents in the empty folder WORK, with the environment
// entries given, and prints what it found and the heap's readings; with "one-run", the presses
// keep away from the main menu's Exit (soak.h), so that one run of the program takes them all. Ends with status 1 when it found
// a crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "soak.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s PROGRAM WORK SEED PRESSES [one-run] [NAME=VALUE...]\n", argv[0]);
        return 2;
    }
    soak::Settings s;
    s.program = argv[1];
    s.work = argv[2];
    s.sourceDir = PAGREL_SOURCE_DIR;
    s.seed = static_cast<unsigned>(strtoul(argv[3], nullptr, 10));
    s.presses = atoi(argv[4]);
    int next = 5;
    if (next < argc && std::string(argv[next]) == "one-run") {
        s.anyButton = false;
        ++next;
    }
    for (int i = next; i < argc; ++i) s.environment.push_back(argv[i]);
    s.log = stdout;
    soak::Report r = soak::run(s);

    printf("\n%lld presses in %d runs of the program, seed %u\n", r.presses, r.runs, s.seed);
    if (!r.heap.empty()) {
        auto low = std::min_element(r.heap.begin(), r.heap.end(), [](auto& a, auto& b) { return a.bytes < b.bytes; });
        auto high = std::max_element(r.heap.begin(), r.heap.end(), [](auto& a, auto& b) { return a.bytes < b.bytes; });
        printf("heap in use: %lld bytes at the start, %lld at the end; lowest %lld (after %lld presses), highest %lld "
               "(after %lld presses), over %zu readings\n",
               r.heap.front().bytes, r.heap.back().bytes, low->bytes, low->presses, high->bytes, high->presses,
               r.heap.size());
        printf("longest run: %lld presses, heap %lld bytes at its start, %lld at its end\n", r.longestRunPresses,
               r.longestRunFirst.bytes, r.longestRunLast.bytes);
        auto lowStart = std::min_element(r.runStarts.begin(), r.runStarts.end(), [](auto& a, auto& b) { return a.bytes < b.bytes; });
        auto highStart = std::max_element(r.runStarts.begin(), r.runStarts.end(), [](auto& a, auto& b) { return a.bytes < b.bytes; });
        printf("as each run starts, on the start screen: %lld bytes in the first run, %lld in the last (after %lld "
               "presses); lowest %lld, highest %lld (after %lld presses)\n",
               r.runStarts.front().bytes, r.runStarts.back().bytes, r.runStarts.back().presses, lowStart->bytes,
               highStart->bytes, highStart->presses);
        FILE* f = fopen((s.work + "/heap.txt").c_str(), "w");
        if (f) {
            for (const soak::Heap& h : r.heap) fprintf(f, "%lld %lld\n", h.presses, h.bytes);
            fclose(f);
        }
    }
    for (const soak::Find& f : r.finds) printf("FIND: %s: %s\n", f.what.c_str(), f.folder.c_str());
    if (r.finds.empty()) printf("no crash and no hang\n");
    return r.finds.empty() ? 0 : 1;
}
