// The static converters: LINE, SOLID, TEXT, SUBPICTURE REFERENCE, TARGET.
// Each makes its entity on the object's colour as layer, stacks it for undo
// and draws it; an object that lacks what its converter needs makes nothing.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/tdc/convert.h"
#include "import/tdc/names.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumsys/lumsys.h"

namespace tdc {

using cmd::ctx;

namespace {

constexpr int kLineWeight = 2;
constexpr int kTextDepth = 2;
constexpr int kPickDepth = -1;
constexpr uint16_t kFlagsText = 0x21;
constexpr uint16_t kFlagsInstance = kSymbolFollowDepth;                  // 0x80
constexpr uint16_t kFlagsPick = kSymbolTwoCorners | kSymbolFollowDepth;  // 0x280
constexpr uint16_t kFillFlags = 0x120;
constexpr uint8_t kTextAlignment = 9;

// The first n "VERTICES" points; false when the count is missing or 0, or
// fewer points than it are given.
bool vertices(const Object& o, std::vector<Point2>* out) {
    // The points are looked up by their index among the attributes whose names begin with
    // "VERTICES"; the count's own name begins with "NUMBER" and so does not disturb that
    // numbering. After a false return `out` may already hold some points, so callers must not use
    // it then.
    const Attribute* count = find_attribute(o, "NUMBER OF VERTICES");
    if (!count) return false;
    const int n = value_as_int(*count);
    if (n <= 0) return false;
    out->clear();
    for (int i = 0; i < n; ++i) {
        const Attribute* v = find_attribute(o, "VERTICES", i);
        Point2 p{};
        if (!v || !value_as_point(*v, &p.x, &p.y)) return false;
        out->push_back(p);
    }
    return true;
}

// Grows the box from the first point over the rest: (3,4) and (1,9) give 1, 4, 3, 9. The box keeps
// its old value when there are no points, and callers who need no box pass null.
void fill_box(const std::vector<Point2>& pts, Box* box) {
    if (!box || pts.empty()) return;
    *box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point2& p : pts) {
        box->x0 = std::min(box->x0, p.x), box->y0 = std::min(box->y0, p.y);
        box->x1 = std::max(box->x1, p.x), box->y1 = std::max(box->y1, p.y);
    }
}

// Passes 0 through untouched, so a converter can end in made(e) whether or not its entity came
// into being.
int made(int e) {
    if (!e) return 0;
    finish_created_entity(e, {});
    return e;
}

bool point_of(const Object& o, const char* name, Point2* p) {
    const Attribute* a = find_attribute(o, name);
    return a && value_as_point(*a, &p->x, &p->y);
}

// LOWER LEFT and UPPER RIGHT of the object's DIMENSIONS child.
bool dimensions(const Object& o, Point2* ll, Point2* ur) {
    // The search covers all descendants and takes the first DIMENSIONS it meets, depth first. Both
    // corners must be readable, but the first may already be written when the second fails.
    const Object* d = find_child_of_type(o, TDC_DIMENSIONS);
    return d && point_of(*d, "LOWER LEFT", ll) && point_of(*d, "UPPER RIGHT", ur);
}

// A missing attribute counts as not equal, so callers get their default case both for another
// value and for no value.
bool value_equals(const Object& o, const char* name, const char* word) {
    const Attribute* a = find_attribute(o, name);
    return a && value_is(*a, word);
}

const char* first_value(const Object& o, const char* name) {
    const Attribute* a = find_attribute(o, name);
    return a ? value_at(*a, 0) : nullptr;
}

// Everything not set here stays zero. The height is the one setting that differs from text to
// text; the box flag and box colour are changed afterwards by the caller.
TextParameters text_parameters(double height) {
    TextParameters tp{};
    std::snprintf(tp.font, sizeof tp.font, "TDC");
    tp.height = static_cast<float>(height);
    tp.width = 5.0f;
    tp.spacing = 0.6f;
    tp.alignment = kTextAlignment;
    tp.flags = kFlagsText;
    tp.box_colour = 0;
    return tp;
}

}  // namespace

int tdc_line(const Object& o, Box* box) {
    std::vector<Point2> pts;
    if (!vertices(o, &pts)) return 0;
    // The count passed is one less than the number of points, which is the number of segments:
    // four vertices give 3.
    const int e = new_line_entity(pts.data(), static_cast<int>(pts.size()) - 1, nullptr, object_colour(o), 0, 0,
                                  kLineWeight, kActiveViewport, 1);
    if (e) fill_box(pts, box);
    return made(e);
}

int tdc_solid(const Object& o, Box* box) {
    std::vector<Point2> pts;
    if (!vertices(o, &pts)) return 0;
    // The outline is closed by repeating the first vertex, while the loop's count leaves that
    // repeat out: a triangle has four points in `ring` and a count of 3. The loop points into
    // `ring`, which must therefore stay alive and unchanged until the polygon has been made.
    std::vector<Point2> ring = pts;
    ring.push_back(pts[0]);
    PointLoop loop{ring.data(), static_cast<int16_t>(ring.size() - 1)};
    PatternFill fill{};
    fill.kind = 1;
    fill.flags = kFillFlags;
    const int e = new_polygon_entity(&loop, 1, &fill, object_colour(o), 0, kActiveViewport, 1);
    if (e) fill_box(pts, box);
    return made(e);
}

// Turns a character cell into drawing units. Cells are 8 wide and, for SMALL text, 8 high,
// otherwise 16 high, with a small inset. POSITION 10, 5 gives x = 81, and y = 41 with height 6 for
// SMALL or y = 83 with height 9 otherwise. Without a readable POSITION the outputs are left alone.
bool tdc_cell_position(const Object& o, Point2* at, double* height) {
    Point2 cell{};
    if (!point_of(o, "POSITION", &cell)) return false;
    at->x = cell.x * 8 + 1;
    if (value_equals(o, "TEXT SIZE", "SMALL")) {
        at->y = cell.y * 8 + 1;
        *height = 6;
    } else {
        at->y = cell.y * 16 + 3;
        *height = 9;
    }
    return true;
}

int tdc_text(const Object& o, TdcMemberKind kind, Box* box) {
    const char* text = first_value(o, "STRING");
    Point2 at{};
    double height = 0;
    if (!text || gfxEmptyString(text)) return 0;  // nothing to show
    if (!tdc_cell_position(o, &at, &height)) {
        console_print(
            ("Warning: TEXT object STRING \"" + std::string(text) + "\" has no POSITION; not processed\n").c_str());
        return 0;
    }
    TextParameters tp = text_parameters(height);
    int layer = object_colour(o);
    // Reverse text swaps the colours: an object of colour 5 gets a box of colour 5 and its text
    // goes on layer 0.
    if (value_equals(o, "REVERSE", "ON")) {
        tp.flags |= kTextFlagBoxColour;
        tp.box_colour = static_cast<int16_t>(layer);
        layer = 0;
    }
    int e = 0;
    if (kind == TDC_MEMBER_TEXT) {
        e = new_text_entity_as_is(text, at.x, at.y, 0, &tp, nullptr, layer, kTextDepth, 0, 1, kActiveViewport, 1);
        if (e) dbAddAttr(ctx(), e, "AnimGraphic", 0, nullptr);
    } else {
        // Kinds other than plain text get a node that carries the text parameters as a record, so
        // that the text can be supplied later; its box is switched on with colour 0.
        tp.flags |= kTextFlagBoxColour;
        tp.box_colour = 0;
        e = new_point_entity(EntityType::TNODE, at, 0, layer, kTextDepth, kActiveViewport, 0);
        // A node without its parameters, or one that cannot be regenerated, is deleted again.
        // Setting e to 0 then skips the label and the box and makes the function return 0.
        if (e && (!dbAddSrec(ctx(), e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof tp, &tp) ||
                  !dbRegen(ctx(), e))) {
            dbDeleteEntity(ctx(), e);
            e = 0;
        }
        if (e && kind == TDC_MEMBER_CONDITIONAL) {
            const int t = new_text_entity_as_is(text, at.x, at.y, 0, &tp, nullptr, layer, kTextDepth, 0, 1,
                                                kActiveViewport, 1);
            // The label is tied to the node as its child. If it cannot be made, the node is still
            // kept and returned.
            if (t) {
                const int16_t id = static_cast<int16_t>(t);
                dbConnect(ctx(), e, &id, 1, RecordType::CHILD_LIST, kLinkLabelText);
                made(t);
            }
        }
    }
    // The box is just the text's position, a single point, not the extent of the drawn characters.
    if (e && box) *box = {at.x, at.y, at.x, at.y};
    return made(e);
}

// Builds the assignment for the n-th name (from 0) of a comma-separated list. False, with `out`
// untouched, when the list has no such entry or ends right after a comma.
bool tdc_subpicture_parameter(std::string* out, const std::string& names, int n, const std::string& value) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = names.find(',', at);
        if (at == std::string::npos) return false;
        ++at;
    }
    if (at >= names.size()) return false;
    const size_t end = names.find(',', at);
    // The first character of an entry is skipped: in "*A,*B" with n = 1 the entry starts at 3 and
    // the name is taken from 4, giving "B". The "TDC_" prefix has to match the one translate.cpp
    // writes for names that begin with "&".
    const std::string name = names.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    *out = "TDC_" + name + "=" + translate_condition(current_import().translator, value);
    return true;
}

int tdc_subpicture_reference(const Object& o, Box* box) {
    Point2 scale{}, ll{}, ur{};
    const char* used = first_value(o, "SUBPICTURE USED");
    if (!point_of(o, "SCALE", &scale) || !dimensions(o, &ll, &ur) || !used || !*used) return 0;
    // These two names, in any case, stand for shared symbols and are passed on in lower case;
    // other names go through the lookup for the picture's own subpictures.
    const bool shared = strcasecmp(used, "quarter") == 0 || strcasecmp(used, "circle") == 0;
    const std::string name = shared ? shared_symbol_name(strcasecmp(used, "quarter") == 0 ? "quarter" : "circle")
                                    : used_subpicture_symbol(used);
    SymbolFacts facts;
    if (name.empty() || !symbol_facts(name, &facts)) return 0;
    const double w = ur.x - ll.x, h = ur.y - ll.y;
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1.0;
    // A symbol with no extent at all keeps scale 1, since there is nothing to divide by; one with
    // a single zero side cannot be fitted to the box and is refused with a warning. Otherwise a
    // symbol 40 wide in a box 80 wide gets x scale 2.
    if (facts.width != 0 || facts.height != 0) {
        if (facts.width == 0 || facts.height == 0) {
            console_print(("Warning: symbol " + name + " has an Extents of zero " +
                           (facts.width == 0 ? "width" : "height") + "; SUBPICTURE REFERENCE " + used + " not placed\n")
                              .c_str());
            return 0;
        }
        p.x_scale = w / facts.width;
        p.y_scale = h / facts.height;
    }
    p.flags = static_cast<uint16_t>(kFlagsInstance | (facts.relative_layers ? kSymbolRelativeLayers : 0));
    // SCALE contributes only its signs; the size comes from DIMENSIONS. Both negative is a half
    // turn, only y negative is a mirror, and only x negative is a mirror with a half turn.
    const bool flip_x = scale.x < 0, flip_y = scale.y < 0;
    if (flip_x != flip_y) p.flags |= kSymbolMirrored;
    p.angle = flip_x ? cmd::kPi : 0.0;
    // The insertion point moves to the corner where the symbol's origin lands after the flip: with
    // only x negative that is the right side and the lower edge.
    const Point2 at{flip_x ? ur.x : ll.x, flip_y ? ur.y : ll.y};
    const int e = new_symbol_entity(&at, 0, 1, &p, name.c_str(), object_colour(o), 0, 0, shared ? kLineWeight : 1,
                                    kActiveViewport, 1);
    if (!e) return 0;
    if (!facts.parameter_names.empty()) {
        // The i-th PARAMETER VALUE belongs to the i-th name. The loop ends at the first index that
        // has no value; a value without a matching name is passed over, and an empty one is still
        // recorded.
        for (int i = 0;; ++i) {
            const Attribute* v = find_attribute(o, "PARAMETER VALUE", i);
            if (!v) break;
            std::string text;
            const char* value = value_at(*v, 0);
            if (!tdc_subpicture_parameter(&text, facts.parameter_names, i, value ? value : "")) continue;
            dbAddSrec(ctx(), e, RecordType::RAVONA_MMI_PARAMETER, 0, RavonaMmiParameter::bodyLength(text.c_str()),
                      text.c_str());
        }
    }
    if (box) *box = {ll.x, ll.y, ur.x, ur.y};
    return made(e);
}

int tdc_target(const Object& o, Box* box) {
    Point2 ll{}, ur{};
    const char* mode = first_value(o, "FILL MODE");
    if (!dimensions(o, &ll, &ur) || !mode || !*mode) return 0;
    SymbolParameters p{};
    // The scales are the box's full width and height, not a ratio to the symbol's extents as for a
    // subpicture reference: a box of 80 by 40 gives 80 and 40.
    p.x_scale = ur.x - ll.x;
    p.y_scale = ur.y - ll.y;
    p.flags = kFlagsPick;
    if (strcasecmp(mode, "INVISIBLE") != 0) p.flags |= kSymbolFollowLayer;
    const Point2 corners[2] = {ll, ur};
    // The fill mode is part of the symbol's name, in the case the source wrote it.
    const std::string name = shared_symbol_name(std::string("target-") + mode);
    const int e = new_symbol_entity(corners, 0, 2, &p, name.c_str(), object_colour(o), kPickDepth, 0, 1,
                                    kActiveViewport, 1);
    if (!e) return 0;
    dbNewAttrEntity(ctx(), "SelectBox", 3);
    const double select[4] = {0.0, 0.0, 1.0, 1.0};
    dbAddAttr(ctx(), e, "SelectBox", 4, select);
    // The actions are written onto the entity, so it must exist by now; they are added before it
    // is finished and drawn.
    if (find_attribute(o, "TARGET ACTION")) translate_target_actions(current_import().translator, o, e);
    if (box) *box = {ll.x, ll.y, ur.x, ur.y};
    return made(e);
}

}  // namespace tdc
