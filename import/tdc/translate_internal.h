// Pieces shared by the expression translation and the TARGET ACTION
// script: tokens of the system library's tokenizer held as values, the
// operand rules on a token list, and the check on texts pasted into the
// run-time notation.
#pragma once

#include <strings.h>

#include <string>
#include <vector>

#include "import/tdc/translate.h"
#include "platform/lumsys/lumsys.h"

namespace tdc {

// The separators of TARGET ACTION lists and of their operands.
inline constexpr const char* kActionSeparators = "(),;";

struct Token {
    int kind = LEX_END;  // LexKind
    bool quoted = false;
    std::string text;
};
std::vector<Token> tokenize(const std::string& text, const char* separators);
bool is_separator(const std::vector<Token>& tokens, size_t i, char c);
bool is_number(const Token& k);
bool is_word(const Token& k);

bool starts_with_nocase(const std::string& text, const char* word);
bool equals_nocase(const std::string& text, const char* word);
void warn(const Translator& t, const std::string& text);

// The operand at tokens[*i] (tokens before `end` only); *i is left on the
// operand's last token.
std::string operand_at(const std::vector<Token>& tokens, size_t* i, size_t end, OperandKind* kind);

// False when the text holds what would end an item, an argument in double
// quotes (`quoted`) or out of them, a condition in single quotes or a line.
bool notation_safe(const std::string& text, bool quoted);

// Enumeration rows by group, case aside (the order the reader sorts them in).
struct GroupLess {
    bool operator()(const Enumeration& a, const std::string& g) const {
        return strcasecmp(a.group.c_str(), g.c_str()) < 0;
    }
    bool operator()(const std::string& g, const Enumeration& a) const {
        return strcasecmp(g.c_str(), a.group.c_str()) < 0;
    }
};

// The colour-name row whose name equals the word, -1 when none.
int colour_name(const std::string& word);

}  // namespace tdc
