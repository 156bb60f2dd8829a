// Location identification: snaps, locks, reference point, closing, rubber
// bands, the dragged ghost and the recording of the locations.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "idents/idents_internal.h"
#include "idents/snaps.h"
#include "platform/lumsys/angles.h"
#include "cmdproc/msg_ids.h"

using namespace idents_detail;

namespace {

// Each row is a 2x2 matrix in row order. Rows 0 to 3 are quarter turns, and rows 4 to 7 are the
// same turns applied after y is negated. Row 5, for instance, swaps x and y, so (2, 1) becomes (1,
// 2). turn_ghost steps through the rows in this order.
const double kTurns[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                             {1, 0, 0, -1}, {0, 1, 1, 0},  {-1, 0, 0, 1},  {0, -1, -1, 0}};

// The working state of one identify_locations call. Answers change it through take_location and
// location_answer, add and back grow and shrink the result, and finish undoes the display state.
// The last two points live in idents_state() instead, where the locks, the connecting lines and
// the bands read them.
struct LocationRun {
    int viewport = 0;
    int flags = 0;
    int maximum = 0;
    const IdentsGhost* ghost = nullptr;
    IdentsResult* result = nullptr;
    int snap = 0;  // the snap word in force (0 none)
    // Set by Reference: the next location becomes the reference point and does not enter the
    // result.
    bool reference = false;
    int lock = 0;          // 0 none, KW_ORTHLOCK, KW_LOCKX, KW_LOCKY (active)
    int lock_pending = 0;  // KW_LOCKX / KW_LOCKY: the next location is the lock point
    int reference_marker = 0;
    int lock_marker = 0;
    // A kTurns row, 0 to 7 under LOCS_EIGHT_TURNS; otherwise it alternates between 0 and 1. It is
    // stored as the code of each location when codes are asked for.
    int turn = 0;
    std::vector<int> drawn;  // temporary item of each location
    // Set by Close and consumed on the next pass of the main loop, before another answer is read.
    bool close_pending = false;
    int intof_first = 0;  // the first entity of Intof, drawn highlighted
    Point2 intof_pick{};  //   and its pick, in its own viewport

    // Must run before the snap changes or the identification ends, or the first entity would stay
    // highlighted. Does nothing when no first entity is held.
    void forget_intof() {
        if (intof_first) redraw(intof_first, GFX_DRAW_PLAIN);
        intof_first = 0;
    }

    // The band is anchored in screen coordinates, so the model point is converted first. When both
    // flags are set the rubber line wins over the box.
    void restart_band(Point2 p) {
        double sx = 0, sy = 0;
        gfxModelToScreen(drawing_display(), 0, viewport, p.x, p.y, &sx, &sy);
        if (flags & LOCS_RUBBER_LINE) dynamics_on(LOCS_RUBBER_LINE, sx, sy, 0);
        else if (flags & LOCS_BOX) dynamics_on(LOCS_BOX, sx, sy, 0);
    }
    // A dragged ghost uses the same dynamics and must survive from one location to the next, so it
    // is left running here. finish switches the dynamics off in either case.
    void stop_band() {
        if (!(flags & LOCS_GHOST)) dynamics_off();
    }
    // Puts the 2x2 turn in the corner of an identity matrix, without a translation, because the
    // position is passed separately. The mask keeps the index inside the eight rows. The callers
    // use only m, not the return value.
    double matrix9(double m[9]) const {
        const double* t = kTurns[turn & 7];
        double r[9] = {t[0], t[1], 0, t[2], t[3], 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) m[i] = r[i];
        return 0;
    }
    // Also called for reference and lock points, which never enter the result. That is how a
    // following lock or relative step comes to start from them.
    void push(Point2 p) {
        IdentsState& s = idents_state();
        s.previous = s.last;
        s.last = p;
        s.accepted += 1;
    }
    // Adds an accepted location; true when the result is full.
    bool add(Point2 p) {
        IdentsState& s = idents_state();
        const bool codes = flags & (LOCS_EIGHT_TURNS | LOCS_TURN_CODES);
        // Room comes first, because the writes below go to the slot at count. The codes array is
        // asked for only when a flag needs it.
        ensure_room(result, 128, true, false, codes);
        const int n = result->count;
        result->points[n] = p;
        if (codes) result->codes[n] = static_cast<uint8_t>(turn);
        // The cast cannot lose anything: identify_locations limits the maximum to 32000, and the
        // closing point in finish adds just one more.
        result->count = static_cast<uint16_t>(n + 1);
        show_current_position(p.x, p.y);
        stop_band();
        GfxDisplay d = drawing_display();
        int item = 0;
        // s.last is still the earlier point here because push(p) comes after the drawing. Pushing
        // sooner would give a line of zero length.
        if ((flags & LOCS_CONNECT) && result->count >= 2) {
            GfxPoint v[2] = {{s.last.x, s.last.y}, {p.x, p.y}};
            item = gfxCreateTmpVector(d, GFX_TMP_PICKS, viewport, v, 2);
        } else if ((flags & LOCS_BOX) && result->count == 2) {
            // Five points, the first repeated to close the outline. Corners (0, 0) and (4, 3) give
            // (0, 0), (4, 0), (4, 3), (0, 3), (0, 0).
            GfxPoint v[5] = {{s.last.x, s.last.y}, {p.x, s.last.y}, {p.x, p.y}, {s.last.x, p.y}, {s.last.x, s.last.y}};
            item = gfxCreateTmpVector(d, GFX_TMP_PICKS, viewport, v, 5);
        } else if ((flags & LOCS_GHOST) && (flags & LOCS_GHOST_COPIES) && ghost) {
            double m[9];
            matrix9(m);
            item = gfxCreateTmpEntity(d, GFX_TMP_PICKS, element_of(ghost->entity), p.x, p.y, m);
        } else {
            item = gfxCreateTmpSymbol(d, GFX_TMP_PICKS, viewport, p.x, p.y, GFX_MARK_ACCEPTED);
        }
        // Stored even when the item is 0, so that drawn keeps one entry per location and back()
        // removes the right one.
        drawn.push_back(item);
        if ((flags & LOCS_GHOST_ORIGIN) && ghost) start_ghost_at(p);
        push(p);
        // A full result ends the identification, so no new band is started for it.
        if (result->count >= maximum) return true;
        restart_band(p);
        return false;
    }
    // The first location becomes the ghost's origin: the ghost is moved so
    // that the location lies at (0, 0), and from now on it follows the
    // pointer in the dragged state.
    void start_ghost_at(Point2 p) {
        // Dropping LOCS_GHOST_ORIGIN makes this a one-time step: later locations no longer move
        // the entity. Setting LOCS_GHOST makes stop_band leave the dragging alone.
        flags = (flags & ~LOCS_GHOST_ORIGIN) | LOCS_GHOST;
        Transform t{};
        t.flags = kTransformTranslate;
        t.dx = -p.x;
        t.dy = -p.y;
        if (!dbTranslate(drawing_context, ghost->entity, &t) || !dbRegen(drawing_context, ghost->entity)) return;
        if (GfxElement el = element_of(ghost->entity))
            gfxSetStatusBits(drawing_display(), el, GFX_STATUS_DRAGGED, 0, 1);
        dynamics_on(LOCS_GHOST, 0, 0, ghost->entity);
    }
    // Takes back the newest location with its drawing. After A, B, C it leaves B as the last point
    // and A as the previous one, and the band starts again at B. With an empty result it only
    // stops the band.
    void back() {
        IdentsState& s = idents_state();
        stop_band();
        if (result->count == 0) return;
        if (!drawn.empty()) {
            if (drawn.back()) gfxClearTmpgfx(drawing_display(), drawn.back());
            drawn.pop_back();
        }
        result->count = static_cast<uint16_t>(result->count - 1);
        const int n = result->count;
        if (n > 0) {
            s.last = result->points[n - 1];
            if (n >= 2) s.previous = result->points[n - 2];
            show_current_position(s.last.x, s.last.y);
            restart_band(s.last);
        } else {
            show_current_position(0, 0);
        }
    }
    void turn_ghost() {
        GfxDisplay d = drawing_display();
        // A quarter turn per call, with a mirroring added on reaching 4 and 0. Going from 3 to 4
        // completes the full circle and then mirrors, which is row 4 of kTurns; going from 7 to 0
        // undoes the mirroring and returns to the start.
        if (flags & LOCS_EIGHT_TURNS) {
            turn = (turn + 1) % 8;
            gfxDynamicsModify(d, angles::kHalfPi, 1.0, GFX_DYN_TURN);
            if (turn == 4 || turn == 0) gfxDynamicsModify(d, 0, 1.0, GFX_DYN_MIRROR_Y);
        } else {
            gfxDynamicsModify(d, ghost ? ghost->angle : 0, 1.0, GFX_DYN_SET_TURN);
            turn = (turn + 1) % 2;
        }
    }
};

// What a pick under a snap gave.
enum : int {
    SNAP_NONE = 0,          // nothing (the bell has sounded, or Intof waits)
    SNAP_LOCATION = 1,      // x, y hold the snapped location
    SNAP_POINTS_ADDED = 2,  // Generate, Chain or Boundary added their points
    SNAP_FILLED = 3,        // ... and the result is full
};

// A snap at `at` found nothing to give: the bell, or from a file kelda_msg
// `message` (the place its last argument); the snap stays.
template <class... A>
int snap_refused(msg::Id<msg::kelda_msg> message, Point2 at, const A&... args) {
    // The string made by place_text lives until the end of this statement, so its pointer stays
    // valid throughout the call.
    refuse_answer(message, args..., place_text(at).c_str());
    return SNAP_NONE;
}

// Nothing lies under a snap's location.
int nothing_under(Point2 at) { return snap_refused(msg::kelda::nothing_to_pick_at, at); }

// Equal or negative viewport numbers leave the point as it is.
Point2 into_view(Point2 p, int from, int to) {
    if (from != to && from >= 0 && to >= 0) dbViewToView(drawing_context, p.x, p.y, from, to, &p.x, &p.y);
    return p;
}

// Covers the snaps that need one entity and give one point. 0 sends apply_snap on to the
// intersection and multi-point snaps.
int snap_kind(int code) {
    switch (code) {
    case KW_END:
    case KW_VERTEX: return SNAP_END;
    case KW_ORIGIN: return SNAP_ORIGIN;
    case KW_NEAR: return SNAP_NEAR;
    case KW_MID: return SNAP_MID;
    default: return 0;
    }
}

// Replaces the pick in x, y by the snapped location. Both are written only on the way to
// SNAP_LOCATION, so a refused snap leaves them alone. The last part takes any remaining snap word
// for Generate, Chain or Boundary, so a new word in choose_snap needs its own branch above it.
int apply_snap(LocationRun& run, double* x, double* y) {
    const Point2 at{*x, *y};
    const int v = run.viewport;
    if (const int kind = snap_kind(run.snap)) {
        const int e = entity_at(at.x, at.y, v, -1, 1);
        if (!e) return nothing_under(at);
        // The snap is computed in the coordinates of the entity's own viewport, so the pick is
        // converted there and the found point converted back.
        const int ev = dbEntityViewport(drawing_context, e);
        Point2 out[2];
        double par = 0;
        if (!entity_snap_point(e, kind, into_view(at, v, ev), out, &par))
            return snap_refused(msg::kelda::no_snap_point_at, at);
        const Point2 p = into_view(out[0], ev, v);
        *x = p.x;
        *y = p.y;
        return SNAP_LOCATION;
    }
    if (run.snap == KW_INTOF) {
        const int e = entity_at(at.x, at.y, v, -1, 1);
        if (!e) return nothing_under(at);
        const int ev = dbEntityViewport(drawing_context, e);
        // The first of two picks: the entity is held and highlighted, and SNAP_NONE makes the
        // caller read on without a bell. The pick is kept in the entity's viewport, where the
        // intersection is computed later.
        if (!run.intof_first) {
            run.intof_first = e;
            run.intof_pick = into_view(at, v, ev);
            redraw(e, GFX_DRAW_HIGHLIGHTED);
            return SNAP_NONE;
        }
        // Copied before forget_intof clears the entity. Forgetting it ahead of the test means that
        // a failed crossing starts over with a new first entity, whereas a second pick that hits
        // nothing keeps the first.
        const int first = run.intof_first;
        const Point2 first_pick = run.intof_pick;
        run.forget_intof();
        Point2 p;
        double pars[2];
        // Entities of different viewports are refused before the intersection is tried, since both
        // picks must be in the same coordinates.
        if (dbEntityViewport(drawing_context, first) != ev ||
            !intersection_snap(first, e, first_pick, into_view(at, v, ev), &p, pars))
            return snap_refused(msg::kelda::no_crossing_at, at);
        p = into_view(p, ev, v);
        *x = p.x;
        *y = p.y;
        return SNAP_LOCATION;
    }
    if (run.snap == KW_INTOF1) {
        const int e1 = entity_at(at.x, at.y, v, -1, 1);
        if (!e1) return nothing_under(at);
        // Highlighted for the moment of the second look-up, which passes
        // over highlighted entities.
        const int16_t first = static_cast<int16_t>(e1);
        // An entity that was highlighted beforehand must stay so, so only a highlight made here is
        // removed.
        const bool was_highlighted = is_highlighted(e1);
        if (!was_highlighted) highlight_entities(&first, 1, 0);
        const int e2 = entity_at(at.x, at.y, v, -1, 0);
        if (!was_highlighted) unhighlight_entities(&first, 1);
        if (!e2 || e2 == e1) return snap_refused(msg::kelda::one_entity_for_intof1_at, at);
        const int ev = dbEntityViewport(drawing_context, e2);
        const Point2 pick = into_view(at, v, ev);
        Point2 p;
        double pars[2];
        if (!intersection_snap(e2, e1, pick, pick, &p, pars)) {
            bell();
            return SNAP_LOCATION;  // the pick itself
        }
        p = into_view(p, ev, v);
        *x = p.x;
        *y = p.y;
        return SNAP_LOCATION;
    }
    // Generate, Chain and Boundary.
    Point2* pts = nullptr;
    int n = 0;
    if (run.snap == KW_BOUNDARY) {
        // The boundary is traced in the active viewport. When the pick was made in another one,
        // the pick is converted there and the points are converted back.
        n = trace_boundary(into_view(at, v, active_viewport), run.maximum, &pts);
        if (n > 0 && v != active_viewport)
            for (int i = 0; i < n; ++i) pts[i] = into_view(pts[i], active_viewport, v);
    } else {
        const int e = entity_at(at.x, at.y, v, -1, 0);
        if (!e) return nothing_under(at);
        const Point2 ref = into_view(at, v, dbEntityViewport(drawing_context, e));
        n = run.snap == KW_GENERATE ? entity_points(e, ref, run.maximum, v, &pts)
                                    : chain_points(e, ref, run.maximum, v, &pts);
    }
    if (n <= 0) {
        std::free(pts);
        return snap_refused(msg::kelda::no_points_from_at, at, idents_keyword(run.snap));
    }
    // The points are added one by one as if picked, but without passing through the locks. Those
    // beyond the maximum are dropped, and the array is freed on both ways out.
    for (int i = 0; i < n; ++i) {
        if (run.add(pts[i])) {
            std::free(pts);
            return SNAP_FILLED;
        }
    }
    std::free(pts);
    return SNAP_POINTS_ADDED;
}

// The common end for Next, Finish, Abort and a full result. end is ':' or '\n', or 0 for an abort,
// which also passes record as false.
void finish(LocationRun& run, char end, bool record) {
    IdentsResult* r = run.result;
    idents_mode = IDENT_NONE;
    dynamics_off();
    GfxDisplay d = drawing_display();
    if (!(run.flags & LOCS_KEEP_MARKERS)) gfxClearTmpGroup(d, GFX_TMP_PICKS);
    gfxClearTmpGroup(d, GFX_TMP_ORIGIN);
    run.forget_intof();
    // Taken before the closing point is added, so the repeated first location is not recorded.
    // Three locations under LOCS_CLOSE return four points but record three.
    const int recorded = r->count;
    if ((run.flags & LOCS_CLOSE) && r->count >= 1) {
        ensure_room(r, 128, true, false, run.flags & (LOCS_EIGHT_TURNS | LOCS_TURN_CODES));
        r->points[r->count] = r->points[0];
        if (r->codes) r->codes[r->count] = r->codes[0];
        r->count = static_cast<uint16_t>(r->count + 1);
    }
    // Sorts x and y separately, giving the lower left corner first: (5, 1) and (2, 4) become (2,
    // 1) and (5, 4). This comes before the recording, so the sorted corners are recorded.
    if ((run.flags & LOCS_BOX) && !(run.flags & LOCS_NO_CORNER_SORT) && r->count == 2) {
        if (r->points[0].x > r->points[1].x) std::swap(r->points[0].x, r->points[1].x);
        if (r->points[0].y > r->points[1].y) std::swap(r->points[0].y, r->points[1].y);
    }
    set_idents_menu(IDENT_NONE);
    release_exclusions();
    idents_state().continuous = 0;
    cursor_normal();
    prompt_hide();
    idents_bar_select(IDENT_NONE);
    coordinate_dialog_sensitive(0);
    if (end == ':') console_print_input(":");
    r->end = end;
    if (record && command_recording()) {
        record_points(r->points, recorded);
        record_end(end, recorded, run.maximum);
    }
}

}  // namespace

namespace {

// What one answer does: read on, or end the identification with the result
// (null: aborted).
struct LocationOutcome {
    bool done;
    IdentsResult* result;
};
constexpr LocationOutcome kGoOn{false, nullptr};
// An end of 0 still does all the clearing up in finish, but hands back null in place of the
// record.
LocationOutcome ended(LocationRun& run, char end, bool record) {
    finish(run, end, record);
    return LocationOutcome{true, end ? run.result : nullptr};
}

// Ortho, X and Y locks applied to a location.
void apply_lock(const LocationRun& run, double* x, double* y) {
    const IdentsState& s = idents_state();
    // Keeps the axis with the larger movement. From (10, 10) a pick at (13, 40) becomes (10, 40);
    // equal movements keep x. Without an accepted location there is nothing to align to and the
    // pick stands.
    if (run.lock == KW_ORTHLOCK && run.result->count >= 1) {
        if (std::fabs(*x - s.last.x) <= std::fabs(*y - s.last.y)) *x = s.last.x;
        else *y = s.last.y;
    } else if (run.lock == KW_LOCKX) {
        *x = s.last.x;
    } else if (run.lock == KW_LOCKY) {
        *y = s.last.y;
    }
}

// A location: through the snap in force and the locks, then taken as the
// reference point, the lock point, or the next answer.
LocationOutcome take_location(LocationRun& run, double x, double y) {
    if (run.snap) {
        const int snapped = apply_snap(run, &x, &y);
        // Points from Generate, Chain or Boundary are already in the result, so they must not go
        // on to the locks and the add below.
        if (snapped == SNAP_NONE || snapped == SNAP_POINTS_ADDED) return kGoOn;
        if (snapped == SNAP_FILLED) return ended(run, ':', true);
    }
    // Runs after the snap, so a lock can move a snapped location off its entity. Reference and
    // lock points pass through a lock already in force as well.
    apply_lock(run, &x, &y);
    GfxDisplay d = drawing_display();
    // Tested before the pending lock: when both are waiting, the first location is the reference
    // point and the second is the lock point.
    if (run.reference) {
        if (run.reference_marker) gfxClearTmpgfx(d, run.reference_marker);
        run.reference_marker = gfxCreateTmpSymbol(d, GFX_TMP_ORIGIN, run.viewport, x, y, GFX_MARK_REFERENCE);
        run.push({x, y});
        run.reference = false;
        return kGoOn;
    }
    if (run.lock_pending) {
        if (run.lock_marker) gfxClearTmpgfx(d, run.lock_marker);
        run.lock_marker = gfxCreateTmpSymbol(d, GFX_TMP_ORIGIN, run.viewport, x, y,
                                             run.lock_pending == KW_LOCKX ? GFX_MARK_LOCK_X : GFX_MARK_LOCK_Y);
        run.push({x, y});
        // The lock takes effect only now that its point is in s.last, which is where apply_lock
        // reads the fixed coordinate.
        run.lock = run.lock_pending;
        run.lock_pending = 0;
        return kGoOn;
    }
    // A reference marker lasts for one location only; the lock marker stays until the lock is
    // taken off or reset.
    if (run.reference_marker) {
        gfxClearTmpgfx(d, run.reference_marker);
        run.reference_marker = 0;
    }
    return run.add({x, y}) ? ended(run, ':', true) : kGoOn;
}

// A snap keyword (Generate, Chain and Boundary are refused under a box).
void choose_snap(LocationRun& run, int code) {
    // A box is made of two picked corners, so words that add a run of points are refused. The snap
    // already in force stays.
    if ((code == KW_GENERATE || code == KW_CHAIN || code == KW_BOUNDARY) && (run.flags & LOCS_BOX)) {
        refuse_answer(msg::kelda::keyword_not_taken_here, idents_keyword(code));
        idents_state().mode_bits &= ~IDENTS_ENTITY_SNAP;
        set_idents_cursor(IDENT_LOCATIONS);
        return;
    }
    // Choosing Intof again also drops a first entity already picked, so the pair starts afresh.
    run.forget_intof();
    run.snap = code;
    show_snap_mode(code);
}

// A keyword or control answer handed back by read_location.
LocationOutcome location_answer(LocationRun& run, int code) {
    switch (code) {
    case KW_REFERENCE: run.reference = true; break;
    case KW_RESET:
        gfxClearTmpGroup(drawing_display(), GFX_TMP_ORIGIN);
        // The whole marker group has just been cleared, so the item numbers are stale and must not
        // be cleared again later. The case then goes on to drop the snap too.
        run.reference_marker = run.lock_marker = 0;
        run.reference = false;
        run.lock = run.lock_pending = 0;
        [[fallthrough]];
    case KW_FREEDIG:
        run.forget_intof();
        run.snap = 0;
        show_snap_mode(0);
        break;
    case KW_GENERATE:
    case KW_CHAIN:
    case KW_BOUNDARY:
    case KW_END:
    case KW_ORIGIN:
    case KW_VERTEX:
    case KW_NEAR:
    case KW_MID:
    case KW_INTOF:
    case KW_INTOF1: choose_snap(run, code); break;
    case KW_ORTHLOCK:
        // Works at once, without a lock point of its own, and cancels an X or Y lock still waiting
        // for one.
        run.lock = KW_ORTHLOCK;
        run.lock_pending = 0;
        break;
    case KW_LOCKX:
    // A lock already in force stays active until the new lock point is given.
    case KW_LOCKY: run.lock_pending = code; break;
    case KW_LOCKOFF:
        if (run.lock_marker) gfxClearTmpgfx(drawing_display(), run.lock_marker);
        run.lock_marker = 0;
        run.lock = run.lock_pending = 0;
        break;
    case KW_CLOSE:
        // With fewer than three locations the word is only answered with a prompt, and the pick
        // goes on.
        if (run.result->count < 3) {
            prompt_show_msg(msg::kelda::close_needs_three_locations);
            erase_echo_word();
        } else {
            run.close_pending = true;
        }
        break;
    case IDENTS_NEXT: return ended(run, ':', true);
    case IDENTS_FINISH: return ended(run, '\n', true);
    case IDENTS_BUTTON2:
        // The second button turns a ghost that may be turned; in other cases it takes back the
        // last location.
        if ((run.flags & LOCS_GHOST) && run.ghost && (run.flags & (LOCS_EIGHT_TURNS | LOCS_TURN_CODES))) {
            run.turn_ghost();
            break;
        }
        [[fallthrough]];
    case IDENTS_BACK: run.back(); break;
    case IDENTS_ABORT: return ended(run, 0, false);
    default: break;
    }
    return kGoOn;
}

}  // namespace

// Reads answers until the result is full or an answer ends the pick. Returns the record, or null
// when no record could be had, the user aborted or read_location gave 0, so callers must test for
// null.
IdentsResult* identify_locations(int viewport, int maximum, int flags, msg::Of<msg::kelda_msg> prompt,
                                 const IdentsGhost* ghost, const char* prompt_text) {
    // Comes before any setup because it may end the command here.
    check_line_open(IDENT_LOCATIONS);
    idents_mode = IDENT_LOCATIONS;
    // Anything above 100 counts as practically unlimited: 100 stays 100, 101 becomes 32000, and 0
    // or less becomes 1.
    if (maximum > 100) maximum = 32000;
    if (maximum < 1) maximum = 1;
    IdentsResult* result = new_result();
    if (!result) {
        idents_mode = IDENT_NONE;
        return nullptr;
    }
    if (viewport == -1) viewport = active_viewport;
    set_idents_menu(IDENT_LOCATIONS);
    for (auto& slot : idents_type_allowed) slot = 1;
    show_prompt(prompt, prompt_text, true);
    if (flags & LOCS_GHOST && ghost) dynamics_on(LOCS_GHOST, 0, 0, ghost->entity);
    reset_idents(IDENT_LOCATIONS);
    idents_bar_select(IDENT_LOCATIONS);
    coordinate_dialog_sensitive(1);
    show_kind_word("Loc ", maximum);
    show_snap_mode(0);
    show_current_position(0, 0);

    LocationRun run;
    run.viewport = viewport;
    run.flags = flags;
    run.maximum = maximum;
    run.ghost = ghost;
    run.result = result;
    for (;;) {
        double x = 0, y = 0, sx = 0, sy = 0;
        int picked = 0;
        int code;
        if (run.close_pending) {
            // Close: the first location once more, as if picked.
            run.close_pending = false;
            // The first location exists: Close needs three, and no answer is read between setting
            // the flag and this pass.
            x = result->points[0].x;
            y = result->points[0].y;
            code = IDENTS_LOCATION;
        } else {
            code = read_location(IDENT_LOCATIONS, viewport, &x, &y, &sx, &sy, &picked);
        }
        if (code == 0) {
            idents_mode = IDENT_NONE;
            return nullptr;
        }
        const LocationOutcome o = code == IDENTS_LOCATION ? take_location(run, x, y) : location_answer(run, code);
        if (o.done) return o.result;
    }
}
