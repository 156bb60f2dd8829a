// Entity locators: snap points on entities, crossings of two entities, the
// points of one entity (Generate), chains of entities joined end to end and
// the outline of the region around a location (Boundary); and the curve
// objects and curve parameters that the snaps, trim and break and the clip
// commands share.
//
// Curve parameters: on STRING, POLYGON, LINE, XHATCH and NETLINE the segment
// index plus the position in the segment; on ARC and ELLIPSE the angle in
// turns (angle / 2 pi); on SPLINE, BSPLINE and BEZIER their CurveParameters
// range (0..1 when they have none).
//
// Point arrays handed out are malloc'd arrays of Point2 that the caller
// releases with free(); so is the entity array of trace_chain.
#pragma once

#include <cstdint>

#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/curves/curves.h"

// Snap kinds of entity_snap_point.
enum : int {
    SNAP_BOTH_ENDS_NEARER = -1,  // both ends, the one nearer the reference first
    SNAP_END = 1,                // End and Vertex
    SNAP_MID = 2,
    SNAP_ORIGIN = 3,
    SNAP_NEAR = 4,
    SNAP_AT_PARAMETER = 5,  // the reference's x is the parameter
    SNAP_BOTH_ENDS = 6,
    SNAP_RANGE = 7,  // out[0].x the range start, out[1].x its end
};

// The snap point of `kind` on entity e near `reference` (displayed drawing
// coordinates of e's viewport). `out` has room for two points; kinds 6, 7
// and -1 fill both. Returns 1, -1 (kind -1 with the far end of the range
// first) or 0 (no locator geometry).
int entity_snap_point(int e, int kind, Point2 reference, Point2 out[2], double* parameter);

// The crossing of a and b (polylines contribute the segment nearest their
// pick): 1 with the point and both curve parameters, else 0 and nothing
// written. Of several crossings the one nearest pick_a is taken.
int intersection_snap(int a, int b, Point2 pick_a, Point2 pick_b, Point2* point, double parameters[2]);

// Generate: the points of e from its end nearer `reference`, at most
// `maximum`, converted into viewport v. Returns the count (0: *out null).
int entity_points(int e, Point2 reference, int maximum, int viewport, Point2** out);

// The chain of entities joined end to end from e away from the pick, in
// viewport v: *out (malloc'd, at most 1000 entities, e first). Returns the
// count (at least 1 for an existing e; 0 and *out null otherwise).
int trace_chain(int e, Point2 pick, int16_t** out, int viewport);

// The joint tolerance of chains in viewport v: ends closer than this join.
double chain_joint_tolerance(int viewport);

// Chain for locations: the points of the chain of e, one continuous list
// (each joint once), at most `maximum`, converted into viewport v.
int chain_points(int e, Point2 reference, int maximum, int viewport, Point2** out);

// Boundary: the outline of the smallest region around `location` (active
// viewport coordinates), anticlockwise, ending on its first point. 0 when
// none is found.
int trace_boundary(Point2 location, int maximum, Point2** out);

// 1 strictly inside the entity's parameter range, 2 at an end (within
// 0.0001), 0 outside.
int param_position(int e, double parameter);

// The curve object of entity e (polylines: the segment nearest the pick)
// with its parameter range. 1, or 0 (nothing to release).
int entity_to_curve(DrawingContext* d, int e, Point2 pick, CurveObject* c, double* t0, double* t1);

// A line curve object through the segment's two points. 1, or 0.
int segment_to_curve(DrawingContext* d, const Point2 segment[2], CurveObject* c);
