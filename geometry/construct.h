// Entity constructors: every new entity of the drawing is made here. Each
// constructor creates the header, adds the entity's records in a fixed
// order, regenerates its display element when asked (regen non-zero; 2 also
// marks the element as dragged, for ghosts that follow the cursor) and
// returns the new entity number, or 0 after deleting whatever it had built.
//
// kActiveLayer, kActiveViewport and kActiveDepth (cmdproc/context.h) stand
// for the active layer, viewport and depth. The constructors neither stack undo nor draw: the caller stacks
// undo kUndoCreated, draws with redraw_entity(e, REDRAW_PLAIN) and attaches
// the attributes.
#pragma once

#include <string>

#include "cmdproc/context.h"
#include "geometry/construct_records.h"
#include "geometry/geom2d.h"
#include "geometry/redraw.h"

// A free entity number, or 0 after telling the user the drawing is full
// (see ImportLimit).
int new_entity_number();
// No entity number is free.
bool drawing_full();

// A picture import that fills the drawing says once how many of the
// picture's objects could not be imported, not once per entity refused:
// while one stands, new_entity_number counts its refusals in silence. Each
// object is built between object_begins and object_ends, which is false
// (and counts the object) when one of its entities was refused.
class ImportLimit {
public:
    ImportLimit();
    ~ImportLimit();
    ImportLimit(const ImportLimit&) = delete;
    ImportLimit& operator=(const ImportLimit&) = delete;
    void object_begins();
    bool object_ends();
    // An object left out for another reason of the same kind (a part that
    // found no room).
    void count_left_out() { ++left_out_; }
    int left_out() const { return left_out_; }
    // Entities made or refused since the limit began.
    int entities_asked() const { return made_ + refused_; }
    // "<n> objects of <source> could not be imported ...", when any.
    void say(const std::string& source) const;

private:
    friend int new_entity_number();
    ImportLimit* outer_;
    int made_ = 0, refused_ = 0, refused_at_begin_ = 0, left_out_ = 0;
};
int new_entity(int type, int layer, int viewport, int depth);

// A STRING of last + 1 points, or a LINE of two points when last is -1.
int new_line_entity(const Point2* points, int last, const KdFont* soft, int layer, int depth, int hard_font, int weight,
                    int viewport, int regen);
// CPOINT, TNODE or TERMINAL: one point, coordinate list sub id `sub`.
int new_point_entity(int type, Point2 point, int sub, int layer, int depth, int viewport, int regen);
int new_text_entity(const char* text, double x, double y, int plane, const TextParameters* params,
                    const PatternFill* fill, int layer, int depth, int hard_font, int weight, int viewport, int regen);
// The same with the text stored as it stands: no environment reference is
// replaced (for text that comes from a file rather than from the user).
int new_text_entity_as_is(const char* text, double x, double y, int plane, const TextParameters* params,
                          const PatternFill* fill, int layer, int depth, int hard_font, int weight, int viewport,
                          int regen);
int new_symbol_entity(const Point2* points, int sub, int count, const SymbolParameters* params, const char* name,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_polygon_entity(const PointLoop* loops, int loop_count, const PatternFill* fill, int layer, int depth,
                       int viewport, int regen);
// Always regenerates; the dimension is kept only when that succeeds. The
// caller's structure is not changed.
int new_dimension_entity(const DimensionStructure* structure, const DimensionParameters* params, const char* text,
                         const char* prefix, const char* suffix, int plane, int hard_font, int weight,
                         const TextParameters* text_params, const PatternFill* fill, int layer, int depth, int viewport,
                         int regen);
int new_spline_entity(const Point2* points, int count, int closed, const CurveParameters* range, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_bezier_entity(const Point2* points, int count, int closed, const CurveParameters* range, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_bspline_entity(const Point2* points, int count, int closed, int degree, const CurveParameters* range,
                       const KdFont* soft, int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_xhatch_entity(const PointLoop* loops, int loop_count, double angle, double spacing, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_arc_entity(double radius, double cx, double cy, double start, double end, int plane, const KdFont* soft,
                   int layer, int depth, int hard_font, int weight, int viewport, int regen);
int new_ellipse_entity(double major, double minor, double cx, double cy, double start, double end, double inclination,
                       int plane, const KdFont* soft, int layer, int depth, int hard_font, int weight, int viewport,
                       int regen);

// A line style as 4/3 (and no pen), else nothing for font 0 with weight 1,
// else a pen 4/1. Non-zero on success.
int attach_font_data(int entity, const KdFont* soft, int hard_font, int weight);

// A point into isometric plane 1-3 about `origin`, by the plane's
// orientation (the display's, else the built-in one). Plane 0: unchanged.
Point2 transform_into_plane(int plane, Point2 origin, Point2 point);
// The 2 x 2 part of the plane's orientation (row by row); identity for 0.
void plane_matrix(int plane, double m[4]);
