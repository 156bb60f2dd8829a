// Netline drawing and editing: the ends of a new netline, breaking a netline
// at a junction terminal, and the display gaps of crossings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/lumdb/records.h"

// What settling one end of a new netline made, so that a netline that is
// not drawn after all takes it back.
enum class EndMade { nothing, free_terminal, symbol_terminal, junction };

// Settles one end (side 0 start, 1 end) of a netline at *point: an existing
// terminal, a junction broken into a netline, a new terminal on a symbol or
// a free terminal in empty space. Fills ends[side] (0: settled without a
// terminal) and moves *point onto the terminal. False when the end cannot
// be settled (the reason is printed).
bool find_net_end(Point2* point, int side, int ends[2], int layer, int depth, EndMade* made);
// Takes back what find_net_end made for an end of a netline that is not
// drawn: a new terminal goes, a broken netline is joined again.
void undo_net_end(int terminal, EndMade made);

// What the end of a new netline meets among the entities near its point.
enum EndCandidate : int {
    NET_END_EMPTY = -1,    // nothing within reach (the search found no entity)
    NET_END_OTHER = 0,     // only entities that an end cannot meet
    NET_END_TERMINAL = 1,  // a terminal
    NET_END_NETLINE = 2,   // a netline
    NET_END_SYMBOL = 3,    // a symbol
};
// NET_END_TERMINAL (the nearest by its point, the first on equal distances),
// else NET_END_NETLINE, else NET_END_SYMBOL (the first of each), else
// NET_END_OTHER; *out the entity.
EndCandidate classify_end_candidates(const int16_t* ids, int count, Point2 point, int* out);
// The label of a netline ending at the terminal: its "CbType" text and the
// name of its component, or "?".
std::string end_label_text(int terminal);

// Breaks the netline at the point of it nearest p (or at p itself) with a
// new free junction terminal allowing `allowed` connections; the junction,
// or 0 when the netline was left as it was.
int break_netline_near(int netline, Point2 p, int allowed);
int break_netline(int netline, Point2 p, int allowed);
// Joins the two netlines that meet at a junction of one netline in and one
// out into the first, and deletes the second and the junction.
bool rejoin_at_junction(int junction);

// Cuts display gaps of `width` into A or B where their segments cross;
// *count grows by the gaps made. 0 on a database failure.
int cut_crossing_gaps(int a, const Point2* pa, int last_a, int b, const Point2* pb, int last_b, double width, int which,
                      int* count);
// The gap of a crossing of segments a and b at x: which 0 gives it to the
// more nearly horizontal segment, else to the more vertical one (on equal
// slopes the second counts as more vertical). Non-zero with gap[2] and
// *side (0 a, 1 b) when the gap lies within its segment.
int crossing_gap(const Point2 a[2], const Point2 b[2], Point2 x, int which, double width, Point2 gap[2], int* side);
