// Analytic curves of the system library: lines, arcs, ellipses, interpolating
// splines, Bezier curves and B-splines.
//
// A curve object is held by the caller, filled by one of the create_* calls
// and released with curve(4, object, 0, 0). Points are three doubles (x, y, z)
// with z = 0; every computation is in the xy plane.
//
// Parameters:
//  - line: 0 at the first point, 1 at the second, any value beyond (lines are
//    unbounded for intersections and nearest points);
//  - arc and ellipse: the angle divided by 2 pi, 0 to 1 over the full curve
//    (for an ellipse the eccentric angle, measured from the major axis);
//  - spline, Bezier, B-spline: 0 at the first vertex to 1 at the last.
//    A spline passes through its vertices (chord-length parameters; a list
//    whose last vertex repeats the first is a smooth closed loop); a Bezier
//    curve is the single Bezier curve of its vertices; a B-spline is the
//    clamped uniform B-spline of the given degree over its vertices.
//
// Intersections are closed forms for two lines, a line and an arc or ellipse,
// and two circles; polynomial root isolation for the other pairs that involve
// a line or a conic; and subdivision with Newton refinement between two
// curves of the spline kinds. A tangential contact is one crossing; curves
// that come within about 1e-11 of their size of each other touch. Lines are
// unbounded and arcs and ellipses whole: callers filter by parameter.
// Coincident lines and circles, and overlapping stretches of curves, have no
// crossings of their own.
#pragma once

#include <cstdlib>
#include <vector>

enum CurveKind {
    CURVE_NONE = 0,
    CURVE_LINE = 1,
    CURVE_ARC = 2,
    CURVE_ELLIPSE = 3,
    CURVE_SPLINE = 4,
    CURVE_BEZIER = 5,
    CURVE_BSPLINE = 6,
};

// One polynomial piece of a curve of the spline kinds, in Bezier form, over
// the curve parameters u0..u1.
struct CurvePiece {
    std::vector<double> x, y;  // control points, degree + 1 of them
    double u0 = 0.0, u1 = 1.0;
};

// The caller-held curve object. Its members are the library's; callers only
// create, use and release it.
struct CurveObject {
    int kind = CURVE_NONE;
    // Line: origin = first point, ax = second - first.
    // Arc, ellipse: origin = centre; ax, ay the unit directions of the first
    // and second semi-axis, a and b their lengths (a = b = radius for an arc).
    double origin[2] = {0.0, 0.0};
    double ax[2] = {0.0, 0.0};
    double ay[2] = {0.0, 0.0};
    double a = 0.0, b = 0.0;
    std::vector<CurvePiece> pieces;  // spline kinds
    int prepared = 0;
};

// A crossing of two curves: the point and the parameter on each curve.
struct CurveIntersection {
    double point[3];
    double t1;  // parameter on the first curve
    double t2;  // parameter on the second curve
};

// The nearest point of a curve to a given point.
struct CurveNearest {
    double point[3];
    double t;  // its parameter
};

// Each create call returns 1 with the object filled, or 0 (object left
// empty) for bad input: non-finite coordinates, a radius or semi-axis not
// above zero, a zero reference direction or axis, fewer than two vertices,
// a B-spline degree below 1 or not below the vertex count.
int create_ln_curve(const double p0[3], const double p1[3], CurveObject* c);
int create_ar_curve(const double centre[3], double radius, const double reference[3], CurveObject* c);
// rotation: rows (cos i, sin i, 0), (-sin i, cos i, 0), (0, 0, 1) for the
// inclination i; the first row is the direction of the major semi-axis.
int create_el_curve(const double centre[3], double major, double minor, const double rotation[3][3], CurveObject* c);
// vertices: count points of three doubles each (see expand_vlist).
int create_sp_curve(const double* vertices, int count, CurveObject* c);
int create_bz_curve(const double* vertices, int count, CurveObject* c);
int create_bs_curve(const double* vertices, int count, int degree, CurveObject* c);

// curve(op, c, t, out):
//  1 prepare the object for evaluation (returns 1 when it holds a curve);
//  2 evaluate at parameter t, writing three doubles to out;
//  4 release the object (it becomes empty).
// Returns 1 on success, 0 for an empty object or an unknown operation.
int curve(int op, CurveObject* c, double t, double* out);

// All crossings of two curves. *results is an array allocated with malloc
// (null when there is none), released by the caller with free. Returns the
// count, also written to *count.
int intersect_curves(const CurveObject* c1, const CurveObject* c2, CurveIntersection** results, int* count);

// The nearest point of the curve to point (lines unbounded, arcs and
// ellipses whole, the spline kinds within 0..1). *on_curve is 1 when the
// given point lies on the curve (within 1e-9 of the larger of the curve's
// size and 1), else 0. Returns 1, or 0 for an empty object.
int point_on_curve(const CurveObject* c, const double point[3], CurveNearest* out, int* on_curve);

// Samples the curve from parameter t0 to t1 (backwards when t1 < t0) so that
// no chord strays more than resolution drawing units from the curve
// (resolution not above zero: a thousandth of the curve's size). Both ends are
// included. *points is count * 3 doubles allocated with malloc; the caller
// frees it. Arcs and ellipses may take parameters beyond 0..1 (more turns);
// the spline kinds clamp them to 0..1. Returns the count, also in *count
// (0 for an empty object). At most 65536 points are produced.
int generate_curve(double t0, double t1, const CurveObject* c, double resolution, double** points, int* count);

// The vertex array that the spline, Bezier and B-spline constructors take,
// made from count stored points (x, y doubles): count * 3 doubles, z = 0,
// allocated with malloc and released by the caller with free. Null for a
// count below 1 or no memory.
double* expand_vlist_xy(const double* x, const double* y, int count);

template <class PointT>
double* expand_vlist(const PointT* points, int count) {
    if (points == nullptr || count < 1) return nullptr;
    double* v = static_cast<double*>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(count)));
    if (v == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        v[3 * i] = points[i].x;
        v[3 * i + 1] = points[i].y;
        v[3 * i + 2] = 0.0;
    }
    return v;
}
