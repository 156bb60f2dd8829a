// Lexer and expression compiler: token kinds and values, precedence and
// unary operators, and every compile error.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

using namespace kmac;
using kmac_test::compile_error;

namespace {

// Returns the token kinds in order and frees the list, so a test that needs values or names has to
// lex the text itself. A null list gives an empty vector.
std::vector<int> kinds(const char* text) {
    std::vector<int> out;
    KmacToken* list = kmac_lex(text);
    for (KmacToken* t = list; t; t = t->next) out.push_back(t->kind);
    kmac_free_tree(list);
    return out;
}

// Owns a compiled expression and frees it at the end of the scope, also when a failed ASSERT
// leaves the test early. Do not copy it: both copies would free the same root.
struct Tree {
    KmacToken* root;
    explicit Tree(const char* text) : root(kmac_compile_expression(text)) {}
    ~Tree() { kmac_free_tree(root); }
};

}  // namespace

TEST(KmacLex, TokenKindsAndValues) {
    EXPECT_EQ(kinds("x = 1.5e3 + 2.5e-2"), (std::vector<int>{KT_NAME, KT_ASSIGN, KT_REAL, KT_PLUS, KT_REAL}));
    KmacToken* list = kmac_lex("x = 1.5e3 + 2.5e-2");
    ASSERT_NE(list, nullptr);
    // The third token is 1.5e3 and the fifth 2.5e-2; the signed exponent must not be split off as
    // a minus.
    EXPECT_DOUBLE_EQ(list->next->next->value.x, 1500.0);
    EXPECT_DOUBLE_EQ(list->next->next->next->next->value.x, 0.025);
    kmac_free_tree(list);

    struct Case {
        const char* text;
        int kind;
        int32_t integer;
    };
    // A character constant takes its first character, so 'AB' is 65 like 'A'. A decimal number too
    // large for 32 bits is held at INT32_MAX, while the long hex number gives -1, all bits set.
    // Reals carry a truncated integer beside the real value: 2.75 gives 2 and .5 gives 0.
    const Case cases[] = {
        {"0x1F", KT_INTEGER, 31},
        {"'A'", KT_INTEGER, 65},
        {"'AB'", KT_INTEGER, 65},
        {"42", KT_INTEGER, 42},
        {"99999999999", KT_INTEGER, INT32_MAX},
        {"0xFFFFFFFFFF", KT_INTEGER, -1},
        {".5", KT_REAL, 0},
        {"2.75", KT_REAL, 2},
    };
    for (const Case& c : cases) {
        KmacToken* t = kmac_lex(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->kind, c.kind) << c.text;
        EXPECT_EQ(t->value.integer, c.integer) << c.text;
        EXPECT_EQ(t->next, nullptr) << c.text;
        kmac_free_tree(t);
    }

    // Two slashes start a comment, but not inside a quoted text.
    EXPECT_EQ(kinds("a // note"), (std::vector<int>{KT_NAME}));
    KmacToken* text = kmac_lex("\"a//b\"");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->value.chars(), "a//b");
    kmac_free_tree(text);

    // There are no blanks to help here: each two-character operator must be taken whole before its
    // first character is tried as a token.
    EXPECT_EQ(kinds("a!=b&&c||d<=e>=f==g"), (std::vector<int>{KT_NAME, KT_NE, KT_NAME, KT_AND, KT_NAME, KT_OR, KT_NAME,
                                                              KT_LE, KT_NAME, KT_GE, KT_NAME, KT_EQ, KT_NAME}));
    EXPECT_EQ(kinds("a+=1 b-=2 c*=3 d/=4 e/f ~g|h&i:j"),
              (std::vector<int>{KT_NAME, KT_ADD_ASSIGN, KT_INTEGER, KT_NAME,       KT_SUB_ASSIGN, KT_INTEGER,
                                KT_NAME, KT_MUL_ASSIGN, KT_INTEGER, KT_NAME,       KT_DIV_ASSIGN, KT_INTEGER,
                                KT_NAME, KT_DIVIDE,     KT_NAME,    KT_COMPLEMENT, KT_NAME,       KT_BITOR,
                                KT_NAME, KT_BITAND,     KT_NAME,    KT_COLON,      KT_NAME}));
}

// Braces turn their content into one plain name, even with a blank in it or when it spells a
// keyword. Keywords are found in either case, and a name followed by a parenthesis is a call even
// with a blank between them.
TEST(KmacLex, NamesKeywordsAndCalls) {
    KmacToken* t = kmac_lex("{two words} {if} IF sqrt (2) call later(1)");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, KT_NAME);
    EXPECT_EQ(t->name, "two words");
    EXPECT_EQ(t->next->kind, KT_NAME);
    EXPECT_EQ(t->next->name, "if");
    KmacToken* keyword = t->next->next;
    EXPECT_EQ(keyword->kind, KT_KEYWORD);
    EXPECT_EQ(keyword->index, KW_IF);
    KmacToken* call = keyword->next;
    EXPECT_EQ(call->kind, KT_CALL);
    // Compared with a lookup, not a fixed number, so the order of the builtins may change.
    EXPECT_EQ(call->index, kmac_find_builtin("sqrt"));
    KmacToken* later = call->next->next->next->next->next;  // ( 2 ) call later
    EXPECT_EQ(later->kind, KT_CALL);
    EXPECT_EQ(later->name, "later");
    kmac_free_tree(t);

    // A text, character or braced name left open at the end is dropped.
    EXPECT_EQ(kinds("x = \"open"), (std::vector<int>{KT_NAME, KT_ASSIGN}));
    // The lexer drops the open text silently; the compiler then sees "x =" with no right side and
    // reports the same error as for "a +".
    EXPECT_EQ(compile_error("x = \"open"), 39);
    EXPECT_EQ(kinds("x {open"), (std::vector<int>{KT_NAME}));
}

// A name may have 255 characters, a text only 254 between its quotes. Each limit is tested on both
// sides.
TEST(KmacLex, TokenLengthLimit) {
    std::string name(255, 'n');
    EXPECT_EQ(compile_error(name), 0);
    EXPECT_EQ(compile_error(name + "n"), 50);
    EXPECT_EQ(compile_error("\"" + std::string(254, 't') + "\""), 0);
    EXPECT_EQ(compile_error("\"" + std::string(255, 't') + "\""), 50);
}

// Binary operators have both children. A unary one has a null left child and its operand on the
// right, which is how the two kinds of minus are told apart.
TEST(KmacCompile, PrecedenceAndUnaryOperators) {
    {
        Tree t("-a * b");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_TIMES);
        EXPECT_EQ(t.root->left->kind, KT_MINUS);
        EXPECT_EQ(t.root->left->left, nullptr);
        EXPECT_EQ(t.root->left->right->name, "a");
    }
    {
        // A minus that follows an operator is unary, so this is a - (-b).
        Tree t("a - -b");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_MINUS);
        EXPECT_EQ(t.root->left->name, "a");
        EXPECT_EQ(t.root->right->kind, KT_MINUS);
        EXPECT_EQ(t.root->right->right->name, "b");
    }
    {
        // The colon binds more loosely than the arithmetic, so a location needs no parentheses: (x
        // + 1) : (y * 2).
        Tree t("x + 1 : y * 2");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_COLON);
        EXPECT_EQ(t.root->left->kind, KT_PLUS);
        EXPECT_EQ(t.root->right->kind, KT_TIMES);
    }
    {
        // Unlike in C, & binds tighter than ==, which makes this a == (b & c).
        Tree t("a == b & c");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_EQ);
        EXPECT_EQ(t.root->right->kind, KT_BITAND);
    }
    {
        // Parsed as (b || c) && d. With b = 1, c = 0 and d = 0 that gives 0, where C would give 1.
        Tree t("a = b || c && d");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_ASSIGN);
        EXPECT_EQ(t.root->right->kind, KT_AND);  // one level, left to right
        EXPECT_EQ(t.root->right->left->kind, KT_OR);
    }
    {
        // Arguments hang on the right child and are chained by next. An empty list still gets one
        // KT_EMPTY node, so right is not null.
        Tree t("sqrt()");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_CALL);
        ASSERT_NE(t.root->right, nullptr);
        EXPECT_EQ(t.root->right->kind, KT_EMPTY);
        EXPECT_EQ(t.root->right->next, nullptr);
    }
    {
        Tree t("a[i + 1][2]");
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, KT_NAME);
        // The first subscript would be a KT_PLUS node, so an integer here can only be the 2.
        EXPECT_EQ(t.root->right->kind, KT_INTEGER);  // a later subscript replaces an earlier one
    }
    {
        // The inner parentheses must neither close the argument list nor add an argument.
        Tree t("atan2(1, (2))");
        ASSERT_NE(t.root, nullptr);
        ASSERT_NE(t.root->right, nullptr);
        ASSERT_NE(t.root->right->next, nullptr);
        EXPECT_EQ(t.root->right->next->next, nullptr);
    }
}

TEST(KmacCompile, Errors) {
    struct Case {
        const char* text;
        int error;
    };
    // The code depends on where an operand is missing: 35 for a lone minus, 37 for a leading *, 38
    // after an opening parenthesis, 39 at the end of the text. A second sign is refused at the
    // start (36), although "a - -b" compiles. An assignment may stand in parentheses but not
    // inside another one (75). An error of 0 means the text compiles.
    const Case cases[] = {
        {"(a = 1)", 0},   {"a = b = 1", 75}, {"1 = 2", 75},
        {"- -a", 36},     {"a +", 39},       {"-", 35},
        {"sqrt(,a)", 33}, {"sqrt(a b)", 34}, {"sqrt(a,)", 34},
        {")", 30},        {"(a]", 31},       {"[a)", 30},
        {"a]", 31},       {"a[]", 31},       {"* a", 37},
        {"(* a", 38},     {"a * ,", 40},     {"1.5.3", 51},
        {"1e5.2", 51},    {"1e5e3", 52},     {"nosuchfunction(1)", 55},
        {"a # b", 59},    {"a ; b", 59},     {"x = \"open", 39},
        {"2 ! 0", 0},     {"'A' + 0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(compile_error(c.text), c.error) << c.text;
}
