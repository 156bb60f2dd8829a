// Helpers of the macro tests: macro files in a fresh temporary folder, a run
// to the end that collects the command lines and the console output.
#pragma once

#include "macro/kmac.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kmac_test {

struct Run {
    int error = 0;                   // the loader's error number
    std::vector<std::string> lines;  // expanded command lines, in order
    std::string console;             // what the macro printed
    std::string last_line;           // the loader's line buffer after an error
};

// A temporary folder removed at the end of the test program.
const std::filesystem::path& temp_dir();

// Writes `text` to a new file in the temporary folder and returns its path.
std::string write_file(const std::string& text, const std::string& name = "");

// Loads the macro text and runs it until it hands out no further line (at
// most `max_lines` lines; the macro is stopped after that).
Run run_macro(const std::string& text, int max_lines = 1000);

// Runs "print(<expression>)" after the setup lines and returns the printed
// text without its line end.
std::string print_of(const std::string& expression, const std::string& setup = "");

// Compiles an expression; returns 0 and frees the tree, or the error number.
int compile_error(const std::string& expression);

}  // namespace kmac_test
