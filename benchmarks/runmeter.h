// The heap a benchmark's run takes, as its counters: the peak over the run in MiB (every block
// of the process, from the heap meter) and the allocation calls per step.
#ifndef PAGREL_BENCHMARKS_RUNMETER_H
#define PAGREL_BENCHMARKS_RUNMETER_H

#include <benchmark/benchmark.h>

#include "heapmeter.h"

// Made at the start of a run, reported at its end.
struct RunMeter {
    size_t live = heapmeter::liveBytes();
    long calls = heapmeter::allocations();
    RunMeter() { heapmeter::resetPeak(); }
    void report(benchmark::State& state) const {
        state.counters["peak_MiB"] = double(heapmeter::peakBytes() - live) / (1 << 20);
        double steps = state.iterations() ? double(state.iterations()) : 1.0;
        state.counters["allocs"] = double(heapmeter::allocations() - calls) / steps;
    }
};

#endif
