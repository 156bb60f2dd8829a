// The entity snaps of location identification, Generate, Chain and Boundary,
// driven through the input reader with typed coordinates, on entities made
// by the constructors (records and display elements as in a drawing).
#include "fixture.h"

#include <algorithm>

#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "idents/snaps.h"

using namespace idtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Positive for an anticlockwise closed list.
double signed_area(const std::vector<Point2>& p) {
    double a = 0;
    // Shoelace sum over neighbouring points only, with no term from the last point back to the
    // first, so the list must repeat its first point at the end. The unit square 0,0 1,0 1,1 0,1
    // 0,0 sums to 2 and gives 1. Fewer than two points give 0.
    for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return a / 2;
}

// Fixture whose entities come from the constructors, so they have the coordinate records that the
// snaps read. Tests build a drawing with the helpers, then run locate() on typed input and compare
// the points.
class SnapTest : public IdentsTest {
protected:
    void SetUp() override {
        // The base fixture goes first; the layer and depth are globals, set back here so that one
        // test's values do not reach the next.
        IdentsTest::SetUp();
        regen_install();
        active_layer = 0;
        active_depth = 0;
    }

    // Hides the line() that the location tests use, which makes a display element without
    // coordinate records. Returns the entity number.
    int line(double x0, double y0, double x1, double y1) {
        const Point2 p[2] = {{x0, y0}, {x1, y1}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // The second argument is the index of the last point, so three points pass 2. An empty list
    // would pass -1, the value line() uses for a single line.
    int string(std::vector<Point2> p) {
        return new_line_entity(p.data(), int(p.size()) - 1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // Takes the centre first, while the constructor wants the radius first. Angles are in radians
    // and may run past a full turn, as 1.5 pi to 2.5 pi does in the chain tests.
    int arc(double cx, double cy, double r, double a0, double a1) {
        return new_arc_entity(r, cx, cy, a0, a1, 0, nullptr, -1, -200, 0, 1, -1, 1);
    }

    // Every location of one identification of `input`.
    std::vector<Point2> locate(const std::string& input, int maximum = 100) {
        // Clears what an earlier call left unread; otherwise a leftover ':' could end this
        // identification early.
        input_reset();
        type(input.c_str());
        IdentsResult* r = identify_locations(0, maximum, 0, -1, nullptr, "Give locations");
        // The points are copied out before the result is freed. An identification that runs out of
        // input returns null, so points_of must accept null; callers then see an empty list.
        std::vector<Point2> out = points_of(r);
        if (r) free_idents(&r);
        return out;
    }
};

// The tolerance is per case: 1e-9 where the answer is a stored or directly computed point, wider
// where it is a nearest point on a curve.
struct SnapCase {
    const char* what;
    const char* input;  // a snap word and one typed location
    Point2 expected;
    double tolerance;
};

// One drawing with an entity of each family; each typed location lies on
// the entity it names (within the pick box).
TEST_F(SnapTest, PointSnapsOnEveryFamily) {
    // The entities lie well apart, so each typed location has just one of them within reach and
    // the case tests the snap, not the choice of entity.
    line(0, 0, 100, 0);
    string({{200, 0}, {300, 0}, {300, 100}});
    arc(500, 100, 50, 0, kPi);
    ASSERT_NE(new_ellipse_entity(60, 30, 700, 100, 0, 2 * kPi, 0, 0, nullptr, -1, -200, 0, 1, -1, 1), 0);
    const Point2 sp[3] = {{100, 400}, {200, 450}, {300, 400}};
    ASSERT_NE(new_spline_entity(sp, 3, 0, nullptr, nullptr, -1, -200, 0, 1, -1, 1), 0);
    ASSERT_NE(new_point_entity(EntityType::CPOINT, {800, 500}, 0, -1, -200, -1, 1), 0);
    // The "arc near" pick (536, 136) lies on the 45 degree ray from the centre (500, 100), so its
    // nearest arc point is 50 out along that ray, about (535.36, 135.36).
    const double r45 = 50 * std::cos(kPi / 4);
    const SnapCase cases[] = {
        {"line end", "End x90 y3 ", {100, 0}, 1e-9},
        {"line mid", "Mid x10 y3 ", {50, 0}, 1e-9},
        {"line near", "Near x30 y3 ", {30, 0}, 1e-9},
        {"line origin", "Origin x90 y3 ", {0, 0}, 1e-9},
        {"string end of the segment under the pick", "End x290 y4 ", {300, 0}, 1e-9},
        {"string vertex", "Vertex x304 y90 ", {300, 100}, 1e-9},
        {"string mid of the segment", "Mid x304 y10 ", {300, 50}, 1e-9},
        {"string near", "Near x303 y40 ", {300, 40}, 1e-9},
        {"arc end", "End x548 y104 ", {550, 100}, 1e-9},
        {"arc end on the other side", "End x452 y104 ", {450, 100}, 1e-9},
        {"arc mid", "Mid x500 y152 ", {500, 150}, 1e-9},
        {"arc near", "Near x536 y136 ", {500 + r45, 100 + r45}, 1e-6},
        {"arc origin is its centre", "Origin x500 y151 ", {500, 100}, 1e-9},
        {"ellipse mid", "Mid x700 y131 ", {640, 100}, 1e-9},
        {"ellipse near", "Near x700 y133 ", {700, 130}, 1e-6},
        {"spline end", "End x295 y402 ", {300, 400}, 1e-9},
        {"spline start", "End x105 y402 ", {100, 400}, 1e-9},
        {"spline near passes its vertex", "Near x200 y453 ", {200, 450}, 1e-3},
        {"point entity", "Near x803 y502 ", {800, 500}, 1e-9},
    };
    for (const auto& c : cases) {
        bells() = 0;
        // A maximum of 1 ends the identification at the first accepted location, so the inputs
        // need no closing ':'. A snap that failed would run out of input and give an empty list,
        // which the size check catches before got[0] is read.
        const auto got = locate(c.input, 1);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_NEAR(got[0].x, c.expected.x, c.tolerance) << c.what;
        EXPECT_NEAR(got[0].y, c.expected.y, c.tolerance) << c.what;
        EXPECT_EQ(bells(), 0) << c.what;
    }
}

TEST_F(SnapTest, SnapStaysInForceAndEmptyPicksRing) {
    line(0, 0, 100, 0);
    bells() = 0;
    // Nothing under the first location: the bell, no location; the snap
    // stays for the next two, and Freedig ends it.
    const auto got = locate("End x500 y500 x10 y2 x95 y1 Freedig x7 y8 :");
    // Four locations are typed but three come back: (500, 500) finds no entity and is dropped with
    // the bell.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(bells(), 1);
    EXPECT_NEAR(got[0].x, 0, 1e-9);
    EXPECT_NEAR(got[1].x, 100, 1e-9);
    EXPECT_NEAR(got[2].x, 7, 1e-9);
    EXPECT_NEAR(got[2].y, 8, 1e-9);
}

TEST_F(SnapTest, NearPastThePolylineEndStaysOnTheLastSegmentsLine) {
    // Calls the snap function directly, because the test also needs the curve parameter and the
    // return value, which an identification does not show.
    const int s = string({{0, 0}, {100, 0}, {100, 100}});
    Point2 out[2];
    double par = 0;
    ASSERT_EQ(entity_snap_point(s, SNAP_NEAR, {103, 110}, out, &par), 1);
    // The point is the foot of the perpendicular on the endless line x = 100, so y stays at 110,
    // beyond the end at 100. Only the parameter is clamped.
    EXPECT_NEAR(out[0].x, 100, 1e-9);
    EXPECT_NEAR(out[0].y, 110, 1e-9);
    EXPECT_NEAR(par, 2.0, 1e-12);  // segment 1, clamped to its end
    // Both ends, the nearer first.
    EXPECT_EQ(entity_snap_point(s, SNAP_BOTH_ENDS_NEARER, {90, 95}, out, &par), -1);
    // The sign of the return value tells which end came first: -1 when the list starts with the
    // polyline's last point, 1 when it starts with its first. Both points are written, so the
    // output needs room for two.
    EXPECT_NEAR(out[0].y, 100, 1e-9);
    EXPECT_NEAR(out[1].x, 0, 1e-9);
    EXPECT_EQ(entity_snap_point(s, SNAP_BOTH_ENDS_NEARER, {1, 1}, out, &par), 1);
    EXPECT_NEAR(out[0].x, 0, 1e-9);
}

TEST_F(SnapTest, IntersectionsOfLinesAndArcs) {
    line(0, 600, 100, 700);
    line(0, 700, 100, 600);
    // This line runs through the circle's centre and crosses it at x = 450 and x = 550. The second
    // pick, at the top of the circle, is equally far from both crossings, so the first pick alone
    // decides.
    line(400, 300, 600, 300);
    arc(500, 300, 50, 0, 2 * kPi);
    line(800, 100, 900, 100);
    line(800, 200, 900, 200);  // parallel to the one before
    struct Case {
        const char* what;
        const char* input;
        std::vector<Point2> expected;
        int bells;
    } cases[] = {
        {"two lines", "Intof x10 y610 x10 y690 ", {{50, 650}}, 0},
        {"line and circle: the crossing nearer the first pick", "Intof x580 y300 x500 y351 ", {{550, 300}}, 0},
        {"the other crossing", "Intof x420 y300 x500 y351 ", {{450, 300}}, 0},
        {"parallel lines ring and give nothing", "Intof x810 y100 x810 y200 x20 y620 x20 y680 ", {{50, 650}}, 1},
        {"Intof1 at the crossing", "Intof1 x52 y652 ", {{50, 650}}, 0},
        {"Intof1 with one entity keeps the pick", "Intof1 x850 y101 ", {}, 1},
    };
    for (const auto& c : cases) {
        bells() = 0;
        // In the parallel case the bell rings and the snap reads two more picks, which give the
        // single point. In the last case no input is left after the bell, so the identification
        // aborts and the list is empty.
        const auto got = locate(c.input, 1);
        ASSERT_EQ(got.size(), c.expected.empty() ? 0u : 1u) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-6) << c.what;
            EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-6) << c.what;
        }
        EXPECT_EQ(bells(), c.bells) << c.what;
    }
}

TEST_F(SnapTest, GenerateListsThePointsFromTheNearerEnd) {
    string({{200, 0}, {300, 0}, {300, 100}});
    auto got = locate("Generate x300 y95 :");
    // The pick is near the last vertex, so the list runs against the stored order: (300, 100),
    // (300, 0), (200, 0).
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].y, 100, 1e-9);
    EXPECT_NEAR(got[2].x, 200, 1e-9);
    got = locate("Generate x205 y1 :");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].x, 200, 1e-9);
    // The maximum ends the identification with the points it has.
    got = locate("Generate x205 y1 ", 2);
    ASSERT_EQ(got.size(), 2u);
    // An arc is sampled from its nearer end, every point on the arc.
    arc(500, 400, 50, 0, kPi);
    // The arc is stored from (550, 400) round to (450, 400). The pick is at its far end, so the
    // samples must come out reversed.
    got = locate("Generate x451 y401 :");
    ASSERT_GE(got.size(), 3u);
    EXPECT_NEAR(got.front().x, 450, 1e-6);
    EXPECT_NEAR(got.back().x, 550, 1e-6);
    for (const Point2& p : got) EXPECT_NEAR(std::hypot(p.x - 500, p.y - 400), 50, 1e-6);
}

// Lines and an arc joined end to end (stored in mixed directions):
// (100, 500) - (200, 500), the half circle about (200, 550) from (200, 500)
// round to (200, 600), and (100, 600) - (200, 600).
class ChainTest : public SnapTest {
protected:
    // Entity numbers of the three joined pieces, kept for the test that compares them with the
    // chosen entities.
    int a = 0, b = 0, c = 0;
    void SetUp() override {
        SnapTest::SetUp();
        a = line(100, 500, 200, 500);
        b = arc(200, 550, 50, 1.5 * kPi, 2.5 * kPi);
        // Stored from left to right, so a chain that arrives from the arc at (200, 600) has to run
        // through this line backwards.
        c = line(100, 600, 200, 600);
        line(500, 500, 600, 500);  // not joined
    }
};

TEST_F(ChainTest, ChainPointsAreOneContinuousList) {
    const auto got = locate("Chain x110 y500 :");
    // The least possible list is the two outer ends, the two joints and one sample on the arc
    // between them.
    ASSERT_GE(got.size(), 5u);
    EXPECT_NEAR(got.front().x, 100, 1e-9);
    EXPECT_NEAR(got.front().y, 500, 1e-9);
    EXPECT_NEAR(got.back().x, 100, 1e-9);
    EXPECT_NEAR(got.back().y, 600, 1e-9);
    int joints = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const Point2 p = got[i];
        const bool on_line = (std::fabs(p.y - 500) < 1e-6 || std::fabs(p.y - 600) < 1e-6) && p.x <= 200 + 1e-6;
        const bool on_arc = std::fabs(std::hypot(p.x - 200, p.y - 550) - 50) < 1e-6 && p.x >= 200 - 1e-6;
        EXPECT_TRUE(on_line || on_arc) << "point " << i;
        if (std::fabs(p.x - 200) < 1e-6 && (std::fabs(p.y - 500) < 1e-6 || std::fabs(p.y - 600) < 1e-6)) ++joints;
        if (i > 0) {
            // Neighbouring entities share their joint, so joining their point lists without
            // dropping one copy would put two equal points in a row.
            EXPECT_GT(std::hypot(p.x - got[i - 1].x, p.y - got[i - 1].y), 1e-6) << "repeated point " << i;
        }
    }
    EXPECT_EQ(joints, 2) << "each joint once";
    // From the other end the list runs the other way.
    const auto back = locate("Chain x110 y600 :");
    ASSERT_EQ(back.size(), got.size());
    EXPECT_NEAR(back.front().y, 600, 1e-9);
    EXPECT_NEAR(back.back().y, 500, 1e-9);
}

TEST_F(ChainTest, ChainInEntityIdentificationChoosesTheJoinedEntities) {
    type("Chain x110 y600 \n");
    IdentsResult* r = identify_entities(0, 100, 0, -1, nullptr, "Give entities");
    // Both lists are sorted before the comparison, so the test fixes which entities are chosen and
    // not their order.
    auto ids = ids_of(r);
    std::sort(ids.begin(), ids.end());
    std::vector<int> want = {a, b, c};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    if (r) free_idents(&r);
}

// The joint tolerance is 0.00254 units of the drawing's own units, in any
// unit: ends 0.002 apart join, ends 0.003 apart do not.
TEST_F(ChainTest, JointToleranceIsInTheDrawingsOwnUnits) {
    // The gaps are 0.002 at x = 200 and 0.003 at x = 300, on either side of 0.00254. The chain
    // from the first line must therefore hold two entities and stop before the third.
    const int e = line(100, 700, 200, 700);
    const int near = line(200.002, 700, 300, 700);
    line(300.003, 700, 400, 700);
    std::memset(idents_type_allowed, 1, sizeof idents_type_allowed);  // as in a location identification
    for (int units : {0, 4, 2}) {                                     // millimetres, inches, metres
        dbViewport(drawing_context, 0)->units = int16_t(units);
        EXPECT_NEAR(chain_joint_tolerance(0), 0.00254, 1e-12) << units;
        int16_t* chain = nullptr;
        // The return value counts the entities, the starting one included. The array is allocated
        // by trace_chain and released here with free.
        ASSERT_EQ(trace_chain(e, {110, 700}, &chain, 0), 2) << units;
        EXPECT_EQ(chain[1], near);
        std::free(chain);
    }
}

TEST_F(SnapTest, BoundaryOfABoxOfFourLines) {
    // Going round anticlockwise follows the bottom and top lines as they are stored and the right
    // and left lines against their direction, so the walk must work both ways.
    line(600, 400, 800, 400);
    line(800, 600, 800, 400);  // stored downwards
    line(800, 600, 600, 600);
    line(600, 400, 600, 600);
    const auto got = locate("Boundary x700 y500 :");
    // Anticlockwise from the upper end of the side to the right of the location, with the first
    // corner repeated to close the outline.
    const std::vector<Point2> want = {{800, 600}, {600, 600}, {600, 400}, {800, 400}, {800, 600}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
    }
    // A location on the outline gives no points and the bell.
    bells() = 0;
    EXPECT_TRUE(locate("Boundary x800 y500 :").empty());
    EXPECT_EQ(bells(), 1);
}

// Where three lines meet, the walk takes the sharpest left turn: down the
// dividing line into the right half, not on along the top.
TEST_F(SnapTest, BoundaryTakesTheSharpestLeftTurn) {
    line(600, 400, 800, 400);
    line(800, 400, 800, 600);
    line(800, 600, 700, 600);
    line(700, 600, 600, 600);
    line(600, 600, 600, 400);
    // Its upper end meets the ends of two top lines, but its lower end falls in the middle of the
    // bottom line, so the walk must also turn at a point where that line has no end.
    line(700, 600, 700, 400);  // divides the box
    const auto got = locate("Boundary x750 y500 :");
    // The walk reaches (700, 600) heading left, where a left turn leads down. At (700, 400) it
    // heads down, and the next left turn leads along the bottom to the right.
    const std::vector<Point2> want = {{800, 600}, {700, 600}, {700, 400}, {800, 400}, {800, 600}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
    }
}

TEST_F(SnapTest, BoundaryOfARegionBoundedByArcs) {
    // Two overlapping circles: the lens they share around (550, 400).
    arc(500, 400, 100, 0, 2 * kPi);
    arc(600, 400, 100, 0, 2 * kPi);
    const auto got = locate("Boundary x550 y400 :");
    ASSERT_GE(got.size(), 8u);
    EXPECT_NEAR(got.front().x, got.back().x, 1e-6);
    EXPECT_NEAR(got.front().y, got.back().y, 1e-6);
    for (const Point2& p : got) {
        // A point on the outer part of either circle lies more than 100 from the other centre, so
        // these two checks fail if the walk leaves the lens.
        EXPECT_LE(std::hypot(p.x - 500, p.y - 400), 100 + 1e-6);
        EXPECT_LE(std::hypot(p.x - 600, p.y - 400), 100 + 1e-6);
    }
    // Lens area for radius 100 and centres 100 apart: 2 r² acos(d / 2r) - (d / 2) sqrt(4r² - d²),
    // about 12284.
    const double lens = 2 * 10000 * std::acos(0.5) - 50 * std::sqrt(30000.0);
    const double area = signed_area(got);
    EXPECT_GT(area, 0) << "anticlockwise";
    // The outline is made of chords, which cut inside the arcs, so the area comes out a little
    // small; 1% allows for that.
    EXPECT_NEAR(area, lens, lens * 0.01);
}

TEST_F(SnapTest, BoundaryInsideALoneCircleIsItsWholeOutline) {
    arc(500, 400, 100, 0, 2 * kPi);
    const auto got = locate("Boundary x480 y390 :");
    ASSERT_GE(got.size(), 8u);
    EXPECT_NEAR(got.front().x, 600, 1e-6);  // from its parameter start
    EXPECT_NEAR(got.front().y, 400, 1e-6);
    EXPECT_NEAR(got.back().x, 600, 1e-6);
    // Stricter than the count of eight above: a regular polygon inscribed in the circle needs 26
    // sides to come within 1% of its area.
    EXPECT_NEAR(signed_area(got), kPi * 10000, kPi * 10000 * 0.01);
}

TEST_F(SnapTest, ParamPositionPerFamily) {
    const int l = line(0, 0, 100, 0);
    const int a = arc(500, 400, 50, 1.5 * kPi, 2.5 * kPi);  // 0.75 to 1.25 turns
    const Point2 sp[3] = {{100, 400}, {200, 450}, {300, 400}};
    // Only the stretch from 0.2 to 0.8 of the spline is kept, so 0.9 is outside the entity
    // although the full curve runs through it.
    const CurveParameters part{0.2, 0.8};
    const int s = new_spline_entity(sp, 3, 0, &part, nullptr, -1, -200, 0, 1, -1, 1);
    // Wanted results: 1 inside, 2 at an end, 0 outside. An end takes in 0.0001 to either side but
    // not 0.0002. Arc parameters are in turns and wrap: 0.1 counts as 1.1, inside 0.75 to 1.25,
    // while 0.5 fits in no turn.
    const struct {
        int entity;
        double t;
        int want;
    } cases[] = {
        {l, 0.5, 1},  {l, 0.99995, 2}, {l, -0.0001, 2}, {l, 1.0002, 0}, {a, 1.1, 1},     {a, 0.1, 1},
        {a, 0.75, 2}, {a, 0.5, 0},     {s, 0.5, 1},     {s, 0.2, 2},    {s, 0.80005, 2}, {s, 0.9, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(param_position(c.entity, c.t), c.want) << c.entity << " at " << c.t;
    // A point entity has no extent to be inside of, so even 0.5 gives 0.
    EXPECT_EQ(param_position(new_point_entity(EntityType::CPOINT, {1, 1}, 0, -1, -200, -1, 1), 0.5), 0);
}

}  // namespace
