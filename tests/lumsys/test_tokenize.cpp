/*
 * Checks that gfxTokenize splits a text into a linked list of words, integers, reals and
 * separators, closed by an end node. The table test goes through tokens(), which copies the list
 * into plain values, checks its end and frees it. The other tests walk the list themselves,
 * because they look at the converted numbers, at null arguments or at the effect of the process
 * locale.
 */
#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Leaves out the converted numbers, so a table row compares only kind, quoting and text;
// NumberValues checks the rest.
struct Tok {
    int kind;
    int quoted;
    std::string text;
    bool operator==(const Tok&) const = default;
};

// GoogleTest finds this by argument lookup and prints readable tokens when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{" << t.kind << "," << t.quoted << ",\"" << t.text << "\"}";
}

// The tokens before the end node; checks the end node on the way.
std::vector<Tok> tokens(const char* text, const char* separators) {
    std::vector<Tok> out;
    LexToken* list = gfxTokenize(text, separators);
    EXPECT_NE(list, nullptr);
    const LexToken* t = list;
    // Stopping at null as well lets a list without an end node fail the check below instead of
    // crashing. Each text is copied into a std::string, so the result outlives the list.
    for (; t && t->kind != LEX_END; t = t->next) out.push_back({t->kind, t->quoted, t->text});
    EXPECT_NE(t, nullptr) << "no end node";
    if (t) {
        EXPECT_EQ(t->next, nullptr);
        EXPECT_STREQ(t->text, "");
    }
    gfxFreeLexToken(&list);
    EXPECT_EQ(list, nullptr);
    return out;
}

constexpr int W = LEX_WORD, I = LEX_INTEGER, R = LEX_REAL, S = LEX_SEPARATOR;

struct KindCase {
    const char* text;
    const char* separators;
    std::vector<Tok> expected;
};

TEST(Tokenize, KindsTable) {
    const char* value_seps = ",~;:";
    // Range decides the kind too: twenty nines exceed a 64-bit long but fit a double, so they are
    // a real, while 1e400 exceeds even a double and stays a word.
    const KindCase cases[] = {
        {"", "", {}},
        {" \t \r\n", nullptr, {}},
        {"abc  def\tghi", "", {{W, 0, "abc"}, {W, 0, "def"}, {W, 0, "ghi"}}},
        {"12 -7 +3 -0 007", "", {{I, 0, "12"}, {I, 0, "-7"}, {I, 0, "+3"}, {I, 0, "-0"}, {I, 0, "007"}}},
        {"1.5 -.5 5. 1e3 2E-2 +1.25e+2",
         "",
         {{R, 0, "1.5"}, {R, 0, "-.5"}, {R, 0, "5."}, {R, 0, "1e3"}, {R, 0, "2E-2"}, {R, 0, "+1.25e+2"}}},
        // Near-numbers stay words.
        {"1e 1.2.3 - + . e5 0x10 inf nan 12abc 1e+ --1",
         "",
         {{W, 0, "1e"},
          {W, 0, "1.2.3"},
          {W, 0, "-"},
          {W, 0, "+"},
          {W, 0, "."},
          {W, 0, "e5"},
          {W, 0, "0x10"},
          {W, 0, "inf"},
          {W, 0, "nan"},
          {W, 0, "12abc"},
          {W, 0, "1e+"},
          {W, 0, "--1"}}},
        {"1e400 99999999999999999999", "", {{W, 0, "1e400"}, {R, 0, "99999999999999999999"}}},
        // Quoted texts keep blanks and separators and are never numbers.
        {"\"a b\" c", "", {{W, 1, "a b"}, {W, 0, "c"}}},
        {"\"12\" \"\" \"1,2;x\"", value_seps, {{W, 1, "12"}, {W, 1, ""}, {W, 1, "1,2;x"}}},
        {"\"open to the end", "", {{W, 1, "open to the end"}}},
        {"x\"y", "", {{W, 0, "x\"y"}}},
        {"a\"b c\"", "", {{W, 0, "a\"b"}, {W, 0, "c\""}}},
        // Separators are tokens of their own, also between numbers.
        {"1,2~3", value_seps, {{I, 0, "1"}, {S, 0, ","}, {I, 0, "2"}, {S, 0, "~"}, {I, 0, "3"}}},
        {"a;b:c", value_seps, {{W, 0, "a"}, {S, 0, ";"}, {W, 0, "b"}, {S, 0, ":"}, {W, 0, "c"}}},
        {" 1 , 2 ", ",", {{I, 0, "1"}, {S, 0, ","}, {I, 0, "2"}}},
        {",,", ",", {{S, 0, ","}, {S, 0, ","}}},
        {"1-2", "-", {{I, 0, "1"}, {S, 0, "-"}, {I, 0, "2"}}},
        {"1-2", ",", {{W, 0, "1-2"}}},
        // A blank given as separator only splits.
        {"a,b  c", " ", {{W, 0, "a,b"}, {W, 0, "c"}}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens(c.text, c.separators), c.expected);
    }
}

// A real also carries an integer value, cut towards zero: -2.75 gives -2 and 2E-2 gives 0. 1e300
// does not fit a long and gives 0.
TEST(Tokenize, NumberValues) {
    struct Num {
        const char* text;
        int kind;
        long integer;
        double real;
    };
    const Num cases[] = {
        {"12", I, 12, 12.0},
        {"-7", I, -7, -7.0},
        {"+3", I, 3, 3.0},
        {"2.75", R, 2, 2.75},
        {"-2.75", R, -2, -2.75},
        {"1e3", R, 1000, 1000.0},
        {"2E-2", R, 0, 0.02},
        {"+1.25e+2", R, 125, 125.0},
        {"9223372036854775807", I, 9223372036854775807L, 9223372036854775807.0},
        {"1e300", R, 0, 1e300},
    };
    for (const Num& c : cases) {
        SCOPED_TRACE(c.text);
        LexToken* t = gfxTokenize(c.text, "");
        // Must stop the test here, as the lines below dereference the token.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->integer, c.integer);
        EXPECT_DOUBLE_EQ(t->real, c.real);
        EXPECT_EQ(t->next->kind, LEX_END);
        gfxFreeLexToken(&t);
    }
}

TEST(Tokenize, NullTextAndFreeingNull) {
    // Null text yields no list at all, unlike an empty text, which yields a lone end node.
    EXPECT_EQ(gfxTokenize(nullptr, ""), nullptr);
    LexToken* none = nullptr;
    gfxFreeLexToken(&none);
    gfxFreeLexToken(nullptr);
}

TEST(Tokenize, RealsIgnoreADecimalCommaLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_NUMERIC, n))) break;
    // setlocale returns null for a locale that is not installed, so set stays null only when all
    // the names failed.
    if (!set) GTEST_SKIP() << "no decimal-comma locale installed";
    LexToken* t = gfxTokenize("2.5 2,5", "");
    // The locale is process-wide, so it is put back before an assertion can leave the test.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, LEX_REAL);
    EXPECT_DOUBLE_EQ(t->real, 2.5);
    // With no separators given, "2,5" stays one word even though the locale would read it as a
    // number.
    EXPECT_EQ(t->next->kind, LEX_WORD);
    gfxFreeLexToken(&t);
}

}  // namespace
