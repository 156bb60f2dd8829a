// The move, copy, rotate, scale, mirror and isometric commands through the
// real command loop: command lines are queued as the user types them (typed
// coordinates for every pick), the loop runs until the input is used up, and
// the entities are read back from their records.  The shared routines
// (transform_entities and the database's dbTranslate) are checked on the
// links and records the commands cannot reach by typed picks alone.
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
#include "edit/transform.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

// Carries lines, arcs, ellipses, texts, symbols and netlines through moves, turns, scalings and
// mirrorings, and compares the resulting records with coordinates worked out by hand. The tests
// work at three levels: typed lines through the command loop, direct calls of transform_entities
// for links and groups, and dbTranslate on records built one by one in a separate database.
// Command tests first make their entities with direct calls, then run a line, then read the points
// back, and several finish by undoing the step. They share drawing_context, so what one step
// leaves behind is seen by the next.
constexpr double kPi = 3.14159265358979323846;

// Registers the transform commands alone, which is why the tests make their entities with direct
// calls and not with typed drawing commands.
class TransformCommands : public CommandTest {
protected:
    void register_commands() override { edit_register_transform(); }
};

int make_line(Point2 a, Point2 b) {
    const Point2 p[2] = {a, b};
    return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
}

void expect_points(int e, const std::vector<Point2>& want, const std::string& what) {
    const auto got = TransformCommands::points(e);
    // ASSERT leaves only this helper, not the test that called it. It keeps the loop below from
    // reading past the end of the expected points when the counts differ.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    }
}

// Every other ordinary entity than `e`, in database order.
std::vector<int> others(int e) {
    std::vector<int> out;
    // Starting from 0 gives the first entity, and 0 ends the walk. Numbers below
    // kFirstOrdinaryEntity are skipped because the drawing holds such entities, the viewport among
    // them, before a test makes anything.
    for (int k = dbNextEntity(drawing_context, 0); k; k = dbNextEntity(drawing_context, k))
        if (k != e && k >= kFirstOrdinaryEntity) out.push_back(k);
    return out;
}

struct MoveCase {
    const char* what;
    // One typed line in three parts split by colons: the command with its options, the points that
    // pick entities, then the base point and the points that follow it. The pick X 100 Y 100 hits
    // the middle of the test line.
    const char* input;
    std::vector<Point2> after;
};

// The line (0, 100)-(200, 100) carried in place by each command; undoing the
// command's step puts it back.
TEST_F(TransformCommands, EachCommandCarriesTheLineAndUndoPutsItBack) {
    // Some of the results worked out: from (10, 100) to (0, 110) about (0, 100) is a quarter turn,
    // so (200, 100) goes to (0, 300). The reference points (10, 10) and (20, 30), seen from (0,
    // 0), give the factors 20/10 = 2 and 30/10 = 3. The top isometric plane lays x along 30
    // degrees, so the 200 from the base become 200 cos 30 to the right and 200 sin 30 = 100 up.
    const MoveCase cases[] = {
        {"move by a displacement", "Move Entity : X 100 Y 100 : X 0 Y 0 X 50 Y 20 \n", {{50, 120}, {250, 120}}},
        {"move without the drag preview",
         "Move Entity Drag Off : X 100 Y 100 : X 10 Y 10 X 0 Y 0 \n",
         {{-10, 90}, {190, 90}}},
        {"rotate by a given angle", "Rotate Entity Angle 90 : X 100 Y 100 : X 0 Y 100 \n", {{0, 100}, {0, 300}}},
        {"a negative angle turns the other way",
         "Rotate Entity Angle -90 : X 100 Y 100 : X 0 Y 100 \n",
         {{0, 100}, {0, -100}}},
        {"rotate from one point to another",
         "Rotate Entity : X 100 Y 100 : X 0 Y 100 X 10 Y 100 X 0 Y 110 \n",
         {{0, 100}, {0, 300}}},
        {"moving rotates once whatever the number",
         "Rotate Entity Angle 90 Number 3 : X 100 Y 100 : X 0 Y 100 \n",
         {{0, 100}, {0, 300}}},
        {"scale by one factor", "Scale Entity Factor 2 : X 100 Y 100 : X 0 Y 100 \n", {{0, 100}, {400, 100}}},
        {"scale by x and y factors",
         "Scale Entity Xfactor 2 Yfactor 3 : X 100 Y 100 : X 0 Y 0 \n",
         {{0, 300}, {400, 300}}},
        {"x factor -1 mirrors about the upright through the base",
         "Scale Entity Xfactor -1 : X 100 Y 100 : X 100 Y 0 \n",
         {{200, 100}, {0, 100}}},
        {"y factor -1 mirrors about the level through the base",
         "Scale Entity Yfactor -1 : X 100 Y 100 : X 0 Y 50 \n",
         {{0, 0}, {200, 0}}},
        {"both factors -2 turn by a half turn",
         "Scale Entity Factor -2 : X 100 Y 100 : X 0 Y 0 \n",
         {{0, -200}, {-400, -200}}},
        {"factors from reference points",
         "Scale Entity Reference : X 100 Y 100 : X 0 Y 0 X 10 Y 10 X 20 Y 30 \n",
         {{0, 300}, {400, 300}}},
        {"mirror in a level line", "Mirror Entity : X 100 Y 100 : X 0 Y 50 X 10 Y 50 \n", {{0, 0}, {200, 0}}},
        {"mirror in an upright line",
         "Mirror Entity : X 100 Y 100 : X 300 Y 0 X 300 Y 10 \n",
         {{600, 100}, {400, 100}}},
        {"mirror in a diagonal", "Mirror Entity : X 100 Y 100 : X 0 Y 0 X 10 Y 10 \n", {{100, 0}, {100, 200}}},
        {"into the top isometric plane",
         "Transform Isometric Isoplane 0 : X 100 Y 100 : X 0 Y 100 \n",
         {{0, 100}, {200 * std::cos(kPi / 6), 200}}},
    };
    for (const auto& c : cases) {
        const int e = make_line({0, 100}, {200, 100});
        ASSERT_NE(e, 0) << c.what;
        run(c.input);
        expect_points(e, c.after, c.what);
        EXPECT_TRUE(others(e).empty()) << c.what << ": nothing else may be left in the drawing";
        EXPECT_FALSE(is_highlighted(e)) << c.what;
        EXPECT_GE(dbUndoLast(drawing_context), 1) << c.what;
        // The line was made by a direct call before the command ran, so undoing one step must
        // bring its points back and not remove it.
        expect_points(e, {{0, 100}, {200, 100}}, std::string(c.what) + " undone");
        // Clears the drawing for the next case, whose others() must not find this line.
        dbDeleteEntity(drawing_context, e);
    }
}

struct CopyCase {
    const char* what;
    const char* input;
    std::vector<std::vector<Point2>> copies;  // in order of making
};

TEST_F(TransformCommands, CopiesLeaveTheSourceAndUndoRemovesThem) {
    // Each copy is placed from the source and not from the copy before. The targets (0, 50) and
    // (10, 100) are both measured from (0, 0), so the second copy starts at (10, 200). With Number
    // 3 the angles are 90, 180 and 270 degrees, which take the far end to (0, 300), (-200, 100)
    // and (0, -100).
    const CopyCase cases[] = {
        {"one copy per target",
         "Move Entity Copy : X 100 Y 100 : X 0 Y 0 X 0 Y 50 X 10 Y 100 \n",
         {{{0, 150}, {200, 150}}, {{10, 200}, {210, 200}}}},
        {"rotated copies at multiples of the angle",
         "Rotate Entity Copy Angle 90 Number 3 : X 100 Y 100 : X 0 Y 100 \n",
         {{{0, 100}, {0, 300}}, {{0, 100}, {-200, 100}}, {{0, 100}, {0, -100}}}},
        {"rotated copies to each further point",
         "Rotate Entity Copy : X 100 Y 100 : X 0 Y 100 X 10 Y 100 X 0 Y 110 X -10 Y 100 \n",
         {{{0, 100}, {0, 300}}, {{0, 100}, {-200, 100}}}},
        {"scaled copy", "Scale Entity Copy Factor 0.5 : X 100 Y 100 : X 0 Y 100 \n", {{{0, 100}, {100, 100}}}},
        {"mirrored copy", "Mirror Entity Copy : X 100 Y 100 : X 0 Y 0 X 10 Y 0 \n", {{{0, -100}, {200, -100}}}},
    };
    for (const auto& c : cases) {
        const int e = make_line({0, 100}, {200, 100});
        run(c.input);
        expect_points(e, {{0, 100}, {200, 100}}, std::string(c.what) + " source");
        // Database order is taken as the order of making, so the i-th entity found is compared
        // with the i-th expected copy.
        const auto made = others(e);
        ASSERT_EQ(made.size(), c.copies.size()) << c.what;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(dbEntityType(drawing_context, made[i]), EntityType::LINE) << c.what;
            expect_points(made[i], c.copies[i], std::string(c.what) + " copy " + std::to_string(i));
        }
        // However many copies the command made, they belong to one undo step.
        EXPECT_GE(dbUndoLast(drawing_context), 1) << c.what;
        EXPECT_TRUE(others(e).empty()) << c.what << " undone";
        dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(TransformCommands, CopiesGoToTheActiveLayerAndDepthOnlyWhenAsked) {
    const int e = make_line({0, 100}, {200, 100});
    // Layer 3 and depth 5 of the source differ from the active 7 and -2 set below, so each value
    // read back tells where it came from.
    dbSetLayer(drawing_context, e, 3);
    dbSetDepth(drawing_context, e, 5);
    active_layer = 7;
    active_depth = -2;
    run("Move Entity Copy : X 100 Y 100 : X 0 Y 0 X 0 Y 10 \n");
    // Neither of the two mirror lines says Copy, yet three new entities are expected in all:
    // asking for the active layer or depth is enough to make a copy.
    run("Mirror Entity Tolayer : X 100 Y 100 : X 0 Y 0 X 10 Y 0 \n");
    run("Mirror Entity Todepth : X 100 Y 100 : X 0 Y 0 X 10 Y 0 \n");
    const auto made = others(e);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(dbEntityLayer(drawing_context, made[0]), 3);
    EXPECT_EQ(dbEntityDepth(drawing_context, made[0]), 5);
    EXPECT_EQ(dbEntityLayer(drawing_context, made[1]), 7);
    EXPECT_EQ(dbEntityDepth(drawing_context, made[1]), 5);
    EXPECT_EQ(dbEntityLayer(drawing_context, made[2]), 3);
    EXPECT_EQ(dbEntityDepth(drawing_context, made[2]), -2);
    // The copy and its source point at each other.
    EXPECT_EQ(dbEntityHeader(drawing_context, made[2])->base->linked_id, e);
    // The source has room for one link and three copies were made of it, so it names the newest.
    EXPECT_EQ(dbEntityHeader(drawing_context, e)->base->linked_id, made[2]);
}

struct RefusalCase {
    const char* what;
    const char* input;
    // Null means that only the unchanged drawing is checked, not that the command must stay
    // silent.
    const char* message;  // expected on the console, or null
};

TEST_F(TransformCommands, RefusalsLeaveTheDrawingAsItWas) {
    // The reference cases divide the second point's distance from the base by the first point's,
    // for x and y apart. From (10, 10) to (0, 20) the x factor is 0/10 = 0, refused although y
    // would give 2. A first point at (10, 0) or (0, 10) has a distance of 0 in one direction, so
    // there is nothing to divide by.
    const RefusalCase cases[] = {
        {"scale without a factor", "Scale Entity : X 100 Y 100 : X 0 Y 0 \n", "Give a scale factor"},
        {"reference factor too small", "Scale Entity Reference : X 100 Y 100 : X 0 Y 0 X 10 Y 10 X 0 Y 20 \n",
         "too small"},
        {"reference point level with the base", "Scale Entity Reference : X 100 Y 100 : X 0 Y 0 X 10 Y 0 X 20 Y 5 \n",
         "shares the base point's y, so the scale factor cannot be computed"},
        {"reference point above the base", "Scale Entity Reference : X 100 Y 100 : X 0 Y 0 X 0 Y 10 X 20 Y 5 \n",
         "shares the base point's x, so the scale factor cannot be computed"},
        {"grid move without a snapping grid", "Move Entity Grid : X 100 Y 100 \n", "No snapping grid"},
        {"zero angle", "Rotate Entity Angle 0 : X 100 Y 100 : X 0 Y 0 \n", nullptr},
        {"zero factor", "Scale Entity Factor 0 : X 100 Y 100 : X 0 Y 0 \n", nullptr},
        {"entity pick not ended with a colon", "Move Entity : X 100 Y 100 \n", nullptr},
        {"too few points to rotate", "Rotate Entity : X 100 Y 100 : X 0 Y 0 X 10 Y 0 \n", nullptr},
        {"one point for a mirror line", "Mirror Entity : X 100 Y 100 : X 0 Y 0 \n", nullptr},
        {"isometric transform without a plane", "Transform Isometric : X 100 Y 100 : X 0 Y 0 \n", nullptr},
    };
    for (const auto& c : cases) {
        const int e = make_line({0, 100}, {200, 100});
        // Emptied for each case, so that a message left by the case before cannot satisfy the
        // search below.
        console_text().clear();
        run(c.input);
        expect_points(e, {{0, 100}, {200, 100}}, c.what);
        EXPECT_TRUE(others(e).empty()) << c.what;
        // The pick comes before the refusal, so a command that gives up must still take the
        // highlight off what was picked.
        EXPECT_FALSE(is_highlighted(e)) << c.what;
        if (c.message) {
            EXPECT_NE(console_text().find(c.message), std::string::npos) << c.what << ": " << console_text();
        }
        dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(TransformCommands, ArcsAndEllipsesKeepTheirShapeAndSense) {
    // Mirrored in the level line y = 0: the upper half circle becomes the
    // lower one, still counter-clockwise from start to end.
    const int arc = new_arc_entity(50, 400, 400, 0, kPi / 2, 0, nullptr, -1, -200, 0, 1, -1, 1);
    run("Mirror Entity : X 400 Y 450 : X 0 Y 0 X 10 Y 0 \n");
    expect_points(arc, {{400, -400}}, "arc centre");
    auto r = range(arc);
    // Mirroring in y = 0 turns an angle u into -u, so 0 to pi/2 becomes 0 to -pi/2. Swapping the
    // ends keeps the arc counter-clockwise, from -pi/2 to 0, and adding a turn gives 3pi/2 to 2pi.
    EXPECT_NEAR(r.first, 3 * kPi / 2, 1e-9);
    EXPECT_NEAR(r.second, 2 * kPi, 1e-9);
    ArcParameters a{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, arc, RecordType::ARC_PARAMETERS, 0, 1), &a));
    EXPECT_NEAR(a.radius, 50, 1e-9);

    // Scaled by 2 and turned a quarter about its centre.
    const int el = new_ellipse_entity(60, 30, 600, 400, 0, kPi, 0, 0, nullptr, -1, -200, 0, 1, -1, 1);
    run("Scale Entity Factor 2 : X 660 Y 400 : X 600 Y 400 \n");
    // The pick has to follow the shape: after doubling, the major axis ends 120 from the centre,
    // at (720, 400) and no longer at (660, 400).
    run("Rotate Entity Angle 90 : X 720 Y 400 : X 600 Y 400 \n");
    EllipseParameters p{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, el, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p));
    EXPECT_NEAR(p.major, 120, 1e-9);
    EXPECT_NEAR(p.minor, 60, 1e-9);
    // The ends of the half ellipse: (720, 400) and (480, 400) before the turn.
    auto at = [&](double u) {
        const double ci = std::cos(p.inclination), si = std::sin(p.inclination);
        return Point2{600 + ci * p.major * std::cos(u) - si * p.minor * std::sin(u),
                      400 + si * p.major * std::cos(u) + ci * p.minor * std::sin(u)};
    };
    // Points are compared and not the stored angles, because the same curve can be written with
    // the inclination and both angles shifted by half a turn. The middle is needed as well, since
    // the two ends alone would fit the other half of the ellipse too.
    const Point2 start = at(p.start_angle), end = at(p.end_angle), mid = at((p.start_angle + p.end_angle) / 2);
    EXPECT_NEAR(start.x, 600, 1e-6);
    EXPECT_NEAR(start.y, 520, 1e-6);
    EXPECT_NEAR(end.x, 600, 1e-6);
    EXPECT_NEAR(end.y, 280, 1e-6);
    EXPECT_NEAR(mid.x, 540, 1e-6);  // the top of the half, turned to the left
    EXPECT_NEAR(mid.y, 400, 1e-6);
}

// The point of an arc or ellipse at an angle in turns.
Point2 conic_point(int e, double turns) {
    const std::vector<Point2> c = TransformCommands::points(e);
    EXPECT_EQ(c.size(), 1u);
    // The check above only records a failure, so this return is what keeps c[0] from being read on
    // an empty list.
    if (c.empty()) return {};
    const double u = turns * 2 * kPi;
    if (dbEntityType(drawing_context, e) == EntityType::ARC) {
        ArcParameters a{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::ARC_PARAMETERS, 0, 1), &a));
        return {c[0].x + a.radius * std::cos(u), c[0].y + a.radius * std::sin(u)};
    }
    EllipseParameters p{};
    EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p));
    // Here u is the parameter of the ellipse and not the direction seen from its centre; the two
    // agree for an arc. The point is found along the ellipse's own axes first and then turned by
    // the inclination.
    const double x = p.major * std::cos(u), y = p.minor * std::sin(u);
    return {c[0].x + x * std::cos(p.inclination) - y * std::sin(p.inclination),
            c[0].y + x * std::sin(p.inclination) + y * std::cos(p.inclination)};
}

// The middle of e's one hidden gap.
Point2 gap_middle(int e) {
    HideGap g{};
    EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::HIDE_LIST, 0, 1), &g));
    // The gap's limits are in turns, which is what conic_point takes: 0.15 and 0.2 give 0.175. The
    // mean is the middle only while start is less than end, so a gap across angle zero would not
    // fit this helper.
    return conic_point(e, (g.start + g.end) / 2);
}

// Under unequal factors an arc becomes the elliptical arc that is its
// image, with its layer, pen, links and hidden gap; undo brings the arc
// back. Equal factors and turns keep an arc, its gap where it was.
TEST_F(TransformCommands, AnUnequalScaleMakesAnArcItsEllipticalArc) {
    const int arc = new_arc_entity(10, 100, 100, kPi / 6, 2 * kPi / 3, 0, nullptr, 7, -200, 3, 2, -1, 1);
    const int line = make_line({0, 0}, {10, 0});
    const int16_t member = int16_t(line);
    ASSERT_TRUE(dbConnect(drawing_context, arc, &member, 1, RecordType::CHILD_LIST, kLinkLabelText));
    const HideGap gap{0.15, 0.2};  // 54 to 72 degrees
    ASSERT_TRUE(dbAddSrec(drawing_context, arc, RecordType::HIDE_LIST, 0, sizeof gap, &gap));
    int pen_length = 0;
    const unsigned char* pen = dbGetSrecData(drawing_context, arc, RecordType::FONT_DATA, kFontDataPen, 1, &pen_length);
    ASSERT_NE(pen, nullptr);
    // The bytes are copied out because the pointer leads into the database, and the command below
    // rewrites the entity's records.
    const std::vector<unsigned char> pen_before(pen, pen + pen_length);
    const auto image = [](Point2 p) { return Point2{2 * p.x, 3 * p.y}; };
    // Worked out while the entity is still an arc, since its radius is gone after the command.
    // 1/12 and 1/3 of a turn are its ends, pi/6 and 2pi/3.
    const Point2 start = image(conic_point(arc, 1.0 / 12)), end = image(conic_point(arc, 1.0 / 3)),
                 hidden = image(gap_middle(arc));

    // Picking by entity number needs no point on the arc, so neither its hidden gap nor the line
    // nearby can get in the way.
    run("Scale Entity Xfactor 2 Yfactor 3 : ID " + std::to_string(arc) + " : X 0 Y 0 \n");
    ASSERT_EQ(dbEntityType(drawing_context, arc), EntityType::ELLIPSE) << console_text();
    // The arc's own parameter record must go with the change of type, so that no radius is left
    // beside the ellipse's axes.
    EXPECT_EQ(dbGetSrec(drawing_context, arc, RecordType::ARC_PARAMETERS, 0, 1), nullptr);
    EXPECT_EQ(dbEntityHeader(drawing_context, arc)->layer, 7);
    pen = dbGetSrecData(drawing_context, arc, RecordType::FONT_DATA, kFontDataPen, 1, &pen_length);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(pen, pen + pen_length), pen_before);
    EXPECT_EQ(dbFirstIndex(drawing_context, arc, RecordType::CHILD_LIST, kLinkLabelText), line);
    // The image has half axes of 2 * 10 = 20 and 3 * 10 = 30, and the ellipse may count its angles
    // from another axis than the arc did. Its ends are therefore turned into points before they
    // are compared. range() gives radians, hence the division into turns.
    const auto r = range(arc);
    for (const auto& [got, want] :
         {std::pair{conic_point(arc, r.first / (2 * kPi)), start},
          std::pair{conic_point(arc, r.second / (2 * kPi)), end}, std::pair{gap_middle(arc), hidden}}) {
        EXPECT_NEAR(got.x, want.x, 1e-6);
        EXPECT_NEAR(got.y, want.y, 1e-6);
    }

    EXPECT_GE(dbUndoLast(drawing_context), 1);
    ASSERT_EQ(dbEntityType(drawing_context, arc), EntityType::ARC);
    EXPECT_EQ(dbGetSrec(drawing_context, arc, RecordType::ELLIPSE_PARAMETERS, 0, 1), nullptr);
    EXPECT_NEAR(range(arc).first, kPi / 6, 1e-9);

    // Doubled about its centre, then turned a quarter: still an arc, its
    // gap still on the same piece of it.
    run("Scale Entity Factor 2 : ID " + std::to_string(arc) + " : X 100 Y 100 \n");
    run("Rotate Entity Angle 90 : ID " + std::to_string(arc) + " : X 100 Y 100 \n");
    ASSERT_EQ(dbEntityType(drawing_context, arc), EntityType::ARC);
    const Point2 turned = gap_middle(arc);
    // The gap's middle lies at 0.175 + 0.25 = 0.425 of a turn, or 153 degrees, on a radius doubled
    // from 10 to 20. The centre was the base of both commands, so it is still (100, 100).
    const double a = (0.175 + 0.25) * 2 * kPi;  // 63 degrees, a quarter on
    EXPECT_NEAR(turned.x, 100 + 20 * std::cos(a), 1e-6);
    EXPECT_NEAR(turned.y, 100 + 20 * std::sin(a), 1e-6);
}

TEST_F(TransformCommands, MoveOntoTheGridSnapsTheFirstPoint) {
    // Only the first point is rounded to the grid: with a spacing of 50, 13 goes to 0 and 112 to
    // 100. The other points are carried by the same (-13, -12), which keeps the shape, even if
    // they end up off the grid.
    const Point2 off[3] = {{13, 112}, {113, 112}, {113, 212}};
    const int a = new_line_entity(off, 2, nullptr, -1, -200, 0, 1, -1, 1);
    const int b = make_line({300, 300}, {400, 310});  // already on a node of a 50 grid
    run("Move Entity Grid Spacing 50 : X 63 Y 112 X 350 Y 305 \n");
    expect_points(a, {{0, 100}, {100, 100}, {100, 200}}, "snapped string");
    expect_points(b, {{300, 300}, {400, 310}}, "line on a node");
    // This line was picked but had no way to go, and its highlight must be taken off all the same.
    EXPECT_FALSE(is_highlighted(b));

    // The viewport's snapping grid when no spacing is given.
    ViewportGrid g{};
    g.flags = kGridSnap | kGridRectangular;
    // The string now starts at (0, 100). On a grid of 30, 0 is already a node and 100 goes to 90,
    // so the whole string drops by 10.
    g.dx = g.dy = 30;
    ASSERT_TRUE(dbAddSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, sizeof g, &g));
    run("Move Entity Grid : X 50 Y 100 \n");
    expect_points(a, {{0, 90}, {100, 90}, {100, 190}}, "snapped to the viewport grid");
}

TEST_F(TransformCommands, GroupsAndAttributesFollowOnlyAmongTheCopies) {
    const int a = make_line({0, 100}, {200, 100});
    const int b = make_line({0, 200}, {200, 200});
    const int16_t pair[2] = {int16_t(a), int16_t(b)};
    ASSERT_TRUE(dbConnect(drawing_context, 0, pair, 2, RecordType::EQUAL_LIST, kLinkUserGroup));
    // A copy must carry its attributes along; the definition entity found below is what lists the
    // members that have this one.
    ASSERT_TRUE(dbAddAttr(drawing_context, a, "TAG", 1, "P-101"));
    const int def = dbFindAttrIndex(drawing_context, "TAG");
    ASSERT_NE(def, 0);

    // Both members copied: the copies form a group of their own.
    run("Move Entity Copy : X 100 Y 100 X 100 Y 200 : X 0 Y 0 X 500 Y 0 \n");
    // The source's linked_id names its copy, which gives the numbers of the new entities without
    // searching the drawing.
    const int ca = dbEntityHeader(drawing_context, a)->base->linked_id;
    const int cb = dbEntityHeader(drawing_context, b)->base->linked_id;
    ASSERT_NE(ca, 0);
    ASSERT_NE(cb, 0);
    // The group is checked from both sides: each copy must name the other copy, and not one of the
    // sources.
    EXPECT_EQ(dbFirstIndex(drawing_context, ca, RecordType::EQUAL_LIST, kLinkUserGroup), cb);
    EXPECT_EQ(dbFirstIndex(drawing_context, cb, RecordType::EQUAL_LIST, kLinkUserGroup), ca);
    EXPECT_EQ(dbFirstIndex(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup), b);
    EXPECT_EQ(dbGetSrec(drawing_context, a, RecordType::EQUAL_LIST, kLinkUserGroup, 2), nullptr)
        << "the sources' group gains no copies";
    EXPECT_STREQ(dbHasTextAttr(drawing_context, ca, "TAG"), "P-101");
    // The members may be spread over several records, so the outer loop counts records until none
    // is left and the inner one takes the entries of each.
    const auto members = [&] {
        std::vector<int> m;
        for (int n = 1; Srec* r = dbGetSrec(drawing_context, def, RecordType::CHILD_LIST, 0, n); ++n)
            for (int i = 0; i < MemberList::count(r->length); ++i)
                m.push_back(MemberList::entry(r->data, r->length, i));
        return m;
    }();
    EXPECT_NE(std::find(members.begin(), members.end(), ca), members.end()) << "the copy is a member of TAG";

    // One member alone (a pick takes the whole group, so it is handed over
    // directly): its copy has no group.
    const int16_t one[1] = {int16_t(a)};
    Transform t{};
    t.flags = kTransformTranslate;
    t.dy = 300;
    // The third argument is 1 to carry copies and 0 to carry the entities themselves; the result
    // counts those carried.
    ASSERT_EQ(transform_entities(one, 1, 1, &t, 0, 0), 1);
    const int lone = dbEntityHeader(drawing_context, a)->base->linked_id;
    ASSERT_NE(lone, 0);
    // The source's link has been overwritten with the newest copy, so it must no longer name the
    // one the command made.
    EXPECT_NE(lone, ca);
    EXPECT_EQ(dbGetSrec(drawing_context, lone, RecordType::EQUAL_LIST, 0, 1), nullptr);
    expect_points(lone, {{0, 400}, {200, 400}}, "lone copy");
}

// A terminal at (100, 100) with a netline starting there and running to
// (300, 200), and one ending there from (100, 0).
struct Net {
    int terminal, out, in;
};
Net make_net() {
    Net n{};
    n.terminal = new_point_entity(EntityType::TERMINAL, {100, 100}, 0, -1, -200, -1, 1);
    n.out = new_entity(EntityType::NETLINE, -1, -1, -200);
    n.in = new_entity(EntityType::NETLINE, -1, -1, -200);
    // The first point of this netline and the last point of the other repeat the terminal's
    // position exactly, as the start link and the end link made below require.
    const Point2 out[3] = {{100, 100}, {300, 100}, {300, 200}};
    const Point2 in[3] = {{100, 0}, {100, 50}, {100, 100}};
    dbAddSrec(drawing_context, n.out, RecordType::COORDINATE_LIST, 0, sizeof out, out);
    dbAddSrec(drawing_context, n.in, RecordType::COORDINATE_LIST, 0, sizeof in, in);
    const int16_t o = int16_t(n.out), i = int16_t(n.in);
    dbConnect(drawing_context, n.terminal, &o, 1, RecordType::CHILD_LIST, kLinkNetStart);
    dbConnect(drawing_context, n.terminal, &i, 1, RecordType::CHILD_LIST, kLinkNetEnd);
    return n;
}

TEST_F(TransformCommands, NetlinesFollowAMovedTerminal) {
    const Net n = make_net();
    ASSERT_NE(n.terminal, 0);
    ASSERT_EQ(dbFirstIndex(drawing_context, n.out, RecordType::PARENT_LIST, kLinkNetStart), n.terminal);
    // No command runs here to open an undo step, so the test opens one itself for the dbUndoLast
    // further down.
    dbInitUndo(drawing_context, "move");
    Transform t{};
    t.flags = kTransformTranslate | kTransformReady;
    t.dx = 0;
    t.dy = 50;
    const int16_t ids[1] = {int16_t(n.terminal)};
    EXPECT_EQ(transform_entities(ids, 1, 0, &t, 0, 0), 1);
    // The flag was set on entry and must come back cleared. The same record is used again below
    // with other distances.
    EXPECT_EQ(t.flags & kTransformReady, 0);
    expect_points(n.terminal, {{100, 150}}, "terminal");
    // Only the end tied to the terminal follows it up by 50; the other two points stay where they
    // were.
    expect_points(n.out, {{100, 150}, {300, 100}, {300, 200}}, "netline from the terminal");
    // (100, 0), (100, 50), (100, 150): the middle point is on a straight run.
    expect_points(n.in, {{100, 0}, {100, 150}}, "netline to the terminal, cleaned");
    EXPECT_GE(dbUndoLast(drawing_context), 1);
    expect_points(n.in, {{100, 0}, {100, 50}, {100, 100}}, "netline undone");

    // Moving a netline alone pulls its ends back onto its terminals.
    const int16_t line[1] = {int16_t(n.out)};
    t = Transform{};
    t.flags = kTransformTranslate;
    t.dx = 10;
    t.dy = 10;
    transform_entities(line, 1, 0, &t, 0, 0);
    // Moved by (10, 10) the points would be (110, 110), (310, 110) and (310, 210). The terminal
    // did not move, so the first point goes back to (100, 100) and the others keep their new
    // places.
    expect_points(n.out, {{100, 100}, {310, 110}, {310, 210}}, "netline moved alone");

    // Terminal and its netlines together: the netlines move as they are.
    const int16_t all[3] = {int16_t(n.terminal), int16_t(n.out), int16_t(n.in)};
    t.dx = 0;
    t.dy = -100;
    transform_entities(all, 3, 0, &t, 0, 0);
    // Every point moves down by 100 and the middle one stays, although it lies on a straight run.
    // Nothing had to be pulled to a terminal, so the netline is not cleaned.
    expect_points(n.in, {{100, -100}, {100, -50}, {100, 0}}, "netline moved with the terminal");

    // A copied terminal has no netline links.
    transform_entities(ids, 1, 1, &t, 0, 0);
    const int copy = dbEntityHeader(drawing_context, n.terminal)->base->linked_id;
    ASSERT_NE(copy, 0);
    // A copy that kept these links would pull on netlines that still belong to its source.
    EXPECT_EQ(dbGetSrec(drawing_context, copy, RecordType::CHILD_LIST, 0, 1), nullptr);
    expect_points(n.in, {{100, -100}, {100, -50}, {100, 0}}, "netline left by the copy");
}

TEST_F(TransformCommands, AMovedTextNodeBringsItsText) {
    const int node = new_point_entity(EntityType::TNODE, {300, 300}, 0, -1, -200, -1, 1);
    const int text = new_text_entity("FIC-100", 310, 305, 0, default_text_font(), nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(node, 0);
    ASSERT_NE(text, 0);
    const int16_t t16 = int16_t(text);
    ASSERT_TRUE(dbConnect(drawing_context, node, &t16, 1, RecordType::CHILD_LIST, kLinkLabelText));
    Transform t{};
    t.flags = kTransformTranslate;
    t.dx = 20;
    t.dy = -40;
    const int16_t ids[1] = {int16_t(node)};
    transform_entities(ids, 1, 0, &t, 0, 0);
    expect_points(node, {{320, 260}}, "node");
    // The text is put on the node's new position and does not keep its distance from it: moved by
    // the same (20, -40), it would have ended at (330, 265).
    expect_points(text, {{320, 260}}, "its text");
}

TEST_F(TransformCommands, IsometricPlanesAreSetOnTheEntities) {
    const int arc = new_arc_entity(50, 400, 400, 0, kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
    run("Change Isometric Isoplane 2 : X 450 Y 400 \n");
    ASSERT_NE(dbGetSrec(drawing_context, arc, RecordType::COORDINATE_LIST, 0, 1), nullptr);
    // The plane is kept in the sub number of the coordinate list, one higher than the number
    // typed: Isoplane 2 gives 3 and Isoplane 1 gives 2, which leaves 0 for no plane.
    EXPECT_EQ(dbGetSrec(drawing_context, arc, RecordType::COORDINATE_LIST, 0, 1)->sub, 3);
    expect_points(arc, {{400, 400}}, "centre stays without a base point");
    run("Change Isometric Noplane : Last \n");  // shown in its plane now
    EXPECT_EQ(dbGetSrec(drawing_context, arc, RecordType::COORDINATE_LIST, 0, 1)->sub, 0);
    run("Transform Isometric Isoplane 1 : X 450 Y 400 : X 0 Y 0 \n");
    EXPECT_EQ(dbGetSrec(drawing_context, arc, RecordType::COORDINATE_LIST, 0, 1)->sub, 2);
    // Left plane: x along -30 degrees, y upright; the arc keeps its radius
    // (its regenerator projects it).
    const double c = std::cos(kPi / 6);
    // In the left plane 400 along x becomes 400 cos 30 to the right and 400 sin 30 = 200 down,
    // while 400 along y stays upright, so the centre's height is 400 - 200 = 200.
    expect_points(arc, {{400 * c, 400 - 200}}, "centre carried into the left plane");
    ArcParameters a{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, arc, RecordType::ARC_PARAMETERS, 0, 1), &a));
    EXPECT_NEAR(a.radius, 50, 1e-9);
}

TEST(TransformRecord, MakematAndTheOrderOfTheFactors) {
    Transform t{};
    t.flags = kTransformScale | kTransformRotate;
    t.sx = 3;
    t.sy = 2;
    t.angle = kPi / 2;
    makemat(&t);
    EXPECT_NE(t.flags & kTransformReady, 0);
    EXPECT_NEAR(t.m11, 0, 1e-12);
    EXPECT_NEAR(t.m12, -2, 1e-12);
    EXPECT_NEAR(t.m21, 2, 1e-12);
    EXPECT_NEAR(t.m22, 0, 1e-12);

    // base + R.F.S.(p - base) + t: scale, reflect, rotate, then translate.
    t = Transform{};
    // The base is away from the origin and the two factors differ, so a wrong order shows. Turning
    // before reflecting would take the offset (2, 3) to (-3, 2) and then to (-3, -2), not to (3,
    // 2).
    t.flags = kTransformTranslate | kTransformScale | kTransformReflect | kTransformRotate;
    t.sx = 2;
    t.sy = 3;
    t.angle = kPi / 2;
    t.base_x = 10;
    t.base_y = 20;
    t.dx = 1;
    t.dy = 2;
    const Point2 q = dbTransformXY(&t, {11, 21});  // offset (1, 1) -> (2, 3) -> (2, -3) -> (3, 2)
    EXPECT_NEAR(q.x, 10 + 3 + 1, 1e-12);
    EXPECT_NEAR(q.y, 20 + 2 + 2, 1e-12);
}

// dbTranslate on the records of each kind of entity, built record by record.
class TranslateRecords : public ::testing::Test {
protected:
    DrawingContext* d = nullptr;
    void SetUp() override {
        // A database of the fixture's own, apart from drawing_context and without a command loop,
        // so dbTranslate can be tried on an entity holding just the records a test gives it.
        d = new DrawingContext{};
        // A failure here skips the test body, but TearDown still runs and releases the context.
        ASSERT_TRUE(dbInitDB(d));
    }
    void TearDown() override {
        // The release works through the context, so it has to come before the delete.
        dbReleaseDatabase(d);
        delete d;
    }
    int entity(int type, Point2 at, int sub = 0) {
        // Nothing is regenerated, so a test may add records that are incomplete or damaged on
        // purpose.
        const int e = dbNewEntity(d);
        dbSetType(d, e, type);
        dbAddSrec(d, e, RecordType::COORDINATE_LIST, sub, sizeof at, &at);
        return e;
    }
    Point2 first(int e) {
        Point2 p{};
        Srec* r = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, 1);
        // The pointer is tested first, so a missing list counts as a failure and is not read.
        EXPECT_TRUE(r && CoordinateList::point(r->data, r->length, 0, &p));
        return p;
    }
    template <class T>
    T read(int e, int type) {
        T v{};
        EXPECT_TRUE(recordRead(dbGetSrec(d, e, type, 0, 1), &v));
        return v;
    }
};

TEST_F(TranslateRecords, ShapeRecordsFollowThePoints) {
    // Scaled by 2 and turned a quarter about the origin.
    Transform turn{};
    turn.flags = kTransformScale | kTransformRotate;
    turn.sx = turn.sy = 2;
    turn.angle = kPi / 2;

    TextParameters tp{};
    tp.height = 2;
    tp.width = 1;
    // Scaling takes (10, 0) to (20, 0) and the quarter turn takes that to (0, 20). The text's
    // height and width double with it, and its angle grows from 0 to pi/2.
    const int text = entity(EntityType::TEXT, {10, 0});
    dbAddSrec(d, text, RecordType::TEXT_PARAMETERS, 0, sizeof tp, &tp);
    ASSERT_TRUE(dbTranslate(d, text, &turn));
    EXPECT_NEAR(first(text).x, 0, 1e-9);
    EXPECT_NEAR(first(text).y, 20, 1e-9);
    tp = read<TextParameters>(text, RecordType::TEXT_PARAMETERS);
    EXPECT_NEAR(tp.angle, kPi / 2, 1e-6);
    EXPECT_NEAR(tp.height, 4, 1e-6);
    EXPECT_NEAR(tp.width, 2, 1e-6);

    // Hatch lines keep their spacing across a stretch along them.
    Transform stretch{};
    stretch.flags = kTransformScale;
    stretch.sx = 2;
    stretch.sy = 1;
    const int hatch = entity(EntityType::XHATCH, {0, 0}, kCoordOuterBoundary);
    XhatchData xh{5, 0};
    dbAddSrec(d, hatch, RecordType::XHATCH_DATA, 0, sizeof xh, &xh);
    ASSERT_TRUE(dbTranslate(d, hatch, &stretch));
    xh = read<XhatchData>(hatch, RecordType::XHATCH_DATA);
    EXPECT_NEAR(xh.spacing, 5, 1e-9);
    EXPECT_NEAR(xh.angle, 0, 1e-9);
    ASSERT_TRUE(dbTranslate(d, hatch, &turn));
    xh = read<XhatchData>(hatch, RecordType::XHATCH_DATA);
    // The hatch comes here with its spacing still 5, as the stretch ran along its lines. This
    // transform scales by 2 both ways, so the distance across the lines doubles to 10.
    EXPECT_NEAR(xh.spacing, 10, 1e-9);
    EXPECT_NEAR(xh.angle, kPi / 2, 1e-9);

    // A mirrored symbol: the mirror bit flips, the angle turns the other way.
    Transform mirror{};
    mirror.flags = kTransformReflect;
    const int sym = entity(EntityType::SYMBOL, {3, 4});
    SymbolParameters sp{1, 1, 0.5, 0, {}, 0};
    dbAddSrec(d, sym, RecordType::SYMBOL_PARAMETERS, 0, sizeof sp, &sp);
    ASSERT_TRUE(dbTranslate(d, sym, &mirror));
    sp = read<SymbolParameters>(sym, RecordType::SYMBOL_PARAMETERS);
    EXPECT_NE(sp.flags & kSymbolMirrored, 0);
    // The reflection turns 0.5 into -0.5, which is stored as a positive angle within one turn,
    // about 5.783.
    EXPECT_NEAR(sp.angle, 2 * kPi - 0.5, 1e-9);
    EXPECT_NEAR(first(sym).y, -4, 1e-9);

    // A dimension's definition points, as many as its count says.
    unsigned char dim[104] = {};
    const Point2 dp[3] = {{1, 0}, {5, 0}, {7, 7}};
    // The record is built as raw bytes: the points start at byte 8 and byte 97 holds their count.
    // With a count of 2 the third point, (7, 7), lies in the record but must not be carried along.
    // memcpy is used because a byte array need not be aligned for doubles.
    std::memcpy(dim + 8, dp, sizeof dp);
    dim[97] = 2;
    const int dimension = dbNewEntity(d);
    dbSetType(d, dimension, EntityType::DIMENSION);
    dbAddSrec(d, dimension, RecordType::DIMENSION_STRUCTURE, 0, sizeof dim, dim);
    ASSERT_TRUE(dbTranslate(d, dimension, &turn));
    Point2 got[3];
    std::memcpy(got, dbGetSrecData(d, dimension, RecordType::DIMENSION_STRUCTURE, 0, 1) + 8, sizeof got);
    EXPECT_NEAR(got[0].x, 0, 1e-9);
    EXPECT_NEAR(got[0].y, 2, 1e-9);
    EXPECT_NEAR(got[1].y, 10, 1e-9);
    EXPECT_EQ(got[2].x, 7) << "a point past the count is not a point of the dimension";
}

TEST_F(TranslateRecords, ADamagedRecordLeavesTheEntityAsItWas) {
    Transform move{};
    move.flags = kTransformTranslate;
    move.dx = 5;
    struct Case {
        const char* what;
        int type, record, length;
    };
    // The lengths are chosen to break each record: 24 bytes, for example, hold one point of 16
    // bytes and half of another.
    const Case cases[] = {
        {"short text parameters", EntityType::TEXT, RecordType::TEXT_PARAMETERS, 10},
        {"short arc parameters", EntityType::ARC, RecordType::ARC_PARAMETERS, 16},
        {"short dimension structure", EntityType::DIMENSION, RecordType::DIMENSION_STRUCTURE, 50},
        {"coordinate list with a partial point", EntityType::STRING, RecordType::COORDINATE_LIST, 24},
    };
    for (const auto& c : cases) {
        // This adds a good coordinate list ahead of the damaged record. If the records were
        // changed one by one as they were checked, x would already be 6 when the fault is found,
        // so all of them have to be checked before the first is written.
        const int e = entity(c.type, {1, 1});
        std::vector<unsigned char> body(size_t(c.length), 0);
        dbAddSrec(d, e, c.record, 0, c.length, body.data());
        EXPECT_EQ(dbTranslate(d, e, &move), 0) << c.what;
        EXPECT_EQ(first(e).x, 1) << c.what;
    }
    // The number was never given out in this database, so there is nothing to carry and the result
    // is 0.
    EXPECT_EQ(dbTranslate(d, 30000, &move), 0) << "a free entity";
}

TEST_F(TransformCommands, ACopyThatDoesNotRegenerateIsDeletedAgain) {
    // A zero radius cannot be drawn; the moved arc stays, the copy goes.
    const int arc = new_entity(EntityType::ARC, -1, -1, -200);
    const Point2 c{100, 100};
    // A radius of 0 with the angles 0 to pi. The records are added by hand, so that the arc gets
    // into the drawing without having to be drawn first.
    const ArcParameters a{0, 0, kPi};
    dbAddSrec(drawing_context, arc, RecordType::COORDINATE_LIST, 0, sizeof c, &c);
    dbAddSrec(drawing_context, arc, RecordType::ARC_PARAMETERS, 0, sizeof a, &a);
    const int line = make_line({0, 0}, {10, 0});
    const int16_t ids[2] = {int16_t(arc), int16_t(line)};
    Transform t{};
    t.flags = kTransformTranslate;
    t.dx = 10;
    // Two entities go in and one is counted: the line's copy can be drawn, the arc's cannot.
    EXPECT_EQ(transform_entities(ids, 2, 1, &t, 0, 0), 1);
    const auto made = others(arc);
    ASSERT_EQ(made.size(), 2u) << "the line and its copy only";
    // With its copy deleted, the source must not go on naming it.
    EXPECT_EQ(dbEntityHeader(drawing_context, arc)->base->linked_id, 0);
    // made[0] is the source line itself, which others() also finds, so its copy comes second.
    expect_points(made[1], {{10, 0}, {20, 0}}, "line copy");
    // Moved in place, the arc is again left out of the count, but its records keep the new
    // position: there is no copy to delete, and the entity itself must not be lost.
    EXPECT_EQ(transform_entities(ids, 2, 0, &t, 0, 0), 1);
    expect_points(arc, {{110, 100}}, "moved arc stays where it was carried");
}

}  // namespace
