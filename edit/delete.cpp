// delent, echoent, clipent, delarea and unhidear: deleting, blanking,
// clipping and hiding entities, and cutting the curves that cross a window
// or fence. Hidden pieces of curves go into the HideList record, which the
// regeneration leaves out of the picture.
#include "edit/delete.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/hooks.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/curves/curves.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "ui/display.h"

namespace {

using cmd::ctx;

// Serves two scales: a distance in drawing units when clip points are compared, and a fraction of
// a segment, edge or parameter range when cuts are filtered.
constexpr double kTol = 0.0001;
// Counts ids, not bytes, so allocation and clearing multiply it by the size of an id. Enclosed and
// crossing entities share this one capacity.
constexpr int kBufferSize = 65536;

// The end code of a command whose work buffer could not be had.
constexpr AbortCode kEndNoBuffer = 1;

// Changes status bits on the entity's display element only, not in the database. Without a display
// or an element it quietly does nothing, so database edits can go on with no picture.
void set_status(int e, int set, int clear) {
    if (!ctx() || !ctx()->display) return;
    if (GfxElement el = entity_element(ctx(), e)) gfxSetStatusBits(ctx()->display, el, set, clear, 1);
}

void redraw_all_windows() {
    if (cmd_hooks().redraw_all) cmd_hooks().redraw_all();
}

bool has_option(const ValueNode* values, int option) { return find_option(option, values) != nullptr; }
// An absent option reads as 0, the same as an explicit 0. The callers build on that: with no
// Outside given, the region commands work on the inside.
int option_value(const ValueNode* values, int option) {
    const ValueNode* n = find_option(option, values);
    return n ? option_int(n, 0) : 0;
}

// Replaces the whole list: deletion repeats until no record is left, then one new record is
// written. An empty list leaves the entity with no HIDE_LIST record at all, so it counts as having
// no gaps.
void write_hide_list(int e, const std::vector<HideGap>& gaps) {
    while (dbDeleteSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1)) {
    }
    if (gaps.empty()) return;
    std::vector<unsigned char> bytes(gaps.size() * sizeof(HideGap));
    std::memcpy(bytes.data(), gaps.data(), bytes.size());
    dbAddSrec(ctx(), e, RecordType::HIDE_LIST, 0, static_cast<int>(bytes.size()), bytes.data());
}

// The region test: inside mode (WINDOW_INSIDE) and inside, or outside mode
// (WINDOW_OUTSIDE) and outside.
bool selected(const Point2* polygon, int n, int mode, Point2 p) {
    const bool inside = point_in_polygon(polygon, n, p);
    return mode == WINDOW_OUTSIDE ? !inside : inside;
}

// Judges an entity by its midpoint alone, which is enough once it has been cut at the region's
// edges and lies on one side. An entity without a midpoint counts as not selected in both modes,
// so it is left untouched.
bool mid_selected(int e, const Point2* polygon, int n, int mode) {
    Point2 out[2];
    double par = 0;
    if (!entity_snap_point(e, SNAP_MID, Point2{0, 0}, out, &par)) return false;
    return selected(polygon, n, mode, out[0]);
}

// The snap call takes a point, so the parameter travels in its x and y stays 0. On failure *p is
// not written.
bool point_at(int e, double parameter, Point2* p) {
    Point2 out[2];
    double par = 0;
    if (!entity_snap_point(e, SNAP_AT_PARAMETER, Point2{parameter, 0}, out, &par)) return false;
    *p = out[0];
    return true;
}

// The start of e's parameter range (0 when it has none).
double range_start(int e) {
    // SNAP_RANGE answers with parameters instead of a position: the x of the first result is the
    // start of the range.
    Point2 out[2];
    double par = 0;
    if (!entity_snap_point(e, SNAP_RANGE, Point2{0, 0}, out, &par)) return 0;
    return out[0].x;
}

// The order matters: the entity must still exist to be erased from the screen and to be saved for
// undo. Pass stack as false for an entity whose creation has no undo step yet, or undo would bring
// back a piece that never stood alone.
void erase_and_delete(int e, bool stack) {
    redraw_entity(e, REDRAW_ERASE);
    if (stack) dbStackUndo(ctx(), e, kUndoDeleted);
    dbDeleteEntity(ctx(), e);
}

// Erases while the entity is still visible and stacks the undo step before the status bit and the
// blank flag change, so that undo restores the visible state.
void blank_entity(int e) {
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoLayer);
    set_status(e, GFX_STATUS_DRAGGED, 0);
    dbBlank(ctx(), e);
}

// The reverse of blanking, with drawing moved to the end because the entity has to be visible
// again before it can be redrawn.
void unblank_entity(int e) {
    dbStackUndo(ctx(), e, kUndoLayer);
    set_status(e, 0, GFX_STATUS_DRAGGED);
    dbUnblank(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

void group_pieces(const std::vector<int16_t>& ids) {
    // A group needs two members; a curve that ended up in one piece stays ungrouped.
    if (ids.size() >= 2)
        dbConnect(ctx(), 0, ids.data(), static_cast<int>(ids.size()), RecordType::EQUAL_LIST, kLinkUserGroup);
}

const EntityTypeMask& clip_mask(bool with_netline) {
    // Both masks are static because callers keep the address of the returned reference for the
    // length of a pick.
    static const EntityTypeMask curves = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE,
                                                           EntityType::LINE, EntityType::SPLINE, EntityType::BSPLINE,
                                                           EntityType::BEZIER});
    static const EntityTypeMask with_net = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE,
                                                             EntityType::LINE, EntityType::SPLINE, EntityType::BSPLINE,
                                                             EntityType::BEZIER, EntityType::NETLINE});
    return with_netline ? with_net : curves;
}

// The window (two corners) or the fence; fewer than 4 points ends the
// command with code 0, saying so when the pick was finished short. Returns
// the end of the pick.
char pick_region(bool window, std::vector<Point2>& polygon) {
    polygon.clear();
    Picks r = window ? identify_locations(kActiveViewport, 2, LOCS_BOX | LOCS_IGNORED, msg::kelda::pick_window_corners,
                                          nullptr, nullptr)
                     : identify_locations(kActiveViewport, 500,
                                          LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_CLOSE | LOCS_KEEP_MARKERS,
                                          msg::kelda::pick_fence_points, nullptr, nullptr);
    if (!r) abort_command(ABORT_NORMAL);
    // How the pick ended is read here, before the reset below releases the result; give_up needs
    // it afterwards.
    const PickEnd got = came_short(r);
    const char end = r->end;
    if (window && r->count >= 2) {
        const Point2 a = r->points[0], b = r->points[1];
        // The first corner is repeated at the end, since the edge walk in fence_cuts joins
        // neighbours and does not wrap round. Corners (0,0) and (4,3) give (0,0), (4,0), (4,3),
        // (0,3), (0,0).
        polygon = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
    } else if (!window) {
        polygon.assign(r->points, r->points + r->count);
    }
    r.reset();
    // Four is the smallest closed region: a triangle with its first point repeated. A window with
    // only one corner has left the polygon empty and ends here too.
    if (polygon.size() < 4) give_up(got);
    return end;
}

// Two id lists lying back to back in the borrowed work buffer: the enclosed ids come first and the
// crossing ids start at ids + enclosed. The next search overwrites them, so callers copy both out.
struct Found {
    int16_t* ids;
    int enclosed;
    int crossing;
};

// Searches twice over the same polygon, first for enclosed entities of every type, then for
// crossing ones limited to the types that can be cut. Both sets stay highlighted on return, and
// the callers take the highlight off or delete the entities.
Found find_in_region(int16_t* buffer, const std::vector<Point2>& polygon, int enclosed_mode,
                     const EntityTypeTable& crossing_types) {
    const int n = static_cast<int>(polygon.size());
    std::memset(buffer, 0, sizeof(int16_t) * kBufferSize);
    Found f{buffer, 0, 0};
    f.enclosed = entities_in_polygon(kBufferSize, buffer, kActiveViewport, enclosed_mode, polygon.data(), n, nullptr);
    // The second search writes behind the first one's ids and gets only the room that is left.
    f.crossing = entities_in_polygon(kBufferSize - f.enclosed, buffer + f.enclosed, kActiveViewport, WINDOW_CROSSING,
                                     polygon.data(), n, crossing_types.t);
    // An entity found both ways (blanked ones with WINDOW_BLANKED_TOO) counts once.
    if (f.enclosed + f.crossing == 0) abort_command(ABORT_NORMAL);
    highlight_entities(buffer, f.enclosed + f.crossing, 1);
    return f;
}

// Taken once per command and reused for each region picked. Callers use the result unchecked, as a
// failed allocation ends the command here.
int16_t* work_buffer() {
    auto* b = static_cast<int16_t*>(gfxAllocSys(sizeof(int16_t) * kBufferSize, 1));
    if (!b) abort_command(kEndNoBuffer);
    return b;
}

// ------------------------------------------------------------ netlines

// The point at a polyline parameter (segment index plus the fraction).
Point2 polyline_point(const std::vector<Point2>& pts, double t) {
    const int last = static_cast<int>(pts.size()) - 1;
    // At or past the last vertex there is no following point to interpolate to, so the last vertex
    // itself is returned. The list must not be empty.
    if (!(t < last)) return pts[size_t(last)];
    const double tt = std::max(0.0, t);
    // With four points, t = 2.25 gives i = 2 and u = 0.25: a quarter of the way from the third
    // point to the fourth.
    const size_t i = size_t(std::floor(tt));
    const double u = tt - double(i);
    return {pts[i].x + (pts[i + 1].x - pts[i].x) * u, pts[i].y + (pts[i + 1].y - pts[i].y) * u};
}

// One piece of a netline cut at a region's edges: the parameters it runs
// between on the whole netline and its own points.
struct NetPiece {
    // Parameters of the uncut netline, a segment index plus a fraction. They differ from the
    // piece's own numbering, which starts again at 0.
    double from, to;
    std::vector<Point2> points;
    bool selected = false;
};

// The hide-list gaps of the whole netline that fall on a piece, in the
// piece's own parameters.
std::vector<HideGap> gaps_on_piece(const std::vector<HideGap>& gaps, const NetPiece& p) {
    // A cut inside a segment makes the piece's first and last segments shorter than the originals,
    // so fractions must be rescaled. A piece from 1.5 to 3.25 has the points 1.5, 2, 3 and 3.25; a
    // gap from 1.75 to 3.125 on the whole netline becomes 0.5 to 2.5 on it.
    const double first_vertex = std::floor(p.from) + 1;  // the whole netline's vertex after the piece's start
    const int last = static_cast<int>(p.points.size()) - 1;
    auto local = [&](double t) {
        // Picks the piece's segment. The upper limit catches a gap that reaches the piece's end at
        // a vertex: on a piece from 0 to 3, t = 3 would name segment 3, which does not exist, so
        // it becomes the end of segment 2 and still yields 3.
        const int m = t < first_vertex ? 0 : std::min(last - 1, int(std::floor(t) - std::floor(p.from)));
        const double a = m == 0 ? p.from : std::floor(p.from) + m;
        const double b = std::min(m == 0 ? first_vertex : a + 1, p.to);
        // A segment of no length would divide by zero; its start is used instead.
        return b > a ? m + (t - a) / (b - a) : double(m);
    };
    std::vector<HideGap> out;
    for (const HideGap& g : gaps) {
        // Trims the gap to the piece, whichever way round its ends are stored. Gaps that miss the
        // piece or only touch its end are dropped.
        const double a = std::max(std::min(g.start, g.end), p.from), b = std::min(std::max(g.start, g.end), p.to);
        if (b > a) out.push_back({local(a), local(b)});
    }
    return out;
}

void write_points(int e, const std::vector<Point2>& pts) {
    // Overwrites the first coordinate list in place and keeps its sub. An entity without such a
    // list is left alone.
    Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, 1);
    if (r)
        dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, r->sub, 1, pts.data(),
                     static_cast<int>(pts.size() * sizeof(Point2)));
}

// A free terminal of two connections at a cut end.
int cut_end_terminal(Point2 at, int layer, int depth, int viewport) {
    // Returns 0 when any step fails, after removing the half-made terminal. The undo step is
    // stacked only once the terminal is complete, so a failure leaves nothing to undo.
    const int t = new_point_entity(EntityType::TERMINAL, at, kCoordPlain, layer, depth, viewport, 0);
    if (!t) return 0;
    const TerminalType type{2};
    if (!dbAddSrec(ctx(), t, RecordType::TERMINAL_TYPE, kTerminalFree, sizeof type, &type) || !dbRegen(ctx(), t)) {
        dbDeleteEntity(ctx(), t);
        return 0;
    }
    redraw_entity(t, REDRAW_PLAIN);
    dbStackUndo(ctx(), t, kUndoCreated);
    return t;
}

void connect_net(int terminal, int netline, int kind) {
    // 0 stands for an end without a terminal, either because the netline had none there or because
    // none could be made. That end is simply left unconnected.
    if (!terminal) return;
    const int16_t id = static_cast<int16_t>(netline);
    dbConnect(ctx(), terminal, &id, 1, RecordType::CHILD_LIST, kind);
}

// A netline crossing the region's edges is cut into netlines of their own,
// one per piece between two crossings. In the delete action the selected
// pieces go; every piece that stays runs between terminals: the first
// keeps the netline's start terminal, the last its end terminal, and each
// cut end gets a free terminal (one terminal joins two pieces that both
// stay). The netline itself becomes the first piece that stays, keeping
// its labels; with none staying it is deleted.
void cut_netline_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode, AreaAction action,
                          int group, int mark) {
    std::vector<Point2> pts;
    // Everything is worked out from these original points, because the netline's own list is
    // overwritten when it becomes the first remaining piece.
    if (!read_coordinate_list(ctx(), e, 0, 1, &pts) || pts.size() < 2) return;
    const double last = double(pts.size() - 1);
    // The limits of the pieces, as parameter and position, from the start over the usable cuts to
    // the end. The cuts must come in sorted. One within kTol of the previous limit or of either
    // end is skipped: on four points, cuts at 1.5 and 1.50005 give the limits 0, 1.5 and 3, so two
    // pieces.
    std::vector<std::pair<double, Point2>> bounds{{0.0, pts.front()}};
    for (int i = 0; i < k; ++i)
        if (cuts[i].key > bounds.back().first + kTol && cuts[i].key < last - kTol)
            bounds.push_back({cuts[i].key, Point2{cuts[i].x, cuts[i].y}});
    bounds.push_back({last, pts.back()});
    std::vector<NetPiece> pieces;
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        NetPiece p{bounds[b].first, bounds[b + 1].first, {bounds[b].second}};
        // Adds the original vertices strictly between the two limits, so that a limit lying on a
        // vertex is not stored twice. From 0.5 to 2 this adds vertex 1, and the limit at 2 follows
        // as the end point.
        for (double v = std::floor(p.from) + 1; v < p.to; v += 1) p.points.push_back(pts[size_t(v)]);
        p.points.push_back(bounds[b + 1].second);
        // The middle of the piece decides, as its ends lie on the region's edge and could fall on
        // either side.
        p.selected = selected(polygon, n, mode, polyline_point(pts, (p.from + p.to) / 2));
        pieces.push_back(std::move(p));
    }
    // Pieces go only in the delete action; a plain cut keeps them all, selected or not.
    auto stays = [&](const NetPiece& p) { return action != AreaAction::remove || !p.selected; };
    // Settled before anything is changed, so that the deletion is stacked with the netline still
    // whole and linked.
    if (std::none_of(pieces.begin(), pieces.end(), stays)) {
        erase_and_delete(e, true);
        return;
    }
    int type = 0, layer = 0, viewport = 0, depth = 0;
    if (!dbExpandEntityHeader(ctx(), e, &type, &layer, &viewport, &depth)) return;
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoChanged);
    // Read now because the list on e is rewritten for the first piece, while later pieces still
    // need the gaps of the whole netline.
    const std::vector<HideGap> gaps = read_hide_list(e);
    int ends[2] = {0, 0};  // the netline's start and end terminals
    const int kinds[2] = {kLinkNetStart, kLinkNetEnd};
    for (int side = 0; side < 2; ++side) {
        // Looks up the terminal on the netline's side of the link; 0 means that end is free.
        ends[side] = dbFirstIndex(ctx(), e, RecordType::PARENT_LIST, kinds[side]);
        if (!ends[side]) continue;
        const int16_t id = static_cast<int16_t>(e);
        // The terminal's member list changes as well, so it needs an undo step of its own before
        // the link is cut.
        dbStackUndo(ctx(), ends[side], kUndoChanged);
        dbDisconnect(ctx(), ends[side], &id, 1, RecordType::CHILD_LIST, kinds[side]);
    }
    std::vector<int> junction(bounds.size(), 0);  // the terminal made at each cut
    // Terminals at cuts are made on first demand. Two neighbouring pieces that both stay ask for
    // the same limit and share one terminal, while a cut between two removed pieces never gets
    // any. The outermost limits map to the netline's old terminals.
    auto terminal_at = [&](size_t b) {
        if (b == 0) return ends[0];
        if (b + 1 == bounds.size()) return ends[1];
        if (!junction[b]) junction[b] = cut_end_terminal(bounds[b].second, layer, depth, viewport);
        return junction[b];
    };
    std::vector<int16_t> made;
    bool first = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const NetPiece& p = pieces[i];
        if (!stays(p)) continue;
        int id = e;
        if (!first) {
            id = new_entity(type, layer, viewport, depth);
            // The copy carries over the netline's records, and its points and gaps are replaced
            // below. If no copy can be made, this piece is reported and left out, and the loop
            // goes on with the next.
            if (!id || !dbCopyEntity(ctx(), e, id)) {
                print_message("app_msg", msg::app::no_memory_for_new_entity);
                if (id) dbDeleteEntity(ctx(), id);
                continue;
            }
            // The copy's member lists would be one-sided: it starts unlinked.
            for (int list : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST})
                while (dbDeleteSrec(ctx(), id, list, 0, 1)) {
                }
            renew_attribute_members(id);
        }
        // Points and gaps are written before the regeneration, which works from both.
        write_points(id, p.points);
        write_hide_list(id, gaps_on_piece(gaps, p));
        connect_net(terminal_at(i), id, kLinkNetStart);
        connect_net(terminal_at(i + 1), id, kLinkNetEnd);
        dbRegen(ctx(), id);
        redraw_entity(id, REDRAW_PLAIN);
        // The first piece is the old netline, already covered by the change stacked above. New
        // pieces are stacked here, when their records and links are complete.
        if (!first) dbStackUndo(ctx(), id, kUndoCreated);
        if (mark && p.selected) dbMark(ctx(), id);
        made.push_back(static_cast<int16_t>(id));
        first = false;
    }
    if (group) group_pieces(made);
}

}  // namespace

// ------------------------------------------------------------ hide lists

std::vector<HideGap> read_hide_list(int e) {
    std::vector<HideGap> gaps;
    Srec* r = dbGetSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1);
    // A record whose length is not a whole number of gaps is treated as no list. The gaps are
    // copied out, so the result stays valid after the record is deleted or rewritten.
    if (!r || !r->data || r->length <= 0 || r->length % int(sizeof(HideGap)) != 0) return gaps;
    gaps.resize(size_t(r->length) / sizeof(HideGap));
    std::memcpy(gaps.data(), r->data, size_t(r->length));
    return gaps;
}

// Adds one hidden stretch and keeps the list sorted and free of overlaps. Adding 0.3 to 0.6 to the
// gaps 0.2 to 0.4 and 0.6 to 0.8 leaves a single gap, 0.2 to 0.8. It stacks no undo and
// regenerates nothing; both are up to the caller. Returns 0 when there is no such entity.
int merge_interval(int e, double start, double end) {
    if (!ctx() || dbEntityType(ctx(), e) < 0) return 0;
    if (start > end) std::swap(start, end);
    std::vector<HideGap> gaps = read_hide_list(e);
    gaps.push_back({start, end});
    std::sort(gaps.begin(), gaps.end(), [](const HideGap& a, const HideGap& b) { return a.start < b.start; });
    std::vector<HideGap> merged;
    for (const HideGap& g : gaps) {
        // Gaps that merely touch are joined too. The larger end is kept because a gap may lie
        // wholly inside the one before it.
        if (!merged.empty() && g.start <= merged.back().end) merged.back().end = std::max(merged.back().end, g.end);
        else merged.push_back(g);
    }
    write_hide_list(e, merged);
    return 1;
}

// ------------------------------------------------------------ operations

void clip_between_points(int e, Point2 p, Point2 q, ClipMode mode, int group) {
    // Both picks are first moved to the nearest points of the curve, which also gives their
    // parameters. If either has no such point, nothing changes.
    Point2 o1[2], o2[2];
    double t1 = 0, t2 = 0;
    if (!entity_snap_point(e, SNAP_NEAR, p, o1, &t1) || !entity_snap_point(e, SNAP_NEAR, q, o2, &t2)) return;
    const Point2 P1 = o1[0], P2 = o2[0];
    // Points that fall together would leave no stretch between them to remove, split off or hide.
    if (point_distance(P1, P2) < kTol) {
        print_message("app_msg", msg::app::clip_points_coincide);
        return;
    }
    std::vector<int16_t> pieces = {static_cast<int16_t>(e)};
    if (mode == ClipMode::remove) {
        // The picks may come in either order. The curve is broken at the point with the lower
        // parameter: e keeps the part before it, and n is the part from there on.
        const bool forward = t1 < t2;
        const Point2 at = forward ? P1 : P2, near_end = forward ? p : q, other = forward ? q : p;
        const int n = break_entity_at(e, at, forward ? t1 : t2, 1);
        if (!n) return;
        pieces.push_back(static_cast<int16_t>(n));
        Point2 o[2];
        double tn = 0;
        // The second point is looked up again on n, since a parameter of the uncut curve need not
        // hold for the new part. Moving n's near end to that point drops the stretch between the
        // picks.
        if (entity_snap_point(n, SNAP_NEAR, other, o, &tn)) trim_entity_end(n, near_end, o[0], tn);
    } else if (mode == ClipMode::split) {
        // Breaks twice to get three pieces: before, between and after the points. The second break
        // is made on n, which holds the rest of the curve. If it fails, the two pieces already
        // made stay.
        const bool forward = t1 < t2;
        const int n = break_entity_at(e, forward ? P1 : P2, forward ? t1 : t2, 1);
        if (!n) return;
        pieces.push_back(static_cast<int16_t>(n));
        Point2 o[2];
        double tn = 0;
        if (entity_snap_point(n, SNAP_NEAR, forward ? q : p, o, &tn)) {
            const int m = break_entity_at(n, o[0], tn, 0);
            if (m) {
                // The second break is called with 0 as its last argument and the undo step for its
                // new piece is stacked here.
                dbStackUndo(ctx(), m, kUndoCreated);
                pieces.push_back(static_cast<int16_t>(m));
            }
        }
    } else {
        const int type = dbEntityType(ctx(), e);
        double a = t1, b = t2;
        // On an arc or ellipse, descending parameters may mean the stretch over the zero angle.
        // 0.9 to 0.1 becomes 0.9 to 1.1, a gap of 0.2 across zero. 0.5 to 0.1 would become 0.5 to
        // 1.1, more than half a turn, so it is turned round to 0.1 to 0.5. Other curves just have
        // their ends swapped.
        if (a > b) {
            if (type == EntityType::ARC || type == EntityType::ELLIPSE) {
                b += 1.0;
                if (b - a > 0.5) {
                    b -= 1.0;
                    std::swap(a, b);
                }
            } else {
                std::swap(a, b);
            }
        }
        // Undo and erasing come before the hide list changes, so they still see the entity as it
        // was drawn; the regeneration then applies the new gap.
        dbStackUndo(ctx(), e, kUndoChanged);
        redraw_entity(e, REDRAW_ERASE);
        merge_interval(e, a, b);
        dbRegen(ctx(), e);
        redraw_entity(e, REDRAW_PLAIN);
        // Hiding leaves one entity, so there is nothing to group.
        return;
    }
    if (group) group_pieces(pieces);
}

int fence_cuts(int e, const Point2* polygon, int n, FenceCut* cuts) {
    const int type = dbEntityType(ctx(), e);
    if (type < 0 || n < 2) return 0;
    std::vector<CurveObject> curves;
    // A netline is cut on whichever of its segments crosses an edge, as a
    // string is.
    const bool string = type == EntityType::STRING || type == EntityType::NETLINE;
    if (string) {
        std::vector<Point2> pts;
        if (read_coordinate_list(ctx(), e, 0, 1, &pts))
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                // Each segment becomes a curve object of its own, so the index of the curve
                // doubles as the segment index in the cut's key.
                const double a[3] = {pts[i].x, pts[i].y, 0}, b[3] = {pts[i + 1].x, pts[i + 1].y, 0};
                CurveObject c;
                create_ln_curve(a, b, &c);
                curves.push_back(c);
            }
    } else {
        CurveObject c;
        double t0 = 0, t1 = 0;
        if (entity_to_curve(ctx(), e, Point2{0, 0}, &c, &t0, &t1)) curves.push_back(c);
    }
    // Stored with each cut as the upper end of the parameter range: the number of segments for a
    // string or netline, 1 for any other curve.
    const int segments = string ? std::max(1, int(curves.size())) : 1;
    int count = 0;
    // Only neighbouring points form edges, so a region must come in with its first point repeated.
    // kMaxFenceCuts is the size of the callers' array, and further crossings are not recorded.
    for (int i = 0; i + 1 < n && count < kMaxFenceCuts; ++i) {
        const double a[3] = {polygon[i].x, polygon[i].y, 0}, b[3] = {polygon[i + 1].x, polygon[i + 1].y, 0};
        CurveObject edge;
        if (!create_ln_curve(a, b, &edge)) continue;
        for (size_t k = 0; k < curves.size() && count < kMaxFenceCuts; ++k) {
            CurveIntersection* found = nullptr;
            int m = 0;
            intersect_curves(&edge, &curves[k], &found, &m);
            for (int j = 0; j < m && count < kMaxFenceCuts; ++j) {
                // t1 runs from 0 to 1 along the region's edge. Crossings beyond the edge, or
                // within kTol of its corners, are left out.
                if (found[j].t1 < kTol || found[j].t1 > 1 - kTol) continue;
                double t = found[j].t2;
                bool inside;
                if (string) {
                    // A crossing at a vertex makes no cut.
                    inside = t >= kTol && t <= 1 - kTol;
                } else {
                    // An arc may run past a full turn: one covering 0.8 to 1.2 can be met at 0.1,
                    // which lies off its range, while 1.1 lies on it. The shifted value is then
                    // the one recorded.
                    inside = param_position(e, t) == 1;
                    if (!inside && param_position(e, t + 1.0) == 1) {  // arcs past the zero angle
                        t += 1.0;
                        inside = true;
                    }
                }
                if (!inside) continue;
                // The key orders cuts along the whole entity. A crossing a quarter along the third
                // segment of a string has k = 2 and t = 0.25, so its key is 2.25. Other curves
                // have k = 0 and keep their plain parameter.
                cuts[count++] = FenceCut{found[j].point[0], found[j].point[1], double(k) + t, segments};
            }
            std::free(found);
        }
        curve(4, &edge, 0, nullptr);
    }
    for (CurveObject& c : curves) curve(4, &c, 0, nullptr);
    return count;
}

void sort_fence_cuts(FenceCut* cuts, int k) {
    // Cuts are found edge by edge round the region, not along the entity. Cutting and hiding both
    // step through them in order along the entity, so this must run first.
    std::stable_sort(cuts, cuts + k, [](const FenceCut& a, const FenceCut& b) { return a.key < b.key; });
}

void cut_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode, AreaAction action,
                  int group, int mark) {
    if (dbEntityType(ctx(), e) == EntityType::NETLINE) {
        cut_netline_at_fence(e, cuts, k, polygon, n, mode, action, group, mark);
        return;
    }
    const bool string = dbEntityType(ctx(), e) == EntityType::STRING;
    // Stacked before the first break, while the entity is still whole.
    dbStackUndo(ctx(), e, kUndoChanged);
    std::vector<int> made;
    int newest = e;
    for (int i = 0; i < k; ++i) {
        // Cuts come in rising order and each break returns the part beyond it, so the next cut
        // always falls on the newest part. Strings are broken by position alone: their key counts
        // segments from the original start, which no longer fits a later part.
        const int part = break_entity_at(newest, Point2{cuts[i].x, cuts[i].y}, string ? 0.0 : cuts[i].key, 0);
        // A failed break ends the cutting, but the parts made so far are still tested below.
        if (!part) break;
        made.push_back(part);
        newest = part;
    }
    if (action == AreaAction::cut && group) {
        std::vector<int16_t> ids;
        for (int m : made) ids.push_back(static_cast<int16_t>(m));
        ids.push_back(static_cast<int16_t>(e));
        group_pieces(ids);
    }
    if (mid_selected(e, polygon, n, mode)) {
        if (action == AreaAction::remove) erase_and_delete(e, true);
        else if (mark) dbMark(ctx(), e);
    }
    // New parts get their undo step only if they stay, after any mark has been set.
    for (int m : made) {
        const bool sel = mid_selected(m, polygon, n, mode);
        if (action == AreaAction::remove && sel) {
            erase_and_delete(m, false);  // its creation was never stacked
            continue;
        }
        if (sel && mark) dbMark(ctx(), m);
        dbStackUndo(ctx(), m, kUndoCreated);
    }
}

void hide_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode) {
    if (k <= 0) return;
    // Where the last gap ends when no further cut closes it.
    const double end = cuts[0].segments > 0 ? cuts[0].segments : 1;
    // The first piece runs from the start of the entity's range to the
    // first cut: its middle is tested there (not at half the key, which
    // lies off an arc that does not start at angle 0).
    Point2 probe;
    // Each cut is taken as a change of side, so testing the first piece settles the rest by turns.
    const bool first_selected = point_at(e, (range_start(e) + cuts[0].key) / 2, &probe) &&
                                selected(polygon, n, mode, probe);
    std::vector<HideGap> gaps;
    if (first_selected) {
        // With cuts at 0.5, 1.25 and 2.75 on a string of three segments and the first piece
        // selected, the gaps are 0 to 0.5 and 1.25 to 2.75. If it is not selected, they are 0.5 to
        // 1.25 and 2.75 to 3.
        gaps.push_back({0.0, cuts[0].key});
        for (int i = 1; i < k; i += 2) gaps.push_back({cuts[i].key, i + 1 < k ? cuts[i + 1].key : end});
    } else {
        for (int i = 0; i < k; i += 2) gaps.push_back({cuts[i].key, i + 1 < k ? cuts[i + 1].key : end});
    }
    dbStackUndo(ctx(), e, kUndoChanged);
    redraw_entity(e, REDRAW_ERASE);
    // Merging keeps the gaps the entity already had and joins those that overlap.
    for (const HideGap& g : gaps) merge_interval(e, g.start, g.end);
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

// ------------------------------------------------------------ commands

// Delete Entity [Keep] : entities ...
void delent(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    // Without Keep, the pick is also given ENTS_FAMILIES; Keep leaves that flag out.
    const int flags = has_option(values, opt::delent::keep) ? ENTS_KEEP_HIGHLIGHTS
                                                            : ENTS_KEEP_HIGHLIGHTS | ENTS_FAMILIES;
    for (;;) {
        Picks r = pick_entities_or_end(32000, flags, msg::kelda::pick_entities, nullptr,
                                       {.aborted = ABORT_ENTITY_PICK, .empty_ends = true});
        // Copied because the ids belong to the pick result, which is released before the deletion
        // starts.
        const std::vector<int16_t> ids(r->ids, r->ids + r->count);
        const char end = r->end;
        r.reset();
        // Three passes: every entity is stacked before any is deleted, then all are erased while
        // they still exist, and one call deletes the whole set.
        for (int16_t e : ids) dbStackUndo(ctx(), e, kUndoDeleted);
        for (int16_t e : ids)
            if (dbEntityType(ctx(), e) >= 0) redraw_entity(e, REDRAW_ERASE);
        dbDeleteEntities(ctx(), ids.data(), static_cast<int>(ids.size()));
        // A pick finished with a colon asks for another round; any other end finishes the command.
        // The other commands here loop in the same way.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Echo Entity [Unblank [All] | Symbols n | Blank] : entities ...
void echoent(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    if (has_option(values, opt::echoent::unblank)) {
        if (has_option(values, opt::echoent::all)) {
            // Entities are not drawn one by one here; a single redraw of the windows after the
            // loop shows them all.
            for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
                if (!dbBlanked(ctx(), e)) continue;
                dbStackUndo(ctx(), e, kUndoLayer);
                set_status(e, 0, GFX_STATUS_DRAGGED);
                dbUnblank(ctx(), e);
            }
            redraw_all_windows();
        } else {
            for (;;) {
                Picks r = identify_entities(kActiveViewport, 10000, ENTS_BLANKED_TOO, msg::kelda::pick_blanked_entities,
                                            nullptr, nullptr);
                if (!r || r->count == 0) break;
                const std::vector<int16_t> ids(r->ids, r->ids + r->count);
                const char end = r->end;
                r.reset();
                // The pick accepts visible entities as well as blanked ones, so the visible ones
                // are passed over without an undo step.
                for (int16_t e : ids)
                    if (dbBlanked(ctx(), e)) unblank_entity(e);
                if (end != ':') break;
            }
        }
    } else if (has_option(values, opt::echoent::symbols)) {
        // 1 turns symbols off and 2 shows them as dots; any other value, also a missing one, turns
        // them on.
        const int v = option_value(values, opt::echoent::symbols);
        GfxDisplay d = drawing_display();
        if (v == 1) {
            if (d) gfxSetSymbolsOff(d);
            // The two status bits exclude each other, so each branch clears what it does not set.
            // They are updated even without a display, so the choice is kept in the part status.
            part_status &= ~(kPartStatusSymbolsOn | kPartStatusSymbolsDot);
        } else if (v == 2) {
            if (d) gfxSetSymbolsDot(d);
            part_status = (part_status & ~kPartStatusSymbolsOn) | kPartStatusSymbolsDot;
        } else {
            if (d) gfxSetSymbolsOn(d);
            part_status = (part_status & ~kPartStatusSymbolsDot) | kPartStatusSymbolsOn;
        }
        redraw_all_windows();
    } else if (has_option(values, opt::echoent::blank)) {
        for (;;) {
            Picks r = pick_entities_or_end(5000, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_entities, nullptr,
                                           {.aborted = ABORT_ENTITY_PICK, .empty_ends = true});
            const std::vector<int16_t> ids(r->ids, r->ids + r->count);
            const char end = r->end;
            r.reset();
            clear_highlight_flags(ids.data(), static_cast<int>(ids.size()));
            for (int16_t e : ids) blank_entity(e);
            if (end != ':') break;
        }
    }
    abort_command(ABORT_NORMAL);
}

// Clip Entity [Mode n] [Group] : curve, two points ...
void clipent(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    const auto mode = static_cast<ClipMode>(option_value(values, opt::clipent::mode));
    const int group = has_option(values, opt::clipent::group) ? 1 : 0;
    for (;;) {
        // Netlines can be picked only in hide mode, since the other modes would break them without
        // regard to their terminals.
        Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_curve_to_clip,
                                    &clip_mask(mode == ClipMode::hide), nullptr);
        if (!r || r->count != 1) abort_command(ABORT_NORMAL);
        int16_t e = r->ids[0];
        r.reset();
        Picks pts = identify_locations(kActiveViewport, 2, 0, msg::kelda::pick_clip_points, nullptr, nullptr);
        // Done before the result is checked, so the curve does not stay highlighted when the
        // points are given up.
        unhighlight_entities(&e, 1);
        if (!pts || pts->count != 2) give_up_after(came_short(pts), nullptr, 0);
        const Point2 p = pts->points[0], q = pts->points[1];
        const char end = pts->end;
        pts.reset();
        clip_between_points(e, p, q, mode, group);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Delete Area [Window] [Outside n] [Cut [Mark] [Group] | Hide] : window or fence ...
void delarea(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    // Cut takes precedence when Hide is given too; with neither, the selected parts are deleted.
    // Mark and Group count only together with Cut.
    const AreaAction action = has_option(values, opt::delarea::cut)    ? AreaAction::cut
                              : has_option(values, opt::delarea::hide) ? AreaAction::hide
                                                                       : AreaAction::remove;
    const int mark = action == AreaAction::cut && has_option(values, opt::delarea::mark);
    const int group = action == AreaAction::cut && has_option(values, opt::delarea::group);
    const int mode = option_value(values, opt::delarea::outside) != 0 ? WINDOW_OUTSIDE : WINDOW_INSIDE;
    const bool window = has_option(values, opt::delarea::window);
    int16_t* buffer = work_buffer();
    static const EntityTypeTable crossing_types{EntityType::STRING,  EntityType::ARC,    EntityType::ELLIPSE,
                                                EntityType::LINE,    EntityType::SPLINE, EntityType::NETLINE,
                                                EntityType::BSPLINE, EntityType::BEZIER};
    for (;;) {
        std::vector<Point2> polygon;
        const char end = pick_region(window, polygon);
        const int n = static_cast<int>(polygon.size());
        const Found f = find_in_region(buffer, polygon, mode, crossing_types);
        // Both lists are copied out of the work buffer, which the next round clears.
        const std::vector<int16_t> enclosed(f.ids, f.ids + f.enclosed);
        const std::vector<int16_t> crossing(f.ids + f.enclosed, f.ids + f.enclosed + f.crossing);
        if (action == AreaAction::remove) {
            for (int16_t e : enclosed) dbStackUndo(ctx(), e, kUndoDeleted);
            for (int16_t e : enclosed) redraw_entity(e, REDRAW_ERASE);
            dbDeleteEntities(ctx(), enclosed.data(), static_cast<int>(enclosed.size()));
        } else {
            unhighlight_entities(enclosed.data(), static_cast<int>(enclosed.size()));
            for (int16_t e : enclosed) {
                if (action == AreaAction::hide) blank_entity(e);
                else if (mark) dbMark(ctx(), e);
            }
        }
        for (int16_t e : crossing) {
            // Deleting the enclosed entities or handling an earlier one may already have removed
            // this one.
            if (dbEntityType(ctx(), e) < 0) continue;
            unhighlight_entities(&e, 1);
            FenceCut cuts[kMaxFenceCuts];
            const int k = fence_cuts(e, polygon.data(), n, cuts);
            // An entity found crossing may still yield no usable cut, for instance when it only
            // meets the edge at one of its vertices. It is then treated as a whole, by the side
            // its midpoint lies on.
            if (k > 0) {
                sort_fence_cuts(cuts, k);
                if (action == AreaAction::hide) hide_at_fence(e, cuts, k, polygon.data(), n, mode);
                else cut_at_fence(e, cuts, k, polygon.data(), n, mode, action, group, mark);
            } else if (mid_selected(e, polygon.data(), n, mode)) {
                if (action == AreaAction::remove) erase_and_delete(e, true);
                else if (action == AreaAction::hide) blank_entity(e);
                else if (mark) dbMark(ctx(), e);
            }
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Unhide Area [Window] [Outside n] : window or fence ...
void unhidear(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NOT_CONTINUED);
    const int mode = option_value(values, opt::unhidear::outside) != 0 ? WINDOW_OUTSIDE : WINDOW_INSIDE;
    const bool window = has_option(values, opt::unhidear::window);
    int16_t* buffer = work_buffer();
    // Unlike delarea, this table has no netlines, so gaps in a netline come back only when it is
    // enclosed.
    static const EntityTypeTable crossing_types{EntityType::STRING, EntityType::ARC,    EntityType::ELLIPSE,
                                                EntityType::LINE,   EntityType::SPLINE, EntityType::BSPLINE,
                                                EntityType::BEZIER};
    for (;;) {
        std::vector<Point2> polygon;
        const char end = pick_region(window, polygon);
        const int n = static_cast<int>(polygon.size());
        // The search must take in blanked entities, since those are the ones to bring back.
        const Found f = find_in_region(buffer, polygon, mode | WINDOW_BLANKED_TOO, crossing_types);
        const std::vector<int16_t> enclosed(f.ids, f.ids + f.enclosed);
        const std::vector<int16_t> crossing(f.ids + f.enclosed, f.ids + f.enclosed + f.crossing);
        unhighlight_entities(enclosed.data(), static_cast<int>(enclosed.size()));
        for (int16_t e : enclosed) {
            dbStackUndo(ctx(), e, kUndoChanged);
            set_status(e, 0, GFX_STATUS_DRAGGED);
            dbUnblank(ctx(), e);
            // The result tells whether a hide list existed; only then did the picture lack pieces
            // and need regenerating.
            const bool had_gaps = dbDeleteSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1) != 0;
            if (had_gaps) dbRegen(ctx(), e);
            redraw_entity(e, REDRAW_PLAIN);
        }
        for (int16_t e : crossing) {
            unhighlight_entities(&e, 1);
            // Crossing entities are handled gap by gap and are not unblanked, so one that is
            // blanked as a whole stays so.
            const std::vector<HideGap> gaps = read_hide_list(e);
            if (gaps.empty()) continue;
            std::vector<HideGap> kept;
            for (const HideGap& g : gaps) {
                Point2 mid;
                // A gap comes back in full or not at all, decided by its middle. If that point
                // cannot be found, the gap stays hidden.
                if (point_at(e, (g.start + g.end) / 2, &mid) && selected(polygon.data(), n, mode, mid)) continue;
                kept.push_back(g);
            }
            // No gap was lifted, so neither an undo step nor a redraw is due.
            if (kept.size() == gaps.size()) continue;
            dbStackUndo(ctx(), e, kUndoChanged);
            write_hide_list(e, kept);
            redraw_entity(e, REDRAW_ERASE);
            dbRegen(ctx(), e);
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Binds the command names to their handlers; until this has run, the command processor cannot
// reach them by name.
void edit_register_delete() {
    register_command_handler("delent", delent);
    register_command_handler("echoent", echoent);
    register_command_handler("clipent", clipent);
    register_command_handler("delarea", delarea);
    register_command_handler("unhidear", unhidear);
}
