// Boundary: the outline of the smallest region around a location. A ray
// from the location to the right edge of the active viewport finds the first
// entity it crosses; the walk then follows entities from crossing to
// crossing, always taking the sharpest left turn, until it comes back to its
// start, so the outline runs anticlockwise about the location.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "idents/idents_internal.h"
#include "idents/snaps.h"
#include "idents/snaps_internal.h"
#include "platform/lumsys/angles.h"

using namespace idents_detail;
using namespace snaps_detail;

namespace {

using angles::kTurn;

// A distance: points closer than this count as the same place, and an arrival segment shorter than
// this in both axes has no usable direction.
constexpr double kCoincide = 0.0001;
// A slack in entity parameters, also used for turn angles in radians and, in walk_boundary, for
// coordinate differences, so changing it moves all three tests.
constexpr double kParamTol = 0.0005;
constexpr int kMaxSteps = 1000;
constexpr int kMaxCandidates = 1024;

// Counts passes of the walk_boundary loop for one trace. trace_boundary resets it just before the
// walk; as file-wide state it allows only one trace at a time.
int g_steps = 0;
uint8_t g_types[64];

// Fills the type filter that both entities_in_window calls receive, so it must run before the
// first search. Each listed type number has to be below 64, the size of the table.
void build_types() {
    std::memset(g_types, 0xFF, sizeof g_types);
    for (int t : {EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE, EntityType::LINE, EntityType::SPLINE,
                  EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER})
        g_types[t] = 1;
}

// The two ends of the parameter range come back in the x fields of two points. On failure r0 and
// r1 keep what the caller put there, which is why callers preset them to 0 and 1.
bool range_of(int e, double* r0, double* r1) {
    Point2 out[2];
    double par = 0;
    if (!entity_snap_point(e, SNAP_RANGE, {0, 0}, out, &par)) return false;
    *r0 = out[0].x;
    *r1 = out[1].x;
    return true;
}

// The parameter travels in the x field of the point argument. The result of the call is not
// reported to the caller.
Point2 point_at(int e, double t) {
    Point2 out[2]{};
    double par = 0;
    entity_snap_point(e, SNAP_AT_PARAMETER, {t, 0}, out, &par);
    return out[0];
}

// The parameter of e's point nearest p, conics unwrapped into their range.
double nearest_param(int e, Point2 p) {
    Point2 out[2];
    double par = 0;
    entity_snap_point(e, SNAP_NEAR, p, out, &par);
    if (entity_family(e) == FAMILY_CONIC) {
        double r0 = 0, r1 = 1;
        if (range_of(e, &r0, &r1)) par = unwrap(par, r0, r1);
    }
    return par;
}

bool entity_closed(int e) {
    // A line is open by definition; any other entity counts as closed when its two end points
    // coincide, so a polyline that returns to its first vertex is closed too.
    if (dbEntityType(ctx(), e) == EntityType::LINE) return false;
    Point2 ends[2];
    double par = 0;
    if (!entity_snap_point(e, SNAP_BOTH_ENDS, {0, 0}, ends, &par)) return false;
    return same_point(ends[0], ends[1], kCoincide);
}

// The direction (0 to 2 pi) along e at t, forwards (d = 1) or backwards.
double direction_at(int e, double t, int d) {
    const Point2 p = point_at(e, t);
    Point2 q = p;
    double r0 = 0, r1 = 1;
    range_of(e, &r0, &r1);
    // A polyline parameter is a vertex index plus a fraction of the segment, so the direction is
    // taken towards the next vertex in the sense of d. At t = 2.3 that is vertex 3 forwards and 2
    // backwards; at t = 2.0002, within tolerance of vertex 2, it is 3 or 1.
    if (entity_family(e) == FAMILY_POLYLINE) {
        const int last = static_cast<int>(std::lround(r1));
        int v;
        const double whole = std::round(t);
        if (std::fabs(t - whole) >= kParamTol) v = static_cast<int>(std::trunc(t)) + (d == 1 ? 1 : 0);
        else v = static_cast<int>(whole) + d;
        v = std::clamp(v, 0, std::max(0, last));
        q = point_at(e, v);
    } else {
        if (entity_family(e) == FAMILY_CONIC) t = unwrap(t, r0, r1);
        // The direction is that of a chord over 0.05 of parameter, not a tangent. The clamp
        // shortens the chord near an end, and at the end itself, looking outwards, q equals p and
        // no direction is left.
        const double t2 = std::clamp(t + 0.05 * d, std::min(r0, r1), std::max(r0, r1));
        q = point_at(e, t2);
    }
    return dbAtan2(q.y - p.y, q.x - p.x);
}

// The direction to walk along e from t, seen from the segment P1 -> P0 that
// arrives there: 1, -1 or 0, with the turn angle (clockwise from P1 -> P0).
int walk_direction(int e, Point2 p1, Point2 p0, double* t, double* angle) {
    double r0 = 0, r1 = 1;
    if (!range_of(e, &r0, &r1)) return 0;
    const bool closed = entity_closed(e);
    bool both = false;
    int fixed = 0;
    double ab = 0, af = 0;
    const bool at_start = std::fabs(*t - r0) <= kParamTol;
    const bool at_end = std::fabs(*t - r1) <= kParamTol;
    if (!at_start && !at_end) {
        both = true;
        ab = direction_at(e, *t, -1);
        af = direction_at(e, *t, 1);
    } else if (at_end && !at_start) {
        ab = direction_at(e, r1, -1);
        fixed = -1;
    } else if (closed) {
        // At the seam of a closed entity both ways are open, but looking back from r0 would be
        // clamped to nothing, so the backward direction is measured from r1.
        both = true;
        ab = direction_at(e, r1, -1);
        af = direction_at(e, r0, 1);
    } else {
        af = direction_at(e, r0, 1);
        fixed = 1;
    }
    const double dx = p0.x - p1.x, dy = p0.y - p1.y;
    // Without an arrival direction no turn can be measured; 0 tells the caller to pass over this
    // entity.
    if (std::fabs(dx) < kCoincide && std::fabs(dy) < kCoincide) return 0;
    const double r = dbAtan2(dy, dx);
    // Both directions become angles relative to the way back, folded to zero or below, so their
    // negatives are clockwise turns. Arriving eastwards, the way back is pi; a branch going north
    // (pi/2) gives a turn of pi/2, straight on gives pi and south gives 3 pi/2. The smallest turn
    // is therefore the sharpest left.
    ab -= r;
    af -= r;
    if (ab > 0) ab -= kTurn;
    if (af > 0) af -= kTurn;
    if (both) {
        // Both values are at most zero, so the larger one is the smaller turn; a tie goes
        // forwards.
        if (ab <= af) {
            *angle = -af;
            return 1;
        }
        *angle = -ab;
        // Walking down from r0 would find no parameters left, so the walk starts from the same
        // place at the other end of the range.
        if (closed && std::fabs(*t - r0) <= kParamTol) *t = r1;
        return -1;
    }
    *angle = fixed == 1 ? -af : -ab;
    return fixed;
}

// One curve of an entity, with the offset that turns its own parameter into the entity's. Only
// polylines have several: a hit at 0.25 on the third segment (base 2) is parameter 2.25.
struct Piece {
    CurveObject c;
    double base = 0;
};

// May return false with out already partly filled, so the caller has to call release after failure
// as well as after success.
bool pieces_of(int e, std::vector<Piece>& out) {
    out.clear();
    if (entity_family(e) == FAMILY_POLYLINE) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(ctx(), e, 0, 1, &pts, nullptr) || pts.size() < 2) return false;
        out.resize(pts.size() - 1);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const Point2 seg[2] = {shown(e, pts[i]), shown(e, pts[i + 1])};
            out[i].base = static_cast<double>(i);
            if (!segment_to_curve(ctx(), seg, &out[i].c)) return false;
        }
        return true;
    }
    out.resize(1);
    double t0 = 0, t1 = 1;
    return entity_to_curve(ctx(), e, {0, 0}, &out[0].c, &t0, &t1) == 1;
}

void release(std::vector<Piece>& pieces) {
    for (auto& p : pieces) curve(4, &p.c, 0, nullptr);
    pieces.clear();
}

// Whether b, meeting a with one of its own ends, leaves a to the left of
// the walk (a plain crossing, or a meeting at a's ends, always counts).
bool touch_ok(int a, int b, double p1, double p2, int d) {
    double s0 = 0, s1 = 1, r0 = 0, r1 = 1;
    if (!range_of(b, &s0, &s1) || !range_of(a, &r0, &r1)) return true;
    const bool b_end = std::fabs(p2 - s0) <= kParamTol || std::fabs(p2 - s1) <= kParamTol;
    const bool a_inside = p1 > r0 + kParamTol && p1 < r1 - kParamTol;
    if (!b_end || !a_inside) return true;
    // ab is made to point back along the walk and af ahead, whichever way a's parameters run.
    double ab = direction_at(a, p1, -1), af = direction_at(a, p1, 1);
    if (d == -1) std::swap(ab, af);
    // b is followed away from the end that touches a: forwards if the contact is in the lower half
    // of its range, backwards otherwise.
    const double a2 = direction_at(b, p2, p2 < (s0 + s1) / 2 ? 1 : -1);
    // Going clockwise from the way back, b must come no later than a's continuation. Walking east
    // with b leaving north, the differences are -pi for a and -pi/2 for b, so the contact counts.
    return normalize_neg(af - ab) <= normalize_neg(a2 - ab);
}

// The next crossing of b along a from t in direction d.
int intersect_along(int a, int b, double t, int d, Point2* point, double* param) {
    std::vector<Piece> pa, pb;
    if (!pieces_of(a, pa)) {
        release(pa);
        return 0;
    }
    if (!pieces_of(b, pb)) {
        release(pa);
        release(pb);
        return 0;
    }
    double ar0 = 0, ar1 = 1, br0 = 0, br1 = 1;
    range_of(a, &ar0, &ar1);
    range_of(b, &br0, &br1);
    const bool a_conic = entity_family(a) == FAMILY_CONIC, b_conic = entity_family(b) == FAMILY_CONIC;
    bool found = false;
    double best = 0;
    Point2 best_point{};
    for (auto& x : pa) {
        for (auto& y : pb) {
            CurveIntersection* hits = nullptr;
            int n = 0;
            intersect_curves(&x.c, &y.c, &hits, &n);
            for (int i = 0; i < n; ++i) {
                const double u1 = hits[i].t1, u2 = hits[i].t2;
                if (!param_position(a, u1) || !param_position(b, u2)) continue;
                // Hits are converted to entity parameters, since t, the ranges and the results are
                // all expressed in those.
                const double p1 = a_conic ? unwrap(u1, ar0, ar1) : x.base + u1;
                const double p2 = b_conic ? unwrap(u2, br0, br1) : y.base + u2;
                // The walk stands on a crossing at t; without this it would find that same
                // crossing again and never move on.
                if (std::fabs(p1 - t) <= kParamTol) continue;
                if (!touch_ok(a, b, p1, p2, d)) continue;
                const bool ahead = d == 1 ? p1 >= t : p1 < t;
                if (!ahead) continue;
                if (!found || (d == 1 ? p1 < best : p1 > best)) {
                    found = true;
                    best = p1;
                    best_point = {hits[i].point[0], hits[i].point[1]};
                }
            }
            std::free(hits);
        }
    }
    release(pa);
    release(pb);
    // Entities that merely meet end to end may yield no hit, so the end of a that lies ahead is
    // compared with the nearest end of b.
    if (!found) {
        const double pe = d == 1 ? ar1 : ar0;
        const Point2 end = point_at(a, pe);
        Point2 near[2];
        double par = 0;
        if (entity_snap_point(b, SNAP_END, end, near, &par) && same_point(near[0], end, kCoincide)) {
            found = true;
            best = pe;
            best_point = near[0];
        }
    }
    if (!found) return 0;
    *point = best_point;
    *param = best;
    return 1;
}

// Appends e's points from t_from to t_to, walking in direction d.
bool append_entity_path(std::vector<Point2>& pts, int e, double from, double to, int d) {
    // Nothing is added for an empty stretch, not even its start point, so pts can still be empty
    // afterwards.
    if (std::fabs(from - to) <= kParamTol) return true;
    const int fam = entity_family(e);
    if (fam == FAMILY_POLYLINE) {
        // Only the first stretch adds its start; later ones begin at the point the previous
        // stretch ended on.
        if (pts.empty()) pts.push_back(point_at(e, from));
        const int step = to > from ? 1 : -1;
        int v;
        // The first whole vertex beyond from. Going from 1.3 to 3.6, v starts at 2, vertices 2 and
        // 3 are added, then the point at 3.6; from 3.6 down to 1.3 it gives 3, 2 and then 1.3.
        if (std::fabs(from - std::round(from)) <= kParamTol) v = static_cast<int>(std::trunc(from + 0.5)) + step;
        else v = static_cast<int>(std::trunc(from)) + (step == 1 ? 1 : 0);
        for (int guard = 0; guard < 1000000; ++guard) {
            const bool past = step == 1 ? v > to : v < to;
            // A vertex that coincides with to is left out here because the end point is added
            // after the loop.
            if (past || std::fabs(v - to) < kParamTol) break;
            pts.push_back(point_at(e, v));
            v += step;
        }
        pts.push_back(point_at(e, to));
        return true;
    }
    std::vector<Point2> gen;
    if (fam == FAMILY_CONIC) {
        double r0 = 0, r1 = 1;
        if (!range_of(e, &r0, &r1)) return false;
        from = unwrap(from, r0, r1);
        to = unwrap(to, r0, r1);
        // Walking against the sense of the numbers goes round the turn.
        if (d == -1 && from < to) {
            // Backwards from 0.1 to 0.8 passes through zero: the stretch becomes 0.8 to 1.1, is
            // generated upwards and reversed at the end.
            const double f = from;
            from = to;
            to = f + 1.0;
        } else if (d == 1 && from > to) {
            // Forwards from 0.9 to 0.2 likewise becomes 0.9 to 1.2. Conic parameters are fractions
            // of a turn, so adding 1.0 reaches the same point.
            to += 1.0;
        }
        const double lo = std::min(from, to), hi = std::max(from, to);
        std::vector<Point2> centre;
        if (!read_coordinate_list(ctx(), e, 0, 1, &centre, nullptr)) return false;
        std::vector<GfxPoint> g;
        int n = 0;
        if (dbEntityType(ctx(), e) == EntityType::ARC) {
            ArcParameters a;
            if (!recordRead(dbGetSrec(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1), &a)) return false;
            n = gfxGenerateArcVectors(a.radius, lo * kTurn, hi * kTurn, centre[0].x, centre[0].y, 0.0, g);
        } else {
            EllipseParameters p;
            if (!recordRead(dbGetSrec(ctx(), e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p)) return false;
            n = gfxGenerateEllipseVectors(p.major, p.minor, p.inclination, lo * kTurn, hi * kTurn, centre[0].x,
                                          centre[0].y, 0.0, g);
        }
        if (n <= 0) return false;
        for (int i = 0; i < n; ++i) gen.push_back(shown(e, {g[size_t(i)].x, g[size_t(i)].y}));
    } else if (fam == FAMILY_SPLINE) {
        CurveObject c;
        double t0 = 0, t1 = 1;
        if (!entity_to_curve(ctx(), e, {0, 0}, &c, &t0, &t1)) return false;
        double* s = nullptr;
        int n = 0;
        generate_curve(std::min(from, to), std::max(from, to), &c, 0.0, &s, &n);
        curve(4, &c, 0, nullptr);
        // The generated points are triples, of which only x and y are used.
        for (int i = 0; i < n; ++i) gen.push_back(shown(e, {s[3 * i], s[3 * i + 1]}));
        std::free(s);
        if (n <= 0) return false;
    } else {
        return false;
    }
    // Generated from the smaller parameter: backwards when walking down.
    if (d == -1 || (fam == FAMILY_SPLINE && to < from)) std::reverse(gen.begin(), gen.end());
    // The first generated point repeats the last one already in pts, unless pts is empty.
    for (size_t i = pts.empty() ? 0 : 1; i < gen.size(); ++i) pts.push_back(gen[i]);
    return true;
}

// Each pass covers one stretch, from t on e to the nearest crossing ahead, then picks the entity
// to follow. While first is set, the stretch began at the ray's hit rather than at a junction, so
// it serves only to find the real start. A true result can also mean an outline that stopped short
// of its start; false means the walk broke down.
bool walk_boundary(Point2 start, int e, bool first, double t, int d, std::vector<Point2>& pts) {
    const ViewportData* vp = dbViewport(ctx(), active_viewport);
    // The extents of a horizontal or vertical line may have no height or width, so the search
    // window is enlarged slightly to reach neighbours that only touch it.
    const double widen = vp ? std::max(vp->width, vp->height) / 1000.0 : 0.0;
    std::vector<int16_t> ids(kMaxCandidates);
    for (;;) {
        // On the thousandth pass the walk ends successfully with the points gathered so far, which
        // bounds a walk that never meets its start again.
        if (++g_steps >= kMaxSteps) return true;
        double ext[4];
        GfxElement el = element_of(e);
        if (!el || !gfxGetElementExtents(drawing_display(), el, ext)) return false;
        const int n = entities_in_window(kMaxCandidates, ids.data(), -1, 1 | 2, {ext[0] - widen, ext[1] - widen},
                                         {ext[2] + widen, ext[3] + widen}, g_types);
        if (n <= 0) return false;
        bool found = false;
        double best = 0;
        Point2 crossing{};
        // Entities crossing e at the same nearest parameter, within tolerance, all compete for the
        // turn; a nearer crossing starts the list afresh.
        std::vector<int> meeting;
        for (int i = 0; i < n; ++i) {
            const int c = ids[size_t(i)];
            if (c == e) continue;
            Point2 p;
            double par = 0;
            if (!intersect_along(e, c, t, d, &p, &par)) continue;
            if (found && std::fabs(par - best) <= kParamTol) {
                meeting.push_back(c);
            } else if (!found || (d == 1 ? par < best : par > best)) {
                found = true;
                best = par;
                crossing = p;
                meeting.assign(1, c);
            }
        }
        if (!found) {
            double r0 = 0, r1 = 1;
            if (!range_of(e, &r0, &r1)) return false;
            // An open entity with nothing ahead is followed to its end and the walk stops there. A
            // closed one carries on from the other side of its seam.
            if (!first) {
                if (!append_entity_path(pts, e, t, d == 1 ? r1 : r0, d)) return false;
                if (!pts.empty() && same_point(pts.back(), start, kCoincide)) return true;
            }
            if (!entity_closed(e)) return true;
            if (first) {
                // For a lone circle the first pass only moves the start to the seam; the second
                // records the full turn and ends because it is back at that start.
                start = point_at(e, r0);
                first = false;
            }
            t = d == -1 ? r1 : r0;
            continue;
        }
        if (!append_entity_path(pts, e, t, best, d)) return false;
        if (pts.empty()) return false;
        const Point2 last = pts.back();
        if (same_point(last, start, kCoincide)) return true;
        // Looks back for a point clearly apart from the last one, since repeated points would
        // leave the arrival direction undefined.
        int k = static_cast<int>(pts.size()) - 2;
        while (k >= 0 && std::fabs(pts[size_t(k)].x - last.x) <= kParamTol &&
               std::fabs(pts[size_t(k)].y - last.y) <= kParamTol)
            --k;
        if (k < 0) return false;
        const Point2 earlier = pts[size_t(k)];
        if (first) {
            // The partial first stretch is dropped and the outline starts at this junction. last
            // and earlier are copies, so they remain usable for the turn below.
            pts.clear();
            start = crossing;
            first = false;
        }
        int winner = 0, winner_d = 0;
        double winner_t = 0, winner_angle = 0;
        // e itself is not a candidate: a plain crossing offers a branch on the left, and touch_ok
        // has dropped end contacts that leave on the right.
        for (int c : meeting) {
            // The crossing was found as a parameter on e; the walk continues on c and needs c's
            // own.
            double tc = nearest_param(c, crossing);
            double angle = 0;
            const int dc = walk_direction(c, last, earlier, &tc, &angle);
            // A turn near zero would run straight back over the stretch just walked.
            if (!dc || angle < kParamTol) continue;
            if (!winner || angle < winner_angle) {
                winner = c;
                winner_d = dc;
                winner_t = tc;
                winner_angle = angle;
            }
        }
        if (!winner) return true;
        e = winner;
        t = winner_t;
        d = winner_d;
    }
}

}  // namespace

// Returns the number of points and hands over a malloc'd array that the caller must free; on any
// failure it returns 0 and, if out is given, leaves *out null.
int trace_boundary(Point2 location, int maximum, Point2** out) {
    (void)maximum;  // location identification stops at its own maximum
    if (out) *out = nullptr;
    if (!ctx() || !out || !drawing_display()) return 0;
    build_types();
    const ViewportData* vp = dbViewport(ctx(), active_viewport);
    if (!vp) return 0;
    const double x_end = vp->width - vp->origin_x;
    // The ray has no height, so the search takes in a strip of one hundredth of the viewport
    // height on either side of it.
    const double band = vp->height / 100.0;
    std::vector<int16_t> ids(kMaxCandidates);
    const int n = entities_in_window(kMaxCandidates, ids.data(), -1, 1 | 2, {location.x, location.y - band},
                                     {x_end, location.y + band}, g_types);
    if (n <= 0) return 0;
    const Point2 ray_points[2] = {location, {x_end, location.y}};
    // The ray is made a real, temporary entity so that intersect_along can treat it like any
    // other. No return may be placed between here and its deletion.
    const int ray = new_line_entity(ray_points, -1, nullptr, -1, kActiveDepth, 0, 1, active_viewport, 0);
    if (!ray) return 0;
    int crossed = 0;
    Point2 crossing{};
    for (int i = 0; i < n; ++i) {
        Point2 p;
        double par = 0;
        // From before the ray's start, so that a crossing at the location
        // itself counts (the walk skips crossings at its own parameter):
        // a location on an entity then gives no boundary below.
        if (!intersect_along(ray, ids[size_t(i)], -1.0, 1, &p, &par)) continue;
        if (!crossed || p.x - location.x < crossing.x - location.x) {
            crossed = ids[size_t(i)];
            crossing = p;
        }
    }
    // Must go before the walk starts: lines pass the type filter, so the ray could otherwise be
    // followed as part of the outline.
    dbDeleteEntity(ctx(), ray);
    if (!crossed || crossing.x - location.x < kCoincide) return 0;
    double t = nearest_param(crossed, crossing);
    double angle = 0;
    // The ray arrives heading right, so the sharpest left turn starts the walk upwards on a
    // vertical line, anticlockwise about the location. If that line was drawn upwards, d is 1 and
    // the angle pi/2.
    const int d = walk_direction(crossed, crossing, location, &t, &angle);
    if (!d || angle < kParamTol) return 0;
    g_steps = 0;
    std::vector<Point2> pts;
    if (!walk_boundary(location, crossed, true, t, d, pts) || pts.empty()) return 0;
    auto* result = static_cast<Point2*>(std::malloc(sizeof(Point2) * pts.size()));
    if (!result) return 0;
    std::memcpy(result, pts.data(), sizeof(Point2) * pts.size());
    *out = result;
    return static_cast<int>(pts.size());
}
