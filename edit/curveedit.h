// Changing the geometry of existing entities in place: the vertices and
// degree of curves (chgcurve), the spacing, angle and boundaries of
// cross-hatches (chgxh), the fill and boundaries of polygons (chgpoly),
// squaring and partial redrawing of strings (chgstg), the axes and angles of
// ellipses (chgelp) and the radius and angles of arcs (chgarc).
//
// Every change stacks an undo step for the entity first and regenerates and
// redraws it after. Vertex markers and control polygons shown while a
// command waits for points live in the temporary group GFX_TMP_EDITING and
// are cleared on every way out.
#pragma once

#include <vector>

#include "platform/lumdb/records.h"

struct ValueNode;

// Command handlers.
void chgcurve(ValueNode* values, char terminator);
void chgxh(ValueNode* values, char terminator);
void chgpoly(ValueNode* values, char terminator);
void chgstg(ValueNode* values, char terminator);
void chgelp(ValueNode* values, char terminator);
void chgarc(ValueNode* values, char terminator);

// Replaces the stretch of one coordinate list of e between the segments
// nearest the run's first and last points by the run (both ends are first
// moved onto those segments' lines). A run whose ends lie on two different
// lists changes nothing and prints why. Returns true when e was changed.
bool replace_coord_run(int e, const Point2* run, int count);

// A new hole (a coordinate list of sub kCoordHole) from points[0..last];
// erases, stacks undo, regenerates and draws e.
void add_hole(int e, const Point2* points, int last);

// Deletes the boundary of e nearest each point, never the outer one.
// Returns the number of boundaries deleted.
int subtract_boundaries(int e, const Point2* points, int count);

// Marks the first point of every boundary of e (temporary group GFX_TMP_EDITING).
void mark_boundary_starts(int e);

// Index of the vertex of the list nearest p (the first of equally near
// ones), -1 for an empty list.
int nearest_vertex(const std::vector<Point2>& list, Point2 p);
