// Entity constructors: each builds the header and the records in their
// fixed order, regenerates when asked, and deletes what it built when a
// step fails, so that a failed constructor leaves nothing behind.
#include "geometry/construct.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

namespace {

using cmd::ctx;

// Adds one record; false when the library refuses it.
bool add(int e, int type, int sub, size_t length, const void* data) {
    // The entity must already exist. A false here is what makes the constructors call fail, so the
    // result must not be dropped.
    return dbAddSrec(ctx(), e, type, sub, static_cast<int>(length), data) != 0;
}

// The meaning of sub depends on the caller: a boundary kind, a curve kind, or the plane number of
// a text, arc or ellipse. An empty list is refused, so no entity is kept with a coordinate record
// that holds no points.
bool add_points(int e, int sub, const Point2* points, int count) {
    if (!points || count < 1) return false;
    return add(e, RecordType::COORDINATE_LIST, sub, sizeof(Point2) * static_cast<size_t>(count), points);
}

bool add_text(int e, int sub, const char* text) {
    // A null text is stored as an empty string. The length passed on counts the terminating zero,
    // so even an empty text gives a record one byte long.
    const char* t = text ? text : "";
    return add(e, RecordType::TEXT_STRING, sub, std::strlen(t) + 1, t);
}

bool add_pen(int e, int hard_font, int weight) {
    // Font 0 with weight 1 writes no record and still counts as success; returning false here
    // would make the callers delete a good entity.
    if (hard_font == 0 && weight == 1) return true;
    FontData f = FontData::make(hard_font, weight);
    return add(e, RecordType::FONT_DATA, kFontDataPen, sizeof f, &f);
}

// Deletes a half-built entity and gives 0.
int fail(int e) {
    // Returning 0 lets each constructor write "return fail(e)", so deleting the entity and
    // reporting the failure cannot drift apart.
    if (e) dbDeleteEntity(ctx(), e);
    return 0;
}

// The common ending: regenerate when asked, and mark a ghost as dragged.
int finish(int e, int regen, bool may_drag) {
    // With regen 0 the entity is returned with its records only. Otherwise a failed regeneration
    // deletes it, even though its records were all accepted.
    if (regen) {
        if (!dbRegen(ctx(), e)) return fail(e);
        // A regen of 2 marks the element only where the caller passes may_drag: lines and strings,
        // texts and symbols do. For the other kinds 2 acts like 1.
        if (regen == 2 && may_drag) {
            // The header is fetched after the regeneration, since that step is what gives the
            // entity its display element; an entity without one is left unmarked.
            EntityHeader* h = dbEntityHeader(ctx(), e);
            if (h && h->element) gfxSetStatusBits(ctx()->display, entityElement(h), GFX_STATUS_DRAGGED, 0, 1);
        }
    }
    return e;
}

// The first loop is the outer boundary and the later ones are its holes, so their order matters. A
// bad loop found midway leaves the earlier records on the entity, and the caller has to pass it to
// fail.
bool add_loops(int e, const PointLoop* loops, int loop_count) {
    if (!loops || loop_count < 1) return false;
    for (int i = 0; i < loop_count; ++i) {
        if (!loops[i].points || loops[i].last < 0) return false;
        // The field last is an index, not a count: a loop with last 3 has four points.
        if (!add_points(e, i == 0 ? kCoordOuterBoundary : kCoordHole, loops[i].points, loops[i].last + 1)) return false;
    }
    return true;
}

// The built-in isometric orientations (the upper-left 2 x 2 of each plane's
// matrix, row by row), used when the display has none.
constexpr double kPlanes[3][4] = {
    {0.86602549, -0.86602549, 0.5, 0.5},
    {0.86602549, 0.0, -0.5, 1.0},
    {0.86602549, 0.0, 0.5, 1.0},
};

// Shared body of the spline, Bezier and B-spline constructors. A null degree means the type has no
// degree record; otherwise that record goes between the points and the curve parameters.
int curve_entity(int type, const Point2* points, int count, int closed, const int* degree, const CurveParameters* range,
                 const KdFont* soft, int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    if (!points || count < 1) return 0;
    int e = new_entity(type, layer, viewport, depth);
    if (!e) return 0;
    // Without a range from the caller the curve runs over the parameters 0 to 1.
    CurveParameters cp = range ? *range : CurveParameters{0.0, 1.0};
    if (!add_points(e, closed ? kCoordClosedCurve : kCoordPlain, points, count)) return fail(e);
    if (degree) {
        // The degree is stored in 16 bits and is not checked here, neither for its range nor
        // against the number of points.
        BsplineDegree d{static_cast<int16_t>(*degree)};
        if (!add(e, RecordType::BSPLINE_DEGREE, 0, sizeof d, &d)) return fail(e);
    }
    if (!add(e, RecordType::CURVE_PARAMETERS, 0, sizeof cp, &cp)) return fail(e);
    if (!attach_font_data(e, soft, hard_font, weight)) return fail(e);
    return finish(e, regen, false);
}

}  // namespace

void plane_matrix(int plane, double m[4]) {
    // The identity is set first, so a plane outside 1 to 3 still leaves the caller with a usable
    // matrix.
    m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
    if (plane < 1 || plane > 3) return;
    double full[9];
    if (ctx() && gfxGetOrientation(ctx()->display, plane, full)) {
        // The display's matrix is 3 x 3, row by row, so its upper-left 2 x 2 sits at indexes 0, 1,
        // 3 and 4.
        m[0] = full[0], m[1] = full[1], m[2] = full[3], m[3] = full[4];
        return;
    }
    for (int i = 0; i < 4; ++i) m[i] = kPlanes[plane - 1][i];
}

// The offset from the origin is multiplied by the plane's matrix, so the origin maps to itself.
// With the built-in plane 3 and origin (0, 0), the point (10, 10) gives x = 0.866 * 10 = 8.66 and
// y = 0.5 * 10 + 1.0 * 10 = 15.
Point2 transform_into_plane(int plane, Point2 origin, Point2 point) {
    if (plane < 1 || plane > 3) return point;
    double m[4];
    plane_matrix(plane, m);
    double dx = point.x - origin.x, dy = point.y - origin.y;
    return Point2{origin.x + m[0] * dx + m[1] * dy, origin.y + m[2] * dx + m[3] * dy};
}

namespace {
// The innermost limit now standing, or null when refusals are to be told to the user directly.
ImportLimit* g_import_limit = nullptr;
}

// Limits nest like a stack: a new one takes over the counting and remembers the one before it.
// What the inner one counts is not added to the outer one.
ImportLimit::ImportLimit() : outer_(g_import_limit) { g_import_limit = this; }
// This puts the previous limit back, so limits have to end in the reverse order of their
// beginning, as local variables do.
ImportLimit::~ImportLimit() { g_import_limit = outer_; }

// Remembers the running total of refusals, so that object_ends can tell whether this object added
// to it.
void ImportLimit::object_begins() { refused_at_begin_ = refused_; }

// An object counts once however many of its entities were refused: if refused_ goes from 5 to 7 in
// between, left_out_ rises by one. Nothing is deleted here; on false, the entities that were made
// are still in the drawing.
bool ImportLimit::object_ends() {
    if (refused_ == refused_at_begin_) return true;
    ++left_out_;
    return false;
}

// The limit in the message is written out as text. The static_assert in new_entity_number stops
// the build when the entity range changes, and this wording has to be changed along with it.
void ImportLimit::say(const std::string& source) const {
    if (!left_out_) return;
    console_print(("\n" + std::to_string(left_out_) + (left_out_ == 1 ? " object of " : " objects of ") + source +
                   " could not be imported: the drawing holds the most entities it can, 31,743. The objects before " +
                   (left_out_ == 1 ? "it" : "them") + " are kept.\n")
                      .c_str());
}

int new_entity_number() {
    // Without an open drawing the result is 0 with no message, and a standing limit does not count
    // it as a refusal.
    if (!ctx()) return 0;
    int e = dbNewEntity(ctx());
    if (!e) {
        // The database has no free number left: say so, never fail silently.
        static_assert(kLastEntity - kFirstOrdinaryEntity + 1 == 31743);
        // Under a limit the refusal is only counted; the importer reports the total later through
        // say.
        if (g_import_limit) ++g_import_limit->refused_;
        else console_print("The drawing holds the most entities it can: 31,743.\n");
    } else if (g_import_limit) {
        ++g_import_limit->made_;
    }
    return e;
}

// Without an open drawing this is false, so false does not promise that an entity can be made.
bool drawing_full() { return ctx() && dbFreeEntityCount(ctx()) == 0; }

int new_entity(int type, int layer, int viewport, int depth) {
    if (!ctx()) return 0;
    if (layer == -1) layer = active_layer;
    if (viewport == -1) viewport = active_viewport;
    if (depth == kActiveDepth) depth = active_depth;
    int e = new_entity_number();
    if (!e) return 0;
    // The first setter that refuses its value ends the chain, and the entity is deleted, so its
    // number is not left in use by a half-set header.
    if (!dbSetType(ctx(), e, type) || !dbSetViewport(ctx(), e, viewport) || !dbSetLayer(ctx(), e, layer) ||
        !dbSetDepth(ctx(), e, depth))
        return fail(e);
    return e;
}

int attach_font_data(int entity, const KdFont* soft, int hard_font, int weight) {
    // A soft font wins outright: hard_font and weight are then ignored.
    if (soft) return add(entity, RecordType::FONT_DATA, kFontDataKdFont, sizeof *soft, soft) ? 1 : 0;
    return add_pen(entity, hard_font, weight) ? 1 : 0;
}

int new_line_entity(const Point2* points, int last, const KdFont* soft, int layer, int depth, int hard_font, int weight,
                    int viewport, int regen) {
    if (!points || last < -1) return 0;
    // The value -1 selects a LINE and reads exactly two points, so the caller's array must hold
    // both. Otherwise last is an index: 4 gives a STRING of five points, and 0 one of a single
    // point.
    bool line = last == -1;
    int e = new_entity(line ? EntityType::LINE : EntityType::STRING, layer, viewport, depth);
    if (!e) return 0;
    if (!add_points(e, kCoordPlain, points, line ? 2 : last + 1)) return fail(e);
    if (!attach_font_data(e, soft, hard_font, weight)) return fail(e);
    return finish(e, regen, true);
}

int new_point_entity(int type, Point2 point, int sub, int layer, int depth, int viewport, int regen) {
    int e = new_entity(type, layer, viewport, depth);
    if (!e) return 0;
    if (!add_points(e, sub, &point, 1)) return fail(e);
    return finish(e, regen, false);
}

namespace {

int make_text(const char* stored, double x, double y, int plane, const TextParameters* params, const PatternFill* fill,
              int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    int e = new_entity(EntityType::TEXT, layer, viewport, depth);
    if (!e) return 0;
    Point2 p{x, y};
    // The plane is kept as the sub id of the coordinate record, and the point itself is stored
    // unturned.
    if (!add_points(e, plane, &p, 1)) return fail(e);
    if (!add_text(e, 0, stored)) return fail(e);
    if (!add(e, RecordType::TEXT_PARAMETERS, 0, sizeof *params, params)) return fail(e);
    // A boxed text takes a fill instead of a pen: hard_font and weight are dropped, and without a
    // fill it gets no font record at all.
    if (params->flags & kTextBoxed) {
        if (fill && !add(e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof *fill, fill)) return fail(e);
    } else if (!add_pen(e, hard_font, weight)) {
        return fail(e);
    }
    return finish(e, regen, true);
}

}  // namespace

int new_text_entity(const char* text, double x, double y, int plane, const TextParameters* params,
                    const PatternFill* fill, int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    if (!params) return 0;
    // Environment references are replaced before the text is stored; a
    // reference to a variable that is not set stays as typed.
    const char* t = text ? text : "";
    size_t len = std::strlen(t);
    // The replacement works in place and may lengthen the text, so the buffer has room to spare: a
    // text of 100 characters gets 1025 bytes, one of 2000 gets 4001.
    size_t size = (2 * len < 1024 ? 1024 : 2 * len) + 1;
    // The zero filling also ends the string, because the copy below leaves out the terminator.
    std::vector<char> buffer(size, '\0');
    std::memcpy(buffer.data(), t, len);
    gfxSubEnvs(buffer.data(), static_cast<int>(size), 0);
    return make_text(buffer.data(), x, y, plane, params, fill, layer, depth, hard_font, weight, viewport, regen);
}

int new_text_entity_as_is(const char* text, double x, double y, int plane, const TextParameters* params,
                          const PatternFill* fill, int layer, int depth, int hard_font, int weight, int viewport,
                          int regen) {
    if (!params) return 0;
    return make_text(text ? text : "", x, y, plane, params, fill, layer, depth, hard_font, weight, viewport, regen);
}

int new_symbol_entity(const Point2* points, int sub, int count, const SymbolParameters* params, const char* name,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    // Bad arguments are turned away before an entity number is taken, so they cause neither a
    // deletion nor a message about a full drawing.
    if (!points || count < 1 || !params) return 0;
    int e = new_entity(EntityType::SYMBOL, layer, viewport, depth);
    if (!e) return 0;
    if (!add_points(e, sub, points, count)) return fail(e);
    if (!add(e, RecordType::SYMBOL_PARAMETERS, 0, sizeof *params, params)) return fail(e);
    if (!add_text(e, 0, name)) return fail(e);
    if (!add_pen(e, hard_font, weight)) return fail(e);
    return finish(e, regen, true);
}

int new_polygon_entity(const PointLoop* loops, int loop_count, const PatternFill* fill, int layer, int depth,
                       int viewport, int regen) {
    if (!loops || loop_count < 1) return 0;
    int e = new_entity(EntityType::POLYGON, layer, viewport, depth);
    if (!e) return 0;
    if (!add_loops(e, loops, loop_count)) return fail(e);
    // The fill is optional: a polygon without one is kept with its loops alone.
    if (fill && !add(e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof *fill, fill)) return fail(e);
    return finish(e, regen, false);
}

int new_dimension_entity(const DimensionStructure* structure, const DimensionParameters* params, const char* text,
                         const char* prefix, const char* suffix, int plane, int hard_font, int weight,
                         const TextParameters* text_params, const PatternFill* fill, int layer, int depth, int viewport,
                         int) {
    if (!structure || !params || !text_params) return 0;
    // The points are turned into the plane on a copy: the caller's structure
    // stays as it was handed in.
    DimensionStructure s = *structure;
    if (plane != 0) {
        // At most five points are turned, whatever count says. The first is the origin, so it
        // stays where it is and the others move about it.
        int n = s.count > 5 ? 5 : s.count;
        Point2 origin = s.points[0];
        for (int i = 0; i < n; ++i) s.points[i] = transform_into_plane(plane, origin, s.points[i]);
    }
    int e = new_entity(EntityType::DIMENSION, layer, viewport, depth);
    if (!e) return 0;
    if (!add(e, RecordType::DIMENSION_PARAMETERS, 0, sizeof *params, params)) return fail(e);
    // The structure is stored with its points already turned, and the plane goes along as the sub
    // id; turning them again on reading would apply the plane twice.
    if (!add(e, RecordType::DIMENSION_STRUCTURE, plane, sizeof s, &s)) return fail(e);
    // The flags, not the pointers, decide which texts are stored. A prefix passed without its flag
    // is ignored, while a flag with a null text stores an empty string. The sub ids 0, 2 and 3
    // tell the three apart.
    if ((s.flags & kDimFixedText) && !add_text(e, 0, text)) return fail(e);
    if ((params->flags & kDimHasPrefix) && !add_text(e, 2, prefix)) return fail(e);
    if ((params->flags & kDimHasSuffix) && !add_text(e, 3, suffix)) return fail(e);
    if (!add(e, RecordType::TEXT_PARAMETERS, 0, sizeof *text_params, text_params)) return fail(e);
    // Unlike a plain text entity, a boxed dimension can carry both the fill and the pen added
    // below.
    if ((text_params->flags & kTextBoxed) && fill &&
        !add(e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof *fill, fill))
        return fail(e);
    if (!add_pen(e, hard_font, weight)) return fail(e);
    return finish(e, 1, false);
}

int new_spline_entity(const Point2* points, int count, int closed, const CurveParameters* range, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    return curve_entity(EntityType::SPLINE, points, count, closed, nullptr, range, soft, layer, depth, hard_font,
                        weight, viewport, regen);
}

int new_bezier_entity(const Point2* points, int count, int closed, const CurveParameters* range, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    return curve_entity(EntityType::BEZIER, points, count, closed, nullptr, range, soft, layer, depth, hard_font,
                        weight, viewport, regen);
}

int new_bspline_entity(const Point2* points, int count, int closed, int degree, const CurveParameters* range,
                       const KdFont* soft, int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    // Passing the address of the degree, even of a zero, is what makes curve_entity write the
    // degree record.
    return curve_entity(EntityType::BSPLINE, points, count, closed, &degree, range, soft, layer, depth, hard_font,
                        weight, viewport, regen);
}

int new_xhatch_entity(const PointLoop* loops, int loop_count, double angle, double spacing, const KdFont* soft,
                      int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    if (!loops || loop_count < 1) return 0;
    int e = new_entity(EntityType::XHATCH, layer, viewport, depth);
    if (!e) return 0;
    if (!add_loops(e, loops, loop_count)) return fail(e);
    // The record holds the spacing before the angle, the reverse of the parameter order. Both are
    // doubles, so the compiler would not notice a swap.
    XhatchData x{spacing, angle};
    if (!add(e, RecordType::XHATCH_DATA, 0, sizeof x, &x)) return fail(e);
    if (!attach_font_data(e, soft, hard_font, weight)) return fail(e);
    return finish(e, regen, false);
}

int new_arc_entity(double radius, double cx, double cy, double start, double end, int plane, const KdFont* soft,
                   int layer, int depth, int hard_font, int weight, int viewport, int regen) {
    int e = new_entity(EntityType::ARC, layer, viewport, depth);
    if (!e) return 0;
    Point2 c{cx, cy};
    ArcParameters a{radius, start, end};
    // As with texts, the plane is only recorded as the sub id; the centre is stored as given.
    if (!add_points(e, plane, &c, 1)) return fail(e);
    if (!add(e, RecordType::ARC_PARAMETERS, 0, sizeof a, &a)) return fail(e);
    if (!attach_font_data(e, soft, hard_font, weight)) return fail(e);
    return finish(e, regen, false);
}

int new_ellipse_entity(double major, double minor, double cx, double cy, double start, double end, double inclination,
                       int plane, const KdFont* soft, int layer, int depth, int hard_font, int weight, int viewport,
                       int regen) {
    int e = new_entity(EntityType::ELLIPSE, layer, viewport, depth);
    if (!e) return 0;
    Point2 c{cx, cy};
    // The inclination comes before the start and end in the record, although it follows them in
    // the parameter list.
    EllipseParameters p{major, minor, inclination, start, end};
    if (!add_points(e, plane, &c, 1)) return fail(e);
    if (!add(e, RecordType::ELLIPSE_PARAMETERS, 0, sizeof p, &p)) return fail(e);
    if (!attach_font_data(e, soft, hard_font, weight)) return fail(e);
    return finish(e, regen, false);
}
