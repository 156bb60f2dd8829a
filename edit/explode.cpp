// expxh, expcurv, exptext, measdist, measarea and measang. The explode
// commands replay an entity's display element and make a LINE or STRING of
// every polyline in it; the measuring commands print lengths, areas and
// angles in the units of the viewport.
#include "edit/explode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

using cmd::ctx;
using cmd::kDegree;
using cmd::kPi;
using cmd::kPiShort;

bool has_option(const ValueNode* values, int option) { return find_option(option, values) != nullptr; }

// A number as %f prints it in the "C" locale, whatever locale the program runs in.
std::string fixed(double v) {
    // The room is for a sign, up to 56 digits, the point and six decimals. A longer value makes
    // to_chars fail, and the text is then 0.000000.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    // to_chars writes no terminating zero, so the string has to be built from the start of buf up
    // to res.ptr.
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

// ------------------------------------------------------------ explode

// What the draw callback needs while one entity is replayed.
struct Replay {
    // Layer, depth and viewport are read from the entity before the replay starts, so that each
    // piece is made with the attributes of the entity it replaces.
    int layer = 0;
    int depth = 0;
    int viewport = 0;
    // The entities made so far, in drawing order. If this is still empty after the replay, the
    // entity is kept.
    std::vector<int16_t> pieces;
    std::vector<Point2> last;  // the points of the polyline made last
};

// Draw callback for gfxUserDraw; data is the Replay of the entity being exploded. Each point is an
// x, y, z triple, and z only matters through the matrix, since pieces are two-dimensional. The
// result is 1 even when a polyline is skipped or its piece cannot be made, and 0 only when there
// is no memory for the points.
int take_polyline(int count, const double* points, const double* matrix, const double* origin, void* data) {
    auto* replay = static_cast<Replay*>(data);
    // A marker is no polyline: a single point makes no piece.
    if (count < 2 || !points) return 1;
    std::vector<Point2> pts;
    try {
        pts.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const double* p = points + size_t(i) * 3;
        // The matrix is applied about the origin point: subtract it, transform, add it back. With
        // rows 0 -1 0 and 1 0 0 and origin (10, 0), the point (12, 0) gives dx 2 and becomes (10,
        // 2). Without both matrix and origin the points are taken as they are.
        if (matrix && origin) {
            const double dx = p[0] - origin[0], dy = p[1] - origin[1], dz = p[2] - origin[2];
            pts[size_t(i)].x = matrix[0] * dx + matrix[1] * dy + matrix[2] * dz + origin[0];
            pts[size_t(i)].y = matrix[3] * dx + matrix[4] * dy + matrix[5] * dz + origin[1];
        } else {
            pts[size_t(i)] = Point2{p[0], p[1]};
        }
    }
    // The frame over a filled area runs along its outline: one piece for both.
    const auto same = [](const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; };
    // The comparison is exact and covers the length as well as the points, but only against the
    // polyline just before. The sequence A, A, B, A therefore makes three pieces: A, B and A.
    if (std::equal(pts.begin(), pts.end(), replay->last.begin(), replay->last.end(), same)) return 1;
    replay->last = pts;
    // A two-point polyline passes -1; a longer one passes the index of its final point, so five
    // points pass 4.
    const int last = count == 2 ? -1 : count - 1;
    const int piece = new_line_entity(pts.data(), last, nullptr, replay->layer, replay->depth, 0, 1, replay->viewport,
                                      1);
    // A piece that could not be made is neither stacked for undo nor recorded, and the replay
    // carries on with the next polyline.
    if (piece) {
        dbStackUndo(ctx(), piece, kUndoCreated);
        replay->pieces.push_back(static_cast<int16_t>(piece));
    }
    return 1;
}

// One explode command: `loose_option` is its option for loose pieces (not a
// group).
void explode_command(ValueNode* values, int loose_option, std::initializer_list<int> types, int prompt) {
    // One mask serves every round of picking, so only the listed types can be picked. Each round
    // explodes what was picked, and the command goes on for as long as the answer ends with a
    // colon.
    const EntityTypeMask mask = entityTypeMaskOf(types);
    const bool loose = has_option(values, loose_option);
    char end = ':';
    while (end == ':') {
        Picks r = pick_entities_or_end(5000, ENTS_KEEP_HIGHLIGHTS, prompt, &mask, {.empty_ends = true});
        end = r->end;
        // The numbers are copied out because the picks are released before the loop, and exploding
        // then deletes the very entities they named.
        const std::vector<int16_t> ids(r->ids, r->ids + r->count);
        r.reset();
        for (int16_t e : ids) explode_entity(e, loose);
    }
}

// Explode Hatch [Loose] : hatches ...
void expxh(ValueNode* values, char) {
    explode_command(values, opt::expxh::loose, {EntityType::XHATCH}, msg::kelda::identify_entities);
}

// Explode Curve [Loose] : curves ...
void expcurv(ValueNode* values, char) {
    explode_command(values, opt::expcurv::loose,
                    {EntityType::ARC, EntityType::ELLIPSE, EntityType::SPLINE, EntityType::BSPLINE, EntityType::BEZIER},
                    msg::kelda::identify_entities);
}

// Explode Text [Loose] : texts ...
void exptext(ValueNode* values, char) {
    explode_command(values, opt::exptext::loose, {EntityType::TEXT, EntityType::TNODE, EntityType::DIMENSION},
                    msg::kelda::identify_texts);
}

// ------------------------------------------------------------ measuring

// List (sub, n) of e, empty when it cannot be read.
std::vector<Point2> read_list(int e, int sub, int n) {
    std::vector<Point2> pts;
    read_coordinate_list(ctx(), e, sub, n, &pts);
    return pts;
}

// Sum of the straight distances between neighbours; an empty list or a single point gives 0. The
// points (0,0), (3,0), (3,4) give 3 + 4 = 7.
double path_length(const std::vector<Point2>& pts) {
    double sum = 0;
    for (size_t i = 1; i < pts.size(); ++i) sum += point_distance(pts[i - 1], pts[i]);
    return sum;
}

// The area inside a boundary; a list whose last point does not repeat the
// first is closed for the sum.
double loop_area(std::vector<Point2> pts) {
    // This test also protects front and back below, which must not be called on an empty list.
    if (pts.size() < 3) return 0;
    // The list was passed by value, so closing it does not change the caller's points.
    // polygon_area is given one less than the number of points: a square stored as four corners
    // becomes five points and passes 4.
    if (pts.front().x != pts.back().x || pts.front().y != pts.back().y) pts.push_back(pts.front());
    return polygon_area(pts.data(), static_cast<int>(pts.size()) - 1);
}

// A negative number or a viewport that is not found counts as unit 0, which unit_name turns into
// millimetres.
int viewport_units(int v) {
    const ViewportData* vp = v >= 0 ? dbViewport(ctx(), v) : nullptr;
    return vp ? vp->units : 0;
}

// Measurements of an entity use the units of the viewport it lies in, while measurements of picked
// points use those of the active viewport.
const char* entity_units(int e) { return unit_name(viewport_units(dbEntityViewport(ctx(), e))); }
const char* active_units() { return unit_name(viewport_units(active_viewport)); }

// The length is checked before copying, so a short record never fills the structure partly; on
// false, arc is untouched. memcpy is used because the record comes as plain bytes with no promise
// of alignment.
bool read_arc(int e, ArcParameters* arc) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::ARC_PARAMETERS, 0, 1, &length);
    if (!data || length < int(sizeof(ArcParameters))) return false;
    std::memcpy(arc, data, sizeof *arc);
    return true;
}

// Same contract as read_arc: el is written only when the whole record is there.
bool read_ellipse(int e, EllipseParameters* el) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::ELLIPSE_PARAMETERS, 0, 1, &length);
    if (!data || length < int(sizeof(EllipseParameters))) return false;
    std::memcpy(el, data, sizeof *el);
    return true;
}

// The stored segment of e nearest the pick, as its two points.
bool segment_near(int e, Point2 pick, Point2* a, Point2* b) {
    NearestSegment ns{};
    // On failure a and b are not set, so the caller must use them only after true.
    if (!nearest_segment(ctx(), e, pick.x, pick.y, &ns)) return false;
    *a = ns.first;
    *b = ns.second;
    return true;
}

// Measures one entity per round. The closing abort_command matters to measdist, which has no else:
// if it returned, the point version would run next.
void measure_entity_length() {
    static const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::POLYGON,
                                                         EntityType::LINE, EntityType::SPLINE, EntityType::XHATCH,
                                                         EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    char end = ':';
    while (end == ':') {
        Picks r = pick_entities_or_end(1, ENTS_KEEP_POINTS, msg::kelda::pick_entity_to_measure, &mask,
                                       {.empty_ends = true});
        end = r->end;
        const int e = r->ids[0];
        // The pick point is saved before the picks are released, as it decides further down which
        // boundary of a polygon or hatch is measured.
        const Point2 pick = r->points ? r->points[0] : Point2{0, 0};
        r.reset();
        const int type = dbEntityType(ctx(), e);
        if (type == EntityType::STRING || type == EntityType::LINE || type == EntityType::NETLINE) {
            print_message("app_msg", msg::app::entity_length, path_length(read_list(e, 0, 1)), entity_units(e));
        } else if (type == EntityType::ARC) {
            ArcParameters arc{};
            if (!read_arc(e, &arc)) continue;
            // Angles are in radians. A start of 5.5 and an end of 0.5 give -5.0, and adding a full
            // turn makes about 1.283; with radius 10 the printed length is about 12.83.
            double sweep = arc.end_angle - arc.start_angle;
            // An arc stored across the zero direction still has a positive length.
            if (sweep < 0) sweep += 2 * kPiShort;
            print_message("app_msg", msg::app::arc_length, arc.radius * 2 * kPiShort * sweep / (2 * kPiShort),
                          entity_units(e));
        } else if (type == EntityType::POLYGON || type == EntityType::XHATCH) {
            // The boundary measured is the one nearest the pick, so picking beside a hole gives
            // the length round the hole and not round the outside.
            NearestSegment ns{};
            if (!nearest_segment(ctx(), e, pick.x, pick.y, &ns) || !ns.list) continue;
            print_message("app_msg", msg::app::boundary_length,
                          path_length(read_list(e, ns.record_sub, ns.record_index)), entity_units(e));
        }
    }
    abort_command(ABORT_NORMAL);
}

void measure_point_distance() {
    char end = ':';
    while (end == ':') {
        Picks r = end_unanswered(identify_locations(kActiveViewport, 1000, LOCS_IGNORED,
                                                    msg::kelda::pick_points_to_measure, nullptr, nullptr),
                                 {.empty_ends = true});
        end = r->end;
        const std::vector<Point2> pts(r->points, r->points + r->count);
        r.reset();
        const char* units = active_units();
        // The number of points chooses the report: one gives its coordinates and distance from the
        // origin, two the distance and signed offsets, more the length along them. For (1,2) and
        // (4,6) the distance is 5 and the offsets are 3 and 4.
        if (pts.size() == 1) {
            print_message("app_msg", msg::app::point_coordinates, pts[0].x, pts[0].y);
            print_message("app_msg", msg::app::distance_from_origin, std::hypot(pts[0].x, pts[0].y), units);
        } else if (pts.size() == 2) {
            print_message("app_msg", msg::app::distance_between_points, point_distance(pts[0], pts[1]), units,
                          pts[1].x - pts[0].x, pts[1].y - pts[0].y);
        } else {
            print_message("app_msg", msg::app::length_along_points, path_length(pts), units);
        }
    }
    abort_command(ABORT_NORMAL);
}

// Measure Distance [Entity] : points or entity ...
void measdist(ValueNode* values, char) {
    if (has_option(values, opt::measdist::entity)) measure_entity_length();
    measure_point_distance();
}

// The running sums of one measarea command.
struct AreaTally {
    int count = 0;
    double total = 0;
    double first = 0;
    // The first area less every later one; it goes below zero when the later ones add up to more.
    double remainder = 0;
};

// The first area starts the sums, and the accumulated lines appear from the second on. Areas of
// 10, 3 and 4 end with a total of 17 and a remainder of 3. Both sums use gross, so holes do not
// reduce them.
void report_area(AreaTally& tally, double gross, double net, const char* units) {
    ++tally.count;
    if (tally.count == 1) {
        tally.first = gross;
        tally.remainder = gross;
        tally.total = gross;
    } else {
        tally.total += gross;
        tally.remainder -= gross;
        const std::string text = "\n Accumulated total = " + fixed(tally.total) +
                                 "\n Subtracted from first = " + fixed(tally.remainder);
        console_print(text.c_str());
    }
    std::string text = "\n This area = " + fixed(gross);
    // The exact comparison works because measarea sets both values equal and changes net only by
    // subtracting holes.
    if (net != gross) text += " (" + fixed(net) + ")";
    text += std::string(" square ") + units + ".\n";
    console_print(text.c_str());
}

// Measure Area [Entity] : boundary points or entities ...
void measarea(ValueNode* values, char) {
    static const EntityTypeMask mask = entityTypeMaskOf(
        {EntityType::ARC, EntityType::ELLIPSE, EntityType::POLYGON, EntityType::XHATCH});
    const bool entities = has_option(values, opt::measarea::entity);
    AreaTally tally;
    char end = ':';
    while (end == ':') {
        if (entities) {
            Picks r = pick_entities_or_end(2, 0, 0, &mask, {.empty_ends = true});
            end = r->end;
            const int e = r->ids[0];
            r.reset();
            const int type = dbEntityType(ctx(), e);
            double gross = 0, net = 0;
            if (type == EntityType::ARC) {
                ArcParameters arc{};
                if (!read_arc(e, &arc)) continue;
                // The area is that of the full circle, whatever the start and end angles: radius 2
                // gives about 12.57.
                gross = net = kPiShort * arc.radius * arc.radius;
            } else if (type == EntityType::ELLIPSE) {
                EllipseParameters el{};
                if (!read_ellipse(e, &el)) continue;
                gross = net = kPiShort * el.major * el.minor;
            } else {
                const std::vector<Point2> outer = read_list(e, 2, 1);
                if (outer.empty()) abort_command(ABORT_NORMAL);
                gross = net = loop_area(outer);
                // Holes are numbered from 1 without gaps, and the first missing number ends the
                // loop. The test is on the record, not on its points, so a hole that yields no
                // points subtracts 0 and the next is still tried. An outside of 100 with holes of
                // 10 and 5 gives gross 100 and net 85.
                for (int n = 1;; ++n) {
                    if (!dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 3, n)) break;
                    net -= loop_area(read_list(e, 3, n));
                }
            }
            report_area(tally, gross, net, entity_units(e));
        } else {
            const std::vector<Point2> pts = take_points(
                end_unanswered(identify_locations(kActiveViewport, 512,
                                                  LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED | LOCS_CLOSE, 0,
                                                  nullptr, nullptr),
                               {.empty_ends = true}),
                &end);
            // The last point counts as a repeat of the first, as the size less one passed below
            // shows, so a triangle already takes four points.
            if (pts.size() < 4) {
                print_message("app_msg", msg::app::not_enough_data_points);
                continue;
            }
            const double area = polygon_area(pts.data(), static_cast<int>(pts.size()) - 1);
            report_area(tally, area, area, active_units());
        }
    }
    abort_command(ABORT_NORMAL);
}

// Takes radians and prints degrees. For a within one turn from 0 the reverse stays in that range
// too: 45 degrees gives 225, and 270 gives 90.
void print_direction_and_reverse(double a) {
    // The reverse of a direction of exactly pi is 0, not 2 pi.
    const double reverse = a >= kPi ? a - kPi : a + kPi;
    print_message("app_msg", msg::app::direction_and_reverse, a * kDegree, reverse * kDegree);
}

void measure_entity_angle() {
    static const EntityTypeMask mask = entityTypeMaskOf(
        {EntityType::STRING, EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    char end = ':';
    while (end == ':') {
        Picks r = pick_entities_or_end(2, ENTS_KEEP_POINTS, msg::kelda::pick_angle_lines, &mask, {.empty_ends = true});
        end = r->end;
        // Two points are added for each pick whose segment is found, so a size of 2 means one line
        // and 4 means two. With none found nothing is printed.
        std::vector<Point2> seg;
        for (int i = 0; i < r->count && i < 2; ++i) {
            Point2 a, b;
            const Point2 pick = r->points ? r->points[i] : Point2{0, 0};
            if (segment_near(r->ids[i], pick, &a, &b)) {
                seg.push_back(a);
                seg.push_back(b);
            }
        }
        r.reset();
        if (seg.size() == 2) {
            print_direction_and_reverse(dbAtan2(seg[1].y - seg[0].y, seg[1].x - seg[0].x));
        } else if (seg.size() == 4) {
            const double a1 = std::atan2(seg[1].y - seg[0].y, seg[1].x - seg[0].x);
            const double a2 = std::atan2(seg[3].y - seg[2].y, seg[3].x - seg[2].x);
            // std::atan2 gives -pi to pi, so the difference can reach a full turn and is folded
            // back to at most pi. Directions of 170 and -170 degrees differ by 340, which becomes
            // 20; the other angle between the lines is then 160.
            double d = std::fabs(a1 - a2);
            if (d > kPi) d = 2 * kPi - d;
            print_message("app_msg", msg::app::angle_between, d * kDegree);
            print_message("app_msg", msg::app::other_angle, 180 - d * kDegree);
        }
    }
    abort_command(ABORT_NORMAL);
}

void measure_point_angle() {
    char end = ':';
    while (end == ':') {
        Picks r = end_unanswered(
            identify_locations(kActiveViewport, 3, LOCS_IGNORED, msg::kelda::identify_angle_points, nullptr, nullptr),
            {.empty_ends = true});
        end = r->end;
        const std::vector<Point2> p(r->points, r->points + r->count);
        r.reset();
        if (p.size() == 1) {
            print_message("app_msg", msg::app::point_direction, dbAtan2(p[0].y, p[0].x) * kDegree);
        } else if (p.size() == 2) {
            print_direction_and_reverse(dbAtan2(p[1].y - p[0].y, p[1].x - p[0].x));
        } else {
            // The first point is the vertex, and both directions are taken from it. After
            // ordering, directions of 10 and 350 degrees differ by 340, which becomes 20. Here the
            // other angle is the rest of the full turn, 340, unlike the supplement printed for two
            // lines.
            double a = dbAtan2(p[1].y - p[0].y, p[1].x - p[0].x);
            double b = dbAtan2(p[2].y - p[0].y, p[2].x - p[0].x);
            if (a > b) std::swap(a, b);
            double deg = (b - a) * kDegree;
            if (deg > 180) deg = 360 - deg;
            print_message("app_msg", msg::app::angle_between, deg);
            print_message("app_msg", msg::app::other_angle, 360 - deg);
        }
    }
    abort_command(ABORT_NORMAL);
}

// Measure Angle [Entity] : points or lines ...
void measang(ValueNode* values, char) {
    // As in measdist, the entity version has to end the command itself, or the point version would
    // follow.
    if (has_option(values, opt::measang::entity)) measure_entity_angle();
    measure_point_angle();
}

}  // namespace

const char* unit_name(int units) {
    // The position of a name is the unit number stored in the viewport, so the order must not
    // change, and the limit of 7 below has to grow with the list.
    static const char* const names[] = {"millimetres", "centimetres", "metres", "kilometres",
                                        "inches",      "feet",        "miles"};
    return units >= 0 && units < 7 ? names[units] : "units";
}

// Replaces e by the pieces its display element draws and returns how many were made. A result of 0
// means e was left in place, because there was no display, no element or no piece.
int explode_entity(int e, bool loose) {
    DrawingContext* d = ctx();
    if (!d || !d->display) return 0;
    GfxElement element = entity_element(d, e);
    if (!element) return 0;
    Replay replay;
    replay.layer = dbEntityLayer(d, e);
    replay.depth = dbEntityDepth(d, e);
    replay.viewport = dbEntityViewport(d, e);
    // The pieces are created during this call, while e still exists; e is given up only once at
    // least one piece is known to have been made.
    gfxUserDraw(d->display, element, take_polyline, &replay);
    if (replay.pieces.empty()) return 0;
    // The order matters: e is erased and its deletion stacked for undo while its data is still
    // there, and only then is it unlinked and deleted.
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(d, e, kUndoDeleted);
    dbUnlink(d, e, kUnlinkAll, 0);
    dbDeleteEntity(d, e);
    // The pieces are drawn after e is erased, since they lie on the same lines and erasing later
    // would wipe them out.
    for (int16_t piece : replay.pieces) redraw_entity(piece, REDRAW_PLAIN);
    // A single piece needs no group, and the loose option leaves several pieces ungrouped.
    if (!loose && replay.pieces.size() > 1)
        dbConnect(d, 0, replay.pieces.data(), static_cast<int>(replay.pieces.size()), RecordType::EQUAL_LIST,
                  kLinkUserGroup);
    return static_cast<int>(replay.pieces.size());
}

// The handlers are local to the unnamed namespace, so the command table reaches them only through
// these registrations.
void edit_register_explode() {
    register_command_handler("expxh", expxh);
    register_command_handler("expcurv", expcurv);
    register_command_handler("exptext", exptext);
    register_command_handler("measdist", measdist);
    register_command_handler("measarea", measarea);
    register_command_handler("measang", measang);
}
