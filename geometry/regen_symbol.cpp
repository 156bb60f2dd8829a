// The display element of a symbol instance. The parts of a placed symbol are
// entities of their own and draw themselves, so the instance shows only its
// insertion point, where picks and windows find it. An instance without
// parts (the preview that placing drags about) draws its cached definition
// carried through the instance's placement.
#include <cstring>
#include <string>
#include <vector>

#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"

namespace {

bool has_parts(DrawingContext* d, int e) {
    return dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkSymbolParts) ||
           dbFirstIndex(d, e, RecordType::CHILD_LIST, kLinkExplodedParts);
}

void carry(GfxRun& run, const Transform& t) {
    for (GfxPoint& p : run.points) {
        const Point2 q = dbTransformXY(&t, {p.x, p.y});
        p = {q.x, q.y};
    }
    if (run.has_matrix) {
        const Point2 o = dbTransformXY(&t, {run.origin.x, run.origin.y});
        run.origin = {o.x, o.y};
    }
}

// The definition's graphics carried to the instance; false when the symbol
// cannot be read (the instance then shows its insertion point only).
bool definition_graphics(DrawingContext* d, int e, const std::vector<Point2>& points, GfxElementData& data) {
    int length = 0;
    const unsigned char* name = dbGetSrecData(d, e, RecordType::TEXT_STRING, 0, 1, &length);
    const unsigned char* pdata = dbGetSrecData(d, e, RecordType::SYMBOL_PARAMETERS, 0, 1, nullptr);
    if (!name || length <= 0 || !pdata) return false;
    const std::string symbol(reinterpret_cast<const char*>(name), TextString::length(name, length));
    SymbolParameters params;
    std::memcpy(&params, pdata, sizeof params);
    const ViewportData* vp = dbViewport(d, dbEntityViewport(d, e));
    Transform t{};
    DrawingContext* definition = nullptr;
    const int* ids = nullptr;
    int count = 0;
    if (!dbSymbolTransform(symbol.c_str(), &params, points.data(), static_cast<int>(points.size()), vp ? vp->units : 0,
                           &t) ||
        !dbSymbolDefinition(symbol.c_str(), &definition, &ids, &count))
        return false;
    for (int i = 0; i < count; ++i) {
        GfxElementData part;
        if (!regen_entity_data(definition, ids[i], part, true)) continue;
        for (GfxRun& run : part.runs) {
            carry(run, t);
            data.runs.push_back(std::move(run));
        }
    }
    return true;
}

}  // namespace

int regen_symbol(DrawingContext* d, int e, EntityHeader* h, int) {
    if (!d || !h) return 0;
    int length = 0;
    const unsigned char* raw = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    const int n = CoordinateList::count(length);
    if (!raw || n < 1) return 0;
    std::vector<Point2> points(static_cast<size_t>(n));
    std::memcpy(points.data(), raw, points.size() * sizeof(Point2));
    GfxElementData data;
    if (has_parts(d, e) || !definition_graphics(d, e, points, data) || data.runs.empty()) {
        data.runs.clear();
        const GfxPoint at{points[0].x, points[0].y};
        data.add_polyline(&at, 1);
    }
    return regen_show(d, e, h, std::move(data), 0, -1, -1);
}
