// Shared fixture of the command-spine tests: a fresh temporary folder as the
// working folder, a reset reader, loop and cache, and captured console text.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"

namespace spine {

inline std::string& console_text() {
    static std::string text;
    return text;
}

// The catalogue text of kelda_msg n with one optional text argument.
inline std::string kelda(int n, const char* arg = nullptr) {
    std::string s;
    if (arg) msg_text("kelda_msg", n, s, arg);
    else msg_text("kelda_msg", n, s);
    return s;
}

// Queues text character by character through one string event.
inline void type(const std::string& text) { queue_string(text.c_str()); }

class SpineTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path old_cwd;

    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/quarn_spine_XXXXXX";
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
        for (int i = 0; command_table[i].name; ++i) command_table[i].handler = nullptr;
    }

    void TearDown() override {
        input_reset();
        modcache_reset(16);
        menu_groups_free();
        free_value_list();
        console_set_sinks(ConsoleSinks{});
        cmd_hooks() = CmdHooks{};
        for (int i = 0; command_table[i].name; ++i) command_table[i].handler = nullptr;
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }

    // Writes a menu file into the temporary folder and loads it.
    int load_menu(const std::string& text) {
        write_file(dir / "vn", text);
        return menubar_load_file(nullptr, (dir / "vn").c_str());
    }
};

}  // namespace spine
