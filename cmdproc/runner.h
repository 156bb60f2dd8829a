// The command loop and the runner: the value list of a command line, the
// abort mechanism, and message printing from the catalogues.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdproc/console.h"
#include "cmdproc/msgtext.h"

struct MenuGroup;
struct MenuItem;
struct ModifierNode;

struct ValueNode {
    ValueNode* next;
    int16_t option_id;
    int16_t count;      // values stored; 1 while none is stored
    int32_t type;       // ModType value
    int32_t int_value;  // INT first value; TOGGLE 1 for On; CHOICES the chosen index
    double real_value;  // REAL first value
    union {
        int32_t* ints;  // INT with several values
        double* reals;  // REAL with several values
        char** texts;   // STRING, FILENAME, ATTRIBUTE (ATTRIBUTE: null closes each attribute)
        void* raw;
    } values;          // null when absent
    char* separators;  // RANGE only: the separator after each value (',' or '~')
    const char* name;  // the modifier's value_name, else its label (not owned)
};

// The first node of the value list with that option number, or null when the
// modifier was not given. The one finder of option values for the whole
// program (option number first, as in every call of the handlers).
const ValueNode* find_option(int option, const ValueNode* list);

using AbortCode = int32_t;
// The code that ends the loop and the program.
constexpr AbortCode ABORT_EXIT = (int32_t('E') << 24) | (int32_t('X') << 16) | (int32_t('I') << 8) | int32_t('T');

// The end codes the drawing and editing commands share. The runner acts on
// none of them (only ABORT_EXIT ends more than the command); they tell a
// reader, a test or a macro why a command ended. A command with codes of
// its own names them in an enum beside its handler.
constexpr AbortCode ABORT_NORMAL = 0;           // the normal end, or a refusal already reported
constexpr AbortCode ABORT_NO_LOCATION = 4;      // no location was picked
constexpr AbortCode ABORT_TOO_FEW = 5;          // too few entities
constexpr AbortCode ABORT_ZERO_LENGTH = 6;      // a zero length or distance
constexpr AbortCode ABORT_ENTITY_PICK = 7;      // the entity pick was aborted
constexpr AbortCode ABORT_NOT_CONTINUED = 8;    // a pick that had to end with ':' did not
constexpr AbortCode ABORT_BAD_DEFINITION = 10;  // the values define no object
constexpr AbortCode ABORT_LOCATION_PICK = 20;   // the location pick was aborted
constexpr AbortCode ABORT_NOT_CREATED = 50;     // the entity could not be made

extern ValueNode* value_list;
extern MenuGroup* current_group;
extern MenuItem* current_command;
extern AbortCode abort_code;
extern int* pending_highlights;
extern int pending_highlight_count;
// Appends an entity to the pending highlights (drawn plainly before the next command).
void pending_highlight_append(int entity);

// Runs the state machine until a command aborts with ABORT_EXIT or the input ends.
void command_loop();
// Whether `line` begins a command line as the command loop reads it: its
// first words complete to a group and one of its command words (as typed,
// abbreviations included), or it is a comment ('*' or '.' first).
bool line_starts_command(std::string_view line);
// Runs one finished command: 0 when the handler aborted with ABORT_EXIT, else 1.
int run_command(MenuGroup* group, MenuItem* item, ValueNode* values);
// Ends the running handler with `code` (does not return). Only while a handler runs.
[[noreturn]] void abort_command(AbortCode code);
// The number of the command that runs now: each run of a command takes the
// next number, so that what one command left is told from the next one's.
// 0 while no command runs.
unsigned running_command();
// Prints catalogue message `number` formatted with the arguments (integers,
// reals, texts) through console_print; nothing when the catalogue has no such
// message. A named entry (msg::app::...) is checked against the catalogue
// named (platform/lumsys/msgid.h).
template <msg::Number N, class... A>
void print_message(const char* catalogue, N number, const A&... args) {
    std::string text;
    if (msg_text(catalogue, static_cast<int>(number), text, args...)) console_print_message(text.c_str());
}
template <class C, class... A>
void print_message(msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    print_message(catalogue.name, number.number, args...);
}
// A name the command cannot find: `report` is said once (with its place
// when the input comes from a file or macro) and the command ends with
// `code`. As after every command that ends in an error, the runner then
// drops the rest of a line read from a file, so that its words are not read
// as keywords.
[[noreturn]] void abort_not_found(const std::string& report, AbortCode code);
template <msg::Number N, class... A>
[[noreturn]] void abort_not_found(AbortCode code, const char* catalogue, N number, const A&... args) {
    std::string text;
    msg_text(catalogue, static_cast<int>(number), text, args...);
    abort_not_found(text, code);
}
template <class C, class... A>
[[noreturn]] void abort_not_found(AbortCode code, msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    abort_not_found(code, catalogue.name, number.number, args...);
}
// The command-table name of current_command (null when none).
const char* current_modifier_file();

// Value-list operations of the loop.
void push_parameter_value(ModifierNode* m);
void store_parameter_value(ModifierNode* m, char** texts, int count, char* separators);
void pop_parameter_value();
void clear_parameter_value();
ModifierNode* last_parameter_modifier(ModifierNode* tree);
void free_value_list();
// Splits and checks a typed value; null on refusal (its message shown in the
// prompt message label). texts and separators are malloc'ed; the caller hands
// them to store_parameter_value.
char** parse_parameter_value(ModifierNode* m, const char* text, int* count, char** separators);
ModifierNode* find_missing_parameter(ModifierNode* tree);
