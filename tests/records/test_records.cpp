// The record printers and the inspection commands through the real command
// loop: the console output is compared with what a user reads.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "geometry/construct.h"
#include "network/network.h"
#include "network/records.h"
#include "platform/lumdb/lumdb.h"

namespace {

// Checks what the record printers and the Verify and Highlight commands write to the console.
// Commands go in as text through run(), and their output is read back from console_text().
// printed() skips the command loop and calls the printer that the record type table holds for a
// type, so a test can hand it bytes of its own choosing. Entities, attributes and symbols are
// created in drawing_context, the same drawing that the attribute type hook and the expected
// totals are read from.
class Records : public CommandTest {
protected:
    void register_commands() override {
        network_register_records();
        // Attribute types are looked up in the open drawing at the time of the call, so an
        // attribute a test defines later is still found.
        cmd_hooks().attribute_type = [](const char* name) { return dbAttrType(drawing_context, name); };
    }
    static int make_line(Point2 a, Point2 b) {
        const Point2 p[2] = {a, b};
        return new_line_entity(p, -1, nullptr, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    }
    // The console text of printing one record of type `type` and `bytes`.
    std::string printed(int type, int sub, const std::vector<unsigned char>& bytes, int entity = 0) {
        // Entity 0 stands for "none given"; a throwaway line is made so the printer gets the id of
        // a real entity.
        if (!entity) entity = make_line({0, 0}, {1, 1});
        // The record borrows the vector's storage, so `bytes` must outlive the printer call. Its
        // length is the vector's size, which is how a test passes a record shorter than its
        // layout.
        Srec r{static_cast<int16_t>(type), static_cast<int16_t>(sub), static_cast<int32_t>(bytes.size()),
               const_cast<unsigned char*>(bytes.data())};
        // Cleared after the line is made, so the returned text holds the printer's output alone.
        console_text().clear();
        record_type_row(type).printer(r, entity);
        return console_text();
    }
};

TEST_F(Records, LineListingReadsAsItIsLaidOut) {
    const int e = make_line({0, 0}, {10, 5});
    run("Verify Entity Number " + std::to_string(e) + " :\n");
    const std::string& out = console_text();
    const std::string dashes(76, '-');
    EXPECT_NE(out.find("\n\n" + dashes + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Entity " + std::to_string(e) + "  LINE  viewport SHEET  layer 0  depth 0"), std::string::npos)
        << out;
    // The length of 32 is two points of two 8-byte doubles each.
    EXPECT_NE(out.find("\n\n=== Coordinate list                blockID 3  subID 0  length 32\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n      0.000000      0.000000           10.000000      5.000000\n"), std::string::npos) << out;
    run("Verify Entity Number 30000 :\n");
    EXPECT_NE(console_text().find("\nEntity does not exist.\n"), std::string::npos);
}

TEST_F(Records, PrintersTable) {
    std::vector<unsigned char> seventeen(17);
    // Bytes 0x41 to 0x51, 'A' to 'Q': one more than the 16 a dump row holds, which forces a second
    // row.
    for (size_t i = 0; i < seventeen.size(); ++i) seventeen[i] = static_cast<unsigned char>('A' + i);
    const int16_t minus_one = -1, seven = 7;
    std::vector<unsigned char> members(4);
    // Stored as FF FF, which reads as 65535 when the id is taken as unsigned.
    std::memcpy(members.data(), &minus_one, 2);
    std::memcpy(members.data() + 2, &seven, 2);
    std::vector<unsigned char> three_points(48);
    // Six doubles, 0.5 to 5.5, fill the 48 bytes as three x, y pairs.
    for (int i = 0; i < 6; ++i) {
        const double v = i + 0.5;
        std::memcpy(three_points.data() + i * 8, &v, 8);
    }
    // Each `want` is the whole output, spacing included. In the dump's second row, 40 blanks
    // follow "51": 37 fill up the 39-column hex area and 3 separate it from the text, where "Q" is
    // padded to 16 columns.
    const struct {
        const char* what;
        int type, sub;
        std::vector<unsigned char> bytes;
        std::string want;
    } cases[] = {
        {"17 bytes dump as two lines", 0, 0, seventeen,
         "\n 00000000   4142 4344 4546 4748 494A 4B4C 4D4E 4F50   ABCDEFGHIJKLMNOP\n"
         " 00000010   51" +
             std::string(40, ' ') + "Q" + std::string(15, ' ') + "\n"},
        {"a member id of -1 prints 65535", 13, 3, members, "\n   65535       7\n"},
        {"three points print four then two", 3, 0, three_points,
         "\n      0.500000      1.500000            2.500000      3.500000\n      4.500000      5.500000\n"},
        {"a string in quotes", 12, 0, {'P', '-', '1', 0}, "\n \"P-1\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.type, c.sub, c.bytes), c.want) << c.what;
    EXPECT_STREQ(record_type_row(26).title, "Unknown");
    EXPECT_STREQ(record_type_row(216).title, "Unknown");
    EXPECT_STREQ(entity_type_name(19), "UNKOWN");
}

// A record shorter than its layout is shown as far as it goes, never read past.
TEST_F(Records, ShortRecordsAreDumpedNotOverread) {
    const std::vector<unsigned char> one = {0x41};
    // One byte is too little for any of these types, so each must report the shortfall and then
    // dump the byte it has.
    for (int type : {1, 5, 6, 8, 11, 16, 17, 21}) {
        const std::string out = printed(type, 0, one);
        EXPECT_NE(out.find("holds 1 of the"), std::string::npos) << type << out;
        EXPECT_NE(out.find(" 00000000   41"), std::string::npos) << type << out;
    }
}

TEST_F(Records, CountByType) {
    for (int i = 0; i < 3; ++i) make_line({0, double(i)}, {5, double(i)});
    TextParameters t{};
    t.height = t.width = 2;
    new_text_entity("T", 0, 0, 0, &t, nullptr, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    int total = 0;
    // Counted from the database because the drawing holds more than the four entities made here;
    // id 0 both starts and ends the walk.
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) ++total;
    run("Verify Entity Count :\n");
    const std::string& out = console_text();
    EXPECT_NE(out.find(" Lines                  3\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Text                   1\n"), std::string::npos) << out;
    char want[64];
    std::snprintf(want, sizeof want, "\n Total           %8d\n", total);
    EXPECT_NE(out.find(want), std::string::npos) << "the total counts the drawing and viewport entities\n" << out;
}

TEST_F(Records, HighlightByAttributeAndSymbolName) {
    std::vector<int> lines;
    // COUNT is given 32-bit integers below and TAG strings, matching types 2 and 4.
    ASSERT_NE(dbNewAttrEntity(drawing_context, "COUNT", 2), 0);
    ASSERT_NE(dbNewAttrEntity(drawing_context, "TAG", 4), 0);
    // 255 is the near miss: a search for 256 must find the first and third lines only.
    for (int v : {256, 255, 256}) {
        const int e = make_line({0, 0}, {1, double(v)});
        const int32_t value = v;
        dbAddAttr(drawing_context, e, "COUNT", 1, &value);
        lines.push_back(e);
    }
    // The search for FIC101 should find two: "fic101" matches because case is ignored, while
    // "FIC1011" fails because the whole value must match, not just its start.
    for (const char* tag : {"FIC101", "fic101", "FIC1011"}) {
        const int e = make_line({0, 0}, {2, 2});
        dbAddAttr(drawing_context, e, "TAG", 1, tag);
    }
    run("Highlight Entity Attributes COUNT,256 Action 0 :\n");
    EXPECT_NE(console_text().find("2 entities found."), std::string::npos) << console_text();
    // Action 0 leaves bit 0x20 set in the status of a found entity and not in that of the 255
    // line.
    EXPECT_TRUE(dbEntityHeader(drawing_context, lines[0])->status & 0x20);
    EXPECT_FALSE(dbEntityHeader(drawing_context, lines[1])->status & 0x20);
    // The next search expects the same "2 entities found." text, so the old message must go or it
    // would satisfy the check.
    console_text().clear();
    // Here Action comes before Attributes, the reverse of the first command; both orders must
    // work.
    run("Highlight Entity Action 2 Attributes TAG,FIC101 :\n");
    EXPECT_NE(console_text().find("2 entities found."), std::string::npos) << console_text();
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    const Point2 at{0, 0};
    // The pattern lib/pump* covers the first two names and leaves out lib/valve.
    for (const char* n : {"lib/pump1", "lib/pump2", "lib/valve"})
        new_symbol_entity(&at, 0, 1, &p, n, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    console_text().clear();
    run("Highlight Entity Action 2 Symbol lib/pump* :\n");
    EXPECT_NE(console_text().find("2 entities found."), std::string::npos) << console_text();
}

}  // namespace
