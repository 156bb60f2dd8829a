// The display element of a Dimension: its extension lines, dimension line,
// arrowheads and text as dbBuildDimension lays them out from its records,
// drawn with the dimension's pen.
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/dimension.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/angles.h"

namespace {

// Reads the records of a dimension into one structure, has dbBuildDimension lay them out, and
// turns the resulting block into graphic runs. regen_dimension drives the whole path, while
// read_dimension_records and build_dimension_block have external linkage, so the same reading and
// layout can serve without drawing. Records that cannot be read draw nothing, but a layout that
// fails still leaves a marker.
constexpr int kFixedTextSub = 0, kPrefixSub = 2, kSuffixSub = 3;

// A missing or empty record gives an empty string, so callers need not tell the two apart.
std::string text_record(DrawingContext* d, int e, int sub) {
    Srec* r = dbGetSrec(d, e, RecordType::TEXT_STRING, sub, 1);
    if (!r || !r->data || r->length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length));
}

// Segments of zero length are dropped here, so callers pass the block's lines unchecked.
void add_segment(GfxElementData& data, Point2 a, Point2 b) {
    if (a.x == b.x && a.y == b.y) return;
    const GfxPoint g[2] = {{a.x, a.y}, {b.x, b.y}};
    data.add_polyline(g, 2);
}

// Only an arc whose end lies past its start is drawn. The last number passed scales with the
// radius: 0.05 for a radius of 100.
void add_arc(GfxElementData& data, const DimensionArc& a) {
    std::vector<GfxPoint> g;
    if (a.end <= a.start) return;
    if (gfxGenerateArcVectors(a.radius, a.start, a.end, a.cx, a.cy, a.radius * 0.0005, g) >= 2)
        data.add_polyline(g.data(), static_cast<int>(g.size()));
}

void add_arrow(GfxElementData& data, const DimensionParameters& p, const DimensionArrow& arrow) {
    const ArrowShape shape = dimension_arrow_shape(p.flags, arrow, p.arrowhead, p.ratio);
    if (shape.points.empty()) return;
    std::vector<GfxPoint> g;
    for (const Point2& q : shape.points) g.push_back({q.x, q.y});
    // A filled head is added as an area first; its first point is then repeated so that the
    // outline closes. An unfilled shape stays open as given.
    if (shape.filled) {
        data.add_polygon(g.data(), static_cast<int>(g.size()));
        g.push_back(g.front());
    }
    data.add_polyline(g.data(), static_cast<int>(g.size()));
}

}  // namespace

bool read_dimension_records(DrawingContext* d, int e, DimensionRecords* out) {
    Srec* s = dbGetSrec(d, e, RecordType::DIMENSION_STRUCTURE, 0, 1);
    if (!recordRead(s, &out->structure) ||
        !recordRead(dbGetSrec(d, e, RecordType::DIMENSION_PARAMETERS, 0, 1), &out->params) ||
        !recordRead(dbGetSrec(d, e, RecordType::TEXT_PARAMETERS, 0, 1), &out->text))
        return false;
    // The plane is the sub number of the structure record, read only once recordRead has accepted
    // that record.
    out->plane = s->sub;
    out->fixed = text_record(d, e, kFixedTextSub);
    out->prefix = text_record(d, e, kPrefixSub);
    out->suffix = text_record(d, e, kSuffixSub);
    return true;
}

int build_dimension_block(DrawingContext* d, const DimensionRecords& r, DimensionBlock* out) {
    // A viewport number out of range falls back to viewport 0, so dbViewport is asked only for
    // numbers below kViewportCount.
    const int v = r.structure.viewport >= 0 && r.structure.viewport < kViewportCount ? r.structure.viewport : 0;
    return dbBuildDimension(d, out, &r.structure, &r.params, &r.text, r.prefix.c_str(), r.suffix.c_str(),
                            r.fixed.c_str(), dbViewport(d, v));
}

int regen_dimension(DrawingContext* d, int e, EntityHeader* h, int) {
    if (!d || !h) return 0;
    DimensionRecords r;
    if (!read_dimension_records(d, e, &r)) return 0;
    DimensionBlock b;
    GfxElementData data;
    if (!build_dimension_block(d, r, &b)) {
        // Sound records whose geometry measures nothing (coincident points,
        // too few of them): the defining point shows, so the dimension can
        // still be found, changed or deleted.
        const Point2 at = r.structure.points[0];
        // A point that is not finite cannot be marked, so nothing is shown.
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) return 0;
        data.add_marker(at.x, at.y, 1);
        return regen_show(d, e, h, std::move(data), 1, 0, 1);
    }
    const DimensionParameters& p = r.params;
    if (b.extension_count) {
        if (!(p.flags & DIM_NO_FIRST_EXTENSION)) add_segment(data, b.extension1[0], b.extension1[1]);
        if (!(p.flags & DIM_NO_SECOND_EXTENSION)) add_segment(data, b.extension2[0], b.extension2[1]);
    }
    // The dimension line comes in one or two pieces, and the straight flag decides for both
    // whether they are segments or arcs.
    const int pieces = (b.flags & kDimBlockTwoPieces) ? 2 : 1;
    for (int i = 0; i < pieces; ++i) {
        if (b.flags & kDimBlockStraight) add_segment(data, b.line[i][0], b.line[i][1]);
        else add_arc(data, b.arc[i]);
    }
    add_arrow(data, p, b.arrow1);
    if (b.arrow_count > 1) add_arrow(data, p, b.arrow2);
    std::vector<GfxPoint> strokes;
    text_strokes(b.text.c_str(), b.text_position.x, b.text_position.y, r.plane, dimension_text_parameters(r.text, b),
                 strokes);
    // The strokes are pairs of points and go in as one text run, not as a polyline, which would
    // join them.
    data.runs.emplace_back();
    data.runs.back().kind = GFX_RUN_TEXT;
    data.runs.back().points = std::move(strokes);
    int style = 0, weight = 1;
    FontData pen;
    // Without a pen record the style is 0 and the weight 1. A font above 15 becomes style 0, while
    // the weight is held within 1 to 15, so 0 gives 1 and 20 gives 15.
    if (recordRead(dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPen, 1), &pen)) {
        style = pen.font() <= 15 ? pen.font() : 0;
        weight = pen.weight() < 1 ? 1 : pen.weight() > 15 ? 15 : pen.weight();
    }
    return regen_show(d, e, h, std::move(data), 1, style, weight);
}
