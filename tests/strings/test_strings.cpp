// drawstg, drawpoly and drawbox through the real command loop: command lines
// are queued as typed (typed coordinates for every pick), the loop runs
// until the input is used up, and the new entities are read back from their
// records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "draw/strings.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/records.h"
#include "platform/lumview/lumview.h"

namespace {

using Points = std::vector<Point2>;

// What one new entity holds.
struct Made {
    int type = 0;
    Points outline;             // STRING: its list; POLYGON: the outer boundary
    std::vector<Points> holes;  // POLYGON only
};

Points read_list(int e, int sub, int n) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, sub, n, &length);
    Points out;
    if (!data || length <= 0) return out;
    EXPECT_EQ(length % int(sizeof(Point2)), 0);
    out.resize(size_t(length) / sizeof(Point2));
    std::memcpy(out.data(), data, out.size() * sizeof(Point2));
    return out;
}

void expect_points(const Points& got, const Points& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    }
}

// A drawing on the sheet (0, 0)-(1000, 800), one pixel per unit, with three
// outlines to offset, far apart:
//   path  STRING (100, 300)-(200, 300)-(200, 400)
//   rect  POLYGON (500, 500)-(600, 500)-(600, 550)-(500, 550)-(500, 500)
//   line  LINE (100, 600)-(200, 600)
class Strings : public CommandTest {
protected:
    int path = 0, rect = 0, line = 0;
    void register_commands() override { draw_register_commands(); }

    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure()) return;
        cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };

        const Point2 p[3] = {{100, 300}, {200, 300}, {200, 400}};
        path = new_line_entity(p, 2, nullptr, -1, -200, 0, 1, -1, 1);
        Point2 r[5] = {{500, 500}, {600, 500}, {600, 550}, {500, 550}, {500, 500}};
        const PointLoop loop{r, 4};
        rect = new_polygon_entity(&loop, 1, nullptr, -1, -200, -1, 1);
        const Point2 l[2] = {{100, 600}, {200, 600}};
        line = new_line_entity(l, -1, nullptr, -1, -200, 0, 1, -1, 1);
        ASSERT_TRUE(path && rect && line);
        fixture_ids = {path, rect, line};
    }

    static Made made(int e) {
        Made m;
        m.type = dbEntityType(drawing_context, e);
        if (m.type == EntityType::POLYGON) {
            m.outline = read_list(e, kCoordOuterBoundary, 1);
            for (int n = 1;; ++n) {
                Points h = read_list(e, kCoordHole, n);
                if (h.empty()) break;
                m.holes.push_back(h);
            }
        } else {
            m.outline = read_list(e, kCoordPlain, 1);
        }
        return m;
    }
    std::vector<Made> new_entities() {
        std::vector<Made> out;
        for (int e : created()) out.push_back(made(e));
        return out;
    }
};

struct Case {
    const char* input;
    int type;                  // of every entity made
    std::vector<Points> made;  // the outline of each, in order
};

void expect_made(const std::vector<Made>& got, const Case& c) {
    ASSERT_EQ(got.size(), c.made.size()) << c.input;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, c.type) << c.input;
        EXPECT_TRUE(got[i].holes.empty()) << c.input;
        expect_points(got[i].outline, c.made[i], c.input);
    }
}

const Case kStringCases[] = {
    {"Draw String : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n", EntityType::STRING, {{{10, 10}, {60, 10}, {60, 40}}}},
    // Repeats and points on a straight run are cleaned away.
    {"Draw String : X 10 Y 10 X 10 Y 10 X 30 Y 10 X 60 Y 10 X 60 Y 40 \n",
     EntityType::STRING,
     {{{10, 10}, {60, 10}, {60, 40}}}},
    // ':' asks again; the input running out aborts the pick and keeps what
    // was drawn.
    {"Draw String : X 10 Y 10 X 20 Y 10 : X 30 Y 30 X 30 Y 40 :",
     EntityType::STRING,
     {{{10, 10}, {20, 10}}, {{30, 30}, {30, 40}}}},
    // Two equal points clean down to one: nothing is drawn.
    {"Draw String : X 10 Y 10 X 10 Y 10 \n", EntityType::STRING, {}},
    {"Draw String : X 10 Y 10 \n", EntityType::STRING, {}},
    {"Draw String Rectangle : X 60 Y 40 X 10 Y 10 \n",
     EntityType::STRING,
     {{{10, 10}, {10, 40}, {60, 40}, {60, 10}, {10, 10}}}},
    {"Draw String Offset 3 Rectangle : X 60 Y 40 X 10 Y 10 \n",
     EntityType::STRING,
     {{{10, 10}, {10, 40}, {60, 40}, {60, 10}, {10, 10}}}},
    // Offset to the left of the path, its corner mitred.
    {"Draw String Offset 5 : X 150 Y 300 X 150 Y 310 \n", EntityType::STRING, {{{100, 305}, {195, 305}, {195, 400}}}},
    // The side decides, not the sign typed.
    {"Draw String Offset -5 : X 150 Y 300 X 150 Y 310 \n", EntityType::STRING, {{{100, 305}, {195, 305}, {195, 400}}}},
    {"Draw String Offset 5 : X 150 Y 300 X 150 Y 290 \n", EntityType::STRING, {{{100, 295}, {205, 295}, {205, 400}}}},
    {"Draw String Offset 10 : X 150 Y 600 X 150 Y 590 \n", EntityType::STRING, {{{100, 590}, {200, 590}}}},
    // An open outline of a polygon: the closing corner is mended.
    {"Draw String Offset 1 : X 550 Y 500 X 550 Y 490 \n",
     EntityType::STRING,
     {{{499, 499}, {601, 499}, {601, 551}, {499, 551}, {499, 499}}}},
    // Nothing under the pick, or no side given: nothing drawn.
    {"Draw String Offset 5 : X 900 Y 100 X 900 Y 110 \n", EntityType::STRING, {}},
    {"Draw String Offset 5 : X 150 Y 300 \n", EntityType::STRING, {}},
};

TEST_F(Strings, StringModesDrawTheirOutlines) {
    for (const Case& c : kStringCases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        expect_made(new_entities(), c);
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
        clear_created();
    }
}

const Case kPolygonCases[] = {
    {"Draw Polygon Rectangle : X 60 Y 40 X 10 Y 10 \n",
     EntityType::POLYGON,
     {{{10, 10}, {10, 40}, {60, 40}, {60, 10}, {10, 10}}}},
    // Rectangle wins over the other modes; each pick makes its own polygon.
    {"Draw Polygon Offset 2 Rectangle : X 10 Y 10 X 20 Y 20 X 30 Y 30 X 40 Y 40 \n",
     EntityType::POLYGON,
     {{{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}, {{30, 30}, {30, 40}, {40, 40}, {40, 30}, {30, 30}}}},
    // The rectangle polygon grown by 1 on every side, its corner mended.
    {"Draw Polygon Offset 1 : X 550 Y 500 X 550 Y 490 \n",
     EntityType::POLYGON,
     {{{499, 499}, {601, 499}, {601, 551}, {499, 551}, {499, 499}}}},
    {"Draw Polygon Offset 1 : X 550 Y 500 X 550 Y 510 \n",
     EntityType::POLYGON,
     {{{501, 501}, {599, 501}, {599, 549}, {501, 549}, {501, 501}}}},
    // A string is no closed loop: nothing to pick.
    {"Draw Polygon Offset 1 : X 150 Y 300 X 150 Y 310 \n", EntityType::POLYGON, {}},
    // The loop closes itself; three typed points make a triangle.
    {"Draw Polygon : X 0 Y 0 X 30 Y 0 X 30 Y 20 \n", EntityType::POLYGON, {{{0, 0}, {30, 0}, {30, 20}, {0, 0}}}},
    // Too few points for a loop: nothing, and the loops before it are lost.
    {"Draw Polygon : X 0 Y 0 X 30 Y 0 X 30 Y 20 : X 5 Y 5 X 6 Y 6 \n", EntityType::POLYGON, {}},
    // A loop that cleans down to a line is not counted.
    {"Draw Polygon : X 0 Y 0 X 10 Y 0 X 20 Y 0 \n", EntityType::POLYGON, {}},
};

TEST_F(Strings, PolygonModesDrawOneLoopEach) {
    for (const Case& c : kPolygonCases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        expect_made(new_entities(), c);
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
        clear_created();
    }
}

TEST_F(Strings, FreePolygonLoopsAfterTheFirstAreHoles) {
    run("Draw Polygon : X 0 Y 0 X 300 Y 0 X 300 Y 200 X 0 Y 200 : X 10 Y 10 X 50 Y 10 X 50 Y 50 : "
        "X 100 Y 100 X 150 Y 100 X 150 Y 150 \n");
    const std::vector<Made> got = new_entities();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, EntityType::POLYGON);
    expect_points(got[0].outline, {{0, 0}, {300, 0}, {300, 200}, {0, 200}, {0, 0}}, "outer");
    ASSERT_EQ(got[0].holes.size(), 2u);
    expect_points(got[0].holes[0], {{10, 10}, {50, 10}, {50, 50}, {10, 10}}, "hole 1");
    expect_points(got[0].holes[1], {{100, 100}, {150, 100}, {150, 150}, {100, 100}}, "hole 2");
}

// Every point of the loop on the circle, the loop closed.
void expect_circle(const Points& loop, Point2 centre, double radius) {
    ASSERT_GE(loop.size(), 17u);
    EXPECT_NEAR(loop.front().x, loop.back().x, 1e-9);
    EXPECT_NEAR(loop.front().y, loop.back().y, 1e-9);
    for (const Point2& p : loop) EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1e-6);
}

TEST_F(Strings, CirclePolygonsByRadiusAndByThreePoints) {
    run("Draw Polygon Circle 10 : X 300 Y 300 X 350 Y 320 : X 400 Y 300 \n");
    std::vector<Made> got = new_entities();
    ASSERT_EQ(got.size(), 3u);
    const Point2 centres[3] = {{300, 300}, {350, 320}, {400, 300}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].type, EntityType::POLYGON);
        expect_circle(got[i].outline, centres[i], 10);
    }
    clear_created();

    run("Draw Polygon Threepoint : X 0 Y 0 X 20 Y 0 X 10 Y 10 \n");
    got = new_entities();
    ASSERT_EQ(got.size(), 1u);
    expect_circle(got[0].outline, {10, 0}, 10);
    clear_created();

    run("Draw Polygon Threepoint : X 0 Y 0 X 10 Y 0 X 20 Y 0 \n");
    EXPECT_TRUE(created().empty());
    EXPECT_NE(console_text().find("\nBad circle definition.\n"), std::string::npos) << console_text();
}

// Outlines stored with a repeated point or a segment running straight back:
// repeats are passed over, a reversal has no offset and draws nothing.
TEST_F(Strings, OffsetPassesOverRepeatsAndRefusesReversals) {
    const Point2 repeated[4] = {{700, 200}, {750, 200}, {750, 200}, {750, 250}};
    const Point2 reversed[3] = {{700, 100}, {800, 100}, {750, 100}};
    const int a = new_line_entity(repeated, 3, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = new_line_entity(reversed, 2, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_TRUE(a && b);
    fixture_ids.push_back(a);
    fixture_ids.push_back(b);

    run("Draw String Offset 5 : X 720 Y 200 X 720 Y 210 \n");
    std::vector<Made> got = new_entities();
    ASSERT_EQ(got.size(), 1u);
    expect_points(got[0].outline, {{700, 205}, {745, 205}, {745, 250}}, "repeated point");
    clear_created();

    run("Draw String Offset 5 : X 720 Y 100 X 720 Y 110 \n");
    EXPECT_TRUE(created().empty());
    EXPECT_FALSE(is_highlighted(b));
}

// The fill record a rectangle polygon gets from the options typed.
struct FillCase {
    const char* options;
    bool has_fill;
    uint16_t flags;
    int16_t colour, second;
    const char* name;
};

const FillCase kFills[] = {
    {"", false, 0, 0, 0, ""},
    {"Colour 5 ", true, 0x160, 5, 0, ""},
    {"Pattern brick ", true, 0x1A0, 0, 0, "brick"},
    {"Pattern brick Value 7 Stretch ", true, 0x7A0, 0, 7, "brick"},
    {"Colour 3 Pattern brick Value -2 ", true, 0x3E0, 3, -2, "brick"},
    // Value and stretch belong to a pattern: without one they do nothing.
    {"Value 7 Stretch Colour 2 ", true, 0x160, 2, 0, ""},
    {"Value 7 Stretch ", false, 0, 0, 0, ""},
    {"Unbordered ", true, 0x020, 0, 0, ""},
    {"Solid ", true, 0x120, 0, 0, ""},
    // A name the record holds to its last byte is kept whole, in two-byte
    // letters too.
    {"Pattern abcdefghijklmnopqrstuvwxyz0123456 ", true, 0x1A0, 0, 0, "abcdefghijklmnopqrstuvwxyz0123456"},
    {"Pattern \u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4R ", true,
     0x1A0, 0, 0, "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4R"},
};

TEST_F(Strings, FillOptionsReachThePolygonsFillRecord) {
    for (const FillCase& c : kFills) {
        SCOPED_TRACE(c.options);
        run(std::string("Draw Polygon Rectangle ") + c.options + ": X 10 Y 10 X 20 Y 20 \n");
        const std::vector<int> got = created();
        ASSERT_EQ(got.size(), 1u) << console_text();
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, got[0], RecordType::FONT_DATA, kFontDataPatternFill,
                                                  1, &length);
        ASSERT_EQ(data != nullptr, c.has_fill);
        if (data) {
            ASSERT_EQ(length, 42);
            PatternFill f;
            std::memcpy(&f, data, sizeof f);
            EXPECT_EQ(f.kind, 1);
            EXPECT_EQ(f.flags, c.flags);
            EXPECT_EQ(f.colour, c.colour);
            EXPECT_EQ(f.second_value, c.second);
            EXPECT_STREQ(f.pattern_name, c.name);
        }
        clear_created();
    }
    // A longer name is refused with its length in bytes, not cut (17
    // two-byte letters would be cut inside the last), and nothing is drawn.
    for (const std::string name :
         {"abcdefghijklmnopqrstuvwxyz01234567",
          "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"}) {
        SCOPED_TRACE(name);
        run("Draw Polygon Rectangle Pattern " + name + " : X 10 Y 10 X 20 Y 20 \n");
        EXPECT_TRUE(created().empty());
        EXPECT_NE(console_text().find("The pattern name \"" + name + "\" is too long: 34 bytes, at most 33 fit"),
                  std::string::npos)
            << console_text();
        clear_created();
    }
}

const Case kBoxCases[] = {
    {"Draw Box Width 10 Height 4 : X 0 Y 0 \n",
     EntityType::STRING,
     {{{0, -2}, {-5, -2}, {-5, 2}, {5, 2}, {5, -2}, {0, -2}}}},
    {"Draw Box Width 10 Height 4 Corner 1 : X 100 Y 100 \n",
     EntityType::STRING,
     {{{105, 96}, {100, 96}, {100, 100}, {110, 100}, {110, 96}, {105, 96}}}},
    {"Draw Box Width 10 Height 4 Corner 2 : X 100 Y 100 \n",
     EntityType::STRING,
     {{{95, 96}, {90, 96}, {90, 100}, {100, 100}, {100, 96}, {95, 96}}}},
    {"Draw Box Width 10 Height 4 Corner 3 : X 100 Y 100 \n",
     EntityType::STRING,
     {{{105, 100}, {100, 100}, {100, 104}, {110, 104}, {110, 100}, {105, 100}}}},
    {"Draw Box Width 10 Height 4 Corner 4 : X 100 Y 100 \n",
     EntityType::STRING,
     {{{95, 100}, {90, 100}, {90, 104}, {100, 104}, {100, 100}, {95, 100}}}},
    {"Draw Box Width 10 Height 4 Corner 9 : X 0 Y 0 \n",
     EntityType::STRING,
     {{{0, -2}, {-5, -2}, {-5, 2}, {5, 2}, {5, -2}, {0, -2}}}},
    // One box per point; ':' asks again.
    {"Draw Box Width 2 Height 2 : X 0 Y 0 X 10 Y 0 : X 20 Y 0 \n",
     EntityType::STRING,
     {{{0, -1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, -1}},
      {{10, -1}, {9, -1}, {9, 1}, {11, 1}, {11, -1}, {10, -1}},
      {{20, -1}, {19, -1}, {19, 1}, {21, 1}, {21, -1}, {20, -1}}}},
    {"Draw Box Width 10 Height 4 Filled : X 0 Y 0 \n",
     EntityType::POLYGON,
     {{{0, -2}, {-5, -2}, {-5, 2}, {5, 2}, {5, -2}, {0, -2}}}},
};

TEST_F(Strings, BoxesAreClosedStringsOrFilledPolygonsAtTheirCorner) {
    for (const Case& c : kBoxCases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        expect_made(new_entities(), c);
        clear_created();
    }
}

TEST_F(Strings, BoxFillOnlyWithoutAFontAndCreationOptionsApply) {
    run("Draw Box Layer 7 Depth 3 Width 10 Height 4 Filled Colour 5 : X 0 Y 0 \n");
    std::vector<int> got = created();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(dbEntityType(drawing_context, got[0]), EntityType::POLYGON);
    EXPECT_EQ(dbEntityLayer(drawing_context, got[0]), 7);
    EXPECT_EQ(dbEntityDepth(drawing_context, got[0]), 3);
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, got[0], RecordType::FONT_DATA, kFontDataPatternFill, 1,
                                              &length);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(length, 42);
    PatternFill f;
    std::memcpy(&f, data, sizeof f);
    EXPECT_EQ(f.flags, 0x160);
    EXPECT_EQ(f.colour, 5);
    clear_created();

    // A pen wins over the fill switch: a closed string with the pen.
    run("Draw Box Width 10 Height 4 Pen Font 3 Weight 2 Filled Colour 5 : X 0 Y 0 \n");
    got = created();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(dbEntityType(drawing_context, got[0]), EntityType::STRING);
    EXPECT_EQ(pen_word(got[0]), 3 | (2 << 8));
    clear_created();

    // So does a line style of the command's own.
    run("Draw Box Width 10 Height 4 Style Width 0.5 Filled : X 0 Y 0 \n");
    got = created();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(dbEntityType(drawing_context, got[0]), EntityType::STRING);
    EXPECT_NE(dbGetSrecData(drawing_context, got[0], RecordType::FONT_DATA, 3, 1, &length), nullptr);
    EXPECT_EQ(length, 152);
    expect_points(made(got[0]).outline, {{0, -2}, {-5, -2}, {-5, 2}, {5, 2}, {5, -2}, {0, -2}}, "styled box");
    clear_created();

    run("Draw String Layer 9 Depth -4 Pen Font 2 Weight 3 : X 0 Y 0 X 10 Y 0 \n");
    got = created();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(dbEntityLayer(drawing_context, got[0]), 9);
    EXPECT_EQ(dbEntityDepth(drawing_context, got[0]), -4);
    EXPECT_EQ(pen_word(got[0]), 2 | (3 << 8));
}

TEST_F(Strings, UndoTakesAwayWhatTheLastCommandMade) {
    run("Draw String : X 0 Y 50 X 10 Y 50 \n");
    run("Draw Box Width 2 Height 2 : X 0 Y 0 X 10 Y 0 \n");
    ASSERT_EQ(created().size(), 3u);
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    ASSERT_EQ(created().size(), 1u);
    expect_points(made(created()[0]).outline, {{0, 50}, {10, 50}}, "the string");
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());

    run("Draw Polygon : X 0 Y 0 X 30 Y 0 X 30 Y 20 : X 5 Y 5 X 10 Y 5 X 10 Y 10 \n");
    ASSERT_EQ(created().size(), 1u);
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());
    // The fixture is untouched by the undo.
    EXPECT_EQ(dbEntityType(drawing_context, rect), EntityType::POLYGON);
}

// offset_points alone: the first and last points move along their segments
// by the extension, inner corners are mitred on either side.
TEST(OffsetPoints, MitresInnerCornersAndExtendsTheEnds) {
    struct OffsetCase {
        const char* name;
        Points in;
        double distance, extension;
        Points want;
    };
    const double r2 = std::sqrt(2.0);
    const OffsetCase cases[] = {
        {"left turn, inside", {{0, 0}, {10, 0}, {10, 10}}, 1, 0, {{0, 1}, {9, 1}, {9, 10}}},
        {"left turn, outside", {{0, 0}, {10, 0}, {10, 10}}, -1, 0, {{0, -1}, {11, -1}, {11, 10}}},
        {"right turn", {{0, 0}, {10, 0}, {10, -10}}, 1, 0, {{0, 1}, {11, 1}, {11, -10}}},
        {"extended ends", {{0, 0}, {10, 0}}, 2, 3, {{-3, 2}, {13, 2}}},
        {"45 degree bend", {{0, 0}, {10, 0}, {20, 10}}, 1, 0, {{0, 1}, {10 - (r2 - 1), 1}, {20 - 1 / r2, 10 + 1 / r2}}},
        {"straight through", {{0, 0}, {5, 0}, {10, 0}}, 1, 0, {{0, 1}, {5, 1}, {10, 1}}},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Points out(c.in.size());
        offset_points(c.in.data(), int(c.in.size()) - 1, out.data(), c.distance, c.extension);
        expect_points(out, c.want, c.name);
    }
}

}  // namespace
