// Symbol expansion of bare instances (rebuild.h).
#include "import/tdc/rebuild.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "objects/symbols.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"

using cmd::ctx;

namespace {

// Parts may hang under either of two links; an instance that has one under either counts as built,
// so running the rebuild again on it does nothing.
bool has_parts(DrawingContext* d, int e) {
    return dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkSymbolParts) ||
           dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkExplodedParts);
}

std::string symbol_name(DrawingContext* d, int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::TEXT_STRING, 0, 1, &length);
    // A missing or empty record gives an empty name, which the caller takes as a reason to build
    // nothing.
    if (!data || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(data), TextString::length(data, length));
}

}  // namespace

int rebuild_symbol_instance(int instance, int layer, int depth, bool relative_layer_change) {
    DrawingContext* d = ctx();
    if (!d || dbEntityType(d, instance) != EntityType::SYMBOL || has_parts(d, instance)) return 0;
    SymbolParameters params{};
    std::vector<Point2> points;
    const std::string name = symbol_name(d, instance);
    if (!recordRead(dbGetSrec(d, instance, RecordType::SYMBOL_PARAMETERS, 0, 1), &params) ||
        !read_coordinate_list(d, instance, 0, 1, &points) || name.empty())
        return 0;
    // At most the first three points reach the build: five stored points pass as 3, two pass as 2.
    const int count = static_cast<int>(points.size() < 3 ? points.size() : 3);
    AttributeNode* own = nullptr;
    const int first = dbBuildSymbol(d, name.c_str(), kBuildPlace, &params, points.data(), count, 0,
                                    dbEntityViewport(d, instance), layer, depth, 0, &own);
    if (!first) return 0;
    // The instance is stacked for undo only once the build has succeeded, and before its
    // attributes and child list change; a failed build returns above with the instance untouched.
    dbStackUndo(d, instance, kUndoChanged);
    redraw_entity(instance, 0);
    attach_attributes(instance, own);
    renumber_member_lists(first);
    const bool relative = relative_layer_change && (params.flags & kSymbolRelativeLayers);
    const int instance_layer = dbEntityLayer(d, instance);
    for (int p = first; p; p = dbPartNext(d, p)) {
        const int16_t child = static_cast<int16_t>(p);
        dbConnect(d, instance, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        // The layer has to be set before the part is regenerated and drawn, or the part would
        // first appear on the layer the build gave it.
        if (relative) dbSetLayer(d, p, instance_layer);
        dbRegen(d, p);
        finish_created_entity(p, {});
    }
    // With its parts the instance shows only its insertion point.
    dbRegen(d, instance);
    redraw_entity(instance, 1);
    return first;
}
