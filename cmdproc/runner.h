// The command loop and the runner: the value list of a command line, the
// abort mechanism, and message printing from the catalogues.
#pragma once

#include <cstdint>
#include <string>

#include "cmdproc/console.h"
#include "cmdproc/msgtext.h"

struct MenuGroup;
struct MenuItem;
struct ModifierNode;

struct ValueNode {
    ValueNode* next;
    int16_t option_id;
    int16_t count;            // values stored; 1 while none is stored
    int32_t type;             // ModType value
    int32_t int_value;        // INT first value; TOGGLE 1 for On; CHOICES the chosen index
    double real_value;        // REAL first value
    union {
        int32_t* ints;        // INT with several values
        double* reals;        // REAL with several values
        char** texts;         // STRING, FILENAME, ATTRIBUTE (ATTRIBUTE: null closes each attribute)
        void* raw;
    } values;                 // null when absent
    char* separators;         // RANGE only: the separator after each value (',' or '~')
    const char* name;         // the modifier's value_name, else its label (not owned)
};

// The first node of the value list with that option number, or null when the
// modifier was not given. The one finder of option values for the whole
// program (option number first, as in every call of the handlers).
const ValueNode* find_option(int option, const ValueNode* list);

using AbortCode = int32_t;
// The code that ends the loop and the program.
constexpr AbortCode ABORT_EXIT = (int32_t('E') << 24) | (int32_t('X') << 16) | (int32_t('I') << 8) | int32_t('T');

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
// Runs one finished command: 0 when the handler aborted with ABORT_EXIT, else 1.
int run_command(MenuGroup* group, MenuItem* item, ValueNode* values);
// Ends the running handler with `code` (does not return). Only while a handler runs.
[[noreturn]] void abort_command(AbortCode code);
// Prints catalogue message `number` formatted with the arguments (integers,
// reals, texts) through console_print; nothing when the catalogue has no such
// message.
template <class... A>
void print_message(const char* catalogue, int number, const A&... args) {
    std::string text;
    if (msg_text(catalogue, number, text, args...)) console_print(text.c_str());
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
