// Splines, cross-hatches and ellipses through the real command loop: the
// command lines are queued as typed (typed coordinates for every pick), the
// loop runs until the input is used up, and the new entities are read back
// from their records.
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
#include "draw/curves.h"
#include "draw/draw.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Point2> points_of(int e, int sub, int n = 1) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, sub, n, &length);
    std::vector<Point2> out;
    if (!data || length % int(sizeof(Point2)) != 0) return out;
    out.resize(size_t(length) / sizeof(Point2));
    std::memcpy(out.data(), data, size_t(length));
    return out;
}

template <class T>
bool record_of(int e, int type, T* out) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, e, type, 0, 1, &length);
    if (!data || length != int(sizeof(T))) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

void expect_points(const std::vector<Point2>& got, const std::vector<Point2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << "point " << i;
    }
}

// An empty drawing on the sheet (0, 0)-(1000, 800), one pixel per unit.
class CurveCommands : public CommandTest {
protected:
    void register_commands() override { draw_register_commands(); }

    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure()) return;
    }

    void run(const std::string& text) {
        abort_code = -1;
        CommandTest::run(text);
    }

    // Entities of the drawing besides the drawing and its viewport.
    std::vector<int> created() {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            if (t != EntityType::DRAWING && t != EntityType::VIEWPORT) out.push_back(e);
        }
        return out;
    }
    void clear_drawing() {
        for (int e : created()) dbDeleteEntity(drawing_context, e);
        console_text().clear();
    }
    template <class... A>
    bool said(const char* catalogue, int number, const A&... args) {
        std::string text;
        if (!msg_text(catalogue, number, text, args...)) return false;
        return console_text().find(text) != std::string::npos;
    }
};

// ---- the three curves ----

struct CurveCase {
    const char* input;
    int type;
    int sub;                     // coordinate list: 0 open, 4 closed
    std::vector<Point2> points;  // of the first curve
    int curves;
    int degree;  // B-splines only
};

const CurveCase kCurves[] = {
    // Exact repeats are dropped before the curve is made.
    {"Draw Spline : X 10 Y 10 X 10 Y 10 X 50 Y 20 X 90 Y 10 \n",
     EntityType::SPLINE,
     0,
     {{10, 10}, {50, 20}, {90, 10}},
     1,
     0},
    // Closed: the pick closes the list on its first point.
    {"Draw Spline Closed : X 10 Y 10 X 50 Y 20 X 90 Y 10 \n",
     EntityType::SPLINE,
     4,
     {{10, 10}, {50, 20}, {90, 10}, {10, 10}},
     1,
     0},
    {"Draw Bezier : X 0 Y 0 X 30 Y 60 X 60 Y 60 X 90 Y 0 \n",
     EntityType::BEZIER,
     0,
     {{0, 0}, {30, 60}, {60, 60}, {90, 0}},
     1,
     0},
    // ':' asks for the next curve.
    {"Draw Bezier Closed : X 0 Y 0 X 30 Y 60 X 60 Y 0 : X 100 Y 0 X 130 Y 60 X 160 Y 0 \n",
     EntityType::BEZIER,
     4,
     {{0, 0}, {30, 60}, {60, 0}, {0, 0}},
     2,
     0},
    {"Draw Bspline : X 0 Y 0 X 30 Y 60 X 60 Y 0 \n", EntityType::BSPLINE, 0, {{0, 0}, {30, 60}, {60, 0}}, 1, 2},
    {"Draw Bspline Degree 3 : X 0 Y 0 X 30 Y 60 X 60 Y 60 X 90 Y 0 \n",
     EntityType::BSPLINE,
     0,
     {{0, 0}, {30, 60}, {60, 60}, {90, 0}},
     1,
     3},
};

TEST_F(CurveCommands, CurvesAreMadeThroughTheCleanedPoints) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.input);
        run(c.input);
        EXPECT_EQ(abort_code, 0);
        const std::vector<int> made = created();
        ASSERT_EQ(int(made.size()), c.curves);
        for (int e : made) EXPECT_EQ(dbEntityType(drawing_context, e), c.type);
        expect_points(points_of(made[0], c.sub), c.points);
        EXPECT_EQ(points_of(made[0], kCoordClosedCurve).empty(), c.sub == 0);  // sub 0 reads any list
        CurveParameters range{};
        ASSERT_TRUE(record_of(made[0], RecordType::CURVE_PARAMETERS, &range));
        EXPECT_EQ(range.t0, 0.0);
        EXPECT_EQ(range.t1, 1.0);
        BsplineDegree degree{};
        EXPECT_EQ(record_of(made[0], RecordType::BSPLINE_DEGREE, &degree), c.degree != 0);
        if (c.degree) {
            EXPECT_EQ(degree.degree, c.degree);
        }
        clear_drawing();
    }
}

TEST_F(CurveCommands, CurvesWithTooFewPointsOrTooHighADegreeAreNotMade) {
    struct Case {
        const char* input;
        bool degree_message;
    };
    const Case cases[] = {
        {"Draw Spline : X 10 Y 10 X 50 Y 20 \n", false},
        // Four points, but only two different ones.
        {"Draw Bezier : X 10 Y 10 X 10 Y 10 X 50 Y 20 X 50 Y 20 \n", false},
        {"Draw Bspline Degree 3 : X 0 Y 0 X 30 Y 60 X 60 Y 0 \n", true},
        // Too few points end the command before the degree is looked at.
        {"Draw Bspline Degree 3 : X 0 Y 0 X 30 Y 60 \n", false},
        // A repeat counts as picked for the degree: four picks allow degree 3,
        // but they clean to two points.
        {"Draw Bspline Degree 3 : X 0 Y 0 X 0 Y 0 X 30 Y 60 X 30 Y 60 \n", false},
        // Four picks clean to three points: too few for degree 3 after all.
        {"Draw Bspline Degree 3 : X 0 Y 0 X 0 Y 0 X 30 Y 60 X 60 Y 0 \n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        EXPECT_EQ(abort_code, 0);
        EXPECT_TRUE(created().empty());
        EXPECT_EQ(said("app_msg", 24, 3, 3), c.degree_message) << console_text();
        clear_drawing();
    }
    // The second curve of a command fails alone: the first one stays.
    run("Draw Spline : X 0 Y 0 X 50 Y 20 X 90 Y 10 : X 0 Y 0 X 1 Y 1 \n");
    EXPECT_EQ(created().size(), 1u);
}

TEST_F(CurveCommands, CreationOptionsReachTheCurveAndUndoTakesItAway) {
    run("Draw Spline Layer 7 Pen Font 3 Weight 2 : X 0 Y 0 X 50 Y 20 X 90 Y 10 : X 0 Y 100 X 50 Y 120 X 90 Y 100 \n");
    const std::vector<int> made = created();
    ASSERT_EQ(made.size(), 2u);
    for (int e : made) {
        EXPECT_EQ(dbEntityLayer(drawing_context, e), 7);
        EXPECT_EQ(pen_word(e), 3 | (2 << 8));
    }
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());
}

// ---- cross-hatches ----

TEST_F(CurveCommands, HatchesTakeTheirLoopsSpacingAndAngle) {
    struct Case {
        const char* input;
        double spacing, angle;
        std::vector<std::vector<Point2>> loops;  // outer boundary, then holes
    };
    const std::vector<Point2> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const Case cases[] = {
        // Without an angle: this decimal value, not pi / 4.
        {"Draw Hatch Spacing 5 : X 0 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 100 \n", 5, 0.78539816, {square}},
        // A negative angle gains a turn; points on a straight run are dropped.
        {"Draw Hatch Spacing 2.5 Angle -45 : X 0 Y 0 X 50 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 100 \n",
         2.5,
         315 / 57.29577951,
         {square}},
        {"Draw Hatch Spacing 5 Angle 30 : X 0 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 100 : X 20 Y 20 X 40 Y 20 X 40 Y 40 \n",
         5,
         30 / 57.29577951,
         {square, {{20, 20}, {40, 20}, {40, 40}, {20, 20}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        EXPECT_EQ(abort_code, 0);
        const std::vector<int> made = created();
        ASSERT_EQ(made.size(), 1u);
        const int e = made[0];
        EXPECT_EQ(dbEntityType(drawing_context, e), EntityType::XHATCH);
        XhatchData x{};
        ASSERT_TRUE(record_of(e, RecordType::XHATCH_DATA, &x));
        EXPECT_DOUBLE_EQ(x.spacing, c.spacing);
        EXPECT_DOUBLE_EQ(x.angle, c.angle);
        expect_points(points_of(e, kCoordOuterBoundary), c.loops[0]);
        for (size_t h = 1; h < c.loops.size(); ++h) expect_points(points_of(e, kCoordHole, int(h)), c.loops[h]);
        EXPECT_TRUE(points_of(e, kCoordHole, int(c.loops.size())).empty());
        clear_drawing();
    }
}

TEST_F(CurveCommands, HatchesWithoutSpacingOrAFullLoopAreNotMade) {
    const char* inputs[] = {
        "Draw Hatch Spacing 0 : X 0 Y 0 X 100 Y 0 X 100 Y 100 \n",
        // Two points close to three: too few.
        "Draw Hatch Spacing 5 : X 0 Y 0 X 100 Y 0 \n",
        // Four points that clean to three.
        "Draw Hatch Spacing 5 : X 0 Y 0 X 50 Y 0 X 100 Y 0 \n",
        // A bad hole loses the whole hatch.
        "Draw Hatch Spacing 5 : X 0 Y 0 X 100 Y 0 X 100 Y 100 : X 20 Y 20 X 40 Y 20 \n",
    };
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        run(in);
        EXPECT_EQ(abort_code, 0);
        EXPECT_TRUE(created().empty());
    }
    // The spacing is required: the command does not run without it.
    run("Draw Hatch : X 0 Y 0 X 100 Y 0 X 100 Y 100 \n");
    EXPECT_TRUE(created().empty());
}

TEST_F(CurveCommands, HatchPenUsesItsOwnOptionNumbers) {
    run("Draw Hatch Spacing 5 Layer 4 Pen Font 2 Weight 3 : X 0 Y 0 X 100 Y 0 X 100 Y 100 \n");
    ASSERT_EQ(created().size(), 1u);
    const int e = created()[0];
    EXPECT_EQ(dbEntityLayer(drawing_context, e), 4);
    EXPECT_EQ(pen_word(e), 2 | (3 << 8));
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());
}

// ---- ellipses ----

struct Ellipse {
    double a, b, cx, cy, start, end, inclination;
};

struct EllipseCase {
    const char* input;
    std::vector<Ellipse> made;
    bool derived_message;  // app_msg 29
    // The picks of a mode with a fixed count end on their last point and
    // the command asks again: the closing newline brings no points, which
    // ends the command with code 10.
    int code = 0;
};

const double kDeg = 57.29577951308232;

const EllipseCase kEllipses[] = {
    // Mode 0: one ellipse at every picked centre.
    {"Draw Ellipse Major 10 Minor 4 : X 100 Y 100 X 200 Y 100 X 300 Y 150 \n",
     {{10, 4, 100, 100, 0, 2 * kPi, 0}, {10, 4, 200, 100, 0, 2 * kPi, 0}, {10, 4, 300, 150, 0, 2 * kPi, 0}},
     false},
    // ':' asks for more centres.
    {"Draw Ellipse Major 10 Minor 4 : X 100 Y 100 : X 200 Y 200 \n",
     {{10, 4, 100, 100, 0, 2 * kPi, 0}, {10, 4, 200, 200, 0, 2 * kPi, 0}},
     false},
    {"Draw Ellipse Major 10 : X 100 Y 100 \n", {{10, 5, 100, 100, 0, 2 * kPi, 0}}, true},
    {"Draw Ellipse Minor 3 : X 100 Y 100 \n", {{6, 3, 100, 100, 0, 2 * kPi, 0}}, true},
    {"Draw Ellipse Major 10 Minor 4 Start -90 End 90 Inclination 30 : X 100 Y 100 \n",
     {{10, 4, 100, 100, 270 / kDeg, 90 / kDeg, 30 / kDeg}},
     false},
    // Halves: start 0, end pi, the inclination by the half unless given.
    {"Draw Ellipse Major 10 Minor 4 Half 0 : X 0 Y 0 \n", {{10, 4, 0, 0, 0, kPi, kPi / 2}}, false},
    {"Draw Ellipse Major 10 Minor 4 Half 1 Start 45 : X 0 Y 0 \n", {{10, 4, 0, 0, 0, kPi, 0}}, false},
    {"Draw Ellipse Major 10 Minor 4 Half 2 : X 0 Y 0 \n", {{10, 4, 0, 0, 0, kPi, 3 * kPi / 2}}, false},
    {"Draw Ellipse Major 10 Minor 4 Half 3 Inclination 10 : X 0 Y 0 \n", {{10, 4, 0, 0, 0, kPi, 10 / kDeg}}, false},
    // Picked values: the centre first, then the first semi-axis, the second
    // and the inclination, each as it is picked.
    {"Draw Ellipse Pickmajor Minor 4 : X 100 Y 100 X 88 Y 150 \n", {{12, 4, 100, 100, 0, 2 * kPi, 0}}, false, 10},
    {"Draw Ellipse Major 10 Pickminor : X 100 Y 100 X 150 Y 97 \n", {{10, 3, 100, 100, 0, 2 * kPi, 0}}, false, 10},
    {"Draw Ellipse Pickmajor Pickminor : X 100 Y 100 X 120 Y 0 X 0 Y 95 \n",
     {{20, 5, 100, 100, 0, 2 * kPi, 0}},
     false,
     10},
    {"Draw Ellipse Major 10 Minor 4 Pickinclination : X 100 Y 100 X 90 Y 110 \n",
     {{10, 4, 100, 100, 0, 2 * kPi, 3 * kPi / 4}},
     false,
     10},
    {"Draw Ellipse Pickmajor Minor 4 Pickinclination : X 100 Y 100 X 110 Y 0 X 100 Y 50 \n",
     {{10, 4, 100, 100, 0, 2 * kPi, -kPi / 2}},
     false,
     10},
    {"Draw Ellipse Major 10 Pickminor Pickinclination : X 100 Y 100 X 0 Y 104 X 110 Y 110 \n",
     {{10, 4, 100, 100, 0, 2 * kPi, kPi / 4}},
     false,
     10},
    {"Draw Ellipse Pickmajor Pickminor Pickinclination : X 100 Y 100 X 130 Y 0 X 0 Y 90 X 100 Y 200 \n",
     {{30, 10, 100, 100, 0, 2 * kPi, kPi / 2}},
     false,
     10},
    // A given value wins over its pick.
    {"Draw Ellipse Major 10 Pickmajor Minor 4 : X 100 Y 100 \n", {{10, 4, 100, 100, 0, 2 * kPi, 0}}, false},
    // A picked first semi-axis alone: the second is its half.
    {"Draw Ellipse Pickmajor : X 100 Y 100 X 112 Y 0 \n", {{12, 6, 100, 100, 0, 2 * kPi, 0}}, true, 10},
    // Box mode: the box's half sides, the longer one first.
    {"Draw Ellipse Box : X 0 Y 0 X 2 Y 6 \n", {{3, 1, 1, 3, 0, 2 * kPi, kPi / 2}}, false, 10},
    {"Draw Ellipse Box : X 10 Y 4 X 0 Y 0 \n", {{5, 2, 5, 2, 0, 2 * kPi, 0}}, false, 10},
    // Half ellipses that fill the box, flat and tall.
    {"Draw Ellipse Box Half 0 : X 0 Y 0 X 10 Y 4 \n", {{10, 2, 10, 2, kPi / 2, 3 * kPi / 2, 0}}, false, 10},
    {"Draw Ellipse Box Half 0 : X 0 Y 0 X 2 Y 6 \n", {{3, 2, 2, 3, 0, kPi, kPi / 2}}, false, 10},
    {"Draw Ellipse Box Half 1 : X 0 Y 0 X 10 Y 4 \n", {{5, 4, 5, 0, 0, kPi, 0}}, false, 10},
    {"Draw Ellipse Box Half 1 : X 0 Y 0 X 2 Y 6 \n", {{6, 1, 1, 0, kPi / 2, 3 * kPi / 2, -kPi / 2}}, false, 10},
    {"Draw Ellipse Box Half 2 : X 0 Y 0 X 10 Y 4 \n", {{10, 2, 0, 2, kPi / 2, 3 * kPi / 2, kPi}}, false, 10},
    {"Draw Ellipse Box Half 2 : X 0 Y 0 X 2 Y 6 \n", {{3, 2, 0, 3, 0, kPi, 3 * kPi / 2}}, false, 10},
    {"Draw Ellipse Box Half 3 : X 0 Y 0 X 10 Y 4 \n", {{5, 4, 5, 4, 0, kPi, kPi}}, false, 10},
    {"Draw Ellipse Box Half 3 : X 0 Y 0 X 2 Y 6 \n", {{6, 1, 1, 6, kPi / 2, 3 * kPi / 2, kPi / 2}}, false, 10},
};

TEST_F(CurveCommands, EllipsesFromValuesPicksAndBoxes) {
    for (const EllipseCase& c : kEllipses) {
        SCOPED_TRACE(c.input);
        run(c.input);
        EXPECT_EQ(abort_code, c.code);
        const std::vector<int> made = created();
        ASSERT_EQ(made.size(), c.made.size());
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            const Ellipse& w = c.made[i];
            EXPECT_EQ(dbEntityType(drawing_context, made[i]), EntityType::ELLIPSE);
            EllipseParameters p{};
            ASSERT_TRUE(record_of(made[i], RecordType::ELLIPSE_PARAMETERS, &p));
            EXPECT_NEAR(p.major, w.a, 1e-12);
            EXPECT_NEAR(p.minor, w.b, 1e-12);
            EXPECT_NEAR(p.start_angle, w.start, 1e-12);
            EXPECT_NEAR(p.end_angle, w.end, 1e-12);
            EXPECT_NEAR(p.inclination, w.inclination, 1e-12);
            expect_points(points_of(made[i], 0), {{w.cx, w.cy}});
        }
        EXPECT_EQ(said("app_msg", 29), c.derived_message) << console_text();
        clear_drawing();
    }
}

TEST_F(CurveCommands, EllipseRefusals) {
    struct Case {
        const char* input;
        int code;
        int message;  // app_msg, 0 none
    };
    const Case cases[] = {
        {"Draw Ellipse : X 100 Y 100 \n", 10, 28},
        {"Draw Ellipse Start 10 Pickinclination : X 100 Y 100 X 0 Y 0 \n", 10, 28},
        {"Draw Ellipse Major 3 Minor 5 : X 100 Y 100 \n", 10, 30},
        {"Draw Ellipse Major 4 Minor 4 : X 100 Y 100 \n", 10, 30},
        {"Draw Ellipse Pickmajor Minor 5 : X 100 Y 100 X 103 Y 0 \n", 10, 30},
        // A square box makes a circle, which is no ellipse.
        {"Draw Ellipse Box : X 0 Y 0 X 4 Y 4 \n", 10, 30},
        // One location where the mode needs two.
        {"Draw Ellipse Pickmajor Minor 2 : X 100 Y 100 \n", 10, 0},
        {"Draw Ellipse Box : X 0 Y 0 \n", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        run(c.input);
        EXPECT_EQ(abort_code, c.code);
        EXPECT_TRUE(created().empty());
        if (c.message) {
            EXPECT_TRUE(said("app_msg", c.message)) << console_text();
        }
        clear_drawing();
    }
    // An aborted pick ends the command with its own code.
    abort_code = -1;
    queue_string("Draw Ellipse Major 10 Minor 4 : X 100 Y 100 ");
    queue_key_code(2);
    command_loop();
    EXPECT_EQ(abort_code, 20);
    EXPECT_TRUE(created().empty());
}

TEST_F(CurveCommands, EllipseOptionsAndUndoOfTheWholeCommand) {
    run("Draw Ellipse Major 10 Minor 4 Layer 5 Pen Font 1 Weight 4 : X 100 Y 100 X 200 Y 100 X 300 Y 100 \n");
    const std::vector<int> made = created();
    ASSERT_EQ(made.size(), 3u);
    for (int e : made) {
        EXPECT_EQ(dbEntityLayer(drawing_context, e), 5);
        EXPECT_EQ(pen_word(e), 1 | (4 << 8));
    }
    // One undo step takes all three away.
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());

    // The isometric plane is stored one above the option's value.
    run("Draw Ellipse Major 10 Minor 4 Isoplane 1 : X 100 Y 100 \n");
    ASSERT_EQ(created().size(), 1u);
    EXPECT_EQ(points_of(created()[0], 2).size(), 1u);
    EXPECT_TRUE(points_of(created()[0], 1).empty());
}

// The pick evaluation on its own: the points that are not the centre are
// read in the order first semi-axis, second semi-axis, inclination.
TEST(EllipseFromPicks, ReadsEachPickedValueFromItsPoint) {
    const Point2 pts[4] = {{10, 20}, {4, 99}, {-50, 28}, {10, 15}};
    struct Case {
        int mode;
        double a, b, inclination;
    };
    const Case cases[] = {
        {1, 6, 1, 0.5},
        {2, 1, 79, 0.5},
        {3, 6, 8, 0.5},
        {4, 1, 1, std::atan2(79.0, -6.0)},
        {5, 6, 1, std::atan2(8.0, -60.0)},
        {6, 1, 79, std::atan2(8.0, -60.0)},
        {7, 6, 8, -kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        double a = 1, b = 1, cx = 0, cy = 0, inclination = 0.5;
        ellipse_from_picks(c.mode, pts, &a, &b, &cx, &cy, &inclination);
        EXPECT_EQ(cx, 10);
        EXPECT_EQ(cy, 20);
        EXPECT_DOUBLE_EQ(a, c.a);
        EXPECT_DOUBLE_EQ(b, c.b);
        EXPECT_DOUBLE_EQ(inclination, c.inclination);
    }
}

}  // namespace
