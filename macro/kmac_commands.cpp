// The macro commands: `runkmac` runs a macro file (or, for a file with a
// title line, opens the input dialog first), `kminput` runs the remembered
// file with the dialog's values as variables, `pastcomm` does nothing.
#include "macro/kmac_adapter.h"

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "macro/kmac.h"
#include "platform/lumsys/lumsys.h"

#include <cerrno>
#include <string>

namespace {

constexpr int line_buffer_size = 4096;

const char* option_text(const ValueNode* values, int id) {
    const ValueNode* v = find_option(id, values);
    if (!v || !v->values.texts) return nullptr;
    const char* text = v->values.texts[0];
    return text && *text ? text : nullptr;
}

// Prints a load error: the head, catalogue text n and the failed line,
// with its file and line when a NUL byte refused it. Shown whatever the
// echo setting (a macro run from a quiet replay too).
void report_load_error(const std::string& head, msg::Of<msg::kmac_msg> n, const std::string& file, const char* line) {
    std::string text = head;
    std::string message;
    if (msg_text("kmac_msg", n, message)) text += message;
    text += "\n";
    if (line && *line) {
        if (const int number = kmac::kmac_refused_line()) text += file + ":" + std::to_string(number) + ": ";
        text += line;
        text += "\n";
    }
    console_print_always(text.c_str());
}

char* line_buffer() {
    char* buffer = static_cast<char*>(gfxAllocSys(line_buffer_size, 1));
    if (buffer) buffer[0] = 0;
    return buffer;
}

}  // namespace

void kminput_store_values(ValueNode* values) {
    kmac::kmac_set_scope_level(1);
    for (const ValueNode* v = values; v; v = v->next) {
        if (!v->name) continue;
        kmac::KmacToken name;
        name.kind = kmac::KT_NAME;
        name.name = v->name;
        const int count = v->count > 0 ? v->count : 1;
        for (int k = 0; k < count; ++k) {
            switch (static_cast<ModType>(v->type)) {
            case ModType::FLAG: kmac::kmac_store_variable(&name, kmac::kmac_integer(1), k); break;
            case ModType::INT:
            case ModType::TOGGLE: {
                int32_t i = count > 1 && v->values.ints ? v->values.ints[k] : v->int_value;
                kmac::kmac_store_variable(&name, kmac::kmac_integer(i), k);
                break;
            }
            case ModType::REAL: {
                double r = count > 1 && v->values.reals ? v->values.reals[k] : v->real_value;
                kmac::kmac_store_variable(&name, kmac::kmac_number(r), k);
                break;
            }
            case ModType::STRING:
            case ModType::FILENAME:
                if (v->values.texts)
                    kmac::kmac_store_variable(&name,
                                              kmac::kmac_text_value(v->values.texts[k] ? v->values.texts[k] : ""), k);
                break;
            default: break;
            }
        }
    }
}

// Run Kmac File s [Echo] [Quiet] :
void runkmac(ValueNode* values, char) {
    const char* path = option_text(values, opt::runkmac::file);
    if (!path) return;
    const std::string file = path;
    const int echo = find_option(opt::runkmac::echo, values) != nullptr;
    const bool quiet = find_option(opt::runkmac::quiet, values) != nullptr;
    const int was_interactive = is_interactive();
    if (quiet) set_interactive(0);

    if (const char* title = kmac::kmac_read_title(file.c_str())) {
        kmac::runkmac_set_arguments(title, file.c_str(), echo);
        push_string("input kmac @");
        abort_command(ABORT_NORMAL);
    }
    char* buffer = line_buffer();
    if (!buffer) abort_command(ABORT_NORMAL);
    int n = kmac::kmac_load_file(file.c_str(), buffer, line_buffer_size);
    if (n) {
        const int error = errno;
        // The box follows the flag as the quiet option left it; then, since
        // nothing runs that would give the flag back, it is restored here.
        if (n == msg::kmac::file_cannot_open) report_file_problem(FileUse::read, file.c_str(), error);
        if (quiet) set_interactive(was_interactive);
        if (n != msg::kmac::file_cannot_open)
            report_load_error("\nerror (" + std::to_string(n) + "): ", n, file, buffer);
        abort_command(ABORT_NORMAL);
    }
    if (!echo) set_echo(0);
}

// Input Kmac [the values of the macro's input dialog] :
void kminput(ValueNode* values, char) {
    int echo = 1;
    const char* remembered = kmac::kminput_arguments(&echo);
    if (!remembered || !*remembered) return;
    const std::string file = remembered;
    char* buffer = line_buffer();
    if (!buffer) abort_command(ABORT_NORMAL);
    int n = kmac::kmac_load_file(file.c_str(), buffer, line_buffer_size);
    if (n == msg::kmac::file_cannot_open) {
        report_file_problem(FileUse::read, file.c_str(), errno);
        abort_command(ABORT_NORMAL);
    }
    if (n) {
        report_load_error("\nerror: ", n, file, buffer);
        abort_command(ABORT_NORMAL);
    }
    kminput_store_values(values);
    if (!echo) set_echo(0);
}

// Paste Command :
void pastcomm(ValueNode*, char) {}

void kmac_install_hooks() {
    CmdHooks& h = cmd_hooks();
    h.kmac_is_running = [] { return kmac::kmac_is_running(); };
    h.kmac_user_turn = [] { return kmac::kmac_user_turn(); };
    h.kmac_next_command_line = [] { return kmac::kmac_next_command_line(); };
    h.kmac_command_line_size = [] { return kmac::kmac_command_line_size(); };
    h.runkmac_macro_name = [] { return kmac::runkmac_macro_name(); };
    h.kmac_place = [](int* line) { return kmac::kmac_place(line); };
    kmac::KmacHost& host = kmac::kmac_host();
    host.console = [](const char* text) { console_print(text); };
    host.report = [](const char* text) { console_print_always(text); };
    host.poll = [] {
        if (auto flush = cmd_hooks().flush_window_input) flush();
    };
    kmac::kmac_init_builtins();
    kmac_install_drawing_builtins();
    kmac_install_dialog_builtins();
    kmac_install_pick_builtins();
    kmac_install_window_builtins();
    register_command_handler("runkmac", runkmac);
    register_command_handler("kminput", kminput);
    register_command_handler("pastcomm", pastcomm);
}
