/*
 * Checks message texts looked up by number in a catalogue file and filled in with typed arguments.
 * Each fixture test writes the catalogue to its own folder and points QUARN_DATA there before the
 * first lookup. A lookup gives a text or null, and null stands for a missing entry, a refused
 * format and an unusable catalogue name alike. The returned texts belong to pool 1, so clearing
 * that pool ends their life.
 */
#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tempdir.h"

namespace {

// A small catalogue in a fresh data folder per test (catalogues are cached
// by path, so every test reads its own file).
const char* const kCatalogue =
    "# Test messages\n"
    "1 Plain text\n"
    "2 Drawing %s has %d entities.\\n\n"
    "3 \"  padded  \"\n"
    "4 Tab\\there \\\"quoted\\\" back\\\\slash\n"
    "5 %5.2f|%-4d|%x|%c|%%|%03d\n"
    "6 Value %n written\n"
    "7 Width %*d\n"
    "8 Two %s and %s\n"
    "9 %s\n"
    "10 %d\n"
    "\n"
    "12 %1000d\n"
    "13 %lu %ld %lld %hd %zu\n"
    "14 %p\n"
    "15 Angle %g\r\n"
    "16 %1$s\n"
    "17 %.3s|%8s|%-8s|\n"
    "18 Trailing %\n"
    "not a number line\n"
    "19\n"
    "20 first\n"
    "20 second\n"
    "  21 indented number\n"
    "22 %-----d|%+ #0-5d|%.999f\n"
    "23 %------d\n"
    "24 %.1000f\n"
    "25 %d|%i|%d|%c|%d\n"
    "26 %o %X %E %hhd %lli %G\n";

class MsgTextTest : public ::testing::Test {
protected:
    // The file is in place before the variable points to its folder.
    void SetUp() override {
        dir_.write("test_msg", kCatalogue);
        env_.emplace("QUARN_DATA", dir_.path().c_str());
    }
    // Frees the texts handed out during the test, so no test may keep one beyond its own body.
    void TearDown() override { gfxClearSys(1); }

    TempDir dir_;
    // Declared after dir_ and so destroyed first: the variable is restored before the folder it
    // names is removed.
    std::optional<ScopedEnv> env_;
};

struct MsgCase {
    int number;
    std::vector<MsgArg> args;
    // An empty string here is a real result and differs from none: entry 19 has a number but no
    // text and gives "".
    std::optional<std::string> expected;  // none: refused or missing
};

TEST_F(MsgTextTest, FormatsAndRefusesEntriesByTheirArguments) {
    // A std::string, so that the case using it passes a different text type from the literal in
    // the case above it.
    const std::string name = "x.vzd";
    const MsgCase cases[] = {
        {1, {}, "Plain text"},
        {1, {42}, "Plain text"},  // surplus arguments are ignored
        {2, {"pump.vzd", 12}, "Drawing pump.vzd has 12 entities.\n"},
        {2, {name, 3L}, "Drawing x.vzd has 3 entities.\n"},
        {3, {}, "  padded  "},
        {4, {}, "Tab\there \"quoted\" back\\slash"},
        {5, {3.14159, 7, 255, 'Q', 5}, " 3.14|7   |ff|Q|%|005"},
        {5, {2, 7.9, 255, 'Q', 5}, " 2.00|7   |ff|Q|%|005"},  // numbers convert
        {9, {nullptr}, "(null)"},
        {10, {-2147483648LL * 4}, "-8589934592"},
        {13, {1u, -2L, 3LL, short(4), std::size_t(5)}, "1 -2 3 4 5"},
        {15, {0.5}, "Angle 0.5"},
        {17, {"abcdef", "ab", "cd"}, "abc|      ab|cd      |"},
        {19, {}, ""},
        {20, {}, "first"},
        {21, {}, "indented number"},
        // Five flags and three precision digits at the most.
        {22, {1, 2, 0.0}, "1|+2   |0." + std::string(999, '0')},
        {23, {1}, std::nullopt},
        {24, {1.0}, std::nullopt},
        // A real for an integer: truncated, NaN as 0, clamped beyond the range;
        // character 0 writes nothing.
        {25, {-7.9, std::nan(""), 1e19, 0, -1e19}, "-7|0|9223372036854775807||-9223372036854775808"},
        {26, {8, 255, 1.5, 300, 7LL, 0.25}, "10 FF 1.500000E+00 300 7 0.25"},
        // Refused: unsafe conversions, too few arguments, wrong kinds.
        {6, {1}, std::nullopt},
        {7, {5, 1}, std::nullopt},
        {8, {"one"}, std::nullopt},
        {9, {12}, std::nullopt},
        {10, {"12"}, std::nullopt},
        {5, {1.0, 2, 2.5, 'Q', 5}, std::nullopt},  // %x takes an integer only
        {12, {1}, std::nullopt},                   // width beyond 3 digits
        {14, {"x"}, std::nullopt},
        {16, {"x"}, std::nullopt},
        {18, {}, std::nullopt},
        // Missing entries.
        {11, {}, std::nullopt},
        {0, {}, std::nullopt},
        {-1, {}, std::nullopt},
    };
    for (const MsgCase& c : cases) {
        SCOPED_TRACE(c.number);
        // For a case without arguments the count is 0 and data() may be null.
        const char* got = gfxGetMsgText_va("test_msg", c.number, c.args.data(), static_cast<int>(c.args.size()));
        if (!c.expected) {
            // The text after << is evaluated only when the check fails, which is when got is not
            // null.
            EXPECT_EQ(got, nullptr) << got;
        } else {
            ASSERT_NE(got, nullptr);
            // One side is a std::string, so this compares the characters and not the pointers.
            EXPECT_EQ(got, *c.expected);
        }
    }
}

TEST_F(MsgTextTest, VariadicFormIsTheSameAsTheList) {
    const char* a = gfxGetMsgText("test_msg", 2, "a.vzd", 5);
    const char* b = gfxGetMsgText_va("test_msg", 2, {"a.vzd", 5});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a, "Drawing a.vzd has 5 entities.\n");
    // Both texts are fetched before either is compared, so the second call must leave the first
    // result intact.
    EXPECT_STREQ(a, b);
    // The same two arguments in the wrong order: 5 meets %s, and the entry is refused instead of
    // converted.
    EXPECT_EQ(gfxGetMsgText("test_msg", 2, 5, "a.vzd"), nullptr);
}

TEST_F(MsgTextTest, MissingOrUnsafeCatalogueNamesGiveNull) {
    // This file does exist, so null for sub/inner_msg shows that a name with a folder in it is
    // refused, not merely missing.
    dir_.write("sub/inner_msg", "1 hidden\n");
    for (const char* cat : {"no_such_msg", "", "../test_msg", "sub/inner_msg", ".hidden", "/etc/passwd"}) {
        SCOPED_TRACE(cat);
        EXPECT_EQ(gfxGetMsgText(cat, 1), nullptr);
    }
    EXPECT_EQ(gfxGetMsgText(nullptr, 1), nullptr);
}

TEST_F(MsgTextTest, CatalogueIsReadOnceAndTextsLiveInPoolOne) {
    // Starts the pool from zero blocks, so the count of 1 below is the one text just fetched and
    // the cached catalogue adds none.
    gfxClearSys(1);
    ASSERT_STREQ(gfxGetMsgText("test_msg", 1), "Plain text");
    EXPECT_EQ(gfxPoolBlockCount(1), 1u);
    dir_.write("test_msg", "1 Changed\n");
    // The file on disk now says Changed; the old text proves that the answer comes from the cache.
    EXPECT_STREQ(gfxGetMsgText("test_msg", 1), "Plain text");
    gfxClearSys(1);
    EXPECT_EQ(gfxPoolBlockCount(1), 0u);
}

TEST_F(MsgTextTest, ResultIsBoundedForHugeArguments) {
    const std::string huge(200000, 'z');
    const char* got = gfxGetMsgText("test_msg", 9, huge);
    ASSERT_NE(got, nullptr);
    // The 200000 characters are cut and not refused: 65536 remain, not counting the terminator.
    EXPECT_EQ(std::strlen(got), 64u * 1024u);

    // Widest allowed conversion of the largest real stays whole.
    const char* wide = gfxGetMsgText_va("test_msg", 5, {1e308, 1, 1, 'a', 1});
    ASSERT_NE(wide, nullptr);
    // 1e308 has 309 digits before the point, so %5.2f alone writes 312 characters.
    EXPECT_GT(std::strlen(wide), 300u);
}

TEST(MsgTextDataFolder, DataFolderComesFromTheEnvironment) {
    TempDir dir;
    {
        ScopedEnv env("QUARN_DATA", dir.path().c_str());
        ASSERT_NE(get_gfxdata(), nullptr);
        EXPECT_EQ(std::string(get_gfxdata()), dir.path());
    }
    {
        // This folder is never created, so a setting that names no existing folder gives null, and
        // lookups fail with it.
        ScopedEnv env("QUARN_DATA", (dir.path() + "/missing").c_str());
        EXPECT_EQ(get_gfxdata(), nullptr);
        EXPECT_EQ(gfxGetMsgText("app_msg", 1), nullptr);
    }
    {
        // An empty setting counts as unset: the folder beside the program.
        ScopedEnv env("QUARN_DATA", "");
        const char* found = get_gfxdata();
        // Both outcomes are accepted, because whether such a folder exists depends on where the
        // test program lies.
        if (found) {
            const std::string f = found;
            // With fewer than 4 characters, size() - 4 would wrap round to a huge value and substr
            // would throw.
            ASSERT_GE(f.size(), 4u);
            EXPECT_EQ(f.substr(f.size() - 4), "data");
        }
    }
}

}  // namespace
