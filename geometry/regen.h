// Regeneration: the display element of every basic entity type built from
// the entity's records (STRING, LINE, POLYGON, CPOINT, ARC, ELLIPSE, SPLINE,
// BEZIER, BSPLINE, XHATCH, TEXT, TNODE, NETLINE and TERMINAL), with its pen
// or line style, and the measuring of texts in the same stroke font, so
// that measuring and drawing agree.
#pragma once

#include <vector>

#include "geometry/construct_records.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

// Registers the regenerators of the basic types and the release of display
// elements with the database. Call once, before the first regeneration.
void regen_install();

// The regenerator of the basic types (what regen_install registers).
int regen_basic_entity(DrawingContext* d, int e, EntityHeader* header, int mode);

// The graphics of entity e of database d as its regenerator builds them (its
// line style applied), without making an element; false when it draws none.
// `as_part`: e is drawn as a part of a placed symbol, so that a text still
// holding its label tag shows without it.
bool regen_entity_data(DrawingContext* d, int e, GfxElementData& data, bool as_part = false);
// Puts the graphics into e's display element (made when e has none) with the
// layer's colour; `plain` 0 marks a symbol's element, line style and weight
// -1 keep the element's. Returns 1, or 0 when no element can be made.
int regen_show(DrawingContext* d, int e, EntityHeader* h, GfxElementData data, int plain, int line_style, int weight);
// The regenerator of symbol instances: an instance whose parts are built
// shows only its insertion point (the parts draw themselves); one without
// parts (a preview being dragged) draws its cached definition.
int regen_symbol(DrawingContext* d, int e, EntityHeader* header, int mode);

// Entity e's points as one polyline, less the gaps of its hide list.
void regen_polyline(DrawingContext* d, int e, const std::vector<Point2>& pts, GfxElementData& data);
// The graphics of a netline (its line with the flow arrow) and of a
// terminal (regen_net.cpp).
// Whether a POLYGON shows its area filled (outline only when its pattern
// fill has the 0x100 bit cleared).
bool polygon_filled(DrawingContext* d, int e);
bool build_netline(DrawingContext* d, int e, GfxElementData& data);
bool build_terminal(DrawingContext* d, int e, GfxElementData& data);

// The display element of an entity, 0 when it has none.
GfxElement entity_element(DrawingContext* d, int e);

// Width and height of a text as drawn with these parameters, unturned (the
// text's angle and isometric plane left out). 1, or 0 when it draws nothing
// (both 0 then).
int dbGetTextExtents(DrawingContext* d, const char* text, const TextParameters* params, double* width, double* height);

// The strokes (pairs of points) of a text placed at (x, y) with its
// parameters, turned by its angle and carried into isometric plane 1-3 (0:
// none). Returns the stroke count.
int text_strokes(const char* text, double x, double y, int plane, const TextParameters& params,
                 std::vector<GfxPoint>& strokes);

// The hatch lines of closed loops (each a list of points; a loop need not
// repeat its first point) at `spacing` apart, turned by `angle`: each line
// is two points, inside the area where an odd number of loops overlap.
// Lines lie on the multiples of the spacing from the origin. Returns the
// number of lines, or -1 for a spacing that is not positive or more lines
// than a drawing can show (kMaxHatchLines).
constexpr int kMaxHatchLines = 200000;
int hatch_lines(const std::vector<std::vector<Point2>>& loops, double spacing, double angle,
                std::vector<GfxPoint>& lines);
