#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tempdir.h"

namespace {

struct SubCase {
    const char* text;
    int size;
    const char* expected;
    int cut;
};

TEST(SubEnvs, ReplacesSetNamesKeepsUnsetOnesAndStaysWithinSize) {
    ScopedEnv a("QL_A", "alpha");
    ScopedEnv e("QL_EMPTY", "");
    ScopedEnv b("QL_B", "$QL_A");
    ScopedEnv l("QL_LONG", "a-much-longer-value");
    ScopedEnv u("QL_UNSET", nullptr);
    const SubCase cases[] = {
        {"$QL_A/x", 64, "alpha/x", 0},
        {"${QL_A}x", 64, "alphax", 0},
        {"\\$QL_A\\", 64, "\\alpha\\", 0},
        {"$QL_Ax", 64, "$QL_Ax", 0},  // the longest name is taken: unset
        {"$QL_UNSET/y", 64, "$QL_UNSET/y", 0},
        {"${QL_UNSET}/y", 64, "${QL_UNSET}/y", 0},
        {"cost $ 5 $", 64, "cost $ 5 $", 0},
        {"${QL_A", 64, "${QL_A", 0},
        {"${}", 64, "${}", 0},
        {"$QL_EMPTY.", 64, ".", 0},
        {"$QL_B", 64, "$QL_A", 0},  // values are not expanded again
        {"$QL_A$QL_A", 11, "alphaalpha", 0},
        {"$QL_LONG", 10, "a-much-lo", 1},
        {"<$QL_A>", 8, "<alpha>", 0},
        {"[$QL_LONG]", 12, "[a-much-lon", 1},
        {"$QL_LONG$QL_A", 25, "a-much-longer-valuealpha", 0},
        {"$QL_LONG$QL_A", 20, "a-much-longer-value", 1},
        {"", 1, "", 0},
        {"plain", 6, "plain", 0},
        {"", 4, "", 0},
    };
    for (const SubCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.size));
        // Guard bytes after the given size must stay untouched.
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t len = std::strlen(c.text);
        ASSERT_LT(len, static_cast<std::size_t>(c.size)) << "the case's text must fit its buffer";
        std::memcpy(buffer, c.text, len + 1);
        EXPECT_EQ(gfxSubEnvs(buffer, c.size, static_cast<int>(len % 2)), c.cut);
        EXPECT_STREQ(buffer, c.expected);
        for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "written past size at " << i;
    }
}

TEST(SubEnvs, UnterminatedBufferIsReadOnlyWithinSize) {
    ScopedEnv a("QL_A", "alpha");
    char buffer[12];
    std::memset(buffer, '.', sizeof buffer);
    std::memcpy(buffer, "$QL_A", 5);  // no terminator within the 8 bytes given
    EXPECT_EQ(gfxSubEnvs(buffer, 8, 0), 1);
    EXPECT_STREQ(buffer, "alpha..");
    EXPECT_EQ(buffer[8], '.');
    EXPECT_EQ(gfxSubEnvs(nullptr, 8, 0), 0);
}

TEST(PatternMatch, StarAndQuestionMark) {
    struct Case {
        const char* text;
        const char* pattern;
        int match;
    };
    const Case cases[] = {
        {"abc", "abc", 1},
        {"abc", "abd", 0},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"abc", "a*", 1},
        {"abc", "*c", 1},
        {"abc", "*", 1},
        {"", "*", 1},
        {"", "", 1},
        {"a", "", 0},
        {"", "?", 0},
        {"abc", "a?c", 1},
        {"ac", "a?c", 0},
        {"abc", "???", 1},
        {"abcd", "???", 0},
        {"abc", "*b*", 1},
        {"abc", "*d*", 0},
        {"aXbXc", "a*b*c", 1},
        {"mississippi", "m*iss*ppi", 1},
        {"mississippi", "m*iss*pi*x", 0},
        {"PUMP12", "PUMP??", 1},
        {"PUMP1", "PUMP??", 0},
        {"pump12", "PUMP??", 0},
        {"a*c", "a*c", 1},
        {"abc", "a**c", 1},
        {"ab", "a*?", 1},
        {"a", "a*?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(gfxPatternMatch(c.text, c.pattern) != 0, c.match != 0);
    }
    EXPECT_EQ(gfxPatternMatch(nullptr, "*"), 0);
    EXPECT_EQ(gfxPatternMatch("a", nullptr), 0);
}

TEST(PatternMatch, ManyStarsOnALongTextFinishQuickly) {
    const std::string text(20000, 'a');
    EXPECT_EQ(gfxPatternMatch(text.c_str(), "*a*a*a*a*a*a*a*a*b"), 0);
    EXPECT_NE(gfxPatternMatch(text.c_str(), "*a*a*a*a*a*a*a*a"), 0);
}

TEST(EmptyString, NullAndEmptyOnly) {
    EXPECT_NE(gfxEmptyString(nullptr), 0);
    EXPECT_NE(gfxEmptyString(""), 0);
    EXPECT_EQ(gfxEmptyString(" "), 0);
    EXPECT_EQ(gfxEmptyString("x"), 0);
}

TEST(PathJoin, SeparatorsAndAbsoluteNames) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"data", "vn", "data/vn"},
        {"data/", "vn", "data/vn"},
        {"data\\", "mods\\line.mod", "data/mods/line.mod"},
        {"data", "/abs/file", "/abs/file"},
        {"data", "\\abs\\file", "/abs/file"},
        {"", "a\\b", "a/b"},
        {"data", "", "data"},
        {"/", "etc", "/etc"},
        {"//", "etc", "/etc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(path_join(c.folder, c.name), c.expected);
    }
    EXPECT_EQ(path_join("data", "mods", "line.mod"), "data/mods/line.mod");
}

}  // namespace

// The one rule for a text's bytes: a well-formed UTF-8 sequence is one
// character, any other byte its Latin-1 character.
TEST(TextChars, AUtf8SequenceIsOneCharacterAndAnyOtherByteItsLatin1One) {
    struct Case {
        std::string text;
        size_t chars;      // characters
        size_t last;       // bytes of the last character
        std::string utf8;  // the text in UTF-8
    };
    const Case cases[] = {
        {"", 0, 0, ""},
        {"abc", 3, 1, "abc"},
        {"q\xE9q", 3, 1, "q\xC3\xA9q"},              // Latin-1 of an older file
        {"q\xC3\xA9", 2, 2, "q\xC3\xA9"},            // UTF-8 stays as it is
        {"\xE2\x82\xAC 5", 3, 1, "\xE2\x82\xAC 5"},  // a three-byte sequence
        {"5 \xE2\x82\xAC", 3, 3, "5 \xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", 1, 4, "\xF0\x9F\x98\x80"},  // four bytes
        {"\xB0"
         "C \xB5m",
         5, 1,
         "\xC2\xB0"
         "C \xC2\xB5m"},                                     // degree and micro signs, Latin-1
        {"\xC3\xA9\xA9", 2, 1, "\xC3\xA9\xC2\xA9"},          // a stray continuation byte
        {"\xE9\x80", 2, 1, "\xC3\xA9\xC2\x80"},              // a sequence cut short
        {"\xC0\xAF", 2, 1, "\xC3\x80\xC2\xAF"},              // overlong: two Latin-1 bytes
        {"\xED\xA0\x80", 3, 1, "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfxTextCharCount(c.text), c.chars) << c.text;
        EXPECT_EQ(gfxTextLastCharSize(c.text), c.last) << c.text;
        EXPECT_EQ(gfxTextToUtf8(c.text), c.utf8) << c.text;
        EXPECT_EQ(gfxTextToUtf8(c.utf8), c.utf8) << c.text;  // once UTF-8, it stays
    }
}

// What a writer handed bytes one at a time keeps back: the beginning of a
// sequence that more bytes may still make whole, and nothing else.
TEST(TextChars, AnOpenTailIsASequenceThatMayStillBecomeWhole) {
    const std::pair<std::string, size_t> cases[] = {
        {"", 0},     {"ab", 0},           {"a\xC3", 1}, {"a\xC3\xA9", 0}, {"\xE2\x82", 2},
        {"\xE2", 1}, {"\xF0\x9F\x98", 3}, {"\xE0", 1},  {"\xE0\x80", 0},  // overlong already
        {"\xED", 1}, {"\xED\xA0", 0},                                     // a surrogate already
        {"\xF4", 1}, {"\xF4\x90", 0},     {"\xF5", 0},  {"\xE9q", 0},     {"\xA9", 0},
    };
    for (const auto& [text, open] : cases) EXPECT_EQ(gfxTextOpenTail(text), open) << text;
}

// A character in UTF-8, and a text cut to fit a field after whole
// characters only.
TEST(TextChars, ACharacterInUtf8AndATextCutAfterWholeCharacters) {
    const std::pair<unsigned, std::string> chars[] = {
        {'A', "A"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const auto& [c, utf8] : chars) {
        std::string out = "x";
        gfxAppendUtf8(out, c);
        EXPECT_EQ(out, "x" + utf8) << c;
    }
    const struct {
        std::string text;
        size_t bytes, fit;
    } cuts[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xC3\xA9", 2, 1},  // not inside the letter
        {"a\xC3\xA9", 3, 3},
        {"\xE2\x82\xAC", 2, 0},
        {"a\xE9q", 2, 2},  // a Latin-1 byte is one character
        {"\xF0\x9F\x98\x80", 4, 4},
    };
    for (const auto& c : cuts) EXPECT_EQ(gfxTextFit(c.text, c.bytes), c.fit) << c.text << " in " << c.bytes;
}

// Two texts are the same when they hold the same characters, each read by
// the rule: a Latin-1 letter of an older file is its UTF-8 letter.
TEST(TextChars, TextsAreTheSameByTheirCharacters) {
    const struct {
        std::string a, b;
        bool same, same_nocase;
    } cases[] = {
        {"Kl\xE4r", "Kl\xC3\xA4r", true, true},   // Latin-1 and UTF-8 of the same letter
        {"KL\xE4R", "kl\xC3\xA4r", false, true},  // ASCII letters in either case
        {"\xC4", "\xC3\xA4", false, false},       // other letters only in their own case
        {"ab", "abc", false, false},
        {"", "", true, true},
        {"\xC3", "\xC3\x83", true, true},  // a lone lead byte is its Latin-1 letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfxTextSame(c.a, c.b, false), c.same) << c.a << " " << c.b;
        EXPECT_EQ(gfxTextSame(c.a, c.b, true), c.same_nocase) << c.a << " " << c.b;
        EXPECT_EQ(gfxTextSame(c.b, c.a, true), c.same_nocase) << c.b << " " << c.a;
    }
}

// A last line without its line end is found by its number, whatever the
// line ends before it (a lone carriage return ends none, as for the line
// readers); a text that ends with a line end, or with blanks
// after the last one, has none.
TEST(TextLines, ALastLineWithoutItsEndIsNumbered) {
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {"a\nb\n", 0}, {"a\r\nb\r\n", 0}, {"a\nb", 2}, {"a\r\nb\nc", 3},   {"a\r\nb\r", 2},
        {"only", 1},   {"a\n  \t", 0},    {"", 0},     {"a\n\xC3\xA4", 2},  // a letter outside ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(gfxUnendedLastLine(c.text), c.line) << c.text;
}
