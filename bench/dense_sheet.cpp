// A full sheet: the commands that touch every entity of one A1 sheet, typed
// into the real program with its main window on the offscreen platform, on
// the dense sheets made at build time (2,880 and 28,800 entities scattered
// over the same sheet) and on the benchmark drawing (31,743 entities laid
// out row by row) for comparison. Each iteration includes the canvas's
// repaint after the command. The cost at 28,800 should stay within 12x the
// cost at 2,880, and a regeneration of the dense 28,800 within 2x that of
// the benchmark drawing.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "startup/register_all.h"
#include "tests/support/headless_window.h"
#include "ui/display.h"
#include "ui/main_window.h"

namespace {

// The benchmark drawing's count: the sheet argument that names it.
constexpr int kBenchDrawing = 31743;

// The main window, built once; false when it cannot be.
bool setup_once() {
    static int state = 0;
    if (state) return state > 0;
    state = -1;
    static QTemporaryDir home;
    headless_window_environment(home);
    if (gfxInitialize("QUARN", nullptr, 0, exit_request) != 0) return false;
    register_all_commands();
    regen_install();
    cmd_hooks().wait_for_event = nullptr;  // the loop returns when the typed input ends
    if (!main_window_create()) return false;
    ConsoleSinks quiet{};
    quiet.console_append = [](const char*) {};
    console_set_sinks(quiet);
    gfxQWidget(gfxToplevel())->resize(1000, 800);
    gfxMapToplevel(0);
    dbSetRegenMode(1);
    set_autosave_interval(0);
    set_interactive(0);
    state = 1;
    return true;
}

std::string sheet_file(int count) {
    const std::string name = count == kBenchDrawing ? "big.vzd" : "dense" + std::to_string(count) + ".vzd";
    return std::string(QUARN_BENCH_SHEETS_DIR) + "/" + name;
}

// Types the lines and runs them, then lets the canvas repaint.
void type(const std::string& lines) {
    queue_string(lines.c_str());
    command_loop();
    for (int i = 0; i < 3; ++i) gfxFlushInput();
}

int entity_total() {
    int n = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) ++n;
    return n;
}

// Opens the sheet of the benchmark's argument; false (the benchmark
// skipped) when the program or the sheet is missing.
bool open_sheet(benchmark::State& state) {
    if (!setup_once()) {
        state.SkipWithError("the main window cannot be built");
        return false;
    }
    type("Open Graphic File " + sheet_file(static_cast<int>(state.range(0))) + " :\n");
    state.counters["entities"] = entity_total();
    if (entity_total() < state.range(0) / 2) {
        state.SkipWithError("the sheet did not open");
        return false;
    }
    return true;
}

// A window over the whole sheet and beyond.
const char* const kAll = "X -50 Y -50 X 900 Y 650";

void BM_Open(benchmark::State& state) {
    if (!open_sheet(state)) return;
    const std::string line = "Open Graphic File " + sheet_file(static_cast<int>(state.range(0))) + " :\n";
    for (auto _ : state) type(line);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Regenerate(benchmark::State& state) {
    if (!open_sheet(state)) return;
    for (auto _ : state) type("Regenerate Drawing :\n");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A move of everything by a window, there and back in turn.
void BM_MoveWindowOverAll(benchmark::State& state) {
    if (!open_sheet(state)) return;
    bool back = false;
    for (auto _ : state) {
        type(std::string("Move Entity : Window ") + kAll + " : X 0 Y 0 " + (back ? "X -1 Y -1" : "X 1 Y 1") + " \n");
        back = !back;
        state.PauseTiming();
        dbClearUndo(drawing_context);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StretchAreaAndUndo(benchmark::State& state) {
    if (!open_sheet(state)) return;
    const std::string lines = std::string("Stretch Area Window : ") + kAll + " X 0 Y 0 X 1 Y 1 \nUndo Last Yes :\n";
    for (auto _ : state) type(lines);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sheets(benchmark::internal::Benchmark* b) {
    b->ArgName("entities")->Arg(2880)->Arg(28800)->Arg(kBenchDrawing)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Open)->Apply(sheets);
BENCHMARK(BM_Regenerate)->Apply(sheets);
BENCHMARK(BM_MoveWindowOverAll)->Apply(sheets);
BENCHMARK(BM_StretchAreaAndUndo)->Apply(sheets);

}  // namespace
