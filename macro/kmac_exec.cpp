// The executor: runs statements of the running macro until it reaches a
// command line, expands the brace references in it and hands it over.
#include "cmdproc/msg_ids.h"
#include "macro/kmac.h"

#include "platform/lumsys/lumsys.h"

#include <cstring>

namespace kmac {

namespace {

// Steps a linked program of statements and yields one expanded command line per call.
// kmac_start_program takes over the statement list; the caller then repeats
// kmac_next_command_line, which evaluates control statements silently and returns at the next
// command text, or null once the macro has ended. Position, call depth and the expansion buffer
// are shared by the whole namespace, so one macro runs at a time. Loop counters and return points
// live in the statements themselves, and end_macro releases the program, variables and open files
// together.
KmacStatement* program = nullptr;
KmacStatement* current = nullptr;
int call_level = 1;
bool running = false;
bool stop_requested = false;
bool user_turn = false;
int since_poll = 0;
std::string expansion;
int place_line = 0;  // the line of the statement running now

struct RunArguments {
    // Tells "never supplied" from supplied but empty; the getters below return null while it is
    // false.
    bool set = false;
    std::string title;
    std::string path;
    int echo = 0;
} run_arguments;

// A jump target wins over the textual successor. Statement kinds with no action of their own are
// carried out by this alone, through the default case of the main loop.
KmacStatement* after(const KmacStatement* s) { return s->jump ? s->jump : s->next; }

// A name without a subscript stands for the whole variable, arrays included, so calls pass it by
// copying the variable and not one value.
bool plain_name(const KmacToken* t) { return t->kind == KT_NAME && !t->right; }

void end_macro() {
    kmac_free_program(program);
    program = current = nullptr;
    running = false;
    user_turn = false;
    call_level = 1;
    kmac_set_scope_level(1);
    // Swapping releases the buffer, so a command line returned earlier is no longer valid once the
    // macro ends.
    std::string().swap(expansion);
    kmac_free_variables();
    kmac_close_all_files();
}

// Shown whatever the echo setting, with the file and line it came from.
void report_error(msg::Of<msg::kmac_msg> number) {
    char* text = gfxGetMsgText("kmac_msg", number);
    std::string line = "\n" + kmac_loaded_path + ":" + std::to_string(place_line) + ": error (" +
                       std::to_string(number) + "): ";
    line += text ? text : "macro stopped";
    line += "\n";
    gfxFreeSys(&text, 1);
    if (kmac_host().report) kmac_host().report(line.c_str());
    else kmac_console(line.c_str());
}

// Types must agree before values are compared: the number 1 never matches the text "1". Texts
// compare exactly, case included, and a handle matches nothing.
bool same_case(const KmacValue& a, const KmacValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case KMAC_NUMBER: return a.x == b.x;
    case KMAC_LOCATION: return a.x == b.x && a.y == b.y;
    case KMAC_TEXT: return std::strcmp(a.chars(), b.chars()) == 0;
    default: return false;
    }
}

// Runs a "for" statement; returns where execution continues.
KmacStatement* run_for(KmacStatement* c) {
    // The expression is a list that still holds its commas: count, comma, name, comma, step. Hence
    // the double next; absent parts stay null.
    KmacToken* count = c->expression;
    KmacToken* name = count && count->next ? count->next->next : nullptr;
    KmacToken* step = name && name->next ? name->next->next : nullptr;
    // A counter of 0 means the loop is being entered, not repeated. With count 3 the first visit
    // sets counter 3 and the variable to 0; later visits leave 2 and 1 and step it to 1 and 2; the
    // fourth reaches 0 and exits, the variable still at 2.
    if (c->counter == 0) {
        kmac_evaluate(count);
        if (count->value.integer < 1) return c->jump;
        c->counter = count->value.integer;
        if (name) {
            if (name->right) kmac_evaluate(name->right);
            kmac_assign(name, kmac_integer(0));
            c->step = 1;
            if (step) {
                kmac_evaluate(step);
                c->step = step->value.integer;
            }
        }
        return c->next;
    }
    if (--c->counter == 0) return c->jump;
    if (name && !name->right) {
        // The usual counter: a plain number variable, stepped in place.
        KmacVariable* var = kmac_token_variable(name);
        if (var && var->type == KMAC_NUMBER && var->count() > 0) {
            KmacValue& e = var->elements[0];
            // The sum is made in 64 bits so that a step past the 32-bit range cannot overflow
            // before kmac_truncate brings it back.
            int64_t v = static_cast<int64_t>(e.integer) + c->step;
            e.integer = kmac_truncate(static_cast<double>(v));
            e.x = e.integer;
            e.y = 0.0;
            return c->next;
        }
    }
    // Subscripted names and variables that are not yet numbers take the general path: evaluate the
    // subscript, load the value, add the step and assign.
    if (name) {
        if (name->right) kmac_evaluate(name->right);
        name->value.reset();
        kmac_load_variable(name);
        int64_t v = static_cast<int64_t>(name->value.integer) + c->step;
        kmac_assign(name, kmac_integer(kmac_truncate(static_cast<double>(v))));
    }
    return c->next;
}

KmacStatement* run_switch(KmacStatement* c) {
    kmac_evaluate(c->expression);
    const KmacValue& value = c->expression->value;
    KmacStatement* s = c->jump;
    // Cases are chained through jump, and their expressions are evaluated only until one matches.
    // A chain ending in another kind of statement continues after that one.
    while (s && s->kind == KW_CASE) {
        kmac_evaluate(s->expression);
        if (same_case(value, s->expression->value)) return s->next;
        s = s->jump;
    }
    return s ? after(s) : c->next;
}

// A call of a proc: false when the proc is still active.
bool run_proc_call(KmacStatement* c) {
    KmacStatement* proc = c->proc;
    // The return point doubles as the active mark. A proc has room for just one, so direct or
    // indirect recursion is refused before any level changes.
    if (proc->return_point) return false;
    KmacToken* args = c->expression->right;
    // Arguments are evaluated before the level rises, while names still resolve in the caller's
    // scope.
    for (KmacToken* a = args; a; a = a->next)
        if (!plain_name(a)) kmac_evaluate(a);
    int level = ++call_level;
    kmac_set_scope_level(level);
    KmacToken* p = proc->expression->right;
    // Pairing stops at the shorter list, so surplus arguments are evaluated but not passed.
    for (KmacToken* a = args; a && p; a = a->next, p = p->next) {
        if (plain_name(a)) kmac_copy_argument(p, a, -1, level);
        else kmac_assign(p, a->value);
    }
    proc->return_point = c;
    current = proc->next;
    return true;
}

void run_return(KmacStatement* c) {
    KmacStatement* proc = c->proc;
    KmacStatement* r = proc ? proc->return_point : nullptr;
    if (!r) {  // the main section's end, or a "return" in it
        current = nullptr;
        return;
    }
    KmacToken* params = proc->expression->right;
    // The parameters' values, for the subscripted arguments that receive
    // them (a plain name receives the whole variable, the rest nothing).
    KmacToken* p = params;
    for (KmacToken* a = r->expression->right; a && p; a = a->next, p = p->next) {
        if (a->kind == KT_NAME && a->right) {
            p->value.reset();
            kmac_load_variable(p);
        }
    }
    // Parameter values had to be loaded above, while the proc's level was in force; assignments
    // below must reach the caller's variables.
    int level = --call_level;
    kmac_set_scope_level(level);
    p = params;
    for (KmacToken* a = r->expression->right; a && p; a = a->next, p = p->next) {
        if (plain_name(a)) kmac_copy_argument(a, p, 1, level);
        else if (a->kind == KT_NAME) kmac_assign(a, p->value);
    }
    proc->return_point = nullptr;
    current = after(r);
}

}  // namespace

KmacHost& kmac_host() {
    static KmacHost host;
    return host;
}

void kmac_console(const char* text) {
    if (kmac_host().console) kmac_host().console(text);
    else std::fputs(text, stdout);
}

// Takes ownership of the list and frees a different one still held. A null list is accepted: the
// first request for a command line then ends the macro.
void kmac_start_program(KmacStatement* first) {
    if (program && program != first) kmac_free_program(program);
    program = current = first;
    running = true;
    stop_requested = false;
    user_turn = false;
    since_poll = 0;
    kmac_forget_cached_variable();
    call_level = 1;
    kmac_set_scope_level(1);
}

bool kmac_is_running() { return running; }

const char* kmac_place(int* line) {
    if (!running) return nullptr;
    if (line) *line = place_line;
    return kmac_loaded_path.c_str();
}
// Only raises a flag. The main loop acts on it between statements, so a poll callback can call
// this without the program being freed under it.
void kmac_stop() { stop_requested = true; }
void kmac_set_user_turn(bool flag) { user_turn = flag; }
bool kmac_user_turn() { return user_turn; }

// The returned text lives in the shared buffer and holds until the next expansion or the macro's
// end.
const char* kmac_next_command_line() {
    if (!running) return nullptr;
    for (;;) {
        // The count carries over between calls and includes every statement, so a loop that yields
        // no command line still polls and can be stopped.
        if (++since_poll >= kmac_poll_interval) {
            since_poll = 0;
            if (kmac_host().poll) kmac_host().poll();
        }
        KmacStatement* c = current;
        if (stop_requested || !c) {
            end_macro();
            return nullptr;
        }
        place_line = c->line;
        if (!c->command_text.empty()) {
            kmac_expand_line(c->command_text);
            // Advance before returning, so that the next call resumes at the following statement.
            current = after(c);
            return expansion.c_str();
        }
        switch (c->kind) {
        case KW_IF:
        case KW_ELSEIF:
        case KW_WHILE:
            kmac_evaluate(c->expression);
            // Only the integer field decides the branch; x is not consulted.
            current = c->expression->value.integer == 0 ? c->jump : c->next;
            break;
        case KW_FOR: current = run_for(c); break;
        case KW_STOP: current = nullptr; break;
        case KW_BREAK:
            // Resetting the counter makes a "for" start afresh when it is next reached, instead of
            // resuming the abandoned count.
            if (c->loop) c->loop->counter = 0;
            current = after(c);
            break;
        case KW_SWITCH: current = run_switch(c); break;
        case KW_CALL:
        case KS_ASSIGNMENT:
            kmac_evaluate(c->expression);
            // Nothing reads the statement's value: a text it shares with a
            // variable goes, so that the variable's text can grow in place.
            if (c->expression->value.text.use_count() > 1) c->expression->value.text.reset();
            current = after(c);
            break;
        case KS_PROC_CALL:
            if (!run_proc_call(c)) {
                report_error(msg::kmac::recursive_call);  // a proc called while it is still active
                end_macro();
                return nullptr;
            }
            break;
        case KW_RETURN:
        case KW_FINISH: run_return(c); break;
        default: current = after(c); break;
        }
    }
}

namespace {

void format_one(std::string& out, const char* prefix, const KmacValue& v, int element) {
    if (v.type == KMAC_HANDLE) return;
    // A leading "-" makes the prefix a separator: it is left out before element 0 and written
    // without the dash before later ones. Any other prefix precedes each element.
    if (prefix[0] == '-') {
        if (element > 0) out += prefix + 1;
    } else {
        out += prefix;
    }
    switch (v.type) {
    case KMAC_NUMBER: out += kmac_format_g(v.x); break;
    case KMAC_TEXT:
        if (v.text) out.append(v.text->c_str(), v.text->length());
        break;
    case KMAC_LOCATION:
        out += "x ";
        out += kmac_format_g(v.x);
        out += " y ";
        out += kmac_format_g(v.y);
        break;
    default: break;
    }
}

}  // namespace

namespace {

int count_of(KmacToken* name) {
    const KmacVariable* var = kmac_token_variable(name);
    return var ? var->count() : 0;
}

}  // namespace

// The node must already be evaluated, since a single value is taken from it as it stands.
void kmac_format_value(std::string& out, const char* prefix, KmacToken* node, int element) {
    int n = node->kind == KT_NAME && !node->right ? count_of(node) : 0;
    if (n <= 1) {
        format_one(out, prefix, node->value, element);
        return;
    }
    // A whole array: each element in turn through a temporary subscript.
    auto* subscript = new KmacToken;
    subscript->kind = KT_INTEGER;
    subscript->done = 1;
    node->right = subscript;
    for (int k = 0; k < n; ++k) {
        subscript->value = kmac_integer(k);
        kmac_evaluate(node);
        format_one(out, prefix, node->value, k);
    }
    // Detach the subscript before freeing it, or freeing the tree later would delete it twice.
    node->right = nullptr;
    kmac_free_token(subscript);
}

// Needed beside the C string because a line may contain NUL bytes, where a plain length count
// would stop short.
std::size_t kmac_command_line_size() { return expansion.size(); }

// Replaces each {prefix;expression} by its value. If a holds 4, 5 and 6, "{-, ;a}" gives "4, 5, 6"
// and "{a}" gives "4 5 6". Braces do not nest: the first "}" closes. The text must not point into
// the expansion buffer, which is cleared first.
const char* kmac_expand_line(std::string_view text) {
    expansion.clear();
    expansion.reserve(text.size() + 1);
    for (std::size_t p = 0; p < text.size();) {
        if (text[p] != '{') {
            expansion += text[p++];
            continue;
        }
        const std::size_t close = text.find('}', p + 1);
        if (close == std::string_view::npos) break;  // the rest of the line is dropped
        std::string content(text.substr(p + 1, close - p - 1));
        if (content.find('\0') != std::string::npos) {
            // Left as it stands, for the reader to say the NUL byte.
            expansion.append(text.substr(p, close + 1 - p));
            p = close + 1;
            continue;
        }
        p = close + 1;
        // Empty or overlong references vanish from the line; the limit of 32 counts the prefix and
        // semicolon too.
        if (content.empty() || content.size() > 32) continue;
        std::string prefix = "- ";
        std::size_t semicolon = content.find(';');
        if (semicolon != std::string::npos) {
            prefix = content.substr(0, semicolon);
            content.erase(0, semicolon + 1);
        }
        KmacToken* tree = kmac_compile_expression(content.c_str());
        // A reference that does not compile expands to nothing, and the rest of the line goes on.
        if (!tree) continue;
        kmac_evaluate(tree);
        kmac_format_value(expansion, prefix.c_str(), tree, 0);
        kmac_free_tree(tree);
    }
    return expansion.c_str();
}

void runkmac_set_arguments(const char* title, const char* path, int echo) {
    run_arguments.set = true;
    run_arguments.title = title ? title : "";
    run_arguments.path = path ? path : "";
    run_arguments.echo = echo;
}

const char* runkmac_macro_name() { return run_arguments.set ? run_arguments.title.c_str() : nullptr; }

// The path is returned and echo filled in only once arguments were set; otherwise echo is left
// untouched. The pointer holds until they are set again.
const char* kminput_arguments(int* echo) {
    if (!run_arguments.set) return nullptr;
    if (echo) *echo = run_arguments.echo;
    return run_arguments.path.c_str();
}

}  // namespace kmac
