// Expression, condition, format and statement translation (translate.h);
// the TARGET ACTION script is in actions.cpp.
#include "import/tdc/translate.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdproc/console.h"
#include "import/tdc/translate_internal.h"

namespace tdc {

// ---------------------------------------------------------------------------
// Shared helpers

bool starts_with_nocase(const std::string& text, const char* word) {
    // A prefix test, so "THEN" also matches a longer word that begins with it. The statement
    // parser relies on this for its keywords; where a whole word must match, equals_nocase is
    // used.
    const size_t n = std::strlen(word);
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}

bool equals_nocase(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// A translator with its own warn callback receives the text there; without one it goes to the
// console.
void warn(const Translator& t, const std::string& text) {
    if (t.warn) t.warn(text);
    else console_print(text.c_str());
}

// Copies the lexer's linked list into a vector, so that the translators can look ahead by index,
// and frees the list. The end marker is left out and a null text becomes an empty one, so later
// code needs no null checks.
std::vector<Token> tokenize(const std::string& text, const char* separators) {
    std::vector<Token> out;
    LexToken* list = gfxTokenize(text.c_str(), separators);
    for (const LexToken* k = list; k && k->kind != LEX_END; k = k->next)
        out.push_back(Token{k->kind, k->quoted != 0, k->text ? k->text : ""});
    gfxFreeLexToken(&list);
    return out;
}

// Checks the index itself, so callers may ask about tokens beyond the end and simply get false.
bool is_separator(const std::vector<Token>& tokens, size_t i, char c) {
    return i < tokens.size() && tokens[i].kind == LEX_SEPARATOR && tokens[i].text.size() == 1 && tokens[i].text[0] == c;
}

// Digits in quotes are text, not a number; without this test a quoted "12" would lose its quotes
// in a condition.
bool is_number(const Token& k) { return !k.quoted && (k.kind == LEX_INTEGER || k.kind == LEX_REAL); }
bool is_word(const Token& k) { return !k.quoted && k.kind == LEX_WORD; }

// Texts pasted into the run-time notation may not hold what ends an item
// (";"), a quoted argument ("), a condition (') or a line (control
// characters); the backslash is refused as well, since the notation
// defines no escape with it. An unquoted argument may not hold a comma.
bool notation_safe(const std::string& text, bool quoted) {
    // The bytes are read as unsigned so that characters above 0x7f pass; as signed values they
    // would fall below 0x20 and be refused.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ';' || c == '"' || c == '\'' || c == '\\') return false;
        if (!quoted && c == ',') return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Standard picture variables

namespace {

// The numbers have two digits unless another width is given: BOOL01 to BOOL20, but DATIME1 to
// DATIME4. The entries with the suffix G are variables of their own, which is why
// standard_variable looks for the longest match.
std::vector<std::string> build_standard_variables() {
    std::vector<std::string> v;
    auto numbered = [&v](const char* stem, int last, const char* suffix, const char* width = "%02d") {
        for (int i = 1; i <= last; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, width, i);
            v.push_back(std::string(stem) + number + suffix);
        }
    };
    v.push_back("ACTSTAT");
    numbered("BOOL", 20, "");
    numbered("BOOL", 20, "G");
    v.push_back("CZACTIVE");
    numbered("DATIME", 4, "", "%d");
    numbered("ENM", 10, "");
    numbered("ENM", 10, "G");
    numbered("ENT", 20, "");
    numbered("ENT", 20, "G");
    for (const char* n : {"HMDAY", "HMHOUR", "HMMIN", "HMMONTH", "HMUSR_AV"}) v.push_back(n);
    numbered("INT", 20, "");
    numbered("INT", 20, "G");
    numbered("REAL", 20, "");
    numbered("REAL", 20, "G");
    numbered("STR", 20, "");
    numbered("STR", 20, "G");
    numbered("STRING", 20, "");
    numbered("STRING", 20, "G");
    v.push_back("SYS_TIME");
    for (const char* n : {"TMDAY", "TMHOUR", "TMMIN", "TMMONTH", "TMSHIFT", "TMUSR_AV"}) v.push_back(n);
    numbered("TREND", 12, "");
    for (const char* n : {"TR_COLOR", "TR_DATA", "TR_NAME", "TR_RNGHI", "TR_RNGLO", "TR_SCRLL", "TR_TIME"})
        v.push_back(n);
    numbered("VAR", 20, "");
    numbered("VAR", 20, "G");
    return v;
}

}  // namespace

// Built at the first call and kept until the program ends, so pointers into its names stay valid.
const std::vector<std::string>& standard_variables() {
    static const std::vector<std::string> table = build_standard_variables();
    return table;
}

// The longest name the word begins with: "VAR01G" is its own entry, not
// "VAR01" with a letter after it.
const char* standard_variable(const std::string& word) {
    // The word may go on after the name, so a reference with a field such as VAR01.PV is found as
    // well. The result is the table's spelling, not the word's, and null when no name fits.
    const std::string* best = nullptr;
    for (const std::string& name : standard_variables())
        if (starts_with_nocase(word, name.c_str()) && (!best || name.size() > best->size())) best = &name;
    return best ? best->c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// References and operands

std::string translate_reference(const std::string& reference) {
    // Indexes change from parentheses to brackets and the first "." becomes ":", so A100.PV(3)
    // gives A100:PV[3]. Names with "$" or "&" and standard variables are wrapped as well: $X.PV
    // gives %(_TDC_X):PV, &X.PV gives %(TDC_X):PV and VAR01.PV gives %(_TDC_VAR01):PV.
    std::string r = reference;
    std::replace(r.begin(), r.end(), '(', '[');
    std::replace(r.begin(), r.end(), ')', ']');
    const size_t dot = r.find('.');
    // The field keeps its leading ".", which the replacement at the end turns into ":". It is
    // empty when the reference has no field.
    const std::string field = dot == std::string::npos ? std::string() : r.substr(dot);
    std::string out;
    if (!r.empty() && (r[0] == '$' || r[0] == '&')) {
        // The name up to its first "." goes between the parentheses.
        const std::string name = r.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
        out = (r[0] == '$' ? "%(_TDC_" : "%(TDC_") + name + ")" + field;
    } else if (standard_variable(r)) {
        out = "%(_TDC_" + r.substr(0, dot) + ")" + field;
    } else {
        out = r;
    }
    // Only the first "." is the separator between name and field; later ones stay as they are.
    const size_t first = out.find('.');
    if (first != std::string::npos) out[first] = ':';
    return out;
}

// Translates one operand starting at *i and leaves *i on the last token it used, not behind it, so
// the caller does the step to the next one. At or past `end` it returns an empty word and does not
// move.
std::string operand_at(const std::vector<Token>& tokens, size_t* i, size_t end, OperandKind* kind) {
    OperandKind k = TDC_OPERAND_WORD;
    std::string out;
    if (*i >= end) {
        if (kind) *kind = k;
        return out;
    }
    const Token& token = tokens[*i];
    const std::string& w = token.text;
    if (token.quoted) {
        out = w;
        k = TDC_OPERAND_QUOTED;
    } else if (is_number(token)) {
        out = w;
        k = TDC_OPERAND_NUMBER;
    } else if (token.kind != LEX_WORD) {
        out = w;
    } else if (w.find('.') != std::string::npos) {
        // The test for a "." comes before those for "&" and standard variables, so their forms
        // with a field also go through translate_reference.
        std::string ref = w;
        if (*i + 2 < end && is_separator(tokens, *i + 1, '(')) {
            ref += "(" + tokens[*i + 2].text + ")";
            *i += 3;  // the closing parenthesis
            // When the text stops before the closing parenthesis, the index is pulled back to the
            // last token, so it stays below `end`. For the complete A.PV ( 3 ) it moves from 0 to
            // 3.
            if (*i >= end) *i = end - 1;
        }
        out = translate_reference(ref);
        k = TDC_OPERAND_REFERENCE;
    } else if (w[0] == '&') {
        out = "%(TDC_" + w.substr(1) + ")";
        k = TDC_OPERAND_CALL;
    } else if (standard_variable(w)) {
        out = "%(_TDC_" + w + ")";
        k = TDC_OPERAND_STANDARD;
    } else if (equals_nocase(w, "ON") || equals_nocase(w, "TRUE")) {
        out = "1";
        k = TDC_OPERAND_NUMBER;
    } else if (equals_nocase(w, "OFF") || equals_nocase(w, "FALSE")) {
        out = "0";
        k = TDC_OPERAND_NUMBER;
    } else if ((starts_with_nocase(w, "G_") || starts_with_nocase(w, "GS_")) && *i + 1 < end &&
               is_separator(tokens, *i + 1, '(')) {
        // The function's name is dropped and its argument is translated by a recursive call:
        // G_X(A.PV) gives A:PV and GS_X(A.PV) gives #(A:PV). The index first moves past the name
        // and the opening parenthesis; the recursion leaves it on the argument's last token.
        const bool gs = starts_with_nocase(w, "GS_");
        *i += 2;
        const std::string inner = operand_at(tokens, i, end, nullptr);
        if (*i + 1 < end) ++*i;  // the closing parenthesis
        out = gs ? "#(" + inner + ")" : inner;
        k = TDC_OPERAND_CALL;
    } else {
        out = w;
    }
    if (kind) *kind = k;
    return out;
}

// Only the first operand of the text is translated; anything after it is ignored.
std::string translate_operand(const Translator&, const std::string& operand, OperandKind* kind) {
    const std::vector<Token> tokens = tokenize(operand, kActionSeparators);
    size_t i = 0;
    return operand_at(tokens, &i, tokens.size(), kind);
}

// ---------------------------------------------------------------------------
// Conditions

namespace {

// A text refused from a condition is written as an empty quoted text.
std::string refuse_in_condition(const Translator& t, const std::string& text) {
    warn(t, "Warning: \"" + text + "\" cannot stand in a condition; an empty text stands in its place\n");
    // The empty text keeps the condition well formed: a comparison still has something on both
    // sides of its operator.
    return "\"\"";
}

// Checks the finished piece, wrapper included, by the rules for quoted text, so a comma is allowed
// here.
std::string safe_in_condition(const Translator& t, const std::string& text) {
    return notation_safe(text, true) ? text : refuse_in_condition(t, text);
}

}  // namespace

// Tries the meanings of a bare word in a fixed order: standard variable, state in the enumeration
// group of `variable`, ON/OFF or TRUE/FALSE, and last the word itself with a warning. `variable`
// is the reference the word is compared with, and may be null.
std::string translate_condition_word(const Translator& t, const std::string* variable, const std::string& word) {
    if (standard_variable(word)) return safe_in_condition(t, "{%%_TDC_" + word + "}");
    if (variable) {
        if (const std::string* group = variable_group(t.tables, *variable)) {
            const auto& rows = t.tables.enumerations;
            // A binary search, so the enumeration rows must already be sorted by group in the
            // order GroupLess defines; in unsorted rows a group could be missed.
            const auto range = std::equal_range(rows.begin(), rows.end(), *group, GroupLess{});
            if (range.first == range.second) {
                warn(t, "Warning: Group \"" + *group + "\" not found in enumerations list\n");
            } else {
                // The first matching state wins, case aside. This comes before the ON/OFF test, so
                // a group that gives its state ON the value 3 yields 3 and not 1.
                for (auto it = range.first; it != range.second; ++it)
                    if (equals_nocase(it->state, word.c_str())) return std::to_string(it->value);
            }
        }
    }
    if (equals_nocase(word, "ON") || equals_nocase(word, "TRUE")) return "1";
    if (equals_nocase(word, "OFF") || equals_nocase(word, "FALSE")) return "0";
    warn(t, "Warning: \"" + word + "\" not found in enumerations list\n");
    return safe_in_condition(t, word);
}

std::string translate_condition(const Translator& t, const std::string& condition) {
    const std::vector<Token> k = tokenize(condition, "()<>=");
    std::string out;
    std::optional<std::string> remembered;
    static const std::string kAckstat = "ACKSTAT";
    for (size_t i = 0; i < k.size(); ++i) {
        const Token& token = k[i];
        const std::string& w = token.text;
        if (token.kind == LEX_SEPARATOR) {
            const char c = w.empty() ? 0 : w[0];
            // The separators are single characters, so <>, <= and >= arrive as two tokens. They
            // must be tested before the plain < and >, and the extra ++i keeps the second
            // character from being written again.
            if (c == '<' && i + 1 < k.size() && !k[i + 1].text.empty() && k[i + 1].text[0] == '>') {
                out += " != ";
                ++i;
            } else if (c == '<' && is_separator(k, i + 1, '=')) {
                out += " <= ";
                ++i;
            } else if (c == '<') {
                out += " < ";
            } else if (c == '>' && is_separator(k, i + 1, '=')) {
                out += " >= ";
                ++i;
            } else if (c == '>') {
                out += " > ";
            } else if (c == '=') {
                out += " == ";
            } else {
                out += w;
            }
        } else if (token.quoted) {
            // The lexer has removed the quotes, so they are put back here; a text that could end
            // the notation early is replaced.
            out += notation_safe(w, true) ? "\"" + w + "\"" : refuse_in_condition(t, w);
        } else if (is_number(token)) {
            out += w;
        } else if (equals_nocase(w, "AND")) {
            out += " && ";
        } else if (equals_nocase(w, "OR")) {
            out += " || ";
        } else if (equals_nocase(w, "NOT")) {
            out += "!";
        } else if (equals_nocase(w, "ACKSTAT") && is_separator(k, i + 1, '(') && i + 3 < k.size() &&
                   is_separator(k, i + 3, ')')) {
            // ACKSTAT(A100) becomes {A100:@B_alarm}. Its four tokens are consumed together, three
            // here and one by the loop. The remembered reference is cleared so that the words
            // after it are looked up under ACKSTAT again.
            out += safe_in_condition(t, "{" + translate_reference(k[i + 2].text) + ":@B_alarm}");
            i += 3;
            remembered.reset();
        } else if (w.find('.') != std::string::npos) {
            std::string ref = w;
            // An index is taken only when both parentheses are there, so A.PV(3) gives {A:PV[3]};
            // otherwise the parenthesis is left to be written as a separator of its own.
            if (i + 3 < k.size() && is_separator(k, i + 1, '(') && is_separator(k, i + 3, ')')) {
                ref += "(" + k[i + 2].text + ")";
                i += 3;
            }
            out += safe_in_condition(t, "{" + translate_reference(ref) + "}");
            // The source's spelling is remembered, not the translated one, since the group lookup
            // expects a reference with its ".".
            remembered = ref;
        } else if (!w.empty() && w[0] == '&') {
            out += safe_in_condition(t, "%(TDC_" + w.substr(1) + ")");
        } else {
            out += translate_condition_word(t, remembered ? &*remembered : &kAckstat, w);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Formats

std::optional<std::string> translate_format(const std::string& format, FormatKind* kind) {
    // The kind is optional; callers that want just the format text pass null.
    auto set = [kind](FormatKind k) {
        if (kind) *kind = k;
    };
    auto digit_place = [](char c) { return c == 'Z' || c == '9' || c == 'L'; };
    char text[64];
    if (!format.empty() && format[0] == 'I') {
        // The width is the number of digit places, with any other character ignored: IZZ9 gives
        // %3d.
        const auto n = std::count_if(format.begin() + 1, format.end(), digit_place);
        std::snprintf(text, sizeof text, "%%%dd", static_cast<int>(n));
        set(TDC_FORMAT_INTEGER);
        return std::string(text);
    }
    if (!format.empty() && format[0] == 'R') {
        const size_t point = format.find('.');
        // The width counts the point as well, and the decimals are the digit places behind it:
        // RZZ9.99 gives %6.2f. Without a point there are no decimals, so RZZ9 gives %3.0f.
        const auto width = std::count_if(format.begin() + 1, format.end(),
                                         [&](char c) { return digit_place(c) || c == '.'; });
        const auto decimals = point == std::string::npos
                                  ? 0
                                  : std::count_if(format.begin() + point + 1, format.end(), digit_place);
        std::snprintf(text, sizeof text, "%%%d.%df", static_cast<int>(width), static_cast<int>(decimals));
        set(TDC_FORMAT_REAL);
        return std::string(text);
    }
    if (format.rfind("TEXT", 0) == 0) {
        set(TDC_FORMAT_TEXT);
        // TEXT alone gives %s; TEXT: 12 gives %-12s, left aligned.
        const size_t colon = format.find(':');
        if (colon == std::string::npos) return std::string("%s");
        // The width: the digits after the colon (none, or a width beyond
        // any line, gives a plain text).
        const char* digits = format.c_str() + colon + 1;
        while (*digits == ' ') ++digits;
        if (!std::isdigit(static_cast<unsigned char>(*digits))) return std::string("%s");
        // strtol sets errno only on overflow and does not clear it, so an old error must be
        // removed before the call.
        errno = 0;
        const long width = std::strtol(digits, nullptr, 10);
        if (errno || width <= 0 || width > 9999) return std::string("%s");
        std::snprintf(text, sizeof text, "%%-%lds", width);
        return std::string(text);
    }
    set(TDC_FORMAT_NONE);
    // No value tells the caller that the format is not one of the three known kinds. The letters
    // are tested in upper case only.
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Statements

namespace {

// The same five characters that translate_condition uses as separators, so "A>5" splits into three
// words without blanks.
bool operator_char(char c) { return c == '(' || c == ')' || c == '<' || c == '=' || c == '>'; }

// Offsets into the text, `end` being one past the last character. Keeping offsets rather than
// copies lets span return the source text with its original spacing.
struct Word {
    size_t start, end;
};

// The words of a text: runs of characters that are neither white space nor
// an operator character; each operator character is a word by itself.
std::vector<Word> words_of(const std::string& text) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (operator_char(text[i])) {
            out.push_back({i, i + 1});
            ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && !operator_char(text[i]))
                ++i;
            out.push_back({start, i});
        }
    }
    return out;
}

std::string word_text(const std::string& text, const Word& w) { return text.substr(w.start, w.end - w.start); }

// The text from word `from` up to (not including) word `to`.
std::string span(const std::string& text, const std::vector<Word>& words, size_t from, size_t to) {
    // An empty range has to be caught first, as words[to - 1] would lie before the range or not
    // exist.
    if (from >= to) return {};
    return text.substr(words[from].start, words[to - 1].end - words[from].start);
}

// Reads one branch from the words [first, last), which must hold at least one word. The head
// decides the kind: IF, ELSEIF, ELSE followed by IF, or plain ELSE.
Branch parse_branch(const Translator& t, const std::string& text, const std::vector<Word>& words, size_t first,
                    size_t last) {
    Branch b;
    size_t keyword = first;
    const std::string head = word_text(text, words[first]);
    if (starts_with_nocase(head, "IF")) {
        b.kind = TDC_BRANCH_IF;
    } else if (starts_with_nocase(head, "ELSEIF")) {
        b.kind = TDC_BRANCH_ELSEIF;
    } else if (first + 1 < last && starts_with_nocase(word_text(text, words[first + 1]), "IF")) {
        b.kind = TDC_BRANCH_ELSEIF;
        // For ELSE IF the condition starts after the second word, so the keyword moves on by one.
        keyword = first + 1;
    } else {
        b.kind = TDC_BRANCH_ELSE;
        // A plain ELSE has no condition; all that follows it is the action.
        b.action = span(text, words, first + 1, last);
        return b;
    }
    size_t then = keyword + 1;
    while (then < last && !starts_with_nocase(word_text(text, words[then]), "THEN")) ++then;
    // Without a THEN the condition runs to the end of the branch and the action stays unset, which
    // branch_set and branch_is_goto both answer with false.
    b.condition = span(text, words, keyword + 1, then);
    b.translated = translate_condition(t, *b.condition);
    if (then < last) b.action = span(text, words, then + 1, last);
    return b;
}

// Cuts the statement before each word that begins with ELSE. IF A.PV > 5 THEN SET RED ELSE SET
// GREEN has ten words with ELSE at 7, giving the branches [0, 7) and [7, 10). The loop runs one
// step past the last word to close the final branch.
IfStatement parse_if(const Translator& t, const std::string& text) {
    const std::vector<Word> words = words_of(text);
    IfStatement s;
    size_t first = 0;
    for (size_t i = 1; i <= words.size(); ++i) {
        if (i < words.size() && !starts_with_nocase(word_text(text, words[i]), "ELSE")) continue;
        s.branches.push_back(parse_branch(t, text, words, first, i));
        first = i;
    }
    return s;
}

}  // namespace

StatementList parse_statements(const Translator& t, const std::string& expression) {
    StatementList out;
    size_t start = 0;
    while (start <= expression.size()) {
        size_t end = expression.find(';', start);
        if (end == std::string::npos) end = expression.size();
        std::string piece = expression.substr(start, end - start);
        // For a blank piece the search finds nothing and the erase empties it, so it fails the IF
        // test and is skipped, as is any other piece that does not begin with IF.
        piece.erase(0, piece.find_first_not_of(" \t"));
        if (starts_with_nocase(piece, "IF")) out.push_back(parse_if(t, piece));
        // After the last piece this goes beyond the size and ends the loop, which also handles an
        // empty expression.
        start = end + 1;
    }
    return out;
}

StatementList statements_of(const Translator& t, const Object& o) {
    const Attribute* a = find_attribute(o, "EXPRESSION");
    // The expression must begin with IF itself; otherwise the list is empty even if a later piece
    // would qualify. The first value is enough, as continuation records are already joined onto
    // it.
    if (!a || a->values.empty() || !starts_with_nocase(a->values[0], "IF")) return {};
    return parse_statements(t, a->values[0]);
}

// Reads a SET action into colour, reverse and blink. Outputs may be null and are written only on a
// true return; the colour is -1 when the action names none.
bool branch_set(const Branch& b, int* colour, bool* reverse, bool* blink) {
    if (!b.action || !starts_with_nocase(*b.action, "SET")) return false;
    int c = -1;
    bool rev = false, bli = false;
    std::string previous;
    const std::string rest = b.action->substr(3);
    size_t i = 0;
    while (i < rest.size()) {
        const size_t start = rest.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        size_t end = rest.find_first_of(" \t", start);
        if (end == std::string::npos) end = rest.size();
        const std::string w = rest.substr(start, end - start);
        // NO affects just the word after it, so NO REV BLI gives blink without reverse.
        const bool negated = equals_nocase(previous, "NO");
        if (starts_with_nocase(w, "HALF")) {
            // HALF raises a colour already named by 8, so RED HALF gives 5 + 8 = 13. The upper
            // limit keeps a second HALF from raising it again.
            if (c >= 0 && c < 8) c += 8;
        } else if (starts_with_nocase(w, "REV")) {
            if (!negated) rev = true;
        } else if (starts_with_nocase(w, "BLI")) {
            // Tested after the keywords, with the whole word compared: BLI is taken as blink
            // above, while BLA and BLU reach the table as black and blue. Of several colours the
            // last one counts.
            if (!negated) bli = true;
        } else if (const int named = colour_name(w); named >= 0) {
            c = named;
        }
        previous = w;
        i = end;
    }
    if (colour) *colour = c;
    if (reverse) *reverse = rev;
    if (blink) *blink = bli;
    return true;
}

bool branch_is_goto(const Branch& b) { return b.action && starts_with_nocase(*b.action, "GOTO"); }

// The colour-name row whose name equals the word (case aside, not a
// prefix), -1 when none.
int colour_name(const std::string& word) {
    // Several spellings share a row, and the rows 0 to 7 are the full-intensity colour indexes to
    // which branch_set adds 8.
    static const struct {
        const char* name;
        int row;
    } kNames[] = {
        {"Black", 0}, {"Blk", 0}, {"Bla", 0},  {"White", 1},  {"Wh", 1},      {"W", 1},      {"Cyan", 2},
        {"Cy", 2},    {"C", 2},   {"Blue", 3}, {"Blu", 3},    {"Magenta", 4}, {"Purple", 4}, {"Mag", 4},
        {"M", 4},     {"Red", 5}, {"R", 5},    {"Yellow", 6}, {"Yell", 6},    {"Yel", 6},    {"Y", 6},
        {"Green", 7}, {"Grn", 7}, {"Gr", 7},   {"G", 7},
    };
    for (const auto& n : kNames)
        if (equals_nocase(word, n.name)) return n.row;
    return -1;
}

}  // namespace tdc
