// The routines of the label and arrowhead commands that tests reach.
#pragma once

#include <cstdint>

#include "platform/lumdb/records.h"

// Arrowhead styles of drawlab and drawarr.
enum ArrowStyle : int { kArrowOpen = 0, kArrowClosed = 1, kArrowFilled = 2, kArrowDot = 3 };
// Leader modes of drawlab: a horizontal landing added, the leader as picked
// with horizontal text, or the text along the last segment.
enum LeaderMode : int { kLeaderLanding = 0, kLeaderAsPicked = 1, kLeaderAlong = 2 };

// The dimension arrowhead flag bits that draw a style's shape.
uint32_t label_arrow_flags(int style);

// One loose arrowhead with its tip at `tip` pointing away from `toward`, h
// long and w wide: a String (open, closed) or a Polygon (filled, dot).
// The entity, not yet drawn, or 0.
int make_arrowhead(Point2 tip, Point2 toward, int style, double h, double w, int layer, int depth);

// Where a label text goes at the end e of the leader's last segment s-e
// (its insertion point for left-bottom alignment), its angle, and with a
// circle of that diameter the circle's centre.
Point2 label_text_position(Point2 s, Point2 e, const char* text, const TextParameters& params, int mode, double circle,
                           double* angle, Point2* circle_centre);
