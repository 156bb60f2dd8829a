// The hidden pieces of a point-list curve (STRING, LINE, NETLINE) are gaps
// in the curve's own parameters: the index of a segment plus the fraction
// along it. An edit that rewrites the points rewrites those parameters, so
// every such edit carries the gaps across with a GapMap: each old segment
// that a new segment still runs along gives that segment its gaps, at their
// place in the drawing; the gaps of a segment that no new segment runs along
// (it was replaced, or turned) go with it.
#pragma once

#include <vector>

#include "platform/lumdb/records.h"

class GapMap {
public:
    // Old segment k (a to b) is followed by new segment m (c to d), which
    // lies on the same line: the part of the old segment that the new one
    // covers keeps its gaps where they are.
    void follow(int k, Point2 a, Point2 b, int m, Point2 c, Point2 d);
    // As follow, but only when the two segments do lie on one line; a
    // segment that turned keeps no gaps. True when it was followed.
    bool follow_if_along(int k, Point2 a, Point2 b, int m, Point2 c, Point2 d);
    // Old segment k became new segment m as a whole (moved with both of its
    // ends): its gaps keep their fractions.
    void keep(int k, int m);
    // Old segments from k on are new segments from m on, count of them,
    // point for point (before[k + i] is after[m + i]).
    void keep_run(int k, int m, int count);

    // The gaps carried onto the new parameters, in order, the pieces of a
    // gap that no segment keeps left out, touching pieces joined.
    std::vector<HideGap> carry(const std::vector<HideGap>& gaps) const;
    // This map followed by `next`: old parameters carried twice.
    GapMap then(const GapMap& next) const;
    // Gaps gathered from several lists, in order, touching ones joined.
    static std::vector<HideGap> joined(std::vector<HideGap> gaps);

private:
    struct Piece {
        double from0, from1, to0, to1;  // old from0..from1 lies on new to0..to1
    };
    std::vector<Piece> pieces_;
};

// The map of a list before and after clean_point_list took out repeated and
// straight middle points: `after` holds points of `before`, in order.
GapMap cleaned_map(const std::vector<Point2>& before, const std::vector<Point2>& after);

// The map of a list whose points were moved one for one (stretching): a
// segment that kept both ends, or moved with both, keeps its gaps; one that
// kept its line keeps them at their place; one that turned loses them.
GapMap moved_points_map(const std::vector<Point2>& before, const std::vector<Point2>& after);

// The map of a list read backwards.
GapMap reversed_map(const std::vector<Point2>& points);

// True for the entity types whose hidden pieces are segment parameters of
// their first coordinate list.
bool has_segment_gaps(int type);

// The gaps of e's hide list (empty without one), each start below its end.
std::vector<HideGap> entity_gaps(int e);
// Replaces e's hide list by `gaps` (none left when empty). Non-zero on
// success.
int set_entity_gaps(int e, const std::vector<HideGap>& gaps);
// Carries e's gaps through `map`; nothing is done when e has none.
void carry_entity_gaps(int e, const GapMap& map);
