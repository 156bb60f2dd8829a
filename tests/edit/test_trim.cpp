// triment and brkent through the real command loop: command lines are
// queued as the user types them (typed coordinates for every pick), the loop
// runs until the input is used up, and the entities are read back from their
// records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/curves/curves.h"
#include "platform/lumview/lumview.h"

namespace {

// Each test builds curves at fixed places, runs a trim or break command whose picks are typed
// coordinates, and compares the stored points or parameter range with values worked out from the
// geometry. A pick both selects a curve and, by its nearer end, tells which part changes, so the
// coordinates in the command strings depend on the shapes in `make`. The tables build one curve
// per row and delete it afterwards, which keeps picks and entity counts unambiguous. The last test
// swaps the line regenerator for one that refuses, to force a failure midway through a break.
constexpr double kPi = 3.14159265358979323846;

class EditCommands : public CommandTest {
protected:
    void register_commands() override { edit_register_commands(); }
};

// The curves of the family tables.
enum class Shape { Line, String, Arc, Ellipse, Spline };

// The shapes lie apart from each other. The arc runs from (450, 400) over (400, 450) to (350,
// 400), the ellipse from (660, 400) over (600, 430) to (540, 400), and the spline passes through
// (200, 650) at parameter 0.5. Picks and expected ranges in the tables rely on these numbers.
int make(Shape s) {
    switch (s) {
    case Shape::Line: {
        const Point2 p[2] = {{0, 100}, {200, 100}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    case Shape::String: {
        // Four points, three segments, with the middle one upright at x 100; the tables cut it
        // there.
        const Point2 p[4] = {{0, 300}, {100, 300}, {100, 400}, {200, 400}};
        return new_line_entity(p, 3, nullptr, -1, -200, 0, 1, -1, 1);
    }
    case Shape::Arc: return new_arc_entity(50, 400, 400, 0, kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
    case Shape::Ellipse: return new_ellipse_entity(60, 30, 600, 400, 0, kPi, 0, 0, nullptr, -1, -200, 0, 1, -1, 1);
    case Shape::Spline: {
        const Point2 p[3] = {{100, 600}, {200, 650}, {300, 600}};
        return new_spline_entity(p, 3, 0, nullptr, nullptr, -1, -200, 0, 1, -1, 1);
    }
    }
    return 0;
}

// One of the two members is filled, depending on the shape; `expect_entity` reads just the one
// that applies and ignores the other.
struct Expect {
    std::vector<Point2> points;       // coordinate list (polylines), else empty
    std::pair<double, double> range;  // angles or curve parameters (curves)
};

// Lines and strings are compared point by point, the other shapes by their start and end values.
// The ASSERT leaves this helper alone, so a wrong point count fails the test but the caller
// carries on.
void expect_entity(int e, Shape s, const Expect& want, double tol, const std::string& what) {
    if (s == Shape::Line || s == Shape::String) {
        const auto got = EditCommands::points(e);
        ASSERT_EQ(got.size(), want.points.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want.points[i].x, tol) << what << " point " << i;
            EXPECT_NEAR(got[i].y, want.points[i].y, tol) << what << " point " << i;
        }
    } else {
        const auto got = EditCommands::range(e);
        EXPECT_NEAR(got.first, want.range.first, tol) << what << " start";
        EXPECT_NEAR(got.second, want.range.second, tol) << what << " end";
    }
}

struct TrimCase {
    const char* what;
    Shape shape;
    const char* input;  // the command line
    Expect after;
};

// The end nearer the entity pick moves to the nearest point of the location.
TEST_F(EditCommands, TrimToAPointMovesTheEndNearerThePick) {
    // Locations may lie off the curve and are projected first: (50, 103) gives (50, 100), and
    // (300, 90) gives (300, 100) on the line's extension. For the arc, 435.3553 is 400 + 50 cos
    // 45°, so the new angle is pi/4. The string picked at its start and cut at (100, 350) loses
    // (0, 300) and (100, 300), and the new point takes their place.
    const TrimCase cases[] = {
        {"line shortened at its start",
         Shape::Line,
         "Trim Entity : X 20 Y 100 X 50 Y 103 \n",
         {{{50, 100}, {200, 100}}, {}}},
        {"line extended at its end",
         Shape::Line,
         "Trim Entity : X 190 Y 100 X 300 Y 90 \n",
         {{{0, 100}, {300, 100}}, {}}},
        {"string loses the vertices before the new point's segment",
         Shape::String,
         "Trim Entity : X 5 Y 300 X 100 Y 350 \n",
         {{{100, 350}, {100, 400}, {200, 400}}, {}}},
        {"string end moves back into its first segment",
         Shape::String,
         "Trim Entity : X 195 Y 400 X 40 Y 300 \n",
         {{{0, 300}, {40, 300}}, {}}},
        {"arc start", Shape::Arc, "Trim Entity : X 449 Y 405 X 435.3553 Y 435.3553 \n", {{}, {kPi / 4, kPi}}},
        {"arc end", Shape::Arc, "Trim Entity : X 351 Y 405 X 435.3553 Y 435.3553 \n", {{}, {0, kPi / 4}}},
        {"ellipse end to its top", Shape::Ellipse, "Trim Entity : X 541 Y 402 X 600 Y 431 \n", {{}, {0, kPi / 2}}},
        {"spline end to its middle", Shape::Spline, "Trim Entity : X 298 Y 601 X 200 Y 651 \n", {{}, {0, 0.5}}},
        {"spline start to its middle", Shape::Spline, "Trim Entity : X 102 Y 601 X 200 Y 651 \n", {{}, {0.5, 1}}},
    };
    for (const auto& c : cases) {
        const int e = make(c.shape);
        ASSERT_NE(e, 0) << c.what;
        run(c.input);
        expect_entity(e, c.shape, c.after, 1e-3, c.what);
        // Trimming changes the entity in place; a second one would mean that it was copied or
        // split.
        EXPECT_EQ(entity_count(), 1) << c.what;
        dbDeleteEntity(drawing_context, e);
    }
}

// An arc's end must stay greater than its start. The new start 3/4 pi exceeds the end 1/2 pi, so
// the end becomes 1/2 pi + 2 pi = 5/2 pi and the arc sweeps 7/4 pi.
TEST_F(EditCommands, TrimmingAnArcStartPastItsEndAddsATurn) {
    const int e = new_arc_entity(50, 400, 400, 0, kPi / 2, 0, nullptr, -1, -200, 0, 1, -1, 1);
    // Picked at its start, new start at 3/4 pi, beyond the end at 1/2 pi.
    run("Trim Entity : X 449 Y 405 X 364.6447 Y 435.3553 \n");
    const auto r = range(e);
    EXPECT_NEAR(r.first, 3 * kPi / 4, 1e-6);
    EXPECT_NEAR(r.second, kPi / 2 + 2 * kPi, 1e-6);
}

// An arc stored across the zero direction (from 3/2 pi to 5/2 pi), trimmed
// exactly at the wrap: the piece kept runs up to (or from) a full turn, never
// collapsing to an empty or reversed arc; and a spline trimmed from its far
// end back past its middle.
TEST_F(EditCommands, TrimsAtTheWrapAndFromTheFarEnd) {
    struct Row {
        const char* what;
        bool arc;
        const char* input;
        std::pair<double, double> range;
    };
    // (450, 400) lies at angle 0, which is also 2 pi. Moving the end there keeps the start at 3/2
    // pi, so the end must read 2 pi; moving the start there gives 0 to 1/2 pi, with the old end of
    // 5/2 pi lowered by a turn. The spline rows stop after the pick, and their location is
    // appended in the loop.
    const Row rows[] = {
        {"arc end trimmed back to the wrap",
         true,
         "Trim Entity : X 401 Y 449.99 X 450 Y 400 \n",
         {3 * kPi / 2, 2 * kPi}},
        {"arc start trimmed on to the wrap", true, "Trim Entity : X 401 Y 350.01 X 450 Y 400 \n", {0, kPi / 2}},
        {"spline end trimmed back to its first quarter", false, "Trim Entity : X 298 Y 601 ", {0, 0.25}},
        {"spline start trimmed on to its last quarter", false, "Trim Entity : X 102 Y 601 ", {0.75, 1}},
    };
    // The spline's own point at the wanted parameter is the location typed.
    auto spline_point = [](double t) {
        // The same three points as in `make`, here as x, y, z triples, so that the curve evaluated
        // is the one being trimmed.
        const double v[9] = {100, 600, 0, 200, 650, 0, 300, 600, 0};
        CurveObject c;
        double out[3] = {0, 0, 0};
        EXPECT_EQ(create_sp_curve(v, 3, &c), 1);
        // The calls depend on their order: 1 prepares the curve, 2 puts the point at `t` into
        // `out`, and 4 ends its use.
        EXPECT_EQ(curve(1, &c, 0, nullptr), 1);
        EXPECT_EQ(curve(2, &c, t, out), 1);
        curve(4, &c, 0, nullptr);
        char text[80];
        // Nine decimals keep the typed location close enough to the curve for the parameter to
        // come back within the tolerance below.
        std::snprintf(text, sizeof text, "X %.9f Y %.9f \n", out[0], out[1]);
        return std::string(text);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int e = row.arc
                          ? new_arc_entity(50, 400, 400, 3 * kPi / 2, 5 * kPi / 2, 0, nullptr, -1, -200, 0, 1, -1, 1)
                          : make(Shape::Spline);
        ASSERT_NE(e, 0);
        std::string input = row.input;
        // Picks the value that moves: a range starting at 0 means the end was trimmed, so {0,
        // 0.25} asks for the point at 0.25, while {0.75, 1} asks for the one at 0.75.
        if (!row.arc) input += spline_point(row.range.first == 0 ? row.range.second : row.range.first);
        run(input);
        const auto r = range(e);
        EXPECT_NEAR(r.first, row.range.first, 2e-3);
        EXPECT_NEAR(r.second, row.range.second, 2e-3);
        EXPECT_EQ(entity_count(), 1);
        dbDeleteEntity(drawing_context, e);
    }
}

// The lines cross at (300, 300). Each is picked on the part that goes: the first at x 10 loses its
// left piece, the second at y 390 its upper piece.
TEST_F(EditCommands, TrimTwoCurvesToTheirCrossing) {
    const Point2 h[2] = {{0, 300}, {400, 300}}, v[2] = {{300, 200}, {300, 400}};
    const int a = new_line_entity(h, -1, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = new_line_entity(v, -1, nullptr, -1, -200, 0, 1, -1, 1);
    const int arc = new_arc_entity(50, 600, 320, 0, kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
    run("Trim Entity Two : X 10 Y 300 X 300 Y 390 \n");
    expect_entity(a, Shape::Line, {{{300, 300}, {400, 300}}, {}}, 1e-9, "first line");
    expect_entity(b, Shape::Line, {{{300, 200}, {300, 300}}, {}}, 1e-9, "second line");
    // Several curves to the first: the line stays, the arc above it is
    // extended from its end at (550, 320) down to the crossing of its
    // circle with the line nearer the line's pick.
    run("Trim Entity Many : X 390 Y 300 X 551 Y 321 \n");
    expect_entity(a, Shape::Line, {{{300, 300}, {400, 300}}, {}}, 1e-9, "first curve unchanged");
    const auto r = range(arc);
    EXPECT_NEAR(r.first, 0, 1e-9);
    // The line is 20 below the arc's centre and the radius is 50, so the crossing has a sine of
    // -0.4 and the angle is pi + asin(0.4). Its x is about 554, beyond the line's end at 400, so
    // the line counts as unbounded here.
    EXPECT_NEAR(r.second, kPi + std::asin(0.4), 1e-6);
}

// The length is what remains, measured from the end that stays: 200 - 50 = 150 for the first
// line's start, 0 + 50 = 50 for the second line's end. One command takes both picks in turn.
TEST_F(EditCommands, TrimLinesToALength) {
    const Point2 p[2] = {{0, 100}, {200, 100}}, q[2] = {{0, 200}, {200, 200}};
    const int a = new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = new_line_entity(q, -1, nullptr, -1, -200, 0, 1, -1, 1);
    // Picked near its start, the first keeps its end; the second, near its
    // end, keeps its start.
    run("Trim Entity Length 50 : X 20 Y 100 X 190 Y 200 \n");
    expect_entity(a, Shape::Line, {{{150, 100}, {200, 100}}, {}}, 1e-9, "start moved");
    expect_entity(b, Shape::Line, {{{0, 200}, {50, 200}}, {}}, 1e-9, "end moved");
    // A length of zero would leave nothing, so the command has to abort with code 6 before it
    // touches the record.
    run("Trim Entity Length 0 : X 20 Y 100 \n");
    EXPECT_EQ(abort_code, 6);
    expect_entity(a, Shape::Line, {{{150, 100}, {200, 100}}, {}}, 1e-9, "zero length changes nothing");
}

// `first` is what the original entity becomes and `second` is the new entity, so the piece at the
// curve's start keeps the old number.
struct BreakCase {
    const char* what;
    Shape shape;
    const char* input;
    Expect first, second;
};

TEST_F(EditCommands, BreakAtAPointSplitsEveryFamily) {
    // Both parts end up holding the break point. At the inner vertex (100, 400) it is not doubled:
    // the first part ends with it and the second starts with it, without a segment of zero length.
    // Locations off the curve are projected, so (102, 350) breaks the string at (100, 350).
    const BreakCase cases[] = {
        {"line",
         Shape::Line,
         "Break Entity : X 20 Y 100 X 50 Y 102 \n",
         {{{0, 100}, {50, 100}}, {}},
         {{{50, 100}, {200, 100}}, {}}},
        {"string inside a segment",
         Shape::String,
         "Break Entity : X 20 Y 300 X 102 Y 350 \n",
         {{{0, 300}, {100, 300}, {100, 350}}, {}},
         {{{100, 350}, {100, 400}, {200, 400}}, {}}},
        {"string at an inner vertex",
         Shape::String,
         "Break Entity : X 20 Y 300 X 100 Y 400 \n",
         {{{0, 300}, {100, 300}, {100, 400}}, {}},
         {{{100, 400}, {200, 400}}, {}}},
        {"arc", Shape::Arc, "Break Entity : X 449 Y 405 X 400 Y 452 \n", {{}, {0, kPi / 2}}, {{}, {kPi / 2, kPi}}},
        {"ellipse",
         Shape::Ellipse,
         "Break Entity : X 659 Y 402 X 600 Y 431 \n",
         {{}, {0, kPi / 2}},
         {{}, {kPi / 2, kPi}}},
        {"spline", Shape::Spline, "Break Entity : X 102 Y 601 X 200 Y 652 \n", {{}, {0, 0.5}}, {{}, {0.5, 1}}},
    };
    for (const auto& c : cases) {
        const int e = make(c.shape);
        ASSERT_NE(e, 0) << c.what;
        run(c.input);
        // Looks for an entity later than the original. Zero means that nothing was split off, and
        // the checks on the part would be pointless.
        const int part = made_after(e);
        ASSERT_NE(part, 0) << c.what << console_text();
        EXPECT_EQ(dbEntityType(drawing_context, part), dbEntityType(drawing_context, e)) << c.what;
        expect_entity(e, c.shape, c.first, 1e-3, std::string(c.what) + ": first part");
        expect_entity(part, c.shape, c.second, 1e-3, std::string(c.what) + ": second part");
        // Both halves go, or the next row's pick could meet a leftover.
        dbDeleteEntity(drawing_context, part);
        dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(EditCommands, BreakAtAnEndIsRefused) {
    // The break point need not hit an end exactly. 199.99 on a line of 200 is parameter 0.99995,
    // which already counts as the end. (352, 390) is below the half circle and (95, 598) lies
    // before the spline's start, so the nearest points there are the ends themselves.
    const struct {
        const char* what;
        Shape shape;
        const char* input;
    } cases[] = {
        {"string first vertex", Shape::String, "Break Entity : X 20 Y 300 X 0 Y 300 \n"},
        {"string last vertex", Shape::String, "Break Entity : X 190 Y 400 X 200 Y 400 \n"},
        {"line at parameter 0.99995", Shape::Line, "Break Entity : X 20 Y 100 X 199.99 Y 100 \n"},
        {"arc end", Shape::Arc, "Break Entity : X 449 Y 405 X 352 Y 390 \n"},
        {"spline start", Shape::Spline, "Break Entity : X 102 Y 601 X 95 Y 598 \n"},
    };
    for (const auto& c : cases) {
        const int e = make(c.shape);
        const auto before_points = points(e);
        const auto before_range = range(e);
        // The same message is expected in each row, so text from the row before would hide a
        // missing one.
        console_text().clear();
        run(c.input);
        EXPECT_NE(console_text().find("\nBreak point not on entity.\n"), std::string::npos) << c.what;
        EXPECT_EQ(entity_count(), 1) << c.what << ": no part is left behind";
        EXPECT_EQ(points(e).size(), before_points.size()) << c.what;
        // Compared without a tolerance: a refused break must not rewrite the record even with
        // nearly equal values.
        EXPECT_EQ(range(e), before_range) << c.what;
        dbDeleteEntity(drawing_context, e);
    }
}

// Both lines are cut at (300, 300), giving four entities. Each original must be linked with its
// own part; one group joining all four, or links crossed between the pairs, would be wrong.
TEST_F(EditCommands, BreakTwoWithGroupKeepsEachPairInOneGroup) {
    const Point2 h[2] = {{0, 300}, {400, 300}}, v[2] = {{300, 200}, {300, 400}};
    const int a = new_line_entity(h, -1, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = new_line_entity(v, -1, nullptr, -1, -200, 0, 1, -1, 1);
    run("Break Entity Two Group : X 10 Y 300 X 300 Y 390 \n");
    ASSERT_EQ(entity_count(), 4);
    expect_entity(a, Shape::Line, {{{0, 300}, {300, 300}}, {}}, 1e-9, "first");
    expect_entity(b, Shape::Line, {{{300, 200}, {300, 300}}, {}}, 1e-9, "second");
    // The parts are made in pick order, so the first one after `b` belongs to `a` and the next to
    // `b`.
    const int pa = made_after(b), pb = made_after(pa);
    expect_entity(pa, Shape::Line, {{{300, 300}, {400, 300}}, {}}, 1e-9, "first's part");
    expect_entity(pb, Shape::Line, {{{300, 300}, {300, 400}}, {}}, 1e-9, "second's part");
    EXPECT_EQ(dbFirstIndex(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup), pa);
    EXPECT_EQ(dbFirstIndex(drawing_context, b, RecordType::EQUAL_LIST, kLinkUserGroup), pb);
    EXPECT_NE(dbFirstIndex(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup), pb);
}

TEST_F(EditCommands, BrokenPartCarriesTheAttributesAndMembership) {
    // The attribute's definition is an entity too, and its CHILD_LIST names the entities that
    // carry the attribute. A break therefore has to update this list as well as the part's own
    // records.
    const int def = dbNewAttrEntity(drawing_context, "Tag", 0);
    ASSERT_NE(def, 0);
    const int e = make(Shape::Line);
    const int32_t value = 7;
    ASSERT_TRUE(dbAddAttr(drawing_context, e, "Tag", 1, &value));
    run("Break Entity : X 20 Y 100 X 50 Y 100 \n");
    const int part = made_after(e);
    ASSERT_NE(part, 0);
    ASSERT_NE(dbHasAttr(drawing_context, part, "Tag"), nullptr);
    int length = 0;
    const unsigned char* list = dbGetSrecData(drawing_context, def, RecordType::CHILD_LIST, 0, 1, &length);
    // The record's length is in bytes and each member takes two. A length of zero or less gives an
    // empty list, so the searches below fail cleanly instead of reading past the data.
    std::vector<int16_t> members(size_t(length > 0 ? length / 2 : 0));
    if (list && !members.empty()) std::memcpy(members.data(), list, members.size() * 2);
    EXPECT_NE(std::find(members.begin(), members.end(), e), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), part), members.end()) << "the part is a member too";
}

// A part whose display cannot be built takes nothing away from the entity.
int g_refuse_x = 0;
// Stands in for the line regenerator and returns 0, meaning failure, when the line's first x
// equals `g_refuse_x`; other lines go on to `regen_basic_entity`. With 50 set, the original
// starting at x 0 is still shown while the part starting at (50, 100) is refused.
int refusing_regen(DrawingContext* d, int e, EntityHeader* h, int mode) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    Point2 first{};
    // 16 bytes are the two doubles of one point. With a shorter or absent record `first` stays (0,
    // 0).
    if (data && length >= 16) std::memcpy(&first, data, sizeof first);
    if (first.x == g_refuse_x) return 0;
    return regen_basic_entity(d, e, h, mode);
}

TEST_F(EditCommands, BreakWhosePartCannotBeShownRestoresTheEntity) {
    const int e = make(Shape::Line);
    g_refuse_x = 50;
    dbSetRegenerator(EntityType::LINE, refusing_regen);
    run("Break Entity : X 20 Y 100 X 50 Y 100 \n");
    // The regenerator is set per entity type, not per drawing, so it is put back before the
    // checks; a failing one cannot then leave it active for later tests.
    dbSetRegenerator(EntityType::LINE, regen_basic_entity);
    EXPECT_EQ(entity_count(), 1);
    // A tolerance of 0, since the old coordinates must come back exactly and not be recomputed
    // from the two pieces.
    expect_entity(e, Shape::Line, {{{0, 100}, {200, 100}}, {}}, 0, "unbroken");
    // Restoring the record is not enough: a non-zero element shows that the line has its display
    // again.
    EXPECT_NE(dbEntityHeader(drawing_context, e)->element, 0);
}

}  // namespace
