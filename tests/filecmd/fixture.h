// Shared fixture of the drawing-file tests: a fresh temporary folder as the
// working folder and HOME, a new empty drawing, the real menu file and the
// shipped modifier files, the widget layer's test mode, captured console text.
#pragma once

#include "tests/support/dbcheck.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"

namespace fctest {

inline std::string& console_text() {
    static std::string text;
    return text;
}

// The catalogue text of a message, formatted as the commands print it.
template <class... A>
std::string msg(const char* catalogue, int n, const A&... args) {
    std::string s;
    msg_text(catalogue, n, s, args...);
    return s;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every entity with its header fields and records in order: two drawings
// with the same dump hold the same thing.
inline std::string dump_drawing() { return db_dump(); }

inline int entity_count() {
    int n = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) ++n;
    return n;
}

// An ordinary LINE entity from (x0, y0) to (x1, y1), made as a command
// would make it (with its undo entry).
inline int add_line(double x0, double y0, double x1, double y1) {
    int e = dbNewEntity(drawing_context);
    if (!e) return 0;
    dbSetType(drawing_context, e, EntityType::LINE);
    const double pts[4] = {x0, y0, x1, y1};
    dbAddSrec(drawing_context, e, RecordType::COORDINATE_LIST, 0, static_cast<int>(sizeof pts), pts);
    dbStackUndo(drawing_context, e, kUndoCreated);
    return e;
}

// A test stand-in for the line command: "draw line x <x> y <y> :" makes a
// line from the origin to (x, y).
inline void test_drawline(ValueNode* values, char) {
    double x = 0, y = 0;
    for (ValueNode* v = values; v; v = v->next) {
        if (v->option_id == 1) x = v->real_value;
        if (v->option_id == 2) y = v->real_value;
    }
    add_line(0, 0, x, y);
}

class FileTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path old_cwd;
    std::string old_home;

    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/quarn_filecmd_XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::current_path(dir);
        const char* h = std::getenv("HOME");
        old_home = h ? h : "";
        setenv("HOME", dir.c_str(), 1);
        setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
        gfxSetTestMode(1);
        gfxClearTestAnswers();
        cmd_hooks() = CmdHooks{};
        input_reset();
        console_reset();
        console_text().clear();
        ConsoleSinks sinks{};
        sinks.console_append = [](const char* t) { console_text() += t; };
        console_set_sinks(sinks);
        CmdHooks& hk = cmd_hooks();
        hk.undo_ignore = dbUndoIgnore;
        hk.undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
        filecmd_register();
        static bool menu_loaded = false;
        if (!menu_loaded) {
            ASSERT_EQ(menubar_load_file(nullptr, (std::string(QUARN_TEST_DATA_DIR) + "/vn").c_str()), 1);
            menu_loaded = true;
        }
        // The line stand-in reads its modifiers from the working folder.
        write_file(dir / "drawline", "modifier name=x type=real id=1\nmodifier name=y type=real id=2\n");
        register_command_handler("drawline", test_drawline);
        modcache_reset(0);
        if (!drawing_context) drawing_context_create(data_folder());
        dbDeleteDatabase(drawing_context);
        part_status = kPartStatusDefault;
        size_class = 3;
        ASSERT_TRUE(init_new_drawing());
        dbClearUndo(drawing_context);
        dbSetUndoSize(100);
        std::memset(drawing_name, 0, sizeof drawing_name);
        autosave_interval = 10;
        autosave_counter = 1;
    }

    void TearDown() override {
        console_log_close();
        command_recording_close();
        input_reset();
        gfxClearTestAnswers();
        std::filesystem::current_path(old_cwd);
        setenv("HOME", old_home.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Types the command lines and runs the loop until the input ends;
    // returns the console text they printed.
    std::string run(const std::string& input) {
        console_text().clear();
        queue_string(input.c_str());
        command_loop();
        if (std::getenv("FILECMD_TEST_VERBOSE")) std::fprintf(stderr, "%s\n", console_text().c_str());
        return console_text();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
};

}  // namespace fctest
