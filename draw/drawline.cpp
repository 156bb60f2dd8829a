// drawline: LINE entities in ten construction modes. Each mode asks for its
// picks, works out a short chain of points, and every consecutive pair of
// points becomes one LINE. The command goes on while the last pick ended
// with ':'.
#include "draw/draw.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::ctx;
using cmd::kDegreeShort;

// Entity picks keep their locations because these later select the segment or the tangent
// candidate. The highlight stays on too, so each mode that picks an entity has to take it off
// again, in locations_after_entity or tangent_mode.
constexpr int kEntityFlags = ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS;

// Chosen once per command by choose_mode. The two Parallel modes share parallel_mode, and
// Horizontal and Vertical share ortho_mode.
enum class Mode {
    Free,
    Length,
    Perpendicular,
    Angle,
    Tangent,
    ParallelDistance,
    ParallelPoint,
    Rectangle,
    Horizontal,
    Vertical
};

// XHATCH passes this mask, yet parallel_mode ends the command on one after the locations have been
// picked.
const EntityTypeMask& line_like() {
    static const EntityTypeMask m = entityTypeMaskOf(
        {EntityType::STRING, EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    return m;
}
const EntityTypeMask& line_like_or_arc() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::STRING, EntityType::POLYGON, EntityType::LINE,
                                                      EntityType::XHATCH, EntityType::NETLINE, EntityType::ARC});
    return m;
}
// The types that tangent_kind tells apart; a type added here also needs a kind there, or
// tangent_line_between returns 0 for it.
const EntityTypeMask& tangent_objects() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::CPOINT,
                                                      EntityType::POLYGON, EntityType::LINE, EntityType::NETLINE});
    return m;
}

Point2 pt(double x, double y) { return Point2{x, y}; }

// The circle of an arc: its centre and radius.
bool arc_circle(int e, Point2* centre, double* radius) {
    ArcParameters p{};
    if (!arc_of(e, centre, &p)) return false;
    *radius = p.radius;
    return true;
}

// The parameter t is dropped, so callers do not learn whether the foot lies within the segment or
// beyond its ends.
Point2 foot_on(const Point2 seg[2], Point2 p) {
    Point2 foot{};
    double t = 0;
    project_point_on_line(p, seg, &foot, &t);
    return foot;
}

// What one round of picks gives: the chain of points and the character that
// ended the last pick. The entity picked (if any) is unhighlighted before
// the round ends.
struct Round {
    // n points give n - 1 lines, so a closed figure has to repeat its first point at the end.
    std::vector<Point2> points;
    // drawline starts another round only on ':', so a mode that left this at 0 would end the
    // command.
    char end = 0;
};

// Locations asked again while they are not what the mode needs and the
// input ended with ':'; any other end of a wrong answer ends the command.
// `accept` tells whether the answer will do.
template <class Accept>
Picks locations_until(int maximum, int flags, int prompt, const char* text, Accept accept) {
    for (;;) {
        Picks r = identify_locations(kActiveViewport, maximum, flags, prompt, nullptr, text);
        if (!r) give_up();
        if (accept(r.get())) return r;
        // The count and end character are copied out first, because r no longer holds the result
        // after the reset.
        const PickEnd short_pick = pick_end(r);
        r.reset();
        if (short_pick.end != ':') give_up(short_pick);
    }
}

// One entity of the mask, the pick ended with ':'. Returns the entity and
// the location at which it was picked.
int pick_one_entity(const EntityTypeMask& mask, int prompt, Point2* at) {
    Picks r = identify_entities(kActiveViewport, 1, kEntityFlags, prompt, &mask, nullptr);
    if (!r || r->count < 1) give_up();
    const int16_t e = r->ids[0];
    // A location pick has to follow, so any end other than ':' stops here. The entity is still
    // highlighted at this point, and its id is handed on with the call.
    if (r->end != ':' || !r->points) give_up_before(Wanted::points, pick_end(r), &e, 1);
    *at = r->points[0];
    return e;
}

// The locations that follow an entity pick: exactly `count` of them, else
// the command ends. The entity is unhighlighted in every case.
Picks locations_after_entity(int16_t e, int count, int prompt) {
    Picks r = identify_locations(kActiveViewport, count, LOCS_IGNORED, prompt, nullptr, nullptr);
    // Done before the checks, since give_up does not return and would otherwise leave the entity
    // highlighted.
    unhighlight_entities(&e, 1);
    if (!r) give_up();
    if (r->count != count) give_up_after(pick_end(r), nullptr, 0);
    return r;
}

// ------------------------------------------------------------------ modes

Round free_mode() {
    Picks r = locations_until(1000, LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED, msg::kelda::pick_line_points,
                              nullptr, [](const IdentsResult* x) { return x->count >= 2; });
    Round out;
    out.points = take_points(r, &out.end);
    return out;
}

Round length_mode(double length) {
    Picks r = locations_until(2, LOCS_RUBBER_LINE | LOCS_IGNORED, -1, "Start/End point ", [](const IdentsResult* x) {
        // Two equal points give no direction to measure the length along, so they are refused and
        // the pick is repeated.
        return x->count == 2 && (x->points[0].x != x->points[1].x || x->points[0].y != x->points[1].y);
    });
    Round out;
    const Point2 start = r->points[0];
    // The second location gives only the direction: from (0,0) through (3,4), a length of 10 ends
    // at (6,8).
    out.points = {start, point_at_distance(r->points[1], start, length)};
    out.end = r->end;
    return out;
}

Round perpendicular_mode(double length) {
    Point2 at{};
    const int16_t e = int16_t(pick_one_entity(line_like_or_arc(), msg::kelda::pick_one_entity, &at));
    // With a length one location is enough, as it fixes the start. Without one, a second location
    // tells how far the line goes.
    Picks r = locations_after_entity(e, length != 0.0 ? 1 : 2, msg::kelda::pick_new_line_points);
    const Point2 p1 = r->points[0];
    const Point2 p2 = r->count > 1 ? r->points[1] : p1;
    const int type = dbEntityType(ctx(), e);
    Round out;
    out.end = r->end;
    if (is_line_object(type)) {
        Point2 seg[2];
        // The place where the entity was picked selects the segment; the later locations only
        // position the new line relative to it.
        if (!segment_near(e, at, seg)) give_up();
        const Point2 start = foot_on(seg, p1);
        const double a = std::atan2(seg[1].y - seg[0].y, seg[1].x - seg[0].x);
        // Unit normal to the left of the segment's direction. A positive length therefore runs to
        // the left, whichever side the location was on.
        const Point2 n = pt(-std::sin(a), std::cos(a));
        // Without a length, the second location is measured along the normal, and a negative
        // result goes to the right. For the segment (0,0) to (10,0) with locations (4,3) and
        // (7,-5), the start is (4,0), d is -5 and the end is (4,-5).
        const double d = length != 0.0 ? length : (p2.x - start.x) * n.x + (p2.y - start.y) * n.y;
        out.points = {start, pt(start.x + d * n.x, start.y + d * n.y)};
    } else if (type == EntityType::ARC) {
        Point2 centre{};
        double radius = 0;
        if (!arc_circle(e, &centre, &radius)) give_up();
        // The start is the point of the circle in the direction of the first location, so the line
        // runs along a radius.
        const Point2 start = point_at_distance(p1, centre, radius);
        const double a = std::atan2(start.y - centre.y, start.x - centre.x);
        const Point2 u = pt(std::cos(a), std::sin(a));
        // Measured from the circle, not the centre, hence the subtraction; a negative d runs
        // inwards. With centre (0,0), radius 5 and locations (10,0) and (12,3), the start is
        // (5,0), d is 7 and the end is (12,0).
        const double d = length != 0.0 ? length : (p2.x - centre.x) * u.x + (p2.y - centre.y) * u.y - radius;
        out.points = {start, pt(start.x + d * u.x, start.y + d * u.y)};
    } else {
        give_up();
    }
    return out;
}

Round angle_mode(double length, double angle) {
    Point2 at{};
    const int16_t e = int16_t(pick_one_entity(line_like(), msg::kelda::pick_one_entity, &at));
    Picks r = locations_after_entity(e, length != 0.0 ? 1 : 2, msg::kelda::pick_new_line_points);
    const Point2 p1 = r->points[0];
    const Point2 p2 = r->count > 1 ? r->points[1] : p1;
    Round out;
    out.end = r->end;
    Point2 seg[2];
    if (!segment_near(e, at, seg)) give_up();
    const Point2 start = foot_on(seg, p1);
    // The angle is added counterclockwise to the segment's own direction and must be in radians,
    // as atan2 gives.
    const double a = std::atan2(seg[1].y - seg[0].y, seg[1].x - seg[0].x) + angle;
    const Point2 u = pt(std::cos(a), std::sin(a));
    Point2 end{};
    if (length != 0.0) {
        end = pt(start.x + length * u.x, start.y + length * u.y);
    } else {
        // A second point one unit along the direction makes a line to project the second location
        // onto. From (4,0) at 45 degrees, the location (8,2) gives the end (7,3).
        const Point2 ray[2] = {start, pt(start.x + u.x, start.y + u.y)};
        end = foot_on(ray, p2);
    }
    out.points = {start, end};
    return out;
}

Round parallel_mode(double length, bool at_distance, double distance) {
    Point2 at{};
    const int16_t e = int16_t(pick_one_entity(line_like(), msg::kelda::pick_one_entity, &at));
    // The first location gives the side, the second the start and the third the end; the third is
    // not asked for when a length is given.
    Picks r = locations_after_entity(e, length != 0.0 ? 2 : 3, msg::kelda::pick_side_then_line_points);
    Round out;
    const std::vector<Point2> p = take_points(r, &out.end);
    if (dbEntityType(ctx(), e) == EntityType::XHATCH) give_up();
    Point2 seg[2];
    if (!segment_near(e, at, seg)) give_up();
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double len = std::hypot(dx, dy);
    // len is a divisor below. The negated test also stops a NaN length.
    if (!(len > 0.0)) give_up();
    // Signed distance of the first location from the line, positive to its left.
    double o = (dx * (p[0].y - seg[0].y) - dy * (p[0].x - seg[0].x)) / len;
    // The side comes from the location and the size from the option, so the option's sign has no
    // effect. A location exactly on the line counts as left.
    if (at_distance) o = o >= 0.0 ? std::fabs(distance) : -std::fabs(distance);
    // Moves the segment's first point by o along the left normal. For (0,0) to (10,0) and the
    // location (3,4), o is 4 and base is (0,4); with an offset of 2 it is (0,2).
    const Point2 base = pt(seg[0].x + (o / len) * -dy, seg[0].y + (o / len) * dx);
    const Point2 line[2] = {base, pt(base.x + dx, base.y + dy)};
    const Point2 start = foot_on(line, p[1]);
    // A given length runs in the direction of the picked segment. p[2] is read only without a
    // length, since otherwise just two locations exist.
    const Point2 end = length != 0.0 ? pt(start.x + (length / len) * dx, start.y + (length / len) * dy)
                                     : foot_on(line, p[2]);
    out.points = {start, end};
    return out;
}

Round tangent_mode(double length) {
    Picks r = identify_entities(kActiveViewport, 2, kEntityFlags, msg::kelda::pick_objects_to_touch, &tangent_objects(),
                                nullptr);
    if (!r || r->count < 1 || !r->points) give_up();
    // Id 0 in second place makes tangent_line_between treat pick2 as a free point.
    int16_t ids[2] = {r->ids[0], r->count > 1 ? r->ids[1] : int16_t(0)};
    const Point2 pick1 = r->points[0];
    Point2 pick2 = r->count > 1 ? r->points[1] : pick1;
    const int picked = r->count;
    char end = r->end;
    r.reset();
    // With a single object, the other end of the line is a location, which can be asked for only
    // if the pick ended with ':'.
    if (picked == 1) {
        if (end != ':') give_up_before(Wanted::points, PickEnd{1, end, true}, ids, 1);
        Picks l = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::pick_point_to_pass_through, nullptr,
                                     nullptr);
        if (!l || l->count != 1) give_up_after(pick_end(l), ids, 1);
        pick2 = l->points[0];
        end = l->end;
    }
    // Comes before the construction, because a pair without a tangent ends the command.
    unhighlight_entities(ids, picked);
    Point2 seg[2];
    if (!tangent_line_between(ids[0], ids[1], pick1, pick2, seg)) {
        console_putc('\\');
        abort_command(ABORT_NORMAL);
    }
    // The end on the first object stays fixed, and the other moves along the tangent to give the
    // length.
    if (length != 0.0) seg[1] = point_at_distance(seg[1], seg[0], length);
    Round out;
    out.points = {seg[0], seg[1]};
    out.end = end;
    return out;
}

Round rectangle_mode() {
    Picks r = locations_until(2, LOCS_BOX | LOCS_IGNORED, msg::kelda::pick_rectangle_corners, nullptr,
                              [](const IdentsResult* x) { return x->count == 2; });
    const Point2 a = r->points[0], b = r->points[1];
    Round out;
    // Five points give the four sides. Corners that share an x or a y make two of the sides zero
    // length, and create_segments skips those.
    out.points = {a, pt(a.x, b.y), b, pt(b.x, a.y), a};
    out.end = r->end;
    return out;
}

Round ortho_mode(double length, bool vertical) {
    Picks r = locations_until(2, vertical ? LOCS_VERTICAL : LOCS_HORIZONTAL, msg::kelda::pick_line_start_and_end,
                              nullptr, [](const IdentsResult* x) { return x->count == 2; });
    // Only one coordinate of the second location is used, and none when a length is given.
    // Horizontal from (2,3) with (9,8) ends at (9,3), or at (6,3) with length 4; a negative length
    // runs the other way.
    const Point2 a = r->points[0], b = r->points[1];
    Round out;
    if (vertical) out.points = {a, pt(a.x, length != 0.0 ? a.y + length : b.y)};
    else out.points = {a, pt(length != 0.0 ? a.x + length : b.x, a.y)};
    out.end = r->end;
    return out;
}

Mode choose_mode(const ValueNode* values, double length) {
    // The order is the precedence: if both Perpendicular and Tangent are given, Perpendicular
    // wins. Length is not listed because it also modifies the other modes and selects one only
    // when none of these is present.
    static const std::pair<int, Mode> order[] = {
        {opt::drawline::perpendicular, Mode::Perpendicular},
        {opt::drawline::horizontal, Mode::Horizontal},
        {opt::drawline::vertical, Mode::Vertical},
        {opt::drawline::angle, Mode::Angle},
        {opt::drawline::tangent, Mode::Tangent},
        {opt::drawline::offset, Mode::ParallelDistance},
        {opt::drawline::parallel, Mode::ParallelPoint},
        {opt::drawline::rectangle, Mode::Rectangle},
    };
    for (const auto& [option, mode] : order)
        if (find_option(option, values)) return mode;
    return length != 0.0 ? Mode::Length : Mode::Free;
}

// One LINE per consecutive pair of points; a pair of equal points is
// refused with its message and the others are still drawn.
void create_segments(const std::vector<Point2>& points, const CreationOptions& options) {
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point2 seg[2] = {points[i], points[i + 1]};
        // The comparison is exact, so points that differ by the smallest amount still make a line.
        if (seg[0].x == seg[1].x && seg[0].y == seg[1].y) {
            print_message("app_msg", msg::app::zero_length_line_ignored);
            continue;
        }
        const int e = new_line_entity(seg, -1, options.soft(), options.layer, options.depth, options.hard_font,
                                      options.weight, kActiveViewport, 1);
        // A line that could not be created is passed over, and the remaining pairs are still
        // tried.
        if (e) finish_created_entity(e, options);
    }
}

// Kind of a tangent object: 1 line, 2 arc, 4 construction point, 8 a free
// point; 0 for anything else.
int tangent_kind(int e) {
    // Tested first because 0 stands for the free point and is no entity to look up.
    if (e == 0) return 8;
    const int type = dbEntityType(ctx(), e);
    if (is_line_object(type)) return 1;
    if (type == EntityType::ARC) return 2;
    if (type == EntityType::CPOINT) return 4;
    return 0;
}

}  // namespace

int tangent_line_between(int first, int second, Point2 pick1, Point2 pick2, Point2 out[2]) {
    int e[2] = {first, second};
    int kind[2] = {tangent_kind(first), tangent_kind(second)};
    Point2 pick[2] = {pick1, pick2};
    if (!kind[0] || !kind[1]) return 0;
    // Sorting by kind leaves one order of each pair to handle: an arc (2) followed by a line (1)
    // becomes line, arc. Entities, kinds and picks must be swapped together so that each pick
    // stays with its object.
    const bool swapped = kind[0] > kind[1];
    if (swapped) {
        std::swap(e[0], e[1]);
        std::swap(kind[0], kind[1]);
        std::swap(pick[0], pick[1]);
    }

    // Two circles have at most four common tangents, which sets the size. In each candidate, point
    // 0 belongs to e[0] and point 1 to e[1].
    Point2 candidates[4][2];
    int count = 0;
    // Pairs without an arc, such as two lines or a line and a point, match no branch; count stays
    // 0 and the result is no tangent.
    if (kind[0] == 1 && kind[1] == 2) {
        Point2 seg[2], centre{};
        double radius = 0;
        if (!segment_near(e[0], pick[0], seg) || !arc_circle(e[1], &centre, &radius)) return 0;
        count = tangent_points_line_circle(seg, centre, radius, candidates);
    } else if (kind[0] == 2 && kind[1] == 2) {
        Point2 c1{}, c2{};
        double r1 = 0, r2 = 0;
        if (!arc_circle(e[0], &c1, &r1) || !arc_circle(e[1], &c2, &r2)) return 0;
        count = common_tangents(c1, r1, c2, r2, candidates);
    } else if (kind[0] == 2 && (kind[1] == 4 || kind[1] == 8)) {
        Point2 centre{}, p = pick[1];
        double radius = 0;
        if (!arc_circle(e[0], &centre, &radius)) return 0;
        // A construction point's stored position replaces the pick as the point the tangent passes
        // through; pick[1] itself still serves to choose between the candidates.
        if (kind[1] == 4 && !read_first_point(ctx(), e[1], &p)) return 0;
        count = tangents_from_point(p, centre, radius, candidates) ? 2 : 0;
    }
    if (count <= 0) return 0;

    int best = 0;
    double best_sum = 0;
    for (int i = 0; i < count; ++i) {
        // Each candidate is scored by the squared distances from both picks to its ends. Ends 1
        // and 2 away score 5 and beat ends 0 and 3 away, which score 9; on a tie the earlier
        // candidate stays.
        const double sum = point_distance_squared(pick[0], candidates[i][0]) +
                           point_distance_squared(pick[1], candidates[i][1]);
        if (i == 0 || sum < best_sum) {
            best = i;
            best_sum = sum;
        }
    }
    // Undoes the sorting, so that the segment runs from the caller's first object to the second.
    out[0] = candidates[best][swapped ? 1 : 0];
    out[1] = candidates[best][swapped ? 0 : 1];
    return 1;
}

// creation_options is passed the pen number but not those for layer and depth, so the build stops
// if drawline's numbers do not meet these checks.
static_assert(creation_numbers(opt::drawline::layer, opt::drawline::depth) &&
              pen_numbers(opt::drawline::pen, opt::drawline::pen_font, opt::drawline::pen_weight));

// Draw Line [Layer n] [Depth n] [Length r] [Perpendicular | Angle r | Tangent | Offset r | Parallel
//   | Rectangle | Horizontal | Vertical] [Pen [Font n] [Weight n] | Style ...] [Attributes ...] : location ...
void drawline(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawline::pen, &options);
    const ValueNode* len_opt = find_option(opt::drawline::length, values);
    // 0 means no length in every mode, so a given length of 0 acts as if the option were absent.
    const double length = len_opt ? option_real(len_opt, 0) : 0.0;
    const Mode mode = choose_mode(values, length);
    const ValueNode* dist_opt = find_option(opt::drawline::offset, values);
    const double distance = dist_opt ? option_real(dist_opt, 0) : 0.0;
    const double angle = option_degrees(values, opt::drawline::angle, kDegreeShort, 0.0);

    // Options and mode are read once and hold for every round; only the picks are repeated.
    for (;;) {
        Round round;
        switch (mode) {
        case Mode::Free: round = free_mode(); break;
        case Mode::Length: round = length_mode(length); break;
        case Mode::Perpendicular: round = perpendicular_mode(length); break;
        case Mode::Angle: round = angle_mode(length, angle); break;
        case Mode::Tangent: round = tangent_mode(length); break;
        case Mode::ParallelDistance: round = parallel_mode(length, true, distance); break;
        case Mode::ParallelPoint: round = parallel_mode(length, false, 0.0); break;
        case Mode::Rectangle: round = rectangle_mode(); break;
        case Mode::Horizontal: round = ortho_mode(length, false); break;
        case Mode::Vertical: round = ortho_mode(length, true); break;
        }
        // The lines of a round are made before the next round asks for picks, so a later pick that
        // ends the command comes after them.
        create_segments(round.points, options);
        if (round.end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// The one entry point for the folder: it binds drawline itself and calls the registration of each
// other group, so a new group has to be called from here.
void draw_register_commands() {
    register_command_handler("drawline", drawline);
    draw_register_circles();
    draw_register_strings();
    draw_register_curves();
}
