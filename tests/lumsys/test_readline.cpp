/*
 * Checks two line readers over the same contents: one returns a line as it stands, the other also
 * trims blanks and drops a trailing comment. read_all writes the content to a file, calls
 * gfxCleanupRead, then reads until a negative result and checks length and buffer bounds on the
 * way. The table gives the expected lines of both readers side by side.
 */
#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tempdir.h"

namespace {

using Reader = int (*)(FILE*, char*, int, int);

// Every line the reader returns, with the returned lengths checked.
std::vector<std::string> read_all(Reader reader, const std::string& content, int size, int comment) {
    TempDir dir;
    const std::string path = dir.write("lines.txt", content);
    FILE* f = std::fopen(path.c_str(), "rb");
    // An ASSERT cannot be used here, since it returns without a value and this function returns
    // one.
    EXPECT_NE(f, nullptr);
    std::vector<std::string> lines;
    // Eight extra bytes follow the size given to the reader; they must still be '#' after each
    // call.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 8, '#');
    gfxCleanupRead();
    int n;
    while ((n = reader(f, buffer.data(), size, comment)) >= 0) {
        EXPECT_EQ(static_cast<std::size_t>(n), std::string(buffer.data()).size());
        // The length stays below size because the terminator needs a byte as well.
        EXPECT_LT(n, size);
        for (int i = size; i < size + 8; ++i) EXPECT_EQ(buffer[i], '#') << "written past size";
        lines.emplace_back(buffer.data());
        // Ends the loop if a reader never reports the end.
        if (lines.size() > 100) break;
    }
    EXPECT_EQ(reader(f, buffer.data(), size, comment), -1);  // stays at the end
    std::fclose(f);
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    int size;
    int comment;
    // Lines expected as they stand, without comment lines and empty lines. A line of blanks counts
    // as a line here, but the other reader drops it.
    std::vector<std::string> vanilla;
    std::vector<std::string> cooked;
};

TEST(LineReaders, Table) {
    // With size 11, ten of the fifty letters fit and the other forty are skipped, so the next read
    // gives "next". With size 6, the plain reader spends its five characters on blanks, while the
    // trimming one returns "abcde". With size 1, every line is cut to nothing and skipped as
    // empty.
    const LineCase cases[] = {
        {"empty file", "", 64, '*', {}, {}},
        {"last line without newline", "one\ntwo", 64, 0, {"one", "two"}, {"one", "two"}},
        {"crlf line ends", "one\r\ntwo\r\n", 64, 0, {"one", "two"}, {"one", "two"}},
        {"comment lines and empty lines",
         "* heading\n\n  * indented comment\nkeep * this\n   \n",
         64,
         '*',
         {"keep * this", "   "},
         {"keep"}},
        {"comment char inside quotes stays",
         "  icon \"tip * here\" cmd * note  \n",
         64,
         '*',
         {"  icon \"tip * here\" cmd * note  "},
         {"icon \"tip * here\" cmd"}},
        {"no comment character", "* not a comment\n", 64, 0, {"* not a comment"}, {"* not a comment"}},
        {"long line is cut and its rest skipped",
         std::string(50, 'a') + "\nnext\n",
         11,
         0,
         {"aaaaaaaaaa", "next"},
         {"aaaaaaaaaa", "next"}},
        {"leading blanks do not use up the cut", "        abcdefghijklmn\n", 6, 0, {"     "}, {"abcde"}},
        {"size one gives empty lines", "ab\ncd", 1, 0, {}, {}},
        {"lone carriage return stays inside", "a\rb\n", 64, 0, {"a\rb"}, {"a\rb"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call writes and opens its own file, so neither reader starts where the other
        // stopped.
        EXPECT_EQ(read_all(gfxReadNextLineVanilla, c.content, c.size, c.comment), c.vanilla);
        EXPECT_EQ(read_all(gfxReadNextLine, c.content, c.size, c.comment), c.cooked);
    }
}

TEST(LineReaders, BadArgumentsGiveTheEnd) {
    char buffer[8];
    EXPECT_EQ(gfxReadNextLine(nullptr, buffer, 8, 0), -1);
    EXPECT_EQ(gfxReadNextLineVanilla(nullptr, buffer, 8, 0), -1);
    TempDir dir;
    FILE* f = std::fopen(dir.write("x", "abc\n").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gfxReadNextLine(f, buffer, 0, 0), -1);
    EXPECT_EQ(gfxReadNextLine(f, nullptr, 8, 0), -1);
    // The refused calls before this took nothing from the file: its first line is still there, 3
    // characters long.
    EXPECT_EQ(gfxReadNextLine(f, buffer, 8, 0), 3);
    std::fclose(f);
}

}  // namespace
