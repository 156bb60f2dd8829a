// A fresh temporary folder as the working folder, and the reader, the hooks,
// the modifier cache, the menus and the value list reset, with the console
// text captured: the part every test of the command loop shares, whether it
// has a drawing behind it or not.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"

// Everything the commands printed to the console.
inline std::string& console_text() {
    static std::string t;
    return t;
}

class SessionTest : public ::testing::Test {
protected:
    std::filesystem::path dir, old_cwd;

    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/quarn_cmd_XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::current_path(dir);

        cmd_hooks() = CmdHooks{};
        input_reset();
        console_reset();
        console_text().clear();
        ConsoleSinks sinks{};
        sinks.console_append = [](const char* t) { console_text() += t; };
        console_set_sinks(sinks);
        modcache_reset(16);
        menu_groups_free();
        free_value_list();
    }

    void TearDown() override {
        end_session();
        leave_folder();
    }

    // Resets what SetUp set and lets go of every command's handler.
    void end_session() {
        input_reset();
        modcache_reset(16);
        menu_groups_free();
        free_value_list();
        console_set_sinks(ConsoleSinks{});
        cmd_hooks() = CmdHooks{};
        for (int i = 0; command_table[i].name; ++i) command_table[i].handler = nullptr;
    }
    // Back to the working folder of before; the temporary one goes.
    void leave_folder() {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
};
