// The macro language kmac: lexer and expression compiler, variable store and
// evaluator, statements with their loader and linker, the executor with line
// expansion, and the builtin table with its dispatcher.
//
// The interpreter knows nothing of the command loop. The input reader asks it
// for the next command line (kmac_next_command_line) while it runs;
// kmac_install_hooks (kmac_adapter.h) installs these entry points into the
// command spine's hooks, and the host functions below (console output, event
// polling) are set by whoever embeds the interpreter.
//
// Everything lives in namespace kmac: the command spine declares global
// wrappers of the same names (kmac_is_running, ...) that call through its
// hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kmac {

// ---------------------------------------------------------------------------
// Values

// The characters of a text value. The buffer holds `room` characters and a
// terminator that is never overwritten, so the text is the characters up to
// the first zero. Builtins that write into a text ("o" arguments, `put`,
// `fread`) stay within the room; the room of a stored text is the length of
// the text it was given (`alloc` makes room on purpose). Values share one
// buffer by reference, so a text stays alive while any value still uses it.
//
// The length of the text is kept once known; whoever writes into the
// characters takes them through data(), which forgets it.
struct KmacText {
    std::vector<char> bytes;  // room + 1 bytes, the last one always 0

    std::size_t room() const { return bytes.size() - 1; }
    char* data() {
        known_length = unknown;
        return bytes.data();
    }
    const char* c_str() const { return bytes.data(); }
    std::size_t length() const;
    // Makes the text these n characters (room n), reusing the buffer.
    void assign(const char* text, std::size_t n);
    // Appends n characters after the text (room: the new length); `text`
    // may be this text's own characters.
    void append(const char* text, std::size_t n);

private:
    static constexpr std::size_t unknown = ~std::size_t(0);
    mutable std::size_t known_length = unknown;
};
using KmacTextRef = std::shared_ptr<KmacText>;

KmacTextRef kmac_make_text(const char* text);
KmacTextRef kmac_make_text(const char* text, std::size_t length);

enum KmacType { KMAC_NUMBER = 1, KMAC_TEXT = 2, KMAC_LOCATION = 3, KMAC_HANDLE = 4 };

struct KmacValue {
    int type = KMAC_NUMBER;
    int32_t integer = 0;  // number: the real truncated; handle: its number (0 the null handle)
    double x = 0.0;       // number: the real; location: x
    double y = 0.0;       // location: y
    KmacTextRef text;     // text: the characters (none: the empty text)

    const char* chars() const { return text ? text->c_str() : ""; }
    void reset() {
        type = KMAC_NUMBER;
        integer = 0;
        x = 0.0;
        y = 0.0;
        if (text) text.reset();
    }
};

// The integer part of a real, saturated to the 32-bit range (NaN gives 0).
inline int32_t kmac_truncate(double real) {
    if (real != real) return 0;
    if (real >= 2147483647.0) return INT32_MAX;
    if (real <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(real);
}
KmacValue kmac_number(double real);
KmacValue kmac_integer(int32_t integer);
KmacValue kmac_location(double x, double y);
KmacValue kmac_text_value(const char* text);

// ---------------------------------------------------------------------------
// Tokens and expression trees

enum KmacKind {
    KT_EMPTY = 0,
    KT_LPAREN = 1,
    KT_RPAREN = 2,
    KT_LBRACKET = 3,
    KT_RBRACKET = 4,
    KT_COMMA = 5,
    KT_CALL = 6,
    KT_NAME = 7,
    KT_INTEGER = 8,
    KT_REAL = 9,
    KT_TEXT = 10,
    KT_PLUS = 11,
    KT_MINUS = 12,
    KT_TIMES = 13,
    KT_DIVIDE = 14,
    KT_EQ = 15,
    KT_NE = 16,
    KT_AND = 17,
    KT_OR = 18,
    KT_GT = 19,
    KT_LT = 20,
    KT_GE = 21,
    KT_LE = 22,
    KT_ASSIGN = 23,
    KT_COLON = 24,
    KT_KEYWORD = 25,
    KT_NOT = 26,
    KT_BITOR = 27,
    KT_BITAND = 28,
    KT_COMPLEMENT = 29,
    KT_ADD_ASSIGN = 30,
    KT_SUB_ASSIGN = 31,
    KT_MUL_ASSIGN = 32,
    KT_DIV_ASSIGN = 33,
};

struct KmacToken {
    KmacToken* left = nullptr;
    KmacToken* right = nullptr;  // operand, subscript, or first argument
    KmacToken* previous = nullptr;
    KmacToken* next = nullptr;
    int kind = 0;
    int done = 0;
    int index = 0;  // keyword number or builtin row
    KmacValue value;
    std::string name;
    // Names: the variable slot of the name (kmac_name_slot), valid while
    // slot_generation is the name table's generation. A token whose name
    // has been used must not be given another name.
    int slot = -1;
    unsigned slot_generation = 0;
    // Names: the variable last found for this token and the scope level it
    // was found at, valid while variable_epoch is the store's epoch.
    struct KmacVariable* variable = nullptr;
    int variable_level = 0;
    unsigned variable_epoch = 0;
};

// The process-wide error number of the last failed compile or load step.
extern int kmac_error;

// Keyword numbers (their position in the keyword table).
enum KmacKeyword {
    KW_IF = 1,
    KW_ELSEIF,
    KW_ELSE,
    KW_WHILE,
    KW_FOR,
    KW_STOP,
    KW_BREAK,
    KW_GOTO,
    KW_LABEL,
    KW_END,
    KW_SWITCH,
    KW_CASE,
    KW_CALL,
    KW_CONTINUE,
    KW_DEFAULT,
    KW_MAIN,
    KW_FINISH,
    KW_PROC,
    KW_RETURN,
};
// The keyword number of a word (any case), 0 when it is no keyword.
int kmac_keyword_number(const char* word, std::size_t length);

KmacToken* kmac_lex(const char* text);
void kmac_token_value(KmacToken* token, const char* text, int length);
int kmac_group_brackets(KmacToken** head);
KmacToken* kmac_build_tree(KmacToken* list, KmacToken** last);
int kmac_split_arguments(KmacToken* first);
KmacToken* kmac_compile_expression(const char* text);
void kmac_free_tree(KmacToken* node);
void kmac_free_token(KmacToken* node);
int kmac_operator_level(const KmacToken* token, int level);
int kmac_is_operator(const KmacToken* token);
int kmac_is_assignment(const KmacToken* token);
int kmac_is_operand(const KmacToken* token);

// ---------------------------------------------------------------------------
// Variables and evaluation

struct KmacVariable {
    int level = 0;
    std::string name;
    int type = KMAC_NUMBER;
    std::vector<KmacValue> elements;  // the type field of an element carries nothing

    int count() const { return static_cast<int>(elements.size()); }
};

// The largest element count a variable may grow to; a store beyond it is refused.
constexpr int kmac_max_elements = 1 << 22;
// The longest text an operator or `alloc` makes (16 MiB); a longer result is
// not made: "+" then gives the number 0 and `alloc` fails.
constexpr std::size_t kmac_max_text = std::size_t(1) << 24;
// The deepest scope level that holds variables; a store above it is refused.
constexpr int kmac_max_scope_level = 1 << 16;

// Variables are held per scope level in a table indexed by the slot of their
// name: every distinct name gets one slot number, the same at every level.
// Name tokens carry their slot from compilation on, so loading and storing
// index the table and never compare names. The name table is emptied with
// the variables; tokens made before then look their slot up again.
int kmac_name_slot(const std::string& name);
int kmac_token_slot(KmacToken* name);

void kmac_set_scope_level(int level);
int kmac_scope_level();
KmacVariable* kmac_find_variable(const std::string& name);
// The variable of the current level named by a name token, or none.
KmacVariable* kmac_token_variable(KmacToken* name);
void kmac_store_variable(KmacToken* name, const KmacValue& value, int index);
void kmac_assign(KmacToken* name, const KmacValue& value);
int kmac_load_element(KmacToken* token, int index);
void kmac_load_variable(KmacToken* token);
int kmac_variable_count(const std::string& name);
void kmac_copy_argument(KmacToken* target, KmacToken* source, int direction, int level);
void kmac_clear_variable(KmacVariable* variable);
void kmac_free_variables();
void kmac_forget_cached_variable();
// Empties the name table when no variable exists (the loader calls it, so
// names of failed loads do not pile up).
void kmac_forget_unused_names();
void kmac_evaluate(KmacToken* node);

// ---------------------------------------------------------------------------
// Statements, loader, linker

enum KmacStatementKind { KS_COMMAND = 0, KS_ASSIGNMENT = 100, KS_PROC_CALL = 101 };

struct KmacStatement {
    KmacStatement* previous = nullptr;
    KmacStatement* next = nullptr;
    int kind = 0;
    KmacToken* expression = nullptr;
    std::string command_text;  // command lines: the line, a blank and a line feed
    KmacStatement* jump = nullptr;
    KmacStatement* loop = nullptr;
    int matched = 0;
    int counter = 0;
    int step = 0;
    int implicit_end = 0;
    int compiled = 0;                       // the tokens have been compiled
    KmacStatement* block_end = nullptr;     // openers: their "end"
    KmacStatement* proc = nullptr;          // proc calls, "return" and a proc's "finish": the proc
    KmacStatement* return_point = nullptr;  // procs: the call that is running them
    int line = 0;                           // its line in the macro file
};
// The file the program running now was loaded from.
extern std::string kmac_loaded_path;
// The running program's file and the line of its statement running now
// (null when no macro runs).
const char* kmac_place(int* line);

int kmac_load_file(const char* path, char* line_buffer, int buffer_size);
// The line of the statement the last kmac_load_file refused for a NUL byte
// (said with its place), 0 for any other failure.
int kmac_refused_line();
const char* kmac_read_title(const char* path);
int kmac_is_statement_line(const char* line, const char* first_word);
int kmac_compile_statement(KmacStatement* statement);
int kmac_link_program(KmacStatement* first);
int kmac_check_blocks(KmacStatement* first);
void kmac_free_program(KmacStatement* first);
void kmac_free_statement(KmacStatement* statement);
int kmac_compile_single(const char* text, KmacStatement** out);

// ---------------------------------------------------------------------------
// Executor

void kmac_start_program(KmacStatement* first);
const char* kmac_next_command_line();
// The length of the line kmac_next_command_line handed out last: a NUL byte
// of the file's line stays in it, for the reader to say.
std::size_t kmac_command_line_size();
bool kmac_is_running();
void kmac_stop();
void kmac_set_user_turn(bool flag);
bool kmac_user_turn();
const char* kmac_expand_line(std::string_view command_text);
void kmac_format_value(std::string& out, const char* prefix, KmacToken* node, int element);
void runkmac_set_arguments(const char* title, const char* path, int echo);
const char* runkmac_macro_name();
const char* kminput_arguments(int* echo);

// Host functions. Console output defaults to the standard output stream;
// polling (processing pending window events so that the stop key is seen)
// runs every `kmac_poll_interval` statements and defaults to nothing.
struct KmacHost {
    void (*console)(const char* text) = nullptr;
    void (*report)(const char* text) = nullptr;  // errors: shown whatever the echo setting
    void (*poll)() = nullptr;
};
KmacHost& kmac_host();
constexpr int kmac_poll_interval = 256;
void kmac_console(const char* text);

// ---------------------------------------------------------------------------
// Builtins

struct KmacCall;
using KmacFunction = void (*)(KmacCall& call);

struct KmacBuiltin {
    const char* name;
    int16_t argument_count;
    char result;          // i r t f v
    const char* letters;  // "" for none; "." after the last marks more of any kind
    int16_t shape;
    KmacFunction function;
};

// One argument as the dispatcher hands it over.
struct KmacSlot {
    int32_t integer = 0;
    double real = 0.0;
    const char* text = nullptr;  // "t": the characters, null for no text
    KmacText* buffer = nullptr;  // "t": the text's buffer; "o": the buffer to write into
    int handle = 0;              // "f"
};

struct KmacCall {
    const KmacBuiltin* row = nullptr;
    KmacToken* node = nullptr;   // the call node
    KmacToken* first = nullptr;  // the first argument node
    KmacSlot slot[5];
    // Results, by the row's result letter.
    int64_t integer = 0;
    double real = 0.0;
    bool has_text = false;
    std::string text;
    int handle = 0;
    bool failed = false;  // the builtin refused its arguments
};

const std::vector<KmacBuiltin>& kmac_builtin_table();
int kmac_find_builtin(const char* name);
int kmac_call_builtin(KmacToken* call);
KmacToken* kmac_argument(KmacToken* first, int n);
void kmac_check_argument_count(KmacToken* call);
void kmac_init_builtins();
// Installs the function of a row (the drawing and dialog builtins are added
// by the layers that have them); returns 0 when the table holds no such row.
int kmac_install_builtin(const char* name, KmacFunction function);

// Open files of the running macro: small handle numbers, checked on every use.
constexpr int kmac_max_files = 32;
int kmac_open_file(const char* path, const char* mode);
std::FILE* kmac_file(int handle);
int kmac_close_file(int handle);
void kmac_close_all_files();

// Formats a real as "%g" and "%f" would in the "C" locale.
std::string kmac_format_g(double value);
std::string kmac_format_f(double value);
// The leading real of a text as the standard conversion reads it ("C" locale).
double kmac_text_to_real(const char* text);

}  // namespace kmac
