// Variables found through name slots and texts that grow in place: the
// cases where remembered slots, remembered variables, in-place appends and
// the quick paths for numbers and formats could give another result than a
// fresh look-up and a fresh copy would.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace kmac;
using kmac_test::run_macro;
using Lines = std::vector<std::string>;

namespace {

// Strips the blank and newline that end a command line, so expected lines can be written bare: "v
// 4 \n" becomes "v 4". A line that does not end in exactly that pair is kept whole, and the
// comparison then shows the difference.
Lines trimmed(const kmac_test::Run& run) {
    Lines out;
    for (std::string s : run.lines) {
        if (s.size() >= 2 && s.compare(s.size() - 2, 2, " \n") == 0) s.resize(s.size() - 2);
        out.push_back(s);
    }
    return out;
}

// The console text defaults to empty, so a case that leaves it out also checks that its macro
// printed nothing.
struct Case {
    const char* name;
    const char* macro;
    Lines lines;
    const char* console = "";
};

// A macro error ends this helper at once, because ASSERT returns from the function it stands in,
// and the later cases of the table do not run. Wrong lines or console text are only recorded, and
// the loop goes on.
void run_cases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        auto run = run_macro(c->macro);
        ASSERT_EQ(run.error, 0) << c->name << ": " << run.last_line;
        EXPECT_EQ(trimmed(run), c->lines) << c->name;
        EXPECT_EQ(run.console, c->console) << c->name;
    }
}

}  // namespace

TEST(KmacSlots, RetypingAndGrowingInLoops) {
    // Counters start at 0. In the third case the body leaves "x" in the counter; a text counts as
    // 0, so stepping it gives 1 on the second pass and 1 again on the third. The number of passes
    // stays three whatever the body stores.
    const Case cases[] = {
        {"a variable retyped between a number and a text in a loop",
         "for 4, i\nif i == 1 || i == 3\nv = \"t\" + \"x\"\nelse\nv = i * 2\nend\nv {v}\nend\n",
         {"v 0", "v tx", "v 4", "v tx"}},
        {"a text stored into a number array drops the numbers, also in a loop",
         "a[2] = 5\nfor 2, i\na[i] = \"s\"\nend\nn {a}\nb = \"q\"\nb[3] = 2\nm {b}\n",
         {"n s s", "m 0 0 0 2"}},
        {"the loop counter retyped in the body, and a subscripted counter",
         "for 3, i\nv {i}\ni = \"x\"\nend\nfor 3, c[1]\nw {c}\nend\n",
         {"v 0", "v 1", "v 1", "w 0 0", "w 0 1", "w 0 2"}},
        {"arrays grown element by element in a loop",
         "for 5, i\na[i] = i * i\nend\na {a}\nfor 3, i\nb[i * 2] = \"t\"\nend\nb {b}\n",
         {"a 0 1 4 9 16", "b t  t  t"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(KmacSlots, LevelsKeepTheirOwnVariables) {
    // In the first case x goes 1 into a, then into b, where 7 is added; 8 is copied back through a
    // to x, while the x = 50 of p stays its own. Called from p, r runs one level deeper than when
    // called from main, so the first call from main still finds z unset. The second finds it set,
    // since a level keeps its variables between calls.
    const Case cases[] = {
        {"one name at three depths, and a proc called at two depths",
         "main\nx = 1\ncall p(x)\nx {x}\ncall r(1)\ncall r(1)\nfinish\n"
         "proc p(a)\nx = 50\ncall q(a)\npx {x}\ncall r(1)\nfinish\n"
         "proc q(b)\nx = 7\nb = b + x\nfinish\n"
         "proc r(c)\nz {is_set(z)}\nz = 1\nfinish\n",
         {"px 50", "z 0", "x 8", "z 0", "z 1"}},
        {"a text argument copied in and back on every call",
         "main\ns = \"x\"\ncall app(s)\ncall app(s)\nv {s}\nfinish\nproc app(t)\nt = t + \"y\"\nfinish\n",
         {"v xyy"}},
        {"a number argument onto a parameter that holds an array keeps the rest",
         "main\ncall p(1)\ncall p(2)\nfinish\nproc p(a)\na {a}\na[1] = 9\nfinish\n",
         {"a 1", "a 2 9"}},
        {"a number argument onto a parameter that holds a text retypes it",
         "main\ncall p(\"t\")\nn = 3\ncall p(n)\nfinish\nproc p(a)\na {a}\nfinish\n",
         {"a t", "a 3"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(KmacSlots, AppendingGivesWhatACopyWould) {
    // Doubling "ab" three times gives 2 * 8 = 16 characters. After an append the room of "abc" is
    // 3, no longer the 10 of alloc, so the strcat of "zz" adds nothing. The switch compares with
    // the "a" it read first: the first case yields "ab" and fails, the second matches, and s is
    // "ab" afterwards. In the last case "xyz" turns into "Ayz", "Ayz!" and then "AyzB".
    const Case cases[] = {
        {"a text appended to itself",
         "s = \"ab\"\nfor 3\ns = s + s\nend\nn {strlen(s)} {s}\nt = \"x\"\nt += \"y\"\nt += t\nt {t}\n",
         {"n 16 abababababababab", "t xyxy"}},
        {"the room of an appended text is its new length",
         "s = alloc(10)\nstrcpy(s, \"ab\")\ns = s + \"c\"\nstrcat(s, \"zz\")\nv {s}\n"
         "u = alloc(10)\nstrcpy(u, \"ab\")\nu += \"c\"\nstrcat(u, \"zz\")\nw {u}\n",
         {"v abc", "w abc"}},
        {"a copy taken before the appends keeps its text",
         "s = \"a\"\nt = s\nfor 3\ns = s + \"b\"\nend\nv {t} {s}\n",
         {"v a abbb"}},
        {"an argument read before a later one appends", "s = \"ab\"\nprint(s, (s = s + \"x\"))\n", {}, "ab abx\n"},
        {"a switch value while a case expression appends",
         "s = \"a\"\nswitch s\ncase (s = s + \"b\")\nno\ncase \"a\"\nyes\nend\nafter {s}\n",
         {"yes", "after ab"}},
        {"the left side read before the right side replaces the text",
         "d = \"k\"\nd = d + (d = \"j\")\ny {d}\n",
         {"y kj"}},
        {"array elements, and another element as the head",
         "a[1] = \"p\"\nfor 2\na[1] = a[1] + \"q\"\nend\nv {a}\nb[0] = \"m\"\nb[1] = \"n\"\nb[1] = b[0] + \"k\"\nw {b}\n",
         {"v  pqq", "w m mk"}},
        {"a text plus a number gives 0", "c = \"z\"\nc = c + 5\nx {c}\n", {"x 0"}},
        {"a text written by put before it grows",
         "s = \"xyz\"\nput(65, s, 0)\ns = s + \"!\"\nput(66, s, 3)\nv {s} {strlen(s)}\n",
         {"v AyzB 4"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(KmacSlots, VariablesAcrossRuns) {
    char buffer[4096];
    std::string first = kmac_test::write_file("x = 5\ny = \"t\"\nv {x} {y}\n");
    std::string second = kmac_test::write_file("y = 2\nq = 1\nv {x} {y}\n");
    // The end of the first run frees its variables and their names; the
    // second run's names get slots of their own.
    for (int round = 0; round < 2; ++round) {
        // The second round loads the first program after y has held a number and expects the text
        // again, so nothing of the previous round may show through.
        ASSERT_EQ(kmac_load_file(first.c_str(), buffer, sizeof buffer), 0);
        EXPECT_STREQ(kmac_next_command_line(), "v 5 t \n");
        // Asking until null takes the program to its end, which is where its variables are freed.
        // The load that follows therefore starts with an empty store.
        EXPECT_EQ(kmac_next_command_line(), nullptr);
        ASSERT_EQ(kmac_load_file(second.c_str(), buffer, sizeof buffer), 0);
        // x was 5 in the first program and is not set in this one, so it reads as 0.
        EXPECT_STREQ(kmac_next_command_line(), "v 0 2 \n");
        EXPECT_EQ(kmac_next_command_line(), nullptr);
    }
    // Variables stored before the program runs (as the input dialog does),
    // through a name token that was never compiled.
    std::string third = kmac_test::write_file("v {width} {name}\n");
    ASSERT_EQ(kmac_load_file(third.c_str(), buffer, sizeof buffer), 0);
    KmacToken width;
    width.name = "width";
    KmacToken name;
    name.name = "name";
    // Both stores come after the load and before the first line is asked for, because that request
    // is what runs the program and reads the variables.
    kmac_store_variable(&width, kmac_number(2.5), 0);
    kmac_store_variable(&name, kmac_text_value("pump"), 0);
    EXPECT_STREQ(kmac_next_command_line(), "v 2.5 pump \n");
    EXPECT_EQ(kmac_next_command_line(), nullptr);
}

TEST(KmacSlots, ATreeOutlivesTheStore) {
    // A compiled expression keeps its slots and remembered variables while
    // the store is freed under it; it must find or make its variable anew.
    KmacToken* tree = kmac_compile_expression("zz = zz + 4");
    ASSERT_NE(tree, nullptr);
    kmac_evaluate(tree);
    // An unset zz counts as 0, so the first evaluation gives 0 + 4.
    EXPECT_EQ(tree->value.integer, 4);
    kmac_free_variables();
    KmacToken* other = kmac_compile_expression("aa = 1");  // takes zz's old slot
    kmac_evaluate(other);
    kmac_evaluate(tree);
    // The result is 4 again, not 8: the old zz went with the store. The next evaluation gives 8,
    // which shows that the newly made variable is found again.
    EXPECT_EQ(tree->value.integer, 4);
    kmac_evaluate(tree);
    EXPECT_EQ(tree->value.integer, 8);
    ASSERT_NE(kmac_find_variable("aa"), nullptr);
    // If the tree had written through its old slot, aa would have been changed by the two
    // evaluations above.
    EXPECT_EQ(kmac_find_variable("aa")->elements[0].integer, 1);
    kmac_set_scope_level(2);
    kmac_evaluate(tree);
    EXPECT_EQ(tree->value.integer, 4) << "level 2 has a zz of its own";
    // The level is shared state, so it is put back before the clean-up and before other tests use
    // the store.
    kmac_set_scope_level(1);
    kmac_free_tree(tree);
    kmac_free_tree(other);
    kmac_free_variables();
}

TEST(KmacSlots, QuickPathsGiveTheGeneralResults) {
    // Comparisons of numbers, with a real that is no number: the relational
    // operators count unordered reals as equal.
    auto run = run_macro("n = sqrt(-1)\nprint(n >= 0, n <= 0, n > 0, n < 0, n == n, n != 0, 2 >= 2, 1 <= 0)\n");
    // With unordered counting as equal, >= and <= give 1 while > and < give 0. Equality keeps the
    // usual rule for a NaN: n == n is 0 and n != 0 is 1. The last two are ordinary numbers.
    EXPECT_EQ(run.console, "1 1 0 0 0 1 1 0\n");
    // Formats of one plain real conversion give what printf gives.
    struct Format {
        const char* format;
        double value;
    };
    // The table mixes ties (2.5 and 3.5 without decimals), a negative zero, a field width, text
    // around the conversion and very long results.
    const Format formats[] = {
        {"%.2f", 1.005},       {"%.2f", 2.675},    {"%.0f", 2.5},   {"%.0f", 3.5},        {"%f", -0.0},
        {"%e", 123456789.125}, {"%.3e", -3.14159}, {"%.0e", 15.0},  {"%g", 0.0001},       {"%g", 1e-5},
        {"%.10g", 1.0 / 3},    {"%g", 1e300},      {"%.2f", 1e300}, {"[%.1f mm]", 12.25}, {"%.99f", 0.1},
        {"%8.2f", 1.5},        {"%G", 1e-7},
    };
    for (const Format& f : formats) {
        // The longest result is 1e300 with two decimals: 301 digits, a point and 2 more, 304
        // characters in all.
        char expected[1024];
        std::snprintf(expected, sizeof expected, f.format, f.value);
        char value[64];
        // Seventeen significant digits bring a double back exactly, so the macro formats the same
        // value as snprintf above; 0.1 is written as 0.10000000000000001.
        std::snprintf(value, sizeof value, "%.17g", f.value);
        auto r = run_macro(std::string("print(formatr(\"") + f.format + "\", " + value + "))\n");
        EXPECT_EQ(r.console, std::string(expected) + "\n") << f.format << " " << value;
    }
    run = run_macro("print(formatr(\"%f\", sqrt(-1)), formatr(\"%f\", exp(1000)))\n");
    char expected[64];
    // The expected text is made by snprintf because the spelling and sign of a printed NaN depend
    // on the C library.
    std::snprintf(expected, sizeof expected, "%f %f\n", std::sqrt(-1.0), std::exp(1000.0));
    EXPECT_EQ(run.console, expected);
}
