// strarea and strent, and stretch_vertices which they share. Entities wholly
// inside the region go through move_transform, so netline ends and text-node
// texts follow; crossing entities have their points edited in place.
#include "edit/stretch.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "edit/edit.h"
#include "edit/transform.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct_records.h"
#include "geometry/geom2d.h"
#include "geometry/hidegaps.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

namespace {

using cmd::ctx;

// Counted in ids, not bytes: the one buffer holds the enclosed and the crossing entities of a
// cycle together.
constexpr int kBufferSize = 65536;
constexpr int kMaxFence = 500;
// Least width and height of a strarea window, in drawing units; a smaller one ends the command.
constexpr double kMinWindow = 0.001;

// A positive fence_count makes region a polygon of that many points. With 0, region is two corners
// that must already be ordered, lower left then upper right, and points on the edges count as
// inside. Unordered corners would match nothing.
bool inside(const Point2* region, int fence_count, Point2 p) {
    if (fence_count > 0) return point_in_polygon(region, fence_count, p);
    return p.x >= region[0].x && p.x <= region[1].x && p.y >= region[0].y && p.y <= region[1].y;
}

// Copies only the fixed part of the record, and returns false without touching *out when the
// record is missing or too short to hold it.
bool read_dimension(int e, DimensionStructure* out) {
    Srec* r = dbGetSrec(ctx(), e, RecordType::DIMENSION_STRUCTURE, 0, 1);
    if (!r || !r->data || r->length < static_cast<int32_t>(sizeof(DimensionStructure))) return false;
    std::memcpy(out, r->data, sizeof(DimensionStructure));
    return true;
}

// The record may be longer than the structure, so it is read again and only its leading bytes are
// replaced; whatever follows them is written back unchanged. The write goes to the sub number
// found on the record, not to the 0 used for the lookup.
void write_dimension(int e, const DimensionStructure& ds) {
    Srec* r = dbGetSrec(ctx(), e, RecordType::DIMENSION_STRUCTURE, 0, 1);
    if (!r || !r->data || r->length < static_cast<int32_t>(sizeof(DimensionStructure))) return;
    std::vector<unsigned char> body(r->data, r->data + r->length);
    std::memcpy(body.data(), &ds, sizeof ds);
    dbModifySrec(ctx(), e, RecordType::DIMENSION_STRUCTURE, r->sub, 1, body.data(), static_cast<int>(body.size()));
}

// The stored count is capped at the size of the points array, so loops over the points cannot run
// past it.
int dimension_points(const DimensionStructure& ds) { return ds.count > kDimensionPoints ? kDimensionPoints : ds.count; }

// Index of the definition point nearest p (the first of equally near ones),
// -1 when there is none.
int nearest_definition_point(const DimensionStructure& ds, Point2 p) {
    // best < 0 lets the first point in whatever its distance; after that the strict comparison
    // keeps the earlier of two equal ones.
    int best = -1;
    double best_d = 0;
    for (int i = 0; i < dimension_points(ds); ++i) {
        const double d = std::hypot(ds.points[i].x - p.x, ds.points[i].y - p.y);
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// The buffer comes back zeroed, and zero entries are skipped as empty ids. The code after the null
// check relies on abort_command not returning.
int16_t* work_buffer() {
    auto* b = static_cast<int16_t*>(gfxAllocSys(sizeof(int16_t) * kBufferSize, 1));
    if (!b) abort_command(ABORT_NORMAL);
    std::memset(b, 0, sizeof(int16_t) * kBufferSize);
    return b;
}

// The end of the strarea cycle: pick from and to, drag the crossing
// entities' inside points, move the enclosed ones. Returns the end of the
// displacement pick.
char stretch_found(int16_t* ids, int enclosed, int crossing, const Point2* region, int fence_count) {
    // ids holds the enclosed entities first and the crossing ones straight after them. With 3
    // enclosed and 2 crossing, the crossing slice starts at ids[3].
    const int total = enclosed + crossing;
    if (total == 0) abort_command(ABORT_NORMAL);
    highlight_entities(ids, total, 1);
    Picks r = identify_locations(kActiveViewport, 2, LOCS_IGNORED, msg::kelda::pick_stretch_from_and_to, nullptr, "");
    if (!r || r->count != 2) give_up_after(came_short(r), ids, total);
    // The points and the end character are copied out before reset gives up the pick result they
    // live in.
    const Point2 from = r->points[0], to = r->points[1];
    const char end = r->end;
    r.reset();

    // The crossing entities must be erased here, while their records still hold the old shape:
    // stretch_vertices draws the new shape but erases nothing.
    int16_t* crossing_ids = ids + enclosed;
    clear_highlight_flags(crossing_ids, crossing);
    for (int i = 0; i < crossing; ++i)
        if (crossing_ids[i]) redraw_entity(crossing_ids[i], REDRAW_ERASE);
    // Only the difference of the two picks matters. From (10, 5) to (14, 8) shifts each inside
    // point by (4, 3), wherever the picks lie relative to the region.
    stretch_vertices(crossing_ids, crossing, region, {to.x - from.x, to.y - from.y}, fence_count);

    if (enclosed > 0) {
        clear_highlight_flags(ids, enclosed);
        move_transform(ids, enclosed, from, &to, 1, 0, 0, 0);
    }
    return end;
}

// Finds the vertex of a non-dimension entity nearest the pick: the nearer
// end of the nearest segment, its first end when both are equally near.
bool nearest_vertex(int e, Point2 pick, NearestSegment* ns, int* index) {
    if (!nearest_segment(ctx(), e, pick.x, pick.y, ns)) return false;
    // segment is the index of the segment's first point and last that of the list's final point.
    // For a pick on segment 2 that is nearer its far end, the index becomes 3; the test against
    // last keeps it within the list.
    const double d1 = std::hypot(ns->first.x - pick.x, ns->first.y - pick.y);
    const double d2 = std::hypot(ns->second.x - pick.x, ns->second.y - pick.y);
    *index = d2 < d1 && ns->segment < ns->last ? ns->segment + 1 : ns->segment;
    return true;
}

// The vertex strent marks and moves, in drawing coordinates.
bool vertex_position(int e, Point2 pick, Point2* out) {
    // Dimensions keep their movable points in the dimension structure rather than in a coordinate
    // list, so they are searched separately.
    if (dbEntityType(ctx(), e) == EntityType::DIMENSION) {
        DimensionStructure ds;
        if (!read_dimension(e, &ds)) return false;
        const int i = nearest_definition_point(ds, pick);
        if (i < 0) return false;
        *out = ds.points[i];
        return true;
    }
    NearestSegment ns;
    int index = 0;
    // nearest_vertex gives either the segment's own index or the next one, so comparing with
    // ns.segment is enough to tell which end was chosen.
    if (!nearest_vertex(e, pick, &ns, &index)) return false;
    *out = index == ns.segment ? ns.first : ns.second;
    return true;
}

// Moves the vertex of e nearest the pick by d (the closing vertex of a
// polygon or hatch boundary along with it).
void move_vertex(int e, Point2 pick, Point2 d) {
    // The vertex is searched again from the same pick that vertex_position used, so the marked
    // vertex is the one that moves. All checks that can return come before the erase and the undo
    // entry, so a refused entity stays on display unchanged.
    const int type = dbEntityType(ctx(), e);
    if (type == EntityType::DIMENSION) {
        DimensionStructure ds;
        if (!read_dimension(e, &ds)) return;
        const int i = nearest_definition_point(ds, pick);
        if (i < 0) return;
        redraw_entity(e, REDRAW_ERASE);
        // The undo entry must be stacked before the record is modified, or it would hold the new
        // state.
        dbStackUndo(ctx(), e, kUndoChanged);
        ds.points[i].x += d.x;
        ds.points[i].y += d.y;
        write_dimension(e, ds);
    } else {
        NearestSegment ns;
        int index = 0;
        if (!nearest_vertex(e, pick, &ns, &index)) return;
        Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, ns.record_sub, ns.record_index);
        if (!r || !r->data) return;
        const int32_t len = r->length;
        // Points are shifted in a copy of the whole record, which is then written back in one step
        // at its full length.
        std::vector<unsigned char> body(r->data, r->data + len);
        const int n = CoordinateList::count(len);
        // A symbol can only be stretched when placed by two corners.
        if (type == EntityType::SYMBOL && n != 2) return;
        if (index < 0 || index >= n) return;
        redraw_entity(e, REDRAW_ERASE);
        dbStackUndo(ctx(), e, kUndoChanged);
        auto shift = [&](int i) {
            Point2 p;
            if (!CoordinateList::point(body.data(), len, i, &p)) return;
            p.x += d.x;
            p.y += d.y;
            CoordinateList::setPoint(body.data(), len, i, p);
        };
        shift(index);
        // The first and last points of these boundaries coincide, so both must move or the outline
        // opens. In a square stored as 5 points, moving point 0 also moves point 4, and the
        // reverse. The n > 1 test stops a single point from being shifted twice.
        if ((type == EntityType::POLYGON || type == EntityType::XHATCH) && n > 1) {
            if (index == 0) shift(n - 1);
            else if (index == n - 1) shift(0);
        }
        dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, ns.record_sub, ns.record_index, body.data(),
                     static_cast<int>(body.size()));
    }
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

}  // namespace

// Shifts by d the points of each listed entity that lie inside the region, and leaves the others
// where they are, which is what stretches the entity. Callers erase the entities first; this
// function stacks the undo entry, edits, regenerates and draws. Zero ids and entities without a
// valid type are skipped.
void stretch_vertices(const int16_t* ids, int count, const Point2* region, Point2 d, int fence_count) {
    for (int k = 0; k < count; ++k) {
        const int e = ids[k];
        if (!e || dbEntityType(ctx(), e) < 0) continue;
        dbStackUndo(ctx(), e, kUndoChanged);
        if (dbEntityType(ctx(), e) == EntityType::DIMENSION) {
            DimensionStructure ds;
            if (!read_dimension(e, &ds)) {
                dbRegen(ctx(), e);
            } else if (ds.kind < 4) {
                // Each point is tested once, at its old position, so a shift that carries it out
                // of the region or further into it has no effect on the result. Dimensions of kind
                // 4 and above keep their points and are only redrawn.
                for (int i = 0; i < dimension_points(ds); ++i) {
                    if (!inside(region, fence_count, ds.points[i])) continue;
                    ds.points[i].x += d.x;
                    ds.points[i].y += d.y;
                }
                write_dimension(e, ds);
                dbRegen(ctx(), e);
            }
        } else {
            // The points of the first list are kept as they were, because the gaps can only be
            // carried over by comparing old and new positions. The tests run in order, so the list
            // is read only for types that can have gaps.
            std::vector<Point2> before;
            const bool gaps = has_segment_gaps(dbEntityType(ctx(), e)) &&
                              read_coordinate_list(ctx(), e, 0, 1, &before) && !entity_gaps(e).empty();
            // Coordinate lists are numbered from 1 and the first missing number ends the loop. An
            // empty list is passed over without ending it.
            for (int n = 1;; ++n) {
                Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, n);
                if (!r) break;
                if (!r->data || r->length <= 0) continue;
                const int32_t len = r->length;
                std::vector<unsigned char> body(r->data, r->data + len);
                const int c = CoordinateList::count(len);
                bool changed = false;
                // Closed outlines need no special case here: their first and last points share one
                // position, so both are inside or both outside and they move together.
                for (int i = 0; i < c; ++i) {
                    Point2 p;
                    if (!CoordinateList::point(body.data(), len, i, &p) || !inside(region, fence_count, p)) continue;
                    p.x += d.x;
                    p.y += d.y;
                    CoordinateList::setPoint(body.data(), len, i, p);
                    changed = true;
                }
                // A list with no point inside the region is not rewritten.
                if (changed)
                    dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, 0, n, body.data(),
                                 static_cast<int>(body.size()));
            }
            // Once the lists are written, the first one is read again and its points are paired
            // with the old ones, so that the gaps follow the stretched segments. This comes before
            // the entity is regenerated.
            std::vector<Point2> after;
            if (gaps && read_coordinate_list(ctx(), e, 0, 1, &after))
                carry_entity_gaps(e, moved_points_map(before, after));
            dbRegen(ctx(), e);
        }
        redraw_entity(e, REDRAW_PLAIN);
    }
}

// Stretch Area [Window] : window or fence : from, to ...
void strarea(ValueNode* values, char) {
    const bool window = find_option(opt::strarea::window, values) != nullptr;
    // The types whose points a crossing region may drag.
    static const EntityTypeTable types{
        EntityType::STRING,    EntityType::POLYGON, EntityType::LINE,    EntityType::SPLINE,  EntityType::XHATCH,
        EntityType::DIMENSION, EntityType::SYMBOL,  EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER};
    int16_t* ids = work_buffer();
    for (;;) {
        // The buffer serves every cycle of the command, so ids from the previous region are wiped
        // first.
        std::memset(ids, 0, sizeof(int16_t) * kBufferSize);
        char end = 0;
        if (window) {
            Picks r = identify_locations(kActiveViewport, 2, LOCS_BOX | LOCS_IGNORED, msg::kelda::pick_window_corners,
                                         nullptr, "");
            if (!r || r->count != 2) give_up(came_short(r));
            // The displacement points must still follow the window, so the pick has to end with a
            // colon.
            if (r->end != ':') give_up_before(Wanted::points, r);
            const Point2 a = r->points[0], b = r->points[1];
            r.reset();
            // The corners may be picked in any order. Picks at (8, 2) and (3, 9) give lo (3, 2)
            // and hi (8, 9), the order inside() requires.
            const Point2 lo{std::fmin(a.x, b.x), std::fmin(a.y, b.y)};
            const Point2 hi{std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
            if (hi.x - lo.x < kMinWindow || hi.y - lo.y < kMinWindow) abort_command(ABORT_NORMAL);
            const Point2 region[2] = {lo, hi};
            // The window is passed as upper left and lower right, unlike region, which runs from
            // lower left to upper right.
            const int enclosed = entities_in_window(kBufferSize, ids, kActiveViewport, WINDOW_INSIDE, {lo.x, hi.y},
                                                    {hi.x, lo.y}, nullptr);
            // The crossing search appends behind the enclosed ids and gets only the room left:
            // after 100 enclosed entities, 65436 entries. Only this search is limited to the types
            // table.
            const int crossing = entities_in_window(kBufferSize - enclosed, ids + enclosed, kActiveViewport,
                                                    WINDOW_CROSSING, {lo.x, hi.y}, {hi.x, lo.y}, types.t);
            // The fence count of 0 tells inside() that region is a pair of corners.
            end = stretch_found(ids, enclosed, crossing, region, 0);
        } else {
            Picks r = identify_locations(kActiveViewport, kMaxFence,
                                         LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_CLOSE | LOCS_KEEP_MARKERS,
                                         msg::kelda::pick_window_corners, nullptr, "");
            if (!r || r->count < 4) give_up(came_short(r));
            // The fence is copied because it is needed for both searches and again while
            // stretching, after the pick result has been released.
            std::vector<Point2> fence(r->points, r->points + r->count);
            r.reset();
            const int n = static_cast<int>(fence.size());
            const int enclosed = entities_in_polygon(kBufferSize, ids, kActiveViewport, WINDOW_INSIDE, fence.data(), n,
                                                     nullptr);
            const int crossing = entities_in_polygon(kBufferSize - enclosed, ids + enclosed, kActiveViewport,
                                                     WINDOW_CROSSING, fence.data(), n, types.t);
            end = stretch_found(ids, enclosed, crossing, fence.data(), n);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Stretch Entity : entity : from, to ...
void strent(ValueNode*, char) {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING, EntityType::POLYGON, EntityType::LINE,
                                                  EntityType::XHATCH, EntityType::DIMENSION, EntityType::SYMBOL});
    for (;;) {
        Picks r = pick_entities_or_end(1, ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS, msg::kelda::pick_entities, &mask,
                                       {.aborted = ABORT_ENTITY_PICK, .empty_ends = true});
        const int e = r->ids[0];
        // Without a recorded pick point the origin stands in, and the vertex nearest to it is
        // taken.
        const Point2 pick = r->points ? r->points[0] : Point2{0, 0};
        if (r->end != ':') give_up_before(Wanted::points, pick_end(r), r->ids, r->count, ABORT_NOT_CONTINUED);
        r.reset();
        const int16_t one = static_cast<int16_t>(e);

        Point2 vertex;
        GfxDisplay display = drawing_display();
        // The mark shows which vertex will move before the displacement is asked for. It is left
        // out when no vertex is found or there is no display.
        const bool marked = vertex_position(e, pick, &vertex);
        if (marked && display)
            gfxCreateTmpSymbol(display, GFX_TMP_EDITING, active_viewport, vertex.x, vertex.y, GFX_MARK_REFERENCE);
        Picks loc = identify_locations(kActiveViewport, 2, 0, msg::kelda::pick_vertex_from_and_to, nullptr, nullptr);
        // The mark and the highlight are removed before the pick is checked, so a pick that came
        // short leaves neither behind.
        if (display) gfxClearTmpGroup(display, GFX_TMP_EDITING);
        unhighlight_entities(&one, 1);
        if (!loc || loc->count != 2) give_up_after(came_short(loc), nullptr, 0, ABORT_NO_LOCATION);
        const Point2 from = loc->points[0], to = loc->points[1];
        const char end = loc->end;
        loc.reset();
        // The vertex is chosen by the entity pick, not by from; the two locations supply only the
        // displacement, so from need not lie on the vertex.
        move_vertex(e, pick, {to.x - from.x, to.y - from.y});
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void edit_register_stretch() {
    register_command_handler("strarea", strarea);
    register_command_handler("strent", strent);
}
