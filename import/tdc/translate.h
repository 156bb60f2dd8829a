// Translation of a TDC picture's dynamics into the operator station's
// notation: variable references, operands, conditions with their
// enumeration states, display formats, the IF / ELSEIF / ELSE statements of
// an EXPRESSION, the SET and GOTO actions of a branch, and the keyword
// actions of a pick area (TARGET ACTION) written as the "ActionList" script.
//
// Every translation reads the side tables of the import in progress and
// reports what it cannot resolve through the translator's warning sink (the
// console in the program, a string in the tests), each warning ended by a
// line end. Nothing here ends the import.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/tdc/reader.h"

namespace tdc {

struct Translator {
    const Tables& tables;
    std::function<void(const std::string&)> warn;  // one warning, with its line end
};

// $LOOP.PV -> %(_TDC_LOOP):PV, &MODE -> %(TDC_MODE), TAG(3).PV -> TAG[3]:PV;
// a standard variable is written under its own name: VAR01G.PV ->
// %(_TDC_VAR01G):PV.
std::string translate_reference(const std::string& reference);

// Operand kinds of translate_operand.
enum OperandKind : int {
    TDC_OPERAND_WORD = 0,       // passed on unchanged
    TDC_OPERAND_QUOTED = 1,     // a quoted text
    TDC_OPERAND_NUMBER = 2,     // a number, or ON/OFF/TRUE/FALSE as 1/0
    TDC_OPERAND_REFERENCE = 3,  // a dotted point reference
    TDC_OPERAND_CALL = 4,       // &name, or a G_ / GS_ call
    TDC_OPERAND_STANDARD = 5,   // a standard picture variable
};
// One operand (the text of one action operand, e.g. "GS_(X.PV)").
std::string translate_operand(const Translator& t, const std::string& operand, OperandKind* kind);

// A condition in the run-time notation:
// LOOP.MODE = AUTO -> {LOOP:MODE} == <value of AUTO>.
std::string translate_condition(const Translator& t, const std::string& condition);
// One word of a condition: a standard variable, an enumeration state of the
// variable's group, ON/OFF/TRUE/FALSE, or the word itself with a warning.
std::string translate_condition_word(const Translator& t, const std::string* variable, const std::string& word);

// The standard picture variable the word begins with, or null; of two
// names the word begins with, the longer ("VAR01G", not "VAR01").
const char* standard_variable(const std::string& word);
// The table of standard picture variables, in its search order.
const std::vector<std::string>& standard_variables();

// Display formats: I999 -> %3d, R999.99 -> %6.2f, TEXT:12 -> %-12s.
enum FormatKind : int { TDC_FORMAT_NONE = 0, TDC_FORMAT_INTEGER = 1, TDC_FORMAT_REAL = 2, TDC_FORMAT_TEXT = 3 };
std::optional<std::string> translate_format(const std::string& format, FormatKind* kind);

// The statements of an EXPRESSION whose text begins with "IF".
enum BranchKind : int { TDC_BRANCH_IF = 0, TDC_BRANCH_ELSEIF = 1, TDC_BRANCH_ELSE = 2 };
struct Branch {
    BranchKind kind = TDC_BRANCH_IF;
    std::optional<std::string> condition;   // none for ELSE
    std::optional<std::string> translated;  // the condition translated; none for ELSE
    std::optional<std::string> action;      // none when an IF or ELSEIF has no THEN
};
struct IfStatement {
    std::vector<Branch> branches;
};
using StatementList = std::vector<IfStatement>;
StatementList parse_statements(const Translator& t, const std::string& expression);
// The statements of an object's "EXPRESSION" attribute (empty when it has
// none or its text does not begin with "IF").
StatementList statements_of(const Translator& t, const Object& o);

// A SET action: colour -1 (none) or 0-15, reverse, blink. False unless the
// branch's action is a SET.
bool branch_set(const Branch& b, int* colour, bool* reverse, bool* blink);
bool branch_is_goto(const Branch& b);

// Row of the TARGET ACTION keyword table (0-18), -2 for a word beginning
// with "{", -1 otherwise.
int find_action_keyword(const std::string& word);

// The whole "ActionList" script of a TARGET ACTION value, items in the order
// they are written (every item ends "; ").
std::string target_action_script(const Translator& t, const std::string& actions);
// Translates the TARGET's "TARGET ACTION" onto the pick entity's script.
void translate_target_actions(const Translator& t, const Object& target, int pick_entity);
// Appends to the entity's "ActionList" text attribute (made when missing).
void append_action_list(int entity, const std::string& text);

}  // namespace tdc
