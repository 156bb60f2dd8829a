// genfil and gencham: the fillet arc and the chamfer cut between two picked
// entities, with the trims that bring the picked entities back to the joint.
#include "edit/fillet.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "draw/circles.h"
#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::ctx;
using cmd::kPi;
using cmd::kTurn;

// creation_options reads the layer and depth as options 1 and 2 and the
// pen's font and weight just below its switch: the arc and the chamfer line
// take the first pick's look, but a bad soft font or attribute still ends
// the command.
static_assert(opt::genfil::layer == kOptLayer && opt::genfil::depth == kOptDepth &&
              opt::genfil::pen_font == opt::genfil::pen + 1 && opt::genfil::pen_weight == opt::genfil::pen + 2);
static_assert(opt::gencham::layer == kOptLayer && opt::gencham::depth == kOptDepth &&
              opt::gencham::pen_font == opt::gencham::pen + 1 && opt::gencham::pen_weight == opt::gencham::pen + 2);

// The plain difference of two directions, each taken in 0..2 pi. A line is
// tangent to the fillet, so its direction is the reference or its reverse:
// the two are never close to either side of the zero direction.
double angle_apart(double a, double b) { return std::fabs(angles::fold(a) - angles::fold(b)); }

double direction(Point2 from, Point2 to) { return dbAtan2(to.y - from.y, to.x - from.x); }

bool read_arc(int e, Point2* centre, ArcParameters* arc) {
    if (!read_first_point(ctx(), e, centre)) return false;
    return recordRead(dbGetSrec(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1), arc);
}

bool write_arc(int e, const ArcParameters& arc) {
    return dbModifySrec(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1, &arc, sizeof arc) != 0;
}

bool write_segment_list(int e, const NearestSegment& ns, const std::vector<Point2>& pts) {
    return dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, ns.record_sub, ns.record_index, pts.data(),
                        static_cast<int>(pts.size() * sizeof(Point2))) != 0;
}

// Erases, changes through `edit`, regenerates and draws.
template <class Edit>
void edit_shown(int e, Edit edit) {
    redraw_entity(e, REDRAW_ERASE);
    edit();
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

struct Tangent {
    int type = 0;
    Point2 point{};
    double angle = 0;
    bool inner = false;        // arcs: the fillet lies inside the arc's circle
    NearestSegment segment{};  // polylines: the picked segment
    bool has_segment = false;
};

bool is_polyline(int type) {
    return type == EntityType::STRING || type == EntityType::POLYGON || type == EntityType::LINE ||
           type == EntityType::NETLINE || type == EntityType::XHATCH;
}

bool tangent_of(const FilletPick& pick, Point2 o, double r, Tangent* t) {
    t->type = dbEntityType(ctx(), pick.entity);
    if (is_polyline(t->type)) {
        if (!nearest_segment(ctx(), pick.entity, pick.at.x, pick.at.y, &t->segment)) return false;
        t->has_segment = true;
        const Point2 seg[2] = {t->segment.first, t->segment.second};
        Point2 hits[2];
        const int n = line_circle_intersection(seg, o, r, hits);
        if (n == 0) return false;
        t->point = n == 1 ? hits[0] : Point2{(hits[0].x + hits[1].x) / 2, (hits[0].y + hits[1].y) / 2};
    } else if (t->type == EntityType::ARC) {
        Point2 c;
        ArcParameters arc;
        if (!read_arc(pick.entity, &c, &arc)) return false;
        const double d = point_distance(c, o);
        if (!(d > 0)) return false;  // concentric: no single tangent point
        const double ux = (c.x - o.x) / d * r, uy = (c.y - o.y) / d * r;
        t->inner = !(d > r && d > arc.radius);
        const bool away = t->inner && r <= arc.radius;
        t->point = away ? Point2{o.x - ux, o.y - uy} : Point2{o.x + ux, o.y + uy};
    } else if (t->type == EntityType::CPOINT) {
        if (!read_first_point(ctx(), pick.entity, &t->point)) return false;
    } else {
        return false;
    }
    t->angle = direction(o, t->point);
    return true;
}

// The end of a line or end segment that moves to the tangent point: the
// second when the segment runs away from the reference direction.
bool moves_second_point(Point2 first, Point2 second, double reference) {
    return angle_apart(direction(first, second), reference) >= 1.0;
}

void trim_to_tangent(int e, const Tangent& t, bool first, double start, double end) {
    const double reference = angles::fold(first ? start - kPi / 2 : end + kPi / 2);
    if (t.type == EntityType::LINE) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(ctx(), e, t.segment.record_sub, t.segment.record_index, &pts) || pts.size() < 2)
            return;
        pts[moves_second_point(pts[0], pts[1], reference) ? 1 : 0] = t.point;
        edit_shown(e, [&] { write_segment_list(e, t.segment, pts); });
    } else if (t.type == EntityType::ARC) {
        Point2 c;
        ArcParameters arc;
        if (!read_arc(e, &c, &arc)) return;
        if (first) {
            if (t.inner) arc.end_angle = start;
            else arc.start_angle = start + kPi;
        } else {
            if (t.inner) arc.start_angle = end;
            else arc.end_angle = end + kPi;
        }
        arc.start_angle = angles::fold(arc.start_angle);
        arc.end_angle = angles::fold(arc.end_angle);
        if (arc.end_angle < arc.start_angle) arc.end_angle += kTurn;
        edit_shown(e, [&] { write_arc(e, arc); });
    } else if (t.type == EntityType::STRING) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(ctx(), e, t.segment.record_sub, t.segment.record_index, &pts)) return;
        const int k = t.segment.segment, last = static_cast<int>(pts.size()) - 1;
        if (k < 0 || k + 1 > last) return;
        if (k != 0 && k + 1 != last) return;  // only an end segment is trimmed
        const bool two = last == 1;
        int moved = -1;
        if (moves_second_point(pts[size_t(k)], pts[size_t(k + 1)], reference)) {
            if (two || k != 0) moved = k + 1;
        } else if (two || k == 0) {
            moved = k;
        }
        if (moved < 0) return;
        pts[size_t(moved)] = t.point;
        edit_shown(e, [&] { write_segment_list(e, t.segment, pts); });
    }
}

}  // namespace

int compute_fillet(const FilletPick picks_in[2], double radius, Point2* centre, double* start, double* end,
                   int trim_mode, int keep_order) {
    FilletPick picks[2] = {picks_in[0], picks_in[1]};
    Point2 o;
    if (!tangent_circle(radius, picks[0].entity, picks[1].entity, picks[0].at, picks[1].at, &o)) return 0;
    Tangent t[2];
    for (int i = 0; i < 2; ++i)
        if (!tangent_of(picks[i], o, radius, &t[i])) return 0;
    double s = t[0].angle, f = t[1].angle;
    bool trim[2] = {(trim_mode & TRIM_FIRST) != 0, (trim_mode & TRIM_SECOND) != 0};
    if (!keep_order && (f < s ? f + kTurn : f) - s > kPi) {
        std::swap(picks[0], picks[1]);
        std::swap(t[0], t[1]);
        std::swap(s, f);
        std::swap(trim[0], trim[1]);
    }
    for (int i = 0; i < 2; ++i)
        if (trim[i]) dbStackUndo(ctx(), picks[i].entity, kUndoChanged);
    for (int i = 0; i < 2; ++i)
        if (trim[i]) trim_to_tangent(picks[i].entity, t[i], i == 0, s, f);
    *centre = o;
    *start = s;
    *end = f;
    return 1;
}

namespace {

struct ChamferSide {
    NearestSegment ns{};
    Point2 seg[2]{};
    Point2 kept{};
    bool kept_is_second = false;
};

// The kept end of a segment against the other segment's line.
void choose_kept(ChamferSide* s, const Point2 other[2], Point2 corner, Point2 pick) {
    const int a = side_of_segment(other, s->seg[0]), b = side_of_segment(other, s->seg[1]);
    if (a == b) {
        s->kept_is_second = point_distance(s->seg[1], corner) > point_distance(s->seg[0], corner);
    } else {
        s->kept_is_second = side_of_segment(other, pick) == b;
    }
    s->kept = s->seg[s->kept_is_second ? 1 : 0];
}

Point2 along(Point2 from, Point2 towards, double distance) {
    const double d = point_distance(from, towards);
    if (!(d > 0)) return from;
    return {from.x + (towards.x - from.x) / d * distance, from.y + (towards.y - from.y) / d * distance};
}

// The cut end replaces the list's end the segment lies at: the first point
// when the kept end is the segment's second point, else the last point.
void trim_chamfer(int e, const ChamferSide& s, Point2 cut) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(ctx(), e, s.ns.record_sub, s.ns.record_index, &pts)) return;
    dbStackUndo(ctx(), e, kUndoChanged);
    pts[s.kept_is_second ? 0 : pts.size() - 1] = cut;
    edit_shown(e, [&] { write_segment_list(e, s.ns, pts); });
}

}  // namespace

int compute_chamfer(const FilletPick picks[2], double a, double b, double angle, int angle_mode, int trim_mode,
                    Point2 out[2]) {
    ChamferSide side[2];
    for (int i = 0; i < 2; ++i) {
        if (!nearest_segment(ctx(), picks[i].entity, picks[i].at.x, picks[i].at.y, &side[i].ns)) return 0;
        const NearestSegment& ns = side[i].ns;
        if (ns.segment != 0 && ns.segment + 1 != ns.last) return 0;
        side[i].seg[0] = ns.first;
        side[i].seg[1] = ns.second;
    }
    Point2 x;
    if (!line_line_intersection(side[0].seg, side[1].seg, &x)) return 0;
    choose_kept(&side[0], side[1].seg, x, picks[0].at);
    choose_kept(&side[1], side[0].seg, x, picks[1].at);
    // The cut replaces the end of the list beyond the corner; a segment that
    // leads on into the rest of its string at that end cannot be cut.
    for (const ChamferSide& s : side) {
        const bool cuts_first = s.kept_is_second;
        if (cuts_first ? s.ns.segment != 0 : s.ns.segment + 1 != s.ns.last) return 0;
    }
    const Point2 p1 = along(x, side[0].kept, a);
    Point2 p2;
    if (!angle_mode) {
        p2 = along(x, side[1].kept, b);
    } else {
        const Point2 k1x[2] = {side[0].kept, x};
        const double turn = side_of_segment(k1x, side[1].kept) < 0 ? angle : -angle;
        const double dir = direction(side[0].kept, x) + turn;
        const Point2 cut[2] = {p1, {p1.x + std::cos(dir), p1.y + std::sin(dir)}};
        const Point2 second[2] = {x, side[1].kept};
        if (!line_line_intersection(cut, second, &p2)) return 0;
    }
    if (trim_mode & TRIM_FIRST) trim_chamfer(picks[0].entity, side[0], p1);
    if (trim_mode & TRIM_SECOND) trim_chamfer(picks[1].entity, side[1], p2);
    out[0] = p1;
    out[1] = p2;
    return 1;
}

namespace {

// The trim mode of the command's no-trim, trim-first and trim-second options.
int trim_mode_of(const ValueNode* values, int no_trim, int trim_first, int trim_second) {
    if (find_option(no_trim, values)) return 0;
    if (find_option(trim_first, values)) return TRIM_FIRST;
    if (find_option(trim_second, values)) return TRIM_SECOND;
    return TRIM_FIRST | TRIM_SECOND;
}

// Picks the two entities of a cycle; returns the end of the pick.
char pick_two(const EntityTypeMask& mask, FilletPick picks[2]) {
    Picks r = pick_entities_or_end(2, ENTS_KEEP_POINTS, 0, &mask, {.aborted = ABORT_LOCATION_PICK});
    if (r->count != 2 || !r->points) give_up(pick_end(r), nullptr, 0, ABORT_BAD_DEFINITION);
    for (int i = 0; i < 2; ++i) picks[i] = {r->ids[i], r->points[i]};
    return r->end;
}

// Layer, depth and pen or line style of the first pick.
struct Look {
    int layer = kActiveLayer, depth = kActiveDepth, font = 0, weight = 1;
    KdFont kd{};
    bool has_style = false;
};

Look look_of(int e) {
    Look l;
    if (const EntityHeader* h = dbEntityHeader(ctx(), e)) {
        l.layer = h->layer;
        l.depth = h->depth;
    }
    l.has_style = entity_font_data(e, &l.font, &l.weight, &l.kd) == 3;
    return l;
}

void no_solution() { print_message("app_msg", msg::app::no_solution_found); }

void finish(int e, AttributeNode* attributes) {
    if (!e) abort_command(ABORT_NOT_CREATED);
    CreationOptions done;
    done.attributes = attributes;
    finish_created_entity(e, done);
}

}  // namespace

// Generate Fillet [Layer n] [Depth n] Radius r [Notrim | Trimfirst | Trimsecond] [Order]
//     [Pen [Font n] [Weight n] | Style ...] [Attributes ...] : two entities ...
void genfil(ValueNode* values, char) {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::CPOINT,
                                                         EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH,
                                                         EntityType::NETLINE});
    const ValueNode* r = find_option(opt::genfil::radius, values);
    if (!r) {
        print_message("app_msg", msg::app::radius_must_be_entered);
        abort_command(ABORT_NORMAL);
    }
    const double radius = option_real(r, 0);
    if (radius == 0) abort_command(ABORT_NORMAL);
    CreationOptions options;
    creation_options(values, opt::genfil::pen, &options);
    const int trim = trim_mode_of(values, opt::genfil::notrim, opt::genfil::trimfirst, opt::genfil::trimsecond);
    const int keep_order = find_option(opt::genfil::order, values) != nullptr;
    char end;
    do {
        FilletPick picks[2];
        end = pick_two(mask, picks);
        Point2 o;
        double start = 0, stop = 0;
        if (!compute_fillet(picks, std::fabs(radius), &o, &start, &stop, trim, keep_order)) {
            no_solution();
            continue;
        }
        const Look l = look_of(picks[0].entity);
        const int e = new_arc_entity(std::fabs(radius), o.x, o.y, start, stop, 0, l.has_style ? &l.kd : nullptr,
                                     l.layer, l.depth, l.font, l.weight, kActiveViewport, 1);
        finish(e, options.attributes);
    } while (end == ':');
    abort_command(ABORT_NORMAL);
}

// Generate Chamfer [Layer n] [Depth n] Distance r [Other r | Angle r] [Notrim | Trimfirst | Trimsecond]
//     [Pen [Font n] [Weight n] | Style ...] : two lines ...
void gencham(ValueNode* values, char) {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING, EntityType::LINE});
    const ValueNode* na = find_option(opt::gencham::distance, values);
    if (!na) abort_command(ABORT_NORMAL);
    const double a = option_real(na, 0);
    const ValueNode* nb = find_option(opt::gencham::other, values);
    const ValueNode* nangle = find_option(opt::gencham::angle, values);
    const int angle_mode = !nb && nangle;
    const double b = nb ? option_real(nb, 0) : a;
    const double angle = nangle ? option_real(nangle, 0) * kPi / 180 : 0;
    CreationOptions options;
    creation_options(values, opt::gencham::pen, &options);
    const int trim = trim_mode_of(values, opt::gencham::notrim, opt::gencham::trimfirst, opt::gencham::trimsecond);
    char end;
    do {
        FilletPick picks[2];
        end = pick_two(mask, picks);
        Point2 cut[2];
        if (!compute_chamfer(picks, a, b, angle, angle_mode, trim, cut)) {
            no_solution();
            continue;
        }
        const Look l = look_of(picks[0].entity);
        const int e = new_line_entity(cut, -1, l.has_style ? &l.kd : nullptr, l.layer, l.depth, l.font, l.weight,
                                      kActiveViewport, 1);
        finish(e, nullptr);
    } while (end == ':');
    abort_command(ABORT_NORMAL);
}

void edit_register_fillet() {
    register_command_handler("genfil", genfil);
    register_command_handler("gencham", gencham);
}
