// expxh, expcurv, exptext, measdist, measarea and measang through the real
// command loop: command lines are queued as typed (typed coordinates for
// every pick), the loop runs until the input is used up, and the records
// and the console text are read back.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cmath>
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
#include "edit/edit.h"
#include "edit/explode.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

// Runs the explode and measure commands on small drawings whose results can be worked out by hand.
// Entities are made directly through the new_..._entity calls, a command line picks them by
// coordinates on their outline, and the helpers of the fixture read back what is left. Exploding
// is judged against the display: an entity must give as many pieces as gfxUserDraw replays runs
// for it. Measuring is judged by the console text.
constexpr double kPi = 3.14159265358979323846;

// A drawing on the sheet (0, 0)-(1000, 800), one pixel per unit, in metres.
class ExplodeCommands : public CommandTest {
protected:
    void register_commands() override { edit_register_commands(); }
    // Unit 2 is the one unit_name calls metres, which is why the measuring tests expect metres and
    // square metres.
    int sheet_units() const override { return 2; }
    // Each command line's output on its own.
    void run(const std::string& text) {
        console_text().clear();
        CommandTest::run(text);
    }

public:
    // Leaves out the drawing and viewport entities, so an empty drawing gives an empty list. The
    // result is a copy of the numbers, which lets a caller delete entities while looping over it.
    static std::vector<int> entities() {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            if (t != EntityType::DRAWING && t != EntityType::VIEWPORT) out.push_back(e);
        }
        return out;
    }
    // The record is a packed row of x, y doubles, 16 bytes a point. A missing record leaves the
    // length at 0 and gives no points.
    static std::vector<Point2> points(int e, int sub = 0) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, sub, 1, &length);
        std::vector<Point2> out(size_t(length > 0 ? length / 16 : 0));
        if (data && !out.empty()) std::memcpy(out.data(), data, out.size() * 16);
        return out;
    }
    // The type of a deleted entity is negative.
    static bool alive(int e) { return dbEntityType(drawing_context, e) >= 0; }
    static int line(double x0, double y0, double x1, double y1) {
        const Point2 p[2] = {{x0, y0}, {x1, y1}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // The polylines the display holds for e.
    static int display_runs(int e) {
        // The callback is a plain function pointer and captures nothing, so the counter reaches it
        // through the data argument.
        int runs = 0;
        gfxUserDraw(
            drawing_display(), entity_element(drawing_context, e),
            [](int, const double*, const double*, const double*, void* data) {
                ++*static_cast<int*>(data);
                return 1;
            },
            &runs);
        return runs;
    }
    static std::string console() { return console_text(); }
};

// The first corner is repeated at the end, so a square has five points. The loops built from it
// pass size() - 1 = 4 as their count.
std::vector<Point2> square(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
}

int hatch(std::vector<Point2> outer, double spacing) {
    PointLoop loop{outer.data(), int16_t(outer.size() - 1)};
    return new_xhatch_entity(&loop, 1, 0, spacing, nullptr, -1, -200, 0, 1, -1, 1);
}

int polygon(std::vector<std::vector<Point2>> loops) {
    std::vector<PointLoop> l;
    // The loop variable must be a reference: PointLoop holds a pointer to the points, and a copy
    // would be gone before new_polygon_entity reads it.
    for (auto& p : loops) l.push_back(PointLoop{p.data(), int16_t(p.size() - 1)});
    return new_polygon_entity(l.data(), int(l.size()), nullptr, -1, -200, -1, 1);
}

// ------------------------------------------------------------ explode

TEST_F(ExplodeCommands, HatchBecomesItsDisplayedLinesGroupedUnlessLoose) {
    struct Case {
        const char* input;
        bool grouped;
    } cases[] = {
        {"Explode Hatch : X 0 Y 150 \n", true},
        {"Explode Hatch Loose : X 0 Y 150 \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        for (int e : entities()) dbDeleteEntity(drawing_context, e);
        const int h = hatch(square(0, 100, 100), 10);
        ASSERT_NE(h, 0);
        // Counted before the command runs, because the hatch and its display are gone afterwards.
        const int runs = display_runs(h);
        ASSERT_GE(runs, 5) << "the hatch should show several lines";
        // The undo step starts after the hatch is made, so undoing takes back the explode and not
        // the hatch itself.
        dbInitUndo(drawing_context, "explode");
        run(c.input);
        EXPECT_FALSE(alive(h));
        const std::vector<int> pieces = entities();
        ASSERT_EQ(int(pieces.size()), runs);
        for (int p : pieces) {
            const int t = dbEntityType(drawing_context, p);
            EXPECT_TRUE(t == EntityType::LINE || t == EntityType::STRING) << t;
            EXPECT_EQ(dbGetSrec(drawing_context, p, RecordType::FONT_DATA, 0, 1), nullptr) << "no font record";
            for (Point2 q : points(p)) {
                EXPECT_GE(q.x, -1e-6);
                EXPECT_LE(q.x, 100 + 1e-6);
                EXPECT_GE(q.y, 100 - 1e-6);
                EXPECT_LE(q.y, 200 + 1e-6);
            }
            // Pieces carry a user group link by default, and Loose leaves it out.
            EXPECT_EQ(dbFirstIndex(drawing_context, p, RecordType::EQUAL_LIST, kLinkUserGroup) != 0, c.grouped);
        }
        // Undo brings the hatch back and takes the pieces away.
        EXPECT_GE(dbUndoLast(drawing_context), 2);
        const std::vector<int> after = entities();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(dbEntityType(drawing_context, after[0]), EntityType::XHATCH);
    }
}

TEST_F(ExplodeCommands, CircleBecomesOneUngroupedStringOnItsLayer) {
    const int arc = new_arc_entity(50, 400, 400, 0, 2 * kPi, 0, nullptr, 7, 3, 0, 1, -1, 1);
    ASSERT_NE(arc, 0);
    const int line_kept = line(0, 0, 100, 0);
    // The pick is on the circle itself: centre 400 plus radius 50 gives x = 450.
    run("Explode Curve : X 450 Y 400 \n");
    EXPECT_FALSE(alive(arc));
    const std::vector<int> all = entities();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], line_kept);
    const int s = all[1];
    EXPECT_EQ(dbEntityType(drawing_context, s), EntityType::STRING);
    EXPECT_EQ(dbEntityLayer(drawing_context, s), 7);
    EXPECT_EQ(dbEntityDepth(drawing_context, s), 3);
    // A single piece gets no group, although Loose was not given.
    EXPECT_EQ(dbFirstIndex(drawing_context, s, RecordType::EQUAL_LIST, 0), 0);
    const std::vector<Point2> p = points(s);
    ASSERT_GE(p.size(), 8u);
    // Only the vertices are held to the radius, within 0.5; the chords between them are not
    // checked.
    for (Point2 q : p) EXPECT_NEAR(std::hypot(q.x - 400, q.y - 400), 50, 0.5);
}

TEST_F(ExplodeCommands, PickOutsideTheFilterOrWithoutVectorsChangesNothing) {
    const int l = line(0, 300, 200, 300);
    run("Explode Curve : X 100 Y 300 \n");  // a line is not a curve to explode
    EXPECT_TRUE(alive(l));
    EXPECT_EQ(entities().size(), 1u);
    // An entity whose display shows nothing stays as it is.
    gfxDeleteElement(display, entity_element(drawing_context, l));
    EXPECT_EQ(explode_entity(l, false), 0);
    EXPECT_TRUE(alive(l));
}

TEST_F(ExplodeCommands, ReplayedRunsWithAMatrixAreMappedAboutTheirOrigin) {
    // The callback maps (p - O) through the matrix's first two rows plus O:
    // a text turned a quarter about its origin shows the same once exploded.
    TextParameters t{};
    t.height = 20;
    t.width = 20;
    t.angle = kPi / 2;
    const int text = new_text_entity("L", 500, 500, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(text, 0);
    // The box is x min, y min, x max, y max, and it is read while the text still has its element.
    // Pieces mapped without adding the origin back would land near (0, 0), far from a text placed
    // at (500, 500).
    double box[4];
    ASSERT_EQ(gfxGetElementExtents(display, entity_element(drawing_context, text), box), 1);
    const int runs = display_runs(text);
    ASSERT_GT(runs, 0);
    ASSERT_EQ(explode_entity(text, false), runs);
    for (int p : entities())
        for (Point2 q : points(p)) {
            EXPECT_GE(q.x, box[0] - 1e-6);
            EXPECT_LE(q.x, box[2] + 1e-6);
            EXPECT_GE(q.y, box[1] - 1e-6);
            EXPECT_LE(q.y, box[3] + 1e-6);
        }
}

// ------------------------------------------------------------ measuring

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ExplodeCommands, MeasureDistanceByPointsAndEntities) {
    line(0, 600, 300, 600);
    const Point2 s[3] = {{0, 700}, {30, 740}, {30, 790}};
    // The count is 2 for three points, the index of the last one. The legs are 50 (30 across, 40
    // up) and 50 (straight up), so the length is 100.
    new_line_entity(s, 2, nullptr, -1, -200, 0, 1, -1, 1);
    // A quarter of a circle of radius 100 is 100 * pi / 2 = 157.079633 long.
    new_arc_entity(100, 600, 300, 0, kPi / 2, 0, nullptr, -1, -200, 0, 1, -1, 1);
    // The number of points in a pick decides the report: one gives the distance from the origin,
    // two a distance with dx and dy, three the length along them, here 5 + 6 = 11. A ':' between
    // points closes one pick and starts the next within the same command.
    struct Case {
        const char* input;
        std::vector<std::string> want;
    } cases[] = {
        {"Measure Distance : X 30 Y 40 \n",
         {"Point x = 30.000000, y = 40.000000.", "Distance from the origin = 50.000000 metres."}},
        {"Measure Distance : X 10 Y 10 X 40 Y 50 \n", {"Distance = 50.000000 metres, dx = 30.000000, dy = 40.000000."}},
        {"Measure Distance : X 0 Y 0 X 3 Y 4 X 3 Y 10 \n", {"Length along the points = 11.000000 metres."}},
        {"Measure Distance : X 0 Y 0 X 3 Y 4 : X 1 Y 1 \n",
         {"Distance = 5.000000 metres", "Point x = 1.000000, y = 1.000000."}},
        {"Measure Distance Entity : X 150 Y 600 \n", {"Length = 300.000000 metres."}},
        {"Measure Distance Entity : X 15 Y 720 \n", {"Length = 100.000000 metres."}},
        {"Measure Distance Entity : X 700 Y 300 \n", {"Arc length = 157.079633 metres."}},
    };
    for (const Case& c : cases) {
        run(c.input);
        for (const std::string& w : c.want) EXPECT_TRUE(has(console(), w)) << c.input << "\n" << console();
    }
    EXPECT_EQ(entities().size(), 3u) << "measuring changes nothing";
}

TEST_F(ExplodeCommands, MeasureDistanceOfAPolygonTakesTheBoundaryNearestThePick) {
    // The sides add up to 4 * 300 = 1200 for the outer boundary and 4 * 50 = 200 for the hole. The
    // first pick is on the outer left edge, the second on the top edge of the hole.
    polygon({square(100, 100, 300), square(200, 200, 50)});
    run("Measure Distance Entity : X 100 Y 250 \n");
    EXPECT_TRUE(has(console(), "Boundary length = 1200.000000 metres.")) << console();
    run("Measure Distance Entity : X 225 Y 250 \n");
    EXPECT_TRUE(has(console(), "Boundary length = 200.000000 metres.")) << console();
}

TEST_F(ExplodeCommands, MeasureAreaOfEntitiesAndPoints) {
    polygon({square(100, 100, 300), square(200, 200, 50)});  // 90000 less a hole of 2500
    polygon({square(600, 100, 100)});
    new_arc_entity(10, 600, 600, 0, kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);  // a half circle: the whole circle counts
    run("Measure Area Entity : X 100 Y 250 \n");
    // The first figure is the outer boundary alone and the one in brackets has the hole taken off:
    // 90000 - 2500 = 87500. A polygon without holes prints no brackets, as the next pick checks.
    EXPECT_TRUE(has(console(), "This area = 90000.000000 (87500.000000) square metres.")) << console();
    run("Measure Area Entity : X 600 Y 150 \n");
    EXPECT_TRUE(has(console(), "This area = 10000.000000 square metres.")) << console();
    EXPECT_FALSE(has(console(), "10000.000000 (")) << console();
    run("Measure Area Entity : X 610 Y 600 \n");
    EXPECT_TRUE(has(console(), "This area = 314.159265 square metres.")) << console();

    // Points: the pick closes the outline; the second area on adds the sums.
    run("Measure Area : X 0 Y 0 X 10 Y 0 X 10 Y 10 X 0 Y 10 : X 0 Y 0 X 4 Y 0 X 4 Y 5 \n");
    const std::string out = console();
    EXPECT_TRUE(has(out, "This area = 100.000000 square metres.")) << out;
    EXPECT_TRUE(has(out, "Accumulated total = 110.000000\n Subtracted from first = 90.000000")) << out;
    EXPECT_TRUE(has(out, "This area = 10.000000 square metres.")) << out;

    // Two points enclose nothing, so the first pick is refused. The triangle of 10 * 10 / 2 = 50
    // then counts as the first area, and no totals are printed.
    run("Measure Area : X 0 Y 0 X 10 Y 0 : X 0 Y 0 X 10 Y 0 X 10 Y 10 \n");
    EXPECT_TRUE(has(console(), "Not enough data points.")) << console();
    EXPECT_TRUE(has(console(), "This area = 50.000000 square metres.")) << console();
    EXPECT_FALSE(has(console(), "Accumulated")) << "a refused pick is not counted\n" << console();
}

TEST_F(ExplodeCommands, MeasureAngleByPointsAndLines) {
    line(100, 100, 300, 100);
    // This line is 200 long at 60 degrees. Its midpoint is (150, 300 + 100 * sin 60) = (150,
    // 386.6025), the second pick of the entity case below.
    line(100, 300, 100 + 200 * std::cos(kPi / 3), 300 + 200 * std::sin(kPi / 3));
    // One point gives the direction from the origin, two the direction from the first to the
    // second, and with three the first is the corner. Directions stay within 0 to 360, so straight
    // down is 270. The pair at y = -1 and y = 1 lies across direction 0 and must still give the
    // small angle, 2 * atan(0.1) = 11.421186. For two picked lines the other angle completes 180
    // degrees, not 360.
    struct Case {
        const char* input;
        std::vector<std::string> want;
    } cases[] = {
        {"Measure Angle : X 0 Y 10 \n", {"Direction = 90.000000 degrees."}},
        {"Measure Angle : X 0 Y 0 X -10 Y 0 \n", {"Direction = 180.000000 degrees, reverse = 0.000000 degrees."}},
        {"Measure Angle : X 0 Y 0 X 0 Y -10 \n", {"Direction = 270.000000 degrees, reverse = 90.000000 degrees."}},
        {"Measure Angle : X 50 Y 50 X 100 Y 50 X 50 Y 100 \n",
         {"Angle = 90.000000 degrees.", "Other angle = 270.000000 degrees."}},
        {"Measure Angle : X 0 Y 0 X 10 Y -1 X 10 Y 1 \n",
         {"Angle = 11.421186 degrees.", "Other angle = 348.578814 degrees."}},
        {"Measure Angle Entity : X 200 Y 100 X 150 Y 386.6025 \n",
         {"Angle = 60.000000 degrees.", "Other angle = 120.000000 degrees."}},
        {"Measure Angle Entity : X 200 Y 100 \n", {"Direction = 0.000000 degrees, reverse = 180.000000 degrees."}},
    };
    for (const Case& c : cases) {
        run(c.input);
        for (const std::string& w : c.want) EXPECT_TRUE(has(console(), w)) << c.input << "\n" << console();
    }
}

TEST(UnitNames, CoverEveryViewportUnitAndRefuseOthers) {
    const char* want[] = {"millimetres", "centimetres", "metres", "kilometres", "inches", "feet", "miles"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(unit_name(i), want[i]);
    // 7 is the first number past the table and -1 the last before it; both get the general word
    // instead of a read outside the table.
    EXPECT_STREQ(unit_name(7), "units");
    EXPECT_STREQ(unit_name(-1), "units");
}

}  // namespace
