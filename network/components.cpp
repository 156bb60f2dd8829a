// Components on netlines: drawcomp places a symbol into a netline and cuts
// the netline at the component's terminals, so that the upstream half ends
// at the component's first terminal and the downstream half starts at its
// last; delcomp deletes components and joins the netlines they cut, into one
// netline again or at a new junction.
//
// While a component is inserted, each of its terminals that lies on the
// netline is known with the index of the segment it lies on; that index is
// kept in a map of the insertion (TerminalsOnNetline), not in the entity.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/input.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/hidegaps.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "network/components.h"
#include "network/netmodel.h"
#include "network/network.h"
#include "objects/attributes.h"
#include "objects/symbols.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumwin/lumwin.h"
#include "ui/attpage.h"

using cmd::ctx;

namespace {

constexpr double kOnPoint = 0.001;  // a terminal this close to a vertex takes its place

// Zero means no entity, and a negative type from the database marks a number that no longer names
// one. `rejoin_netlines` needs this test because its records outlast the deletion of the
// component.
bool alive(int e) { return e > 0 && dbEntityType(ctx(), e) >= 0; }

// The test is made on each axis by itself, so the reach is a small square and a difference of
// exactly `kOnPoint` no longer counts as near.
bool near_point(Point2 a, Point2 b) { return std::fabs(a.x - b.x) < kOnPoint && std::fabs(a.y - b.y) < kOnPoint; }

}  // namespace

// ---------------------------------------------------------------------------
// Building and inserting

int build_component(Point2 at, int iso, const SymbolParameters* params, const char* name, const char* label,
                    int netline, int layer, int depth, int font, int weight) {
    // `dbBuildSymbol` hands back the definition's own attributes here, and they go straight on to
    // the instance. `netline` is not changed in this method; it only lends its looks to inner
    // netlines marked "Inherit". The result is 0 when no instance could be made.
    AttributeNode* own = nullptr;
    const int first = dbBuildSymbol(ctx(), name, kBuildPlace, params, &at, 1, iso, active_viewport, active_layer,
                                    active_depth, 0, &own);
    const int instance = link_symbol_instance(first, own, &at, iso, 1, params, name, layer, depth, font, weight);
    if (!instance) return 0;
    if (dbRegen(ctx(), instance)) redraw_entity(instance, REDRAW_PLAIN);
    renumber_member_lists(first);
    int pen_font = 0, pen_weight = 1;
    KdFont style{};
    // The pen is read once, before the loop, because each inheriting part gets the same one.
    // `style` is passed on only when the pen kind is 3; for other kinds the font number and weight
    // do the work.
    const int pen_kind = entity_font_data(netline, &pen_font, &pen_weight, &style);
    // Each part is linked to the instance before it is changed and regenerated, and its creation
    // goes on the undo stack last, when label, layer, depth and font are final.
    for (int p = first; p; p = dbPartNext(ctx(), p)) {
        const int16_t child = static_cast<int16_t>(p);
        dbConnect(ctx(), instance, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        const int type = dbEntityType(ctx(), p);
        if (type == EntityType::TEXT && label) substitute_label_tag(p, label);
        if (type == EntityType::NETLINE && has_attribute(p, "Inherit")) {
            // The netline inside the component looks like the one it cuts.
            dbSetLayer(ctx(), p, dbEntityLayer(ctx(), netline));
            dbSetDepth(ctx(), p, dbEntityDepth(ctx(), netline));
            // The part brings font records of its own from the symbol definition. Each kind is
            // deleted until none is left, so that the pen attached next is the only one the part
            // has.
            for (int sub : {kFontDataPen, 2, kFontDataKdFont})
                while (dbDeleteSrec(ctx(), p, RecordType::FONT_DATA, sub, 1)) {
                }
            attach_font_data(p, pen_kind == 3 ? &style : nullptr, pen_font, pen_weight);
        }
        dbRegen(ctx(), p);
        redraw_entity(p, REDRAW_PLAIN);
        dbStackUndo(ctx(), p, kUndoCreated);
    }
    // Made before its parts, the instance drew the whole definition; with
    // its parts in place it shows only its insertion point.
    if (first && dbRegen(ctx(), instance)) redraw_entity(instance, REDRAW_PLAIN);
    return instance;
}

// Collects the component's terminals that can still take a netline and lie on this one, each with
// its segment index. An empty result means the component cannot be inserted, and
// `insert_component` stops there.
TerminalsOnNetline component_terminals_on_netline(int instance, int netline) {
    TerminalsOnNetline out;
    int16_t* family = nullptr;
    const int n = dbGenerateFamily(ctx(), instance, &family, 0);
    for (int i = 0; i < n; ++i) {
        const int t = family[i];
        // A full terminal is passed over even if it lies exactly on the netline, since the cut has
        // to link a netline to it.
        if (dbEntityType(ctx(), t) != EntityType::TERMINAL || terminal_flow_state(t, nullptr) == FLOW_FULL) continue;
        Point2 at;
        NearestSegment ns{};
        if (!read_first_point(ctx(), t, &at) || !nearest_segment(ctx(), netline, at.x, at.y, &ns)) continue;
        const Point2 seg[2] = {ns.first, ns.second};
        // `nearest_segment` gives a segment however far away the terminal is, so the terminal must
        // still be shown to lie on it.
        if (!point_on_segment(at, seg)) continue;
        out.terminals.push_back(t);
        out.segment[t] = ns.segment;
    }
    std::free(family);
    // A single terminal has to end the upstream half and also start the downstream half. One that
    // allows only one direction cannot do both, so it is dropped and the list becomes empty.
    if (out.terminals.size() == 1 && terminal_flow_state(out.terminals[0], nullptr) != FLOW_EITHER)
        out.terminals.clear();
    return out;
}

// Picks the terminal where the upstream half ends and the one where the downstream half starts.
// The list must not be empty. The result is 1 when one terminal serves both ends and 2 when they
// were chosen from several; only in the second case does the caller look at the direction of the
// inner flow.
int choose_component_ends(const TerminalsOnNetline& on, int netline, int* upstream, int* downstream) {
    if (on.terminals.size() == 1) {
        *upstream = *downstream = on.terminals[0];
        return 1;
    }
    // Terminals are ranked by segment index first and by distance from that segment's first vertex
    // second. On a netline (0,0), (10,0), (20,0) with terminals at x = 4 and x = 6, both are on
    // segment 0 at distances 4 and 6, so the first becomes upstream and the second downstream.
    const std::vector<Point2> pts = first_points(netline);
    int low = 0, high = 0;
    bool first = true;
    for (int t : on.terminals) {
        const int k = on.segment.at(t);
        if (first || k < low) low = k;
        if (first || k > high) high = k;
        first = false;
    }
    double best_up = -1, best_down = -1;
    for (int t : on.terminals) {
        Point2 at{};
        read_first_point(ctx(), t, &at);
        const int k = on.segment.at(t);
        if (k == low) {
            const double d = point_distance(at, pts[static_cast<size_t>(low)]);
            if (best_up < 0 || d < best_up) best_up = d, *upstream = t;
        }
        if (k == high) {
            const double d = point_distance(at, pts[static_cast<size_t>(high)]);
            // On equal distances the later terminal wins here, while the upstream search keeps the
            // earlier one. Two terminals at the same distance on one segment therefore still give
            // two different ends.
            if (best_down < 0 || d >= best_down) best_down = d, *downstream = t;
        }
    }
    return 2;
}

// Netline `n` keeps its number and becomes the upstream half; a copy becomes the downstream half.
// The result is 0 if the copy cannot be made or the points cannot be stored, and in the latter
// case `n` gets its old points back and the copy is deleted, before any link has been touched.
int cut_netline_into_component(int n, int upstream, int downstream, const TerminalsOnNetline& on, int instance) {
    const int copy = copy_netline(n);
    if (!copy) return 0;
    // The old state is recorded before the first change, so that undo can bring back the uncut
    // netline and the terminals' former links.
    for (int e : {n, upstream, downstream}) dbStackUndo(ctx(), e, kUndoChanged);
    const std::vector<Point2> pts = first_points(n);
    const int last = static_cast<int>(pts.size()) - 1;
    Point2 up{}, down{};
    read_first_point(ctx(), upstream, &up);
    read_first_point(ctx(), downstream, &down);
    const int k = on.segment.at(upstream), j = on.segment.at(downstream);
    // The upstream half takes the vertices up to the start of the terminal's segment, then the
    // terminal. With points (0,0), (10,0), (20,0) and terminals at x = 4 and x = 6 on segment 0,
    // the halves are (0,0), (4,0) and (6,0), (10,0), (20,0).
    std::vector<Point2> first(pts.begin(), pts.begin() + k + 1);
    // A terminal on the segment's first vertex replaces it, which avoids a segment of no length.
    // At k = 0 that vertex is the netline's start and must stay, or the half would have a single
    // point.
    if (k > 0 && near_point(up, first.back())) first.back() = up;
    else first.push_back(up);
    std::vector<Point2> second{down};
    for (int i = j + 1; i <= last; ++i) second.push_back(pts[static_cast<size_t>(i)]);
    // The same rule for the downstream half: a vertex that coincides with the terminal is dropped,
    // unless it is the netline's last point, which the half needs as its second point.
    if (j + 1 != last && second.size() > 1 && near_point(down, second[1])) second.erase(second.begin() + 1);
    if (!store_first_points(n, first) || !store_first_points(copy, second)) {
        store_first_points(n, pts);
        redraw_entity(n, REDRAW_PLAIN);
        dbDeleteEntity(ctx(), copy);
        return 0;
    }
    drop_member_lists(copy);
    register_attribute_values(copy);
    // The terminal that ended the whole netline now belongs at the end of the downstream half. It
    // has to be read and released before `upstream` is linked, because afterwards the end link of
    // `n` leads to the component.
    const int end = netline_terminal(n, kLinkNetEnd);
    if (end) {
        dbStackUndo(ctx(), end, kUndoChanged);
        disconnect_netline(end, n, kLinkNetEnd);
    }
    connect_netline(upstream, n, kLinkNetEnd);
    connect_netline(downstream, copy, kLinkNetStart);
    connect_netline(end, copy, kLinkNetEnd);
    // The hide lists were recorded for the uncut run of points, so they are removed from both
    // halves before these are regenerated with their new points.
    for (int e : {n, copy}) dbDeleteSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1);
    for (int e : {n, copy})
        if (dbRegen(ctx(), e)) redraw_entity(e, REDRAW_PLAIN);
    dbStackUndo(ctx(), copy, kUndoCreated);
    // The page is opened last, once the cut has succeeded; a component that did not fit never gets
    // this far. The attribute "AttPage" names the page, and an empty value opens none.
    if (const char* page = dbHasTextAttr(ctx(), instance, "AttPage"); page && *page) attribute_page(instance, page, 1);
    return 1;
}

// Ties an already built instance into the netline. On 0 the instance is still in the drawing and
// the caller has to delete it, as `place_at` does. Only the flow contention prints a message here;
// `explain_unfit` covers the terminals.
int insert_component(int instance, int netline) {
    const TerminalsOnNetline on = component_terminals_on_netline(instance, netline);
    if (on.terminals.empty()) return 0;
    int upstream = 0, downstream = 0;
    if (choose_component_ends(on, netline, &upstream, &downstream) == 2 &&
        terminal_flow_state(upstream, nullptr) == FLOW_MUST_START) {
        // The component's inner flow runs against the netline: turn it.
        const int inner = dbFirstIndex(ctx(), upstream, RecordType::CHILD_LIST, kLinkNetEnd);
        // The upstream terminal receives the netline's flow, so it cannot be one that must start a
        // netline. Turning helps only if the traced inner path runs exactly from `downstream` to
        // `upstream`; with another path, or if the reversal fails, the insertion is refused.
        NetTrace* trace = inner ? dbTraceNet(ctx(), inner, nullptr) : nullptr;
        const bool turned = trace && trace->ids[0] == downstream && trace->ids[trace->count - 1] == upstream &&
                            reverse_net_flow(trace);
        dbFreeTrace(&trace);
        if (!turned) {
            print_message("app_msg", msg::app::component_flow_contention);
            return 0;
        }
    }
    return cut_netline_into_component(netline, upstream, downstream, on, instance);
}

// ---------------------------------------------------------------------------
// Deleting and rejoining

int family_level_of(int id, const FamilyLevel* family) {
    // The result is 1 for an id in the first level, which holds the instance itself, 2 for one in
    // any later level, and 0 for an id outside the family. The callers below use it as a plain yes
    // or no.
    int level = 1;
    for (const FamilyLevel* l = family; l; l = l->next, level = 2)
        for (int i = 0; i < l->count; ++i)
            if (l->ids[i] == id) return level;
    return 0;
}

// Finds the netlines that join the component to the rest of the drawing and releases the end that
// is tied to it. Side 0 means the netline started at the component, side 1 that it ended there.
// The records are what `rejoin_netlines` works from, so this must run before the family is
// deleted.
std::vector<CutOff> detach_component_netlines(int instance) {
    std::vector<CutOff> out;
    int16_t root = static_cast<int16_t>(instance);
    FamilyLevel family{nullptr, &root, 1};
    if (!collect_family(&family)) return out;
    for (const FamilyLevel* l = &family; l; l = l->next)
        for (int i = 0; i < l->count; ++i) {
            const int n = l->ids[i];
            if (dbEntityType(ctx(), n) != EntityType::NETLINE) continue;
            const int start = netline_terminal(n, kLinkNetStart), end = netline_terminal(n, kLinkNetEnd);
            const bool from_inside = start && family_level_of(start, &family);
            const bool to_inside = end && family_level_of(end, &family);
            // One that leaves the component and comes back to it has both ends inside as well, so
            // it is not recorded.
            if (from_inside == to_inside) continue;  // inside the component, or not tied to it
            out.push_back({n, from_inside ? 0 : 1});
        }
    free_family(&family);
    // The links are changed in a second pass, when the set of cut netlines is complete and the
    // family list has been released.
    for (const CutOff& c : out) {
        dbStackUndo(ctx(), c.netline, kUndoChanged);
        const int kind = c.side == 0 ? kLinkNetStart : kLinkNetEnd;
        disconnect_netline(netline_terminal(c.netline, kind), c.netline, kind);
    }
    return out;
}

namespace {

// Netlines A (it ended at the component) and B (it started there) become
// one: A runs on along B, bent where the lines of their end segments meet.
bool join_netlines(int a, int b) {
    if (dbFirstIndex(ctx(), b, RecordType::CHILD_LIST, kLinkAnyKind)) return false;  // B carries labels
    std::vector<Point2> pa = first_points(a);
    const std::vector<Point2> pb = first_points(b);
    if (pa.size() < 2 || pb.size() < 2) return false;
    const Point2 sa[2] = {pa[pa.size() - 2], pa.back()}, sb[2] = {pb[0], pb[1]};
    Point2 x;
    // If A ends (0,0), (4,0) and B starts (6,2), (6,8), the lines meet at (6,0) and the result is
    // (0,0), (6,0), (6,8). Without a meeting point both touching ends are left out: (0,0), (4,0)
    // and (6,0), (10,0) become (0,0), (10,0).
    const bool meet = line_line_intersection(sa, sb, &x) != 0;
    const std::vector<Point2> old_a = pa;
    pa.pop_back();
    if (meet) pa.push_back(x);
    pa.insert(pa.end(), pb.begin() + 1, pb.end());
    // A keeps its gaps and takes B's, each end segment's where it still
    // runs along the joined netline.
    const int la = static_cast<int>(old_a.size()) - 1, joint = la - 1 + (meet ? 1 : 0);
    GapMap from_a, from_b;
    from_a.keep_run(0, 0, la - 1);
    from_a.follow_if_along(la - 1, sa[0], sa[1], la - 1, pa[size_t(la) - 1], pa[size_t(la)]);
    from_b.follow_if_along(0, sb[0], sb[1], joint, pa[size_t(joint)], pa[size_t(joint) + 1]);
    // B's segments after its first are unchanged and only get new numbers, from `joint + 1` on.
    // There are two fewer of them than B has points.
    from_b.keep_run(1, joint + 1, static_cast<int>(pb.size()) - 2);
    std::vector<HideGap> gaps = from_a.carry(entity_gaps(a));
    for (const HideGap& g : from_b.carry(entity_gaps(b))) gaps.push_back(g);
    redraw_entity(a, REDRAW_ERASE);
    dbStackUndo(ctx(), a, kUndoChanged);
    const std::vector<Point2> old = first_points(a);
    const std::vector<HideGap> old_gaps = entity_gaps(a);
    // Points, gaps and regeneration succeed together or not at all. On failure A gets its old
    // points and gaps back, B has not been touched, and the caller makes a junction instead.
    if (!store_first_points(a, pa) || !set_entity_gaps(a, GapMap::joined(gaps)) || !dbRegen(ctx(), a)) {
        store_first_points(a, old);
        set_entity_gaps(a, old_gaps);
        dbRegen(ctx(), a);
        redraw_entity(a, REDRAW_PLAIN);
        return false;
    }
    // B's end terminal is read while B is still linked and is passed to A. After the unlinking
    // below it could no longer be found from B.
    if (const int end = netline_terminal(b, kLinkNetEnd)) {
        dbStackUndo(ctx(), end, kUndoChanged);
        connect_netline(end, a, kLinkNetEnd);
    }
    dbStackUndo(ctx(), b, kUndoDeleted);
    dbUnlink(ctx(), b, kUnlinkAll, kLinkAnyKind);
    redraw_entity(b, REDRAW_ERASE);
    dbDeleteEntity(ctx(), b);
    redraw_entity(a, REDRAW_PLAIN);
    return true;
}

// Makes a free terminal at `at` and leads each cut netline to it. If the terminal cannot be made,
// the netlines stay as they are, with open ends.
void make_junction(const std::vector<CutOff>& cut, Point2 at, int allowed, int layer, int depth) {
    const int t = make_terminal(at, kTerminalFree, allowed, layer, depth, kActiveViewport);
    if (!t) return;
    for (const CutOff& c : cut) {
        std::vector<Point2> pts = first_points(c.netline);
        if (pts.empty()) continue;
        redraw_entity(c.netline, REDRAW_ERASE);
        dbStackUndo(ctx(), c.netline, kUndoChanged);
        // The component's terminals may have lain away from `at`, so the loose end is moved there.
        // The old points are kept to work out how the netline's gaps follow its changed end
        // segment.
        const std::vector<Point2> before = pts;
        (c.side == 0 ? pts.front() : pts.back()) = at;
        store_first_points(c.netline, pts);
        carry_entity_gaps(c.netline, moved_points_map(before, pts));
        if (dbRegen(ctx(), c.netline)) redraw_entity(c.netline, REDRAW_PLAIN);
        connect_netline(t, c.netline, c.side == 0 ? kLinkNetStart : kLinkNetEnd);
    }
}

}  // namespace

// Decides how the loose ends left by a deleted component are closed. Fewer than two or more than
// four netlines are left open. One incoming and one outgoing netline are joined into one if
// possible; the other cases, and a failed join, get a junction.
void rejoin_netlines(const std::vector<CutOff>& records, Point2 at, int layer, int depth) {
    std::vector<CutOff> cut;
    for (const CutOff& c : records)
        if (c.side >= 0 && alive(c.netline)) cut.push_back(c);
    const int count = static_cast<int>(cut.size());
    // Side 0 means that the netline started at the component, so the flow left the component
    // through it.
    const int outgoing = static_cast<int>(
        std::count_if(cut.begin(), cut.end(), [](const CutOff& c) { return c.side == 0; }));
    if (count < 2 || count > 4) return;
    int allowed = 0;
    if (count == 2 && outgoing == 1) {
        const CutOff& in = cut[0].side == 1 ? cut[0] : cut[1];
        const CutOff& out = cut[0].side == 0 ? cut[0] : cut[1];
        if (join_netlines(in.netline, out.netline)) return;
        allowed = 2;
    } else if (count == 2) {
        allowed = 3;
    } else if (count == 3) {
        // With three netlines the value is 3 if there are both incoming and outgoing ones, and 4
        // if they all run the same way. Four that all run the same way get no junction at all.
        allowed = outgoing > 0 && outgoing < 3 ? 3 : 4;
    } else {
        if (outgoing == 0 || outgoing == 4) return;
        allowed = 4;
    }
    make_junction(cut, at, allowed, layer, depth);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Identification flags.
enum : int {
    ENTS_NETLINE_AT = ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS,
    LOCS_GHOST_FIXED = LOCS_GHOST,
    LOCS_GHOST_TURNING = LOCS_GHOST | LOCS_TURN_CODES,
};

// Both limits lie 0.001 below the exact angle. A segment at a quarter turn (1.5708) is therefore
// turned over to 4.7124, while one already at 4.7124 stays, so vertical netlines give the same
// angle whichever way they run.
constexpr double kUprightLow = 1.5697963267948967;  // a little above a quarter turn
constexpr double kUprightHigh = 4.711388980384689;  // a little below three quarters
constexpr int kTurnCodeMirror = 1;

// The settings of one run of the command. They live through all its netlines and places:
// `params.angle` is set anew for each place while `follow` holds, and `params.flags` is changed
// for one round of places and then restored.
struct DrawComponent {
    std::string name, label;
    SymbolParameters params{};
    // Added to the netline's direction at each place. As an explicit angle switches `follow` off,
    // what remains here for a following component is the half turn of the other mirror.
    double base_angle = 0;
    bool follow = true;       // the component turns along the netline
    bool fixed_turn = false;  // the ghost gives no turn codes
    bool upright = false;
    int layer = kActiveLayer, depth = kActiveDepth, font = 0, weight = 1, iso = 0, mode = 1;
    AttributeNode* attributes = nullptr;
    bool label_reported = false;  // a symbol without a label holder was named once
};

using angles::fold;

void read_component_options(const ValueNode* values, DrawComponent& s) {
    SymbolParameters& p = s.params;
    p.x_scale = p.y_scale = 1.0;
    if (find_option(opt::drawcomp::transform, values)) {
        // A scale of 0 is ignored and leaves the value at 1. The separate x and y scales are read
        // afterwards, so each overrides the common one on its own axis.
        if (const ValueNode* v = find_option(opt::drawcomp::transform_scale, values); v && option_real(v, 0) != 0)
            p.x_scale = p.y_scale = option_real(v, 0);
        if (const ValueNode* v = find_option(opt::drawcomp::transform_xscale, values); v && option_real(v, 0) != 0)
            p.x_scale = option_real(v, 0);
        if (const ValueNode* v = find_option(opt::drawcomp::transform_yscale, values); v && option_real(v, 0) != 0)
            p.y_scale = option_real(v, 0);
        if (const ValueNode* v = find_option(opt::drawcomp::transform_angle, values))
            p.angle = fold(option_real(v, 0) / cmd::kDegreeShort);
        if (find_option(opt::drawcomp::transform_mirror, values)) p.flags |= kSymbolMirrored;
        // Mirroring about the other axis is the plain mirror followed by a half turn. It must come
        // after the angle has been read, or that would overwrite the half turn.
        if (find_option(opt::drawcomp::transform_othermirror, values)) {
            p.flags |= kSymbolMirrored;
            p.angle = fold(p.angle + cmd::kPi);
        }
        // The symbol flags 0x04 to 0x80, one switch each.
        static const struct {
            int option;
            uint16_t bit;
        } flags[] = {{opt::drawcomp::transform_nounits, 0x04},      {opt::drawcomp::transform_textrotateoff, 0x08},
                     {opt::drawcomp::transform_textscaleoff, 0x10}, {opt::drawcomp::transform_textmirroroff, 0x20},
                     {opt::drawcomp::transform_flag40, 0x40},       {opt::drawcomp::transform_flag80, 0x80}};
        for (const auto& f : flags)
            if (find_option(f.option, values)) p.flags |= f.bit;
    }
    if (find_option(opt::drawcomp::followlayer, values)) p.flags |= kSymbolFollowLayer;
    if (find_option(opt::drawcomp::followdepth, values)) p.flags |= kSymbolFollowDepth;
    if (const ValueNode* v = find_option(opt::drawcomp::label, values))
        s.label = option_text(v, 0) ? option_text(v, 0) : "";
    s.upright = find_option(opt::drawcomp::upright, values) != nullptr;
    const bool angle = find_option(opt::drawcomp::transform_angle, values) != nullptr;
    const bool fixed = find_option(opt::drawcomp::fixedangle, values) != nullptr;
    const ValueNode* iso = find_option(opt::drawcomp::plane, values);
    // An angle, a fixed angle or a drawing plane settles the component's direction, so it no
    // longer turns with the netline.
    s.follow = !angle && !fixed && !iso;
    s.fixed_turn = s.upright || angle || fixed || iso || find_option(opt::drawcomp::transform_mirror, values) ||
                   find_option(opt::drawcomp::transform_othermirror, values);
    if (const ValueNode* v = find_option(opt::drawcomp::layer, values)) s.layer = option_int(v, 0);
    if (const ValueNode* v = find_option(opt::drawcomp::depth, values)) s.depth = option_int(v, 0);
    if (const ValueNode* v = find_option(opt::drawcomp::font, values)) s.font = option_int(v, 0);
    if (const ValueNode* v = find_option(opt::drawcomp::weight, values)) s.weight = option_int(v, 0);
    // The plane is stored one higher than given, since 0 in `iso` means that no plane was chosen:
    // plane 0 becomes 1.
    if (iso) s.iso = option_int(iso, 0) + 1;
    const ValueNode* mode = find_option(opt::drawcomp::mode, values);
    s.mode = mode ? option_int(mode, 0) : get_placement_default();
    s.attributes = attribute_options(values);
    s.base_angle = p.angle;
}

// Whether a text of the instance's family shows `text`.
bool shows_text(int instance, const std::string& text) {
    int16_t* family = nullptr;
    const int n = dbGenerateFamily(ctx(), instance, &family, 0);
    bool shown = false;
    for (int i = 0; i < n && !shown; ++i) {
        if (dbEntityType(ctx(), family[i]) != EntityType::TEXT) continue;
        int length = 0;
        const unsigned char* d = dbGetSrecData(ctx(), family[i], RecordType::TEXT_STRING, 0, 1, &length);
        shown = d && std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)).find(text) !=
                         std::string::npos;
    }
    std::free(family);
    return shown;
}

// Says why the component does not fit when its terminals are to blame (a
// flow contention or a failed cut says so itself).
void explain_unfit(int instance, int netline, const std::string& name) {
    int16_t* family = nullptr;
    const int n = dbGenerateFamily(ctx(), instance, &family, 0);
    int free_terminals = 0, on_netline = 0, one_way = 0;
    for (int i = 0; i < n; ++i) {
        const int t = family[i];
        if (dbEntityType(ctx(), t) != EntityType::TERMINAL) continue;
        const int state = terminal_flow_state(t, nullptr);
        if (state == FLOW_FULL) continue;
        ++free_terminals;
        Point2 at;
        NearestSegment ns{};
        if (!read_first_point(ctx(), t, &at) || !nearest_segment(ctx(), netline, at.x, at.y, &ns)) continue;
        const Point2 seg[2] = {ns.first, ns.second};
        if (!point_on_segment(at, seg)) continue;
        ++on_netline;
        if (state != FLOW_EITHER) ++one_way;
    }
    std::free(family);
    // A one-way terminal alone on the netline is reported as such only if it is the component's
    // only free one. If there are two free terminals and one is on the netline, the message says 1
    // of 2, because the other could have made the component fit.
    const bool lone_one_way = on_netline == 1 && one_way == 1;
    if (free_terminals == 0) print_message("app_msg", msg::app::component_has_no_free_terminal, name.c_str());
    else if (lone_one_way && free_terminals == 1)
        print_message("app_msg", msg::app::component_terminal_one_way, name.c_str());
    else if (on_netline == 0 || lone_one_way)
        print_message("app_msg", msg::app::component_terminals_off_netline, on_netline, free_terminals, name.c_str());
}

// The direction of the netline at a segment, with the upright rule.
double segment_angle(const DrawComponent& s, Point2 a, Point2 b) {
    // With the upright rule a netline running at a half turn (3.1416) gives 0, so the symbol does
    // not stand on its head. The last step brings negative angles back into the range from 0 to a
    // full turn.
    double angle = dbAtan2(b.y - a.y, b.x - a.x);
    if (s.upright && angle > kUprightLow && angle < kUprightHigh) angle -= cmd::kPi;
    if (angle < 0) angle += cmd::kTurn;
    return angle;
}

// Places the component at one location of the netline.
void place_at(DrawComponent& s, int netline, Point2 pick) {
    // The segment is looked up afresh for each place, because an earlier place may have cut the
    // netline. Its number then stands for the upstream half, and a place whose foot falls outside
    // the segment found there is refused.
    NearestSegment ns{};
    if (!nearest_segment(ctx(), netline, pick.x, pick.y, &ns)) abort_command(ABORT_NORMAL);
    const Point2 seg[2] = {ns.first, ns.second};
    Point2 foot;
    double t = 0;
    project_point_on_line(pick, seg, &foot, &t);
    if (!point_on_segment(foot, seg)) {
        print_message("app_msg", msg::app::placement_not_on_netline);
        return;
    }
    if (s.follow) {
        double angle = segment_angle(s, ns.first, ns.second) + s.base_angle;
        // Both parts are below a full turn, so one subtraction is enough: 270 and 180 degrees give
        // 450, which becomes 90.
        if (angle >= cmd::kTurn) angle -= cmd::kTurn;
        s.params.angle = angle;
    }
    // Erased before the cut changes its points. Each failure below has to draw the netline again;
    // on success the cut draws both halves.
    redraw_entity(netline, REDRAW_ERASE);
    const int instance = build_component(foot, s.iso, &s.params, s.name.c_str(),
                                         s.label.empty() ? nullptr : s.label.c_str(), netline, s.layer, s.depth, s.font,
                                         s.weight);
    if (!instance) {
        redraw_entity(netline, REDRAW_PLAIN);
        print_message("app_msg", msg::app::symbol_cannot_be_placed, s.name.c_str());
        return;
    }
    // The attributes must be on the instance before it is inserted, because the cut reads
    // "AttPage" from it to open the attribute page.
    attach_attributes(instance, s.attributes);
    if (!s.label.empty() && !s.label_reported && !shows_text(instance, s.label)) {
        s.label_reported = true;
        print_message("app_msg", msg::app::symbol_has_no_label_holder, s.name.c_str(), s.label.c_str());
    }
    if (!insert_component(instance, netline)) {
        print_message("app_msg", msg::app::component_does_not_fit);
        explain_unfit(instance, netline, s.name);
        delete_family(instance, 1);
        redraw_entity(netline, REDRAW_PLAIN);
    }
}

// One netline and the places on it; the end of the location input.
char place_on_netline(DrawComponent& s, ValueNode* values, bool first) {
    Picks r = pick_entities(1, ENTS_NETLINE_AT, msg::kelda::pick_netline_for_component, {EntityType::NETLINE});
    // If no netline is picked in the first round, the command carries on as a plain symbol
    // placement with the same options. In later rounds an empty pick just ends the command.
    if (first && (!r || (r->count == 0 && r->end == ':'))) {
        r.reset();
        drawsym(values, ':');
        abort_command(ABORT_NORMAL);
    }
    if (!r || r->count == 0) abort_command(ABORT_NORMAL);
    const int netline = r->ids[0];
    const Point2 pick = r->points ? r->points[0] : Point2{};
    const char picked_end = r->end;
    r.reset();
    const int16_t id = static_cast<int16_t>(netline);
    if (picked_end != ':') give_up_before(Wanted::points, PickEnd{1, picked_end, true}, &id, 1);
    // This angle serves the preview. `place_at` works it out again for each place, which may lie
    // on a segment with another direction.
    if (s.follow) {
        NearestSegment ns{};
        if (nearest_segment(ctx(), netline, pick.x, pick.y, &ns))
            s.params.angle = segment_angle(s, ns.first, ns.second);
    }
    // The preview is a temporary entity that hangs on the cursor. It is erased and deleted as soon
    // as the input ends, before its result is examined, so that giving up leaves nothing behind in
    // the drawing.
    int preview = 0;
    IdentsGhost ghost{0, s.params.angle};
    if (s.mode != 0) {
        const Point2 origin{0, 0};
        preview = new_symbol_entity(&origin, s.iso, 1, &s.params, s.name.c_str(), active_layer, active_depth, 0, 1,
                                    active_viewport, 1);
        if (preview) redraw_entity(preview, REDRAW_HIGHLIGHT);
        ghost.entity = preview;
    }
    const int ghost_flags = s.fixed_turn ? LOCS_GHOST_FIXED : LOCS_GHOST_TURNING;
    Picks at = identify_locations(kActiveViewport, 1, preview ? ghost_flags : LOCS_PLAIN,
                                  msg::kelda::pick_component_place, preview ? &ghost : nullptr, nullptr);
    if (preview) {
        redraw_entity(preview, REDRAW_ERASE);
        dbDeleteEntity(ctx(), preview);
    }
    unhighlight_entities(&id, 1);
    if (!at || at->count == 0) give_up_after(came_short(at), nullptr, 0);
    // Only the first turn code counts, and it applies to all places of this round. The saved flags
    // are put back afterwards, so the mirror does not carry over to the next netline.
    const bool mirror = at->codes && at->codes[0] == kTurnCodeMirror;
    const uint16_t saved = s.params.flags;
    if (mirror) s.params.flags |= kSymbolMirrored;
    const char end = at->end;
    // The places are copied out so that the pick result can be released before anything is built.
    std::vector<Point2> places(at->points, at->points + at->count);
    at.reset();
    for (Point2 p : places) place_at(s, netline, p);
    s.params.flags = saved;
    // A ':' tells `drawcomp` to go on with another netline; any other end finishes the command.
    return end;
}

// Draw Component Name file [Astyped] [Label s] [Upright] [Fixedangle] [Transform ...] [Layer n] [Depth n]
//     [Followlayer] [Followdepth] [Font n] [Weight n] [Plane 0|1|2] [Mode n] [Attributes ...] : netline places ...
void drawcomp(ValueNode* values, char) {
    DrawComponent s;
    s.name = existing_symbol_name(values, opt::drawcomp::name, opt::drawcomp::astyped);
    read_component_options(values, s);
    bool first = true;
    while (place_on_netline(s, values, first) == ':') first = false;
    abort_command(ABORT_NORMAL);
}

// Delete Component [Deleteonly] : component [: ...]
void delcomp(ValueNode* values, char) {
    const bool rejoin = !find_option(opt::delcomp::deleteonly, values);
    for (;;) {
        Picks r = pick_entities(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_symbols, {EntityType::SYMBOL});
        if (!r || r->count == 0) break;
        const int symbol = r->ids[0];
        const char end = r->end;
        r.reset();
        // The position, layer and depth are read first because the symbol is gone when the
        // junction needs them.
        Point2 at;
        if (read_first_point(ctx(), symbol, &at)) {
            const int layer = dbEntityLayer(ctx(), symbol), depth = dbEntityDepth(ctx(), symbol);
            // The netlines are detached with Deleteonly too, so that they are no longer tied to
            // the component's terminals when its family is deleted. The option only leaves out the
            // rejoining, and the ends stay open.
            const std::vector<CutOff> cut = detach_component_netlines(symbol);
            delete_family(symbol, 1);
            if (rejoin) rejoin_netlines(cut, at, layer, depth);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

}  // namespace

void network_register_components() {
    register_command_handler("drawcomp", drawcomp);
    register_command_handler("delcomp", delcomp);
}
