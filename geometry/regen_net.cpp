// The display of process networks. A netline is its line, less the gaps its
// hide list cuts at crossings, with an arrowhead at the middle of its longest
// segment pointing the way the flow runs (from its first point to its last).
// A terminal is a marker at its point.
#include <cmath>
#include <vector>

#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"

namespace {

constexpr double kArrowMillimetres = 6.0;  // length of the flow arrow on paper
constexpr double kArrowHalfWidth = 0.35;   // half its width, as a share of its length
constexpr double kArrowShare = 1.0 / 3;    // the arrow takes at most this share of its segment
constexpr int kTerminalMarker = 1;

// The arrow's length in the units of the netline's viewport.
double arrow_length(DrawingContext* d, int e) {
    const ViewportData* vp = dbViewport(d, dbEntityViewport(d, e));
    const double mm_per_unit = dbUnits(vp ? vp->units : 0);
    return kArrowMillimetres / (mm_per_unit > 0 ? mm_per_unit : 1.0);
}

void add_arrow(DrawingContext* d, int e, const std::vector<Point2>& pts, GfxElementData& data) {
    size_t longest = 0;
    double best = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double l = point_distance(pts[i], pts[i + 1]);
        if (l > best) best = l, longest = i;
    }
    if (!(best > 0) || !std::isfinite(best)) return;
    const double length = std::min(arrow_length(d, e), best * kArrowShare);
    const Point2 a = pts[longest], b = pts[longest + 1];
    const double ux = (b.x - a.x) / best, uy = (b.y - a.y) / best;
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const double tipx = mx + ux * length / 2, tipy = my + uy * length / 2;
    const double bx = mx - ux * length / 2, by = my - uy * length / 2;
    const double w = length * kArrowHalfWidth;
    const GfxPoint head[4] = {{tipx, tipy}, {bx - uy * w, by + ux * w}, {bx + uy * w, by - ux * w}, {tipx, tipy}};
    data.add_polygon(head, 4);
}

}  // namespace

bool build_netline(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, 0, 1, &pts)) return false;
    regen_polyline(d, e, pts, data);
    add_arrow(d, e, pts, data);
    return true;
}

bool build_terminal(DrawingContext* d, int e, GfxElementData& data) {
    Point2 at;
    if (!read_first_point(d, e, &at)) return false;
    data.add_marker(at.x, at.y, kTerminalMarker);
    return true;
}
