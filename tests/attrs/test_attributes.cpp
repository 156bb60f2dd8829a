// The attribute commands through the real command loop: addatt, copyatts,
// delatt, mergatt, chgfont and findstrings, read back from the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/construct.h"
#include "objects/attributes.h"
#include "objects/objects.h"
#include "platform/lumdb/attrmerge.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"

namespace {

// Defines attributes of four types, runs typed command lines and reads the results back from the
// records. LOOPTAG and NOSUCH are left undefined: one is created by a merge, the other must be
// refused.
class AttributeCommands : public CommandTest {
protected:
    void register_commands() override {
        objects_register_attributes();
        // Gives the command code the type of a name such as COUNT. The answer comes from the
        // drawing, so it depends on the definitions added just below being there when a command
        // runs.
        cmd_hooks().attribute_type = [](const char* name) { return dbAttrType(drawing_context, name); };
        for (const auto& [name, type] : std::vector<std::pair<const char*, int>>{{"COUNT", kAttrInteger},
                                                                                 {"SIZE", kAttrReal},
                                                                                 {"TAG", kAttrText},
                                                                                 {"AREA", kAttrText},
                                                                                 {"SPARE", kAttrFlag},
                                                                                 {"NOTE", kAttrText}})
            ASSERT_TRUE(dbNewAttrEntity(drawing_context, name, type));
    }
    static int line(double y) {
        const Point2 p[2] = {{100, y}, {300, y}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // The ids come out in the order given, not sorted, because pick order decides the result of
    // several commands: {7, 5} gives "ID 7 ID 5 ".
    static std::string ids(std::initializer_list<int> es) {
        std::string s;
        for (int e : es) s += "ID " + std::to_string(e) + " ";
        return s;
    }
    static std::vector<int32_t> ints(int e, const char* name) {
        Srec* r = dbHasAttr(drawing_context, e, name);
        std::vector<int32_t> out;
        for (int i = 0; r && i < AttributeValue::valueCount(r->sub, r->data, r->length); ++i) {
            int32_t v = 0;
            AttributeValue::integer(r->data, r->length, i, &v);
            out.push_back(v);
        }
        return out;
    }
    static std::string text(int e, const char* name) {
        const char* t = dbHasTextAttr(drawing_context, e, name);
        return t ? t : "(none)";
    }
    // Sub id 0 takes values of any type, and occurrences count from 1, so the loop stops with n at
    // the number found.
    static int values(int e) {
        int n = 0;
        while (dbGetSrec(drawing_context, e, RecordType::ATTRIBUTE_VALUE, 0, n + 1)) ++n;
        return n;
    }
    static std::string console() { return console_text(); }
};

TEST_F(AttributeCommands, AddattStepsIntegersInPickOrder) {
    struct Row {
        const char* options;
        std::vector<int32_t> want;
    } rows[] = {
        {"Attributes COUNT,10 Step 0", {10, 11, 12}},  // 0 counts up
        {"Attributes COUNT,10 Step 1", {10, 9, 8}},    // any other value down
        {"Attributes COUNT,10", {10, 10, 10}},
    };
    for (const Row& row : rows) {
        // The lines are made in the order a, b, c but picked as c, a, b, so a command that went by
        // entity id would fail. With Step 0, c gets 10, a 11 and b 12. New lines for each row
        // start without a COUNT.
        const int a = line(100), b = line(200), c = line(300);
        run(std::string("Add Attribute ") + row.options + " : " + ids({c, a, b}) + "\n");
        EXPECT_EQ(ints(c, "COUNT"), std::vector<int32_t>{row.want[0]}) << row.options;
        EXPECT_EQ(ints(a, "COUNT"), std::vector<int32_t>{row.want[1]}) << row.options;
        EXPECT_EQ(ints(b, "COUNT"), std::vector<int32_t>{row.want[2]}) << row.options;
    }
    EXPECT_EQ(db_problems(), "");
}

TEST_F(AttributeCommands, AddattOnTheDrawingAndWithTexts) {
    // A semicolon separates attributes and a comma brings the value; SPARE is a flag and takes
    // none. With Drawing the pick list is empty and the values go to the drawing entity.
    run("Add Attribute Attributes TAG,\"P-101\";SPARE Drawing : \n");
    EXPECT_EQ(text(kDrawingEntity, "TAG"), "P-101");
    EXPECT_NE(dbHasAttr(drawing_context, kDrawingEntity, "SPARE"), nullptr);
    EXPECT_EQ(db_problems(), "");
}

// Each line starts with three values. All removes the three from a; naming TAG and COUNT removes
// two from b and leaves SIZE, so values(b) is 1.
TEST_F(AttributeCommands, DelattAllAndNamed) {
    const int a = line(100), b = line(200);
    const int32_t n = 4;
    const double s = 2.5;
    for (int e : {a, b}) {
        ASSERT_TRUE(dbAddAttr(drawing_context, e, "COUNT", 1, &n));
        ASSERT_TRUE(dbAddAttr(drawing_context, e, "SIZE", 1, &s));
        ASSERT_TRUE(dbAddAttr(drawing_context, e, "TAG", 1, "T"));
    }
    run("Delete Attribute All : " + ids({a}) + "\n");
    EXPECT_NE(console().find("\nAttribute values deleted: 3."), std::string::npos) << console();
    EXPECT_EQ(values(a), 0);
    EXPECT_EQ(db_problems(), "");  // the definitions no longer list a
    run("Delete Attribute Attributes TAG;COUNT : " + ids({b}) + "\n");
    EXPECT_NE(console().find("\nAttribute values deleted: 2."), std::string::npos) << console();
    EXPECT_EQ(values(b), 1);
    EXPECT_NE(dbHasAttr(drawing_context, b, "SIZE"), nullptr);
    EXPECT_EQ(db_problems(), "");
    // Deleting the entities afterwards leaves the definitions consistent.
    dbDeleteEntity(drawing_context, b);
    EXPECT_EQ(db_problems(), "");
}

TEST_F(AttributeCommands, CopyattsFromTheFirstPick) {
    const int src = line(100), t1 = line(200), t2 = line(300), empty = line(400);
    const int32_t n[2] = {7, 8};
    ASSERT_TRUE(dbAddAttr(drawing_context, src, "COUNT", 2, n));
    ASSERT_TRUE(dbAddAttr(drawing_context, src, "TAG", 1, "V-7"));
    // A flag holds no value, so it is added with a count of 0 and no data; its presence is what
    // gets copied.
    ASSERT_TRUE(dbAddAttr(drawing_context, src, "SPARE", 0, nullptr));
    run("Copy Attribute : " + ids({src, t1, t2}) + "\n");
    for (int t : {t1, t2}) {
        EXPECT_EQ(ints(t, "COUNT"), (std::vector<int32_t>{7, 8}));
        EXPECT_EQ(text(t, "TAG"), "V-7");
        EXPECT_NE(dbHasAttr(drawing_context, t, "SPARE"), nullptr);
    }
    run("Copy Attribute Attributes TAG : " + ids({src, empty}) + "\n");
    EXPECT_EQ(values(empty), 1);
    EXPECT_EQ(text(empty, "TAG"), "V-7");
    // The first pick is a new line without attributes, so there is nothing for t1 to receive and
    // the command reports it.
    run("Copy Attribute : " + ids({line(500), t1}) + "\n");
    EXPECT_NE(console().find("no attribute values to copy"), std::string::npos);
    EXPECT_EQ(db_problems(), "");
}

TEST_F(AttributeCommands, MergattJoinsValues) {
    const int a = line(100), b = line(200), c = line(300);
    const int32_t n = 42;
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "AREA", 1, "U1"));
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "COUNT", 1, &n));
    ASSERT_TRUE(dbAddAttr(drawing_context, b, "COUNT", 1, &n));
    ASSERT_TRUE(dbAddAttr(drawing_context, c, "AREA", 1, "U2"));
    // The separator goes between two values, not beside a lone one: a gives "U1-42", b has no AREA
    // and gives "42", c has no COUNT and gives "U2". The integer is written as text.
    run("Merge Attribute First AREA Second COUNT Into LOOPTAG Separator - : \n");
    EXPECT_EQ(text(a, "LOOPTAG"), "U1-42");
    EXPECT_EQ(text(b, "LOOPTAG"), "42");
    EXPECT_EQ(text(c, "LOOPTAG"), "U2");
    EXPECT_EQ(text(a, "AREA"), "U1");  // the sources stay
    EXPECT_NE(console().find("3 entities merged into LOOPTAG."), std::string::npos) << console();
    // Into the first attribute when no target is named.
    run("Merge Attribute First AREA Second COUNT : \n");
    EXPECT_EQ(text(a, "AREA"), "U142");
    EXPECT_EQ(db_problems(), "");
}

// Calls dbMergeAttr directly to catch its messages. With no target the first attribute is the
// target, which is why the row COUNT, AREA, null fails on COUNT not being a text.
TEST_F(AttributeCommands, MergattRefusals) {
    const int a = line(100);
    const int32_t n = 1;
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "AREA", 1, "U1"));
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "COUNT", 1, &n));
    struct Row {
        const char* first;
        const char* second;
        const char* into;
        const char* message;
    } rows[] = {
        {"COUNT", "AREA", nullptr, "COUNT is not a text attribute"},
        {"AREA", "COUNT", "SIZE", "SIZE is not a text attribute"},
        {"NOSUCH", "AREA", "NOTE", "NOSUCH does not exist"},
        {"AREA", "SPARE", "NOTE", "SPARE is a flag"},
    };
    for (const Row& r : rows) {
        std::string said;
        // The callback captures nothing and reaches the string through this static pointer. It is
        // assigned on a line of its own because a static initializer runs once, and later rows
        // would go on writing to the first row's string.
        static std::string* sink;
        sink = &said;
        EXPECT_EQ(dbMergeAttr(drawing_context, r.first, r.second, r.into, "", [](const char* t) { *sink += t; }), 0);
        EXPECT_NE(said.find(r.message), std::string::npos) << said;
    }
    EXPECT_EQ(text(a, "NOTE"), "(none)");
    EXPECT_EQ(ints(a, "COUNT"), std::vector<int32_t>{1});
}

TEST_F(AttributeCommands, ChgfontPenAndNothing) {
    const int a = line(100), b = line(200);
    run("Change Font Pen Font 3 : " + ids({a}) + "\n");
    FontData pen{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, a, RecordType::FONT_DATA, kFontDataPen, 1), &pen));
    EXPECT_EQ(pen.font(), 3);
    EXPECT_EQ(pen.weight(), 1);  // the target's own weight
    // Setting the weight alone must keep the font from the command before, so the record reads
    // font 3 and weight 4.
    run("Change Font Pen Weight 4 : " + ids({a}) + "\n");
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, a, RecordType::FONT_DATA, kFontDataPen, 1), &pen));
    EXPECT_EQ(pen.font(), 3);
    EXPECT_EQ(pen.weight(), 4);
    // Neither a pen nor a style: the targets lose their font data.
    run("Change Font Pen Font 2 : " + ids({b}) + "\n");
    run("Change Font : " + ids({a, b}) + "\n");
    EXPECT_EQ(dbGetSrec(drawing_context, a, RecordType::FONT_DATA, 0, 1), nullptr);
    EXPECT_EQ(dbGetSrec(drawing_context, b, RecordType::FONT_DATA, 0, 1), nullptr);
}

TEST_F(AttributeCommands, FindstringsInSymbolNamesAndValues) {
    const int symbol = new_entity(EntityType::SYMBOL, -1, -1, -200);
    // Length 11 is the ten characters of PUMP_CENTR and the closing zero.
    ASSERT_TRUE(dbAddSrec(drawing_context, symbol, RecordType::TEXT_STRING, 0, 11, "PUMP_CENTR"));
    const int a = line(100), shorter = line(200);
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "NOTE", 1, "spare pump"));
    // A three-byte body without a closing zero, shorter than the four-letter search text: the
    // search must stay within the record's length and not report this entity.
    ASSERT_TRUE(dbAddSrec(drawing_context, shorter, 77, 0, 3, "PUM"));
    run("Find Strings Text pump : \n");
    EXPECT_NE(console().find("Entity " + std::to_string(symbol) + ", record type 12, sub id 0."), std::string::npos)
        << console();
    EXPECT_NE(console().find("Entity " + std::to_string(a) + ", record type 22"), std::string::npos) << console();
    EXPECT_EQ(console().find("Entity " + std::to_string(shorter)), std::string::npos) << console();
    EXPECT_NE(console().find("\nRecords holding the text: 2."), std::string::npos) << console();
    console_text().clear();
    // Case makes the search exact, so PUMP_CENTR drops out and "spare pump" stays. Mark marks the
    // entities found, hence a and not the symbol.
    run("Find Strings Text pump Case Mark : \n");
    EXPECT_NE(console().find("\nRecords holding the text: 1."), std::string::npos) << console();
    EXPECT_TRUE(dbMarked(drawing_context, a));
    EXPECT_FALSE(dbMarked(drawing_context, symbol));
    run("Find Strings Text nowhere : \n");
    EXPECT_NE(console().find("No entity holds \"nowhere\"."), std::string::npos) << console();
}

}  // namespace
