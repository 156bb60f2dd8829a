// drawstg, drawpoly and drawbox: open STRING entities, POLYGON entities with
// holes, and boxes of a given size as closed strings or filled polygons.
// drawstg and drawpoly also draw the offset of a picked outline. Picks are
// typed or clicked in the active viewport; every entity made is drawn, gets
// the command's attributes and an undo step of its own.
#include "draw/strings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "draw/draw.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

namespace {

using cmd::ctx;
using cmd::kPi;

// Point cleaning after every pick: repeats and straight runs go.
constexpr double kSlopeTolerance = 0.0001;
constexpr int kCleanFlags = CLEAN_REPEATS | CLEAN_STRAIGHT;
// Loops of one polygon (the outer boundary and its holes).
constexpr int kMaxLoops = 63;

// The rectangle of two opposite corners, closed, from the first corner.
std::vector<Point2> rectangle_of(Point2 a, Point2 b) { return {a, Point2{a.x, b.y}, b, Point2{b.x, a.y}, a}; }

// Cleans the list in place and returns its last index.
int clean(std::vector<Point2>& pts) {
    if (pts.empty()) return -1;
    const int last = clean_point_list(pts.data(), int(pts.size()) - 1, kSlopeTolerance, kCleanFlags, 0.0);
    pts.resize(size_t(last + 1));
    return last;
}

// The closed point list the database draws for a full circle: 64 chords,
// the first point repeated at the end. Empty for a radius that is not
// positive and finite.
std::vector<Point2> circle_points(Point2 centre, double radius) {
    std::vector<GfxPoint> g;
    std::vector<Point2> out;
    if (!(radius > 0.0) || !std::isfinite(radius)) return out;
    const int n = gfxGenerateArcVectors(radius, 0.0, 2.0 * kPi, centre.x, centre.y, 0.0, g);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) out.push_back(Point2{g[size_t(i)].x, g[size_t(i)].y});
    return out;
}

// The points and the character that ended the pick that gave them.
struct Pick {
    std::vector<Point2> points;
    char end = 0;
};

Pick pick_locations(int maximum, int flags, int prompt, int null_code) {
    Picks r = identify_locations(kActiveViewport, maximum, flags, prompt, nullptr, nullptr);
    if (!r) abort_command(null_code);
    Pick p;
    p.points = take_points(r, &p.end);
    return p;
}

// A pick that gave too few points ends the command, said when some came.
[[noreturn]] void short_of_points(const Pick& p) {
    give_up(came_short(PickEnd{static_cast<int>(p.points.size()), p.end, false}));
}

// The pick of one outline and its side, then the offset of that outline.
Point2* pick_offset(const EntityTypeMask& mask, double distance, int* last, char* end) {
    Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_one_entity, &mask, nullptr);
    if (!r || r->count != 1) {
        if (r) unhighlight_entities(r->ids, r->count);
        abort_command(ABORT_NORMAL);
    }
    int16_t e = r->ids[0];
    const char entity_end = r->end;
    r.reset();
    if (entity_end != ':') give_up_before(Wanted::points, PickEnd{1, entity_end, true}, &e, 1);
    Picks s = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::pick_side_to_offset_to, nullptr,
                                 nullptr);
    unhighlight_entities(&e, 1);
    if (!s || s->count != 1) give_up_after(pick_end(s), nullptr, 0);
    const Point2 side = s->points[0];
    *end = s->end;

    NearestSegment ns{};
    if (!nearest_segment(ctx(), e, side.x, side.y, &ns)) abort_command(ABORT_NORMAL);
    std::vector<Point2> pts;
    if (!read_coordinate_list(ctx(), e, ns.record_sub, ns.record_index, &pts) || pts.size() < 2)
        abort_command(ABORT_NORMAL);

    // Left of the nearest segment is the positive side.
    const double dx = ns.second.x - ns.first.x, dy = ns.second.y - ns.first.y;
    const double across = -dy * (side.x - ns.first.x) + dx * (side.y - ns.first.y);
    const double d = across < 0.0 ? -std::fabs(distance) : std::fabs(distance);

    // Repeated points carry no direction, and a segment that runs straight
    // back over the one before it has no mitre: the offset of such an
    // outline would put points at the ends of the plane.
    const int n = clean_point_list(pts.data(), static_cast<int>(pts.size()) - 1, 0.0, CLEAN_REPEATS, 0.0);
    if (n < 1) abort_command(ABORT_NORMAL);
    for (int i = 1; i < n; ++i) {
        const double ax = pts[size_t(i)].x - pts[size_t(i - 1)].x, ay = pts[size_t(i)].y - pts[size_t(i - 1)].y;
        const double bx = pts[size_t(i + 1)].x - pts[size_t(i)].x, by = pts[size_t(i + 1)].y - pts[size_t(i)].y;
        if (ax * by - ay * bx == 0.0 && ax * bx + ay * by < 0.0) abort_command(ABORT_NORMAL);
    }
    Point2* out = static_cast<Point2*>(gfxAllocSys(size_t(n + 1) * sizeof(Point2), 1));
    if (!out) abort_command(ABORT_NORMAL);
    offset_points(pts.data(), n, out, d, 0.0);

    const int type = dbEntityType(ctx(), e);
    if ((type == EntityType::POLYGON || type == EntityType::XHATCH) && n >= 2) {
        const Point2 first[2] = {out[0], out[1]};
        const Point2 closing[2] = {out[n - 1], out[n]};
        Point2 corner{};
        if (line_line_intersection(first, closing, &corner)) out[0] = out[n] = corner;
    }
    for (int i = 0; i <= n; ++i)
        if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) abort_command(ABORT_NORMAL);
    *last = n;
    return out;
}

// ---------------------------------------------------------------- drawstg

void make_string(std::vector<Point2>& pts, const CreationOptions& options) {
    const int last = clean(pts);
    if (last <= 0) return;
    const int e = new_line_entity(pts.data(), last, options.soft(), options.layer, options.depth, options.hard_font,
                                  options.weight, kActiveViewport, 1);
    if (!e) abort_command(ABORT_NOT_CREATED);
    finish_created_entity(e, options);
}

// ---------------------------------------------------------------- drawpoly

// One polygon of the loops that keep more than three points after
// cleaning; nothing when none does. Returns the new entity or 0.
int make_polygon(std::vector<std::vector<Point2>>& loops, const PatternFill* fill, const CreationOptions& options) {
    std::vector<PointLoop> kept;
    for (auto& loop : loops) {
        const int last = clean(loop);
        if (last > 2) kept.push_back(PointLoop{loop.data(), int16_t(last)});
    }
    if (kept.empty()) return 0;
    const int e = new_polygon_entity(kept.data(), int(kept.size()), fill, options.layer, options.depth, kActiveViewport,
                                     1);
    if (e) finish_created_entity(e, options);
    return e;
}

int make_one_loop_polygon(std::vector<Point2> loop, const PatternFill* fill, const CreationOptions& options) {
    std::vector<std::vector<Point2>> loops{std::move(loop)};
    return make_polygon(loops, fill, options);
}

}  // namespace

// The fill options are read by drawpoly's numbers: drawbox numbers them the
// same below its filled switch (and so do chgpoly and the text box options).
static_assert(opt::drawbox::filled_colour == opt::drawpoly::colour &&
              opt::drawbox::filled_pattern == opt::drawpoly::pattern &&
              opt::drawbox::filled_value == opt::drawpoly::value &&
              opt::drawbox::filled_stretch == opt::drawpoly::stretch &&
              opt::drawbox::filled_unbordered == opt::drawpoly::unbordered &&
              opt::drawbox::filled_solid == opt::drawpoly::solid);

void parse_fill_options(PatternFill* record, const ValueNode* list, bool* given) {
    std::memset(record, 0, sizeof *record);
    record->kind = 1;
    record->flags = kFillDefaultFlags;
    bool any = false;
    if (const ValueNode* o = find_option(opt::drawpoly::colour, list)) {
        record->colour = int16_t(option_int(o, 0));
        record->flags |= kFillColourGiven;
        any = true;
    }
    if (const ValueNode* o = find_option(opt::drawpoly::pattern, list)) {
        // A name the field cannot hold whole is refused, not cut.
        const char* name = option_text(o, 0);
        if (name && !name_fits(name, sizeof record->pattern_name, "pattern name")) abort_command(ABORT_NORMAL);
        if (name) std::strncpy(record->pattern_name, name, sizeof record->pattern_name - 1);
        record->flags |= kFillPatternGiven;
        any = true;
        if (const ValueNode* v = find_option(opt::drawpoly::value, list)) {
            record->second_value = int16_t(option_int(v, 0));
            record->flags |= kFillValueGiven;
        }
        if (find_option(opt::drawpoly::stretch, list)) record->flags |= kFillStretched;
    }
    if (find_option(opt::drawpoly::unbordered, list)) {
        record->flags &= uint16_t(~kFillBordered);
        any = true;
    }
    if (find_option(opt::drawpoly::solid, list)) any = true;
    if (given) *given = any;
}

void offset_points(const Point2* pts, int last, Point2* out, double distance, double extension) {
    if (last < 1) {
        if (last == 0) out[0] = pts[0];
        return;
    }
    const double d = distance, e = extension;
    std::vector<double> angle(static_cast<size_t>(last));
    for (int i = 0; i < last; ++i) angle[size_t(i)] = std::atan2(pts[i + 1].y - pts[i].y, pts[i + 1].x - pts[i].x);
    auto u = [&](int i) { return Point2{std::cos(angle[size_t(i)]), std::sin(angle[size_t(i)])}; };
    auto n = [&](int i) { return Point2{-std::sin(angle[size_t(i)]), std::cos(angle[size_t(i)])}; };

    const Point2 u0 = u(0), n0 = n(0);
    out[0] = Point2{pts[0].x + d * n0.x - e * u0.x, pts[0].y + d * n0.y - e * u0.y};
    for (int i = 1; i < last; ++i) {
        const Point2 up = u(i - 1), np = n(i - 1);
        const double t = d * std::tan((angle[size_t(i - 1)] - angle[size_t(i)]) / 2.0);
        out[i] = Point2{pts[i].x + d * np.x + t * up.x, pts[i].y + d * np.y + t * up.y};
    }
    const Point2 ul = u(last - 1), nl = n(last - 1);
    out[last] = Point2{pts[last].x + d * nl.x + e * ul.x, pts[last].y + d * nl.y + e * ul.y};
}

Point2* pick_offset_outline(double distance, int* last, char* end) {
    static const EntityTypeMask mask = entityTypeMaskOf(
        {EntityType::STRING, EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    return pick_offset(mask, distance, last, end);
}

Point2* pick_offset_loop(double distance, int* last, char* end) {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::POLYGON, EntityType::XHATCH});
    return pick_offset(mask, distance, last, end);
}

static_assert(creation_numbers(opt::drawstg::layer, opt::drawstg::depth) &&
              pen_numbers(opt::drawstg::pen, opt::drawstg::pen_font, opt::drawstg::pen_weight));

// Draw String [Layer n] [Depth n] [Rectangle | Offset r] [Pen [Font n] [Weight n] | Style ...] [Attributes ...]
//   : location ...
void drawstg(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawstg::pen, &options);
    const bool rectangle = find_option(opt::drawstg::rectangle, values) != nullptr;
    const bool offset = !rectangle && find_option(opt::drawstg::offset, values) != nullptr;
    const double distance = real_option(values, opt::drawstg::offset);
    for (;;) {
        std::vector<Point2> pts;
        char end = 0;
        if (rectangle) {
            Pick p = pick_locations(2, LOCS_BOX | LOCS_IGNORED, msg::kelda::pick_rectangle_corners,
                                    ABORT_LOCATION_PICK);
            if (p.points.size() != 2) short_of_points(p);
            pts = rectangle_of(p.points[0], p.points[1]);
            end = p.end;
        } else if (offset) {
            int last = 0;
            const Point2* o = pick_offset_outline(distance, &last, &end);
            pts.assign(o, o + last + 1);
        } else {
            Pick p = pick_locations(2000, LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED, msg::kelda::pick_line_points,
                                    ABORT_LOCATION_PICK);
            if (p.points.size() < 2) short_of_points(p);
            pts = std::move(p.points);
            end = p.end;
        }
        make_string(pts, options);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

static_assert(creation_numbers(opt::drawpoly::layer, opt::drawpoly::depth));

// Draw Polygon [Layer n] [Depth n] [Rectangle | Offset r | Circle r | Threepoint] [Colour n]
//   [Pattern s [Value n] [Stretch]] [Unbordered] [Solid] [Attributes ...] : location ...
void drawpoly(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, 0, &options);
    PatternFill fill_record;
    bool fill_given = false;
    parse_fill_options(&fill_record, values, &fill_given);
    const PatternFill* fill = fill_given ? &fill_record : nullptr;

    enum class Mode { Free, Rectangle, Offset, Circle, ThreePoints };
    Mode mode = Mode::Free;
    if (find_option(opt::drawpoly::rectangle, values)) mode = Mode::Rectangle;
    else if (find_option(opt::drawpoly::offset, values)) mode = Mode::Offset;
    else if (find_option(opt::drawpoly::circle, values)) mode = Mode::Circle;
    else if (find_option(opt::drawpoly::threepoint, values)) mode = Mode::ThreePoints;

    switch (mode) {
    case Mode::Circle: {
        const double radius = real_option(values, opt::drawpoly::circle);
        for (;;) {
            Pick p = pick_locations(10000, 0, msg::kelda::pick_polygon_circle_centres, ABORT_NORMAL);
            for (const Point2& centre : p.points) make_one_loop_polygon(circle_points(centre, radius), fill, options);
            if (p.end != ':') break;
        }
        break;
    }
    case Mode::Free: {
        std::vector<std::vector<Point2>> loops;
        for (;;) {
            Pick p = pick_locations(512, LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_CLOSE | LOCS_KEEP_MARKERS,
                                    msg::kelda::pick_polygon_loop_corners, ABORT_LOCATION_PICK);
            if (p.points.size() < 4) short_of_points(p);
            loops.push_back(std::move(p.points));
            if (p.end != ':' || loops.size() >= size_t(kMaxLoops)) break;
        }
        make_polygon(loops, fill, options);
        break;
    }
    default:
        for (;;) {
            std::vector<Point2> loop;
            if (mode == Mode::Rectangle) {
                Pick p = pick_locations(2, LOCS_BOX | LOCS_KEEP_MARKERS, msg::kelda::pick_rectangle_corners,
                                        ABORT_LOCATION_PICK);
                if (p.points.size() != 2) short_of_points(p);
                loop = rectangle_of(p.points[0], p.points[1]);
            } else if (mode == Mode::Offset) {
                int last = 0;
                char end = 0;
                const Point2* o = pick_offset_loop(real_option(values, opt::drawpoly::offset), &last, &end);
                loop.assign(o, o + last + 1);
            } else {
                Pick p = pick_locations(3, LOCS_IGNORED, msg::kelda::pick_three_points_on_circle, ABORT_LOCATION_PICK);
                if (p.points.size() != 3) short_of_points(p);
                Point2 centre{};
                double radius = 0, start = 0, finish = 0;
                if (!circle_through_three_points(p.points[0], p.points[1], p.points[2], &centre, &radius, &start,
                                                 &finish)) {
                    print_message("app_msg", msg::app::bad_circle_definition);
                    abort_command(ABORT_BAD_DEFINITION);
                }
                loop = circle_points(centre, radius);
            }
            make_one_loop_polygon(std::move(loop), fill, options);
        }
    }
    abort_command(ABORT_NORMAL);
}

static_assert(creation_numbers(opt::drawbox::layer, opt::drawbox::depth) &&
              pen_numbers(opt::drawbox::pen, opt::drawbox::pen_font, opt::drawbox::pen_weight));

// Draw Box [Layer n] [Depth n] [Width r] [Height r] [Corner n] [Pen [Font n] [Weight n] | Style ...
//   | Filled [Colour n] [Pattern s [Value n] [Stretch]] [Unbordered] [Solid]] [Attributes ...] : location ...
void drawbox(ValueNode* values, char) {
    CreationOptions options;
    creation_options(values, opt::drawbox::pen, &options);
    const bool font_given = find_option(opt::drawbox::pen, values) || find_option(opt::drawbox::style, values);
    const bool filled = !font_given && find_option(opt::drawbox::filled, values);
    PatternFill fill_record;
    bool fill_given = false;
    if (filled) parse_fill_options(&fill_record, values, &fill_given);
    const PatternFill* fill = fill_given ? &fill_record : nullptr;

    const double w = real_option(values, opt::drawbox::width);
    const double h = real_option(values, opt::drawbox::height);
    // A box without a width or a height would be a dot or a line.
    if (!(std::isfinite(w) && std::isfinite(h) && w != 0 && h != 0)) {
        print_message("app_msg", msg::app::give_box_size);
        abort_command(ABORT_BAD_DEFINITION);
    }
    const Point2 box[6] = {{0, 0}, {-w / 2, 0}, {-w / 2, h}, {w / 2, h}, {w / 2, 0}, {0, 0}};
    Point2 shift{0, -h / 2};
    if (const ValueNode* c = find_option(opt::drawbox::corner, values)) {
        switch (option_int(c, 0)) {
        case 1: shift = {w / 2, -h}; break;
        case 2: shift = {-w / 2, -h}; break;
        case 3: shift = {w / 2, 0}; break;
        case 4: shift = {-w / 2, 0}; break;
        default: break;
        }
    }
    for (;;) {
        Pick p = pick_locations(10000, 0, msg::kelda::pick_points_to_place_at, ABORT_NORMAL);
        for (const Point2& at : p.points) {
            Point2 pts[6];
            for (int i = 0; i < 6; ++i) pts[i] = Point2{box[i].x + shift.x + at.x, box[i].y + shift.y + at.y};
            int e = 0;
            if (filled) {
                const PointLoop loop{pts, 5};
                e = new_polygon_entity(&loop, 1, fill, options.layer, options.depth, kActiveViewport, 1);
            } else {
                e = new_line_entity(pts, 5, options.soft(), options.layer, options.depth, options.hard_font,
                                    options.weight, kActiveViewport, 1);
            }
            if (!e) abort_command(ABORT_NORMAL);
            finish_created_entity(e, options);
        }
        if (p.end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void draw_register_strings() {
    register_command_handler("drawstg", drawstg);
    register_command_handler("drawpoly", drawpoly);
    register_command_handler("drawbox", drawbox);
}
