// Dimensions: drawldim (horizontal, vertical, aligned), drawadim (angular),
// drawrdim (radial) and drawddim (diameter) through draw_dimension, which
// can continue a picked dimension and tie a dimension drawn on the sheet
// to the viewport it measures; explode_dimension, which makes the lines,
// arcs, arrowheads and text a dimension is drawn with; and expdim.
//
// Nothing is made until a pass has all its picks: an aborted or short pick
// ends the command with the drawing as it was, so no half-made dimension or
// preview is ever left behind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdkit/cmdkit.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "geometry/construct.h"
#include "geometry/dimension.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/dimensions.h"
#include "objects/dimparams.h"
#include "objects/objects.h"
#include "objects/textparams.h"
#include "platform/lumdb/lumdb.h"

namespace {

// The four drawing commands share one reader, which names their options as
// Draw LinearDim does; the others keep them at the same numbers.
static_assert(opt::drawadim::layer == opt::drawldim::layer && opt::drawadim::depth == opt::drawldim::depth &&
              opt::drawadim::pen == opt::drawldim::pen && opt::drawadim::pen_font == opt::drawldim::pen_font &&
              opt::drawadim::pen_weight == opt::drawldim::pen_weight &&
              opt::drawadim::explode == opt::drawldim::explode &&
              opt::drawadim::explode_ungrouped == opt::drawldim::explode_ungrouped &&
              opt::drawadim::isoplane == opt::drawldim::isoplane && opt::drawadim::string == opt::drawldim::string &&
              opt::drawadim::text == opt::drawldim::text);
static_assert(opt::drawrdim::layer == opt::drawldim::layer && opt::drawrdim::depth == opt::drawldim::depth &&
              opt::drawrdim::pen == opt::drawldim::pen && opt::drawrdim::pen_font == opt::drawldim::pen_font &&
              opt::drawrdim::pen_weight == opt::drawldim::pen_weight &&
              opt::drawrdim::explode == opt::drawldim::explode &&
              opt::drawrdim::explode_ungrouped == opt::drawldim::explode_ungrouped &&
              opt::drawrdim::isoplane == opt::drawldim::isoplane && opt::drawrdim::string == opt::drawldim::string &&
              opt::drawrdim::text == opt::drawldim::text);
static_assert(opt::drawddim::layer == opt::drawldim::layer && opt::drawddim::depth == opt::drawldim::depth &&
              opt::drawddim::pen == opt::drawldim::pen && opt::drawddim::pen_font == opt::drawldim::pen_font &&
              opt::drawddim::pen_weight == opt::drawldim::pen_weight &&
              opt::drawddim::explode == opt::drawldim::explode &&
              opt::drawddim::explode_ungrouped == opt::drawldim::explode_ungrouped &&
              opt::drawddim::isoplane == opt::drawldim::isoplane && opt::drawddim::string == opt::drawldim::string &&
              opt::drawddim::text == opt::drawldim::text);
// Only the linear and angular commands are tied together here; draw_dimension picks no reference
// for the round kinds.
static_assert(opt::drawadim::continue_ == opt::drawldim::continue_);
// text_options receives just the option list, so the numbers it looks up must agree with those of
// the drawing commands.
static_assert(reads_text_options_at(opt::drawldim::text, opt::drawldim::pen_font, opt::drawldim::pen_weight));

constexpr int kMaxDimensions = 5000;
// Sub numbers under which a viewport's default prefix and suffix are asked for.
constexpr int kPrefixSub = 2, kSuffixSub = 3;
// The text alignment and text flag that read_options forces when the Tolerance option is 2.
constexpr int kTextAlignTolerance = 9;
constexpr uint16_t kTextFlagTolerance = 0x0001;
// The flags that a fixed text takes back from the viewport's defaults, whatever the options set;
// see read_options.
constexpr uint32_t kFixedTextIgnores = DIM_NO_LEADING_ZERO | DIM_BIT15 | DIM_BIT14 | DIM_OPTION204_VALID | DIM_BIT17;

const char* const kNoTolerance = "\n A tolerance value must be entered.\n";
const char* const kTwoTolerances = "\n 2 tolerance values must be entered.\n";
const char* const kOtherKind = "\nMust align to the same dimension type.\n";
const char* const kNullDimension = "\nNull value dimension ignored.\n";

// The reference dimension and the arc are one entity each: a pick without
// one ends the command.
constexpr PickEnds kOneEntity{.empty_ends = true};

bool has(const ValueNode* list, int option) { return find_option(option, list) != nullptr; }

// Falls back to 0, the sheet, when the active viewport is outside the range.
int current_viewport() { return active_viewport >= 0 && active_viewport < kViewportCount ? active_viewport : 0; }

const EntityTypeMask& mask_of(int type) {
    static const EntityTypeMask dims = entityTypeMaskOf({EntityType::DIMENSION});
    static const EntityTypeMask arcs = entityTypeMaskOf({EntityType::ARC});
    return type == EntityType::ARC ? arcs : dims;
}

// Starts at 1 because viewport 0 is the sheet.
bool any_model_viewport() {
    for (int v = 1; v < kViewportCount; ++v)
        if (dbViewport(cmd::ctx(), v)) return true;
    return false;
}

// Everything a pass needs besides its points.
struct DimensionJob {
    // Filled once by read_options. The structure and the parameter flags are then altered in each
    // pass and put back by draw_dimension before the next.
    DimensionRecords records;
    PatternFill fill{};
    // When false, a null pattern is passed on instead of the address of fill.
    bool has_fill = false;
    int hard_font = 0, weight = 1;
    int layer = kActiveLayer, depth = kActiveDepth;
    // The text position is picked by hand, which asks for one more point than the kind needs.
    bool manual = false;
    // The value of grouped matters only when exploded is set.
    bool exploded = false, grouped = true;
    AttributeNode* attributes = nullptr;
};

void read_options(const ValueNode* list, int kind, DimensionJob* job) {
    DimensionRecords& r = job->records;
    const int v = current_viewport();
    // Starts from the viewport's defaults and lays the options over them, so whatever is not given
    // keeps the viewport's value.
    r.params = viewport_dimension_defaults(v, nullptr);
    if (r.params.flags & DIM_PREFIX) r.prefix = viewport_dimension_text(v, kPrefixSub);
    if (r.params.flags & DIM_SUFFIX) r.suffix = viewport_dimension_text(v, kSuffixSub);
    job->hard_font = current_hard_font();
    job->weight = current_weight();
    // Copied before the options are applied, so that the fixed text branch can return to the
    // defaults.
    const DimensionParameters before = r.params;
    apply_dimension_options(list, &r.params, true);
    if (const ValueNode* o = find_option(opt::drawldim::position, list)) {
        const int how = option_int(o, 0);
        // Positions 0 and 1 need no extra point; any other value does.
        job->manual = how != 0 && how != 1;
    }
    uint16_t text_flags_set = 0;
    int text_alignment = -1;
    if (const ValueNode* o = find_option(opt::drawldim::string, list)) {
        const char* t = option_text(o, 0);
        r.fixed = t ? t : "";
        r.structure.flags |= kDimFixedText;
        // A fixed text stands alone: no number format, prefix or suffix.
        r.params.precision = before.precision;
        r.params.option204_value = before.option204_value;
        // Takes the bits of the mask from the defaults and all others from the options. If the
        // defaults lack DIM_NO_LEADING_ZERO and an option set it, it is cleared again, while an
        // option's DIM_NO_ARROW stays.
        r.params.flags = (r.params.flags & ~kFixedTextIgnores) | (before.flags & kFixedTextIgnores);
        r.params.flags &= ~(DIM_PREFIX | DIM_SUFFIX);
        r.prefix.clear();
        r.suffix.clear();
    } else {
        if (const ValueNode* o = find_option(opt::drawldim::prefix, list)) {
            const char* t = option_text(o, 0);
            r.prefix = t ? t : "";
            r.params.flags |= DIM_PREFIX;
        }
        if (const ValueNode* o = find_option(opt::drawldim::suffix, list)) {
            const char* t = option_text(o, 0);
            r.suffix = t ? t : "";
            r.params.flags |= DIM_SUFFIX;
        }
        // A missing tolerance value ends the command here, before anything has been picked.
        if (!apply_tolerance_options(list, &r.params, kNoTolerance, kTwoTolerances)) abort_command(ABORT_NORMAL);
        if (has(list, opt::drawldim::tolerance) && option_int(find_option(opt::drawldim::tolerance, list), 0) == 2) {
            // Held in locals until text_options has filled r.text below; set directly, they could
            // be overwritten there.
            text_alignment = kTextAlignTolerance;
            text_flags_set = kTextFlagTolerance;
        }
        // Read on this branch only, so a dimension with a fixed text keeps the current font and
        // weight.
        if (has(list, opt::drawldim::pen)) {
            if (const ValueNode* o = find_option(opt::drawldim::pen_font, list)) job->hard_font = option_int(o, 0);
            if (const ValueNode* o = find_option(opt::drawldim::pen_weight, list)) job->weight = option_int(o, 0);
        }
    }
    // Font, weight and mask are received because text_options returns them, but not used: the pen
    // of the dimension is hard_font and weight of the job.
    int font = 0, weight = 1;
    uint32_t mask = 0;
    text_options(list, &r.text, &job->fill, &font, &weight, &mask);
    job->has_fill = (job->fill.flags & (kFillColourGiven | kFillPatternGiven)) != 0;
    if (text_alignment >= 0) r.text.alignment = static_cast<int16_t>(text_alignment);
    r.text.flags = static_cast<uint16_t>(r.text.flags | text_flags_set);
    if (const ValueNode* o = find_option(opt::drawldim::layer, list)) job->layer = option_int(o, 0);
    if (const ValueNode* o = find_option(opt::drawldim::depth, list)) job->depth = option_int(o, 0);
    // Stored one higher than given, because 0 means no plane: IsoPlane 0 becomes 1 and 2 becomes
    // 3.
    if (const ValueNode* o = find_option(opt::drawldim::isoplane, list)) r.plane = option_int(o, 0) + 1;
    job->exploded = has(list, opt::drawldim::explode);
    job->grouped = !has(list, opt::drawldim::explode_ungrouped);
    job->attributes = attribute_options(list);
    r.structure.kind = static_cast<uint8_t>(kind);
}

// The reference dimension of a continued one: one Dimension of the same
// kind picked with its point, or the end of the command.
void pick_reference(int kind, DimensionStructure* ref, Point2* at) {
    // Asks again as long as the picked dimension is of another kind. The two results are complete
    // only on return; every other way out ends the command.
    for (;;) {
        Picks r = pick_entities_or_end(1, ENTS_KEEP_POINTS, msg::kelda::pick_dimension_settings_source,
                                       &mask_of(EntityType::DIMENSION), kOneEntity);
        char end = 0;
        Point2 p{};
        if (r->points) p = r->points[0];
        const std::vector<int16_t> ids = take_ids(r, &end);
        r.reset();
        // The points of the new dimension follow, so the pick has to end with a colon. One id is
        // certain here, as kOneEntity ends the command on an empty pick.
        if (end != ':') give_up_before(Wanted::points, PickEnd{1, end, true}, ids.data(), 1);
        unhighlight_entities(ids.data(), 1);
        if (!recordRead(dbGetSrec(cmd::ctx(), ids[0], RecordType::DIMENSION_STRUCTURE, 0, 1), ref))
            abort_command(ABORT_NORMAL);
        if (ref->kind == kind) {
            *at = p;
            return;
        }
        console_print(kOtherKind);
    }
}

// Tests only the direction that is measured, and exactly. The points (5,1) and (5,9) are null for
// a horizontal dimension but measure 8 as a vertical or aligned one. Angular and round kinds are
// never null here.
bool null_dimension(const DimensionStructure& s) {
    const Point2 a = s.points[0], b = s.points[1];
    switch (s.kind) {
    case DIM_HORIZONTAL: return a.x == b.x;
    case DIM_VERTICAL: return a.y == b.y;
    case DIM_ALIGNED: return a.x == b.x && a.y == b.y;
    default: return false;
    }
}

// The centre and radius of a picked Arc of the dimension's viewport, on the
// sheet when the dimension is tied.
void pick_arc(int viewport, bool tied, DimensionStructure* s) {
    char end = 0;
    // A tied dimension is drawn on the sheet while its arc lies in the measured viewport, so the
    // pick goes there.
    const std::vector<int16_t> ids = take_ids(
        end_unanswered(identify_entities(tied ? viewport : kActiveViewport, 1, ENTS_PLAIN,
                                         msg::kelda::pick_arc_to_dimension, &mask_of(EntityType::ARC), nullptr),
                       kOneEntity),
        &end);
    if (end != ':') give_up_before(Wanted::points, PickEnd{1, end, true}, ids.data(), 1);
    unhighlight_entities(ids.data(), 1);
    std::vector<Point2> pts;
    ArcParameters a{};
    if (!read_coordinate_list(cmd::ctx(), ids[0], 0, 1, &pts) ||
        !recordRead(dbGetSrec(cmd::ctx(), ids[0], RecordType::ARC_PARAMETERS, 0, 1), &a))
        abort_command(ABORT_NORMAL);
    Point2 c = pts[0];
    double radius = a.radius;
    if (tied) {
        // A point on the rim is carried over along with the centre, and the radius measured again
        // between the two. At half scale a radius of 10 puts them 5 apart, so the radius becomes
        // 5; a turned view does not matter to the distance. The rim must be computed before c is
        // overwritten.
        Point2 rim{c.x + radius, c.y};
        dbViewToView(cmd::ctx(), c.x, c.y, viewport, 0, &c.x, &c.y);
        dbViewToView(cmd::ctx(), rim.x, rim.y, viewport, 0, &rim.x, &rim.y);
        radius = std::hypot(rim.x - c.x, rim.y - c.y);
    }
    // The centre goes to slot 2 and the radius to the x of slot 4. Slots 0 and 1 stay free for the
    // points picked afterwards, which are what count covers.
    s->points[2] = c;
    s->points[4] = {radius, 0};
}

// Makes the dimension of one pass: the entity, or its parts.
void create(DimensionJob& job, int viewport, bool tied) {
    DrawingContext* d = cmd::ctx();
    DimensionRecords& r = job.records;
    if (job.exploded) {
        // Works on a copy, since the job's records serve the following passes too. The points are
        // read from r and not from the copy, so the base point stays the untransformed first point
        // throughout the loop.
        DimensionRecords carried = r;
        if (r.plane != 0) {
            const int n = std::min<int>(r.structure.count, 5);
            for (int i = 0; i < n; ++i)
                carried.structure.points[i] = transform_into_plane(r.plane, r.structure.points[0],
                                                                   r.structure.points[i]);
        }
        explode_dimension(carried, job.has_fill ? &job.fill : nullptr, job.layer, job.depth, job.hard_font, job.weight,
                          job.grouped ? kExplodeGrouped : kExplodeLoose);
        return;
    }
    const int e = new_dimension_entity(&r.structure, &r.params, r.fixed.c_str(), r.prefix.c_str(), r.suffix.c_str(),
                                       r.plane, job.hard_font, job.weight, &r.text, job.has_fill ? &job.fill : nullptr,
                                       job.layer, job.depth, kActiveViewport, 1);
    // Without an entity there is nothing to draw, record or tie.
    if (!e) return;
    redraw_entity(e, REDRAW_PLAIN);
    attach_attributes(e, job.attributes);
    dbStackUndo(d, e, kUndoCreated);
    if (tied) {
        // The viewport has an entity of its own that holds the tie in its child list, so it goes
        // on the undo stack as changed before the link is made.
        const int ve = kFirstViewportEntity + viewport;
        dbStackUndo(d, ve, kUndoChanged);
        const int16_t id = static_cast<int16_t>(e);
        dbConnect(d, ve, &id, 1, RecordType::CHILD_LIST, kLinkViewportTie);
    }
}

// Options and the measured view are settled once; each pass then picks its reference or arc, then
// its points, and calls create last. That order keeps an aborted pass from leaving anything in the
// drawing.
void draw_dimension(const ValueNode* list, int kind) {
    DimensionJob job;
    read_options(list, kind, &job);
    const bool round = kind == DIM_RADIAL || kind == DIM_DIAMETER;
    int viewport = current_viewport();
    bool tied = false;
    // Asked only when drawing on the sheet with a model viewport present, and not for angular
    // dimensions. An answer without a view, or with view 0, leaves the dimension untied.
    if (viewport == 0 && kind != DIM_ANGULAR && any_model_viewport()) {
        Picks r = identify_views(1, VIEWS_NO_SHEET, msg::kelda::pick_view_to_dimension);
        if (!r) abort_command(ABORT_NORMAL);
        const std::vector<int16_t> views = take_ids(r, nullptr);
        r.reset();
        if (!views.empty() && views[0] > 0) {
            tied = true;
            viewport = views[0];
        }
    }
    // Each pass starts from these copies. Without them the points, the manual text flag and the
    // cleared DIM_TEXT_BREAK of one pass would carry over into the next.
    const DimensionStructure base = job.records.structure;
    const uint32_t base_flags = job.records.params.flags;
    for (;;) {
        DimensionStructure& s = job.records.structure;
        s = base;
        job.records.params.flags = base_flags;
        s.viewport = static_cast<int8_t>(viewport);
        if (tied) s.flags |= kDimTiedToViewport;
        const bool cont = has(list, opt::drawldim::continue_) && dimension_is_linear(kind);
        DimensionStructure ref{};
        Point2 ref_at{};
        if (has(list, opt::drawldim::continue_) && !round) pick_reference(kind, &ref, &ref_at);
        char end = 0;
        if (round) {
            pick_arc(viewport, tied, &s);
        }
        // Round kinds have their arc and continued ones their reference, so one point is enough;
        // otherwise an angular dimension needs 4 and a linear one 3. A position set by hand adds
        // one.
        const int needed = round ? 1 : has(list, opt::drawldim::continue_) ? 1 : kind == DIM_ANGULAR ? 4 : 3;
        const int n = needed + (job.manual ? 1 : 0);
        const std::vector<Point2> pts = take_points(
            end_unanswered(
                identify_locations(kActiveViewport, n, LOCS_PLAIN, msg::kelda::pick_dimension_points, nullptr, nullptr),
                {}),
            &end);
        if (static_cast<int>(pts.size()) < needed || pts.empty()) {
            // A dimension of an arc or a continued one has its entity already.
            const PickEnd short_pick = came_short(PickEnd{static_cast<int>(pts.size()), end, false});
            if (round || has(list, opt::drawldim::continue_)) give_up_after(short_pick, nullptr, 0);
            give_up(short_pick);
        }
        // The extra point may be left out: a linear dimension asks for 4 with a manual position,
        // and with 3 it is still made, its text placed as without the option.
        const bool manual_given = job.manual && static_cast<int>(pts.size()) == n;
        if (manual_given) {
            s.flags |= kDimManualText;
            job.records.params.flags &= ~DIM_TEXT_BREAK;
        }
        if (round) {
            s.points[0] = pts[0];
            if (manual_given) s.points[1] = pts[1];
            // Counts the picked points only, 1 or 2; the centre and radius stored by pick_arc are
            // not included.
            s.count = static_cast<uint8_t>(pts.size());
        } else if (cont) {
            continue_dimension(ref, ref_at, pts.data(), static_cast<int>(pts.size()), &s);
        } else if (!has(list, opt::drawldim::continue_)) {
            for (size_t i = 0; i < pts.size() && i < 5; ++i) s.points[i] = pts[i];
            s.count = static_cast<uint8_t>(std::min<size_t>(pts.size(), 5));
        }
        // A null dimension is reported and skipped, but the command goes on with the next pass
        // after a colon.
        if (dimension_is_linear(kind) && null_dimension(s)) console_print(kNullDimension);
        else if (s.count > 0) create(job, viewport, tied);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Draw LinearDim [Horizontal | Vertical] [Continue] [Layer n] [Depth n] [dimension options ...] [String "s"]
//     [Prefix "s"] [Suffix "s"] [Tolerance n TolValues v ...] [Pen [Font n] [Weight n]] [Explode [Ungrouped]]
//     [IsoPlane n] [Text ...] [Attributes ...] : points ... [: ...]
void drawldim(ValueNode* values, char) {
    // Horizontal wins when both options are given; with neither, the dimension is aligned.
    draw_dimension(values, has(values, opt::drawldim::horizontal) ? DIM_HORIZONTAL
                           : has(values, opt::drawldim::vertical) ? DIM_VERTICAL
                                                                  : DIM_ALIGNED);
}
// Draw AngularDim [Continue] [Layer n] [Depth n] [dimension options ...] : points ... [: ...]
void drawadim(ValueNode* values, char) { draw_dimension(values, DIM_ANGULAR); }
// Draw RadialDim [Layer n] [Depth n] [dimension options ...] : arc, points ... [: ...]
void drawrdim(ValueNode* values, char) { draw_dimension(values, DIM_RADIAL); }
// Draw DiameterDim [Layer n] [Depth n] [dimension options ...] : arc, points ... [: ...]
void drawddim(ValueNode* values, char) { draw_dimension(values, DIM_DIAMETER); }

// ---------------------------------------------------------------------------
// Explode

// The parts made so far; all go again when one cannot be made.
struct Parts {
    std::vector<int16_t> ids;
    // Set when a maker returns 0. The making goes on regardless and explode_dimension looks at the
    // flag once at the end, so ids holds nothing but entities that exist.
    bool failed = false;
    void add(int e) {
        if (e) ids.push_back(static_cast<int16_t>(e));
        else failed = true;
    }
};

void make_arrow(Parts& parts, const DimensionParameters& p, const DimensionArrow& arrow, int layer, int depth, int font,
                int weight, int viewport) {
    // The number of points decides what is made: none makes nothing, a filled shape a polygon, two
    // points a plain line passed with -1 as in make_segment, and more a line passed with one less
    // than its points, so 5 points give 4.
    ArrowShape shape = dimension_arrow_shape(p.flags, arrow, p.arrowhead, p.ratio);
    if (shape.points.empty()) return;
    if (shape.filled) {
        PointLoop loop{shape.points.data(), static_cast<int16_t>(shape.points.size() - 1)};
        parts.add(new_polygon_entity(&loop, 1, nullptr, layer, depth, viewport, 1));
    } else if (shape.points.size() == 2) {
        parts.add(new_line_entity(shape.points.data(), -1, nullptr, layer, depth, font, weight, viewport, 1));
    } else {
        parts.add(new_line_entity(shape.points.data(), static_cast<int>(shape.points.size()) - 1, nullptr, layer, depth,
                                  font, weight, viewport, 1));
    }
}

void make_segment(Parts& parts, Point2 a, Point2 b, int layer, int depth, int font, int weight, int viewport) {
    if (a.x == b.x && a.y == b.y) return;  // a leg that reaches the arc needs no extension line
    const Point2 pts[2] = {a, b};
    parts.add(new_line_entity(pts, -1, nullptr, layer, depth, font, weight, viewport, 1));
}

}  // namespace

int explode_dimension(const DimensionRecords& r, const PatternFill* fill, int layer, int depth, int font, int weight,
                      int mode) {
    DrawingContext* d = cmd::ctx();
    DimensionBlock b;
    // Works out the whole geometry first; if that fails, no entity has been made yet.
    if (!build_dimension_block(d, r, &b)) return 0;
    const int viewport = kActiveViewport;
    const DimensionParameters& p = r.params;
    Parts parts;
    // The dimension line or arc comes in one or two pieces, and the loop makes each from its own
    // slot of the block.
    const int pieces = (b.flags & kDimBlockTwoPieces) ? 2 : 1;
    for (int i = 0; i < pieces; ++i) {
        if (b.flags & kDimBlockStraight) {
            make_segment(parts, b.line[i][0], b.line[i][1], layer, depth, font, weight, viewport);
        } else {
            const DimensionArc& a = b.arc[i];
            parts.add(new_arc_entity(a.radius, a.cx, a.cy, a.start, a.end, 0, nullptr, layer, depth, font, weight,
                                     viewport, 1));
        }
    }
    if (b.extension_count) {
        // Each extension line has its own flag, so either can be left out without the other.
        if (!(p.flags & DIM_NO_FIRST_EXTENSION))
            make_segment(parts, b.extension1[0], b.extension1[1], layer, depth, font, weight, viewport);
        if (!(p.flags & DIM_NO_SECOND_EXTENSION))
            make_segment(parts, b.extension2[0], b.extension2[1], layer, depth, font, weight, viewport);
    }
    if (!(p.flags & DIM_NO_ARROW)) {
        make_arrow(parts, p, b.arrow1, layer, depth, font, weight, viewport);
        if (b.arrow_count > 1) make_arrow(parts, p, b.arrow2, layer, depth, font, weight, viewport);
    }
    const TextParameters t = dimension_text_parameters(r.text, b);
    parts.add(new_text_entity_as_is(b.text.c_str(), b.text_position.x, b.text_position.y, r.plane, &t, fill, layer,
                                    depth, font, weight, viewport, 1));
    // Drawing and undo entries wait until all parts exist. On failure the parts made so far are
    // deleted without having been shown or recorded, and the 0 tells expdim to keep its dimension.
    if (parts.failed) {
        dbDeleteEntities(d, parts.ids.data(), static_cast<int>(parts.ids.size()));
        return 0;
    }
    for (int16_t e : parts.ids) {
        redraw_entity(e, REDRAW_PLAIN);
        dbStackUndo(d, e, kUndoCreated);
    }
    // A single part has nothing to be grouped with, so the equal link needs at least two.
    if (mode == kExplodeGrouped && parts.ids.size() > 1)
        dbConnect(d, 0, parts.ids.data(), static_cast<int>(parts.ids.size()), RecordType::EQUAL_LIST, kLinkUserGroup);
    return 1;
}

void continue_dimension(const DimensionStructure& ref, Point2 q, const Point2* pts, int count, DimensionStructure* s) {
    const Point2 r0 = ref.points[0], r1 = ref.points[1], r2 = ref.points[2];
    if (count < 1) return;
    if (ref.kind == DIM_HORIZONTAL || ref.kind == DIM_VERTICAL) {
        const bool x = ref.kind == DIM_HORIZONTAL;
        const double d0 = std::fabs(x ? r0.x - q.x : r0.y - q.y), d1 = std::fabs(x ? r1.x - q.x : r1.y - q.y);
        // Continues from the end nearer to the pick, measured along the dimension's own axis. With
        // ends at x 0 and 10 and a pick at x 8, the distances are 8 and 2, so it starts at 10; on
        // a tie it starts at the first end.
        s->points[0] = d1 < d0 ? r1 : r0;
        s->points[1] = pts[0];
        // The same third point as in the reference keeps both dimension lines at one height.
        s->points[2] = r2;
    } else if (ref.kind == DIM_ALIGNED) {
        // The new point is put after the second end or before the first, so the order of the
        // points keeps running the way of the reference. The signed offset below depends on that
        // order.
        if (point_distance_squared(r1, q) < point_distance_squared(r0, q)) {
            s->points[0] = r1;
            s->points[1] = pts[0];
        } else {
            s->points[0] = pts[0];
            s->points[1] = r0;
        }
        const double a = dbAtan2(r1.y - r0.y, r1.x - r0.x);
        // Signed distance of the dimension line from the measured line, positive to its left. For
        // (0,0), (10,0) and a third point (4,3) it is 3.
        const double off = std::cos(a) * (r2.y - r0.y) - std::sin(a) * (r2.x - r0.x);
        const double b = dbAtan2(s->points[1].y - s->points[0].y, s->points[1].x - s->points[0].x);
        // Sets the same offset off square to the new line. Continuing that example from (10,0) to
        // (10,5) gives an angle of 90 degrees and the point (7,0), again 3 to the left.
        s->points[2] = {s->points[0].x - off * std::sin(b), s->points[0].y + off * std::cos(b)};
    } else {
        return;
    }
    s->count = 3;
    // A second point is the text position; it goes to slot 3, where the fourth pick of an ordinary
    // linear dimension ends up.
    if (count >= 2) {
        s->points[3] = pts[1];
        s->count = 4;
    }
}

// Explode Dimension [Ungrouped] : dimensions ... [: ...]
void expdim(ValueNode* values, char terminator) {
    if (terminator != ':') abort_command(ABORT_NORMAL);
    DrawingContext* d = cmd::ctx();
    const int mode = has(values, opt::expdim::ungrouped) ? kExplodeLoose : kExplodeGrouped;
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            identify_entities(kActiveViewport, kMaxDimensions, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_dimensions,
                              &mask_of(EntityType::DIMENSION), nullptr),
            &end);
        if (ids.empty()) abort_command(ABORT_NORMAL);
        for (int16_t e : ids) {
            DimensionRecords rec;
            if (!read_dimension_records(d, e, &rec)) {
                // A dimension that cannot be read is passed over with its highlight cleared, and
                // the rest are still exploded.
                unhighlight_entities(&e, 1);
                continue;
            }
            PatternFill fill{};
            const bool has_fill = recordRead(dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1), &fill);
            // Used for a dimension without a pen record.
            int font = 0, weight = 1;
            FontData pen;
            if (recordRead(dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPen, 1), &pen)) {
                font = pen.font();
                weight = pen.weight();
            }
            // Text kept in the record without the flag is dropped, so it is not carried into the
            // exploded text.
            if (!(rec.structure.flags & kDimFixedText)) rec.fixed.clear();
            unhighlight_entities(&e, 1);
            // Erased before the parts are drawn over the same place; if the explosion fails, the
            // dimension is drawn again below.
            redraw_entity(e, REDRAW_ERASE);
            if (explode_dimension(rec, has_fill ? &fill : nullptr, dbEntityLayer(d, e), dbEntityDepth(d, e), font,
                                  weight, mode)) {
                // Recorded for undo while it still has its links, then unlinked so that no other
                // entity keeps listing it, and deleted last.
                dbStackUndo(d, e, kUndoDeleted);
                dbUnlink(d, e, kUnlinkAll, kLinkAnyKind);
                dbDeleteEntity(d, e);
            } else {
                redraw_entity(e, REDRAW_PLAIN);
            }
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void objects_register_dimensions() {
    register_command_handler("drawldim", drawldim);
    register_command_handler("drawadim", drawadim);
    register_command_handler("drawrdim", drawrdim);
    register_command_handler("drawddim", drawddim);
    register_command_handler("expdim", expdim);
}
