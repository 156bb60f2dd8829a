// Analytic curves: conventions of the parameters, crossings of every pair of
// kinds against points found independently (dense polylines refined by
// bisection, or closed forms), tangential contacts, nearest points and the
// accuracy of sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/lumsys/curves/curves.h"

namespace {

// The helpers build curves through the creation functions, evaluate them with at and collect
// intersections with crossings, while Curve owns the object and releases it when it goes out of
// scope. Expected values come from closed forms or from reference_crossings, which uses curve
// evaluation alone and none of the intersection code. build supplies two placements of each kind,
// so loops over Kind can cover all pairs. Evaluation has to be right before the other results mean
// much, because reported parameters are checked by evaluating the curve there.
constexpr double kPi = 3.14159265358979323846;

struct P {
    double x, y;
};

// A curve object that releases itself, so a failing assertion leaks nothing.
struct Curve {
    CurveObject c;
    Curve() = default;
    // A copy would run a second release in its own destructor, so copying is disabled.
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;
    // Operation 4 releases the curve. It also runs on objects that were never built, were refused
    // or have already been released, so it has to accept an empty object.
    ~Curve() { curve(4, &c, 0, 0); }
};

// The creation functions take vertices as a flat array of x, y, z, with z set to 0 here.
std::vector<double> verts(const std::vector<P>& pts) {
    std::vector<double> v;
    for (const P& p : pts) {
        v.push_back(p.x);
        v.push_back(p.y);
        v.push_back(0.0);
    }
    return v;
}

// The ASSERT macros need a function returning void, which is why the curve is passed in by
// reference. A refused creation ends just this helper, leaving the caller to continue with an
// empty curve.
void make_line(Curve& c, P a, P b) {
    const double p0[3] = {a.x, a.y, 0}, p1[3] = {b.x, b.y, 0};
    ASSERT_EQ(create_ln_curve(p0, p1, &c.c), 1);
}
// The reference direction (1, 0, 0) fixes where t = 0 lies: to the right of the centre. A full
// turn is one unit of t, so t = 0.25 is the top of the circle.
void make_arc(Curve& c, P centre, double r) {
    const double ce[3] = {centre.x, centre.y, 0}, ref[3] = {1, 0, 0};
    ASSERT_EQ(create_ar_curve(ce, r, ref, &c.c), 1);
}
// The rows of rot are the directions of the ellipse's own axes. The first row points along the
// major axis, where t = 0 lies, and the second along the minor axis. With an inclination of a
// quarter turn and a major axis of 4 around the origin, t = 0 gives (0, 4).
void make_ellipse(Curve& c, P centre, double a, double b, double incl) {
    const double ce[3] = {centre.x, centre.y, 0};
    const double rot[3][3] = {{std::cos(incl), std::sin(incl), 0}, {-std::sin(incl), std::cos(incl), 0}, {0, 0, 1}};
    ASSERT_EQ(create_el_curve(ce, a, b, rot, &c.c), 1);
}
void make_spline(Curve& c, const std::vector<P>& pts) {
    auto v = verts(pts);
    ASSERT_EQ(create_sp_curve(v.data(), static_cast<int>(pts.size()), &c.c), 1);
}
void make_bezier(Curve& c, const std::vector<P>& pts) {
    auto v = verts(pts);
    ASSERT_EQ(create_bz_curve(v.data(), static_cast<int>(pts.size()), &c.c), 1);
}
void make_bspline(Curve& c, const std::vector<P>& pts, int degree) {
    auto v = verts(pts);
    ASSERT_EQ(create_bs_curve(v.data(), static_cast<int>(pts.size()), degree, &c.c), 1);
}

// Operation 2 evaluates the curve at t. If it fails, the zeroed buffer gives the origin and the
// failure is recorded.
P at(Curve& c, double t) {
    double out[3] = {0, 0, 0};
    EXPECT_EQ(curve(2, &c.c, t, out), 1);
    return {out[0], out[1]};
}

double dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

// intersect_curves hands over an array that the caller frees with std::free, so the results are
// copied out first. The return value has to equal the count. Starting n at -1 exposes a call that
// leaves it unset, and the guard keeps that -1 from forming a bad range.
std::vector<CurveIntersection> crossings(Curve& a, Curve& b) {
    CurveIntersection* r = nullptr;
    int n = -1;
    const int ret = intersect_curves(&a.c, &b.c, &r, &n);
    EXPECT_EQ(ret, n);
    std::vector<CurveIntersection> out(r, r + (n > 0 ? n : 0));
    std::free(r);
    return out;
}

// ------------------------------------------------ independent reference

struct Range {
    double lo, hi;
};

// Lines are unbounded for intersection, so they are sampled beyond their two defining points. On
// the other kinds 0 to 1 is the whole curve or one full turn.
Range range_of(const Curve& c) {
    if (c.c.kind == CURVE_LINE) return {-3.0, 4.0};
    return {0.0, 1.0};
}

// Solves a0 + sa * da = b0 + sb * db with cross products. For a from (0, 0) to (2, 0) and b from
// (1, -1) to (1, 1), den is 4 and both fractions come out as 0.5. Parallel segments and segments
// of zero length give den = 0 and leave sa and sb untouched.
bool seg_cross(P a0, P a1, P b0, P b1, double& sa, double& sb) {
    const double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
    const double den = dax * dby - day * dbx;
    if (den == 0.0) return false;
    const double wx = b0.x - a0.x, wy = b0.y - a0.y;
    sa = (wx * dby - wy * dbx) / den;
    sb = (wx * day - wy * dax) / den;
    // The ranges are half open, so a crossing at a vertex shared by two segments counts for the
    // one that starts there and not for both. Both fractions are already written when the answer
    // is false.
    return sa >= 0 && sa < 1 && sb >= 0 && sb < 1;
}

// Crossings of two curves found from their evaluation alone: dense
// polylines, each crossing refined by re-sampling the two crossing spans.
std::vector<P> reference_crossings(Curve& a, Curve& b) {
    // Both curves are cut into 600 spans and every pair of spans is tested, 360000 in all.
    const Range ra = range_of(a), rb = range_of(b);
    const int n = 600;
    std::vector<P> pa(n + 1), pb(n + 1);
    for (int i = 0; i <= n; ++i) {
        pa[i] = at(a, ra.lo + (ra.hi - ra.lo) * i / n);
        pb[i] = at(b, rb.lo + (rb.hi - rb.lo) * i / n);
    }
    std::vector<P> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sa = 0, sb = 0;
            if (!seg_cross(pa[i], pa[i + 1], pb[j], pb[j + 1], sa, sb)) continue;
            double a0 = ra.lo + (ra.hi - ra.lo) * i / n, a1 = ra.lo + (ra.hi - ra.lo) * (i + 1) / n;
            double b0 = rb.lo + (rb.hi - rb.lo) * j / n, b1 = rb.lo + (rb.hi - rb.lo) * (j + 1) / n;
            // Each round cuts both spans into eight and keeps the first pair of pieces that cross.
            // Seven rounds shrink a span by 8^7 = 2097152, so a starting span of 1/600 ends near
            // 8e-10 in t.
            for (int round = 0; round < 7; ++round) {
                const int m = 8;
                bool found = false;
                for (int k = 0; k < m && !found; ++k)
                    for (int l = 0; l < m && !found; ++l) {
                        const double ta0 = a0 + (a1 - a0) * k / m, ta1 = a0 + (a1 - a0) * (k + 1) / m;
                        const double tb0 = b0 + (b1 - b0) * l / m, tb1 = b0 + (b1 - b0) * (l + 1) / m;
                        double s1 = 0, s2 = 0;
                        if (seg_cross(at(a, ta0), at(a, ta1), at(b, tb0), at(b, tb1), s1, s2)) {
                            a0 = ta0;
                            a1 = ta1;
                            b0 = tb0;
                            b1 = tb1;
                            found = true;
                        }
                    }
                // The finer chords may not cross where the coarser ones did. The last pair of
                // spans that did cross is then kept.
                if (!found) break;
            }
            // The result of seg_cross is not tested here: the fractions are used even when they
            // fall slightly outside the span. If the final chords are parallel, the preset 0.5
            // remains and gives the middle of the span of a.
            double s1 = 0.5, s2 = 0.5;
            const P q0 = at(a, a0), q1 = at(a, a1);
            seg_cross(q0, q1, at(b, b0), at(b, b1), s1, s2);
            out.push_back({q0.x + s1 * (q1.x - q0.x), q0.y + s1 * (q1.y - q0.y)});
        }
    return out;
}

// Two sets of every kind, placed so that the curves of any two cross each
// other transversally near the origin.
enum Kind { LINE, ARC, ELLIPSE, SPLINE, BEZIER, BSPLINE };
// Indexed by Kind, so the order has to follow the enum. The tests also loop from LINE to BSPLINE,
// which needs LINE first, BSPLINE last and no gaps between them.
const char* kKindNames[] = {"line", "arc", "ellipse", "spline", "bezier", "bspline"};

// Any nonzero variant selects the second placement. It is used to pair a kind with itself, because
// two equal curves would coincide and have no crossings.
void build(Curve& c, Kind k, int variant) {
    const bool v = variant != 0;
    switch (k) {
    case LINE:
        if (v) make_line(c, {-1.0, 1.0}, {1.0, -0.8});
        else make_line(c, {-1.3, -0.7}, {1.1, 0.9});
        break;
    case ARC:
        if (v) make_arc(c, {0.6, -0.3}, 0.9);
        else make_arc(c, {0.1, 0.2}, 1.05);
        break;
    case ELLIPSE:
        if (v) make_ellipse(c, {0.2, 0.1}, 1.2, 0.5, -0.9);
        else make_ellipse(c, {-0.15, 0.05}, 1.4, 0.6, 0.5);
        break;
    case SPLINE:
        if (v) make_spline(c, {{-1.3, 0.6}, {-0.2, -0.9}, {0.5, 0.9}, {1.4, -0.2}});
        else make_spline(c, {{-1.2, -0.3}, {-0.4, 0.8}, {0.3, -0.6}, {1.1, 0.4}, {1.3, 1.2}});
        break;
    case BEZIER:
        if (v) make_bezier(c, {{-1.2, -0.6}, {-0.2, 1.8}, {0.4, -1.7}, {1.3, 0.7}});
        else make_bezier(c, {{-1.1, 0.9}, {-0.5, -1.4}, {0.6, 1.6}, {1.2, -0.8}});
        break;
    case BSPLINE:
        if (v) make_bspline(c, {{-1.3, 0.3}, {-0.6, -1.1}, {0.1, 1.2}, {0.8, -1.0}, {1.4, 0.6}}, 2);
        else make_bspline(c, {{-1.4, -1.0}, {-0.8, 1.1}, {0, -1.2}, {0.7, 1.0}, {1.2, -0.9}, {1.5, 0.8}}, 3);
        break;
    }
}

}  // namespace

// ------------------------------------------------------------ conventions

TEST(CurveParameters, FollowTheConventionOfEachKind) {
    Curve line, arc, ell, bez, bsp1, bsp2, spl;
    // From (1, 2) the step for one unit of t is (2, 4), so t = 1.5 gives (4, 8): evaluation
    // continues beyond the second point.
    make_line(line, {1, 2}, {3, 6});
    make_arc(arc, {1, 1}, 2);
    make_ellipse(ell, {0, 0}, 4, 1, kPi / 2);
    // This Bezier is y = x^2 with x = 2t - 1, so t = 0.25 gives x = -0.5 and y = 0.25.
    make_bezier(bez, {{-1, 1}, {0, -1}, {1, 1}});
    // The three legs have lengths 1, 2 and 2 but take a third of the parameter each. B-spline
    // knots are evenly spaced, while the interpolating spline below is spaced by chord length.
    make_bspline(bsp1, {{0, 0}, {1, 0}, {1, 2}, {3, 2}}, 1);
    make_bspline(bsp2, {{-1, 1}, {0, -1}, {1, 1}}, 2);
    make_spline(spl, {{0, 0}, {3, 4}, {3, 0}});

    struct Case {
        const char* what;
        Curve* c;
        double t;
        P expect;
    } cases[] = {
        {"line start", &line, 0, {1, 2}},
        {"line beyond its end", &line, 1.5, {4, 8}},
        {"arc at a quarter turn", &arc, 0.25, {1, 3}},
        {"arc at a half turn", &arc, 0.5, {-1, 1}},
        {"ellipse: major axis turned upright", &ell, 0, {0, 4}},
        {"ellipse at a quarter turn (eccentric angle)", &ell, 0.25, {-1, 0}},
        {"bezier middle", &bez, 0.5, {0, 0}},
        {"bezier quarter (y = x^2)", &bez, 0.25, {-0.5, 0.25}},
        {"degree-1 bspline: first knot", &bsp1, 1.0 / 3, {1, 0}},
        {"degree-1 bspline: halfway along the middle leg", &bsp1, 0.5, {1, 1}},
        {"degree-2 bspline of three points is the bezier", &bsp2, 0.25, {-0.5, 0.25}},
        {"spline end", &spl, 1, {3, 0}},
        // Chord-length knots: 5 of the 9 units of chord lie before (3, 4).
        {"spline passes its middle vertex", &spl, 5.0 / 9, {3, 4}},
    };
    for (const Case& k : cases) {
        const P p = at(*k.c, k.t);
        EXPECT_NEAR(p.x, k.expect.x, 1e-12) << k.what;
        EXPECT_NEAR(p.y, k.expect.y, 1e-12) << k.what;
    }
}

TEST(CurveParameters, ClosedSplineIsSmoothAtItsJoint) {
    Curve spl;
    // Repeating the first point at the end is what makes the spline closed.
    make_spline(spl, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}});
    const P a = at(spl, 1e-6), b = at(spl, 1 - 1e-6), o = at(spl, 0);
    // Directions leaving and arriving at the joint agree.
    const double d1x = a.x - o.x, d1y = a.y - o.y, d2x = o.x - b.x, d2y = o.y - b.y;
    // The cosine of the angle between the two short chords at the joint. 1 means that they point
    // the same way, so a corner there would pull it clearly below the limit.
    const double cosang = (d1x * d2x + d1y * d2y) / (std::hypot(d1x, d1y) * std::hypot(d2x, d2y));
    EXPECT_GT(cosang, 0.999999);
    EXPECT_NEAR(dist(o, {1, 0}), 0, 1e-12);
}

// An interpolating spline is smooth to the second derivative at every knot
// it passes, the joint of a closed one included, and straight (no bending)
// at the ends of an open one; consecutive repeats of a point carry no span.
TEST(CurveParameters, SplinesAreSmoothThroughEveryKnotAndFreeAtOpenEnds) {
    struct Case {
        const char* what;
        std::vector<P> points;
        bool closed;
    };
    const Case cases[] = {
        {"open, six points, one repeated", {{0, 0}, {1, 2}, {1, 2}, {3, 3}, {4, 1}, {6, 2}, {7, 0}}, false},
        {"open, uneven spans", {{0, 0}, {0.2, 0.1}, {3, 2}, {3.5, -1}, {8, 0}}, false},
        {"closed, five distinct points", {{2, 0}, {1, 2}, {-1, 1.5}, {-2, -1}, {0.5, -2}, {2, 0}}, true},
    };
    // The step is a compromise. Second differences divide rounding errors by e * e = 1e-10, so a
    // much smaller step would drown the result, while a larger one adds error from the third
    // derivative. The loose tolerances on second derivatives below allow for both.
    const double e = 1e-5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Curve spl;
        make_spline(spl, k.points);
        // The distinct points and their chord-length parameters.
        std::vector<P> knots;
        // Consecutive repeats are dropped, as they have a chord of length 0 and would give two
        // knots at the same parameter.
        for (const P& q : k.points)
            if (knots.empty() || q.x != knots.back().x || q.y != knots.back().y) knots.push_back(q);
        std::vector<double> u{0.0};
        for (size_t i = 1; i < knots.size(); ++i) u.push_back(u.back() + dist(knots[i - 1], knots[i]));
        // The last element is divided last, by itself, so u.back() still holds the total length
        // while the earlier ones are scaled.
        for (double& v : u) v /= u.back();
        // With s = -1 both the difference and the divisor change sign, so the result is still the
        // derivative for growing t, taken from the left.
        const auto first = [&](double t, double s) {  // one-sided derivative, s = +1 or -1
            const P a = at(spl, t), b = at(spl, t + s * e);
            return P{(b.x - a.x) / (s * e), (b.y - a.y) / (s * e)};
        };
        // All three samples lie on the same side of t or at t itself, so the difference does not
        // straddle the knot and measures one span alone. The divisor needs no sign because the
        // step is squared.
        const auto second = [&](double t, double s) {
            const P a = at(spl, t), b = at(spl, t + s * e), c = at(spl, t + 2 * s * e);
            return P{(a.x - 2 * b.x + c.x) / (e * e), (a.y - 2 * b.y + c.y) / (e * e)};
        };
        for (size_t i = 0; i < knots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(dist(at(spl, u[i]), knots[i]), 0, 1e-9);
            // A closed spline has no free ends, so its first and last knots go on to the
            // comparison below.
            const bool end = i == 0 || i + 1 == knots.size();
            if (end && !k.closed) {
                // A natural end: no second derivative.
                const P m = second(u[i], i == 0 ? 1 : -1);
                EXPECT_NEAR(m.x, 0, 0.05);
                EXPECT_NEAR(m.y, 0, 0.05);
                continue;
            }
            // Left and right of the knot (of the joint: the last span and the first).
            const double left = i == 0 ? 1.0 : u[i], right = i + 1 == knots.size() ? 0.0 : u[i];
            // At an inner knot both sides use u[i]. At either end of a closed spline the left side
            // is taken at t = 1 and the right side at t = 0, so the joint is compared across the
            // wrap.
            const P d1 = first(left, -1), d2 = first(right, 1);
            EXPECT_NEAR(dist(d1, d2), 0, 1e-3 * std::hypot(d1.x, d1.y));
            const P m1 = second(left, -1), m2 = second(right, 1);
            EXPECT_NEAR(dist(m1, m2), 0, 0.05 * (1 + std::hypot(m1.x, m1.y)));
        }
    }
    // Two points, or two after repeats, make the straight piece between them.
    Curve two;
    // After the repeats are dropped the spline is the straight piece from (1, 1) to (5, 4), and a
    // quarter of the way along is (2, 1.75).
    make_spline(two, {{1, 1}, {1, 1}, {5, 4}, {5, 4}});
    EXPECT_NEAR(dist(at(two, 0.25), {2, 1.75}), 0, 1e-12);
}

TEST(CurveObjects, BadInputIsRefusedAndLeavesTheObjectEmpty) {
    const double c0[3] = {0, 0, 0}, ref[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    const double nan3[3] = {std::nan(""), 0, 0};
    const double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The first two rows are parallel, so they span no plane for the ellipse.
    const double flat[3][3] = {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
    const std::vector<double> three = verts({{0, 0}, {1, 1}, {2, 0}});
    // Three equal vertices reduce to a single one, which leaves nothing to interpolate.
    const std::vector<double> same = verts({{1, 1}, {1, 1}, {1, 1}});
    struct Case {
        const char* what;
        int ret;
    };
    Curve c;
    // The creation calls run while this table is initialised, in the order written, and share one
    // object. The check of c after the loop therefore shows that none of the refused calls left a
    // curve behind.
    const Case cases[] = {
        {"arc of radius 0", create_ar_curve(c0, 0.0, ref, &c.c)},
        {"arc of negative radius", create_ar_curve(c0, -1.0, ref, &c.c)},
        {"arc with no reference direction", create_ar_curve(c0, 1.0, zero, &c.c)},
        {"arc at a NaN centre", create_ar_curve(nan3, 1.0, ref, &c.c)},
        {"ellipse with a zero axis", create_el_curve(c0, 2.0, 0.0, rot, &c.c)},
        {"ellipse with parallel axes", create_el_curve(c0, 2.0, 1.0, flat, &c.c)},
        {"line through a NaN", create_ln_curve(c0, nan3, &c.c)},
        {"spline of one vertex", create_sp_curve(three.data(), 1, &c.c)},
        {"spline of one repeated vertex", create_sp_curve(same.data(), 3, &c.c)},
        {"bezier of no vertices", create_bz_curve(nullptr, 3, &c.c)},
        {"bspline of degree 0", create_bs_curve(three.data(), 3, 0, &c.c)},
        {"bspline of degree = count", create_bs_curve(three.data(), 3, 3, &c.c)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.ret, 0) << k.what;
    }
    EXPECT_EQ(c.c.kind, CURVE_NONE);
    double out[3];
    // An empty object answers 0 to these operations instead of evaluating, and this includes
    // operation 1 with a null output.
    EXPECT_EQ(curve(1, &c.c, 0, nullptr), 0);
    EXPECT_EQ(curve(2, &c.c, 0.5, out), 0);
    EXPECT_EQ(curve(3, &c.c, 0.5, out), 0);
}

TEST(CurveObjects, ReleaseEmptiesTheObject) {
    Curve a, b;
    make_spline(a, {{0, 0}, {1, 1}, {2, 0}});
    make_line(b, {0, 0.5}, {2, 0.5});
    EXPECT_EQ(curve(1, &a.c, 0, nullptr), 1);
    // The object is released by hand here and again by the destructor of Curve, so a second
    // release has to do no harm.
    EXPECT_EQ(curve(4, &a.c, 0, 0), 1);
    EXPECT_EQ(a.c.kind, CURVE_NONE);
    EXPECT_TRUE(a.c.pieces.empty());
    CurveIntersection stale{};
    // On refusal both outputs are still reset, to null and 0. A caller that frees the array
    // without looking at the return value would otherwise pass a stale pointer to std::free.
    CurveIntersection* r = &stale;  // must be overwritten
    int n = -1;
    EXPECT_EQ(intersect_curves(&a.c, &b.c, &r, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r, nullptr);
}

TEST(CurveObjects, ExpandVlistGivesThreeDoublesAPoint) {
    // A local type is enough because expand_vlist is a template that accepts any point type with x
    // and y.
    struct Point2 {
        double x, y;
    };
    const Point2 pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    double* v = expand_vlist(pts, 3);
    ASSERT_NE(v, nullptr);
    const double expect[9] = {1, 2, 0, 3, 4, 0, 5, 6, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], expect[i]);
    // The array belongs to the caller and is released with std::free.
    std::free(v);
    EXPECT_EQ(expand_vlist(pts, 0), nullptr);
    // The point type has to be named here because it cannot be deduced from nullptr.
    EXPECT_EQ(expand_vlist<Point2>(nullptr, 3), nullptr);
}

// ------------------------------------------------------------ crossings

// Every pair of kinds against the crossings found from evaluation alone; the
// parameters reported must give the crossing point on both curves.
TEST(CurveIntersections, EveryPairOfKindsMatchesAnIndependentSolution) {
    // j starts at i, so each unordered pair is built once, 21 in all. The other order is covered
    // by the reversed call at the end of the body.
    for (int i = LINE; i <= BSPLINE; ++i)
        for (int j = i; j <= BSPLINE; ++j) {
            const std::string pair = std::string(kKindNames[i]) + " x " + kKindNames[j];
            Curve a, b;
            build(a, static_cast<Kind>(i), 0);
            build(b, static_cast<Kind>(j), i == j ? 1 : 0);
            const std::vector<P> ref = reference_crossings(a, b);
            const std::vector<CurveIntersection> got = crossings(a, b);
            // With no reference crossing the loops below would have nothing to check, and an empty
            // result would pass.
            ASSERT_FALSE(ref.empty()) << pair << ": the fixture must cross";
            // Equal counts rule out duplicates and extra points, while the distance check alone
            // would show just that every reference point was found.
            ASSERT_EQ(got.size(), ref.size()) << pair;
            for (const P& r : ref) {
                double best = 1e300;
                for (const CurveIntersection& g : got) best = std::min(best, dist(r, {g.point[0], g.point[1]}));
                // The limit is a little wider than the 1e-9 used below because the reference
                // points carry an error of their own.
                EXPECT_LT(best, 2e-9) << pair << " at (" << r.x << ", " << r.y << ")";
            }
            for (const CurveIntersection& g : got) {
                const P p{g.point[0], g.point[1]};
                EXPECT_LT(dist(at(a, g.t1), p), 1e-9) << pair << " t1 " << g.t1;
                EXPECT_LT(dist(at(b, g.t2), p), 1e-9) << pair << " t2 " << g.t2;
            }
            // The same crossings with the curves the other way round.
            const std::vector<CurveIntersection> back = crossings(b, a);
            ASSERT_EQ(back.size(), got.size()) << pair << " reversed";
            for (const CurveIntersection& g : back) {
                EXPECT_LT(dist(at(b, g.t1), {g.point[0], g.point[1]}), 1e-9) << pair << " reversed";
                EXPECT_LT(dist(at(a, g.t2), {g.point[0], g.point[1]}), 1e-9) << pair << " reversed";
            }
        }
}

// Crossings known in closed form, tangential contacts among them. The
// quadratic Bezier (-1, 1), (0, -1), (1, 1) is the parabola y = x^2 with
// x = 2t - 1.
TEST(CurveIntersections, ClosedFormAndTangentCases) {
    using Maker = void (*)(Curve&);
    struct Case {
        const char* what;
        Maker first, second;
        std::vector<P> expect;
    };
    static auto parabola = [](Curve& c) { make_bezier(c, {{-1, 1}, {0, -1}, {1, 1}}); };
    static auto parabola_bs = [](Curve& c) { make_bspline(c, {{-1, 1}, {0, -1}, {1, 1}}, 2); };
    // Circle radius 2 with ellipse 4 by 1: putting y^2 = 4 - x^2 into x^2/16 + y^2 = 1 gives x^2 =
    // 3.2 and y^2 = 0.8. Circle with radius squared 0.75 and y = x^2: y^2 + y = 0.75 gives y = 0.5
    // and x^2 = 0.5. The constants are static so that the lambdas can use them without a capture
    // and still convert to Maker.
    static const double r32 = std::sqrt(3.2), r08 = std::sqrt(0.8), r05 = std::sqrt(0.5);
    // r075 is the radius of that circle, and also the x where the ellipse around (0, 0.5) crosses
    // the parabola: 4y^2 = 3y gives y = 0 or 0.75. r165 comes from the two crossed ellipses, which
    // meet on the diagonals: with x = y, x^2/16 + x^2/4 = 1 gives x^2 = 16/5.
    static const double r075 = std::sqrt(0.75), r165 = std::sqrt(16.0 / 5);
    const std::vector<Case> cases = {
        {"unbounded lines cross beyond both segments",
         [](Curve& c) {
             make_line(c, {0, 0}, {1, 0});
         },
         [](Curve& c) {
             // The crossing at (5, 0) is at t = 5 on the first line and t = 2 on this one, both
             // outside 0 to 1.
             make_line(c, {5, -2}, {5, -1});
         },
         {{5, 0}}},
        {"parallel lines never cross",
         [](Curve& c) {
             make_line(c, {0, 0}, {1, 1});
         },
         [](Curve& c) {
             make_line(c, {0, 1}, {2, 3});
         },
         {}},
        {"line through a circle",
         [](Curve& c) {
             make_line(c, {-10, 2}, {-9, 2});
         },
         [](Curve& c) {
             make_arc(c, {1, 2}, 5);
         },
         {{-4, 2}, {6, 2}}},
        {"line touching a circle",
         [](Curve& c) {
             make_line(c, {0, 7}, {1, 7});
         },
         [](Curve& c) {
             make_arc(c, {1, 2}, 5);
         },
         {{1, 7}}},
        {"line touching a turned circle at a slant",
         [](Curve& c) {
             // The line passes through (6, 8) along (-0.8, 0.6), which is at right angles to the
             // radius direction (0.6, 0.8).
             make_line(c, {3 + 5 * 0.6, 4 + 5 * 0.8}, {3 + 5 * 0.6 - 0.8, 4 + 5 * 0.8 + 0.6});
         },
         [](Curve& c) {
             make_arc(c, {3, 4}, 5);
         },
         {{6, 8}}},
        {"line missing a circle",
         [](Curve& c) {
             // The top of the circle is at y = 7, so the line clears it by 0.001.
             make_line(c, {0, 7.001}, {1, 7.001});
         },
         [](Curve& c) {
             make_arc(c, {1, 2}, 5);
         },
         {}},
        {"line touching an ellipse at its minor vertex",
         [](Curve& c) {
             make_line(c, {-5, 2}, {5, 2});
         },
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 2, 0);
         },
         {{0, 2}}},
        {"circles crossing",
         [](Curve& c) {
             make_arc(c, {0, 0}, 5);
         },
         [](Curve& c) {
             make_arc(c, {8, 0}, 5);
         },
         {{4, 3}, {4, -3}}},
        {"circles touching outside",
         [](Curve& c) {
             make_arc(c, {0, 0}, 2);
         },
         [](Curve& c) {
             // The centres are 5 apart, the sum of the radii 2 and 3.
             make_arc(c, {5, 0}, 3);
         },
         {{2, 0}}},
        {"circles touching inside",
         [](Curve& c) {
             make_arc(c, {0, 0}, 5);
         },
         [](Curve& c) {
             // The centres are 3 apart, the difference of the radii 5 and 2.
             make_arc(c, {3, 0}, 2);
         },
         {{5, 0}}},
        {"concentric circles",
         [](Curve& c) {
             make_arc(c, {1, 1}, 5);
         },
         [](Curve& c) {
             make_arc(c, {1, 1}, 2);
         },
         {}},
        {"circle across an ellipse",
         [](Curve& c) {
             make_arc(c, {0, 0}, 2);
         },
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 1, 0);
         },
         {{r32, r08}, {-r32, r08}, {-r32, -r08}, {r32, -r08}}},
        {"circle inside an ellipse touching it twice",
         [](Curve& c) {
             make_arc(c, {0, 0}, 1);
         },
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 1, 0);
         },
         {{0, 1}, {0, -1}}},
        {"ellipse across its own copy turned upright",
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 2, 0);
         },
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 2, kPi / 2);
         },
         {{r165, r165}, {-r165, r165}, {-r165, -r165}, {r165, -r165}}},
        {"ellipses touching outside",
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 2, 0);
         },
         [](Curve& c) {
             make_ellipse(c, {0, 4}, 4, 2, 0);
         },
         {{0, 2}}},
        {"ellipses touching inside at both major vertices",
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 2, 0);
         },
         [](Curve& c) {
             make_ellipse(c, {0, 0}, 4, 1, 0);
         },
         {{4, 0}, {-4, 0}}},
        {"line across the parabola",
         [](Curve& c) {
             make_line(c, {-3, 0.25}, {3, 0.25});
         },
         parabola,
         {{-0.5, 0.25}, {0.5, 0.25}}},
        {"line touching the parabola at its vertex",
         [](Curve& c) {
             make_line(c, {-3, 0}, {3, 0});
         },
         parabola,
         {{0, 0}}},
        {"line touching the parabola at a slant",
         [](Curve& c) {
             make_line(c, {0.5, 0.25}, {1.5, 1.25});
         },  // tangent at x = 0.5
         parabola,
         {{0.5, 0.25}}},
        {"circle across the parabola",
         [](Curve& c) {
             make_arc(c, {0, 0}, r075);
         },
         parabola,
         {{-r05, 0.5}, {r05, 0.5}}},
        {"circle touching the parabola inside its vertex",
         [](Curve& c) {
             // Putting x^2 = y into the circle gives y^2 + 0.5y = 0, with roots 0 and -0.5. The
             // parabola has no point at -0.5, so the vertex is the sole contact.
             make_arc(c, {0, 0.25}, 0.25);
         },
         parabola,
         {{0, 0}}},
        {"ellipse touching the parabola and crossing it twice",
         [](Curve& c) {
             make_ellipse(c, {0, 0.5}, 1, 0.5, 0);
         },
         parabola,
         {{0, 0}, {-r075, 0.75}, {r075, 0.75}}},
        {"parabolas crossing",
         parabola,
         [](Curve& c) {
             // This is y = 0.5 - x^2, which meets y = x^2 where x^2 = 0.25.
             make_bezier(c, {{-1, -0.5}, {0, 1.5}, {1, -0.5}});
         },
         {{-0.5, 0.25}, {0.5, 0.25}}},
        {"parabolas touching back to back",
         parabola,
         [](Curve& c) {
             make_bezier(c, {{-1, -1}, {0, 1}, {1, -1}});
         },
         {{0, 0}}},
        {"parabolas touching on the same side",
         parabola,
         [](Curve& c) {
             // This is y = 2x^2: both curves open upwards and share their vertex and tangent
             // there.
             make_bezier(c, {{-1, 2}, {0, -2}, {1, 2}});
         },
         {{0, 0}}},
        {"bspline parabola touching a bezier parabola",
         parabola_bs,
         [](Curve& c) {
             make_bezier(c, {{-1, -1}, {0, 1}, {1, -1}});
         },
         {{0, 0}}},
        {"bspline parabola touching a circle",
         parabola_bs,
         [](Curve& c) {
             make_arc(c, {0, 0.25}, 0.25);
         },
         {{0, 0}}},
        {"polyline bspline crossed at a vertex",
         [](Curve& c) {
             // Two pieces of the polyline meet at (1, 1). The crossing lies on both and has to be
             // reported once.
             make_bspline(c, {{0, 0}, {1, 1}, {2, 0}}, 1);
         },
         [](Curve& c) {
             make_line(c, {1, -1}, {1, 3});
         },
         {{1, 1}}},
        {"spline through a point of a line",
         [](Curve& c) {
             // The three points lie on one line, so the spline is the straight piece y = x.
             make_spline(c, {{-1, -1}, {0, 0}, {1, 1}});
         },
         [](Curve& c) {
             make_line(c, {-1, 1}, {1, -1});
         },
         {{0, 0}}},
    };
    for (const Case& k : cases) {
        Curve a, b;
        k.first(a);
        k.second(b);
        const std::vector<CurveIntersection> got = crossings(a, b);
        ASSERT_EQ(got.size(), k.expect.size()) << k.what;
        for (const P& e : k.expect) {
            double best = 1e300;
            const CurveIntersection* hit = nullptr;
            for (const CurveIntersection& g : got) {
                const double d = dist(e, {g.point[0], g.point[1]});
                if (d < best) {
                    best = d;
                    hit = &g;
                }
            }
            // The tolerance grows with the distance from the origin but never falls below 1e-9: at
            // (6, 8) it is 1e-8.
            const double scale = std::max(1.0, std::hypot(e.x, e.y));
            EXPECT_LT(best, 1e-9 * scale) << k.what << " at (" << e.x << ", " << e.y << ")";
            // The reported parameters are checked against the expected point itself, so an error
            // in either one shows up even when the reported point is right.
            if (hit != nullptr) {
                EXPECT_LT(dist(at(a, hit->t1), e), 1e-9 * scale) << k.what;
                EXPECT_LT(dist(at(b, hit->t2), e), 1e-9 * scale) << k.what;
            }
        }
    }
}

// Curves that run close together: two crossings a little apart stay two,
// a near miss stays none, and a touch stays one.
TEST(CurveIntersections, NearTangentCrossingsAndNearMisses) {
    for (double gap : {1e-4, 1e-8, 1e-10}) {
        Curve par, line, cap;
        make_bezier(par, {{-1, 1}, {0, -1}, {1, 1}});  // y = x^2
        make_line(line, {-2, gap}, {2, gap});
        make_bezier(cap, {{-1, -1 + gap}, {0, 1 + gap}, {1, -1 + gap}});  // y = gap - x^2
        const std::vector<CurveIntersection> gl = crossings(par, line);
        ASSERT_EQ(gl.size(), 2u) << "line, gap " << gap;
        // y = x^2 meets y = gap at x = ±sqrt(gap). With a gap of 1e-10 the crossings are at ±1e-5
        // and still have to be told apart.
        EXPECT_NEAR(std::fabs(gl[0].point[0]), std::sqrt(gap), 1e-9) << gap;
        EXPECT_NEAR(std::fabs(gl[1].point[0]), std::sqrt(gap), 1e-9) << gap;
        // A negative product means one crossing on each side of the vertex, not the same one
        // twice.
        EXPECT_LT(gl[0].point[0] * gl[1].point[0], 0) << gap;
        const std::vector<CurveIntersection> gb = crossings(par, cap);
        ASSERT_EQ(gb.size(), 2u) << "bezier, gap " << gap;
        // Here x^2 = gap - x^2, so x = ±sqrt(gap / 2), about 7.1e-6 for the smallest gap.
        EXPECT_NEAR(std::fabs(gb[0].point[0]), std::sqrt(gap / 2), 1e-9) << gap;
        EXPECT_NEAR(std::fabs(gb[1].point[0]), std::sqrt(gap / 2), 1e-9) << gap;
        EXPECT_LT(gb[0].point[0] * gb[1].point[0], 0) << gap;

        Curve below, cup;
        make_line(below, {-2, -gap}, {2, -gap});
        // This is y = -gap - x^2, whose top lies gap below the parabola. Even a separation of
        // 1e-10 has to count as a miss and not as a touch.
        make_bezier(cup, {{-1, -1 - gap}, {0, 1 - gap}, {1, -1 - gap}});
        EXPECT_TRUE(crossings(par, below).empty()) << gap;
        EXPECT_TRUE(crossings(par, cup).empty()) << gap;
    }
}

// Near an inflection a curve meets its mirror image about its tangent twice
// close together: once touching, once crossing where it crosses the tangent.
TEST(CurveIntersections, TouchBesideACrossingNearAnInflection) {
    const std::vector<P> pts = {{-1.6, 0.95}, {-0.64, 0.88}, {0.49, 0.95}, {1.56, 0.98}};
    Curve a;
    make_bezier(a, pts);
    const double t = 0.734;
    // The exact tangent direction from the hodograph of the cubic.
    const double s = 1 - t;
    const double dx = 3 * (s * s * (pts[1].x - pts[0].x) + 2 * s * t * (pts[2].x - pts[1].x) +
                           t * t * (pts[3].x - pts[2].x));
    const double dy = 3 * (s * s * (pts[1].y - pts[0].y) + 2 * s * t * (pts[2].y - pts[1].y) +
                           t * t * (pts[3].y - pts[2].y));
    const double len = std::hypot(dx, dy);
    const P p = at(a, t);
    std::vector<P> mirror;
    for (const P& c : pts) {
        const double vx = c.x - p.x, vy = c.y - p.y;
        // al is the projection of the control point onto the tangent, and 2 * al * d - v is its
        // reflection. Reflecting the control points reflects the whole Bezier curve, so b touches
        // a at p and also meets it where a crosses the tangent line.
        const double al = (vx * dx + vy * dy) / (len * len);
        mirror.push_back({p.x + 2 * al * dx - vx, p.y + 2 * al * dy - vy});
    }
    Curve b;
    make_bezier(b, mirror);
    const std::vector<CurveIntersection> got = crossings(a, b);
    ASSERT_EQ(got.size(), 2u);
    double best = 1e300;
    for (const CurveIntersection& g : got) best = std::min(best, dist(p, {g.point[0], g.point[1]}));
    // The touch has a known place, p, so one of the two results must lie there. The other crossing
    // has no closed form here and is covered by the count.
    EXPECT_LT(best, 1e-9);
    // The tangent line there likewise touches at p and crosses beside it.
    Curve tangent;
    make_line(tangent, p, {p.x + dx / len, p.y + dy / len});
    const std::vector<CurveIntersection> gl = crossings(a, tangent);
    ASSERT_EQ(gl.size(), 2u);
    best = 1e300;
    for (const CurveIntersection& g : gl) best = std::min(best, dist(p, {g.point[0], g.point[1]}));
    EXPECT_LT(best, 1e-9);
}

// Curves lying on each other overlap: that is no crossing, and it must not
// flood the caller with points or take long.
TEST(CurveIntersections, CoincidentCurvesHaveNoCrossingsOfTheirOwn) {
    const std::vector<P> pts = {{-1, 1}, {0, -1}, {1, 1}, {2, 0}};
    Curve b1, b2, e1, e2, c1, c2, l1, l2, poly, along;
    make_bezier(b1, pts);
    make_bezier(b2, pts);
    make_ellipse(e1, {1, 1}, 3, 1, 0.3);
    make_ellipse(e2, {1, 1}, 3, 1, 0.3);
    make_arc(c1, {1, 1}, 2);
    make_arc(c2, {1, 1}, 2);
    make_line(l1, {0, 0}, {1, 1});
    // A different stretch of the same unbounded line as l1, so the two coincide although their
    // defining segments do not overlap.
    make_line(l2, {2, 2}, {5, 5});
    make_bspline(poly, {{-1, 1}, {0, -1}, {1, 1}}, 1);
    make_line(along, {-1, 1}, {-0.5, 0});  // on the first leg, crossing the second at its start
    EXPECT_EQ(crossings(b1, b2).size(), 0u);
    EXPECT_EQ(crossings(e1, e2).size(), 0u);
    EXPECT_EQ(crossings(c1, c2).size(), 0u);
    EXPECT_EQ(crossings(l1, l2).size(), 0u);
    // The overlap with the first leg gives no points, but the line runs on and meets the second
    // leg at (0, -1), which is reported.
    const std::vector<CurveIntersection> got = crossings(poly, along);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_LT(dist({got[0].point[0], got[0].point[1]}, {0, -1}), 1e-12);
}

TEST(CurveIntersections, ParametersOfConicsAreTurnsWithinOneTurn) {
    Curve a, b;
    make_arc(a, {0, 0}, 1);
    make_line(b, {0, -2}, {0, 2});
    // The line comes first, so t1 is measured along it and t2 is the turn on the circle.
    const std::vector<CurveIntersection> got = crossings(b, a);
    ASSERT_EQ(got.size(), 2u);
    std::vector<double> turns = {got[0].t2, got[1].t2};
    // Sorting makes the check independent of the order in which the crossings are reported.
    std::sort(turns.begin(), turns.end());
    EXPECT_NEAR(turns[0], 0.25, 1e-12);
    EXPECT_NEAR(turns[1], 0.75, 1e-12);
    std::vector<double> along = {got[0].t1, got[1].t1};
    std::sort(along.begin(), along.end());
    // The line is y = -2 + 4t, so y = -1 is at 0.25 and y = 1 at 0.75.
    EXPECT_NEAR(along[0], 0.25, 1e-12);
    EXPECT_NEAR(along[1], 0.75, 1e-12);
}

TEST(CurveIntersections, ManyCrossingsOfAWavyBsplineAndALine) {
    // A degree-3 B-spline zig-zagging across y = 0 forty times.
    std::vector<P> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back({static_cast<double>(i), i % 2 == 0 ? 1.0 : -1.0});
    Curve wave, axis;
    make_bspline(wave, pts, 3);
    make_line(axis, {0, 0}, {40, 0});
    // The number of crossings is taken from the sampled reference, not written down as a constant.
    const std::vector<P> ref = reference_crossings(wave, axis);
    const std::vector<CurveIntersection> got = crossings(wave, axis);
    EXPECT_EQ(got.size(), ref.size());
    for (const CurveIntersection& g : got) EXPECT_NEAR(g.point[1], 0.0, 1e-12);
}

// ------------------------------------------------------------ nearest point

TEST(CurveNearestPoint, MatchesADenseSearchOnEveryKind) {
    const P probes[] = {{0.3, 0.9}, {-1.5, -0.2}, {2.0, 2.0}, {0.05, -0.1}};
    for (int k = LINE; k <= BSPLINE; ++k) {
        Curve c;
        build(c, static_cast<Kind>(k), 0);
        const Range r = range_of(c);
        for (const P& q : probes) {
            const double pt[3] = {q.x, q.y, 0};
            CurveNearest nr;
            int on = -1;
            ASSERT_EQ(point_on_curve(&c.c, pt, &nr, &on), 1);
            const P got{nr.point[0], nr.point[1]};
            EXPECT_LT(dist(at(c, nr.t), got), 1e-12) << kKindNames[k];
            double best = 1e300;
            // A search over 20001 samples bounds the answer from both sides. The result may not be
            // farther than the best sample, nor more than 1e-4 nearer, which is the room left for
            // the true nearest point to lie between two samples.
            for (int i = 0; i <= 20000; ++i) best = std::min(best, dist(at(c, r.lo + (r.hi - r.lo) * i / 20000), q));
            EXPECT_LE(dist(got, q), best + 1e-12) << kKindNames[k];
            EXPECT_GT(dist(got, q), best - 1e-4) << kKindNames[k];
            // None of the probes lies on a curve, so the flag has to be 0 as well as the distance
            // being right.
            EXPECT_EQ(on, 0) << kKindNames[k];
        }
        // A point of the curve is on it.
        const P mid = at(c, 0.37);
        const double pt[3] = {mid.x, mid.y, 0};
        CurveNearest nr;
        int on = -1;
        ASSERT_EQ(point_on_curve(&c.c, pt, &nr, &on), 1);
        EXPECT_EQ(on, 1) << kKindNames[k];
        EXPECT_LT(dist({nr.point[0], nr.point[1]}, mid), 1e-10) << kKindNames[k];
    }
}

// ------------------------------------------------------------ sampling

TEST(CurveSampling, ChordsStayWithinTheResolutionAndEndsAreExact) {
    const double res = 0.002;
    for (int k = LINE; k <= BSPLINE; ++k) {
        Curve c;
        build(c, static_cast<Kind>(k), 0);
        const double t0 = k == ARC || k == ELLIPSE ? 0.1 : 0.05;
        const double t1 = k == ARC || k == ELLIPSE ? 1.3 : 0.9;  // more than a turn on conics
        double* pts = nullptr;
        int n = 0;
        // The array holds three doubles per point, so point i starts at index 3 * i and the last
        // one at 3 * (n - 1).
        ASSERT_GE(generate_curve(t0, t1, &c.c, res, &pts, &n), 2) << kKindNames[k];
        EXPECT_LT(dist({pts[0], pts[1]}, at(c, t0)), 1e-12) << kKindNames[k];
        EXPECT_LT(dist({pts[3 * (n - 1)], pts[3 * (n - 1) + 1]}, at(c, t1)), 1e-12) << kKindNames[k];
        double worst_on = 0, worst_chord = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(pts[3 * i + 2], 0.0);
            const double q[3] = {pts[3 * i], pts[3 * i + 1], 0};
            CurveNearest nr;
            int on;
            point_on_curve(&c.c, q, &nr, &on);
            worst_on = std::max(worst_on, std::hypot(nr.point[0] - q[0], nr.point[1] - q[1]));
            if (i + 1 < n) {
                // The chord's middle, and its distance from the curve.
                for (double f : {0.25, 0.5, 0.75}) {
                    // The chord is probed at three places because its largest distance from the
                    // curve need not be at its middle.
                    const double m[3] = {q[0] + f * (pts[3 * i + 3] - q[0]), q[1] + f * (pts[3 * i + 4] - q[1]), 0};
                    point_on_curve(&c.c, m, &nr, &on);
                    worst_chord = std::max(worst_chord, std::hypot(nr.point[0] - m[0], nr.point[1] - m[1]));
                }
            }
        }
        EXPECT_LT(worst_on, 1e-10) << kKindNames[k];
        EXPECT_LE(worst_chord, res * 1.0001) << kKindNames[k];
        if (k != LINE) {
            // The chord error grows with the square of the step, so falling below an eighth of the
            // resolution would mean nearly three times as many points as needed. A line is left
            // out because its chords have no error at all.
            EXPECT_GT(worst_chord, res / 8) << kKindNames[k] << ": sampled far too finely";
        }
        std::free(pts);

        // Backwards gives the same points in the other order.
        double* back = nullptr;
        int nb = 0;
        // Swapping the two parameters has to give the same number of points, starting at t1.
        ASSERT_EQ(generate_curve(t1, t0, &c.c, res, &back, &nb), n);
        EXPECT_LT(dist({back[0], back[1]}, at(c, t1)), 1e-12);
        EXPECT_LT(dist({back[3 * (nb - 1)], back[3 * (nb - 1) + 1]}, at(c, t0)), 1e-12);
        std::free(back);
    }
}

TEST(CurveSampling, CoarserResolutionGivesFewerPoints) {
    Curve c;
    make_arc(c, {0, 0}, 10);
    double* fine = nullptr;
    double* coarse = nullptr;
    int nf = 0, nc = 0;
    generate_curve(0, 1, &c.c, 0.001, &fine, &nf);
    generate_curve(0, 1, &c.c, 0.1, &coarse, &nc);
    // The chord error of a circle is about r * step^2 / 8. A resolution 100 times finer thus needs
    // a step 10 times smaller, and a factor of 5 leaves room for rounding the counts.
    EXPECT_GT(nf, 5 * nc);
    EXPECT_GE(nc, 5);
    std::free(fine);
    std::free(coarse);
    double* none = nullptr;
    int nn = -1;
    CurveObject empty;
    // Both outputs are reset for an empty curve, the count from its starting -1 to 0.
    EXPECT_EQ(generate_curve(0, 1, &empty, 0.1, &none, &nn), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(nn, 0);
}
