// The curve, hatch, polygon, string, ellipse and arc change commands through
// the real command loop: entities are picked by ID or by a typed location,
// points are typed, and the records are read back.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "edit/curveedit.h"
#include "edit/edit.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"

namespace {

// The tests build entities directly with the construction functions, then change them through
// run_on, which feeds one typed command line to the command loop, or by calling replace_coord_run.
// Results are read back from the records of the shared drawing_context with list, list_sub,
// list_count and record, and refusals are recognised by their console text. Since run_on clears
// the console and starts a new undo step before its command, a text check sees the latest command
// alone and dbUndoLast takes back just that command.
class CurveEdit : public CommandTest {
protected:
    void register_commands() override { edit_register_curveedit(); }

    // The entity ID is placed between the two halves. With e = 7, "Change Arc Start 120" and ":
    // \n" become "Change Arc Start 120 : ID 7 : \n". The second half carries what the command
    // still needs after the pick, such as points, and has to end the line itself.
    void run_on(int e, const std::string& before, const std::string& after) {
        console_text().clear();
        dbInitUndo(drawing_context, "edit");
        run(before + " : ID " + std::to_string(e) + " " + after);
    }

    // A point is two doubles, 16 bytes, so the byte length divided by 16 is the point count. An
    // absent record gives an empty vector.
    static std::vector<Point2> list(int e, int sub, int n) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, sub, n, &length);
        std::vector<Point2> out(size_t(length > 0 ? length / 16 : 0));
        if (data && !out.empty()) std::memcpy(out.data(), data, out.size() * 16);
        return out;
    }
    // Passing 0 as the sub type matches any coordinate list, so n counts over outer boundaries and
    // holes alike, and the sub type found tells which one it is. The result is -1 when there is no
    // nth list.
    static int list_sub(int e, int n) {
        Srec* r = dbGetSrec(drawing_context, e, RecordType::COORDINATE_LIST, 0, n);
        return r ? r->sub : -1;
    }
    // Probes for list n + 1 until the lookup returns null, so n ends as the number of lists, 0 for
    // an entity without one.
    static int list_count(int e) {
        int n = 0;
        while (dbGetSrec(drawing_context, e, RecordType::COORDINATE_LIST, 0, n + 1)) ++n;
        return n;
    }
    // Copies the first record of the type into an R by memcpy, which needs no alignment of the
    // stored bytes. When the record is absent or shorter than R, the result stays zeroed, so a
    // comparison with a nonzero value then fails.
    template <typename R>
    static R record(int e, int type) {
        R r{};
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, type, 0, 1, &length);
        if (data && length >= int(sizeof r)) std::memcpy(&r, data, sizeof r);
        return r;
    }
};

// The size assertion leaves this helper before the loop can index past the shorter vector. It does
// not end the calling test, which goes on with its next check.
void expect_points(const std::vector<Point2>& got, const std::vector<Point2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    }
}

// Five points for four corners: a closed list repeats its first point at the end.
const std::vector<Point2> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

int make_bspline(const std::vector<Point2>& pts, bool closed, int degree) {
    return new_bspline_entity(pts.data(), int(pts.size()), closed, degree, nullptr, nullptr, -1, -200, 0, 1, -1, 1);
}

// The line constructor takes the number of segments, one less than the number of points: 200
// points are passed as 199.
int make_string(const std::vector<Point2>& pts) {
    return new_line_entity(pts.data(), int(pts.size()) - 1, nullptr, -1, -200, 0, 1, -1, 1);
}

TEST_F(CurveEdit, ArcAndEllipseParameters) {
    const int arc = new_arc_entity(10, 0, 0, 0, M_PI / 2, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(arc, 0);
    // Only a start past the end: the end moves one turn on.
    run_on(arc, "Change Arc Start 120", ": \n");
    auto a = record<ArcParameters>(arc, RecordType::ARC_PARAMETERS);
    EXPECT_NEAR(a.start_angle, 120 / 57.29577951, 1e-9);
    // The end was 90 degrees, which is before the new start of 120, so it becomes 90 + 360 = 450
    // degrees.
    EXPECT_NEAR(a.end_angle, M_PI / 2 + 6.283185307, 1e-9);
    EXPECT_NEAR(a.radius, 10, 1e-12);
    EXPECT_GE(dbUndoLast(drawing_context), 1);
    a = record<ArcParameters>(arc, RecordType::ARC_PARAMETERS);
    EXPECT_NEAR(a.start_angle, 0, 1e-12) << "undone";
    EXPECT_NEAR(a.end_angle, M_PI / 2, 1e-12) << "undone";

    // A zero or negative radius changes nothing.
    for (const char* bad : {"Change Arc Radius 0", "Change Arc Radius -4"}) {
        run_on(arc, bad, ": \n");
        EXPECT_NEAR(record<ArcParameters>(arc, RecordType::ARC_PARAMETERS).radius, 10, 1e-12) << bad;
    }
    // The undo above put the start back to 0, so -90 + 360 = 270 already lies past the start and
    // needs no further turn.
    run_on(arc, "Change Arc Radius 25 End -90", ": \n");
    a = record<ArcParameters>(arc, RecordType::ARC_PARAMETERS);
    EXPECT_NEAR(a.radius, 25, 1e-12);
    EXPECT_NEAR(a.end_angle, 270 / 57.29577951, 1e-9) << "a negative angle gains a turn";

    const int elp = new_ellipse_entity(20, 10, 0, 0, 0, 2 * M_PI, 0, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(elp, 0);
    // A minor axis of 30 would exceed the stored major axis of 20, so the whole command is
    // refused.
    run_on(elp, "Change Ellipse Minor 30", ": \n");
    EXPECT_NE(console_text().find("Major axis is less than or equal to the aminor axis."), std::string::npos);
    auto p = record<EllipseParameters>(elp, RecordType::ELLIPSE_PARAMETERS);
    EXPECT_NEAR(p.minor, 10, 1e-12) << "the ellipse stays as it was";
    // The same minor axis of 30 is accepted when the major axis grows in the same command. The
    // axes therefore have to be compared as the new pair, 40 and 30, and not one by one against
    // the stored values.
    run_on(elp, "Change Ellipse Major 40 Minor 30 Rotation 45", ": \n");
    p = record<EllipseParameters>(elp, RecordType::ELLIPSE_PARAMETERS);
    EXPECT_NEAR(p.major, 40, 1e-12);
    EXPECT_NEAR(p.minor, 30, 1e-12);
    EXPECT_NEAR(p.inclination, 45 / 57.29577951, 1e-9);
}

TEST_F(CurveEdit, CurveVertices) {
    // Moving vertex 0 of a closed B-spline moves its closing vertex too.
    const int closed = make_bspline(kSquare, true, 2);
    ASSERT_NE(closed, 0);
    run_on(closed, "Change Curve Move", "X 1 Y 1 : X 0 Y 0 X 5 Y 7 \n");
    expect_points(points(closed), {{5, 7}, {100, 0}, {100, 100}, {0, 100}, {5, 7}}, "closed move");
    // The list keeps its closed sub type after the move, so both copies of the shared vertex have
    // to change together.
    EXPECT_EQ(list_sub(closed, 1), kCoordClosedCurve);
    EXPECT_GE(dbUndoLast(drawing_context), 1);
    expect_points(points(closed), kSquare, "move undone");

    // Insert on the last segment: the new point comes before the last one.
    const std::vector<Point2> open = {{0, 0}, {100, 0}, {200, 0}};
    const int spline = new_spline_entity(open.data(), 3, 0, nullptr, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(spline, 0);
    // (180, 1) is nearest to the segment from (100, 0) to (200, 0), so the second point, (150,
    // 50), becomes index 2.
    run_on(spline, "Change Curve Insert", "X 180 Y 1 X 150 Y 50 \n");
    expect_points(points(spline), {{0, 0}, {100, 0}, {150, 50}, {200, 0}}, "insert");

    // A three-point spline may lose a vertex, a degree-2 three-point B-spline may not.
    run_on(spline, "Change Curve Delete", "X 150 Y 49 \n");
    // The spline has four points at this moment. (150, 49) picks the inserted vertex at (150, 50),
    // and the original three remain.
    expect_points(points(spline), open, "delete");
    const int short_bspline = make_bspline(open, false, 2);
    // A B-spline needs at least degree + 1 points. Degree 2 with three points is already at that
    // limit, so the deletion is refused and the list stays at three.
    run_on(short_bspline, "Change Curve Delete", "X 100 Y 0 \n");
    EXPECT_EQ(points(short_bspline).size(), 3u);
    EXPECT_NE(console_text().find("too few vertices"), std::string::npos);

    // Deleting the first vertex of a closed curve opens it.
    run_on(closed, "Change Curve Delete", "X 0 Y 0 \n");
    // The earlier undo put vertex 0 back at (0, 0), where this pick falls. The list goes from five
    // points to four, losing one point and not both copies of (0, 0), and its sub type becomes the
    // plain one.
    EXPECT_EQ(list_sub(closed, 1), kCoordPlain);
    EXPECT_EQ(points(closed).size(), 4u);
    EXPECT_NE(console_text().find("the curve is open now"), std::string::npos);

    // The degree: not below the point count is refused.
    const int b5 = make_bspline({{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}}, false, 2);
    run_on(b5, "Change Curve Degree 5", ": \n");
    // The refused degree 5 leaves the stored 2 in place, so the next command starts from an
    // unchanged curve.
    EXPECT_EQ(record<BsplineDegree>(b5, RecordType::BSPLINE_DEGREE).degree, 2);
    run_on(b5, "Change Curve Degree 3", ": \n");
    EXPECT_EQ(record<BsplineDegree>(b5, RecordType::BSPLINE_DEGREE).degree, 3);
}

TEST_F(CurveEdit, LongStringEditedFarAlong) {
    // Vertex indexes are full integers: a 200-point string edited at its 150th vertex.
    std::vector<Point2> pts;
    // Points lie 10 apart in x with y alternating between 0 and 10. Segment 149 therefore runs
    // from (1490, 10) down to (1500, 0), and segment 152 from (1520, 0) up to (1530, 10).
    for (int i = 0; i < 200; ++i) pts.push_back({double(i * 10), double(i % 2 ? 10 : 0)});
    const int s = make_string(pts);
    ASSERT_NE(s, 0);
    // The first and last points lie near the string, not on it. Each end is moved along the run's
    // own end leg, here the vertical x = 1495, until it meets the segment at y = 5. The
    // perpendicular foot from (1495, -3) would be (1499, 1) instead.
    run_on(s, "Change String", "X 1495 Y -3 X 1495 Y -100 X 1525 Y -100 X 1525 Y -3 \n");
    const auto got = points(s);
    // Points 0 to 149 stay, then the run with its ends moved onto segments
    // 149 and 152, then points 153 to 199.
    ASSERT_EQ(got.size(), 150u + 4u + 47u);
    // Points 150, 151 and 152 fall between the two ends and drop out, so 200 - 3 + 4 = 201 points
    // remain.
    for (int i = 0; i < 150; ++i) EXPECT_NEAR(got[size_t(i)].x, i * 10, 1e-9) << i;
    expect_points({got.begin() + 150, got.begin() + 154}, {{1495, 5}, {1495, -100}, {1525, -100}, {1525, 5}}, "run");
    // Index 154 is the former point 153, the first one kept after the run.
    EXPECT_NEAR(got[154].x, 1530, 1e-9);
    EXPECT_NEAR(got.back().x, 1990, 1e-9);
}

TEST_F(CurveEdit, RunOnTwoListsChangesNothing) {
    const std::vector<Point2> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const std::vector<Point2> hole = {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}};
    // A loop is passed as its edge count: 4 for a list of five points whose last repeats the
    // first.
    PointLoop loops[2] = {{const_cast<Point2*>(outer.data()), 4}, {const_cast<Point2*>(hole.data()), 4}};
    const int e = new_xhatch_entity(loops, 2, 0, 5, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(e, 0);
    console_text().clear();
    // The run starts 1 below the outer bottom edge and ends 1 below the bottom edge of the hole,
    // so its ends belong to different lists. The temporary vector lives until the call returns,
    // which keeps the pointer from data() valid for its duration.
    EXPECT_FALSE(replace_coord_run(e, std::vector<Point2>{{50, -1}, {50, 39}}.data(), 2));
    EXPECT_NE(console_text().find("Start and end points do not lie on the same coordinate list."), std::string::npos);
    expect_points(list(e, kCoordOuterBoundary, 1), outer, "outer kept");
    expect_points(list(e, kCoordHole, 1), hole, "hole kept");
}

TEST_F(CurveEdit, HatchHoleAddedThenSubtracted) {
    const std::vector<Point2> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    PointLoop loop{const_cast<Point2*>(outer.data()), 4};
    const int e = new_xhatch_entity(&loop, 1, 0, 5, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(e, 0);
    // Four typed corners become a second list after the outer boundary.
    run_on(e, "Change Hatch Hole", "X 40 Y 40 X 60 Y 40 X 60 Y 60 X 40 Y 60 \n");
    ASSERT_EQ(list_count(e), 2);
    EXPECT_EQ(list_sub(e, 2), kCoordHole);
    // The first point, (50, 41), is 1 away from the bottom edge of the hole and removes it. The
    // second, (1, 50), is 1 away from the outer left edge and is refused, so one list is left.
    run_on(e, "Change Hatch Subtract", "X 50 Y 41 X 1 Y 50 \n");
    EXPECT_NE(console_text().find("Cannot subtract outer boundry."), std::string::npos);
    ASSERT_EQ(list_count(e), 1);
    expect_points(list(e, kCoordOuterBoundary, 1), outer, "the original boundary");

    // Spacing and angle; zero and negative spacings are refused.
    run_on(e, "Change Hatch Spacing 2.5 Angle 30", ": \n");
    auto x = record<XhatchData>(e, RecordType::XHATCH_DATA);
    EXPECT_NEAR(x.spacing, 2.5, 1e-12);
    EXPECT_NEAR(x.angle, 30 / 57.29577951, 1e-9);
    for (const char* bad : {"Change Hatch Spacing 0", "Change Hatch Spacing -3"}) {
        run_on(e, bad, ": \n");
        EXPECT_NEAR(record<XhatchData>(e, RecordType::XHATCH_DATA).spacing, 2.5, 1e-12) << bad;
    }
    // The console was cleared before the last run, so this message belongs to the spacing of -3.
    EXPECT_NE(console_text().find("greater than zero"), std::string::npos);
}

TEST_F(CurveEdit, PolygonFillAndModifiedBoundaryIsLast) {
    const std::vector<Point2> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    PointLoop loop{const_cast<Point2*>(outer.data()), 4};
    const int e = new_polygon_entity(&loop, 1, nullptr, -1, -200, -1, 1);
    ASSERT_NE(e, 0);
    run_on(e, "Change Polygon Colour 5", ": \n");
    EXPECT_EQ(record<PatternFill>(e, RecordType::FONT_DATA).colour, 5);
    // A boundary operation alone keeps the fill.
    run_on(e, "Change Polygon Modify", "X 30 Y 0 X 50 Y -20 X 70 Y 0 \n");
    EXPECT_EQ(dbGetSrec(drawing_context, e, RecordType::FONT_DATA, kFontDataPatternFill, 1) != nullptr, true);
    expect_points(list(e, kCoordOuterBoundary, 1),
                  {{0, 0}, {30, 0}, {50, -20}, {70, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, "modified");
    run_on(e, "Change Polygon Nofill", ": \n");
    // Nofill removes the pattern fill record altogether, so the lookup returns null.
    EXPECT_EQ(dbGetSrec(drawing_context, e, RecordType::FONT_DATA, kFontDataPatternFill, 1), nullptr);
}

TEST_F(CurveEdit, RunAgainstTheListReplacesTheSameStretch) {
    const std::vector<Point2> base = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    const std::vector<Point2> want = {{0, 0}, {50, 0}, {50, 30}, {250, 30}, {250, 0}, {300, 0}};
    for (bool reversed : {false, true}) {
        // A fresh string is needed in each pass because replace_coord_run changes the entity it is
        // given.
        const int s = make_string(base);
        // The ends at y = 5 drop onto the string at (50, 0) and (250, 0), and the vertices at x =
        // 100 and x = 200 between them are replaced. Given in reverse, the run has to be turned
        // round before it is put in, or the stored points would run backwards between x = 50 and x
        // = 250.
        std::vector<Point2> run = {{50, 5}, {50, 30}, {250, 30}, {250, 5}};
        if (reversed) std::reverse(run.begin(), run.end());
        EXPECT_TRUE(replace_coord_run(s, run.data(), int(run.size())));
        expect_points(points(s), want, reversed ? "against" : "along");
    }
}

// Every record of e, in order, as (type, sub, bytes).
std::vector<std::tuple<int, int, std::vector<unsigned char>>> snapshot(int e) {
    std::vector<std::tuple<int, int, std::vector<unsigned char>>> out;
    for (int n = 1;; ++n) {
        // Type 0 and sub type 0 match any record, so n walks through them all, from 1 until the
        // lookup returns null.
        Srec* r = dbGetSrec(drawing_context, e, 0, 0, n);
        if (!r) break;
        // A record without data is kept with an empty byte vector: its length counts as 0, so both
        // iterators are the same null pointer.
        out.emplace_back(r->type, r->sub, std::vector<unsigned char>(r->data, r->data + (r->data ? r->length : 0)));
    }
    return out;
}

// Each command, then Undo Last: every record of the entity is back as it was.
TEST_F(CurveEdit, UndoRestoresEveryRecord) {
    const std::vector<Point2> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const std::vector<Point2> hole = {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}};
    PointLoop loops[2] = {{const_cast<Point2*>(outer.data()), 4}, {const_cast<Point2*>(hole.data()), 4}};
    const std::vector<Point2> five = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
    // make builds the entity from the loops or from the five points, and before and after are the
    // two halves passed to run_on. The lambdas capture nothing, which is what lets them convert to
    // the plain function pointer.
    const struct {
        const char* what;
        int (*make)(const PointLoop*, const std::vector<Point2>&);
        const char* before;
        const char* after;
    } cases[] = {
        {"degree", [](const PointLoop*, const std::vector<Point2>& p) { return make_bspline(p, false, 2); },
         "Change Curve Degree 3", ": \n"},
        {"vertex insert", [](const PointLoop*, const std::vector<Point2>& p) { return make_bspline(p, false, 2); },
         "Change Curve Insert", "X 15 Y 5 X 15 Y 20 \n"},
        {"vertex delete", [](const PointLoop*, const std::vector<Point2>& p) { return make_bspline(p, false, 2); },
         "Change Curve Delete", "X 20 Y 0 \n"},
        {"hatch hole",
         [](const PointLoop* l, const std::vector<Point2>&) {
             // One loop is passed, so the hatch starts without a hole and the command adds its
             // first.
             return new_xhatch_entity(l, 1, 0, 5, nullptr, -1, -200, 0, 1, -1, 1);
         },
         "Change Hatch Hole", "X 10 Y 10 X 20 Y 10 X 20 Y 20 X 10 Y 20 \n"},
        {"hatch subtract",
         [](const PointLoop* l, const std::vector<Point2>&) {
             // Both loops are passed, so there is a hole near (50, 41) to subtract.
             return new_xhatch_entity(l, 2, 0, 5, nullptr, -1, -200, 0, 1, -1, 1);
         },
         "Change Hatch Subtract", "X 50 Y 41 \n"},
        {"polygon fill",
         [](const PointLoop* l, const std::vector<Point2>&) {
             return new_polygon_entity(l, 2, nullptr, -1, -200, -1, 1);
         },
         "Change Polygon Solid", ": \n"},
        {"polygon modify",
         [](const PointLoop* l, const std::vector<Point2>&) {
             return new_polygon_entity(l, 2, nullptr, -1, -200, -1, 1);
         },
         "Change Polygon Modify", "X 30 Y 0 X 50 Y -20 X 70 Y 0 \n"},
        {"string square", [](const PointLoop*, const std::vector<Point2>& p) { return make_string(p); },
         "Change String Square", ": \n"},
    };
    for (const auto& c : cases) {
        // The entity is made before run_on starts the undo step, so the undo takes back the
        // command and not the creation.
        const int e = c.make(loops, five);
        ASSERT_NE(e, 0) << c.what;
        const auto before = snapshot(e);
        run_on(e, c.before, c.after);
        // Without this check a refused command would pass, since the records would equal the
        // earlier snapshot with nothing undone.
        EXPECT_NE(snapshot(e), before) << c.what << ": the command changed nothing";
        EXPECT_GE(dbUndoLast(drawing_context), 1) << c.what;
        EXPECT_EQ(snapshot(e), before) << c.what << ": undo";
        dbDeleteEntity(drawing_context, e);
    }
}

}  // namespace
