// The parameter-file reader: line syntax, value kinds, codes and bad lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/lumsys/pfile.h"

namespace {

// Checks how one line of a parameter file becomes a PfileEntry with coded fields and typed values,
// and how the file reader steps from line to line. Parsed runs the parser in its constructor and
// frees the entry in its destructor, so a failed ASSERT that leaves a test early does not leak it.
// A result of 0 comes with an entry, a positive one means a refused line, and -1 means there was
// nothing to parse; the file reader answers in the same way, with -1 at the end of the file.
struct Parsed {
    int result;
    PfileEntry* entry;
    explicit Parsed(const char* line) : result(0), entry(nullptr) { result = gfxParsePfileLine(line, &entry); }
    ~Parsed() { gfxFreePfileEntry(&entry); }
};

TEST(Pfile, EntryAndFieldCodesAndValues) {
    Parsed p("item name=Draw,Line command=drawline label=\"&Line, \\\"straight\\\"\" bold arg=-3");
    ASSERT_EQ(p.result, 0);
    ASSERT_NE(p.entry, nullptr);
    EXPECT_EQ(p.entry->code, PF_ITEM);
    ASSERT_EQ(p.entry->item_count, 5);
    const PfileItem* it = p.entry->items;
    EXPECT_EQ(it[0].code, PF_NAME);
    ASSERT_EQ(it[0].count, 2);
    EXPECT_STREQ(it[0].values[0].text, "Draw");
    EXPECT_STREQ(it[0].values[1].text, "Line");
    EXPECT_EQ(it[1].code, PF_COMMAND);
    EXPECT_EQ(it[2].code, PF_LABEL);
    // The comma inside the quotes does not split the label, unlike the one in name=Draw,Line, and
    // each escaped quote comes out as a plain one.
    ASSERT_EQ(it[2].count, 1);
    EXPECT_STREQ(it[2].values[0].text, "&Line, \"straight\"");
    EXPECT_EQ(it[2].values[0].quoted, 1);
    EXPECT_EQ(it[3].code, PF_BOLD);
    // A word without an equals sign is a field with no values, so values must not be read without
    // looking at count.
    EXPECT_EQ(it[3].count, 0);
    EXPECT_EQ(it[4].code, PF_ARG);
    EXPECT_EQ(it[4].values[0].kind, 3);
    EXPECT_EQ(it[4].values[0].integer, -3);
}

TEST(Pfile, ValueKinds) {
    // Kind 2 is text, 3 an integer and 4 a real. A malformed number such as --1 or 1.2.3 is text,
    // not an error, and quotes make even 12 text. 1,5 is two values, of which the first is 1.
    struct Case {
        const char* value;
        int kind;
        double real;
    } cases[] = {
        {"12", 3, 12}, {"-7", 3, -7}, {"+5", 3, 5},  {"2.5", 4, 2.5}, {"-1e3", 4, -1000}, {".5", 4, 0.5},
        {"abc", 2, 0}, {"1,5", 3, 1}, {"--1", 2, 0}, {"+-1", 2, 0},   {"1.2.3", 2, 0},    {"\"12\"", 2, 0},
    };
    for (const Case& c : cases) {
        std::string line = std::string("modifier default=") + c.value;
        Parsed p(line.c_str());
        ASSERT_EQ(p.result, 0) << c.value;
        const PfileValue& v = p.entry->items[0].values[0];
        EXPECT_EQ(v.kind, c.kind) << c.value;
        // real is filled for integers as well, so a reader that wants a double need not tell kinds
        // 3 and 4 apart.
        if (c.kind != 2) {
            EXPECT_DOUBLE_EQ(v.real, c.real) << c.value;
        }
    }
}

TEST(Pfile, WordsWithoutRegardToCaseAndUnknownWordsGiveCodeZero) {
    Parsed p("MENU Name=x Colour=red");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.entry->code, PF_MENU);
    EXPECT_EQ(p.entry->items[0].code, PF_NAME);
    // An unknown word is no syntax error: it gets code 0, and refusing it is left to whoever reads
    // the entry.
    EXPECT_EQ(p.entry->items[1].code, 0);
    Parsed q("frobnicate name=x");
    ASSERT_EQ(q.result, 0);
    EXPECT_EQ(q.entry->code, 0);
    EXPECT_TRUE(gfxMatchWord(PF_WORD_ON, "On"));
    EXPECT_TRUE(gfxMatchWord(PF_WORD_OFF, "OFF"));
    EXPECT_FALSE(gfxMatchWord(PF_WORD_ON, "off"));
    EXPECT_FALSE(gfxMatchWord(PF_WORD_ON, nullptr));
}

TEST(Pfile, BadLinesAreRefused) {
    const char* bad[] = {
        "menu name=\"unterminated", "item name=a,,b", "item name=",      "=x",
        "item name=a,b junk\"x\"",  "menu=x",         "item name=a\x01", "item \"quoted\"",
    };
    for (const char* line : bad) {
        Parsed p(line);
        EXPECT_GT(p.result, 0) << line;
        EXPECT_EQ(p.entry, nullptr) << line;
    }
    for (const char* skipped : {"", "   ", "# a comment", "  # indented comment"}) {
        Parsed p(skipped);
        EXPECT_EQ(p.result, -1) << skipped;
    }
}

TEST(Pfile, FileReaderSkipsCommentsAndHandsOutRawLines) {
    std::string long_line = "menu name=" + std::string(PFILE_MAX_LINE + 10, 'x');
    std::string text = "# header\n\nmenu name=A\r\n" + long_line + "\nitem name=\"bad\n";
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    gfxPfileStart(0);
    PfileEntry* e = nullptr;
    char* raw = nullptr;
    ASSERT_EQ(gfxReadNextPfileLine(f, 0, &e, &raw), 0);
    EXPECT_STREQ(raw, "menu name=A");
    EXPECT_EQ(e->code, PF_MENU);
    gfxFreePfileEntry(&e);
    EXPECT_EQ(e, nullptr);
    // The overlong line must be consumed to its end, or the next call would start in the middle of
    // it and not at the item line.
    EXPECT_GT(gfxReadNextPfileLine(f, 0, &e, &raw), 0);  // too long
    EXPECT_GT(gfxReadNextPfileLine(f, 0, &e, &raw), 0);  // unterminated quote
    EXPECT_STREQ(raw, "item name=\"bad");
    EXPECT_EQ(gfxReadNextPfileLine(f, 0, &e, &raw), -1);
    // Reading on after the end gives -1 again.
    EXPECT_EQ(gfxReadNextPfileLine(f, 0, &e, &raw), -1);
    gfxPfileEnd();
    fclose(f);
}

}  // namespace
