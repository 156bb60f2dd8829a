// Analytic curves: construction, evaluation, nearest points, sampling and
// intersection.
//
// Every curve of the spline kinds is held as a chain of polynomial Bezier
// pieces. A crossing with a line or a conic reduces to the roots of one
// polynomial in Bernstein form (the line's signed distance, or |Q|^2 - 1 with
// the piece mapped into the conic's unit-circle frame), isolated by
// subdivision and the variation of the coefficients' signs; a tangential
// contact shows as a stretch where the polynomial stays within tolerance of
// zero and is placed at the root of the derivative there. Two conics that are
// not both circles are handled the same way, the first written as four
// rational quadratic quarters. Two spline pieces are subdivided against each
// other (boxes and fat lines) down to flat pairs, solved by Newton's method,
// with a scan of the signed distance for near-tangent and tangent pairs.
#include "platform/lumsys/angles.h"
#include "platform/lumsys/curves/curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using angles::kPi;
using angles::kTurn;

// Builds curves in the xy plane, evaluates them, finds nearest points, samples them into point
// lists and intersects pairs. A failed create leaves the object empty with kind CURVE_NONE, which
// the query functions refuse. Parameters run from 0 to 1: between a line's two points, around one
// turn of a conic, along the chain of pieces of a spline kind. intersect_curves picks a solver
// from the two kinds; the solvers append Hits and dedupe merges repeats before they are copied
// out. Returned arrays come from malloc, so the receiver has to release them with free.
bool finite3(const double* p) {
    return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

void clear_curve(CurveObject* c) {
    c->kind = CURVE_NONE;
    c->origin[0] = c->origin[1] = 0.0;
    c->ax[0] = c->ax[1] = c->ay[0] = c->ay[1] = 0.0;
    c->a = c->b = 0.0;
    // Swapping with an empty vector also gives the memory back, which clear() would not. It needs
    // a constructed CurveObject, not raw memory.
    std::vector<CurvePiece>().swap(c->pieces);
    c->prepared = 0;
}

// ---------------------------------------------------------------- Bernstein

// log of the binomial coefficient C(n, k).
double log_binomial(int n, int k) { return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0); }

// C(m, i) C(n, j) / C(m + n, i + j): exact table values for the usual small
// degrees, logarithms beyond (where the coefficients would overflow).
double product_weight(int m, int i, int n, int j) {
    constexpr int kMax = 60;
    struct Table {
        double c[kMax + 1][kMax + 1];
        Table() {
            // Pascal's rule: the two ends of a row are 1 and an inner entry is the sum of the two
            // above it.
            for (int a = 0; a <= kMax; ++a) {
                c[a][0] = c[a][a] = 1.0;
                for (int b = 1; b < a; ++b) c[a][b] = c[a - 1][b - 1] + c[a - 1][b];
            }
        }
    };
    // Filled once, on the first call, and shared by later calls.
    static const Table t;
    // For two quadratics with i = j = 1 this gives 2 * 2 / C(4, 2) = 4 / 6. The test on m + n also
    // covers m and n by themselves, since neither is negative.
    if (m + n <= kMax) return t.c[m][i] * t.c[n][j] / t.c[m + n][i + j];
    return std::exp(log_binomial(m, i) + log_binomial(n, j) - log_binomial(m + n, i + j));
}

// Blends neighbours in place, one entry fewer each round, until a single value is left: {0, 1, 0}
// at t = 0.5 becomes {0.5, 0.5}, then 0.5. Entry i + 1 is read before it is overwritten because i
// rises. work is scratch space kept by the caller to avoid allocating per call and must not be b
// itself. A t outside 0..1 extrapolates, which PiecePair::newton makes use of.
double casteljau(const std::vector<double>& b, double t, std::vector<double>& work) {
    const size_t n = b.size();
    if (n == 0) return 0.0;
    work.assign(b.begin(), b.end());
    const double s = 1.0 - t;
    for (size_t r = 1; r < n; ++r)
        for (size_t i = 0; i + r < n; ++i) work[i] = s * work[i] + t * work[i + 1];
    return work[0];
}

double casteljau(const std::vector<double>& b, double t) {
    std::vector<double> w;
    return casteljau(b, t, w);
}

// Splits b at t into left (0..t) and right (t..1).
void split(const std::vector<double>& b, double t, std::vector<double>& left, std::vector<double>& right) {
    const size_t n = b.size();
    std::vector<double> w(b);
    left.resize(n);
    right.resize(n);
    const double s = 1.0 - t;
    // The left half collects the first entry left after each round, the right half the last one,
    // filled from its end: {0, 1, 0} at 0.5 gives {0, 0.5, 0.5} and {0.5, 0.5, 0}. b must not be
    // empty.
    left[0] = w[0];
    right[n - 1] = w[n - 1];
    for (size_t r = 1; r < n; ++r) {
        for (size_t i = 0; i + r < n; ++i) w[i] = s * w[i] + t * w[i + 1];
        left[r] = w[0];
        right[n - 1 - r] = w[n - 1 - r];
    }
}

// Differences of neighbours times the degree: {0, 1, 0} gives {2, -2}. A constant or an empty list
// gives a single 0, so callers can evaluate the result without testing its size.
std::vector<double> derivative(const std::vector<double>& b) {
    std::vector<double> d;
    const size_t n = b.size();
    if (n < 2) {
        d.assign(1, 0.0);
        return d;
    }
    d.resize(n - 1);
    const double deg = static_cast<double>(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) d[i] = deg * (b[i + 1] - b[i]);
    return d;
}

// Roots in [0, 1] of a polynomial given by its Bernstein coefficients. A
// stretch where the polynomial stays within ztol of zero is one root (a
// tangential contact), placed where the derivative vanishes.
class BernsteinRoots {
public:
    BernsteinRoots(const std::vector<double>& p, double ztol) : p_(p), ztol_(ztol) {}

    std::vector<double> solve() {
        roots_.clear();
        flats_.clear();
        if (p_.empty()) return roots_;
        // Zero throughout: the curve lies on the other one, which is an overlap
        // and no crossing.
        double pmax = 0.0;
        for (double v : p_) pmax = std::max(pmax, std::fabs(v));
        if (pmax <= ztol_) return roots_;
        // Limits the number of recurse calls for the whole polynomial, so one that hugs the
        // tolerance band cannot subdivide without end.
        budget_ = 40000;
        // A root right at an end shows no sign change in the coefficients, so recurse could miss
        // it. It is noted as a stretch of zero length, which resolve_flats joins with a flat
        // stretch beside it or tests by itself.
        if (std::fabs(p_.front()) <= ztol_) flats_.push_back({0.0, 0.0});
        if (std::fabs(p_.back()) <= ztol_) flats_.push_back({1.0, 1.0});
        recurse(p_, 0.0, 1.0);
        // Has to follow recurse, which collects the stretches. Its roots come after the bisected
        // ones, hence the sort.
        resolve_flats();
        std::sort(roots_.begin(), roots_.end());
        std::vector<double> out;
        for (double r : roots_) {
            // A root on the border of two stretches or intervals can be reported from both sides.
            if (!out.empty() && r - out.back() <= 1e-12) continue;
            // Rounding splits a double root (a tangential contact) into two close
            // simple roots with the polynomial within tolerance between them: they
            // are one contact, at the extremum between them.
            if (!out.empty() && r - out.back() < 1e-6 && std::fabs(eval(0.5 * (r + out.back()))) <= ztol_) {
                out.back() = extremum(out.back(), r);
                continue;
            }
            out.push_back(r);
        }
        return out;
    }

private:
    double eval(double t) { return casteljau(p_, t, work_); }

    void recurse(const std::vector<double>& b, double a, double c) {
        if (--budget_ < 0) return;
        double maxabs = 0.0;
        // A polynomial stays between the smallest and largest of its Bernstein coefficients, so
        // when all of them lie beyond the tolerance on one side the interval holds neither a
        // crossing nor a touch.
        bool allpos = true, allneg = true;
        for (double v : b) {
            maxabs = std::max(maxabs, std::fabs(v));
            if (!(v > ztol_)) allpos = false;
            if (!(v < -ztol_)) allneg = false;
        }
        if (allpos || allneg) return;
        // By the same bound the polynomial is within tolerance over the whole interval;
        // resolve_flats decides later what happens there.
        if (maxabs <= ztol_) {
            flats_.push_back({a, c});
            return;
        }
        // The number of sign changes, with zeros skipped, is an upper bound for the number of
        // roots inside: {1, 0, -1} counts one.
        int changes = 0;
        int last = 0;
        for (double v : b) {
            int s = v > 0 ? 1 : (v < 0 ? -1 : 0);
            if (s == 0) continue;
            if (last != 0 && s != last) ++changes;
            last = s;
        }
        // One sign change of monotone coefficients: exactly one root and no
        // extremum where the polynomial could touch zero elsewhere.
        const double b0 = b.front(), bn = b.back();
        if (changes == 1 && b0 != 0.0 && bn != 0.0 && (b0 > 0) != (bn > 0)) {
            bool monotone = true;
            for (size_t i = 0; i + 1 < b.size() && monotone; ++i)
                if ((b[i + 1] - b[i] > 0) != (bn > b0)) monotone = false;
            if (monotone) {
                // Bisection evaluates p_ over the full range and not the subdivided b, so rounding
                // from repeated splitting does not enter the root.
                roots_.push_back(bisect(a, c, b0 > 0));
                return;
            }
        }
        // Halving 0..1 gets here after 44 levels. What is still undecided is a tight cluster or a
        // touch, so it is treated as a flat stretch.
        if (c - a < 1e-13) {
            flats_.push_back({a, c});
            return;
        }
        std::vector<double> l, r;
        // The halves keep their parameter ranges in terms of the whole polynomial, a..m and m..c,
        // so roots need no mapping back.
        split(b, 0.5, l, r);
        const double m = 0.5 * (a + c);
        recurse(l, a, m);
        recurse(r, m, c);
    }

    // The single sign change of p in [a, c]; pos_at_a tells the sign at a.
    double bisect(double a, double c, bool pos_at_a) {
        // The caller must have made sure that the signs at a and c differ; it is not tested here.
        // The loop normally ends when the midpoint falls on one of the ends, that is when a and c
        // are neighbouring doubles.
        for (int i = 0; i < 200 && c - a > 0.0; ++i) {
            const double m = 0.5 * (a + c);
            if (m <= a || m >= c) break;
            const double v = eval(m);
            if (v == 0.0) return m;
            if ((v > 0) == pos_at_a) a = m;
            else c = m;
        }
        return 0.5 * (a + c);
    }

    // Where the derivative vanishes between a and c (the middle when it
    // keeps its sign).
    double extremum(double a, double c) {
        const std::vector<double> d = derivative(p_);
        std::vector<double> dw;
        double da = casteljau(d, a, dw), dc = casteljau(d, c, dw);
        if (da == 0.0) return a;
        if (dc == 0.0) return c;
        // Without a sign change there is nothing to bisect, and the middle stands for the whole
        // narrow interval.
        if ((da > 0) == (dc > 0)) return 0.5 * (a + c);
        const bool pos = da > 0;
        for (int i = 0; i < 200; ++i) {
            const double m = 0.5 * (a + c);
            if (m <= a || m >= c) break;
            const double v = casteljau(d, m, dw);
            if (v == 0.0) return m;
            if ((v > 0) == pos) a = m;
            else c = m;
        }
        return 0.5 * (a + c);
    }

    // Each stretch where the polynomial stays within tolerance of zero: its
    // sign changes are crossings; without one it is a touch, placed at the
    // smallest value, where the derivative vanishes.
    void resolve_flats() {
        if (flats_.empty()) return;
        std::sort(flats_.begin(), flats_.end());
        // Sorted by start, the stretches merge in one pass: {0, 0}, {0, 0.01}, {0.01, 0.02}, {1,
        // 1} become 0..0.02 and the single point 1.
        std::vector<std::pair<double, double>> regions;
        for (auto& f : flats_) {
            if (!regions.empty() && f.first <= regions.back().second + 1e-12)
                regions.back().second = std::max(regions.back().second, f.second);
            else regions.push_back(f);
        }
        const std::vector<double> d = derivative(p_);
        std::vector<double> dw;
        for (auto& reg : regions) {
            const double a = reg.first, c = reg.second;
            // A single point can come only from the two end tests in solve, because recurse
            // records intervals with c above a.
            if (!(c > a)) {
                if (std::fabs(eval(a)) <= ztol_) roots_.push_back(a);
                continue;
            }
            // The stretch is sampled at 33 points. The last one is set to c itself, since the
            // computed value could round past the end.
            constexpr int n = 32;
            double ts[n + 1], vs[n + 1];
            for (int i = 0; i <= n; ++i) {
                ts[i] = i == n ? c : a + (c - a) * i / n;
                vs[i] = eval(ts[i]);
            }
            bool crossed = false;
            for (int i = 0; i < n; ++i) {
                // An exact zero is counted at its own sample. The sign test beside it skips a zero
                // on the right, which the next round or the test after the loop picks up, so no
                // zero is counted twice.
                if (vs[i] == 0.0) {
                    roots_.push_back(ts[i]);
                    crossed = true;
                } else if (vs[i + 1] != 0.0 && (vs[i] > 0) != (vs[i + 1] > 0)) {
                    roots_.push_back(bisect(ts[i], ts[i + 1], vs[i] > 0));
                    crossed = true;
                }
            }
            if (vs[n] == 0.0) {
                roots_.push_back(ts[n]);
                crossed = true;
            }
            // Touches beside the crossings: the smallest values between neighbours
            // of the same sign.
            bool touched = false;
            for (int i = 1; i < n; ++i) {
                if (vs[i - 1] == 0.0 || vs[i] == 0.0 || vs[i + 1] == 0.0) continue;
                if ((vs[i - 1] > 0) != (vs[i] > 0) || (vs[i + 1] > 0) != (vs[i] > 0)) continue;
                // Only a sample no farther from zero than both neighbours can have the touch
                // between them.
                if (std::fabs(vs[i]) > std::fabs(vs[i - 1]) || std::fabs(vs[i]) > std::fabs(vs[i + 1])) continue;
                const double m = extremum(ts[i - 1], ts[i + 1]);
                const double vm = eval(m);
                if (std::fabs(vm) <= ztol_) {
                    roots_.push_back(m);
                    touched = true;
                }
            }
            // Neither a crossing nor an inner touch was found, for instance when the smallest
            // value lies at an end of the stretch. The best sample is then refined if the
            // derivative changes sign around it.
            if (crossed || touched) continue;
            int best = 0;
            for (int i = 1; i <= n; ++i)
                if (std::fabs(vs[i]) < std::fabs(vs[best])) best = i;
            double t = ts[best], tv = std::fabs(vs[best]);
            const double lo = ts[std::max(best - 1, 0)], hi = ts[std::min(best + 1, n)];
            const double dlo = casteljau(d, lo, dw), dhi = casteljau(d, hi, dw);
            if (dlo != 0.0 && dhi != 0.0 && (dlo > 0) != (dhi > 0)) {
                const double m = extremum(lo, hi);
                const double vm = std::fabs(eval(m));
                // The refined point replaces the sample only when it is at least as close to zero,
                // as the derivative may vanish at a maximum.
                if (vm <= tv) {
                    t = m;
                    tv = vm;
                }
            }
            if (tv <= ztol_) roots_.push_back(t);
        }
    }

    // Held by reference, so the coefficient vector has to outlive this object; the callers keep
    // theirs in a local variable until solve returns.
    const std::vector<double>& p_;
    // In the units of the coefficients: a length for line_pieces, but scaled to the largest term
    // for conic_roots and nearest_on_piece.
    double ztol_;
    int budget_ = 0;
    std::vector<double> roots_;
    std::vector<std::pair<double, double>> flats_;
    std::vector<double> work_;
};

// Coefficients (degree m + n) of sum_ij A_i.B_j - wA_i wB_j over the product
// of two Bernstein bases: the dot product of two (rational) vector
// polynomials, less the product of their weights when wa and wb are given.
std::vector<double> product_dot(const std::vector<double>& ax, const std::vector<double>& ay,
                                const std::vector<double>& bx, const std::vector<double>& by,
                                const std::vector<double>* wa, const std::vector<double>* wb) {
    // ax and ay must have equal sizes, as must bx and by, and none may be empty. The result has m
    // + n + 1 coefficients; two cubics give seven.
    const int m = static_cast<int>(ax.size()) - 1;
    const int n = static_cast<int>(bx.size()) - 1;
    std::vector<double> out(static_cast<size_t>(m + n + 1), 0.0);
    for (int k = 0; k <= m + n; ++k) {
        double sum = 0.0;
        // The limits keep both i within 0..m and j = k - i within 0..n. As an example, t times 1 -
        // t is {0, 1} with {1, 0}: for k = 1 the pair i = 1, j = 0 adds 0.5 * 1, giving {0, 0.5,
        // 0}.
        for (int i = std::max(0, k - n); i <= std::min(m, k); ++i) {
            const int j = k - i;
            const double coef = product_weight(m, i, n, j);
            double v = ax[i] * bx[j] + ay[i] * by[j];
            if (wa != nullptr && wb != nullptr) v -= (*wa)[i] * (*wb)[j];
            sum += coef * v;
        }
        out[k] = sum;
    }
    return out;
}

// ---------------------------------------------------------------- pieces

struct Eval {
    // Derivatives are taken by the piece's local parameter, not by the parameter of the whole
    // curve.
    double x, y, dx, dy, ddx, ddy;
};

// A top-level piece with its hodographs, evaluated at local s in 0..1.
struct PieceEval {
    // Borrowed: the piece has to stay in place as long as this object is used.
    const CurvePiece* p;
    std::vector<double> dx, dy, ddx, ddy;
    // Scratch space shared by the evaluations, which is why at() is not const.
    std::vector<double> w;
    explicit PieceEval(const CurvePiece* piece) : p(piece) {
        dx = derivative(p->x);
        dy = derivative(p->y);
        ddx = derivative(dx);
        ddy = derivative(dy);
    }
    Eval at(double s) {
        Eval e;
        e.x = casteljau(p->x, s, w);
        e.y = casteljau(p->y, s, w);
        e.dx = casteljau(dx, s, w);
        e.dy = casteljau(dy, s, w);
        e.ddx = casteljau(ddx, s, w);
        e.ddy = casteljau(ddy, s, w);
        return e;
    }
    // A piece covering 0.25..0.75 turns local 0.5 into 0.5 and local 1 into 0.75.
    double global(double s) const { return p->u0 + s * (p->u1 - p->u0); }
};

// Order is min x, min y, max x, max y; the overlap tests compare entries 2 and 3 of one box with 0
// and 1 of the other. The control points enclose the piece, so the box does too, though not
// tightly.
void piece_box(const CurvePiece& p, double box[4]) {
    box[0] = box[2] = p.x[0];
    box[1] = box[3] = p.y[0];
    for (size_t i = 1; i < p.x.size(); ++i) {
        box[0] = std::min(box[0], p.x[i]);
        box[2] = std::max(box[2], p.x[i]);
        box[1] = std::min(box[1], p.y[i]);
        box[3] = std::max(box[3], p.y[i]);
    }
}

// Extent of the control points of all pieces (the convex hull holds the
// curve).
void curve_box(const CurveObject* c, double box[4]) {
    // Starts inside out so that the first point added sets all four sides.
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    auto add = [&](double x, double y) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    };
    switch (c->kind) {
    // A line counts with its two defining points although the solvers treat it as unbounded, so
    // its box measures size and does not limit where it may be crossed.
    case CURVE_LINE:
        add(c->origin[0], c->origin[1]);
        add(c->origin[0] + c->ax[0], c->origin[1] + c->ax[1]);
        break;
    case CURVE_ARC:
    case CURVE_ELLIPSE: {
        // The largest x offset of a cos(th) ax + b sin(th) ay over a turn is the length of its two
        // x parts. Unrotated with a = 5 and b = 3 this gives 5 across and 3 up.
        const double ex = std::hypot(c->a * c->ax[0], c->b * c->ay[0]);
        const double ey = std::hypot(c->a * c->ax[1], c->b * c->ay[1]);
        add(c->origin[0] - ex, c->origin[1] - ey);
        add(c->origin[0] + ex, c->origin[1] + ey);
        break;
    }
    default:
        for (auto& p : c->pieces)
            for (size_t i = 0; i < p.x.size(); ++i) add(p.x[i], p.y[i]);
        // Keeps an empty chain from handing out the inverted starting box.
        if (c->pieces.empty()) add(0, 0);
    }
}

// Takes in the distance from the origin as well as the extent, because the rounding of coordinates
// grows with their size: a unit box at x = 1000000 gives about 1000000. The tiny last value keeps
// the result above zero.
double box_size(const double box[4]) {
    return std::max({box[2] - box[0], box[3] - box[1], std::fabs(box[0]), std::fabs(box[1]), std::fabs(box[2]),
                     std::fabs(box[3]), 1e-300});
}

// Uses the extent alone, unlike box_size, so the default sampling tolerance does not change when
// the same curve is moved.
double curve_scale(const CurveObject* c) {
    double box[4];
    curve_box(c, box);
    return std::max({box[2] - box[0], box[3] - box[1], 1e-300});
}

bool is_conic(const CurveObject* c) { return c->kind == CURVE_ARC || c->kind == CURVE_ELLIPSE; }
bool is_piecewise(const CurveObject* c) {
    return c->kind == CURVE_SPLINE || c->kind == CURVE_BEZIER || c->kind == CURVE_BSPLINE;
}

// Conic helpers: into the unit-circle frame and back, parameter of a point.
void conic_to_unit(const CurveObject* c, double x, double y, double& qx, double& qy) {
    const double dx = x - c->origin[0], dy = y - c->origin[1];
    // Measures the offset along the two axes in units of the radii: on a circle of radius 2 about
    // (2, 0) with its first axis along x, the point (4, 0) becomes (1, 0). Both radii must be
    // nonzero, which the create functions enforce.
    qx = (dx * c->ax[0] + dy * c->ax[1]) / c->a;
    qy = (dx * c->ay[0] + dy * c->ay[1]) / c->b;
}

double conic_param(const CurveObject* c, double x, double y) {
    double qx, qy;
    conic_to_unit(c, x, y, qx, qy);
    // For an ellipse this is the eccentric angle, the one conic_point expects, and not the angle
    // seen from the centre. With a = 4 and b = 2, unrotated, the point (0, 2) gives a quarter
    // turn, 0.25.
    double th = std::atan2(qy, qx);
    if (th < 0) th += kTurn;
    double t = th / kTurn;
    // A tiny negative angle plus a full turn can round to the full turn itself; this brings it
    // back to 0 so results stay below 1.
    if (t >= 1.0) t -= 1.0;
    return t;
}

void conic_point(const CurveObject* c, double t, double& x, double& y) {
    // t is not limited; 1.25 gives the same point as 0.25 apart from rounding, so generate_curve
    // may sample across the start of the turn.
    const double th = kTurn * t;
    const double ca = std::cos(th) * c->a, sb = std::sin(th) * c->b;
    x = c->origin[0] + ca * c->ax[0] + sb * c->ay[0];
    y = c->origin[1] + ca * c->ax[1] + sb * c->ay[1];
}

bool piece_point(const CurveObject* c, double t, double& x, double& y) {
    if (c->pieces.empty()) return false;
    t = std::clamp(t, 0.0, 1.0);
    // A t right on a joint belongs to the earlier piece, and the last piece takes whatever
    // remains, so rounding near 1 cannot run past the chain.
    size_t k = 0;
    while (k + 1 < c->pieces.size() && t > c->pieces[k].u1) ++k;
    const CurvePiece& p = c->pieces[k];
    const double span = p.u1 - p.u0;
    const double s = span > 0 ? std::clamp((t - p.u0) / span, 0.0, 1.0) : 0.0;
    x = casteljau(p.x, s);
    y = casteljau(p.y, s);
    return true;
}

bool eval_curve(const CurveObject* c, double t, double& x, double& y) {
    switch (c->kind) {
    // Any t is accepted: t = 2 lies as far beyond the second point as that is from the first.
    case CURVE_LINE:
        x = c->origin[0] + t * c->ax[0];
        y = c->origin[1] + t * c->ax[1];
        return true;
    case CURVE_ARC:
    case CURVE_ELLIPSE: conic_point(c, t, x, y); return true;
    case CURVE_SPLINE:
    case CURVE_BEZIER:
    case CURVE_BSPLINE: return piece_point(c, t, x, y);
    default: return false;
    }
}

// ---------------------------------------------------------------- results

struct Hit {
    // t1 belongs to the first curve passed to intersect_curves and t2 to the second, whichever
    // order the solver took them in.
    double x, y, t1, t2;
    bool tangent;
};

void add_hit(std::vector<Hit>& hits, double x, double y, double t1, double t2, bool tangent = false) {
    hits.push_back({x, y, t1, t2, tangent});
}

// Removes repeats: the same point found twice (a joint between two pieces, a
// tangent stretch seen by neighbouring subdivisions). Crossings found close
// beside a touch are the rounding's split of it and go with it.
void dedupe(std::vector<Hit>& hits, double scale, bool periodic1, bool periodic2) {
    auto pdist = [](double a, double b, bool periodic) {
        double d = std::fabs(a - b);
        // On a closed turn 0.999999 and 0 are neighbours: the plain difference is 0.999999, the
        // way round 0.000001.
        if (periodic) d = std::min(d, 1.0 - d);
        return d;
    };
    auto same = [&](const Hit& h, const Hit& o, double ptol, double ttol) {
        // Both parameters have to agree besides the point. Where a spline passes twice through one
        // spot of the other curve, the two passes have different parameters and both are kept.
        return std::hypot(h.x - o.x, h.y - o.y) <= ptol && pdist(h.t1, o.t1, periodic1) <= ttol &&
               pdist(h.t2, o.t2, periodic2) <= ttol;
    };
    std::vector<Hit> out;
    // The first pass stores the touches, the second the crossings. In the second, entries below
    // `touches` are compared with the wide limits, so a crossing close to a touch is dropped,
    // while two crossings merge only within the narrow ones. At scale 100 the point limits are
    // 0.0001 and 0.000001.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t touches = out.size();
        for (const Hit& h : hits) {
            if (h.tangent != (pass == 0)) continue;
            bool dup = false;
            for (size_t i = 0; i < out.size() && !dup; ++i) {
                const bool touch = i < touches || pass == 0;
                dup = touch ? same(h, out[i], 1e-6 * scale, 1e-5) : same(h, out[i], 1e-8 * scale, 1e-7);
            }
            if (!dup) out.push_back(h);
        }
    }
    // Callers get the hits in rising order of the first curve's parameter.
    std::sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) { return a.t1 < b.t1; });
    hits.swap(out);
}

// ---------------------------------------------------------------- pairs

// Two unbounded lines.
void line_line(const CurveObject* l1, const CurveObject* l2, std::vector<Hit>& hits) {
    const double d1x = l1->ax[0], d1y = l1->ax[1], d2x = l2->ax[0], d2y = l2->ax[1];
    const double den = d1x * d2y - d1y * d2x;
    const double n1 = std::hypot(d1x, d1y), n2 = std::hypot(d2x, d2y);
    // The cross product over the two lengths is the sine of the angle, so the limit does not
    // depend on how long the lines are. Parallel, coincident and zero-length lines give no hit.
    if (n1 == 0.0 || n2 == 0.0 || std::fabs(den) <= 1e-12 * n1 * n2) return;
    const double wx = l2->origin[0] - l1->origin[0], wy = l2->origin[1] - l1->origin[1];
    // A line from (0, 0) to (2, 0) and one from (1, -1) to (1, 1) have den = 4 and w = (1, -1), so
    // t1 = 2 / 4 and t2 = 2 / 4: they meet at (1, 0).
    const double t1 = (wx * d2y - wy * d2x) / den;
    const double t2 = (wx * d1y - wy * d1x) / den;
    add_hit(hits, l1->origin[0] + t1 * d1x, l1->origin[1] + t1 * d1y, t1, t2);
}

// An unbounded line and a full conic, in the conic's unit-circle frame.
void line_conic(const CurveObject* l, const CurveObject* e, std::vector<Hit>& hits, bool swap) {
    const double len = std::hypot(l->ax[0], l->ax[1]);
    if (len == 0.0) return;
    double q0x, q0y, q1x, q1y;
    // The map into the unit frame is affine, so a position s along the mapped line is also the
    // line's own parameter and needs no conversion.
    conic_to_unit(e, l->origin[0], l->origin[1], q0x, q0y);
    conic_to_unit(e, l->origin[0] + l->ax[0], l->origin[1] + l->ax[1], q1x, q1y);
    const double ex = q1x - q0x, ey = q1y - q0y;
    const double ee = ex * ex + ey * ey;
    if (ee == 0.0) return;
    // |q0 + s e|^2 = 1; with the foot s_f = -(q0.e)/ee and h the squared
    // distance of the line from the centre, s = s_f +- sqrt((1 - h) / ee).
    const double sf = -(q0x * ex + q0y * ey) / ee;
    const double fx = q0x + sf * ex, fy = q0y + sf * ey;
    const double disc = 1.0 - (fx * fx + fy * fy);
    auto emit = [&](double s) {
        const double x = l->origin[0] + s * l->ax[0], y = l->origin[1] + s * l->ax[1];
        const double te = conic_param(e, x, y);
        // The solver takes the line first; swap puts the parameters back into the order in which
        // the caller gave the curves.
        if (swap) add_hit(hits, x, y, te, s);
        else add_hit(hits, x, y, s, te);
    };
    // Within 1e-12 of zero the line counts as touching and gives one hit at the foot; farther
    // below zero it misses. A foot at distance 0.6 gives 1 - 0.36 = 0.64, and with ee = 4 the hits
    // lie 0.4 to either side of sf.
    if (disc < -1e-12) return;
    if (disc <= 1e-12) {
        emit(sf);
        return;
    }
    const double r = std::sqrt(disc / ee);
    emit(sf - r);
    emit(sf + r);
}

// Two circles.
void circle_circle(const CurveObject* c1, const CurveObject* c2, std::vector<Hit>& hits) {
    const double dx = c2->origin[0] - c1->origin[0], dy = c2->origin[1] - c1->origin[1];
    const double d = std::hypot(dx, dy);
    const double r1 = c1->a, r2 = c2->a;
    const double rmax = std::max(r1, r2);
    if (d <= 1e-14 * rmax) return;  // concentric: none or the whole circle
    // Distance from the first centre, along the line of centres, to the chord through the
    // crossings. Two radii of 5 with centres 6 apart give a = 36 / 12 = 3, h2 = 25 - 9 = 16 and
    // crossings 4 to each side.
    const double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    const double h2 = r1 * r1 - a * a;
    // Scaled by the squared radius because h2 is a squared length. Within this band the circles
    // touch and give one hit.
    const double tol = 1e-12 * rmax * rmax;
    if (h2 < -tol) return;
    const double ux = dx / d, uy = dy / d;
    const double mx = c1->origin[0] + a * ux, my = c1->origin[1] + a * uy;
    auto emit = [&](double x, double y) { add_hit(hits, x, y, conic_param(c1, x, y), conic_param(c2, x, y)); };
    if (h2 <= tol) {
        emit(mx, my);
        return;
    }
    const double h = std::sqrt(h2);
    emit(mx - h * uy, my + h * ux);
    emit(mx + h * uy, my - h * ux);
}

// A line and a curve of the spline kinds: roots of the signed distance.
void line_pieces(const CurveObject* l, const CurveObject* c, std::vector<Hit>& hits, bool swap) {
    const double len = std::hypot(l->ax[0], l->ax[1]);
    if (len == 0.0) return;
    // A unit normal makes g a true distance in drawing units, so ztol can be a length.
    const double nx = -l->ax[1] / len, ny = l->ax[0] / len;
    double box[4];
    curve_box(c, box);
    // Takes in the line's origin too, since subtracting a far origin rounds just as coarsely as
    // far control points do.
    const double scale = std::max(box_size(box), std::hypot(l->origin[0], l->origin[1]));
    const double ztol = 1e-11 * scale;
    for (const CurvePiece& p : c->pieces) {
        std::vector<double> g(p.x.size());
        // Signed distance is an affine function of the point, so its values at the control points
        // are the Bernstein coefficients of the distance along the piece. Against the x axis,
        // control points at heights 1 and -1 give {1, -1} and the root 0.5.
        for (size_t i = 0; i < p.x.size(); ++i) g[i] = nx * (p.x[i] - l->origin[0]) + ny * (p.y[i] - l->origin[1]);
        BernsteinRoots rf(g, ztol);
        for (double s : rf.solve()) {
            const double x = casteljau(p.x, s), y = casteljau(p.y, s);
            const double tl = ((x - l->origin[0]) * l->ax[0] + (y - l->origin[1]) * l->ax[1]) / (len * len);
            const double tc = p.u0 + s * (p.u1 - p.u0);
            if (swap) add_hit(hits, x, y, tc, tl);
            else add_hit(hits, x, y, tl, tc);
        }
    }
}

// A (rational) Bezier piece in the frame of a conic: the roots of
// |Q(t)|^2 - W(t)^2.
std::vector<double> conic_roots(const CurveObject* e, const std::vector<double>& px, const std::vector<double>& py,
                                const std::vector<double>* w) {
    const size_t n = px.size();
    std::vector<double> qx(n), qy(n), ones(n, 1.0);
    // Starts at 1, the size of the weight term, so the tolerance does not vanish for a piece close
    // to the conic's centre.
    double qmax = 1.0;
    for (size_t i = 0; i < n; ++i) {
        conic_to_unit(e, px[i], py[i], qx[i], qy[i]);
        if (w != nullptr) {
            // A rational piece is handled with its points multiplied by their weights. Then |Q|^2
            // - W^2 is an ordinary polynomial with the same roots, and no division is needed.
            qx[i] *= (*w)[i];
            qy[i] *= (*w)[i];
        }
        qmax = std::max(qmax, qx[i] * qx[i] + qy[i] * qy[i]);
    }
    const std::vector<double>* ww = w != nullptr ? w : &ones;
    // The degree doubles: a cubic piece gives degree 6, so up to six crossings with one conic.
    std::vector<double> h = product_dot(qx, qy, qx, qy, ww, ww);
    BernsteinRoots rf(h, 1e-11 * qmax);
    return rf.solve();
}

void conic_pieces(const CurveObject* e, const CurveObject* c, std::vector<Hit>& hits, bool swap) {
    for (const CurvePiece& p : c->pieces) {
        for (double s : conic_roots(e, p.x, p.y, nullptr)) {
            const double x = casteljau(p.x, s), y = casteljau(p.y, s);
            const double te = conic_param(e, x, y);
            const double tc = p.u0 + s * (p.u1 - p.u0);
            if (swap) add_hit(hits, x, y, tc, te);
            else add_hit(hits, x, y, te, tc);
        }
    }
}

// Two conics that are not both circles: the first as four rational
// quadratic quarters against the second's unit-circle frame.
void conic_conic(const CurveObject* e1, const CurveObject* e2, std::vector<Hit>& hits) {
    // The cosine of half a quarter turn, the middle weight that makes a rational quadratic follow
    // the circle exactly. For the first quarter, (1, 0), (1, 1), (0, 1), the point at s = 0.5 is
    // (0.7071, 0.7071).
    const double w1 = std::sqrt(0.5);
    const std::vector<double> w = {1.0, w1, 1.0};
    for (int k = 0; k < 4; ++k) {
        const double al = k * kPi / 2;
        // Unit-circle quarter from al to al + pi / 2: ends and corner.
        const double ux[3] = {std::cos(al), std::cos(al) - std::sin(al), std::cos(al + kPi / 2)};
        const double uy[3] = {std::sin(al), std::sin(al) + std::cos(al), std::sin(al + kPi / 2)};
        std::vector<double> px(3), py(3);
        for (int i = 0; i < 3; ++i) {
            // An affine map of the control points maps the curve and leaves the weights alone, so
            // the circle's quarters become the ellipse's.
            px[i] = e1->origin[0] + e1->a * ux[i] * e1->ax[0] + e1->b * uy[i] * e1->ay[0];
            py[i] = e1->origin[1] + e1->a * ux[i] * e1->ax[1] + e1->b * uy[i] * e1->ay[1];
        }
        for (double s : conic_roots(e2, px, py, &w)) {
            // The point of the rational quarter at s.
            const double b0 = (1 - s) * (1 - s), b1 = 2 * s * (1 - s), b2 = s * s;
            // Dividing by the blended weight turns the weighted sum back into a point. A crossing
            // where two quarters join is found from both and merged by dedupe.
            const double ww = b0 * w[0] + b1 * w[1] + b2 * w[2];
            const double x = (b0 * px[0] + b1 * w[1] * px[1] + b2 * px[2]) / ww;
            const double y = (b0 * py[0] + b1 * w[1] * py[1] + b2 * py[2]) / ww;
            add_hit(hits, x, y, conic_param(e1, x, y), conic_param(e2, x, y));
        }
    }
}

// ------------------------------------------------- spline piece against piece

struct Bez {
    std::vector<double> x, y;
};

// A band along a piece: a point on its axis, the unit normal and the lowest and highest signed
// distance of the control points. Unless the piece has collapsed to a point, the band holds the
// whole piece, so another piece outside it cannot meet it.
struct FatLine {
    double ox, oy, nx, ny, dmin, dmax;
};

FatLine fat_line(const Bez& b) {
    // The first control point lies on the axis, so both distances can start at 0 and dmin <= 0 <=
    // dmax holds. Control points (0, 0), (1, 2), (3, 0) give the band 0..2.
    FatLine f{b.x[0], b.y[0], 0.0, 1.0, 0.0, 0.0};
    const size_t n = b.x.size();
    double dx = b.x[n - 1] - b.x[0], dy = b.y[n - 1] - b.y[0];
    double len = std::hypot(dx, dy);
    // A piece ending where it starts has no chord, so the axis runs to the control point farthest
    // from the start.
    if (len == 0.0) {
        double best = 0.0;
        for (size_t i = 1; i < n; ++i) {
            const double d = std::hypot(b.x[i] - b.x[0], b.y[i] - b.y[0]);
            if (d > best) {
                best = d;
                dx = b.x[i] - b.x[0];
                dy = b.y[i] - b.y[0];
            }
        }
        len = best;
    }
    if (len > 0.0) {
        f.nx = -dy / len;
        f.ny = dx / len;
    }
    for (size_t i = 0; i < n; ++i) {
        const double d = f.nx * (b.x[i] - f.ox) + f.ny * (b.y[i] - f.oy);
        f.dmin = std::min(f.dmin, d);
        f.dmax = std::max(f.dmax, d);
    }
    if (len == 0.0) {
        // A piece collapsed to its first point's neighbourhood: its width is
        // its box.
        double box[4] = {b.x[0], b.y[0], b.x[0], b.y[0]};
        for (size_t i = 1; i < n; ++i) {
            box[0] = std::min(box[0], b.x[i]);
            box[2] = std::max(box[2], b.x[i]);
            box[1] = std::min(box[1], b.y[i]);
            box[3] = std::max(box[3], b.y[i]);
        }
        f.dmax = std::max(box[2] - box[0], box[3] - box[1]);
        f.dmin = -f.dmax;
    }
    return f;
}

bool outside_fat_line(const FatLine& f, const Bez& b, double tol) {
    double lo = 1e300, hi = -1e300;
    for (size_t i = 0; i < b.x.size(); ++i) {
        const double d = f.nx * (b.x[i] - f.ox) + f.ny * (b.y[i] - f.oy);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // Rejects only if all control points of b lie beyond the same side of the band, as b's curve
    // stays among them.
    return hi < f.dmin - tol || lo > f.dmax + tol;
}

void split_bez(const Bez& b, Bez& l, Bez& r) {
    split(b.x, 0.5, l.x, r.x);
    split(b.y, 0.5, l.y, r.y);
}

class PiecePair {
public:
    PiecePair(const CurvePiece* a, const CurvePiece* b, double scale, std::vector<Hit>& hits)
        : A_(a), B_(b), S_(scale), hits_(hits) {}

    void run() {
        Bez a{A_.p->x, A_.p->y}, b{B_.p->x, B_.p->y};
        budget_ = 20000;
        recurse(a, 0.0, 1.0, b, 0.0, 1.0, 0);
    }

private:
    void recurse(const Bez& a, double a0, double a1, const Bez& b, double b0, double b1, int depth) {
        // Counts the pairs looked at for two pieces. Pieces that run along each other would
        // otherwise branch at nearly each level.
        if (--budget_ < 0) return;
        const double tol = 1e-9 * S_;
        double ba[4], bb[4];
        box_of(a, ba);
        box_of(b, bb);
        // The cheap box test comes before the fat lines; tol widens it so that pieces just meeting
        // at an edge are kept.
        if (ba[2] < bb[0] - tol || bb[2] < ba[0] - tol || ba[3] < bb[1] - tol || bb[3] < ba[1] - tol) return;
        const FatLine fa = fat_line(a), fb = fat_line(b);
        if (outside_fat_line(fb, a, tol) || outside_fat_line(fa, b, tol)) return;
        const double wa = fa.dmax - fa.dmin, wb = fb.dmax - fb.dmin;
        const double flat = 1e-6 * S_;
        // When both pieces are this thin their chords describe them well enough to start Newton's
        // method. The depth limit hands over pairs that never become thin.
        if ((wa <= flat && wb <= flat) || depth >= 60) {
            leaf(a, a0, a1, b, b0, b1);
            return;
        }
        Bez l, r;
        // Only the wider piece is halved, the other goes unchanged to both calls, so the two
        // widths shrink together.
        if (wa >= wb) {
            split_bez(a, l, r);
            const double m = 0.5 * (a0 + a1);
            recurse(l, a0, m, b, b0, b1, depth + 1);
            recurse(r, m, a1, b, b0, b1, depth + 1);
        } else {
            split_bez(b, l, r);
            const double m = 0.5 * (b0 + b1);
            recurse(a, a0, a1, l, b0, m, depth + 1);
            recurse(a, a0, a1, r, m, b1, depth + 1);
        }
    }

    static void box_of(const Bez& b, double box[4]) {
        box[0] = box[2] = b.x[0];
        box[1] = box[3] = b.y[0];
        for (size_t i = 1; i < b.x.size(); ++i) {
            box[0] = std::min(box[0], b.x[i]);
            box[2] = std::max(box[2], b.x[i]);
            box[1] = std::min(box[1], b.y[i]);
            box[3] = std::max(box[3], b.y[i]);
        }
    }

    // Newton's method on A(s) - B(t) = 0 from (s, t).
    bool newton(double& s, double& t) {
        for (int it = 0; it < 40; ++it) {
            const Eval ea = A_.at(s), eb = B_.at(t);
            const double fx = ea.x - eb.x, fy = ea.y - eb.y;
            if (std::hypot(fx, fy) <= 1e-15 * S_) return true;
            // Against the two tangent lengths this is the sine of the crossing angle. Near zero
            // the step would be unbounded, so the method gives up and leaves tangents to the scan
            // in leaf.
            const double det = -ea.dx * eb.dy + eb.dx * ea.dy;
            const double na = std::hypot(ea.dx, ea.dy), nb = std::hypot(eb.dx, eb.dy);
            if (std::fabs(det) <= 1e-14 * na * nb || na == 0.0 || nb == 0.0) return false;
            // [dx_a  -dx_b] [ds]   [-fx]
            // [dy_a  -dy_b] [dt] = [-fy]
            const double ds = (-fx * -eb.dy - -eb.dx * -fy) / det;
            const double dt = (ea.dx * -fy - ea.dy * -fx) / det;
            s += ds;
            t += dt;
            // Steps may stray half a piece past the ends, where the polynomials still evaluate,
            // because the way to a crossing near an end can lead outside. Farther out it counts as
            // diverging; accept later refuses results that stay outside. s and t are changed even
            // on failure.
            if (s < -0.5 || s > 1.5 || t < -0.5 || t > 1.5 || !std::isfinite(s) || !std::isfinite(t)) return false;
            if (std::fabs(ds) + std::fabs(dt) < 1e-16) break;
        }
        const Eval ea = A_.at(s), eb = B_.at(t);
        return std::hypot(ea.x - eb.x, ea.y - eb.y) <= 1e-13 * S_;
    }

    // Foot of A(s) on B near t (clamped to B's piece); returns the signed
    // distance and the sine of the angle between the curves there.
    void foot(double s, double& t, double& dist, double& sine) {
        const Eval ea = A_.at(s);
        for (int it = 0; it < 30; ++it) {
            const Eval eb = B_.at(t);
            const double rx = ea.x - eb.x, ry = ea.y - eb.y;
            const double g = rx * eb.dx + ry * eb.dy;
            // g and h are the negated slope and the curvature of half the squared distance along
            // B, so t + g / h is a Newton step to its minimum. Where h is not positive the step
            // could lead to a maximum, so the search keeps the t it has.
            const double h = eb.dx * eb.dx + eb.dy * eb.dy - (rx * eb.ddx + ry * eb.ddy);
            if (h <= 0.0) break;
            double nt = std::clamp(t + g / h, 0.0, 1.0);
            const bool done = std::fabs(nt - t) < 1e-16;
            t = nt;
            if (done) break;
        }
        const Eval eb = B_.at(t);
        const double nb = std::hypot(eb.dx, eb.dy), na = std::hypot(ea.dx, ea.dy);
        // Without a tangent there is neither side nor angle: the distance is given unsigned, and
        // the sine 1 keeps the spot from being taken for a parallel one.
        if (nb == 0.0 || na == 0.0) {
            dist = std::hypot(ea.x - eb.x, ea.y - eb.y);
            sine = 1.0;
            return;
        }
        // Positive when A(s) lies to the left of B's direction of travel; leaf looks for changes
        // of this sign.
        dist = ((ea.x - eb.x) * -eb.dy + (ea.y - eb.y) * eb.dx) / nb;
        sine = (eb.dx * ea.dy - eb.dy * ea.dx) / (na * nb);
    }

    void accept(double s, double t, bool tangent = false) {
        // Slight overshoot is allowed and then clamped, so a crossing at a joint is not lost by
        // both neighbours through rounding.
        if (s < -1e-9 || s > 1 + 1e-9 || t < -1e-9 || t > 1 + 1e-9) return;
        s = std::clamp(s, 0.0, 1.0);
        t = std::clamp(t, 0.0, 1.0);
        const Eval ea = A_.at(s), eb = B_.at(t);
        // Tested again after clamping, which may have moved the points apart. Touches get ten
        // times the room, since their position is less sharply determined.
        if (std::hypot(ea.x - eb.x, ea.y - eb.y) > (tangent ? 1e-11 : 1e-12) * S_) return;
        add_hit(hits_, 0.5 * (ea.x + eb.x), 0.5 * (ea.y + eb.y), A_.global(s), B_.global(t), tangent);
    }

    void leaf(const Bez& a, double a0, double a1, const Bez& b, double b0, double b1) {
        // Guess from the chords.
        const size_t na = a.x.size() - 1, nb = b.x.size() - 1;
        const double d1x = a.x[na] - a.x[0], d1y = a.y[na] - a.y[0];
        const double d2x = b.x[nb] - b.x[0], d2y = b.y[nb] - b.y[0];
        const double den = d1x * d2y - d1y * d2x;
        const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
        // The middle of both ranges is the fallback guess when a chord has no length or the chords
        // are nearly parallel.
        double gs = 0.5, gt = 0.5;
        bool steep = false;
        if (l1 > 0 && l2 > 0 && std::fabs(den) > 1e-12 * l1 * l2) {
            const double wx = b.x[0] - a.x[0], wy = b.y[0] - a.y[0];
            // Crosses the two chords as in line_line. Clamping keeps the guess inside the leaf, as
            // the chords may cross outside although the curves meet within.
            gs = std::clamp((wx * d2y - wy * d2x) / den, 0.0, 1.0);
            gt = std::clamp((wx * d1y - wy * d1x) / den, 0.0, 1.0);
            // A sine above 0.1 is an angle of roughly 6 degrees or more, where Newton's method
            // from the chords normally settles at once and the scan can be skipped.
            steep = std::fabs(den) > 0.1 * l1 * l2;
        }
        double s = a0 + gs * (a1 - a0), t = b0 + gt * (b1 - b0);
        if (steep) {
            double ns = s, nt = t;
            if (newton(ns, nt)) {
                accept(ns, nt);
                return;
            }
        }
        // Small crossing angle (or Newton's method failed): scan the signed
        // distance over the leaf for crossings and for a tangential contact.
        const int k = 8;
        double ss[k + 1], dd[k + 1], sn[k + 1], tt[k + 1];
        // Each of the nine samples starts its search for the foot from the middle of b's range, so
        // one bad foot does not mislead the next sample.
        double tcur = b0 + 0.5 * (b1 - b0);
        bool apart = false;
        for (int i = 0; i <= k; ++i) {
            ss[i] = a0 + (a1 - a0) * i / k;
            double tl = tcur;
            foot(ss[i], tl, dd[i], sn[i]);
            tt[i] = tl;
            if (std::fabs(dd[i]) > 1e-11 * S_) apart = true;
        }
        // Curves that coincide over the whole leaf overlap there: no crossing.
        if (!apart) return;
        // For steep chords Newton's method has already failed from this same guess, so it is tried
        // only for the others. Repeats of what the scan finds below are removed by dedupe.
        if (!steep && newton(s, t)) accept(s, t);
        for (int i = 0; i < k; ++i) {
            // Going on to the next sample keeps an exact zero from being reported again as a sign
            // change.
            if (dd[i] == 0.0) {
                accept(ss[i], tt[i]);
                continue;
            }
            if ((dd[i] > 0) != (dd[i + 1] > 0) && dd[i + 1] != 0.0) {
                double lo = ss[i], hi = ss[i + 1], tl = tt[i];
                const bool pos = dd[i] > 0;
                // Bisects on the side of B on which A(m) lies. tl carries the last foot into the
                // next step, which keeps the search on the same stretch of B.
                for (int it = 0; it < 100; ++it) {
                    const double m = 0.5 * (lo + hi);
                    if (m <= lo || m >= hi) break;
                    double d, sgn;
                    foot(m, tl, d, sgn);
                    if ((d > 0) == pos) lo = m;
                    else hi = m;
                }
                double sm = 0.5 * (lo + hi), d, sgn;
                foot(sm, tl, d, sgn);
                // Newton's method gets copies because it changes them even when it fails; then the
                // bisected values are used instead.
                double ns = sm, nt = tl;
                if (newton(ns, nt)) accept(ns, nt);
                else accept(sm, tl);
            }
            if ((sn[i] > 0) != (sn[i + 1] > 0)) {
                // The curves turn parallel: a tangential contact when they meet.
                double lo = ss[i], hi = ss[i + 1], tl = tt[i];
                const bool pos = sn[i] > 0;
                for (int it = 0; it < 100; ++it) {
                    const double m = 0.5 * (lo + hi);
                    if (m <= lo || m >= hi) break;
                    double d, sgn;
                    foot(m, tl, d, sgn);
                    // Here the sign of the sine steers the bisection and the distance is ignored;
                    // whether the curves really meet where they are parallel is decided after the
                    // loop.
                    if ((sgn > 0) == pos) lo = m;
                    else hi = m;
                }
                const double sm = 0.5 * (lo + hi);
                double d, sgn;
                foot(sm, tl, d, sgn);
                // A touch, unless the distance changes sign close by on either side:
                // then the curves cross there (found above) and merely run close
                // between.
                const double q = 0.25 * (ss[i + 1] - ss[i]);
                double dl, dr, tq = tl;
                foot(std::max(ss[i], sm - q), tq, dl, sgn);
                tq = tl;
                foot(std::min(ss[i + 1], sm + q), tq, dr, sgn);
                const bool crossing_near = std::fabs(d) > 1e-13 * S_ && ((dl > 0) != (d > 0) || (dr > 0) != (d > 0));
                if (std::fabs(d) <= 1e-11 * S_ && !crossing_near) accept(sm, tl, true);
            }
        }
        // The loop tests the left sample of each interval, so the last sample needs its own test.
        if (dd[k] == 0.0) accept(ss[k], tt[k]);
    }

    PieceEval A_, B_;
    // The size by which the tolerances here are multiplied. It includes the distance from the
    // origin, so drawings far out get wider limits.
    double S_;
    std::vector<Hit>& hits_;
    int budget_ = 0;
};

void pieces_pieces(const CurveObject* c1, const CurveObject* c2, double scale, std::vector<Hit>& hits) {
    for (const CurvePiece& a : c1->pieces) {
        double ba[4];
        piece_box(a, ba);
        for (const CurvePiece& b : c2->pieces) {
            double bb[4];
            piece_box(b, bb);
            const double tol = 1e-9 * scale;
            // Tested before PiecePair is made, since making one computes four derivative lists.
            if (ba[2] < bb[0] - tol || bb[2] < ba[0] - tol || ba[3] < bb[1] - tol || bb[3] < ba[1] - tol) continue;
            if (a.x == b.x && a.y == b.y) continue;  // one piece twice: an overlap
            PiecePair(&a, &b, scale, hits).run();
        }
    }
}

// ---------------------------------------------------------------- building

bool read_vertices(const double* v, int count, std::vector<double>& x, std::vector<double>& y) {
    if (v == nullptr || count < 2) return false;
    x.resize(count);
    y.resize(count);
    for (int i = 0; i < count; ++i) {
        // Vertices are x, y, z triples. z has to be finite like the others but is then dropped.
        if (!finite3(v + 3 * i)) return false;
        x[i] = v[3 * i];
        y[i] = v[3 * i + 1];
    }
    return true;
}

// The knots of an interpolating spline and what its steps work out from
// them: the chord-length span of each knot to the next, as parameters that
// sum to 1, and the second derivatives at the knots (per coordinate).
struct SplineKnots {
    std::vector<double> x, y;
    std::vector<double> h;
    std::vector<double> mx, my;
    size_t count() const { return x.size(); }
    // Needs at least one knot; with none the unsigned subtraction would wrap.
    size_t spans() const { return x.size() - 1; }
};

// The points as knots: consecutive repeats carry no span.
SplineKnots distinct_knots(const std::vector<double>& x, const std::vector<double>& y) {
    SplineKnots k;
    // Compared with the last knot kept, so a run of equal points leaves one. A repeat would give a
    // span of length 0, by which the later steps divide.
    for (size_t i = 0; i < x.size(); ++i)
        if (k.x.empty() || x[i] != k.x.back() || y[i] != k.y.back()) {
            k.x.push_back(x[i]);
            k.y.push_back(y[i]);
        }
    return k;
}

// The spans' chord lengths as parameters 0..1; false when the chords have
// no finite length.
bool chord_parameters(SplineKnots& k) {
    k.h.resize(k.spans());
    double total = 0.0;
    for (size_t i = 0; i < k.spans(); ++i) {
        // Points (0, 0), (3, 4), (3, 9) have chords 5 and 5, total 10, and so spans 0.5 and 0.5.
        k.h[i] = std::hypot(k.x[i + 1] - k.x[i], k.y[i + 1] - k.y[i]);
        total += k.h[i];
    }
    if (!(total > 0.0) || !std::isfinite(total)) return false;
    for (double& v : k.h) v /= total;
    return true;
}

// Natural end conditions, M_0 = M_{n-1} = 0: a tridiagonal system for the
// inner knots 1..n-2, solved by elimination.
void natural_second_derivatives(SplineKnots& k) {
    const std::vector<double>&px = k.x, &py = k.y, &h = k.h;
    std::vector<double>&mx = k.mx, &my = k.my;
    // Needs three knots or more, or the unsigned count wraps; build_spline deals with two
    // beforehand. It also sizes mx and my and sets them to 0, which gives the end values this
    // function never writes.
    const size_t m = k.count() - 2;
    std::vector<double> diag(m), up(m), lo(m), rx(m), ry(m);
    for (size_t j = 0; j < m; ++j) {
        const size_t i = j + 1;
        lo[j] = h[i - 1];
        diag[j] = 2.0 * (h[i - 1] + h[i]);
        up[j] = h[i];
        // Six times the change of slope at the knot. For x = 0, 1, 0 with spans 0.5 this is 6 *
        // (-2 - 2) = -24, the diagonal is 2, and the second derivative comes out as -12.
        rx[j] = 6.0 * ((px[i + 1] - px[i]) / h[i] - (px[i] - px[i - 1]) / h[i - 1]);
        ry[j] = 6.0 * ((py[i + 1] - py[i]) / h[i] - (py[i] - py[i - 1]) / h[i - 1]);
    }
    // No row exchange is needed: the diagonal is twice the sum of its neighbours, so it cannot
    // shrink to zero.
    for (size_t j = 1; j < m; ++j) {
        const double w = lo[j] / diag[j - 1];
        diag[j] -= w * up[j - 1];
        rx[j] -= w * rx[j - 1];
        ry[j] -= w * ry[j - 1];
    }
    for (size_t j = m; j-- > 0;) {
        const double nxv = j + 1 < m ? mx[j + 2] : 0.0;
        const double nyv = j + 1 < m ? my[j + 2] : 0.0;
        mx[j + 1] = (rx[j] - up[j] * nxv) / diag[j];
        my[j + 1] = (ry[j] - up[j] * nyv) / diag[j];
    }
}

// The solution of the tridiagonal system with sub-diagonal a, diagonal b,
// super-diagonal c and right-hand side d (Thomas's algorithm).
std::vector<double> solve_tridiagonal(std::vector<double> a, std::vector<double> b, std::vector<double> c,
                                      std::vector<double> d) {
    // The lists are taken by value because b and d are overwritten. a[0] and the last entry of c
    // are never read, so the periodic caller can leave its corner values there. The system must
    // have at least one row.
    const size_t m = b.size();
    for (size_t k = 1; k < m; ++k) {
        const double w = a[k] / b[k - 1];
        b[k] -= w * c[k - 1];
        d[k] -= w * d[k - 1];
    }
    std::vector<double> xs(m);
    xs[m - 1] = d[m - 1] / b[m - 1];
    for (size_t k = m - 1; k-- > 0;) xs[k] = (d[k] - c[k] * xs[k + 1]) / b[k];
    return xs;
}

// A closed spline: N = n - 1 distinct knots, a cyclic tridiagonal system
// solved by Sherman-Morrison; the last knot repeats the first.
void periodic_second_derivatives(SplineKnots& k) {
    const std::vector<double>&px = k.x, &py = k.y, &h = k.h;
    const size_t N = k.count() - 1;
    std::vector<double> a(N), b(N), c(N), rx(N), ry(N);
    for (size_t i = 0; i < N; ++i) {
        // The knot before the first one is the last distinct one, not the repeated closing knot.
        const size_t ip = (i + N - 1) % N;
        const double hp = h[ip], hi = h[i];
        a[i] = hp;
        b[i] = 2.0 * (hp + hi);
        c[i] = hi;
        const size_t inx = (i + 1) % N;
        rx[i] = 6.0 * ((px[inx] - px[i]) / hi - (px[i] - px[ip]) / hp);
        ry[i] = 6.0 * ((py[inx] - py[i]) / hi - (py[i] - py[ip]) / hp);
    }
    const double alpha = c[N - 1], beta = a[0];  // corners
    // Any nonzero value would do in exact arithmetic; -b[0] makes the first diagonal entry b[0] +
    // b[0], so nothing cancels.
    const double gamma = -b[0];
    std::vector<double> bb(b);
    bb[0] -= gamma;
    bb[N - 1] -= alpha * beta / gamma;
    std::vector<double> u(N, 0.0);
    u[0] = gamma;
    u[N - 1] = alpha;
    // The corner entries are split off as a product of two vectors, leaving a plain tridiagonal
    // matrix. z is its solution for the first of these vectors and serves both coordinates.
    const std::vector<double> z = solve_tridiagonal(a, bb, c, u);
    for (int coord = 0; coord < 2; ++coord) {
        const std::vector<double>& r = coord == 0 ? rx : ry;
        const std::vector<double> yv = solve_tridiagonal(a, bb, c, r);
        // The share of z to take away so that the solution of the plain system also satisfies the
        // two corner entries.
        const double fact = (yv[0] + beta * yv[N - 1] / gamma) / (1.0 + z[0] + beta * z[N - 1] / gamma);
        std::vector<double>& mm = coord == 0 ? k.mx : k.my;
        for (size_t i = 0; i < N; ++i) mm[i] = yv[i] - fact * z[i];
        // The closing knot is the first one again; equal second derivatives there are part of the
        // smooth joint.
        mm[N] = mm[0];
    }
}

// One cubic Bezier piece a span, from the knots and their second
// derivatives; the last piece ends at parameter 1 exactly.
void add_spline_pieces(const SplineKnots& k, std::vector<CurvePiece>& out) {
    const std::vector<double>&px = k.x, &py = k.y, &mx = k.mx, &my = k.my;
    double u = 0.0;
    for (size_t i = 0; i < k.spans(); ++i) {
        const double hi = k.h[i];
        // End derivatives of span i.
        const double d0x = (px[i + 1] - px[i]) / hi - hi * (2.0 * mx[i] + mx[i + 1]) / 6.0;
        const double d0y = (py[i + 1] - py[i]) / hi - hi * (2.0 * my[i] + my[i + 1]) / 6.0;
        const double d1x = (px[i + 1] - px[i]) / hi + hi * (mx[i] + 2.0 * mx[i + 1]) / 6.0;
        const double d1y = (py[i + 1] - py[i]) / hi + hi * (my[i] + 2.0 * my[i + 1]) / 6.0;
        CurvePiece p;
        // Inner control points lie a third of the span along the end derivatives. With x = 0, 1,
        // 0, spans 0.5 and second derivatives 0, -12, 0 the first span has end slopes 3 and 0 and
        // becomes {0, 0.5, 1, 1}.
        p.x = {px[i], px[i] + hi * d0x / 3.0, px[i + 1] - hi * d1x / 3.0, px[i + 1]};
        p.y = {py[i], py[i] + hi * d0y / 3.0, py[i + 1] - hi * d1y / 3.0, py[i + 1]};
        p.u0 = u;
        u += hi;
        // Adding the spans can end slightly beside 1, which would leave a gap at the end of the
        // parameter range.
        p.u1 = i + 1 == k.spans() ? 1.0 : u;
        out.push_back(p);
    }
}

// Cubic pieces of the spline through the points, chord-length parameters;
// a closed list (last point equal to the first, three distinct points or
// more) gives a periodic spline, smooth at the joint. Two points give the
// straight piece between them.
bool build_spline(const std::vector<double>& x, const std::vector<double>& y, std::vector<CurvePiece>& out) {
    SplineKnots k = distinct_knots(x, y);
    const size_t n = k.count();
    if (n < 2) return false;
    if (n == 2) {
        CurvePiece p;
        p.x = {k.x[0], k.x[1]};
        p.y = {k.y[0], k.y[1]};
        out.push_back(p);
        return true;
    }
    if (!chord_parameters(k)) return false;
    k.mx.assign(n, 0.0);
    k.my.assign(n, 0.0);
    // The closing point is compared exactly, so ends that differ by rounding make an open spline.
    // Four knots are three distinct points and the repeat.
    const bool closed = n >= 4 && k.x[0] == k.x[n - 1] && k.y[0] == k.y[n - 1];
    if (closed) periodic_second_derivatives(k);
    else natural_second_derivatives(k);
    add_spline_pieces(k, out);
    return true;
}

// Bezier pieces of the clamped uniform B-spline: each span's control
// points are the blossom of its end knots.
bool build_bspline(const std::vector<double>& x, const std::vector<double>& y, int p, std::vector<CurvePiece>& out) {
    const int n = static_cast<int>(x.size()) - 1;  // last control point index
    if (p < 1 || p > n) return false;
    const int m = n + p + 1;
    // The first p + 1 knots are 0 and the last p + 1 are 1, so the curve starts and ends at its
    // outer control points. Five points of degree 3 give 0, 0, 0, 0, 0.5, 1, 1, 1, 1 and two
    // pieces, 0..0.5 and 0.5..1.
    std::vector<double> U(m + 1);
    const int inner = n - p;
    for (int i = 0; i <= m; ++i) {
        if (i <= p) U[i] = 0.0;
        else if (i >= m - p) U[i] = 1.0;
        else U[i] = static_cast<double>(i - p) / (inner + 1);
    }
    std::vector<double> tv(p);
    std::vector<double> dx(p + 1), dy(p + 1);
    for (int span = p; span <= n; ++span) {
        const double lo = U[span], hi = U[span + 1];
        if (!(hi > lo)) continue;
        CurvePiece piece;
        piece.u0 = lo;
        piece.u1 = hi;
        piece.x.resize(p + 1);
        piece.y.resize(p + 1);
        for (int k = 0; k <= p; ++k) {
            // Control point k takes p - k arguments at the start of the span and k at its end: for
            // degree 3 and k = 1 these are lo, lo, hi.
            for (int r = 0; r < p; ++r) tv[r] = r < p - k ? lo : hi;
            for (int j = 0; j <= p; ++j) {
                dx[j] = x[span - p + j];
                dy[j] = y[span - p + j];
            }
            // De Boor's scheme with a different argument each round. j runs downwards so that
            // entry j - 1 still holds the value of the round before.
            for (int r = 1; r <= p; ++r) {
                for (int j = p; j >= r; --j) {
                    const int gi = span - p + j;  // global index of control point j
                    const double den = U[gi + p + 1 - r] - U[gi];
                    const double al = den > 0 ? (tv[r - 1] - U[gi]) / den : 0.0;
                    dx[j] = (1 - al) * dx[j - 1] + al * dx[j];
                    dy[j] = (1 - al) * dy[j - 1] + al * dy[j];
                }
            }
            piece.x[k] = dx[p];
            piece.y[k] = dy[p];
        }
        out.push_back(piece);
    }
    return !out.empty();
}

// Nearest point on one Bezier piece: the roots of (B - P).B'.
void nearest_on_piece(const CurvePiece& p, double px, double py, double& best_d, double& best_t, double& bx,
                      double& by) {
    const size_t n = p.x.size();
    std::vector<double> ax(n), ay(n);
    for (size_t i = 0; i < n; ++i) {
        ax[i] = p.x[i] - px;
        ay[i] = p.y[i] - py;
    }
    // The ends are candidates as well, because the nearest point may be an end where the distance
    // is still falling.
    std::vector<double> cand = {0.0, 1.0};
    if (n >= 2) {
        const std::vector<double> hx = derivative(p.x), hy = derivative(p.y);
        // The squared distance has its extremes where the offset is square to the tangent. For a
        // cubic the offset has degree 3 and the tangent 2, so f has degree 5.
        const std::vector<double> f = product_dot(ax, ay, hx, hy, nullptr, nullptr);
        double fmax = 0.0;
        for (double v : f) fmax = std::max(fmax, std::fabs(v));
        BernsteinRoots rf(f, 1e-15 * fmax);
        for (double r : rf.solve()) cand.push_back(r);
    }
    for (double s : cand) {
        const double x = casteljau(p.x, s), y = casteljau(p.y, s);
        const double d = std::hypot(x - px, y - py);
        // best_d carries over from piece to piece in point_on_curve, so only a strictly nearer
        // point replaces the result and the earlier piece wins a tie.
        if (d < best_d) {
            best_d = d;
            best_t = p.u0 + s * (p.u1 - p.u0);
            bx = x;
            by = y;
        }
    }
}

void nearest_on_conic(const CurveObject* c, double px, double py, double& t, double& bx, double& by) {
    if (c->a == c->b) {
        const double dx = px - c->origin[0], dy = py - c->origin[1];
        // From the centre all points of a circle are equally near; parameter 0 is chosen.
        t = (dx == 0.0 && dy == 0.0) ? 0.0 : conic_param(c, px, py);
        conic_point(c, t, bx, by);
        return;
    }
    // Squared distance over the eccentric angle: best of a sampling, then
    // Newton on its derivative within the neighbouring samples.
    const int N = 64;
    double best = 1e300;
    int bi = 0;
    for (int i = 0; i < N; ++i) {
        double x, y;
        conic_point(c, static_cast<double>(i) / N, x, y);
        const double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (d < best) {
            best = d;
            bi = i;
        }
    }
    // One sample step to either side of the best sample, 5.625 degrees each. For sample 0 the
    // lower end is negative, which is folded back at the end.
    double lo = kTurn * (bi - 1) / N, hi = kTurn * (bi + 1) / N;
    auto fun = [&](double th, double& g, double& h) {
        const double ca = std::cos(th), sa = std::sin(th);
        const double ex = c->origin[0] + c->a * ca * c->ax[0] + c->b * sa * c->ay[0] - px;
        const double ey = c->origin[1] + c->a * ca * c->ax[1] + c->b * sa * c->ay[1] - py;
        const double dx = -c->a * sa * c->ax[0] + c->b * ca * c->ay[0];
        const double dy = -c->a * sa * c->ax[1] + c->b * ca * c->ay[1];
        const double ddx = -c->a * ca * c->ax[0] - c->b * sa * c->ay[0];
        const double ddy = -c->a * ca * c->ax[1] - c->b * sa * c->ay[1];
        g = ex * dx + ey * dy;
        h = dx * dx + dy * dy + ex * ddx + ey * ddy;
    };
    double th = kTurn * bi / N;
    for (int it = 0; it < 100; ++it) {
        double g, h;
        fun(th, g, h);
        // Newton's step is used only where the distance curves upwards and only if it lands inside
        // the bracket; otherwise the bracket is halved.
        double nt = h > 0 ? th - g / h : 0.5 * (lo + hi);
        if (!(nt > lo && nt < hi)) nt = 0.5 * (lo + hi);
        // Keep a bracket on the sign of g.
        if (g > 0) hi = th;
        else lo = th;
        if (std::fabs(nt - th) < 1e-15) {
            th = nt;
            break;
        }
        th = nt;
    }
    t = th / kTurn;
    // Brings a negative result into range: -0.01 becomes 0.99. A very small negative one can round
    // to 1, which the next line turns into 0.
    t -= std::floor(t);
    if (t >= 1.0) t = 0.0;
    conic_point(c, t, bx, by);
}

// Adaptive sampling of one Bezier piece between local s0 and s1.
void sample_piece(const CurvePiece& p, double s0, double s1, double tol, std::vector<double>& pts, size_t cap) {
    Bez b{p.x, p.y};
    Bez l, r;
    if (s0 > 0.0) {
        split(b.x, s0, l.x, r.x);
        split(b.y, s0, l.y, r.y);
        b = r;
    }
    if (s1 < 1.0) {
        // After the cut at s0 the rest runs from 0 to 1 again, so s1 has to be rescaled: s0 = 0.25
        // and s1 = 0.75 give 0.5 / 0.75, about 0.667.
        const double f = s0 < 1.0 ? (s1 - s0) / (1.0 - s0) : 1.0;
        split(b.x, f, l.x, r.x);
        split(b.y, f, l.y, r.y);
        b = l;
    }
    struct Item {
        Bez b;
        int depth;
    };
    std::vector<Item> stack;
    stack.push_back({b, 0});
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        // The width of the band bounds how far the piece strays from its axis, so testing it
        // against tol needs no evaluation of the curve.
        const FatLine f = fat_line(it.b);
        const size_t n = it.b.x.size() - 1;
        const double chord = std::hypot(it.b.x[n] - it.b.x[0], it.b.y[n] - it.b.y[0]);
        const bool flat = (f.dmax - f.dmin) <= tol && chord > 0.0;
        const bool point = chord == 0.0 && (f.dmax - f.dmin) <= tol;
        if (flat || point || it.depth >= 24 || pts.size() / 3 >= cap) {
            // Only the end of a flat stretch is stored, as its start is the end of the one before;
            // generate_curve stores the very first point.
            pts.push_back(it.b.x[n]);
            pts.push_back(it.b.y[n]);
            pts.push_back(0.0);
            continue;
        }
        Bez bl, br;
        split_bez(it.b, bl, br);
        // The right half goes on the stack first so that the left is taken next and the points
        // come out in order along the curve.
        stack.push_back({br, it.depth + 1});
        stack.push_back({bl, it.depth + 1});
    }
}

}  // namespace

// ---------------------------------------------------------------- interface

int create_ln_curve(const double p0[3], const double p1[3], CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    if (!finite3(p0) || !finite3(p1)) return 0;
    c->kind = CURVE_LINE;
    c->origin[0] = p0[0];
    c->origin[1] = p0[1];
    // Keeps the full step between the points, not a unit vector, so that t = 0 and t = 1 fall on
    // them. Equal points are accepted and give a zero direction, for which the solvers test.
    c->ax[0] = p1[0] - p0[0];
    c->ax[1] = p1[1] - p0[1];
    c->prepared = 1;
    return 1;
}

int create_ar_curve(const double centre[3], double radius, const double reference[3], CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    if (!finite3(centre) || !finite3(reference) || !std::isfinite(radius) || !(radius > 0.0)) return 0;
    const double len = std::hypot(reference[0], reference[1]);
    if (!(len > 0.0)) return 0;
    c->kind = CURVE_ARC;
    c->origin[0] = centre[0];
    c->origin[1] = centre[1];
    // Only the direction of the reference counts; it marks t = 0. The second axis is the first
    // turned a quarter turn counterclockwise, so t rises that way.
    c->ax[0] = reference[0] / len;
    c->ax[1] = reference[1] / len;
    c->ay[0] = -c->ax[1];
    c->ay[1] = c->ax[0];
    c->a = c->b = radius;
    c->prepared = 1;
    return 1;
}

int create_el_curve(const double centre[3], double major, double minor, const double rotation[3][3], CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    if (!finite3(centre) || rotation == nullptr || !finite3(rotation[0]) || !finite3(rotation[1]) ||
        !std::isfinite(major) || !std::isfinite(minor) || !(major > 0.0) || !(minor > 0.0))
        return 0;
    const double l0 = std::hypot(rotation[0][0], rotation[0][1]);
    const double l1 = std::hypot(rotation[1][0], rotation[1][1]);
    if (!(l0 > 0.0) || !(l1 > 0.0)) return 0;
    // The axes are brought to unit length so that major and minor alone carry the size. Rows 0 and
    // 1 of the matrix are the axes, of which x and y are used.
    const double ux = rotation[0][0] / l0, uy = rotation[0][1] / l0;
    const double vx = rotation[1][0] / l1, vy = rotation[1][1] / l1;
    if (std::fabs(ux * vy - uy * vx) < 1e-9) return 0;  // axes not independent
    c->kind = CURVE_ELLIPSE;
    c->origin[0] = centre[0];
    c->origin[1] = centre[1];
    c->ax[0] = ux;
    c->ax[1] = uy;
    c->ay[0] = vx;
    c->ay[1] = vy;
    c->a = major;
    c->b = minor;
    c->prepared = 1;
    return 1;
}

int create_sp_curve(const double* vertices, int count, CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    std::vector<double> x, y;
    if (!read_vertices(vertices, count, x, y)) return 0;
    // Built aside and swapped in only on success, so a failure leaves the object empty and not
    // half filled.
    std::vector<CurvePiece> pieces;
    if (!build_spline(x, y, pieces)) return 0;
    c->kind = CURVE_SPLINE;
    c->pieces.swap(pieces);
    c->prepared = 1;
    return 1;
}

int create_bz_curve(const double* vertices, int count, CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    std::vector<double> x, y;
    if (!read_vertices(vertices, count, x, y)) return 0;
    // All points form a single piece of degree count - 1; its parameter range is the one a new
    // CurvePiece starts with.
    CurvePiece p;
    p.x = x;
    p.y = y;
    c->kind = CURVE_BEZIER;
    c->pieces.push_back(std::move(p));
    c->prepared = 1;
    return 1;
}

int create_bs_curve(const double* vertices, int count, int degree, CurveObject* c) {
    if (c == nullptr) return 0;
    clear_curve(c);
    std::vector<double> x, y;
    if (!read_vertices(vertices, count, x, y)) return 0;
    // A piece of degree p needs p + 1 control points, so four points allow degree 3 at most.
    if (degree < 1 || degree >= count) return 0;
    std::vector<CurvePiece> pieces;
    if (!build_bspline(x, y, degree, pieces)) return 0;
    c->kind = CURVE_BSPLINE;
    c->pieces.swap(pieces);
    c->prepared = 1;
    return 1;
}

int curve(int op, CurveObject* c, double t, double* out) {
    if (c == nullptr) return 0;
    switch (op) {
    case 1:
        if (c->kind == CURVE_NONE) return 0;
        c->prepared = 1;
        return 1;
    case 2: {
        // Beyond 0..1 the kinds differ: a line goes on, a conic wraps round and the spline kinds
        // stop at their ends. An empty object is refused by eval_curve.
        if (out == nullptr || !std::isfinite(t)) return 0;
        double x, y;
        if (!eval_curve(c, t, x, y)) return 0;
        out[0] = x;
        out[1] = y;
        out[2] = 0.0;
        return 1;
    }
    case 4: clear_curve(c); return 1;
    default: return 0;
    }
}

int intersect_curves(const CurveObject* c1, const CurveObject* c2, CurveIntersection** results, int* count) {
    // Both outputs are reset first, so early returns hand back null and 0.
    if (results != nullptr) *results = nullptr;
    if (count != nullptr) *count = 0;
    if (c1 == nullptr || c2 == nullptr || c1->kind == CURVE_NONE || c2->kind == CURVE_NONE) return 0;
    std::vector<Hit> hits;
    const int k1 = c1->kind, k2 = c2->kind;
    if (k1 == CURVE_LINE && k2 == CURVE_LINE) {
        line_line(c1, c2, hits);
    } else if (k1 == CURVE_LINE && is_conic(c2)) {
        line_conic(c1, c2, hits, false);
    } else if (is_conic(c1) && k2 == CURVE_LINE) {
        line_conic(c2, c1, hits, true);
    } else if (is_conic(c1) && is_conic(c2)) {
        // Decided by equal radii and not by kind, so an ellipse with a = b is solved as a circle.
        if (c1->a == c1->b && c2->a == c2->b) circle_circle(c1, c2, hits);
        else conic_conic(c1, c2, hits);
    } else if (k1 == CURVE_LINE && is_piecewise(c2)) {
        line_pieces(c1, c2, hits, false);
    } else if (is_piecewise(c1) && k2 == CURVE_LINE) {
        line_pieces(c2, c1, hits, true);
    } else if (is_conic(c1) && is_piecewise(c2)) {
        conic_pieces(c1, c2, hits, false);
    } else if (is_piecewise(c1) && is_conic(c2)) {
        conic_pieces(c2, c1, hits, true);
    } else if (is_piecewise(c1) && is_piecewise(c2)) {
        double b1[4], b2[4];
        curve_box(c1, b1);
        curve_box(c2, b2);
        const double scale = std::max(box_size(b1), box_size(b2));
        pieces_pieces(c1, c2, scale, hits);
    }
    double b1[4], b2[4];
    curve_box(c1, b1);
    curve_box(c2, b2);
    const double scale = std::max(box_size(b1), box_size(b2));
    // Conics are the closed kinds here, so only their parameters are compared across the jump from
    // 1 to 0.
    dedupe(hits, scale, is_conic(c1), is_conic(c2));
    const int n = static_cast<int>(hits.size());
    // A caller that wants just the number can pass null for results. Without any hit results stays
    // null, though the call succeeded.
    if (n > 0 && results != nullptr) {
        auto* r = static_cast<CurveIntersection*>(std::malloc(sizeof(CurveIntersection) * n));
        if (r == nullptr) return 0;
        for (int i = 0; i < n; ++i) {
            r[i].point[0] = hits[i].x;
            r[i].point[1] = hits[i].y;
            r[i].point[2] = 0.0;
            r[i].t1 = hits[i].t1;
            r[i].t2 = hits[i].t2;
        }
        *results = r;
    }
    if (count != nullptr) *count = n;
    return n;
}

int point_on_curve(const CurveObject* c, const double point[3], CurveNearest* out, int* on_curve) {
    if (on_curve != nullptr) *on_curve = 0;
    if (c == nullptr || c->kind == CURVE_NONE || !finite3(point)) return 0;
    const double px = point[0], py = point[1];
    double bx = 0, by = 0, t = 0;
    switch (c->kind) {
    case CURVE_LINE: {
        const double ll = c->ax[0] * c->ax[0] + c->ax[1] * c->ax[1];
        // Not limited to the two points: for the line (0, 0) to (4, 0) and the point (6, 3), t =
        // 24 / 16 = 1.5 and the foot is (6, 0). A line without length gives its origin.
        t = ll > 0 ? ((px - c->origin[0]) * c->ax[0] + (py - c->origin[1]) * c->ax[1]) / ll : 0.0;
        bx = c->origin[0] + t * c->ax[0];
        by = c->origin[1] + t * c->ax[1];
        break;
    }
    case CURVE_ARC:
    case CURVE_ELLIPSE: nearest_on_conic(c, px, py, t, bx, by); break;
    default: {
        double best = 1e300;
        for (const CurvePiece& p : c->pieces) nearest_on_piece(p, px, py, best, t, bx, by);
        break;
    }
    }
    if (out != nullptr) {
        out->point[0] = bx;
        out->point[1] = by;
        out->point[2] = 0.0;
        out->t = t;
    }
    if (on_curve != nullptr) {
        double box[4];
        curve_box(c, box);
        // The scale is at least 1, so for small curves the limit stays at 1e-9 and does not shrink
        // with them.
        const double scale = std::max({box[2] - box[0], box[3] - box[1], 1.0});
        *on_curve = std::hypot(bx - px, by - py) <= 1e-9 * scale ? 1 : 0;
    }
    return 1;
}

int generate_curve(double t0, double t1, const CurveObject* c, double resolution, double** points, int* count) {
    if (points != nullptr) *points = nullptr;
    if (count != nullptr) *count = 0;
    if (c == nullptr || c->kind == CURVE_NONE || points == nullptr || !std::isfinite(t0) || !std::isfinite(t1))
        return 0;
    const size_t cap = 65536;
    const bool backwards = t1 < t0;
    // Sampling runs upwards; a reversed range is turned round when the points are copied out.
    if (backwards) std::swap(t0, t1);
    double tol = resolution;
    // Without a usable resolution the tolerance is a thousandth of the curve's size.
    if (!(tol > 0.0) || !std::isfinite(tol)) tol = 1e-3 * curve_scale(c);
    std::vector<double> pts;
    auto push = [&](double x, double y) {
        pts.push_back(x);
        pts.push_back(y);
        pts.push_back(0.0);
    };
    switch (c->kind) {
    case CURVE_LINE: {
        double x, y;
        eval_curve(c, t0, x, y);
        push(x, y);
        eval_curve(c, t1, x, y);
        push(x, y);
        break;
    }
    case CURVE_ARC:
    case CURVE_ELLIPSE: {
        // The sagitta of a step on the largest radius stays within tol.
        const double r = std::max(c->a, c->b);
        // A chord over the angle step leaves the arc by r (1 - cos(step / 2)). With r = 10 and tol
        // = 0.1 the step is 2 acos(0.99), about 0.283, so a full turn takes 23 steps and 24
        // points. Larger tolerances stop at a quarter turn.
        double step = tol >= r ? kPi / 2 : 2.0 * std::acos(1.0 - tol / r);
        step = std::min(step, kPi / 2);
        const double span = kTurn * (t1 - t0);
        size_t n = static_cast<size_t>(std::ceil(span / step));
        if (n < 1) n = 1;
        if (n + 1 > cap) n = cap - 1;
        for (size_t i = 0; i <= n; ++i) {
            double x, y;
            // The last point uses t1 itself, so the list ends exactly where asked.
            conic_point(c, i == n ? t1 : t0 + (t1 - t0) * static_cast<double>(i) / n, x, y);
            push(x, y);
        }
        break;
    }
    default: {
        t0 = std::clamp(t0, 0.0, 1.0);
        t1 = std::clamp(t1, 0.0, 1.0);
        double x, y;
        piece_point(c, t0, x, y);
        push(x, y);
        for (const CurvePiece& p : c->pieces) {
            // Pieces that merely meet the range at a joint are skipped, otherwise their end point
            // would be stored again.
            if (p.u1 <= t0 || p.u0 >= t1) continue;
            const double span = p.u1 - p.u0;
            if (!(span > 0)) continue;
            const double s0 = std::clamp((t0 - p.u0) / span, 0.0, 1.0);
            const double s1 = std::clamp((t1 - p.u0) / span, 0.0, 1.0);
            if (s1 <= s0) continue;
            sample_piece(p, s0, s1, tol, pts, cap);
        }
        // An empty range has added only its start; the second point gives the list the two points
        // a polyline needs.
        if (t1 <= t0) {
            piece_point(c, t1, x, y);
            push(x, y);
        }
        break;
    }
    }
    size_t n = pts.size() / 3;
    if (n > cap) n = cap;
    auto* out = static_cast<double*>(std::malloc(sizeof(double) * 3 * n));
    if (out == nullptr) return 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t src = backwards ? n - 1 - i : i;
        std::memcpy(out + 3 * i, pts.data() + 3 * src, sizeof(double) * 3);
    }
    *points = out;
    if (count != nullptr) *count = static_cast<int>(n);
    return static_cast<int>(n);
}

double* expand_vlist_xy(const double* x, const double* y, int count) {
    if (x == nullptr || y == nullptr || count < 1) return nullptr;
    double* v = static_cast<double*>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(count)));
    if (v == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        // Points are laid out as x, y, 0 triples, the form read_vertices takes: x = {1, 2} and y =
        // {3, 4} give 1, 3, 0, 2, 4, 0.
        v[3 * i] = x[i];
        v[3 * i + 1] = y[i];
        v[3 * i + 2] = 0.0;
    }
    return v;
}
