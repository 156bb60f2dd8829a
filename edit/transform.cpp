// moveent, rotent, sclent, mirrent, traisop and chgisop, and the routines
// they share: transform_entities moves or copies a set of entities through
// one Transform, repairing netline ends at moved terminals and the texts of
// moved text nodes; copies are relinked among themselves afterwards.
#include "edit/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/hooks.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "geometry/hidegaps.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

using cmd::ctx;
using cmd::kDegreeShort;
using cmd::kPi;

// The copy options of rotent, sclent, mirrent and traisop, which
// copy_options reads by rotent's numbers.
static_assert(opt::sclent::copy == opt::rotent::copy && opt::sclent::tolayer == opt::rotent::tolayer &&
              opt::sclent::todepth == opt::rotent::todepth);
static_assert(opt::mirrent::copy == opt::rotent::copy && opt::mirrent::tolayer == opt::rotent::tolayer &&
              opt::mirrent::todepth == opt::rotent::todepth);
static_assert(opt::traisop::copy == opt::rotent::copy && opt::traisop::tolayer == opt::rotent::tolayer &&
              opt::traisop::todepth == opt::rotent::todepth);

// Transform bits the commands' option switches set; the database carries
// them through unchanged.
constexpr uint16_t kRotateOptionBit = 0x0010;
constexpr uint16_t kScaleOption1Bit = 0x0020;
constexpr uint16_t kMirrorOptionBit = 0x0040;
constexpr uint16_t kScaleOption2Bit = 0x0080;
constexpr uint16_t kScaleOption3Bit = 0x0100;

// The entity pick of every transform: highlights kept, networks brought.
constexpr int kPickFlags = ENTS_NETWORKS | ENTS_KEEP_HIGHLIGHTS;

// The upper limit on one entity pick, in pick_sources as well as in the picking loops of
// move_onto_grid and chgisop.
constexpr int kMaxEntities = 5000;
// Counts all the points of one pick, not just the targets: moveent with Copy spends one on the
// base, leaving 999 targets, and rotent spends two on the centre and the from point, leaving 998.
constexpr int kMaxTargets = 1000;

// Id 0 stands for "no entity" throughout, so it is answered here without asking the database;
// callers test the result for null.
EntityHeader* header(int e) { return e ? dbEntityHeader(ctx(), e) : nullptr; }

// The linked-copy word ties a source to its copy and the copy back to its source. 0 means no link,
// and also comes back when the entity or its base record cannot be had.
int linked_of(int e) {
    EntityHeader* h = header(e);
    return h && h->base ? h->base->linked_id : 0;
}

// Does nothing when the entity or its base record is missing, so callers need not test first. The
// word is changed in place, without an undo step: a caller whose change must be undoable stacks
// one beforehand.
void set_linked(int e, int value) {
    EntityHeader* h = header(e);
    if (h && h->base) h->base->linked_id = static_cast<int16_t>(value);
}

// The points of e's first coordinate list.
// The points of e's first coordinate list (empty when it cannot be read).
std::vector<Point2> read_points(int e) {
    std::vector<Point2> pts;
    read_coordinate_list(ctx(), e, 0, 1, &pts);
    return pts;
}

bool first_point(int e, Point2* out) { return read_first_point(ctx(), e, out); }

// Rewrites e's first coordinate list with pts (sub id kept).
void write_points(int e, const std::vector<Point2>& pts) {
    // An entity without a coordinate list is left as it is; no list is created for it.
    Srec* r = dbGetSrec(ctx(), e, RecordType::COORDINATE_LIST, 0, 1);
    if (!r) return;
    // The length is in bytes, 16 for each point (two 8-byte coordinates). The new list may be
    // shorter than the old one, as it is after reattach_end drops points.
    dbModifySrec(ctx(), e, RecordType::COORDINATE_LIST, r->sub, 1, pts.data(), static_cast<int>(pts.size() * 16));
}

// Sets the first (end 0) or last point of netline n to p and cleans the
// list of the repeats and straight runs this may leave.
void reattach_end(int n, Point2 p, bool last) {
    // Three states of the list are kept, because the hide gaps have to be carried across two
    // changes: before (as stored), moved (one end replaced) and pts (cleaned as well).
    std::vector<Point2> pts = read_points(n);
    if (pts.empty()) return;
    const std::vector<Point2> before = pts;
    (last ? pts.back() : pts.front()) = p;
    const std::vector<Point2> moved = pts;
    // Takes and returns the index of the last point, not a count. With (0,0), (5,0), (10,0) and
    // the last end moved to (12,0), the middle point lies on a straight run and goes: the result
    // is 1 and pts shrinks to 2 points. A negative result leaves the size alone.
    const int end = clean_point_list(pts.data(), static_cast<int>(pts.size()) - 1, 0.0001,
                                     CLEAN_REPEATS | CLEAN_STRAIGHT, 0);
    if (end >= 0 && end + 1 < static_cast<int>(pts.size())) pts.resize(static_cast<size_t>(end) + 1);
    write_points(n, pts);
    const std::vector<HideGap> gaps = entity_gaps(n);
    // The inner call carries the gaps from the old list to the one with the moved end, the outer
    // call from there to the cleaned list. The order matters, since each map only fits the pair of
    // lists it was built from.
    if (!gaps.empty()) set_entity_gaps(n, cleaned_map(moved, pts).carry(moved_points_map(before, moved).carry(gaps)));
    dbRegen(ctx(), n);
    redraw_entity(n, REDRAW_PLAIN);
}

// The ids of e's member list (RecordType::CHILD_LIST, EQUAL_LIST or PARENT_LIST) of
// `kind`.
std::vector<int> members(int e, int list, int kind) {
    // An entity can hold several lists of the same kind, so records are read from number 1 until
    // none is found and their entries joined in order. Zero entries are empty slots, such as
    // relink_copies leaves behind, and are skipped.
    std::vector<int> out;
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(ctx(), e, list, kind, n);
        if (!r) break;
        const int c = MemberList::count(r->length);
        for (int i = 0; i < c; ++i) {
            const int id = MemberList::entry(r->data, r->length, i);
            if (id) out.push_back(id);
        }
    }
    return out;
}

// The entity that carries the result: the source itself when moving, its copy when copying. It is
// 0 for a source whose copy could not be made or was deleted again.
int target_of(int e, int copy) { return copy ? linked_of(e) : e; }

// Layer and depth of 0 keep those of the source; the only other values set here are kActiveLayer
// and kActiveDepth.
struct Options {
    bool copy = false;
    int layer = 0;
    int depth = 0;
    uint16_t option_bits = 0;
};

// Copy copies; Tolayer copies to the active layer, Todepth to the active depth.
Options copy_options(const ValueNode* values) {
    Options o;
    if (find_option(opt::rotent::tolayer, values)) o.layer = kActiveLayer;
    if (find_option(opt::rotent::todepth, values)) o.depth = kActiveDepth;
    // Tolayer or Todepth implies copying even without Copy: Todepth alone gives copy true, layer 0
    // and depth kActiveDepth.
    o.copy = find_option(opt::rotent::copy, values) || find_option(opt::rotent::tolayer, values) ||
             find_option(opt::rotent::todepth, values);
    return o;
}

// The entity pick every command starts with; it must end with ':' to go on
// to the points.
Picks pick_sources() {
    Picks r = pick_entities(kMaxEntities, kPickFlags, msg::kelda::identify_entities);
    // The next statement reads r without a test, so this relies on give_up not returning. Callers
    // therefore get a pick with at least one entity.
    if (!r || r->count == 0) give_up(r);
    if (r->end != ':') give_up_before(Wanted::points, r);
    return r;
}

void release_sources(const IdentsResult* r, bool copy) {
    // Sources of a copying run stay where they are and are not redrawn by transform_entities, so
    // their highlight has to be taken off here. Moved ones are erased and drawn again there, and
    // clearing the flags is enough.
    if (copy) unhighlight_entities(r->ids, r->count);
    else clear_highlight_flags(r->ids, r->count);
}

// The round that moveent, rotent, sclent, mirrent and traisop repeat: the
// entities (a pick that must end with ':'), then the locations, which
// `ask(ents, locs)` picks into `locs` and judges (false gives both picks up
// and ends the command), then `apply(ents, locs)` once the picked entities
// are released. Another round follows while the locations ended with ':'
// (after a full redraw when `redraw_between`); the command then ends.
template <class Ask, class Apply>
[[noreturn]] void pick_and_transform(bool copy, Ask ask, Apply apply, bool redraw_between = false) {
    for (;;) {
        const Picks ents = pick_sources();
        Picks locs;
        // ask runs while the entities are still highlighted, so the user sees what was picked
        // while giving the points. locs is handed on even when ask failed, and may be empty then.
        if (!ask(ents.get(), locs)) give_up_after(locs, ents);
        release_sources(ents.get(), copy);
        apply(ents.get(), locs.get());
        // Leaving the loop destroys both picks before abort_command is reached; they are declared
        // inside the body for that reason and for a fresh start in each round.
        if (locs->end != ':') break;
        if (redraw_between && cmd_hooks().redraw_all) cmd_hooks().redraw_all();
    }
    abort_command(ABORT_NORMAL);
}

}  // namespace

// With copy set, id is compared with the links of the listed sources, so the answer is about the
// copies and holds only while those links are in place. Zero entries in ids are passed over, which
// lets callers blank out single entities. The search is linear in count.
int in_transformed_set(const int16_t* ids, int count, int id, int copy) {
    if (!id) return 0;
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) continue;
        if (copy ? linked_of(ids[i]) == id : ids[i] == id) return 1;
    }
    return 0;
}

int copy_entity_linked(int id, int layer, int depth) {
    EntityHeader* src = header(id);
    if (!src) return 0;
    // The source's linked-copy word changes in place: undo must see it.
    dbStackUndo(ctx(), id, kUndoChanged);
    // Cleared before anything can fail: if no number is free or the copy fails, the source is left
    // without a link instead of pointing at the copy of an earlier run.
    if (src->base) src->base->linked_id = 0;
    const int copy = new_entity_number();
    if (!copy) return 0;
    if (!dbCopyEntity(ctx(), id, copy)) {
        // The number was already taken for the new entity, so it is given back when the copy
        // fails.
        dbDeleteEntity(ctx(), copy);
        return 0;
    }
    // Looked up again instead of reusing the pointer from the top, which was taken before the
    // database gained an entity.
    src = header(id);
    EntityHeader* dst = header(copy);
    if (!src || !dst) return 0;
    dst->selection = src->selection;
    dst->status = src->status;
    if (src->base && dst->base) {
        dst->base->scratch = src->base->scratch;
        dst->base->words[0] = src->base->words[0];
        dst->base->words[1] = src->base->words[1];
        // The two links must name each other: relink_copies skips a pair where the copy does not
        // point back at its source.
        src->base->linked_id = static_cast<int16_t>(copy);
        dst->base->linked_id = static_cast<int16_t>(id);
    }
    if (layer == kActiveLayer) dbSetLayer(ctx(), copy, active_layer);
    if (depth == kActiveDepth) dbSetDepth(ctx(), copy, active_depth);
    return copy;
}

void relink_copies(const int16_t* ids, int count) {
    DrawingContext* d = ctx();
    std::map<int, std::vector<int16_t>> groups;
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) continue;
        const int copy = linked_of(ids[i]);
        // Passes over sources that have no copy, and links that are not mutual, so that the
        // records of an unrelated entity are not rewritten.
        if (!copy || linked_of(copy) != ids[i]) continue;
        // Member lists: keep only the entries among the copied set.
        for (int n = 1;;) {
            // Type 0 and kind 0 match any record, so n walks through all records of the copy and
            // the type is tested below.
            Srec* r = dbGetSrec(d, copy, 0, 0, n);
            if (!r) break;
            if (r->type != RecordType::CHILD_LIST && r->type != RecordType::PARENT_LIST) {
                ++n;
                continue;
            }
            const int c = MemberList::count(r->length);
            bool replaced = false;
            for (int k = 0; k < c; ++k) {
                const int id = MemberList::entry(r->data, r->length, k);
                // An entry without a copied counterpart becomes 0 and keeps its slot. If 10 and 11
                // were copied to 20 and 21, and 10 lists 11 and 12, then the list of 20 changes
                // from 11, 12 to 21, 0.
                int16_t to = 0;
                if (id && in_transformed_set(ids, count, id, 0) && linked_of(id)) {
                    to = static_cast<int16_t>(linked_of(id));
                    replaced = true;
                }
                MemberList::setEntry(r->data, r->length, k, to);
            }
            // A list with no entry left among the copies is deleted. n then stays put, because the
            // following record moves up into the freed number; advancing would skip it.
            if (replaced) ++n;
            else dbDeleteSrec(d, copy, 0, 0, n);
        }
        // Groups: noted per kind, rebuilt among the copies below.
        for (;;) {
            Srec* r = dbGetSrec(d, copy, RecordType::EQUAL_LIST, 0, 1);
            if (!r) break;
            // The kind must be noted before the record is deleted. Deleting number 1 each time
            // brings the next group record to the front, until none is left.
            groups[r->sub].push_back(static_cast<int16_t>(copy));
            dbDeleteSrec(d, copy, RecordType::EQUAL_LIST, 0, 1);
        }
        // Attribute memberships.
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d, copy, RecordType::ATTRIBUTE_VALUE, 0, n);
            if (!r) break;
            AttributeValue v;
            // The copied value record still names its definition, but the definition does not yet
            // list the copy as a member; this adds the missing direction.
            if (recordRead(r, &v) && v.definition) dbAddAttrMember(d, v.definition, copy);
        }
    }
    // A kind noted for one copy only makes no group, so that copy ends up ungrouped. The others
    // are connected anew with the kind they had.
    for (auto& [kind, copies] : groups)
        if (copies.size() > 1)
            dbConnect(d, 0, copies.data(), static_cast<int>(copies.size()), RecordType::EQUAL_LIST, kind);
}

// Works in three passes: old links are cleared when copying, then each entity or its copy is
// transformed and drawn, then ends and texts that hang on them are repaired. The repairs come last
// because they compare with the final positions and, for copies, with the relinked member lists.
int transform_entities(const int16_t* ids, int count, int copy, Transform* t, int layer, int depth) {
    DrawingContext* d = ctx();
    if (!d || !t) return 0;
    // All links are cleared before the first copy is made. Otherwise, if the run stops halfway,
    // the remaining sources would still point at copies of an earlier run, and the later passes
    // would treat those as part of this one.
    if (copy)
        for (int i = 0; i < count; ++i)
            if (ids[i] && header(ids[i])) {
                dbStackUndo(d, ids[i], kUndoChanged);  // its linked-copy word changes in place
                set_linked(ids[i], 0);
            }
    // Callers such as rotent change the angle and pass the same Transform again, so a ready mark
    // left from the previous run must not survive into this one.
    t->flags &= static_cast<uint16_t>(~kTransformReady);
    int result = 1;
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        if (!id || !header(id)) continue;
        int target = id;
        if (!copy) {
            // The undo step and the erasing both need the old state, so they come before
            // dbTranslate.
            dbStackUndo(d, id, kUndoChanged);
            redraw_entity(id, REDRAW_ERASE);
        } else {
            target = copy_entity_linked(id, layer, depth);
            if (!target) {
                print_message("app_msg", msg::app::no_more_memory_for_entities);
                // Stops the series, yet the passes below still run, so the copies made so far are
                // relinked.
                result = 0;
                break;
            }
            dbStackUndo(d, target, kUndoCreated);
        }
        dbTranslate(d, target, t);
        // When the result cannot be regenerated, a moved entity is kept and shown highlighted,
        // while a copy is thrown away. The source's link is cleared with it, so that target_of
        // gives 0 and the later passes leave it out.
        if (dbRegen(d, target)) {
            redraw_entity(target, REDRAW_PLAIN);
        } else if (!copy) {
            redraw_entity(target, REDRAW_HIGHLIGHT);
        } else {
            set_linked(id, 0);
            dbDeleteEntity(d, target);
        }
    }
    if (copy) relink_copies(ids, count);

    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        if (!id) continue;
        const int type = dbEntityType(d, id);
        const int target = target_of(id, copy);
        if (!target || !header(target)) continue;
        if (type == EntityType::TERMINAL) {
            Point2 p;
            if (!first_point(target, &p)) continue;
            for (int kind : {kLinkNetStart, kLinkNetEnd})
                for (int n : members(target, RecordType::CHILD_LIST, kind)) {
                    // A netline in the set went through the same transform as its terminal, so its
                    // end still fits; only those outside the set are pulled along. For copies
                    // nothing is left to do here, as relink_copies kept only copied netlines in
                    // the list.
                    if (in_transformed_set(ids, count, n, copy) || read_points(n).empty()) continue;
                    dbStackUndo(d, n, kUndoChanged);
                    redraw_entity(n, REDRAW_ERASE);
                    reattach_end(n, p, kind == kLinkNetEnd);
                }
        } else if (type == EntityType::NETLINE) {
            for (int kind : {kLinkNetStart, kLinkNetEnd}) {
                const int term = dbFirstIndex(d, target, RecordType::PARENT_LIST, kind);
                Point2 p;
                // Here the netline moved and its terminal did not, so the end goes back. A line
                // (0,0)-(10,0) moved by (0,5), with only its start terminal at (0,0), becomes
                // (0,0)-(10,5).
                if (!term || in_transformed_set(ids, count, term, copy) || !first_point(term, &p)) continue;
                if (read_points(target).empty()) continue;
                // No undo step is stacked here, because the first pass already stacked one for
                // this netline. The netlines of a terminal and the text of a text node, being
                // outside the set, need their own.
                redraw_entity(target, REDRAW_ERASE);
                reattach_end(target, p, kind == kLinkNetEnd);
            }
        } else if (type == EntityType::TNODE) {
            const int text = dbFirstIndex(d, target, RecordType::CHILD_LIST, kLinkLabelText);
            Point2 p, q;
            // q is not used further; reading it makes sure the text has a first point before
            // pts[0] is set below.
            if (!text || in_transformed_set(ids, count, text, copy) || !first_point(target, &p) ||
                !first_point(text, &q))
                continue;
            redraw_entity(text, REDRAW_ERASE);
            dbStackUndo(d, text, kUndoChanged);
            std::vector<Point2> pts = read_points(text);
            pts[0] = p;
            write_points(text, pts);
            dbRegen(d, text);
            redraw_entity(text, REDRAW_PLAIN);
        }
    }
    return result;
}

void move_transform(const int16_t* ids, int count, Point2 base, const Point2* targets, int target_count, int copy,
                    int layer, int depth) {
    // Each offset is measured from base, not from the previous target. When copying, the sources
    // stay put, so base (0,0) with targets (10,0) and (20,0) gives copies shifted by 10 and by 20.
    // When moving, several targets would add up; the callers here pass just one.
    for (int i = 0; i < target_count; ++i) {
        Transform t{};
        t.flags = kTransformTranslate;
        t.dx = targets[i].x - base.x;
        t.dy = targets[i].y - base.y;
        if (!transform_entities(ids, count, copy, &t, layer, depth)) return;
    }
}

namespace {

// Move Entity Grid: each entity's first point onto the grid.
[[noreturn]] void move_onto_grid(const ValueNode* values) {
    ViewportGrid grid{};
    if (const ValueNode* s = find_option(opt::moveent::spacing, values)) {
        grid.flags = kGridRectangular | kGridSnap;
        grid.dx = grid.dy = option_real(s, 0);
    } else {
        // Without Spacing, the grid of the active viewport is used, and it must have snapping on;
        // otherwise the command ends before anything is picked.
        int length = 0;
        const unsigned char* data = dbGetSrecData(ctx(), active_viewport + kFirstViewportEntity,
                                                  RecordType::VIEWPORT_GRID, 0, 1, &length);
        if (!data || !recordRead(data, static_cast<size_t>(length), &grid) || !(grid.flags & kGridSnap)) {
            print_message("app_msg", msg::app::no_snapping_grid);
            abort_command(ABORT_NORMAL);
        }
    }
    for (;;) {
        Picks r = pick_entities_or_end(kMaxEntities, ENTS_KEEP_HIGHLIGHTS, msg::kelda::identify_entities, nullptr,
                                       {.empty_ends = true});
        clear_highlight_flags(r->ids, r->count);
        for (int i = 0; i < r->count; ++i) {
            const int e = r->ids[i];
            Point2 p;
            if (!first_point(e, &p)) continue;
            double x = p.x, y = p.y;
            grid_snap(grid, &x, &y);
            // If the first point (3.2, 4.9) snaps to (3, 5), the offset is (-0.2, 0.1), and the
            // whole family moves by it, keeping its shape. An entity already on the grid is only
            // redrawn and gets no undo step.
            const Point2 offset{x - p.x, y - p.y};
            if (offset.x == 0 && offset.y == 0) {
                redraw_entity(e, REDRAW_PLAIN);
                continue;
            }
            int16_t* family = nullptr;
            const int n = dbGenerateFamily(ctx(), e, &family, 0);
            // Netlines that came in with the family are blanked out, so transform_entities does
            // not shift them as a whole but reattaches their ends at the moved terminals. The
            // count starts at 1 to leave the first slot as it is.
            for (int k = 1; k < n; ++k)
                if (dbEntityType(ctx(), family[k]) == EntityType::NETLINE) family[k] = 0;
            // With base (0,0) the offset itself serves as the single target. The family array
            // belongs to this function and is freed whether or not anything moved.
            if (n > 0) move_transform(family, n, Point2{0, 0}, &offset, 1, 0, 0, 0);
            std::free(family);
        }
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// The drag ghost of moveent: a copy of a single entity, else a closed
// string around the display extents of them all; 0 when none can be made.
int make_ghost(const IdentsResult* r) {
    // This ghost is a real linked copy, so the source's link names it until moveent clears the
    // link. The box made below for several entities has no such link.
    if (r->count == 1) return copy_entity_linked(r->ids[0], 0, 0);
    double box[4] = {0, 0, 0, 0};
    bool any = false;
    for (int i = 0; i < r->count; ++i) {
        EntityHeader* h = header(r->ids[i]);
        double ext[4];
        // Entities without a display element or extents do not count towards the box. The first
        // usable one sets it and the others widen it; if none is usable, there is no ghost.
        if (!h || !h->element || !gfxGetElementExtents(ctx()->display, entityElement(h), ext)) continue;
        if (!any) {
            std::copy(ext, ext + 4, box);
            any = true;
        } else {
            box[0] = std::min(box[0], ext[0]);
            box[1] = std::min(box[1], ext[1]);
            box[2] = std::max(box[2], ext[2]);
            box[3] = std::max(box[3], ext[3]);
        }
    }
    if (!any) return 0;
    const Point2 pts[5] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}, {box[0], box[1]}};
    return new_line_entity(pts, 4, nullptr, 0, 0, 0, 1, kActiveViewport, 0);
}

}  // namespace

// Move Entity [Copy] [Grid [Spacing r]] [Drag On | Off] : entities : base, targets ...
void moveent(ValueNode* values, char) {
    if (find_option(opt::moveent::grid, values)) move_onto_grid(values);
    const bool copy = find_option(opt::moveent::copy, values) != nullptr;
    const ValueNode* drag = find_option(opt::moveent::drag, values);
    // Dragging is on unless the Drag option is given with 0.
    const bool preview = !drag || option_int(drag, 0) != 0;
    const int maximum = copy ? kMaxTargets : 2;
    const int prompt = copy ? msg::kelda::identify_base_and_targets : msg::kelda::identify_base_and_target;
    pick_and_transform(
        copy,
        [&](IdentsResult* ents, Picks& locs) {
            int flags = 0;
            IdentsGhost ghost{0, 0};
            if (preview) {
                ghost.entity = make_ghost(ents);
                flags = LOCS_GHOST_ORIGIN | (maximum > 2 ? LOCS_GHOST_COPIES : 0);
            }
            locs = identify_locations(kActiveViewport, maximum, flags, prompt, ghost.entity ? &ghost : nullptr,
                                      nullptr);
            // The ghost goes before the locations are judged, so it is removed even when the pick
            // failed. For a single entity the source's link is cleared too, as it would otherwise
            // name a deleted entity.
            if (ghost.entity) {
                redraw_entity(ghost.entity, REDRAW_ERASE);
                if (ents->count == 1) set_linked(ents->ids[0], 0);
                dbDeleteEntity(ctx(), ghost.entity);
            }
            return locs && locs->count >= 2;
        },
        [&](IdentsResult* ents, IdentsResult* locs) {
            move_transform(ents->ids, ents->count, locs->points[0], locs->points + 1, locs->count - 1, copy, 0, 0);
        },
        true);
}

// Rotate Entity [Copy] [Tolayer] [Todepth] [Angle r [Number n]] [Option] : entities : centre, from, to ...
void rotent(ValueNode* values, char) {
    const Options o = copy_options(values);
    const uint16_t bit = find_option(opt::rotent::option, values) ? kRotateOptionBit : 0;
    const ValueNode* given = find_option(opt::rotent::angle, values);
    double step = 0;
    int repeats = 1;
    if (given) {
        // A zero angle would leave everything in place, so the command ends before any pick.
        if (option_real(given, 0) == 0) abort_command(ABORT_NORMAL);
        step = option_degrees(values, opt::rotent::angle, kDegreeShort, 0.0);
        if (o.copy) {
            const ValueNode* n = find_option(opt::rotent::number, values);
            // Number counts only when copying, since repeated turns of one moved entity would add
            // up.
            repeats = n ? option_int(n, 0) : 1;
        }
    }
    const int maximum = given ? 1 : (o.copy ? kMaxTargets : 3);
    const int prompt = given ? msg::kelda::identify_rotation_centre
                             : (o.copy ? msg::kelda::identify_rotation_centre_from_tos
                                       : msg::kelda::identify_rotation_centre_from_to);
    pick_and_transform(
        o.copy,
        [&](IdentsResult*, Picks& locs) {
            locs = identify_locations(kActiveViewport, maximum, LOCS_IGNORED, prompt, nullptr, nullptr);
            return locs && locs->count >= 1 && (given || locs->count >= 3);
        },
        [&](IdentsResult* ents, IdentsResult* locs) {
            Transform t{};
            t.flags = static_cast<uint16_t>(kTransformRotate | bit);
            t.base_x = locs->points[0].x;
            t.base_y = locs->points[0].y;
            if (given) {
                // Each copy is turned from the unmoved source, hence i * step: an angle of 30
                // degrees with Number 3 gives copies at 30, 60 and 90 degrees.
                for (int i = 1; i <= repeats; ++i) {
                    t.angle = i * step;
                    if (!transform_entities(ents->ids, ents->count, o.copy, &t, o.layer, o.depth)) break;
                }
            } else {
                const Point2 b = locs->points[0];
                // All turns are measured from the direction centre to from. With centre (0,0),
                // from (1,0) and to (0,1), ref is 0 and the turn a quarter circle; a further to
                // point is again compared with from, not with the to before it. Without Copy, at
                // most one to point is picked.
                const double ref = dbAtan2(locs->points[1].y - b.y, locs->points[1].x - b.x);
                for (int i = 2; i < locs->count; ++i) {
                    t.angle = dbAtan2(locs->points[i].y - b.y, locs->points[i].x - b.x) - ref;
                    if (!transform_entities(ents->ids, ents->count, o.copy, &t, o.layer, o.depth)) break;
                }
            }
        });
}

// Scale Entity [Copy] [Tolayer] [Todepth] Factor r | [Xfactor r] [Yfactor r] | Reference [Option1]
//     [Option2] [Option3] : entities : base ...
void sclent(ValueNode* values, char) {
    const Options o = copy_options(values);
    uint16_t bits = 0;
    if (find_option(opt::sclent::option1, values)) bits |= kScaleOption1Bit;
    if (find_option(opt::sclent::option2, values)) bits |= kScaleOption2Bit;
    if (find_option(opt::sclent::option3, values)) bits |= kScaleOption3Bit;
    double sx = 1.0, sy = 1.0;
    bool reference = false;
    if (const ValueNode* f = find_option(opt::sclent::factor, values)) {
        sx = sy = option_real(f, 0);
        if (sx == 0) abort_command(ABORT_NORMAL);
    } else if (find_option(opt::sclent::reference, values)) {
        reference = true;
    } else if (find_option(opt::sclent::xfactor, values) || find_option(opt::sclent::yfactor, values)) {
        if (const ValueNode* x = find_option(opt::sclent::xfactor, values)) sx = option_real(x, 0);
        if (const ValueNode* y = find_option(opt::sclent::yfactor, values)) sy = option_real(y, 0);
    } else {
        print_message("app_msg", msg::app::scale_factor_needed);
        abort_command(ABORT_NORMAL);
    }
    pick_and_transform(
        o.copy,
        [&](IdentsResult*, Picks& locs) {
            if (!reference) {
                locs = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::identify_scaling_base, nullptr,
                                          nullptr);
                return locs && locs->count == 1;
            }
            locs = identify_locations(kActiveViewport, 3, 0, msg::kelda::identify_scaling_reference, nullptr, nullptr);
            if (!locs || locs->count != 3) return false;
            const Point2 p0 = locs->points[0], p1 = locs->points[1], p2 = locs->points[2];
            // A from point level with the base leaves a factor without
            // bound (or undefined): it cannot be computed.
            if (p1.x == p0.x || p1.y == p0.y) {
                print_message("app_msg", msg::app::scale_factor_not_computable, p1.x == p0.x ? "x" : "y");
                return false;
            }
            // With base (0,0), from (10,5) and to (20,15), sx is 2 and sy is 3. Both are captured
            // by reference and so computed afresh in each round, which apply relies on.
            sx = (p2.x - p0.x) / (p1.x - p0.x);
            sy = (p2.y - p0.y) / (p1.y - p0.y);
            // Written as a negated >= so that a value that is not a number is refused as well. The
            // limit applies to the size of the factor; negative factors are allowed and become
            // mirrorings below.
            if (!std::isfinite(sx) || !std::isfinite(sy) || !(std::fabs(sx) >= 0.0001) || !(std::fabs(sy) >= 0.0001)) {
                print_message("app_msg", msg::app::scale_factor_too_small);
                return false;
            }
            return true;
        },
        [&](IdentsResult* ents, IdentsResult* locs) {
            Transform t{};
            t.flags = static_cast<uint16_t>(bits | kTransformScale);
            // The Transform gets positive factors, and signs are expressed through turning and
            // reflecting. Reflecting alone turns y into -y, which covers sy < 0. Both negative is
            // a half turn. For sx < 0 alone the two are joined: (x, y) goes to (x, -y) and then by
            // the half turn to (-x, y).
            if (sx < 0 && sy < 0) {
                t.flags |= kTransformRotate;
                t.angle = kPi;
            } else if (sx < 0) {
                t.flags |= kTransformRotate | kTransformReflect;
                t.angle = kPi;
            } else if (sy < 0) {
                t.flags |= kTransformReflect;
            }
            t.sx = std::fabs(sx);
            t.sy = std::fabs(sy);
            t.base_x = locs->points[0].x;
            t.base_y = locs->points[0].y;
            transform_entities(ents->ids, ents->count, o.copy, &t, o.layer, o.depth);
        });
}

// Mirror Entity [Copy] [Tolayer] [Todepth] [Option] : entities : two points of the mirror line ...
void mirrent(ValueNode* values, char) {
    const Options o = copy_options(values);
    const uint16_t bit = find_option(opt::mirrent::option, values) ? kMirrorOptionBit : 0;
    pick_and_transform(
        o.copy,
        [&](IdentsResult*, Picks& locs) {
            locs = identify_locations(kActiveViewport, 2, LOCS_CONNECT | LOCS_RUBBER_LINE,
                                      msg::kelda::identify_mirror_line, nullptr, nullptr);
            return locs && locs->count == 2;
        },
        [&](IdentsResult* ents, IdentsResult* locs) {
            const Point2 a = locs->points[0], b = locs->points[1];
            // Mirroring in a line at angle w equals reflecting in the horizontal through the base
            // and then turning by 2w. For a line at 45 degrees the turn is 90: (1,0) stays under
            // the reflection and turns to (0,1), its mirror image in that line. For a turn of 0
            // the reflection alone does it.
            const double turn = angles::fold(2 * dbAtan2(b.y - a.y, b.x - a.x));
            Transform t{};
            t.flags = static_cast<uint16_t>(bit | kTransformReflect);
            if (turn != 0) {
                t.flags |= kTransformRotate;
                t.angle = turn;
            }
            t.base_x = a.x;
            t.base_y = a.y;
            transform_entities(ents->ids, ents->count, o.copy, &t, o.layer, o.depth);
        });
}

// Transform Isometric Isoplane n [Copy] [Tolayer] [Todepth] : entities : base ...
void traisop(ValueNode* values, char) {
    const ValueNode* p = find_option(opt::traisop::isoplane, values);
    if (!p) abort_command(ABORT_NORMAL);
    // The option counts planes from 0 and the database from 1, so Isoplane 0 is stored as 1. This
    // leaves 0 free for "no plane", which chgisop uses for Noplane.
    const int plane = option_int(p, 0) + 1;
    const Options o = copy_options(values);
    pick_and_transform(
        o.copy,
        [&](IdentsResult*, Picks& locs) {
            locs = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::identify_base_point, nullptr, "");
            return locs && locs->count == 1;
        },
        [&](IdentsResult* ents, IdentsResult* locs) {
            Transform t{};
            t.flags = kTransformIsometric;
            t.plane = static_cast<uint16_t>(plane);
            t.base_x = locs->points[0].x;
            t.base_y = locs->points[0].y;
            transform_entities(ents->ids, ents->count, o.copy, &t, o.layer, o.depth);
        });
}

// Change Isometric Isoplane n | Noplane [About] : entities [: base] ...
void chgisop(ValueNode* values, char) {
    int plane;
    if (const ValueNode* p = find_option(opt::chgisop::isoplane, values)) plane = option_int(p, 0) + 1;
    else if (find_option(opt::chgisop::noplane, values)) plane = 0;
    else abort_command(ABORT_NORMAL);
    const bool about = find_option(opt::chgisop::about, values) != nullptr;
    EntityTypeMask mask{{0, 0}};
    const EntityTypeMask* filter = nullptr;
    // The pick is limited to these types only when a plane is set without a base point. With
    // Noplane or About, filter stays null and no type is held back.
    if (plane != 0 && !about) {
        for (int t : {EntityType::ARC, EntityType::ELLIPSE, EntityType::TEXT, EntityType::TNODE, EntityType::DIMENSION,
                      EntityType::SYMBOL})
            entityTypeAllow(&mask, t);
        filter = &mask;
    }
    for (;;) {
        Picks ents = pick_entities_or_end(kMaxEntities, ENTS_KEEP_HIGHLIGHTS, msg::kelda::identify_entities, filter,
                                          {.empty_ends = true});
        char end = ents->end;
        Point2 base{0, 0};
        if (about) {
            Picks locs = identify_locations(kActiveViewport, 1, 0, msg::kelda::identify_base_point, nullptr, "");
            if (!locs || locs->count != 1) give_up_after(locs, ents);
            base = locs->points[0];
            // With About, the base point is the last thing picked, so its terminator, not that of
            // the entities, decides whether another round follows.
            end = locs->end;
        }
        clear_highlight_flags(ents->ids, ents->count);
        for (int i = 0; i < ents->count; ++i) {
            const int e = ents->ids[i];
            // Erasing needs the old shape and the undo step the old records, so both precede the
            // change of orientation; the entity is regenerated before it is drawn again.
            redraw_entity(e, REDRAW_ERASE);
            dbStackUndo(ctx(), e, kUndoChanged);
            dbSetOrientation(ctx(), e, about ? &base : nullptr, plane);
            dbRegen(ctx(), e);
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void edit_register_transform() {
    register_command_handler("moveent", moveent);
    register_command_handler("rotent", rotent);
    register_command_handler("sclent", sclent);
    register_command_handler("mirrent", mirrent);
    register_command_handler("traisop", traisop);
    register_command_handler("chgisop", chgisop);
}
