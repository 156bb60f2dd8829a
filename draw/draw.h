// Line construction: the command drawline in its ten construction modes and
// the tangent construction it shares.
#pragma once

#include "platform/lumdb/records.h"

struct ValueNode;

// Binds the handlers of this folder in the command table.
void draw_register_commands();
// The registrations of each group of drawing commands (called by it).
void draw_register_circles();
void draw_register_strings();
void draw_register_curves();

// The command handler: draws LINE entities until a pick does not end with
// ':'; ends through abort_command with code 0.
void drawline(ValueNode* values, char terminator);

// The line that touches two objects: `first` and `second` are entities
// (STRING, POLYGON, LINE, NETLINE, ARC, CPOINT), `second` 0 for the free
// point `pick2`. The picks choose among the candidates (and the segment of a
// line-like entity). Returns 1 with the segment in `out`, running from the
// first object to the second, or 0 when the pair has no tangent.
int tangent_line_between(int first, int second, Point2 pick1, Point2 pick2, Point2 out[2]);

// The picked objects as the tangent and perpendicular constructions of the
// line and circle commands measure them.
// Whether `type` is drawn as straight segments that the nearest-segment
// search can measure (STRING, POLYGON, LINE, NETLINE).
bool is_line_object(int type);
// The segment of a line-like entity nearest the pick.
bool segment_near(int e, Point2 pick, Point2 seg[2]);
// An arc's centre and parameters; false when a record is missing or the
// radius is not positive and finite.
bool arc_of(int e, Point2* centre, ArcParameters* p);
