// Entity locators: snap points, crossings, Generate and the chain tracer.
// They work on the stored geometry of the drawing: the first coordinate list
// of an entity, its arc or ellipse record, and curve objects of the system
// library.
#include "idents/snaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/geom2d.h"
#include "idents/idents_internal.h"
#include "idents/snaps_internal.h"
#include "platform/lumdb/nets.h"
#include "platform/lumsys/angles.h"

using namespace idents_detail;
using angles::kTurn;

namespace snaps_detail {

// The family decides where an entity's geometry comes from: polylines use segments of their
// coordinate list, conics and splines go through a curve object, points use the list as it is. A
// type not listed here gets FAMILY_NONE, which entity_snap_point, entity_points and
// entity_to_curve answer with 0.
int family_of(int type) {
    switch (type) {
    case EntityType::STRING:
    case EntityType::POLYGON:
    case EntityType::LINE:
    case EntityType::XHATCH:
    case EntityType::NETLINE: return FAMILY_POLYLINE;
    case EntityType::ARC:
    case EntityType::ELLIPSE: return FAMILY_CONIC;
    case EntityType::SPLINE:
    case EntityType::BSPLINE:
    case EntityType::BEZIER: return FAMILY_SPLINE;
    case EntityType::CPOINT:
    case EntityType::TEXT:
    case EntityType::TNODE:
    case EntityType::SYMBOL:
    case EntityType::TERMINAL: return FAMILY_POINT;
    default: return FAMILY_NONE;
    }
}

int entity_family(int e) { return ctx() ? family_of(dbEntityType(ctx(), e)) : FAMILY_NONE; }

// Picks are in displayed coordinates, so stored points pass through here before their distance to
// a pick is measured. The result starts as the stored point and stays so without a drawing
// context.
Point2 shown(int e, Point2 p) {
    Point2 out = p;
    if (ctx()) dbTransformPoint(ctx(), e, &p, &out);
    return out;
}

// Squared distance: enough for finding the nearer of two points, but a comparison with a length
// needs the root first, as in trace_chain.
double dist2(Point2 a, Point2 b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Tests each axis on its own, so the tolerance is half the side of a square, not a radius. A
// tolerance of 0 asks for exactly equal coordinates.
bool same_point(Point2 a, Point2 b, double tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// The range of a curve entity in its curve parameters.
bool curve_range(int e, double* t0, double* t1) {
    const int type = dbEntityType(ctx(), e);
    if (type == EntityType::ARC) {
        ArcParameters a;
        if (!recordRead(dbGetSrec(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1), &a)) return false;
        *t0 = a.start_angle / kTurn;
        *t1 = a.end_angle / kTurn;
        // The angles are now in turns: an arc from pi/2 to pi has the range 0.25 to 0.5. Values
        // that are not finite are refused because the range tests of the callers would give no
        // usable answer on them.
        return std::isfinite(*t0) && std::isfinite(*t1);
    }
    if (type == EntityType::ELLIPSE) {
        EllipseParameters p;
        if (!recordRead(dbGetSrec(ctx(), e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p)) return false;
        *t0 = p.start_angle / kTurn;
        *t1 = p.end_angle / kTurn;
        return std::isfinite(*t0) && std::isfinite(*t1);
    }
    // A spline without a parameter record keeps 0 to 1. A record that is present but cannot be
    // read is a failure, not a reason to use the default.
    CurveParameters cp{0.0, 1.0};
    Srec* r = dbGetSrec(ctx(), e, RecordType::CURVE_PARAMETERS, 0, 1);
    if (r && !recordRead(r, &cp)) return false;
    *t0 = cp.t0;
    *t1 = cp.t1;
    return std::isfinite(*t0) && std::isfinite(*t1);
}

double unwrap(double p, double s, double e) {
    if (p < s && p + 1.0 <= e + 0.0005) return p + 1.0;
    return p;
}

// A quarter turn becomes minus three quarters; 0 stays 0 and a full negative turn becomes 0. The
// loops move one turn per step, so the angle must be finite.
double normalize_neg(double a) {
    while (a > 0) a -= kTurn;
    while (a <= -kTurn) a += kTurn;
    return a;
}

}  // namespace snaps_detail

using namespace snaps_detail;

// ------------------------------------------------------------ curve objects

int segment_to_curve(DrawingContext*, const Point2 segment[2], CurveObject* c) {
    if (!segment || !c) return 0;
    const double p0[3] = {segment[0].x, segment[0].y, 0.0};
    const double p1[3] = {segment[1].x, segment[1].y, 0.0};
    if (!create_ln_curve(p0, p1, c)) return 0;
    // A successful creation is followed by operation 1 before the curve is used. Whoever receives
    // 1 from this function or from entity_to_curve owns the curve object and ends its use with
    // operation 4.
    curve(1, c, 0, nullptr);
    return 1;
}

// For a polyline the curve is just the segment nearest the pick, so its range is 0 to 1 within
// that segment, without the segment index. The curve is built from stored coordinates; callers
// apply shown() to points they evaluate. t0 and t1 are written only on success.
int entity_to_curve(DrawingContext* d, int e, Point2 pick, CurveObject* c, double* t0, double* t1) {
    if (!d || !c) return 0;
    const int type = dbEntityType(d, e);
    double s = 0, f = 1;
    int ok = 0;
    switch (family_of(type)) {
    case FAMILY_POLYLINE: {
        NearestSegment ns;
        if (!nearest_segment(d, e, pick.x, pick.y, &ns)) return 0;
        const Point2 seg[2] = {ns.first, ns.second};
        ok = segment_to_curve(d, seg, c);
        break;
    }
    case FAMILY_CONIC: {
        std::vector<Point2> pts;
        if (!read_coordinate_list(ctx(), e, 0, 1, &pts, nullptr) || !curve_range(e, &s, &f)) return 0;
        // The first stored point of a conic is its centre; radius, axes and angles come from the
        // parameter record.
        const double centre[3] = {pts[0].x, pts[0].y, 0.0};
        if (type == EntityType::ARC) {
            ArcParameters a;
            if (!recordRead(dbGetSrec(d, e, RecordType::ARC_PARAMETERS, 0, 1), &a)) return 0;
            const double ref[3] = {1.0, 0.0, 0.0};
            ok = create_ar_curve(centre, a.radius, ref, c);
        } else {
            EllipseParameters p;
            if (!recordRead(dbGetSrec(d, e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p)) return 0;
            // The first row is the direction at the inclination, the second the same direction a
            // quarter turn further. For an inclination of pi/2 they are (0, 1) and (-1, 0), so the
            // major axis points along y.
            const double ci = std::cos(p.inclination), si = std::sin(p.inclination);
            const double rot[3][3] = {{ci, si, 0}, {-si, ci, 0}, {0, 0, 1}};
            ok = create_el_curve(centre, p.major, p.minor, rot, c);
        }
        break;
    }
    case FAMILY_SPLINE: {
        std::vector<Point2> pts;
        int sub = 0;
        if (!read_coordinate_list(ctx(), e, 0, 1, &pts, &sub) || !curve_range(e, &s, &f)) return 0;
        // A closed curve may be stored without repeating its start: A, B, C becomes A, B, C, A.
        // The exact comparison prevents a second copy when the start is already repeated, and n
        // below must count the added point.
        if (sub == kCoordClosedCurve && pts.size() > 1 && !same_point(pts.front(), pts.back(), 0.0))
            pts.push_back(pts.front());
        double* v = expand_vlist(pts.data(), static_cast<int>(pts.size()));
        if (!v) return 0;
        const int n = static_cast<int>(pts.size());
        if (type == EntityType::SPLINE) {
            ok = create_sp_curve(v, n, c);
        } else if (type == EntityType::BEZIER) {
            ok = create_bz_curve(v, n, c);
        } else {
            // Without a readable degree ok stays 0, so the entity fails below, but only after the
            // expanded point array has been freed.
            BsplineDegree deg{0};
            if (recordRead(dbGetSrec(d, e, RecordType::BSPLINE_DEGREE, 0, 1), &deg))
                ok = create_bs_curve(v, n, deg.degree, c);
        }
        std::free(v);
        break;
    }
    default: return 0;
    }
    if (!ok) return 0;
    curve(1, c, 0, nullptr);
    if (t0) *t0 = s;
    if (t1) *t1 = f;
    return 1;
}

int param_position(int e, double t) {
    if (!ctx()) return 0;
    const int fam = entity_family(e);
    double s = 0, f = 1;
    if (fam == FAMILY_POLYLINE) {
        s = 0;
        f = 1;
    } else if (fam == FAMILY_CONIC) {
        if (!curve_range(e, &s, &f)) return 0;
        // The slack matters at the start of the range: with s = 0.25, t = 0.24995 must keep its
        // value to count as an end. Raised by a turn it would fall outside.
        if (t < s - 0.0001) t += 1.0;
    } else if (fam == FAMILY_SPLINE) {
        if (!curve_range(e, &s, &f)) return 0;
    } else {
        return 0;
    }
    if (t >= s + 0.0001 && t <= f - 0.0001) return 1;
    if (t >= s - 0.0001 && t <= f + 0.0001) return 2;
    return 0;
}

// ------------------------------------------------------------ snap points

namespace {

// Operation 2 evaluates the curve at t. The result is in the curve's own stored coordinates, with
// z dropped.
Point2 curve_point(CurveObject* c, double t) {
    double out[3] = {0, 0, 0};
    curve(2, c, t, out);
    return {out[0], out[1]};
}

// Carries the nearest point found so far through the drawing callbacks of a symbol and its parts.
// best is a squared distance, and a negative value means that nothing has been found yet.
struct SymbolSearch {
    Point2 reference;
    double best = -1;
    Point2 found{};
};

// Called by gfxUserDraw with runs of x, y, z triples; neighbouring points form the segments that
// are measured. A run of a single point has no segment and leaves the search unchanged.
int symbol_run(int count, const double* points, const double* matrix, const double* origin, void* data) {
    auto* s = static_cast<SymbolSearch*>(data);
    Point2 prev{};
    for (int i = 0; i < count; ++i) {
        double x = points[3 * i], y = points[3 * i + 1];
        if (matrix) {
            // The matrix acts about the origin, not about (0, 0). With a quarter turn (rows 0, -1
            // and 1, 0) and origin (10, 0), the point (12, 0) goes to (10, 2).
            const double ox = origin ? origin[0] : 0, oy = origin ? origin[1] : 0;
            const double dx = x - ox, dy = y - oy;
            x = matrix[0] * dx + matrix[1] * dy + ox;
            y = matrix[3] * dx + matrix[4] * dy + oy;
        }
        const Point2 p{x, y};
        if (i > 0) {
            const Point2 seg[2] = {prev, p};
            Point2 foot;
            double t = 0;
            project_point_on_line(s->reference, seg, &foot, &t);
            // The foot is held on the segment: from (0, 0) to (10, 0) with the reference at (12,
            // 3), t is 1.2, so the end (10, 0) is taken at squared distance 13. The negated test
            // also sends a t that is not a number to the start.
            if (!(t >= 0)) foot = prev;
            else if (t > 1) foot = p;
            const double d = dist2(foot, s->reference);
            if (s->best < 0 || d < s->best) {
                s->best = d;
                s->found = foot;
            }
        }
        prev = p;
    }
    return 1;
}

// Symbols within symbols are followed this deep, no further.
constexpr int kMaxSymbolDepth = 64;

// A placed symbol shows through its parts, its own element holding little
// more than its insertion point: the search runs over both, down through
// the symbols it holds.
void search_symbol(int e, SymbolSearch* s, int depth) {
    if (GfxElement el = element_of(e)) gfxUserDraw(drawing_display(), el, symbol_run, s);
    // The limit ends the recursion when symbols contain each other in a ring. A symbol at the
    // limit still has its own element searched, but not its parts.
    if (depth >= kMaxSymbolDepth) return;
    for (int16_t part : dbListIds(ctx(), e, RecordType::CHILD_LIST, kLinkSymbolParts)) {
        // A symbol listed among its own parts would otherwise be searched again at each level down
        // to the limit.
        if (part == e) continue;
        if (dbEntityType(ctx(), part) == EntityType::SYMBOL) search_symbol(part, s, depth + 1);
        else if (GfxElement el = element_of(part)) gfxUserDraw(drawing_display(), el, symbol_run, s);
    }
}

// Kinds 5, 6, 7 and -1 look at the whole coordinate list; End, Mid, Origin and Near look only at
// the segment nearest the reference. That is why End can give an inner vertex, while -1 gives the
// outer ends.
int polyline_snap(int e, int kind, Point2 ref, Point2 out[2], double* param) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(ctx(), e, 0, 1, &pts, nullptr)) return 0;
    const int last = static_cast<int>(pts.size()) - 1;
    double par = 0;
    int result = 1;
    switch (kind) {
    case SNAP_AT_PARAMETER: {
        const double t = ref.x;
        // Parameters at or past the last point take that point, which keeps pts[i + 1] below
        // inside the list. In a list of five points, t = 2.25 gives i = 2 and u = 0.25, a quarter
        // of the way from pts[2] to pts[3]. A negative t gives the first point, but the parameter
        // is reported unchanged.
        if (!(t < last)) {
            out[0] = pts[last];
            par = t;
        } else {
            const double tt = std::max(0.0, t);
            const int i = static_cast<int>(std::floor(tt));
            const double u = tt - i;
            out[0] = {pts[i].x + (pts[i + 1].x - pts[i].x) * u, pts[i].y + (pts[i + 1].y - pts[i].y) * u};
            par = t;
        }
        break;
    }
    case SNAP_BOTH_ENDS:
        out[0] = shown(e, pts[0]);
        out[1] = shown(e, pts[last]);
        par = 0;
        break;
    case SNAP_RANGE:
        // The range counts segments: a list of four points runs from 0 to 3.
        out[0] = {0.0, static_cast<double>(last)};
        out[1] = {static_cast<double>(last), 0.0};
        par = 0;
        break;
    case SNAP_BOTH_ENDS_NEARER: {
        const Point2 a = shown(e, pts[0]), b = shown(e, pts[last]);
        // On a tie the last point wins, so a list ending on its first point comes back with -1.
        // entity_points uses the same comparison, which keeps both in the same direction.
        if (dist2(b, ref) <= dist2(a, ref)) {
            out[0] = b;
            out[1] = a;
            par = 1;
            result = -1;
        } else {
            out[0] = a;
            out[1] = b;
            par = 0;
        }
        break;
    }
    case SNAP_END:
    case SNAP_MID:
    case SNAP_ORIGIN:
    case SNAP_NEAR: {
        NearestSegment ns;
        if (!nearest_segment(ctx(), e, ref.x, ref.y, &ns)) return 0;
        const Point2 a = shown(e, ns.first), b = shown(e, ns.second);
        if (kind == SNAP_END) {
            if (dist2(b, ref) <= dist2(a, ref)) {
                out[0] = b;
                par = 1;
            } else {
                out[0] = a;
                par = 0;
            }
        } else if (kind == SNAP_MID) {
            out[0] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
            par = 0.5;
        } else if (kind == SNAP_ORIGIN) {
            out[0] = a;
            par = 0;
        } else {
            const Point2 seg[2] = {a, b};
            Point2 foot = a;
            double t = 0;
            project_point_on_line(ref, seg, &foot, &t);
            if (!std::isfinite(t)) t = 0;
            out[0] = foot;
            // Segment index plus position, so t = 0.4 on segment 3 gives 3.4. The clamp keeps the
            // parameter from running into a neighbouring segment.
            par = ns.segment + std::clamp(t, 0.0, 1.0);
        }
        break;
    }
    default: return 0;
    }
    if (param) *param = par;
    return result;
}

// Once the curve object exists, each way out has to release it with operation 4, including the
// failures inside the switch.
int curve_snap(int e, int kind, Point2 ref, Point2 out[2], double* param) {
    CurveObject c;
    double t0 = 0, t1 = 1;
    if (!entity_to_curve(ctx(), e, ref, &c, &t0, &t1)) return 0;
    const bool conic = entity_family(e) == FAMILY_CONIC;
    double par = 0;
    int result = 1;
    // Besides the parameter this writes the nearest point to out[0]. SNAP_NEAR takes its result
    // from there, while nearer_end has to put the old value back.
    auto nearest_param = [&](double* u) {
        CurveNearest n{};
        int on = 0;
        const double p[3] = {ref.x, ref.y, 0};
        if (!point_on_curve(&c, p, &n, &on)) return false;
        *u = n.t;
        out[0] = {n.point[0], n.point[1]};
        return true;
    };
    // kind 1 and -1: which end is nearer.
    auto nearer_end = [&](bool* end_first) {
        const Point2 a = shown(e, curve_point(&c, t0)), b = shown(e, curve_point(&c, t1));
        if (conic) {
            *end_first = dist2(b, ref) <= dist2(a, ref);
        } else {
            // A spline can bend so far that its other end lies closer in a straight line, so the
            // half of the range holding the nearest point decides: u = 0.7 in 0 to 1 takes the
            // end. If no nearest point is found, u is set to the range start.
            double u = 0;
            Point2 keep = out[0];
            if (!nearest_param(&u)) u = t0;
            out[0] = keep;
            *end_first = u >= (t0 + t1) / 2;
        }
        return std::pair<Point2, Point2>(a, b);
    };
    switch (kind) {
    case SNAP_END: {
        bool end_first = false;
        auto ends = nearer_end(&end_first);
        out[0] = end_first ? ends.second : ends.first;
        par = end_first ? t1 : t0;
        break;
    }
    case SNAP_BOTH_ENDS_NEARER: {
        bool end_first = false;
        auto ends = nearer_end(&end_first);
        out[0] = end_first ? ends.second : ends.first;
        out[1] = end_first ? ends.first : ends.second;
        par = end_first ? t1 : t0;
        result = end_first ? -1 : 1;
        break;
    }
    case SNAP_MID: {
        const double m = (t0 + t1) / 2;
        out[0] = shown(e, curve_point(&c, m));
        // The point is evaluated at the full parameter and only the reported one is reduced: an
        // arc from 0.75 to 1.5 has its middle at 1.125, reported as 0.125.
        par = std::fmod(m, 1.0);
        break;
    }
    case SNAP_ORIGIN:
        // The origin of a conic is its centre, which does not lie on the curve and so comes from
        // the coordinate list. For a spline it is the start of the curve.
        if (conic) {
            std::vector<Point2> pts;
            if (!read_coordinate_list(ctx(), e, 0, 1, &pts, nullptr)) {
                curve(4, &c, 0, nullptr);
                return 0;
            }
            out[0] = shown(e, pts[0]);
        } else {
            out[0] = shown(e, curve_point(&c, t0));
        }
        par = t0;
        break;
    case SNAP_NEAR: {
        double u = 0;
        if (!nearest_param(&u)) {
            curve(4, &c, 0, nullptr);
            return 0;
        }
        par = u;
        break;
    }
    case SNAP_AT_PARAMETER:
        out[0] = curve_point(&c, ref.x);
        par = ref.x;
        break;
    case SNAP_BOTH_ENDS:
        out[0] = shown(e, curve_point(&c, t0));
        out[1] = shown(e, curve_point(&c, t1));
        par = 0;
        break;
    case SNAP_RANGE:
        out[0] = {t0, t1};
        out[1] = {t1, 0};
        par = 0;
        break;
    default: curve(4, &c, 0, nullptr); return 0;
    }
    curve(4, &c, 0, nullptr);
    if (param) *param = par;
    return result;
}

int point_snap(int e, int kind, Point2 ref, Point2 out[2], double* param) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(ctx(), e, 0, 1, &pts, nullptr)) return 0;
    out[0] = shown(e, pts[0]);
    // Both places are filled even with a single stored point, so callers that read out[1] as the
    // far end get the same location.
    if (pts.size() >= 2) out[1] = shown(e, pts[1]);
    else out[1] = out[0];
    const int type = dbEntityType(ctx(), e);
    if (type == EntityType::SYMBOL) {
        // Only a symbol stored with exactly two points offers a choice of ends; on a tie the first
        // one stays.
        if (kind == SNAP_END && pts.size() == 2) {
            if (dist2(out[1], ref) < dist2(out[0], ref)) out[0] = out[1];
        } else if (kind == SNAP_NEAR) {
            SymbolSearch s;
            s.reference = ref;
            // When the drawn parts yield no segment, the snap point is the reference itself and
            // the call still succeeds.
            s.found = ref;
            search_symbol(e, &s, 0);
            out[0] = s.best < 0 ? ref : s.found;
        }
    }
    if (param) *param = 0;
    return 1;
}

}  // namespace

int entity_snap_point(int e, int kind, Point2 reference, Point2 out[2], double* parameter) {
    if (!ctx() || !out) return 0;
    switch (entity_family(e)) {
    case FAMILY_POLYLINE: return polyline_snap(e, kind, reference, out, parameter);
    case FAMILY_CONIC:
    case FAMILY_SPLINE: return curve_snap(e, kind, reference, out, parameter);
    case FAMILY_POINT: return point_snap(e, kind, reference, out, parameter);
    default: return 0;
    }
}

int intersection_snap(int a, int b, Point2 pick_a, Point2 pick_b, Point2* point, double parameters[2]) {
    if (!ctx()) return 0;
    CurveObject ca, cb;
    double s = 0, f = 0;
    if (!entity_to_curve(ctx(), a, pick_a, &ca, &s, &f)) return 0;
    // The first curve already exists here, so a failure of the second has to release it. The
    // ranges in s and f are not used: crossings are not tested against them, and param_position
    // can do that for a returned parameter.
    if (!entity_to_curve(ctx(), b, pick_b, &cb, &s, &f)) {
        curve(4, &ca, 0, nullptr);
        return 0;
    }
    CurveIntersection* found = nullptr;
    int count = 0;
    intersect_curves(&ca, &cb, &found, &count);
    int best = -1;
    double best_d = 0;
    for (int i = 0; i < count; ++i) {
        const double d = dist2({found[i].point[0], found[i].point[1]}, pick_a);
        // The strict comparison keeps the first of several crossings equally far from pick_a.
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    int result = 0;
    if (best >= 0) {
        if (point) *point = {found[best].point[0], found[best].point[1]};
        if (parameters) {
            parameters[0] = found[best].t1;
            parameters[1] = found[best].t2;
        }
        result = 1;
    }
    std::free(found);
    curve(4, &ca, 0, nullptr);
    curve(4, &cb, 0, nullptr);
    return result;
}

// ------------------------------------------------------------ Generate

namespace {

// Copies the points into malloc'd memory for the caller. An empty list and a failed allocation
// both give null, which the callers turn into a count of 0, so count and pointer agree.
Point2* hand_out(const std::vector<Point2>& pts) {
    if (pts.empty()) return nullptr;
    auto* out = static_cast<Point2*>(std::malloc(sizeof(Point2) * pts.size()));
    if (out) std::memcpy(out, pts.data(), sizeof(Point2) * pts.size());
    return out;
}

}  // namespace

int entity_points(int e, Point2 reference, int maximum, int viewport, Point2** out) {
    if (out) *out = nullptr;
    if (!ctx() || !out || maximum < 1) return 0;
    std::vector<Point2> pts;
    const int fam = entity_family(e);
    if (fam == FAMILY_POLYLINE) {
        NearestSegment ns;
        std::vector<Point2> list;
        if (!nearest_segment(ctx(), e, reference.x, reference.y, &ns) ||
            !read_coordinate_list(ctx(), e, 0, 1, &list, nullptr))
            return 0;
        // The ends are compared with a displayed reference, so the points must be converted before
        // the direction is chosen.
        for (auto& p : list) p = shown(e, p);
        const bool backwards = dist2(list.back(), reference) <= dist2(list.front(), reference);
        if (backwards) std::reverse(list.begin(), list.end());
        // Cutting comes after reversing, so the points nearest the reference survive: of ten
        // points with the reference at the last and a maximum of four, the last four are returned,
        // last one first.
        if (static_cast<int>(list.size()) > maximum) list.resize(static_cast<size_t>(maximum));
        pts = std::move(list);
    } else if (fam == FAMILY_CONIC || fam == FAMILY_SPLINE) {
        Point2 ends[2];
        double par = 0;
        // Asked only for the direction: the samples below run from t0 to t1 and are reversed when
        // the far end of the range is the nearer one.
        const int nearer = entity_snap_point(e, SNAP_BOTH_ENDS_NEARER, reference, ends, &par);
        if (!nearer) return 0;
        CurveObject c;
        double t0 = 0, t1 = 1;
        if (!entity_to_curve(ctx(), e, reference, &c, &t0, &t1)) return 0;
        double* samples = nullptr;
        int n = 0;
        generate_curve(t0, t1, &c, 0.0, &samples, &n);
        curve(4, &c, 0, nullptr);
        for (int i = 0; i < n; ++i) pts.push_back(shown(e, {samples[3 * i], samples[3 * i + 1]}));
        std::free(samples);
        if (nearer == -1) std::reverse(pts.begin(), pts.end());
        if (static_cast<int>(pts.size()) > maximum) pts.resize(static_cast<size_t>(maximum));
    } else {
        return 0;
    }
    const int from = dbEntityViewport(ctx(), e);
    // The viewport change comes last because the reference is in the entity's own viewport. A
    // negative number on either side leaves the points unconverted.
    if (from != viewport && from >= 0 && viewport >= 0)
        for (auto& p : pts) dbViewToView(ctx(), p.x, p.y, from, viewport, &p.x, &p.y);
    *out = hand_out(pts);
    return *out ? static_cast<int>(pts.size()) : 0;
}

// ------------------------------------------------------------ Chain

// 0.00254 units of the drawing's own units (those of the sheet), expressed
// in the units of the viewport: 0.00254 divided by the length of the
// viewport's unit measured in sheet units.
double chain_joint_tolerance(int viewport) {
    // A viewport that is not found counts as having unit 0. If the viewport's unit is ten times
    // the sheet's, the tolerance becomes 0.000254.
    const ViewportData* vp = ctx() ? dbViewport(ctx(), viewport) : nullptr;
    const ViewportData* sheet = ctx() ? dbViewport(ctx(), 0) : nullptr;
    const double unit = dbUnits(vp ? vp->units : 0) / dbUnits(sheet ? sheet->units : 0);
    return 0.00254 / unit;
}

// Walks from one free end to the next: a small window around the end yields candidates, and the
// first one with an end close enough is added and supplies the next free end. The walk stops when
// no candidate joins or the array is full.
int trace_chain(int e, Point2 pick, int16_t** out, int viewport) {
    if (out) *out = nullptr;
    if (!ctx() || !out || dbEntityType(ctx(), e) < 0) return 0;
    constexpr int kMaxChain = 1000;
    auto* chain = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * kMaxChain));
    if (!chain) return 0;
    int count = 0;
    chain[count++] = static_cast<int16_t>(e);
    Point2 ends[2];
    double par = 0;
    // An entity without ends still forms a chain of one.
    if (!entity_snap_point(e, SNAP_BOTH_ENDS_NEARER, pick, ends, &par)) {
        *out = chain;
        return count;
    }
    Point2 current = ends[1];
    GfxDisplay d = drawing_display();
    // The search window reaches ten pixels to each side, so its size in the drawing follows the
    // display scale. It only gathers candidates; the joint tolerance decides.
    const double half = d ? gfxPixelToDistance(d, 0, 0, 10) : 0;
    const double tolerance = chain_joint_tolerance(viewport);
    while (d && count < kMaxChain) {
        // The window is given in sheet coordinates, while the free end is kept in the chain's
        // viewport for the comparisons below.
        Point2 sheet = current;
        if (viewport != 0) dbViewToView(ctx(), current.x, current.y, viewport, 0, &sheet.x, &sheet.y);
        int32_t found[32];
        const int n = gfxIdentifyWindow(d, found, 32, sheet.x - half, sheet.y - half, sheet.x + half, sheet.y + half, 5,
                                        viewport, idents_type_allowed + 1);
        bool joined = false;
        for (int i = 0; i < n && !joined; ++i) {
            const int c = found[i];
            const int type = dbEntityType(ctx(), c);
            // Only these kinds can continue a chain; polygons, hatches and net lines are passed
            // over. The starting entity is not held to this list.
            if (type != EntityType::LINE && type != EntityType::STRING && type != EntityType::ARC &&
                type != EntityType::ELLIPSE && type != EntityType::SPLINE && type != EntityType::BSPLINE &&
                type != EntityType::BEZIER)
                continue;
            // Entities already in the chain are skipped, which keeps the walk from turning back
            // and ends it when it closes on itself.
            if (std::find(chain, chain + count, static_cast<int16_t>(c)) != chain + count) continue;
            Point2 ce[2];
            // With the free end as reference, ce[0] is the end to be joined and ce[1] the next
            // free end.
            if (!entity_snap_point(c, SNAP_BOTH_ENDS_NEARER, current, ce, &par)) continue;
            if (std::sqrt(dist2(ce[0], current)) < tolerance) {
                chain[count++] = static_cast<int16_t>(c);
                current = ce[1];
                joined = true;
            }
        }
        if (!joined) break;
    }
    *out = chain;
    return count;
}

int chain_points(int e, Point2 reference, int maximum, int viewport, Point2** out) {
    if (out) *out = nullptr;
    if (!ctx() || !out || maximum < 1) return 0;
    // The chain is traced in the entity's own viewport, where the reference lies; entity_points
    // converts the points into the requested one.
    const int own = dbEntityViewport(ctx(), e);
    int16_t* chain = nullptr;
    const int n = trace_chain(e, reference, &chain, own);
    std::vector<Point2> pts;
    Point2 ref = reference;
    for (int i = 0; i < n; ++i) {
        // The first point of a later entity replaces the last one held, so it costs no room. With
        // a maximum of 10 and 4 points held, room is 7: one replaces the joint and six are added,
        // making 10.
        const int room = maximum - static_cast<int>(pts.size()) + (pts.empty() ? 0 : 1);
        // Once points are held, a room of 1 would only replace the joint and add nothing.
        if (room < 1 || (!pts.empty() && room < 2)) break;
        Point2* got = nullptr;
        const int k = entity_points(chain[i], ref, room, viewport, &got);
        for (int j = 0; j < k; ++j) {
            if (j == 0 && !pts.empty()) pts.back() = got[0];
            else pts.push_back(got[j]);
        }
        std::free(got);
        Point2 ends[2];
        double par = 0;
        // The far end becomes the next reference, so the next entity is listed from the shared
        // joint onwards.
        if (entity_snap_point(chain[i], SNAP_BOTH_ENDS_NEARER, ref, ends, &par)) ref = ends[1];
        if (static_cast<int>(pts.size()) >= maximum) break;
    }
    std::free(chain);
    *out = hand_out(pts);
    return *out ? static_cast<int>(pts.size()) : 0;
}
