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

// What clipent does with the piece of a curve between two points: removes
// it, splits the curve into three at the points, or hides the piece (the
// values of clipent's mode option).
enum class ClipMode { remove = 0, split = 1, hide = 2 };

// Clips e between the points nearest p and q; the pieces are grouped with
// `group`.
void clip_between_points(int e, Point2 p, Point2 q, ClipMode mode, int group);
// The crossings of e with the edges of the polygon (n points, the last
// repeating the first), at most kMaxFenceCuts, in the order found.
int fence_cuts(int e, const Point2* polygon, int n, FenceCut* cuts);
// Sorts cuts by key, ascending.
void sort_fence_cuts(FenceCut* cuts, int k);
// What delarea does with what it selects: deletes it, cuts the crossing
// entities without deleting (marking the selected pieces on request), or
// hides it.
enum class AreaAction { remove, cut, hide };

// Cuts e at the crossings (the remove and cut actions); mode WINDOW_INSIDE
// selects inside, WINDOW_OUTSIDE outside.
void cut_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode, AreaAction action,
                  int group, int mark);
void hide_at_fence(int e, const FenceCut* cuts, int k, const Point2* polygon, int n, int mode);

void delent(ValueNode* values, char terminator);
void echoent(ValueNode* values, char terminator);
void clipent(ValueNode* values, char terminator);
void delarea(ValueNode* values, char terminator);
void unhidear(ValueNode* values, char terminator);
