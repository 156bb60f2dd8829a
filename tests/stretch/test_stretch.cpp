// The stretch commands through the real command loop: command lines are
// queued as typed (coordinates for every pick), the loop runs until the
// input is used up, and the entities are read back from their records.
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
#include "edit/stretch.h"
#include "edit/transform.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

// The tests make lines, polygons and dimensions directly, run typed stretch commands over them and
// compare the stored points with expected ones. Each command line gives an area or a pick point
// first and then two displacement points, whose difference is the movement. Where undo is checked,
// the undo step is opened after the entities are made, so that undoing reverses the stretch but
// keeps them. Cases delete their entities at the end, which keeps picks and entity counts
// independent of the case before. The dimension test calls stretch_vertices without the command
// loop.
class StretchCommands : public CommandTest {
protected:
    void register_commands() override {
        edit_register_transform();
        edit_register_stretch();
    }

protected:
};

// A count of -1 makes a plain two-point line; a count of 0 or more would be the index of the last
// point of a string.
int make_line(Point2 a, Point2 b) {
    const Point2 p[2] = {a, b};
    return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
}

// The caller repeats the first point at the end, and the loop count leaves that repeat out: five
// points give a count of 4. The list must not be empty. The loop only points into pts, which lives
// until the call returns.
int make_polygon(std::vector<Point2> pts) {
    PointLoop loop{pts.data(), static_cast<int16_t>(pts.size() - 1)};
    return new_polygon_entity(&loop, 1, nullptr, -1, -200, -1, 1);
}

// A wrong number of points ends this helper before the loop could index past want; the calling
// test carries on with its next check.
void expect_points(int e, const std::vector<Point2>& want, const std::string& what) {
    const auto got = StretchCommands::points(e);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    }
}

// Both expected lists hold absolute positions after the stretch, not displacements.
struct AreaCase {
    const char* what;
    const char* input;
    std::vector<Point2> crossing_after;  // the line (100, 100)-(400, 100)
    std::vector<Point2> inside_after;    // the line (120, 300)-(180, 300)
};

// The fence or window (0, 0)-(200, 400) holds the short line wholly and one
// end of the long one: the short line moves whole, the long one only at its
// inside end; undo puts both back.
TEST_F(StretchCommands, AreaMovesInsideEntitiesAndDragsInsideVertices) {
    // The first two cases move by (30, -20): (100, 100) becomes (130, 80) and the far end (400,
    // 100) stays. A fence needs ':' to end its points, whereas a window takes exactly two. In the
    // last case x = 100 is the window's edge, so the long line's end moves to (100, 110) and the
    // short line, starting at x = 120, is left alone.
    const AreaCase cases[] = {
        {"fence",
         "Stretch Area : X 0 Y 0 X 200 Y 0 X 200 Y 400 X 0 Y 400 : X 0 Y 0 X 30 Y -20 \n",
         {{130, 80}, {400, 100}},
         {{150, 280}, {210, 280}}},
        {"window",
         "Stretch Area Window : X 0 Y 0 X 200 Y 400 X 0 Y 0 X 30 Y -20 \n",
         {{130, 80}, {400, 100}},
         {{150, 280}, {210, 280}}},
        {"window corners in either order",
         "Stretch Area Window : X 200 Y 400 X 0 Y 0 X 0 Y 0 X -50 Y 0 \n",
         {{50, 100}, {400, 100}},
         {{70, 300}, {130, 300}}},
        {"a point on the window's border is inside",
         "Stretch Area Window : X 0 Y 0 X 100 Y 400 X 0 Y 0 X 0 Y 10 \n",
         {{100, 110}, {400, 100}},
         {{120, 300}, {180, 300}}},
    };
    for (const auto& c : cases) {
        const int crossing = make_line({100, 100}, {400, 100});
        const int inside = make_line({120, 300}, {180, 300});
        ASSERT_NE(crossing, 0);
        ASSERT_NE(inside, 0);
        // Opened after both lines exist; otherwise dbUndoLast could take away the lines along with
        // the stretch.
        dbInitUndo(drawing_context, "stretch");
        run(c.input);
        expect_points(crossing, c.crossing_after, c.what);
        expect_points(inside, c.inside_after, c.what);
        // Entities caught by the area must not stay highlighted once the command is over.
        EXPECT_FALSE(is_highlighted(crossing)) << c.what;
        EXPECT_FALSE(is_highlighted(inside)) << c.what;
        EXPECT_EQ(entity_count(), 2) << c.what << ": nothing is made";
        EXPECT_GE(dbUndoLast(drawing_context), 1) << c.what;
        expect_points(crossing, {{100, 100}, {400, 100}}, std::string(c.what) + " undone");
        expect_points(inside, {{120, 300}, {180, 300}}, std::string(c.what) + " undone");
        dbDeleteEntity(drawing_context, crossing);
        dbDeleteEntity(drawing_context, inside);
    }
}

// Every refusal ends the command and leaves the line and its highlight as
// they were.
TEST_F(StretchCommands, AreaRefusalsLeaveTheDrawingAsItWas) {
    // A window side of 0.0005 is too small in either direction, and two fence points enclose no
    // area. In the last case the input ends after one displacement point, so there is no movement
    // to apply.
    const struct {
        const char* what;
        const char* input;
    } cases[] = {
        {"window too low", "Stretch Area Window : X 0 Y 0 X 10 Y 0.0005 X 0 Y 0 X 30 Y 30 \n"},
        {"window too narrow", "Stretch Area Window : X 150 Y 0 X 150.0005 Y 400 X 0 Y 0 X 30 Y 30 \n"},
        {"fence of two points", "Stretch Area : X 0 Y 0 X 200 Y 0 : X 0 Y 0 X 30 Y 30 \n"},
        {"nothing inside or crossing", "Stretch Area Window : X 500 Y 500 X 600 Y 600 X 0 Y 0 X 30 Y 30 \n"},
        {"one displacement point", "Stretch Area Window : X 0 Y 0 X 200 Y 400 X 0 Y 0 \n"},
    };
    for (const auto& c : cases) {
        const int e = make_line({100, 100}, {400, 100});
        run(c.input);
        expect_points(e, {{100, 100}, {400, 100}}, c.what);
        EXPECT_FALSE(is_highlighted(e)) << c.what;
        // Still one entity: a refused command must not leave a copy behind.
        EXPECT_EQ(entity_count(), 1) << c.what;
        dbDeleteEntity(drawing_context, e);
    }
}

// A polygon crossing the window keeps its closing vertex with its first
// one, since both lie inside.
TEST_F(StretchCommands, AreaKeepsACrossingPolygonClosed) {
    // The corner (0, 0) is stored as both first and last point. If just one of them moved to (-20,
    // -20), the outline would come open.
    const int e = make_polygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}});
    ASSERT_NE(e, 0);
    run("Stretch Area Window : X -10 Y -10 X 10 Y 10 X 0 Y 0 X -20 Y -20 \n");
    expect_points(e, {{-20, -20}, {300, 0}, {300, 300}, {0, 300}, {-20, -20}}, "polygon");
}

// The record is copied out, so its alignment does not matter. Missing or short data fails the
// expectation and returns a zeroed structure; ASSERT cannot be used in a function that returns a
// value.
DimensionStructure dimension_of(int e) {
    DimensionStructure ds{};
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::DIMENSION_STRUCTURE, 0, 1, &length);
    EXPECT_GE(length, static_cast<int>(sizeof ds));
    if (data && length >= static_cast<int>(sizeof ds)) std::memcpy(&ds, data, sizeof ds);
    return ds;
}

// A window over the first definition point drags that point of a linear
// dimension; an angular one is regenerated unchanged.
TEST_F(StretchCommands, VerticesOfOnlyLinearDimensionsAreDragged) {
    // Kind 0 is the linear dimension, whose first point goes from x = 100 to 90; kind 4 is the
    // angular one and keeps 100.
    const struct {
        uint8_t kind;
        Point2 first_after;
    } cases[] = {{0, {90, 100}}, {4, {100, 100}}};
    for (const auto& c : cases) {
        DimensionStructure s{};
        s.kind = c.kind;
        s.count = 3;
        // This is the one point within the window (50, 50)-(150, 200); the others have x of 300
        // and 200.
        s.points[0] = {100, 100};
        s.points[1] = {300, 100};
        s.points[2] = {200, 150};
        DimensionParameters p{};
        TextParameters t{};
        std::snprintf(t.font, sizeof t.font, "Standard");
        t.height = 5;
        t.alignment = 9;
        t.line_spacing = 1.5f;
        const int e = new_dimension_entity(&s, &p, "", "", "", 0, 0, 1, &t, nullptr, -1, -200, -1, 1);
        ASSERT_GT(e, 0) << int(c.kind);
        // stretch_vertices takes 16-bit entity numbers, so the number has to fit that range.
        const int16_t id = static_cast<int16_t>(e);
        const Point2 window[2] = {{50, 50}, {150, 200}};
        stretch_vertices(&id, 1, window, {-10, 0}, 0);
        const DimensionStructure after = dimension_of(e);
        EXPECT_NEAR(after.points[0].x, c.first_after.x, 1e-6) << int(c.kind);
        EXPECT_NEAR(after.points[0].y, c.first_after.y, 1e-6) << int(c.kind);
        // Points outside the window must stay for both kinds, even though the dimension is
        // regenerated.
        EXPECT_NEAR(after.points[1].x, 300, 1e-6) << int(c.kind);
        EXPECT_NEAR(after.points[2].x, 200, 1e-6) << int(c.kind);
        dbDeleteEntity(drawing_context, e);
    }
}

// In input the first point is the pick, the other two give the displacement.
struct VertexCase {
    const char* what;
    const char* input;
    std::vector<Point2> after;
};

// strent moves the vertex of the picked entity nearest the pick point.
TEST_F(StretchCommands, EntityMovesTheNearestVertex) {
    // The pick at x = 120 is 20 from the first end and 280 from the second, so the first end rises
    // by 50. The pick at x = 390 is 10 from the second end, which moves to 410.
    const VertexCase line_cases[] = {
        {"near the first end", "Stretch Entity : X 120 Y 100 X 0 Y 0 X 0 Y 50 \n", {{100, 150}, {400, 100}}},
        {"near the second end", "Stretch Entity : X 390 Y 100 X 0 Y 0 X 10 Y 0 \n", {{100, 100}, {410, 100}}},
    };
    for (const auto& c : line_cases) {
        const int e = make_line({100, 100}, {400, 100});
        dbInitUndo(drawing_context, "strent");
        run(c.input);
        expect_points(e, c.after, c.what);
        EXPECT_FALSE(is_highlighted(e)) << c.what;
        EXPECT_GE(dbUndoLast(drawing_context), 1) << c.what;
        expect_points(e, {{100, 100}, {400, 100}}, std::string(c.what) + " undone");
        dbDeleteEntity(drawing_context, e);
    }
    // The pick (10, 0) is nearest to (0, 0), which is stored twice, so both copies move to (-20,
    // -10). The pick (290, 300) is nearest to (300, 300), stored once, and moves that vertex to
    // (350, 350).
    const VertexCase polygon_cases[] = {
        {"first vertex takes the closing one along",
         "Stretch Entity : X 10 Y 0 X 0 Y 0 X -20 Y -10 \n",
         {{-20, -10}, {300, 0}, {300, 300}, {0, 300}, {-20, -10}}},
        {"a middle vertex moves alone",
         "Stretch Entity : X 290 Y 300 X 0 Y 0 X 50 Y 50 \n",
         {{0, 0}, {300, 0}, {350, 350}, {0, 300}, {0, 0}}},
    };
    for (const auto& c : polygon_cases) {
        // A fresh polygon for each case, as the stretch is not undone here.
        const int e = make_polygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}});
        run(c.input);
        expect_points(e, c.after, c.what);
        dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(StretchCommands, EntityRefusalsLeaveTheLineAsItWas) {
    // The first case lacks the second displacement point; in the second the pick (700, 700) is far
    // from the line, so no entity is found.
    const struct {
        const char* what;
        const char* input;
    } cases[] = {
        {"one displacement point", "Stretch Entity : X 120 Y 100 X 0 Y 0 \n"},
        {"nothing picked", "Stretch Entity : X 700 Y 700 X 0 Y 0 X 10 Y 10 \n"},
    };
    for (const auto& c : cases) {
        const int e = make_line({100, 100}, {400, 100});
        run(c.input);
        expect_points(e, {{100, 100}, {400, 100}}, c.what);
        EXPECT_FALSE(is_highlighted(e)) << c.what;
        dbDeleteEntity(drawing_context, e);
    }
}

}  // namespace
