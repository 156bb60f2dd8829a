// The drawing database on a large drawing: creating 30,000 line entities
// with their records, saving them and loading them again; and grouping a
// large set of lines and deleting the group, one by one and at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"

namespace {

// Times the drawing database by itself, with no display or command loop: creating, saving,
// loading, grouping and deleting line entities. Each benchmark fills a Drawing through addLines,
// or from a file for the full one, and pauses the timer or stays outside the loop for the
// preparation it does not measure. A Drawing declared inside a timed loop is released while the
// timer runs, so that cost is part of the figure. The save and load benchmarks share one temporary
// path, and each removes the file when it ends.
constexpr int kLines = 30000;

// Owns one zeroed context on the heap: the member is allocated before the constructor body
// initialises it, and the database is released before the memory is freed. Hand functions the
// pointer d rather than a copy of the struct, since each copy would release the same context.
struct Drawing {
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    Drawing() { dbInitDB(d); }
    ~Drawing() {
        dbReleaseDatabase(d);
        std::free(d);
    }
};

// Adds n upright lines, line i running from (i, 0) to (i, 100), with layers going round from 0 to
// 255. With attribute set, the caller must first have defined "Tag" as an integer attribute, as
// the value is passed as the address of a 32-bit integer.
void addLines(DrawingContext* d, int n, bool attribute) {
    for (int i = 0; i < n; ++i) {
        int e = dbNewEntity(d);
        dbSetType(d, e, EntityType::LINE);
        dbSetViewport(d, e, 0);
        dbSetLayer(d, e, i % 256);
        dbSetDepth(d, e, 0);
        Point2 p[2] = {{double(i), 0.0}, {double(i), 100.0}};
        dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof p, p);
        FontData pen = FontData::make(1, 2);
        dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen);
        if (attribute) {
            int32_t tag = i;
            dbAddAttr(d, e, "Tag", 1, &tag);
        }
    }
}

// The process id keeps two runs at the same time from writing the same file; within one process
// every call gives the same path.
std::string tempPath() {
    return (std::filesystem::temp_directory_path() / ("bench-lumdb-" + std::to_string(getpid()) + ".vzd")).string();
}

void BM_CreateLines(benchmark::State& state) {
    for (auto _ : state) {
        // A new database for each iteration, so creation always starts from an empty one; its
        // setup and release are timed too.
        Drawing dr;
        addLines(dr.d, kLines, false);
        benchmark::DoNotOptimize(dbLastEntity());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CreateLines)->Unit(benchmark::kMillisecond);

void BM_CreateLinesWithAttribute(benchmark::State& state) {
    for (auto _ : state) {
        Drawing dr;
        dbNewAttrEntity(dr.d, "Tag", kAttrInteger);
        addLines(dr.d, kLines, true);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CreateLinesWithAttribute)->Unit(benchmark::kMillisecond);

void BM_SaveLines(benchmark::State& state) {
    Drawing dr;
    addLines(dr.d, kLines, false);
    std::string path = tempPath();
    for (auto _ : state) {
        // Each save after the first writes over the file of the one before.
        if (dbSavePart(dr.d, path.c_str(), nullptr) != DB_SAVE_OK) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveLines)->Unit(benchmark::kMillisecond);

void BM_LoadLines(benchmark::State& state) {
    std::string path = tempPath();
    {
        // The inner block releases the source drawing before the loads start, leaving only the
        // file.
        Drawing dr;
        addLines(dr.d, kLines, false);
        dbSavePart(dr.d, path.c_str(), nullptr);
    }
    Drawing dr;
    for (auto _ : state) {
        int version = 0;
        if (dbLoadPart(dr.d, path.c_str(), &version, nullptr) != DB_LOAD_OK) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond);

// The fullest drawing the database takes: the file QUARN_BENCH_DRAWING
// names (bench_make_drawing writes the 31,743 mixed entities), else 31,743
// lines with a pen each. Saved with its flush to the disk, and loaded again.
// Compare with dd reading the file and writing it with conv=fsync
// (bench/whole_process.sh).
void fullDrawing(DrawingContext* d) {
    // With the variable unset or the file failing to load, the drawing is made of plain lines
    // instead. These go up to the last entity number, so d must come in empty.
    if (const char* file = std::getenv("QUARN_BENCH_DRAWING")) {
        int version = 0;
        if (dbLoadPart(d, file, &version, nullptr) == DB_LOAD_OK) return;
    }
    addLines(d, kLastEntity, false);
}

void BM_SaveFullDrawing(benchmark::State& state) {
    Drawing dr;
    fullDrawing(dr.d);
    std::string path = tempPath();
    for (auto _ : state)
        if (dbSavePart(dr.d, path.c_str(), nullptr) != DB_SAVE_OK) state.SkipWithError("save failed");
    // The size is read while the file still exists, before the removal below.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveFullDrawing)->Unit(benchmark::kMillisecond);

void BM_LoadFullDrawing(benchmark::State& state) {
    std::string path = tempPath();
    {
        // Prepared and written once, untimed; the loop below measures only the loading.
        Drawing dr;
        fullDrawing(dr.d);
        dbSavePart(dr.d, path.c_str(), nullptr);
    }
    Drawing dr;
    for (auto _ : state) {
        int version = 0;
        if (dbLoadPart(dr.d, path.c_str(), &version, nullptr) != DB_LOAD_OK) state.SkipWithError("load failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFullDrawing)->Unit(benchmark::kMillisecond);

void BM_DeleteLinesWithAttribute(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Drawing dr;
        dbNewAttrEntity(dr.d, "Tag", kAttrInteger);
        addLines(dr.d, kLines, true);
        state.ResumeTiming();
        // Starting after kLastAttrEntity leaves the definition of "Tag" in place. The step to the
        // next entity is taken from the number of the one just deleted, so the walk needs only the
        // number, not a living entity.
        for (int e = dbNextEntity(dr.d, kLastAttrEntity); e; e = dbNextEntity(dr.d, e)) dbDeleteEntity(dr.d, e);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DeleteLinesWithAttribute)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The lines of one group of n (each member listing every other), as an
// imported block's copies are; the drawing's release is timed with each.
std::vector<int16_t> groupLines(DrawingContext* d, int n) {
    addLines(d, n, false);
    std::vector<int16_t> ids;
    // Entity numbers end at 31,743, which fits the 16-bit ids that dbConnect takes. The lines are
    // only collected here; the callers link them.
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) ids.push_back(static_cast<int16_t>(e));
    return ids;
}

void BM_GroupLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Drawing dr;
        std::vector<int16_t> ids = groupLines(dr.d, n);
        state.ResumeTiming();
        // With every member listing all the others, the links grow with the square of n: 500 lines
        // give 249,500 and 2,000 give 3,998,000, about sixteen times as many for four times the
        // lines.
        dbConnect(dr.d, 0, ids.data(), n, RecordType::EQUAL_LIST, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GroupLines)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DeleteGroupedLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Drawing dr;
        std::vector<int16_t> ids = groupLines(dr.d, n);
        // The grouping is done while the timer is paused, so the figure holds the deletion and the
        // release of what remains.
        dbConnect(dr.d, 0, ids.data(), n, RecordType::EQUAL_LIST, 1);
        state.ResumeTiming();
        // All three ways delete the same n lines and differ only in order and in the number of
        // calls: one call for the whole array, or n calls from the front or the back of ids.
        if (state.range(1) == 2) dbDeleteEntities(dr.d, ids.data(), n);
        else if (state.range(1) == 1)
            for (int16_t e : ids) dbDeleteEntity(dr.d, e);
        else
            for (auto e = ids.rbegin(); e != ids.rend(); ++e) dbDeleteEntity(dr.d, *e);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Second argument: 0 deletes the newest member first, 1 the oldest, 2 all at once.
BENCHMARK(BM_DeleteGroupedLines)->ArgsProduct({{500, 2000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
