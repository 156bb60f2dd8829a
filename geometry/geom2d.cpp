// Plane geometry routines. The tolerances are the routines' own, absolute
// drawing units or their squares.
#include "geometry/geom2d.h"

#include "geometry/hidegaps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/angles.h"

namespace {

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

Point2 pt(double x, double y) { return Point2{x, y}; }

// Points X with |X - a| = ra and |X - b| = rb: none, one (where the two
// would meet) or two, the one left of the direction a to b first.
int two_circle_locus(Point2 a, double ra, Point2 b, double rb, Point2* out) {
    // The radii enter only as squares, so callers may pass a negative one such as r - radius when
    // the wanted circle is the smaller of the two.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double dd = dx * dx + dy * dy;
    // dd is a squared distance, so centres closer than about 0.032 count as one. This also keeps
    // the divisions by d below away from zero.
    if (dd < 0.001) return 0;
    const double d = std::sqrt(dd);
    // Distance from a, towards b, of the line through both intersections. With a = (0, 0), b = (6,
    // 0) and both radii 5, along is 36 / 12 = 3, disc is 25 - 9 = 16 and h is 4, which gives (3,
    // 4) and then (3, -4).
    const double along = (dd + ra * ra - rb * rb) / (2.0 * d);
    const double disc = ra * ra - along * along;
    if (disc < -0.001) return 0;
    const double ux = dx / d, uy = dy / d;
    const Point2 m = pt(a.x + along * ux, a.y + along * uy);
    // Near tangency, a disc between -0.001 and 0.001, gives the single point m, so rounding
    // neither loses the contact nor splits it into two almost equal points.
    if (disc < 0.001) {
        out[0] = m;
        return 1;
    }
    const double h = std::sqrt(disc);
    out[0] = pt(m.x - h * uy, m.y + h * ux);
    out[1] = pt(m.x + h * uy, m.y - h * ux);
    return 2;
}

// Points X on the line a x + b y + c = offset (a, b from line_equation) with
// |X - p| = rho: none, one (the foot of p) or two, in the order of the
// segment's own direction.
int line_circle_locus(double a, double b, double c, double offset, Point2 p, double rho, Point2* out) {
    const double s = a * p.x + b * p.y + c - offset;  // signed distance of p from the line
    // (a, b) has length 1, so stepping s back along it lands exactly on the shifted line. The
    // results would be off scale with an equation that is not normalised.
    const Point2 foot = pt(p.x - s * a, p.y - s * b);
    const double disc = rho * rho - s * s;
    if (disc < -0.001) return 0;
    if (disc < 0.001) {
        out[0] = foot;
        return 1;
    }
    const double h = std::sqrt(disc);
    // The segment's direction is (b, -a) for a = -dy / L, b = dx / L.
    const double ux = b, uy = -a;
    out[0] = pt(foot.x - h * ux, foot.y - h * uy);
    out[1] = pt(foot.x + h * ux, foot.y + h * uy);
    return 2;
}

// Divides by the x difference, so the leg must not be vertical; clean_point_list tests for that
// before it calls.
double slope(Point2 from, Point2 to) { return (to.y - from.y) / (to.x - from.x); }

bool same_point(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

double point_distance(Point2 a, Point2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

double point_distance_squared(Point2 a, Point2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Returns 1 for a point to the right of the direction seg[0] to seg[1] or on the line, and -1 to
// the left. For (0, 0) to (1, 0) the point (0, -1) gives 0 * 0 - (-1) * 1 = 1. Note that
// line_equation has the opposite sign, positive on the left.
int side_of_segment(const Point2 seg[2], Point2 p) {
    const double dxp = p.x - seg[0].x, dyp = p.y - seg[0].y;
    const double dxs = seg[1].x - seg[0].x, dys = seg[1].y - seg[0].y;
    return dxp * dys - dyp * dxs >= 0.0 ? 1 : -1;
}

// last is the index of the final point, not a count, and the loop adds no closing edge, so the
// list must end with its first point again. A unit square is five points with last = 4; its sum is
// 2 or -2 depending on the direction, and the area is 1 either way.
double polygon_area(const Point2* pts, int last) {
    if (pts == nullptr || last < 1) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < last; ++i) sum += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    return 0.5 * std::fabs(sum);
}

// The box is min x, min y, max x, max y. An empty list still writes box, as zeros, so only the
// return value tells it from a real box at the origin.
int points_box(const Point2* pts, int count, double box[4]) {
    if (pts == nullptr || count < 1) {
        box[0] = box[1] = box[2] = box[3] = 0.0;
        return 0;
    }
    box[0] = box[2] = pts[0].x;
    box[1] = box[3] = pts[0].y;
    for (int i = 1; i < count; ++i) {
        box[0] = std::min(box[0], pts[i].x);
        box[1] = std::min(box[1], pts[i].y);
        box[2] = std::max(box[2], pts[i].x);
        box[3] = std::max(box[3], pts[i].y);
    }
    return 1;
}

bool segment_box_overlap(const double box[4], const Point2* pts, int count) {
    double lb[4];
    if (!points_box(pts, count, lb)) return false;
    // Compares the points' bounding box with the given one, so a slanting line may pass a corner
    // and still be reported. The strict comparisons leave out boxes that merely touch, while a
    // horizontal line, whose box has no height, counts when it runs inside.
    return lb[0] < box[2] && lb[2] > box[0] && lb[1] < box[3] && lb[3] > box[1];
}

double segment_distance_squared(const Point2 seg[2], Point2 p) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len2 = dx * dx + dy * dy;
    double fx = seg[0].x, fy = seg[0].y;
    if (len2 >= 0.001) {
        // The clamp holds the foot between the ends, so a point past an end is measured to that
        // end. A segment too short to divide by its length is treated as its first point.
        const double t = std::clamp(((p.x - seg[0].x) * dx + (p.y - seg[0].y) * dy) / len2, 0.0, 1.0);
        fx += t * dx;
        fy += t * dy;
    }
    return (p.x - fx) * (p.x - fx) + (p.y - fy) * (p.y - fy);
}

// t is not clamped: 0 is seg[0], 1 is seg[1], and a foot beyond the ends has a t outside that
// range. A segment too short to give a direction yields seg[0] and t = 0. Either output may be
// null.
void project_point_on_line(Point2 p, const Point2 seg[2], Point2* foot, double* t) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len2 = dx * dx + dy * dy;
    double tt = 0.0;
    if (len2 >= 0.0001) tt = ((p.x - seg[0].x) * dx + (p.y - seg[0].y) * dy) / len2;
    if (foot != nullptr) *foot = pt(seg[0].x + tt * dx, seg[0].y + tt * dy);
    if (t != nullptr) *t = tt;
}

bool point_on_segment(Point2 p, const Point2 seg[2]) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len2 = dx * dx + dy * dy;
    if (len2 < 0.001) return true;
    const double t = ((p.x - seg[0].x) * dx + (p.y - seg[0].y) * dy) / len2;
    // The slack in t is a fraction of the length, about 0.01 units past the ends on a segment 1000
    // long, while the offset from the line is checked below in absolute units for x and y
    // separately.
    if (t < -0.00001 || t > 1.00001) return false;
    return std::fabs(seg[0].x + t * dx - p.x) <= 0.001 && std::fabs(seg[0].y + t * dy - p.y) <= 0.001;
}

// The distance is measured from origin and does not stop at target; a negative one goes the
// opposite way. When the two points coincide there is no direction, and +x is used.
Point2 point_at_distance(Point2 target, Point2 origin, double distance) {
    const double dx = target.x - origin.x, dy = target.y - origin.y;
    const double len = std::hypot(dx, dy);
    if (len < 0.000001) return pt(origin.x + distance, origin.y);
    return pt(origin.x + distance * dx / len, origin.y + distance * dy / len);
}

// (a, b) is the unit normal pointing left of the segment's direction, so a x + b y + c is the
// signed distance of a point, positive on the left. For (0, 0) to (10, 0) the point (3, 2) gives
// 2. The tangent routines rely on this scale for their offsets by r.
int line_equation(const Point2 seg[2], double* a, double* b, double* c) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len = std::hypot(dx, dy);
    // Written as a negated comparison so that a length that is not a number is refused along with
    // zero.
    if (!(len > 0.0)) {
        *a = *b = *c = 0.0;
        return 0;
    }
    *a = -dy / len;
    *b = dx / len;
    *c = -(*a * seg[0].x + *b * seg[0].y);
    return 1;
}

// Treats both segments as endless lines, so the point may lie outside either of them. Lines with
// an x extent under 0.0001 have no usable slope and take x from their own first point instead.
int line_line_intersection(const Point2 s1[2], const Point2 s2[2], Point2* out) {
    const double dx1 = s1[1].x - s1[0].x, dy1 = s1[1].y - s1[0].y;
    const double dx2 = s2[1].x - s2[0].x, dy2 = s2[1].y - s2[0].y;
    if (std::fabs(dx1) < 0.0001 && std::fabs(dy1) < 0.0001) return 0;
    if (std::fabs(dx2) < 0.0001 && std::fabs(dy2) < 0.0001) return 0;
    const bool vert1 = std::fabs(dx1) < 0.0001, vert2 = std::fabs(dx2) < 0.0001;
    if (!vert1) {
        const double m1 = dy1 / dx1, b1 = s1[0].y - m1 * s1[0].x;
        if (!vert2) {
            const double m2 = dy2 / dx2, b2 = s2[0].y - m2 * s2[0].x;
            // Slopes this close count as parallel, which also protects the division. For (0,
            // 0)-(2, 2) and (0, 4)-(4, 0) the slopes are 1 and -1 and the offsets 0 and 4, so x =
            // 4 / 2 = 2 and y = 2.
            if (std::fabs(m1 - m2) < 0.0001) return 0;
            const double x = (b2 - b1) / (m1 - m2);
            *out = pt(x, m1 * x + b1);
            return 1;
        }
        const double x = s2[0].x;
        *out = pt(x, m1 * x + b1);
        return 1;
    }
    if (vert2) return 0;
    const double m2 = dy2 / dx2, b2 = s2[0].y - m2 * s2[0].x;
    const double x = s1[0].x;
    *out = pt(x, m2 * x + b2);
    return 1;
}

// Works on the endless line through seg and gives the points in the order of its direction. For
// (0, 0) to (10, 0), centre (5, 3) and radius 5, cr is 3, disc 16 and along 5, so the points are
// (1, 0) and (9, 0).
int line_circle_intersection(const Point2 seg[2], Point2 centre, double radius, Point2 out[2]) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len = std::hypot(dx, dy);
    if (!(len >= 0.0001)) return 0;
    const double ux = dx / len, uy = dy / len;
    const double wx = centre.x - seg[0].x, wy = centre.y - seg[0].y;
    const double cr = cross(ux, uy, wx, wy);
    const double disc = radius * radius - cr * cr;
    const double along = ux * wx + uy * wy;
    if (disc < -0.01) return 0;
    if (disc < 0.001) {
        out[0] = pt(seg[0].x + along * ux, seg[0].y + along * uy);
        return 1;
    }
    const double h = std::sqrt(std::max(disc, 0.0));
    out[0] = pt(seg[0].x + (along - h) * ux, seg[0].y + (along - h) * uy);
    out[1] = pt(seg[0].x + (along + h) * ux, seg[0].y + (along + h) * uy);
    return 2;
}

int circles_through_two_points(double r, Point2 p1, Point2 p2, Point2 out[2]) {
    // A circle of radius r through both points has its centre at distance r from each, so the
    // centres are where two circles of radius r about the points meet. There are none when the
    // points are clearly more than 2r apart.
    return two_circle_locus(p1, r, p2, r, out);
}

int circles_tangent_line_point(double r, Point2 p, const Point2 seg[2], Point2 out[2]) {
    double a, b, c;
    if (!line_equation(seg, &a, &b, &c)) return 0;
    const double s = a * p.x + b * p.y + c;
    if (std::fabs(s) < 0.001) return 0;
    // A circle touching the line stays on one side of it, so its centre must be r off the line on
    // the side where p lies; the other side could never reach p.
    const double side = s > 0 ? r : -r;
    return line_circle_locus(a, b, c, side, p, r, out);
}

int circles_tangent_circle_point(double r, Point2 p, Point2 centre, double radius, Point2 out[4]) {
    const double dx = centre.x - p.x, dy = centre.y - p.y;
    if (dx * dx + dy * dy < 0.001) return 0;
    // Centres at radius + r touch the circle from outside; those at the difference of the radii
    // touch with one circle inside the other. The second call writes straight after the first
    // one's results, so out is packed and its index does not tell the kind of contact.
    int n = two_circle_locus(p, r, centre, radius + r, out);
    n += two_circle_locus(p, r, centre, r - radius, out + n);
    return n;
}

int circles_tangent_line_circle(double r, const Point2 seg[2], Point2 centre, double radius, Point2 out[8]) {
    double a, b, c;
    if (!line_equation(seg, &a, &b, &c)) return 0;
    const double s = a * centre.x + b * centre.y + c;
    const double toward = s >= 0 ? 1.0 : -1.0;
    int n = 0;
    // Centres on the side of the line away from the circle come first, then those on its own side;
    // within a side, outside contact precedes inside contact. Two sides, two contacts and two
    // points each make the eight places out needs.
    for (double side : {-toward, toward})
        for (double rho : {r + radius, r - radius}) n += line_circle_locus(a, b, c, side * r, centre, rho, out + n);
    return n;
}

int circles_tangent_two_circles(double r, Point2 c1, double r1, Point2 c2, double r2, Point2 out[8]) {
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    if (dx * dx + dy * dy < 0.001) return 0;
    // Every pairing of outside contact (r + ri) and inside contact (r - ri) with the two circles.
    // Each pairing yields up to two centres, hence out[8]. A circle of radius 0 makes both its
    // contacts equal, so its solutions appear twice.
    const double cases[4][2] = {{r + r1, r + r2}, {r + r1, r - r2}, {r - r1, r + r2}, {r - r1, r - r2}};
    int n = 0;
    for (const auto& k : cases) n += two_circle_locus(c1, k[0], c2, k[1], out + n);
    return n;
}

int circles_tangent_two_lines(double r, const Point2 s1[2], const Point2 s2[2], Point2 out[4]) {
    double a1, b1, c1, a2, b2, c2;
    if (!line_equation(s1, &a1, &b1, &c1) || !line_equation(s2, &a2, &b2, &c2)) return 0;
    // Both normals have length 1, so det is the sine of the angle between the lines; below 0.001
    // they count as parallel and no centre is given.
    const double det = a1 * b2 - a2 * b1;
    if (std::fabs(det) < 0.001) return 0;
    // A centre lies r to the left (+) or right (-) of each line. The order starts right of both
    // and changes one sign at a time, so successive centres lie in neighbouring sectors. Each pair
    // is solved as two linear equations in x and y.
    const double signs[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    for (int i = 0; i < 4; ++i) {
        const double e1 = signs[i][0] - c1, e2 = signs[i][1] - c2;
        out[i] = pt((e1 * b2 - e2 * b1) / det, (a1 * e2 - a2 * e1) / det);
    }
    return 4;
}

int circle_through_three_points(Point2 p1, Point2 p2, Point2 p3, Point2* centre, double* radius, double* start,
                                double* end) {
    const double ax = p2.x - p1.x, ay = p2.y - p1.y;
    const double bx = p3.x - p1.x, by = p3.y - p1.y;
    const double cr = cross(ax, ay, bx, by);
    // cr is twice the signed area of the triangle; points on a line, or two that coincide, make it
    // vanish and have no circle.
    if (std::fabs(cr) < 0.0001) return 0;
    // Circumcentre relative to p1.
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    const double ux = (by * a2 - ay * b2) / (2.0 * cr);
    const double uy = (ax * b2 - bx * a2) / (2.0 * cr);
    const Point2 c = pt(p1.x + ux, p1.y + uy);
    const double twopi = angles::kTurn;
    double s = dbAtan2(p1.y - c.y, p1.x - c.x);
    double e = dbAtan2(p3.y - c.y, p3.x - c.x);
    double m = dbAtan2(p2.y - c.y, p2.x - c.x);
    // Lifts the angles of p3 and p2 to at least that of p1, so that the three can be compared
    // along one counter-clockwise sweep.
    if (e < s) e += twopi;
    if (m < s) m += twopi;
    // The sweep from p1 reaches p3 before p2, so the arc through p2 is the other one and runs from
    // p3 to p1. With p1 at 300, p2 at 100 and p3 at 30 degrees, e is 390 and m 460; swapping gives
    // 390 to 300, which becomes 30 to 300 and contains 100. The end may exceed a full turn but is
    // not less than the start.
    if (e < m) {
        std::swap(s, e);
        if (s >= twopi) s -= twopi;
        if (e < s) e += twopi;
    }
    *centre = c;
    *radius = std::hypot(ux, uy);
    *start = s;
    *end = e;
    return 1;
}

// The tangents found are those perpendicular to seg: each touches the circle where its radius runs
// parallel to the segment. For (0, 0) to (10, 0), centre (5, 3) and radius 2 they join (3, 0) to
// (3, 3) and (7, 0) to (7, 3). The foot may fall beyond the ends of seg.
int tangent_points_line_circle(const Point2 seg[2], Point2 centre, double radius, Point2 out[2][2]) {
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len = std::hypot(dx, dy);
    if (!(len > 0.0)) return 0;
    const double ux = dx / len, uy = dy / len;
    for (int i = 0; i < 2; ++i) {
        const double sgn = i == 0 ? -1.0 : 1.0;
        const Point2 touch = pt(centre.x + sgn * radius * ux, centre.y + sgn * radius * uy);
        Point2 foot;
        project_point_on_line(touch, seg, &foot, nullptr);
        out[i][0] = foot;
        out[i][1] = touch;
    }
    return 2;
}

int common_tangents(Point2 c1, double r1, Point2 c2, double r2, Point2 out[4][2]) {
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    const double dd = dx * dx + dy * dy;
    if (dd < 0.001) return 0;
    // Equal signs put both circles on the same side of the tangent (outer tangents), opposite
    // signs on different sides (inner tangents).
    const double signs[4][2] = {{r1, r2}, {-r1, r2}, {-r1, -r2}, {r1, -r2}};
    int n = 0;
    for (const auto& sg : signs) {
        const double s1 = sg[0], s2 = sg[1];
        const double k = s2 - s1;
        const double disc = dd - k * k;
        // No such tangent when one circle holds the other (outer) or when they overlap or touch
        // (inner). Skipped cases leave no hole in out, so an index does not identify the kind of
        // tangent.
        if (disc < 0.001) continue;
        const double q = std::sqrt(disc);
        // (nx, ny) is the unit normal whose component along the line of centres cancels the
        // difference of the offsets. For centres (0, 0) and (10, 0), both radii 3, the inner case
        // -3, 3 has k = 6 and q = 8, so the normal is (-0.6, 0.8) and the line touches at (1.8,
        // -2.4) and (8.2, 2.4).
        const double nx = (-k * dx + q * -dy) / dd, ny = (-k * dy + q * dx) / dd;
        out[n][0] = pt(c1.x + s1 * nx, c1.y + s1 * ny);
        out[n][1] = pt(c2.x + s2 * nx, c2.y + s2 * ny);
        ++n;
    }
    return n;
}

bool tangents_from_point(Point2 p, Point2 centre, double radius, Point2 out[2][2]) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double dd = dx * dx + dy * dy;
    if (dd < 0.001) return false;
    const double disc = dd - radius * radius;
    // A point inside the circle or practically on it has no pair of tangents.
    if (disc < 0.001) return false;
    // f and g place the touching points along and across the direction from centre to p. With the
    // centre at the origin, radius 3 and p = (5, 0), f is 0.36 and g 0.48, giving (1.8, 2.4) and
    // (1.8, -2.4).
    const double f = radius * radius / dd, g = radius * std::sqrt(disc) / dd;
    for (int i = 0; i < 2; ++i) {
        const double sgn = i == 0 ? 1.0 : -1.0;
        out[i][0] = pt(centre.x + f * dx - sgn * g * dy, centre.y + f * dy + sgn * g * dx);
        out[i][1] = p;
    }
    return true;
}

// Works in place on pts[0] to pts[last] and returns the new last index, which is never larger.
// Entries after it keep old values and must not be read.
int clean_point_list(Point2* pts, int last, double slope_tolerance, int flags, double repeat_distance) {
    if (pts == nullptr || last < 0) return last;
    std::vector<Point2> list(pts, pts + last + 1);
    if (flags & CLEAN_REPEATS) {
        const double limit = repeat_distance * repeat_distance;
        std::vector<Point2> kept;
        bool first_survivor = true;
        kept.push_back(list.front());
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            const double dx = list[i + 1].x - list[i].x, dy = list[i + 1].y - list[i].y;
            // A point is kept when the step to its successor is long enough, so a run of close
            // points survives as its last one. The first run is the exception: the front point is
            // already in kept and stands for it. x values 0, 0, 5, 5, 9 with distance 0 become 0,
            // 5, 9.
            if (dx * dx + dy * dy > limit) {
                if (!first_survivor) kept.push_back(list[i]);
                first_survivor = false;
            }
        }
        if (first_survivor) {
            // No point survives: the last one alone.
            pts[0] = list.back();
            return 0;
        }
        kept.push_back(list.back());
        list.swap(kept);
    }
    if (flags & CLEAN_STRAIGHT) {
        std::vector<Point2> kept;
        kept.push_back(list.front());
        for (size_t i = 1; i + 1 < list.size(); ++i) {
            // The slope is taken from the last point kept, not from the previous one in the list,
            // so a long run of dropped points is still measured from where it began.
            const Point2 r = kept.back(), m = list[i], nx = list[i + 1];
            if (same_point(m, r)) continue;
            // Vertical legs are settled before any slope is computed, as a slope would divide by
            // zero. Two vertical legs in a row are straight; one vertical and one not always form
            // a corner.
            const bool vert1 = m.x - r.x == 0.0, vert2 = nx.x - m.x == 0.0;
            if (vert1 && vert2) continue;
            if (!vert1 && !vert2 && std::fabs(slope(r, m) - slope(m, nx)) < slope_tolerance) continue;
            kept.push_back(m);
        }
        if (list.size() > 1 && !same_point(list.back(), kept.back())) kept.push_back(list.back());
        list.swap(kept);
    }
    std::copy(list.begin(), list.end(), pts);
    return static_cast<int>(list.size()) - 1;
}

int orthogonal_points(Point2* pts, int last, double repeat_distance, GapMap* gaps) {
    if (pts == nullptr || last < 2) {
        if (gaps) {
            *gaps = GapMap{};
            gaps->keep_run(0, 0, last);
        }
        return last;
    }
    // What each step did to the list, for the gaps.
    auto list = [&]() { return std::vector<Point2>(pts, pts + last + 1); };
    std::vector<Point2> before;
    // list() reads the current last, so the copy must be taken before any cleaning shortens the
    // list. The copies are made only when the caller wants the gap map.
    if (gaps) before = list();
    if (last == 2) {
        const Point2 line[2] = {pts[0], pts[2]};
        const int side = side_of_segment(line, pts[1]);
        const Point2 c1 = pt(pts[0].x, pts[2].y), c2 = pt(pts[2].x, pts[0].y);
        // The ends stay and the middle point moves to the corner, of the two possible ones, on its
        // own side of the diagonal. For (0, 0), (6, 1), (8, 5) it becomes (8, 0), not (0, 5).
        pts[1] = side_of_segment(line, c1) == side ? c1 : c2;
        if (gaps) *gaps = moved_points_map(before, list());
    } else {
        // Repeats and straight points go first, since each would otherwise take up a leg to be
        // squared.
        last = clean_point_list(pts, last, 0.0001, CLEAN_REPEATS | CLEAN_STRAIGHT, repeat_distance);
        std::vector<Point2> cleaned;
        if (gaps) cleaned = list();
        // Works inwards from both ends, each leg taking its longer direction, so that with two or
        // more legs the end points stay put. (0, 0), (5, 1), (6, 6), (10, 7) first becomes (5, 0)
        // and (6, 7) in the middle, then the second pass moves (6, 7) to (5, 7). Later steps read
        // points already moved, so the order matters.
        for (int i = 0; i < (last + 1) / 2; ++i) {
            // From the front: the later point of leg i takes the earlier's y or x.
            Point2& a = pts[i];
            Point2& b = pts[i + 1];
            if (std::fabs(b.x - a.x) >= std::fabs(b.y - a.y)) b.y = a.y;
            else b.x = a.x;
            // From the back: the earlier point of the leg ending at last - i.
            Point2& c = pts[last - i - 1];
            Point2& e = pts[last - i];
            if (std::fabs(e.x - c.x) >= std::fabs(e.y - c.y)) c.y = e.y;
            else c.x = e.x;
        }
        if (gaps) *gaps = cleaned_map(before, cleaned).then(moved_points_map(cleaned, list()));
    }
    std::vector<Point2> squared;
    if (gaps) squared = list();
    // Squaring can line up neighbouring legs or bring points together, so the list is cleaned
    // again, now with distance 0 to drop only exact repeats. The map of this step is chained after
    // the earlier ones.
    last = clean_point_list(pts, last, 0.0001, CLEAN_REPEATS | CLEAN_STRAIGHT, 0.0);
    if (gaps) *gaps = gaps->then(cleaned_map(squared, list()));
    return last;
}

bool segments_cross(const Point2 s1[2], const Point2 s2[2]) {
    const double d1x = s1[1].x - s1[0].x, d1y = s1[1].y - s1[0].y;
    const double d2x = s2[1].x - s2[0].x, d2y = s2[1].y - s2[0].y;
    const double det = cross(d1x, d1y, d2x, d2y);
    // Parallel segments never cross here, even when they overlap on one line.
    if (!(std::fabs(det) >= 0.00001)) return false;
    const double wx = s2[0].x - s1[0].x, wy = s2[0].y - s1[0].y;
    const double t = cross(wx, wy, d2x, d2y) / det;
    const double u = cross(wx, wy, d1x, d1y) / det;
    // The ends belong to the segments, so touching counts as crossing. point_in_polygon has to
    // avoid vertices for this reason.
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

bool point_in_polygon(const Point2* pts, int count, Point2 p) {
    if (pts == nullptr || count < 2) return false;
    double maxx = pts[0].x;
    for (int i = 1; i < count; ++i) maxx = std::max(maxx, pts[i].x);
    // A point at the height of a vertex is moved up a little and the test
    // starts again; the number of restarts is bounded (every vertex can cause
    // at most two, and a nudge too small to change y stops it).
    const int max_restarts = 2 * count + 2;
    int restarts = 0;
    for (;;) {
        // The ray ends beyond the largest x, so it leaves the polygon, and an odd number of
        // crossings means inside. The edges are taken between successive points only, so the list
        // must repeat its first point at the end.
        const Point2 ray[2] = {p, pt(maxx + 1.0, p.y)};
        int crossings = 0;
        bool restart = false;
        for (int i = 0; i + 1 < count; ++i) {
            if (restarts < max_restarts &&
                (std::fabs(p.y - pts[i].y) < 0.00001 || std::fabs(p.y - pts[i + 1].y) < 0.00001)) {
                const double moved = p.y + 0.00001;
                if (moved != p.y) {
                    p.y = moved;
                    ++restarts;
                    restart = true;
                    break;
                }
                // At y = 1e12 adding 0.00001 changes nothing; using up the restarts switches the
                // vertex check off, so the loop ends.
                restarts = max_restarts;  // no progress possible at this magnitude
            }
            const Point2 edge[2] = {pts[i], pts[i + 1]};
            if (segments_cross(edge, ray)) ++crossings;
        }
        if (!restart) return (crossings % 2) == 1;
    }
}

// Measures in the space map leads to, so pick must be given there. A point that map refuses is
// used as stored. loop and segment are written only when 1 is returned.
int nearest_segment_in_loops(const CoordinateBytes* loops, int loop_count, Point2 pick, PointMapper map, void* user,
                             int* loop, int* segment) {
    bool found = false;
    double best = 0.0;
    int best_loop = 0, best_seg = 0;
    for (int l = 0; l < loop_count; ++l) {
        const int n = CoordinateList::count(loops[l].length);
        if (loops[l].data == nullptr || n < 2) continue;
        Point2 prev;
        CoordinateList::point(loops[l].data, loops[l].length, 0, &prev);
        if (map != nullptr) {
            Point2 m;
            if (map(user, &prev, &m)) prev = m;
        }
        for (int i = 0; i + 1 < n; ++i) {
            Point2 next;
            CoordinateList::point(loops[l].data, loops[l].length, i + 1, &next);
            if (map != nullptr) {
                Point2 m;
                if (map(user, &next, &m)) next = m;
            }
            const Point2 seg[2] = {prev, next};
            const double d = segment_distance_squared(seg, pick);
            // The strict comparison keeps the earlier segment when two are equally near, as at a
            // shared corner.
            if (!found || d < best) {
                found = true;
                best = d;
                best_loop = l;
                best_seg = i;
            }
            // Within about 0.032 units the segment is taken at once, without looking whether a
            // later one is nearer still.
            if (d < 0.001) {
                *loop = l;
                *segment = i;
                return 1;
            }
            prev = next;
        }
    }
    if (!found) return 0;
    *loop = best_loop;
    *segment = best_seg;
    return 1;
}

namespace {

// Carries the drawing and entity through the untyped user pointer to map_point; it need only live
// as long as the search.
struct MapContext {
    DrawingContext* d;
    int e;
};

bool map_point(void* user, const Point2* in, Point2* out) {
    auto* m = static_cast<MapContext*>(user);
    return dbTransformPoint(m->d, m->e, in, out) != 0;
}

bool fill_result(Srec* list, int sub, int index, int segment, NearestSegment* out) {
    const int n = CoordinateList::count(list->length);
    if (list->data == nullptr || n < 1) return false;
    out->list = list;
    out->record_sub = sub;
    out->record_index = index;
    out->segment = segment;
    out->last = n - 1;
    // The end points are read as stored, without the entity's transformation, although the search
    // compared transformed ones. A list with a single point repeats it as the second.
    CoordinateList::point(list->data, list->length, segment, &out->first);
    if (!CoordinateList::point(list->data, list->length, segment + 1, &out->second)) out->second = out->first;
    return true;
}

}  // namespace

bool read_coordinate_list(DrawingContext* d, int e, int sub, int n, std::vector<Point2>* out, int* found_sub) {
    out->clear();
    const Srec* r = d ? dbGetSrec(d, e, RecordType::COORDINATE_LIST, sub, n) : nullptr;
    if (r == nullptr || r->data == nullptr) return false;
    const int count = CoordinateList::count(r->length);
    out->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Point2 p;
        // One unreadable or non-finite point rejects the whole list, so a caller never works on
        // part of it. found_sub is set only on success.
        if (!CoordinateList::point(r->data, r->length, i, &p) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
            out->clear();
            return false;
        }
        out->push_back(p);
    }
    if (out->empty()) return false;
    if (found_sub) *found_sub = r->sub;
    return true;
}

bool read_first_point(DrawingContext* d, int e, Point2* out) {
    const Srec* r = d ? dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, 1) : nullptr;
    Point2 p;
    if (r == nullptr || !CoordinateList::point(r->data, r->length, 0, &p) || !std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    *out = p;
    return true;
}

int nearest_segment(DrawingContext* d, int e, double x, double y, NearestSegment* out) {
    if (d == nullptr || out == nullptr) return 0;
    const int type = dbEntityType(d, e);
    MapContext mc{d, e};
    const Point2 pick = pt(x, y);
    switch (type) {
    case EntityType::STRING:
    case EntityType::SPLINE:
    case EntityType::NETLINE:
    case EntityType::BSPLINE:
    case EntityType::BEZIER: {
        Srec* list = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, 1);
        if (list == nullptr) return 0;
        const CoordinateBytes bytes{list->data, list->length};
        int loop = 0, seg = 0;
        if (!nearest_segment_in_loops(&bytes, 1, pick, map_point, &mc, &loop, &seg)) return 0;
        return fill_result(list, list->sub, 1, seg, out) ? 1 : 0;
    }
    case EntityType::POLYGON:
    case EntityType::XHATCH: {
        // The three lists run in step, so the loop number found by the search leads back to its
        // record, sub id and index, even when there is no outer loop.
        std::vector<Srec*> recs;
        std::vector<int> subs, indices;
        if (Srec* outer = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 2, 1)) {
            recs.push_back(outer);
            subs.push_back(2);
            indices.push_back(1);
        }
        // Holes are numbered from 1 without gaps; the first number not found ends the search.
        for (int k = 1;; ++k) {
            Srec* hole = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 3, k);
            if (hole == nullptr) break;
            recs.push_back(hole);
            subs.push_back(3);
            indices.push_back(k);
        }
        std::vector<CoordinateBytes> loops;
        for (Srec* r : recs) loops.push_back({r->data, r->length});
        int loop = 0, seg = 0;
        if (!nearest_segment_in_loops(loops.data(), static_cast<int>(loops.size()), pick, map_point, &mc, &loop, &seg))
            return 0;
        return fill_result(recs[loop], subs[loop], indices[loop], seg, out) ? 1 : 0;
    }
    case EntityType::LINE:
    case EntityType::SYMBOL: {
        Srec* list = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, 1);
        if (list == nullptr) return 0;
        if (!fill_result(list, list->sub, 1, 0, out)) return 0;
        // These types offer only their first segment, whatever the pick, so further points in the
        // record are not reported.
        out->last = std::min(out->last, 1);
        return 1;
    }
    default: return 0;
    }
}
