// A macro loop of 1,000,000 iterations of arithmetic and assignment, run
// from loading to the command line that follows the loop.
#include "macro/kmac.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes a small macro to a temporary file, loads it in each pass and times the run up to the line
// after its loop, whose text proves the arithmetic. The counter runs from 0, so x ends at 2 * (0 +
// ... + 999999) = 999,999,000,000, printed as 9.99999e+11.
const char* const loop_macro =
    "x = 0\n"
    "y = 1.5\n"
    "for 1000000, i\n"
    "x = x + i * 2\n"
    "y -= 0.25\n"
    "z[1] = (x + y) / 3\n"
    "end\n"
    "done {x}\n";

void BM_MacroLoopMillion(benchmark::State& state) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_kmac_loop.km";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // first load.
    std::ofstream(path) << loop_macro;
    char buffer[4096];
    for (auto _ : state) {
        if (kmac::kmac_load_file(path.c_str(), buffer, sizeof buffer) != 0) {
            state.SkipWithError("the macro did not load");
            break;
        }
        const char* line = kmac::kmac_next_command_line();
        benchmark::DoNotOptimize(line);
        if (!line || std::string(line) != "done 9.99999e+11 \n") {
            state.SkipWithError("the loop gave a wrong result");
            break;
        }
        // Runs the macro out, so the next pass loads with no lines left over.
        while (kmac::kmac_next_command_line()) {
        }
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * 1000000);
}

}  // namespace

BENCHMARK(BM_MacroLoopMillion)->Unit(benchmark::kMillisecond);
