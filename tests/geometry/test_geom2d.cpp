// Plane geometry routines: tolerances, candidate orders and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/geom2d.h"
#include "platform/lumdb/lumdb.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Point2 P(double x, double y) { return Point2{x, y}; }

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Signed distance of p from the segment's line, positive to its left.
double line_dist(const Point2 seg[2], Point2 p) {
    double a, b, c;
    // The result is a distance only because line_equation scales a and b to a unit vector. For the
    // segment (0, 0) to (1, 0) they are 0 and 1, and the sum is simply p.y.
    EXPECT_EQ(line_equation(seg, &a, &b, &c), 1);
    return a * p.x + b * p.y + c;
}

// Packs points as raw bytes, 16 for each (two doubles), the form in which coordinate lists are
// stored and handed to the nearest-segment functions.
std::vector<unsigned char> bytes_of(const std::vector<Point2>& pts) {
    std::vector<unsigned char> b(pts.size() * 16);
    for (size_t i = 0; i < pts.size(); ++i) std::memcpy(b.data() + 16 * i, &pts[i], 16);
    return b;
}

}  // namespace

// ------------------------------------------------------------ measures

TEST(Geom2d, SideOfSegmentCountsTheLineAsRight) {
    // The segment is taken as an endless line: (20, 0) lies past its end and still gets the answer
    // for a point on the line. Left is -1 and right is 1, there is no zero.
    const Point2 seg[2] = {P(0, 0), P(10, 0)};
    struct Case {
        Point2 p;
        int side;
    } cases[] = {{P(5, -1), 1}, {P(5, 0), 1}, {P(20, 0), 1}, {P(5, 1), -1}, {P(-3, 0.001), -1}};
    for (const Case& k : cases) EXPECT_EQ(side_of_segment(seg, k.p), k.side) << k.p.x << "," << k.p.y;
}

TEST(Geom2d, PolygonAreaAndBoxes) {
    // Each outline repeats its first point at index 4, and the calls below pass 4, the index of
    // that closing point. Both directions of travel give a positive area.
    const Point2 square[5] = {P(0, 0), P(2, 0), P(2, 2), P(0, 2), P(0, 0)};
    const Point2 clockwise[5] = {P(0, 0), P(0, 2), P(2, 2), P(2, 0), P(0, 0)};
    EXPECT_DOUBLE_EQ(polygon_area(square, 4), 4.0);
    EXPECT_DOUBLE_EQ(polygon_area(clockwise, 4), 4.0);
    EXPECT_DOUBLE_EQ(polygon_area(square, 0), 0.0);

    double box[4];
    // The box is filled with the lower corner first and then the upper one. With a count of 0
    // there is no box and the return value is 0.
    ASSERT_EQ(points_box(square, 4, box), 1);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 2);
    EXPECT_EQ(box[3], 2);
    EXPECT_EQ(points_box(square, 0, box), 0);

    struct Case {
        const char* what;
        double box[4];
        bool overlap;
    } cases[] = {
        {"inside", {0.5, 0.5, 1, 1}, true},
        {"overlapping a corner", {1.5, 1.5, 3, 3}, true},
        {"touching an edge", {2, 0, 3, 2}, false},
        {"touching a corner", {-1, -1, 0, 0}, false},
        {"apart", {5, 5, 6, 6}, false},
    };
    // The given box is compared with the box around the points, not with the edges: the "inside"
    // row crosses no edge and still overlaps. The comparison is strict, so shared edges and
    // corners do not count.
    for (const Case& k : cases) EXPECT_EQ(segment_box_overlap(k.box, square, 4), k.overlap) << k.what;
    EXPECT_FALSE(segment_box_overlap(cases[0].box, square, 0));
}

TEST(Geom2d, SegmentDistanceAndProjection) {
    const Point2 seg[2] = {P(0, 0), P(4, 0)};
    struct Case {
        const char* what;
        Point2 p;
        double d2;
    } cases[] = {
        {"above the middle", P(2, 3), 9},
        {"beyond the second end", P(7, 4), 25},
        {"before the first end", P(-3, 0), 9},
    };
    // Beyond an end the distance runs to that end point. For (7, 4) and the end (4, 0) this is 3
    // squared plus 4 squared, 25.
    for (const Case& k : cases) EXPECT_DOUBLE_EQ(segment_distance_squared(seg, k.p), k.d2) << k.what;
    // A segment whose squared length is below 0.001 measures from its first
    // point, although the pick lies on it.
    const Point2 tiny[2] = {P(0, 0), P(0.03, 0)};
    // The squared length is 0.0009, below the limit, so the result is the distance from (0, 0) and
    // not the 0 that the pick's position on the end would give.
    EXPECT_NEAR(segment_distance_squared(tiny, P(0.03, 0)), 0.0009, 1e-15);
    const Point2 dot[2] = {P(1, 1), P(1, 1)};
    EXPECT_DOUBLE_EQ(segment_distance_squared(dot, P(4, 5)), 25);

    Point2 foot;
    double t;
    // The parameter is not held between 0 and 1: a foot at x = 6 on a segment of length 4 gives 6
    // / 4 = 1.5, so callers can see that it lies past the end.
    project_point_on_line(P(6, 2), seg, &foot, &t);
    EXPECT_DOUBLE_EQ(t, 1.5);
    EXPECT_DOUBLE_EQ(foot.x, 6);
    EXPECT_DOUBLE_EQ(foot.y, 0);
    // Squared length below 0.0001: the first point, t = 0.
    const Point2 short_seg[2] = {P(1, 1), P(1.005, 1)};
    // The length of 0.005 gives a squared length of 0.000025, too short to divide by.
    project_point_on_line(P(3, 3), short_seg, &foot, &t);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(foot.x, 1.0);
    EXPECT_EQ(foot.y, 1.0);
}

TEST(Geom2d, PointOnSegmentTolerances) {
    const Point2 seg[2] = {P(0, 0), P(10, 0)};
    const Point2 near_dot[2] = {P(5, 5), P(5.02, 5)};  // 0.02 apart
    struct Case {
        const char* what;
        const Point2* seg;
        Point2 p;
        bool on;
    } cases[] = {
        {"middle", seg, P(5, 0), true},
        {"0.001 off the line", seg, P(5, 0.001), true},
        {"0.0011 off the line", seg, P(5, 0.0011), false},
        {"just past the end within the parameter slack", seg, P(10.0001, 0), true},
        {"past the end beyond the slack", seg, P(10.001, 0), false},
        {"before the start", seg, P(-0.01, 0), false},
        {"any point on a segment shorter than the tolerance", near_dot, P(-100, 40), true},
    };
    // The slack along the segment is measured as a fraction of its length. On a length of 10, x =
    // 10.0001 is a parameter of 1.00001 and passes, while 10.001 is 1.0001 and fails. A segment
    // only 0.02 long accepts a point however far away it is, so a caller that may hold such
    // segments cannot read true as "close by".
    for (const Case& k : cases) EXPECT_EQ(point_on_segment(k.p, k.seg), k.on) << k.what;
}

TEST(Geom2d, PointAtDistanceAndLineEquation) {
    // The distance is laid off from the second point towards the first: the direction (0.6, 0.8)
    // times 10 gives (6, 8).
    Point2 q = point_at_distance(P(3, 4), P(0, 0), 10);
    EXPECT_DOUBLE_EQ(q.x, 6);
    EXPECT_DOUBLE_EQ(q.y, 8);
    // The two points are too close to give a direction, so the result is the second point moved by
    // 2 along x.
    q = point_at_distance(P(1, 1.0000005), P(1, 1), 2);  // within 0.000001: +x
    EXPECT_DOUBLE_EQ(q.x, 3);
    EXPECT_DOUBLE_EQ(q.y, 1);

    const Point2 seg[2] = {P(1, 1), P(4, 5)};
    double a, b, c;
    // For the direction (3, 4) of length 5, a is -4/5 and b is 3/5, the unit normal that points to
    // the left.
    ASSERT_EQ(line_equation(seg, &a, &b, &c), 1);
    EXPECT_DOUBLE_EQ(a, -0.8);
    EXPECT_DOUBLE_EQ(b, 0.6);
    EXPECT_NEAR(a * 1 + b * 1 + c, 0, 1e-15);
    // The test point is the segment's first point moved by twice the normal (a, b), which must
    // read as +2.
    EXPECT_NEAR(line_dist(seg, P(1 - 0.8 * 2, 1 + 0.6 * 2)), 2.0, 1e-12);  // left is positive
}

// ------------------------------------------------------------ intersections

TEST(Geom2d, LineLineIntersection) {
    // Both segments are extended to endless lines. In the first row y = x meets x + y = 10 at (5,
    // 5), outside both segments. Lines too steep to have a usable slope are handled apart, and in
    // the parallel row the slopes 1 and 1.00005 differ by less than the limit.
    struct Case {
        const char* what;
        Point2 s1[2], s2[2];
        int ret;
        Point2 at;
    } cases[] = {
        {"crossing beyond both segments", {P(0, 0), P(1, 1)}, {P(10, 0), P(9, 1)}, 1, P(5, 5)},
        {"vertical and horizontal", {P(3, -1), P(3, 1)}, {P(0, 7), P(1, 7)}, 1, P(3, 7)},
        {"horizontal and vertical", {P(0, 7), P(1, 7)}, {P(3, -1), P(3, 1)}, 1, P(3, 7)},
        {"both vertical", {P(0, 0), P(0, 1)}, {P(2, 0), P(2, 1)}, 0, P(0, 0)},
        {"nearly vertical counts as vertical", {P(3, 0), P(3.00005, 1)}, {P(0, 2), P(1, 2)}, 1, P(3, 2)},
        {"slopes closer than 0.0001", {P(0, 0), P(1, 1)}, {P(0, 1), P(1, 2.00005)}, 0, P(0, 0)},
        {"first degenerate", {P(1, 1), P(1.00005, 1.00005)}, {P(0, 0), P(1, 0)}, 0, P(0, 0)},
        {"second degenerate", {P(0, 0), P(1, 0)}, {P(2, 2), P(2, 2)}, 0, P(0, 0)},
    };
    for (const Case& k : cases) {
        Point2 out{-99, -99};
        ASSERT_EQ(line_line_intersection(k.s1, k.s2, &out), k.ret) << k.what;
        // The point is compared only when a crossing is reported; the P(0, 0) in the other rows
        // merely fills the field.
        if (k.ret == 1) {
            EXPECT_NEAR(out.x, k.at.x, 1e-9) << k.what;
            EXPECT_NEAR(out.y, k.at.y, 1e-9) << k.what;
        }
    }
}

TEST(Geom2d, LineCircleIntersection) {
    // The segment stands for its whole line, so (-10, 0) to (-9, 0) reaches the circle at both -5
    // and 5. For the "missing" row, 25 - 25.020004 is about -0.02, under the -0.01 that still
    // counts as touching.
    struct Case {
        const char* what;
        Point2 seg[2];
        double r;
        std::vector<Point2> expect;  // in the order given
    } cases[] = {
        {"two, along the segment's direction", {P(-10, 0), P(-9, 0)}, 5, {P(-5, 0), P(5, 0)}},
        {"two, against the direction", {P(10, 0), P(9, 0)}, 5, {P(5, 0), P(-5, 0)}},
        // disc = r^2 - d^2 = 25 - 25.0049 = -0.0049: above -0.01, one point.
        {"slightly missing counts as touching", {P(0, 5.00049), P(1, 5.00049)}, 5, {P(0, 5.00049)}},
        {"missing", {P(0, 5.002), P(1, 5.002)}, 5, {}},
        {"segment shorter than 0.0001", {P(0, 0), P(0.00005, 0)}, 5, {}},
    };
    for (const Case& k : cases) {
        Point2 out[2];
        const int n = line_circle_intersection(k.seg, P(0, 0), k.r, out);
        ASSERT_EQ(n, static_cast<int>(k.expect.size())) << k.what;
        // Results are compared index by index, so this checks the order along the segment's
        // direction as well as the positions.
        for (int i = 0; i < n; ++i) EXPECT_LT(dist(out[i], k.expect[i]), 1e-9) << k.what;
    }
}

TEST(Geom2d, SegmentsCrossEndsIncluded) {
    // Shared end points count as a crossing, but two cases give false although the segments have
    // points in common: parallel ones that overlap, and a zero-length one that lies on the other.
    struct Case {
        const char* what;
        Point2 s1[2], s2[2];
        bool cross;
    } cases[] = {
        {"crossing", {P(0, 0), P(2, 2)}, {P(0, 2), P(2, 0)}, true},
        {"touching at an end", {P(0, 0), P(1, 1)}, {P(1, 1), P(2, 0)}, true},
        {"T at an end", {P(0, 0), P(2, 0)}, {P(1, 0), P(1, 5)}, true},
        {"short of each other", {P(0, 0), P(1, 0)}, {P(2, -1), P(2, 1)}, false},
        {"parallel overlapping", {P(0, 0), P(2, 0)}, {P(1, 0), P(3, 0)}, false},
        {"zero length", {P(1, 1), P(1, 1)}, {P(0, 0), P(2, 2)}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(segments_cross(k.s1, k.s2), k.cross) << k.what;
}

// ------------------------------------------------------------ tangent circles

TEST(Geom2d, CirclesThroughTwoPoints) {
    Point2 out[2];
    // The centres lie on the perpendicular through the midpoint, at the square root of 5 * 5 - 3 *
    // 3, which is 4.
    ASSERT_EQ(circles_through_two_points(5, P(-3, 0), P(3, 0), out), 2);
    EXPECT_LT(dist(out[0], P(0, 4)), 1e-12);  // left of the direction first
    EXPECT_LT(dist(out[1], P(0, -4)), 1e-12);
    ASSERT_EQ(circles_through_two_points(5, P(3, 0), P(-3, 0), out), 2);
    // Swapping the two points turns the direction round, so the left-hand centre is now the lower
    // one and the order is reversed.
    EXPECT_LT(dist(out[0], P(0, -4)), 1e-12);
    // Radius equal to half the distance: the midpoint alone.
    ASSERT_EQ(circles_through_two_points(3, P(-3, 0), P(3, 0), out), 1);
    EXPECT_LT(dist(out[0], P(0, 0)), 1e-12);
    // The points are 6 apart, more than the diameter of 4, so no circle reaches both.
    EXPECT_EQ(circles_through_two_points(2, P(-3, 0), P(3, 0), out), 0);
    EXPECT_EQ(circles_through_two_points(5, P(1, 1), P(1.02, 1), out), 0);  // too close together
}

TEST(Geom2d, CirclesTangentToALineThroughAPoint) {
    const Point2 seg[2] = {P(0, 0), P(10, 0)};
    Point2 out[2];
    // The centres must have y = 5 to touch the line on the point's side and lie 5 from (3, 2). The
    // height difference is 3, which leaves 4 sideways: (-1, 5) and (7, 5).
    const int n = circles_tangent_line_point(5, P(3, 2), seg, out);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(line_dist(seg, out[i]), 5, 1e-9);  // on the point's side
        EXPECT_NEAR(dist(out[i], P(3, 2)), 5, 1e-9);
    }
    EXPECT_LT(out[0].x, out[1].x);  // along the segment's direction
    // The point on (within 0.001 of) the line gives none.
    EXPECT_EQ(circles_tangent_line_point(5, P(3, 0.0005), seg, out), 0);
    // Point farther than the diameter: none.
    EXPECT_EQ(circles_tangent_line_point(5, P(3, 11), seg, out), 0);
    // With the point below the line the centres move below it too, to a signed distance of -5.
    EXPECT_EQ(circles_tangent_line_point(5, P(3, -2), seg, out), 2);
    EXPECT_NEAR(line_dist(seg, out[0]), -5, 1e-9);
}

TEST(Geom2d, CirclesTangentToACircleThroughAPoint) {
    Point2 out[4];
    // Circle of radius 2 at the origin, point (3, 0), new radius 3.
    const int n = circles_tangent_circle_point(3, P(3, 0), P(0, 0), 2, out);
    // The centre is 3 from the point and either 3 + 2 = 5 or 3 - 2 = 1 from the origin. Each of
    // the two distances gives a pair of centres, one on each side of the x axis.
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(dist(out[i], P(3, 0)), 3, 1e-9);
    // Outside tangency first, then inside.
    EXPECT_NEAR(dist(out[0], P(0, 0)), 5, 1e-9);
    EXPECT_NEAR(dist(out[1], P(0, 0)), 5, 1e-9);
    EXPECT_NEAR(dist(out[2], P(0, 0)), 1, 1e-9);
    EXPECT_NEAR(dist(out[3], P(0, 0)), 1, 1e-9);
    // Left of the direction from the point to the centre first.
    EXPECT_LT(out[0].y, 0);
    // Seen from (3, 0) towards the origin, left is the negative y side, which is why the lower
    // centre comes first.
    EXPECT_GT(out[1].y, 0);
    // Point 6 from the centre: no circle of radius 3 through it fits inside.
    EXPECT_EQ(circles_tangent_circle_point(3, P(6, 0), P(0, 0), 2, out), 2);
    // A centre would have to be 3 from the point and 5 or 1 from the origin, which two places 0.01
    // apart cannot satisfy.
    EXPECT_EQ(circles_tangent_circle_point(3, P(0.01, 0), P(0, 0), 2, out), 0);
}

TEST(Geom2d, CirclesTangentToALineAndACircle) {
    const Point2 seg[2] = {P(-20, 0), P(20, 0)};
    Point2 out[8];
    // A circle of radius 1 resting on the line at the origin; new radius 2.
    // Away from its side (y = -2): |X - C| = 3 touches once, |X - C| = 1 never;
    // on its side (y = 2): |X - C| = 3 twice, |X - C| = 1 once.
    const int n = circles_tangent_line_circle(2, seg, P(0, 1), 1, out);
    // Half the chord in the case that touches twice: the centres are at y = 2, one above the
    // circle's centre, and 3 from it, so x squared is 9 - 1 = 8.
    const double r8 = std::sqrt(8.0);
    // The order is part of the contract: first the side of the line away from the circle, then its
    // own side, and there the outside tangents before the inside one.
    const Point2 expect[4] = {P(0, -2), P(-r8, 2), P(r8, 2), P(0, 2)};
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) EXPECT_LT(dist(out[i], expect[i]), 1e-9) << i;
    // Circle below the line: the away side is now above.
    const int m = circles_tangent_line_circle(2, seg, P(0, -1), 1, out);
    // Mirroring the circle in the line mirrors the sides, while the order "away side first" stays,
    // so the first and last results change sign.
    ASSERT_EQ(m, 4);
    EXPECT_LT(dist(out[0], P(0, 2)), 1e-9);
    EXPECT_LT(dist(out[3], P(0, -2)), 1e-9);
}

TEST(Geom2d, CirclesTangentToTwoCirclesInCaseOrder) {
    Point2 out[8];
    const Point2 c1 = P(0, 0), c2 = P(10, 0);
    const double r1 = 2, r2 = 3, R = 4;
    // Four pairs of centre distances are tried, R plus or minus each radius. A pair gives circles
    // only if its two distances can span the 10 between the centres.
    const int n = circles_tangent_two_circles(R, c1, r1, c2, r2, out);
    // (6, 7) two; (6, 1) none (6 + 1 < 10); (2, 7) none; (2, 1) none.
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(dist(out[i], c1), R + r1, 1e-9);
        EXPECT_NEAR(dist(out[i], c2), R + r2, 1e-9);
    }
    // With radius 6 an inside tangency now reaches as well: 8 + 3 = 11 and 4 + 9 = 13 are both
    // more than 10, while 4 + 3 = 7 is not.
    const int m = circles_tangent_two_circles(6, c1, r1, c2, r2, out);
    // (8, 9) two; (8, 3) two; (4, 9) two; (4, 3) none.
    ASSERT_EQ(m, 6);
    // Each pair of distances appears twice because it yields two mirrored centres, and the pairs
    // must stay grouped in this order.
    const double expect[6][2] = {{8, 9}, {8, 9}, {8, 3}, {8, 3}, {4, 9}, {4, 9}};
    for (int i = 0; i < m; ++i) {
        EXPECT_NEAR(dist(out[i], c1), expect[i][0], 1e-9) << i;
        EXPECT_NEAR(dist(out[i], c2), expect[i][1], 1e-9) << i;
    }
    // The centres are about 0.014 apart. The distances in each pair differ by at least 1, so they
    // cannot be met from places this close together.
    EXPECT_EQ(circles_tangent_two_circles(6, c1, r1, P(0.01, 0.01), r2, out), 0);
}

TEST(Geom2d, CirclesTangentToTwoLinesInSignOrder) {
    const Point2 s1[2] = {P(0, 0), P(1, 0)};  // left (positive) is +y
    const Point2 s2[2] = {P(0, 0), P(0, 1)};  // left is -x
    Point2 out[4];
    ASSERT_EQ(circles_tangent_two_lines(2, s1, s2, out), 4);
    // Signed distances to the two lines, in the order of the results. The pair (-2, -2) means y =
    // -2 and x = 2, and from there the centres go round the crossing anticlockwise: (2, -2), (2,
    // 2), (-2, 2), (-2, -2).
    const double signs[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(line_dist(s1, out[i]), signs[i][0], 1e-12) << i;
        EXPECT_NEAR(line_dist(s2, out[i]), signs[i][1], 1e-12) << i;
    }
    // The second line rises 0.001 over 3, a slope of about 0.00033, and still counts as parallel.
    const Point2 parallel[2] = {P(0, 5), P(3, 5.001)};
    EXPECT_EQ(circles_tangent_two_lines(2, s1, parallel, out), 0);
}

TEST(Geom2d, CircleThroughThreePoints) {
    // The angles are in radians and run anticlockwise from start to end. The end is allowed to
    // pass 2 pi, as in 1.5 pi to 2.5 pi, so it stays greater than the start when the arc crosses
    // the zero direction.
    struct Case {
        const char* what;
        Point2 p1, p2, p3;
        double start, end;
    } cases[] = {
        {"anticlockwise", P(1, 0), P(0, 1), P(-1, 0), 0, kPi},
        {"clockwise: swapped so the anticlockwise arc still passes the middle", P(1, 0), P(0, -1), P(-1, 0), kPi,
         2 * kPi},
        {"across the zero direction", P(0, -1), P(1, 0), P(0, 1), 1.5 * kPi, 2.5 * kPi},
        {"clockwise across the zero direction", P(0, 1), P(1, 0), P(0, -1), 1.5 * kPi, 2.5 * kPi},
    };
    // The three points of each row lie on the unit circle, so centre and radius are the same
    // throughout and only the two angles vary.
    for (const Case& k : cases) {
        Point2 c;
        double r, s, e;
        ASSERT_EQ(circle_through_three_points(k.p1, k.p2, k.p3, &c, &r, &s, &e), 1) << k.what;
        EXPECT_LT(dist(c, P(0, 0)), 1e-12) << k.what;
        EXPECT_NEAR(r, 1, 1e-12) << k.what;
        EXPECT_NEAR(s, k.start, 1e-12) << k.what;
        EXPECT_NEAR(e, k.end, 1e-12) << k.what;
        // The middle point's direction lies within the arc (mod 2 pi).
        double m = std::atan2(k.p2.y, k.p2.x);
        while (m < s) m += 2 * kPi;
        // The direction from atan2 can be negative, so whole turns are added until it is not below
        // the start. For (0, -1) it goes from -0.5 pi to 1.5 pi, which can then be compared with
        // the end.
        EXPECT_LE(m, e) << k.what;
    }
    Point2 c;
    double r, s, e;
    // The slopes are 1 and 1.00004, so the points are too nearly in line to fix a circle.
    EXPECT_EQ(circle_through_three_points(P(0, 0), P(1, 1), P(2, 2.00004), &c, &r, &s, &e), 0);
}

// ------------------------------------------------------------ tangents

TEST(Geom2d, TangentSegmentsPerpendicularToALine) {
    const Point2 seg[2] = {P(0, 0), P(3, 4)};  // unit direction (0.6, 0.8)
    Point2 out[2][2];
    // In each result, entry 0 is the foot on the line and entry 1 the point where the circle is
    // touched.
    ASSERT_EQ(tangent_points_line_circle(seg, P(10, 0), 2, out), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(dist(out[i][1], P(10, 0)), 2, 1e-12);
        EXPECT_NEAR(line_dist(seg, out[i][0]), 0, 1e-12);  // foot on the line
        // Perpendicular to the line.
        const double dx = out[i][1].x - out[i][0].x, dy = out[i][1].y - out[i][0].y;
        EXPECT_NEAR(dx * 0.6 + dy * 0.8, 0, 1e-12);
    }
    // The touching points lie one radius from the centre along the line's own direction, 2 * (0.6,
    // 0.8) = (1.2, 1.6). The one against the direction comes first.
    EXPECT_LT(dist(out[0][1], P(10 - 1.2, -1.6)), 1e-12);
    EXPECT_LT(dist(out[1][1], P(10 + 1.2, 1.6)), 1e-12);
}

TEST(Geom2d, CommonTangentsInSignOrder) {
    Point2 out[4][2];
    const Point2 c1 = P(0, 0), c2 = P(10, 0);
    const double r1 = 2, r2 = 3;
    // Entry 0 of a tangent touches the first circle and entry 1 the second. The circles are apart
    // (10 is more than 2 + 3), so all four tangents exist.
    ASSERT_EQ(common_tangents(c1, r1, c2, r2, out), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dist(out[i][0], c1), r1, 1e-12) << i;
        EXPECT_NEAR(dist(out[i][1], c2), r2, 1e-12) << i;
        // Each radius is perpendicular to the tangent.
        const double tx = out[i][1].x - out[i][0].x, ty = out[i][1].y - out[i][0].y;
        // A dot product of zero means a right angle. Together with the distance checks above this
        // proves a tangent and not merely a line between two points on the circles.
        EXPECT_NEAR(tx * (out[i][0].x - c1.x) + ty * (out[i][0].y - c1.y), 0, 1e-9) << i;
        EXPECT_NEAR(tx * (out[i][1].x - c2.x) + ty * (out[i][1].y - c2.y), 0, 1e-9) << i;
    }
    // (r1, r2) and (-r1, -r2) are the outer tangents (both touching points on
    // one side of the centre line), the others cross between the circles.
    EXPECT_GT(out[0][0].y * out[0][1].y, 0);
    EXPECT_GT(out[2][0].y * out[2][1].y, 0);
    EXPECT_LT(out[1][0].y * out[1][1].y, 0);
    EXPECT_LT(out[3][0].y * out[3][1].y, 0);
    // Overlapping circles keep only the outer tangents; concentric ones none.
    EXPECT_EQ(common_tangents(c1, r1, P(4, 0), r2, out), 2);
    // At 4 apart the circles overlap, since 4 is less than 2 + 3, which rules out the crossing
    // tangents. At 0.01 apart the smaller lies wholly inside the larger, since the radii differ by
    // 1, and no common tangent exists.
    EXPECT_EQ(common_tangents(c1, r1, P(0.01, 0), r2, out), 0);
}

TEST(Geom2d, TangentsFromAPoint) {
    Point2 out[2][2];
    // With the point 5 from the centre and a radius of 3, the touching points are at height 9 / 5
    // = 1.8 and 3 * 4 / 5 = 2.4 to each side. Seen from the centre towards the point, the left one
    // comes first.
    ASSERT_TRUE(tangents_from_point(P(0, 5), P(0, 0), 3, out));
    EXPECT_LT(dist(out[0][0], P(-2.4, 1.8)), 1e-12);
    EXPECT_LT(dist(out[1][0], P(2.4, 1.8)), 1e-12);
    // Entry 1 of a result is the given point itself, so each pair is a segment from the circle to
    // that point.
    EXPECT_LT(dist(out[0][1], P(0, 5)), 1e-15);
    EXPECT_FALSE(tangents_from_point(P(0, 3), P(0, 0), 3, out));  // on the circle
    EXPECT_FALSE(tangents_from_point(P(1, 1), P(0, 0), 3, out));  // inside
}

// ------------------------------------------------------------ point lists

TEST(Geom2d, CleanPointList) {
    const Point2 A = P(0, 0), B = P(5, 0), C = P(5, 5);
    // Flag 1 removes repeats within the given distance and flag 2 removes middle points where the
    // slope does not change. In the last row, the repeats of A and B go first, and then (2, 0)
    // because it lies straight between A and B.
    struct Case {
        const char* what;
        std::vector<Point2> in;
        double slope_tol;
        int flags;
        double repeat;
        std::vector<Point2> out;
    } cases[] = {
        {"leading repeat", {A, A, B, C}, 0.0001, 1, 0.0, {A, B, C}},
        {"middle repeat", {A, B, B, C}, 0.0001, 1, 0.0, {A, B, C}},
        {"near repeat at the end keeps the last point", {A, B, P(5, 0.05)}, 0.0001, 1, 0.1, {A, P(5, 0.05)}},
        {"nothing survives: the last point alone", {A, P(0.01, 0), P(0.02, 0)}, 0.0001, 1, 0.1, {P(0.02, 0)}},
        {"L corner is kept", {A, B, C}, 0.0001, 2, 0.0, {A, B, C}},
        {"three on a vertical line lose the middle", {P(1, 0), P(1, 1), P(1, 2)}, 0.0001, 2, 0.0, {P(1, 0), P(1, 2)}},
        {"three on a slope lose the middle", {P(0, 0), P(1, 2), P(2, 4)}, 0.0001, 2, 0.0, {P(0, 0), P(2, 4)}},
        {"slopes differing by more than the tolerance",
         {P(0, 0), P(1, 1), P(2, 2.001)},
         0.0001,
         2,
         0.0,
         {P(0, 0), P(1, 1), P(2, 2.001)}},
        {"vertical then sloped keeps the point",
         {P(0, 0), P(0, 1), P(1, 2)},
         0.0001,
         2,
         0.0,
         {P(0, 0), P(0, 1), P(1, 2)}},
        {"exact repeats go under flag 2 too", {A, A, B, B}, 0.0001, 2, 0.0, {A, B}},
        {"both flags", {A, A, P(2, 0), B, B, C}, 0.0001, 3, 0.0, {A, B, C}},
    };
    for (const Case& k : cases) {
        std::vector<Point2> pts = k.in;
        // The list is edited in place. The function takes and returns the index of the last point,
        // not a count, hence the - 1 here and in the check below.
        const int last = clean_point_list(pts.data(), static_cast<int>(pts.size()) - 1, k.slope_tol, k.flags, k.repeat);
        ASSERT_EQ(last, static_cast<int>(k.out.size()) - 1) << k.what;
        for (int i = 0; i <= last; ++i) {
            // Exact equality is right here, because points are kept or dropped but never moved.
            EXPECT_EQ(pts[i].x, k.out[i].x) << k.what << " point " << i;
            EXPECT_EQ(pts[i].y, k.out[i].y) << k.what << " point " << i;
        }
    }
}

TEST(Geom2d, OrthogonalPoints) {
    // Three points: the corner on the middle point's side of first-third.
    std::vector<Point2> three = {P(0, 0), P(1, 4), P(5, 5)};
    // (1, 4) lies above the diagonal from (0, 0) to (5, 5), so the corner becomes (0, 5). In the
    // second list (4, 1) lies below it, and the corner becomes (5, 0).
    ASSERT_EQ(orthogonal_points(three.data(), 2, 0.0), 2);
    EXPECT_EQ(three[1].x, 0);
    EXPECT_EQ(three[1].y, 5);
    std::vector<Point2> other = {P(0, 0), P(4, 1), P(5, 5)};
    ASSERT_EQ(orthogonal_points(other.data(), 2, 0.0), 2);
    EXPECT_EQ(other[1].x, 5);
    EXPECT_EQ(other[1].y, 0);
    // Two points stay as they are.
    std::vector<Point2> two = {P(0, 0), P(3, 1)};
    EXPECT_EQ(orthogonal_points(two.data(), 1, 0.0), 1);
    EXPECT_EQ(two[1].y, 1);
    // A rough outline becomes a squared one: every leg horizontal or vertical.
    std::vector<Point2> rough = {P(0, 0), P(10, 0.3), P(10.2, 5), P(5, 5.1), P(4.9, 9), P(0.1, 9.2)};
    const int last = orthogonal_points(rough.data(), 5, 0.01);
    // The number of points may change while squaring, so the test asks just for enough legs to
    // form an outline and leaves the exact count open.
    ASSERT_GE(last, 3);
    for (int i = 0; i < last; ++i) {
        // Neighbours must share a coordinate exactly; nearly equal values would leave a slightly
        // slanted leg.
        const bool square = rough[i].x == rough[i + 1].x || rough[i].y == rough[i + 1].y;
        EXPECT_TRUE(square) << "leg " << i;
    }
    EXPECT_EQ(rough[0].x, 0);
    EXPECT_EQ(rough[0].y, 0);
}

TEST(Geom2d, PointInPolygon) {
    // Here the count includes the closing point, so the square is passed with 5, unlike
    // polygon_area, which is given 4 for the same outline.
    const Point2 square[5] = {P(0, 0), P(4, 0), P(4, 4), P(0, 4), P(0, 0)};
    const Point2 notch[7] = {P(0, 0), P(4, 0), P(4, 4), P(2, 2), P(0, 4), P(0, 0), P(0, 0)};
    struct Case {
        const char* what;
        const Point2* poly;
        int count;
        Point2 p;
        bool inside;
    } cases[] = {
        {"inside", square, 5, P(1, 1), true},
        {"outside", square, 5, P(5, 1), false},
        {"left of it", square, 5, P(-1, 1), false},
        {"at the bottom vertices' height: moved up, inside", square, 5, P(2, 0), true},
        {"at the top vertices' height: moved up, outside", square, 5, P(2, 4), false},
        {"at the notch vertex height, inside", notch, 6, P(1, 2), true},
        {"at the notch vertex height, in the notch", notch, 6, P(2, 3), false},
    };
    // A point level with a vertex is raised by 0.00001 before counting. That is why (2, 0) on the
    // bottom edge is inside and (2, 4) on the top edge is outside: the answer on a boundary
    // depends on which edge it is.
    for (const Case& k : cases) EXPECT_EQ(point_in_polygon(k.poly, k.count, k.p), k.inside) << k.what;
}

TEST(Geom2d, PointInPolygonNudgingStopsWhereItCannotMoveThePoint) {
    // At this height a nudge of 0.00001 does not change y: the test must still
    // end, counting with the point where it is.
    const double h = 1e12;
    // Neighbouring doubles near 1e12 are about 0.00012 apart, so adding 0.00001 rounds back to the
    // same height and the point stays level with the bottom vertices.
    const Point2 square[5] = {P(0, h), P(4, h), P(4, h + 4096), P(0, h + 4096), P(0, h)};
    EXPECT_FALSE(point_in_polygon(square, 5, P(-2, h)));
    // Vertices stacked 0.00001 apart make a chain of restarts that still ends.
    std::vector<Point2> comb;
    // Each vertex is one nudge higher than the last. Raising the point off one vertex puts it
    // about level with the next, so the count may have to begin again many times. No result is
    // checked, since the point of the test is that the call returns.
    for (int i = 0; i < 200; ++i) comb.push_back(P(i % 2 == 0 ? 0 : 1, 0.00001 * i));
    comb.push_back(P(-5, 0.002));
    comb.push_back(comb.front());
    (void)point_in_polygon(comb.data(), static_cast<int>(comb.size()), P(0.5, 0));
}

// ------------------------------------------------------------ degenerate input

// Zero-length segments give defined results and no division by zero.
TEST(Geom2d, ZeroLengthSegmentsGiveDefinedResults) {
    const Point2 dot[2] = {P(2, 3), P(2, 3)};
    const Point2 seg[2] = {P(0, 0), P(1, 0)};
    Point2 out[8];
    Point2 pairs[4][2];
    // Starting from 1 shows that line_equation really writes the zeros when it fails, and does not
    // just leave its outputs alone.
    double a = 1, b = 1, c = 1;
    EXPECT_EQ(line_equation(dot, &a, &b, &c), 0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(line_line_intersection(dot, seg, out), 0);
    EXPECT_EQ(line_circle_intersection(dot, P(2, 3), 1, out), 0);
    EXPECT_EQ(circles_tangent_line_point(1, P(0, 0), dot, out), 0);
    EXPECT_EQ(circles_tangent_line_circle(1, dot, P(0, 0), 1, out), 0);
    EXPECT_EQ(circles_tangent_two_lines(1, dot, seg, out), 0);
    EXPECT_EQ(tangent_points_line_circle(dot, P(0, 0), 1, pairs), 0);
    EXPECT_FALSE(segments_cross(dot, seg));
    // A zero-length segment is shorter than the tolerance, so it accepts the point here for the
    // same reason as near_dot does above.
    EXPECT_TRUE(point_on_segment(P(2, 3), dot));
    // Measured from the segment's single place, (2, 3) to (2, 5), 2 squared.
    EXPECT_DOUBLE_EQ(segment_distance_squared(dot, P(2, 5)), 4.0);
    Point2 foot;
    double t = 5;
    project_point_on_line(P(9, 9), dot, &foot, &t);
    EXPECT_EQ(t, 0.0);
    // A division by the zero length would show up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(foot.x) && std::isfinite(foot.y));
    const Point2 same[3] = {P(1, 1), P(1, 1), P(1, 1)};
    EXPECT_DOUBLE_EQ(polygon_area(same, 2), 0.0);
    std::vector<Point2> flat = {P(1, 1), P(1, 1), P(1, 1), P(1, 1)};
    const int last = orthogonal_points(flat.data(), 3, 0.0);
    // Four equal points shrink to one, whose index is 0.
    EXPECT_EQ(last, 0);
}

// ------------------------------------------------------------ nearest segment

TEST(Geom2dNearestSegment, EarlyStopAndTiesOverLoops) {
    // The pick lies 0.03 from segment 1 (squared 0.0009, below 0.001) and on
    // segment 3: segment 1 is taken without looking further.
    const std::vector<Point2> string = {P(0, 0), P(10, 0), P(10, 10), P(10.03, 10), P(10.03, 0)};
    auto sb = bytes_of(string);
    CoordinateBytes one{sb.data(), static_cast<int32_t>(sb.size())};
    int loop = -1, seg = -1;
    // Both vertical sides run past the pick, at x = 10 and x = 10.03. The first is good enough to
    // end the search, so the result depends on the order of the segments and is not always the
    // nearest one.
    ASSERT_EQ(nearest_segment_in_loops(&one, 1, P(10.03, 5), nullptr, nullptr, &loop, &seg), 1);
    EXPECT_EQ(seg, 1);
    // 0.04 away is no early stop: the later segment through the pick wins.
    const std::vector<Point2> wider = {P(0, 0), P(10, 0), P(10, 10), P(10.04, 10), P(10.04, 0)};
    auto wb = bytes_of(wider);
    CoordinateBytes w{wb.data(), static_cast<int32_t>(wb.size())};
    ASSERT_EQ(nearest_segment_in_loops(&w, 1, P(10.04, 5), nullptr, nullptr, &loop, &seg), 1);
    // 0.04 squared is 0.0016, above the limit of 0.001, so the search goes on and finds segment 3
    // at distance 0.
    EXPECT_EQ(seg, 3);

    // Equal distances keep the earlier segment; later loops must be strictly
    // nearer; the loop of the best segment is reported.
    const std::vector<Point2> outer = {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)};
    const std::vector<Point2> hole = {P(4, 4), P(6, 4), P(6, 6), P(4, 6), P(4, 4)};
    auto ob = bytes_of(outer), hb = bytes_of(hole);
    // The order of the array decides ties and gives the loop number that is reported: 0 is the
    // outer outline and 1 the hole.
    CoordinateBytes loops[2] = {{ob.data(), static_cast<int32_t>(ob.size())},
                                {hb.data(), static_cast<int32_t>(hb.size())}};
    ASSERT_EQ(nearest_segment_in_loops(loops, 2, P(5, 2), nullptr, nullptr, &loop, &seg), 1);
    EXPECT_EQ(loop, 0);  // 2 from the outer bottom, 2 from the hole's bottom: the earlier wins
    EXPECT_EQ(seg, 0);
    // Now the hole's bottom edge is 1 away against 3 for the outer one, so the later loop wins and
    // the segment number counts from the start of that loop.
    ASSERT_EQ(nearest_segment_in_loops(loops, 2, P(5, 3), nullptr, nullptr, &loop, &seg), 1);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(seg, 0);
    // The hole's right edge at x = 6 is 0.5 away, the outer one 3.5.
    ASSERT_EQ(nearest_segment_in_loops(loops, 2, P(6.5, 5), nullptr, nullptr, &loop, &seg), 1);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(seg, 1);
}

TEST(Geom2dNearestSegment, ShortOrRaggedListsAreReadWithinTheirLength) {
    const std::vector<Point2> pts = {P(0, 0), P(10, 0), P(10, 10)};
    auto b = bytes_of(pts);
    int loop = -1, seg = -1;
    // A body cut inside its third point holds two whole points only.
    CoordinateBytes ragged{b.data(), 40};
    ASSERT_EQ(nearest_segment_in_loops(&ragged, 1, P(10, 9), nullptr, nullptr, &loop, &seg), 1);
    // 40 bytes are two points of 16 and half a third. Segment 1, which runs up to (10, 10) and is
    // nearest to the pick, needs that third point, so segment 0 is the answer.
    EXPECT_EQ(seg, 0);
    // One point makes no segment, so nothing is found.
    CoordinateBytes single{b.data(), 16};
    EXPECT_EQ(nearest_segment_in_loops(&single, 1, P(1, 1), nullptr, nullptr, &loop, &seg), 0);
    CoordinateBytes empty{nullptr, 0};
    // An empty loop is skipped but keeps its place in the numbering, so the hit in the second list
    // is reported as loop 1.
    CoordinateBytes both[2] = {empty, {b.data(), static_cast<int32_t>(b.size())}};
    ASSERT_EQ(nearest_segment_in_loops(both, 2, P(10, 9), nullptr, nullptr, &loop, &seg), 1);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(seg, 1);
    // A negative length is treated as no points at all, although the pointer is valid.
    CoordinateBytes negative{b.data(), -16};
    EXPECT_EQ(nearest_segment_in_loops(&negative, 1, P(1, 1), nullptr, nullptr, &loop, &seg), 0);
}

namespace {

// Gives each test an empty drawing database. The context is cleared and then initialised before
// use and is released afterwards, and entity() fills it with the shapes to search.
class NearestSegmentDb : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&ctx_, 0, sizeof ctx_);
        ASSERT_NE(dbInitDB(&ctx_), 0);
    }
    void TearDown() override { dbReleaseDatabase(&ctx_); }

    // Creates an entity of the given type and stores each point list as a coordinate record under
    // the sub number at the same position in subs, so subs needs at least as many entries as
    // lists. Returns the entity number.
    int entity(int type, const std::vector<std::vector<Point2>>& lists, const std::vector<int>& subs) {
        const int e = dbNewEntity(&ctx_);
        EXPECT_GT(e, 0);
        dbSetType(&ctx_, e, type);
        for (size_t i = 0; i < lists.size(); ++i) {
            auto b = bytes_of(lists[i]);
            EXPECT_NE(dbAddSrec(&ctx_, e, RecordType::COORDINATE_LIST, subs[i], static_cast<int>(b.size()), b.data()),
                      0);
        }
        return e;
    }

    DrawingContext ctx_;
};

}  // namespace

TEST_F(NearestSegmentDb, ReadsTheStoredListsOfEachType) {
    const int str = entity(EntityType::STRING, {{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}}, {0});
    NearestSegment ns;
    // The pick is 1 above the top side, which runs from (10, 10) to (0, 10) and is segment 2. The
    // value last is the index of the final point, 3 for four points.
    ASSERT_EQ(nearest_segment(&ctx_, str, 5, 11, &ns), 1);
    EXPECT_EQ(ns.segment, 2);
    EXPECT_EQ(ns.last, 3);
    EXPECT_EQ(ns.first.x, 10);
    EXPECT_EQ(ns.second.x, 0);
    // The record's sub number and index must lead back to the very list that was measured, so a
    // caller can fetch the same record again.
    EXPECT_EQ(ns.list, dbGetSrec(&ctx_, str, RecordType::COORDINATE_LIST, ns.record_sub, ns.record_index));

    // The outline is stored under sub 2 and both holes under sub 3, so the sub alone does not tell
    // the holes apart.
    const int poly = entity(EntityType::POLYGON,
                            {{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)},
                             {P(2, 2), P(3, 2), P(3, 3), P(2, 2)},
                             {P(6, 6), P(8, 6), P(8, 8), P(6, 6)}},
                            {2, 3, 3});
    // The second hole's right side at x = 8 is 0.2 away, the outline's at x = 10 is 1.8. It is the
    // second record with sub 3, and record indexes count from 1.
    ASSERT_EQ(nearest_segment(&ctx_, poly, 8.2, 7, &ns), 1);
    EXPECT_EQ(ns.record_sub, 3);
    EXPECT_EQ(ns.record_index, 2);
    EXPECT_EQ(ns.segment, 1);
    EXPECT_EQ(ns.last, 3);
    EXPECT_EQ(ns.list, dbGetSrec(&ctx_, poly, RecordType::COORDINATE_LIST, 3, 2));

    // A line gives its segment without measuring.
    const int line = entity(EntityType::LINE, {{P(0, 0), P(1, 0)}}, {0});
    // The pick is far from the line and would not matter: a line has one segment, so the answer is
    // known.
    ASSERT_EQ(nearest_segment(&ctx_, line, 500, 500, &ns), 1);
    EXPECT_EQ(ns.segment, 0);
    EXPECT_EQ(ns.last, 1);

    const int cpoint = entity(EntityType::CPOINT, {{P(1, 1)}}, {0});
    // A single point has no segment, so 0 is returned, as it is for an entity without lists.
    EXPECT_EQ(nearest_segment(&ctx_, cpoint, 1, 1, &ns), 0);
    const int bare = entity(EntityType::STRING, {}, {});
    EXPECT_EQ(nearest_segment(&ctx_, bare, 1, 1, &ns), 0);
    EXPECT_EQ(nearest_segment(&ctx_, 30000, 1, 1, &ns), 0);  // no such entity
}

// The coordinate-list reader's one contract, row by row: what a stored list
// holds against what the reader gives back.
TEST_F(NearestSegmentDb, CoordinateListReaderRefusesMissingEmptyAndNonFiniteLists) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // One row describes what is stored and what both readers must answer. The columns read and
    // first differ where the whole list is refused but its first point can still be used.
    struct Row {
        const char* what;
        std::vector<Point2> stored;  // empty with no_record: no list at all
        bool no_record;
        int cut;  // bytes cut off the body's end
        bool read;
        size_t points;
        bool first;  // read_first_point's answer
    };
    const Row rows[] = {
        {"three points", {P(0, 0), P(1, 0), P(1, 1)}, false, 0, true, 3, true},
        {"one point", {P(4, 5)}, false, 0, true, 1, true},
        {"no record", {}, true, 0, false, 0, false},
        {"a body shorter than a point", {P(1, 1)}, false, 8, false, 0, false},
        {"a ragged body reads its whole points", {P(0, 0), P(1, 0)}, false, 8, true, 1, true},
        {"NaN in the last point", {P(0, 0), P(1, nan)}, false, 0, false, 0, true},
        {"infinity in the first point", {P(inf, 0), P(1, 1)}, false, 0, false, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int e = dbNewEntity(&ctx_);
        ASSERT_GT(e, 0);
        dbSetType(&ctx_, e, EntityType::STRING);
        if (!row.no_record) {
            auto b = bytes_of(row.stored);
            // The cut shortens the stored length: 16 - 8 leaves less than a point, 32 - 8 leaves
            // one whole point and a rest. The list goes in under sub 7, a number that appears
            // nowhere else in the test, so a returned 7 must come from the record.
            ASSERT_NE(
                dbAddSrec(&ctx_, e, RecordType::COORDINATE_LIST, 7, static_cast<int>(b.size()) - row.cut, b.data()), 0);
        }
        // The vector starts with a point in it, so a size of 0 after a refusal shows that the
        // reader emptied it.
        std::vector<Point2> out = {P(9, 9)};
        int sub = -1;
        // Asking with sub 0 still finds the list stored under 7, and the real number comes back
        // through the last argument.
        EXPECT_EQ(read_coordinate_list(&ctx_, e, 0, 1, &out, &sub), row.read);
        EXPECT_EQ(out.size(), row.points);
        // On a refusal the sub number is left as the caller set it.
        EXPECT_EQ(sub, row.read ? 7 : -1);
        Point2 first{};
        // Just the first point is judged here, so a NaN further on does no harm, while an infinity
        // in the first point is refused.
        EXPECT_EQ(read_first_point(&ctx_, e, &first), row.first);
    }
    std::vector<Point2> out;
    // A null context is answered with false, and the argument for the sub number may be left out.
    EXPECT_FALSE(read_coordinate_list(nullptr, 1, 0, 1, &out));
}
