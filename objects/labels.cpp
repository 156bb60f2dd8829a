// Labels and loose arrowheads: drawlab (an arrowhead at the start of a
// picked leader, the leader with an optional horizontal landing, a text at
// its end, optionally in a circle, all grouped), drawarr (arrowheads at a
// picked point, along a picked polyline, or at the ends of picked segments
// and arcs), and selarr (the arrowhead kind and size of the current
// viewport's dimension defaults). Labels and arrowheads are plain strings,
// polygons, arcs and texts tied together with links of kind kLinkUserGroup.
//
// Every part is made only after the pass has its picks, so an aborted pick
// leaves the drawing as it was.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdkit/cmdkit.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "geometry/construct.h"
#include "geometry/dimension.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/dimparams.h"
#include "objects/labels.h"
#include "objects/objects.h"
#include "objects/text.h"
#include "objects/textparams.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::kHalfPi;
using cmd::kPi;
using cmd::kTurn;

// The limit on points in one pick, for a drawlab leader and for drawarr with Along; drawarr's
// plain form asks for 2.
constexpr int kMaxLeaderPoints = 256;
constexpr int kLeaderPickFlags = LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED;
// In radians. It widens the angle tests in label_text_position so that rounding does not throw a
// vertical or horizontal leader into a neighbouring quadrant.
constexpr double kAngleSlack = 0.0001;
constexpr uint8_t kAlignLeftBottom = 1 | 8;
constexpr uint16_t kFillUsed = kFillColourGiven | kFillPatternGiven;

bool has(const ValueNode* list, int option) { return find_option(option, list) != nullptr; }

// Falls back to viewport 0 when no valid viewport is active, so the result is an index below
// kViewportCount.
int current_viewport() { return active_viewport >= 0 && active_viewport < kViewportCount ? active_viewport : 0; }

using angles::fold;

// The arrowhead size and default style of the current viewport's defaults.
struct ArrowSize {
    // An ArrowStyle number, not the arrowhead kind numbers of the Arrow option.
    int style;
    double h, w;
};

// Turns the default record's flag bits into an ArrowStyle, testing Filled first and falling to
// closed when no bit is set. Dash and none have no ArrowStyle of their own, so a label takes
// filled and a loose arrowhead closed. Dot is kept for labels only, as drawarr's styles stop at
// filled.
ArrowSize default_arrow(bool label) {
    const DimensionParameters p = viewport_dimension_defaults(current_viewport(), nullptr);
    int style = 1;
    if (p.flags & DIM_ARROW_FILLED) style = 2;
    else if (p.flags & DIM_ARROW_OPEN) style = 0;
    else if (p.flags & DIM_ARROW_DASH) style = label ? 2 : 1;
    else if (p.flags & DIM_ARROW_DOT) style = label ? 3 : 1;
    else if (p.flags & DIM_NO_ARROW) style = label ? 2 : 1;
    // The record holds a length and a length-to-width ratio. A ratio that is 0 or not finite
    // counts as 2, so an arrowhead of length 3 is then 1.5 wide.
    const double ratio = p.ratio != 0 && std::isfinite(p.ratio) ? p.ratio : 2.0;
    return {style, p.arrowhead, p.arrowhead / ratio};
}

void show(int e) {
    redraw_entity(e, REDRAW_PLAIN);
    dbStackUndo(cmd::ctx(), e, kUndoCreated);
}

// The character width the text is laid out with.
double char_width(const TextParameters& t) {
    const double h = std::fabs(t.height);
    // Without a usable width of its own the text counts as 0.8 of its height wide: a height of 5
    // gives 4. The finite test also catches NaN, which passes the test against 0.
    if ((t.flags & kTextFlagWidthFromHeight) || !(t.width != 0) || !std::isfinite(t.width)) return 0.8 * h;
    return std::fabs(t.width);
}

// A group needs at least two members, so a label of which only one part could be made stays
// unlinked.
void group(const std::vector<int16_t>& ids) {
    if (ids.size() > 1)
        dbConnect(cmd::ctx(), 0, ids.data(), static_cast<int>(ids.size()), RecordType::EQUAL_LIST, kLinkUserGroup);
}

}  // namespace

// ---------------------------------------------------------------------------
// Arrowheads

uint32_t label_arrow_flags(int style) {
    // Any other number draws the closed shape as well, so a Style of 7 in drawlab, which does not
    // check the range, gives a closed arrowhead.
    switch (style) {
    case kArrowOpen: return DIM_ARROW_OPEN;
    case kArrowFilled: return DIM_ARROW_FILLED;
    case kArrowDot: return DIM_ARROW_DOT;
    default: return 0;  // closed
    }
}

int make_arrowhead(Point2 tip, Point2 toward, int style, double h, double w, int layer, int depth) {
    // Written as negated comparisons so that NaN is turned away along with 0 and negative sizes.
    // The commands refuse only 0 in their options, so a negative size ends here with no arrowhead.
    if (!(h > 0) || !(w > 0)) return 0;
    const DimensionArrow arrow{tip, dbAtan2(toward.y - tip.y, toward.x - tip.x)};
    // The shape routine takes length and ratio, so the width goes in as h / w: 4 long and 2 wide
    // is a ratio of 2.
    ArrowShape shape = dimension_arrow_shape(label_arrow_flags(style), arrow, h, h / w);
    if (shape.points.size() < 2) return 0;
    if (shape.filled) {
        // The three points of the template (the closing point left out) or the dot's circle.
        if (style == kArrowFilled) shape.points.pop_back();
        // The count handed over is the index of the last point, not the number of points: a filled
        // arrowhead has three points left here and passes 2. The line below follows the same rule.
        PointLoop loop{shape.points.data(), static_cast<int16_t>(shape.points.size() - 1)};
        return new_polygon_entity(&loop, 1, nullptr, layer, depth, kActiveViewport, 1);
    }
    return new_line_entity(shape.points.data(), static_cast<int>(shape.points.size()) - 1, nullptr, layer, depth, 0, 1,
                           kActiveViewport, 1);
}

// ---------------------------------------------------------------------------
// Label text

Point2 label_text_position(Point2 s, Point2 e, const char* text, const TextParameters& params, int mode, double circle,
                           double* angle, Point2* circle_centre) {
    // The direction in which the leader arrives at e. The tests below take it as running from 0 up
    // to a full turn.
    const double a = dbAtan2(e.y - s.y, e.x - s.x);
    double t_angle = 0;
    bool turned = false;
    if (mode == kLeaderAlong) {
        // Text along the leader must not stand on its head, so directions in the left half are
        // turned by half a turn. A leader at 180 degrees gives text at 0, and one straight down at
        // 270 gives 90, the same as one straight up.
        if (a <= kHalfPi + kAngleSlack || a > 3 * kHalfPi + kAngleSlack) {
            t_angle = a;
        } else {
            t_angle = fold(a - kPi);
            turned = true;
        }
    }
    *angle = t_angle;
    TextParameters t = params;
    // The extents are measured with the text unrotated, because the box below is in the text's own
    // axes and is rotated afterwards.
    t.angle = 0;
    double ew = 0, eh = 0;
    dbGetTextExtents(cmd::ctx(), text, &t, &ew, &eh);
    const double H = std::fabs(params.height), W = char_width(params);
    // The text box relative to the insertion point, with a margin of half a character at the sides
    // and a third of the height above and below. For height 3, width 2 and extents 10 by 3 it runs
    // from -1 to 11 and from -0.99 to 3.99.
    const double left = -0.5 * W, right = 0.5 * W + ew, bottom = -0.33 * H, top = 0.33 * H + eh;
    const double mid = (bottom + top) / 2, centre = (left + right) / 2;
    auto rotated = [&](double x, double y) {
        const double c = std::cos(t_angle), n = std::sin(t_angle);
        return Point2{c * x - n * y, n * x + c * y};
    };
    // The circle's centre lies one radius beyond e in the leader's direction, so the leader ends
    // on the circle. The middle of the text box goes to that centre, and the mode then affects
    // only the text's angle. Without a circle *circle_centre is left untouched.
    if (circle > 0) {
        const Point2 c{e.x + circle / 2 * std::cos(a), e.y + circle / 2 * std::sin(a)};
        if (circle_centre) *circle_centre = c;
        const Point2 off = rotated(centre, mid);
        return {c.x - off.x, c.y - off.y};
    }
    Point2 anchor{};
    if (mode == kLeaderAlong) {
        // The text has to continue beyond e. Turned text runs back towards the leader, so its
        // right edge is the one placed at e.
        anchor = {turned ? right : left, mid};
    } else {
        // Picks the point of the box that touches e: 1 to 4 are the quadrants counted from the
        // upper right, and adding 4 gives right, up, left and down. The slack is taken off each
        // bound so that an angle just under 90 degrees already counts as 2 and becomes 6, like 90
        // itself: bottom centre, with the text above the leader. Entry 0 of the tables is not
        // reached.
        int q = a < kHalfPi - kAngleSlack ? 1 : a < kPi - kAngleSlack ? 2 : a < 3 * kHalfPi - kAngleSlack ? 3 : 4;
        const double r = std::fmod(a, kHalfPi);
        if (r < kAngleSlack || r > kHalfPi - kAngleSlack) q += 4;
        static const int kx[] = {0, 0, 2, 2, 0, 0, 1, 2, 1};  // 0 left, 1 centre, 2 right
        static const int ky[] = {0, 0, 0, 2, 2, 1, 0, 1, 2};  // 0 bottom, 1 mid, 2 top
        const double xs[] = {left, centre, right}, ys[] = {bottom, mid, top};
        anchor = {xs[kx[q]], ys[ky[q]]};
    }
    // Subtracting the rotated anchor from e gives the insertion point that puts the anchor exactly
    // on e.
    const Point2 off = rotated(anchor.x, anchor.y);
    return {e.x - off.x, e.y - off.y};
}

// ---------------------------------------------------------------------------
// drawlab

namespace {

// The settings of one drawlab command, filled from defaults and options before the first pick and
// then used unchanged for each label.
struct LabelJob {
    int layer = kActiveLayer, depth = kActiveDepth;
    int style = 1;
    double h = 0, w = 0;
    int mode = kLeaderLanding;
    double circle = 0;
    bool grouped = true;
    TextParameters text{};
    PatternFill fill{};
    bool has_fill = false;
    int font = 0, weight = 1;
};

// One label along the picked leader; the ids of its parts.
std::vector<int16_t> make_label(const LabelJob& job, std::vector<Point2> leader, const std::string& text) {
    std::vector<int16_t> ids;
    // The landing is two characters long and continues away from the previous point. With a
    // character width of 2, a leader from (0,0) to (10,5) gets a further point at (14,5). The
    // leader must have at least two points, which drawlab checks, and it is a copy, so the
    // caller's points stay as picked.
    if (job.mode == kLeaderLanding) {
        const Point2 last = leader.back(), prev = leader[leader.size() - 2];
        const double a = std::atan2(prev.y - last.y, prev.x - last.x);
        const double step = 2 * char_width(job.text);
        leader.push_back({last.x + (a > kHalfPi || a < -kHalfPi ? step : -step), last.y});
    }
    const int arrow = make_arrowhead(leader[0], leader[1], job.style, job.h, job.w, job.layer, job.depth);
    // The leader line depends on the arrowhead: when none can be made, the line is left out too
    // and the label consists of its text and circle.
    if (arrow) {
        show(arrow);
        ids.push_back(static_cast<int16_t>(arrow));
        const int line = new_line_entity(leader.data(), static_cast<int>(leader.size()) - 1, nullptr, job.layer,
                                         job.depth, 0, 1, kActiveViewport, 1);
        if (line) {
            show(line);
            ids.push_back(static_cast<int16_t>(line));
        }
    }
    double angle = 0;
    Point2 centre{};
    // Read after the landing was added, so in that mode the last segment is horizontal and the
    // text stands beside its end at mid height.
    const Point2 s = leader[leader.size() - 2], e = leader.back();
    const Point2 at = label_text_position(s, e, text.c_str(), job.text, job.mode, job.circle, &angle, &centre);
    if (job.circle > 0) {
        const int arc = new_arc_entity(job.circle / 2, centre.x, centre.y, 0, kTurn, 0, nullptr, job.layer, job.depth,
                                       0, 1, kActiveViewport, 1);
        if (arc) {
            show(arc);
            ids.push_back(static_cast<int16_t>(arc));
        }
    }
    // A copy, because angle and alignment belong to this label alone. The alignment must be
    // left-bottom whatever the Text options chose, since label_text_position worked out the
    // insertion point for it.
    TextParameters t = job.text;
    t.angle = static_cast<float>(angle);
    t.alignment = kAlignLeftBottom;
    const int te = new_text_entity(text.c_str(), at.x, at.y, 0, &t, job.has_fill ? &job.fill : nullptr, job.layer,
                                   job.depth, job.font, job.weight, kActiveViewport, 1);
    if (te) {
        show(te);
        ids.push_back(static_cast<int16_t>(te));
    }
    return ids;
}

// text_options is given no option numbers by its caller, so the build stops here if drawlab's
// numbers for Text, Font and Weight do not pass this check.
static_assert(reads_text_options_at(opt::drawlab::text, opt::drawlab::font, opt::drawlab::weight));

// Draw Label [Layer n] [Depth n] [Style n [Height h] [Width w]] [Leader 0|1|2] String "s" ... [Ungrouped]
//     [Circle r] [Font n] [Weight n] [Text ...] : leader points ... [: ...]
void drawlab(ValueNode* values, char terminator) {
    // The code after each abort_command counts on the call not returning. It is also the ordinary
    // way out once the last label is made.
    if (terminator != ':') abort_command(ABORT_NORMAL);
    LabelJob job;
    const ArrowSize size = default_arrow(true);
    job.style = size.style;
    job.h = size.h;
    job.w = size.w;
    // Height and Width are read only together with Style; those not given keep the viewport's
    // default.
    if (const ValueNode* o = find_option(opt::drawlab::style, values)) {
        job.style = option_int(o, 0);
        if (has(values, opt::drawlab::style_height)) job.h = real_option(values, opt::drawlab::style_height);
        if (has(values, opt::drawlab::style_width)) {
            const double w = real_option(values, opt::drawlab::style_width);
            if (w == 0) abort_command(ABORT_NORMAL);  // a ratio of 0
            job.w = w;
        }
        if (!(job.h != 0) || !(job.w != 0)) abort_command(ABORT_NORMAL);
    }
    if (const ValueNode* o = find_option(opt::drawlab::layer, values)) job.layer = option_int(o, 0);
    if (const ValueNode* o = find_option(opt::drawlab::depth, values)) job.depth = option_int(o, 0);
    if (const ValueNode* o = find_option(opt::drawlab::leader, values)) job.mode = option_int(o, 0);
    // Any other number means the landing, so Leader 5 acts as Leader 0.
    if (job.mode != kLeaderAsPicked && job.mode != kLeaderAlong) job.mode = kLeaderLanding;
    job.circle = real_option(values, opt::drawlab::circle);
    job.grouped = !has(values, opt::drawlab::ungrouped);
    TextStrings strings(find_option(opt::drawlab::string, values), 0);
    if (strings.empty()) {
        print_message("app_msg", msg::app::string_must_be_entered);
        abort_command(ABORT_NORMAL);
    }
    uint32_t mask = 0;
    text_options(values, &job.text, &job.fill, &job.font, &job.weight, &mask);
    // Unless a fill colour or pattern was given, make_label passes no fill at all for the text.
    job.has_fill = (job.fill.flags & kFillUsed) != 0;
    for (;;) {
        char end = 0;
        const Picks r = identify_locations(kActiveViewport, kMaxLeaderPoints, kLeaderPickFlags,
                                           msg::kelda::pick_leader_points, nullptr, nullptr);
        // Two points are the least that give the arrowhead a direction and the text a last
        // segment.
        if (!r || r->count < 2) give_up(came_short(r));
        const std::vector<Point2> leader = take_points(r, &end);
        // Each pass takes the next string, while style, size and text settings stay the same.
        const std::vector<int16_t> ids = make_label(job, leader, strings.next());
        if (job.grouped) group(ids);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// drawarr

struct ArrowJob {
    int layer = kActiveLayer, depth = kActiveDepth;
    int style = 1;
    double h = 0, w = 0;
    // Ties the arrowhead to its line or to the picked entity; Loose clears it.
    bool tie = true;
};

// Makes, draws and stacks one arrowhead; 0 when it cannot be made.
int arrowhead(const ArrowJob& job, Point2 tip, Point2 toward) {
    const int e = make_arrowhead(tip, toward, job.style, job.h, job.w, job.layer, job.depth);
    if (e) show(e);
    return e;
}

// The arrowhead has its tip at the first point and takes its direction from the second. With Along
// the whole polyline is drawn as well; otherwise the two points serve the arrowhead only.
void arrows_at_points(const ArrowJob& job, bool along, char* end) {
    const Picks r = along ? identify_locations(kActiveViewport, kMaxLeaderPoints, kLeaderPickFlags,
                                               msg::kelda::pick_arrow_line_points, nullptr, nullptr)
                          : identify_locations(kActiveViewport, 2, kLeaderPickFlags,
                                               msg::kelda::pick_arrowhead_tip_and_direction, nullptr, nullptr);
    if (!r || r->count < 2) give_up(came_short(r));
    const std::vector<Point2> pts = take_points(r, end);
    const int a = arrowhead(job, pts[0], pts[1]);
    // As in a label, no line is made when the arrowhead fails.
    if (!a || !along) return;
    const int line = new_line_entity(pts.data(), static_cast<int>(pts.size()) - 1, nullptr, job.layer, job.depth, 0, 1,
                                     kActiveViewport, 1);
    if (!line) return;
    show(line);
    if (job.tie) group({static_cast<int16_t>(a), static_cast<int16_t>(line)});
}

const EntityTypeMask& arrow_targets() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::POLYGON,
                                                      EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    return m;
}

// Collects the tips first and makes the arrowheads afterwards, so a failed read stops the command
// before the drawing is changed.
void arrows_on_entity(const ArrowJob& job, const ValueNode* values, char* end) {
    DrawingContext* d = cmd::ctx();
    // The pick point must be kept, as it decides which end or segment is meant.
    Picks r = pick_entities_or_end(1, ENTS_KEEP_POINTS, msg::kelda::pick_entity_for_arrowheads, &arrow_targets(),
                                   {.empty_ends = true});
    const int e = r->ids[0];
    const Point2 q = r->points ? r->points[0] : Point2{0, 0};
    *end = r->end;
    // The id, point and terminator are copied out above because r cannot be used after this.
    r.reset();
    struct Tip {
        Point2 tip, toward;
    };
    std::vector<Tip> tips;
    // On an arc the Nearer and Segment options make no difference: the end nearer the pick gets
    // the arrowhead, the start on a tie. The direction point is one unit along the tangent into
    // the arc. With centre (0,0), radius 5 and start angle 0 the tip is (5,0) and the direction
    // point (5,1).
    if (dbEntityType(d, e) == EntityType::ARC) {
        std::vector<Point2> pts;
        ArcParameters a{};
        if (!read_coordinate_list(d, e, 0, 1, &pts) ||
            !recordRead(dbGetSrec(d, e, RecordType::ARC_PARAMETERS, 0, 1), &a))
            abort_command(ABORT_NORMAL);
        const Point2 c = pts[0];
        const Point2 S{c.x + a.radius * std::cos(a.start_angle), c.y + a.radius * std::sin(a.start_angle)};
        const Point2 E{c.x + a.radius * std::cos(a.end_angle), c.y + a.radius * std::sin(a.end_angle)};
        if (point_distance_squared(S, q) <= point_distance_squared(E, q))
            tips.push_back({S, {S.x + std::cos(a.start_angle + kHalfPi), S.y + std::sin(a.start_angle + kHalfPi)}});
        else tips.push_back({E, {E.x + std::cos(a.end_angle - kHalfPi), E.y + std::sin(a.end_angle - kHalfPi)}});
    } else {
        NearestSegment n{};
        if (!nearest_segment(d, e, q.x, q.y, &n)) abort_command(ABORT_NORMAL);
        if (has(values, opt::drawarr::nearer)) {
            if (point_distance_squared(n.first, q) <= point_distance_squared(n.second, q))
                tips.push_back({n.first, n.second});
            else tips.push_back({n.second, n.first});
        } else if (has(values, opt::drawarr::segment_every)) {
            // Every covers only the coordinate record in which the nearest segment was found. Each
            // segment gets a tip at its later point, so 4 points give 3 arrowheads, all pointing
            // in the order of the points.
            std::vector<Point2> pts;
            if (!read_coordinate_list(d, e, n.record_sub, n.record_index, &pts)) abort_command(ABORT_NORMAL);
            for (size_t i = 0; i + 1 < pts.size(); ++i) tips.push_back({pts[i + 1], pts[i]});
        } else {
            // Plain Segment puts the tip at the segment's second point, whichever end was nearer
            // the pick.
            tips.push_back({n.second, n.first});
        }
    }
    // The entity's state must be stacked before the links below change it. Loose arrowheads leave
    // the entity alone, so nothing is stacked for it.
    if (job.tie) dbStackUndo(d, e, kUndoChanged);
    for (const Tip& t : tips) {
        const int a = arrowhead(job, t.tip, t.toward);
        if (!a || !job.tie) continue;
        const int16_t id = static_cast<int16_t>(a);
        // The arrowheads become children of the picked entity, unlike the equal members that
        // group() links.
        dbConnect(d, e, &id, 1, RecordType::CHILD_LIST, kLinkUserGroup);
    }
}

// Draw Arrow [Layer n] [Depth n] [Style n [Height h] [Ratio r]] [Along | Nearer | Segment [Every]] [Loose]
//     : points, or an entity ... [: ...]
void drawarr(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NORMAL);
    ArrowJob job;
    const ArrowSize size = default_arrow(false);
    job.style = size.style;
    job.h = size.h;
    job.w = size.w;
    if (const ValueNode* o = find_option(opt::drawarr::style, values)) {
        job.style = option_int(o, 0);
        // The dot is not offered here, so 3 becomes closed like any number out of range.
        if (job.style < kArrowOpen || job.style > kArrowFilled) job.style = kArrowClosed;
        if (has(values, opt::drawarr::style_height)) job.h = real_option(values, opt::drawarr::style_height);
        // Without a Ratio the default proportions are kept: a default of 4 by 2 with Height 6
        // gives a width of 3.
        double ratio = job.w != 0 ? size.h / size.w : 2.0;
        if (has(values, opt::drawarr::style_ratio)) ratio = real_option(values, opt::drawarr::style_ratio);
        if (!(job.h != 0) || !(ratio != 0)) abort_command(ABORT_NORMAL);
        job.w = job.h / ratio;
    }
    if (const ValueNode* o = find_option(opt::drawarr::layer, values)) job.layer = option_int(o, 0);
    if (const ValueNode* o = find_option(opt::drawarr::depth, values)) job.depth = option_int(o, 0);
    job.tie = !has(values, opt::drawarr::loose);
    const bool along = has(values, opt::drawarr::along);
    // Along wins over Nearer and Segment when they are given together.
    const bool on_entity = !along && (has(values, opt::drawarr::nearer) || has(values, opt::drawarr::segment));
    for (;;) {
        char end = 0;
        if (on_entity) arrows_on_entity(job, values, &end);
        else arrows_at_points(job, along, &end);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// selarr

// Select Arrow Arrow n [Height h] [Width w]
void selarr(ValueNode* values, char) {
    if (!values) abort_command(ABORT_NORMAL);
    const int v = current_viewport();
    // The whole record is read, changed and stored back, so the dimension settings other than the
    // arrowhead's survive. A viewport still on the system default gets a record of its own this
    // way.
    DimensionParameters p = viewport_dimension_defaults(v, nullptr);
    apply_arrow_options(values, &p);
    store_viewport_dimension_defaults(v, p);
    abort_command(ABORT_NORMAL);
}

}  // namespace

// The handlers are local to this source, so this registration is how the command names reach them.
void objects_register_labels() {
    register_command_handler("drawlab", drawlab);
    register_command_handler("drawarr", drawarr);
    register_command_handler("selarr", selarr);
}
