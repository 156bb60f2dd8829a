// Statements, loader, linker and block checker: which lines are statements,
// and every load error as a small file.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kmac;
using kmac_test::run_macro;

TEST(KmacLoad, StatementOrCommandLine) {
    struct Case {
        const char* line;
        int statement;
    };
    // An operator after the first word makes a statement, so "zoom -1" counts as one and is then
    // refused by the loader with error 19. "move 1,2" has none and stays a command line, as does a
    // lone name.
    const Case cases[] = {
        {"x = 1", 1}, {"x[2] = 3", 1}, {"print(x)", 1}, {"IF x > 1", 1}, {"while", 1}, {"draw line", 0}, {"zoom -1", 1},
        {"{x} y", 0}, {"// note", 0},  {"x", 0},        {"move 1,2", 0}, {"a+=1", 1},  {"a *2", 1},      {"  else", 1},
    };
    for (const Case& c : cases) {
        // Room for 32 characters and the closing null, matching the %32s below. The word ends at
        // the first blank, so "x[2] = 3" gives "x[2]" and "  else" gives "else".
        char word[33] = "";
        std::sscanf(c.line, "%32s", word);
        EXPECT_EQ(kmac_is_statement_line(c.line, word), c.statement) << c.line;
    }
}

TEST(KmacLoad, Errors) {
    struct Case {
        const char* macro;
        int error;
    };
    // Some codes depend on the surrounding block. A continue inside a switch is still error 26,
    // because only a loop can take it, while break may leave a switch. A goto may not enter a
    // block from outside (25). A while left open in a proc is reported as an open block (21), not
    // as a missing finish. The cases with 0 must load and run to their end.
    const Case cases[] = {
        {"if\nend\n", 1},
        {"if ,\nend\n", 2},
        {"if x ,\nend\n", 3},
        {"stop 1\n", 4},
        {"goto\n", 5},
        {"goto 3\n", 6},
        {"goto a b\n", 7},
        {"label\n", 5},
        {"switch\nend\n", 8},
        {"switch ,\nend\n", 9},
        {"switch 1 2\nend\n", 10},
        {"call\n", 11},
        {"call x\n", 12},
        {"call sqrt(1) sqrt(2)\n", 13},
        {"x = 1 2\n", 18},
        {"zoom -1\n", 19},
        {"end\n", 20},
        {"if x\ny = 1\n", 21},
        {"while x\nend\n", 22},
        {"if x\nelse\ny = 1\nend\n", 23},
        {"if x\ny = 1\nelseif y\nelse\nend\n", 23},
        {"else\n", 24},
        {"case 1\n", 24},
        {"if x\ny = 1\nend\ndefault\n", 24},
        {"while x\nlabel l\nend\ngoto l\n", 25},
        {"break\n", 26},
        {"if 1\ncontinue\nend\n", 26},
        {"switch 1\ncase 1\ncontinue\nend\n", 26},
        {"for 3, 4\nend\n", 27},
        {"for 3, i,\nend\n", 28},
        {"print(1) 2\n", 29},
        {"x = (1\n", 40},
        {"x = (* 2\n", 38},
        {"x = 1.2.3\n", 51},
        {"call nothing(1)\n", 55},
        {"nothing(1)\n", 55},
        {"x = a ? b\n", 59},
        {"   \n", 61},
        {"x = b = 1\n", 75},
        {"main\nfinish\nproc\n", 76},
        {"main\nfinish\nproc p\n", 77},
        {"main\nfinish\nproc p(a) sqrt(b)\n", 78},
        {"main\nfinish\nproc p()\nfinish\n", 81},
        {"main\nfinish\nproc p(a[1])\nfinish\n", 81},
        {"proc p(a)\nfinish\n", 82},
        {"return\n", 83},
        {"finish\n", 84},
        {"main\nx = 1\n", 85},
        {"main\nfinish\nx = 1\n", 86},
        {"main\nfinish\nproc p(a)\nx = 1\n", 87},
        {"main\nfinish\nproc p(a)\nwhile 1\nfinish\n", 21},
        {"main\ncall q(1)\nfinish\nproc p(a)\nfinish\n", 55},
        // accepted
        {"main\nfinish\nproc p(a, b)\nreturn\nfinish\n", 0},
        {"if x > 1 y = 2\n", 0},
        {"while x\nif x\nbreak\nend\nend\n", 0},
        {"* a comment\ndraw line\n", 0},
    };
    for (const Case& c : cases) {
        auto run = run_macro(c.macro);
        EXPECT_EQ(run.error, c.error) << c.macro;
        // Holds for both outcomes: a failed load starts nothing, and the accepted macros have
        // already finished.
        EXPECT_FALSE(kmac_is_running()) << c.macro;
    }
}

// A new program may replace the running one only after it has loaded completely.
TEST(KmacLoad, FailedLoadLeavesTheRunningMacroAlone) {
    char buffer[4096];
    std::string good = kmac_test::write_file("one\ntwo\n");
    // The first line is good, so the load fails with part of the new program already read.
    std::string bad = kmac_test::write_file("ok line\nx = (1\n");
    ASSERT_EQ(kmac_load_file(good.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(kmac_next_command_line(), "one \n");
    EXPECT_EQ(kmac_load_file(bad.c_str(), buffer, sizeof buffer), 40);
    EXPECT_STREQ(buffer, "x = (1");  // the line that failed, for the message
    EXPECT_TRUE(kmac_is_running());
    // The old macro goes on exactly where it stood before the failed load.
    EXPECT_STREQ(kmac_next_command_line(), "two \n");
    EXPECT_EQ(kmac_next_command_line(), nullptr);

    std::string missing = (kmac_test::temp_dir() / "no such file").string();
    EXPECT_EQ(kmac_load_file(missing.c_str(), buffer, sizeof buffer), 60);
    // The buffer still held "x = (1" from the load before, so a file that cannot be read has to
    // clear it.
    EXPECT_STREQ(buffer, "");
}

TEST(KmacLoad, TitleAndBlocks) {
    // A title line, then further "!" lines, then commands.
    auto run = run_macro("!mods_title\n!skipped\ndraw line\n!not a title any more\n");
    ASSERT_EQ(run.error, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"draw line \n", "!not a title any more \n"}));

    // Set before the title is read, because the variable in it is replaced by its value. The
    // blanks, the tab and the newline after the title are cut off.
    setenv("KMAC_TEST_DIR", "dlg", 1);
    std::string path = kmac_test::write_file("!$KMAC_TEST_DIR/input \t \n");
    const char* title = kmac_read_title(path.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "dlg/input");
    // A first line without "!" is no title and gives null, just as a file that does not exist.
    EXPECT_EQ(kmac_read_title(kmac_test::write_file("draw line\n").c_str()), nullptr);
    EXPECT_EQ(kmac_read_title((kmac_test::temp_dir() / "none").c_str()), nullptr);

    // The one-line if becomes three statements: if, the assignment, an implicit end.
    KmacToken* tokens = kmac_lex("if x > 1 y = 2");
    auto* st = new KmacStatement;
    // The statement takes over the token list, so there is no separate kmac_free_tree for it;
    // kmac_free_program below releases it.
    st->expression = tokens;
    // Success is 1 here and in kmac_check_blocks, but 0 in kmac_load_file and kmac_compile_single.
    ASSERT_EQ(kmac_compile_statement(st), 1);
    EXPECT_EQ(st->kind, KW_IF);
    ASSERT_NE(st->next, nullptr);
    EXPECT_EQ(st->next->kind, KS_ASSIGNMENT);
    ASSERT_NE(st->next->next, nullptr);
    EXPECT_EQ(st->next->next->kind, KW_END);
    EXPECT_EQ(st->next->next->implicit_end, 1);
    // The assignment split off from the if is compiled by a call of its own, before the blocks are
    // checked.
    ASSERT_EQ(kmac_compile_statement(st->next), 1);
    EXPECT_EQ(kmac_check_blocks(st), 1);
    // The if is linked to the implicit end, past the assignment, just as it would be to a written
    // one.
    EXPECT_EQ(st->jump, st->next->next);
    kmac_free_program(st);

    KmacStatement* single = nullptr;
    // On success the caller owns the statement and has to free it.
    EXPECT_EQ(kmac_compile_single("a = 1", &single), 0);
    ASSERT_NE(single, nullptr);
    kmac_free_statement(single);
    // An empty text and a text that is no statement have codes of their own; an error in the
    // expression comes through unchanged, here 39 for the missing operand.
    EXPECT_EQ(kmac_compile_single("", &single), 89);
    EXPECT_EQ(kmac_compile_single("a b", &single), 88);
    EXPECT_EQ(kmac_compile_single("a +", &single), 39);
}
