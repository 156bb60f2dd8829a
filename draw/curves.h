// Splines, Bezier and B-spline curves, cross-hatches and ellipses: the
// drawing commands and the evaluation of the ellipse picks.
#pragma once

#include "platform/lumdb/records.h"

struct ValueNode;

// Command handlers (value list, ':'); each ends through abort_command.
void drawspln(ValueNode* values, char terminator);
void drawbez(ValueNode* values, char terminator);
void drawbspl(ValueNode* values, char terminator);
void drawxh(ValueNode* values, char terminator);
void drawelp(ValueNode* values, char terminator);

// The picks of drawelp in modes 1 to 7 (the sum of 1 first semi-axis picked,
// 2 second semi-axis picked, 4 inclination picked): the first point is the
// centre; the others give the picked values in the order first semi-axis,
// second semi-axis, inclination. Values that are not picked keep what
// a, b and inclination held.
void ellipse_from_picks(int mode, const Point2* points, double* a, double* b, double* cx, double* cy,
                        double* inclination);
