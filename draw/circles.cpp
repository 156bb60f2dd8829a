// drawcpt, drawcir and drawarc: construction points, circles (full-turn ARC
// entities, or their isometric ellipses) and arcs, from option values and
// picks; and the solver of a circle of given radius touching two objects.
#include "draw/circles.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <algorithm>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::ctx;
using cmd::kDegreeShort;
using cmd::kTurn;
using cmd::kTurnShort;

// The location picks in this source pass these flags, both through pick_locations and in the
// direct calls of circle_tangent_picks and concentric_arc.
constexpr int kLocationFlags = LOCS_IGNORED;
// circle_tangent_picks needs the picked points as well as the entity numbers: it gives up when the
// result has no points, since the points choose the segment of a line object and the circle among
// several solutions.
constexpr int kEntityFlags = ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS;

// The isometric plane of the isoplane option (its value + 1), 0 without it.
int iso_plane(const ValueNode* o) { return o ? option_int(o, 0) + 1 : 0; }

// Locations for a command's picks: an aborted pick ends the command.
Picks pick_locations(int maximum, int prompt) {
    // A null result ends the command here, but a result with no points is returned, so callers
    // must still check the count before they read a point.
    Picks r = identify_locations(kActiveViewport, maximum, kLocationFlags, prompt, nullptr, nullptr);
    if (!r) abort_command(ABORT_LOCATION_PICK);
    return r;
}

// One circle or arc, drawn as an ARC or, with the ellipse option in an
// isometric plane, as its isometric ellipse. 0 when it could not be made.
int make_arc(const ArcParameters& arc, Point2 centre, int plane, bool ellipse, bool full,
             const CreationOptions& options) {
    int e = 0;
    // Both the plane and the ellipse option are needed for an ellipse. With only one of them the
    // entity stays an ARC, and the plane number goes into it.
    if (plane && ellipse) {
        EllipseParameters el = arc_to_iso_ellipse(arc, plane);
        // Angle 0 and a full turn are the same point of the circle, so their mapped angles can
        // differ by rounding alone. Setting the range outright keeps a circle from becoming a
        // sliver of an arc.
        if (full) el.start_angle = 0.0, el.end_angle = kTurn;
        e = new_ellipse_entity(el.major, el.minor, centre.x, centre.y, el.start_angle, el.end_angle, el.inclination, 0,
                               options.soft(), options.layer, options.depth, options.hard_font, options.weight,
                               kActiveViewport, 1);
    } else {
        e = new_arc_entity(arc.radius, centre.x, centre.y, arc.start_angle, arc.end_angle, plane, options.soft(),
                           options.layer, options.depth, options.hard_font, options.weight, kActiveViewport, 1);
    }
    if (e) finish_created_entity(e, options);
    return e;
}

// Kinds of the objects a tangent circle touches, in the order the pairs are
// solved.
enum Kind { FREE_POINT = 0, CONSTRUCTION_POINT = 1, LINE_OBJECT = 2, ARC_OBJECT = 3 };

// Number 0 marks a picked location instead of an entity, so it counts as a free point, as does an
// entity of a type not handled here, such as XHATCH. The order of the Kind values matters:
// tangent_circle sorts by it and tests for "at most CONSTRUCTION_POINT".
Kind kind_of(int e) {
    if (e == 0 || dbEntityType(ctx(), e) < 0) return FREE_POINT;
    const int type = dbEntityType(ctx(), e);
    if (type == EntityType::CPOINT) return CONSTRUCTION_POINT;
    if (is_line_object(type)) return LINE_OBJECT;
    if (type == EntityType::ARC) return ARC_OBJECT;
    return FREE_POINT;
}

// The first four values index kMaximum and kPrompt in drawcir, so they must stay first and in this
// order. Tangent and Concentric are handled before those tables are read.
enum class CircleMode { Centres, CentrePoint, Diameter, ThreePoints, Tangent, Concentric };

}  // namespace

// These types are handled through the one segment nearest the pick (segment_near), so a polygon or
// string counts as that single edge and not as a whole.
bool is_line_object(int type) {
    return type == EntityType::STRING || type == EntityType::POLYGON || type == EntityType::LINE ||
           type == EntityType::NETLINE;
}

// seg is written only on success; on false the caller's two points are unchanged.
bool segment_near(int e, Point2 pick, Point2 seg[2]) {
    NearestSegment ns{};
    if (!nearest_segment(ctx(), e, pick.x, pick.y, &ns)) return false;
    seg[0] = ns.first;
    seg[1] = ns.second;
    return true;
}

// True only for an entity with a first point, a complete parameter record and a finite radius
// above zero. The outputs may already be written when the radius check refuses, so use them only
// after true.
bool arc_of(int e, Point2* centre, ArcParameters* p) {
    if (!read_first_point(ctx(), e, centre)) return false;
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1, &length);
    // The length is checked before the copy, as a shorter record would make memcpy read past its
    // end.
    if (!data || length < int(sizeof(ArcParameters))) return false;
    std::memcpy(p, data, sizeof *p);
    return p->radius > 0.0 && std::isfinite(p->radius);
}

// The plane's matrix maps the circle point (cos t, sin t) to (a cos t + b sin t, c cos t + d sin
// t), which traces an ellipse. The axes come from the matrix, then the arc's two ends are mapped
// to angles on that ellipse.
EllipseParameters arc_to_iso_ellipse(const ArcParameters& arc, int plane) {
    double m[4];
    plane_matrix(plane, m);
    // Semi-axes: the singular values of the plane's matrix times the radius;
    // the major axis along the image of the first singular direction.
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    // p, q and r are the entries of the matrix's transpose times itself, whose eigenvalues are the
    // squares of the singular values. For a=1, b=c=0, d=0.5: p=1, q=0, r=0.25.
    const double p = a * a + c * c, q = a * b + c * d, r = b * b + d * d;
    // The eigenvalues are mean + diff and mean - diff. In the same example mean=0.625 and
    // diff=0.375, giving 1 and 0.25, so s1=1 and s2=0.5; a radius of 10 becomes semi-axes 10 and
    // 5.
    const double mean = (p + r) / 2.0, diff = std::sqrt((p - r) * (p - r) / 4.0 + q * q);
    // Rounding can take mean - diff slightly below zero for a nearly flat image; the lower limit
    // of 0 keeps the square root from giving NaN.
    const double s1 = std::sqrt(mean + diff), s2 = std::sqrt(std::max(0.0, mean - diff));
    const double theta = 0.5 * std::atan2(2.0 * q, p - r);  // first singular direction
    // (ux, uy) is where the first singular direction lands after the mapping; its angle is the
    // inclination of the major axis.
    const double ux = a * std::cos(theta) + b * std::sin(theta), uy = c * std::cos(theta) + d * std::sin(theta);
    EllipseParameters out{};
    out.major = arc.radius * s1;
    out.minor = arc.radius * s2;
    out.inclination = std::atan2(uy, ux);
    // The ellipse angle of the image of a circle point.
    auto angle_of = [&](double t) {
        const double x = a * std::cos(t) + b * std::sin(t), y = c * std::cos(t) + d * std::sin(t);
        const double ci = std::cos(out.inclination), si = std::sin(out.inclination);
        // The point is turned back by the inclination, so that lx runs along the major axis and ly
        // along the minor one.
        const double lx = ci * x + si * y, ly = -si * x + ci * y;
        // Dividing by the semi-axis factors gives the parametric angle, not the polar one. With
        // s1=1 and s2=0.5, the circle point at 45 degrees lands at (0.707, 0.354) and still gives
        // 45 degrees. A flat image (s2 of 0) takes 0 for the minor part instead of dividing by
        // zero.
        return angles::fold(std::atan2(s2 > 0 ? ly / s2 : 0.0, lx / s1));
    };
    double start = angle_of(arc.start_angle), end = angle_of(arc.end_angle);
    if (a * d - b * c < 0) std::swap(start, end);  // a mirroring plane turns the arc round
    // The end must lie past the start: 350 to 10 degrees becomes 350 to 370. Equal angles become a
    // full turn.
    if (end <= start) end += kTurn;
    out.start_angle = start;
    out.end_angle = end;
    return out;
}

// Finds the centres of the circles of this radius that touch both objects and keeps the one that
// fits the picks best. Returns 0, with centre unwritten, when an object's geometry can't be read
// or no circle exists.
int tangent_circle(double radius, int first, int second, Point2 pick1, Point2 pick2, Point2* centre) {
    int e[2] = {first, second};
    Kind kind[2] = {kind_of(first), kind_of(second)};
    Point2 pick[2] = {pick1, pick2};
    // Sorting by kind leaves six pairings to solve instead of every order of the two. Entity, kind
    // and pick are swapped together, because the geometry read below uses all three by the same
    // index.
    if (kind[0] > kind[1]) {
        std::swap(e[0], e[1]);
        std::swap(kind[0], kind[1]);
        std::swap(pick[0], pick[1]);
    }
    // Each object's geometry: its point, segment or circle.
    Point2 point[2] = {pick[0], pick[1]}, seg[2][2]{}, circle_centre[2]{};
    double circle_radius[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        switch (kind[i]) {
        // A free point needs no reading: point[i] already holds the pick.
        case FREE_POINT: break;
        case CONSTRUCTION_POINT:
            if (!read_first_point(ctx(), e[i], &point[i])) return 0;
            break;
        case LINE_OBJECT:
            if (!segment_near(e[i], pick[i], seg[i])) return 0;
            break;
        case ARC_OBJECT: {
            ArcParameters p{};
            if (!arc_of(e[i], &circle_centre[i], &p)) return 0;
            circle_radius[i] = p.radius;
            break;
        }
        }
    }
    // After the sort, a pair with at least one point always has it at index 0, so this one test
    // covers both point kinds.
    const bool point0 = kind[0] <= CONSTRUCTION_POINT;
    Point2 candidates[8];
    int count = 0;
    if (point0 && kind[1] <= CONSTRUCTION_POINT) {
        count = circles_through_two_points(radius, point[0], point[1], candidates);
    } else if (point0 && kind[1] == LINE_OBJECT) {
        count = circles_tangent_line_point(radius, point[0], seg[1], candidates);
    } else if (point0 && kind[1] == ARC_OBJECT) {
        count = circles_tangent_circle_point(radius, point[0], circle_centre[1], circle_radius[1], candidates);
    } else if (kind[0] == LINE_OBJECT && kind[1] == LINE_OBJECT) {
        count = circles_tangent_two_lines(radius, seg[0], seg[1], candidates);
    } else if (kind[0] == LINE_OBJECT && kind[1] == ARC_OBJECT) {
        count = circles_tangent_line_circle(radius, seg[0], circle_centre[1], circle_radius[1], candidates);
    } else {
        count = circles_tangent_two_circles(radius, circle_centre[0], circle_radius[0], circle_centre[1],
                                            circle_radius[1], candidates);
    }
    if (count <= 0) return 0;
    if (count > 8) count = 8;
    const double r2 = radius * radius;
    int best = 0;
    double best_score = 0;
    for (int i = 0; i < count; ++i) {
        // The score is zero when the circle passes through both picks and grows as it misses them.
        // For radius 5 and picks (0,0) and (6,0), a centre at (3,4) scores |25-25| + |25-25| = 0.
        const double score = std::fabs(point_distance_squared(pick[0], candidates[i]) - r2) +
                             std::fabs(point_distance_squared(pick[1], candidates[i]) - r2);
        // The strict comparison keeps the earlier candidate on a tie. Two free points score (3,4)
        // and (3,-4) alike in that example, so the solver's order decides.
        if (i == 0 || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    *centre = candidates[best];
    return 1;
}

// With a radius it takes two objects, each an entity or a point to pass through, and solves for
// the centre. With radius 0 it takes one entity and a centre point, and derives the radius.
// Returns 0 only for the second form when the entity yields no distance; its other failures end
// the command here.
int circle_tangent_picks(double radius, double* out_radius, double* cx, double* cy, char* end) {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::CPOINT,
                                                         EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH,
                                                         EntityType::NETLINE});
    Picks r = identify_entities(kActiveViewport, radius == 0.0 ? 1 : 2, kEntityFlags, msg::kelda::pick_objects_to_touch,
                                &mask, nullptr);
    if (!r || r->count < 1 || !r->points) give_up();
    const int picked = r->count > 2 ? 2 : r->count;
    // Numbers and points are copied out because the pick result is released before the next pick.
    // An unused second slot gets entity number 0.
    int16_t ids[2] = {r->ids[0], picked > 1 ? r->ids[1] : int16_t(0)};
    Point2 picks[2] = {r->points[0], picked > 1 ? r->points[1] : r->points[0]};
    char last = r->end;
    r.reset();

    // Radius 0 always asks for one location. Otherwise the locations fill up to two objects: one
    // entity picked leaves one to ask for, two leave none.
    const int missing = radius == 0.0 ? 1 : 2 - picked;
    int objects = picked;
    if (missing > 0) {
        // The entity pick must have ended with ':' for the location pick to follow; any other end
        // gives up.
        if (last != ':') give_up_before(Wanted::points, PickEnd{picked, last, true}, ids, picked);
        Picks l = identify_locations(kActiveViewport, missing, kLocationFlags, msg::kelda::pick_point_to_pass_through,
                                     nullptr, nullptr);
        if (!l || l->count < 1) give_up_after(pick_end(l), ids, picked);
        for (int i = 0; i < l->count && objects < 2; ++i) {
            // Entity number 0 makes kind_of treat this object as a free point, and the radius 0
            // form below tests for it.
            ids[objects] = 0;
            picks[objects++] = l->points[i];
        }
        last = l->end;
    }
    // Only the first `picked` numbers are entities; the slots filled from locations hold 0.
    unhighlight_entities(ids, picked);
    *end = last;

    if (radius != 0.0) {
        if (objects != 2) abort_command(ABORT_NORMAL);
        Point2 centre{};
        if (!tangent_circle(radius, ids[0], ids[1], picks[0], picks[1], &centre)) {
            // This failure shows its own sign and ends the command here, so the caller's bad
            // definition message does not appear.
            console_putc('\\');
            abort_command(ABORT_NORMAL);
        }
        *out_radius = radius;
        *cx = centre.x;
        *cy = centre.y;
        return 1;
    }

    // No radius: the free point is the centre, the radius its distance from
    // the entity.
    if (objects != 2 || ids[1] != 0) abort_command(ABORT_NORMAL);
    const Point2 p = picks[1];
    const int type = dbEntityType(ctx(), ids[0]);
    double rr = 0;
    if (is_line_object(type)) {
        Point2 seg[2];
        double a = 0, b = 0, c = 0;
        // A segment without a line equation is refused by returning 0, so the caller reports it.
        if (!segment_near(ids[0], picks[0], seg) || !line_equation(seg, &a, &b, &c)) return 0;
        // This is the distance only because a and b form a unit normal. The line y=2 as (0, 1, -2)
        // and the point (3,5) give 3. It measures to the endless line, so a centre beyond the
        // segment's end still gets the perpendicular distance.
        rr = std::fabs(a * p.x + b * p.y + c);
    } else if (type == EntityType::ARC) {
        Point2 centre{};
        ArcParameters arc{};
        if (!arc_of(ids[0], &centre, &arc)) return 0;
        // The absolute value serves centres on both sides: for an arc of radius 5, points 7 and 3
        // from its centre both give 2. The arc's angles are not looked at.
        rr = std::fabs(point_distance(p, centre) - arc.radius);
    } else if (type == EntityType::CPOINT) {
        Point2 q{};
        if (!read_first_point(ctx(), ids[0], &q)) return 0;
        rr = point_distance(p, q);
    } else {
        return 0;
    }
    *out_radius = rr;
    *cx = p.x;
    *cy = p.y;
    return 1;
}

// Derives an arc with the picked arc's centre and angles. A distance of 0 means that a second pick
// gives a point to pass through, so it can't stand for a copy at the same radius.
int concentric_arc(double distance, double* radius, double* cx, double* cy, double* start, double* end,
                   char* end_char) {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::ARC});
    Picks r = identify_entities(kActiveViewport, 1, 0, msg::kelda::pick_one_entity, &mask, nullptr);
    if (!r || r->count != 1) give_up();
    const int16_t e = r->ids[0];
    const char picked_end = r->end;
    r.reset();
    Point2 through{};
    if (distance == 0.0) {
        if (picked_end != ':') give_up_before(Wanted::points, PickEnd{1, picked_end, true}, &e, 1);
        Picks l = identify_locations(kActiveViewport, 1, kLocationFlags, msg::kelda::pick_side_to_offset_to, nullptr,
                                     nullptr);
        unhighlight_entities(&e, 1);
        if (!l || l->count < 1) give_up_after(pick_end(l), nullptr, 0);
        // end_char is written only on this path. With a typed distance it keeps the caller's
        // value, which drawcir and drawarc set to 0, so their loops stop after one entity.
        through = l->points[0];
        *end_char = l->end;
    }
    Point2 centre{};
    ArcParameters arc{};
    if (!arc_of(e, &centre, &arc)) give_up();
    // A typed distance is signed: for an arc of radius 5, 2 gives 7 and -2 gives 3, while -5 gives
    // 0 and is refused below.
    const double rr = distance == 0.0 ? point_distance(centre, through) : arc.radius + distance;
    // Written as a negated comparison so that NaN is refused too.
    if (!(rr > 0.0) || !std::isfinite(rr)) return 0;
    *radius = rr;
    *cx = centre.x;
    *cy = centre.y;
    *start = arc.start_angle;
    *end = arc.end_angle;
    return 1;
}

// The bits of mode say what is settled already: 1 radius from a pick, 2 radius typed, 4 start
// typed, 8 end typed. Typed values come in through radius, start and end and are left as they are.
// The caller must supply as many points as the mode needs, as no count is checked here.
int arc_from_picks(int mode, const Point2* points, double* radius, double* cx, double* cy, double* start, double* end) {
    // Neither radius bit means three points on the circle. A typed start or end still replaces the
    // angle those points would give.
    if ((mode & 3) == 0) {
        Point2 centre{};
        double rr = 0, s = 0, t = 0;
        if (!circle_through_three_points(points[0], points[1], points[2], &centre, &rr, &s, &t)) return 0;
        *radius = rr;
        *cx = centre.x;
        *cy = centre.y;
        if (!(mode & 4)) *start = s;
        if (!(mode & 8)) *end = t;
    } else {
        const Point2 centre = points[0];
        // The points after the centre are used in the order radius, start, end, skipping what was
        // typed. Mode 5 reads points[1] for the radius and points[2] for the end.
        int next = 1;
        if (mode & 1) *radius = point_distance(centre, points[next++]);
        auto direction = [&](Point2 p) { return dbAtan2(p.y - centre.y, p.x - centre.x); };
        if (!(mode & 4)) *start = direction(points[next++]);
        if (!(mode & 8)) *end = direction(points[next++]);
        *cx = centre.x;
        *cy = centre.y;
    }
    // A radius of zero or below (a typed negative one too) is no arc.
    if (!(*radius > 0.0) || !std::isfinite(*radius)) return 0;
    // Equal angles become 0 and 0; arc_to_iso_ellipse turns such a pair into a full turn. An end
    // before the start gets a turn added: 300 to 30 degrees becomes 300 to 390.
    if (*start == *end) *start = *end = 0.0;
    else if (*end < *start) *end += kTurnShort;
    return 1;
}

// creation_options is told neither the layer nor the depth option number, so this stops the build
// if the command's numbers don't suit it.
static_assert(creation_numbers(opt::drawcpt::layer, opt::drawcpt::depth));

// Draw Point [Layer n] [Depth n] [Attributes ...] : location ...
void drawcpt(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, 0, &options);
    for (;;) {
        Picks r = pick_locations(1000, msg::kelda::pick_construction_points);
        // An empty pick is a normal end, which is also how the loop below can be left.
        if (r->count < 1) abort_command(ABORT_NORMAL);
        for (int i = 0; i < r->count; ++i) {
            const int e = new_point_entity(EntityType::CPOINT, r->points[i], 0, options.layer, options.depth,
                                           kActiveViewport, 1);
            // Points made earlier in this loop are not removed when one fails.
            if (!e) abort_command(ABORT_NOT_CREATED);
            finish_created_entity(e, options);
        }
        const char end = r->end;
        // Both ';' and ':' ask for more points here, while drawcir and drawarc repeat on ':'
        // alone.
        if (end != ';' && end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Besides layer and depth, the pen font and weight numbers are checked, as creation_options is
// handed only the number of the pen option itself.
static_assert(creation_numbers(opt::drawcir::layer, opt::drawcir::depth) &&
              pen_numbers(opt::drawcir::pen, opt::drawcir::pen_font, opt::drawcir::pen_weight));

// Draw Circle [Layer n] [Depth n] [Radius r | Pickradius | Diameter r | Pickdiameter] [Tangent | Concentric r
//   | Through] [Pen [Font n] [Weight n] | Style ...] [Isoplane n [Ellipse]] [Attributes ...] : location ...
void drawcir(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawcir::pen, &options);
    const int plane = iso_plane(find_option(opt::drawcir::isoplane, values));
    const bool ellipse = find_option(opt::drawcir::ellipse, values) != nullptr;

    // Three points is the mode when no option chooses another. Of the size options the first found
    // in the order below wins, and Tangent, Concentric or Through then replace that mode.
    CircleMode mode = CircleMode::ThreePoints;
    double radius = 0.0;
    if (const ValueNode* o = find_option(opt::drawcir::radius, values)) {
        mode = CircleMode::Centres;
        radius = option_real(o, 0);
    } else if (find_option(opt::drawcir::pickradius, values)) {
        mode = CircleMode::CentrePoint;
    } else if (const ValueNode* d = find_option(opt::drawcir::diameter, values)) {
        mode = CircleMode::Centres;
        radius = option_real(d, 0) / 2.0;
    } else if (find_option(opt::drawcir::pickdiameter, values)) {
        mode = CircleMode::Diameter;
    }
    double distance = 0.0;
    if (find_option(opt::drawcir::tangent, values)) {
        mode = CircleMode::Tangent;
        // A typed radius was read above; otherwise half the diameter is used, so 10 gives 5. A
        // radius of 0 makes circle_tangent_picks take it from the picks.
        if (!find_option(opt::drawcir::radius, values)) radius = real_option(values, opt::drawcir::diameter) / 2.0;
    } else if (const ValueNode* c = find_option(opt::drawcir::concentric, values)) {
        mode = CircleMode::Concentric;
        distance = option_real(c, 0);
    } else if (find_option(opt::drawcir::through, values)) {
        // The distance stays 0, which makes concentric_arc ask for the point to pass through.
        mode = CircleMode::Concentric;
    }

    struct Circle {
        Point2 centre;
        double radius;
    };
    for (;;) {
        // The circles of one pass are collected and checked before any is made, so a bad radius
        // leaves none of that pass drawn.
        std::vector<Circle> circles;
        char end = 0;
        auto bad = [](AbortCode code) {
            print_message("app_msg", msg::app::bad_circle_definition);
            abort_command(code);
        };
        if (mode == CircleMode::Tangent) {
            Circle c{};
            if (!circle_tangent_picks(radius, &c.radius, &c.centre.x, &c.centre.y, &end)) bad(ABORT_BAD_DEFINITION);
            circles.push_back(c);
        } else if (mode == CircleMode::Concentric) {
            Circle c{};
            double s = 0, t = 0;
            if (!concentric_arc(distance, &c.radius, &c.centre.x, &c.centre.y, &s, &t, &end)) bad(ABORT_NORMAL);
            circles.push_back(c);
        } else {
            static const int kMaximum[4] = {256, 2, 2, 3};
            static const int kPrompt[4] = {msg::kelda::pick_circle_centres, msg::kelda::pick_centre_then_radius,
                                           msg::kelda::pick_diameter_ends, msg::kelda::pick_three_points_on_circle};
            const int m = int(mode);
            Picks r = pick_locations(kMaximum[m], kPrompt[m]);
            std::vector<Point2> p = take_points(r, &end);
            switch (mode) {
            case CircleMode::Centres:
                if (p.empty()) abort_command(ABORT_NORMAL);
                // The one typed radius serves each picked centre, up to 256 in a pass.
                for (const Point2& q : p) circles.push_back({q, radius});
                break;
            case CircleMode::CentrePoint:
                if (p.size() != 2) give_up(came_short(r));
                circles.push_back({p[0], point_distance(p[0], p[1])});
                break;
            case CircleMode::Diameter:
                if (p.size() != 2) give_up(came_short(r));
                // The centre is the midpoint and the radius half the distance: ends (0,0) and
                // (6,8) give centre (3,4) and radius 5.
                circles.push_back(
                    {Point2{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2}, point_distance(p[0], p[1]) / 2});
                break;
            default: {
                if (p.size() != 3) give_up(came_short(r), nullptr, 0, ABORT_BAD_DEFINITION);
                Circle c{};
                double s = 0, t = 0;
                // The angles s and t are not used, because the whole circle is drawn.
                if (!circle_through_three_points(p[0], p[1], p[2], &c.centre, &c.radius, &s, &t))
                    bad(ABORT_BAD_DEFINITION);
                circles.push_back(c);
                break;
            }
            }
        }
        // A radius of zero or below (a typed negative one too) is no circle.
        for (const Circle& c : circles)
            if (!(c.radius > 0.0) || !std::isfinite(c.radius)) bad(ABORT_BAD_DEFINITION);
        for (const Circle& c : circles)
            make_arc(ArcParameters{c.radius, 0.0, kTurn}, c.centre, plane, ellipse, true, options);
        // A pick ended with ':' starts another pass with the same options and mode.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

static_assert(creation_numbers(opt::drawarc::layer, opt::drawarc::depth) &&
              pen_numbers(opt::drawarc::pen, opt::drawarc::pen_font, opt::drawarc::pen_weight));

// Draw Arc [Layer n] [Depth n] [Radius r | Pickradius] [Start r] [End r] [Concentric r | Through]
//   [Pen [Font n] [Weight n] | Style ...] [Isoplane n [Ellipse]] [Attributes ...] : location ...
void drawarc(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawarc::pen, &options);
    const int plane = iso_plane(find_option(opt::drawarc::isoplane, values));
    const bool ellipse = find_option(opt::drawarc::ellipse, values) != nullptr;

    // mode collects the bits arc_from_picks reads; -1 stands for the concentric forms, which go to
    // concentric_arc instead.
    int mode = 0;
    double radius = 0.0, start = 0.0, end = 0.0, distance = 0.0;
    if (const ValueNode* o = find_option(opt::drawarc::radius, values)) {
        mode |= 2;
        radius = option_real(o, 0);
    } else if (find_option(opt::drawarc::pickradius, values)) {
        mode |= 1;
    }
    if (find_option(opt::drawarc::start, values)) {
        // The option's presence sets the bit, not its value, so a typed start of 0 still counts as
        // given.
        mode |= 4;
        start = option_degrees(values, opt::drawarc::start, kDegreeShort, 0.0);
    }
    if (find_option(opt::drawarc::end, values)) {
        mode |= 8;
        end = option_degrees(values, opt::drawarc::end, kDegreeShort, 0.0);
    }
    if (const ValueNode* o = find_option(opt::drawarc::concentric, values)) {
        // This replaces the bits set so far. concentric_arc then overwrites radius and both
        // angles, so typed ones have no effect.
        mode = -1;
        distance = option_real(o, 0);
    } else if (find_option(opt::drawarc::through, values)) {
        mode = -1;
    }

    // Points and prompts by mode (0 to 14; 3, 7 and 11 cannot arise).
    static const int kPoints[15] = {3, 4, 3, 0, 3, 3, 2, 0, 3, 3, 2, 0, 3, 2, 1};
    // Both tables are indexed by mode and must stay in step with the order in which arc_from_picks
    // uses the points. Pickradius with Start is 1 + 4 = 5: three points, for centre, radius and
    // end.
    static const int kPrompt[15] = {msg::kelda::pick_three_points_on_circle,
                                    msg::kelda::pick_centre_radius_start_end,
                                    msg::kelda::pick_centre_start_end,
                                    0,
                                    msg::kelda::pick_three_points_on_circle,
                                    msg::kelda::pick_centre_radius_end,
                                    msg::kelda::pick_centre_end,
                                    0,
                                    msg::kelda::pick_three_points_on_circle,
                                    msg::kelda::pick_centre_radius_start,
                                    msg::kelda::pick_centre_start,
                                    0,
                                    msg::kelda::pick_three_points_on_circle,
                                    msg::kelda::pick_centre_then_radius,
                                    msg::kelda::pick_centre};
    for (;;) {
        // Rebuilt from the typed values in each pass, because the calls below write into it; a
        // turn added to the end must not carry over to the next arc.
        ArcParameters arc{radius, start, end};
        Point2 centre{};
        char last = 0;
        bool ok = false;
        if (mode < 0) {
            ok = concentric_arc(distance, &arc.radius, &centre.x, &centre.y, &arc.start_angle, &arc.end_angle, &last) !=
                 0;
        } else {
            Picks r = pick_locations(kPoints[mode], kPrompt[mode]);
            // The count must match exactly, as arc_from_picks indexes the points without checking
            // how many there are.
            if (r->count != kPoints[mode]) give_up(came_short(r), nullptr, 0, ABORT_BAD_DEFINITION);
            last = r->end;
            ok = arc_from_picks(mode, r->points, &arc.radius, &centre.x, &centre.y, &arc.start_angle, &arc.end_angle) !=
                 0;
        }
        if (!ok) {
            print_message("app_msg", msg::app::bad_arc_definition);
            abort_command(ABORT_BAD_DEFINITION);
        }
        if (!make_arc(arc, centre, plane, ellipse, false, options)) abort_command(ABORT_NOT_CREATED);
        if (last != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// These strings are the names under which the handlers are registered. Each handler finishes
// through abort_command, so none returns normally to its caller.
void draw_register_circles() {
    register_command_handler("drawcpt", drawcpt);
    register_command_handler("drawcir", drawcir);
    register_command_handler("drawarc", drawarc);
}
