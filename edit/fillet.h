// Fillet and chamfer: genfil joins two picked entities by a tangent arc,
// gencham two lines or strings by a straight cut. The solvers also trim the
// picked entities back to the new joint when the trim mode asks for it.
#pragma once

#include "platform/lumdb/records.h"

struct ValueNode;

// One picked entity and the point it was picked at.
struct FilletPick {
    int entity;
    Point2 at;
};

// Trim mode bits: bit 0 trims the first pick, bit 1 the second.
enum : int { TRIM_FIRST = 1, TRIM_SECOND = 2 };

// The fillet arc of `radius` between the two picks: centre and the arc's
// start and end angle (counter-clockwise, each in 0..2 pi). Without
// keep_order the picks are exchanged when that gives the shorter arc.
// Trims as the mode says. 1 solved, 0 none.
int compute_fillet(const FilletPick picks[2], double radius, Point2* centre, double* start, double* end, int trim_mode,
                   int keep_order);

// The chamfer cut between two picked lines or strings: a from the corner on
// the first, and b on the second (distance mode, angle_mode 0), or the cut
// at `angle` radians from the first (angle_mode 1). Trims as the mode says;
// out[0] and out[1] are the cut's ends. 1 solved, 0 none.
int compute_chamfer(const FilletPick picks[2], double a, double b, double angle, int angle_mode, int trim_mode,
                    Point2 out[2]);

// Command handlers; each ends through abort_command.
void genfil(ValueNode* values, char terminator);
void gencham(ValueNode* values, char terminator);
