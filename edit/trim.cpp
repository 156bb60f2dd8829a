// triment and brkent, and the per-entity operations they stand on:
// trim_entity_end moves one end of a curve, break_entity_at splits a curve
// in two. Crossings and nearest points come from the entity locators.
#include "edit/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/hidegaps.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::ctx;
using cmd::kTurn;

// A distance in drawing units, tested on x and y separately. The 0.0001 margins for lines and
// splines in split_records are written out there because they measure a curve parameter, not a
// distance.
constexpr double kTol = 0.0001;

// The types that both commands let the user pick. A type added here also needs a branch in
// trim_entity_end, split_records and record_changed_by_break. The mask is static because its
// address is handed to the pick routines.
const EntityTypeMask& curves_mask() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE,
                                                      EntityType::LINE, EntityType::SPLINE, EntityType::BSPLINE,
                                                      EntityType::BEZIER});
    return m;
}
const EntityTypeMask& lines_mask() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::LINE});
    return m;
}

// These kinds keep their whole point list when trimmed or broken; only the t0 to t1 range in their
// CURVE_PARAMETERS record changes.
bool is_spline_kind(int type) {
    return type == EntityType::SPLINE || type == EntityType::BSPLINE || type == EntityType::BEZIER;
}

// Replaces the whole list, so it may grow or shrink. It fails when the entity has no list yet,
// unlike write_rec, which adds a missing record.
bool write_list(int e, const std::vector<Point2>& pts) {
    Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, 1);
    if (!r) return false;
    return dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, r->sub, 1, pts.data(),
                        static_cast<int>(pts.size() * sizeof(Point2))) != 0;
}

template <class T>
bool read_rec(int e, int type, T* out) {
    return recordRead(dbGetSrec(ctx(), e, type, 0, 1), out);
}

template <class T>
bool write_rec(int e, int type, const T& value) {
    // A spline may have no parameter record until its first trim or break, so a missing record is
    // added instead of counting as a failure.
    if (dbGetSrec(ctx(), e, type, 0, 1)) return dbModifySrec(ctx(), e, type, 0, 1, &value, sizeof value) != 0;
    return dbAddSrec(ctx(), e, type, 0, sizeof value, &value) != 0;
}

CurveParameters curve_params(int e) {
    // The full range 0 to 1 is set beforehand and the result of the read is not checked, since a
    // curve without the record is a normal case.
    CurveParameters cp{0.0, 1.0};
    read_rec(e, RecordType::CURVE_PARAMETERS, &cp);
    return cp;
}

// The angle of a point on an arc or ellipse (the eccentric angle).
double conic_angle(int e, int type, Point2 p, bool* ok) {
    std::vector<Point2> pts;
    *ok = read_coordinate_list(ctx(), e, 0, 1, &pts);
    if (!*ok) return 0;
    const double dx = p.x - pts[0].x, dy = p.y - pts[0].y;
    if (type == EntityType::ARC) return dbAtan2(dy, dx);
    EllipseParameters ep;
    // Written as !(x > 0) so that a NaN is refused along with zero and negative axes; both values
    // are divisors below.
    if (!read_rec(e, RecordType::ELLIPSE_PARAMETERS, &ep) || !(ep.major > 0) || !(ep.minor > 0)) {
        *ok = false;
        return 0;
    }
    // Turning the offset back by the inclination lines it up with the axes, and dividing by them
    // makes the ellipse a unit circle. With axes 4 and 2 and no inclination, the offset (2.828,
    // 1.414) becomes (0.707, 0.707), an eighth of a turn, although its plain direction is about
    // 26.6 degrees.
    const double c = std::cos(-ep.inclination), s = std::sin(-ep.inclination);
    const double xr = dx * c - dy * s, yr = dx * s + dy * c;
    return dbAtan2(yr / ep.minor, xr / ep.major);
}

// Start and end angles of an arc or ellipse record.
bool read_angles(int e, int type, double* start, double* end) {
    // The outputs are set only when the record was read; on false they keep the caller's values.
    if (type == EntityType::ARC) {
        ArcParameters a;
        if (!read_rec(e, RecordType::ARC_PARAMETERS, &a)) return false;
        *start = a.start_angle;
        *end = a.end_angle;
        return true;
    }
    EllipseParameters p;
    if (!read_rec(e, RecordType::ELLIPSE_PARAMETERS, &p)) return false;
    *start = p.start_angle;
    *end = p.end_angle;
    return true;
}

// The record is read first so that its other fields, such as the axes and inclination of an
// ellipse, survive the write. An entity without the record is refused.
bool write_angles(int e, int type, double start, double end) {
    if (type == EntityType::ARC) {
        ArcParameters a;
        if (!read_rec(e, RecordType::ARC_PARAMETERS, &a)) return false;
        a.start_angle = start;
        a.end_angle = end;
        return write_rec(e, RecordType::ARC_PARAMETERS, a);
    }
    EllipseParameters p;
    if (!read_rec(e, RecordType::ELLIPSE_PARAMETERS, &p)) return false;
    p.start_angle = start;
    p.end_angle = end;
    return write_rec(e, RecordType::ELLIPSE_PARAMETERS, p);
}

// The record that an edit of e changes, kept so that it can be put back.
struct Snapshot {
    int type = 0;
    int sub = 0;
    // False when the entity had no such record at the time of take, as with a spline still using
    // its default range.
    bool present = false;
    // A copy of its own, because the edit overwrites the record it came from.
    std::vector<unsigned char> bytes;

    void take(int e, int record_type) {
        type = record_type;
        Srec* r = dbGetSrec(ctx(), e, record_type, 0, 1);
        present = r && r->data;
        if (present) {
            sub = r->sub;
            bytes.assign(r->data, r->data + r->length);
        }
    }
    // Puts back the record only. If the graphics were regenerated since take, the caller must run
    // dbRegen again.
    void restore(int e) const {
        if (present) {
            dbModifySrec(ctx(), e, type, sub, 1, bytes.data(), static_cast<int>(bytes.size()));
        } else {
            // Nothing was there before, so a record found now was added by the edit and has to go.
            dbDeleteSrec(ctx(), e, type, 0, 1);
        }
    }
};

// Must name the record that split_records writes for the same type, since break_entity_at saves
// only this one before the split. A mismatch would leave the entity cut after a failed break. 0
// means the type cannot be broken.
int record_changed_by_break(int type) {
    switch (type) {
    case EntityType::STRING:
    case EntityType::LINE: return RecordType::COORDINATE_LIST;
    case EntityType::ARC: return RecordType::ARC_PARAMETERS;
    case EntityType::ELLIPSE: return RecordType::ELLIPSE_PARAMETERS;
    default: return is_spline_kind(type) ? RecordType::CURVE_PARAMETERS : 0;
    }
}

void print_not_on_entity() { print_message("app_msg", msg::app::break_point_not_on_entity); }

// Splits the records of e and part; false when the point is refused.
bool split_records(int e, int part, int type, Point2 point, double parameter, bool* silent) {
    *silent = false;
    if (type == EntityType::STRING) {
        std::vector<Point2> pts;
        NearestSegment ns;
        if (!read_coordinate_list(ctx(), e, 0, 1, &pts) || !nearest_segment(ctx(), e, point.x, point.y, &ns))
            return false;
        // n is the index of the last vertex, not the count, so the segments run from 0 to n - 1.
        const int k = ns.segment, n = static_cast<int>(pts.size()) - 1;
        if (k < 0 || k + 1 > n) return false;
        const Point2 s = pts[size_t(k)], f = pts[size_t(k + 1)];
        std::vector<Point2> first, second;
        // A point this close to a vertex replaces it, which avoids a tiny extra segment beside the
        // break.
        auto near = [&](Point2 a) { return std::fabs(point.x - a.x) <= kTol && std::fabs(point.y - a.y) <= kTol; };
        int cut;     // vertices up to cut - 1 stay in the first part
        int resume;  // the second part goes on from this vertex
        if (near(s)) {
            // A break at the very first vertex would leave the first part with a single point; the
            // test of the last vertex below guards the second part in the same way.
            if (k == 0) return false;
            cut = k;
            resume = k + 1;
        } else if (near(f)) {
            if (k + 1 == n) return false;
            cut = k + 1;
            resume = k + 2;
        } else {
            // Only the box around the segment is checked here. That the point lies on the curve
            // itself comes from the snap or intersection made in brkent.
            const double x0 = std::min(s.x, f.x) - kTol, x1 = std::max(s.x, f.x) + kTol;
            const double y0 = std::min(s.y, f.y) - kTol, y1 = std::max(s.y, f.y) + kTol;
            if (point.x < x0 || point.x > x1 || point.y < y0 || point.y > y1) return false;
            cut = k + 1;
            resume = k + 1;
        }
        // Both parts get the break point. With vertices P0 to P3, a point inside segment 1 gives
        // cut 2 and resume 2: P0, P1, point and point, P2, P3. A point at P1 gives cut 1 and
        // resume 2, whether it was found as the end of segment 0 or the start of segment 1: P0,
        // point and point, P2, P3.
        first.assign(pts.begin(), pts.begin() + cut);
        first.push_back(point);
        second.push_back(point);
        second.insert(second.end(), pts.begin() + resume, pts.end());
        // The entity is written before the part, so a failure on the part leaves the entity
        // already cut; the caller's snapshot undoes that.
        return write_list(e, first) && write_list(part, second);
    }
    if (type == EntityType::ARC || type == EntityType::ELLIPSE) {
        double start = 0, end = 0;
        if (!read_angles(e, type, &start, &end)) return false;
        // For arcs and ellipses the parameter is a fraction of a full turn, not of the arc. An arc
        // from 1.5 pi to 2.5 pi with parameter 0.125 gives 0.25 pi, which is below the start and
        // so becomes 2.25 pi.
        double a = parameter * kTurn;
        if (a < start) a += kTurn;
        // The strict comparison refuses a break at either end, where one part would have no sweep.
        if (!(a > start && a < end)) return false;
        double s1 = start, e1 = a, s2 = a, e2 = end;
        // A part's start is kept below a full turn while its end may pass it. In the example above
        // the second part, 2.25 pi to 2.5 pi, is stored as 0.25 pi to 0.5 pi.
        if (s1 >= kTurn) {
            s1 -= kTurn;
            e1 -= kTurn;
        }
        if (s2 >= kTurn) {
            s2 -= kTurn;
            e2 -= kTurn;
        }
        return write_angles(e, type, s1, e1) && write_angles(part, type, s2, e2);
    }
    if (type == EntityType::LINE) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(ctx(), e, 0, 1, &pts) || pts.size() < 2) return false;
        // The parameter only decides whether the point is far enough from both ends; the new ends
        // use the point itself. The negated form refuses a NaN too.
        if (!(parameter >= 0.0001 && parameter <= 0.9999)) return false;
        std::vector<Point2> first = {pts[0], point}, second = {point, pts[1]};
        return write_list(e, first) && write_list(part, second);
    }
    if (is_spline_kind(type)) {
        const CurveParameters cp = curve_params(e);
        // The same margin in the curve's own parameter keeps either part from getting an empty
        // range. A range of 0 to 1 broken at 0.3 gives 0 to 0.3 and 0.3 to 1 over the same points.
        if (!(parameter >= cp.t0 + 0.0001 && parameter <= cp.t1 - 0.0001)) return false;
        return write_rec(e, RecordType::CURVE_PARAMETERS, CurveParameters{cp.t0, parameter}) &&
               write_rec(part, RecordType::CURVE_PARAMETERS, CurveParameters{parameter, cp.t1});
    }
    *silent = true;
    // The type has no rule for splitting, so the message about the point would be misleading and
    // is held back.
    return false;
}

// ------------------------------------------------------------------ picks

// Ends the command for an identification that gave nothing.
void check_result(const IdentsResult* r) {
    // This relies on abort_command not returning: the next line reads r.
    if (!r) abort_command(ABORT_ENTITY_PICK);
    if (r->count == 0) abort_command(ABORT_NORMAL);
}

struct Pick {
    int16_t entity;
    // Where the curve was picked. It selects the end to trim or the crossing meant, and is (0, 0)
    // when the pick kept no points.
    Point2 at;
};

// Copies the picks out so that the result can be released before the curves are edited.
std::vector<Pick> picks_of(const IdentsResult* r) {
    std::vector<Pick> out;
    for (int i = 0; i < r->count; ++i) out.push_back({r->ids[i], r->points ? r->points[i] : Point2{0, 0}});
    return out;
}

// The two- and many-curve modes of both commands: returns the end of the
// pick.
template <class Act>
char pairs_round(int maximum, int prompt, Act act) {
    Picks r = identify_entities(kActiveViewport, maximum, ENTS_KEEP_POINTS, prompt, &curves_mask(), nullptr);
    check_result(r.get());
    const char end = r->end;
    // One curve alone has nothing to cross, so the round is given up before any entity is touched.
    if (r->count < 2) give_up(pick_end(r), nullptr, 0, ABORT_TOO_FEW);
    const std::vector<Pick> picks = picks_of(r.get());
    r.reset();
    // With a maximum of two both curves are changed. Otherwise the first pick is only the cutting
    // curve, and passing false keeps it unchanged while the others are worked through in pick
    // order.
    if (maximum == 2) {
        act(picks[0], picks[1], true);
    } else {
        for (size_t i = 1; i < picks.size(); ++i) act(picks[0], picks[i], false);
    }
    return end;
}

// The curve and the location of the point modes; the curve is
// unhighlighted before the location is used.
bool curve_and_location(int flags, int curve_prompt, int location_flags, int location_prompt, Pick* curve,
                        Point2* location) {
    Picks r = identify_entities(kActiveViewport, 1, flags, curve_prompt, &curves_mask(), nullptr);
    check_result(r.get());
    // Kept in a local because the pick result is released before the highlight is taken off.
    int16_t e = r->ids[0];
    // Only a pick ended by ':' goes on to the location prompt.
    if (r->end != ':') give_up_before(Wanted::points, pick_end(r), &e, 1, ABORT_NOT_CONTINUED);
    curve->entity = e;
    curve->at = r->points ? r->points[0] : Point2{0, 0};
    r.reset();
    Picks loc = identify_locations(kActiveViewport, 1, location_flags, location_prompt, nullptr, nullptr);
    // Done before the location is checked, so the highlight also goes when no location was given.
    unhighlight_entities(&e, 1);
    if (!loc || loc->count < 1) give_up_after(pick_end(loc), nullptr, 0, ABORT_NO_LOCATION);
    *location = loc->points[0];
    // True asks the caller for another round.
    return loc->end == ':';
}

// The option typed first wins, whatever the order of modes: "Many Two" gives many. 0 means neither
// was given, which the commands treat as the single-curve point mode.
int first_mode_option(const ValueNode* values, std::initializer_list<int> modes) {
    for (const ValueNode* v = values; v; v = v->next)
        for (int m : modes)
            if (v->option_id == m) return m;
    return 0;
}

void trim_lines_to_length(double length) {
    Picks r = identify_entities(kActiveViewport, 100, ENTS_KEEP_POINTS, msg::kelda::pick_lines_to_trim_to_length,
                                &lines_mask(), nullptr);
    check_result(r.get());
    const char end = r->end;
    const std::vector<Pick> picks = picks_of(r.get());
    r.reset();
    for (const Pick& p : picks) {
        std::vector<Point2> pts;
        if (dbEntityType(ctx(), p.entity) != EntityType::LINE || !read_coordinate_list(ctx(), p.entity, 0, 1, &pts) ||
            pts.size() < 2)
            continue;
        const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y;
        const double len = std::hypot(dx, dy);
        if (!(len > 0)) continue;  // a line of zero length has no direction: left alone
        // The end nearer to the pick moves and the other stays fixed; at equal distances the
        // second end moves.
        const bool move_start = point_distance(p.at, pts[0]) < point_distance(p.at, pts[1]);
        // The order matters: erase while the old graphics still exist, stack the undo step before
        // the records change, then write, regenerate and draw.
        redraw_entity(p.entity, REDRAW_ERASE);
        dbStackUndo(ctx(), p.entity, kUndoChanged);
        // The unit direction is scaled from the fixed end. For (0, 0) to (3, 4) and length 10, a
        // pick near the second end moves it to (6, 8); a pick near the first moves that one to
        // (-3, -4).
        if (move_start) pts[0] = {pts[1].x - dx / len * length, pts[1].y - dy / len * length};
        else pts[1] = {pts[0].x + dx / len * length, pts[0].y + dy / len * length};
        write_list(p.entity, pts);
        dbRegen(ctx(), p.entity);
        redraw_entity(p.entity, REDRAW_PLAIN);
    }
    // This is what ends the endless loop in triment; returning means another round.
    if (end != ':') abort_command(ABORT_NORMAL);
}

}  // namespace

// ------------------------------------------------------------ operations

void trim_entity_end(int e, Point2 pick, Point2 new_end, double parameter) {
    const int type = dbEntityType(ctx(), e);
    if (type < 0) return;
    Point2 ends[2];
    double par = 0;
    // The end is chosen from the pick, not from the new end point, and before any record changes.
    // A result other than 1 counts as the second end.
    const bool first_end = entity_snap_point(e, SNAP_BOTH_ENDS_NEARER, pick, ends, &par) == 1;
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoChanged);
    if (type == EntityType::STRING) {
        std::vector<Point2> pts;
        NearestSegment ns;
        if (read_coordinate_list(ctx(), e, 0, 1, &pts) && nearest_segment(ctx(), e, new_end.x, new_end.y, &ns) &&
            ns.segment + 1 < static_cast<int>(pts.size())) {
            // The segment nearest to the new end is the one cut. When the new end lies beyond the
            // string, that segment is lengthened instead.
            const size_t k = size_t(ns.segment);
            const std::vector<Point2> old = pts;
            const int ki = ns.segment, old_last = static_cast<int>(old.size()) - 1;
            // The segments that stay keep their gaps; the trimmed (or
            // extended) one keeps those on what is left of it.
            GapMap kept;
            if (first_end) {
                // With vertices P0 to P4 and k = 2, the new end replaces P2 and the two vertices
                // before it go, leaving new end, P3, P4. Old segment 2 becomes segment 0, and old
                // segment 3 becomes segment 1. The point is set before the erase, which shifts the
                // indices.
                pts[k] = new_end;
                pts.erase(pts.begin(), pts.begin() + static_cast<long>(k));
                kept.follow(ki, old[k], old[k + 1], 0, new_end, old[k + 1]);
                kept.keep_run(ki + 1, 1, old_last - ki - 1);
            } else {
                // In the same string with k = 2, the new end replaces P3 and P4 goes. Segments 0
                // and 1 keep their numbers and whole length; segment 2 keeps its number but has a
                // new end.
                pts[k + 1] = new_end;
                pts.resize(k + 2);
                kept.keep_run(0, 0, ki);
                kept.follow(ki, old[k], old[k + 1], ki, old[k], new_end);
            }
            // Cleaning can drop vertices and so renumber the segments again; this copy is needed
            // to map the gaps across that second change.
            const std::vector<Point2> moved = pts;
            // The routine takes and returns the index of the last point, not a count. Below 1 no
            // segment remains, and the stored string is left as it was.
            const int last = clean_point_list(pts.data(), static_cast<int>(pts.size()) - 1, 0.0001,
                                              CLEAN_REPEATS | CLEAN_STRAIGHT, 0.0);
            if (last >= 1) {
                pts.resize(size_t(last) + 1);
                write_list(e, pts);
                const std::vector<HideGap> gaps = entity_gaps(e);
                // The gaps still carry the old segment numbers, so they pass through the trim
                // first and the cleaning second.
                if (!gaps.empty()) set_entity_gaps(e, cleaned_map(moved, pts).carry(kept.carry(gaps)));
            }
        }
    } else if (type == EntityType::ARC || type == EntityType::ELLIPSE) {
        bool ok = false;
        // The angle is worked out from the new end itself; the parameter argument is not used for
        // arcs and ellipses.
        const double a = conic_angle(e, type, new_end, &ok);
        double start = 0, end = 0;
        if (ok && read_angles(e, type, &start, &end)) {
            if (first_end) {
                start = a;
                if (end >= kTurn) end -= kTurn;
            } else {
                end = a;
                if (start >= kTurn) start -= kTurn;
            }
            // The end must lie above the start. Moving the start of an arc from 1.5 pi to 2.5 pi
            // to 1.75 pi first brings the end down to 0.5 pi, then back up to 2.5 pi. Equal angles
            // become a full turn.
            if (end <= start) end += kTurn;
            write_angles(e, type, start, end);
        }
    } else if (type == EntityType::LINE) {
        std::vector<Point2> pts;
        if (read_coordinate_list(ctx(), e, 0, 1, &pts) && pts.size() >= 2) {
            const std::vector<Point2> old = pts;
            pts[first_end ? 0 : 1] = new_end;
            write_list(e, pts);
            GapMap kept;
            kept.follow(0, old[0], old[1], 0, pts[0], pts[1]);
            carry_entity_gaps(e, kept);
        }
    } else if (is_spline_kind(type)) {
        CurveParameters cp = curve_params(e);
        (first_end ? cp.t0 : cp.t1) = parameter;
        // A range this short would leave almost no curve, so the record stays unchanged.
        if (std::fabs(cp.t1 - cp.t0) > 0.001) {
            // The parameter may pass the other end: for 0.2 to 0.6, moving the first end to 0.9
            // gives 0.6 to 0.9.
            if (cp.t0 > cp.t1) std::swap(cp.t0, cp.t1);
            write_rec(e, RecordType::CURVE_PARAMETERS, cp);
        }
    }
    // Reached even when no record was changed, because the entity was erased above and must be
    // shown again.
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

// A copied entity carries attribute values, but the definitions do not yet list it as a member.
// This links it to each one and drops values that cannot be linked.
void renew_attribute_members(int e) {
    for (int n = 1;;) {
        Srec* r = dbGetSrec(ctx(), e, RecordType::ATTRIBUTE_VALUE, 0, n);
        if (!r) break;
        int16_t definition = 0;
        const bool ok = r->data && r->length >= 2;
        if (ok) std::memcpy(&definition, r->data, sizeof definition);
        if (!ok || !dbAddAttrMember(ctx(), definition, e)) {
            dbDeleteSrec(ctx(), e, RecordType::ATTRIBUTE_VALUE, 0, n);
            // Deleting record n moves the next one into its place, so n stays; advancing here
            // would skip a record.
            continue;
        }
        ++n;
    }
}

// The entity keeps the piece from its start up to the point, and the returned new entity holds the
// rest. 0 means no split was made. Copying the whole entity first gives the part everything that
// the split does not rewrite.
int break_entity_at(int e, Point2 point, double parameter, int undo) {
    int type = 0, layer = 0, viewport = 0, depth = 0;
    if (!ctx() || dbEntityType(ctx(), e) < 0 || !dbExpandEntityHeader(ctx(), e, &type, &layer, &viewport, &depth))
        return 0;
    const int part = new_entity(type, layer, viewport, depth);
    if (!part || !dbCopyEntity(ctx(), e, part)) {
        print_message("app_msg", msg::app::no_memory_for_new_entity);
        if (part) dbDeleteEntity(ctx(), part);
        return 0;
    }
    // The copy's member lists would be one-sided: the part starts unlinked.
    for (int list : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST})
        while (dbDeleteSrec(ctx(), part, list, 0, 1)) {
        }
    redraw_entity(e, REDRAW_ERASE);
    if (undo) dbStackUndo(ctx(), e, kUndoChanged);
    Snapshot before;
    // Taken before the split, which may change the entity and then fail on the part.
    if (const int rt = record_changed_by_break(type)) before.take(e, rt);
    bool silent = false;
    if (!split_records(e, part, type, point, parameter, &silent)) {
        if (!silent) print_not_on_entity();
        // The graphics have not been regenerated yet, so putting back the record and redrawing is
        // enough here, unlike the failure below.
        before.restore(e);
        redraw_entity(e, REDRAW_PLAIN);
        dbDeleteEntity(ctx(), part);
        return 0;
    }
    const bool regenerated = dbRegen(ctx(), e) != 0;
    if (!regenerated || !dbRegen(ctx(), part)) {
        // The cut-off part cannot be shown: the entity gets its whole form back.
        dbDeleteEntity(ctx(), part);
        before.restore(e);
        dbRegen(ctx(), e);
        redraw_entity(e, REDRAW_PLAIN);
        return 0;
    }
    // Left until the break can no longer fail, so that no definition lists a part that is then
    // deleted.
    renew_attribute_members(part);
    redraw_entity(part, REDRAW_PLAIN);
    if (undo) dbStackUndo(ctx(), part, kUndoCreated);
    redraw_entity(e, REDRAW_PLAIN);
    return part;
}

// ------------------------------------------------------------ commands

// Trim Entity [Two | Many | Length r] : curve, new end ...
void triment(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    const int mode = first_mode_option(values, {opt::triment::two, opt::triment::many, opt::triment::length});
    if (mode == opt::triment::length) {
        const ValueNode* n = find_option(opt::triment::length, values);
        const double length = n ? option_real(n, 0) : 0.0;
        if (length == 0) abort_command(ABORT_ZERO_LENGTH);
        // Has no exit of its own: abort_command, called inside the round, ends the command.
        for (;;) trim_lines_to_length(length);
    }
    for (;;) {
        char end;
        if (mode == opt::triment::two || mode == opt::triment::many) {
            end = pairs_round(mode == opt::triment::two ? 2 : 1000,
                              mode == opt::triment::two ? msg::kelda::pick_two_curves_to_trim
                                                        : msg::kelda::pick_trimming_curve_then_curves,
                              [](const Pick& a, const Pick& b, bool both) {
                                  Point2 p;
                                  double pars[2];
                                  // Holds one parameter per curve for the same crossing, each in
                                  // its own curve's terms. A pair that does not cross is skipped
                                  // and the remaining pairs go on.
                                  if (!intersection_snap(a.entity, b.entity, a.at, b.at, &p, pars)) return;
                                  if (both) trim_entity_end(a.entity, a.at, p, pars[0]);
                                  trim_entity_end(b.entity, b.at, p, pars[1]);
                              });
        } else {
            Pick c;
            Point2 at;
            const bool more = curve_and_location(ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS,
                                                 msg::kelda::pick_curve_to_trim, LOCS_IGNORED,
                                                 msg::kelda::pick_new_end_point, &c, &at);
            Point2 out[2];
            double par = 0;
            // The location is moved onto the curve before trimming, while the place where the
            // curve was picked decides which end moves.
            if (entity_snap_point(c.entity, SNAP_NEAR, at, out, &par)) trim_entity_end(c.entity, c.at, out[0], par);
            end = more ? ':' : '\n';
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Break Entity [Two | Many] [Group] : curve, break point ...
void brkent(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    const int mode = first_mode_option(values, {opt::brkent::two, opt::brkent::many});
    const bool group = find_option(opt::brkent::group, values) != nullptr;
    auto split = [group](int e, Point2 p, double par) {
        const int part = break_entity_at(e, p, par, 1);
        // A refused break returns 0, and then there is nothing to group. The part starts without
        // the entity's old links, so the group is made here.
        if (part && group) {
            const int16_t ids[2] = {static_cast<int16_t>(e), static_cast<int16_t>(part)};
            dbConnect(ctx(), 0, ids, 2, RecordType::EQUAL_LIST, kLinkUserGroup);
        }
    };
    for (;;) {
        char end;
        if (mode == opt::brkent::two || mode == opt::brkent::many) {
            end = pairs_round(mode == opt::brkent::two ? 2 : 1000,
                              mode == opt::brkent::two ? msg::kelda::pick_two_curves_to_break
                                                       : msg::kelda::pick_breaking_curve_then_curves,
                              [&split](const Pick& a, const Pick& b, bool both) {
                                  Point2 p;
                                  double pars[2];
                                  if (!intersection_snap(a.entity, b.entity, a.at, b.at, &p, pars)) return;
                                  // The crossing is worked out once, before either curve is cut,
                                  // so both are broken at the same point. In many mode the first
                                  // curve stays whole for the later pairs.
                                  if (both) split(a.entity, p, pars[0]);
                                  split(b.entity, p, pars[1]);
                              });
        } else {
            Pick c;
            Point2 at;
            // No pick points are requested here, unlike in triment: a break has no end to choose,
            // so only the location counts.
            const bool more = curve_and_location(ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_curve_to_break, 0,
                                                 msg::kelda::pick_break_point, &c, &at);
            Point2 out[2];
            double par = 0;
            if (entity_snap_point(c.entity, SNAP_NEAR, at, out, &par)) split(c.entity, out[0], par);
            end = more ? ':' : '\n';
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void edit_register_commands() {
    register_command_handler("triment", triment);
    register_command_handler("brkent", brkent);
    edit_register_delete();
    edit_register_transform();
    edit_register_fillet();
    edit_register_stretch();
    edit_register_explode();
    edit_register_curveedit();
}
