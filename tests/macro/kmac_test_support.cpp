/*
 * Runs macro text through the interpreter and returns the outcome as plain values that tests can
 * compare. run_macro writes the text to a temporary file, loads it, then pulls command lines until
 * the macro ends, while a host callback gathers the printed text; print_of builds on it. The
 * callbacks carry no context, so they work through file-level variables, and only one run may be
 * active at a time.
 */
#include "kmac_test_support.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace kmac_test {

namespace {

std::string* console_sink = nullptr;
int guard_polls = 0;

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "kmac_test_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of t.
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& temp_dir() {
    static TempDir dir;
    return dir.path;
}

std::string write_file(const std::string& text, const std::string& name) {
    static std::atomic<int> counter{0};
    std::string file = name.empty() ? "macro" + std::to_string(++counter) + ".km" : name;
    std::filesystem::path p = temp_dir() / file;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a loader opens the file.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

Run run_macro(const std::string& text, int max_lines) {
    Run run;
    std::string path = write_file(text);
    std::string console;
    console_sink = &console;
    kmac::kmac_host().console = [](const char* t) { *console_sink += t; };
    // A macro that loops without handing out lines is stopped after about a
    // million statements, unless the test watches the polls itself.
    bool guard = kmac::kmac_host().poll == nullptr;
    if (guard) {
        guard_polls = 0;
        kmac::kmac_host().poll = [] {
            // Acts on poll 4001, or about 250 statements per poll.
            if (++guard_polls > 4000) kmac::kmac_stop();
        };
    }
    char buffer[4096];
    run.error = kmac::kmac_load_file(path.c_str(), buffer, sizeof buffer);
    if (run.error) run.last_line = buffer;
    while (kmac::kmac_is_running()) {
        const char* line = kmac::kmac_next_command_line();
        if (!line) break;
        run.lines.push_back(line);
        if (static_cast<int>(run.lines.size()) >= max_lines) {
            kmac::kmac_stop();
            kmac::kmac_next_command_line();
        }
    }
    // The callback must go before console_sink, which points to a local string of this function.
    kmac::kmac_host().console = nullptr;
    if (guard) kmac::kmac_host().poll = nullptr;
    console_sink = nullptr;
    run.console = console;
    return run;
}

std::string print_of(const std::string& expression, const std::string& setup) {
    Run run = run_macro(setup + (setup.empty() ? "" : "\n") + "print(" + expression + ")\n");
    // A load error comes back as text, so it shows up in the failed comparison.
    if (run.error) return "load error " + std::to_string(run.error);
    std::string out = run.console;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

int compile_error(const std::string& expression) {
    // The error number is global and may still hold the result of an earlier call.
    kmac::kmac_error = 0;
    kmac::KmacToken* tree = kmac::kmac_compile_expression(expression.c_str());
    if (tree) {
        kmac::kmac_free_tree(tree);
        return 0;
    }
    return kmac::kmac_error;
}

}  // namespace kmac_test
