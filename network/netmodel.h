// The network model that the terminal, netline and component commands share:
// terminal records and the flow rules, making netlines and terminals, and the
// operations on a traced net (highlight, delete, restyle, reverse).
//
// Flow runs from a netline's start terminal (the terminal's child list of
// kLinkNetStart) to its end terminal (kLinkNetEnd); the first point of the
// netline lies at the start terminal.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cmdkit/picks.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"

struct KdFont;

// terminal_flow_state results.
enum FlowState : int {
    FLOW_FULL = 0,        // no free connection
    FLOW_EITHER = 1,      // a netline may start or end there
    FLOW_MUST_START = 2,  // a new netline must start there
    FLOW_MUST_END = 3,    // a new netline must end there
};

// The terminal's TerminalType: true with the direction and the allowed
// connections when it has a sound one.
bool read_terminal_type(int terminal, int* direction, int* allowed);
// Replaces the terminal's TerminalType record. Non-zero on success.
int write_terminal_type(int terminal, int direction, int allowed);

// The connection state of a terminal; *allowed (may be null) gets its
// allowed connections (0 without a record).
FlowState terminal_flow_state(int terminal, int* allowed);
// True when a reversal may pass the end terminal (side +1 the start of the
// trace, -1 its end).
bool end_terminal_reversible(int terminal, int side);

// True when the entity carries the attribute, the name compared without
// regard to case ("Internal", "Inherit" and "inherit" are one name each).
bool has_attribute(int entity, const char* name);
// The netline is internal to a component and keeps its own style.
inline bool is_internal(int netline) { return has_attribute(netline, "Internal"); }

// A new NETLINE of points 0..last between the terminals (0 for none), with
// the line style or pen; 0 on failure (nothing is left behind).
int new_netline(const Point2* points, int last, int start, int end, const KdFont* soft, int layer, int depth,
                int hard_font, int weight, int viewport, int regen);
// A TERMINAL at the point with its TerminalType, regenerated, drawn and
// stacked as created; 0 on failure (nothing is left behind).
int make_terminal(Point2 at, int direction, int allowed, int layer, int depth, int viewport);

// The first terminal of the netline on that side (kLinkNetStart its start,
// kLinkNetEnd its end).
int netline_terminal(int netline, int kind);
// Links and unlinks a netline at a terminal (kLinkNetStart it starts there,
// kLinkNetEnd it ends there).
int connect_netline(int terminal, int netline, int kind);
int disconnect_netline(int terminal, int netline, int kind);

// Highlights of a trace (pending until the next command).
void highlight_network(const NetTrace* trace);
void highlight_member_tree(int entity);
void highlight_netlines(const NetTrace* trace);

void delete_family(int entity, int erase);
void delete_net_terminal(int terminal);
void delete_network(const NetTrace* trace);
// The layer and depth that leave each netline's own: change_net_style's
// `layer` and `depth` when none is given.
constexpr int kKeepLayer = -1;
constexpr int kKeepDepth = -200;
void change_net_style(const NetTrace* trace, const KdFont* soft, int hard_font, int weight, int layer, int depth);
// Turns the flow of the traced run: every netline's points reversed and its
// start and end links swapped. False, with nothing changed, when the trace
// is too short or an end terminal does not allow it.
bool reverse_net_flow(const NetTrace* trace);
void reverse_points(int netline);

// A copy of the netline (same type, layer, viewport and depth, every record);
// 0 after telling the user when it cannot be made. The copy's member lists
// and attribute memberships are for the caller to settle.
int copy_netline(int netline);
// Removes every member-list record of e as it stands (for a fresh copy).
void drop_member_lists(int e);
// Registers e's attribute values with their definitions (after a copy).
void register_attribute_values(int e);

// The points of the entity's first coordinate list (empty when it has none).
std::vector<Point2> first_points(int entity);
// Replaces the entity's first coordinate list. Non-zero on success.
int store_first_points(int entity, const std::vector<Point2>& points);
