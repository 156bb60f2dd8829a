// Console and prompt output of the command spine.
//
// The main window installs sinks (the console widget, the prompt field of
// the status bar, the prompt message label). Without sinks, console text goes
// to standard output and the prompt texts are only kept, where tests read
// them (`prompt_field_text`, `prompt_label_text`, `prompt_label_visible`).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/lumsys/msgid.h"

// The prompt messages are numbers of kelda_msg (msg::Of).
namespace msg {
struct kelda_msg;
}

struct ConsoleSinks {
    void (*console_append)(const char* text);     // the console widget
    void (*prompt_field_set)(const char* text);   // the whole prompt field text
    void (*prompt_label_show)(const char* text);  // sets the label text and maps it
    void (*prompt_label_hide)();
    void (*console_erase_char)();  // takes back the widget's last character (an erased echo)
};

void console_set_sinks(const ConsoleSinks& sinks);

// Write to the console (and the console log while it is open) when the
// console-output flag is set or a running macro has handed the turn to the
// user; otherwise nothing.
// A text that follows what another writer left of a line, or any text
// after a message left without its line end, starts on a line of its own.
void console_print(const char* text);
// The same for the input side: the prompts and the echo of what is read
// (console_putc echoes one character).
void console_print_input(const char* text);
void console_putc(char c);
// The same for a catalogue message (print_message).
void console_print_message(const char* text);
// Under the same condition, takes back the last character of the echo, of
// the bytes `character`: the console log's write position moves back over
// it and the console widget drops the character as it shows. Only
// characters the echo wrote at the end of the console's last line are
// taken back.
void console_log_back(std::string_view character);
void console_set_output(int flag);  // the console-output flag (set_echo sets it)
int console_output_on();

// The prompt field: position 0 or below: with newlines in the text the part
// after the last newline replaces the field, else the text is appended; the
// new length is remembered as position 1. Position p above 0: the field is cut
// to the length remembered for p and the text written there; the new length
// is remembered for p + 1. Nothing while console output is off (unless the
// user has the turn in a running macro).
void prompt_write(const char* text, int position);
// The prompt message label: kelda_msg n (nothing while a macro supplies the
// input or a replay runs, or when the catalogue has no such message).
void prompt_show_msg(msg::Of<msg::kelda_msg> n);
void prompt_show_text(const char* text);
// Refusals. Typed input: the label shows the refusal over what it showed
// (a pick's prompt, or nothing) until the next input taken, which brings
// that back (prompt_input_taken, prompt_refusal_ends). While a macro
// supplies the input or a file is replayed the label is not shown, so the
// text goes to the console instead, whatever the echo setting, on a line of
// its own with the file and line it came from: "<file>:<line>: <text>".
void prompt_refuse_msg(msg::Of<msg::kelda_msg> n);
void prompt_refuse_text(const char* text);
// The label shows a refusal over what it showed.
void prompt_show_refusal(const char* text);
// Input was taken. A refusal standing goes, and the label shows again what
// it showed before it; without one the label is hidden, as every key taken
// by the keyword and text readers hides it.
void prompt_input_taken();
// Input was taken that leaves the label as it is (a pick in the canvas, a
// character of a number): only a refusal standing goes, as above.
void prompt_refusal_ends();
// The same report for any text (commands' own refusals); false, with
// nothing printed, for typed input.
bool console_report_place(const char* text);
// The same report for a place taken earlier.
void console_report_at(std::string_view file, int line, const char* text);
// A failed step: with its place during a replay or macro (as above), else
// an ordinary console line.
void console_report(const char* text);
// Writes to the console whatever the console-output flag.
void console_print_always(const char* text);
// Hides the label (and any refusal over it), except while a macro or a
// replay runs.
void prompt_hide();

const char* prompt_field_text();
const char* prompt_label_text();
bool prompt_label_visible();
void console_reset();  // empties the kept prompt texts (tests)
