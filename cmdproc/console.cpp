// Console and prompt output: text goes to the sinks the main window
// installs (console widget, prompt field, prompt label), or to standard
// output and the kept prompt texts when none is installed.
#include "cmdproc/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msgtext.h"

namespace {

ConsoleSinks g_sinks{};
int g_output = 1;
std::string g_field = "Command ?";
std::string g_label;
bool g_label_visible = false;
// A refusal shown over the label, and what the label showed before it.
bool g_refusal_over = false;
std::string g_under;
bool g_under_visible = false;
constexpr int kPositions = 32;
size_t g_positions[kPositions] = {};

bool may_write() { return g_output || kmac_user_turn(); }

// What wrote the console's last line while it is not ended: nothing (the
// line is ended), the input side (the command prompt, the identification
// words and the echo of what is read), the commands' output, or a message.
// A message left without its line end, and a change of writer in the middle
// of a line, start the next text on a line of its own: a report, a prompt
// or the next message never runs into what was printed before it.
enum class Writer { none, input, output, message };
Writer g_open = Writer::none;
// Characters of the echo at the end of the console's last line: an erased
// character of the echo is taken back there, and never a character of
// anything printed after it.
size_t g_echo_tail = 0;

void write(const char* text, Writer by) {
    if (!*text) return;
    const bool own_line = g_open != Writer::none && *text != '\n' &&
                          (g_open == Writer::message || by == Writer::message || g_open != by);
    std::string out = own_line ? std::string("\n") + text : std::string(text);
    if (g_sinks.console_append) g_sinks.console_append(out.c_str());
    else std::fputs(out.c_str(), stdout);
    g_open = out.back() == '\n' ? Writer::none : by;
    const size_t line_end = out.find_last_of('\n');
    if (by != Writer::input) g_echo_tail = 0;
    else if (line_end == std::string::npos) g_echo_tail += out.size();
    else g_echo_tail = out.size() - line_end - 1;
    // Last: a log that fails says so through here, after this text and on
    // a line of its own, and what follows the message starts on a new one.
    if (cmd_hooks().console_log_write) cmd_hooks().console_log_write(out.c_str());
}

void field_changed() {
    if (g_sinks.prompt_field_set) g_sinks.prompt_field_set(g_field.c_str());
}

}  // namespace

void console_set_sinks(const ConsoleSinks& sinks) { g_sinks = sinks; }

void console_set_output(int flag) { g_output = flag ? 1 : 0; }
int console_output_on() { return g_output; }

void console_print(const char* text) {
    if (text && may_write()) write(text, Writer::output);
}

void console_print_input(const char* text) {
    if (text && may_write()) write(text, Writer::input);
}

void console_print_message(const char* text) {
    if (text && may_write()) write(text, Writer::message);
}

void console_print_always(const char* text) {
    if (text) write(text, Writer::output);
}

void console_report_at(std::string_view file, int line, const char* text) {
    while (*text == '\n') ++text;
    std::string out = "\n" + std::string(file) + ":" + std::to_string(line) + ": " + text;
    if (out.back() != '\n') out += '\n';
    console_print_always(out.c_str());
}

bool console_report_place(const char* text) {
    std::string file;
    int line = 0;
    if (!text || !input_place(&file, &line)) return false;
    console_report_at(file, line, text);
    return true;
}

void console_report(const char* text) {
    if (!console_report_place(text)) console_print(text);
}

void prompt_refuse_text(const char* text) {
    if (!console_report_place(text)) prompt_show_refusal(text);
}

void prompt_refuse_msg(msg::Of<msg::kelda_msg> n) {
    std::string text;
    if (!msg_text("kelda_msg", n, text)) return;
    prompt_refuse_text(text.c_str());
}

void console_putc(char c) {
    char s[2] = {c, 0};
    console_print_input(s);
}

void console_log_back(std::string_view character) {
    if (!may_write() || g_echo_tail < character.size() || character.empty()) return;
    g_echo_tail -= character.size();
    if (cmd_hooks().console_log_back) cmd_hooks().console_log_back(character.data(), character.size());
    if (g_sinks.console_erase_char) g_sinks.console_erase_char();
}

void prompt_write(const char* text, int position) {
    if (!text || !may_write()) return;
    if (position <= 0) {
        const char* nl = std::strrchr(text, '\n');
        if (nl) g_field = nl + 1;
        else g_field += text;
        g_positions[1] = g_field.size();
    } else {
        if (position >= kPositions) position = kPositions - 1;
        size_t keep = g_positions[position];
        if (keep < g_field.size()) g_field.resize(keep);
        g_field += text;
        if (position + 1 < kPositions) g_positions[position + 1] = g_field.size();
    }
    field_changed();
}

namespace {
void label_show(const char* text) {
    g_label = text ? text : "";
    g_label_visible = true;
    if (g_sinks.prompt_label_show) g_sinks.prompt_label_show(g_label.c_str());
}
void label_hide() {
    g_label_visible = false;
    if (g_sinks.prompt_label_hide) g_sinks.prompt_label_hide();
}
bool label_kept() { return kmac_is_running() || is_replaying(); }
}  // namespace

void prompt_show_text(const char* text) {
    g_refusal_over = false;
    label_show(text);
}

void prompt_show_refusal(const char* text) {
    if (!g_refusal_over) {
        g_under = g_label;
        g_under_visible = g_label_visible;
        g_refusal_over = true;
    }
    label_show(text);
}

void prompt_refusal_ends() {
    if (!g_refusal_over || label_kept()) return;
    g_refusal_over = false;
    if (g_under_visible) label_show(g_under.c_str());
    else label_hide();
}

void prompt_input_taken() {
    if (g_refusal_over) prompt_refusal_ends();
    else prompt_hide();
}

void prompt_show_msg(msg::Of<msg::kelda_msg> n) {
    if ((kmac_is_running() && !kmac_user_turn()) || is_replaying()) return;
    std::string text;
    if (!msg_text("kelda_msg", n, text)) return;
    prompt_show_text(text.c_str());
}

void prompt_hide() {
    if (label_kept()) return;
    g_refusal_over = false;
    label_hide();
}

const char* prompt_field_text() { return g_field.c_str(); }
const char* prompt_label_text() { return g_label.c_str(); }
bool prompt_label_visible() { return g_label_visible; }

void console_reset() {
    g_field = "Command ?";
    g_label.clear();
    g_label_visible = false;
    g_refusal_over = false;
    g_under.clear();
    g_under_visible = false;
    for (auto& p : g_positions) p = 0;
    g_output = 1;
    g_open = Writer::none;
    g_echo_tail = 0;
}
