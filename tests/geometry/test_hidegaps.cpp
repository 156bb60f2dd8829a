// Carrying the hidden gaps of a point list across an edit of its points:
// each gap stays where it lies in the drawing while a segment still runs
// through that place, and goes with a segment that was replaced or turned.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/hidegaps.h"

namespace {

struct Case {
    std::string name;
    std::function<GapMap()> map;
    std::vector<HideGap> gaps, want;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A bent list: along x from 0 to 100, then up to y 50.
const std::vector<Point2> kBent = {{0, 0}, {100, 0}, {100, 50}};

std::vector<Case> cases() {
    return {
        {"ReadBackwardsEachGapKeepsItsPlace",
         [] { return reversed_map(kBent); },
         {{0.2, 0.3}, {1.5, 1.6}},
         {{0.4, 0.5}, {1.7, 1.8}}},
        {"ReadBackwardsAGapOverAVertexStaysOneGap", [] { return reversed_map(kBent); }, {{0.9, 1.2}}, {{0.8, 1.1}}},
        {"CleaningAStraightMiddlePointJoinsItsSegments",
         [] {
             return cleaned_map({{0, 0}, {50, 0}, {100, 0}, {100, 50}}, kBent);
         },
         {{0.4, 0.6}, {1.4, 1.6}, {2.5, 2.6}},
         {{0.2, 0.3}, {0.7, 0.8}, {1.5, 1.6}}},
        {"CleaningARepeatedPointLosesNothing",
         [] {
             return cleaned_map({{0, 0}, {100, 0}, {100, 0}, {100, 50}}, kBent);
         },
         {{0.5, 0.6}, {2.2, 2.4}},
         {{0.5, 0.6}, {1.2, 1.4}}},
        // The end at x 100 dragged 20 along the segment's own line: the
        // gaps keep their place; the upright moved whole keeps its fractions.
        {"StretchedAlongItsLineAGapStaysPut",
         [] {
             return moved_points_map(kBent, {{0, 0}, {120, 0}, {120, 50}});
         },
         {{0.2, 0.3}, {1.2, 1.3}},
         {{20.0 / 120, 30.0 / 120}, {1.2, 1.3}}},
        {"ATurnedSegmentLosesItsGaps",
         [] {
             return moved_points_map(kBent, {{0, 0}, {100, 10}, {100, 60}});
         },
         {{0.2, 0.3}, {1.2, 1.3}},
         {{1.2, 1.3}}},
        // A re-route keeps segment 0 up to x 70: what lies beyond goes.
        {"AShortenedSegmentKeepsWhatIsLeftOfIt",
         [] {
             GapMap m;
             m.follow(0, {0, 0}, {100, 0}, 0, {0, 0}, {70, 0});
             return m;
         },
         {{0.2, 0.3}, {0.6, 0.8}, {0.8, 0.9}},
         {{20.0 / 70, 30.0 / 70}, {60.0 / 70, 1.0}}},
        // The kept tail of that segment, from x 90 on, and the segments after
        // it, which come three later in the new list.
        {"ARunAfterAReplacedStretchShiftsItsGaps",
         [] {
             GapMap m;
             m.follow(0, {0, 0}, {100, 0}, 4, {90, 0}, {100, 0});
             m.keep_run(1, 5, 1);
             return m;
         },
         {{0.5, 0.6}, {0.95, 0.96}, {1.2, 1.4}},
         {{4.5, 4.6}, {5.2, 5.4}}},
        {"ReadBackwardsTwiceEveryGapComesBack",
         [] {
             return reversed_map(kBent).then(reversed_map({{100, 50}, {100, 0}, {0, 0}}));
         },
         {{0.2, 0.3}, {0.9, 1.2}, {1.5, 1.6}},
         {{0.2, 0.3}, {0.9, 1.2}, {1.5, 1.6}}},
        {"ASegmentThatLeftItsLineIsNotFollowed",
         [] {
             GapMap m;
             EXPECT_FALSE(m.follow_if_along(0, {0, 0}, {100, 0}, 0, {0, 0}, {100, 1}));
             EXPECT_TRUE(m.follow_if_along(1, {100, 0}, {100, 50}, 1, {100, 60}, {100, -10}));
             return m;
         },
         {{0.2, 0.3}, {1.2, 1.4}},
         {{1 + 40.0 / 70, 1 + 50.0 / 70}}},
    };
}

class HideGaps : public ::testing::TestWithParam<Case> {};

TEST_P(HideGaps, Carry) {
    const Case& c = GetParam();
    const std::vector<HideGap> got = c.map().carry(c.gaps);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, c.want[i].start, 1e-9) << "gap " << i;
        EXPECT_NEAR(got[i].end, c.want[i].end, 1e-9) << "gap " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, HideGaps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
