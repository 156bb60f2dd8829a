// Executor: loops, switch, goto, procs with value-result arguments, line
// expansion of arrays and locations, stopping and the end of a macro.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

using namespace kmac;
using kmac_test::run_macro;
using Lines = std::vector<std::string>;

namespace {

Lines trimmed(const kmac_test::Run& run) {
    Lines out;
    for (const std::string& l : run.lines) {
        std::string s = l;
        // The size test has to come first: size() - 2 is unsigned and would wrap round for a
        // shorter string.
        if (s.size() >= 2 && s.compare(s.size() - 2, 2, " \n") == 0) s.resize(s.size() - 2);
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Only command lines reach run.lines, statements do not, so the expected lines trace the path
// taken through each macro.
TEST(KmacExec, ControlFlow) {
    struct Case {
        const char* name;
        const char* macro;
        Lines lines;
    };
    // Variables not yet set read as 0, which several cases use: in "one-line for" n goes 0, 10,
    // 20. With a step, i is the pass number times the step, so (2, i, 5) gives 0 and 5. A break at
    // i == 1 leaves the inner loop, and the next outer pass starts it at 0 again, hence "v 0"
    // twice. A matching empty case does not fall into the next case as in C: it goes to the
    // default, or past the end if there is none.
    const Case cases[] = {
        {"for with a name", "for (3, i)\nline {i}\nend\n", {"line 0", "line 1", "line 2"}},
        {"for of zero", "for (0)\nskipped\nend\nafter\n", {"after"}},
        {"for with a step", "for (2, i, 5)\nat {i}\nend\n", {"at 0", "at 5"}},
        {"one-line for", "for 2, i n = n + 10\nn {n}\n", {"n 20"}},
        {"break restarts the count", "for 2, j\nfor 5, i\nif i == 1\nbreak\nend\nv {i}\nend\nend\n", {"v 0", "v 0"}},
        {"continue", "for 3, i\nif i == 1\ncontinue\nend\nv {i}\nend\n", {"v 0", "v 2"}},
        {"while with break in an if",
         "while 1\nk += 1\nif k > 2\nbreak\nend\nk {k}\nend\ndone\n",
         {"k 1", "k 2", "done"}},
        {"if elseif else", "x = 2\nif x == 1\none\nelseif x == 2\ntwo\nelse\nother\nend\n", {"two"}},
        {"one-line if joined by elseif and else",
         "x = 3\nif x == 1 a = 1\nelseif x == 2 a = 2\nelse a = 9\na = 3\nend\na {a}\n",
         {"a 3"}},
        {"else ignores the rest of its line", "if 0\nz = 1\nelse a = 5\nb = 1\nend\na {a} b {b}\n", {"a 0 b 1"}},
        {"conditions test the integer", "if 0.5\nyes\nend\nif \"\" == 0\nequal\nend\n", {"equal"}},
        {"switch on a text",
         "switch \"abc\"\ncase \"ab\"\nfirst\ncase \"abc\"\nsecond\ndefault\nthird\nend\nafter\n",
         {"second", "after"}},
        {"switch without a match", "switch 7\ncase 1\none\ndefault\nother\nend\n", {"other"}},
        {"empty case into default", "switch 1\ncase 1\ncase 2\ntwo\ndefault\ndef\nend\nafter\n", {"def", "after"}},
        {"empty case without default", "switch 1\ncase 1\ncase 2\ntwo\nend\nafter\n", {"after"}},
        {"switch types must match", "switch \"1\"\ncase 1\nnumber\nend\nafter\n", {"after"}},
        {"break leaves the switch", "switch 2\ncase 2\nin\nbreak\nnever\nend\nafter\n", {"in", "after"}},
        {"goto", "label top\nx += 1\nif x < 3\ngoto top\nend\nx {x}\n", {"x 3"}},
        {"gotos share a label", "goto l\nskipped\nlabel l\nn += 1\nif n < 2\ngoto l\nend\nn {n}\n", {"n 2"}},
        {"stop", "a\nstop\nb\n", {"a"}},
        {"main finish ends", "main\na\nfinish\n", {"a"}},
    };
    for (const Case& c : cases) {
        auto run = run_macro(c.macro);
        ASSERT_EQ(run.error, 0) << c.name << ": " << run.last_line;
        EXPECT_EQ(trimmed(run), c.lines) << c.name;
        // The macro must be over whichever way it ended: past its last line, by stop or by finish.
        EXPECT_FALSE(kmac_is_running()) << c.name;
    }
}

TEST(KmacExec, ProcsWithValueResultArguments) {
    struct Case {
        const char* name;
        const char* macro;
        Lines lines;
    };
    // Parameters are copied in on the call and back on the return. With x = 1, a becomes 11 and x
    // receives it, while y + 0 names no variable to copy to, so y stays 1. An array may grow on
    // the way: v goes in as 1 2 and returns as 1 2 3. For w[1] only that element changes, 6 to 12.
    // In the "seen" case the first call sets the variable after testing it, so only the second
    // call prints, and it prints the 1 left by the first.
    const Case cases[] = {
        {"a plain name is copied back, an expression is not",
         "main\nx = 1\ncall p(x)\nx {x}\ny = 1\ncall p(y + 0)\ny {y}\nfinish\n"
         "proc p(a)\na = a + 10\nreturn\nfinish\n",
         {"x 11", "y 1"}},
        {"whole arrays travel both ways",
         "main\nv[0] = 1\nv[1] = 2\ncall p(v)\nv {v}\nfinish\nproc p(a)\na[2] = a[0] + a[1]\nfinish\n",
         {"v 1 2 3"}},
        {"a subscripted argument receives the parameter's value",
         "main\nw[0] = 5\nw[1] = 6\ncall p(w[1])\nw {w}\nfinish\nproc p(a)\na *= 2\nfinish\n",
         {"w 5 12"}},
        {"a proc sees only its own variables", "main\nq = 4\ncall p(1)\nfinish\nproc p(a)\nq {q}\nfinish\n", {"q 0"}},
        {"variables of a depth stay for the next call",
         "main\ncall p(1)\ncall p(2)\nfinish\nproc p(a)\nif is_set(seen)\nseen {seen}\nend\nseen = a\nfinish\n",
         {"seen 1"}},
        {"a call at the end of a loop body goes on looping",
         "main\nfor 3, i\ncall p(i)\nend\nfinish\nproc p(a)\nat {a}\nfinish\n",
         {"at 0", "at 1", "at 2"}},
        {"a return at the end of a loop body leaves the proc",
         "main\ncall p(1)\nback\nfinish\nproc p(a)\nwhile 1\nin\nreturn\nend\nfinish\n",
         {"in", "back"}},
        {"procs call procs",
         "main\ncall p(1)\nfinish\nproc p(a)\ncall q(a + 1)\np {a}\nfinish\nproc q(b)\nq {b}\nfinish\n",
         {"q 2", "p 1"}},
    };
    for (const Case& c : cases) {
        auto run = run_macro(c.macro);
        ASSERT_EQ(run.error, 0) << c.name << ": " << run.last_line;
        EXPECT_EQ(trimmed(run), c.lines) << c.name;
    }
}

// Recursion is found while running, not while loading: run.error stays 0 and the message goes to
// the console. "after" must not appear, since the whole macro stops and not just the inner call.
TEST(KmacExec, RecursiveCallStopsTheMacro) {
    auto run = run_macro("main\ncall p(1)\nafter\nfinish\nproc p(a)\nbefore\ncall p(a)\nfinish\n");
    ASSERT_EQ(run.error, 0);
    EXPECT_EQ(trimmed(run), (Lines{"before"}));
    EXPECT_NE(run.console.find("error (90)"), std::string::npos) << run.console;
    EXPECT_FALSE(kmac_is_running());
    // Through another proc as well.
    run = run_macro("main\ncall p(1)\nfinish\nproc p(a)\ncall q(a)\nfinish\nproc q(b)\ncall p(b)\nfinish\n");
    // Here p is not its own direct caller, so the check has to cover every call still active.
    EXPECT_NE(run.console.find("error (90)"), std::string::npos);
}

TEST(KmacExec, LineExpansion) {
    struct Case {
        const char* setup;
        const char* line;
        const char* expanded;
    };
    // Text before the semicolon goes in front of each element, and a leading minus drops the first
    // one: ",1,2,3" becomes "1,2,3". Between braces 32 characters are still evaluated, 33 give
    // nothing. An expression that does not compile, an empty one and a file value also give
    // nothing, without an error. An unclosed brace ends the line there, so "cut " has no newline.
    const Case cases[] = {
        {"a[0] = 1\na[1] = 2\na[2] = 3", "ln {a}", "ln 1 2 3 \n"},
        {"a[0] = 1\na[1] = 2\na[2] = 3", "ln {,;a}", "ln ,1,2,3 \n"},
        {"a[0] = 1\na[1] = 2\na[2] = 3", "ln {-,;a}", "ln 1,2,3 \n"},
        {"a[0] = 1\na[1] = 2\na[2] = 3", "ln {a[1]}", "ln 2 \n"},
        {"p = 1:2", "at {p}", "at x 1 y 2 \n"},
        {"f = fopen(\"/dev/null\", \"r\")", "h{f}h", "hh \n"},
        {"", "e{}e", "ee \n"},
        {"", "long{123456789012345678901234567890123}x", "longx \n"},
        {"", "ok{1234567890123456789012345678.0+1}x", "ok1.23457e+27x \n"},
        {"", "cut {x here", "cut "},
        {"", "bad{)}x", "badx \n"},
        {"x = 2.5", "pt {x * 2},{x}", "pt 5,2.5 \n"},
        {"t = \"word\"", "txt {t}{#;t}", "txt word#word \n"},
    };
    for (const Case& c : cases) {
        auto run = run_macro(std::string(c.setup) + "\n" + c.line + "\n");
        ASSERT_EQ(run.error, 0) << c.line;
        // The setup must produce no command line of its own, and lines[0] may only be read once
        // this holds.
        ASSERT_EQ(run.lines.size(), 1u) << c.line;
        EXPECT_EQ(run.lines[0], c.expanded) << c.line;
    }
}

// The loop yields no command line and has no exit of its own, so only the poll hook can end it.
TEST(KmacExec, StopKeyIsSeenBetweenStatements) {
    static int polls;
    // A static keeps its value if the test is repeated in one process.
    polls = 0;
    kmac_host().poll = [] {
        if (++polls == 3) kmac_stop();
    };
    auto run = run_macro("while 1\nx = x + 1\nend\nnever\n");
    // The host is shared with the other tests, so the hook is removed before anything else is
    // checked.
    kmac_host().poll = nullptr;
    EXPECT_EQ(run.error, 0);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(kmac_is_running());
}

// Drives the loader by hand, because the second load has to fall between two command lines of the
// first macro.
TEST(KmacExec, StartReplacesTheProgramAndKeepsItsVariables) {
    char buffer[4096];
    std::string first = kmac_test::write_file("x = 5\nfirst\nnot reached\n");
    std::string second = kmac_test::write_file("second {x}\n");
    ASSERT_EQ(kmac_load_file(first.c_str(), buffer, sizeof buffer), 0);
    // Runs x = 5 on the way and halts at the first command line, with "not reached" still to come.
    EXPECT_STREQ(kmac_next_command_line(), "first \n");
    ASSERT_EQ(kmac_load_file(second.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(kmac_next_command_line(), "second 5 \n");
    // The null return marks the end of the macro, and the variables go with it. That is why the
    // same file prints 5 above but 0 after the next load.
    EXPECT_EQ(kmac_next_command_line(), nullptr);
    EXPECT_FALSE(kmac_is_running());
    // The end of a macro frees its variables.
    ASSERT_EQ(kmac_load_file(second.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(kmac_next_command_line(), "second 0 \n");
    EXPECT_EQ(kmac_next_command_line(), nullptr);
}
