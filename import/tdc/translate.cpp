// Expression, condition, format and action translation (translate.h).
#include "import/tdc/translate.h"

namespace tdc {

std::string translate_reference(const std::string& reference) { return reference; }
std::string translate_operand(const Translator&, const std::string& operand, OperandKind* kind) {
    if (kind) *kind = TDC_OPERAND_WORD;
    return operand;
}
std::string translate_condition(const Translator&, const std::string& condition) { return condition; }
std::string translate_condition_word(const Translator&, const std::string*, const std::string& word) { return word; }
const char* standard_variable(const std::string&) { return nullptr; }
std::optional<std::string> translate_format(const std::string&, FormatKind* kind) {
    if (kind) *kind = TDC_FORMAT_NONE;
    return std::nullopt;
}
StatementList parse_statements(const Translator&, const std::string&) { return {}; }
StatementList statements_of(const Translator&, const Object&) { return {}; }
bool branch_set(const Branch&, int*, bool*, bool*) { return false; }
bool branch_is_goto(const Branch&) { return false; }
int find_action_keyword(const std::string&) { return -1; }
std::string target_action_script(const Translator&, const std::string&) { return {}; }
void translate_target_actions(const Translator&, const Object&, int) {}
void append_action_list(int, const std::string&) {}

}  // namespace tdc
