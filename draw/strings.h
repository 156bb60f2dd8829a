// Strings, polygons and boxes: the drawstg, drawpoly and drawbox commands,
// the pattern fill they read from the fill options, and the offset outline
// of a picked entity that drawstg and drawpoly draw in their offset mode.
#pragma once

#include "cmdproc/runner.h"
#include "geometry/construct_records.h"
#include "geometry/geom2d.h"

// Command handlers.
void drawstg(ValueNode* values, char terminator);
void drawpoly(ValueNode* values, char terminator);
void drawbox(ValueNode* values, char terminator);

// Flags of the pattern fill record beyond the colour and pattern bits.
constexpr uint16_t kFillDefaultFlags = 0x0120;
constexpr uint16_t kFillValueGiven = 0x0200;
constexpr uint16_t kFillStretched = 0x0400;

// Sets *record to the default fill (kind 1, kFillDefaultFlags) and applies the
// fill options of the list. *given (when not null) tells whether a colour,
// a pattern name, the unbordered or the solid option was given: only then does
// a command use the fill. A pattern name longer than the record holds is
// cut to its 33 characters.
void parse_fill_options(PatternFill* record, const ValueNode* list, bool* given);

// The offset of the open polyline pts[0..last] by `distance` to the left of
// its direction (right when negative), inner corners mitred; the first and
// last points move `extension` further along the first and last segments.
// out receives last + 1 points.
void offset_points(const Point2* pts, int last, Point2* out, double distance, double extension);

// Asks for a line-like entity (STRING, POLYGON, LINE, XHATCH, NETLINE) and
// the side to offset it to, and returns the offset points of the picked
// outline (a block of pool 1; *last its last index, *end the character that
// ended the side pick). The side decides the sign of the distance. A wrong
// pick ends the command with code 0.
Point2* pick_offset_outline(double distance, int* last, char* end);
// The same for a closed loop of a POLYGON or XHATCH.
Point2* pick_offset_loop(double distance, int* last, char* end);
