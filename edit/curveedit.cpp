// chgcurve, chgxh, chgpoly, chgstg, chgelp and chgarc, and the coordinate
// list surgery they share (replace_coord_run, add_hole,
// subtract_boundaries). Each handler loops over picks while the pick ends
// with ':' and leaves through abort_command; every change is erase, undo
// step, new records, regenerate, draw.
#include "edit/curveedit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "draw/strings.h"
#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct_records.h"
#include "geometry/geom2d.h"
#include "geometry/hidegaps.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

using cmd::ctx;

namespace {

// The end code of a change command given no change to make.
constexpr AbortCode kEndNothingGiven = 9;

// chgxh and chgpoly share their boundary options (AreaEdit::boundary holds
// one of chgxh's numbers).
static_assert(opt::chgpoly::hole == opt::chgxh::hole && opt::chgpoly::subtract == opt::chgxh::subtract &&
              opt::chgpoly::modify == opt::chgxh::modify);

// Upper limits on one pick: vertices moved together, points of a hole or a new boundary run,
// points of a new string route, and the curves or areas changed in one pass.
constexpr int kMaxVertexPicks = 32;
constexpr int kMaxBoundaryPoints = 512;
constexpr int kMaxStringRun = 1000;
constexpr int kManyCurves = 10000;
constexpr int kManyAreas = 5000;
// What an end angle gains when it is not past the start (the rounded turn).
using angles::kTurnShort;
// Slope tolerance replace_coord_run passes to clean_point_list when it cleans the joined list.
constexpr double kRunSlopeTolerance = 0.001;

// Markers go into the temporary group GFX_TMP_EDITING, so clear_markers removes them all at once
// and no entity is touched. Without a drawing display the marker functions do nothing.
void mark_point(Point2 p) {
    if (GfxDisplay d = drawing_display())
        gfxCreateTmpSymbol(d, GFX_TMP_EDITING, active_viewport, p.x, p.y, GFX_MARK_REFERENCE);
}

void mark_segment(Point2 a, Point2 b) {
    if (GfxDisplay d = drawing_display()) {
        const GfxPoint v[2] = {{a.x, a.y}, {b.x, b.y}};
        gfxCreateTmpVector(d, GFX_TMP_EDITING, active_viewport, v, 2);
    }
}

void clear_markers() {
    if (GfxDisplay d = drawing_display()) gfxClearTmpGroup(d, GFX_TMP_EDITING);
}

// Clears the edit markers when a command leaves, by whatever way.
struct MarkerGuard {
    // Handlers leave through abort_command from deep inside their helpers, so the clearing sits in
    // a destructor instead of after the loop.
    ~MarkerGuard() { clear_markers(); }
};

// Converts a typed angle in degrees to radians the way these commands do.
double typed_angle(double degrees) {
    // A typed -90 becomes 270 before the division, so the stored angle is the positive one.
    if (degrees < 0) degrees += 360.0;
    return degrees / cmd::kDegreeShort;
}

// The points of coordinate list (sub, n) of e; empty when it has none or
// it is damaged.
std::vector<Point2> read_list(int e, int sub, int n) {
    std::vector<Point2> out;
    read_coordinate_list(ctx(), e, sub, n, &out);
    return out;
}

// The first coordinate list of e, whatever its sub id (sub 0 asks for any).
bool first_list(int e, int* sub, std::vector<Point2>* points) {
    return read_coordinate_list(ctx(), e, 0, 1, points, sub);
}

bool add_list(int e, int sub, const std::vector<Point2>& points) {
    return dbAddSrec(ctx(), e, RecordType::COORDINATE_LIST, sub, static_cast<int>(points.size() * sizeof(Point2)),
                     points.data()) != 0;
}

// Replaces the first coordinate list of e by `points` in the given sub id:
// the old list is deleted and the new one added, so it becomes the last.
bool replace_first_list(int e, int new_sub, const std::vector<Point2>& points) {
    // A failed delete returns before anything is added, so the entity never ends up with both
    // lists.
    if (!dbDeleteSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, 1)) return false;
    return add_list(e, new_sub, points);
}

// The first option of the value list among [first, last], 0 when none.
int first_given(const ValueNode* values, int first, int last) {
    // The order of the value list decides, not the option number: if two options of the range were
    // given, the one that comes first in the list wins. Callers rely on the option ids of a group
    // being numbered without strangers between first and last.
    for (const ValueNode* v = values; v; v = v->next)
        if (v->option_id >= first && v->option_id <= last) return v->option_id;
    return 0;
}

// The curve edits end on a pick without entities (and on an abort with the
// code each gives).
constexpr PickEnds kEndsWhenNone{.empty_ends = true};
constexpr PickEnds kAbortedOrNone{.aborted = ABORT_ENTITY_PICK, .empty_ends = true};

// ---- chgcurve ----

int bspline_degree(int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::BSPLINE_DEGREE, 0, 1, &length);
    // A B-spline without a usable degree record counts as degree 2, so delete_vertex still has a
    // limit to test against.
    if (!data || length < static_cast<int>(sizeof(BsplineDegree))) return 2;
    BsplineDegree d;
    std::memcpy(&d, data, sizeof d);
    return d.degree;
}

// The degree must be below the number of control points: with 4 points degree 3 is stored, while
// degree 4 only prints the message. A refused curve is drawn again unchanged and the loop goes on
// to the next one.
void change_degree(int degree) {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::BSPLINE});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManyCurves, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_bsplines_for_degree, &mask,
                                 kEndsWhenNone),
            &end);
        clear_highlight_flags(ids.data(), static_cast<int>(ids.size()));
        for (int16_t e : ids) {
            redraw_entity(e, REDRAW_ERASE);
            dbStackUndo(ctx(), e, kUndoChanged);
            int sub = 0;
            std::vector<Point2> pts;
            // An unreadable list counts as 0 points, so a degree of 0 or more is refused for it.
            const int count = first_list(e, &sub, &pts) ? static_cast<int>(pts.size()) : 0;
            if (degree >= count) {
                print_message("app_msg", msg::app::degree_too_high_for_points, degree, count);
            } else {
                const BsplineDegree d{static_cast<int16_t>(degree)};
                // The old record goes only once the new one is stored, so a failed add leaves the
                // curve with the degree it had.
                if (dbAddSrec(ctx(), e, RecordType::BSPLINE_DEGREE, 0, sizeof d, &d))
                    dbDeleteSrec(ctx(), e, RecordType::BSPLINE_DEGREE, 0, 1);
                dbRegen(ctx(), e);
            }
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void show_control_polygon(const std::vector<Point2>& pts) {
    for (size_t i = 1; i < pts.size(); ++i) mark_segment(pts[i - 1], pts[i]);
}

// Finishes a vertex edit: erase, undo, the new list, regenerate, draw.
void store_vertex_edit(int e, int new_sub, const std::vector<Point2>& pts) {
    // The erase comes before the list is replaced and the undo step before the first record
    // change, so that undo holds the points as they were. Both orders must stay.
    clear_markers();
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoChanged);
    // The regenerate is not tried when the list could not be replaced. Either failure draws the
    // curve again and ends the whole command, so a ':' after the curve pick no longer leads to
    // another curve.
    if (!replace_first_list(e, new_sub, pts) || !dbRegen(ctx(), e)) {
        redraw_entity(e, REDRAW_PLAIN);
        abort_command(ABORT_NORMAL);
    }
    redraw_entity(e, REDRAW_PLAIN);
}

// Two points, from and to; anything else ends the command (the curve is
// already picked, so a finish says so).
Point2 pick_displacement() {
    // Only the difference of the two points is used, so neither has to lie on a vertex: from (10,
    // 5) to (13, 9) gives the displacement (3, 4).
    const Picks r = identify_locations(kActiveViewport, 2, LOCS_PLAIN, msg::kelda::pick_stretch_from_and_to, nullptr,
                                       nullptr);
    // give_up_after must not return here, since the next line reads both points of r.
    if (!r || r->count != 2) give_up_after(pick_end(r), nullptr, 0);
    return {r->points[1].x - r->points[0].x, r->points[1].y - r->points[0].y};
}

Point2 pick_one_point(int prompt) {
    const Picks r = identify_locations(kActiveViewport, 1, LOCS_PLAIN, prompt, nullptr, nullptr);
    if (!r || r->count != 1) give_up_after(pick_end(r), nullptr, 0);
    return r->points[0];
}

// The points come by value because they are shifted in place. The sub id is passed on unchanged,
// so an open curve stays open and a closed one stays closed.
void move_vertices(int e, int sub, std::vector<Point2> pts) {
    Picks r = identify_locations(kActiveViewport, kMaxVertexPicks, LOCS_PLAIN, msg::kelda::pick_vertices_to_move,
                                 nullptr, "");
    if (!r || r->count < 1) give_up_after(pick_end(r), nullptr, 0);
    // The displacement is still to be picked, so the vertex pick must end with ':'; any other end
    // leaves before something is changed.
    if (r->end != ':') give_up_before(Wanted::points, r);
    std::vector<bool> chosen(pts.size(), false);
    const int last = static_cast<int>(pts.size()) - 1;
    for (int i = 0; i < r->count; ++i) {
        const int v = nearest_vertex(pts, r->points[i]);
        if (v < 0) continue;
        // A flag for each vertex, not a list of picks, makes a vertex picked twice move only once.
        chosen[static_cast<size_t>(v)] = true;
        // A closed curve holds its first point again as its last, and both must move together or
        // the curve would come apart. Testing for 0 is enough: with 5 points where 0 and 4
        // coincide, nearest_vertex gives 0 because it keeps the lower index on a tie.
        if (v == 0 && sub == kCoordClosedCurve) chosen[static_cast<size_t>(last)] = true;
    }
    r.reset();
    for (size_t i = 0; i < pts.size(); ++i)
        if (chosen[i]) mark_point(pts[i]);
    const Point2 d = pick_displacement();
    for (size_t i = 0; i < pts.size(); ++i)
        if (chosen[i]) {
            pts[i].x += d.x;
            pts[i].y += d.y;
        }
    store_vertex_edit(e, sub, pts);
}

void insert_vertex(int e, int sub, const std::vector<Point2>& pts) {
    // Two picks are needed: the first chooses the segment, whose ends are then marked, and the
    // second gives the place of the new vertex, which may lie well off that segment.
    const Point2 near = pick_one_point(msg::kelda::pick_segment_for_new_vertex);
    NearestSegment ns;
    if (!nearest_segment(ctx(), e, near.x, near.y, &ns)) abort_command(ABORT_NORMAL);
    mark_point(ns.first);
    mark_point(ns.second);
    const Point2 p = pick_one_point(msg::kelda::pick_new_vertex);
    // Segment 2 joins points 2 and 3, so the new vertex goes in at index 3 and the old point 3
    // moves up to 4. The limit keeps the position within the list, where the size itself means
    // appending.
    const size_t at = std::min(static_cast<size_t>(ns.segment) + 1, pts.size());
    std::vector<Point2> out(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(at));
    out.push_back(p);
    out.insert(out.end(), pts.begin() + static_cast<std::ptrdiff_t>(at), pts.end());
    store_vertex_edit(e, sub, out);
}

void delete_vertex(int e, int type, int sub, const std::vector<Point2>& pts) {
    const int count = static_cast<int>(pts.size());
    // The test is made before the deletion, so it asks for one point more than must remain. A
    // B-spline of degree 3 needs 4 points: with 4 it is refused, with 5 it may lose one. Other
    // curves need 3 points so that 2 are left.
    const bool too_few = type == EntityType::BSPLINE ? count <= bspline_degree(e) + 1 : count < 3;
    if (too_few) {
        print_message("app_msg", msg::app::curve_too_few_vertices);
        clear_markers();
        // Returns instead of ending the command, so edit_vertices can go on to another curve; the
        // markers it drew for this one must therefore be cleared here.
        return;
    }
    const Point2 p = pick_one_point(msg::kelda::pick_vertex_to_delete);
    const int v = nearest_vertex(pts, p);
    std::vector<Point2> out;
    out.reserve(pts.size() - 1);
    for (int i = 0; i < count; ++i)
        if (i != v) out.push_back(pts[static_cast<size_t>(i)]);
    // The closed sub id survives only if a vertex other than the first goes. Without point 0 the
    // last point no longer repeats the first, so the list is stored as an open one. A pick at the
    // shared point counts as the first vertex, because nearest_vertex prefers the lower index.
    int new_sub = kCoordPlain;
    if (sub == kCoordClosedCurve) {
        if (v == 0) print_message("app_msg", msg::app::first_vertex_deleted_curve_open);
        else new_sub = kCoordClosedCurve;
    }
    store_vertex_edit(e, new_sub, out);
}

// Takes one curve for each pass, shows what can be picked on it and hands its first coordinate
// list to the chosen operation. The operations store the result themselves through
// store_vertex_edit.
void edit_vertices(int operation) {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::SPLINE, EntityType::BSPLINE, EntityType::BEZIER});
    for (;;) {
        Picks r = identify_entities(kActiveViewport, 1, ENTS_PLAIN, msg::kelda::pick_curve_to_edit, &mask, nullptr);
        if (!r || r->count != 1) abort_command(ABORT_NORMAL);
        const int e = r->ids[0];
        const char end = r->end;
        r.reset();
        const int16_t one = static_cast<int16_t>(e);
        clear_highlight_flags(&one, 1);
        int sub = 0;
        std::vector<Point2> pts;
        if (!first_list(e, &sub, &pts)) abort_command(ABORT_NORMAL);
        const int type = dbEntityType(ctx(), e);
        // B-spline and Bezier curves generally do not pass through their inner control points, so
        // the polygon is drawn to show where the vertices are.
        if (type != EntityType::SPLINE) show_control_polygon(pts);
        if (operation == opt::chgcurve::delete_)
            for (const Point2& p : pts) mark_point(p);
        switch (operation) {
        case opt::chgcurve::move: move_vertices(e, sub, pts); break;
        case opt::chgcurve::insert: insert_vertex(e, sub, pts); break;
        default: delete_vertex(e, type, sub, pts); break;
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// ---- chgxh and chgpoly ----

struct AreaEdit {
    // Tells which command is running and so which of the other fields count: spacing and angle for
    // hatches, the fill fields for polygons. The boundary operation can go with either.
    bool hatch;        // chgxh, else chgpoly
    int boundary = 0;  // opt::chgxh::hole, subtract, modify or 0
    // Null means the option was not given and the stored value stays. Both point into the
    // command's value list and are not owned here.
    const ValueNode* spacing = nullptr;
    const ValueNode* angle = nullptr;
    bool fill_given = false;
    bool remove_fill = false;
    PatternFill fill{};

    // True when stored values are to change, apart from any boundary operation. area_edit writes
    // these before it asks for points.
    bool attributes() const { return hatch ? spacing || angle : fill_given || remove_fill; }
};

// Writes records only; the caller has to erase, regenerate and draw. The undo step is stacked
// first, even if the hatch then turns out to have no usable record.
void change_area_attributes(const AreaEdit& a, int e) {
    dbStackUndo(ctx(), e, kUndoChanged);
    if (a.hatch) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::XHATCH_DATA, 0, 1, &length);
        if (!data || length < static_cast<int>(sizeof(XhatchData))) return;
        // The record may be longer than XhatchData. The whole body is copied, its front patched
        // and the same length written back, so the bytes behind the known fields survive.
        std::vector<unsigned char> body(data, data + length);
        XhatchData x;
        std::memcpy(&x, body.data(), sizeof x);
        if (a.spacing) x.spacing = option_real(a.spacing, 0);
        if (a.angle) x.angle = typed_angle(option_real(a.angle, 0));
        std::memcpy(body.data(), &x, sizeof x);
        dbModifySrec(ctx(), e, RecordType::XHATCH_DATA, 0, 1, body.data(), length);
    } else {
        // The fill is replaced, not merged: the old record is deleted and the parsed one added.
        // With remove_fill nothing is added, so Nofill wins over fill options given along with it.
        dbDeleteSrec(ctx(), e, RecordType::FONT_DATA, kFontDataPatternFill, 1);
        if (!a.remove_fill) dbAddSrec(ctx(), e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof a.fill, &a.fill);
    }
}

// What the value change of a boundary edit did, said when the boundary
// itself was then kept.
std::string changed_values(const AreaEdit& a) {
    // Expects at least one value change to have been asked for. For a hatch the last return takes
    // a missing spacing to mean that the angle was the one changed.
    if (!a.hatch) return a.remove_fill ? "the polygon's fill was removed" : "the polygon's fill was changed";
    if (a.spacing && a.angle) return "the hatch's spacing and angle were changed";
    return a.spacing ? "the hatch's spacing was changed" : "the hatch's angle was changed";
}

void redraw_changed(int e) {
    // The records have already been changed when this is called, but the drawn form has not. The
    // erase must therefore come before dbRegen.
    redraw_entity(e, REDRAW_ERASE);
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

// Picks the boundary points of a boundary operation. Leaves with code 7 when
// nothing was picked and code 4 when too few points were. The
// values were written before the points were asked for, so such an end
// keeps them, shows them and says so.
Picks pick_boundary_points(const AreaEdit& a, int e, const std::vector<int16_t>& ids, bool changed) {
    // These starting values serve Subtract, where each point stands alone and a single one will
    // do. Hole and Modify draw a connected line and need more points.
    int flags = LOCS_IGNORED, prompt = msg::kelda::pick_boundaries_to_remove, least = 1;
    if (a.boundary == opt::chgxh::hole) {
        flags = LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED | LOCS_CLOSE;
        prompt = msg::kelda::pick_new_hole_points;
        // The smallest closed ring has three corners and its first point again at the end, four
        // points in all.
        least = 4;
    } else if (a.boundary == opt::chgxh::modify) {
        // replace_coord_run replaces the stretch between the two ends in list order, so it matters
        // where each list starts. The marks show that while the run is picked.
        mark_boundary_starts(e);
        flags = LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED;
        prompt = msg::kelda::pick_new_boundary_run_points;
        least = 2;
    }
    Picks r = identify_locations(kActiveViewport, kMaxBoundaryPoints, flags, prompt, nullptr, nullptr);
    // Highlights and markers go before the result is tested, so neither a good pick nor a short
    // one leaves them on the screen.
    unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
    clear_markers();
    if (r && r->count >= least) return r;
    const AbortCode code = r ? ABORT_NO_LOCATION : ABORT_ENTITY_PICK;
    // The end has to be read before r is released; the message below still needs its count and end
    // character.
    const PickEnd got = pick_end(r);
    r.reset();
    // With no values written there is nothing to show or report, so the command leaves here and
    // the lines below deal only with changed values.
    if (!changed) give_up_after(got, nullptr, 0, code);
    redraw_changed(e);
    // No result: the pick was cancelled or ended before its first point.
    const bool none = got.count == 0 && got.end != '\n';
    print_message("app_msg",
                  none ? msg::app::boundary_no_points_values_kept : msg::app::boundary_points_short_values_kept,
                  changed_values(a).c_str());
    abort_command(code);
}

// Without a boundary operation many areas are changed in one pass. With one, a single area is
// taken, its values are written first, and then the points for its boundary are picked and
// applied.
void area_edit(const AreaEdit& a) {
    if (!a.boundary && !a.attributes()) abort_command(kEndNothingGiven);
    const EntityTypeMask mask = entityTypeMaskOf({a.hatch ? EntityType::XHATCH : EntityType::POLYGON});
    const int one_prompt = a.hatch ? msg::kelda::pick_hatch_to_change : msg::kelda::pick_polygon_to_change;
    const int many_prompt = a.hatch ? msg::kelda::pick_hatches_to_change : msg::kelda::pick_polygons_to_change;
    for (;;) {
        char picked_end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(a.boundary ? 1 : kManyAreas, ENTS_KEEP_HIGHLIGHTS,
                                 a.boundary ? one_prompt : many_prompt, &mask, kAbortedOrNone),
            &picked_end);
        const bool changed = a.attributes();
        if (changed)
            for (int16_t e : ids) change_area_attributes(a, e);
        if (!a.boundary) {
            clear_highlight_flags(ids.data(), static_cast<int>(ids.size()));
            for (int16_t e : ids) {
                redraw_entity(e, REDRAW_ERASE);
                dbRegen(ctx(), e);
                redraw_entity(e, REDRAW_PLAIN);
            }
            if (picked_end != ':') break;
            continue;
        }
        // The pick ends the command when it yields no entity, so a first id exists here.
        const int e = ids[0];
        // A boundary operation needs points after the entity, so the pick must end with ':'. If
        // values were already written they are kept and redrawn before leaving, and a plain finish
        // also prints what was changed.
        if (picked_end != ':') {
            if (!changed)
                give_up_before(Wanted::points, PickEnd{1, picked_end, true}, ids.data(), 1, ABORT_NOT_CONTINUED);
            unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
            redraw_changed(e);
            if (picked_end == '\n')
                print_message("app_msg", msg::app::boundary_never_asked_values_kept, changed_values(a).c_str());
            abort_command(ABORT_NOT_CONTINUED);
        }
        Picks p = pick_boundary_points(a, e, ids, changed);
        const std::vector<Point2> pts(p->points, p->points + p->count);
        const char end = p->end;
        p.reset();
        if (a.boundary == opt::chgxh::hole) {
            // add_hole takes the index of the last point, not the count: 4 points are passed as 3.
            // The two other operations take the count.
            add_hole(e, pts.data(), static_cast<int>(pts.size()) - 1);
        } else if (a.boundary == opt::chgxh::subtract) {
            // When subtract_boundaries finds nothing to delete it does not redraw, so values
            // written earlier would not show. Both this branch and the failed run below redraw for
            // that case; a successful operation has already done so.
            if (subtract_boundaries(e, pts.data(), static_cast<int>(pts.size())) == 0 && changed) redraw_changed(e);
        } else if (!replace_coord_run(e, pts.data(), static_cast<int>(pts.size())) && changed) {
            redraw_changed(e);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// ---- chgelp and chgarc ----

// Adds a turn to the end angle when it is not past the start.
void order_angles(double start, double* end) {
    // Equal angles gain a turn too and so make a full ellipse or circle. A start of 270 degrees
    // with an end of 90 gives an end of about 450, a sweep of 180.
    if (!(start < *end)) *end += kTurnShort;
}

// Shared loop of chgelp and chgarc. Record is the layout at the front of the parameter record.
// Change edits a copy of it and returns false to have the stored one kept.
template <typename Record, typename Change>
void change_parameters(int type, int record_type, int prompt, Change change) {
    const EntityTypeMask mask = entityTypeMaskOf({type});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManyAreas, ENTS_KEEP_HIGHLIGHTS, prompt, &mask, kAbortedOrNone), &end);
        clear_highlight_flags(ids.data(), static_cast<int>(ids.size()));
        for (int16_t e : ids) {
            redraw_entity(e, REDRAW_ERASE);
            dbStackUndo(ctx(), e, kUndoChanged);
            int length = 0;
            const unsigned char* data = dbGetSrecData(ctx(), e, record_type, 0, 1, &length);
            // An entity whose record is missing or too short is drawn again as it was.
            if (data && length >= static_cast<int>(sizeof(Record))) {
                std::vector<unsigned char> body(data, data + length);
                Record rec;
                std::memcpy(&rec, body.data(), sizeof rec);
                // The callback works on rec alone, so a refusal leaves nothing half written. On
                // success the patched front goes back with the record's full length, keeping any
                // bytes behind it.
                if (change(&rec)) {
                    std::memcpy(body.data(), &rec, sizeof rec);
                    dbModifySrec(ctx(), e, record_type, 0, 1, body.data(), length);
                    // An entity that cannot be regenerated is not drawn, and the loop moves on to
                    // the next one.
                    if (!dbRegen(ctx(), e)) continue;
                }
            }
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

}  // namespace

// ---- shared operations ----

int nearest_vertex(const std::vector<Point2>& list, Point2 p) {
    // Stays -1 only for an empty list. The first point is taken whatever its distance, so best_d
    // needs no large starting value, and the strict comparison leaves a tie with the lower index.
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const double d = std::hypot(list[i].x - p.x, list[i].y - p.y);
        if (best < 0 || d < best_d) {
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

void mark_boundary_starts(int e) {
    // Sub id 0 matches any list and indexes count from 1, so this visits outer boundary and holes
    // alike until there is no further list. A list with no readable first point gets no mark but
    // does not stop the scan.
    for (int i = 1;; ++i) {
        Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, i);
        if (!r) break;
        Point2 p;
        if (r->data && CoordinateList::point(r->data, r->length, 0, &p)) mark_point(p);
    }
}

void add_hole(int e, const Point2* points, int last) {
    if (!points || last < 0) return;
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoChanged);
    // `last` is an index, so last + 1 points are stored as one new list beside those the entity
    // already has.
    dbAddSrec(ctx(), e, RecordType::COORDINATE_LIST, kCoordHole, (last + 1) * static_cast<int>(sizeof(Point2)), points);
    if (dbRegen(ctx(), e)) redraw_entity(e, REDRAW_PLAIN);
}

int subtract_boundaries(int e, const Point2* points, int count) {
    dbStackUndo(ctx(), e, kUndoChanged);
    int deleted = 0;
    bool erased = false;
    for (int i = 0; i < count; ++i) {
        NearestSegment ns;
        // The search is repeated for each point because a deletion changes which lists exist and
        // how they are numbered. An index found before the loop could then name the wrong list.
        if (!nearest_segment(ctx(), e, points[i].x, points[i].y, &ns)) continue;
        // An area cannot do without its outer boundary, so such a pick is refused with a message
        // and the remaining points are still handled.
        if (ns.record_sub == kCoordOuterBoundary) {
            print_message("app_msg", msg::app::cannot_subtract_outer_boundary);
            continue;
        }
        // The erase waits for the first list that may be deleted and happens once. If no point
        // gets this far, the entity stays on the screen as it is and is not regenerated.
        if (!erased) {
            redraw_entity(e, REDRAW_ERASE);
            erased = true;
        }
        if (dbDeleteSrec(ctx(), e, RecordType::COORDINATE_LIST, ns.record_sub, ns.record_index)) ++deleted;
    }
    if (erased) {
        dbRegen(ctx(), e);
        redraw_entity(e, REDRAW_PLAIN);
    }
    return deleted;
}

// Cuts the list at the two segments nearest the run's ends and puts the run in place of the points
// between them. Returns true only when the new list was stored; on false the caller must redraw
// any other change it made.
bool replace_coord_run(int e, const Point2* points, int count) {
    if (!points || count < 2) return false;
    NearestSegment first, last;
    if (!nearest_segment(ctx(), e, points[0].x, points[0].y, &first) ||
        !nearest_segment(ctx(), e, points[count - 1].x, points[count - 1].y, &last))
        return false;
    // A run can only replace part of one list; from the outer boundary to a hole there is no
    // stretch between the ends.
    if (first.record_sub != last.record_sub || first.record_index != last.record_index) {
        print_message("app_msg", msg::app::points_not_on_one_coordinate_list);
        return false;
    }
    std::vector<Point2> run(points, points + count);
    // Each end moves onto the line of the segment it lies against.
    auto onto = [](Point2* end, Point2 towards, const NearestSegment& ns) {
        const Point2 seg[2] = {ns.first, ns.second};
        const Point2 pick[2] = {*end, towards};
        Point2 x;
        // The end slides along its own first or last leg: with a segment on y = 0, a pick at (4,
        // 1) followed by (4, 5) lands on (4, 0). If no intersection is found the end stays where
        // it was picked.
        if (line_line_intersection(seg, pick, &x)) *end = x;
    };
    onto(&run[0], run[1], first);
    // With only two points this uses the first end already moved. That end moved along the line
    // through both, so the direction is still the same.
    onto(&run[static_cast<size_t>(count - 1)], run[static_cast<size_t>(count - 2)], last);
    int s1 = first.segment, s2 = last.segment;
    // The run must go the way the list goes. If it was picked against that order, both the points
    // and the two segment numbers are turned round.
    if (s2 < s1) {
        std::reverse(run.begin(), run.end());
        std::swap(s1, s2);
    } else if (s1 == s2) {
        // Within one segment the numbers say nothing about direction, so the distance from its
        // first point decides. On (0, 0) to (10, 0) with the run's ends at 7 and 3, the last end
        // is nearer and the run is reversed.
        const Point2 a = first.first;
        const double to_last = std::hypot(a.x - run.back().x, a.y - run.back().y);
        const double to_first = std::hypot(a.x - run.front().x, a.y - run.front().y);
        if (to_last < to_first) std::reverse(run.begin(), run.end());
    }
    const std::vector<Point2> old = read_list(e, first.record_sub, first.record_index);
    if (old.empty()) return false;
    std::vector<Point2> out;
    out.reserve(old.size() + run.size());
    // Points 0 to s1 stay, the run follows, then the points from s2 + 1 on. With 6 old points, s1
    // = 1, s2 = 3 and a run of 3, old points 2 and 3 drop out and 7 points result.
    for (int i = 0; i <= s1 && i < static_cast<int>(old.size()); ++i) out.push_back(old[static_cast<size_t>(i)]);
    out.insert(out.end(), run.begin(), run.end());
    for (size_t i = static_cast<size_t>(s2) + 1; i < old.size(); ++i) out.push_back(old[i]);
    // The segments kept keep their gaps, the two cut at the run's ends the
    // parts of them that stay; the run's own segments are new.
    GapMap kept_gaps;
    const int n = static_cast<int>(run.size()), old_last = static_cast<int>(old.size()) - 1;
    // Segment numbers move with the points. In the example of 6 points, segment 0 keeps its
    // number, segment 1 now ends at the run, the rest of segment 3 becomes s1 + n = 4, and segment
    // 4 becomes 5. Both cut segments need an end point in the old list, otherwise no gaps are
    // mapped.
    if (s1 + 1 <= old_last && s2 + 1 <= old_last) {
        kept_gaps.keep_run(0, 0, s1);
        kept_gaps.follow(s1, old[size_t(s1)], old[size_t(s1) + 1], s1, old[size_t(s1)], run.front());
        kept_gaps.follow(s2, old[size_t(s2)], old[size_t(s2) + 1], s1 + n, run.back(), old[size_t(s2) + 1]);
        kept_gaps.keep_run(s2 + 1, s1 + n + 1, old_last - s2 - 1);
    }
    // The cleaning below works in place, so this copy is kept to let cleaned_map compare the list
    // before and after it.
    const std::vector<Point2> joined = out;

    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, kUndoChanged);
    // Takes and returns the index of the last point, so a result of 4 means 5 points. A negative
    // result leaves the stored list alone, and the entity is drawn again unchanged.
    const int kept = clean_point_list(out.data(), static_cast<int>(out.size()) - 1, kRunSlopeTolerance,
                                      CLEAN_REPEATS | CLEAN_STRAIGHT, 0.0);
    bool changed = false;
    if (kept >= 0) {
        out.resize(static_cast<size_t>(kept) + 1);
        if (dbDeleteSrec(ctx(), e, RecordType::COORDINATE_LIST, first.record_sub, first.record_index) &&
            add_list(e, first.record_sub, out)) {
            // Gaps are carried only for the first list of its sub id. They pass through two maps
            // in this order: from the old list to the joined one, then from the joined one to the
            // cleaned one.
            if (has_segment_gaps(dbEntityType(ctx(), e)) && first.record_index == 1)
                set_entity_gaps(e, cleaned_map(joined, out).carry(kept_gaps.carry(entity_gaps(e))));
            dbRegen(ctx(), e);
            changed = true;
        }
    }
    redraw_entity(e, REDRAW_PLAIN);
    return changed;
}

// ---- command handlers ----

// Change Curve Degree n | Move | Insert | Delete : curves ...
void chgcurve(ValueNode* values, char) {
    MarkerGuard markers;
    const int operation = first_given(values, opt::chgcurve::degree, opt::chgcurve::delete_);
    // change_degree leaves through abort_command, so control does not come back to the vertex edit
    // below.
    if (operation == opt::chgcurve::degree) change_degree(option_int(find_option(opt::chgcurve::degree, values), 0));
    if (operation == 0) abort_command(ABORT_NORMAL);
    edit_vertices(operation);
}

// Change Hatch [Hole | Subtract | Modify] [Spacing r] [Angle r] : hatches ...
void chgxh(ValueNode* values, char) {
    MarkerGuard markers;
    AreaEdit a{true};
    a.boundary = first_given(values, opt::chgxh::hole, opt::chgxh::modify);
    a.spacing = find_option(opt::chgxh::spacing, values);
    a.angle = find_option(opt::chgxh::angle, values);
    if (a.spacing) {
        const double s = option_real(a.spacing, 0);
        // The spacing is tested before any hatch is picked, because area_edit writes it to all
        // picked hatches. Zero ends without a message here, while other bad values print one.
        if (s == 0.0) abort_command(ABORT_ZERO_LENGTH);
        // A negative or unreadable spacing would never end a scan.
        if (!(s > 0) || !std::isfinite(s)) {
            print_message("app_msg", msg::app::hatch_spacing_not_positive);
            abort_command(ABORT_ZERO_LENGTH);
        }
    }
    area_edit(a);
}

// Change Polygon [Hole | Subtract | Modify] [Colour n] [Pattern text] [Value n] [Stretch] [Unbordered]
//     [Solid] [Nofill] : polygons ...
void chgpoly(ValueNode* values, char) {
    MarkerGuard markers;
    AreaEdit a{false};
    a.boundary = first_given(values, opt::chgpoly::hole, opt::chgpoly::modify);
    a.remove_fill = find_option(opt::chgpoly::nofill, values) != nullptr;
    parse_fill_options(&a.fill, values, nullptr);
    // The parsed fill is applied only if one of these options was really given. Otherwise a
    // command with just a boundary operation would overwrite the polygon's fill.
    a.fill_given = first_given(values, opt::chgpoly::colour, opt::chgpoly::solid) != 0;
    area_edit(a);
}

// Change String [Square] [Distance r] : strings ...
void chgstg(ValueNode* values, char) {
    MarkerGuard markers;
    // Square straightens many strings in one pass and needs no points. Without it a single string
    // is picked, and a new route then replaces part of it.
    const bool square = find_option(opt::chgstg::square, values) != nullptr;
    const double distance = real_option(values, opt::chgstg::distance);
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::STRING});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(pick_entities_or_end(square ? kManyCurves : 1, ENTS_KEEP_HIGHLIGHTS,
                                                                       msg::kelda::pick_strings, &mask, kEndsWhenNone),
                                                  &end);
        if (square) {
            for (int16_t e : ids) {
                unhighlight_entities(&e, 1);
                std::vector<Point2> pts = read_list(e, kCoordPlain, 1);
                if (pts.empty()) continue;
                redraw_entity(e, REDRAW_ERASE);
                dbStackUndo(ctx(), e, kUndoChanged);
                GapMap squared;
                // Works in place on the index of the last point and records in `squared` how the
                // segments moved. The resize keeps at least one point, even if the returned index
                // is below 0.
                const int last = orthogonal_points(pts.data(), static_cast<int>(pts.size()) - 1, distance, &squared);
                pts.resize(static_cast<size_t>(std::max(last, 0)) + 1);
                dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, kCoordPlain, 1, pts.data(),
                             static_cast<int>(pts.size() * sizeof(Point2)));
                // The map belongs to the list just written, so the gaps are carried over after the
                // points and before the regenerate that draws with them.
                carry_entity_gaps(e, squared);
                dbRegen(ctx(), e);
                redraw_entity(e, REDRAW_PLAIN);
            }
        } else {
            if (end != ':')
                give_up_before(Wanted::points, PickEnd{static_cast<int>(ids.size()), end, true}, ids.data(),
                               static_cast<int>(ids.size()));
            Picks p = identify_locations(kActiveViewport, kMaxStringRun, LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED,
                                         msg::kelda::pick_new_route_points, nullptr, nullptr);
            unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
            if (!p || p->count < 2) give_up_after(pick_end(p), nullptr, 0);
            const std::vector<Point2> run(p->points, p->points + p->count);
            // From here the end of the point pick decides whether the loop goes on; the ':' of the
            // entity pick has done its work.
            end = p->end;
            p.reset();
            replace_coord_run(ids[0], run.data(), static_cast<int>(run.size()));
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Change Ellipse [Major r] [Minor r] [Start r] [End r] [Rotation r] : ellipses ...
void chgelp(ValueNode* values, char) {
    const ValueNode* major = find_option(opt::chgelp::major, values);
    const ValueNode* minor = find_option(opt::chgelp::minor, values);
    const ValueNode* start = find_option(opt::chgelp::start, values);
    const ValueNode* finish = find_option(opt::chgelp::end, values);
    const ValueNode* rotation = find_option(opt::chgelp::rotation, values);
    if (!major && !minor && !start && !finish && !rotation) abort_command(kEndNothingGiven);
    change_parameters<EllipseParameters>(EntityType::ELLIPSE, RecordType::ELLIPSE_PARAMETERS,
                                         msg::kelda::pick_ellipses_to_change, [&](EllipseParameters* p) {
                                             // A missing axis is taken from the ellipse itself, so
                                             // the test holds for the pair that would be stored:
                                             // Minor 5 alone is refused on an ellipse whose major
                                             // is 4. Equal axes are refused too, before any field
                                             // is changed.
                                             const double new_major = major ? option_real(major, 0) : p->major;
                                             const double new_minor = minor ? option_real(minor, 0) : p->minor;
                                             if (!(new_major > new_minor)) {
                                                 print_message("app_msg", msg::app::major_axis_not_above_minor);
                                                 return false;
                                             }
                                             p->major = new_major;
                                             p->minor = new_minor;
                                             if (rotation) p->inclination = typed_angle(option_real(rotation, 0));
                                             if (start) p->start_angle = typed_angle(option_real(start, 0));
                                             if (finish) p->end_angle = typed_angle(option_real(finish, 0));
                                             // Angles are put in order only when one was given,
                                             // but then against the stored other one: a new start
                                             // beyond the old end moves that end on by a turn.
                                             if (start || finish) order_angles(p->start_angle, &p->end_angle);
                                             return true;
                                         });
}

// Change Arc [Radius r] [Start r] [End r] : arcs ...
void chgarc(ValueNode* values, char) {
    const ValueNode* radius = find_option(opt::chgarc::radius, values);
    const ValueNode* start = find_option(opt::chgarc::start, values);
    const ValueNode* finish = find_option(opt::chgarc::end, values);
    if (!radius && !start && !finish) abort_command(kEndNothingGiven);
    // The radius is the same for every arc picked, so it is tested once before the first pick.
    if (radius && option_real(radius, 0) == 0.0) abort_command(ABORT_ZERO_LENGTH);
    // A negative radius would store an arc that cannot be drawn.
    if (radius && !(option_real(radius, 0) > 0)) {
        print_message("app_msg", msg::app::bad_arc_definition);
        abort_command(ABORT_ZERO_LENGTH);
    }
    change_parameters<ArcParameters>(EntityType::ARC, RecordType::ARC_PARAMETERS, msg::kelda::pick_arcs_to_change,
                                     [&](ArcParameters* p) {
                                         if (radius) p->radius = option_real(radius, 0);
                                         if (start) p->start_angle = typed_angle(option_real(start, 0));
                                         if (finish) p->end_angle = typed_angle(option_real(finish, 0));
                                         // Runs even if only the radius changes; an end already
                                         // past the start is left as it is.
                                         order_angles(p->start_angle, &p->end_angle);
                                         return true;
                                     });
}

void edit_register_curveedit() {
    // Ties each command name to its handler; a handler added to this group needs a line here to be
    // reachable by name.
    register_command_handler("chgcurve", chgcurve);
    register_command_handler("chgxh", chgxh);
    register_command_handler("chgpoly", chgpoly);
    register_command_handler("chgstg", chgstg);
    register_command_handler("chgelp", chgelp);
    register_command_handler("chgarc", chgarc);
}
