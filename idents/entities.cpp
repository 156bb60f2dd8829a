// Entity identification: picks, windows, polygon windows, families, roots,
// networks, Viewport, Marked, Last and ID, and the recording of the ids.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/msgtext.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "idents/idents_internal.h"
#include "idents/snaps.h"
#include "platform/lumdb/nets.h"
#include "cmdproc/msg_ids.h"

using namespace idents_detail;

namespace {

// Numbers below this are passed over by whole_drawing and refused by typed_id, even when the
// database has an entity under them.
constexpr int kFirstOrdinaryEntity = 1025;

// Says how pick_at reads the next location: as an entity to find, a polygon vertex, a window
// corner or the start of a chain.
enum { SEL_NONE = 0, SEL_PWINDOW = 1, SEL_WINDOW = 2, SEL_CHAIN = 3 };
// What is made of an entity once it is found. Root and Network are handled in pick_at; Propogate
// is read by add_entities through g_run.
enum { PICK_PLAIN = 0, PICK_PROPOGATE = 1, PICK_ROOT = 2, PICK_NETWORK = 3 };

// The state of one identification. It lives on the stack of identify_entities, so g_run must not
// outlast that call.
struct EntityRun {
    int viewport = 0;
    // Handed to the display searches: the viewport they are held to, or -1 under
    // ENTS_EVERY_VIEWPORT.
    int restrict_view = 0;
    int flags = 0;
    int maximum = 0;
    IdentsResult* result = nullptr;
    int selection_state = SEL_NONE;
    int pick_mode = PICK_PLAIN;
    // Corners in sheet coordinates. A polygon takes at most 255 of the 256 rows, because
    // close_polygon writes a copy of the first corner after the last one.
    double vertices[256][3] = {};
    int vertex_count = 0;
    int window_mode = 0;  // GfxSelectMode bits given by Inside, Outside and Cross; 0 none
    // The ':' or newline that closed a polygon window, kept so that the identification can end
    // with it once the polygon has chosen something.
    char remembered_end = 0;
    std::vector<int> edges;  // drawn polygon edges, newest last
    int outline = 0;
};

EntityRun* g_run = nullptr;  // the running identification (for add_entities)

bool full(const IdentsResult* r, int maximum) { return r->count >= maximum; }

void set_last(Point2 p) {
    IdentsState& s = idents_state();
    s.previous = s.last;
    s.last = p;
    s.accepted += 1;
}

// Drops a half-drawn window and goes back to plain picking. A keyword that starts a new mode must
// call this before it sets its own state, or the state is wiped. window_mode is left as it was.
void cancel_pick_window(EntityRun& run) {
    dynamics_off();
    GfxDisplay d = drawing_display();
    for (int h : run.edges) gfxClearTmpgfx(d, h);
    run.edges.clear();
    run.selection_state = SEL_NONE;
    run.pick_mode = PICK_PLAIN;
    run.vertex_count = 0;
    idents_mode = IDENT_ENTITIES;
}

// Gives the screen point of a stored corner, needed to restart the rubber line after Back.
void sheet_screen(double x, double y, double* sx, double* sy) {
    gfxModelToScreen(drawing_display(), 0, 0, x, y, sx, sy);
}

// Without Inside, Outside or Cross the search is for entities inside. When several were given,
// their bits go to the search together.
int window_bits(const EntityRun& run) {
    return (run.window_mode ? run.window_mode : GFX_SELECT_INSIDE) |
           (run.flags & ENTS_BLANKED_TOO ? GFX_SELECT_BLANKED : 0);
}

// A window's corners as they are typed.
std::string corner_text(int corner, const EntityRun& run) {
    return place_text({run.vertices[corner][0], run.vertices[corner][1]});
}

// Adds what a window or polygon found; the bell when nothing.
void add_found(EntityRun& run, std::vector<int32_t>& found, int n) {
    if (n <= 0) {
        bell();
        return;
    }
    print_message("kelda_msg", msg::kelda::entities_found, n);
    std::vector<int16_t> ids(static_cast<size_t>(n));
    // The display search yields 32-bit values while the result holds 16-bit entity numbers, so the
    // low 16 bits are taken.
    for (int i = 0; i < n; ++i) ids[size_t(i)] = static_cast<int16_t>(found[size_t(i)] & 0xFFFF);
    add_entities(ids.data(), n, run.result, run.flags, run.maximum);
}

// Closes a polygon window; true when it chose entities.
bool close_polygon(EntityRun& run) {
    // Leaves IDENT_POLYGON whatever happens next, since the polygon is over on every path below.
    idents_mode = IDENT_ENTITIES;
    // Fewer than three corners enclose nothing. A polygon without any corner is dropped silently;
    // with one or two, a file's message names the first corner.
    if (run.vertex_count < 3) {
        if (run.vertex_count > 0) refused_in_file(msg::kelda::polygon_needs_three_corners, corner_text(0, run).c_str());
        cancel_pick_window(run);
        return false;
    }
    dynamics_off();
    const int n = run.vertex_count;
    // Row n repeats row 0 to close the ring. With three corners, row 3 is the copy and four points
    // go to gfxIdentifyPwin.
    run.vertices[n][0] = run.vertices[0][0];
    run.vertices[n][1] = run.vertices[0][1];
    run.vertices[n][2] = 0;
    // Draws the side from the last corner back to the first, which polygon_vertex could not draw
    // while corners were still coming.
    GfxPoint edge[2] = {{run.vertices[n - 1][0], run.vertices[n - 1][1]}, {run.vertices[0][0], run.vertices[0][1]}};
    run.edges.push_back(gfxCreateTmpVector(drawing_display(), GFX_TMP_PICKS, 0, edge, 2));
    run.selection_state = SEL_NONE;
    show_snap_mode(0);
    // The room left in the result: with a maximum of 5 and 3 already chosen, the search may return
    // 2. With no room the search is skipped and counts as finding nothing.
    const int capacity = run.maximum - run.result->count;
    std::vector<int32_t> found(size_t(capacity > 0 ? capacity : 1), 0);
    const int got = capacity > 0 ? gfxIdentifyPwin(drawing_display(), found.data(), capacity, &run.vertices[0][0],
                                                   n + 1, window_bits(run), run.restrict_view, pick_types())
                                 : 0;
    // Only the count is reset. The rows keep their values, so the refusal below can still name the
    // first corner.
    run.vertex_count = 0;
    // The handles are forgotten but the drawn edges stay on screen until finish_entity_idents
    // clears the GFX_TMP_PICKS group.
    run.edges.clear();
    if (got <= 0) {
        refuse_answer(msg::kelda::nothing_to_pick_in_polygon, corner_text(0, run).c_str());
        return false;
    }
    add_found(run, found, got);
    return true;
}

// Called once per corner. The first call stores the corner and starts the rubber box at its screen
// point; the second one draws the window and searches it.
void window_corner(EntityRun& run, Point2 sheet, double sx, double sy) {
    if (run.vertex_count == 0) {
        run.vertices[0][0] = sheet.x;
        run.vertices[0][1] = sheet.y;
        run.vertex_count = 1;
        dynamics_on(LOCS_BOX, sx, sy, 0);
        return;
    }
    dynamics_off();
    // The window is over even if it finds nothing, so the next location picks a single entity
    // again.
    run.selection_state = SEL_NONE;
    set_idents_cursor(IDENT_ENTITIES);
    show_snap_mode(0);
    const double x1 = run.vertices[0][0], y1 = run.vertices[0][1], x2 = sheet.x, y2 = sheet.y;
    // Goes round from the first corner and back to it. Corners (0,0) and (4,3) give (0,0), (4,0),
    // (4,3), (0,3), (0,0), so row 2 is the second corner given, which the refusal below names.
    const double outline[5][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    GfxPoint pts[5];
    for (int i = 0; i < 5; ++i) {
        run.vertices[i][0] = outline[i][0];
        run.vertices[i][1] = outline[i][1];
        run.vertices[i][2] = 0;
        pts[i] = {outline[i][0], outline[i][1]};
    }
    run.vertex_count = 0;
    gfxCreateTmpVector(drawing_display(), GFX_TMP_PICKS, 0, pts, 5);
    const int capacity = run.maximum - run.result->count;
    if (capacity <= 0) return;
    std::vector<int32_t> found(size_t(capacity), 0);
    const int got = gfxIdentifyWindow(drawing_display(), found.data(), capacity, x1, y1, x2, y2, window_bits(run),
                                      run.restrict_view, pick_types());
    if (got <= 0) {
        refuse_answer(msg::kelda::nothing_to_pick_in_window, corner_text(0, run).c_str(), corner_text(2, run).c_str());
        return;
    }
    add_found(run, found, got);
}

void polygon_vertex(EntityRun& run, Point2 sheet, double sx, double sy) {
    // A further vertex is ignored: at 255, row 255 is the last one free and the closing copy needs
    // it.
    if (run.vertex_count >= 255) return;
    dynamics_off();
    const int n = run.vertex_count;
    run.vertices[n][0] = sheet.x;
    run.vertices[n][1] = sheet.y;
    run.vertices[n][2] = 0;
    // The first vertex has no side yet, so there is one edge fewer than there are vertices.
    // take_back_answer relies on this count.
    if (n >= 1) {
        GfxPoint edge[2] = {{run.vertices[n - 1][0], run.vertices[n - 1][1]}, {sheet.x, sheet.y}};
        run.edges.push_back(gfxCreateTmpVector(drawing_display(), GFX_TMP_PICKS, 0, edge, 2));
    }
    dynamics_on(LOCS_RUBBER_LINE, sx, sy, 0);
    run.vertex_count = n + 1;
}

// Adds every entity of the drawing that `take` accepts, in database order
// (Viewport, Marked or Last: `code`).
void whole_drawing(EntityRun& run, int code, int (*take)(int e)) {
    // Also sets the pick mode back to plain, so an earlier Propogate does not spread from the
    // entities added here.
    cancel_pick_window(run);
    const int before = run.result->count;
    // Entity 0 starts the walk and a returned 0 ends it. The walk also stops as soon as the result
    // is full.
    for (int e = dbNextEntity(drawing_context, 0); e && !full(run.result, run.maximum);
         e = dbNextEntity(drawing_context, e)) {
        // The drawing, its viewports and attribute definitions are no choice.
        if (e < kFirstOrdinaryEntity || !take(e) || !entity_selectable(e, 0, run.flags)) continue;
        const int16_t id = static_cast<int16_t>(e);
        // Entities go in one at a time, so family members brought in by one are highlighted before
        // the walk reaches them and are not added twice.
        add_entities(&id, 1, run.result, run.flags, run.maximum);
    }
    // Counted from the result and not from the loop, so family members that came along are
    // included.
    const int added = run.result->count - before;
    if (added == 0) refuse_answer(msg::kelda::keyword_finds_nothing_to_pick, idents_keyword(code));
    else print_message("kelda_msg", msg::kelda::entities_found, added);
}

// A keyword this pick does not take (`code`): its echo goes, and the bell
// rings or, from a file, it is said.
void refuse_word(int code) {
    erase_echo_word();
    refuse_answer(msg::kelda::keyword_not_taken_here, idents_keyword(code));
}

// The common end of an identification: clears the drawing aids, records the answer and renews the
// set that the Last keyword finds. An `end` of 0 means aborted.
IdentsResult* finish_entity_idents(EntityRun& run, char end) {
    IdentsResult* r = run.result;
    idents_mode = IDENT_NONE;
    dynamics_off();
    GfxDisplay d = drawing_display();
    gfxClearTmpGroup(d, GFX_TMP_PICKS);
    gfxClearTmpGroup(d, GFX_TMP_ORIGIN);
    // An abort drops the highlights even when the caller asked to keep them. This needs the real
    // count, so it must come before the count is set to 0 below.
    if (!(run.flags & ENTS_KEEP_HIGHLIGHTS) || end == 0) unhighlight_entities(r->ids, r->count);
    set_idents_menu(IDENT_NONE);
    release_exclusions();
    idents_bar_select(IDENT_NONE);
    prompt_hide();
    cursor_normal();
    r->end = end;
    if (end == ':') console_print_input(":");
    // An aborted identification returns a result with no answers rather than null.
    if (end == 0) r->count = 0;
    // An abort is not recorded. Under ENTS_KEEP_POINTS the locations are recorded in place of the
    // entity numbers.
    if (end != 0 && command_recording()) {
        if (run.flags & ENTS_KEEP_POINTS) record_points(r->points, r->count);
        else record_ids(r->ids, r->count);
        record_end(end, r->count, run.maximum);
    }
    if (drawing_context) {
        // Bit 1 marks the entities of the latest identification, which take_last reads. It is
        // cleared throughout the drawing before the new choice gets it; after an abort the count
        // is 0, so none has it.
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (dbIsBitSet(drawing_context, e, 1)) dbUnsetBit(drawing_context, e, 1);
        for (int i = 0; i < r->count; ++i) dbSetBit(drawing_context, r->ids[i], 1);
    }
    g_run = nullptr;
    return r;
}

// Adds one entity without checking or highlighting it; callers do both. ids and points run in
// parallel, so slot i of one belongs to slot i of the other.
void append_entity_id(IdentsResult* r, int entity, int flags) {
    ensure_room(r, 256, flags & ENTS_KEEP_POINTS, true, false);
    r->ids[r->count] = static_cast<int16_t>(entity);
    // An entity chosen without a location, such as a typed Id, gets the last accepted one. For a
    // picked entity pick_at writes the point again afterwards.
    if ((flags & ENTS_KEEP_POINTS) && r->points) r->points[r->count] = idents_state().last;
    r->count = static_cast<uint16_t>(r->count + 1);
}

bool in_ids(const int16_t* ids, int n, int e) {
    for (int i = 0; i < n; ++i)
        if (ids[i] == e) return true;
    return false;
}

// Strikes out netlines that would lead out of the choice. A netline stays if each of its two
// references, kinds 11 and 12, is 0, already chosen or in this family. Struck entries become 0 so
// that the array keeps its length, and add_entity_family skips them.
void prune_family_netlines(const int16_t* chosen, int chosen_count, int16_t* family, int family_count) {
    for (int i = 1; i < family_count; ++i) {
        const int e = family[i];
        if (!e || dbEntityType(drawing_context, e) != EntityType::NETLINE) continue;
        bool stays = true;
        for (int kind : {11, 12}) {
            const int t = dbFirstIndex(drawing_context, e, 15, kind);
            if (t && !in_ids(chosen, chosen_count, t) && !in_ids(family, family_count, t)) stays = false;
        }
        if (stays) continue;
        // The netline leaves the chosen set: it and its generated entities drop out.
        int16_t* children = nullptr;
        const int nc = dbGenerateChild(drawing_context, e, &children, 0);
        // Starting at i is enough to reach the netline itself and whatever of its children comes
        // later. Zeroed entries no longer count as family members for the netlines still to be
        // tested.
        for (int k = i; k < family_count; ++k)
            if (family[k] == e || in_ids(children, nc, family[k])) family[k] = 0;
        std::free(children);
    }
}

// Adds the other members of the family of `entity`, which add_entities has already put in the
// result. Members are appended directly, so they do not bring in families of their own.
void add_entity_family(IdentsResult* r, int flags, int entity, int maximum) {
    int16_t* family = nullptr;
    const int n = dbGenerateFamily(drawing_context, entity, &family, 0);
    if (flags & ENTS_NETWORKS) prune_family_netlines(r->ids, r->count, family, n);
    for (int i = 1; i < n && r->count < maximum; ++i) {
        const int m = family[i];
        // Passing 1 for family_member skips the layer, depth and blanked tests. Members already
        // highlighted are still left out.
        if (!m || !entity_selectable(m, 1, flags)) continue;
        append_entity_id(r, m, flags);
        const int16_t id = static_cast<int16_t>(m);
        // Highlighting at once keeps the member from being added again through another entity's
        // family.
        highlight_entities(&id, 1, 1);
    }
    std::free(family);
}

// The netlines of the net through e, picked at `at`, less those inside
// components; nothing found when e is in no net.
void add_network(EntityRun& run, int e, Point2 at) {
    NetTrace* trace = dbTraceNet(drawing_context, e, nullptr);
    if (!trace) {
        refuse_answer(msg::kelda::no_net_at, place_text(at).c_str());
        return;
    }
    std::vector<int16_t> netlines;
    // Takes every second entry of the trace, from index 1: a count of 6 reads entries 1, 3 and 5.
    // Those with the attribute "Internal" are left out.
    for (int i = 1; i < trace->count; i += 2)
        if (trace->ids[i] && !dbHasAttrNoCase(drawing_context, trace->ids[i], "Internal"))
            netlines.push_back(static_cast<int16_t>(trace->ids[i]));
    // The numbers are already copied into netlines, so the trace can go before they are added.
    dbFreeTrace(&trace);
    add_entities(netlines.data(), static_cast<int>(netlines.size()), run.result, run.flags, run.maximum);
}

int take_active_viewport(int e) { return dbEntityViewport(drawing_context, e) == active_viewport; }
int take_marked(int e) { return dbMarked(drawing_context, e); }
// Reads the bit that finish_entity_idents set for the previous identification.
int take_last(int e) { return dbIsBitSet(drawing_context, e, 1); }

}  // namespace

// Every way of choosing ends here. An entity is appended, highlighted and then followed by its
// family if the flags or Propogate ask for it; whatever exceeds `maximum` is dropped.
void add_entities(const int16_t* ids, int n, IdentsResult* r, int flags, int maximum) {
    // g_run is null outside an identification, and then only the flags decide about families.
    const bool propogate = g_run && g_run->pick_mode == PICK_PROPOGATE;
    for (int i = 0; i < n; ++i) {
        if (r->count >= maximum) return;
        if (!ids[i] || is_highlighted(ids[i])) continue;
        append_entity_id(r, ids[i], flags);
        // The highlight is also the mark against duplicates: a number that occurs twice in `ids`
        // is skipped the second time.
        highlight_entities(&ids[i], 1, 1);
        if ((flags & (ENTS_FAMILIES | ENTS_NETWORKS)) || propogate) add_entity_family(r, flags, ids[i], maximum);
    }
}

// Tests the type first, then highlighting, and for a direct choice also layer, depth and blanking.
// A highlighted entity is refused because it is already chosen or excluded.
int entity_selectable(int entity, int family_member, int flags) {
    if (!drawing_context || !dbEntityHeader(drawing_context, entity)) return 0;
    const int type = dbEntityType(drawing_context, entity);
    // The type indexes a table of 64 slots, so it must be in range before the lookup.
    if (type < 0 || type >= 64) return 0;
    const uint8_t slot = idents_type_allowed[type];
    if (is_highlighted(entity)) return 0;
    // A family member is stopped only by the caller's exclusion, 0xFF. A type narrowed away by
    // keywords (slot 0) cannot be picked directly but still comes along with its family.
    if (family_member) return slot != 0xFF;
    if (slot != 1) return 0;
    const int layer = dbEntityLayer(drawing_context, entity);
    if (layer < 0 || layer > 255 || !(drawing_context->layer_table[layer] & 0x8000)) return 0;
    // Depths -128 to 127 map to slots 0 to 255: depth 0 is slot 128. Anything outside that range
    // is refused before indexing.
    const int depth = dbEntityDepth(drawing_context, entity);
    if (depth < -128 || depth > 127 || !depth_visible[depth + 128]) return 0;
    if (!(flags & ENTS_BLANKED_TOO) && dbBlanked(drawing_context, entity)) return 0;
    return 1;
}

namespace {

// What one answer does to the identification: read on, or end it with the
// result (null: the identification was aborted and nothing is returned).
struct Outcome {
    bool done;
    IdentsResult* result;
};
constexpr Outcome kReadOn{false, nullptr};
Outcome finish(EntityRun& run, char end) { return Outcome{true, finish_entity_idents(run, end)}; }

// The types that may be picked: every type without a mask, else the mask's
// (the others marked as excluded by the caller).
void allow_types(const EntityTypeMask* mask) {
    if (!mask) {
        for (auto& slot : idents_type_allowed) slot = 1;
        return;
    }
    for (auto& slot : idents_type_allowed) slot = 0xFF;
    // Two words of 32 bits cover the 64 types: type 35 is bit 3 of words[1].
    for (int t = 0; t < 32; ++t) {
        if (mask->words[0] & (1u << t)) idents_type_allowed[t] = 1;
        if (mask->words[1] & (1u << t)) idents_type_allowed[32 + t] = 1;
    }
}

// A location: a window corner or polygon vertex while one is being drawn,
// else the entity under it (its root, a chain from it, or itself).
void pick_at(EntityRun& run, double x, double y, double sx, double sy) {
    Point2 sheet{x, y};
    // Window and polygon corners are kept in sheet coordinates. Viewport 0 is the sheet itself, so
    // its points need no conversion.
    if (run.viewport != 0) dbViewToView(drawing_context, x, y, run.viewport, 0, &sheet.x, &sheet.y);
    // Corners are dealt with before the entity lookup, so they may lie on empty ground and do not
    // change the last accepted location.
    if (run.selection_state == SEL_PWINDOW) {
        polygon_vertex(run, sheet, sx, sy);
        return;
    }
    if (run.selection_state == SEL_WINDOW) {
        window_corner(run, sheet, sx, sy);
        return;
    }
    show_current_position(x, y);
    int e = entity_at(x, y, run.viewport, run.restrict_view, 0);
    if (!e) {
        refuse_answer(msg::kelda::nothing_to_pick_at, place_text({x, y}).c_str());
        return;
    }
    // Must come before the entity is added, because append_entity_id stores this location with it.
    set_last({x, y});
    if (run.pick_mode == PICK_ROOT) {
        // Climbs parent by parent until there is none or an entity is its own parent. The guard
        // ends the climb if parents form a ring.
        for (int guard = 0; guard < 32768; ++guard) {
            const int parent = dbFirstIndex(drawing_context, e, RecordType::PARENT_LIST, 0);
            if (!parent || parent == e) break;
            e = parent;
        }
    }
    // Tested before the chain, so Network wins when both are on. Root has already replaced e, so a
    // chain starts from the root.
    if (run.pick_mode == PICK_NETWORK) {
        add_network(run, e, {x, y});
        return;
    }
    if (run.selection_state == SEL_CHAIN) {
        int16_t* chain = nullptr;
        const int ev = dbEntityViewport(drawing_context, e);
        Point2 pick{x, y};
        // trace_chain gets the pick in the coordinates of the entity's own viewport, which can
        // differ from the one picked in.
        if (ev != run.viewport && ev >= 0) dbViewToView(drawing_context, x, y, run.viewport, ev, &pick.x, &pick.y);
        const int n = trace_chain(e, pick, &chain, ev);
        add_entities(chain, n, run.result, run.flags, run.maximum);
        std::free(chain);
        return;
    }
    const int16_t id = static_cast<int16_t>(e);
    const int before = run.result->count;
    add_entities(&id, 1, run.result, run.flags, run.maximum);
    // Gives the picked location to everything this pick added, including family members, starting
    // at the count from before it.
    if (run.flags & ENTS_KEEP_POINTS)
        for (int i = before; i < run.result->count; ++i) run.result->points[i] = {x, y};
}

// Id: entity numbers typed until one is taken (or back); a wrong one rings
// the bell (from a file: is said) and the next number is read. From a file
// the line end before a number ends the keyword.
Outcome typed_id(EntityRun& run) {
    for (;;) {
        ReadResult rr = ReadResult::done;
        const double v = read_number_token(&rr);
        if (rr == ReadResult::back || rr == ReadResult::end_of_line) return kReadOn;
        // Any other reading result aborts the whole identification, not just the keyword.
        if (rr != ReadResult::done && rr != ReadResult::next) return finish(run, 0);
        // Fractions are cut off: 1030.7 means entity 1030. Outside 1 to 32767, the positive 16-bit
        // numbers, e becomes 0 and is refused below.
        const double t = std::trunc(v);
        const int e = (t >= 1 && t <= 32767) ? static_cast<int>(t) : 0;
        // Kept for the message alone: typing 40000 makes e 0, yet the refusal can still say 40000.
        const int named = t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<int>(t) : 0;
        // The drawing, its viewports and the attribute definitions are no
        // entities a command may change or delete.
        if (e && e < kFirstOrdinaryEntity && dbEntityHeader(drawing_context, e)) {
            if (!refused_in_file(msg::kelda::id_of_no_ordinary_entity, e)) {
                std::string text;
                if (msg_text("kelda_msg", msg::kelda::not_an_ordinary_entity, text, e))
                    prompt_refuse_text(text.c_str());
                bell();
            }
            erase_echo_word();
            continue;
        }
        if (!e || !entity_selectable(e, 0, run.flags)) {
            refuse_answer(msg::kelda::no_entity_to_pick_by_id, named);
            erase_echo_word();
            continue;
        }
        const int16_t id = static_cast<int16_t>(e);
        // Root and Network do not act on a typed number, but Propogate does, through add_entities.
        add_entities(&id, 1, run.result, run.flags, run.maximum);
        return kReadOn;
    }
}

// Back (or button 2): the last polygon vertex, the window's first corner, or
// the last entity chosen is taken back.
void take_back_answer(EntityRun& run) {
    IdentsResult* result = run.result;
    if (run.selection_state == SEL_PWINDOW) {
        dynamics_off();
        if (run.vertex_count > 0) {
            --run.vertex_count;
            // n vertices have n - 1 edges. Going back from 4 vertices to 3 leaves 2 edges, and
            // with one vertex or none no edge remains.
            while (int(run.edges.size()) > std::max(run.vertex_count - 1, 0)) {
                gfxClearTmpgfx(drawing_display(), run.edges.back());
                run.edges.pop_back();
            }
            // The rubber line restarts from the last remaining vertex; with none left it stays off
            // until the next vertex.
            if (run.vertex_count > 0) {
                double ssx = 0, ssy = 0;
                sheet_screen(run.vertices[run.vertex_count - 1][0], run.vertices[run.vertex_count - 1][1], &ssx, &ssy);
                dynamics_on(LOCS_RUBBER_LINE, ssx, ssy, 0);
            }
        }
    } else if (run.selection_state == SEL_WINDOW) {
        // The window stays in force and waits for its first corner again.
        dynamics_off();
        run.vertex_count = 0;
    } else if (result->count > 0) {
        // Lowering the count first makes ids[count] the entity just removed. One entity goes per
        // Back, even if it came in with a family.
        result->count = static_cast<uint16_t>(result->count - 1);
        unhighlight_entities(&result->ids[result->count], 1);
    }
}

// A keyword or control answer that read_location hands back.
Outcome entity_answer(EntityRun& run, int code) {
    // When each answer must carry its location, the keywords that choose by chain, window or whole
    // drawing are refused.
    const bool keeps_points = run.flags & ENTS_KEEP_POINTS;
    switch (code) {
    case KW_RESET:
    case KW_FREEDIG:
        cancel_pick_window(run);
        show_snap_mode(0);
        break;
    case KW_CHAIN:
        if (keeps_points) {
            refuse_word(code);
            break;
        }
        cancel_pick_window(run);
        run.selection_state = SEL_CHAIN;
        show_snap_mode(code);
        break;
    case KW_WINDOW:
    case KW_PWINDOW:
        if (keeps_points) {
            refuse_word(code);
            break;
        }
        cancel_pick_window(run);
        run.selection_state = code == KW_WINDOW ? SEL_WINDOW : SEL_PWINDOW;
        run.vertex_count = 0;
        // Inside, Outside and Cross therefore have to follow Window or Pwindow; given earlier,
        // they are forgotten here.
        run.window_mode = 0;
        show_snap_mode(code);
        if (code == KW_PWINDOW) idents_mode = IDENT_POLYGON;
        break;
    case KW_CLOSE:
        if (run.selection_state != SEL_PWINDOW) break;
        // A typed Close reads on after choosing. If ':' or a newline did the closing, the
        // identification ends with that character, provided something was found.
        if (close_polygon(run) && run.remembered_end) return finish(run, run.remembered_end);
        break;
    case KW_INSIDE: run.window_mode |= GFX_SELECT_INSIDE; break;
    case KW_OUTSIDE: run.window_mode |= GFX_SELECT_OUTSIDE; break;
    case KW_CROSS: run.window_mode |= GFX_SELECT_CROSSING; break;
    case KW_VIEWPORT:
    case KW_MARKED:
    case KW_LAST:
        if (keeps_points) {
            refuse_word(code);
            break;
        }
        whole_drawing(run, code,
                      code == KW_VIEWPORT ? take_active_viewport
                      : code == KW_MARKED ? take_marked
                                          : take_last);
        break;
    case KW_ID: return typed_id(run);
    case KW_PROPOGATE:
        // Unlike Chain and the windows, the pick modes leave the selection state alone, so
        // Propogate can be combined with a window.
        run.pick_mode = PICK_PROPOGATE;
        show_snap_mode(code);
        break;
    case KW_ROOT:
        run.pick_mode = PICK_ROOT;
        show_snap_mode(code);
        break;
    case KW_NETWORK:
        // Network yields netlines, so it is refused while that type may not be picked.
        if (idents_type_allowed[EntityType::NETLINE] != 1) {
            refuse_answer(msg::kelda::keyword_not_taken_here, idents_keyword(code));
            break;
        }
        run.pick_mode = PICK_NETWORK;
        show_snap_mode(code);
        break;
    case IDENTS_NEXT: return finish(run, ':');
    case IDENTS_FINISH: return finish(run, '\n');
    case IDENTS_BACK:
    case IDENTS_BUTTON2: take_back_answer(run); break;
    case IDENTS_ABORT: return finish(run, 0);
    default: break;
    }
    return kReadOn;
}

}  // namespace

IdentsResult* identify_entities(int viewport, int maximum, int flags, msg::Of<msg::kelda_msg> prompt,
                                const EntityTypeMask* mask, const char* prompt_text) {
    check_line_open(IDENT_ENTITIES);
    idents_mode = IDENT_ENTITIES;
    // Above 100 there is in effect no limit: the 16-bit count cannot reach 65536, so full() does
    // not end the loop.
    if (maximum > 100) maximum = 65536;
    if (maximum < 1) maximum = 1;
    IdentsResult* result = new_result();
    if (!result) {
        idents_mode = IDENT_NONE;
        return nullptr;
    }
    EntityRun run;
    run.flags = flags;
    run.maximum = maximum;
    run.result = result;
    // A viewport of -1 stands for the one active at the start; a later change of the active
    // viewport does not alter it.
    run.viewport = viewport == -1 ? active_viewport : viewport;
    run.restrict_view = (flags & ENTS_EVERY_VIEWPORT) ? -1 : run.viewport;
    g_run = &run;
    // The running identification is forgotten however the call ends (an
    // abort of the command leaves through abort_command).
    struct Forget {
        ~Forget() { g_run = nullptr; }
    } forget;
    set_idents_menu(IDENT_ENTITIES);
    allow_types(mask);
    show_prompt(prompt, prompt_text, true);
    reset_idents(IDENT_ENTITIES);
    idents_bar_select(IDENT_ENTITIES);
    show_kind_word("Ent ", maximum);
    coordinate_dialog_sensitive(1);
    show_current_position(0, 0);
    show_snap_mode(0);

    for (;;) {
        // Tested before reading, so with a maximum of 1 the first entity chosen ends the
        // identification, as if ':' had been typed.
        if (full(result, maximum)) return finish_entity_idents(run, ':');
        double x = 0, y = 0, sx = 0, sy = 0;
        int picked = 0;
        int code = read_location(IDENT_ENTITIES, run.viewport, &x, &y, &sx, &sy, &picked);
        if (code == 0) {
            idents_mode = IDENT_NONE;
            g_run = nullptr;
            return nullptr;
        }
        if (code == IDENTS_LOCATION) {
            pick_at(run, x, y, sx, sy);
            continue;
        }
        // ':' or newline while a polygon window is drawn closes it first.
        const bool closing = run.selection_state == SEL_PWINDOW && (code == IDENTS_NEXT || code == IDENTS_FINISH);
        if (closing) {
            // The end character is remembered and the answer becomes Close. If the polygon finds
            // nothing, the character does not end the identification by itself and reading goes
            // on.
            run.remembered_end = code == IDENTS_NEXT ? ':' : '\n';
            code = KW_CLOSE;
        }
        const Outcome o = entity_answer(run, code);
        if (o.done) return o.result;
        // A polygon that a file's line end closed chose nothing: picking
        // goes on with the next line, unless that line starts a command.
        if (closing && run.remembered_end == '\n' && last_input_from_file() && !line_end_goes_on())
            return finish_entity_idents(run, '\n');
    }
}
