// Splines, Bezier and B-spline curves through picked points, cross-hatched
// areas from picked boundary loops, and ellipses from option values, picks
// or a box. Registered with the command table by draw_register_commands.
#include "draw/curves.h"

#include <cmath>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"

namespace {

using cmd::kDegree;
using cmd::kDegreeShort;
using cmd::kPi;

// The cross-hatch angle without its angle option: this decimal value, not
// pi / 4.
constexpr double kDefaultHatchAngle = 0.78539816;

constexpr int kFlagClose = LOCS_CLOSE;

// ---- the three curves ----

enum class Curve { Spline, Bezier, Bspline };

// The three commands number their options alike; they are read by the
// spline's numbers.
static_assert(creation_numbers(opt::drawspln::layer, opt::drawspln::depth) &&
              pen_numbers(opt::drawspln::pen, opt::drawspln::pen_font, opt::drawspln::pen_weight));
// draw_curve looks up Closed and the pen options by the spline's numbers whichever command runs,
// so a number that differed here would make Bezier or B-spline read another option. Degree is left
// out because it is read by its own number.
static_assert(opt::drawbez::layer == opt::drawspln::layer && opt::drawbspl::layer == opt::drawspln::layer &&
              opt::drawbez::depth == opt::drawspln::depth && opt::drawbspl::depth == opt::drawspln::depth);
static_assert(opt::drawbez::pen == opt::drawspln::pen && opt::drawbspl::pen == opt::drawspln::pen &&
              opt::drawbez::pen_font == opt::drawspln::pen_font && opt::drawbspl::pen_font == opt::drawspln::pen_font &&
              opt::drawbez::pen_weight == opt::drawspln::pen_weight &&
              opt::drawbspl::pen_weight == opt::drawspln::pen_weight);
static_assert(opt::drawbez::closed == opt::drawspln::closed && opt::drawbspl::closed == opt::drawspln::closed);

// Shared body of the three curve commands. The options are read once, then each round picks
// points, cleans them and creates one entity of the given kind. It leaves the loop only to end the
// command, so the handlers need nothing after the call.
void draw_curve(Curve kind, ValueNode* values) {
    CreationOptions options;
    creation_options(values, opt::drawspln::pen, &options);
    const bool closed = find_option(opt::drawspln::closed, values) != nullptr;
    // Degree 2 stands when the option is missing. Splines and Beziers never look at it.
    int degree = 2;
    if (kind == Curve::Bspline)
        if (const ValueNode* o = find_option(opt::drawbspl::degree, values)) degree = option_int(o, 0);

    // Bezier and B-spline picks are joined by lines while picking; the spline asks for plain
    // points. Closed adds its flag for all three kinds, and the same `closed` value is passed on
    // to the entity.
    int flags = kind == Curve::Spline ? 0 : LOCS_CONNECT | LOCS_RUBBER_LINE;
    if (closed) flags |= kFlagClose;
    const int prompt = kind == Curve::Spline   ? msg::kelda::pick_spline_points
                       : kind == Curve::Bezier ? msg::kelda::pick_bezier_points
                                               : msg::kelda::pick_bspline_points;
    const CurveParameters range{0.0, 1.0};

    for (;;) {
        Picks r = identify_locations(kActiveViewport, 500, flags, prompt, nullptr, nullptr);
        if (!r) abort_command(ABORT_LOCATION_PICK);
        const char end = r->end;
        const int count = r->count;
        // Three points is the least for each kind, tested on the raw pick first so that a short
        // pick is reported through give_up.
        if (count < 3) give_up(came_short(r));
        // A B-spline needs at least degree + 1 points: with 3 points degree 2 passes and degree 3
        // is refused.
        if (kind == Curve::Bspline && degree >= count) {
            print_message("app_msg", msg::app::degree_too_high_for_points, degree, count);
            abort_command(ABORT_NORMAL);
        }
        // The points are copied because the cleaning works on the list in place.
        std::vector<Point2> points(r->points, r->points + count);
        // clean_point_list takes and returns the index of the last point, not a count. Five picks
        // go in as 4; if one repeat is dropped 3 comes back, and the entity gets last + 1 = 4
        // points.
        const int last = clean_point_list(points.data(), count - 1, 0.0, CLEAN_REPEATS, 0.0);
        // An index below 2 means fewer than three distinct points are left.
        if (last < 2) abort_command(ABORT_NORMAL);
        // Repeats dropped by the cleaning can leave too few points for the
        // degree; the curve could not be drawn, so it is refused as above.
        if (kind == Curve::Bspline && degree >= last + 1) {
            // The message gives the count after cleaning. With degree 3 and four picks of which
            // two coincide, the first test passes (3 < 4), but last is 2 and the user is told of 3
            // points.
            print_message("app_msg", msg::app::degree_too_high_for_points, degree, last + 1);
            abort_command(ABORT_NORMAL);
        }

        int e = 0;
        switch (kind) {
        case Curve::Spline:
            e = new_spline_entity(points.data(), last + 1, closed, &range, options.soft(), options.layer, options.depth,
                                  options.hard_font, options.weight, kActiveViewport, 1);
            break;
        case Curve::Bezier:
            e = new_bezier_entity(points.data(), last + 1, closed, &range, options.soft(), options.layer, options.depth,
                                  options.hard_font, options.weight, kActiveViewport, 1);
            break;
        case Curve::Bspline:
            e = new_bspline_entity(points.data(), last + 1, closed, degree, &range, options.soft(), options.layer,
                                   options.depth, options.hard_font, options.weight, kActiveViewport, 1);
            break;
        }
        // An id of 0 means nothing was created. The round is then skipped without ending the
        // command, unlike drawelp, which aborts.
        if (e) finish_created_entity(e, options);
        // A pick ended by ':' starts another curve with the same options; any other character ends
        // the command.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// ---- cross-hatch ----

constexpr int kHatchPickFlags = LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_CLOSE | LOCS_KEEP_MARKERS;
// Reaching this number of loops ends the picking in drawxh even when the last pick ended with ':'.
constexpr int kMostLoops = 63;

// ---- ellipse ----

enum : int { PICK_A = 1, PICK_B = 2, PICK_INCLINATION = 4, MODE_BOX = 8 };

// Points to pick, indexed by mode. For modes 1 to 7 it is the centre plus one point for each bit
// set: mode 5 (first semi-axis and inclination) needs 3, mode 7 needs 4. Mode 0 takes up to 100
// centres, and the box takes its two corners.
constexpr int kModePoints[9] = {100, 2, 2, 3, 2, 3, 3, 4, 2};
// Same index as kModePoints; the order of both tables depends on the values of the PICK_ bits and
// MODE_BOX.
constexpr int kModePrompt[9] = {msg::kelda::pick_ellipse_centres,
                                msg::kelda::pick_centre_first_semi_axis,
                                msg::kelda::pick_centre_second_semi_axis,
                                msg::kelda::pick_centre_both_semi_axes,
                                msg::kelda::pick_centre_first_axis_direction,
                                msg::kelda::pick_centre_first_semi_axis_direction,
                                msg::kelda::pick_centre_second_semi_axis_direction,
                                msg::kelda::pick_centre_semi_axes_direction,
                                msg::kelda::pick_ellipse_box_corners};

// One ellipse ready to create. Angles are in radians, and start and end are measured from the `a`
// axis, so turning the inclination turns the arc with it. The defaults give a whole ellipse.
struct EllipseShape {
    double a = 0, b = 0, cx = 0, cy = 0, start = 0, end = 2 * kPi, inclination = 0;
};

// The ellipse of a box from its two corners; `half` -1 for a whole one.
EllipseShape ellipse_in_box(Point2 p, Point2 q, int half) {
    // Sorting the coordinates lets the two corners be picked in any order.
    const double x0 = std::fmin(p.x, q.x), x1 = std::fmax(p.x, q.x);
    const double y0 = std::fmin(p.y, q.y), y1 = std::fmax(p.y, q.y);
    const double w = x1 - x0, h = y1 - y0;
    EllipseShape s;
    s.a = w / 2;
    s.b = h / 2;
    s.cx = (x0 + x1) / 2;
    s.cy = (y0 + y1) / 2;
    s.start = 0;
    s.end = 2 * kPi;
    auto swapped = [&s] { std::swap(s.a, s.b); };
    switch (half) {
    case -1:
        // The longer semi-axis has to be `a`. A box 4 wide and 10 high gives a = 2, b = 5, which
        // become 5 and 2 with the ellipse turned a quarter. A square box keeps a equal to b, which
        // drawelp refuses.
        if (s.a < s.b) {
            swapped();
            s.inclination = kPi / 2;
        } else {
            s.inclination = 0;
        }
        break;
    case 0:  // left half: centre on the right edge
    case 2:  // right half: centre on the left edge
        // A left or right half fills the box, so its horizontal semi-axis is the full width while
        // the vertical one stays half the height. A box 6 by 4 gives 6 and 2.
        s.cx = half == 0 ? x1 : x0;
        s.a = w;
        if (s.b <= s.a) {
            s.inclination = half == 0 ? 0 : kPi;
            s.start = kPi / 2;
            s.end = 3 * kPi / 2;
        } else {
            // With the axes exchanged the arc runs from 0 to pi, its middle at pi / 2. For the
            // left half the inclination pi / 2 brings that middle to pi, which points left; for
            // the right half 3 pi / 2 brings it to a full turn, which points right.
            swapped();
            s.inclination = half == 0 ? kPi / 2 : 3 * kPi / 2;
            s.start = 0;
            s.end = kPi;
        }
        break;
    default:  // 1 upper half on the bottom edge, 3 lower half on the top edge
        // Here the height is used in full and the width is halved, with the centre on the flat
        // edge of the half.
        s.cy = half == 1 ? y0 : y1;
        s.b = h;
        if (s.a >= s.b) {
            s.inclination = half == 1 ? 0 : kPi;
            s.start = 0;
            s.end = kPi;
        } else {
            // The arc's middle is now at pi. The upper half turns it by -pi / 2 to point up, the
            // lower half by pi / 2 to point down.
            swapped();
            s.inclination = half == 1 ? -kPi / 2 : kPi / 2;
            s.start = kPi / 2;
            s.end = 3 * kPi / 2;
        }
        break;
    }
    return s;
}

}  // namespace

// Reads the picks in the fixed order centre, first semi-axis, second semi-axis, direction, leaving
// out those whose bit is not in `mode`. Outputs without a bit keep the caller's values, apart from
// the centre, which is always written. `points` must hold kModePoints[mode] entries.
void ellipse_from_picks(int mode, const Point2* points, double* a, double* b, double* cx, double* cy,
                        double* inclination) {
    const Point2 c = points[0];
    *cx = c.x;
    *cy = c.y;
    auto direction = [c](Point2 p) { return std::atan2(p.y - c.y, p.x - c.x); };
    int next = 1;
    // Only the horizontal distance counts for `a` and only the vertical one for `b`, whatever the
    // inclination. With the centre at (10, 10) a pick at (14, 12) gives a = 4. `next` advances
    // only for bits that are set, so in mode 4 the direction is points[1], in mode 7 points[3].
    if (mode & PICK_A) *a = std::fabs(points[next++].x - c.x);
    if (mode & PICK_B) *b = std::fabs(points[next++].y - c.y);
    if (mode & PICK_INCLINATION) *inclination = direction(points[next]);
}

// Draw Spline [Layer n] [Depth n] [Closed] [Pen [Font n] [Weight n] | Style ...] [Attributes ...] : location ...
void drawspln(ValueNode* values, char) { draw_curve(Curve::Spline, values); }
// Draw Bezier [Layer n] [Depth n] [Closed] [Pen [Font n] [Weight n] | Style ...] [Attributes ...] : location ...
void drawbez(ValueNode* values, char) { draw_curve(Curve::Bezier, values); }
// Draw Bspline [Layer n] [Depth n] [Closed] [Degree n] [Pen [Font n] [Weight n] | Style ...] [Attributes ...]
//   : location ...
void drawbspl(ValueNode* values, char) { draw_curve(Curve::Bspline, values); }

// creation_options is handed only the pen's number, so the numbering of the other shared options
// is checked at compile time.
static_assert(creation_numbers(opt::drawxh::layer, opt::drawxh::depth) &&
              pen_numbers(opt::drawxh::pen, opt::drawxh::pen_font, opt::drawxh::pen_weight));

// Draw Hatch [Layer n] [Depth n] Spacing r [Angle r] [Pen [Font n] [Weight n] | Style ...] [Attributes ...]
//   : location ...
void drawxh(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawxh::pen, &options);
    const ValueNode* spacing_opt = find_option(opt::drawxh::spacing, values);
    const double spacing = spacing_opt ? option_real(spacing_opt, 0) : 0.0;
    // A missing or zero spacing ends the command before anything is picked.
    if (spacing == 0.0) abort_command(ABORT_NORMAL);
    // The fallback is already in radians; only a given angle is converted, here with kDegreeShort
    // where drawelp uses kDegree.
    const double angle = option_degrees(values, opt::drawxh::angle, kDegreeShort, kDefaultHatchAngle);

    std::vector<std::vector<Point2>> loops;
    for (;;) {
        Picks r = identify_locations(kActiveViewport, 512, kHatchPickFlags, msg::kelda::pick_hatch_boundary_points,
                                     nullptr, nullptr);
        if (!r) abort_command(ABORT_LOCATION_PICK);
        const char end = r->end;
        const int count = r->count;
        if (count < 4) give_up(came_short(r));
        std::vector<Point2> loop(r->points, r->points + count);
        // Unlike the curves, a boundary is also cleaned with CLEAN_STRAIGHT, as points along a
        // straight side do not change the area. At least four points must remain, that is, a last
        // index of 3.
        const int last = clean_point_list(loop.data(), count - 1, 0.0001, CLEAN_REPEATS | CLEAN_STRAIGHT, 0.0);
        if (last < 3) abort_command(ABORT_NORMAL);
        // The dropped tail must be cut off here, because the size of the vector later gives the
        // last index.
        loop.resize(size_t(last) + 1);
        loops.push_back(std::move(loop));
        if (end != ':' || int(loops.size()) >= kMostLoops) break;
    }

    std::vector<PointLoop> list;
    // PointLoop gets a pointer into the loop's own storage and the index of its last point, not
    // the count. `loops` must therefore stay alive and unchanged until the entity is created.
    for (auto& l : loops) list.push_back(PointLoop{l.data(), int16_t(l.size() - 1)});
    const int e = new_xhatch_entity(list.data(), int(list.size()), angle, spacing, options.soft(), options.layer,
                                    options.depth, options.hard_font, options.weight, kActiveViewport, 1);
    if (e) finish_created_entity(e, options);
    abort_command(ABORT_NORMAL);
}

static_assert(creation_numbers(opt::drawelp::layer, opt::drawelp::depth) &&
              pen_numbers(opt::drawelp::pen, opt::drawelp::pen_font, opt::drawelp::pen_weight));

// Draw Ellipse [Layer n] [Depth n] [Major r | Pickmajor] [Minor r | Pickminor] [Box] [Start r] [End r] [Half n]
//   [Inclination r | Pickinclination] [Pen [Font n] [Weight n] | Style ...] [Isoplane n] [Attributes ...] : location
void drawelp(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawelp::pen, &options);
    const ValueNode* a_opt = find_option(opt::drawelp::major, values);
    const ValueNode* b_opt = find_option(opt::drawelp::minor, values);
    const ValueNode* incl_opt = find_option(opt::drawelp::inclination, values);
    const ValueNode* half_opt = find_option(opt::drawelp::half, values);
    const ValueNode* plane_opt = find_option(opt::drawelp::isoplane, values);
    const int half = half_opt ? option_int(half_opt, 0) : -1;
    // The option counts planes from 0 and the entity from 1, which leaves 0 to mean no isometric
    // plane.
    const int plane = plane_opt ? option_int(plane_opt, 0) + 1 : 0;

    int mode = 0;
    // A given value wins over its pick option: Major 5 together with Pickmajor sets no bit, and no
    // point is asked for.
    if (!a_opt && find_option(opt::drawelp::pickmajor, values)) mode |= PICK_A;
    if (!b_opt && find_option(opt::drawelp::pickminor, values)) mode |= PICK_B;
    if (!incl_opt && find_option(opt::drawelp::pickinclination, values)) mode |= PICK_INCLINATION;
    // Assigned, not added, so Box drops the other pick bits and `mode` stays within the nine table
    // entries.
    if (find_option(opt::drawelp::box, values)) mode = MODE_BOX;

    double a = a_opt ? option_real(a_opt, 0) : 0.0;
    double b = b_opt ? option_real(b_opt, 0) : 0.0;
    double start = option_degrees(values, opt::drawelp::start, kDegree, 0.0);
    double end = option_degrees(values, opt::drawelp::end, kDegree, 2 * kPi);
    double inclination = 0.0;
    if (half >= 0) {
        // Half replaces Start and End by the arc from 0 to pi and turns it into place: half 0 by
        // pi / 2 so that it bulges left, 1 up, 2 right, 3 down.
        static constexpr double kHalfInclination[4] = {kPi / 2, 0.0, 3 * kPi / 2, kPi};
        start = 0.0;
        end = kPi;
        if (half <= 3) inclination = kHalfInclination[half];
    }
    // Read after Half, so that a given inclination replaces the one Half chose.
    if (incl_opt) inclination = option_degrees(values, opt::drawelp::inclination, kDegree, 0.0);

    // The missing semi-axis follows the other: a = 2 b, b = a / 2. A picked
    // one is known only after the pick, so the other is derived from it then.
    bool derive_a = false, derive_b = false;
    // A box supplies both semi-axes itself, so any given sizes are neither needed nor checked.
    if (mode != MODE_BOX) {
        const bool a_known = a_opt || (mode & PICK_A);
        const bool b_known = b_opt || (mode & PICK_B);
        if (!a_known && !b_known) {
            print_message("app_msg", msg::app::give_ellipse_size);
            abort_command(ABORT_BAD_DEFINITION);
        }
        if (!a_known || !b_known) {
            print_message("app_msg", msg::app::one_semi_axis_given);
            derive_a = !a_known;
            derive_b = !b_known;
        }
    }

    for (;;) {
        const int wanted = kModePoints[mode];
        Picks r = identify_locations(kActiveViewport, wanted,
                                     mode == MODE_BOX ? (LOCS_BOX | LOCS_IGNORED) : LOCS_IGNORED, kModePrompt[mode],
                                     nullptr, nullptr);
        if (!r) abort_command(ABORT_LOCATION_PICK);
        const char pick_end = r->end;
        const int count = r->count;
        // Outside mode 0 the count must match exactly, since the code below indexes the points
        // without further tests.
        if (mode != 0 && count != wanted) give_up(came_short(r), nullptr, 0, ABORT_BAD_DEFINITION);
        std::vector<Point2> points(r->points, r->points + count);

        std::vector<EllipseShape> shapes;
        if (mode == MODE_BOX) {
            // In box mode only Half shapes the ellipse; sizes, Start, End and Inclination are not
            // passed on.
            shapes.push_back(ellipse_in_box(points[0], points[1], half >= 0 && half <= 3 ? half : -1));
        } else {
            // Built afresh from the option values each round, so that a picked size or direction
            // does not carry over to the next ellipse.
            EllipseShape s;
            s.a = a;
            s.b = b;
            s.start = start;
            s.end = end;
            s.inclination = inclination;
            if (mode != 0) ellipse_from_picks(mode, points.data(), &s.a, &s.b, &s.cx, &s.cy, &s.inclination);
            // This has to follow the picks. With only Pickmajor and a pick 6 to the side, a is 6
            // and b becomes 3; with only Minor 3, a becomes 6.
            if (derive_a) s.a = 2 * s.b;
            if (derive_b) s.b = s.a / 2;
            if (mode != 0) {
                shapes.push_back(s);
            } else {
                // Without pick bits each point is the centre of a further ellipse of the same
                // shape.
                for (const Point2& p : points) {
                    s.cx = p.x;
                    s.cy = p.y;
                    shapes.push_back(s);
                }
            }
        }
        for (const EllipseShape& s : shapes) {
            // The shapes are checked before the first is created, so a bad size leaves no part of
            // the round drawn. Equal semi-axes are refused too, and the negated test also catches
            // values that are not numbers.
            if (!(s.a > s.b)) {
                print_message("app_msg", msg::app::first_semi_axis_shorter);
                abort_command(ABORT_BAD_DEFINITION);
            }
        }
        for (const EllipseShape& s : shapes) {
            const int e = new_ellipse_entity(s.a, s.b, s.cx, s.cy, s.start, s.end, s.inclination, plane, options.soft(),
                                             options.layer, options.depth, options.hard_font, options.weight,
                                             kActiveViewport, 1);
            // A failure at one centre ends the command; the ellipses before it have already been
            // finished.
            if (!e) abort_command(ABORT_NOT_CREATED);
            finish_created_entity(e, options);
        }
        // Here ';' continues with another round as well as ':'.
        if (pick_end != ':' && pick_end != ';') break;
    }
    abort_command(ABORT_NORMAL);
}

// A handler receives only the values and the terminator, so each curve command has its own small
// function that fixes the kind for draw_curve.
void draw_register_curves() {
    register_command_handler("drawspln", drawspln);
    register_command_handler("drawbez", drawbez);
    register_command_handler("drawbspl", drawbspl);
    register_command_handler("drawxh", drawxh);
    register_command_handler("drawelp", drawelp);
}
