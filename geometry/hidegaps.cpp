/*
 * Carries the hidden gaps of an entity's point list onto a changed version of that list. A gap is
 * an interval of list parameter, where k + u means the fraction u along segment k. A GapMap is a
 * set of linear pieces from old parameter intervals to new ones: builders fill it from the lists
 * before and after a change, maps can be chained, and applying one cuts, shifts and rejoins the
 * gaps. Whatever part of a gap no piece covers is dropped.
 */
#include "geometry/hidegaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"

namespace {

using cmd::ctx;

constexpr double kOnLine = 0.0001;  // a point this near a line lies on it
// Measured in list parameter (fractions of a segment), unlike kOnLine, which is a distance.
constexpr double kJoin = 1e-9;      // pieces of a gap this near meet

double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }

// The line is infinite, so a point beyond a or b can still be near. a and b must differ, since
// their distance is the divisor.
double distance_to_line(Point2 p, Point2 a, Point2 b) {
    const Point2 e = minus(b, a);
    const double len = std::hypot(e.x, e.y);
    const Point2 v = minus(p, a);
    return std::fabs(e.x * v.y - e.y * v.x) / len;
}

}  // namespace

void GapMap::follow(int k, Point2 a, Point2 b, int m, Point2 c, Point2 d) {
    const Point2 e = minus(d, c);
    const double len2 = dot(e, e);
    if (!(len2 > 0) || !std::isfinite(len2)) return;
    // A point a + u (b - a) of the old segment lies at v(u) on the new one.
    const double v0 = dot(minus(a, c), e) / len2, v1 = dot(minus(b, c), e) / len2;
    // An old segment of zero length or square to the new one would otherwise divide by zero below.
    if (!(std::fabs(v1 - v0) > 0)) return;
    const double ua = (0 - v0) / (v1 - v0), ub = (1 - v0) / (v1 - v0);
    const double lo = std::max(0.0, std::min(ua, ub)), hi = std::min(1.0, std::max(ua, ub));
    if (!(hi > lo)) return;
    pieces_.push_back({k + lo, k + hi, m + v0 + lo * (v1 - v0), m + v0 + hi * (v1 - v0)});
}

// True means the new ends lie on the old line, even if the two segments don't overlap and no piece
// was added.
bool GapMap::follow_if_along(int k, Point2 a, Point2 b, int m, Point2 c, Point2 d) {
    if (!(std::hypot(b.x - a.x, b.y - a.y) > 0)) return false;
    if (distance_to_line(c, a, b) > kOnLine || distance_to_line(d, a, b) > kOnLine) return false;
    follow(k, a, b, m, c, d);
    return true;
}

void GapMap::keep(int k, int m) { pieces_.push_back({double(k), double(k + 1), double(m), double(m + 1)}); }

void GapMap::keep_run(int k, int m, int count) {
    if (count > 0) pieces_.push_back({double(k), double(k + count), double(m), double(m + count)});
}

std::vector<HideGap> GapMap::carry(const std::vector<HideGap>& gaps) const {
    std::vector<HideGap> out;
    for (const HideGap& g : gaps)
        for (const Piece& p : pieces_) {
            const double lo = std::max(g.start, p.from0), hi = std::min(g.end, p.from1);
            if (!(hi > lo)) continue;
            // A piece that runs backwards has to0 > to1, hence the min and max below.
            auto at = [&](double t) { return p.to0 + (t - p.from0) / (p.from1 - p.from0) * (p.to1 - p.to0); };
            const double a = at(lo), b = at(hi);
            out.push_back({std::min(a, b), std::max(a, b)});
        }
    return joined(std::move(out));
}

GapMap GapMap::then(const GapMap& next) const {
    GapMap out;
    for (const Piece& a : pieces_)
        for (const Piece& b : next.pieces_) {
            // The part of a's image that b carries on.
            const double lo = std::max(std::min(a.to0, a.to1), b.from0), hi = std::min(std::max(a.to0, a.to1), b.from1);
            // Also ensures that neither back nor on divides by zero.
            if (!(hi > lo)) continue;
            auto back = [&](double m) { return a.from0 + (m - a.to0) / (a.to1 - a.to0) * (a.from1 - a.from0); };
            auto on = [&](double m) { return b.to0 + (m - b.from0) / (b.from1 - b.from0) * (b.to1 - b.to0); };
            const double f0 = back(lo), f1 = back(hi);
            if (f0 <= f1) out.pieces_.push_back({f0, f1, on(lo), on(hi)});
            else out.pieces_.push_back({f1, f0, on(hi), on(lo)});
        }
    return out;
}

std::vector<HideGap> GapMap::joined(std::vector<HideGap> gaps) {
    std::sort(gaps.begin(), gaps.end(), [](const HideGap& x, const HideGap& y) { return x.start < y.start; });
    std::vector<HideGap> out;
    for (const HideGap& g : gaps) {
        // Sorting by start means only the last gap kept can meet this one.
        if (!(g.end > g.start)) continue;
        if (!out.empty() && g.start <= out.back().end + kJoin) {
            out.back().end = std::max(out.back().end, g.end);
        } else {
            out.push_back(g);
        }
    }
    return out;
}

GapMap cleaned_map(const std::vector<Point2>& before, const std::vector<Point2>& after) {
    GapMap map;
    // Where each kept point stood before: the points are copies, so they
    // match exactly, in order.
    std::vector<int> at;
    // Needs after to be a subsequence of before. Among repeated points the first copy matches; the
    // zero-length segment that follows it adds no piece.
    for (size_t i = 0, j = 0; i < before.size() && j < after.size(); ++i)
        if (std::memcmp(&before[i], &after[j], sizeof(Point2)) == 0) {
            at.push_back(static_cast<int>(i));
            ++j;
        }
    for (size_t j = 0; j + 1 < at.size(); ++j)
        for (int i = at[j]; i < at[j + 1]; ++i)
            map.follow(i, before[size_t(i)], before[size_t(i) + 1], static_cast<int>(j), after[j], after[j + 1]);
    return map;
}

GapMap moved_points_map(const std::vector<Point2>& before, const std::vector<Point2>& after) {
    GapMap map;
    const size_t n = std::min(before.size(), after.size());
    for (size_t k = 0; k + 1 < n; ++k) {
        const Point2 a = before[k], b = before[k + 1], c = after[k], d = after[k + 1];
        const Point2 da = minus(c, a), db = minus(d, b);
        // Both ends shifted equally, so the gaps stay at the same parameters even off the old
        // line.
        if (da.x == db.x && da.y == db.y) {
            map.keep(static_cast<int>(k), static_cast<int>(k));
        } else {
            map.follow_if_along(static_cast<int>(k), a, b, static_cast<int>(k), c, d);
        }
    }
    return map;
}

// Segment k becomes last - 1 - k with its ends swapped: with four points, parameter t becomes 3 -
// t.
GapMap reversed_map(const std::vector<Point2>& points) {
    GapMap map;
    const int last = static_cast<int>(points.size()) - 1;
    for (int k = 0; k < last; ++k)
        map.follow(k, points[size_t(k)], points[size_t(k) + 1], last - 1 - k, points[size_t(k) + 1], points[size_t(k)]);
    return map;
}

bool has_segment_gaps(int type) {
    return type == EntityType::STRING || type == EntityType::LINE || type == EntityType::NETLINE;
}

std::vector<HideGap> entity_gaps(int e) {
    std::vector<HideGap> gaps;
    Srec* r = dbGetSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1);
    if (!r || !r->data || r->length <= 0 || r->length % static_cast<int>(sizeof(HideGap)) != 0) return gaps;
    gaps.resize(static_cast<size_t>(r->length) / sizeof(HideGap));
    std::memcpy(gaps.data(), r->data, gaps.size() * sizeof(HideGap));
    // carry needs start <= end, or its overlap test would drop the gap.
    for (HideGap& g : gaps)
        if (g.start > g.end) std::swap(g.start, g.end);
    return gaps;
}

int set_entity_gaps(int e, const std::vector<HideGap>& gaps) {
    while (dbDeleteSrec(ctx(), e, RecordType::HIDE_LIST, 0, 1)) {
    }
    if (gaps.empty()) return 1;
    return dbAddSrec(ctx(), e, RecordType::HIDE_LIST, 0, static_cast<int>(gaps.size() * sizeof(HideGap)), gaps.data());
}

// Call once per change, with a map built from the list the stored gaps refer to. If nothing is
// carried, the record is removed.
void carry_entity_gaps(int e, const GapMap& map) {
    const std::vector<HideGap> gaps = entity_gaps(e);
    if (!gaps.empty()) set_entity_gaps(e, map.carry(gaps));
}
