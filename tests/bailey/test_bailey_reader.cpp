// The display-file reader, the tag database and the mode file on small
// inputs written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "import/bailey/reader.h"

namespace {

// Every command of `text`, with the reader's answers and the line count.
struct ReadAll {
    std::vector<BaileyLine> lines;
    // Holds the answer that ended the loop, so a test can tell a clean end (END_OF_FILE) from a
    // command broken off (CUT).
    BaileyRead last = BaileyRead::END_OF_FILE;
    int counter = 0;
};
ReadAll read_all(const std::string& text) {
    ReadAll r;
    // The stream reads straight from the string's own buffer, so text must outlive it. The cast
    // only satisfies fmemopen's signature, since mode "rb" never writes.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    // fmemopen may refuse a size of zero, so empty input is read from an empty temporary file.
    if (text.empty()) f = std::tmpfile();
    BaileyLine line;
    while ((r.last = bailey_read_command(f, &line, &r.counter)) == BaileyRead::COMMAND) r.lines.push_back(line);
    std::fclose(f);
    return r;
}

TEST(BaileyReader, FieldsAreSplitTrimmedAndClassified) {
    const struct {
        const char* line;
        std::vector<std::string> texts;
        std::vector<int> kinds;  // 1 number, 2 text
    } cases[] = {
        {"tx 10,20,0,HELLO, WORLD", {"10", "20", "0", "HELLO, WORLD"}, {1, 1, 1, 2}},
        {"lc 12~", {"12"}, {1}},
        {"xx\t 12 ~~,12A,,-3.5e2,", {"12", "12A", "", "-3.5e2"}, {1, 2, 2, 1}},
        {"ab 1:2;3", {"1", "2", "3"}, {1, 1, 1}},
        {"ab inf,nan,0x10,.5,5.,+", {"inf", "nan", "0x10", ".5", "5.", "+"}, {2, 2, 2, 1, 1, 2}},
        {"ab a/,b,c/", {"a/,b", "c"}, {2, 2}},
        {"es", {}, {}},
    };
    for (const auto& c : cases) {
        const BaileyLine l = bailey_parse_line(c.line);
        // Fatal on a mismatch, because the loop below indexes l.fields by the expected count.
        ASSERT_EQ(l.count(), static_cast<int>(c.texts.size())) << c.line;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(l.fields[i].text, c.texts[i]) << c.line << " field " << i;
            EXPECT_EQ(l.fields[i].kind, c.kinds[i]) << c.line << " field " << i;
        }
    }
    // Only the count is pinned for a line that starts with a blank, not which characters become
    // the field.
    const BaileyLine l = bailey_parse_line(" 12~");
    EXPECT_EQ(l.count(), 1);
    const BaileyLine n = bailey_parse_line("ed 12~, 2.75 ");
    EXPECT_EQ(n.integer(0), 12);
    // The fraction is cut off, not rounded: 2.75 gives 2, while real(1) keeps it whole.
    EXPECT_EQ(n.integer(1), 2);
    EXPECT_DOUBLE_EQ(n.real(1), 2.75);
    EXPECT_EQ(n.integer(7), 0) << "a missing field reads 0";
    // The key packs the two command letters into one integer, the first in the high byte: 101 *
    // 256 + 100 = 25956.
    EXPECT_EQ(n.key, 'e' * 256 + 'd');
    EXPECT_EQ(n.key, 25956);
}

TEST(BaileyReader, NumbersBeyondThirtyTwoBitsAreClamped) {
    // 1e400 is beyond even a double's range, so the clamp has to cope with an overflowed
    // conversion as well as with a large finite value.
    const BaileyLine l = bailey_parse_line("ab 99999999999,-99999999999,1e400");
    EXPECT_EQ(l.integer(0), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(l.integer(1), -2147483647 - 1);
    EXPECT_EQ(l.integer(2), 2147483647);
}

TEST(BaileyReader, LongFieldsAreKeptWhole) {
    const std::string big(5000, 'x');
    const BaileyLine l = bailey_parse_line("tx 1,2,3," + big);
    ASSERT_EQ(l.count(), 4);
    EXPECT_EQ(l.fields[3].text, big);
}

TEST(BaileyReader, LinesEndsAndCutCommands) {
    ReadAll r = read_all("bm 0,1\r\npg 1,2\r\n\n\ncc 3,4,5");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.last, BaileyRead::END_OF_FILE);
    EXPECT_STREQ(r.lines[1].name, "pg");
    EXPECT_STREQ(r.lines[2].name, "cc");
    // Two command lines, two empty ones and the unterminated last line make 5; each "\r\n" pair
    // counts as one line end.
    EXPECT_EQ(r.counter, 5) << "empty lines count but carry no command";
    // A lone carriage return ends a line without eating the next one's start.
    r = read_all("lc 2\rlw 3\r");
    ASSERT_EQ(r.lines.size(), 2u);
    // If the character read after the lone carriage return were lost, this name would not start
    // with "l".
    EXPECT_STREQ(r.lines[1].name, "lw");
    EXPECT_EQ(r.lines[1].integer(0), 3);
    // The file ends after a command's first character.
    r = read_all("lc 2\nl");
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.last, BaileyRead::CUT);
    r = read_all("");
    EXPECT_EQ(r.last, BaileyRead::END_OF_FILE);
    // A "/" before the line end is dropped and the line counted once.
    r = read_all("pl 1,2/\nlc 3\n");
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].count(), 2);
    EXPECT_EQ(r.lines[0].text(1), "2");
    EXPECT_EQ(r.counter, 2);
}

TEST(BaileyTags, LookUpByNumber) {
    BaileyTagDatabase db;
    EXPECT_EQ(db.lookup(1), nullptr) << "nothing loaded";
    db.load_text(
        "20,FIC101|FIC101A,B20,Feed flow,1,10,2.5\n"
        "\n"
        "5,,,,\n"
        "7,ONLYNAME\n"
        "header line\n"
        "3,TI3,B3\r\n");
    const BaileyTag* t = db.lookup(20);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "FIC101|FIC101A");
    EXPECT_EQ(t->btag, "B20");
    EXPECT_EQ(t->desc, "Feed flow");
    // The number, name, btag and description take the first four of the seven fields, which leaves
    // 1, 10 and 2.5 as parameters 0 to 2.
    ASSERT_EQ(t->param_count, 3);
    EXPECT_EQ(t->params[1], "10");
    EXPECT_EQ(t->params[2], "2.5");
    t = db.lookup(5);
    // A line with only empty fields after its number still makes an entry; the has_ flags tell
    // empty fields from filled ones.
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->has_name);
    EXPECT_FALSE(t->has_btag);
    EXPECT_EQ(db.lookup(7), nullptr) << "a line without a field after the tag name";
    t = db.lookup(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->btag, "B3") << "a carriage return is not part of the last field";
    EXPECT_FALSE(t->has_desc);
    EXPECT_EQ(db.lookup(4), nullptr);
}

TEST(BaileyModes, EntriesListsAndLookUp) {
    BaileyModeFile m;
    std::vector<std::string> warnings;
    m.load_text(
        "* comment\n"
        "stray line\n"
        "START ed49 49\n"
        "mode * * {<TAG>:PV} 0 100\n"
        "\n"
        "index * 1 state 1 OPEN 2\n"
        "End\n"
        "start ea 56 34\n"
        "mode HIGH expression {<TAG>:HI}>0\n"
        "end\n"
        "start ed\n"
        "mode lost\n"
        "end\n"
        "start ed 50 39\n",
        &warnings);
    // The entries are ed49, ea and the last ed. The "start ed" without a code adds none, and
    // neither does the "mode lost" line after it.
    ASSERT_EQ(m.entries().size(), 3u);
    // "ED" reaches the entry started as "ed49", and -1 matches whatever code the entry has, here a
    // second code of 0.
    const BaileyMode* e = m.find("ED", 49, -1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code2, 0);
    ASSERT_EQ(e->lists.size(), 2u);
    // Each line of an entry becomes a list of its words, the leading keyword included, so OPEN is
    // word 5 of 7. The empty line between the two adds no list.
    EXPECT_EQ(e->lists[1].size(), 7u);
    EXPECT_EQ(e->lists[1][5], "OPEN");
    EXPECT_NE(m.find("ea", 56, 34), nullptr);
    EXPECT_EQ(m.find("ea", 56, 35), nullptr);
    EXPECT_NE(m.find("ed", -1, 39), nullptr) << "an entry left open at the end of the file";
    EXPECT_EQ(warnings.size(), 1u) << "the start line without a code";
}

// With fewer than four parts between the bars the first is taken, otherwise the fourth, even when
// it is empty or a fifth follows. ":signal" is added unless the chosen part already has a colon.
TEST(BaileyTrends, TheSignalOfATagName) {
    const struct {
        const char* tag;
        const char* signal;
    } cases[] = {
        {"FIC101", "FIC101:signal"},
        {"FIC101|FIC101A", "FIC101:signal"},
        {"A|B|C", "A:signal"},
        {"A|B|C|D", "D:signal"},
        {"A|B|C|D:PV", "D:PV"},
        {"A|B|C|D|E", "D:signal"},
        {"X:OUT|B", "X:OUT"},
        {"A|B|C|", ":signal"},
        {"", ":signal"},
    };
    for (const auto& c : cases) EXPECT_EQ(bailey_trend_signal_name(c.tag), c.signal) << c.tag;
}

}  // namespace
