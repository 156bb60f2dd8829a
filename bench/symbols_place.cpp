// Placing symbols: 1,000 instances of a symbol of 50 parts (lines, arcs,
// texts and construction points) through place_symbol, each regenerated
// into its display element, and loading a drawing that holds them. The
// figure per instance should not grow with the count.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "objects/symbols.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview.h"
#include "bench/bench_drawing.h"

namespace {

// Files one symbol of 50 parts in a temporary folder and places it again and again on a grid.
// make_symbol comes first, since place needs the name it returns. One benchmark times the placing
// in a new drawing for each pass; the other saves a drawing of 600 instances and times loading it
// into a second context. The folder holds both the symbol and the saved drawing, and goes when the
// drawing does.
struct Drawing : BenchDrawing {
    std::string folder;

    Drawing() {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quarn_bench_sym_XXXXXX";
        folder = mkdtemp(tmpl);
    }
    ~Drawing() {
        dbUncacheSymbol();
        std::string cmd = "rm -rf " + folder;
        if (std::system(cmd.c_str()) != 0) std::perror("rm");
    }

    // A symbol of 50 parts filed into the folder; its entities are removed.
    std::string make_symbol() {
        std::vector<int16_t> ids;
        TextParameters t{};
        t.height = t.width = 2;
        t.line_spacing = 1.5f;
        for (int i = 0; i < 50; ++i) {
            // The angle runs from 0 to 6.125, just short of a full turn, so the parts fan out
            // between radius 10 and radius 20 without coming round to the first.
            const double a = i * 0.125;
            const Point2 p[2] = {{std::cos(a) * 10, std::sin(a) * 10}, {std::cos(a) * 20, std::sin(a) * 20}};
            int e = 0;
            // 50 parts over four kinds give 13 lines, 13 arcs, 12 texts and 12 points.
            switch (i % 4) {
            case 0: e = new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 0); break;
            case 1: e = new_arc_entity(5, p[0].x, p[0].y, 0, 3, 0, nullptr, -1, -200, 0, 1, -1, 0); break;
            case 2: e = new_text_entity("P-101", p[1].x, p[1].y, 0, &t, nullptr, -1, -200, 0, 1, -1, 0); break;
            default: e = new_point_entity(EntityType::CPOINT, p[1], 0, -1, -200, -1, 0); break;
            }
            ids.push_back(static_cast<int16_t>(e));
        }
        const std::string path = folder + "/fifty.sym";
        const Point2 ref{0, 0};
        dbFileSymbol(&ctx, path.c_str(), ids.data(), static_cast<int>(ids.size()), &ref, 1, dbViewport(&ctx, 0),
                     nullptr, 1, 0);
        for (int16_t e : ids) dbDeleteEntity(&ctx, e);
        // The name goes back without the .sym it was filed under; dbCacheSymbol and place_symbol
        // are given it in this form.
        return folder + "/fifty";
    }

    void place(const std::string& name, int count) {
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1;
        for (int i = 0; i < count; ++i) {
            // Rows of 40, 50 units apart, turned by an eighth of a turn from one to the next:
            // instance 47 stands at (350, 50) with angle 7 * 0.785398.
            const Point2 at{double(i % 40) * 50, double(i / 40) * 50};
            p.angle = (i % 8) * 0.785398;
            place_symbol(PLACE_INSTANCE, &at, 0, 1, nullptr, &p, name.c_str(), nullptr, nullptr, 0, 0, nullptr, 0, 0, 0,
                         1, 0);
        }
    }
};

void BM_PlaceSymbols(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Drawing d;
        const std::string name = d.make_symbol();
        // Cached while the clock is stopped, so this call is not counted as placing.
        dbCacheSymbol(name.c_str());
        state.ResumeTiming();
        d.place(name, count);
        benchmark::DoNotOptimize(dbLastEntity());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlaceSymbols)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_LoadPlacedSymbols(benchmark::State& state) {
    Drawing d;
    const std::string name = d.make_symbol();
    d.place(name, 600);
    const std::string path = d.folder + "/placed.vzd";
    dbSavePart(&d.ctx, path.c_str(), nullptr);
    DrawingContext other{};
    for (auto _ : state) {
        dbLoadPart(&other, path.c_str(), nullptr, nullptr);
        benchmark::DoNotOptimize(dbLastEntity());
    }
    dbReleaseDatabase(&other);
    // Points the global back at the drawing that is still alive, before d is destroyed; other has
    // just been released.
    drawing_context = &d.ctx;
}
BENCHMARK(BM_LoadPlacedSymbols)->Unit(benchmark::kMillisecond);

}  // namespace
