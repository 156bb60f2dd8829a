// The one angle folding: every angle comes back in [0, 2 pi), and angles a
// whole number of turns apart fold to the same value.
#include <gtest/gtest.h>

#include "platform/lumsys/angles.h"

namespace {

TEST(Angles, FoldBringsEveryAngleIntoOneTurn) {
    using angles::kPi;
    using angles::kTurn;
    const struct {
        double in, out;
    } cases[] = {
        {0.0, 0.0},
        {kPi, kPi},
        {kTurn, 0.0},
        {-kPi / 2, 3 * kPi / 2},
        {-kTurn, 0.0},
        {5 * kPi, kPi},
        {-5 * kPi, kPi},
        {4 * kTurn + 0.25, 0.25},
        {-0.25, kTurn - 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const double f = angles::fold(c.in);
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, kTurn);
        EXPECT_NEAR(f, c.out, 1e-12);
    }
}

}  // namespace

namespace {

// An arc's sweep from start to end is above 0 and at most one turn: an end
// at or before the start goes round, a whole turn stays a whole turn.
TEST(Angles, SweepIsAboveZeroAndAtMostOneTurn) {
    using angles::kPi;
    using angles::kTurn;
    const struct {
        double start, end, sweep;
    } cases[] = {
        {0, kPi / 2, kPi / 2}, {kPi / 2, 0, 3 * kPi / 2}, {0, kTurn, kTurn}, {1, 1, kTurn},
        {0, 3 * kTurn, kTurn}, {0, kTurn + 0.5, 0.5},     {-0.5, 0.5, 1.0},  {0.5, -0.5, kTurn - 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        EXPECT_NEAR(angles::sweep(c.start, c.end), c.sweep, 1e-12);
    }
}

}  // namespace
