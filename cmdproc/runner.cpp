// The command loop over its four levels, the value list, and the runner.
//
// Design. A command line is read in four levels, each a state of
// command_loop with its own reader function:
//   group     a group word (or a comment line, or an empty line);
//   command   a command word of that group;
//   modifier  a modifier word of the command's tree, '@' for its dialog,
//             back, or ':' to run;
//   value     the value of the modifier just given (text, number, choice,
//             On/Off).
// Input moves between them as the readers return: a word taken moves one
// level down (a flag modifier stays at the modifier level), back moves one
// level up (at the modifier level it takes back the last modifier given,
// re-asking its value), abort or an empty line starts a fresh prompt at the
// group level, and ':' at the modifier level runs the command when no
// required modifier is missing and then starts over. The loop ends when
// the input ends or a command ends the program (ABORT_EXIT).
//
// Invariants: the value list holds exactly the modifiers given on the
// current line, in order (free_value_list at each group prompt); a value is
// checked against its modifier's limits before it is stored, and a refused
// value is asked again (from the dialog when the line came from one); from
// a file or a macro it ends its line instead. A command without modifiers
// runs as soon as its command word is taken (typed: through a queued ':'),
// from a file or a macro at its line end.
//
// The runner (run_command) brackets every handler the same way: pending
// highlights drawn, an undo step opened (none in macros), the handler run
// under the abort catch, the step dropped when it changed nothing, then the
// cursor, menus, status, autosave and a redraw. abort_command throws the one
// exception type only the runner catches, so a handler gives up from any
// depth without unwinding by hand.
#include "cmdproc/runner.h"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "platform/lumdb/records.h"
#include "platform/lumsys/lumsys.h"
#include "cmdproc/msg_ids.h"

const ValueNode* find_option(int option, const ValueNode* list) {
    for (const ValueNode* v = list; v; v = v->next)
        if (v->option_id == option) return v;
    return nullptr;
}

ValueNode* value_list = nullptr;
MenuGroup* current_group = nullptr;
MenuItem* current_command = nullptr;
AbortCode abort_code = 0;
int* pending_highlights = nullptr;
int pending_highlight_count = 0;

namespace {

// What abort_command throws; only run_command catches it.
struct CommandAbort {
    AbortCode code;
};

int g_handler_depth = 0;
unsigned g_commands_run = 0;     // the number of the last command started
unsigned g_running_command = 0;  // the command that runs now (0 none)

bool is_text_type(int32_t t) {
    return t == int32_t(ModType::STRING) || t == int32_t(ModType::FILENAME) || t == int32_t(ModType::ATTRIBUTE);
}

void free_node_values(ValueNode* v) {
    if (is_text_type(v->type) && v->values.texts) {
        for (int i = 0; i < v->count; ++i) std::free(v->values.texts[i]);
    }
    std::free(v->values.raw);
    v->values.raw = nullptr;
    std::free(v->separators);
    v->separators = nullptr;
}

ValueNode* last_node() {
    ValueNode* v = value_list;
    while (v && v->next) v = v->next;
    return v;
}

// Shows a parser message. From a file or a macro the refused value ends its
// line (see read_value), and the one message with its place says so.
void refuse_text(const std::string& text) {
    std::string ends;
    if (last_input_from_file() && msg_text("kelda_msg", msg::kelda::value_ends_the_line, ends, text.c_str())) {
        prompt_refuse_text(ends.c_str());
        return;
    }
    prompt_refuse_text(text.c_str());
}

// kelda_msg n, with the attribute name when given.
void refuse(msg::Of<msg::kelda_msg> n, const char* name = nullptr) {
    std::string text;
    if (name ? msg_text("kelda_msg", n, text, name) : msg_text("kelda_msg", n, text)) refuse_text(text);
}

char** text_array(const std::vector<std::string>& v) {
    char** a = static_cast<char**>(std::calloc(v.size() ? v.size() : 1, sizeof(char*)));
    for (size_t i = 0; i < v.size(); ++i) a[i] = strdup(v[i].c_str());
    return a;
}

struct Tokens {
    LexToken* head = nullptr;
    std::vector<LexToken*> list;  // without the end node
    explicit Tokens(const char* text) {
        head = gfxTokenize(text, ",~;:");
        for (LexToken* t = head; t && t->kind != LEX_END; t = t->next) list.push_back(t);
    }
    ~Tokens() { gfxFreeLexToken(&head); }
};

bool within_limits(const ModifierNode* m, double v) {
    const bool is_int = m->type == ModType::INT;
    const double lo = is_int ? m->int_min : m->real_min;
    const double hi = is_int ? m->int_max : m->real_max;
    if ((m->flags & modflag::MIN_INCL) && !(v >= lo)) return false;
    if ((m->flags & modflag::MAX_INCL) && !(v <= hi)) return false;
    if ((m->flags & modflag::MIN_EXCL) && !(v > lo)) return false;
    if ((m->flags & modflag::MAX_EXCL) && !(v < hi)) return false;
    return true;
}

// The limits of m as a user reads them: "from 0 to 255", "above 0.5 and at
// most 2"; empty when m has none.
std::string limits_text(const ModifierNode* m) {
    const bool is_int = m->type == ModType::INT;
    auto number = [&](double v) {
        char b[32];
        if (is_int) std::snprintf(b, sizeof b, "%d", static_cast<int>(v));
        else std::snprintf(b, sizeof b, "%g", v);
        return std::string(b);
    };
    const std::string lo = number(is_int ? m->int_min : m->real_min);
    const std::string hi = number(is_int ? m->int_max : m->real_max);
    if ((m->flags & modflag::MIN_INCL) && (m->flags & modflag::MAX_INCL)) return "from " + lo + " to " + hi;
    std::string lower, upper;
    if (m->flags & modflag::MIN_INCL) lower = "at least " + lo;
    if (m->flags & modflag::MIN_EXCL) lower = "above " + lo;
    if (m->flags & modflag::MAX_INCL) upper = "at most " + hi;
    if (m->flags & modflag::MAX_EXCL) upper = "below " + hi;
    if (!lower.empty() && !upper.empty()) return lower + " and " + upper;
    return lower + upper;
}

// Message 18 with the limits the value broke, so that the user knows what
// to type instead.
void refuse_outside(const ModifierNode* m) {
    std::string text;
    if (!msg_text("kelda_msg", msg::kelda::value_outside_limits, text)) return;
    const std::string limits = limits_text(m);
    if (!limits.empty()) text += " Allowed: " + limits + ".";
    refuse_text(text);
}

// The longest attribute name a value may give.
constexpr size_t kAttributeNameMax = 16;

// What the attribute parser has read so far of one value text: the names
// and values, an empty entry closing each attribute.
struct AttributeRead {
    ModifierNode* m;
    const std::vector<LexToken*>& t;
    size_t i = 0;
    std::vector<std::string> out{};
    std::vector<bool> closer{};
    int value_total = 0;
};

bool is_separator_token(const LexToken* t, const char* text) {
    return t->kind == LEX_SEPARATOR && std::strcmp(t->text, text) == 0;
}

// The name of one attribute: a word of at most kAttributeNameMax
// characters that the drawing defines with a type. Its type, or -1 after a
// refusal; *name is the drawing's own spelling.
int attribute_name(const AttributeRead& a, const char** name) {
    if (a.i >= a.t.size() || a.t[a.i]->kind != LEX_WORD) {
        refuse(msg::kelda::attribute_name_expected);
        return -1;
    }
    *name = a.t[a.i]->text;
    if (std::strlen(*name) > kAttributeNameMax) {
        refuse(msg::kelda::attribute_name_too_long);
        return -1;
    }
    // The definition is found without regard to case; the value list
    // holds the drawing's own spelling.
    if (cmd_hooks().attribute_spelling)
        if (const char* own = cmd_hooks().attribute_spelling(*name)) *name = own;
    const int type = cmd_hooks().attribute_type ? cmd_hooks().attribute_type(*name) : -1;
    if (type < 0) {
        refuse(msg::kelda::no_such_attribute, *name);
        return -1;
    }
    if (type == 0) {
        refuse(msg::kelda::attribute_has_no_type, *name);
        return -1;
    }
    return type;
}

// One value of an attribute suits its type (`before` values came first);
// false after a refusal.
bool attribute_value_fits(int type, const LexToken* v, int before, const char* name) {
    if (type == kAttrFlag) {
        refuse(msg::kelda::attribute_flag_takes_no_value, name);
        return false;
    }
    if (type == kAttrInteger && v->kind != LEX_INTEGER) {
        refuse(msg::kelda::attribute_takes_integers, name);
        return false;
    }
    if (type == kAttrReal && v->kind != LEX_INTEGER && v->kind != LEX_REAL) {
        refuse(msg::kelda::attribute_takes_numbers, name);
        return false;
    }
    if (type == kAttrText && before == 1) {
        refuse(msg::kelda::attribute_takes_one_text, name);
        return false;
    }
    return true;
}

// One attribute: its name, then each value after its ',', up to the next
// ';' or the end; false after a refusal.
bool read_one_attribute(AttributeRead& a) {
    const char* name = nullptr;
    const int type = attribute_name(a, &name);
    if (type < 0) return false;
    a.out.push_back(name);
    a.closer.push_back(false);
    ++a.i;
    int values = 0;
    while (a.i < a.t.size() && !is_separator_token(a.t[a.i], ";")) {
        if (!is_separator_token(a.t[a.i], ",")) {
            refuse(msg::kelda::attribute_value_must_follow_comma, name);
            return false;
        }
        ++a.i;
        if (a.i >= a.t.size() || a.t[a.i]->kind == LEX_SEPARATOR) {
            refuse(msg::kelda::attribute_value_must_follow_comma, name);
            return false;
        }
        if (!attribute_value_fits(type, a.t[a.i], values, name)) return false;
        a.out.push_back(a.t[a.i]->text);
        a.closer.push_back(false);
        ++values;
        ++a.i;
    }
    const bool value_optional = a.m->widget_kind == WK_ATTRIBUTE_NV || a.m->widget_kind == WK_ATTRIBUTE_NVR;
    if (type != kAttrFlag && values == 0 && !value_optional) {
        refuse(msg::kelda::attribute_needs_value, name);
        return false;
    }
    a.value_total += values;
    a.out.emplace_back();
    a.closer.push_back(true);
    return true;
}

// A sequence of attributes separated by ';', each a name and its values.
char** parse_attributes(ModifierNode* m, const Tokens& tk, int* count) {
    AttributeRead a{m, tk.list};
    for (;;) {
        if (!read_one_attribute(a)) return nullptr;
        if (a.i >= a.t.size()) break;
        ++a.i;  // the ';'
    }
    if ((m->flags & modflag::LIST) && a.value_total > m->max_count) {
        refuse(msg::kelda::too_many_values);
        return nullptr;
    }
    char** texts = text_array(a.out);
    for (size_t k = 0; k < a.out.size(); ++k)
        if (a.closer[k]) {
            std::free(texts[k]);
            texts[k] = nullptr;
        }
    *count = static_cast<int>(a.out.size());
    return texts;
}

// Candidates of the modifier level.
KeywordList* modifier_candidates(ModifierNode* tree, ModifierNode* current) {
    KeywordList* list = new_keyword_list();
    auto add = [&](ModifierNode* n) { add_keyword(list, n->label ? n->label : "", n, n->option_id); };
    auto open = [](ModifierNode* n) { return !n->given && !n->excluded; };
    if (!current) {
        for (ModifierNode* n = tree; n; n = n->next) add(n);
        return list;
    }
    for (ModifierNode* c = current->first_child; c; c = c->next)
        if (open(c)) add(c);
    std::vector<ModifierNode*> ancestors;
    for (ModifierNode* a = current->parent; a; a = a->parent) ancestors.insert(ancestors.begin(), a);
    for (ModifierNode* n = tree; n; n = n->next)
        if (open(n)) add(n);
    for (ModifierNode* a : ancestors)
        for (ModifierNode* n = a->first_child; n; n = n->next)
            if (open(n)) add(n);
    return list;
}

void show_dialog(ModifierNode* tree, ModifierNode* current) {
    if (!tree || !cmd_hooks().modifier_dialog_show || !current_group || !current_command) return;
    cmd_hooks().modifier_dialog_show(current_group->verb, current_command->object, current_command->command_name, tree,
                                     current);
}

void take_back(ModifierNode* m) {
    apply_exclusions(m, false);
    apply_enables(m, false);
    m->given = 0;
    m->dialog_set = 0;
}

}  // namespace

// ---------------------------------------------------------------- value list

void push_parameter_value(ModifierNode* m) {
    auto* v = static_cast<ValueNode*>(std::calloc(1, sizeof(ValueNode)));
    v->option_id = m->option_id;
    v->type = static_cast<int32_t>(m->type);
    v->name = m->value_name ? m->value_name : m->label;
    v->count = 1;
    if (ValueNode* last = last_node()) last->next = v;
    else value_list = v;
    m->given = 1;
}

void pop_parameter_value() {
    if (!value_list) return;
    ValueNode** p = &value_list;
    while ((*p)->next) p = &(*p)->next;
    free_node_values(*p);
    std::free(*p);
    *p = nullptr;
}

void clear_parameter_value() {
    ValueNode* v = last_node();
    if (!v) return;
    free_node_values(v);
    v->count = 1;
    v->int_value = 0;
    v->real_value = 0;
}

void free_value_list() {
    while (value_list) {
        ValueNode* v = value_list;
        value_list = v->next;
        free_node_values(v);
        std::free(v);
    }
}

ModifierNode* last_parameter_modifier(ModifierNode* tree) {
    ValueNode* v = last_node();
    return v ? find_modifier_by_id(tree, v->option_id) : nullptr;
}

namespace {

// A number of a value as the tokenizer took it: a leading '+' is the sign
// of a positive number, for an integer as for a real.
const char* unsigned_part(const char* s) { return *s == '+' ? s + 1 : s; }

int32_t value_to_int(const char* s) {
    long x = 0;
    const char* b = unsigned_part(s);
    std::from_chars(b, b + std::strlen(b), x);
    return static_cast<int32_t>(x);
}

double value_to_real(const char* s) {
    double x = 0;
    const char* b = unsigned_part(s);
    std::from_chars(b, b + std::strlen(b), x);
    return x;
}

}  // namespace

void store_parameter_value(ModifierNode* m, char** texts, int count, char* separators) {
    ValueNode* v = last_node();
    if (!v) {
        for (int i = 0; i < count; ++i) std::free(texts[i]);
        std::free(texts);
        std::free(separators);
        return;
    }
    free_node_values(v);
    const ModType t = m->type;
    if (t == ModType::INT) {
        v->int_value = count > 0 ? value_to_int(texts[0]) : 0;
        if (count > 1) {
            v->values.ints = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
            for (int i = 0; i < count; ++i) v->values.ints[i] = value_to_int(texts[i]);
        }
    } else if (t == ModType::REAL) {
        v->real_value = count > 0 ? value_to_real(texts[0]) : 0;
        if (count > 1) {
            v->values.reals = static_cast<double*>(std::malloc(sizeof(double) * count));
            for (int i = 0; i < count; ++i) v->values.reals[i] = value_to_real(texts[i]);
        }
    } else if (t == ModType::TOGGLE) {
        v->int_value = count > 0 && strcasecmp(texts[0], "On") == 0 ? 1 : 0;
    } else if (is_text_type(static_cast<int32_t>(t))) {
        v->values.texts = texts;
    }
    v->count = static_cast<int16_t>(count);
    v->separators = separators;
    if (m->flags & modflag::CHOICES) v->int_value = m->chosen;
    if (!is_text_type(static_cast<int32_t>(t))) {
        for (int i = 0; i < count; ++i) std::free(texts[i]);
        std::free(texts);
    }
}

namespace {

// A text value: the whole text, or with LIST the parts between the ','
// that are neither the last character nor after a backslash (which stays).
char** parse_text_value(const ModifierNode* m, const char* text, int* count) {
    std::vector<std::string> parts;
    const std::string s = text;
    if (m->flags & modflag::LIST) {
        std::string cur;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == ',' && i + 1 < s.size() && !(i > 0 && s[i - 1] == '\\')) {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur += s[i];
            }
        }
        parts.push_back(cur);
    } else {
        parts.push_back(s);
    }
    *count = static_cast<int>(parts.size());
    return text_array(parts);
}

// The value tokens of any other type, with the separator after each (a
// LIST alternates values and ',', a RANGE also takes '~'; else one token);
// false after a refusal.
bool split_value_tokens(const ModifierNode* m, const std::vector<LexToken*>& t, std::vector<const LexToken*>* values,
                        std::vector<char>* seps) {
    const bool list = m->flags & modflag::LIST;
    const bool range = m->flags & modflag::RANGE;
    if (!list && !range) {
        if (t.size() != 1) {
            refuse(msg::kelda::only_one_value);
            return false;
        }
        values->push_back(t[0]);
        return true;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        const bool is_sep = t[i]->kind == LEX_SEPARATOR;
        if (i % 2 == 0) {  // a value is due
            if (is_sep) {
                if (range && t[i]->text[0] == '~' && i > 0 && t[i - 1]->text[0] == '~')
                    refuse(msg::kelda::two_tildes_in_a_row);
                else refuse(msg::kelda::unexpected_separator);
                return false;
            }
            values->push_back(t[i]);
            seps->push_back(0);
            continue;
        }
        const char c = is_sep ? t[i]->text[0] : 0;
        if (!(c == ',' || (range && c == '~'))) {
            refuse(msg::kelda::unexpected_separator);
            return false;
        }
        seps->back() = c;
    }
    if (t.size() % 2 == 0) {
        refuse(msg::kelda::list_ends_with_separator);  // a separator at the end
        return false;
    }
    return true;
}

// Each number is of the modifier's kind and within its limits; false after
// a refusal.
bool numbers_fit(const ModifierNode* m, const std::vector<const LexToken*>& values) {
    const bool number = m->type == ModType::INT || m->type == ModType::REAL;
    for (const LexToken* v : values) {
        // A number longer than any the program reads is refused, not cut.
        if (number && v->text && std::strlen(v->text) > kLongestNumber) {
            refuse(msg::kelda::value_outside_limits);
            return false;
        }
        if (m->type == ModType::INT) {
            if (v->kind != LEX_INTEGER || v->integer < INT32_MIN || v->integer > INT32_MAX) {
                refuse(msg::kelda::integer_expected);
                return false;
            }
            if (!within_limits(m, static_cast<double>(v->integer))) {
                refuse_outside(m);
                return false;
            }
        } else if (m->type == ModType::REAL) {
            if (v->kind != LEX_INTEGER && v->kind != LEX_REAL) {
                refuse(msg::kelda::number_expected);
                return false;
            }
            if (!within_limits(m, v->real)) {
                refuse_outside(m);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

char** parse_parameter_value(ModifierNode* m, const char* text, int* count, char** separators) {
    *count = 0;
    if (separators) *separators = nullptr;
    if (!m || !text) return nullptr;
    Tokens tk(text);
    if (tk.list.empty()) return nullptr;
    if (m->type == ModType::STRING) return parse_text_value(m, text, count);
    if (m->type == ModType::FILENAME) {
        *count = 1;
        return text_array({text});
    }
    if (m->type == ModType::ATTRIBUTE) return parse_attributes(m, tk, count);

    std::vector<const LexToken*> values;
    std::vector<char> seps;
    if (!split_value_tokens(m, tk.list, &values, &seps)) return nullptr;
    if ((m->flags & modflag::LIST) && static_cast<int>(values.size()) > m->max_count) {
        refuse(msg::kelda::too_many_values);
        return nullptr;
    }
    if (!numbers_fit(m, values)) return nullptr;
    std::vector<std::string> texts;
    for (const LexToken* v : values) texts.push_back(v->text);
    *count = static_cast<int>(texts.size());
    if ((m->flags & modflag::RANGE) && separators) {
        *separators = static_cast<char*>(std::malloc(seps.size()));
        std::memcpy(*separators, seps.data(), seps.size());
    }
    return text_array(texts);
}

ModifierNode* find_missing_parameter(ModifierNode* tree) {
    for (ModifierNode* n = tree; n; n = n->next) {
        if ((n->flags & modflag::REQUIRED) && !n->given && !n->excluded && !n->dialog_set) return n;
        if (n->given || n->dialog_set)
            if (ModifierNode* c = find_missing_parameter(n->first_child)) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- runner

void pending_highlight_append(int entity) {
    auto* grown = static_cast<int*>(std::realloc(pending_highlights, sizeof(int) * (pending_highlight_count + 1)));
    if (!grown) return;
    pending_highlights = grown;
    pending_highlights[pending_highlight_count++] = entity;
}

[[noreturn]] void abort_not_found(const std::string& report, AbortCode code) {
    console_report(report.c_str());
    abort_command(code);
}

[[noreturn]] void abort_command(AbortCode code) {
    abort_code = code;
    if (g_handler_depth == 0) {
        // Only the runner can end a command; nothing else may be unwound.
        std::fprintf(stderr, "abort_command(%d) called while no command runs\n", static_cast<int>(code));
        std::abort();
    }
    throw CommandAbort{code};
}

namespace {

// A command that ended in an error while its line came from a file or a
// macro takes the rest of that line with it: its words (the answers it did
// not read) are not read as commands. What was dropped is said with its place.
void drop_rest_of_line() {
    std::string file;
    int line = 0;
    if (!input_place(&file, &line)) return;
    std::string rest = discard_input_line();
    // A macro's line ends in its line end: only words dropped are said.
    const size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return;
    rest = rest.substr(start, rest.find_last_not_of(" \t\r\n") + 1 - start);
    std::string text;
    if (msg_text("kelda_msg", msg::kelda::rest_of_line_not_run, text, rest.c_str()))
        console_print_always(("\n" + file + ":" + std::to_string(line) + ": " + text + "\n").c_str());
}

}  // namespace

unsigned running_command() { return g_running_command; }

const char* current_modifier_file() { return current_command ? current_command->command_name : nullptr; }

int run_command(MenuGroup* group, MenuItem* item, ValueNode* values) {
    CmdHooks& h = cmd_hooks();
    const bool macro = kmac_is_running();
    if (pending_highlight_count > 0) {
        for (int i = 0; i < pending_highlight_count; ++i)
            if (h.redraw_entity) h.redraw_entity(pending_highlights[i], 1);
        std::free(pending_highlights);
        pending_highlights = nullptr;
        pending_highlight_count = 0;
    }
    if (!item || !item->handler) {
        prompt_refuse_msg(msg::kelda::command_not_available);
        return 1;
    }
    record_command_line();
    const std::string group_word = group && group->verb ? group->verb : "";
    const std::string command_word = item->object ? item->object : "";
    if (macro) {
        if (h.undo_ignore) h.undo_ignore(1);
    } else {
        if (h.undo_ignore) h.undo_ignore(0);
        if (h.undo_begin) h.undo_begin((group_word + " " + command_word).c_str());
    }
    prompt_write(("\n" + group_word + " " + command_word + "... ").c_str(), 0);
    if (!macro && !is_replaying() && h.menubar_set_sensitive) h.menubar_set_sensitive(0);

    const uint32_t flag = item->flag;  // the handler may replace the menu items
    abort_code = 0;
    ++g_handler_depth;
    const unsigned outer = std::exchange(g_running_command, ++g_commands_run);
    bool aborted = false;
    try {
        item->handler(values, ':');
    } catch (const CommandAbort&) {
        aborted = true;  // abort_code holds the code
    }
    g_running_command = outer;
    --g_handler_depth;
    if (abort_code == ABORT_EXIT) return 0;
    // A command that changed nothing, however it ended, leaves no step.
    if (!macro && h.undo_end) h.undo_end();
    if (aborted) drop_rest_of_line();

    if (!macro && !is_replaying()) {
        if (h.set_cursor) h.set_cursor(1, 1);
        if (h.menubar_set_sensitive) h.menubar_set_sensitive(1);
        if (h.status_update) h.status_update();
        if (h.autosave_after_command) h.autosave_after_command();
    }
    gfxClearSys(1);
    if (h.clear_all_tmpgfx) h.clear_all_tmpgfx();
    if (!(flag & CMD_NO_REDRAW) && !macro && h.redraw_all) h.redraw_all();
    prompt_write("\nCommand ?", 0);
    return 1;
}

// ---------------------------------------------------------------- the loop

namespace {

// The four levels of the command line: a group word, a command word, then
// modifiers and, for a modifier that takes one, its value.
enum class Level { group, command, modifier, value, quit };

// What the levels share while one command line is read.
struct CommandLine {
    ModifierNode* tree = nullptr;     // the command's modifier tree (null: none)
    ModifierNode* current = nullptr;  // the modifier last given (the one a value belongs to)
    bool dialog_used = false;         // the modifier dialog was opened for this command
    // A command without modifiers whose word came from a file or a macro:
    // it runs at its line end (or at a ':' before it), and queues nothing
    // that a later command could read.
    bool run_at_line_end = false;
    // The command word came from a string a command pushed ("input kmac @").
    bool pushed = false;
    ReadResult rr = ReadResult::done;  // how the last word was read
};

// The line is over, given up or run: the dialog opened for it goes too, so
// that no Execute is left on screen for a line that is no more.
void close_dialog(CommandLine& c) {
    if (c.dialog_used && c.tree && cmd_hooks().modifier_dialog_hide) cmd_hooks().modifier_dialog_hide(c.tree);
    c.dialog_used = false;
}

// Abort or an empty line at any level after the first: a fresh prompt.
Level start_over(CommandLine& c) {
    close_dialog(c);
    c.run_at_line_end = false;
    c.pushed = false;
    window_input_first(false);
    command_prompt();
    return Level::group;
}

// The group words; kept while the group table stays the same.
KeywordList* group_candidates() {
    static KeywordList* groups = nullptr;
    static int groups_generation = -1;
    if (!groups || groups_generation != menu_groups_generation) {
        free_keyword_list(groups);
        groups = new_keyword_list();
        for (int i = 0; i < menu_group_count; ++i) add_keyword(groups, menu_groups[i].verb, &menu_groups[i], i);
        groups_generation = menu_groups_generation;
    }
    return groups;
}

// The command words of a group (freed by the caller).
KeywordList* command_candidates(const MenuGroup* group) {
    KeywordList* list = new_keyword_list();
    for (int i = 0; i < group->count; ++i) add_keyword(list, group->items[i].object, &group->items[i], i);
    return list;
}

Level read_group(CommandLine& c) {
    free_value_list();
    KeywordList* groups = group_candidates();
    command_line_state(false);
    current_group = static_cast<MenuGroup*>(select_keyword(groups, LEVEL_GROUP, &c.rr, nullptr));
    if (cmd_hooks().startup_picture_end) cmd_hooks().startup_picture_end();
    switch (c.rr) {
    case ReadResult::done: command_line_state(true); return Level::command;
    case ReadResult::end_of_line: command_prompt(); break;
    case ReadResult::abort: erase_word(); break;  // the word begun goes with it
    case ReadResult::comment_star:
    case ReadResult::comment_dot:
        read_line();  // a comment line: dropped
        command_prompt();
        break;
    default: break;
    }
    return Level::group;
}

Level read_command(CommandLine& c) {
    KeywordList* list = command_candidates(current_group);
    current_command = static_cast<MenuItem*>(select_keyword(list, LEVEL_COMMAND, &c.rr, nullptr));
    free_keyword_list(list);
    switch (c.rr) {
    case ReadResult::done:
        c.tree = modifier_get(current_command->command_name, current_command);
        c.pushed = last_input_pushed();
        c.run_at_line_end = !c.tree && last_input_from_file();
        if (!c.tree && !c.run_at_line_end) queue_command_end();
        // Nothing is left to read for it but its line end: a nested file
        // that ends here ends its line, and so runs it.
        if (c.run_at_line_end) command_line_state(false);
        c.current = nullptr;
        c.dialog_used = false;
        return Level::modifier;
    case ReadResult::abort:
    case ReadResult::end_of_line: return start_over(c);
    case ReadResult::back: erase_word(); return Level::group;
    default: return Level::command;
    }
}

// Back over the last modifier given: a flag is taken back at once, a value
// is cleared and asked again.
Level back_over_modifier(CommandLine& c) {
    erase_word();
    ModifierNode* last = last_parameter_modifier(c.tree);
    if (!last) return Level::command;
    c.current = last;
    if (last->type == ModType::FLAG) {
        take_back(last);
        pop_parameter_value();
        return Level::modifier;
    }
    clear_parameter_value();
    return Level::value;
}

// ':' after the modifiers: a required one still missing is named, else the
// command runs (quit when it ended the program).
Level execute(CommandLine& c) {
    if (ModifierNode* missing = find_missing_parameter(c.tree)) {
        std::string text;
        msg_text("kelda_msg", msg::kelda::modifier_required, text, missing->label);
        if (cmd_hooks().message_box) {
            cmd_hooks().message_box(msg::kelda::modifier_required, missing->label);
            console_report_place(text.c_str());  // from a file: where it was
        } else {
            prompt_refuse_text(text.c_str());
        }
        return Level::modifier;
    }
    close_dialog(c);
    window_input_first(false);
    echo_char(':');
    if (run_command(current_group, current_command, value_list) == 0) return Level::quit;
    return start_over(c);
}

Level read_modifier(CommandLine& c) {
    KeywordList* list = modifier_candidates(c.tree, c.current);
    auto* m = static_cast<ModifierNode*>(select_keyword(list, LEVEL_MODIFIER, &c.rr, nullptr));
    free_keyword_list(list);
    switch (c.rr) {
    case ReadResult::done:
        c.current = m;
        push_parameter_value(m);
        apply_exclusions(m, true);
        apply_enables(m, true);
        return m->type == ModType::FLAG ? Level::modifier : Level::value;
    case ReadResult::end_of_line:
        if (c.run_at_line_end) return execute(c);
        return start_over(c);
    case ReadResult::abort: return start_over(c);
    case ReadResult::back: return back_over_modifier(c);
    case ReadResult::dialog:
        if (c.tree) {
            show_dialog(c.tree, c.current);
            c.dialog_used = true;
            // The dialog of a command pushed from a file or a macro (a
            // titled macro's input) is answered before they go on: their
            // next line is no part of its command line.
            if (c.pushed) window_input_first(true);
        }
        return Level::modifier;
    case ReadResult::execute: return execute(c);
    default: return Level::modifier;
    }
}

// One of the words of a closed list (the choices of a text modifier, or On
// and Off), copied into *chosen; null when none was taken.
char* read_choice(CommandLine& c, ModifierNode* m, std::string* chosen) {
    KeywordList* list = new_keyword_list();
    static const char* on_off[] = {"On", "Off"};
    if (m->type == ModType::TOGGLE) {
        add_keyword(list, on_off[0], const_cast<char*>(on_off[0]), 0);
        add_keyword(list, on_off[1], const_cast<char*>(on_off[1]), 1);
    } else {
        for (int i = 0; i < m->choice_count; ++i)
            add_keyword(list, m->choices[i], reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), i);
    }
    void* r = select_keyword(list, LEVEL_VALUE, &c.rr, nullptr);
    free_keyword_list(list);
    if (c.rr != ReadResult::done) return nullptr;
    if (m->type == ModType::TOGGLE) {
        *chosen = static_cast<const char*>(r);
    } else {
        m->chosen = static_cast<int32_t>(reinterpret_cast<intptr_t>(r) - 1);
        *chosen = m->choices[m->chosen];
    }
    return chosen->data();
}

Level read_value(CommandLine& c) {
    ModifierNode* m = c.current;
    std::string chosen_text;
    const bool text_type = m->type == ModType::STRING || m->type == ModType::FILENAME || m->type == ModType::ATTRIBUTE;
    char* text = (text_type && (m->flags & modflag::CHOICES)) || m->type == ModType::TOGGLE
                     ? read_choice(c, m, &chosen_text)
                     : read_text(LEVEL_VALUE, &c.rr);
    switch (c.rr) {
    case ReadResult::done: {
        int count = 0;
        char* seps = nullptr;
        if (char** texts = parse_parameter_value(m, text, &count, &seps)) {
            store_parameter_value(m, texts, count, seps);
            return Level::modifier;
        }
        // In a file or macro a refused value ends its line, said once by the
        // parser with its place: the words after it are neither its value
        // nor further modifiers (typed, the value is asked again).
        if (last_input_from_file()) {
            discard_input_line();
            return start_over(c);
        }
        flush_events();
        erase_word();
        if (c.dialog_used) {
            m->value_error = 1;
            show_dialog(c.tree, m);
        }
        return Level::value;
    }
    case ReadResult::abort:
    case ReadResult::end_of_line: return start_over(c);
    case ReadResult::back:
        erase_word();
        pop_parameter_value();
        take_back(m);
        return Level::modifier;
    default: return Level::value;
    }
}

}  // namespace

bool line_starts_command(std::string_view line) {
    ReadResult rr = ReadResult::done;
    size_t used = 0;
    const auto* group = static_cast<MenuGroup*>(match_keyword_text(group_candidates(), LEVEL_GROUP, line, &rr, &used));
    if (rr == ReadResult::comment_star || rr == ReadResult::comment_dot) return true;
    if (!group) return false;
    KeywordList* commands = command_candidates(group);
    const bool command = match_keyword_text(commands, LEVEL_COMMAND, line.substr(used), &rr, nullptr) != nullptr;
    free_keyword_list(commands);
    return command;
}

void command_loop() {
    CommandLine c;
    Level level = Level::group;
    command_prompt();
    while (level != Level::quit && c.rr != ReadResult::end_of_input) {
        switch (level) {
        case Level::group: level = read_group(c); break;
        case Level::command: level = read_command(c); break;
        case Level::modifier: level = read_modifier(c); break;
        case Level::value: level = read_value(c); break;
        case Level::quit: break;
        }
    }
    free_value_list();
}
