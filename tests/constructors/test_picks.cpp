// The holder of pick answers frees them on every way out of a handler: the
// end of its scope, an early reset, a move, and an exception unwinding
// through it; release hands them on untouched.
#include <gtest/gtest.h>

#include "cmdkit/picks.h"
#include "platform/lumsys/lumsys.h"

namespace {

// An answer made the way the picks make theirs: the result and its arrays
// are blocks of pool 1.
IdentsResult* answer(int count) {
    auto* r = static_cast<IdentsResult*>(gfxAllocSys(sizeof(IdentsResult), 1));
    r->count = static_cast<uint16_t>(count);
    r->capacity = r->count;
    r->points = static_cast<Point2*>(gfxAllocSys(sizeof(Point2) * count, 1));
    r->ids = static_cast<int16_t*>(gfxAllocSys(sizeof(int16_t) * count, 1));
    return r;
}

TEST(Picks, FreeTheAnswersOnEveryWayOut) {
    const std::size_t before = gfxPoolBlockCount(1);
    {
        Picks r = answer(2);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->count, 2);
        EXPECT_EQ(gfxPoolBlockCount(1), before + 3);
    }
    EXPECT_EQ(gfxPoolBlockCount(1), before) << "end of scope";

    {
        Picks r = answer(1);
        r.reset();
        EXPECT_FALSE(r);
        EXPECT_EQ(gfxPoolBlockCount(1), before) << "reset";
        r = answer(3);  // asked again after the reset
        Picks moved = std::move(r);
        EXPECT_FALSE(r);
        EXPECT_EQ(moved->count, 3);
        moved = answer(1);  // the earlier answer goes when another takes its place
        EXPECT_EQ(gfxPoolBlockCount(1), before + 3);
    }
    EXPECT_EQ(gfxPoolBlockCount(1), before) << "move and reassignment";

    // abort_command ends a handler by an exception that only the runner
    // catches; any exception unwinds the holder the same way.
    try {
        Picks r = answer(4);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(gfxPoolBlockCount(1), before) << "unwinding";

    IdentsResult* kept = nullptr;
    {
        Picks r = answer(1);
        kept = r.release();
    }
    EXPECT_EQ(gfxPoolBlockCount(1), before + 3) << "released";
    free_idents(&kept);
    EXPECT_EQ(gfxPoolBlockCount(1), before);
}

}  // namespace
