// Circles, arcs and construction points through the real command loop:
// command lines are queued as the user types them (typed coordinates for
// every pick), the loop runs until the input is used up, and the new
// entities are read back from their records.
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
#include "draw/circles.h"
#include "draw/draw.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

// A drawing on the sheet (0, 0)-(1000, 800), one pixel per unit, with a few
// objects to pick, far enough apart that every pick finds one of them:
//   base    LINE (0, 100)-(200, 100)
//   upright LINE (100, 0)-(100, 150), crossing base at right angles
//   far     LINE (0, 300)-(200, 300), parallel to base
//   arc1    full circle, centre (400, 400), radius 50
//   point   CPOINT (400, 600)
class Circles : public CommandTest {
protected:
    int base = 0, upright = 0, far = 0, arc1 = 0, point = 0;

    void register_commands() override { draw_register_commands(); }

    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure()) return;

        base = line(0, 100, 200, 100);
        upright = line(100, 0, 100, 150);
        far = line(0, 300, 200, 300);
        arc1 = new_arc_entity(50, 400, 400, 0, 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1);
        point = new_point_entity(EntityType::CPOINT, Point2{400, 600}, 0, -1, -200, -1, 1);
        ASSERT_TRUE(base && upright && far && arc1 && point);
        fixture_ids = {base, upright, far, arc1, point};
    }

    int line(double x0, double y0, double x1, double y1) {
        const Point2 p[2] = {{x0, y0}, {x1, y1}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
};

// What a new entity holds: its type, centre (or point), and for an ARC its
// radius and angles (a = b = radius), for an ELLIPSE its semi-axes.
struct Made {
    int type;
    double x, y, a, b, start, end;
};

Made read_made(int e) {
    Made m{dbEntityType(drawing_context, e), 0, 0, 0, 0, 0, 0};
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    EXPECT_TRUE(data && length >= 16) << "entity " << e;
    if (data && length >= 16) {
        Point2 p{};
        std::memcpy(&p, data, sizeof p);
        m.x = p.x;
        m.y = p.y;
    }
    if (m.type == EntityType::ARC) {
        data = dbGetSrecData(drawing_context, e, RecordType::ARC_PARAMETERS, 0, 1, &length);
        EXPECT_TRUE(data && length == int(sizeof(ArcParameters)));
        if (data && length == int(sizeof(ArcParameters))) {
            ArcParameters a{};
            std::memcpy(&a, data, sizeof a);
            m.a = m.b = a.radius;
            m.start = a.start_angle;
            m.end = a.end_angle;
        }
    } else if (m.type == EntityType::ELLIPSE) {
        data = dbGetSrecData(drawing_context, e, RecordType::ELLIPSE_PARAMETERS, 0, 1, &length);
        EXPECT_TRUE(data && length == int(sizeof(EllipseParameters)));
        if (data && length == int(sizeof(EllipseParameters))) {
            EllipseParameters p{};
            std::memcpy(&p, data, sizeof p);
            m.a = p.major;
            m.b = p.minor;
            m.start = p.start_angle;
            m.end = p.end_angle;
        }
    }
    return m;
}

constexpr double kPi = M_PI;
constexpr double kCircleEnd = 2 * M_PI;

struct Case {
    const char* input;
    std::vector<Made> made;
};

void expect_made(const std::vector<Made>& got, const std::vector<Made>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6);
        EXPECT_NEAR(got[i].a, want[i].a, 1e-6);
        EXPECT_NEAR(got[i].b, want[i].b, 1e-6);
        EXPECT_NEAR(got[i].start, want[i].start, 1e-6);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-6);
    }
}

Made circle(double x, double y, double r) { return Made{EntityType::ARC, x, y, r, r, 0, kCircleEnd}; }
Made arc(double x, double y, double r, double s, double e) { return Made{EntityType::ARC, x, y, r, r, s, e}; }
Made cpoint(double x, double y) { return Made{EntityType::CPOINT, x, y, 0, 0, 0, 0}; }

const Case kMade[] = {
    // Construction points: every pick; ':' asks for more.
    {"Draw Point : X 1 Y 2 X 3 Y 4 \n", {cpoint(1, 2), cpoint(3, 4)}},
    {"Draw Point : X 1 Y 2 : X 3 Y 4 \n", {cpoint(1, 2), cpoint(3, 4)}},
    // Circles: every pick a centre with a radius or diameter.
    {"Draw Circle Diameter 10 : X 10 Y 10 X 30 Y 10 \n", {circle(10, 10, 5), circle(30, 10, 5)}},
    {"Draw Circle Radius 3 : X 10 Y 10 \n", {circle(10, 10, 3)}},
    {"Draw Circle Radius 3 Diameter 10 : X 10 Y 10 \n", {circle(10, 10, 3)}},
    // Centre and a point on the circle; a filled pick asks again.
    {"Draw Circle Pickradius : X 10 Y 10 X 13 Y 14 X 50 Y 50 X 50 Y 52 \n", {circle(10, 10, 5), circle(50, 50, 2)}},
    {"Draw Circle Pickdiameter : X 0 Y 0 X 10 Y 0 \n", {circle(5, 0, 5)}},
    {"Draw Circle : X 0 Y 0 X 10 Y 0 X 5 Y 5 \n", {circle(5, 0, 5)}},
    // Tangent: two crossing lines picked near the corner give the circle in
    // the picks' corner; a line and a free centre give the touching circle.
    {"Draw Circle Tangent Radius 2 : X 120 Y 100 X 100 Y 120 \n", {circle(102, 102, 2)}},
    {"Draw Circle Tangent Radius 2 : X 80 Y 100 X 100 Y 80 \n", {circle(98, 98, 2)}},
    {"Draw Circle Tangent Diameter 4 : X 80 Y 100 X 100 Y 120 \n", {circle(98, 102, 2)}},
    {"Draw Circle Tangent : X 150 Y 100 X 150 Y 130 \n", {circle(150, 130, 30)}},
    {"Draw Circle Tangent : X 450 Y 400 X 400 Y 470 \n", {circle(400, 470, 20)}},
    {"Draw Circle Tangent : X 400 Y 600 X 400 Y 640 \n", {circle(400, 640, 40)}},
    // Concentric with a picked arc.
    {"Draw Circle Concentric 10 : X 450 Y 400 \n", {circle(400, 400, 60)}},
    {"Draw Circle Through : X 450 Y 400 X 400 Y 470 \n", {circle(400, 400, 70)}},
    // Arcs in their modes.
    {"Draw Arc Radius 5 Start 0 End 90 : X 10 Y 10 \n", {arc(10, 10, 5, 0, kPi / 2)}},
    {"Draw Arc Radius 5 Start -90 : X 10 Y 10 X 10 Y 20 \n", {arc(10, 10, 5, 1.5 * kPi, 2.5 * kPi)}},
    {"Draw Arc Radius 5 End 90 : X 10 Y 10 X 0 Y 10 \n", {arc(10, 10, 5, kPi, 2.5 * kPi)}},
    {"Draw Arc Radius 5 : X 10 Y 10 X 20 Y 10 X 10 Y 0 \n", {arc(10, 10, 5, 0, 1.5 * kPi)}},
    {"Draw Arc : X 10 Y 0 X 0 Y 10 X -10 Y 0 \n", {arc(0, 0, 10, 0, kPi)}},
    {"Draw Arc : X -10 Y 0 X 0 Y 10 X 10 Y 0 \n", {arc(0, 0, 10, 0, kPi)}},  // clockwise picks
    {"Draw Arc Start 90 : X 10 Y 0 X 0 Y 10 X -10 Y 0 \n", {arc(0, 0, 10, kPi / 2, kPi)}},
    {"Draw Arc End 90 : X 10 Y 0 X 0 Y -10 X -10 Y 0 \n", {arc(0, 0, 10, kPi, 2.5 * kPi)}},
    {"Draw Arc Start 0 End 90 : X 10 Y 0 X 0 Y 10 X -10 Y 0 \n", {arc(0, 0, 10, 0, kPi / 2)}},
    {"Draw Arc Pickradius : X 0 Y 0 X 5 Y 0 X 0 Y 1 X -1 Y 0 \n", {arc(0, 0, 5, kPi / 2, kPi)}},
    {"Draw Arc Pickradius Start 180 : X 0 Y 0 X 3 Y 4 X 0 Y -9 \n", {arc(0, 0, 5, kPi, 1.5 * kPi)}},
    {"Draw Arc Pickradius End 180 : X 0 Y 0 X 3 Y 4 X 0 Y -9 \n", {arc(0, 0, 5, 1.5 * kPi, 3 * kPi)}},
    {"Draw Arc Pickradius Start 90 End 180 : X 0 Y 0 X 3 Y 4 \n", {arc(0, 0, 5, kPi / 2, kPi)}},
    {"Draw Arc Radius 5 Start 45 End 45 : X 0 Y 0 \n", {arc(0, 0, 5, 0, 0)}},
    {"Draw Arc Concentric 5 : X 450 Y 400 \n", {arc(400, 400, 55, 0, kCircleEnd)}},
    {"Draw Arc Through : X 450 Y 400 X 400 Y 480 \n", {arc(400, 400, 80, 0, kCircleEnd)}},
    // Each round of the radius-and-angles mode fills its one pick and asks
    // again.
    {"Draw Arc Radius 2 Start 0 End 180 : X 0 Y 0 X 10 Y 0 \n", {arc(0, 0, 2, 0, kPi), arc(10, 0, 2, 0, kPi)}},
};

TEST_F(Circles, EveryModeMakesItsEntities) {
    for (const Case& c : kMade) {
        SCOPED_TRACE(c.input);
        run(c.input);
        std::vector<Made> got;
        for (int e : created()) got.push_back(read_made(e));
        expect_made(got, c.made);
        EXPECT_EQ(console_text().find("Bad "), std::string::npos) << console_text();
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
        clear_created();
    }
}

struct Refusal {
    const char* input;
    const char* message;  // null: nothing said
};

const Refusal kRefusals[] = {
    {"Draw Circle Pickradius : X 10 Y 10 X 10 Y 10 \n", "\nBad circle definition.\n"},
    {"Draw Circle : X 0 Y 0 X 10 Y 0 X 20 Y 0 \n", "\nBad circle definition.\n"},
    {"Draw Circle Radius 0 : X 0 Y 0 \n", "\nBad circle definition.\n"},
    {"Draw Circle Radius -3 : X 0 Y 0 \n", "\nBad circle definition.\n"},
    {"Draw Circle Concentric -60 : X 450 Y 400 \n", "\nBad circle definition.\n"},
    {"Draw Circle Through : X 450 Y 400 X 400 Y 400 \n", "\nBad circle definition.\n"},
    {"Draw Circle Tangent : X 150 Y 100 X 150 Y 100 \n", "\nBad circle definition.\n"},
    {"Draw Circle Tangent Radius 2 : X 50 Y 100 X 50 Y 300 \n", "\\"},  // parallel lines 200 apart
    {"Draw Arc Pickradius Start 0 End 90 : X 0 Y 0 X 0 Y 0 \n", "\nBad arc definition.\n"},
    {"Draw Arc : X 0 Y 0 X 1 Y 1 X 2 Y 2 \n", "\nBad arc definition.\n"},
    {"Draw Arc Radius -5 Start 0 End 90 : X 0 Y 0 \n", "\nBad arc definition.\n"},
    {"Draw Arc Concentric -50 : X 450 Y 400 \n", "\nBad arc definition.\n"},
    // Picks that end the command without a word.
    {"Draw Arc : X 0 Y 0 X 1 Y 1 \n", nullptr},  // two points where three belong
    {"Draw Circle Pickdiameter : X 0 Y 0 \n", nullptr},
    {"Draw Circle Tangent : X 150 Y 100 \n", nullptr},           // no centre given
    {"Draw Circle Tangent Radius 2 : X 900 Y 700 \n", nullptr},  // nothing under the pick
    {"Draw Circle Concentric 5 : X 150 Y 100 \n", nullptr},      // a line is no arc
    {"Draw Circle Through : X 450 Y 400 \n", nullptr},
    {"Draw Point : \n", nullptr},
};

TEST_F(Circles, BadDefinitionsAndPicksMakeNothing) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.input);
        run(r.input);
        EXPECT_TRUE(created().empty());
        if (r.message) EXPECT_NE(console_text().find(r.message), std::string::npos) << console_text();
        else EXPECT_EQ(console_text().find("Bad "), std::string::npos) << console_text();
        for (int e : fixture_ids) EXPECT_FALSE(is_highlighted(e)) << e;
        clear_created();
    }
}

// The isometric ellipse of a circle of radius 10 in a plane whose matrix M
// has det(M) = 0.866 and |M|^2 = 2: the image of the circle has semi-axes
// with a b = 100 det(M) and a^2 + b^2 = 100 |M|^2, whatever its inclination.
TEST_F(Circles, IsometricCirclesAndArcsBecomeEllipses) {
    double m[4];
    plane_matrix(2, m);
    const double det = m[0] * m[3] - m[1] * m[2];
    const double frob = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];

    run("Draw Circle Isoplane 1 Ellipse Pickradius : X 10 Y 10 X 20 Y 10 \n");
    std::vector<int> made = created();
    ASSERT_EQ(made.size(), 1u);
    Made e = read_made(made[0]);
    EXPECT_EQ(e.type, EntityType::ELLIPSE);
    EXPECT_NEAR(e.x, 10, 1e-9);
    EXPECT_NEAR(e.y, 10, 1e-9);
    EXPECT_NEAR(e.a * e.b, 100 * std::fabs(det), 1e-6);
    EXPECT_NEAR(e.a * e.a + e.b * e.b, 100 * frob, 1e-6);
    EXPECT_GE(e.a, e.b);
    EXPECT_NEAR(e.start, 0, 1e-12);
    EXPECT_NEAR(e.end, kCircleEnd, 1e-12);
    clear_created();

    // Without the ellipse option the plane goes with the ARC.
    run("Draw Circle Isoplane 1 Radius 4 : X 10 Y 10 \n");
    made = created();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_made(made[0]).type, EntityType::ARC);
    clear_created();

    // A quarter arc: its ends are the images of the arc's ends.
    run("Draw Arc Isoplane 1 Ellipse Radius 10 Start 0 End 90 : X 0 Y 0 \n");
    made = created();
    ASSERT_EQ(made.size(), 1u);
    e = read_made(made[0]);
    EXPECT_EQ(e.type, EntityType::ELLIPSE);
    EXPECT_GT(e.end, e.start);
    EXPECT_LT(e.end - e.start, kPi);
    // The ellipse point at an angle u: rotate (a cos u, b sin u) by the inclination.
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, made[0], RecordType::ELLIPSE_PARAMETERS, 0, 1, &length);
    ASSERT_EQ(length, int(sizeof(EllipseParameters)));
    EllipseParameters p{};
    std::memcpy(&p, data, sizeof p);
    auto at = [&](double u) {
        const double x = p.major * std::cos(u), y = p.minor * std::sin(u);
        return Point2{x * std::cos(p.inclination) - y * std::sin(p.inclination),
                      x * std::sin(p.inclination) + y * std::cos(p.inclination)};
    };
    const Point2 s = at(p.start_angle), t = at(p.end_angle);
    EXPECT_NEAR(s.x, 10 * m[0], 1e-6);
    EXPECT_NEAR(s.y, 10 * m[2], 1e-6);
    EXPECT_NEAR(t.x, 10 * m[1], 1e-6);
    EXPECT_NEAR(t.y, 10 * m[3], 1e-6);
}

TEST_F(Circles, CreationOptionsReachEveryEntityAndOneUndoTakesThem) {
    const char* inputs[] = {
        "Draw Circle Layer 7 Pen Font 3 Weight 2 Diameter 10 : X 10 Y 10 X 30 Y 10 \n",
        "Draw Arc Layer 7 Pen Font 3 Weight 2 Radius 2 Start 0 End 90 : X 0 Y 0 X 10 Y 0 \n",
    };
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        run(in);
        const std::vector<int> made = created();
        ASSERT_EQ(made.size(), 2u);
        for (int e : made) {
            EXPECT_EQ(dbEntityLayer(drawing_context, e), 7);
            EXPECT_EQ(pen_word(e), 3 | (2 << 8));
        }
        EXPECT_NE(dbUndoLast(drawing_context), 0);
        EXPECT_TRUE(created().empty());
        clear_created();
    }
    run("Draw Point Layer 9 Depth 4 : X 1 Y 2 \n");
    const std::vector<int> made = created();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(dbEntityLayer(drawing_context, made[0]), 9);
    EXPECT_EQ(dbEntityDepth(drawing_context, made[0]), 4);
    EXPECT_NE(dbUndoLast(drawing_context), 0);
    EXPECT_TRUE(created().empty());
}

// tangent_circle on its own, in every pairing of object kinds: the circle
// must touch (or pass through) both objects, on the side of the picks.
TEST_F(Circles, TangentCircleTouchesBothObjectsNearThePicks) {
    struct TCase {
        const char* name;
        double radius;
        int* first;
        int* second;
        Point2 pick1, pick2;
        int ok;
        Point2 centre;
    };
    int none = 0;
    int arc2 = new_arc_entity(50, 600, 400, 0, 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(arc2, 0);
    const TCase cases[] = {
        {"two lines", 2, &base, &upright, {120, 100}, {100, 80}, 1, {102, 98}},
        {"line and free point", 10, &base, &none, {50, 100}, {50, 120}, 1, {50, 110}},
        {"free point and line, reversed", 10, &none, &base, {50, 80}, {50, 100}, 1, {50, 90}},
        {"arc and free point outside", 10, &arc1, &none, {450, 400}, {470, 400}, 1, {460, 400}},
        {"arc and line", 25, &arc1, &base, {400, 350}, {400, 100}, 0, {}},
        {"line and arc", 50, &far, &arc1, {150, 300}, {350, 400}, 1, {}},
        {"construction point and free point", 5, &point, &none, {400, 600}, {410, 600}, 1, {405, 600}},
        {"two arcs, outside both",
         60,
         &arc1,
         &arc2,
         {450, 430},
         {550, 430},
         1,
         {500, 400 + std::sqrt(110.0 * 110 - 100 * 100)}},
        {"parallel lines too far apart", 2, &base, &far, {50, 100}, {50, 300}, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 centre{};
        ASSERT_EQ(tangent_circle(c.radius, *c.first, *c.second, c.pick1, c.pick2, &centre), c.ok);
        if (!c.ok) continue;
        if (std::string(c.name) == "line and arc") {
            // Touches far (y = 300) from above and the circle of arc1 from outside.
            EXPECT_NEAR(centre.y, 350, 1e-6);
            EXPECT_NEAR(std::hypot(centre.x - 400, centre.y - 400), 100, 1e-6);
            EXPECT_LT(centre.x, 400);
            continue;
        }
        EXPECT_NEAR(centre.x, c.centre.x, 1e-6);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-6);
    }
}

}  // namespace
