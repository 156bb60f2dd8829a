// Text nodes: drawtnod places them (optionally as members of picked symbols
// or terminals), texts_on_tnodes gives picked nodes their texts.
#include <cstdio>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/text.h"
#include "platform/lumdb/lumdb.h"

namespace {

// Upper limit handed to the parent pick, so one round of drawtnod links its nodes to at most 32
// symbols or terminals.
constexpr int kMaxParents = 32;
constexpr int kMaxPoints = 256;

// The node's first coordinate list: its first point and sub id.
bool first_point(int e, Point2* p, int* sub) {
    std::vector<Point2> points;
    // Only one point is asked for, starting at index 0, and points[0] is read only once the call
    // has succeeded. On failure p keeps its old value.
    if (!read_coordinate_list(cmd::ctx(), e, 0, 1, &points, sub)) return false;
    *p = points[0];
    return true;
}

}  // namespace

// Writes the text parameters, then at most one Font data record: the fill for a boxed text,
// otherwise a pen that differs from the default. If an add fails, the node itself is deleted and 0
// comes back, so the caller must not use its number again.
int add_tnode_text_records(int tnode, const TextParameters* params, const PatternFill* fill, int font, int weight) {
    DrawingContext* d = cmd::ctx();
    bool ok = dbAddSrec(d, tnode, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof *params, params) != 0;
    if (ok && (params->flags & kTextFlagBoxed)) {
        // A boxed text without a fill still counts as success. Its font and weight are not stored
        // here, since the pen branch is for unboxed texts.
        if (fill) ok = dbAddSrec(d, tnode, RecordType::FONT_DATA, kFontDataPatternFill, sizeof *fill, fill) != 0;
    } else if (ok && !pen_is_default(font, weight)) {
        const FontData pen = FontData::make(font, weight);
        ok = dbAddSrec(d, tnode, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen) != 0;
    }
    if (ok) return 1;
    // The erase comes first, while the node still exists to be redrawn.
    redraw_entity(tnode, REDRAW_ERASE);
    dbDeleteEntity(d, tnode);
    return 0;
}

// Copies each node's own text settings, position, plane and layer data to a new text, and returns
// how many texts were made. Nodes that are skipped do not count.
int texts_on_tnodes(const int16_t* nodes, int count, TextStrings& strings, const AttributeNode* attributes) {
    DrawingContext* d = cmd::ctx();
    int made = 0;
    for (int i = 0; i < count; ++i) {
        const int16_t node = nodes[i];
        // This test comes before strings.next(), so a skipped node uses up no string. With nodes
        // A, B, C and strings "1", "2", where B already has a text, A gets "1" and C gets "2".
        if (dbFirstIndex(d, node, RecordType::CHILD_LIST, kLinkLabelText)) {
            char line[64];
            std::snprintf(line, sizeof line, "Tnode (%d) already has associated text.\n", node);
            console_print(line);
            continue;
        }
        TextTemplate t;
        Point2 at;
        int plane = 0;
        int layer = 0, depth = 0, viewport = 0;
        if (!entity_text_template(node, &t) || !first_point(node, &at, &plane) ||
            !dbExpandEntityHeader(d, node, nullptr, &layer, &viewport, &depth))
            continue;
        // A node without a pen record has font 0 and weight 1, the pair add_tnode_text_records
        // leaves unwritten.
        if (!t.has_pen) t.hard_font = 0, t.weight = 1;
        const PatternFill* fill = t.has_fill ? &t.fill : nullptr;
        const std::string s = strings.next();
        const int e = new_text_entity(s.c_str(), at.x, at.y, plane, &t.params, fill, layer, depth, t.hard_font,
                                      t.weight, viewport, 1);
        if (!e) continue;
        redraw_entity(e, REDRAW_PLAIN);
        dbStackUndo(d, e, kUndoCreated);
        // The node goes on the undo stack before dbConnect changes its child list.
        dbStackUndo(d, node, kUndoChanged);
        const int16_t child = static_cast<int16_t>(e);
        // This is the link the test at the top of the loop looks for, so a second run on the same
        // node prints the message and adds nothing.
        dbConnect(d, node, &child, 1, RecordType::CHILD_LIST, kLinkLabelText);
        attach_attributes(node, attributes);
        ++made;
    }
    return made;
}

static_assert(reads_text_options_at(opt::drawtnod::text, opt::drawtnod::font, opt::drawtnod::weight));

// Draw TextNode [Layer n] [Depth n] [Members] [IsoPlane n] [Font n] [Weight n] [Text ...] [Attributes ...]
//     : [parents] points ... [: ...]
void drawtnod(ValueNode* values, char) {
    DrawingContext* d = cmd::ctx();
    const ValueNode* o = nullptr;
    const int layer = (o = find_option(opt::drawtnod::layer, values)) ? option_int(o, 0) : kActiveLayer;
    const int depth = (o = find_option(opt::drawtnod::depth, values)) ? option_int(o, 0) : kActiveDepth;
    // Plane 0 means the option was absent, so typed values are shifted up by one: 0 becomes 1, 2
    // becomes 3.
    const int plane = (o = find_option(opt::drawtnod::isoplane, values)) ? option_int(o, 0) + 1 : 0;
    TextTemplate t;
    uint32_t mask = 0;
    text_options(values, &t.params, &t.fill, &t.hard_font, &t.weight, &mask);
    AttributeNode* attributes = attribute_options(values);
    const bool members = find_option(opt::drawtnod::members, values) != nullptr;

    // Starting with a colon makes the first round run. Later the terminator of the point pick
    // decides, and another colon asks for new parents and points under the same options.
    char end = ':';
    while (end == ':') {
        std::vector<int16_t> parents;
        if (members) {
            const EntityTypeMask mask_of = entityTypeMaskOf({EntityType::SYMBOL, EntityType::TERMINAL});
            Picks r = pick_entities_or_end(kMaxParents, ENTS_KEEP_HIGHLIGHTS, msg::kelda::identify_text_node_parents,
                                           &mask_of, {.empty_ends = true});
            parents.assign(r->ids, r->ids + r->count);
        }
        Picks r = identify_locations(kActiveViewport, kMaxPoints, LOCS_IGNORED, msg::kelda::pick_points_to_place_at,
                                     nullptr, nullptr);
        // The pick is released and the parents lose their highlight first, because control does
        // not come back from abort_command. The lines below rely on that, as they read r without
        // another test.
        if (!r || r->count == 0) {
            r.reset();
            if (!parents.empty()) unhighlight_entities(parents.data(), static_cast<int>(parents.size()));
            abort_command(ABORT_NORMAL);
        }
        const std::vector<Point2> points(r->points, r->points + r->count);
        end = r->end;
        r.reset();
        // Parents are stacked once per round, before the first link is added to them.
        for (int16_t p : parents) dbStackUndo(d, p, kUndoChanged);
        for (const Point2& p : points) {
            const int node = new_point_entity(EntityType::TNODE, p, plane, layer, depth, kActiveViewport, 1);
            // On failure add_tnode_text_records has already deleted the node, so the loop just
            // goes on to the next point.
            if (!node || !add_tnode_text_records(node, &t.params, &t.fill, t.hard_font, t.weight)) continue;
            redraw_entity(node, REDRAW_PLAIN);
            attach_attributes(node, attributes);
            dbStackUndo(d, node, kUndoCreated);
            const int16_t child = static_cast<int16_t>(node);
            // Each new node is linked to each parent, so 3 points under 2 parents give 6 links.
            // The link kind depends on the parent: symbols and terminals keep their nodes under
            // different ones.
            for (int16_t parent : parents) {
                const int kind = dbEntityType(d, parent) == EntityType::SYMBOL ? kLinkSymbolParts : kLinkTextNode;
                dbConnect(d, parent, &child, 1, RecordType::CHILD_LIST, kind);
            }
        }
        if (!parents.empty()) unhighlight_entities(parents.data(), static_cast<int>(parents.size()));
    }
    abort_command(ABORT_NORMAL);
}

void objects_register_textnodes() { register_command_handler("drawtnod", drawtnod); }
