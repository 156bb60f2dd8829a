// indxf through the real command loop: DXF files written group by group or
// made by ezdxf are imported, and the entities are read back from their
// records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dxf/dxf.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"
#include "tests/dxf/dxf_support.h"

namespace {

// Runs the DXF import command on files the tests write and compares the drawing it leaves with
// what the file should give; the tests at the end call the text conversion functions directly,
// without a drawing. A DxfRead test joins group text into sections, put stores it in the fixture's
// directory, import runs the command line, and the results come from the entity records in
// drawing_context and from console_text. An import adds to what the drawing already holds, so
// loops that import several files clear the console and note the count or list of entities first.
class DxfRead : public CommandTest {
protected:
    void register_commands() override {
        dxf_register_commands();
        // Ties the start of a command to the opening of an undo step in the database. The first
        // test relies on it when it takes a whole import back with a single dbUndoLast.
        cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    }

    std::string file(const std::string& name) { return (dir / name).string(); }
    // The file is written in binary mode so that line ends and bytes above 0x7F reach the importer
    // exactly as given. The stream is a temporary and closes at the end of its statement, so the
    // file is complete when the path is returned.
    std::string put(const std::string& name, const std::string& text) {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }
    // The options go between the path and the closing colon and bring their own trailing space, as
    // in "Symbols ". Nothing is checked here: a failed import shows only in the console text or
    // the drawing.
    void import(const std::string& path, const std::string& options = "") {
        run("Input Dxf File " + path + " " + options + ":\n");
    }

    // The record's size only bounds the search; TextString::length decides how many of its bytes
    // are text. An entity without such a record gives "", the same as an empty text, so compare
    // with a non-empty string to prove that the record exists.
    static std::string text_of(int e) {
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::TEXT_STRING, 0, 1, &length);
        return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : "";
    }
    // Tells whether the entity has a style record of its own. The line type tests take its absence
    // to mean a plain continuous line.
    static bool has_style(int e) { return dbGetSrec(drawing_context, e, RecordType::FONT_DATA, kFontDataKdFont, 1); }
};

// The body must consist of whole groups, since ENDSEC is appended straight after it and a stray
// line would shift every code and value that follows.
std::string section(const std::string& name, const std::string& body) {
    return dxf_groups({{0, "SECTION"}, {2, name}}) + body + dxf_groups({{0, "ENDSEC"}});
}
const std::string kEof = dxf_groups({{0, "EOF"}});

// std::to_string writes six decimals, which is exact for the whole coordinates used here. A test
// that cares about the spelling of a number has to build its groups itself, as the one for reals
// does.
std::string line_entity(double x0, double y0, double x1, double y1, const std::string& layer = "0") {
    return dxf_groups({{0, "LINE"},
                       {8, layer},
                       {10, std::to_string(x0)},
                       {20, std::to_string(y0)},
                       {11, std::to_string(x1)},
                       {21, std::to_string(y1)}});
}

TEST_F(DxfRead, EntitiesOnlyFileGivesOneLineMovedByTheOffsetAndUndoTakesItBack) {
    const std::string path = put("one.dxf", section("ENTITIES", line_entity(1, 2, 3, 4)) + kEof);
    import(path, "Offset : X 100 Y 50 ");
    const auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), 1u) << console_text();
    const auto p = points(lines[0]);
    ASSERT_EQ(p.size(), 2u);
    // The offset is added to both ends: x 1 + 100 = 101 and y 2 + 50 = 52, then 3 + 100 = 103 and
    // 4 + 50 = 54.
    EXPECT_DOUBLE_EQ(p[0].x, 101);
    EXPECT_DOUBLE_EQ(p[0].y, 52);
    EXPECT_DOUBLE_EQ(p[1].x, 103);
    EXPECT_DOUBLE_EQ(p[1].y, 54);
    EXPECT_EQ(dbEntityLayer(drawing_context, lines[0]), 0) << "no layer table: the active layer";
    EXPECT_FALSE(has_style(lines[0]));

    ASSERT_GT(dbUndoLast(drawing_context), 0);
    EXPECT_EQ(entity_count(), 0) << "the import is one undo step";
}

// Every real is read to the double nearest its decimal value, whatever its
// form: plain decimals of every length, exponents, a leading '+' or point.
TEST_F(DxfRead, RealsAreReadToTheDoubleNearestTheirValue) {
    // Picked for the edges of conversion. 9007199254740993 is 2^53 + 1, which no double holds: it
    // lies halfway between two neighbours and must round to the even one, 9007199254740992.
    // 1.7976931348623157e308 is the largest finite double and 4.9e-324 reads as the smallest above
    // zero.
    std::vector<std::string> reals = {"0.1",
                                      "-2.675",
                                      "123456789012345",
                                      "1234567890123456",
                                      "9007199254740993",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "1e-3",
                                      "+2.5",
                                      ".5",
                                      "5.",
                                      "-0.3",
                                      "3.141592653589793",
                                      "1.7976931348623157e308",
                                      "4.9e-324",
                                      "00012.50"};
    // A fixed seed, so that a value that fails comes back on the next run.
    std::mt19937_64 rng(37);
    for (int i = 0; i < 300; ++i) {
        // The shift leaves 53 random bits, the full precision of a double, and the exponent runs
        // from -80 to -21, so v stays below 2^32.
        const double v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 60) - 80);
        char text[64];
        // After the factor 1e6 the whole part has at most 16 digits. With a sign, the point, 23
        // decimals and the closing null that makes 42 characters, within the 64 of the buffer.
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 24), (i % 2 ? -v : v) * 1e6);
        reals.push_back(text);
    }
    std::string body;
    // Only the first x carries the number under test; the other coordinates are fixed. One entity
    // per number lets the index of a line lead back to its text.
    for (const std::string& r : reals) body += dxf_groups({{0, "LINE"}, {10, r}, {20, "0"}, {11, "1"}, {21, "1"}});
    import(put("reals.dxf", section("ENTITIES", body) + kEof));
    const auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), reals.size()) << console_text();
    // The comparison is exact, with strtod as the reference. EXPECT_DOUBLE_EQ would accept a
    // neighbouring double and hide the rounding errors this test looks for.
    for (size_t i = 0; i < reals.size(); ++i)
        EXPECT_EQ(points(lines[i])[0].x, std::strtod(reals[i].c_str(), nullptr)) << reals[i];
}

TEST_F(DxfRead, LayerNamesMapIntoTheLayerRangeAndOthersAreNumberedInOrder) {
    struct Case {
        const char* name;
        int layer;
    };
    // Numeric names wrap modulo 256: 268 - 256 = 12, -1 + 256 = 255 and -257 + 512 = 255. The
    // twenty digit name is 10^20 - 1, and as 10^20 is a multiple of 256 it also leaves 255. Names
    // that are not numbers count up from 0 by themselves, so the five numeric names before "pipes"
    // use up no number.
    const Case cases[] = {{"12", 12},   {"268", 12},  {"-1", 255}, {"-257", 255}, {"99999999999999999999", 255},
                          {"pipes", 0}, {"valves", 1}};
    std::string table = dxf_groups({{0, "TABLE"}, {2, "LAYER"}, {70, "7"}});
    std::string entities;
    double y = 0;
    for (const Case& c : cases) {
        // Each layer is declared in the table before an entity uses it, and in the order of the
        // cases, which is what fixes 0 for pipes and 1 for valves.
        table += dxf_groups({{0, "LAYER"}, {2, c.name}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}});
        entities += line_entity(0, y, 10, y, c.name);
        y += 1;
    }
    table += dxf_groups({{0, "ENDTAB"}});
    import(put("layers.dxf", section("TABLES", table) + section("ENTITIES", entities) + kEof));
    const auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), std::size(cases)) << console_text();
    // Relies on of_type returning the lines in file order, so that line i belongs to case i.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(dbEntityLayer(drawing_context, lines[i]), cases[i].layer) << cases[i].name;
    EXPECT_NE(console_text().find("Layer pipes becomes layer 0."), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("Layer valves becomes layer 1."), std::string::npos);
}

TEST_F(DxfRead, LineTypesScaleWithTheDrawingAndAZeroLengthPatternIsContinuous) {
    // The extents supply the size that the pattern lengths are measured against; the larger side,
    // 10000, is the one that counts below.
    const std::string header = dxf_groups(
        {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "10000"}, {20, "50"}});
    std::string table = dxf_groups({{0, "TABLE"}, {2, "LTYPE"}, {70, "3"}});
    // Group 40 is the length of the whole pattern and each group 49 one element of it, negative
    // for a gap: 3 + 2 = 5.
    table += dxf_groups({{0, "LTYPE"},
                         {2, "DASHED"},
                         {70, "0"},
                         {3, "__ __"},
                         {72, "65"},
                         {73, "2"},
                         {40, "5"},
                         {49, "3"},
                         {49, "-2"}});
    // A total length of 0 cannot be used as a divisor for the scale. This entry stands between two
    // good ones, so it must also leave the scale alone for the one after it.
    table += dxf_groups(
        {{0, "LTYPE"}, {2, "BROKEN"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "2"}, {40, "0"}, {49, "0"}, {49, "0"}});
    table += dxf_groups(
        {{0, "LTYPE"}, {2, "LATER"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "2"}, {40, "5"}, {49, "4"}, {49, "-1"}});
    // The layers name their line types, so the LTYPE table has to come before the LAYER table.
    table += dxf_groups({{0, "ENDTAB"},
                         {0, "TABLE"},
                         {2, "LAYER"},
                         {70, "2"},
                         {0, "LAYER"},
                         {2, "1"},
                         {70, "0"},
                         {6, "DASHED"},
                         {0, "LAYER"},
                         {2, "2"},
                         {70, "0"},
                         {6, "BROKEN"},
                         {0, "ENDTAB"}});
    // The first two lines have no group 6 and take the line type of their layer. The third lies on
    // layer 2, whose pattern is the empty one, but names LATER itself.
    std::string entities = line_entity(0, 0, 1, 0, "1") + line_entity(0, 1, 1, 1, "2") +
                           dxf_groups(
                               {{0, "LINE"}, {8, "2"}, {6, "LATER"}, {10, "0"}, {20, "2"}, {11, "1"}, {21, "2"}});
    import(put("lt.dxf", section("HEADER", header) + section("TABLES", table) + section("ENTITIES", entities) + kEof));
    const auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), 3u) << console_text();
    KdFont dashed = record<KdFont>(lines[0], RecordType::FONT_DATA, kFontDataKdFont);
    ASSERT_EQ(dashed.dash_count, 2);
    // With the pattern multiplied by 10, 10000 / 50 = 200 is no longer above 400, so the scaling
    // stops there: the dash of 3 becomes 30 and the gap of -2 is stored as a positive 20.
    EXPECT_FLOAT_EQ(dashed.dashes[0], 30) << "10000 / 5 > 400: one step of 10";
    EXPECT_FLOAT_EQ(dashed.dashes[1], 20);
    EXPECT_FALSE(has_style(lines[1])) << "a pattern of length 0 reads as continuous";
    // Layer 2 would give no style at all, so a record found here can only come from the entity's
    // own group 6. Its dash is 4 * 10 = 40.
    KdFont later = record<KdFont>(lines[2], RecordType::FONT_DATA, kFontDataKdFont);
    ASSERT_EQ(later.dash_count, 2) << "group 6 over the layer's";
    EXPECT_FLOAT_EQ(later.dashes[0], 40) << "the scale stays for later entries";
}

TEST_F(DxfRead, EveryEntityKindBecomesItsDrawingEntity) {
    std::string e;
    e += dxf_groups({{0, "POINT"}, {8, "0"}, {10, "5"}, {20, "6"}});
    e += dxf_groups({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}});
    // The extrusion of -1 in z turns an angle a into 180 - a. The arc from 0 to 90 therefore
    // covers 180 to 90, and its ends change places to keep running counterclockwise: start 90, end
    // 180.
    e += dxf_groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "3"}, {50, "0"}, {51, "90"}, {230, "-1"}});
    e += dxf_groups({{0, "SOLID"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {11, "4"},
                     {21, "0"},
                     {12, "0"},
                     {22, "4"},
                     {13, "0"},
                     {23, "4"}});
    // DXF lists the corners of a SOLID in a zigzag: (0,0), (4,0), (0,4), (4,4). Taken in that
    // order the outline would cross itself, so the last two must be exchanged on reading.
    e += dxf_groups({{0, "SOLID"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {11, "4"},
                     {21, "0"},
                     {12, "0"},
                     {22, "4"},
                     {13, "4"},
                     {23, "4"}});
    // The corners come in the same zigzag order as for a SOLID, but the result is a line string
    // and not a polygon.
    e += dxf_groups({{0, "TRACE"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {11, "4"},
                     {21, "0"},
                     {12, "0"},
                     {22, "1"},
                     {13, "4"},
                     {23, "1"}});
    // The text has 106 characters and starts like an environment variable, so both a length limit
    // and an expansion of names would show.
    const std::string long_text = "$HOME " + std::string(100, 'x');
    e += dxf_groups({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "2.6"}, {1, long_text}, {50, "90"}});
    // Bit 1 of group 70 marks an attribute as invisible. It must not add a second text beside the
    // TEXT above.
    e += dxf_groups({{0, "ATTRIB"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "2"}, {1, "hidden"}, {2, "TAG"}, {70, "1"}});
    // Bit 1 of group 70 closes the polyline, so three vertices have to give four points. Group 40
    // sets the width that the style record is checked for.
    e += dxf_groups({{0, "POLYLINE"},
                     {8, "0"},
                     {66, "1"},
                     {70, "1"},
                     {40, "0.5"},
                     {0, "VERTEX"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {0, "VERTEX"},
                     {8, "0"},
                     {10, "10"},
                     {20, "0"},
                     {0, "VERTEX"},
                     {8, "0"},
                     {10, "10"},
                     {20, "10"},
                     {0, "SEQEND"}});
    // Group 70 = 4 marks a spline-fit polyline and 75 = 6 a cubic one. Vertices flagged 16 are
    // control points, the one flagged 8 was added by the curve fitting. Of the five vertices four
    // must remain, the fewest that a curve of degree 3 can have.
    e += dxf_groups({{0, "POLYLINE"}, {8, "0"},      {66, "1"},   {70, "4"},     {75, "6"}, {0, "VERTEX"},
                     {10, "0"},       {20, "0"},     {70, "16"},  {0, "VERTEX"}, {10, "1"}, {20, "1"},
                     {70, "16"},      {0, "VERTEX"}, {10, "0.5"}, {20, "0.5"},   {70, "8"}, {0, "VERTEX"},
                     {10, "2"},       {20, "0"},     {70, "16"},  {0, "VERTEX"}, {10, "3"}, {20, "1"},
                     {70, "16"},      {0, "SEQEND"}});
    e += dxf_groups({{0, "HATCH"}, {8, "0"}});
    import(put("kinds.dxf", section("ENTITIES", e) + kEof));

    ASSERT_EQ(of_type(EntityType::CPOINT).size(), 1u) << console_text();
    // The circle and the arc share one entity type and come in file order, the circle first as an
    // arc of a full turn.
    const auto arcs = of_type(EntityType::ARC);
    ASSERT_EQ(arcs.size(), 2u);
    auto circle = record<ArcParameters>(arcs[0], RecordType::ARC_PARAMETERS);
    EXPECT_DOUBLE_EQ(circle.end_angle - circle.start_angle, 2 * M_PI);
    auto mirrored = record<ArcParameters>(arcs[1], RecordType::ARC_PARAMETERS);
    EXPECT_NEAR(mirrored.start_angle, M_PI / 2, 1e-12) << "negative extrusion mirrors in x";
    EXPECT_NEAR(mirrored.end_angle, M_PI, 1e-12);

    const auto polygons = of_type(EntityType::POLYGON);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(points(polygons[0]).size(), 4u) << "corners 3 and 4 equal: a triangle, closed";
    const auto quad = points(polygons[1]);
    ASSERT_EQ(quad.size(), 5u);
    EXPECT_DOUBLE_EQ(quad[2].x, 4) << "the third point is DXF corner 4";
    EXPECT_DOUBLE_EQ(quad[2].y, 4);

    // The trace was written before the polyline, so it is strings[0]; the indexes below depend on
    // that order.
    const auto strings = of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 2u) << "the trace and the polyline";
    EXPECT_EQ(points(strings[0]).size(), 5u);
    const auto closed = points(strings[1]);
    ASSERT_EQ(closed.size(), 4u) << "a closed polyline repeats its first vertex";
    EXPECT_DOUBLE_EQ(closed[3].x, 0);
    // The polyline names no line type, so this style record is there for its width alone.
    KdFont width = record<KdFont>(strings[1], RecordType::FONT_DATA, kFontDataKdFont);
    EXPECT_FLOAT_EQ(width.width, 0.5f);
    EXPECT_TRUE(width.flags & 0x1);

    const auto splines = of_type(EntityType::BSPLINE);
    ASSERT_EQ(splines.size(), 1u);
    EXPECT_EQ(points(splines[0]).size(), 4u) << "the fitting vertex is left out";
    EXPECT_EQ(record<BsplineDegree>(splines[0], RecordType::BSPLINE_DEGREE).degree, 3);

    const auto texts = of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << "the invisible ATTRIB makes nothing";
    EXPECT_EQ(text_of(texts[0]), long_text) << "stored as read: not expanded, not cut";
    auto tp = record<TextParameters>(texts[0], RecordType::TEXT_PARAMETERS);
    EXPECT_FLOAT_EQ(tp.height, 2.6f);
    EXPECT_FLOAT_EQ(tp.width, 2.0f);
    EXPECT_NEAR(tp.angle, M_PI / 2, 1e-6);
    EXPECT_NE(console_text().find("HATCH"), std::string::npos) << "an unknown entity is reported";
}

TEST_F(DxfRead, BrokenFilesEndCleanlyAndKeepWhatWasRead) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
        size_t lines;
        bool at_line;  // the line is shown too
    };
    // In the truncated case the last 20 characters take away ENDSEC and reach into the second
    // line, so only the first line is complete and kept.
    const std::string two = line_entity(0, 0, 1, 0) + line_entity(0, 1, 1, 1);
    // An entity counts as read once the group 0 after it has been met. The line before the faulty
    // POLYLINE is therefore kept, while the LINE whose own coordinate is "abc" makes nothing. None
    // of the cases ends with kEof, as each must stop before it would be needed.
    const Case cases[] = {
        {"truncated", section("ENTITIES", two).substr(0, section("ENTITIES", two).size() - 20), "ends too early", 1,
         false},
        {"code of two words", section("ENTITIES", line_entity(0, 0, 1, 0)) + "7 8\nx\n", "one non-negative", 1, true},
        {"integer beyond 32 bits",
         section("ENTITIES", line_entity(0, 0, 1, 0) + dxf_groups({{0, "POLYLINE"}, {70, "99999999999"}})),
         "does not fit in 32 bits", 1, true},
        {"real not a number", section("ENTITIES", dxf_groups({{0, "LINE"}, {10, "abc"}})), "not one", 0, true},
        {"not a section", dxf_groups({{0, "TABLE"}}), "SECTION was expected", 0, false},
    };
    for (const Case& c : cases) {
        // Lines kept from earlier cases stay in the drawing, so only the difference to this count
        // belongs to the case.
        const int before = entity_count();
        // Without this a message left by an earlier case could satisfy the searches below.
        console_text().clear();
        import(put("broken.dxf", c.text));
        EXPECT_NE(console_text().find(c.message), std::string::npos) << c.what << "\n" << console_text();
        // When at_line is false nothing is checked; such a case does not claim that the line
        // number is absent.
        if (c.at_line) {
            EXPECT_NE(console_text().find("At line"), std::string::npos) << c.what;
        }
        // entity_count covers every type, so a half-made entity of another kind would be noticed
        // as well.
        EXPECT_EQ(static_cast<size_t>(entity_count() - before), c.lines) << c.what;
    }
}

// A block BOX of two lines with base (1, 1), and the blocks given.
std::string blocks_file(const std::string& more_blocks, const std::string& entities) {
    std::string b = dxf_groups({{0, "BLOCK"}, {8, "0"}, {2, "BOX"}, {70, "0"}, {10, "1"}, {20, "1"}});
    // Measured from the base (1, 1), the two lines run from (0, 0) to (2, 0) and from (0, 0) to
    // (0, 1). These offsets are what an INSERT scales and moves.
    b += line_entity(1, 1, 3, 1) + line_entity(1, 1, 1, 2);
    b += dxf_groups({{0, "ENDBLK"}, {8, "0"}});
    // BLOCKS comes before ENTITIES, so every definition has been read when the first INSERT asks
    // for it. An INSERT inside a block may still name one defined later, as A does with B.
    return section("BLOCKS", b + more_blocks) + section("ENTITIES", entities) + kEof;
}

TEST_F(DxfRead, InsertPlacesTransformedCopiesAsAGroupOrASymbol) {
    const std::string insert = dxf_groups(
        {{0, "INSERT"}, {8, "0"}, {2, "BOX"}, {10, "10"}, {20, "10"}, {41, "-1"}, {42, "1"}});
    import(put("ins.dxf", blocks_file("", insert)));
    auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), 2u) << console_text() << "\nthe templates are gone";
    // The far end lies 3 - 1 = 2 from the base: times -1 and moved to the insertion point that
    // gives 10 - 2 = 8, while y stays 10.
    auto p = points(lines[0]);
    EXPECT_NEAR(p[0].x, 10, 1e-9);
    EXPECT_NEAR(p[1].x, 8, 1e-9) << "x scale -1 mirrors about the insertion point";
    EXPECT_NEAR(p[1].y, 10, 1e-9);
    EXPECT_NE(dbFirstIndex(drawing_context, lines[0], RecordType::EQUAL_LIST, kLinkUserGroup), 0)
        << "the copies form one group";

    import(put("sym.dxf", blocks_file("", insert)), "Symbols ");
    // The lines of the first import are still in the drawing, so this part looks only at symbols.
    const auto symbols = of_type(EntityType::SYMBOL);
    ASSERT_EQ(symbols.size(), 1u) << console_text();
    auto sp = record<SymbolParameters>(symbols[0], RecordType::SYMBOL_PARAMETERS);
    // A symbol keeps positive scales and expresses the x scale of -1 as a mirror and half a turn:
    // (2, 0) mirrored in y stays (2, 0), and turned by 180 degrees it becomes (-2, 0).
    EXPECT_NEAR(sp.angle, M_PI, 1e-9);
    EXPECT_DOUBLE_EQ(sp.x_scale, 1);
    EXPECT_DOUBLE_EQ(sp.y_scale, 1);
    EXPECT_EQ(sp.flags, kSymbolExploded | kSymbolMirrored);
    EXPECT_EQ(text_of(symbols[0]), "BOX");
}

TEST_F(DxfRead, NestedAndSelfInsertingBlocksEndCleanly) {
    // OUTER uses BOX twice, side by side, which is not recursion. The check for self-insertion
    // must look at the blocks being expanded at the moment and not at all those used so far, or
    // the second BOX would be lost.
    std::string more;
    // OUTER holds BOX twice; SELF inserts itself; A and B insert each other.
    more += dxf_groups({{0, "BLOCK"},
                        {2, "OUTER"},
                        {10, "0"},
                        {20, "0"},
                        {0, "INSERT"},
                        {2, "BOX"},
                        {10, "1"},
                        {20, "1"},
                        {0, "INSERT"},
                        {2, "BOX"},
                        {10, "101"},
                        {20, "1"},
                        {0, "ENDBLK"}});
    // SELF has a line of its own, which must still be drawn once: only the inner INSERT is
    // refused, not the whole block.
    more += dxf_groups({{0, "BLOCK"}, {2, "SELF"}, {10, "0"}, {20, "0"}}) + line_entity(0, 0, 5, 5) +
            dxf_groups({{0, "INSERT"}, {2, "SELF"}, {10, "1"}, {20, "0"}, {0, "ENDBLK"}});
    more += dxf_groups(
        {{0, "BLOCK"}, {2, "A"}, {10, "0"}, {20, "0"}, {0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}});
    more += dxf_groups(
        {{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "INSERT"}, {2, "A"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}});
    std::string entities;
    // The inner INSERTs give no scale and count as 1, so the factor of 2 here is the only one at
    // work.
    entities += dxf_groups({{0, "INSERT"}, {2, "OUTER"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "2"}});
    entities += dxf_groups({{0, "INSERT"}, {2, "SELF"}, {10, "0"}, {20, "0"}});
    entities += dxf_groups({{0, "INSERT"}, {2, "A"}, {10, "0"}, {20, "0"}});
    entities += dxf_groups({{0, "INSERT"}, {2, "MISSING"}, {10, "0"}, {20, "0"}});
    import(put("nested.dxf", blocks_file(more, entities)));
    const auto lines = of_type(EntityType::LINE);
    ASSERT_EQ(lines.size(), 5u) << console_text() << "\nfour from OUTER, one from SELF";
    // This is the first line of the second BOX. In OUTER it runs from x = 101 to 103, because the
    // insertion point takes the place of the base (1, 1); doubled, that is 202 to 206.
    auto far = points(lines[2]);
    EXPECT_NEAR(far[0].x, 202, 1e-9) << "the nested offset is scaled";
    EXPECT_NEAR(far[1].x, 206, 1e-9);
    EXPECT_NE(console_text().find("Block SELF inserts itself"), std::string::npos) << console_text();
    // A holds B and B holds A, so the loop is reported for the block met again, A. Neither has
    // lines, so the pair adds nothing to the count of five.
    EXPECT_NE(console_text().find("Block A inserts itself"), std::string::npos);
    EXPECT_NE(console_text().find("Block MISSING is not defined"), std::string::npos);
}

TEST_F(DxfRead, EchoWritesEveryLineButComments) {
    import(put("echo.dxf", dxf_groups(
                               {{ 999,
                                  "a remark" }}) +
                               section("ENTITIES", line_entity(0, 0, 1, 1)) + kEof),
           "Echo ");
    EXPECT_NE(console_text().find("    3:0\n    4:SECTION\n"), std::string::npos) << console_text();
    EXPECT_EQ(console_text().find("a remark"), std::string::npos);
}

TEST_F(DxfRead, FileMadeByEzdxfImportsEveryKind) {
    SKIP_WITHOUT_EZDXF();
    const std::string path = file("r12.dxf");
    int status = 0;
    // The script is one raw string interrupted to insert the path, which lands between Python
    // quotes and serves when no argument is passed. Rendering the dimension is what creates its
    // lines, arrows and text, so the lower bounds below depend on it.
    const std::string out = run_ezdxf(dir.string(),
                                      R"(
doc = ezdxf.new('R12')
doc.layers.new('PIPES')
doc.linetypes.new('DASH2', dxfattribs={'description': '-- --', 'pattern': [1.0, 0.6, -0.4]})
msp = doc.modelspace()
inner = doc.blocks.new('INNER', base_point=(0, 0))
inner.add_line((0, 0), (1, 0))
outer = doc.blocks.new('OUTER', base_point=(0, 0))
outer.add_circle((0, 0), 1)
outer.add_blockref('INNER', (5, 0))
msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'PIPES', 'linetype': 'DASH2'})
msp.add_circle((3, 3), 2)
msp.add_arc((0, 0), 4, 10, 80)
msp.add_text('Feed', dxfattribs={'height': 2.5, 'insert': (1, 1)})
msp.add_polyline2d([(0, 0), (4, 0), (4, 4)], close=True)
msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
msp.add_point((7, 7))
msp.add_blockref('OUTER', (20, 20))
dim = msp.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(10, 0))
dim.render()
doc.saveas(sys.argv[1] if len(sys.argv) > 1 else ')" +
                                          path + R"(')
)",
                                      &status);
    ASSERT_EQ(status, 0) << out;
    import(path);
    EXPECT_GE(of_type(EntityType::CPOINT).size(), 1u) << "the point, and the dimension's points" << console_text();
    // An exact count, as the dimension contributes no arcs. The circle of OUTER also shows that an
    // inserted block is expanded.
    EXPECT_EQ(of_type(EntityType::ARC).size(), 3u) << "circle, arc and the circle of OUTER\n" << console_text();
    EXPECT_GE(of_type(EntityType::LINE).size(), 3u) << "line, INNER's line and the dimension's lines";
    EXPECT_GE(of_type(EntityType::TEXT).size(), 2u) << "the text and the dimension's text";
    EXPECT_GE(of_type(EntityType::POLYGON).size(), 1u) << "the solid, and the dimension's arrows";
    const auto lines = of_type(EntityType::LINE);
    ASSERT_FALSE(lines.empty());
    // The line on PIPES is the first entity of the model space, ahead of those from blocks and the
    // dimension, so it must be lines[0].
    EXPECT_TRUE(has_style(lines[0])) << "the DASH2 line type";
    const size_t at = console_text().find("Layer PIPES becomes layer ");
    ASSERT_NE(at, std::string::npos) << console_text();
    // The number 26 is the length of "Layer PIPES becomes layer ", so atoi starts at the layer
    // number and stops at the full stop. It must change together with the searched text.
    EXPECT_EQ(dbEntityLayer(drawing_context, lines[0]), std::atoi(console_text().c_str() + at + 26));
    EXPECT_EQ(console_text().find("is not read"), std::string::npos) << console_text();
}

}  // namespace

namespace {

// The HEADER decides how the texts that follow are read: in the code page
// that $DWGCODEPAGE names before AutoCAD 2007 (AC1021), and without
// $ACADVER; as UTF-8 from 2007 on; as read without a code page or with one
// not known, which is named once. Escapes are read in every case, and
// names in the tables are read in the code page too (as the console shows).
TEST_F(DxfRead, TheHeaderSaysInWhichCodePageTheTextsAreRead) {
    // From AC1021 on the page name has no effect: the bytes C3 96 are one letter even beside
    // ANSI_1252, and DOS850 beside AC1032 draws no complaint. In the last case the page does
    // matter and is not known, so the byte 0x99 passes through unchanged while the escape is still
    // decoded.
    const struct {
        const char* version;  // none when empty
        const char* page;     // none when empty
        const char* in;
        const char* drawing;
        bool unknown;
    } cases[] = {
        {"AC1015", "ANSI_1252", "\xD6l \\U+03B1 \\U+0001F600", "\u00d6l \u03b1 \U0001F600", false},
        {"", "ANSI_1252", "\xD6l", "\u00d6l", false},
        {"AC1009", "ANSI_1251", "\xCD\xE0", "\u041d\u0430", false},
        {"AC1021", "ANSI_1252", "\xC3\x96l \\U+00E4", "\u00d6l \u00e4", false},
        {"AC1032", "DOS850", "\xC3\x96l", "\u00d6l", false},
        {"AC1018", "", "\xD6l", "\u00d6l", false},  // no code page: ANSI_1252
        {"", "", "%%128 \x80", "\u20ac \u20ac", false},
        {"AC1015", "DOS850", "\x99l \\U+00E4", "\x99l \u00e4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.page);
        console_text().clear();
        // Texts from earlier cases remain in the drawing; this list is used further down to pick
        // out the new ones.
        const std::vector<int> before = of_type(EntityType::TEXT);
        std::string header;
        // The code page is written ahead of the version on purpose of neither order being assumed:
        // the importer cannot choose a decoding, or report an unknown page, until it has seen the
        // whole header.
        if (*c.page) header += dxf_groups({{9, "$DWGCODEPAGE"}, {3, c.page}});
        if (*c.version) header += dxf_groups({{9, "$ACADVER"}, {1, c.version}});
        const std::string text = dxf_groups({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, c.in}});
        // The same string also serves as a layer name. With the two texts it is converted three
        // times in one import, which gives a repeated message the chance to appear.
        const std::string layers = dxf_groups(
            {{0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, c.in}, {70, "0"}, {0, "ENDTAB"}});
        import(put("page.dxf",
                   section("HEADER", header) + section("TABLES", layers) + section("ENTITIES", text + text) + kEof));
        std::vector<int> texts;
        for (int e : of_type(EntityType::TEXT))
            if (std::find(before.begin(), before.end(), e) == before.end()) texts.push_back(e);
        ASSERT_EQ(texts.size(), 2u) << console_text();
        EXPECT_EQ(text_of(texts[0]), c.drawing);
        EXPECT_EQ(text_of(texts[1]), c.drawing);
        const std::string said = console_text();
        // The console is compared only for names without escapes or percent codes. How those look
        // in a layer name is left open here.
        if (!std::strchr(c.in, '\\') && !std::strchr(c.in, '%')) {
            EXPECT_NE(said.find(std::string("Layer ") + c.drawing + " becomes layer"), std::string::npos) << said;
        }
        const size_t named = said.find(std::string("The code page ") + c.page + " is not known:");
        EXPECT_EQ(named != std::string::npos, c.unknown) << said;
        // The search starts behind the colon of the first message, so a hit would be a second one.
        if (c.unknown) {
            EXPECT_EQ(said.find("is not known", said.find(':', named)), std::string::npos) << "named once\n" << said;
        }
    }
}

// A file without a HEADER is read as one without $DWGCODEPAGE.
TEST_F(DxfRead, AFileWithoutAHeaderIsReadInAnsi1252) {
    import(put("bare.dxf", section("ENTITIES", dxf_groups({{0, "TEXT"},
                                                           {10, "0"},
                                                           {20, "0"},
                                                           {40, "2"},
                                                           { 1,
                                                             "caf\xE9 %%128" }})) +
                               kEof));
    const std::vector<int> texts = of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << console_text();
    // The byte 0xE9 and the code %%128 go through the same table: 128 is 0x80, which ANSI_1252
    // gives to the euro sign.
    EXPECT_EQ(text_of(texts[0]), "caf\u00e9 \u20ac");
}

TEST_F(DxfRead, AFileLargerThanTheDrawingStopsWithAMessageAndKeepsWhatWasRead) {
    std::string e;
    e.reserve(40000 * 48);
    // The number of lines lies just above what the drawing can take, so the import has to stop
    // within them. If the drawing's capacity grows, this count must grow too, or the message never
    // comes.
    for (int i = 0; i < 32000; ++i) e += line_entity(0, i, 1, i);
    import(put("big.dxf", section("ENTITIES", e) + kEof));
    const int kept = entity_count();
    EXPECT_GT(kept, 30000);
    // The message must name exactly the number of entities found in the drawing, so an entity that
    // was started but not finished would break the match.
    EXPECT_NE(console_text().find("The drawing is full: the import stops after " + std::to_string(kept) + " entities."),
              std::string::npos)
        << console_text().substr(0, 2000);
}

}  // namespace

namespace {

// Code pages by their $DWGCODEPAGE names: bytes 0x80 to 0xFF become their
// characters, ASCII stays; a byte the code page leaves undefined is the
// control character of its value.
TEST(DxfText, CodePagesReadTheirHighBytesAsTheirCharacters) {
    // Names match without regard to case, and ISO 8859-1 is found with or without the space. The
    // undefined byte 0x81 of ANSI_1252 turns into U+0081, so no byte is dropped.
    const struct {
        const char* page;
        const char* in;
        const char* drawing;
    } cases[] = {
        {"ANSI_1252", "\xD6lk\xFChler \x80\x96\x84\x93 \x81", "\u00d6lk\u00fchler \u20ac\u2013\u201e\u201c \u0081"},
        {"ansi_1252", "\xFF", "\u00ff"},
        {"ANSI_1250", "\x8A\xB3\xBF\xF3", "\u0160\u0142\u017c\u00f3"},
        {"ANSI_1251", "\xCD\xE0\xF1\xEE\xF1 \xB9\xA8", "\u041d\u0430\u0441\u043e\u0441 \u2116\u0401"},
        {"ISO8859-1", "\x80\xD6", "\u0080\u00d6"},
        {"ISO 8859-1", "plain", "plain"},
    };
    for (const auto& c : cases) {
        const DxfCodePage* page = dxf_code_page(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        EXPECT_EQ(dxf_from_code_page(c.in, *page), c.drawing) << c.page;
    }
    // The whole name has to match: "ANSI_12520" begins with a known one and is refused. A null
    // result is how the caller learns that the page is not known, so it must be tested before use.
    for (const char* unknown : {"ANSI_932", "DOS850", "", "ANSI_12520", "UTF-8"})
        EXPECT_EQ(dxf_code_page(unknown), nullptr) << unknown;
}

// Text values between the file's \U+XXXX escapes and the drawing's UTF-8.
TEST(DxfText, EscapesBecomeTheirCharactersAndOnlyAsciiIsWrittenAsItIs) {
    // A surrogate pair is joined as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Eight digits are
    // taken only for values from 10000 to 10FFFF: 00110000 is too large, so four digits give
    // U+0011 and "0000" stays as text, and 0001F60 is one digit short and gives U+0001 and "F60".
    const struct {
        const char* in;
        const char* drawing;
    } reads[] = {
        {"ABC\\U+03B1", "ABC\u03b1"},
        {"\\U+03b1\\U+2192", "\u03b1\u2192"},  // ezdxf writes small hexadecimal digits
        {"\\U+D83D\\U+DE00!", "\U0001F600!"},  // a surrogate pair is one character
        {"\\U+D83D alone", "\\U+D83D alone"},  // half a pair stays as written
        {"\\U+DE00", "\\U+DE00"},
        {"\\U+12G4 \\U+12", "\\U+12G4 \\U+12"},  // not four hexadecimal digits
        {"\\u+03B1", "\\u+03B1"},
        // Eight digits (as ezdxf writes them) only for a character beyond
        // the basic plane; otherwise four, and the rest are letters.
        {"\\U+0001F600", "\U0001F600"},
        {"\\U+0001f600F00D", "\U0001F600F00D"},
        {"\\U+0010FFFF.", "\U0010FFFF."},
        {"\\U+00E4BC", "\u00e4BC"},
        {"\\U+0142BCDE", "\u0142BCDE"},
        {"\\U+00110000",
         "\x11"
         "0000"},
        {"\\U+0001F60",
         "\x01"
         "F60"},
    };
    for (const auto& r : reads) EXPECT_EQ(dxf_decode_text(r.in), r.drawing) << r.in;

    // A backslash is escaped only where it would otherwise start an escape, so "C:\dir" is left
    // alone. For "\U+0041" the reader turns \U+005C into a backslash and does not scan its own
    // output again, so the following "U+0041" stays plain text.
    const struct {
        const char* drawing;
        const char* out;
    } writes[] = {
        {"Pump \u00c4\u03b1", "Pump \\U+00C4\\U+03B1"},
        {"\U0001F600", "\\U+D83D\\U+DE00"},
        {"C:\\dir", "C:\\dir"},
        {"\\U+0041", "\\U+005CU+0041"},            // read back as the backslash it is
        {"cp1252 \xC4 byte", "cp1252 \xC4 byte"},  // not UTF-8: as it was read
        {"\xE2\x82", "\xE2\x82"},                  // a cut sequence
    };
    for (const auto& w : writes) {
        EXPECT_EQ(dxf_encode_text(w.drawing), w.out) << w.drawing;
        // Reading back must restore every sample, also those that are not valid UTF-8.
        EXPECT_EQ(dxf_decode_text(dxf_encode_text(w.drawing)), w.drawing) << w.drawing;
    }
}

// The control codes of a text's contents: written so that a reader takes
// the text as it stands, and read as the characters they stand for; a
// character by its number is one of the file's code page.
TEST(DxfText, PercentAndCaretCodesAreWrittenAsTheyStandAndReadAsTheirCharacters) {
    const DxfCodePage* western = dxf_code_page("ANSI_1252");
    const DxfCodePage* cyrillic = dxf_code_page("ANSI_1251");
    const struct {
        const char* in;
        const DxfCodePage* page;
        const char* drawing;
    } reads[] = {
        {"100%%%", western, "100%"},
        {"p%%d %%P %%c", western, "p\u00b0 \u00b1 \u2300"},
        {"%%uunder%%u %%Oover %%k", western, "under over "},  // the switches are not shown
        {"%%065%%0661", western, "AB1"},                      // a character by its number
        {"%%128 %%233", western, "\u20ac \u00e9"},
        {"%%192", cyrillic, "\u0410"},
        {"%%128", nullptr, "\x80"},                             // a code page not known: its byte
        {"%%000x %%000 %%256", western, "%%000x %%000 %%256"},  // no character: as it stands
        {"50% %%x %%", western, "50% %%x %%"},                  // no code: as read
        {"q^Ir^J^M", western, "q\tr\n\r"},
        {"a^ b", western, "a^b"},
        {"^@ ^a ^", western, "^@ ^a ^"},
    };
    for (const auto& r : reads) EXPECT_EQ(dxf_read_text_codes(r.in, r.page), r.drawing) << r.in;

    // A percent sign followed by another is written as three, and the last of a run stays single:
    // "%%" becomes 3 + 1 = 4 signs, "%%%" becomes 3 + 3 + 1 = 7. Control characters get 64 added,
    // so 0x1F becomes 95, the underscore in "^_".
    const struct {
        const char* drawing;
        const char* out;
    } writes[] = {
        {"p%%d 100%%", "p%%%%d 100%%%%"},
        {"%%%", "%%%%%%%"},
        {"50% off", "50% off"},
        {"q^Ir", "q^ Ir"},
        {"a^", "a^ "},
        {"C:\\dir %", "C:\\dir %"},
        {"a\rb\tc\x01\x1f", "a^Mb^Ic^A^_"},  // control characters in caret form
        {"%%000", "%%%%000"},
    };
    for (const auto& w : writes) {
        EXPECT_EQ(dxf_escape_text_codes(w.drawing), w.out) << w.drawing;
        // The escaping exists for this property: whatever the drawing holds, codes included, comes
        // back as the same characters.
        EXPECT_EQ(dxf_read_text_codes(dxf_escape_text_codes(w.drawing), western), w.drawing) << w.drawing;
    }
}

// Texts in the export's code page: its characters as its bytes, others
// escaped. Names hold only the code page's characters: any other is "_".
TEST(DxfText, NamesGoIntoTheCodePageWhereItHoldsTheirCharacters) {
    const DxfCodePage* page = dxf_code_page(kDxfExportCodePage);
    // Has to stop the test, since every call below dereferences the page.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dxf_to_code_page("v\u00e9\u20ac", *page), "v\xE9\x80");
    // A character outside the page falls back to the four digit escape, and one beyond the basic
    // plane to a surrogate pair of them, as dxf_encode_text writes them.
    EXPECT_EQ(dxf_to_code_page("\u03b1\U0001F600", *page), "\\U+03B1\\U+D83D\\U+DE00");
    EXPECT_EQ(dxf_from_code_page(dxf_to_code_page("Zul\u00e4ufe", *page), *page), "Zul\u00e4ufe");
    EXPECT_EQ(dxf_to_code_page("raw \xC4", *page), "raw \xC4");  // not UTF-8: as it is
    // Unlike texts, names get no escapes. U+0081 in UTF-8 and the bare byte 0x81 both count as the
    // same control character and give one "_" each.
    const struct {
        const char* name;
        const char* block;
    } names[] = {
        {"v\u00e9\u20ac", "v\xE9\x80"}, {"v\u03b1", "v_"}, {"v\U0001F600w", "v_w"},  // one character, one "_"
        {"raw \xC4", "raw \xC4"},                                                    // a Latin-1 byte is its letter
        {"c1 \xC2\x81 \x81", "c1 _ _"},  // control characters of the code page
    };
    for (const auto& n : names) EXPECT_EQ(dxf_name_to_code_page(n.name, *page), n.block) << n.name;
}

}  // namespace
