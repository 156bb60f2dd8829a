// drawline through the real command loop: command lines are queued as the
// user types them (typed coordinates for every pick), the loop runs until
// the input is used up, and the new LINE entities are read back from their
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
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

struct Seg {
    double x0, y0, x1, y1;
};

// A drawing on the sheet (0, 0)-(1000, 800), one pixel per unit, with a few
// objects to pick, far enough apart that every pick finds one of them:
//   base   LINE (0, 100)-(200, 100)
//   second LINE (0, 200)-(200, 200)
//   arc1   full circle, centre (400, 400), radius 50
//   arc2   full circle, centre (600, 400), radius 50
//   point  CPOINT (400, 600)
class DrawLine : public CommandTest {
protected:
    int base = 0, second = 0, arc1 = 0, arc2 = 0, point = 0;

    void register_commands() override { draw_register_commands(); }

    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure()) return;

        base = line(0, 100, 200, 100);
        second = line(0, 200, 200, 200);
        arc1 = new_arc_entity(50, 400, 400, 0, 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1);
        arc2 = new_arc_entity(50, 600, 400, 0, 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1);
        point = new_point_entity(EntityType::CPOINT, Point2{400, 600}, 0, -1, -200, -1, 1);
        ASSERT_TRUE(base && second && arc1 && arc2 && point);
        fixture_ids = {base, second, arc1, arc2, point};
    }

    int line(double x0, double y0, double x1, double y1) {
        const Point2 p[2] = {{x0, y0}, {x1, y1}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }

    // The segment of a new LINE, read from its coordinate list.
    static Seg segment_of(int e) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        EXPECT_EQ(length, 32);
        Point2 p[2]{};
        if (data && length == 32) std::memcpy(p, data, sizeof p);
        return Seg{p[0].x, p[0].y, p[1].x, p[1].y};
    }
    std::vector<Seg> new_lines() {
        std::vector<Seg> out;
        for (int e : created()) {
            EXPECT_EQ(dbEntityType(drawing_context, e), EntityType::LINE);
            out.push_back(segment_of(e));
        }
        return out;
    }
};

void expect_segments(const std::vector<Seg>& got, const std::vector<Seg>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << what << " segment " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << what << " segment " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << what << " segment " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << what << " segment " << i;
    }
}

struct ModeCase {
    const char* name;
    const char* input;
    std::vector<Seg> lines;
};

// Touching points on arc1 of the tangents from (400, 250) (150 from the
// centre) and from the construction point (400, 600) (200 from it).
const double kS = 50.0 * 2.0 * std::sqrt(2.0) / 3.0;
const double kP = 50.0 * std::sqrt(15.0) / 4.0;

const ModeCase kModes[] = {
    // Free points: consecutive pairs; ':' asks again, a newline ends.
    {"free chain", "Draw Line : X 10 Y 10 X 60 Y 10 X 60 Y 40 :\n", {{10, 10, 60, 10}, {60, 10, 60, 40}}},
    {"free single point then ':' asks again", "Draw Line : X 10 Y 10 : X 20 Y 20 X 30 Y 20 \n", {{20, 20, 30, 20}}},
    {"free single point then newline draws nothing", "Draw Line : X 10 Y 10 \n", {}},
    // Length towards the second point, away from it when negative; each pair
    // fills the pick, so the command goes on until the newline.
    {"length", "Draw Line Length 5 : X 10 Y 10 X 20 Y 10 X 0 Y 0 X 0 Y 40 \n", {{10, 10, 15, 10}, {0, 0, 0, 5}}},
    {"negative length", "Draw Line Length -5 : X 10 Y 10 X 20 Y 10 \n", {{10, 10, 5, 10}}},
    {"length asks again for two equal points",
     "Draw Line Length 5 : X 10 Y 10 X 10 Y 10 X 10 Y 10 X 10 Y 20 \n",
     {{10, 10, 10, 15}}},
    // Perpendicular to a line: foot of the first location, end by the
    // second location's component across the line, or the length.
    {"perpendicular to a line", "Draw Line Perpendicular : X 50 Y 100 X 70 Y 130 X 80 Y 160 \n", {{70, 100, 70, 160}}},
    {"perpendicular with a length",
     "Draw Line Perpendicular Length 30 : X 50 Y 100 X 70 Y 80 \n",
     {{70, 100, 70, 130}}},
    {"perpendicular wins over rectangle",
     "Draw Line Rectangle Perpendicular : X 50 Y 100 X 70 Y 130 X 80 Y 160 \n",
     {{70, 100, 70, 160}}},
    // Radial to an arc, outwards from the circle point nearest the location.
    {"radial to an arc with a length",
     "Draw Line Perpendicular Length 5 : X 450 Y 400 X 500 Y 400 \n",
     {{450, 400, 455, 400}}},
    {"radial to an arc to a point",
     "Draw Line Perpendicular : X 450 Y 400 X 400 Y 480 X 390 Y 470 \n",
     {{400, 450, 400, 470}}},
    // At an angle to the picked line.
    {"angle to a point", "Draw Line Angle 90 : X 50 Y 100 X 30 Y 120 X 100 Y 150 \n", {{30, 100, 30, 150}}},
    {"angle with a length",
     "Draw Line Angle 45 Length 10 : X 50 Y 100 X 30 Y 120 \n",
     {{30, 100, 30 + 10 / std::sqrt(2.0), 100 + 10 / std::sqrt(2.0)}}},
    {"negative angle gains a turn", "Draw Line Angle -90 Length 10 : X 50 Y 100 X 30 Y 120 \n", {{30, 100, 30, 90}}},
    // Tangent lines.
    {"tangent upper external between two arcs",
     "Draw Line Tangent : X 400 Y 450 X 600 Y 450 \n",
     {{400, 450, 600, 450}}},
    {"tangent lower external between two arcs",
     "Draw Line Tangent : X 400 Y 350 X 600 Y 350 \n",
     {{400, 350, 600, 350}}},
    {"tangent from an arc to a free point",
     "Draw Line Tangent : X 450 Y 400 : X 400 Y 250 \n",
     {{400 + kS, 400 - 50.0 / 3.0, 400, 250}}},
    {"tangent from an arc to a construction point",
     "Draw Line Tangent : X 350 Y 400 X 400 Y 600 \n",
     {{400 - kP, 412.5, 400, 600}}},
    {"tangent from a line to an arc", "Draw Line Tangent : X 100 Y 100 X 450 Y 400 \n", {{350, 100, 350, 400}}},
    {"tangent from an arc to a line runs from the arc",
     "Draw Line Tangent : X 450 Y 400 X 100 Y 100 \n",
     {{350, 400, 350, 100}}},
    {"tangent with a length", "Draw Line Tangent Length 20 : X 400 Y 450 X 600 Y 450 \n", {{400, 450, 420, 450}}},
    // Parallel through a point and at a distance on the side of the first
    // location.
    {"parallel through a point",
     "Draw Line Parallel : X 100 Y 100 X 0 Y 120 X 20 Y 0 X 50 Y 0 \n",
     {{20, 120, 50, 120}}},
    {"parallel at a distance below",
     "Draw Line Offset 15 : X 100 Y 100 X 0 Y 50 X 20 Y 0 X 50 Y 0 \n",
     {{20, 85, 50, 85}}},
    {"parallel at a distance with a length",
     "Draw Line Offset 15 Length 40 : X 100 Y 100 X 0 Y 130 X 20 Y 0 \n",
     {{20, 115, 60, 115}}},
    // Four separate lines from the sorted corners, the vertical side first.
    {"rectangle",
     "Draw Line Rectangle : X 60 Y 40 X 10 Y 10 \n",
     {{10, 10, 10, 40}, {10, 40, 60, 40}, {60, 40, 60, 10}, {60, 10, 10, 10}}},
    {"horizontal", "Draw Line Horizontal : X 10 Y 10 X 50 Y 30 \n", {{10, 10, 50, 10}}},
    {"horizontal with a length", "Draw Line Horizontal Length 25 : X 10 Y 10 X 50 Y 30 \n", {{10, 10, 35, 10}}},
    {"vertical", "Draw Line Vertical : X 10 Y 10 X 50 Y 30 \n", {{10, 10, 10, 30}}},
    {"vertical with a negative length", "Draw Line Vertical Length -5 : X 10 Y 10 X 50 Y 30 \n", {{10, 10, 10, 5}}},
};

TEST_F(DrawLine, EveryModeDrawsItsLines) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.name);
        run(c.input);
        std::vector<Seg> lines = new_lines();
        expect_segments(lines, c.lines, c.name);
        // Each case starts from the fixture drawing again.
        for (int e : created()) dbDeleteEntity(drawing_context, e);
        ASSERT_TRUE(created().empty());
        EXPECT_EQ(console_text().find("Zero length"), std::string::npos) << c.name;
        console_text().clear();
    }
}

TEST_F(DrawLine, ZeroLengthSegmentsAreRefusedAndTheOthersDrawn) {
    run("Draw Line : X 10 Y 10 X 10 Y 10 X 20 Y 10 \n");
    expect_segments(new_lines(), {{10, 10, 20, 10}}, "free");
    EXPECT_NE(console_text().find("\nZero length line ignored.\n"), std::string::npos) << console_text();

    for (int e : created()) dbDeleteEntity(drawing_context, e);
    console_text().clear();
    run("Draw Line Horizontal : X 10 Y 10 X 10 Y 30 \n");  // straight above: no length left
    EXPECT_TRUE(created().empty());
    EXPECT_NE(console_text().find("\nZero length line ignored.\n"), std::string::npos) << console_text();
}

TEST_F(DrawLine, AFullDrawingRefusesTheLineWithAMessage) {
    while (dbNewEntity(drawing_context)) {
    }
    console_text().clear();
    run("Draw Line : X 10 Y 10 X 20 Y 10 \n");
    EXPECT_NE(console_text().find("The drawing holds the most entities it can: 31,743.\n"), std::string::npos)
        << console_text();
}

TEST_F(DrawLine, TangentWithoutATangentWritesABackslashAndDrawsNothing) {
    const char* inputs[] = {
        "Draw Line Tangent : X 100 Y 100 X 100 Y 200 \n",    // two lines
        "Draw Line Tangent : X 100 Y 100 X 400 Y 600 \n",    // a line and a construction point
        "Draw Line Tangent : X 450 Y 400 : X 410 Y 400 \n",  // a free point inside the circle
    };
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        console_text().clear();
        run(in);
        EXPECT_TRUE(created().empty());
        EXPECT_NE(console_text().find('\\'), std::string::npos) << console_text();
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
    }
}

TEST_F(DrawLine, BadPicksEndTheCommandWithoutDrawing) {
    const char* inputs[] = {
        "Draw Line Perpendicular : X 50 Y 100 \n",                      // a newline where the locations belong
        "Draw Line Perpendicular : X 50 Y 100 X 70 Y 130 \n",           // one location where two are needed
        "Draw Line Angle 30 : X 900 Y 700 \n",                          // nothing under the pick
        "Draw Line Parallel : X 450 Y 400 X 0 Y 0 X 1 Y 1 X 2 Y 2 \n",  // an arc is no line
        "Draw Line Tangent : X 450 Y 400 \n",                           // one object ended by a newline
    };
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        run(in);
        EXPECT_TRUE(created().empty());
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
    }
}

TEST_F(DrawLine, CreationOptionsReachEveryLineAndEachIsUndoable) {
    run("Draw Line Layer 7 Pen Font 3 Weight 2 : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n");
    const std::vector<int> lines = created();
    ASSERT_EQ(lines.size(), 2u);
    for (int e : lines) {
        EXPECT_EQ(dbEntityLayer(drawing_context, e), 7);
        EXPECT_EQ(pen_word(e), 3 | (2 << 8));
    }
    // One undo step for the command takes both lines away.
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());

    // A line style of the command's own goes on every line, in place of a pen.
    run("Draw Line Style Width 0.5 : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n");
    ASSERT_EQ(created().size(), 2u);
    for (int e : created()) {
        int length = 0;
        EXPECT_NE(dbGetSrecData(drawing_context, e, RecordType::FONT_DATA, 3, 1, &length), nullptr);
        EXPECT_EQ(length, 152);
        EXPECT_EQ(dbGetSrec(drawing_context, e, RecordType::FONT_DATA, 1, 1), nullptr);
    }
}

// tangent_line_between on its own: the candidate nearest the picks wins and
// the segment always runs from the first object to the second.
TEST_F(DrawLine, TangentConstructionChoosesByThePicksAndKeepsTheirOrder) {
    struct Case {
        const char* name;
        int* first;
        int* second;
        Point2 pick1, pick2;
        int ok;
        Seg want;
    };
    const Case cases[] = {
        {"upper", &arc1, &arc2, {400, 449}, {600, 449}, 1, {400, 450, 600, 450}},
        {"lower, reversed", &arc2, &arc1, {600, 351}, {400, 351}, 1, {600, 350, 400, 350}},
        {"crossing", &arc1, &arc2, {440, 430}, {560, 370}, 1, {}},
        {"point first", &point, &arc1, {400, 600}, {350, 400}, 1, {400, 600, 400 - kP, 412.5}},
        {"two lines", &base, &second, {100, 100}, {100, 200}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 seg[2]{};
        ASSERT_EQ(tangent_line_between(*c.first, *c.second, c.pick1, c.pick2, seg), c.ok);
        if (!c.ok) continue;
        if (std::string(c.name) == "crossing") {
            // An inner tangent: it crosses between the circles and touches each
            // one on the side of its pick.
            EXPECT_NEAR(std::hypot(seg[0].x - 400, seg[0].y - 400), 50, 1e-6);
            EXPECT_NEAR(std::hypot(seg[1].x - 600, seg[1].y - 400), 50, 1e-6);
            EXPECT_GT(seg[0].y, 400);
            EXPECT_LT(seg[1].y, 400);
            continue;
        }
        EXPECT_NEAR(seg[0].x, c.want.x0, 1e-6);
        EXPECT_NEAR(seg[0].y, c.want.y0, 1e-6);
        EXPECT_NEAR(seg[1].x, c.want.x1, 1e-6);
        EXPECT_NEAR(seg[1].y, c.want.y1, 1e-6);
    }
}

}  // namespace
