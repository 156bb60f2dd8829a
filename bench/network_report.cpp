// Tracing and reporting a process network: a line of components, each a
// symbol with an inlet and an outlet terminal joined by an internal netline,
// the components joined one to the next by netlines. At 5,000 components
// the drawing holds 10,000 netlines and 10,000 terminals. The time per
// netline should not grow with the size of the network.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "network/netmodel.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"

namespace {

struct Flowsheet {
    DrawingContext ctx{};
    int first_netline = 0;

    explicit Flowsheet(int components) {
        dbInitDB(&ctx);
        drawing_context = &ctx;
        dbUndoIgnore(1);
        ViewportData vp{};
        vp.width = 100000;
        vp.height = 1000;
        vp.reserved2 = 1.0;
        dbNewViewport(&ctx, &vp, 1.0, 0);
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1;
        int previous = make_terminal({0, 0}, kTerminalFree, 2, 0, 0, 0);
        for (int i = 0; i < components; ++i) {
            const double x = 40.0 * i;
            const Point2 at{x + 20, 0};
            const int symbol = new_symbol_entity(&at, 0, 1, &p, "valve", 0, 0, 0, 1, 0, 0);
            const int in = make_terminal({x + 10, 0}, kTerminalInlet, 1, 0, 0, 0);
            const int out = make_terminal({x + 30, 0}, kTerminalOutlet, 2, 0, 0, 0);
            const int16_t parts[2] = {static_cast<int16_t>(in), static_cast<int16_t>(out)};
            dbConnect(&ctx, symbol, parts, 2, RecordType::CHILD_LIST, kLinkSymbolParts);
            const Point2 feed[2] = {{x, 0}, {x + 10, 0}}, inside[2] = {{x + 10, 0}, {x + 30, 0}};
            const int n = new_netline(feed, 1, previous, in, nullptr, 0, 0, 0, 1, 0, 0);
            if (!first_netline) first_netline = n;
            const int internal = new_netline(inside, 1, in, out, nullptr, 0, 0, 0, 1, 0, 0);
            dbAddAttr(&ctx, internal, "Internal", 0, nullptr);
            previous = out;
        }
    }
    ~Flowsheet() {
        dbReleaseDatabase(&ctx);
        drawing_context = nullptr;
        dbUndoIgnore(0);
    }
};

void count(benchmark::State& state, int components) {
    state.counters["netlines"] = 2.0 * components;
    state.SetComplexityN(2 * components);
}

// One trace through the whole line of components.
void BM_TraceWholeNetwork(benchmark::State& state) {
    const int components = static_cast<int>(state.range(0));
    Flowsheet sheet(components);
    for (auto _ : state) {
        int netlines = 0;
        NetTrace* t = dbTraceNet(&sheet.ctx, sheet.first_netline, &netlines);
        benchmark::DoNotOptimize(netlines);
        dbFreeTrace(&t);
    }
    count(state, components);
}
BENCHMARK(BM_TraceWholeNetwork)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// The report list of the drawing and its three forms, written to a file.
void BM_DumpAndReport(benchmark::State& state) {
    const int components = static_cast<int>(state.range(0));
    Flowsheet sheet(components);
    FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        int error = 0;
        NetList* list = dbDumpNet(&sheet.ctx, &error);
        dbPrintNet(list, sink, nullptr);
        ftnet(list, sink, nullptr);
        dbExtractNet(list, sink, nullptr, nullptr, "Internal");
        dbFreeNet(&list);
    }
    std::fclose(sink);
    count(state, components);
}
BENCHMARK(BM_DumpAndReport)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
