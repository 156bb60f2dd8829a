// Regeneration of curves whose HideList record hides pieces of them: the
// runs leave out exactly the gaps, in the curve parameters of each type.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct P {
    double x, y;
};

// The angle is in full turns, the unit of the arc and ellipse gaps below: 0.125 is 45 degrees,
// about (7.07, 7.07) at radius 10. Negative turns work too: -0.05 is the same point as 0.95.
P on_circle(double r, double turns) { return {r * std::cos(2 * kPi * turns), r * std::sin(2 * kPi * turns)}; }

// The point of the cubic Bezier curve (0,0) (3,5) (7,5) (10,0) at t.
P bezier_at(double t) {
    // The Bernstein sum without its zero terms: the first control point adds nothing, the last
    // nothing to y. At t = 0.5, x is 1.125 + 2.625 + 1.25 = 5 and y is 1.875 + 1.875 = 3.75.
    const double u = 1 - t;
    return {3 * u * u * t * 3 + 3 * u * t * t * 7 + t * t * t * 10, 3 * u * u * t * 5 + 3 * u * t * t * 5};
}

class HideRegenTest : public DrawingTest {
protected:
    // Stores the gaps as the raw bytes of one HIDE_LIST record and regenerates the entity, so that
    // runs() then shows what is left. An element must exist afterwards even if nothing of it is
    // visible. A failed ASSERT leaves this helper, not the test that called it.
    void hide(int e, const std::vector<HideGap>& gaps) {
        std::vector<unsigned char> body(gaps.size() * sizeof(HideGap));
        std::memcpy(body.data(), gaps.data(), body.size());
        ASSERT_TRUE(dbAddSrec(ctx, e, RecordType::HIDE_LIST, 0, static_cast<int>(body.size()), body.data()));
        ASSERT_TRUE(dbRegen(ctx, e));
        ASSERT_NE(element(e), 0);
    }

    int line() {
        const Point2 p[2] = {{0, 0}, {10, 0}};
        return new_line_entity(p, -1, nullptr, 0, 0, 0, 1, 0, 1);  // a LINE
    }
    // The parameter counts segments: the whole number picks the segment, the fraction the place on
    // it. 0.75 is (7.5, 0), 1.5 is (10, 5), and 2 is the end.
    int string() {
        const Point2 p[3] = {{0, 0}, {10, 0}, {10, 10}};
        return new_line_entity(p, 2, nullptr, 0, 0, 0, 1, 0, 1);
    }
    // Start and end are in radians while gaps are in turns. An end below the start runs on through
    // angle 0: 1.5 pi to 0.5 pi covers turns 0.75 to 1.25.
    int arc(double start, double end) { return new_arc_entity(10, 0, 0, start, end, 0, nullptr, 0, 0, 0, 1, 0, 1); }
    int ellipse() { return new_ellipse_entity(10, 5, 0, 0, 0, 2 * kPi, 0, 0, nullptr, 0, 0, 0, 1, 0, 1); }
    int spline() {
        // Equal chords: the middle vertex is at parameter 0.5.
        const Point2 v[3] = {{0, 0}, {5, 5}, {10, 0}};
        return new_spline_entity(v, 3, 0, nullptr, nullptr, 0, 0, 0, 1, 0, 1);
    }
    // A range draws part of the curve, but gaps still count in the parameters of the whole curve:
    // with the range 0.2 to 0.8, a gap of 0 to 0.5 leaves 0.5 to 0.8.
    int bezier(const CurveParameters* range = nullptr) {
        const Point2 v[4] = {{0, 0}, {3, 5}, {7, 5}, {10, 0}};
        return new_bezier_entity(v, 4, 0, range, nullptr, 0, 0, 0, 1, 0, 1);
    }
};

TEST_F(HideRegenTest, RunsLeaveOutExactlyTheGaps) {
    const CurveParameters middle{0.2, 0.8};
    struct Run {
        P first, last;
        size_t points;  // 0: not checked (sampled curves)
    };
    struct Case {
        const char* what;
        std::function<int()> make;
        // On the arc that covers turns 0.75 to 1.25, the gap 0.05 to 0.1 lies one turn further on,
        // at 1.05 to 1.1, and must still be found there. The gap 0.95 to 1.1 starts at the point
        // that on_circle gives for -0.05.
        std::vector<HideGap> gaps;
        std::vector<Run> runs;
    } cases[] = {
        {"line, two gaps, one to the end",
         [&] { return line(); },
         {{0.2, 0.3}, {0.7, 1.0}},
         {{{0, 0}, {2, 0}, 2}, {{3, 0}, {7, 0}, 2}}},
        {"line, a gap given backwards",
         [&] { return line(); },
         {{0.6, 0.4}},
         {{{0, 0}, {4, 0}, 2}, {{6, 0}, {10, 0}, 2}}},
        {"string, a gap inside one segment keeps the vertex after it",
         [&] { return string(); },
         {{0.5, 0.75}},
         {{{0, 0}, {5, 0}, 2}, {{7.5, 0}, {10, 10}, 3}}},
        {"string, a gap over a vertex",
         [&] { return string(); },
         {{0.5, 1.5}},
         {{{0, 0}, {5, 0}, 2}, {{10, 5}, {10, 10}, 2}}},
        {"string, the whole last segment", [&] { return string(); }, {{1.0, 2.0}}, {{{0, 0}, {10, 0}, 2}}},
        {"arc, a gap in turns",
         [&] { return arc(0, kPi); },
         {{0.125, 0.25}},
         {{{10, 0}, on_circle(10, 0.125), 0}, {{0, 10}, {-10, 0}, 0}}},
        {"arc, a gap beyond the arc", [&] { return arc(0, kPi); }, {{0.6, 0.7}}, {{{10, 0}, {-10, 0}, 0}}},
        {"arc across angle 0, a gap after 0",
         [&] { return arc(1.5 * kPi, 0.5 * kPi); },
         {{0.05, 0.1}},
         {{{0, -10}, on_circle(10, 0.05), 0}, {on_circle(10, 0.1), {0, 10}, 0}}},
        {"arc across angle 0, a gap over 0 past one turn",
         [&] { return arc(1.5 * kPi, 0.5 * kPi); },
         {{0.95, 1.1}},
         {{{0, -10}, on_circle(10, -0.05), 0}, {on_circle(10, 0.1), {0, 10}, 0}}},
        {"full ellipse", [&] { return ellipse(); }, {{0.25, 0.5}}, {{{10, 0}, {0, 5}, 0}, {{-10, 0}, {10, 0}, 0}}},
        {"spline, the second half", [&] { return spline(); }, {{0.5, 1.0}}, {{{0, 0}, {5, 5}, 0}}},
        {"Bezier, a gap inside",
         [&] { return bezier(); },
         {{0.25, 0.5}},
         {{{0, 0}, bezier_at(0.25), 0}, {bezier_at(0.5), {10, 0}, 0}}},
        {"Bezier part, a gap from 0 covers the start of its range",
         [&] { return bezier(&middle); },
         {{0.0, 0.5}},
         {{bezier_at(0.5), bezier_at(0.8), 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int e = c.make();
        ASSERT_GT(e, 0);
        hide(e, c.gaps);
        const auto got = runs(e);
        ASSERT_EQ(got.size(), c.runs.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_GE(got[i].size(), 2u);
            // Run ends have to sit on the gap edge itself, not at the nearest sample point, hence
            // the tight tolerance for curves as well.
            EXPECT_NEAR(got[i].front().x, c.runs[i].first.x, 1e-9);
            EXPECT_NEAR(got[i].front().y, c.runs[i].first.y, 1e-9);
            EXPECT_NEAR(got[i].back().x, c.runs[i].last.x, 1e-9);
            EXPECT_NEAR(got[i].back().y, c.runs[i].last.y, 1e-9);
            if (c.runs[i].points) {
                EXPECT_EQ(got[i].size(), c.runs[i].points);
            }
        }
    }
}

TEST_F(HideRegenTest, GapsCoveringTheWholeEntityLeaveNoRun) {
    const CurveParameters middle{0.2, 0.8};
    struct Case {
        const char* what;
        std::function<int()> make;
        // The arc from 0.3 to 2.0 radians is about turns 0.048 to 0.318; the gap 0.7 to 1.7 covers
        // it one turn on, at 1.048 to 1.318. The Bezier gap 0.1 to 0.9 encloses the drawn range
        // 0.2 to 0.8.
        std::vector<HideGap> gaps;
    } cases[] = {
        {"line", [&] { return line(); }, {{0, 1}}},
        {"string in two gaps that meet", [&] { return string(); }, {{0, 1}, {1, 2}}},
        {"arc", [&] { return arc(0, kPi); }, {{0, 0.5}}},
        {"arc, a gap of more than a turn", [&] { return arc(0.3, 2.0); }, {{0.7, 1.7}}},
        {"ellipse", [&] { return ellipse(); }, {{0, 1}}},
        {"spline", [&] { return spline(); }, {{0, 1}}},
        {"Bezier part", [&] { return bezier(&middle); }, {{0.1, 0.9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int e = c.make();
        ASSERT_GT(e, 0);
        hide(e, c.gaps);
        EXPECT_TRUE(runs(e).empty());
        double box[4];
        // The element is still there, as hide() checked, but it has no extents because nothing of
        // it is drawn.
        EXPECT_FALSE(gfxGetElementExtents(display, element(e), box));
    }
}

TEST_F(HideRegenTest, DamagedHideListsAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These bytes end halfway through a second pair of bounds. The whole list is dropped, so even
    // the complete first pair, 0.2 to 0.3, hides nothing.
    const double three[3] = {0.2, 0.3, 0.5};
    const double half[1] = {0.2};
    const double not_a_number[2] = {nan, 0.5};
    struct Case {
        const char* what;
        const void* body;
        int length;
    } cases[] = {
        {"24 bytes", three, sizeof three},
        {"8 bytes", half, sizeof half},
        {"empty", nullptr, 0},
        {"not a number", not_a_number, sizeof not_a_number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int e : {string(), arc(0, kPi), bezier()}) {
            ASSERT_GT(e, 0);
            // Read before the record is added: this is the drawing that the damaged list has to
            // leave unchanged.
            const auto whole = runs(e);
            ASSERT_EQ(whole.size(), 1u);
            ASSERT_TRUE(dbAddSrec(ctx, e, RecordType::HIDE_LIST, 0, c.length, c.body));
            ASSERT_TRUE(dbRegen(ctx, e));
            const auto got = runs(e);
            ASSERT_EQ(got.size(), 1u);
            ASSERT_EQ(got[0].size(), whole[0].size());
            for (size_t i = 0; i < got[0].size(); ++i) {
                EXPECT_DOUBLE_EQ(got[0][i].x, whole[0][i].x);
                EXPECT_DOUBLE_EQ(got[0][i].y, whole[0][i].y);
            }
        }
    }
}

}  // namespace
