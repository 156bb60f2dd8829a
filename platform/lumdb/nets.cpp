// Net tracing, the hide-list gaps of crossings and the network reports.
#include "platform/lumdb/nets.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "platform/lumdb/label_holder.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

namespace {

// Gives the first link of `kind` in the netline's parent list. With kLinkNetStart that is the
// terminal the netline leaves from, with kLinkNetEnd the one it runs to. Callers take 0 as an open
// end.
int first_parent(DrawingContext* d, int netline, int kind) {
    return dbFirstIndex(d, netline, RecordType::PARENT_LIST, kind);
}

// The terminal passes a run through: exactly one netline ends and one starts
// there, and they are not the same.
bool pass_through(DrawingContext* d, int t, int* in, int* out) {
    if (dbEntityType(d, t) != EntityType::TERMINAL) return false;
    // A terminal sees its netlines from the other side: those in its child list under kLinkNetEnd
    // arrive here, those under kLinkNetStart leave.
    const std::vector<int16_t> ins = dbListIds(d, t, RecordType::CHILD_LIST, kLinkNetEnd);
    const std::vector<int16_t> outs = dbListIds(d, t, RecordType::CHILD_LIST, kLinkNetStart);
    // With two netlines leaving, say, a run has no single way on, so it must stop at this
    // terminal. A netline that starts and ends at the same terminal is refused too, since
    // following it would lead back to itself. `in` and `out` are written only on success.
    if (ins.size() != 1 || outs.size() != 1 || ins[0] == outs[0]) return false;
    *in = ins[0];
    *out = outs[0];
    return true;
}

// The texts among e's children of `kind`, joined by blanks.
std::string child_texts(DrawingContext* d, int e, int kind) {
    std::string out;
    for (int16_t c : dbListIds(d, e, RecordType::CHILD_LIST, kind)) {
        if (dbEntityType(d, c) != EntityType::TEXT) continue;
        const std::string t = dbVisibleText(d, c);  // an unfilled label holder names nothing
        // A text of blanks alone is skipped before the separator is added, so it leaves no stray
        // blank in the result.
        if (t.find_first_not_of(' ') == std::string::npos) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// Sums the straight distances between neighbouring vertices of the entity's first coordinate list.
// For (0,0), (3,4), (3,10) that is 5 + 6 = 11; a single vertex gives 0.
double polyline_length(DrawingContext* d, int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    const int n = CoordinateList::count(length);
    double total = 0;
    Point2 prev{};
    for (int i = 0; i < n; ++i) {
        Point2 p;
        // The record is raw bytes with no promise of alignment for doubles, so each point is
        // copied out instead of being read through a cast pointer.
        std::memcpy(&p, data + static_cast<size_t>(i) * sizeof(Point2), sizeof p);
        if (i > 0 && std::isfinite(p.x) && std::isfinite(p.y)) total += std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
    }
    return total;
}

}  // namespace

// Cuts a stored symbol path down to the name shown in reports: both slash styles end a folder, and
// a ".sym" ending goes in upper or lower case. "lib\valves/gate.SYM" becomes "gate". A null name,
// an empty one or a path ending in a slash gives "?".
std::string dbShortSymbolName(const char* stored) {
    if (!stored) return "?";
    std::string s = stored;
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    // The name must be longer than the ending itself, so a symbol stored as just ".sym" keeps its
    // name and does not turn into "?".
    if (s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".sym") == 0) s.resize(s.size() - 4);
    return s.empty() ? "?" : s;
}

namespace {

// Union-find over entity numbers.
struct Groups {
    std::unordered_map<int, int> parent;
    // Finds the root of e's group. A number not met before becomes a group of its own, so entities
    // can be joined in whatever order the drawing lists them.
    int find(int e) {
        auto it = parent.find(e);
        if (it == parent.end()) {
            parent.emplace(e, e);
            return e;
        }
        int root = e;
        while (parent[root] != root) root = parent[root];
        // Second pass: every entity on the path is pointed straight at the root, which keeps later
        // lookups short.
        while (parent[e] != root) {
            const int next = parent[e];
            parent[e] = root;
            e = next;
        }
        return root;
    }
    void join(int a, int b) {
        const int ra = find(a), rb = find(b);
        // The smaller number becomes the root, so a group's root is its lowest entity whatever the
        // order of joins. After join(7, 5) and join(5, 3), find(7) gives 3.
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Lists and attributes

std::vector<int16_t> dbListIds(DrawingContext* d, int e, int list, int kind) {
    std::vector<int16_t> out;
    // One list may be spread over several records of the same kind. They are read by number from 1
    // until none is found, and zero entries are passed over as empty slots. The size of the result
    // therefore counts links in use, which pass_through and read_terminal rely on; repeated
    // entries are kept.
    for (int n = 1; Srec* r = dbGetSrec(d, e, list, kind, n); ++n) {
        const int count = MemberList::count(r->length);
        for (int i = 0; i < count; ++i)
            if (int16_t v = MemberList::entry(r->data, r->length, i)) out.push_back(v);
    }
    return out;
}

// Each value record begins with the two-byte number of the entity that defines the attribute, and
// the name is that entity's text. The search goes from value to definition to name, and returns
// the first value record whose name matches. The caller gets the database's own record, not a copy
// to free.
Srec* dbHasAttrNoCase(DrawingContext* d, int e, const char* name) {
    if (!name || !*name) return nullptr;
    for (int n = 1; Srec* r = dbGetSrec(d, e, RecordType::ATTRIBUTE_VALUE, 0, n); ++n) {
        if (!r->data || r->length < 2) continue;
        int16_t def;
        std::memcpy(&def, r->data, sizeof def);
        // The number comes from stored data, so it is checked against the range of attribute
        // definitions before it is looked up as an entity.
        if (def < kFirstAttrEntity || def > kLastAttrEntity) continue;
        int length = 0;
        const unsigned char* text = dbGetSrecData(d, def, RecordType::TEXT_STRING, 0, 1, &length);
        // strcasecmp reads up to a zero byte, so a name with no terminator inside its record is
        // skipped; otherwise the comparison could run past the end of the data.
        if (!text || length <= 0 || !std::memchr(text, 0, static_cast<size_t>(length))) continue;
        if (strcasecmp(reinterpret_cast<const char*>(text), name) == 0) return r;
    }
    return nullptr;
}

// Returns a pointer into the symbol's text record, so it lasts no longer than that record does. An
// entity of another type, or a name without a terminator inside the record, gives nullptr.
const char* dbGetSymbolName(DrawingContext* d, int e) {
    if (dbEntityType(d, e) != EntityType::SYMBOL) return nullptr;
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::TEXT_STRING, kTextStringText, 1, &length);
    if (!data || length <= 0 || !std::memchr(data, 0, static_cast<size_t>(length))) return nullptr;
    return reinterpret_cast<const char*>(data);
}

// ---------------------------------------------------------------------------
// Tracing

NetTrace* dbTraceNet(DrawingContext* d, int e, int* netlines) {
    if (netlines) *netlines = 0;
    int start = 0;
    const int type = dbEntityType(d, e);
    if (type == EntityType::NETLINE) {
        start = e;
    } else if (type == EntityType::TERMINAL) {
        int in = 0, out = 0;
        // From a pass-through terminal either netline would lead to the same run. At a junction or
        // an end the first netline leaving is taken, and the first arriving one only if none
        // leaves, so other branches are not part of this trace.
        if (pass_through(d, e, &in, &out)) start = out;
        else if (int s = dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkNetStart)) start = s;
        else start = dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkNetEnd);
        // Also covers a terminal with no netlines, where start is 0.
        if (dbEntityType(d, start) != EntityType::NETLINE) return nullptr;
    } else {
        return nullptr;
    }
    // Walk back to the first netline of the run, then forward to its last;
    // a closed loop stops where it meets the netline it began with.
    std::vector<int32_t> back;  // terminal, netline pairs before `start`, nearest first
    // Holds the netlines already in the run. Both walks share it, which is what ends them on a
    // closed loop.
    std::unordered_set<int> seen{start};
    int head = first_parent(d, start, kLinkNetStart);
    for (;;) {
        int in = 0, out = 0;
        // The order of these tests matters: `in` has a meaning only after pass_through succeeds,
        // and inserting it both tests for a loop and records the netline.
        if (!head || !pass_through(d, head, &in, &out) || !seen.insert(in).second) break;
        back.push_back(head);
        back.push_back(in);
        head = first_parent(d, in, kLinkNetStart);
    }
    // When the backward walk stops, `head` is the terminal where the run begins, or 0 for an open
    // start.
    std::vector<int32_t> ids{head};
    // `back` was filled from `start` outwards, so it is read from its end, and each pair is turned
    // round to put the netline before the terminal it flows into. For the run 1, 10, 2, 11, 3
    // traced from 11, back holds 2, 10 and is written as 10, 2.
    for (size_t i = back.size(); i >= 2; i -= 2) {
        ids.push_back(back[i - 1]);
        ids.push_back(back[i - 2]);
    }
    ids.push_back(start);
    int tail = first_parent(d, start, kLinkNetEnd);
    for (;;) {
        int in = 0, out = 0;
        if (!tail || !pass_through(d, tail, &in, &out) || !seen.insert(out).second) break;
        ids.push_back(tail);
        ids.push_back(out);
        tail = first_parent(d, out, kLinkNetEnd);
    }
    // On a closed loop this is the same terminal as the first entry. With netline 10 from 1 to 2
    // and 11 from 2 to 1, tracing 10 gives 2, 11, 1, 10, 2.
    ids.push_back(tail);
    // Both blocks come from malloc because dbFreeTrace releases them with free; the two must stay
    // matched.
    auto* trace = static_cast<NetTrace*>(std::malloc(sizeof(NetTrace)));
    if (!trace) return nullptr;
    trace->count = static_cast<int>(ids.size());
    trace->ids = static_cast<int32_t*>(std::malloc(ids.size() * sizeof(int32_t)));
    if (!trace->ids) {
        std::free(trace);
        return nullptr;
    }
    std::memcpy(trace->ids, ids.data(), ids.size() * sizeof(int32_t));
    // Of an odd count of entries, the netlines are the smaller half: five entries hold two.
    if (netlines) *netlines = (trace->count - 1) / 2;
    return trace;
}

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
void dbFreeTrace(NetTrace** trace) {
    if (!trace || !*trace) return;
    std::free((*trace)->ids);
    std::free(*trace);
    *trace = nullptr;
}

// ---------------------------------------------------------------------------
// Gaps

int merge_gap(DrawingContext* d, int e, Point2 a, Point2 b, int segment) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    const int n = CoordinateList::count(length);
    // A segment needs the vertex after it too, so n vertices allow segments 0 to n - 2.
    if (!data || segment < 0 || segment + 1 >= n) return 0;
    Point2 p0, p1;
    std::memcpy(&p0, data + static_cast<size_t>(segment) * sizeof(Point2), sizeof p0);
    std::memcpy(&p1, data + static_cast<size_t>(segment + 1) * sizeof(Point2), sizeof p1);
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
    // A segment without length has no direction to project on and would divide by zero below.
    // Written as a negated test, the check also turns away NaN.
    if (!(len2 > 0) || !std::isfinite(len2)) return 0;
    auto param = [&](Point2 p) {
        // Projects the point onto the segment's line, so a and b need not lie exactly on it.
        // Clamping then keeps the gap inside this segment, even when a point falls beyond one of
        // its ends.
        const double t = ((p.x - p0.x) * dx + (p.y - p0.y) * dy) / len2;
        return segment + std::clamp(t, 0.0, 1.0);
    };
    HideGap gap{param(a), param(b)};
    if (gap.start > gap.end) std::swap(gap.start, gap.end);
    // Both points may land on one spot, for example when both lie beyond the same end. Such an
    // empty gap is not stored.
    if (!(gap.end > gap.start)) return 0;
    std::vector<HideGap> gaps;
    if (Srec* r = dbGetSrec(d, e, RecordType::HIDE_LIST, 0, 1); r && r->data && r->length % sizeof(HideGap) == 0) {
        gaps.resize(static_cast<size_t>(r->length) / sizeof(HideGap));
        std::memcpy(gaps.data(), r->data, gaps.size() * sizeof(HideGap));
    }
    // Keep the gaps apart from the new one, folding those it overlaps into it.
    std::vector<HideGap> merged;
    // One pass is enough as long as the stored gaps lie apart from each other: a gap clear of both
    // the new one and a folded one is clear of their union. With 2.5 to 2.9 stored, adding 2.4 to
    // 2.6 leaves the single gap 2.4 to 2.9. Gaps that just touch are folded as well, since the
    // tests are strict.
    for (HideGap g : gaps) {
        if (g.start > g.end) std::swap(g.start, g.end);
        if (g.end < gap.start || g.start > gap.end) {
            merged.push_back(g);
        } else {
            gap.start = std::min(gap.start, g.start);
            gap.end = std::max(gap.end, g.end);
        }
    }
    merged.push_back(gap);
    // The new gap was appended last, so sorting puts the list back in order along the polyline.
    std::sort(merged.begin(), merged.end(), [](const HideGap& x, const HideGap& y) { return x.start < y.start; });
    const int bytes = static_cast<int>(merged.size() * sizeof(HideGap));
    // The entity keeps one hide list: an existing record is replaced with the merged gaps, and one
    // is added only where there was none.
    if (dbGetSrec(d, e, RecordType::HIDE_LIST, 0, 1))
        return dbModifySrec(d, e, RecordType::HIDE_LIST, 0, 1, merged.data(), bytes);
    return dbAddSrec(d, e, RecordType::HIDE_LIST, 0, bytes, merged.data());
}

// ---------------------------------------------------------------------------
// The report list

namespace {

// `in` and `out` count the netlines arriving and leaving. `component` is the symbol that owns the
// terminal, 0 if there is none. Direction and allowed count mean something only when `typed` is
// set.
struct TerminalRow {
    int id = 0;
    int network = 0;
    bool typed = false;  // has a TerminalType record
    int direction = 0;
    int allowed = 0;
    int in = 0, out = 0;
    int component = 0;
    Point2 at{};
};

// `from` and `to` are terminal entity numbers, with 0 for an open end.
struct NetlineRow {
    int id = 0;
    int network = 0;
    int from = 0, to = 0;
    double length = 0;
    bool internal = false;
    std::string label;
};

// `terminals` holds entity numbers here, while the lists of a NetworkRow hold positions in the
// NetList vectors; the two must not be mixed.
struct ComponentRow {
    int id = 0;
    int network = 0;
    std::string name;
    std::string label;
    std::vector<int> terminals;
};

struct NetworkRow {
    int number = 0;
    std::vector<size_t> terminals, netlines, components;  // indexes into the lists
    std::vector<std::vector<int32_t>> runs;               // traces, first netline in database order
    double length = 0;
};

}  // namespace

// The result of dbDumpNet, which the report functions read. The rows are copies, but dbExtractNet
// goes back to `d` for attribute values, so the drawing must outlive the list. The two maps lead
// from an entity number to its row and must be renewed whenever rows move.
struct NetList {
    DrawingContext* d = nullptr;
    std::vector<TerminalRow> terminals;
    std::vector<NetlineRow> netlines;
    std::vector<ComponentRow> components;
    std::vector<NetworkRow> networks;
    std::unordered_map<int, size_t> terminal_at, component_at;
};

namespace {

void read_terminal(DrawingContext* d, int e, TerminalRow& t) {
    t.id = e;
    if (Srec* r = dbGetSrec(d, e, RecordType::TERMINAL_TYPE, 0, 1)) {
        TerminalType tt{};
        if (r->data && recordRead(r->data, static_cast<size_t>(std::max(0, static_cast<int>(r->length))), &tt)) {
            t.typed = true;
            // The direction is the record's sub number, not a part of its contents.
            t.direction = r->sub;
            t.allowed = tt.allowed;
        }
    }
    t.in = static_cast<int>(dbListIds(d, e, RecordType::CHILD_LIST, kLinkNetEnd).size());
    t.out = static_cast<int>(dbListIds(d, e, RecordType::CHILD_LIST, kLinkNetStart).size());
    // The first parent that is a symbol becomes the owner; links of this kind to other entity
    // types are passed over.
    for (int16_t p : dbListIds(d, e, RecordType::PARENT_LIST, kLinkSymbolParts))
        if (dbEntityType(d, p) == EntityType::SYMBOL) {
            t.component = p;
            break;
        }
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    // Without a coordinate the position stays at (0, 0).
    if (data && CoordinateList::count(length) >= 1) std::memcpy(&t.at, data, sizeof t.at);
}

// A net list as it is gathered: the drawing, the list, the networks the
// entities join by their links, and where each netline's row is.
struct NetDump {
    DrawingContext* d;
    NetList* list;
    Groups groups = {};
    std::unordered_map<int, size_t> netline_at = {};
};

void add_terminal(NetDump& dump, int e) {
    TerminalRow t;
    read_terminal(dump.d, e, t);
    dump.groups.find(e);
    // Joining each terminal to its symbol is what carries a network through a component: terminals
    // 5 and 6 of symbol 3 fall in one network even with no netline between them.
    if (t.component) dump.groups.join(e, t.component);
    dump.list->terminal_at.emplace(e, dump.list->terminals.size());
    dump.list->terminals.push_back(t);
}

void add_netline(NetDump& dump, int e) {
    DrawingContext* d = dump.d;
    NetlineRow n;
    n.id = e;
    n.from = first_parent(d, e, kLinkNetStart);
    n.to = first_parent(d, e, kLinkNetEnd);
    n.length = polyline_length(d, e);
    // The attribute being present is enough; its value is not looked at.
    n.internal = dbHasAttrNoCase(d, e, "Internal") != nullptr;
    n.label = child_texts(d, e, kLinkLabelText);
    dump.groups.find(e);
    // The terminal may not have been read yet if its number is higher than the netline's. The
    // groups take numbers in any order, so one pass over the drawing is enough.
    if (n.from) dump.groups.join(e, n.from);
    if (n.to) dump.groups.join(e, n.to);
    // The size before push_back is the position the new row will get, so the map entry has to be
    // made first.
    dump.netline_at.emplace(e, dump.list->netlines.size());
    dump.list->netlines.push_back(std::move(n));
}

// Components: the symbols that own terminals, in the order of their ids.
void add_components(NetDump& dump) {
    NetList* list = dump.list;
    for (const TerminalRow& t : list->terminals) {
        if (!t.component) continue;
        // emplace leaves an existing entry alone, so a symbol's second terminal finds the row made
        // for its first and is added to it.
        auto [it, fresh] = list->component_at.emplace(t.component, list->components.size());
        if (fresh) {
            ComponentRow c;
            c.id = t.component;
            c.name = dbShortSymbolName(dbGetSymbolName(dump.d, t.component));
            c.label = child_texts(dump.d, t.component, kLinkSymbolParts);
            list->components.push_back(std::move(c));
        }
        list->components[it->second].terminals.push_back(t.id);
    }
    std::sort(list->components.begin(), list->components.end(),
              [](const ComponentRow& a, const ComponentRow& b) { return a.id < b.id; });
    // Sorting has moved the rows, so the positions noted above are out of date and each entry is
    // written again.
    for (size_t i = 0; i < list->components.size(); ++i) list->component_at[list->components[i].id] = i;
}

// Networks numbered in the order of their first entity.
void number_networks(NetDump& dump) {
    NetList* list = dump.list;
    std::unordered_map<int, int> number_of;
    std::vector<std::pair<int, int>> members;  // (entity, kind 0 terminal 1 netline 2 component)
    for (size_t i = 0; i < list->terminals.size(); ++i) members.push_back({list->terminals[i].id, 0});
    for (size_t i = 0; i < list->netlines.size(); ++i) members.push_back({list->netlines[i].id, 1});
    for (size_t i = 0; i < list->components.size(); ++i) members.push_back({list->components[i].id, 2});
    std::sort(members.begin(), members.end());
    for (const auto& [e, kind] : members) {
        const int root = dump.groups.find(e);
        // Numbers start at 1 and follow the order of the vector, so network k is at position k -
        // 1.
        auto [it, fresh] = number_of.emplace(root, static_cast<int>(list->networks.size()) + 1);
        if (fresh) {
            NetworkRow n;
            n.number = it->second;
            list->networks.push_back(std::move(n));
        }
        // Taken after the push_back above, which may move the vector's storage and would leave an
        // earlier reference dangling.
        NetworkRow& net = list->networks[static_cast<size_t>(it->second) - 1];
        if (kind == 0) {
            const size_t i = list->terminal_at[e];
            list->terminals[i].network = net.number;
            net.terminals.push_back(i);
        } else if (kind == 1) {
            const size_t i = dump.netline_at[e];
            list->netlines[i].network = net.number;
            net.netlines.push_back(i);
            net.length += list->netlines[i].length;
        } else {
            const size_t i = list->component_at[e];
            list->components[i].network = net.number;
            net.components.push_back(i);
        }
    }
}

// The runs of each network, every netline in exactly one.
void trace_runs(NetDump& dump) {
    std::unordered_map<int, char> traced;
    for (NetworkRow& net : dump.list->networks) {
        for (size_t i : net.netlines) {
            const int id = dump.list->netlines[i].id;
            // A run traced from one of its netlines already covers the others. For 1, 10, 2, 11, 3
            // the trace from 10 marks 11 too, so the run is not listed twice.
            if (traced.count(id)) continue;
            NetTrace* t = dbTraceNet(dump.d, id, nullptr);
            if (!t) {
                // If no trace could be made, the netline is kept as a run of its own with both
                // ends open, so it still shows up in the flow paths.
                net.runs.push_back({0, id, 0});
                traced.emplace(id, 1);
                continue;
            }
            net.runs.emplace_back(t->ids, t->ids + t->count);
            // Netlines stand at the odd places of a trace.
            for (int k = 1; k < t->count; k += 2) traced.emplace(t->ids[k], 1);
            dbFreeTrace(&t);
        }
    }
}

}  // namespace

// Gathers the drawing's nets in one pass and returns a list the caller releases with dbFreeNet. On
// failure it returns nullptr and sets the error code, if the caller asked for one; on success the
// code is 0.
NetList* dbDumpNet(DrawingContext* d, int* error) {
    if (error) *error = 0;
    if (!d || !d->db) {
        if (error) *error = kNetErrorNoDrawing;
        return nullptr;
    }
    auto* list = new (std::nothrow) NetList;
    if (!list) {
        if (error) *error = kNetErrorNoMemory;
        return nullptr;
    }
    list->d = d;
    NetDump dump{d, list};
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::TERMINAL) add_terminal(dump, e);
        else if (type == EntityType::NETLINE) add_netline(dump, e);
    }
    // These three steps depend on their order: components come from the terminal rows, numbering
    // needs all three kinds of rows, and runs are traced network by network.
    add_components(dump);
    number_networks(dump);
    trace_runs(dump);
    return list;
}

void dbFreeNet(NetList** list) {
    if (!list) return;
    delete *list;
    *list = nullptr;
}

// A missing list counts as an empty one.
NetListCounts dbNetCounts(const NetList* list) {
    if (!list) return {};
    return {static_cast<int>(list->networks.size()), static_cast<int>(list->terminals.size()),
            static_cast<int>(list->netlines.size()), static_cast<int>(list->components.size())};
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// A report leaves in UTF-8: each character of its texts by the one rule of
// gfxTextChar, so a Latin-1 letter of an older drawing and a UTF-8 one read
// alike in every editor and program.
class Out {
public:
    // The file comes first when both targets are given. With neither, the text is dropped and the
    // result still counts as success.
    Out(FILE* f, NetWriter w) : file_(f), writer_(w) {}
    void put(std::string_view text) {
        // Most lines are ASCII, which reads the same in both.
        if (gfxTextIsAscii(text)) write(text);
        else write(gfxTextToUtf8(text));
    }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list args, again;
        va_start(args, format);
        // The first vsnprintf uses up its argument list, so a copy is kept for the second try.
        va_copy(again, args);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // vsnprintf returns the length without the terminator, so a text of exactly 512 bytes does
        // not fit the buffer and takes the longer way.
        if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
            put({line, static_cast<size_t>(n)});
        } else if (n > 0) {
            // A long text (a label) is written whole, never cut.
            std::string longer(static_cast<size_t>(n) + 1, '\0');
            std::vsnprintf(longer.data(), longer.size(), format, again);
            longer.resize(static_cast<size_t>(n));
            put(longer);
        }
        va_end(again);
    }
    // Failure is remembered over the whole report, so callers write without checking each line and
    // ask once at the end. A writer function has no way to report failure here.
    int result() const { return ok_ && (!file_ || !std::ferror(file_)) ? 1 : 0; }

private:
    void write(std::string_view s) {
        if (file_) {
            if (std::fwrite(s.data(), 1, s.size(), file_) != s.size()) ok_ = false;
        } else if (writer_) {
            // The view need not end in a zero byte, which the writer's C string needs, so a copy
            // is passed.
            writer_(std::string(s).c_str());
        }
    }
    FILE* file_;
    NetWriter writer_;
    bool ok_ = true;
};

const char* direction_word(const TerminalRow& t) {
    // A terminal with no type record is "none", unlike "free", which stands for a type record with
    // some direction other than inlet or outlet.
    if (!t.typed) return "none";
    switch (t.direction) {
    case kTerminalInlet: return "inlet";
    case kTerminalOutlet: return "outlet";
    default: return "free";
    }
}

std::string allowed_word(const TerminalRow& t) {
    if (!t.typed) return "-";
    return t.allowed == kTerminalAnyCount ? "any" : std::to_string(t.allowed);
}

std::string id_or_dash(int id) { return id ? std::to_string(id) : "-"; }

// Gives the symbol name and its number, as in "gate 12", so that two components with the same
// symbol can be told apart.
std::string component_word(const NetList& list, int component) {
    if (!component) return "-";
    auto it = list.component_at.find(component);
    if (it == list.component_at.end()) return std::to_string(component);
    return list.components[it->second].name + " " + std::to_string(component);
}

std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string or_dash(const std::string& s) { return s.empty() ? "-" : s; }

// A text on one line of a table or a flow path: each line break in it (CR
// LF, LF or CR) shows as a blank.
std::string one_line(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The CR of a CR LF pair is dropped and its LF becomes the blank, so the pair gives one
        // blank and not two.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i] == '\r' || s[i] == '\n' ? ' ' : s[i];
    }
    return out;
}

// A column of a table: the text on one line, padded with blanks to `width`
// characters (not bytes: a letter outside ASCII takes one place).
std::string column(const std::string& s, size_t width) {
    std::string out = one_line(s);
    const size_t n = gfxTextCharCount(out);
    // A text longer than the column is not cut; it pushes the rest of its line to the right.
    if (n < width) out.append(width - n, ' ');
    return out;
}

}  // namespace

// Writes one block per network with a table for each kind of row, leaving out tables that would be
// empty. Returns 1 on success, 0 without a list or after a write error.
int dbPrintNet(const NetList* list, FILE* file, NetWriter writer) {
    if (!list) return 0;
    Out out(file, writer);
    const NetListCounts c = dbNetCounts(list);
    out.put("NETWORK REPORT\n");
    out.put(plural(c.networks, "network", "networks") + ", " + plural(c.terminals, "terminal", "terminals") + ", " +
            plural(c.netlines, "netline", "netlines") + ", " + plural(c.components, "component", "components") + "\n");
    for (const NetworkRow& net : list->networks) {
        out.put("\n");
        out.printf("Network %d: %s, %s, %s, length %.3f\n", net.number,
                   plural(static_cast<int>(net.terminals.size()), "terminal", "terminals").c_str(),
                   plural(static_cast<int>(net.netlines.size()), "netline", "netlines").c_str(),
                   plural(static_cast<int>(net.components.size()), "component", "components").c_str(), net.length);
        if (!net.terminals.empty()) {
            out.put("\n  Terminal  Direction  Allowed  In  Out  Component             X           Y\n");
            for (size_t i : net.terminals) {
                const TerminalRow& t = list->terminals[i];
                // The component goes through column() because a printf width counts bytes, which
                // would shift the coordinates after a name with letters outside ASCII. The other
                // fields are plain ASCII, so printf can pad them.
                out.printf("  %-8d  %-9s  %-7s  %2d  %3d  %s  %10.3f  %10.3f\n", t.id, direction_word(t),
                           allowed_word(t).c_str(), t.in, t.out, column(component_word(*list, t.component), 16).c_str(),
                           t.at.x, t.at.y);
            }
        }
        if (!net.netlines.empty()) {
            out.put("\n  Netline   From      To            Length  Label\n");
            for (size_t i : net.netlines) {
                const NetlineRow& n = list->netlines[i];
                std::string label = or_dash(n.label);
                if (n.internal) label += " (internal)";
                out.printf("  %-8d  %-8s  %-8s  %10.3f  %s\n", n.id, id_or_dash(n.from).c_str(),
                           id_or_dash(n.to).c_str(), n.length, one_line(label).c_str());
            }
        }
        if (!net.components.empty()) {
            out.put("\n  Component  Symbol            Terminals         Label\n");
            for (size_t i : net.components) {
                const ComponentRow& k = list->components[i];
                std::string terminals;
                // The comma goes before each number except the first, as in "3,7,12".
                for (int t : k.terminals) terminals += (terminals.empty() ? "" : ",") + std::to_string(t);
                out.printf("  %-9d  %s  %-16s  %s\n", k.id, column(k.name, 16).c_str(), terminals.c_str(),
                           one_line(or_dash(k.label)).c_str());
            }
        }
    }
    return out.result();
}

// Writes each run as one line in flow direction. Terminal 1 on component 3, netline 10 with label
// "main" and length 12.5, then terminal 2 gives "1 [gate 3] --10 main (12.500)--> 2".
int ftnet(const NetList* list, FILE* file, NetWriter writer) {
    if (!list) return 0;
    Out out(file, writer);
    out.put("NETWORK FLOW PATHS\n");
    auto terminal = [&](int id) {
        // A trace marks an end without a terminal by 0, which is no entity number to print.
        if (!id) return std::string("(open)");
        std::string s = std::to_string(id);
        auto it = list->terminal_at.find(id);
        if (it != list->terminal_at.end() && list->terminals[it->second].component)
            s += " [" + one_line(component_word(*list, list->terminals[it->second].component)) + "]";
        return s;
    };
    // The gathering step's own netline map is not kept in the list, so it is built again here from
    // the rows.
    std::unordered_map<int, size_t> netline_at;
    for (size_t i = 0; i < list->netlines.size(); ++i) netline_at.emplace(list->netlines[i].id, i);
    for (const NetworkRow& net : list->networks) {
        out.printf("\nNetwork %d\n", net.number);
        // Runs start from netlines, so a network without any has none, and its terminals are
        // listed one to a line instead.
        if (net.runs.empty()) {
            for (size_t i : net.terminals) out.put("  " + terminal(list->terminals[i].id) + "\n");
            for (size_t i : net.components)
                if (list->components[i].terminals.empty())
                    out.put("  " + one_line(component_word(*list, list->components[i].id)) + "\n");
            continue;
        }
        for (const std::vector<int32_t>& run : net.runs) {
            std::string line = "  " + terminal(run[0]);
            // k steps over the netlines and k + 1 is the terminal each flows into. The first
            // terminal is already on the line, so each step adds one arrow and its target.
            for (size_t k = 1; k + 1 < run.size(); k += 2) {
                const NetlineRow& n = list->netlines[netline_at[run[k]]];
                char length[32];
                std::snprintf(length, sizeof length, "%.3f", n.length);
                line += " --" + std::to_string(n.id) + (n.label.empty() ? "" : " " + one_line(n.label)) + " (" +
                        length + ")--> " + terminal(run[k + 1]);
            }
            out.put(line + "\n");
        }
    }
    return out.result();
}

namespace {

// A CSV field: quoted when it holds a comma, a quote, a line end or blanks
// at either end, with quotes doubled.
std::string csv(const std::string& s) {
    // The field 6" main, north is written as "6"" main, north", while a plain word goes out as it
    // is. Blanks at the ends are quoted because some readers would trim them.
    const bool quote = s.find_first_of(",\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// Splits the request at commas, blanks and tabs, keeping its order. Empty pieces and exact repeats
// are dropped: "Size,,Flow Size" gives Size and Flow. The comparison here minds case, unlike the
// lookup of the attribute itself.
std::vector<std::string> attribute_names(const char* text) {
    std::vector<std::string> names;
    if (!text) return names;
    std::string word;
    for (const char* p = text;; ++p) {
        // The closing zero counts as a separator, so the last word is stored before the loop ends.
        if (*p == 0 || *p == ',' || *p == ' ' || *p == '\t') {
            if (!word.empty() && std::find(names.begin(), names.end(), word) == names.end()) names.push_back(word);
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
    return names;
}

// Turns a netline's value into text by the type held in the record's sub number. An attribute the
// entity lacks and a value that cannot be read both give an empty field.
std::string attribute_value(DrawingContext* d, int e, const std::string& name) {
    Srec* r = dbHasAttrNoCase(d, e, name.c_str());
    if (!r) return {};
    char buffer[64];
    switch (r->sub) {
    // A flag carries no value; that it is there is the answer.
    case kAttrFlag: return "yes";
    case kAttrInteger: {
        int32_t v;
        if (!AttributeValue::integer(r->data, r->length, 0, &v)) return {};
        return std::to_string(v);
    }
    case kAttrReal: {
        double v;
        if (!AttributeValue::real(r->data, r->length, 0, &v)) return {};
        // Fifteen significant digits are as many as a double holds for any decimal number, so 0.1
        // prints as 0.1 without a tail of rounding digits.
        std::snprintf(buffer, sizeof buffer, "%.15g", v);
        return buffer;
    }
    case kAttrText: {
        const char* t = AttributeValue::text(r->data, r->length);
        return t ? t : "";
    }
    default: return {};
    }
}

bool attribute_known(DrawingContext* d, const std::string& name) {
    char* names = nullptr;
    const int n = dbGetAttrList(d, &names);
    bool found = false;
    // The names lie in one block, 18 bytes apart. The block belongs to this function once it is
    // filled, and is freed below.
    for (int i = 0; i < n && !found; ++i) found = strcasecmp(names + static_cast<size_t>(i) * 18, name.c_str()) == 0;
    std::free(names);
    return found;
}

}  // namespace

// Writes one CSV row per netline, with a column for each attribute named in `text` after the fixed
// ones. Notes for the user go to `messages`, apart from the data, and are left out when it is
// null.
int dbExtractNet(const NetList* list, FILE* file, NetWriter writer, NetWriter messages, const char* text) {
    if (!list) return 0;
    Out out(file, writer);
    const std::vector<std::string> names = attribute_names(text);
    for (const std::string& name : names)
        if (messages && !attribute_known(list->d, name)) {
            // An unknown name is reported but keeps its column, so the columns still match what
            // was asked for.
            const std::string m = "\nNo attribute is named " + name + "; its column stays empty.\n";
            messages(m.c_str());
        }
    std::string header =
        "network,netline,from_terminal,from_direction,from_component,from_symbol,to_terminal,to_direction,"
        "to_component,to_symbol,length,internal,label";
    for (const std::string& name : names) header += "," + csv(name);
    out.put(header + "\n");
    auto terminal_fields = [&](int id) {
        auto it = list->terminal_at.find(id);
        // Three commas make four empty fields, as many as a known terminal fills. An open end
        // therefore does not shift the columns after it.
        if (!id || it == list->terminal_at.end()) return std::string(",,,");
        const TerminalRow& t = list->terminals[it->second];
        std::string symbol;
        if (t.component) {
            auto c = list->component_at.find(t.component);
            if (c != list->component_at.end()) symbol = list->components[c->second].name;
        }
        return std::to_string(id) + "," + direction_word(t) + "," + (t.component ? std::to_string(t.component) : "") +
               "," + csv(symbol);
    };
    int rows = 0;
    for (const NetworkRow& net : list->networks)
        for (size_t i : net.netlines) {
            const NetlineRow& n = list->netlines[i];
            char length[32];
            std::snprintf(length, sizeof length, "%.3f", n.length);
            std::string row = std::to_string(net.number) + "," + std::to_string(n.id) + "," + terminal_fields(n.from) +
                              "," + terminal_fields(n.to) + "," + length + "," + (n.internal ? "yes" : "no") + "," +
                              csv(n.label);
            // Attribute values are read from the drawing at this moment, not from the gathered
            // rows, so they show its present state.
            for (const std::string& name : names) row += "," + csv(attribute_value(list->d, n.id, name));
            out.put(row + "\n");
            ++rows;
        }
    if (messages) {
        const std::string m = "\n" + plural(rows, "netline", "netlines") + " extracted.\n";
        messages(m.c_str());
    }
    return out.result();
}
