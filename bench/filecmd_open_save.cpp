// Opening and saving a 30,000-entity drawing through the commands, as a
// user types them: the command loop, the load path with its regeneration and
// the save path with the records the program adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"

namespace {

// Makes a drawing of 30,000 lines straight through the database, saves it to a folder of this
// process, and times typed commands that open it and save it under another name. Both benchmarks
// go through setup_once, so the first to run builds the drawing, outside its timed loop, and the
// second finds it ready. They share the global drawing, the command queue and the interactive
// setting.
constexpr int kLines = 30000;
char g_dir[1024];  // the folder removed at exit

std::filesystem::path bench_dir() {
    static std::filesystem::path dir = [] {
        auto p = std::filesystem::temp_directory_path() / ("bench-filecmd-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::snprintf(g_dir, sizeof g_dir, "%s", p.c_str());
        // The handler uses g_dir because a lambda given to atexit cannot capture, and because dir,
        // whose construction ends after this call, is destroyed before the handler runs.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_dir, ec);
        });
        return p;
    }();
    return dir;
}

// Builds the drawing once; false when the menu file cannot be read.
bool setup_once() {
    // 0 is not tried yet, 1 ready, -1 failed. It is set to -1 before the work, so an early return
    // leaves the failure standing and later calls do not try again.
    static int state = 0;
    if (state) return state > 0;
    state = -1;
    // A QUARN_DATA already in the environment is kept, while HOME is always replaced by the
    // temporary folder.
    setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
    setenv("HOME", bench_dir().c_str(), 1);
    gfxSetTestMode(1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    cmd_hooks().undo_ignore = dbUndoIgnore;
    // Reads drawing_context at each call, so it can be installed before the drawing is created.
    cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    filecmd_register();
    if (!menubar_load_file(nullptr, (std::string(QUARN_TEST_DATA_DIR) + "/vn").c_str())) return false;
    drawing_context_create(data_folder());
    set_autosave_interval(0);
    // The large drawing, saved once.
    dbDeleteDatabase(drawing_context);
    init_new_drawing();
    for (int i = 0; i < kLines; ++i) {
        int e = dbNewEntity(drawing_context);
        dbSetType(drawing_context, e, EntityType::LINE);
        dbSetLayer(drawing_context, e, i % 256);
        Point2 p[2] = {{double(i % 800), double(i % 500)}, {double(i % 800) + 10.0, double(i % 500) + 5.0}};
        dbAddSrec(drawing_context, e, RecordType::COORDINATE_LIST, 0, sizeof p, p);
    }
    if (!save_drawing_file((bench_dir() / "big.vzd").c_str())) return false;
    dbClearUndo(drawing_context);
    state = 1;
    return true;
}

int entity_total() {
    int n = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) ++n;
    return n;
}

void type_and_run(const std::string& line) {
    queue_string(line.c_str());
    command_loop();
}

void BM_OpenDrawingCommand(benchmark::State& state) {
    if (!setup_once()) {
        state.SkipWithError("the menu file or the drawing cannot be made");
        return;
    }
    const std::string line = "open graphic file " + (bench_dir() / "big.vzd").string() + " :\n";
    // Each open starts with a drawing already loaded, from the setup or from the open before.
    for (auto _ : state) type_and_run(line);
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["entities"] = entity_total();
}
BENCHMARK(BM_OpenDrawingCommand)->Unit(benchmark::kMillisecond);

void BM_SaveAsCommand(benchmark::State& state) {
    if (!setup_once()) {
        state.SkipWithError("the menu file or the drawing cannot be made");
        return;
    }
    // Saves a known drawing whichever benchmark ran before; the copy goes to its own file, so
    // big.vzd stays as the setup wrote it.
    type_and_run("open graphic file " + (bench_dir() / "big.vzd").string() + " :\n");
    set_interactive(0);  // no overwrite question between iterations
    const std::string line = "saveas graphic file " + (bench_dir() / "copy.vzd").string() + " :\n";
    for (auto _ : state) type_and_run(line);
    // Put back because the setting outlives this benchmark.
    set_interactive(1);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SaveAsCommand)->Unit(benchmark::kMillisecond);

}  // namespace
