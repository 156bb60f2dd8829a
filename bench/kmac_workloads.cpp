// The macro workloads of bench/kmac/: each macro runs from its loading to the
// command line that reports its result, which is checked. Each is timed once
// per repetition (--benchmark_repetitions; with several, their minimum is
// reported too); bench/kmac/run.sh runs them in rounds beside Lua and Python.
#include "macro/kmac.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Workload {
    const char* name;
    const char* expected;  // the command line the macro hands out at its end
};

const Workload workloads[] = {
    {"loop", "done 9.99999e+11 -1e+06 \n"},
    {"append", "done 100000 \n"},
    {"format", "done 49999.50 \n"},
    {"calls", "done 4.99995e+09 \n"},
};

void run_workload(benchmark::State& state, const Workload& w) {
    std::string path = std::string(KMAC_WORKLOADS_DIR) + "/" + w.name + ".km";
    char buffer[4096];
    for (auto _ : state) {
        if (kmac::kmac_load_file(path.c_str(), buffer, sizeof buffer) != 0) {
            state.SkipWithError("the macro did not load");
            break;
        }
        const char* line = kmac::kmac_next_command_line();
        std::string got = line ? line : "";
        while (kmac::kmac_next_command_line()) {
        }
        if (got != w.expected) {
            state.SkipWithError(("wrong result: " + got).c_str());
            break;
        }
    }
}

const bool registered = [] {
    for (const Workload& w : workloads) {
        benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& s) { run_workload(s, w); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
