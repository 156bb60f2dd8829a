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
