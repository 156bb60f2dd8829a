// Builtin table and dispatcher, the own builtins on values and texts, and
// the file builtins with their bounds.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kmac;
using kmac_test::print_of;
using kmac_test::run_macro;

namespace {

// The printed result and what the dispatcher wrote to the standard output.
struct Printed {
    // The text print_of returns for the expression, with the results of several expressions
    // separated by blanks.
    std::string value;
    // Empty when the dispatcher reported nothing, which is how the tests tell a refused call from
    // one that really gives 0.
    std::string failures;
};

// Evaluates the expression while the standard output is captured. The value goes into a local
// first, because the capture has to end after the evaluation and before the result is built.
// Captures of one stream can't be nested, so don't use this inside another capture.
Printed call(const std::string& expression, const std::string& setup = "") {
    testing::internal::CaptureStdout();
    std::string value = print_of(expression, setup);
    std::string out = testing::internal::GetCapturedStdout();
    return {value, out};
}

// Makes a macro text literal of a path. Nothing is escaped, so the path must not hold a double
// quote.
std::string in_quotes(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// Checks that the rows agree with themselves: unique names, an argument count that fits the
// letters, a known result letter and a function to call.
TEST(KmacBuiltins, Table) {
    const auto& rows = kmac_builtin_table();
    ASSERT_EQ(rows.size(), 127u);
    std::set<std::string> names;
    for (const KmacBuiltin& b : rows) {
        EXPECT_TRUE(names.insert(b.name).second) << b.name;
        // The letters stand one per argument, and a dot at the end is not counted. Three
        // characters ending in a dot therefore go with an argument_count of 2.
        std::size_t letters = std::strlen(b.letters);
        bool more = letters > 0 && b.letters[letters - 1] == '.';
        EXPECT_EQ(static_cast<int>(letters) - (more ? 1 : 0), b.argument_count) << b.name;
        EXPECT_NE(std::strchr("irtfv", b.result), nullptr) << b.name;
        EXPECT_NE(b.function, nullptr) << b.name;
    }
    // The lookup ignores case. The table's spelling is isxdidit, so the usual spelling isxdigit
    // must give -1; correcting the name in the table would break macros that call it.
    EXPECT_EQ(kmac_find_builtin("isxdidit"), kmac_find_builtin("ISXDIDIT"));
    EXPECT_EQ(kmac_find_builtin("isxdigit"), -1);
    EXPECT_GE(kmac_find_builtin("rmmi_par"), 0);
}

// A call node holds its builtin's row number, so each name keeps its place:
// the standard functions by name, then the language's own builtins, then the
// rows the drawing, dialog, pick and window layers fill in.
TEST(KmacBuiltins, TheTableNamesEveryBuiltinOnceInItsPlace) {
    // Neighbouring literals are joined into one string, so each one that continues has to end in a
    // blank. Without it the last name of one line and the first of the next would merge into a
    // single word.
    const char* const families[] = {
        "abs access acos asin atan atan2 atof atoi chdir chmod cos cosh exp fabs fclose fflush fgetc fgets floor "
        "fmod fopen fputc fputs fread fseek ftell fwrite getcwd getenv hypot isalnum isalpha isascii isdigit "
        "islower isprint ispunct isspace isupper isxdidit log log10 mkdir pow rand rewind rmdir sin sinh sqrt "
        "srand strcat strchr strcmp strcpy strftime stricmp strlen strncat strncmp strncpy strnicmp strstr strtok "
        "tan tanh time tmpnam tolower toupper unlink",
        "x y c put int pi is_set split alloc formati formatr formatt string_sort match exists ok ok_or_cancel "
        "locs ents ent_mask print",
        "vp_width vp_height vp_scale last_ent att_list att_type att_ivalue att_rvalue att_tvalue att_present "
        "next_ent ent_type ent_layer ent_depth ent_viewport srec_coords srec_arcp srec_ellipsep srec_textp "
        "srec_string srec_vpname srec_child srec_mutual srec_parent srec_symbolp srec_tfont srec_hfont "
        "find_symbol symbol_name draw_name ent_family mark unmark marked rmmi_par",
    };
    std::vector<std::string> expected;
    for (const char* family : families) {
        std::istringstream words(family);
        for (std::string name; words >> name;) expected.push_back(name);
    }
    std::vector<std::string> names;
    for (const KmacBuiltin& b : kmac_builtin_table()) names.push_back(b.name);
    // Comparing the whole vectors catches a missing, extra or moved row at once. It stops the test
    // here, as the row numbers checked next would mean nothing with a shifted table.
    ASSERT_EQ(names, expected);
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(kmac_find_builtin(expected[row].c_str()), static_cast<int>(row)) << expected[row];
}

// Each case gives the printed values and says whether the dispatcher must report a failure. Both
// are needed, since a refused call also prints 0.
TEST(KmacBuiltins, CallsAndTheirResults) {
    struct Case {
        const char* setup;
        const char* expression;
        const char* printed;
        bool fails;
    };
    // Arguments are not converted between text and number: sqrt("4") fails. The number 0 and an
    // unset name pass as an empty text, so strlen(0) is 0 without a failure while strlen(1) fails.
    // Results saturate: abs of -2147483647 - 1, the smallest integer, gives 2147483647. Positions
    // outside a text are harmless: put(66, s, 3) on the three characters of s returns 0 and
    // changes nothing. A format may hold at most one conversion, and it must suit the argument's
    // type.
    const Case cases[] = {
        {"", "SQRT(4), Sqrt(9), sqrt(16)", "2 3 4", false},
        {"", "sqrt(\"4\")", "0", true},
        {"", "atan2(1)", "0", true},
        {"", "strlen(0)", "0", false},
        {"", "strlen(nothing)", "0", false},
        {"", "strlen(1)", "0", true},
        {"", "fabs(-3:4)", "3", false},
        {"", "abs(-7), abs(-2147483647 - 1) == 2147483647", "7 1", false},
        {"", "floor(-2.5), fmod(7, 3), pow(2, 10), hypot(3, 4)", "-3 1 1024 5", false},
        {"", "atoi(\"42x\"), atoi(\"99999999999\") == 2147483647, atof(\"2.5e1\")", "42 1 25", false},
        {"", "isdigit('7'), isalpha('7'), isxdidit('f'), isspace(300), toupper('a'), tolower(-5)", "1 0 1 0 65 -5",
         false},
        {"", "strcmp(\"a\", \"a\"), stricmp(\"ABC\", \"abc\"), strnicmp(\"ABx\", \"aby\", 2)", "0 0 0", false},
        {"", "strchr(\"a=b\", '='), strstr(\"hello\", \"ll\")", "=b llo", false},
        {"", "strstr(\"abc\", \"x\") == \"\"", "1", false},
        {"", "c(\"abc\", 0), c(\"abc\", 1), c(\"abc\", 2), c(\"abc\", 3), c(\"abc\", -1)", "97 98 99 0 0", false},
        {"s = \"xyz\"", "put(65, s, 0), put(66, s, 3), s", "1 0 Ayz", false},
        {"", "int(-2.7), formati(\"%d\", int(1e20)), pi()", "-2 2147483647 3.14159", false},
        {"p = 3:4", "x(p), y(p), x(3)", "3 4 0", true},
        {"v = 1", "is_set(v), is_set(w), is_set(3)", "1 0 0", false},
        {"", "formatr(\"%.2f\", 3.14159)", "3.14", false},
        {"", "formatr(\"%6.1lf|\", 2)", "   2.0|", false},
        {"", "formati(\"%05d\", 42), formati(\"%x\", 255), formati(\"no conversion\", 1)", "00042 ff no conversion",
         false},
        {"", "formatt(\"<%s>\", \"t\"), formatt(\"100%%\", \"\")", "<t> 100%", false},
        {"", "formati(\"%n\", 1)", "0", true},
        {"", "formati(\"%s\", 1)", "0", true},
        {"", "formati(\"%d %d\", 1)", "0", true},
        {"", "formati(\"%*d\", 1)", "0", true},
        {"", "formatr(\"%d\", 1)", "0", true},
        {"", "formatt(\"%ls\", \"x\")", "0", true},
        {"", "strlen(formati(\"%999d\", 1))", "999", false},
        {"", "strlen(formatt(\"%s%s\", \"x\"))", "0", true},
        {"", "strlen(alloc(10)), strlen(alloc(0))", "9 0", false},
        {"", "strlen(alloc(-2147483647 - 1))", "0", false},
        {"", "match(\"drawing.vzd\", \"*.vzd\") != 0, match(\"a\", \"b\")", "1 0", false},
        {"", "exists(\"/no/such/path\"), exists(\"/\")", "1 0", false},
        {"", "vp_width()", "0", true},
        {"", "sqrt()", "0", false},
    };
    for (const Case& c : cases) {
        Printed p = call(c.expression, c.setup);
        EXPECT_EQ(p.value, c.printed) << c.expression;
        // Checked in both directions: an expected failure must leave a message, and a good call
        // must leave the output empty.
        EXPECT_EQ(!p.failures.empty(), c.fails) << c.expression << ": " << p.failures;
        if (c.fails) {
            EXPECT_NE(p.failures.find("KMAC: function call to "), std::string::npos) << p.failures;
        }
    }
}

// The room of the variable limits what is written, whatever length the macro passes.
TEST(KmacBuiltins, OutputArgumentsStayWithinTheirText) {
    struct Case {
        const char* setup;
        const char* expression;
        const char* printed;
    };
    // alloc(4) gives three characters and the terminator, so copying "abcdef" leaves "abc". The
    // characters start as blanks: with alloc(8), strncpy of 2 replaces the first two, five blanks
    // stay and strlen is 7. A plain "xy" has no spare room, so strcat(s, s) adds nothing. strftime
    // needs room for the whole date: ten characters fit alloc(11), but alloc(3) gives 0 and an
    // empty text.
    const Case cases[] = {
        {"s = alloc(4)", "strcpy(s, \"abcdef\"), s", "abc abc"},
        {"s = alloc(6)\nstrcpy(s, \"ab\")", "strcat(s, \"cdefgh\"), s", "abcde abcde"},
        {"s = alloc(8)\nstrcpy(s, \"ab\")", "strncat(s, \"cdefgh\", 2), s", "abcd abcd"},
        {"s = alloc(4)", "strncpy(s, \"abcdef\", 100), s", "abc abc"},
        {"s = alloc(8)", "strncpy(s, \"ab\", 5), strlen(s)", "ab 2"},
        {"s = alloc(8)", "strncpy(s, \"abcdef\", 2), strlen(s)", "ab      7"},
        {"s = \"xy\"", "strcat(s, s), s", "xy xy"},
        {"s = alloc(3)", "strftime(s, 100, \"%Y-%m-%d\", 0), s", "0 "},
        {"s = alloc(11)", "strftime(s, 100, \"%Y-%m-%d\", 86400), s", "10 1970-01-02"},
        {"s = alloc(200)", "getcwd(s, 2) == \"\", strlen(getcwd(s, 200)) > 0", "1 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print_of(c.expression, c.setup), c.printed) << c.setup << " | " << c.expression;

    // An output argument must be a text variable that holds characters.
    for (const char* expression : {"strcpy(n, \"a\")", "strcpy(\"lit\", \"a\")", "strcpy(u, \"a\")"}) {
        // The setup makes n a number, "lit" is a literal and u is never set, so none of the three
        // offers characters to write into.
        Printed p = call(expression, "n = 5");
        EXPECT_FALSE(p.failures.empty()) << expression;
    }
}

TEST(KmacBuiltins, TextHelpers) {
    auto run = run_macro(
        "n = split(\"a b  c\", w, \"\")\n{n}: {w}\n"
        "m = split(\"x,y\", v, \",\")\n{m}: {,;v}\n"
        "t[0] = \"pear\"\nt[2] = \"apple\"\nt[3] = \"fig\"\nstring_sort(t)\n{|;t}\n"
        "a = strtok(\"one, two,three\", \", \")\nb = strtok(0, \", \")\nc = strtok(0, \", \")\n"
        "d = strtok(0, \", \")\n{a}/{b}/{c}/{d}\n"
        "ent_mask(m1, -1)\nm1[14] = 1\n{m1[13]}{m1[14]}{m1[31]}\nent_mask(m2, 0)\n{m2[0]}{m2[31]}\n"
        "ent_mask(m3, 40)\n{m3[40]}\n");
    ASSERT_EQ(run.error, 0) << run.last_line;
    ASSERT_EQ(run.lines.size(), 7u);
    // The two blanks before c count as one separator, so there are three pieces and no empty one.
    EXPECT_EQ(run.lines[0], "3: a b c \n");
    // A given separator becomes a piece of its own: x, the comma and y make three. Printed with a
    // comma between them, that gives three commas in a row.
    EXPECT_EQ(run.lines[1], "3: ,x,,,y \n");
    // t[1] was never set but still takes part in the sort as an empty text, ahead of apple.
    EXPECT_EQ(run.lines[2], "||apple|fig|pear \n");
    // The second argument of strtok is a set of characters, so the comma and blank after "one" are
    // skipped together. Passing 0 goes on in the same text, and the fourth call finds nothing left
    // and gives an empty text.
    EXPECT_EQ(run.lines[3], "one/two/three/ \n");
    // With -1 the elements looked at start as 0, and only the one the macro sets itself, m1[14],
    // reads 1.
    EXPECT_EQ(run.lines[4], "010 \n");
    // With 0 the mask is set from element 0 to element 31, the two ends looked at here.
    EXPECT_EQ(run.lines[5], "11 \n");
    EXPECT_EQ(run.lines[6], "1 \n");

    // tmpnam makes a fresh name of its own each time and ignores its argument.
    setenv("TMPDIR", kmac_test::temp_dir().c_str(), 1);
    // tmpnam only makes a name: the two differ, and exists(a) is 0 because no file has been
    // created yet.
    run = run_macro("a = tmpnam(0)\nb = tmpnam(\"xx\")\n{a == b} {exists(a)} {strlen(a) > 5}\n");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], "0 0 1 \n");
}

TEST(KmacBuiltins, PrintShowsEveryArgument) {
    // Static so that the lambda below, which captures nothing, can set it. It is reset on the next
    // line because a static keeps its value when the test is repeated in one process.
    static bool turn_seen;
    turn_seen = false;
    const std::string name = (kmac_test::temp_dir() / "print.txt").string();
    // Creates the file empty, since the macro opens it for reading and that needs an existing
    // file.
    std::fclose(std::fopen(name.c_str(), "w"));
    auto run = run_macro("f = fopen(\"" + name + "\", \"r\")\nprint(1, \"a\", 2:3, 0.25, f)\n");
    // A point prints both coordinates with six decimals, a plain number prints short, and a file
    // handle prints as eight digits.
    EXPECT_EQ(run.console, "1 a x 2.000000 y 3.000000 0.25 00000001\n");
    // The output is written during the user's turn, so it shows even with echo off.
    KmacToken* tree = kmac_compile_expression("print(1)");
    ASSERT_NE(tree, nullptr);
    // The hook runs inside kmac_evaluate, so it sees the turn as it is at the moment of writing.
    // It is taken out again right after, because the host is shared with the other tests.
    kmac_host().console = [](const char*) { turn_seen = kmac_user_turn(); };
    kmac_evaluate(tree);
    kmac_host().console = nullptr;
    kmac_free_tree(tree);
    EXPECT_TRUE(turn_seen);
    EXPECT_FALSE(kmac_user_turn());
}

TEST(KmacBuiltins, FilesWriteAndReadBack) {
    std::string path = (kmac_test::temp_dir() / "data.txt").string();
    // The macro writes the file, closes it, and reads it back through a second handle. It keeps
    // every result in a variable and prints them in two lines at the end.
    std::string macro = "f = fopen(" + in_quotes(path) +
                        ", \"w\")\n"
                        "r1 = fputs(\"first line\", f)\n"
                        "fputc(10, f)\n"
                        "t = \"0123456789\"\n"
                        "w1 = fwrite(t, 4, f)\n"
                        "w2 = fwrite(t, 11, f)\n"  // more than the text holds: refused
                        "w3 = fwrite(\"\", 1, f)\n"
                        "r2 = fputc(10, f)\n"
                        "c1 = fclose(f)\n"
                        "c2 = fclose(f)\n"  // closed: the null-handle failure
                        "g = fopen(" +
                        in_quotes(path) +
                        ", \"r\")\n"
                        "s = alloc(100)\n"
                        "l1 = fgets(s, 100, g)\n"
                        "b = alloc(5)\n"
                        "n1 = fread(b, 4, g)\n"
                        "n2 = fread(b, 5, g)\n"  // more than the buffer's room: refused
                        "p = ftell(g)\n"
                        "ch = fgetc(g)\n"
                        "e = fgetc(g)\n"
                        "z = fseek(g, 6, 0)\n"
                        "k = alloc(4)\n"
                        "l2 = fgets(k, 100, g)\n"  // bounded by the room of k
                        "rewind(g)\n"
                        "l3 = fgets(s, 6, g)\n"
                        "{r1 >= 0} {w1} {w2} {w3} {r2} {c1} {c2}\n"
                        "{strlen(l1)} {b} {n1} {n2} {p} {ch} {e} {z} {l2} {l3}\n";
    auto run = run_macro(macro);
    ASSERT_EQ(run.error, 0) << run.last_line;
    ASSERT_EQ(run.lines.size(), 2u);
    // fwrite returns 1 for the whole block, not the number of characters. t holds ten characters,
    // so asking for 11 gives 0: the terminator does not count as content. fputc returns the
    // character written, 10.
    EXPECT_EQ(run.lines[0], "1 1 0 0 10 0 -1 \n");
    // The first line is 11 characters with its newline, and four more read put ftell at 15. Then
    // come the newline (10) and the end of the file (-1). After the seek to 6, k has room for
    // "lin" only, and fgets with 6 reads the five characters of "first".
    EXPECT_EQ(run.lines[1], "11 0123 1 0 15 10 -1 0 lin first \n");

    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The refused writes must leave no trace in the file. It is read in binary mode so that
    // newlines are compared as they were stored.
    EXPECT_EQ(content, "first line\n0123\n");
}

TEST(KmacBuiltins, HandlesAreCheckedAndClosedWhenTheMacroEnds) {
    std::string path = (kmac_test::temp_dir() / "left_open.txt").string();
    // The macro ends without fclose on purpose; the checks below rely on the file being closed for
    // it.
    auto run = run_macro("f = fopen(" + in_quotes(path) + ", \"w\")\nfputs(\"x\", f)\nh {f == 0}\n");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], "h 0 \n");
    // Handles are numbered from 1, as 0 is the null handle, so this covers the whole range.
    for (int h = 1; h <= kmac_max_files; ++h) EXPECT_EQ(kmac_file(h), nullptr) << h;
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "x");  // flushed by the close at the end

    // A number is no handle; a handle from nowhere is the null handle.
    Printed p = call("fputs(\"x\", 1)");
    EXPECT_FALSE(p.failures.empty());
    EXPECT_EQ(call("fputs(\"x\", 0), fgetc(0), ftell(0), fgets(s, 5, 0) == \"\"", "s = alloc(5)").value, "-1 -1 -1 1");
    // A failed open gives the null handle, which a macro can compare with 0.
    EXPECT_EQ(call("fopen(\"/no/such/dir/f\", \"r\") == 0").value, "1");
}

TEST(KmacBuiltins, NumbersReadAndPrintWithAPointInEveryLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the pointer
    // refers to.
    std::string saved = before ? before : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    std::string printed = print_of("1.5 + 1, formatr(\"%.1f\", 2.25), \"2.5\" == 2.5, 1.5:2");
    auto run = run_macro("x = 0.5\nv {x}\n");
    // The locale is put back before the checks, so it is restored even when one of them fails. It
    // belongs to the whole process and would otherwise reach the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // 2.25 lies exactly halfway between two results and is rounded to the even digit, hence 2.2.
    EXPECT_EQ(printed, "2.5 2.2 1 x 1.500000 y 2.000000");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], "v 0.5 \n");
}
