// Netline drawing and editing: drawnet (finding or making a terminal at each
// end, labels), brknet, chgnet (squaring and re-routing), and the crossing
// gaps of hidecros and clrint.
#include "network/netlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/input.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "edit/curveedit.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/hidegaps.h"
#include "idents/idents.h"
#include "idents/snaps.h"
#include "network/netmodel.h"
#include "network/network.h"
#include "objects/textparams.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumwin/lumwin.h"

using cmd::ctx;

namespace {

constexpr double kSamePoint = 0.0001;  // points closer than this in both coordinates are one
constexpr int kEndPickPixels = 10;     // reach of the end search
constexpr int kMaxEndCandidates = 100;
constexpr int kJunctionAllowed = 3;   // a junction broken into a netline
constexpr int kFreeEndAllowed = 2;    // a terminal made in empty space
constexpr int kSymbolEndAllowed = 1;  // a terminal made on a symbol

// Identification flags.
enum : int {
    LOCS_NETLINE = LOCS_CONNECT | LOCS_RUBBER_LINE | LOCS_IGNORED,
};

// Flags of the end search window: inside or crossing, a square of pixels.
constexpr int kEndWindowFlags = WINDOW_INSIDE | WINDOW_CROSSING | WINDOW_SQUARE;

bool alive(int e) { return e > 0 && dbEntityType(ctx(), e) >= 0; }

// Accepts 0 for an end without a terminal, and does not add an entity twice when it is already
// highlighted.
void highlight(int e) {
    if (e && !is_highlighted(e)) add_highlight(e);
}

// The end search filter: SYMBOL, TERMINAL and NETLINE.
const uint8_t* end_filter() {
    // The table has one byte for each entity type, 1 for the types to be found. It is static so
    // that the returned pointer stays good after the call; every caller shares it, and it is
    // filled again each time.
    static uint8_t table[64];
    std::memset(table, 0, sizeof table);
    table[EntityType::SYMBOL] = table[EntityType::TERMINAL] = table[EntityType::NETLINE] = 1;
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ends of a new netline

EndCandidate classify_end_candidates(const int16_t* ids, int count, Point2 point, int* out) {
    *out = 0;
    // One pass keeps a winner of each kind, and the tests after the loop rank the kinds: terminal,
    // netline, symbol. Distance counts within a kind and not between them, so a terminal farther
    // off still beats a netline under the point. Of several netlines the first in the list is
    // kept.
    double best = 0, symbol_best = 0;
    int netline = 0, symbol = 0;
    for (int i = 0; i < count; ++i) {
        const int type = dbEntityType(ctx(), ids[i]);
        if (type == EntityType::TERMINAL) {
            Point2 at;
            if (!read_first_point(ctx(), ids[i], &at)) continue;
            const double dist = point_distance(at, point);
            // `best` means nothing until a terminal is held, hence the test on *out. Terminals at
            // distances 4 and 2 in that order: the first is taken because none is held, the second
            // because 2 < 4. At equal distance the earlier one stays.
            if (!*out || dist < best) *out = ids[i], best = dist;
        } else if (type == EntityType::NETLINE && !netline) {
            netline = ids[i];
        } else if (type == EntityType::SYMBOL) {
            // The end moves to the nearest point of the symbol's drawing;
            // the nearest symbol by that point is taken, as terminals are.
            Point2 near[2];
            if (!entity_snap_point(ids[i], SNAP_NEAR, point, near, nullptr)) continue;
            const double dist = point_distance(near[0], point);
            if (!symbol || dist < symbol_best) symbol = ids[i], symbol_best = dist;
        }
    }
    if (*out) return NET_END_TERMINAL;
    if (netline) return *out = netline, NET_END_NETLINE;
    if (symbol) return *out = symbol, NET_END_SYMBOL;
    return NET_END_OTHER;
}

// Puts the text of the attribute "CbType" and the short name of the owning symbol together without
// a space: "A" and "B1" give "AB1". Either part may be missing; "?" is returned when both are
// empty, so the end label is never an empty text.
std::string end_label_text(int terminal) {
    std::string text;
    if (Srec* r = dbHasAttrNoCase(ctx(), terminal, "CbType"))
        if (const char* t = AttributeValue::text(r->data, r->length)) text = t;
    const int owner = dbFirstIndex(ctx(), terminal, RecordType::PARENT_LIST, kLinkSymbolParts);
    if (const char* name = dbGetSymbolName(ctx(), owner)) text += dbShortSymbolName(name);
    return text.empty() ? "?" : text;
}

namespace {

// The component a new terminal on a symbol joins: the symbol, or the first
// of its owners that is a "Module" when it is none itself.
int module_of(int symbol) {
    if (has_attribute(symbol, "Module")) return symbol;
    int at = symbol;
    // The climb is bounded by the number of entity ids, so a ring of owners ends too. When no
    // owner is a "Module", the result is the symbol asked about and not the topmost owner reached.
    for (int guard = 0; guard < kLastEntity; ++guard) {
        const int owner = dbFirstIndex(ctx(), at, RecordType::PARENT_LIST, kLinkSymbolParts);
        if (!owner || owner == at) break;
        if (has_attribute(owner, "Module")) return owner;
        at = owner;
    }
    return symbol;
}

// Side 0 is the start of the new netline and 1 its end. The terminal is noted and highlighted
// before the tests, so the user sees which one the message is about. Nothing is made here, so a
// refusal leaves nothing to undo.
bool end_on_terminal(int t, Point2* point, int side, int ends[2]) {
    ends[side] = t;
    highlight(t);
    const FlowState state = terminal_flow_state(t, nullptr);
    if (state == FLOW_FULL) {
        print_message("app_msg", side == 0 ? msg::app::start_terminal_full : msg::app::end_terminal_full);
        return false;
    }
    // The flow state says what the terminal still needs: one that must have a start cannot be the
    // end of this netline, and the test below is the same for the start.
    if (side == 1 && state == FLOW_MUST_START) {
        print_message("app_msg", msg::app::end_terminal_takes_starts_only);
        return false;
    }
    if (side == 0 && state == FLOW_MUST_END) {
        print_message("app_msg", msg::app::start_terminal_takes_ends_only);
        return false;
    }
    // The picked point moves onto the terminal's own position, so that the netline meets it
    // exactly and not just within the reach of the search.
    read_first_point(ctx(), t, point);
    return true;
}

// Makes a terminal where the symbol's drawing comes nearest to the point. A netline starts at an
// outlet and ends at an inlet, so the side decides the direction, and the one connection allowed
// is the one this netline takes. The owner's state is stacked before its child list gains the
// terminal.
bool end_on_symbol(int symbol, Point2* point, int side, int ends[2], int layer, int depth, EndMade* made) {
    Point2 near[2];
    if (entity_snap_point(symbol, SNAP_NEAR, *point, near, nullptr)) *point = near[0];
    const int owner = module_of(symbol);
    const int t = make_terminal(*point, side == 0 ? kTerminalOutlet : kTerminalInlet, kSymbolEndAllowed, layer, depth,
                                kActiveViewport);
    if (!t) return false;
    dbStackUndo(ctx(), owner, kUndoChanged);
    const int16_t id = static_cast<int16_t>(t);
    dbConnect(ctx(), owner, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    highlight(owner);
    highlight(t);
    ends[side] = t;
    *made = EndMade::symbol_terminal;
    return true;
}

// The entities in reach of an end: terminals, netlines and symbols, a
// symbol found by any of its parts as a pick finds it.
std::vector<int16_t> end_candidates(Point2 point) {
    const Point2 reach{static_cast<double>(kEndPickPixels), 0};
    std::vector<int16_t> ids(kMaxEndCandidates);
    ids.resize(static_cast<size_t>(entities_in_window(kMaxEndCandidates, ids.data(), kActiveViewport, kEndWindowFlags,
                                                      point, reach, end_filter())));
    static uint8_t every_type[64];
    if (!every_type[0]) std::memset(every_type, 1, sizeof every_type);
    std::vector<int16_t> parts(kMaxEndCandidates);
    // The second search takes entities of every type, because a symbol may be in reach only
    // through a line or text inside it. symbol_of_part leads from such a part to its symbol.
    parts.resize(static_cast<size_t>(entities_in_window(kMaxEndCandidates, parts.data(), kActiveViewport,
                                                        kEndWindowFlags, point, reach, every_type)));
    for (int16_t part : parts) {
        const int symbol = symbol_of_part(part);
        // Several parts may lead to one symbol, which the first search may also have found
        // already, so it is added once. The size test keeps the list within kMaxEndCandidates.
        if (symbol && ids.size() < kMaxEndCandidates && std::find(ids.begin(), ids.end(), symbol) == ids.end())
            ids.push_back(static_cast<int16_t>(symbol));
    }
    return ids;
}

}  // namespace

// Finds or makes the terminal for one end of a new netline. *point is moved to where the netline
// has to meet it, ends[side] gets the terminal, and *made records what was created so that
// undo_net_end can take it back. True with ends[side] still 0 is a valid answer: an open end at
// the picked point.
bool find_net_end(Point2* point, int side, int ends[2], int layer, int depth, EndMade* made) {
    *made = EndMade::nothing;
    ends[side] = 0;
    const std::vector<int16_t> ids = end_candidates(*point);
    const int n = static_cast<int>(ids.size());
    int found = 0;
    // An empty list and a list without a usable entity are different cases: the first offers a
    // free terminal, the second fails the end.
    switch (n > 0 ? classify_end_candidates(ids.data(), n, *point, &found) : NET_END_EMPTY) {
    case NET_END_TERMINAL: return end_on_terminal(found, point, side, ends);
    case NET_END_NETLINE: {
        const int t = break_netline_near(found, *point, kJunctionAllowed);
        // A break refused at the entity limit has said so: no netline can be
        // made either, so the end fails and nothing is drawn.
        if (!t && drawing_full()) return false;
        // A netline that could not be broken for another reason leaves t at 0, and the new netline
        // then gets an open end here.
        if (t) {
            ends[side] = t;
            highlight(t);
            read_first_point(ctx(), t, point);
            *made = EndMade::junction;
        }
        return true;
    }
    case NET_END_SYMBOL: return end_on_symbol(found, point, side, ends, layer, depth, made);
    case NET_END_EMPTY: {
        // Without a user to ask, the free terminal is made at once. A refusal fails the end, and
        // the caller draws no netline.
        if (is_interactive() &&
            !gfxMessageConfirm("app_msg", side == 0 ? msg::app::start_free_terminal : msg::app::end_free_terminal))
            return false;
        const int t = make_terminal(*point, kTerminalFree, kFreeEndAllowed, layer, depth, kActiveViewport);
        if (!t) return false;
        highlight(t);
        ends[side] = t;
        *made = EndMade::free_terminal;
        return true;
    }
    case NET_END_OTHER: return false;
    }
    return false;
}

// The reverse of find_net_end for a netline that was not drawn. What must be undone depends on how
// the terminal came about: a new one is deleted, a junction is dissolved so that the broken
// netline becomes whole again, and a terminal that was there before stays.
void undo_net_end(int terminal, EndMade made) {
    if (!alive(terminal)) return;
    switch (made) {
    case EndMade::free_terminal:
    case EndMade::symbol_terminal:
        redraw_entity(terminal, REDRAW_ERASE);
        dbStackUndo(ctx(), terminal, kUndoDeleted);
        dbDeleteEntity(ctx(), terminal);
        break;
    case EndMade::junction: rejoin_at_junction(terminal); break;
    case EndMade::nothing: break;
    }
}

// ---------------------------------------------------------------------------
// Breaking a netline

namespace {

// Where a netline is split: the points of each part, and the map of the
// old curve parameters onto each part's.
struct Split {
    // The point of the split is in both lists, as the last of `first` and the first of `second`.
    std::vector<Point2> first, second;
    GapMap to_first, to_second;
};

// The split of pts at p near segment k; false when p is not on the netline
// (or is one of its ends).
bool plan_split(const std::vector<Point2>& pts, int k, Point2 p, Split* s) {
    // Segment k runs from pts[k] to pts[k + 1]. `vertex` stays -1 when p lies within the segment;
    // otherwise it is the index of the existing point the netline is split at. The first and last
    // points are refused, since one part would then have no segment.
    const int last = static_cast<int>(pts.size()) - 1;
    auto same = [](Point2 a, Point2 b) {
        return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
    };
    const Point2 a = pts[static_cast<size_t>(k)], b = pts[static_cast<size_t>(k) + 1];
    int vertex = -1;
    if (same(p, a)) {
        if (k <= 0) return false;
        vertex = k;
    } else if (same(p, b)) {
        if (k + 1 >= last) return false;
        vertex = k + 1;
    } else if (p.x < std::min(a.x, b.x) - kSamePoint || p.x > std::max(a.x, b.x) + kSamePoint ||
               p.y < std::min(a.y, b.y) - kSamePoint || p.y > std::max(a.y, b.y) + kSamePoint) {
        return false;
    }
    if (vertex >= 0) {
        // With four points and vertex 2, the first part gets points 0 to 2 and the second 2 and 3.
        // The gaps of old segments 0 and 1 keep their places, while old segment 2 becomes segment
        // 0 of the second part.
        s->first.assign(pts.begin(), pts.begin() + vertex + 1);
        s->second.assign(pts.begin() + vertex, pts.end());
        // The joint is set to p itself, which may differ from the old vertex by less than
        // kSamePoint, so both parts and the junction made at p share exactly the same coordinates.
        s->first.back() = s->second.front() = p;
        s->to_first.keep_run(0, 0, vertex);
        s->to_second.keep_run(vertex, 0, last - vertex);
        return true;
    }
    // With four points and k = 1 the parts are 0, 1, p and p, 2, 3. Segment 1 itself is divided,
    // so its gaps are followed along a-b onto a-p in the first part and onto p-b in the second;
    // the whole segments before and after it are just renumbered.
    s->first.assign(pts.begin(), pts.begin() + k + 1);
    s->first.push_back(p);
    s->second.push_back(p);
    s->second.insert(s->second.end(), pts.begin() + k + 1, pts.end());
    s->to_first.keep_run(0, 0, k);
    s->to_first.follow(k, a, b, k, a, p);
    s->to_second.follow(k, a, b, 0, p, b);
    s->to_second.keep_run(k + 1, 1, last - k - 1);
    return true;
}

// Takes out the joint vertex j of a rejoined netline when it lies on the
// straight line of its neighbours (a break inside a segment made it); the
// map carries the gaps onto the one segment left.
GapMap drop_straight_joint(std::vector<Point2>* pts, int j) {
    GapMap map;
    const int last = static_cast<int>(pts->size()) - 1;
    // This map changes nothing, and the tests below return it whenever the vertex has to stay.
    map.keep_run(0, 0, last);
    if (j < 1 || j + 1 > last) return map;
    const Point2 a = (*pts)[static_cast<size_t>(j) - 1], p = (*pts)[static_cast<size_t>(j)],
                 b = (*pts)[static_cast<size_t>(j) + 1];
    const double len = point_distance(a, b);
    // Neighbours at the same place give no line to measure against. The negated form also turns
    // away a length that is not a number.
    if (!(len > 0)) return map;
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    // The cross product divided by the length is the distance of the joint from the line a-b. For
    // a = (0,0), p = (4,0) and b = (10,0) it is 0, so p can go.
    if (std::fabs(cross) / len > kSamePoint) return map;
    const double f = point_distance(a, p) / len;
    if (!(f > 0 && f < 1)) return map;
    GapMap joined;
    // The segments on both sides of the joint, j - 1 and j, both map onto the new segment j - 1,
    // and the later ones move down by one. With five points and j = 2, segments 1 and 2 become 1,
    // and 3 becomes 2.
    joined.keep_run(0, 0, j - 1);
    joined.follow(j - 1, a, p, j - 1, a, b);
    joined.follow(j, p, b, j - 1, a, b);
    joined.keep_run(j + 1, j, last - j - 1);
    pts->erase(pts->begin() + j);
    return joined;
}

}  // namespace

int break_netline_near(int netline, Point2 p, int allowed) {
    Point2 near[2];
    // The picked point is usually a little off the netline and is moved onto it first. If no near
    // point is found, p goes on as it is and break_netline decides.
    if (entity_snap_point(netline, SNAP_NEAR, p, near, nullptr)) p = near[0];
    return break_netline(netline, p, allowed);
}

// The netline n keeps its start and the part before p; a copy takes the part after p and the old
// end terminal. The new junction ends n and starts the copy, so the flow runs on in the same
// direction. The junction's id is returned, or 0 when nothing was broken.
int break_netline(int n, Point2 p, int allowed) {
    int layer = 0, viewport = 0, depth = 0;
    if (!dbExpandEntityHeader(ctx(), n, nullptr, &layer, &viewport, &depth)) return 0;
    // The copy is made before n is changed, so when there is no room for it n is still untouched.
    const int copy = copy_netline(n);
    if (!copy) return 0;
    redraw_entity(n, REDRAW_ERASE);
    dbStackUndo(ctx(), n, kUndoChanged);
    const std::vector<Point2> pts = first_points(n);
    NearestSegment ns{};
    Split s;
    // The order of the tests matters: plan_split reads two points of the segment, so the number of
    // points and the segment have to be established first.
    if (pts.size() < 2 || !nearest_segment(ctx(), n, p.x, p.y, &ns) || !plan_split(pts, ns.segment, p, &s)) {
        print_message("app_msg", msg::app::break_point_not_on_netline);
        redraw_entity(n, REDRAW_PLAIN);
        dbDeleteEntity(ctx(), copy);
        return 0;
    }
    // Gaps are stored as parameters of the curve as it is now, so they are read before the points
    // change. Together with pts they are also what give_back needs to restore n.
    const std::vector<HideGap> gaps = entity_gaps(n);
    store_first_points(n, s.first);
    set_entity_gaps(n, s.to_first.carry(gaps));
    store_first_points(copy, s.second);
    set_entity_gaps(copy, s.to_second.carry(gaps));
    // The copied lists would claim the labels and other relations of n for the copy as well; they
    // stay with n. The attribute values are the copy's own and are registered for it next.
    drop_member_lists(copy);
    register_attribute_values(copy);

    const int end = netline_terminal(n, kLinkNetEnd);
    if (end) {
        dbStackUndo(ctx(), end, kUndoChanged);
        disconnect_netline(end, n, kLinkNetEnd);
    }
    // Restores the points, gaps and end link of n and deletes the copy. It counts on the end
    // terminal being unlinked from both netlines, so the junction failure below unlinks the copy
    // first. An open end is 0 and connect_netline passes over it.
    auto give_back = [&]() {
        store_first_points(n, pts);
        set_entity_gaps(n, gaps);
        connect_netline(end, n, kLinkNetEnd);
        dbDeleteEntity(ctx(), copy);
        dbRegen(ctx(), n);
        redraw_entity(n, REDRAW_PLAIN);
        return 0;
    };
    // Both parts must regenerate before the copy is drawn or linked, while going back is still
    // simple.
    if (!dbRegen(ctx(), n) || !dbRegen(ctx(), copy)) return give_back();
    redraw_entity(copy, REDRAW_PLAIN);
    dbStackUndo(ctx(), copy, kUndoCreated);
    redraw_entity(n, REDRAW_PLAIN);
    connect_netline(end, copy, kLinkNetEnd);
    const int junction = make_terminal(p, kTerminalFree, allowed, layer, depth, viewport);
    if (!junction) {
        // Two netlines with loose ends would be a broken network: without
        // its junction the netline is whole again.
        disconnect_netline(end, copy, kLinkNetEnd);
        redraw_entity(copy, REDRAW_ERASE);
        redraw_entity(n, REDRAW_ERASE);
        give_back();
        print_message("app_msg", msg::app::netline_not_broken_no_junction);
        return 0;
    }
    connect_netline(junction, n, kLinkNetEnd);
    connect_netline(junction, copy, kLinkNetStart);
    return junction;
}

// Undoes a break: n, which ends at the junction, takes over the points, gaps and end terminal of
// c, which starts there, and then c and the junction are deleted. It refuses unless there is
// exactly one netline on each side and they differ, as a loop cannot be joined to itself.
bool rejoin_at_junction(int junction) {
    const std::vector<int16_t> ins = dbListIds(ctx(), junction, RecordType::CHILD_LIST, kLinkNetEnd);
    const std::vector<int16_t> outs = dbListIds(ctx(), junction, RecordType::CHILD_LIST, kLinkNetStart);
    if (ins.size() != 1 || outs.size() != 1 || ins[0] == outs[0]) return false;
    const int n = ins[0], c = outs[0];
    std::vector<Point2> pts = first_points(n);
    const std::vector<Point2> more = first_points(c);
    if (pts.size() < 2 || more.size() < 2) return false;
    // `shift` is the index of the junction's point in the joined list, and so the amount by which
    // the segments of c move up. With 3 points in n and 2 in c it is 2: segment 0 of c becomes
    // segment 2. The shared point is inserted once, hence more.begin() + 1, giving 4 points.
    const int shift = static_cast<int>(pts.size()) - 1;
    std::vector<HideGap> gaps = entity_gaps(n);
    GapMap shifted;
    shifted.keep_run(0, shift, static_cast<int>(more.size()) - 1);
    for (HideGap g : shifted.carry(entity_gaps(c))) gaps.push_back(g);
    pts.insert(pts.end(), more.begin() + 1, more.end());
    gaps = drop_straight_joint(&pts, shift).carry(gaps);
    // The end terminal is read from c's lists, so this has to happen before c is deleted.
    const int end = netline_terminal(c, kLinkNetEnd);
    redraw_entity(n, REDRAW_ERASE);
    redraw_entity(c, REDRAW_ERASE);
    redraw_entity(junction, REDRAW_ERASE);
    // The undo states of all four entities are taken before the first deletion. An open end is 0
    // and has none.
    for (int e : {n, end})
        if (e) dbStackUndo(ctx(), e, kUndoChanged);
    for (int e : {c, junction}) dbStackUndo(ctx(), e, kUndoDeleted);
    dbDeleteEntity(ctx(), c);
    dbDeleteEntity(ctx(), junction);
    store_first_points(n, pts);
    set_entity_gaps(n, gaps);
    connect_netline(end, n, kLinkNetEnd);
    if (dbRegen(ctx(), n)) redraw_entity(n, REDRAW_PLAIN);
    return true;
}

// ---------------------------------------------------------------------------
// Crossing gaps

int crossing_gap(const Point2 a[2], const Point2 b[2], Point2 x, int which, double width, Point2 gap[2], int* side) {
    // The size of the sine tells how steep a line is, whichever way it was drawn. With which = 0
    // the flatter line gets the gap, with another value the steeper one; when both are equally
    // steep, b counts as the steeper.
    const double ta = std::atan2(a[1].y - a[0].y, a[1].x - a[0].x);
    const double tb = std::atan2(b[1].y - b[0].y, b[1].x - b[0].x);
    const bool b_more_vertical = std::fabs(std::sin(tb)) >= std::fabs(std::sin(ta));
    *side = (which == 0) == b_more_vertical ? 0 : 1;
    const Point2* seg = *side == 0 ? a : b;
    const double t = *side == 0 ? ta : tb;
    // The gap lies along the cut line with the crossing at its middle. For a horizontal line
    // crossed at (5,0) and a width of 0.25 it runs from (4.875,0) to (5.125,0). A gap that would
    // reach past an end of its segment is refused with 0, and the crossing stays uncut.
    const double hx = width / 2 * std::cos(t), hy = width / 2 * std::sin(t);
    gap[0] = {x.x - hx, x.y - hy};
    gap[1] = {x.x + hx, x.y + hy};
    return point_on_segment(gap[0], seg) && point_on_segment(gap[1], seg) ? 1 : 0;
}

int cut_crossing_gaps(int a, const Point2* pa, int last_a, int b, const Point2* pb, int last_b, double width, int which,
                      int* count) {
    for (int i = 0; i < last_a; ++i) {
        // An entity checked against itself starts at the next segment, so no segment meets itself
        // and each pair comes up once.
        for (int j = a == b ? i + 1 : 0; j < last_b; ++j) {
            const Point2 sa[2] = {pa[i], pa[i + 1]}, sb[2] = {pb[j], pb[j + 1]};
            Point2 x;
            // line_line_intersection treats the segments as endless lines, so the crossing has to
            // be confirmed on both of them.
            if (!line_line_intersection(sa, sb, &x) || !point_on_segment(x, sa) || !point_on_segment(x, sb)) continue;
            Point2 gap[2];
            int side = 0;
            if (!crossing_gap(sa, sb, x, which, width, gap, &side)) continue;
            const int e = side == 0 ? a : b;
            ++*count;
            dbStackUndo(ctx(), e, kUndoChanged);
            // The gap goes to the entity that crossing_gap chose, with the index of that entity's
            // own segment: i for a, j for b. A failure returns 0 and stops the cutting, and the
            // gaps cut before it remain.
            if (!merge_gap(ctx(), e, gap[0], gap[1], side == 0 ? i : j)) return 0;
            redraw_entity(e, REDRAW_ERASE);
            if (!dbRegen(ctx(), e)) {
                redraw_entity(e, REDRAW_PLAIN);
                return 0;
            }
            redraw_entity(e, REDRAW_PLAIN);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Commands

namespace {

constexpr int kMaxNetPoints = 1000;
constexpr uint16_t kFillGiven = 0x40 | 0x80;  // a pattern fill with a colour or a pattern

static_assert(creation_numbers(opt::drawnet::layer, opt::drawnet::depth));
static_assert(pen_numbers(opt::drawnet::pen, opt::drawnet::pen_font, opt::drawnet::pen_weight));

// What drawnet keeps from one netline to the next. `next_label` runs on through the whole command,
// so the list of labels continues over successive netlines.
struct DrawNet {
    CreationOptions made;  // layer, depth, pen or line style, attributes
    bool square = true;
    const ValueNode* labels = nullptr;
    int next_label = 0;
    bool end_label = false;
    bool aligned = true;
    TextParameters text{};
    PatternFill fill{};
    bool use_fill = false;
    int text_font = 0, text_weight = 1;
};

void read_drawnet(const ValueNode* values, DrawNet& s) {
    creation_options(values, opt::drawnet::pen, &s.made);
    // A style switch that makes no line style ends drawnet (the other
    // drawing commands draw with the pen then).
    if (!s.made.has_style && find_option(opt::drawnet::style, values) && !find_option(opt::drawnet::pen, values))
        abort_command(ABORT_NORMAL);
    if (const ValueNode* v = find_option(opt::drawnet::square, values)) s.square = option_int(v, 0) != 0;
    s.labels = find_option(opt::drawnet::labels, values);
    s.end_label = find_option(opt::drawnet::endlabel, values) != nullptr;
    uint32_t mask = 0;
    text_options(values, &s.text, &s.fill, &s.text_font, &s.text_weight, &mask);
    s.use_fill = (s.fill.flags & kFillGiven) != 0;
    // Labels follow their segment unless the user asked for them as picked or gave an angle of
    // their own, which the alignment would overwrite.
    s.aligned = !find_option(opt::drawnet::aspicked, values) && !(mask & TEXT_MASK_ANGLE);
}

// The label text for a new netline: the next of the list, or the end label.
std::string label_text(DrawNet& s, int end_terminal) {
    if (s.labels && s.labels->count > 0 && option_text(s.labels, 0)) {
        // The list starts again when it is used up: with three labels the fourth netline gets the
        // first. A list takes precedence over the end label. An empty result means that no label
        // is placed, though the count has moved on.
        const char* t = option_text(s.labels, s.next_label % s.labels->count);
        ++s.next_label;
        return t ? t : "";
    }
    if (s.end_label) return end_label_text(end_terminal);
    return {};
}

// Turns the label along the segment of the netline nearest its place and
// sets it half its height above the segment.
void align_label(int netline, Point2* at, TextParameters* text) {
    NearestSegment ns{};
    if (!nearest_segment(ctx(), netline, at->x, at->y, &ns)) return;
    // The direction is turned to point right, or up for a vertical segment, so the text is not
    // upside down. A segment from (10,0) to (0,5) has dx = -10 and dy = 5, which becomes 10 and
    // -5, an angle of about -27 degrees.
    double dx = ns.second.x - ns.first.x, dy = ns.second.y - ns.first.y;
    if (std::fabs(dx) >= kSamePoint) {
        if (dx < 0) dx = -dx, dy = -dy;
    } else {
        dy = std::fabs(dy);
    }
    const double angle = dbAtan2(dy, dx);
    text->angle = static_cast<float>(angle);
    const Point2 seg[2] = {ns.first, ns.second};
    Point2 foot;
    double t = 0;
    project_point_on_line(*at, seg, &foot, &t);
    // (-sin, cos) is the direction at a right angle to the text, on its upper side. With height 2
    // on a horizontal segment the label stands 1 above the foot point.
    const double h = text->height / 2.0;
    *at = {foot.x - std::sin(angle) * h, foot.y + std::cos(angle) * h};
}

// Places the label of a new netline; *end becomes the end of the label's
// pick when one was made.
void place_label(DrawNet& s, int netline, const std::string& text, char* end) {
    const std::vector<Point2> pts = first_points(netline);
    if (pts.size() < 2) return;
    // Without a pick the label goes to the middle of the first segment.
    Point2 at{(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2};
    // A ':' after the netline's points announces a place for the label. Once it is picked, the end
    // of that pick replaces *end, which then decides whether another netline follows.
    if (*end == ':') {
        const Picks r = identify_locations(kActiveViewport, 1, LOCS_PLAIN, msg::kelda::pick_label_place, nullptr,
                                           nullptr);
        if (!r) abort_command(ABORT_LOCATION_PICK);
        if (r->count == 1) {
            at = r->points[0];
            *end = r->end;
        }
    }
    // The angle is set in a copy of the parameters, so the alignment of one label does not carry
    // over to the next netline.
    TextParameters params = s.text;
    if (s.aligned) align_label(netline, &at, &params);
    const int label = new_text_entity(text.c_str(), at.x, at.y, 0, &params, s.use_fill ? &s.fill : nullptr,
                                      s.made.layer, s.made.depth, s.text_font, s.text_weight, kActiveViewport, 1);
    if (!label) return;
    redraw_entity(label, REDRAW_PLAIN);
    const int16_t id = static_cast<int16_t>(label);
    dbConnect(ctx(), netline, &id, 1, RecordType::CHILD_LIST, kLinkLabelText);
    dbStackUndo(ctx(), label, kUndoCreated);
}

// One netline from picked points; the input's end character.
char draw_one_netline(DrawNet& s) {
    Picks r = identify_locations(kActiveViewport, kMaxNetPoints, LOCS_NETLINE, msg::kelda::pick_netline_points, nullptr,
                                 nullptr);
    if (!r) abort_command(ABORT_LOCATION_PICK);
    if (r->count < 2) give_up(came_short(r));
    // Points that are all one place are a pick that came short too.
    const PickEnd pick = came_short(r);
    // The points and the end character are copied out before the pick result is released, and the
    // points are changed from here on.
    std::vector<Point2> pts(r->points, r->points + r->count);
    char end = r->end;
    r.reset();
    // Repeated points and points on a straight run are removed in place. The vector is not
    // shortened, so from here on only the points up to `last` count.
    int last = clean_point_list(pts.data(), static_cast<int>(pts.size()) - 1, kSamePoint,
                                CLEAN_REPEATS | CLEAN_STRAIGHT, kSamePoint);
    if (last < 1) give_up(pick);
    int ends[2] = {0, 0};
    EndMade made[2] = {EndMade::nothing, EndMade::nothing};
    // An end that fails gives up this netline and not the command: the end character is returned,
    // and drawnet goes on if it is ':'.
    if (!find_net_end(&pts[0], 0, ends, s.made.layer, s.made.depth, &made[0])) return end;
    if (!find_net_end(&pts[static_cast<size_t>(last)], 1, ends, s.made.layer, s.made.depth, &made[1])) {
        // Nothing is drawn: what the start made goes again.
        undo_net_end(ends[0], made[0]);
        return end;
    }
    for (int t : ends)
        if (t) dbStackUndo(ctx(), t, kUndoChanged);
    // Squaring waits until both ends are found, because find_net_end may have moved the end points
    // onto terminals.
    if (s.square) last = orthogonal_points(pts.data(), last, 0);
    if (last < 1) return end;
    const int n = new_netline(pts.data(), last, ends[0], ends[1], s.made.soft(), s.made.layer, s.made.depth,
                              s.made.hard_font, s.made.weight, kActiveViewport, 1);
    if (!n) {
        // Nothing is drawn: what the ends made goes again.
        undo_net_end(ends[1], made[1]);
        undo_net_end(ends[0], made[0]);
        abort_command(ABORT_NOT_CREATED);
    }
    redraw_entity(n, REDRAW_PLAIN);
    attach_attributes(n, s.made.attributes);
    dbStackUndo(ctx(), n, kUndoCreated);
    // The label text is taken after the netline exists, so a netline that was not drawn uses up no
    // label from the list.
    const std::string text = label_text(s, ends[1]);
    if (!text.empty()) place_label(s, n, text, &end);
    return end;
}

// Draw Netline [Layer n] [Depth n] [Square 0|1] [Labels s,...] [Endlabel] [Aspicked] [Pen [Font n] [Weight n] |
//     Style ...] [Labelfont n] [Labelweight n] [Text ...] [Attributes ...] : points ... [: label place] [: ...]
void drawnet(ValueNode* values, char) {
    DrawNet s;
    read_drawnet(values, s);
    while (draw_one_netline(s) == ':') {
    }
    abort_command(ABORT_NORMAL);
}

// The allowed connections of brknet's junction by choice index.
constexpr int kBrknetAllowed[] = {2, 3, 4, kTerminalAnyCount};
constexpr int kBrknetDefaultAllowed = 3;

// One netline picked and kept highlighted; the command ends unless the pick
// ended with ':'.
int pick_one_netline(int prompt) {
    const Picks r = pick_entities(1, ENTS_KEEP_HIGHLIGHTS, prompt, {EntityType::NETLINE});
    // The give-up calls do not return; the lines after them use the pick without another test. The
    // break point or route has to follow in the same input, hence the demand for ':'.
    if (!r || r->count == 0) give_up(r);
    if (r->end != ':') give_up_before(Wanted::points, r);
    return r->ids[0];
}

// Break Netline [Allowed 2|3|4|Any] : netline break point [: ...]
void brknet(ValueNode* values, char) {
    int allowed = kBrknetDefaultAllowed;
    // The choices begin at 2 because the two halves of the netline already take two connections of
    // the junction. Index 1 gives 3, and an index outside the table keeps the default.
    if (const ValueNode* v = find_option(opt::brknet::allowed, values); v && v->int_value >= 0 && v->int_value <= 3)
        allowed = kBrknetAllowed[v->int_value];
    for (;;) {
        const int n = pick_one_netline(msg::kelda::pick_netline);
        Picks r = identify_locations(kActiveViewport, 1, LOCS_PLAIN, msg::kelda::pick_break_point, nullptr, nullptr);
        const int16_t id = static_cast<int16_t>(n);
        // The highlight comes off before the pick is tested, so it is gone on the failing path
        // too.
        unhighlight_entities(&id, 1);
        if (!r || r->count == 0) give_up_after(came_short(r), nullptr, 0);
        const Point2 at = r->points[0];
        const char end = r->end;
        r.reset();
        break_netline_near(n, at, allowed);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

constexpr int kMaxSquarePicks = 10000;
constexpr int kMaxRoutePoints = 1000;

void square_netlines(double tolerance) {
    const Picks r = pick_entities(kMaxSquarePicks, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_netline,
                                  {EntityType::NETLINE});
    if (!r || r->count == 0) abort_command(ABORT_NORMAL);
    for (int i = 0; i < r->count; ++i) {
        const int n = r->ids[i];
        unhighlight_entities(&r->ids[i], 1);
        std::vector<Point2> pts = first_points(n);
        if (pts.empty()) continue;
        redraw_entity(n, REDRAW_ERASE);
        dbStackUndo(ctx(), n, kUndoChanged);
        GapMap squared;
        // The points are changed in place and the index of the new last one is returned, while
        // `squared` records where the old segments went. The map is needed after the points are
        // stored, to move the gaps along with them.
        const int last = orthogonal_points(pts.data(), static_cast<int>(pts.size()) - 1, tolerance, &squared);
        // Squaring can leave fewer points, and the leftovers must not be stored. A returned 2
        // keeps three points.
        pts.resize(static_cast<size_t>(std::max(last, 0)) + 1);
        store_first_points(n, pts);
        carry_entity_gaps(n, squared);
        if (dbRegen(ctx(), n)) redraw_entity(n, REDRAW_PLAIN);
    }
}

// Change Netline [Square] [Tolerance r] : netlines ... | : netline route points [: ...]
void chgnet(ValueNode* values, char) {
    const double tolerance = real_option(values, opt::chgnet::tolerance);
    if (find_option(opt::chgnet::square, values)) {
        square_netlines(tolerance);
        abort_command(ABORT_NORMAL);
    }
    for (;;) {
        const int n = pick_one_netline(msg::kelda::pick_netline);
        const Picks r = identify_locations(kActiveViewport, kMaxRoutePoints, LOCS_NETLINE,
                                           msg::kelda::pick_new_route_points, nullptr, nullptr);
        const int16_t id = static_cast<int16_t>(n);
        unhighlight_entities(&id, 1);
        // A route needs two points at least; with fewer the netline stays as it was and the
        // command ends.
        if (!r || r->count < 2) give_up_after(pick_end(r), nullptr, 0);
        replace_coord_run(n, r->points, r->count);
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

constexpr double kDefaultGapWidth = 0.25;
constexpr int kMaxCrossingPicks = 5000;

// Hide Crossing [Width r] [Which 0|1] : lines ... [: ...]
void hidecros(ValueNode* values, char) {
    const ValueNode* width_v = find_option(opt::hidecros::width, values);
    const ValueNode* which_v = find_option(opt::hidecros::which, values);
    const double width = width_v ? option_real(width_v, 0) : kDefaultGapWidth;
    const int which = which_v ? option_int(which_v, 0) : 1;
    for (;;) {
        Picks r = pick_entities(kMaxCrossingPicks, ENTS_PLAIN, msg::kelda::pick_lines_to_gap,
                                {EntityType::STRING, EntityType::LINE, EntityType::NETLINE});
        if (!r || r->end == 0) abort_command(ABORT_ENTITY_PICK);
        if (r->count == 0) abort_command(ABORT_NORMAL);
        const char end = r->end;
        std::vector<int> ids(r->ids, r->ids + r->count);
        r.reset();
        std::vector<std::vector<Point2>> lists;
        std::vector<std::array<double, 4>> boxes;
        for (int e : ids) {
            std::vector<Point2> pts = first_points(e);
            // The points of the whole pick are read before the first gap is cut, so an entity
            // without points ends the command with nothing changed.
            if (pts.empty()) abort_command(ABORT_NORMAL);
            // Only the first two points of a line are its segment here, and more would add
            // segments to test.
            if (dbEntityType(ctx(), e) == EntityType::LINE) pts.resize(std::min<size_t>(pts.size(), 2));
            std::array<double, 4> box{};
            points_box(pts.data(), static_cast<int>(pts.size()), box.data());
            lists.push_back(std::move(pts));
            boxes.push_back(box);
        }
        int count = 0;
        // j starts at i, so each pair is looked at once and an entity is also checked against
        // itself for a netline that crosses its own path. The box test passes over pairs that
        // cannot meet before the segments are compared one by one.
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i; j < ids.size(); ++j) {
                const auto& a = lists[i];
                const auto& b = lists[j];
                if (!segment_box_overlap(boxes[i].data(), b.data(), static_cast<int>(b.size()))) continue;
                if (!cut_crossing_gaps(ids[i], a.data(), static_cast<int>(a.size()) - 1, ids[j], b.data(),
                                       static_cast<int>(b.size()) - 1, width, which, &count))
                    abort_command(ABORT_NORMAL);
            }
        print_message("app_msg", msg::app::gaps_cut, count);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

constexpr int kMaxClearPicks = 10000;

void clear_all_gaps() {
    const Picks r = pick_entities(kMaxClearPicks, ENTS_PLAIN, msg::kelda::identify_entities,
                                  {EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE, EntityType::LINE,
                                   EntityType::SPLINE, EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    if (!r) abort_command(ABORT_NORMAL);
    for (int i = 0; i < r->count; ++i) {
        const int e = r->ids[i];
        // Entities without gaps are passed over before their undo state is stacked, so they are
        // neither recorded nor redrawn.
        if (!dbGetSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1)) continue;
        dbStackUndo(ctx(), e, kUndoChanged);
        redraw_entity(e, REDRAW_ERASE);
        set_entity_gaps(e, {});
        if (dbRegen(ctx(), e)) redraw_entity(e, REDRAW_PLAIN);
    }
    // This function ends the command itself; the endless loop in clrint relies on it.
    if (r->end != ':') abort_command(ABORT_NORMAL);
}

// Removes the gap nearest a picked point; false to end the command.
bool clear_one_gap() {
    Picks r = pick_entities(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_entity_to_remove_gap_from,
                            {EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE, EntityType::LINE,
                             EntityType::SPLINE, EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    if (!r || r->count != 1) {
        if (r) unhighlight_entities(r->ids, r->count);
        return false;
    }
    const int e = r->ids[0];
    // The end of the first pick counts only when the entity has no gaps, since no second pick is
    // then made. Otherwise the end of the gap pick decides.
    const char picked_end = r->end;
    r.reset();
    const int16_t id = static_cast<int16_t>(e);
    std::vector<HideGap> gaps = entity_gaps(e);
    if (gaps.empty()) {
        unhighlight_entities(&id, 1);
        print_message("app_msg", msg::app::entity_has_no_gaps);
        return picked_end == ':';
    }
    Picks at = identify_locations(kActiveViewport, 1, LOCS_PLAIN, msg::kelda::pick_gap_to_remove, nullptr, nullptr);
    unhighlight_entities(&id, 1);
    if (!at || at->count != 1) return false;
    const Point2 pick = at->points[0];
    const char end = at->end;
    at.reset();
    size_t nearest = 0;
    double best = -1;
    // A gap is a range of curve parameters, so its middle is turned into a point and compared with
    // the pick: a gap from 1.2 to 1.6 is measured at 1.4. best = -1 means that none has been
    // measured yet, and of equally near gaps the first stays.
    for (size_t i = 0; i < gaps.size(); ++i) {
        Point2 out[2];
        if (!entity_snap_point(e, SNAP_AT_PARAMETER, {(gaps[i].start + gaps[i].end) / 2, 0}, out, nullptr)) continue;
        const double d = point_distance(out[0], pick);
        if (best < 0 || d < best) best = d, nearest = i;
    }
    dbStackUndo(ctx(), e, kUndoChanged);
    redraw_entity(e, REDRAW_ERASE);
    // One gap is taken out of the list read earlier and the rest is written back whole; the entity
    // is erased first, while its old drawing is still current.
    gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(nearest));
    set_entity_gaps(e, gaps);
    if (dbRegen(ctx(), e)) redraw_entity(e, REDRAW_PLAIN);
    return end == ':';
}

// Clear Crossing [One] : entities ... [: ...] | with One: entity gap [: ...]
void clrint(ValueNode* values, char) {
    if (!find_option(opt::clrint::one, values)) {
        // The loop has no exit of its own: clear_all_gaps ends the command when a pick fails or
        // does not end with ':'.
        for (;;) clear_all_gaps();
    }
    while (clear_one_gap()) {
    }
    abort_command(ABORT_NORMAL);
}

}  // namespace

// Ties the netline commands to their handlers above, which are local to the unnamed namespace.
void network_register_netlines() {
    register_command_handler("drawnet", drawnet);
    register_command_handler("brknet", brknet);
    register_command_handler("chgnet", chgnet);
    register_command_handler("hidecros", hidecros);
    register_command_handler("clrint", clrint);
}
