// drawsym and place_symbol: a placed symbol is one SYMBOL instance (its
// points, SymbolParameters and file name) with a chain of part entities built
// by the database from the cached definition, hung under the instance as its
// children (kLinkSymbolParts, or kLinkExplodedParts for an exploded placement).
//
// drawsym reads its options once, then loops: per mode it asks for the
// locations (aligned to a curve, turned by a line, sized by a box, the two
// points of a multi-point symbol, or plain points with a dragged preview),
// places, and goes on while the input ends with ':' and the last instance
// is not a "Module". The preview instance is deleted on every way out.
#include "objects/symbols.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "platform/lumdb/label_holder.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/attpage.h"

using cmd::ctx;

namespace {

constexpr int kPreviewLimit = 1500;  // definitions with more entries get no preview
constexpr int kMaxLocations = 1000;
// The snapping reach is given in screen pixels; place_symbol turns it into a drawing distance in
// the active viewport, so the reach in drawing units depends on the zoom.
constexpr double kSnapPixels = 30.0;

// Stands in for a missing Mode option in read_options; any nonzero value lets place_plain drag a
// preview.
int g_placement_default = 1;

// The snap points among the parts of a chain.
std::vector<Point2> part_snap_points(int first_part) {
    std::vector<Point2> out;
    // Walks the chain the database built and keeps the parts that carry "Snap" and have a readable
    // first point; a chain id of 0 gives an empty list.
    for (int p = first_part; p; p = dbPartNext(ctx(), p)) {
        const int type = dbEntityType(ctx(), p);
        if ((type != EntityType::CPOINT && type != EntityType::TERMINAL) || !dbHasAttr(ctx(), p, "Snap")) continue;
        Point2 at;
        if (read_first_point(ctx(), p, &at)) out.push_back(at);
    }
    return out;
}

void translate_entity(int e, Point2 by) {
    Transform t{};
    t.flags = kTransformTranslate;
    t.dx = by.x;
    t.dy = by.y;
    // The struct starts zeroed, so the scales are set to 1 to keep a scale of 0 out of a pure
    // move.
    t.sx = t.sy = 1;
    dbTranslate(ctx(), e, &t);
}

// Sets the mirror bit and angle of a rotation code 0-7.
void apply_code(SymbolParameters* p, int code) {
    // Codes 4-7 are mirrored and the low two bits count quarter turns: code 6 is mirrored with 6 &
    // 3 = 2, a half turn. The bit is also cleared for 0-3, because the same parameters are reused
    // from one point to the next. The angle is replaced, not added to.
    if (code >= 4) p->flags |= kSymbolMirrored;
    else p->flags &= static_cast<uint16_t>(~kSymbolMirrored);
    p->angle = (code & 3) * cmd::kHalfPi;
}

// The options of one drawsym command.
struct DrawSymbol {
    std::string name;
    std::string label;
    SymbolParameters params{};
    // The angle as the options left it. place_aligned overwrites params.angle for each pick and
    // adds this one to the segment's direction, so turns do not pile up.
    double base_angle = 0;
    // Tells place_multipoint to keep the typed angle instead of taking one from two picked points.
    bool angle_given = false;
    // Set by Angle, Mirror or OtherMirror; place_plain then keeps that turn and does not offer
    // others while dragging.
    bool turned_or_mirrored = false;
    int kind = PLACE_INSTANCE;
    // iso is 0 without Plane, otherwise the given plane plus one.
    int layer = 0, depth = 0, font = 0, weight = 1, iso = 0;
    int mode = 0;       // 0 plain, 1 align, 2 line, 3 box
    int placement = 1;  // Mode or the default: drag a preview
    bool parent = false;
    AttributeNode* attributes = nullptr;
    SymbolHeader header{};
    // Id of the dragged instance, or 0. It is made in the first round that needs it, reused in
    // later rounds and deleted by PreviewGuard.
    int preview = 0;
};

void read_transform(const ValueNode* values, DrawSymbol& s) {
    SymbolParameters& p = s.params;
    // Without Transform none of its sub-options is looked at and the parameters stay as
    // read_options set them.
    if (!find_option(opt::drawsym::transform, values)) return;
    // Scale sets both axes first so that XScale and YScale can override one of them: Scale 2 with
    // YScale 3 gives 2 by 3. A zero is ignored and leaves the earlier value, so no axis collapses.
    if (const ValueNode* v = find_option(opt::drawsym::transform_scale, values); v && option_real(v, 0) != 0)
        p.x_scale = p.y_scale = option_real(v, 0);
    if (const ValueNode* v = find_option(opt::drawsym::transform_xscale, values); v && option_real(v, 0) != 0)
        p.x_scale = option_real(v, 0);
    if (const ValueNode* v = find_option(opt::drawsym::transform_yscale, values); v && option_real(v, 0) != 0)
        p.y_scale = option_real(v, 0);
    if (const ValueNode* v = find_option(opt::drawsym::transform_angle, values)) {
        p.angle = angles::fold(option_real(v, 0) / cmd::kDegree);
        s.angle_given = s.turned_or_mirrored = true;
    }
    if (find_option(opt::drawsym::transform_mirror, values)) {
        p.flags |= kSymbolMirrored;
        s.turned_or_mirrored = true;
    }
    // Mirroring the other way is the same mirror plus a half turn. It has to follow the Angle
    // option because it adds to that angle: 30 degrees becomes 210 before folding.
    if (find_option(opt::drawsym::transform_othermirror, values)) {
        p.flags |= kSymbolMirrored;
        p.angle = angles::fold(p.angle + cmd::kPi);
        s.turned_or_mirrored = true;
    }
    const struct {
        int option;
        uint16_t bit;
    } switches[] = {{opt::drawsym::transform_nounits, kSymbolUnitsOff},
                    {opt::drawsym::transform_textrotateoff, kSymbolTextRotateOff},
                    {opt::drawsym::transform_textscaleoff, kSymbolTextScaleOff},
                    {opt::drawsym::transform_textmirroroff, kSymbolTextMirrorOff}};
    for (const auto& sw : switches)
        if (find_option(sw.option, values)) p.flags |= sw.bit;
}

void read_options(const ValueNode* values, DrawSymbol& s) {
    // The zeroed parameters would mean a scale of 0, so both are set to 1 before read_transform,
    // which replaces them with nonzero values alone.
    s.params.x_scale = s.params.y_scale = 1.0;
    read_transform(values, s);
    const ValueNode* layer = find_option(opt::drawsym::layer, values);
    const ValueNode* depth = find_option(opt::drawsym::depth, values);
    s.layer = layer ? option_int(layer, 0) : active_layer;
    s.depth = depth ? option_int(depth, 0) : active_depth;
    if (find_option(opt::drawsym::followlayer, values)) s.params.flags |= kSymbolFollowLayer;
    if (find_option(opt::drawsym::followdepth, values)) s.params.flags |= kSymbolFollowDepth;
    if (const ValueNode* v = find_option(opt::drawsym::font, values)) s.font = option_int(v, 0);
    if (const ValueNode* v = find_option(opt::drawsym::weight, values)) s.weight = option_int(v, 0);
    if (find_option(opt::drawsym::exploded, values)) {
        // PartsOnly counts just together with Exploded. It leaves kSymbolExploded unset, as there
        // will be no instance to carry the flag; place_symbol still builds the parts in exploded
        // mode from the kind.
        if (find_option(opt::drawsym::partsonly, values)) {
            s.kind = PLACE_PARTS_ONLY;
        } else {
            s.kind = PLACE_EXPLODED;
            s.params.flags |= kSymbolExploded;
        }
    }
    // The shift by one keeps 0 free for "no plane given": Plane 0 is stored as 1.
    if (const ValueNode* v = find_option(opt::drawsym::plane, values)) s.iso = option_int(v, 0) + 1;
    if (const char* t = option_text(find_option(opt::drawsym::label, values), 0)) s.label = t;
    s.parent = find_option(opt::drawsym::parent, values) != nullptr;
    // When several are given, Align wins over Line and Line over Box.
    s.mode = find_option(opt::drawsym::align, values)  ? 1
             : find_option(opt::drawsym::line, values) ? 2
             : find_option(opt::drawsym::box, values)  ? 3
                                                       : 0;
    const ValueNode* mode = find_option(opt::drawsym::mode, values);
    s.placement = mode ? option_int(mode, 0) : get_placement_default();
    s.attributes = attribute_options(values);
}

// Leaves drawsym: the preview goes on every way out.
struct PreviewGuard {
    DrawSymbol& s;
    ~PreviewGuard() {
        // A negative type is taken to mean that the entity is already gone. The erase comes before
        // the delete because it needs the entity to know what to wipe.
        if (s.preview && dbEntityType(ctx(), s.preview) >= 0) {
            redraw_entity(s.preview, REDRAW_ERASE);
            dbDeleteEntity(ctx(), s.preview);
        }
        s.preview = 0;
    }
};

// Places one instance; a failure is reported and the command goes on.
int place(DrawSymbol& s, const Point2* points, int count, const uint8_t* codes, int parent,
          const std::vector<Point2>& snaps) {
    // An empty label is passed as null, which makes place_symbol leave label tags in the texts
    // untouched. The final 1 lets it open the attribute page.
    const int made = place_symbol(s.kind, points, s.iso, count, codes, &s.params, s.name.c_str(),
                                  s.label.empty() ? nullptr : s.label.c_str(), s.attributes, parent,
                                  static_cast<int>(snaps.size()), snaps.data(), s.layer, s.depth, s.font, s.weight, 1);
    if (!made) print_message("app_msg", msg::app::symbol_cannot_be_placed, s.name.c_str());
    return made;
}

Picks locations(int maximum, int flags, int prompt, const IdentsGhost* ghost = nullptr) {
    return identify_locations(kActiveViewport, maximum, flags, prompt, ghost, nullptr);
}

// Mode 1: one instance at the foot of each location on a curve's nearest
// segment, turned along it. Returns the last instance and the input's end.
int place_aligned(DrawSymbol& s, int parent, char* end) {
    // The curve must be one of these types. It is picked once per round, and all locations of the
    // round are measured against it.
    const EntityTypeMask mask = entityTypeMaskOf(
        {EntityType::STRING, EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_curve_for_text, &mask,
                                nullptr);
    if (!r || r->count == 0) give_up(r);
    // The locations come after a ':' in the input, so an input that ends here has nothing to
    // place.
    if (r->end != ':') give_up_before(Wanted::points, r);
    // The id is copied before the pick result is released, since it is needed for every location
    // below.
    const int16_t curve = r->ids[0];
    r.reset();
    Picks l = locations(kMaxLocations, LOCS_IGNORED, msg::kelda::pick_points_to_place_at);
    // The pick left the curve highlighted, so this comes before the check on the locations;
    // otherwise giving up there would leave it lit.
    unhighlight_entities(&curve, 1);
    if (!l || l->count == 0) give_up_after(pick_end(l), nullptr, 0);
    const std::vector<Point2> picks(l->points, l->points + l->count);
    *end = l->end;
    l.reset();
    int last = 0;
    for (const Point2& at : picks) {
        NearestSegment ns;
        // A location for which no segment is found is skipped without a message, and the others
        // still go on.
        if (!nearest_segment(ctx(), curve, at.x, at.y, &ns)) continue;
        const Point2 seg[2] = {ns.first, ns.second};
        Point2 foot;
        double t = 0;
        project_point_on_line(at, seg, &foot, &t);
        // The projection is onto the endless line, so the foot can lie past the segment's ends:
        // for (0,0)-(10,0) a pick at (12,3) lands on (12,0) and is refused.
        if (!point_on_segment(foot, seg)) {
            print_message("app_msg", msg::app::intersection_not_on_entity);
            continue;
        }
        // The direction runs from the segment's first point to its second, so the drawing order of
        // the curve decides which way the symbol faces. A segment from (0,0) to (0,5) gives a
        // quarter turn plus the base angle.
        s.params.angle = angles::fold(dbAtan2(ns.second.y - ns.first.y, ns.second.x - ns.first.x) + s.base_angle);
        // A failed placement does not overwrite the last good instance, which drawsym tests for
        // "Module".
        if (int made = place(s, &foot, 1, nullptr, parent, {})) last = made;
    }
    return last;
}

// A symbol placed by one or two points of its own.
int place_multipoint(DrawSymbol& s, int parent, char* end) {
    Picks l = locations(2, LOCS_PLAIN, msg::kelda::give_symbol_points);
    if (!l || l->count == 0) abort_command(ABORT_NORMAL);
    std::vector<Point2> pts(l->points, l->points + l->count);
    *end = l->end;
    l.reset();
    // A one-point symbol needs a second point just to show its direction. A typed angle, or a
    // single pick, makes one point enough; in the other cases two are wanted.
    int wanted = s.header.placement_points == 1 && s.angle_given ? 1 : 2;
    if (s.header.placement_points == 1 && pts.size() == 1) wanted = 1;
    const uint16_t saved = s.params.flags;
    // Two points were wanted but one came. The symbol is then built from that point without the
    // all-points flag.
    if (wanted == 2 && pts.size() == 1) {
        s.params.flags &= static_cast<uint16_t>(~kSymbolAllPoints);
        wanted = 1;
    }
    // The direction comes from the two picks unless an angle was typed: (1,1) and (1,4) give dx 0,
    // dy 3 and so a quarter turn. Coinciding picks have no direction and get 0.
    if (!s.angle_given && pts.size() == 2) {
        const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y;
        s.params.angle = dx == 0 && dy == 0 ? 0.0 : dbAtan2(dy, dx);
    }
    // Collected before placing, so the new symbol's own snap points are not among the targets.
    const std::vector<Point2> snaps = s.header.has_snaps ? collect_snap_points() : std::vector<Point2>{};
    const int made = place(s, pts.data(), wanted, nullptr, parent, snaps);
    // The flags must be restored because drawsym's loop tests kSymbolAllPoints to come back here
    // in the next round.
    s.params.flags = saved;
    return made;
}

int place_by_line(DrawSymbol& s, int parent, char* end) {
    Picks l = locations(2, LOCS_PLAIN, msg::kelda::give_symbol_points);
    if (!l || l->count != 2) give_up(came_short(l));
    const Point2 a = l->points[0], b = l->points[1];
    *end = l->end;
    l.reset();
    // The second point gives just the direction, not a size, and its angle replaces the one from
    // Transform. Picks (2,3) and (2,7) place at (2,3) with a quarter turn.
    s.params.angle = dbAtan2(b.y - a.y, b.x - a.x);
    return place(s, &a, 1, nullptr, parent, {});
}

int place_in_box(DrawSymbol& s, int parent, char* end) {
    // The corners are kept in picking order because the signs of the sizes below depend on it.
    Picks l = locations(2, LOCS_BOX | LOCS_NO_CORNER_SORT, msg::kelda::give_symbol_box_corners);
    if (!l || l->count != 2) give_up(came_short(l));
    const Point2 corners[2] = {l->points[0], l->points[1]};
    *end = l->end;
    l.reset();
    // With two corners the scale fields hold the signed box size, not a factor: (1,1) to (5,4)
    // gives 4 and 3, the reverse order -4 and -3.
    s.params.x_scale = corners[1].x - corners[0].x;
    s.params.y_scale = corners[1].y - corners[0].y;
    // Makes place_symbol pass both corners to a single instance instead of placing one at each.
    s.params.flags |= kSymbolTwoCorners;
    return place(s, corners, 2, nullptr, parent, {});
}

int place_plain(DrawSymbol& s, int parent, char* end) {
    if (s.placement != 0 && s.header.entries < kPreviewLimit && !s.preview) {
        SymbolParameters p = s.params;
        // The preview is an instance entity alone with no parts made for it, so it must not be
        // marked exploded. The change is made on a copy to leave the real placement's flags
        // intact.
        p.flags &= static_cast<uint16_t>(~kSymbolExploded);
        const Point2 origin{0, 0};
        s.preview = new_symbol_entity(&origin, 0, 1, &p, s.name.c_str(), active_layer, active_depth, 0, 1,
                                      active_viewport, 2);
    }
    int maximum = 1, flags = LOCS_PLAIN;
    if (s.preview) {
        // With a typed turn or mirror many copies can be dropped in one go. Otherwise the pick
        // takes one location and offers eight turns, which come back as codes 0-7 and replace
        // angle and mirror in apply_code.
        if (s.turned_or_mirrored) {
            maximum = kMaxLocations;
            flags = LOCS_GHOST | LOCS_GHOST_COPIES;
        } else {
            flags = LOCS_GHOST | LOCS_EIGHT_TURNS;
        }
    }
    // One location per round means that the snap list below is collected afresh for each instance.
    if (s.header.has_snaps) maximum = 1;
    const IdentsGhost ghost{s.preview, cmd::kHalfPi};
    Picks l = locations(maximum, flags, msg::kelda::give_symbol_points, s.preview ? &ghost : nullptr);
    if (!l || l->count == 0) abort_command(ABORT_NORMAL);
    const std::vector<Point2> pts(l->points, l->points + l->count);
    // Without codes a null pointer goes on to place_symbol, which then keeps the angle and mirror
    // of the options.
    std::vector<uint8_t> codes;
    if (l->codes) codes.assign(l->codes, l->codes + l->count);
    *end = l->end;
    l.reset();
    const std::vector<Point2> snaps = s.header.has_snaps ? collect_snap_points() : std::vector<Point2>{};
    return place(s, pts.data(), static_cast<int>(pts.size()), codes.empty() ? nullptr : codes.data(), parent, snaps);
}

}  // namespace

int get_placement_default() { return g_placement_default; }
void set_placement_default(int value) { g_placement_default = value; }

std::vector<Point2> collect_snap_points() {
    std::vector<Point2> out;
    const int def = dbFindAttrIndex(ctx(), "Snap");
    // Without a "Snap" definition in the drawing there is nothing that could carry it.
    if (!def) return out;
    int length = 0;
    const unsigned char* list = dbGetSrecData(ctx(), def, RecordType::CHILD_LIST, 0, 1, &length);
    // The definition's member list is packed 16-bit ids. The bound needs both bytes of an id:
    // length 5 yields the ids at 0 and 2 and skips the odd byte. A null list gives an empty
    // result.
    for (int i = 0; list && i + 1 < length; i += 2) {
        int16_t e;
        std::memcpy(&e, list + i, 2);
        const int type = dbEntityType(ctx(), e);
        if (type != EntityType::CPOINT && type != EntityType::TERMINAL) continue;
        Point2 p;
        if (!read_first_point(ctx(), e, &p)) continue;
        // Points of other viewports are converted, as snap_offset compares plain distances and
        // place_symbol works in the active viewport.
        const int v = dbEntityViewport(ctx(), e);
        if (v != active_viewport) dbViewToView(ctx(), p.x, p.y, v, active_viewport, &p.x, &p.y);
        out.push_back(p);
    }
    return out;
}

int snap_offset(int snap_count, const Point2* snaps, int first_part, Point2* vector, double limit) {
    // Compares every snap point of the new parts with every target and keeps the nearest pair. The
    // vector runs from the target to the part: part (10,5) and target (8,4) give (2,1), which the
    // caller negates to move the part onto the target. On 0 the vector is not written.
    if (snap_count < 1 || !snaps || !vector) return 0;
    double best = -1;
    Point2 v{0, 0};
    for (const Point2& own : part_snap_points(first_part))
        for (int i = 0; i < snap_count; ++i) {
            const double dx = own.x - snaps[i].x, dy = own.y - snaps[i].y;
            const double d2 = dx * dx + dy * dy;
            // A negative best means that no pair was seen yet. Distances stay squared, and on a
            // tie the first pair found wins.
            if (best < 0 || d2 < best) {
                best = d2;
                v = {dx, dy};
            }
        }
    // Both components must differ: a point exactly level with or above the
    // drawing's stays where it was placed.
    if (best < 0 || best > limit * limit || v.x == 0 || v.y == 0) return 0;
    *vector = v;
    return 1;
}

int map_part_id(int old_id, int first_part) {
    if (old_id == 0) return 0;
    // Translates an id used inside the definition to the part built from it, by a scan of the
    // chain. An id with no part in this chain gives 0.
    for (int p = first_part; p; p = dbPartNext(ctx(), p))
        if (dbPartSource(ctx(), p) == old_id) return p;
    return 0;
}

void renumber_member_lists(int first_part) {
    // The built parts still refer to each other by the ids of the definition; this rewrites them
    // to the new entities. It must run once per chain: a second pass would look up the new ids as
    // if they were definition ids.
    for (int p = first_part; p; p = dbPartNext(ctx(), p)) {
        for (int n = 1;; ++n) {
            // Steps through the part's records by position until none is left, and picks out the
            // three list types by hand.
            Srec* r = dbGetSrec(ctx(), p, RecordType::UNKNOWN, 0, n);
            if (!r) break;
            if (r->type != RecordType::CHILD_LIST && r->type != RecordType::EQUAL_LIST &&
                r->type != RecordType::PARENT_LIST)
                continue;
            for (int i = 0; r->data && i + 1 < r->length; i += 2) {
                int16_t id;
                std::memcpy(&id, r->data + i, 2);
                // Ids are replaced in place, so a list keeps its length; a member that has no part
                // in the chain turns into 0.
                const int16_t mapped = static_cast<int16_t>(map_part_id(id, first_part));
                std::memcpy(r->data + i, &mapped, 2);
            }
        }
        for (int n = 1;;) {
            Srec* r = dbGetSrec(ctx(), p, RecordType::ATTRIBUTE_VALUE, 0, n);
            if (!r) break;
            int16_t def = 0;
            if (r->data && r->length >= 2) std::memcpy(&def, r->data, 2);
            // The position advances just when the value is kept. After a delete the next record
            // has moved into place n, and stepping on would skip it.
            if (dbAddAttrMember(ctx(), def, p)) ++n;
            else dbDeleteSrec(ctx(), p, RecordType::ATTRIBUTE_VALUE, 0, n);
        }
    }
}

void substitute_label_tag(int entity, const char* label) {
    if (!label || dbEntityType(ctx(), entity) != EntityType::TEXT) return;
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), entity, RecordType::TEXT_STRING, 0, 1, &length);
    if (!data) return;
    // The length is worked out within the record's size, so the text is not read past its end.
    const std::string text(reinterpret_cast<const char*>(data), TextString::length(data, length));
    const size_t at = label_tag_position(text);
    if (at == std::string::npos) return;
    // Replaces the one tag that label_tag_position finds and keeps the text on both sides of it.
    const std::string out = text.substr(0, at) + label + text.substr(at + kLabelTag.size());
    // The new text is added first and the old one deleted just when that worked, so a failure
    // leaves the old text in place. The stored size counts the closing zero.
    if (dbAddSrec(ctx(), entity, RecordType::TEXT_STRING, 0, static_cast<int>(out.size() + 1), out.c_str()))
        dbDeleteSrec(ctx(), entity, RecordType::TEXT_STRING, 0, 1);
}

int link_symbol_instance(int first_part, const AttributeNode* own, const Point2* points, int iso, int count,
                         const SymbolParameters* params, const char* name, int layer, int depth, int font, int weight) {
    const int instance = new_symbol_entity(points, iso, count, params, name, layer, depth, font, weight,
                                           active_viewport, 1);
    if (!instance) {
        // Without an instance the parts would be left with no owner, so the whole chain is
        // deleted. The next id is read first because a deleted part can no longer give it.
        for (int p = first_part, next = 0; p; p = next) {
            next = dbPartNext(ctx(), p);
            dbDeleteEntity(ctx(), p);
        }
        return 0;
    }
    dbStackUndo(ctx(), instance, kUndoCreated);
    dbSymRefSrecs(ctx(), instance);
    attach_attributes(instance, own);
    return instance;
}

int place_symbol(int kind, const Point2* points, int iso, int count, const uint8_t* codes, SymbolParameters* params,
                 const char* name, const char* label, const AttributeNode* attributes, int parent, int snap_count,
                 const Point2* snaps, int layer, int depth, int font, int weight, int open_page) {
    if (!points || count < 1 || !params || !name) return 0;
    // Parts-only and exploded placements are built alike; they differ below in whether an instance
    // is made.
    const int mode = kind == PLACE_INSTANCE ? kBuildPlace : kBuildPlaceExploded;
    // By default each point gets its own instance, so three points give three. With all points,
    // one instance takes the whole array; with two corners, one instance takes at most the first
    // two.
    int instances = count, per = 1;
    if (params->flags & kSymbolAllPoints) {
        instances = 1;
        per = count;
    } else if (params->flags & kSymbolTwoCorners) {
        instances = 1;
        per = count < 2 ? count : 2;
    }
    int last = 0;
    for (int i = 0; i < instances; ++i) {
        const Point2* at = points + static_cast<size_t>(i) * static_cast<size_t>(per);
        // The parameters keep the last code between rounds, so a code is applied just when it
        // changes: 0, 0, 5 is applied for the first and third points. They belong to the caller,
        // who sees the last code afterwards.
        if (codes && (i == 0 || codes[i] != codes[i - 1])) apply_code(params, codes[i]);
        AttributeNode* own = nullptr;
        const int first = dbBuildSymbol(ctx(), name, mode, params, at, per, iso, active_viewport, layer, depth, 0,
                                        &own);
        int instance = 0;
        if (kind != PLACE_PARTS_ONLY) {
            instance = link_symbol_instance(first, own, at, iso, per, params, name, layer, depth, font, weight);
            // link_symbol_instance has already deleted this round's parts; instances from earlier
            // rounds stay in the drawing.
            if (!instance) return 0;
            attach_attributes(instance, attributes);
            if (parent) {
                const int16_t child = static_cast<int16_t>(instance);
                dbConnect(ctx(), parent, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
            }
        }
        Point2 v{};
        const double limit = gfxPixelToDistance(drawing_display(), 0, active_viewport, kSnapPixels);
        if (first && snap_count > 0 && snap_offset(snap_count, snaps, first, &v, limit)) {
            // The instance and all its parts move by the same amount, so they stay together, and
            // they do so before anything is drawn.
            if (instance) translate_entity(instance, {-v.x, -v.y});
            for (int p = first; p; p = dbPartNext(ctx(), p)) translate_entity(p, {-v.x, -v.y});
        }
        if (instance) {
            dbRegen(ctx(), instance);
            redraw_entity(instance, REDRAW_PLAIN);
        }
        // Comes before the parts are connected, drawn and put on the undo stack, so that those
        // steps see the final ids.
        renumber_member_lists(first);
        for (int p = first; p; p = dbPartNext(ctx(), p)) {
            if (instance) {
                const int16_t child = static_cast<int16_t>(p);
                // The link is chosen part by part, so one instance can hold children of both
                // kinds.
                dbConnect(ctx(), instance, &child, 1, RecordType::CHILD_LIST,
                          dbPartExploded(ctx(), p) ? kLinkExplodedParts : kLinkSymbolParts);
            }
            // The label goes in before the regen, so the text is drawn with it from the start.
            if (label) substitute_label_tag(p, label);
            dbRegen(ctx(), p);
            redraw_entity(p, REDRAW_PLAIN);
            dbStackUndo(ctx(), p, kUndoCreated);
        }
        // Made before its parts, the instance drew the whole definition;
        // with its parts in place it shows only its insertion point.
        if (instance && first && dbRegen(ctx(), instance)) redraw_entity(instance, REDRAW_PLAIN);
        // A parts-only placement that built no part has failed, while an instance without parts
        // counts as placed.
        if (!first && !instance) return 0;
        // For parts only, the result is the first part of the chain, as there is no instance to
        // return.
        last = instance ? instance : first;
        if (open_page && instance) {
            // The page opens after the parts are linked; it needs a non-empty "AttPage" text and
            // is held back for a "Module".
            const char* page = dbHasTextAttr(ctx(), instance, "AttPage");
            if (page && *page && !dbHasAttr(ctx(), instance, "Module")) attribute_page(instance, page, 1);
        }
    }
    return last;
}

std::string existing_symbol_name(ValueNode* values, int name_option, int as_typed_option) {
    const char* typed = option_text(find_option(name_option, values), 0);
    if (!typed || !*typed) {
        print_message("app_msg", msg::app::symbol_name_must_be_entered);
        abort_command(ABORT_NORMAL);
    }
    // Either returns a name that dbSymbolExists accepts or aborts the command, so callers need no
    // check of their own. AsTyped skips the conversion by symbol_file_name.
    std::string name = find_option(as_typed_option, values) ? std::string(typed) : symbol_file_name(typed, 1);
    if (!dbSymbolExists(name.c_str())) {
        char path[kPathBufferSize];
        // The path is meaningful just when the name resolved, which is why each later use of it
        // depends on this.
        const bool resolved = dbResolveSymName(name.c_str(), path, sizeof path, 1) != 0;
        // A FIFO or a folder of that name is there, but is no symbol file.
        const InputFile state = resolved ? gfxInputFileState(path) : InputFile::missing;
        if (state != InputFile::missing && state != InputFile::regular) {
            report_file_problem(FileUse::read, path, 0);
        } else {
            if (resolved) report_file_problem(FileUse::read, path, ENOENT);
            print_message("app_msg", msg::app::symbol_does_not_exist, name.c_str());
        }
        abort_command(ABORT_NORMAL);
    }
    return name;
}

// Draw Symbol Name file [AsTyped] [Label "s"] [Transform [Scale s] [XScale s] [YScale s] [Angle a] [Mirror]
//     [OtherMirror] [NoUnits] [TextRotateOff] [TextScaleOff] [TextMirrorOff]] [Layer n] [Depth n] [FollowLayer]
//     [FollowDepth] [Parent] [Align | Line | Box] [Exploded [PartsOnly]] [Plane n] [PointValue v] [Font n]
//     [Weight n] [Mode n] [Attributes ...] : [parent] points ... [: ...]
void drawsym(ValueNode* values, char) {
    DrawSymbol s;
    // Declared after s, which it refers to, so it is destroyed first and still finds the preview's
    // id.
    PreviewGuard guard{s};
    s.name = existing_symbol_name(values, opt::drawsym::name, opt::drawsym::astyped);
    read_options(values, s);
    // dbGetSymbolHeader takes no name, so the symbol has to be cached right before it.
    if (dbCacheSymbol(s.name.c_str()) != 0 || !dbGetSymbolHeader(&s.header)) {
        print_message("app_msg", msg::app::symbol_cannot_be_placed, s.name.c_str());
        abort_command(ABORT_NORMAL);
    }
    // A symbol with placement points of its own overrides Align, Line and Box. Its point value
    // comes from the option or, without one, from the definition.
    if (s.header.placement_points != 0) {
        s.params.flags |= kSymbolAllPoints;
        s.mode = 0;
        const ValueNode* pv = find_option(opt::drawsym::pointvalue, values);
        s.params.point_value = pv ? option_real(pv, 0) : s.header.point_value;
    }
    s.base_angle = s.params.angle;

    for (;;) {
        int parent = 0;
        if (s.parent) {
            const EntityTypeMask mask = entityTypeMaskOf({EntityType::SYMBOL});
            Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_parent_symbol, &mask,
                                        nullptr);
            if (!r || r->count == 0) break;
            parent = r->ids[0];
            r.reset();
            // The parent's state is stacked before place_symbol connects the new instance to it,
            // so undo can bring the old one back.
            dbStackUndo(ctx(), parent, kUndoChanged);
        }
        const int16_t picked_parent = static_cast<int16_t>(parent);
        char end = 0;
        int last = 0;
        // The flag is tested ahead of the mode, since a multi-point symbol has its mode reset to 0
        // and would otherwise be placed as a plain one.
        if (s.params.flags & kSymbolAllPoints) last = place_multipoint(s, parent, &end);
        else if (s.mode == 1) last = place_aligned(s, parent, &end);
        else if (s.mode == 2) last = place_by_line(s, parent, &end);
        else if (s.mode == 3) last = place_in_box(s, parent, &end);
        else last = place_plain(s, parent, &end);
        if (parent) unhighlight_entities(&picked_parent, 1);
        // With last at 0 nothing was placed and there is no entity to ask; the input's end alone
        // then decides whether another round follows.
        if (end != ':' || (last && dbHasAttr(ctx(), last, "Module"))) break;
    }
    // The normal end leaves through abort_command too, as does a round whose parent pick came back
    // empty.
    abort_command(ABORT_NORMAL);
}

void objects_register_symbols() { register_command_handler("drawsym", drawsym); }
