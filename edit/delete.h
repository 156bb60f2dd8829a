// Delete, blank, clip and hide: delent, echoent, clipent, delarea and
// unhidear, and the per-entity operations they stand on. A hidden piece of
// a curve is a gap of its HideList record, in the entity's own curve
// parameters (strings: segment index plus fraction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/lumdb/records.h"

struct ValueNode;

// HideGap, the layout of one gap of a HideList record, is in records.h.

// A crossing of a curve with an edge of a window or fence.
struct FenceCut {
    double x, y;       // the crossing point
    double key;        // segment index plus parameter (the curve parameter)
    int32_t segments;  // segments of the entity (1 unless a string)
};

constexpr int kMaxFenceCuts = 32;

// The gaps of e's first HideList record (a record whose length is not a
// whole number of gaps gives none).
std::vector<HideGap> read_hide_list(int e);
// Adds the gap start..end to e's HideList, merging the gaps it overlaps.
// Returns 1, or 0 for a free entity.
int merge_interval(int e, double start, double end);

void clip_between_points(int e, Point2 p, Point2 q, int mode, int group);
// The crossings of e with the edges of the polygon (n points, the last
// repeating the first), at most kMaxFenceCuts, in the order found.
int fence_cuts(int e, const Point2* polygon, int n, FenceCut* cuts);
// Sorts cuts by key, ascending.
void sort_fence_cuts(FenceCut* cuts, int k);
// action: 0 delete, 1 cut without deleting; mode 1 inside, 4 outside.
void cut_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode, int action, int group,
                  int mark);
void hide_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode);

void delent(ValueNode* values, char terminator);
void echoent(ValueNode* values, char terminator);
void clipent(ValueNode* values, char terminator);
void delarea(ValueNode* values, char terminator);
void unhidear(ValueNode* values, char terminator);
