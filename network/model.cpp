// The network model and its commands: terminal records and the flow rules,
// new netlines and terminals, the operations on a traced net, and the
// commands drawterm, chgterm, vernet, delnet, chgnetw and the network
// reports dumpnet and extatt.
#include <algorithm>
#include <unordered_set>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "cmdproc/commands.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/hidegaps.h"
#include "geometry/construct.h"
#include "idents/idents.h"
#include "network/netmodel.h"
#include "network/network.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"

using cmd::ctx;

// ---------------------------------------------------------------------------
// Terminal records and the flow rules

bool read_terminal_type(int terminal, int* direction, int* allowed) {
    // The direction is kept as the record's subtype and only the allowed count is in its data. On
    // a missing or unreadable record the function returns false before touching the outputs, so a
    // caller can preset a default, as change_terminal does. A negative length is raised to 0
    // first, because the cast to size_t would turn it into a huge one.
    Srec* r = dbGetSrec(ctx(), terminal, RecordType::TERMINAL_TYPE, 0, 1);
    TerminalType t{};
    if (!r || !r->data || !recordRead(r->data, static_cast<size_t>(std::max<int32_t>(0, r->length)), &t)) return false;
    if (direction) *direction = r->sub;
    if (allowed) *allowed = t.allowed;
    return true;
}

// The direction is the subtype of the record, so a change of direction is a change of record: the
// old ones are deleted until none is left and one new record is added. A leftover would still be
// number 1 for read_terminal_type. Callers that change an existing terminal stack its undo state
// before they come here.
int write_terminal_type(int terminal, int direction, int allowed) {
    while (dbDeleteSrec(ctx(), terminal, RecordType::TERMINAL_TYPE, 0, 1)) {
    }
    const TerminalType t{static_cast<int16_t>(allowed)};
    return dbAddSrec(ctx(), terminal, RecordType::TERMINAL_TYPE, direction, static_cast<int>(sizeof t), &t);
}

// The name is matched without regard to case, and the attribute's value is not looked at: "Module"
// or "Inherit" counts as set by being there.
bool has_attribute(int entity, const char* name) { return dbHasAttrNoCase(ctx(), entity, name) != nullptr; }

namespace {

struct Connections {
    int from = 0;      // non-internal netlines starting at the terminal (kLinkNetStart)
    int to = 0;        // non-internal netlines ending there (kLinkNetEnd)
    int internal = 0;  // internal netlines of both kinds
    int all() const { return from + to + internal; }
};

// A netline that starts and ends at the same terminal is on both lists and counts twice, as it
// takes up two connections. An internal netline counts as internal whichever list it is on.
Connections count_connections(int terminal) {
    Connections c;
    for (int16_t n : dbListIds(ctx(), terminal, RecordType::CHILD_LIST, kLinkNetStart)) {
        if (is_internal(n)) ++c.internal;
        else ++c.from;
    }
    for (int16_t n : dbListIds(ctx(), terminal, RecordType::CHILD_LIST, kLinkNetEnd)) {
        if (is_internal(n)) ++c.internal;
        else ++c.to;
    }
    return c;
}

}  // namespace

// Tells which kind of netline end the terminal can still take. A terminal without a readable
// record is full, with 0 allowed. The last free connection of a free terminal is kept for the side
// that has none yet: with 3 allowed and two netlines ending there, from is 0 and to is 2, so the
// third must start there.
FlowState terminal_flow_state(int terminal, int* allowed_out) {
    int direction = 0, allowed = 0;
    if (allowed_out) *allowed_out = 0;
    if (!read_terminal_type(terminal, &direction, &allowed)) return FLOW_FULL;
    if (allowed_out) *allowed_out = allowed;
    // The any-count value is a marker and not a number to compare with, so it is answered before
    // the connections are counted.
    if (allowed == kTerminalAnyCount) return FLOW_EITHER;
    const Connections c = count_connections(terminal);
    // Internal netlines use up connections like external ones. The test is >= so that a terminal
    // holding more than its count is still full.
    if (c.all() >= allowed) return FLOW_FULL;
    if (direction == kTerminalInlet) return FLOW_MUST_END;
    if (direction == kTerminalOutlet) return FLOW_MUST_START;
    if (c.all() == allowed - 1) {
        // With one connection allowed there is no second side to keep it for. An internal netline
        // can stand in for the missing side, so the last connection is then open to both kinds.
        if (allowed == 1 || c.internal > 0) return FLOW_EITHER;
        if (c.from == 0) return FLOW_MUST_START;
        if (c.to == 0) return FLOW_MUST_END;
    }
    return FLOW_EITHER;
}

// Asks whether one netline at an end of a trace may change sides here. A positive side is the
// trace's first terminal, where a start becomes an end; a negative one is its last terminal, where
// an end becomes a start. A terminal with a fixed direction refuses, since its netline would then
// run against it.
bool end_terminal_reversible(int terminal, int side) {
    int direction = 0, allowed = 0;
    if (!read_terminal_type(terminal, &direction, &allowed) || direction != kTerminalFree) return false;
    if (allowed == kTerminalAnyCount) return true;
    const int from = static_cast<int>(dbListIds(ctx(), terminal, RecordType::CHILD_LIST, kLinkNetStart).size());
    const int to = static_cast<int>(dbListIds(ctx(), terminal, RecordType::CHILD_LIST, kLinkNetEnd).size());
    // While a connection is free, the terminal can still get its other side later. A single
    // connection in a terminal for one has no other side to lose.
    if (from + to < allowed || (allowed == 1 && from + to == 1)) return true;
    // The terminal is full here, so the last netline of a side must not leave it. With 2 allowed,
    // one start and one end, turning the start would give two ends and no start, so from == 1
    // refuses; with two starts and one end the turn leaves one start and two ends, which is
    // accepted.
    return side > 0 ? from != 1 : to != 1;
}

// ---------------------------------------------------------------------------
// Making netlines and terminals

int netline_terminal(int netline, int kind) { return dbFirstIndex(ctx(), netline, RecordType::PARENT_LIST, kind); }

// The link is kept in the terminal's child list, with the kind telling a start from an end. A zero
// terminal means an open end: nothing is linked and 0 comes back, so a caller that reads 0 as a
// failure has to test for the open end first, as new_netline does.
int connect_netline(int terminal, int netline, int kind) {
    if (!terminal || !netline) return 0;
    const int16_t id = static_cast<int16_t>(netline);
    return dbConnect(ctx(), terminal, &id, 1, RecordType::CHILD_LIST, kind);
}

int disconnect_netline(int terminal, int netline, int kind) {
    if (!terminal || !netline) return 0;
    const int16_t id = static_cast<int16_t>(netline);
    return dbDisconnect(ctx(), terminal, &id, 1, RecordType::CHILD_LIST, kind);
}

std::vector<Point2> first_points(int entity) {
    std::vector<Point2> pts;
    read_coordinate_list(ctx(), entity, 0, 1, &pts);
    return pts;
}

// An existing list is rewritten under its own subtype, so the kind of coordinate list stays as it
// was; a plain one is added where there is none. An empty vector is refused with 0 and the stored
// points stay. The gaps are not adjusted here: callers that change the shape carry them over
// themselves.
int store_first_points(int entity, const std::vector<Point2>& points) {
    if (points.empty()) return 0;
    Srec* r = dbGetSrec(ctx(), entity, RecordType::COORDINATE_LIST, 0, 1);
    const int bytes = static_cast<int>(points.size() * sizeof(Point2));
    if (!r) return dbAddSrec(ctx(), entity, RecordType::COORDINATE_LIST, kCoordPlain, bytes, points.data());
    return dbModifySrec(ctx(), entity, RecordType::COORDINATE_LIST, r->sub, 1, points.data(), bytes);
}

// Walks the value records from number 1 until there is none. The first two bytes of each hold the
// id of its attribute definition, and the entity is entered as a member of that definition. A copy
// made from another entity's records needs this, because the definitions do not list it yet. Ids
// outside the attribute range are passed over.
void register_attribute_values(int e) {
    for (int n = 1; Srec* r = dbGetSrec(ctx(), e, RecordType::ATTRIBUTE_VALUE, 0, n); ++n) {
        int16_t def = 0;
        if (r->data && r->length >= 2) std::memcpy(&def, r->data, sizeof def);
        if (def >= kFirstAttrEntity && def <= kLastAttrEntity) dbAddAttrMember(ctx(), def, e);
    }
}

// Deletes the list records of this entity and leaves the entities named in them alone. That suits
// a fresh copy, whose lists speak of the original's terminals and labels; break_netline then links
// the copy itself.
void drop_member_lists(int e) {
    for (int list : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST})
        while (dbDeleteSrec(ctx(), e, list, 0, 1)) {
        }
}

// Makes the new entity from the header and then copies the records into it; if the copying fails,
// the half-made entity is deleted again. The result is neither regenerated, drawn nor stacked for
// undo, which is left to the caller. Zero comes back when the header cannot be read, without a
// message, or when the copy cannot be made.
int copy_netline(int n) {
    int type = 0, layer = 0, viewport = 0, depth = 0;
    if (!dbExpandEntityHeader(ctx(), n, &type, &layer, &viewport, &depth)) return 0;
    const int copy = new_entity(type, layer, viewport, depth);
    if (!copy || !dbCopyEntity(ctx(), n, copy)) {
        if (copy) dbDeleteEntity(ctx(), copy);
        print_message("app_msg", msg::app::no_memory_for_new_entity);
        return 0;
    }
    return copy;
}

// `last` is the index of the last point and not their number: last = 3 stores four points, and at
// least two are needed. Drawing the netline and stacking its undo entry are left to the caller,
// unlike in make_terminal.
int new_netline(const Point2* points, int last, int start, int end, const KdFont* soft, int layer, int depth,
                int hard_font, int weight, int viewport, int regen) {
    if (!points || last < 1) return 0;
    const int e = new_entity(EntityType::NETLINE, layer, viewport, depth);
    if (!e) return 0;
    // The chain stops at the first step that fails and the entity is then deleted, so the caller
    // gets a complete netline or 0. The tests on start and end let an open end pass, since
    // connect_netline answers 0 for it. Regeneration comes last because it works from the points
    // and font stored before it.
    const bool made = dbAddSrec(ctx(), e, RecordType::COORDINATE_LIST, kCoordPlain,
                                (last + 1) * static_cast<int>(sizeof(Point2)), points) &&
                      attach_font_data(e, soft, hard_font, weight) &&
                      (!start || connect_netline(start, e, kLinkNetStart)) &&
                      (!end || connect_netline(end, e, kLinkNetEnd)) && (!regen || dbRegen(ctx(), e));
    if (made) return e;
    dbDeleteEntity(ctx(), e);
    return 0;
}

// Unlike new_netline this one draws the terminal and stacks its creation for undo, so callers must
// not do so again. A terminal whose type record or regeneration fails is deleted before it was
// drawn. Linking it to a symbol or a netline is left to the caller.
int make_terminal(Point2 at, int direction, int allowed, int layer, int depth, int viewport) {
    const int t = new_point_entity(EntityType::TERMINAL, at, kCoordPlain, layer, depth, viewport, 0);
    if (!t) return 0;
    if (!write_terminal_type(t, direction, allowed) || !dbRegen(ctx(), t)) {
        dbDeleteEntity(ctx(), t);
        return 0;
    }
    redraw_entity(t, REDRAW_PLAIN);
    dbStackUndo(ctx(), t, kUndoCreated);
    return t;
}

// ---------------------------------------------------------------------------
// Operations on a trace

namespace {

// Traces and family lists are arrays of ids taken beforehand, so an id in them may be 0 for an
// open end or belong to an entity deleted since. A negative type tells that there is no such
// entity.
bool alive(int e) { return e > 0 && dbEntityType(ctx(), e) >= 0; }

}  // namespace

// A terminal that is part of a symbol hands over to its owners, so the whole component lights up
// and not just the terminal. The recursion ends at the first entity that is no terminal, or a
// terminal without an owner, which is highlighted together with what dbGenerateChild lists for it.
void highlight_member_tree(int entity) {
    if (!alive(entity)) return;
    if (dbEntityType(ctx(), entity) == EntityType::TERMINAL) {
        const std::vector<int16_t> owners = dbListIds(ctx(), entity, RecordType::PARENT_LIST, kLinkSymbolParts);
        if (!owners.empty()) {
            for (int16_t s : owners) highlight_member_tree(s);
            return;
        }
    }
    if (!is_highlighted(entity)) add_highlight(entity);
    int16_t* children = nullptr;
    const int n = dbGenerateChild(ctx(), entity, &children, 0);
    for (int i = 0; i < n; ++i)
        if (!is_highlighted(children[i])) add_highlight(children[i]);
    std::free(children);
}

// The inner terminals of the trace and its netlines, each with what hangs
// under it: a component terminal brings its whole component.
void highlight_network(const NetTrace* trace) {
    if (!trace) return;
    // Even places of a trace hold terminals and odd places netlines. With count 5, places 1, 2 and
    // 3 are highlighted; 0 and 4 are the end terminals and are left out.
    for (int i = 1; i < trace->count; ++i)
        if (i % 2 == 1 || i < trace->count - 1) highlight_member_tree(trace->ids[i]);
}

void highlight_netlines(const NetTrace* trace) {
    if (!trace) return;
    std::vector<int16_t> ids;
    for (int i = 1; i < trace->count; i += 2)
        if (alive(trace->ids[i])) ids.push_back(static_cast<int16_t>(trace->ids[i]));
    highlight_entities(ids.data(), static_cast<int>(ids.size()), 1);
}

void delete_family(int entity, int erase) {
    int16_t* ids = nullptr;
    const int n = dbGenerateFamily(ctx(), entity, &ids, 0);
    for (int i = 0; i < n; ++i) {
        // The list was made before the first deletion, so an entity in it may have gone along with
        // an earlier one.
        if (!alive(ids[i])) continue;
        // The undo state is taken while the entity still has its links and data. Unlinking,
        // erasing from the screen and deleting follow in that order, since erasing needs the
        // entity to be there.
        dbStackUndo(ctx(), ids[i], kUndoDeleted);
        dbUnlink(ctx(), ids[i], kUnlinkParents, 0);
        if (erase) redraw_entity(ids[i], REDRAW_ERASE);
        dbDeleteEntity(ctx(), ids[i]);
    }
    std::free(ids);
}

// Climbs from a terminal to the symbols that own it, and on through their owners, and deletes the
// family of the outermost one. Deleting just the terminal would leave a component without its
// connection. When two terminals of the trace belong to one component, the second call finds it
// gone and returns.
void delete_net_terminal(int terminal) {
    if (!alive(terminal)) return;
    const std::vector<int16_t> owners = dbListIds(ctx(), terminal, RecordType::PARENT_LIST, kLinkSymbolParts);
    if (owners.empty()) {
        delete_family(terminal, 1);
        return;
    }
    for (int16_t s : owners) delete_net_terminal(s);
}

void delete_network(const NetTrace* trace) {
    if (!trace) return;
    // Starts at 2 and stops before the last place, so the two end terminals of the run stay. With
    // count 3 there is no inner terminal and the loop does nothing; the one netline is then
    // deleted by the line below. The alive test there covers a netline that went with a terminal's
    // family.
    for (int i = 2; i < trace->count - 1; i += 2)
        if (trace->ids[i]) delete_net_terminal(trace->ids[i]);
    if (trace->count > 1 && alive(trace->ids[1])) delete_family(trace->ids[1], 1);
}

// Each property has a value for leaving it alone: no soft font together with hard_font -1,
// kKeepLayer and kKeepDepth. A soft font takes precedence over the pen. Terminals in the trace are
// not touched, as the loop visits the odd places.
void change_net_style(const NetTrace* trace, const KdFont* soft, int hard_font, int weight, int layer, int depth) {
    if (!trace) return;
    for (int i = 1; i < trace->count; i += 2) {
        const int n = trace->ids[i];
        if (!alive(n)) continue;
        const int16_t id = static_cast<int16_t>(n);
        // A component's internal netlines keep their own style unless they carry the attribute
        // "Inherit". They were highlighted with the rest of the trace, so the highlight is taken
        // off here before they are skipped.
        if (is_internal(n) && !has_attribute(n, "Inherit")) {
            unhighlight_entities(&id, 1);
            continue;
        }
        clear_highlight_flags(&id, 1);
        redraw_entity(n, REDRAW_ERASE);
        dbStackUndo(ctx(), n, kUndoChanged);
        if (soft || hard_font != -1) {
            // Font records of the other subtypes have to go as well, or an old style would remain
            // beside the new pen.
            for (int sub : {kFontDataPen, 2, kFontDataKdFont}) dbDeleteSrec(ctx(), n, RecordType::FONT_DATA, sub, 1);
            if (soft) {
                dbAddSrec(ctx(), n, RecordType::FONT_DATA, kFontDataKdFont, static_cast<int>(sizeof *soft), soft);
            } else {
                // The font goes into the low byte and the weight into the high byte: font 2 with
                // weight 3 gives 0x0302. Higher bits of either number are cut off.
                const uint16_t pen = static_cast<uint16_t>((hard_font & 0xFF) | ((weight & 0xFF) << 8));
                dbAddSrec(ctx(), n, RecordType::FONT_DATA, kFontDataPen, static_cast<int>(sizeof pen), &pen);
            }
        }
        if (layer != kKeepLayer) dbSetLayer(ctx(), n, layer);
        if (depth != kKeepDepth) dbSetDepth(ctx(), n, depth);
        if (dbRegen(ctx(), n)) redraw_entity(n, REDRAW_PLAIN);
    }
}

void reverse_points(int netline) {
    std::vector<Point2> pts = first_points(netline);
    if (pts.size() < 2) return;
    // The map has to be made from the points in their old order, before they are reversed, because
    // the stored gaps still refer to that order. They are carried over once the new points are
    // stored.
    const GapMap reversed = reversed_map(pts);
    std::reverse(pts.begin(), pts.end());
    store_first_points(netline, pts);
    carry_entity_gaps(netline, reversed);
}

// Both end terminals are asked before anything is changed, so a refusal leaves the whole net as it
// was. An inner terminal needs no such test: the netline that ended there now starts there and the
// next one does the opposite, so its numbers of starts and ends stay the same.
bool reverse_net_flow(const NetTrace* trace) {
    if (!trace || trace->count < 3) return false;
    const int first = trace->ids[0], last = trace->ids[trace->count - 1];
    if ((first && !end_terminal_reversible(first, +1)) || (last && !end_terminal_reversible(last, -1))) return false;
    for (int i = 1; i + 1 < trace->count; i += 2) {
        const int before = trace->ids[i - 1], n = trace->ids[i], after = trace->ids[i + 1];
        // The undo states are stacked before the links move, terminals included, because the links
        // are kept in the terminals' lists. An open end is 0 and is skipped.
        for (int e : {before, after, n})
            if (e) dbStackUndo(ctx(), e, kUndoChanged);
        if (before) {
            disconnect_netline(before, n, kLinkNetStart);
            connect_netline(before, n, kLinkNetEnd);
        }
        if (after) {
            disconnect_netline(after, n, kLinkNetEnd);
            connect_netline(after, n, kLinkNetStart);
        }
        redraw_entity(n, REDRAW_ERASE);
        reverse_points(n);
        if (dbRegen(ctx(), n)) redraw_entity(n, REDRAW_PLAIN);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// The allowed connections by choice index.
constexpr int kDrawtermAllowed[] = {1, 2, 3, 4, kTerminalAnyCount};
constexpr int kDrawtermDefaultAllowed = 2;
constexpr int kMaxTerminalPicks = 1000;

// Direction choices: 0 inlet, 1 outlet, anything else free.
int direction_of_choice(const ValueNode* v) {
    if (!v) return kTerminalFree;
    switch (v->int_value) {
    case 0: return kTerminalInlet;
    case 1: return kTerminalOutlet;
    default: return kTerminalFree;
    }
}

// drawterm's layer, depth and attributes are the shared creation options.
static_assert(creation_numbers(opt::drawterm::layer, opt::drawterm::depth) &&
              opt::drawterm::attributes == kOptAttributes);

// Draw Terminal [Layer n] [Depth n] [Allowed 1|2|3|4|Any] [Direction Inlet|Outlet|Free] [Parent]
//     [Attributes ...] : [symbol] points ... [: ...]
void drawterm(ValueNode* values, char) {
    CreationOptions created;
    creation_options(values, 0, &created);
    int allowed = kDrawtermDefaultAllowed;
    // An index outside the table keeps the default of 2; index 4 gives the any-count value.
    if (const ValueNode* v = find_option(opt::drawterm::allowed, values); v && v->int_value >= 0 && v->int_value <= 4)
        allowed = kDrawtermAllowed[v->int_value];
    const int direction = direction_of_choice(find_option(opt::drawterm::direction, values));
    const bool under_symbol = find_option(opt::drawterm::parent, values) != nullptr;
    for (;;) {
        int16_t symbol = 0;
        if (under_symbol) {
            const Picks r = pick_entities(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_parent_symbol,
                                          {EntityType::SYMBOL});
            if (!r || r->count == 0) abort_command(ABORT_NORMAL);
            symbol = r->ids[0];
            // The symbol's child list will gain the new terminals, so its old state is stacked
            // once, before the first of them is linked.
            dbStackUndo(ctx(), symbol, kUndoChanged);
        }
        Picks at = identify_locations(kActiveViewport, kMaxTerminalPicks, LOCS_IGNORED,
                                      msg::kelda::pick_points_to_place_at, nullptr, nullptr);
        if (!at) {
            // The symbol was picked with its highlight kept, so it has to be taken off here:
            // abort_command does not come back.
            if (symbol) unhighlight_entities(&symbol, 1);
            abort_command(ABORT_LOCATION_PICK);
        }
        const char end = at->end;
        for (int i = 0; i < at->count; ++i) {
            const int t = make_terminal(at->points[i], direction, allowed, created.layer, created.depth,
                                        kActiveViewport);
            if (!t) abort_command(ABORT_NOT_CREATED);
            attach_attributes(t, created.attributes);
            if (symbol) {
                const int16_t id = static_cast<int16_t>(t);
                dbConnect(ctx(), symbol, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
            }
        }
        if (symbol) unhighlight_entities(&symbol, 1);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// The choice index of chgterm's count: 0-3 give 1-4, 4 any.
int allowed_of_choice(const ValueNode* v) {
    if (v->int_value >= 0 && v->int_value <= 3) return v->int_value + 1;
    return kTerminalAnyCount;
}

// Changes one terminal's record when its netlines allow it; otherwise says
// why and leaves it as it is.
void change_terminal(int t, const ValueNode* count_v, int wanted_direction) {
    int allowed = kDrawtermDefaultAllowed;  // a terminal without a record counts as 2, free
    // The result can be ignored, because a failed read leaves `allowed` at the default set above.
    read_terminal_type(t, nullptr, &allowed);
    const int to = static_cast<int>(dbListIds(ctx(), t, RecordType::CHILD_LIST, kLinkNetEnd).size());
    const int from = static_cast<int>(dbListIds(ctx(), t, RecordType::CHILD_LIST, kLinkNetStart).size());
    // An inlet takes netlines that end there, so one start is enough to refuse it; the outlet test
    // below is the mirror image.
    if (wanted_direction == kTerminalInlet && from > 0) {
        print_message("app_msg", msg::app::terminal_cannot_be_inlet, t);
        return;
    }
    if (wanted_direction == kTerminalOutlet && to > 0) {
        print_message("app_msg", msg::app::terminal_cannot_be_outlet, t);
        return;
    }
    if (count_v) {
        const int n = allowed_of_choice(count_v);
        if (n != kTerminalAnyCount && n < from + to) {
            print_message("app_msg", msg::app::terminal_too_many_netlines, t);
            return;
        }
        // This keeps to the rule of terminal_flow_state that the last connection is left for the
        // side still missing. With n = 2 and two netlines ending there, the terminal would be full
        // without a start. With n = 1 one side is all there can be.
        if (n > 1 && (to == n || from == n)) {
            print_message("app_msg", msg::app::terminal_all_on_one_side, t);
            return;
        }
    }
    dbStackUndo(ctx(), t, kUndoChanged);
    write_terminal_type(t, wanted_direction, count_v ? allowed_of_choice(count_v) : allowed);
}

// Change Terminal [Allowed 1|2|3|4|Any] [Direction Inlet|Outlet|Free] : terminals ... [: ...]
void chgterm(ValueNode* values, char) {
    const ValueNode* count_v = find_option(opt::chgterm::allowed, values);
    const ValueNode* direction_v = find_option(opt::chgterm::direction, values);
    if (!count_v && !direction_v) abort_command(ABORT_NORMAL);
    // A new count makes the terminal free whatever direction was asked for.
    const int wanted_direction = count_v ? kTerminalFree : direction_of_choice(direction_v);
    for (;;) {
        const Picks r = pick_entities(kMaxTerminalPicks, ENTS_PLAIN, msg::kelda::pick_terminals,
                                      {EntityType::TERMINAL});
        if (!r || r->count == 0) abort_command(ABORT_NORMAL);
        console_print("\n");
        for (int i = 0; i < r->count; ++i) change_terminal(r->ids[i], count_v, wanted_direction);
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// One netline picked for a network command; 0 when none was.
int pick_netline(char* end) {
    const Picks r = pick_entities(1, ENTS_PLAIN, msg::kelda::pick_network_netlines, {EntityType::NETLINE});
    if (!r || r->count == 0) return 0;
    *end = r->end;
    return r->ids[0];
}

// Traces the net of each picked netline and hands it to `act`, while the
// picks end with ':'.
void each_picked_net(void (*act)(const NetTrace*)) {
    // The trace is handed on without a test, so `act` has to accept a null one, as print_network
    // and delete_network do. It belongs to this loop and is freed after `act`, which must not keep
    // it.
    char end = 0;
    do {
        const int n = pick_netline(&end);
        if (!n) break;
        NetTrace* trace = dbTraceNet(ctx(), n, nullptr);
        highlight_network(trace);
        act(trace);
        dbFreeTrace(&trace);
    } while (end == ':');
    abort_command(ABORT_NORMAL);
}

// What Verify Network found: the netlines and terminals of the traced run
// and the terminals it starts and ends at (0: an open end).
void print_network(const NetTrace* trace) {
    if (!trace || trace->count < 1) return;
    // A terminal that a loop passes again (a netline that starts and ends
    // at one terminal) is one terminal.
    std::unordered_set<int> seen[2];
    // The parity of the place picks the set: 0 for terminals, 1 for netlines. Open ends are 0 and
    // are not counted. The trace {5, 8, 5} gives one netline and one terminal, and both ends are
    // reported as terminal 5.
    for (int i = 0; i < trace->count; ++i)
        if (trace->ids[i]) seen[i % 2].insert(trace->ids[i]);
    const int terminals = static_cast<int>(seen[0].size()), netlines = static_cast<int>(seen[1].size());
    auto end = [](int terminal) {
        return terminal ? "terminal " + std::to_string(terminal) : std::string("an open end");
    };
    const std::string text = "\nNetwork: " + std::to_string(netlines) + (netlines == 1 ? " netline, " : " netlines, ") +
                             std::to_string(terminals) + (terminals == 1 ? " terminal" : " terminals") +
                             "; it starts at " + end(trace->ids[0]) + " and ends at " +
                             end(trace->ids[trace->count - 1]) + ".\n";
    console_print(text.c_str());
}

// Verify Network : netline [: ...]
void vernet(ValueNode*, char) { each_picked_net(print_network); }

// Delete Network : netline [: ...]
void delnet(ValueNode*, char) {
    each_picked_net([](const NetTrace* trace) {
        // The question is put only in an interactive run; a run without a user deletes at once. A
        // refusal ends neither the command nor the loop: the highlights go and the next net can be
        // picked.
        if (is_interactive() && !gfxMessageConfirm("app_msg", msg::app::delete_network)) clear_all_highlights();
        else delete_network(trace);
    });
}

constexpr int kMaxNetworkPicks = 100;

// Change Network [Reverse] [Layer n] [Depth n] [Pen [Font n] [Weight n] | Style ...]
//     : netlines ... [: ...]
void chgnetw(ValueNode* values, char) {
    const bool reverse = find_option(opt::chgnetw::reverse, values) != nullptr;
    const ValueNode* layer_v = find_option(opt::chgnetw::layer, values);
    const ValueNode* depth_v = find_option(opt::chgnetw::depth, values);
    const int layer = layer_v ? option_int(layer_v, 0) : kKeepLayer;
    const int depth = depth_v ? option_int(depth_v, 0) : kKeepDepth;
    int hard_font = -1, weight = 1;
    KdFont style{};
    bool has_style = false;
    // Pen is tested first, so a style given beside it is not read. Pen alone means font 0 and
    // weight 1, which moves hard_font off the -1 that stands for no change.
    if (find_option(opt::chgnetw::pen, values)) {
        const ValueNode* f = find_option(opt::chgnetw::pen_font, values);
        const ValueNode* w = find_option(opt::chgnetw::pen_weight, values);
        hard_font = f ? option_int(f, 0) : 0;
        weight = w ? option_int(w, 0) : 1;
    } else if (find_option(kOptStyle, values)) {
        if (font_from_options(&style, values) != StyleOptions::built) abort_command(ABORT_NORMAL);
        has_style = true;
    }
    if (!reverse && layer == kKeepLayer && depth == kKeepDepth && hard_font == -1 && !has_style)
        abort_command(ABORT_NORMAL);
    for (;;) {
        const Picks r = pick_entities(kMaxNetworkPicks, ENTS_PLAIN, msg::kelda::pick_network_netlines,
                                      {EntityType::NETLINE});
        if (!r || r->count == 0) abort_command(ABORT_NORMAL);
        for (int i = 0; i < r->count; ++i) {
            if (!alive(r->ids[i])) continue;  // gone with an earlier net of this pick
            NetTrace* trace = dbTraceNet(ctx(), r->ids[i], nullptr);
            highlight_netlines(trace);
            // A round either reverses or restyles the net. The message covers a trace too short to
            // reverse as well as an end terminal that refuses, since reverse_net_flow returns
            // false for both.
            if (reverse) {
                if (!reverse_net_flow(trace)) print_message("app_msg", msg::app::network_flow_contention);
                clear_all_highlights();
            } else {
                change_net_style(trace, has_style ? &style : nullptr, hard_font, weight, layer, depth);
            }
            dbFreeTrace(&trace);
        }
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// dumpnet and extatt share their options and this reader.
static_assert(opt::dumpnet::file == opt::extatt::file && opt::dumpnet::form == opt::extatt::form &&
              opt::dumpnet::text == opt::extatt::text);
enum : int { FORM_PRINTED = -1, FORM_FORMATTED = 0, FORM_EXTRACTED = 1 };

void to_console(const char* text) { console_print(text); }

// The body of dumpnet and extatt.
void net_report(ValueNode* values, int default_form) {
    const char* path = option_text(find_option(opt::dumpnet::file, values), 0);
    // An empty file name counts as none, and the report goes to the console.
    if (path && !*path) path = nullptr;
    const ValueNode* form_v = find_option(opt::dumpnet::form, values);
    const int form = form_v ? option_int(form_v, 0) : default_form;
    // Another form builds the list and writes no report: a named file is
    // neither asked about nor emptied.
    const bool reported = form == FORM_PRINTED || form == FORM_FORMATTED || form == FORM_EXTRACTED;
    if (!reported) path = nullptr;
    if (path && !confirm_overwrite(path)) abort_command(ABORT_NORMAL);
    const char* text = option_text(find_option(opt::dumpnet::text, values), 0);
    print_message("app_msg", msg::app::building_network_list);
    int error = 0;
    NetList* list = dbDumpNet(ctx(), &error);
    if (!list) {
        print_message("app_msg", msg::app::network_list_failed, error);
        abort_command(ABORT_NORMAL);
    }
    print_message("app_msg", msg::app::network_list_built);
    // A report to a file replaces it whole (gfxBeginReplacement): one that
    // cannot be written leaves an earlier report as it was.
    FileReplacement out;
    FILE* file = nullptr;
    if (path) {
        if (!gfxBeginReplacement(&out, path)) {
            report_file_problem(FileUse::write, path, out.error);
            // The list is owned here and abort_command does not return, so it has to be freed on
            // each way out.
            dbFreeNet(&list);
            abort_command(ABORT_NORMAL);
        }
        file = out.stream;
    }
    // The report functions get either a file or a console writer, with the other one null.
    NetWriter writer = file ? nullptr : to_console;
    int written = 1;
    switch (form) {
    case FORM_PRINTED: written = dbPrintNet(list, file, writer); break;
    case FORM_FORMATTED: written = ftnet(list, file, writer); break;
    case FORM_EXTRACTED: written = dbExtractNet(list, file, writer, to_console, text); break;
    default: break;
    }
    // A report that did not reach the disk whole is said so, not passed over.
    if (file) {
        // errno is saved before the replacement is abandoned, because the calls made there may set
        // it anew. When the writing failed, this saved value is reported; when the writing went
        // well and finishing the file failed, the reason is in out.error.
        const int why = errno;
        if (!written) gfxAbandonReplacement(&out);
        if (written && gfxFinishReplacement(&out)) print_message("app_msg", msg::app::report_written, path);
        else report_file_problem(FileUse::write, path, written ? out.error : why);
    }
    dbFreeNet(&list);
    abort_command(ABORT_NORMAL);
}

// Dump Network [File name] [Form -1|0|1] [Text s]
void dumpnet(ValueNode* values, char) { net_report(values, FORM_PRINTED); }
// Extract Attribute [File name] [Form -1|0|1] [Text s]
void extatt(ValueNode* values, char) { net_report(values, FORM_EXTRACTED); }

}  // namespace

// Ties the command names to their handlers, which are local to the unnamed namespace and are
// reached through this registration.
void network_register_model() {
    register_command_handler("drawterm", drawterm);
    register_command_handler("chgterm", chgterm);
    register_command_handler("vernet", vernet);
    register_command_handler("delnet", delnet);
    register_command_handler("chgnetw", chgnetw);
    register_command_handler("dumpnet", dumpnet);
    register_command_handler("extatt", extatt);
}
