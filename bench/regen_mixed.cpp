// Regeneration of a drawing of 30,000 mixed entities: strings, lines,
// polygons with holes, construction points, arcs, ellipses, the three curve
// kinds, cross-hatches and texts, each regenerated into its display element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "bench/bench_drawing.h"

namespace {

// Fills a drawing with a repeating mix of eleven entity kinds on a grid and times dbRegenPart over
// the whole of it. The constructor does the building through the entity constructors, and the
// destructor takes the display and the database apart in a fixed order. The benchmark builds one
// drawing outside its loop, so the passes regenerate the same entities and only that work is
// timed.
struct Drawing : BenchDrawing {
    explicit Drawing(int count) {
        TextParameters t{};
        t.height = 2.5f;
        t.alignment = 9;
        t.flags = 0x40;
        t.line_spacing = 1.5f;
        for (int i = 0; i < count; ++i) {
            // Rows of 200 cells, 40 units apart: entity 205 stands at x = 200, y = 40.
            double x = (i % 200) * 40.0, y = (i / 200) * 40.0;
            Point2 pts[5] = {{x, y}, {x + 10, y + 3}, {x + 20, y - 2}, {x + 30, y + 8}, {x + 35, y}};
            Point2 outer[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
            Point2 hole[4] = {{x + 5, y + 5}, {x + 15, y + 5}, {x + 15, y + 15}, {x + 5, y + 15}};
            // The number beside each four-corner array is 3, one less than its length, as is the 4
            // given with the five points of the string below; the curve calls pass the full 5.
            PointLoop loops[2] = {{outer, 3}, {hole, 3}};
            int layer = i % 16;
            // 11 kinds and 16 layers share no factor, so each kind comes to lie on each layer, and
            // the pairing repeats after 176 entities.
            switch (i % 11) {
            case 0: new_line_entity(pts, 4, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 1: new_line_entity(pts, -1, nullptr, layer, 0, 2, 2, 0, 0); break;
            case 2: new_polygon_entity(loops, 2, nullptr, layer, 0, 0, 0); break;
            case 3: new_point_entity(EntityType::CPOINT, pts[0], 0, layer, 0, 0, 0); break;
            case 4: new_arc_entity(8, x, y, 0, 4, 0, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 5: new_ellipse_entity(10, 4, x, y, 0, 2 * M_PI, 0.4, 0, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 6: new_spline_entity(pts, 5, 0, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 7: new_bezier_entity(pts, 5, 0, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 8: new_bspline_entity(pts, 5, 0, 3, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 9: new_xhatch_entity(loops, 2, 0.785, 1.0, nullptr, layer, 0, 0, 1, 0, 0); break;
            default: new_text_entity("Pump P-101", x, y, 0, &t, nullptr, layer, 0, 0, 1, 0, 0); break;
            }
        }
    }
    ~Drawing() {
        // The context lets go of the display before the database is released, so the release
        // cannot reach it through ctx; the display system is freed after that.
        ctx.display = nullptr;
        dbReleaseDatabase(&ctx);
        gfxFreeDisplaySystem(display);
        drawing_context = nullptr;
    }
};

void BM_RegenerateMixedDrawing(benchmark::State& state) {
    Drawing drawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int ok = dbRegenPart(&drawing.ctx, nullptr);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("an entity did not regenerate");
    }
    // Counts entities, so the rates at 3,000 and 30,000 can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegenerateMixedDrawing)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
