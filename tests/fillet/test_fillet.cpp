// genfil and gencham through the real command loop: command lines are queued
// as the user types them (typed coordinates for every pick), the loop runs
// until the input is used up, and the entities are read back from their
// records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <algorithm>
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
#include "edit/edit.h"
#include "edit/fillet.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Registers just the fillet module, so the tests make their lines and arcs by direct calls and
// delete them with dbDeleteEntity. What a command does is judged by the records it leaves in the
// global drawing_context.
class FilletCommands : public CommandTest {
protected:
    void register_commands() override { edit_register_fillet(); }
};

// Two points go in with a count of -1; the tests that build longer strings pass the index of the
// last vertex instead (2 for three points). With the default layer -1 the line ends up on layer 0,
// which the "picked the other way" chamfer case relies on.
int line(Point2 a, Point2 b, int layer = -1, int depth = -200) {
    const Point2 p[2] = {a, b};
    return new_line_entity(p, -1, nullptr, layer, depth, 0, 1, -1, 1);
}

// The size check has to come first, since the loop indexes both lists by the same i. An ASSERT in
// a helper leaves the helper alone, so the calling test runs on after a mismatch.
void expect_points(int e, const std::vector<Point2>& want, const std::string& what) {
    const auto got = FilletCommands::points(e);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << what << " point " << i;
    }
}

// Angles are in radians and the arc runs counter-clockwise from start to end, so start may be the
// larger number: 3*pi/2 to 0 is the quarter turn through the lower right, not three quarters of a
// circle.
struct ArcWant {
    double radius, cx, cy, start, end;
};

// The type is asserted before the parameters are read, because other entity types need not have
// that record. The centre comes from the first point of the coordinate list, the radius and angles
// from ARC_PARAMETERS. Angles are compared as stored, without taking off whole turns, so an end of
// 2*pi would not match a wanted 0.
void expect_arc(int e, const ArcWant& w, const std::string& what) {
    ASSERT_EQ(dbEntityType(drawing_context, e), EntityType::ARC) << what;
    ArcParameters a{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::ARC_PARAMETERS, 0, 1), &a)) << what;
    const auto c = FilletCommands::points(e);
    ASSERT_FALSE(c.empty()) << what;
    EXPECT_NEAR(a.radius, w.radius, 1e-3) << what;
    EXPECT_NEAR(c[0].x, w.cx, 1e-3) << what;
    EXPECT_NEAR(c[0].y, w.cy, 1e-3) << what;
    EXPECT_NEAR(a.start_angle, w.start, 1e-3) << what;
    EXPECT_NEAR(a.end_angle, w.end, 1e-3) << what;
}

// Two lines meeting at (200, 100) at a right angle; the fillet of radius 5
// has its centre at (195, 105).
struct CornerCase {
    const char* what;
    const char* input;
    std::vector<Point2> first, second;  // the lines afterwards
    ArcWant arc;
};

TEST_F(FilletCommands, FilletAtARightAngleCorner) {
    const std::vector<Point2> a0 = {{100, 100}, {200, 100}}, b0 = {{200, 100}, {200, 200}};
    // The cut ends are the tangent points, one radius from the corner along each line: 200 - 5 =
    // 195 on the first, 100 + 5 = 105 on the second.
    const std::vector<Point2> a1 = {{100, 100}, {195, 100}}, b1 = {{200, 105}, {200, 200}};
    // Seen from (195, 105), the point (195, 100) lies at 3*pi/2 and (200, 105) at 0, so this arc
    // bulges towards the corner.
    const ArcWant quarter{5, 195, 105, 3 * kPi / 2, 0};
    // The picks are typed at the middle of each line, (150, 100) and (200, 150). Without Order
    // both pick orders give the same quarter arc. With Order the picks stay as typed, the arc runs
    // from 0 round to 3*pi/2, and each line keeps the 5 units between the corner and its tangent
    // point instead of the long piece.
    const CornerCase cases[] = {
        {"both trimmed", "Generate Fillet Radius 5 : X 150 Y 100 X 200 Y 150 \n", a1, b1, quarter},
        {"picked the other way round", "Generate Fillet Radius 5 : X 200 Y 150 X 150 Y 100 \n", a1, b1, quarter},
        {"no trim", "Generate Fillet Radius 5 Notrim : X 150 Y 100 X 200 Y 150 \n", a0, b0, quarter},
        {"first only", "Generate Fillet Radius 5 Trimfirst : X 150 Y 100 X 200 Y 150 \n", a1, b0, quarter},
        {"second only", "Generate Fillet Radius 5 Trimsecond : X 150 Y 100 X 200 Y 150 \n", a0, b1, quarter},
        // The trim bits follow their entities when the picks are exchanged.
        {"second only, exchanged", "Generate Fillet Radius 5 Trimsecond : X 200 Y 150 X 150 Y 100 \n", a1, b0, quarter},
        {"pick order kept: the long way round",
         "Generate Fillet Radius 5 Order : X 200 Y 150 X 150 Y 100 \n",
         {{195, 100}, {200, 100}},
         {{200, 100}, {200, 105}},
         {5, 195, 105, 0, 3 * kPi / 2}},
    };
    // Each case builds its own pair of lines and deletes them afterwards; leftovers would upset
    // the count of three and lie under the next case's picks.
    for (const auto& c : cases) {
        const int a = line(a0[0], a0[1]), b = line(b0[0], b0[1]);
        run(c.input);
        expect_points(a, c.first, std::string(c.what) + ": first line");
        expect_points(b, c.second, std::string(c.what) + ": second line");
        // Two lines plus one new entity. This is asserted before made_after, so what follows b can
        // only be the fillet.
        ASSERT_EQ(entity_count(), 3) << c.what << console_text();
        const int arc = made_after(b);
        expect_arc(arc, c.arc, c.what);
        dbDeleteEntity(drawing_context, arc);
        dbDeleteEntity(drawing_context, a);
        dbDeleteEntity(drawing_context, b);
    }
}

TEST_F(FilletCommands, FilletTakesTheFirstPickLookAndUndoesAsOneStep) {
    // Only the first line gets a layer and depth of its own, so the arc's look shows which of the
    // two picks it was taken from.
    const int a = line({100, 100}, {200, 100}, 7, 3), b = line({200, 100}, {200, 200});
    run("Generate Fillet Radius 5 Layer 2 : X 150 Y 100 X 200 Y 150 \n");
    const int arc = made_after(b);
    ASSERT_NE(arc, 0);
    // Layer 7 is the first pick's; the Layer 2 typed in the command does not win over it.
    EXPECT_EQ(dbEntityHeader(drawing_context, arc)->layer, 7);
    EXPECT_EQ(dbEntityHeader(drawing_context, arc)->depth, 3);
    EXPECT_NE(dbEntityHeader(drawing_context, arc)->element, 0);

    // A single undo has to take back the new arc and both trims together, which the count and the
    // two point lists below confirm.
    EXPECT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(entity_count(), 2);
    expect_points(a, {{100, 100}, {200, 100}}, "first undone");
    expect_points(b, {{200, 100}, {200, 200}}, "second undone");
}

// A line across an arc of radius 100 about (500, 500), 0 to pi.
struct ArcCase {
    const char* what;
    Point2 from, to;  // the line
    const char* input;
    std::vector<Point2> line_after;
    ArcWant fillet;
    double arc_start, arc_end;  // the picked arc afterwards
};

TEST_F(FilletCommands, FilletBetweenALineAndAnArc) {
    // Inside the arc the fillet's centre is 100 - 10 = 90 from (500, 500) and 10 above the line y
    // = 550, so 60 above the arc's centre. That gives x = 500 + sqrt(8100 - 3600), about 567.08,
    // and an angle of about 0.730. The line is touched straight below the centre, at the same x.
    const double in_x = 500 + std::sqrt(90.0 * 90 - 60.0 * 60), in_a = std::atan2(60.0, in_x - 500);
    // Outside the arc the centre is 100 + 10 = 110 away and 10 below the line y = 580, so 70 up: x
    // = 500 + sqrt(12100 - 4900), about 584.85, and an angle of about 0.690.
    const double out_x = 500 + std::sqrt(110.0 * 110 - 70.0 * 70), out_a = std::atan2(70.0, out_x - 500);
    // The second pick of each case is typed close to where the fillet touches the arc; (574.5,
    // 566.7), for instance, is about 100 from (500, 500) at an angle of 0.730. Inside, the
    // touching point has the same angle seen from both centres. Outside, the fillet sees it
    // looking back towards the arc's centre, hence pi + out_a in the fillet while the picked arc
    // is still cut at out_a.
    const ArcCase cases[] = {
        {"inside the arc: cut at the fillet's own angle",
         {350, 550},
         {650, 550},
         "Generate Fillet Radius 10 : X 560 Y 550 X 574.5 Y 566.7 \n",
         {{350, 550}, {in_x, 550}},
         {10, in_x, 560, 3 * kPi / 2, in_a},
         in_a,
         kPi},
        {"outside the arc: cut half a turn on",
         {300, 580},
         {700, 580},
         "Generate Fillet Radius 10 : X 590 Y 580 X 577.1 Y 563.6 \n",
         {{out_x, 580}, {700, 580}},
         {10, out_x, 570, kPi / 2, kPi + out_a},
         0,
         out_a},
    };
    for (const auto& c : cases) {
        const int l = line(c.from, c.to);
        // Made after the line, so that made_after(arc) further down finds the fillet.
        const int arc = new_arc_entity(100, 500, 500, 0, kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
        run(c.input);
        expect_points(l, c.line_after, c.what);
        // The picked arc is changed in place: the inside case loses the part from 0 to in_a, the
        // outside case the part from out_a to pi.
        const auto r = range(arc);
        EXPECT_NEAR(r.first, c.arc_start, 1e-3) << c.what;
        EXPECT_NEAR(r.second, c.arc_end, 1e-3) << c.what;
        ASSERT_EQ(entity_count(), 3) << c.what << console_text();
        const int f = made_after(arc);
        expect_arc(f, c.fillet, c.what);
        for (int e : {f, arc, l}) dbDeleteEntity(drawing_context, e);
    }
}

// A line running along the zero direction, a hair either side of it: the
// end at the corner is cut however the angles fall about the zero turn.
TEST_F(FilletCommands, FilletTrimsLinesAlongTheZeroDirection) {
    // Over a length of 100, a tilt of 1e-9 turns the line by about 1e-11 radians, so its direction
    // falls just above 0 or just below a full turn. A plain comparison of angles could then take
    // the wrong end for the one at the corner.
    for (const double tilt : {-1e-9, 0.0, 1e-9}) {
        // 0.3 and 2.9 have no exact binary form, so these corners carry rounding errors that the
        // whole numbers do not.
        for (const double off : {0.0, 0.3, 2.9}) {
            const std::string what = "tilt " + std::to_string(tilt) + ", offset " + std::to_string(off);
            const double x = 100 + off, y = 500 + off;
            char input[200];
            // Corner at (x, y): a line running right, one running down.
            const int a = line({x, y}, {x + 100, y + tilt}), b = line({x, y}, {x, y - 100});
            // The pick leaves the tilt out: halfway along the line it amounts to 5e-10, far below
            // the four decimals typed.
            std::snprintf(input, sizeof input, "Generate Fillet Radius 5 : X %.4f Y %.4f X %.4f Y %.4f \n", x + 50, y,
                          x, y - 50);
            run(input);
            expect_points(a, {{x + 5, y}, {x + 100, y + tilt}}, "top-left corner, " + what);
            expect_points(b, {{x, y - 5}, {x, y - 100}}, "top-left corner, " + what);
            // Corner at (x, y - 300): one running up to it, the second running right.
            const double yb = y - 300;
            // The first line ends at the corner here, whereas both lines of the other pair start
            // there, so trimming is tried at either end of a line. At 300 below, this corner is
            // clear of the first pair, which reaches down only 100.
            const int c = line({x, yb + 50}, {x, yb}), d = line({x, yb}, {x + 100, yb + tilt});
            std::snprintf(input, sizeof input, "Generate Fillet Radius 5 : X %.4f Y %.4f X %.4f Y %.4f \n", x, yb + 30,
                          x + 50, yb);
            run(input);
            expect_points(c, {{x, yb + 50}, {x, yb + 5}}, "bottom-left corner, " + what);
            expect_points(d, {{x + 5, yb}, {x + 100, yb + tilt}}, "bottom-left corner, " + what);
            // The arcs stand after b and d. What follows a is b, and what follows c is d, so the
            // type check keeps this loop from deleting a line it has yet to reach.
            for (int e : {a, b, c, d}) {
                const int arc = made_after(e);
                if (arc && dbEntityType(drawing_context, arc) == EntityType::ARC) dbDeleteEntity(drawing_context, arc);
                dbDeleteEntity(drawing_context, e);
            }
        }
    }
}

// A string's end segment is trimmed at its free end only.
TEST_F(FilletCommands, FilletTrimsTheEndSegmentOfAString) {
    // The second segment is the one picked. Its vertex at (100, 100) also ends the first segment
    // and must stay put; only the free end moves, from (200, 100) to (195, 100).
    const Point2 p[3] = {{100, 200}, {100, 100}, {200, 100}};
    const int s = new_line_entity(p, 2, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = line({200, 100}, {200, 200});
    run("Generate Fillet Radius 5 : X 150 Y 100 X 200 Y 150 \n");
    expect_points(s, {{100, 200}, {100, 100}, {195, 100}}, "string");
    expect_points(b, {{200, 105}, {200, 200}}, "line");
}

// Each cycle refused: nothing is made and nothing changes.
TEST_F(FilletCommands, FilletRefusals) {
    struct Case {
        const char* what;
        const char* input;
        // Null where the case checks only that the drawing is unchanged and not what the console
        // says.
        const char* message;
    } cases[] = {
        {"no radius", "Generate Fillet : X 150 Y 100 X 200 Y 150 \n", "A radius must be entered."},
        {"zero radius", "Generate Fillet Radius 0 : X 150 Y 100 X 200 Y 150 \n", nullptr},
        {"one entity", "Generate Fillet Radius 5 : X 150 Y 100 \n", nullptr},
        {"radius too large for the parallel lines", "Generate Fillet Radius 5 : X 150 Y 100 X 150 Y 104 \n",
         "No solution found."},
    };
    for (const auto& c : cases) {
        const int a = line({100, 100}, {200, 100}), b = line({200, 100}, {200, 200});
        // Runs 4 above the first line, where a circle touching both has a radius of 2, so 5 cannot
        // fit. It stops at 190 to stay clear of the upright line.
        const int p = line({100, 104}, {190, 104});
        // Emptied for each case, so that a message found below was printed by this command and not
        // by an earlier one.
        console_text().clear();
        run(c.input);
        EXPECT_EQ(entity_count(), 3) << c.what;
        expect_points(a, {{100, 100}, {200, 100}}, c.what);
        expect_points(b, {{200, 100}, {200, 200}}, c.what);
        if (c.message) {
            EXPECT_NE(console_text().find(c.message), std::string::npos) << c.what << console_text();
        }
        for (int e : {a, b, p}) dbDeleteEntity(drawing_context, e);
    }
}

// Two lines meeting at (200, 300): the first runs in from the left, the
// second up from the corner.
struct ChamferCase {
    const char* what;
    const char* input;
    // The cut's points are in pick order: it starts on the line picked first and ends on the
    // other.
    std::vector<Point2> first, second, cut;
    int layer;  // the cut's: the first pick's
};

TEST_F(FilletCommands, ChamferAtACorner) {
    const std::vector<Point2> a0 = {{100, 300}, {200, 300}}, b0 = {{200, 300}, {200, 400}};
    // Distance is measured from the corner along the first pick. The second line is cut at the
    // same distance, at Other, or where a cut leaving at Angle meets it: 3 * tan(30) = sqrt(3),
    // about 1.73. Picks are not exchanged as in a fillet, so picking the upright line first puts
    // the 3 on it and the 1.73 on the level one.
    const ChamferCase cases[] = {
        {"one distance cuts both",
         "Generate Chamfer Distance 3 : X 150 Y 300 X 200 Y 350 \n",
         {{100, 300}, {197, 300}},
         {{200, 303}, {200, 400}},
         {{197, 300}, {200, 303}},
         5},
        {"two distances",
         "Generate Chamfer Distance 3 Other 6 : X 150 Y 300 X 200 Y 350 \n",
         {{100, 300}, {197, 300}},
         {{200, 306}, {200, 400}},
         {{197, 300}, {200, 306}},
         5},
        {"distance and angle",
         "Generate Chamfer Distance 3 Angle 30 : X 150 Y 300 X 200 Y 350 \n",
         {{100, 300}, {197, 300}},
         {{200, 300 + std::sqrt(3.0)}, {200, 400}},
         {{197, 300}, {200, 300 + std::sqrt(3.0)}},
         5},
        {"picked the other way",
         "Generate Chamfer Distance 3 Angle 30 : X 200 Y 350 X 150 Y 300 \n",
         {{100, 300}, {200 - std::sqrt(3.0), 300}},
         {{200, 303}, {200, 400}},
         {{200, 303}, {200 - std::sqrt(3.0), 300}},
         0},
        {"no trim",
         "Generate Chamfer Distance 3 Notrim : X 150 Y 300 X 200 Y 350 \n",
         a0,
         b0,
         {{197, 300}, {200, 303}},
         5},
        {"second only",
         "Generate Chamfer Distance 3 Trimsecond : X 150 Y 300 X 200 Y 350 \n",
         a0,
         {{200, 303}, {200, 400}},
         {{197, 300}, {200, 303}},
         5},
    };
    for (const auto& c : cases) {
        // Layer 5 for the first line against 0 for the second lets the cut's layer show which line
        // was picked first.
        const int a = line(a0[0], a0[1], 5, 2), b = line(b0[0], b0[1]);
        run(c.input);
        expect_points(a, c.first, std::string(c.what) + ": first");
        expect_points(b, c.second, std::string(c.what) + ": second");
        ASSERT_EQ(entity_count(), 3) << c.what << console_text();
        const int cut = made_after(b);
        EXPECT_EQ(dbEntityType(drawing_context, cut), EntityType::LINE) << c.what;
        EXPECT_EQ(dbEntityHeader(drawing_context, cut)->layer, c.layer) << c.what;
        expect_points(cut, c.cut, std::string(c.what) + ": cut");
        for (int e : {cut, a, b}) dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(FilletCommands, ChamferUndoRestoresBothLines) {
    const int a = line({100, 300}, {200, 300}), b = line({200, 300}, {200, 400});
    run("Generate Chamfer Distance 3 : X 150 Y 300 X 200 Y 350 \n");
    ASSERT_EQ(entity_count(), 3);
    // As with the fillet, one undo removes the cut and gives both lines their old ends back.
    EXPECT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(entity_count(), 2);
    expect_points(a, {{100, 300}, {200, 300}}, "first undone");
    expect_points(b, {{200, 300}, {200, 400}}, "second undone");
}

// The end segment of a string whose cut would fall on the string's far end
// (its other vertices lie beyond the corner) and a middle segment are
// refused, as are parallel lines.
TEST_F(FilletCommands, ChamferRefusals) {
    // In the last case the picked segment, (100, 500) to (160, 500), would meet the upright line's
    // extension at (200, 500). The end nearest that corner, (160, 500), is shared with the next
    // segment and cannot be moved, while the free end (100, 500) is on the far side.
    struct Case {
        const char* what;
        std::vector<Point2> string;
        const char* input;
    } cases[] = {
        {"middle segment of a string",
         {{100, 500}, {200, 500}, {200, 600}, {300, 600}},
         "Generate Chamfer Distance 3 : X 200 Y 550 X 150 Y 700 \n"},
        {"parallel", {{100, 650}, {300, 650}}, "Generate Chamfer Distance 3 : X 150 Y 650 X 150 Y 700 \n"},
        {"first segment whose string goes on past the corner",
         {{100, 500}, {160, 500}, {160, 560}},
         "Generate Chamfer Distance 3 : X 120 Y 500 X 200 Y 750 \n"},
    };
    for (const auto& c : cases) {
        // The three entities are made afresh for each case: the level line is the second pick of
        // the first two cases, the upright one that of the last.
        const int s = new_line_entity(c.string.data(), int(c.string.size()) - 1, nullptr, -1, -200, 0, 1, -1, 1);
        const int l = line({100, 700}, {300, 700});
        const int up = line({200, 600}, {200, 800});
        console_text().clear();
        run(c.input);
        EXPECT_EQ(entity_count(), 3) << c.what;
        expect_points(s, c.string, c.what);
        EXPECT_NE(console_text().find("No solution found."), std::string::npos) << c.what << console_text();
        for (int e : {s, l, up}) dbDeleteEntity(drawing_context, e);
    }
}

}  // namespace

namespace {

// A cut at a right angle to the first line runs along the second: no point.
TEST_F(FilletCommands, ChamferCutAlongTheSecondLineHasNoSolution) {
    // The cut would leave (197, 300) straight up along x = 197 and never meet the second line at x
    // = 200, so no distance along that line can be worked out.
    const int a = line({100, 300}, {200, 300}), b = line({200, 300}, {200, 400});
    run("Generate Chamfer Distance 3 Angle 90 : X 150 Y 300 X 200 Y 350 \n");
    EXPECT_EQ(entity_count(), 2);
    EXPECT_NE(console_text().find("No solution found."), std::string::npos) << console_text();
    expect_points(a, {{100, 300}, {200, 300}}, "first");
    expect_points(b, {{200, 300}, {200, 400}}, "second");
}

// The last segment of a string short of the corner is carried out to the
// cut; the line beyond the corner is cut back.
TEST_F(FilletCommands, ChamferExtendsTheEndOfAString) {
    // The string stops at (180, 300), 20 short of the corner at (200, 300), so its end has to grow
    // to 197 rather than shrink.
    const Point2 p[3] = {{100, 400}, {100, 300}, {180, 300}};
    const int s = new_line_entity(p, 2, nullptr, -1, -200, 0, 1, -1, 1);
    // This line crosses the corner's height. The pick at (200, 350) is on the upper part, so that
    // part is kept and the start moves from 250 up to 303.
    const int b = line({200, 250}, {200, 400});
    run("Generate Chamfer Distance 3 : X 150 Y 300 X 200 Y 350 \n");
    expect_points(s, {{100, 400}, {100, 300}, {197, 300}}, "string");
    expect_points(b, {{200, 303}, {200, 400}}, "line");
    expect_points(made_after(b), {{197, 300}, {200, 303}}, "cut");
}

// A pick that is full ends with ':', so the command goes on with the next
// pair under the same options until a pick gives nothing.
TEST_F(FilletCommands, FilletRepeatsWhileThePickEndsWithAColon) {
    const int a = line({100, 100}, {200, 100}), b = line({200, 100}, {200, 200});
    const int c = line({100, 300}, {200, 300}), d = line({200, 300}, {200, 400});
    // Two pairs of picks follow one set of options. The radius is typed once and must still be 5
    // for the second corner.
    run("Generate Fillet Radius 5 : X 150 Y 100 X 200 Y 150 X 150 Y 300 X 200 Y 350 \n");
    // Four lines and one arc for each corner.
    EXPECT_EQ(entity_count(), 6) << console_text();
    expect_points(a, {{100, 100}, {195, 100}}, "first corner");
    expect_points(c, {{100, 300}, {195, 300}}, "second corner");
    expect_points(d, {{200, 305}, {200, 400}}, "second corner");
    (void)b;
}

}  // namespace
