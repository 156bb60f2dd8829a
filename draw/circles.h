// Circles, arcs and construction points: the commands drawcpt, drawcir and
// drawarc, and the circle solvers they share with the fillet.
#pragma once

#include "platform/lumdb/records.h"

struct ValueNode;

// Command handlers; each ends through abort_command.
void drawcpt(ValueNode* values, char terminator);
void drawcir(ValueNode* values, char terminator);
void drawarc(ValueNode* values, char terminator);

// The circle of radius `radius` that touches two objects. `first` and
// `second` are entities (STRING, POLYGON, LINE, NETLINE: the segment nearest
// the pick; ARC: its circle; CPOINT: its point), or 0 for a free point at
// the pick. Among the candidates the circle passing closest to both picks
// wins. Returns 1 with the centre in `centre`, or 0 when no circle fits.
int tangent_circle(double radius, int first, int second, Point2 pick1, Point2 pick2, Point2* centre);

// The picks of a circle touching picked objects: two objects with a radius,
// or with radius 0 one entity and the free centre point. 1 with the circle
// and the character that ended the last pick, 0 when the objects give no
// circle. Bad picks end the command.
int circle_tangent_picks(double radius, double* out_radius, double* cx, double* cy, char* end);

// Picks an arc and gives the concentric circle at `distance` from it, or with
// distance 0 through a further picked point; start and end are the picked
// arc's. `end_char` is set only with distance 0. 1, or 0 for a radius of 0
// or less or an arc without its records. Bad picks end the command.
int concentric_arc(double distance, double* radius, double* cx, double* cy, double* start, double* end, char* end_char);

// The arc of a drawarc mode (the sum of: 1 radius by pick, 2 radius given,
// 4 start given, 8 end given) from its picked points. Given values are read
// from and the results written to radius, start and end. 1, or 0 for a zero
// radius or collinear points.
int arc_from_picks(int mode, const Point2* points, double* radius, double* cx, double* cy, double* start, double* end);

// The ellipse an arc becomes when drawn in isometric plane 1-3: semi-axes,
// inclination and the arc's start and end as ellipse angles.
EllipseParameters arc_to_iso_ellipse(const ArcParameters& arc, int plane);
