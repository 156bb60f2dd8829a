// Lexer and expression compiler: one line of characters becomes a list of
// tokens, bracket groups are folded innermost first, and operators are
// reduced level by level into a tree.
#include "cmdproc/msg_ids.h"
#include "macro/kmac.h"

#include <cctype>
#include <cstring>

namespace kmac {

int kmac_error = 0;

namespace {

const char* const keywords[] = {
    "if",     "elseif", "else", "while",    "for",     "stop", "break",  "goto", "label",  "end",
    "switch", "case",   "call", "continue", "default", "main", "finish", "proc", "return",
};

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void unlink(KmacToken** head, KmacToken* t) {
    if (t->previous) t->previous->next = t->next;
    else if (head && *head == t) *head = t->next;
    if (t->next) t->next->previous = t->previous;
    t->previous = t->next = nullptr;
}

bool fail(int error) {
    kmac_error = error;
    return false;
}

// Reduces the list at *head in place (a bracket group when `group` is set);
// *head always holds every node, so the caller can free it after a failure.
bool reduce(KmacToken** head, bool group, KmacToken** last) {
    if (group) {
        KmacToken* open = *head;
        KmacToken* close = open;
        while (close->next) close = close->next;
        if (open->next == close) {
            // "()": one finished node of kind KT_EMPTY, an empty argument list.
            KmacToken* empty = new KmacToken;
            empty->kind = KT_EMPTY;
            empty->done = 1;
            kmac_free_tree(open);
            *head = empty;
            if (last) *last = empty;
            return true;
        }
        unlink(head, open);
        kmac_free_token(open);
        unlink(head, close);
        kmac_free_token(close);
    }
    // A name followed by a finished node takes it as its subscript.
    for (KmacToken* t = *head; t; t = t->next) {
        if (t->kind == KT_NAME && !t->done && t->next && t->next->done) {
            KmacToken* subscript = t->next;
            unlink(head, subscript);
            kmac_free_tree(t->right);
            t->right = subscript;
        }
    }
    // Unary operators, left to right.
    for (KmacToken* t = *head; t; t = t->next) {
        if (t->done) continue;
        if (t->kind != KT_PLUS && t->kind != KT_MINUS && t->kind != KT_NOT && t->kind != KT_COMPLEMENT) continue;
        KmacToken* before = t->previous;
        if (before && !(kmac_is_operator(before) && !before->done) && before->kind != KT_COMMA) continue;
        KmacToken* operand = t->next;
        if (!operand) return fail(msg::kmac::operator_without_operand);
        if (!kmac_is_operand(operand)) return fail(msg::kmac::operator_not_before_operand);
        unlink(head, operand);
        t->right = operand;
        t->done = 1;
    }
    // Infix operators, level by level, left to right within a level.
    for (int level = 0; level <= 7; ++level) {
        for (KmacToken* t = *head; t; t = t->next) {
            if (t->done || !kmac_is_operator(t) || !kmac_operator_level(t, level)) continue;
            KmacToken* before = t->previous;
            if (!before) return fail(msg::kmac::operator_with_nothing_before);
            if (kmac_is_assignment(t)) {
                if (before->kind != KT_NAME) return fail(msg::kmac::assign_to_variable_only);
            } else if (t->kind != KT_NOT && t->kind != KT_COMPLEMENT && !kmac_is_operand(before)) {
                return fail(msg::kmac::left_side_not_an_operand);
            }
            KmacToken* after = t->next;
            if (!after) return fail(msg::kmac::operator_with_nothing_after);
            if (!kmac_is_operand(after)) return fail(msg::kmac::right_side_not_an_operand);
            unlink(head, before);
            unlink(head, after);
            t->left = before;
            t->right = after;
            t->done = 1;
        }
    }
    KmacToken* tail = nullptr;
    for (KmacToken* t = *head; t; t = t->next) {
        if (kmac_is_operand(t)) t->done = 1;
        tail = t;
    }
    if (last) *last = tail;
    return true;
}

// Decimal digits with saturation at the top of the 32-bit range.
int32_t decimal_value(const char* digits, int length) {
    int64_t v = 0;
    for (int i = 0; i < length && is_digit(digits[i]); ++i) {
        v = v * 10 + (digits[i] - '0');
        if (v > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

int32_t hex_value(const char* digits, int length) {
    uint64_t v = 0;
    for (int i = 0; i < length && is_hex(digits[i]); ++i) {
        char c = digits[i];
        int d = is_digit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > UINT32_MAX) {
            v = UINT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

int kmac_keyword_number(const char* word, std::size_t length) {
    for (int i = 0; i < 19; ++i) {
        if (std::strlen(keywords[i]) != length) continue;
        bool same = true;
        for (std::size_t k = 0; k < length && same; ++k)
            same = std::tolower(static_cast<unsigned char>(word[k])) == keywords[i][k];
        if (same) return i + 1;
    }
    return 0;
}

int kmac_operator_level(const KmacToken* token, int level) {
    switch (token->kind) {
    case KT_NOT: return level == 0;
    case KT_TIMES:
    case KT_DIVIDE: return level == 1;
    case KT_PLUS:
    case KT_MINUS: return level == 2;
    case KT_BITOR:
    case KT_BITAND:
    case KT_COMPLEMENT: return level == 3;
    case KT_COLON: return level == 4;
    case KT_EQ:
    case KT_NE:
    case KT_GT:
    case KT_GE:
    case KT_LT:
    case KT_LE: return level == 5;
    case KT_AND:
    case KT_OR: return level == 6;
    case KT_ASSIGN:
    case KT_ADD_ASSIGN:
    case KT_SUB_ASSIGN:
    case KT_MUL_ASSIGN:
    case KT_DIV_ASSIGN: return level == 7;
    default: return 0;
    }
}

int kmac_is_operator(const KmacToken* token) {
    int k = token->kind;
    return (k >= KT_PLUS && k <= KT_COLON) || (k >= KT_NOT && k <= KT_DIV_ASSIGN);
}

int kmac_is_assignment(const KmacToken* token) {
    int k = token->kind;
    return k == KT_ASSIGN || (k >= KT_ADD_ASSIGN && k <= KT_DIV_ASSIGN);
}

int kmac_is_operand(const KmacToken* token) {
    if (token->done) return 1;
    int k = token->kind;
    return k == KT_NAME || k == KT_INTEGER || k == KT_REAL || k == KT_TEXT;
}

void kmac_token_value(KmacToken* token, const char* text, int length) {
    KmacValue& v = token->value;
    v.reset();
    switch (token->kind) {
    case KT_INTEGER:
        if (length > 0 && text[0] == '\'') {
            v.integer = length > 1 ? static_cast<int32_t>(static_cast<signed char>(text[1])) : 0;
        } else if (length > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            v.integer = hex_value(text + 2, length - 2);
        } else {
            v.integer = decimal_value(text, length);
        }
        v.x = v.integer;
        break;
    case KT_REAL:
        v.x = kmac_text_to_real(std::string(text, static_cast<std::size_t>(length)).c_str());
        v.integer = kmac_truncate(v.x);
        break;
    case KT_TEXT:
        v.type = KMAC_TEXT;
        if (length > 0 && text[0] == '"') v.text = kmac_make_text(text + 1, static_cast<std::size_t>(length - 1));
        else v.text = kmac_make_text(text, static_cast<std::size_t>(length));
        break;
    default: break;
    }
}

namespace {

// One line being lexed: the next character, the token list made so far and
// the characters of the token being collected (its opening quote or brace
// included). Each token class has its own function below; each leaves `p`
// at the first character after its token.
struct Lexer {
    const char* p;
    KmacToken* head = nullptr;
    KmacToken* tail = nullptr;
    char buf[256];
    int len = 0;
    int error = 0;

    explicit Lexer(const char* text) : p(text) {}

    KmacToken* append(int kind) {
        auto* t = new KmacToken;
        t->kind = kind;
        t->previous = tail;
        if (tail) tail->next = t;
        else head = t;
        tail = t;
        return t;
    }
};

// What a token function leaves the lexer to do.
enum class Step { Next, End, Fail };

Step fail_with(Lexer& lx, int error) {
    lx.error = error;
    return Step::Fail;
}

// Starts collecting a token with its first character.
void start(Lexer& lx) {
    lx.len = 0;
    lx.buf[lx.len++] = *lx.p++;
}

// Adds the next character to the token; a token holds at most 255.
bool take(Lexer& lx) {
    if (lx.len >= 255) {
        lx.error = msg::kmac::word_too_long;
        return false;
    }
    lx.buf[lx.len++] = *lx.p++;
    return true;
}

// A name token (or a keyword, unless braced) from the collected characters.
void finish_name(Lexer& lx, bool braced) {
    const char* name = braced ? lx.buf + 1 : lx.buf;
    std::size_t n = static_cast<std::size_t>(braced ? lx.len - 1 : lx.len);
    int keyword = braced ? 0 : kmac_keyword_number(name, n);
    KmacToken* t = lx.append(keyword ? KT_KEYWORD : KT_NAME);
    t->index = keyword;
    t->name.assign(name, n);
    if (!keyword) kmac_token_slot(t);  // resolved once, here
}

// Letters, digits and "_" after a letter or "_".
Step lex_name(Lexer& lx) {
    start(lx);
    while (is_letter(*lx.p) || is_digit(*lx.p) || *lx.p == '_')
        if (!take(lx)) return Step::Fail;
    finish_name(lx, false);
    return Step::Next;
}

// "{" and any characters up to "}", which is dropped; a name still open at
// the end of the line is dropped.
Step lex_braced_name(Lexer& lx) {
    start(lx);
    for (;;) {
        char c = *lx.p;
        if (c == 0) return Step::End;
        if (c == '}') {
            ++lx.p;
            finish_name(lx, true);
            return Step::Next;
        }
        if (!take(lx)) return Step::Fail;
    }
}

// A decimal or hexadecimal integer, or a real with its own point and
// exponent (a sign directly after the exponent letter belongs to it).
Step lex_number(Lexer& lx) {
    bool real = *lx.p == '.';
    bool point = real;
    bool exponent = false;
    bool hex = false;
    start(lx);
    for (;;) {
        char c = *lx.p;
        if (hex) {
            if (!is_hex(c)) break;
        } else if (is_digit(c)) {
        } else if (!real && (c == '.' || c == 'e' || c == 'E')) {
            real = true;
            point = c == '.';
            exponent = !point;
        } else if (!real && (c == 'x' || c == 'X') && lx.len == 1 && lx.buf[0] == '0') {
            hex = true;
        } else if (real && c == '.') {
            if (point || exponent) return fail_with(lx, msg::kmac::number_second_point);
            point = true;
        } else if (real && (c == 'e' || c == 'E')) {
            if (exponent) return fail_with(lx, msg::kmac::number_second_exponent);
            exponent = true;
        } else if (real && (c == '+' || c == '-') && (lx.buf[lx.len - 1] == 'e' || lx.buf[lx.len - 1] == 'E')) {
        } else {
            break;
        }
        if (!take(lx)) return Step::Fail;
    }
    kmac_token_value(lx.append(real ? KT_REAL : KT_INTEGER), lx.buf, lx.len);
    return Step::Next;
}

// A text between double quotes, or a character between single quotes (an
// integer token): every character up to the closing quote, which is
// dropped; a quote still open at the end of the line is dropped.
Step lex_quoted(Lexer& lx, int kind) {
    char quote = *lx.p;
    start(lx);
    for (;;) {
        char c = *lx.p;
        if (c == 0) return Step::End;
        if (c == quote) {
            ++lx.p;
            kmac_token_value(lx.append(kind), lx.buf, lx.len);
            return Step::Next;
        }
        if (!take(lx)) return Step::Fail;
    }
}

// The kind of an operator or bracket character with the one after it, and
// the number of characters it takes; 0 when the character is none.
int symbol_kind(char c, char n, int* width) {
    int kind = 0;
    switch (c) {
    case '(': kind = KT_LPAREN; break;
    case ')': kind = KT_RPAREN; break;
    case '[': kind = KT_LBRACKET; break;
    case ']': kind = KT_RBRACKET; break;
    case ',': kind = KT_COMMA; break;
    case ':': kind = KT_COLON; break;
    case '~': kind = KT_COMPLEMENT; break;
    case '!': kind = n == '=' ? KT_NE : KT_NOT; break;
    case '&': kind = n == '&' ? KT_AND : KT_BITAND; break;
    case '|': kind = n == '|' ? KT_OR : KT_BITOR; break;
    case '=': kind = n == '=' ? KT_EQ : KT_ASSIGN; break;
    case '<': kind = n == '=' ? KT_LE : KT_LT; break;
    case '>': kind = n == '=' ? KT_GE : KT_GT; break;
    case '+': kind = n == '=' ? KT_ADD_ASSIGN : KT_PLUS; break;
    case '-': kind = n == '=' ? KT_SUB_ASSIGN : KT_MINUS; break;
    case '*': kind = n == '=' ? KT_MUL_ASSIGN : KT_TIMES; break;
    case '/': kind = n == '=' ? KT_DIV_ASSIGN : KT_DIVIDE; break;
    default: break;
    }
    bool two = kind == KT_NE || kind == KT_AND || kind == KT_OR || kind == KT_EQ || kind == KT_LE || kind == KT_GE ||
               kind >= KT_ADD_ASSIGN;
    *width = two ? 2 : 1;
    return kind;
}

// Operators and brackets; "//" ends the line. A "(" after a name makes the
// name a call, bound to its builtin here unless "call" or "proc" stands
// before it (the linker binds those).
Step lex_symbol(Lexer& lx) {
    char c = lx.p[0];
    if (c == '/' && lx.p[1] == '/') return Step::End;  // the rest of the line is a comment
    int width = 1;
    int kind = symbol_kind(c, lx.p[1], &width);
    if (!kind) return fail_with(lx, msg::kmac::character_cannot_start);
    KmacToken* name = lx.tail;
    if (kind == KT_LPAREN && name && name->kind == KT_NAME) {
        KmacToken* before = name->previous;
        name->kind = KT_CALL;
        bool bound_later = before && before->kind == KT_KEYWORD &&
                           (before->index == KW_CALL || before->index == KW_PROC);
        if (bound_later) {
            name->index = -1;
        } else {
            int row = kmac_find_builtin(name->name.c_str());
            if (row < 0) return fail_with(lx, msg::kmac::no_such_function);
            name->index = row;
        }
    }
    lx.append(kind);
    lx.p += width;
    return Step::Next;
}

// The next token, by its first character.
Step lex_token(Lexer& lx) {
    char c = *lx.p;
    if (c == 0) return Step::End;
    if (c == ' ' || c == '\t') {
        ++lx.p;
        return Step::Next;
    }
    if (c == '"') return lex_quoted(lx, KT_TEXT);
    if (c == '\'') return lex_quoted(lx, KT_INTEGER);
    if (c == '.' || is_digit(c)) return lex_number(lx);
    if (is_letter(c) || c == '_') return lex_name(lx);
    if (c == '{') return lex_braced_name(lx);
    return lex_symbol(lx);
}

}  // namespace

KmacToken* kmac_lex(const char* text) {
    kmac_error = 0;
    Lexer lx(text ? text : "");
    for (;;) {
        switch (lex_token(lx)) {
        case Step::Next: continue;
        case Step::End: return lx.head;
        case Step::Fail:
            kmac_free_tree(lx.head);
            kmac_error = lx.error;
            return nullptr;
        }
    }
}

int kmac_split_arguments(KmacToken* first) {
    for (KmacToken* t = first; t;) {
        if (!t->done) return fail(msg::kmac::argument_not_an_expression);
        KmacToken* comma = t->next;
        if (!comma) break;
        if (comma->kind != KT_COMMA || !comma->next) return fail(msg::kmac::arguments_not_comma_separated);
        KmacToken* following = comma->next;
        unlink(nullptr, comma);
        t->next = following;
        following->previous = t;
        kmac_free_token(comma);
        t = following;
    }
    return 1;
}

int kmac_group_brackets(KmacToken** head) {
    for (;;) {
        KmacToken* open = nullptr;
        KmacToken* close = nullptr;
        for (KmacToken* t = *head; t; t = t->next) {
            if (t->kind == KT_LPAREN || t->kind == KT_LBRACKET) {
                open = t;
            } else if (t->kind == KT_RPAREN) {
                if (!open || open->kind != KT_LPAREN) return fail(msg::kmac::close_paren_unmatched);
                close = t;
                break;
            } else if (t->kind == KT_RBRACKET) {
                if (!open || open->kind != KT_LBRACKET || open->next == t)
                    return fail(msg::kmac::close_bracket_unmatched);
                close = t;
                break;
            }
        }
        if (!close) break;
        KmacToken* before = open->previous;
        KmacToken* after = close->next;
        if (before) before->next = after;
        else *head = after;
        if (after) after->previous = before;
        open->previous = nullptr;
        close->next = nullptr;
        bool square = open->kind == KT_LBRACKET;
        KmacToken* group = open;
        KmacToken* last = nullptr;
        if (!reduce(&group, true, &last)) {
            kmac_free_tree(group);
            return 0;
        }
        if (before && before->kind == KT_NAME && square) {
            kmac_free_tree(before->right);
            before->right = group;
        } else if (before && before->kind == KT_CALL && !square && !before->done) {
            before->right = group;
            before->done = 1;
            if (!kmac_split_arguments(group)) return 0;
        } else {
            group->previous = before;
            if (before) before->next = group;
            else *head = group;
            last->next = after;
            if (after) after->previous = last;
        }
    }
    return reduce(head, false, nullptr) ? 1 : 0;
}

KmacToken* kmac_build_tree(KmacToken* list, KmacToken** last) {
    KmacToken* head = list;
    if (!head) {
        if (last) *last = nullptr;
        return nullptr;
    }
    if (!reduce(&head, false, last)) {
        kmac_free_tree(head);
        return nullptr;
    }
    return head;
}

KmacToken* kmac_compile_expression(const char* text) {
    KmacToken* head = kmac_lex(text);
    if (!head) return nullptr;
    if (!kmac_group_brackets(&head) || !reduce(&head, false, nullptr)) {
        kmac_free_tree(head);
        return nullptr;
    }
    return head;
}

void kmac_free_token(KmacToken* node) { delete node; }

void kmac_free_tree(KmacToken* node) {
    while (node) {
        KmacToken* next = node->next;
        kmac_free_tree(node->left);
        kmac_free_tree(node->right);
        kmac_free_token(node);
        node = next;
    }
}

}  // namespace kmac
