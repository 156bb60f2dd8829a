// DXF exchange: importing a file of n entities (lines, circles, arcs,
// texts and polylines in turn) into a drawing, each regenerated and
// stacked for undo, and exporting that drawing. The figure per entity
// should not grow with the count. The whole-process comparison with an
// independent reader is bench/dxf_whole_process.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_drawing.h"
#include "dxf/dxf.h"
#include "platform/lumdb/lumdb.h"

namespace {

std::string g(int code, const std::string& v) { return std::to_string(code) + "\n" + v + "\n"; }
std::string g(int code, double v) { return g(code, dxf_format_real(v)); }

std::string make_file(int n) {
    std::string s = g(0, "SECTION") + g(2, "ENTITIES");
    for (int i = 0; i < n; ++i) {
        const double x = (i % 200) * 5.0, y = (i / 200) * 4.0;
        switch (i % 5) {
        case 0: s += g(0, "LINE") + g(8, "0") + g(10, x) + g(20, y) + g(11, x + 3) + g(21, y + 2); break;
        case 1: s += g(0, "CIRCLE") + g(8, "0") + g(10, x) + g(20, y) + g(40, 1.5); break;
        case 2: s += g(0, "ARC") + g(8, "0") + g(10, x) + g(20, y) + g(40, 2) + g(50, 15) + g(51, 200); break;
        case 3:
            s += g(0, "TEXT") + g(8, "0") + g(10, x) + g(20, y) + g(40, 1.2) + g(1, "P-" + std::to_string(i));
            break;
        default:
            s += g(0, "POLYLINE") + g(8, "0") + g(66, "1");
            for (int k = 0; k < 4; ++k) s += g(0, "VERTEX") + g(8, "0") + g(10, x + k) + g(20, y + (k % 2));
            s += g(0, "SEQEND");
        }
    }
    return s + g(0, "ENDSEC") + g(0, "EOF");
}

void clear(DrawingContext* d) {
    for (int e = dbLastEntity(); e >= kFirstOrdinaryEntity; --e)
        if (dbEntityType(d, e) >= 0) dbDeleteEntity(d, e);
    dbClearUndo(d);
}

// Imports the text at every iteration, the drawing emptied (untimed) after each.
void import_each_time(benchmark::State& state, BenchDrawing& d, std::string& text) {
    for (auto _ : state) {
        std::FILE* in = fmemopen(text.data(), text.size(), "r");
        const DxfImportResult r = dxf_import(in, 0, Point2{0, 0}, 0);
        std::fclose(in);
        benchmark::DoNotOptimize(r.entities);
        state.PauseTiming();
        clear(&d.ctx);
        state.ResumeTiming();
    }
}

void BM_DxfImport(benchmark::State& state) {
    BenchDrawing d;
    std::string text = make_file(static_cast<int>(state.range(0)));
    import_each_time(state, d, text);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DxfImport)->Arg(2000)->Arg(20000)->Arg(32000)->Unit(benchmark::kMillisecond);

// One block of n lines inserted once: the copies become one group, each
// member listing the others.
void BM_DxfBlockInsert(benchmark::State& state) {
    BenchDrawing d;
    const int n = static_cast<int>(state.range(0));
    std::string text = g(0, "SECTION") + g(2, "BLOCKS") + g(0, "BLOCK") + g(2, "DETAIL") + g(10, 0.0) + g(20, 0.0);
    for (int i = 0; i < n; ++i)
        text += g(0, "LINE") + g(8, "0") + g(10, i * 1.0) + g(20, 0.0) + g(11, i * 1.0) + g(21, 5.0);
    text += g(0, "ENDBLK") + g(0, "ENDSEC") + g(0, "SECTION") + g(2, "ENTITIES") + g(0, "INSERT") + g(2, "DETAIL") +
            g(10, 10.0) + g(20, 10.0) + g(0, "ENDSEC") + g(0, "EOF");
    import_each_time(state, d, text);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DxfBlockInsert)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DxfExport(benchmark::State& state) {
    BenchDrawing d;
    std::string text = make_file(static_cast<int>(state.range(0)));
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    dxf_import(in, 0, Point2{0, 0}, 0);
    std::fclose(in);
    for (auto _ : state) {
        std::FILE* out = std::fopen("/dev/null", "w");
        benchmark::DoNotOptimize(dxf_export(out, 0, 1.0, 1.0));
        std::fclose(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfExport)->Arg(2000)->Arg(20000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
