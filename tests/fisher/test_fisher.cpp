// infisher through the real command loop: pictures and side files written
// here from the format, the drawing read back from its records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "edit/edit.h"
#include "geometry/construct.h"
#include "import/fisher/fisher.h"
#include "objects/objects.h"
#include "platform/lumtrend/lumtrend.h"
#include "tests/support/command_fixture.h"

namespace {

using Params = std::vector<std::string>;

// One object record: index, type and the parameters joined by tabs.
std::string obj(int index, const std::string& type, const Params& p) {
    std::string text;
    // The tab goes before each parameter but the first, so an empty parameter still holds its
    // place: {"", "3"} becomes a tab and a 3. The importer finds values by position, which is why
    // the lists below carry so many empty strings.
    for (size_t i = 0; i < p.size(); ++i) text += (i ? "\t" : "") + p[i];
    return "DISPLAY_PDF," + std::to_string(index) + ",\"" + type + "\",0,0,\"" + text + "\",0,\n";
}
const std::string kDisplay = "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n";

class Fisher : public CommandTest {
protected:
    std::string home;
    // The import needs more than its own command: symbol() draws, defines and deletes through the
    // command loop, so those modules are registered too.
    void register_commands() override {
        draw_register_commands();
        edit_register_commands();
        objects_register_commands();
        fisher_register_commands();
    }
    // The base class has to run first, since home is built from its dir. FISHER_HOME then points
    // the importer at this test's own symbols, cc and side files.
    void SetUp() override {
        CommandTest::SetUp();
        home = (dir / "fisher").string();
        std::filesystem::create_directories(home + "/symbols");
        std::filesystem::create_directories(home + "/cc");
        setenv("FISHER_HOME", home.c_str(), 1);
    }
    // Clears the variable so that it does not leak into later tests in the same process.
    void TearDown() override {
        unsetenv("FISHER_HOME");
        CommandTest::TearDown();
    }
    // Binary mode writes the bytes as given, so a line meant to end in a carriage return and
    // newline does so on any platform.
    void file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string, which then fails the comparison in
    // the test.
    std::string slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A small symbol of the FISHER_HOME library.
    void symbol(const std::string& name) {
        // The symbol is made from a scratch line that is deleted again with all else in the
        // viewport. Call this before a test creates entities it wants to keep.
        run("Draw Line : X 0 Y 0 X 1 Y 1 \n");
        run("Define Symbol Name " + home + "/symbols/" + name + " Astyped : Viewport : X 0 Y 0 \n");
        run("Delete Entity : Viewport \n");
    }
    // Imports a picture of these records; the entities it made, in order.
    std::vector<int> import(const std::string& body, const std::string& name = "plant01.grf") {
        // One flag for each possible entity number, set for those in use before the import. What
        // the walk finds unflagged afterwards is the import's work.
        std::vector<bool> before(kLastEntity + 1);
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) before[e] = true;
        file((dir / name).string(), body);
        console_text().clear();
        run("Input Fisher File " + (dir / name).string() + " :\n");
        std::vector<int> out;
        // Starts beyond the attribute entities at the low numbers, so attributes the import
        // creates are not returned among the drawn objects.
        for (int e = dbNextEntity(drawing_context, kLastAttrEntity); e; e = dbNextEntity(drawing_context, e))
            if (!before[e]) out.push_back(e);
        return out;
    }
    // A missing attribute and an empty one both read as "", so comparing with "" proves only that
    // no text is there.
    static std::string text_attr(int e, const char* name) {
        const char* t = dbHasTextAttr(drawing_context, e, name);
        return t ? t : "";
    }
    // Gives -1 when the attribute is absent or its record is shorter than 8 bytes; the group tests
    // use this to show that an object has no GroupId.
    static int int_attr(int e, const char* name) {
        Srec* r = dbHasAttr(drawing_context, e, name);
        if (!r || r->length < 8) return -1;
        int32_t v;
        std::memcpy(&v, r->data + AttributeValue::kIntegerOffset, 4);
        return v;
    }
    static int type(int e) { return dbEntityType(drawing_context, e); }
    static int layer(int e) { return dbEntityLayer(drawing_context, e); }
};

TEST_F(Fisher, PictureNameActionListAndLayerColours) {
    // The second parameter is the layer, here 3, and the last four are the two end points.
    std::vector<int> made = import(kDisplay + obj(1, "LINE", {"", "3", "0", "0", "100", "50"}) + "END\n");
    ASSERT_EQ(made.size(), 1u) << console_text();
    EXPECT_EQ(type(made[0]), EntityType::LINE);
    EXPECT_EQ(layer(made[0]), 3);
    // Only the low 15 bits of a table entry are compared; the top bit may have either value.
    EXPECT_EQ(drawing_context->layer_table[3] & 0x7FFF, 2) << "layer 3 shows the slot of row 2";
    EXPECT_EQ(drawing_context->layer_table[0] & 0x7FFF, 1);
    EXPECT_EQ(drawing_context->layer_table[64] & 0x7FFF, 7);
    EXPECT_EQ(drawing_context->layer_table[65] & 0x7FFF, 1);
    EXPECT_EQ(int_attr(made[0], "Index"), 1);
    const std::string script = text_attr(kDrawingEntity, "ActionList");
    // The name at the end is the picture's file name, plant01.grf, without its extension. The list
    // is kept on the drawing's own entity rather than on an object.
    EXPECT_EQ(script, "Action=SetField,menuandscrollers:12,plant01;");
    ViewportData* v = dbViewport(drawing_context, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 520.0);
    EXPECT_EQ(v->height, 400.0);
    // The picture closes with END, so the complaint about an unfinished one must not appear.
    EXPECT_EQ(console_text().find("ends inside a section"), std::string::npos) << console_text();
}

TEST_F(Fisher, StaticObjects) {
    const std::string body =
        kDisplay + obj(1, "BOX", {"", "4", "1", "1", "0", "0", "10", "20"}) +  // fill colour 1: an outline
        obj(2, "BOX", {"", "4", "5", "1", "0", "0", "10", "20"}) +             // filled
        obj(3, "ARC", {"", "6", "6", "0", "0", "0", "10", "350", "10"}) +
        obj(4, "POLYGON", {"", "7", "2", "0", "0", "3", "0", "0", "10", "0", "5", "5"}) +
        obj(5, "POLYGON", {"", "7", "2", "0", "1", "999", "0", "0", "10", "0"}) +  // claims more points than it has
        obj(6, "CIRCLE", {"", "2", "3", "1", "50", "50", "5"}) +
        obj(7, "TEXT", {"", "5", "2", "0", "0", "10", "20", "100% #1"}) + obj(8, "DATE", {}) + obj(9, "NONSUCH", {}) +
        "END\n";
    std::vector<int> made = import(body);
    // The drawing order is the file's reversed: the last object first.
    ASSERT_EQ(made.size(), 7u) << console_text();
    std::vector<int> types;
    for (int e : made) types.push_back(type(e));
    // Read from the back, this is the file's order: the outlined box is a string, the filled one a
    // polygon, then come the arc, the open and closed polygons as strings, the circle as a polygon
    // and the text. DATE and NONSUCH make nothing, so nine records give seven entities.
    EXPECT_EQ(types, (std::vector<int>{EntityType::TEXT, EntityType::POLYGON, EntityType::STRING, EntityType::STRING,
                                       EntityType::ARC, EntityType::POLYGON, EntityType::STRING}));
    EXPECT_EQ(int_attr(made[0], "Index"), 7);
    EXPECT_EQ(int_attr(made[6], "Index"), 1);
    ArcParameters arc{};
    int length = 0;
    const unsigned char* a = dbGetSrecData(drawing_context, made[4], RecordType::ARC_PARAMETERS, 0, 1, &length);
    // The length is checked before the copy, so a short record fails here instead of being read
    // past its end.
    ASSERT_TRUE(a && length >= int(sizeof arc));
    std::memcpy(&arc, a, sizeof arc);
    EXPECT_NEAR(arc.start_angle, 350 * M_PI / 180, 1e-12);
    // The end is kept above the start by adding a whole turn, 10 + 360 = 370, where leaving it at
    // 10 would put the end before the start.
    EXPECT_NEAR(arc.end_angle, 370 * M_PI / 180, 1e-12) << "from 350 to 10 runs through 0";
    EXPECT_EQ(points(made[2]).size(), 3u) << "an open polygon leaves the closing point out";
    // The record claims 999 points but holds two pairs. The count is limited to what is there, and
    // closing the outline adds the first point again: 2 + 1 = 3.
    EXPECT_EQ(points(made[3]).size(), 3u) << "only the two points the record holds, and the first again";
    const unsigned char* t = dbGetSrecData(drawing_context, made[0], RecordType::TEXT_STRING, 0, 1);
    ASSERT_NE(t, nullptr);
    // Both special characters are doubled on the way in, so "100% #1" is stored with two of each.
    EXPECT_STREQ(reinterpret_cast<const char*>(t), "100%% ##1");
    // An unknown object type is reported with its index and passed over; the objects around it are
    // still imported.
    EXPECT_NE(console_text().find("Don't know NONSUCH 9\n"), std::string::npos) << console_text();
}

TEST_F(Fisher, ConditionalColoursTheFirstObjectThatIsNoValue) {
    // Compares FIC-1's PV with 50 by GT and names layer 4 for the colour. The hyphen in the tag
    // becomes an underscore, which gives the condition {FIC_1:PV} > 50.
    const Params cond = {"?x", "GT", "", "", "50", "FIC-1", "PV", "", "", "", "", "4", "", "1"};
    // The value stands between the conditional and the lines. It must neither take the condition
    // nor use it up, so the first line gets it and the second line gets nothing.
    std::vector<int> made = import(kDisplay + obj(1, "CONDITIONAL", cond) +
                                   obj(2, "VALUE", {"", "5", "0", "", "10", "10", "6", "TIC-2", "XX", "", "L"}) +
                                   obj(3, "LINE", {"", "3", "0", "0", "100", "50"}) +
                                   obj(4, "LINE", {"", "3", "0", "0", "100", "60"}) + "END\n");
    ASSERT_EQ(made.size(), 3u) << console_text();
    // The import reverses the order, so the last record comes first in the list.
    const int second_line = made[0], line = made[1], field = made[2];
    EXPECT_EQ(type(field), EntityType::TNODE);
    EXPECT_EQ(text_attr(field, "ParamA"), "");
    EXPECT_EQ(text_attr(line, "ParamA"), "SingleConditional");
    EXPECT_EQ(text_attr(second_line, "ParamA"), "") << "a conditional is used once";
    // The caller owns what rvReadAniData returns and has to free it with rvFreeAniData.
    AniData* ani = rvReadAniData(drawing_context, line, ANI_STORED);
    ASSERT_NE(ani, nullptr);
    ASSERT_EQ(ani->row_count, 1);
    EXPECT_STREQ(ani->rows[0].condition, "{FIC_1:PV} > 50");
    // The record's layer 4 turns into colour 3, the slot that layer shows, not the layer number
    // itself.
    EXPECT_EQ(ani->rows[0].colour, 3);
    EXPECT_EQ(ani->rows[0].colour2, 3);
    ASSERT_NE(ani->state, nullptr);
    EXPECT_EQ(ani->state->default_colour, 0);
    rvFreeAniData(ani);
    AniData* var = rvReadAniData(drawing_context, field, ANI_STORED);
    ASSERT_TRUE(var && var->variable);
    EXPECT_STREQ(var->variable->variable, "TIC_2:XX");
    // The width 6 is the record's own; no decimals are given, so none follow the point.
    EXPECT_STREQ(var->variable->format, "%6.f");
    rvFreeAniData(var);
}

TEST_F(Fisher, GroupMembersShareTheHeadsConditionalAndGroupId) {
    const Params cond = {"?x", "EQ", "", "", "1", "A", "PV", "", "", "", "", "4", "", "1"};
    // The group announces three members, so records 3 to 5 belong to it and record 6 does not. The
    // conditional stands before the group and is handed to all three, unlike the single use an
    // ungrouped object makes of it.
    std::vector<int> made = import(
        kDisplay + obj(1, "CONDITIONAL", cond) + obj(2, "GROUP", {"", "3"}) +
        obj(3, "LINE", {"", "3", "0", "0", "1", "0"}) + obj(4, "BOX", {"", "3", "2", "1", "0", "0", "5", "5"}) +
        obj(5, "LINE", {"", "3", "0", "0", "3", "0"}) + obj(6, "LINE", {"", "3", "0", "0", "4", "0"}) + "END\n");
    ASSERT_EQ(made.size(), 4u) << console_text();
    // Reversed: made[3] is the first member.
    for (int i = 1; i <= 3; ++i) {
        // The id is the index of the GROUP record, 2, not that of a member.
        EXPECT_EQ(int_attr(made[i], "GroupId"), 2) << i;
        EXPECT_EQ(text_attr(made[i], "ParamA"), "SingleConditional") << i;
        AniData* ani = rvReadAniData(drawing_context, made[i], ANI_STORED);
        ASSERT_TRUE(ani && ani->row_count == 1) << i;
        // In a group only colour2 receives the conditional's colour; a lone object, as in the test
        // before, gets it in both.
        EXPECT_EQ(ani->rows[0].colour, -1000) << i;
        EXPECT_EQ(ani->rows[0].colour2, type(made[i]) == EntityType::POLYGON ? 3 : 3) << i;
        rvFreeAniData(ani);
    }
    EXPECT_EQ(int_attr(made[0], "GroupId"), -1) << "the record after the group is no member";
}

TEST_F(Fisher, GroupClosedBySkippedTypesClosesAtTheNextObject) {
    // The group counts records, not entities: TIME makes nothing but still fills the second place,
    // so the line after it is outside.
    std::vector<int> made = import(kDisplay + obj(1, "GROUP", {"", "2"}) +
                                   obj(2, "LINE", {"", "3", "0", "0", "1", "0"}) + obj(3, "TIME", {}) +
                                   obj(4, "LINE", {"", "3", "0", "0", "2", "0"}) + "END\n");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(int_attr(made[1], "GroupId"), 1);
    EXPECT_EQ(int_attr(made[0], "GroupId"), -1);
}

TEST_F(Fisher, MultipleConditionalFromAConditionalColourFile) {
    // INFORMATION, END, then COND_COLOR: IF {T:PV} > 5 THEN colours 4 / 2, OTHERWISE 6.
    std::string cc = "INFORMATION,a,b,c,d,e,\nEND\nCOND_COLOR,";
    // The fields are read by position within each block. An OPERAND has its kind two fields on and
    // its value three on; an INSTRUCTION has its word four on, with THEN's colours nine and
    // thirteen on and OTHERWISE's nine on. The blanks are what keep these places right.
    const Params walk = {"INSTRUCTION",
                         "",
                         "",
                         "",
                         "IF",
                         "",
                         "OPERAND",
                         "",
                         "ATTR",
                         "PV",
                         "OPERAND",
                         "",
                         "CHAR",
                         ">",
                         "OPERAND",
                         "",
                         "INT",
                         "5",
                         "OPERAND",
                         "",
                         "BOGUS",
                         "x",
                         "INSTRUCTION",
                         "",
                         "",
                         "",
                         "THEN",
                         "",
                         "",
                         "",
                         "",
                         "3",
                         "",
                         "",
                         "",
                         "1",
                         "INSTRUCTION",
                         "",
                         "",
                         "",
                         "OTHERWISE",
                         "",
                         "",
                         "",
                         "",
                         "5"};
    // Each field ends with a comma, the blank ones included, so none of the places collapse.
    for (const std::string& f : walk) cc += f + ",";
    file(home + "/cc/alarm.cdv", cc + "\nEND\n");
    // The fifth parameter names the file under cc/ without its extension, and the sixth is the tag
    // that the file's PV operand is joined to, giving {T:PV}.
    std::vector<int> made = import(kDisplay + obj(1, "CONDITIONAL", {"multi", "", "", "", "alarm", "T"}) +
                                   obj(2, "LINE", {"", "3", "0", "0", "1", "0"}) +
                                   obj(3, "CONDITIONAL", {"multi", "", "", "", "../alarm", "T"}) +
                                   obj(4, "LINE", {"", "3", "0", "0", "2", "0"}) + "END\n");
    ASSERT_EQ(made.size(), 2u);
    AniData* ani = rvReadAniData(drawing_context, made[1], ANI_STORED);
    ASSERT_TRUE(ani && ani->row_count == 1 && ani->state) << console_text();
    // The unknown BOGUS operand is reported below but leaves the condition as it was.
    EXPECT_STREQ(ani->rows[0].condition, "{T:PV} > 5");
    // Colours in the file count from 0 while layers count from 1: the file's 3 means layer 4,
    // whose colour slot is 3 again.
    EXPECT_EQ(ani->rows[0].colour2, 3) << "layer 4";
    EXPECT_EQ(ani->rows[0].colour, 1) << "layer 2";
    EXPECT_EQ(ani->state->default_colour, 5) << "layer 6";
    rvFreeAniData(ani);
    EXPECT_EQ(text_attr(made[1], "ParamA"), "MultiConditional");
    EXPECT_NE(console_text().find("Don't know OPERAND BOGUS\n"), std::string::npos);
    EXPECT_NE(console_text().find("Failed to configure conditional: ../alarm\n"), std::string::npos)
        << "a name that would leave cc/ is refused";
    // The refused file still marks the object after it as conditional; the check covers this
    // attribute alone.
    EXPECT_EQ(text_attr(made[0], "ParamA"), "MultiConditional");
}

TEST_F(Fisher, TagCrossReferenceIsRewrittenSortedWithoutDuplicates) {
    // Gives the DSR objects a symbol in the library to place, so it must exist before the import.
    symbol("dsr");
    const std::string longer(40, 'y');  // words of any length are kept whole
    // The first line is the number of rows. The rows are unsorted, one ends in a carriage return
    // and newline, and zeta appears twice in different case.
    file(home + "/tag_graphic.txt", "4\nzeta old\nAlpha old\r\nZETA other\n" + longer + " old\n");
    file(home + "/dsr.txt", "FIC* faceplate_a\n");
    // Lists graphics and whether they are in scope. A DSR whose name is found here becomes a link
    // to that picture or a message, and is not entered as a tag.
    file(home + "/graphic_list.txt", "overview in\nhidden out\n");
    std::vector<int> made = import(kDisplay + obj(1, "DSR", {"", "0", "0", "10", "10", "", "", "", "FIC-1"}) +
                                   obj(2, "DSR", {"", "0", "0", "10", "10", "", "", "", "beta"}) +
                                   obj(3, "DSR", {"", "0", "0", "10", "10", "", "", "", "ALPHA"}) +
                                   obj(4, "DSR", {"", "0", "0", "10", "10", "", "", "", "overview"}) +
                                   obj(5, "DSR", {"", "0", "0", "10", "10", "", "", "", "hidden"}) + "END\n");
    ASSERT_EQ(made.size(), 5u) << console_text();
    // Four old rows less the repeated ZETA, plus FIC_1 and beta, make 5. Case is ignored in
    // sorting and matching, so beta precedes FIC_1, and ALPHA finds the old Alpha, whose spelling
    // and picture stay.
    EXPECT_EQ(slurp(home + "/tag_graphic.txt"),
              "5\nAlpha old\nbeta plant01\nFIC_1 plant01\n" + longer + " old\nzeta old\n");
    EXPECT_EQ(slurp(home + "/tag_list.txt"), "Alpha\nbeta\nFIC_1\n" + longer + "\nzeta\n");
    const int fic = made[4], scope = made[1], out = made[0];
    EXPECT_EQ(text_attr(fic, "ActionList"),
              "Action=Popdown,faceplate; Action=Panel,faceplate_a;Action=SetField,menuandscrollers:13,FIC_1;");
    EXPECT_EQ(text_attr(fic, "ItemType"), "fisher_g.mnu");
    // No row of dsr.txt matches beta, so it gets no faceplate, yet it is still entered in the
    // cross reference above.
    EXPECT_NE(console_text().find("Couldn't configure DSR for tag: beta\n"), std::string::npos);
    EXPECT_EQ(text_attr(scope, "ActionList"), "Action=Load,\"$FISHER_HOME/graphics/overview.vzd\";");
    EXPECT_EQ(layer(scope), 201);
    EXPECT_EQ(text_attr(out, "ActionList"), "Action=MessageBox,\"Graphic out of scope.\",Info;");
    // The pick symbol's own number, after the reversal moved it.
    AniData* ani = rvReadAniData(drawing_context, fic, ANI_STORED);
    ASSERT_TRUE(ani && ani->row_count == 1);
    EXPECT_EQ(std::string(ani->rows[0].condition), "{%%_TARGET_ID} == \"" + std::to_string(fic) + "\"");
    rvFreeAniData(ani);
}

TEST_F(Fisher, UnknownKeywordEndsTheImportAsFailed) {
    std::vector<int> made = import(kDisplay + obj(1, "LINE", {"", "3", "0", "0", "1", "0"}) + "\nBOGUS,1,2,\n" +
                                   obj(2, "LINE", {"", "3", "0", "0", "2", "0"}) + "END\n");
    // The line read before the bad record stays in the drawing, and the one after it is never
    // reached.
    EXPECT_EQ(made.size(), 1u);
    EXPECT_NE(console_text().find("Unknown record \"BOGUS\" on line 4"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("failed"), std::string::npos);
}

TEST_F(Fisher, PictureWithoutEndIsReportedOnce) {
    import(kDisplay + obj(1, "LINE", {"", "3", "0", "0", "1", "0"}));
    const std::string c = console_text();
    // The search for a second copy starts one character past the first, so it cannot find the same
    // message again.
    const size_t at = c.find("ends inside a section");
    EXPECT_NE(at, std::string::npos) << c;
    EXPECT_EQ(c.find("ends inside a section", at + 1), std::string::npos);
}

TEST_F(Fisher, EntitiesBeforeTheImportKeepTheirOrder) {
    // Each line here has a y of its own, so the points tell which entity sits at which number
    // after the reversal.
    const Point2 a[2] = {{0, 1}, {1, 1}}, b[2] = {{0, 2}, {1, 2}};
    const int first = new_line_entity(a, -1, nullptr, 0, 0, 0, 1, -1, 1);
    const int second = new_line_entity(b, -1, nullptr, 0, 0, 0, 1, -1, 1);
    std::vector<int> made = import(kDisplay + obj(1, "LINE", {"", "3", "0", "0", "1", "10"}) +
                                   obj(2, "LINE", {"", "3", "0", "0", "1", "20"}) +
                                   obj(3, "LINE", {"", "3", "0", "0", "1", "30"}) + "END\n");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(points(first)[0].y, 1.0);
    EXPECT_EQ(points(second)[0].y, 2.0);
    // Only the imported lines are turned round: the last one, with y = 30, takes the first of
    // their places.
    EXPECT_EQ(points(made[0])[1].y, 30.0);
    EXPECT_EQ(points(made[2])[1].y, 10.0);
}

TEST_F(Fisher, ValueTagsAndFormats) {
    // Each row has a tag pattern and how to show its values: an integer of width 5, two states
    // with their words, and a real with 2 decimals. The patterns match the tag after its hyphen
    // has become an underscore or not, since they stop short of it.
    file(home + "/dpl.txt", "INT* 5 int\nSTATE* 2 s 0 Closed 1 Open\nREAL* 2\n");
    std::vector<int> made = import(
        kDisplay + obj(1, "VALUE", {"", "5", "0", "", "0", "0", "8", "INT-1", "XX", "", "R"}) +
        obj(2, "VALUE", {"", "5", "0", "", "0", "0", "8", "STATE-1", "XX", "", "L"}) +
        obj(3, "VALUE", {"", "5", "0", "", "0", "0", "8", "REAL-1", "XX", "", "L"}) +
        obj(4, "VALUE", {"", "5", "0", "", "0", "0", "8", "#LIMIT", "PV", "", "L"}) + "END\n");
    ASSERT_EQ(made.size(), 4u) << console_text();
    const unsigned char* t = dbGetSrecData(drawing_context, made[0], RecordType::TEXT_STRING, 0, 1);
    EXPECT_EQ(type(made[0]), EntityType::TEXT);
    ASSERT_NE(t, nullptr);
    // A tag starting with # is not a live value: it becomes plain text, with % in place of the #
    // and the point's name joined on by an underscore.
    EXPECT_STREQ(reinterpret_cast<const char*>(t), "%LIMIT_PV");
    AniData* real = rvReadAniData(drawing_context, made[1], ANI_STORED);
    AniData* states = rvReadAniData(drawing_context, made[2], ANI_STORED);
    AniData* integer = rvReadAniData(drawing_context, made[3], ANI_STORED);
    ASSERT_TRUE(real && states && integer);
    // The width 8 comes from the record and the 2 decimals from dpl.txt; the integer below takes
    // its width 5 from the file instead of the record's 8.
    EXPECT_STREQ(real->variable->format, "%8.2f");
    EXPECT_STREQ(integer->variable->format, "%-5d");
    ASSERT_EQ(states->row_count, 2);
    EXPECT_STREQ(states->rows[1].shown, "Open");
    // Each state in the file becomes a row in the file's order, so 1 Open is the second, with its
    // number as the value and its word as the text shown.
    EXPECT_EQ(states->rows[1].value, 1);
    EXPECT_STREQ(states->rows[1].condition, "STATE_1:XX");
    for (AniData* a : {real, states, integer}) rvFreeAniData(a);
}

TEST_F(Fisher, AnimatedObjectsAndAlarmHosts) {
    // The alarm host symbol is looked for through this variable, not in the FISHER_HOME library,
    // which is why it is defined by hand in dir below while the others go through symbol().
    setenv("KD_SYMDIR", dir.c_str(), 1);
    for (const char* name : {"bar", "button", "12_a"}) symbol(name);
    run("Draw Line : X 0 Y 0 X 1 Y 1 \n");
    run("Define Symbol Name " + (dir / "alarm_host").string() + " Astyped : Viewport : X 0 Y 0 \n");
    run("Delete Entity : Viewport \n");
    // The pattern is followed by pairs of a condition and the word shown for it, and each pair
    // becomes one row of the alarm field.
    file(home + "/alarm_cond.txt", "FIC* hi>1 HIGH lo<1 LOW\n");
    std::vector<int> made = import(
        kDisplay + obj(1, "ALARM", {"", "", "", "30", "40", "", "", "", "FIC-1"}) +
        obj(2, "BARGRAPH", {"", "6", "", "", "10", "10", "5.5", "20.7", "LT-1", "PV", "", "100", "0"}) +
        obj(3, "OWS DISCRETE", {"", "5", "6", "", "", "XV-1", "OUT"}) +
        obj(4, "OWS ONE OF N", {"", "50", "60", "", "", "MODE-1"}) +
        obj(5, "SYMBOL", {"", "4", "70", "80", "12", "", "abc"}) + "END\n");
    // Cleared before the first ASSERT, so a failure cannot carry the variable over into another
    // test.
    unsetenv("KD_SYMDIR");
    // Reversed, then the alarm host after them.
    ASSERT_EQ(made.size(), 7u) << console_text();
    const int symbol12 = made[0], field = made[1], button = made[2], discrete = made[3], bar = made[4], alarm = made[5],
              host = made[6];
    // The number 12 and the text "abc" of the SYMBOL record select the library file 12_a, stored
    // with the variable's name rather than the directory it stands for.
    EXPECT_STREQ(reinterpret_cast<const char*>(dbGetSrecData(drawing_context, symbol12, RecordType::TEXT_STRING, 0, 1)),
                 ("$FISHER_HOME/symbols/12_a"));
    EXPECT_EQ(layer(symbol12), 4);
    EXPECT_EQ(text_attr(button, "ActionList"), "Action=Menu,MODE_1;");
    AniData* a = rvReadAniData(drawing_context, field, ANI_STORED);
    ASSERT_TRUE(a && a->variable);
    EXPECT_STREQ(a->variable->variable, "MODE_1:OWS_ONE_OF_N");
    EXPECT_STREQ(a->variable->format, "%s");
    rvFreeAniData(a);
    a = rvReadAniData(drawing_context, discrete, ANI_STORED);
    ASSERT_TRUE(a && a->row_count == 2);
    EXPECT_STREQ(a->rows[1].condition, "XV_1:OUT");
    EXPECT_STREQ(a->rows[1].shown, "On");
    EXPECT_EQ(text_attr(discrete, "ItemType"), "ParamA");
    rvFreeAniData(a);
    a = rvReadAniData(drawing_context, bar, ANI_STORED);
    ASSERT_TRUE(a && a->rectangle);
    EXPECT_STREQ(a->rectangle->expression, "LT_1:PV");
    EXPECT_STREQ(a->rectangle->lower_left, "0");
    EXPECT_STREQ(a->rectangle->upper_right, "100");
    // The bar's size loses its fraction: 5.5 becomes 5 and 20.7 becomes 20.
    EXPECT_EQ(a->rectangle->corners2[2], 5.0);
    EXPECT_EQ(a->rectangle->corners2[3], 20.0);
    EXPECT_EQ(a->rectangle->colour, 5) << "the colour of layer 6";
    rvFreeAniData(a);
    // The alarm field: its condition animation, and its TAG_NAME moved to the host.
    EXPECT_EQ(type(alarm), EntityType::TNODE);
    a = rvReadAniData(drawing_context, alarm, ANI_STORED);
    ASSERT_TRUE(a && a->variable && a->row_count == 2);
    EXPECT_STREQ(a->variable->variable, "*");
    EXPECT_STREQ(a->rows[1].condition, "lo<1");
    EXPECT_STREQ(a->rows[1].shown, "LOW");
    rvFreeAniData(a);
    EXPECT_EQ(type(host), EntityType::SYMBOL);
    EXPECT_EQ(layer(host), 2);
    // The tag must be on the host alone; a copy left on the field would mean it had been
    // duplicated instead of moved.
    EXPECT_EQ(dbGetSrec(drawing_context, alarm, RecordType::RAVONA_MMI_PARAMETER, 0, 1), nullptr);
    const unsigned char* tag = dbGetSrecData(drawing_context, host, RecordType::RAVONA_MMI_PARAMETER, 0, 1);
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(tag), "TAG_NAME=FIC_1");
    // The host holds the alarm field as a part through its child list, so the tag on the host can
    // still be traced to the field that shows it.
    EXPECT_EQ(dbFirstIndex(drawing_context, host, RecordType::CHILD_LIST, kLinkSymbolParts), alarm);
}

}  // namespace
