// Shared fixture of the command-spine tests: the session of every command
// loop test, with no command registered and no drawing behind it.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "tests/support/session_fixture.h"

namespace spine {

// The catalogue text of kelda_msg n with one optional text argument.
inline std::string kelda(int n, const char* arg = nullptr) {
    std::string s;
    if (arg) msg_text("kelda_msg", n, s, arg);
    else msg_text("kelda_msg", n, s);
    return s;
}

// Queues text character by character through one string event.
inline void type(const std::string& text) { queue_string(text.c_str()); }

class SpineTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (int i = 0; command_table[i].name; ++i) command_table[i].handler = nullptr;
    }

    // Writes a menu file into the temporary folder and loads it.
    int load_menu(const std::string& text) {
        write_file(dir / "vn", text);
        return menubar_load_file(nullptr, (dir / "vn").c_str());
    }
};

}  // namespace spine
