// Variable store and evaluator: the operator table by operand types,
// element selection and reshaping, saturation, and texts that stay alive.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

using namespace kmac;
using kmac_test::print_of;
using kmac_test::run_macro;

TEST(KmacEval, OperatorTable) {
    struct Case {
        const char* setup;
        const char* expression;
        const char* printed;
    };
    const Case cases[] = {
        {"", "1 + 2 * 3", "7"},
        {"", "-2 * 3 + 10 / 4", "-3.5"},
        {"", "7 / 0", "0"},
        {"", "3 : 4", "x 3.000000 y 4.000000"},
        {"", "(1:2) + 1", "x 2.000000 y 3.000000"},
        {"", "1 + (1:2)", "0"},
        {"", "(1:2) - (3:5)", "x -2.000000 y -3.000000"},
        {"", "(2:3) * (4:5)", "x 8.000000 y 15.000000"},
        {"", "(4:6) / 0", "x 0.000000 y 0.000000"},
        {"", "(4:6) / (2:0)", "x 2.000000 y 0.000000"},
        {"", "-(1:2)", "x -1.000000 y -2.000000"},
        {"", "\"a\" : 1", "x 0.000000 y 0.000000"},
        {"", "\"ab\" + \"cd\"", "abcd"},
        {"", "\"ab\" - \"cd\"", ""},
        {"", "\"ab\" * \"cd\" + \"x\"", "x"},
        {"", "\"10\" == 10", "1"},
        {"", "\"10abc\" == 10", "1"},
        {"", "10 != \"10\"", "0"},
        {"", "(1:2) == 1", "0"},
        {"", "(1:2) != 1", "0"},
        {"", "(1:2) == (1:2)", "1"},
        {"", "\"b\" > \"a\"", "1"},
        {"", "\"5\" < 10", "1"},
        {"", "(1:2) < 3", "0"},
        {"", "0.5 && 1", "0"},
        {"", "0.5 || 2", "1"},
        {"", "5 | 2", "7"},
        {"", "6 & 3", "2"},
        {"", "~5", "-6"},
        {"", "!\"\"", "1"},
        {"", "!(0:0)", "1"},
        {"", "!0.5", "0"},
        {"", "2 ! 0", "1"},
        {"", "never_set", "0"},
        {"", "never_set == 0", "1"},
        {"a[0] = 1\na[1] = 2\na[2] = 3", "a[5]", "0"},
        {"a[0] = 1\na[1] = 2\na[2] = 3", "a[2] + a[\"x\"]", "4"},
        {"", "x = 3", "3"},
        {"x = 3", "x += 2", "5"},
        {"x = 3\nx *= 4", "x", "12"},
        {"x = 3\nx /= 0", "x", "0"},
        {"t = \"ab\"\nt += \"c\"", "t", "abc"},
        {"", "formati(\"%d\", int(1e12))", "2147483647"},
        {"", "formati(\"%d\", int(-1e12))", "-2147483648"},
        {"", "1e12 && 1", "1"},
        {"", "99999999999 + 1", "2.14748e+09"},
        // Comparisons bind tighter than && and ||, which share one level
        // and group from the left (so || does not wait for a later &&).
        {"", "1 == 1 && 2 > 3", "0"},
        {"", "1 < 2 || 3 == 4", "1"},
        {"", "1 || 0 && 0", "0"},
        {"", "0 && 0 || 1", "1"},
        {"", "1 < 2 || 3 == 4 && 0", "0"},
        {"", "2 > 1 && 3 >= 3 || 0", "1"},
        {"", "1 + 1 == 2 && 4 <= 2 * 2", "1"},
        {"x = 5", "x > 1 && x < 10 || x == 0", "1"},
        {"x = 0", "x > 1 && x < 10 || x == 0", "1"},
        {"x = 20", "x > 1 && x < 10 || x == 0", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print_of(c.expression, c.setup), c.printed) << c.setup << " | " << c.expression;
}

TEST(KmacEval, ElementsAndReshaping) {
    // a[4] = 7 makes five numbers, 0 to 3 zero; a text into a[1] drops them.
    auto run = run_macro("a[4] = 7\n{a}\na[1] = \"t\"\n{;a}\nx{is_set(a)}\n");
    ASSERT_EQ(run.error, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0], "0 0 0 0 7 \n");
    EXPECT_EQ(run.lines[1], "t \n");  // element 0 empty, element 1 "t"
    EXPECT_EQ(run.lines[2], "x1 \n");

    // Negative subscripts are refused: nothing is stored, nothing is read.
    EXPECT_EQ(print_of("is_set(n)", "n[-1] = 5"), "0");
    EXPECT_EQ(print_of("b[0], b[-1]", "b[0] = 2\nb[-1] = 5"), "2 0");
    // An element far beyond any sensible size is refused too.
    EXPECT_EQ(print_of("is_set(h)", "h[2000000000] = 1"), "0");
}

TEST(KmacEval, TextsStayAliveWhileTheExpressionUsesThem) {
    // The left operand shares s's characters; the assignment on the right
    // replaces them before "+" reads the left side.
    EXPECT_EQ(print_of("s + (s = \"xyz\")", "s = \"abc\""), "abcxyz");
    EXPECT_EQ(print_of("s + \",\" + t", "s = \"abc\"\nt = s\ns = \"q\""), "q,abc");
}

TEST(KmacEval, StoreAndCopyBetweenLevels) {
    kmac_free_variables();
    kmac_set_scope_level(1);
    KmacToken name;
    name.kind = KT_NAME;
    name.name = "v";
    kmac_store_variable(&name, kmac_integer(1), 0);
    kmac_store_variable(&name, kmac_integer(2), 1);
    EXPECT_EQ(kmac_variable_count("v"), 2);

    KmacToken param;
    param.kind = KT_NAME;
    param.name = "p";
    kmac_copy_argument(&param, &name, -1, 2);
    EXPECT_EQ(kmac_scope_level(), 2);
    EXPECT_EQ(kmac_variable_count("p"), 2);
    EXPECT_EQ(kmac_variable_count("v"), 0);  // a level sees only its own variables
    KmacToken probe;
    probe.kind = KT_NAME;
    probe.name = "p";
    ASSERT_EQ(kmac_load_element(&probe, 1), 1);
    EXPECT_EQ(probe.value.integer, 2);
    EXPECT_EQ(probe.done, 1);

    KmacToken missing;
    missing.kind = KT_NAME;
    missing.name = "nothing";
    EXPECT_EQ(kmac_load_element(&missing, 0), 0);
    EXPECT_EQ(missing.done, 0);
    kmac_set_scope_level(1);
    kmac_free_variables();
    EXPECT_EQ(kmac_find_variable("v"), nullptr);
}
