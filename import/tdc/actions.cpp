// The TARGET ACTION keyword actions of a pick area, written as the
// "ActionList" script of the pick entity (translate.h).
//
// A TARGET ACTION value is a list of actions ended by ";", each a keyword
// with its operands in parentheses: SCHEM(PUMPS); S_INT(COUNT, 3). The
// first loop writes every action but MULT_OV in order; the IF, ELSE and
// ENDIF keywords open, split and close a block, and the actions inside it
// are written with the "ActionIf=*," prefix in place of "Action=". The
// second loop writes the MULT_OV popups, always last.
//
// Every text taken from the source is checked before it is pasted into an
// item (notation_safe): the script has no escape, so a text that would end
// an item or an argument is refused with a warning and its action is not
// written. A refused IF leaves out its whole block, up to its ENDIF.
#include <strings.h>

#include <optional>

#include "cmdkit/cmdkit.h"
#include "import/tdc/translate.h"
#include "import/tdc/translate_internal.h"
#include "platform/lumdb/lumdb.h"

namespace tdc {

namespace {

enum ActionRow : int {
    ACT_SCHEM = 0,
    ACT_MULT_OV = 1,
    ACT_S_INT = 2,
    ACT_S_REAL = 3,
    ACT_S_STR = 4,
    ACT_S_BOOL = 5,
    ACT_USER_CZ = 6,
    ACT_SS_ENM = 7,
    ACT_GROUP = 8,
    ACT_SS_INT = 9,
    ACT_SS_REAL = 10,
    ACT_SS_STR = 11,
    ACT_SS_BOOL = 12,
    ACT_IF = 13,
    ACT_ELSE = 14,
    ACT_ENDIF = 15,
    ACT_QUE_KEY = 16,
    ACT_UPDATE = 17,
    ACT_DETAIL = 18,
    ACT_COMMENT = -2,
    ACT_UNKNOWN = -1,
};

constexpr const char* kKeywords[] = {"SCHEM",  "MULT_OV", "S_INT",   "S_REAL",  "S_STR",  "S_BOOL",  "USER_CZ",
                                     "SS_ENM", "GROUP",   "SS_INT",  "SS_REAL", "SS_STR", "SS_BOOL", "IF",
                                     "ELSE",   "ENDIF",   "QUE_KEY", "UPDATE",  "DETAIL"};

const std::string kQuote = "\"";

struct Operand {
    size_t first = 0, end = 0;  // tokens [first, end)
};

struct Action {
    std::string keyword;
    int row = ACT_UNKNOWN;
    std::vector<Operand> operands;
};

// The actions of a token list: runs up to each ";" token, the first token
// the keyword, the operands the comma-separated token runs between its
// parentheses (nested parentheses stay inside their operand; an empty
// operand keeps its place).
std::vector<Action> split_actions(const std::vector<Token>& k) {
    std::vector<Action> out;
    size_t i = 0;
    while (i < k.size()) {
        size_t end = i;
        while (end < k.size() && !is_separator(k, end, ';')) ++end;
        if (end > i) {
            Action a;
            a.keyword = k[i].text;
            a.row = find_action_keyword(a.keyword);
            if (is_separator(k, i + 1, '(')) {
                int depth = 0;
                size_t first = i + 2, j = i + 2;
                for (; j < end; ++j) {
                    if (is_separator(k, j, '(')) {
                        ++depth;
                    } else if (is_separator(k, j, ')')) {
                        if (depth == 0) break;
                        --depth;
                    } else if (depth == 0 && is_separator(k, j, ',')) {
                        a.operands.push_back({first, j});
                        first = j + 1;
                    }
                }
                a.operands.push_back({first, j});
            }
            out.push_back(std::move(a));
        }
        i = end + 1;
    }
    return out;
}

struct ScriptWriter {
    const Translator& t;
    const std::vector<Token>& k;
    std::string out;
    bool inside_if = false;
    bool skipping = false;  // a refused IF's block

    std::string prefix() const { return inside_if ? "ActionIf=*," : "Action="; }

    // The operand as written: its tokens' texts joined.
    std::string written(const Operand& o) const {
        std::string text;
        for (size_t i = o.first; i < o.end; ++i) text += k[i].text;
        return text;
    }
    // The operand translated; none (with a warning) when its tokens are
    // more than one operand, as `"a""b"` is.
    std::optional<std::string> translated(const Action& a, const Operand& o, OperandKind* kind) {
        size_t i = o.first;
        std::string text = operand_at(k, &i, o.end, kind);
        if (o.end > o.first && i + 1 < o.end) {
            warn(t, "Warning: TARGET ACTION " + a.keyword + " operand " + written(o) +
                        " is not one value; action not processed\n");
            return std::nullopt;
        }
        return text;
    }

    void not_processed(const Action& a) { warn(t, "Warning: TARGET ACTION " + a.keyword + " not processed\n"); }
    // False (with a warning) when a text cannot stand in the script.
    bool safe(const Action& a, const std::string& text, bool quoted) {
        if (notation_safe(text, quoted)) return true;
        warn(t, "Warning: TARGET ACTION " + a.keyword + " value \"" + text +
                    "\" cannot stand in an action script; action not processed\n");
        return false;
    }
    // A picture or symbol name: a plain file name inside its folder.
    bool name_safe(const Action& a, const std::string& name) {
        bool ok = !name.empty() && notation_safe(name, false) && name.find("..") == std::string::npos &&
                  name.find_first_of("/\\$") == std::string::npos;
        if (!ok)
            warn(t, "Warning: TARGET ACTION " + a.keyword + " name \"" + name +
                        "\" is not a plain picture name; action not processed\n");
        return ok;
    }

    void schem(const Action& a) {
        const std::string name = written(a.operands[0]);
        if (!name_safe(a, name)) return;
        const std::string p = prefix();
        out += p + "Set,_PRIORTYPE,MIMIC; " + p + "Set,_PRIOR,%_CURRENT; " + p + "Load," + kQuote +
               "$TDC_GRAPHIC_DIR/" + name + ".vzd" + kQuote + "; ";
    }
    void set_local(const Action& a) {
        const std::string variable = written(a.operands[0]);
        OperandKind kind;
        std::optional<std::string> value = translated(a, a.operands[1], &kind);
        if (!value) return;
        if (kind == TDC_OPERAND_WORD) value->clear();
        if (!safe(a, variable, false) || !safe(a, *value, true)) return;
        out += prefix() + "Set,_TDC_" + variable + "," + kQuote + *value + kQuote + "; ";
    }
    void change_zone(const Action& a) {
        const std::optional<std::string> x = translated(a, a.operands[0], nullptr);
        if (!x || !safe(a, *x, true)) return;
        const std::string p = prefix();
        out += p + "Set,_TDC_CZ_ENTY," + kQuote + *x + kQuote + "; " + p + "Set,_TAG_NAME," + kQuote + *x + kQuote +
               "; " + p + "Set,_CHANGEZONE_UP," + kQuote + "TRUE" + kQuote + "; ";
    }
    // The state's number comes from the enumeration group of the point's
    // parameter, which only a dotted reference names: any other variable
    // would send the state's name as a number, so the action is left out.
    void send_enumeration(const Action& a) {
        OperandKind kind;
        const std::optional<std::string> variable = translated(a, a.operands[0], &kind);
        const std::string as_written = written(a.operands[0]);
        if (!variable) return;
        if (kind != TDC_OPERAND_REFERENCE) {
            warn(t, "Warning: TARGET ACTION SS_ENM variable " + as_written +
                        " is not a point reference; action not processed\n");
            return;
        }
        const std::string state = translate_condition_word(t, &as_written, written(a.operands[1]));
        if (!safe(a, *variable, true) || !safe(a, state, false)) return;
        out += prefix() + "Send,SetVariable,S," + kQuote + *variable + kQuote + ",I," + state + "; ";
    }
    void group(const Action& a) {
        const std::optional<std::string> g = translated(a, a.operands[0], nullptr);
        if (!g || !safe(a, *g, false)) return;
        out += prefix() + "LoadGroup," + *g + "," + kQuote + "%_GROUPFILE_" + kQuote + "; ";
    }
    void send(const Action& a) {
        const std::optional<std::string> variable = translated(a, a.operands[0], nullptr);
        const std::optional<std::string> value = translated(a, a.operands[1], nullptr);
        if (!variable || !value || !safe(a, *variable, true) || !safe(a, *value, false)) return;
        const char* type = a.row == ACT_SS_REAL ? ",R," : a.row == ACT_SS_STR ? ",S," : ",I,";
        out += prefix() + "Send,SetVariable,S," + kQuote + *variable + kQuote + type + *value + "; ";
    }
    void open_if(const Action& a) {
        std::optional<std::string> condition;
        if (!a.operands.empty()) condition = translated(a, a.operands[0], nullptr);
        if (condition && condition->empty()) {
            not_processed(a);
            condition.reset();
        }
        if (!condition || !safe(a, *condition, true)) {
            warn(t, "Warning: TARGET ACTION IF refused: the actions up to its ENDIF are left out\n");
            skipping = true;
            return;
        }
        out += "ActionIf='" + *condition + "',NOP; ";
        inside_if = true;
    }
    void que_key(const Action& a) {
        const std::string key = written(a.operands[0]);
        for (const QueKey& q : t.tables.que_keys)
            if (strcasecmp(q.key.c_str(), key.c_str()) == 0) {
                out += q.translation;
                return;
            }
        warn(t, "Warning: QUE_KEY translation " + key + " not found\n");
    }

    void first_loop(const Action& a) {
        if (skipping) {
            if (a.row == ACT_ENDIF) skipping = inside_if = false;
            return;
        }
        static const size_t kOperands[] = {1, 1, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 2, 0, 0, 0, 1, 0, 0};
        if (a.row >= 0 && a.row != ACT_IF && a.operands.size() < kOperands[a.row]) {
            if (a.row != ACT_MULT_OV) not_processed(a);
            return;
        }
        switch (a.row) {
        case ACT_SCHEM: schem(a); break;
        case ACT_S_INT:
        case ACT_S_REAL:
        case ACT_S_STR:
        case ACT_S_BOOL: set_local(a); break;
        case ACT_USER_CZ: change_zone(a); break;
        case ACT_SS_ENM: send_enumeration(a); break;
        case ACT_GROUP: group(a); break;
        case ACT_SS_INT:
        case ACT_SS_REAL:
        case ACT_SS_STR:
        case ACT_SS_BOOL: send(a); break;
        case ACT_IF: open_if(a); break;
        case ACT_ELSE: out += "ActionElse=NOP; "; break;
        case ACT_ENDIF:
            out += "ActionEndif; ";
            inside_if = false;
            break;
        case ACT_QUE_KEY: que_key(a); break;
        case ACT_MULT_OV:
        case ACT_UPDATE:
        case ACT_DETAIL:
        case ACT_COMMENT: break;
        default: not_processed(a); break;
        }
    }

    void popup(const Action& a) {
        if (a.operands.empty()) {
            not_processed(a);
            return;
        }
        const std::string name = written(a.operands[0]);
        if (!name_safe(a, name)) return;
        out += "Action=RemovePopup,100; Action=Popup,$TDC_SYM_DIR/" + name + ",0,0,100; ";
    }
};

}  // namespace

int find_action_keyword(const std::string& word) {
    if (!word.empty() && word[0] == '{') return ACT_COMMENT;
    for (int row = 0; row < static_cast<int>(std::size(kKeywords)); ++row)
        if (equals_nocase(word, kKeywords[row])) return row;
    return ACT_UNKNOWN;
}

std::string target_action_script(const Translator& t, const std::string& actions) {
    const std::vector<Token> tokens = tokenize(actions, kActionSeparators);
    const std::vector<Action> list = split_actions(tokens);
    ScriptWriter w{t, tokens, {}};
    for (const Action& a : list) w.first_loop(a);
    for (const Action& a : list)
        if (a.row == ACT_MULT_OV) w.popup(a);
    return w.out;
}

void translate_target_actions(const Translator& t, const Object& target, int pick_entity) {
    const Attribute* a = find_attribute(target, "TARGET ACTION");
    if (!a || a->values.empty()) return;
    const std::string script = target_action_script(t, a->values[0]);
    if (!script.empty()) append_action_list(pick_entity, script);
}

void append_action_list(int entity, const std::string& text) {
    DrawingContext* d = cmd::ctx();
    std::string value = text;
    if (const char* old = dbHasTextAttr(d, entity, "ActionList")) value = old + text;
    dbAddAttr(d, entity, "ActionList", 1, value.c_str());
}

}  // namespace tdc
