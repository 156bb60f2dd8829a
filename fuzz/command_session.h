// The session the command-level fuzz harnesses run commands in: the
// program's own data folder and menu file, the widget layer's test mode,
// a silent console, a fresh modifier cache, every depth shown and the
// shared sheet drawing. Aborts when the menu file cannot be read.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/modifiers.h"
#include "fuzz/sheet_drawing.h"
#include "idents/idents.h"
#include "platform/lumwin/lumwin.h"

inline void start_command_session() {
    std::freopen("/dev/null", "w", stdout);
    gfxSetTestMode(1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    console_set_output(1);
    modcache_reset(64);

    make_sheet_drawing();
    std::memset(depth_visible, 1, sizeof depth_visible);
    idents_state().pick_box = 10;
    if (menubar_load_file(nullptr, QUARN_FUZZ_DATA_DIR "/vn") != 1) std::abort();
}
