// Regeneration of a drawing of dimensions: horizontal, vertical, aligned,
// angular, radial and diameter dimensions in turn, each built from its
// records into its display element (lines, arrowheads and text).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "cmdproc/context.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/dimension.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "bench/bench_drawing.h"

namespace {

// Lays out dimensions of six kinds on a grid and times regenerating them all from their records.
// The constructor makes every entity before timing starts; the benchmark then calls dbRegenPart on
// the same unchanged drawing at each iteration. The destructor undoes what the base class set up,
// including the global drawing pointer.
struct Drawing : BenchDrawing {
    explicit Drawing(int count) : BenchDrawing(20000, 20000) {
        const DimensionParameters params = *default_dimension_sizes();
        const TextParameters text = *default_text_font();
        for (int i = 0; i < count; ++i) {
            // A hundred to a row, 150 apart: dimension 205 stands at x 750, y 300.
            const double x = (i % 100) * 150.0, y = (i / 100) * 150.0;
            DimensionStructure s{};
            // Kind 3 is passed over, so i = 3 gives kind 4 and i = 5 gives kind 6.
            s.kind = static_cast<uint8_t>(std::vector<int>{0, 1, 2, 4, 5, 6}[i % 6]);
            s.count = 3;
            s.points[0] = {x, y};
            s.points[1] = {x + 80, y + 60};
            s.points[2] = {x + 20, y + 90};
            if (s.kind == DIM_ANGULAR) {
                // The points make a right angle with its corner at (x, y), and the fourth lies
                // between the two arms.
                s.count = 4;
                s.points[1] = {x + 80, y};
                s.points[2] = {x, y + 80};
                s.points[3] = {x + 40, y + 40};
            } else if (s.kind == DIM_RADIAL || s.kind == DIM_DIAMETER) {
                s.count = 1;
                s.points[0] = {x + 90, y + 50};
                s.points[2] = {x + 50, y + 50};
                // Unlike the other points this pair does not move with x and y.
                s.points[4] = {30, 0};
            }
            new_dimension_entity(&s, &params, nullptr, nullptr, nullptr, 0, 0, 1, &text, nullptr, i % 16, 0, 0, 0);
        }
    }
    ~Drawing() {
        // Cleared first, so the release finds no display in the context; the surface is a base
        // member and so outlives the display freed below.
        ctx.display = nullptr;
        dbReleaseDatabase(&ctx);
        gfxFreeDisplaySystem(display);
        drawing_context = nullptr;
    }
};

void BM_RegenerateDimensions(benchmark::State& state) {
    Drawing drawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int ok = dbRegenPart(&drawing.ctx, nullptr);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("a dimension did not regenerate");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegenerateDimensions)->Arg(500)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

}  // namespace
