/*
 * Checks numbered memory pools: blocks are allocated, resized and freed under a pool number, and
 * one call clears a whole pool. The block count shows who owns what after each step. The tests
 * also pin what a refused or failed call leaves behind, which is the old block with its contents.
 */
#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pools 7 and 8 are used only here, so counts are exact.
constexpr int kPool = 7;
constexpr int kOther = 8;

class PoolTest : public ::testing::Test {
protected:
    // Empties both pools, so that each test starts counting from zero.
    void TearDown() override {
        gfxClearSys(kPool);
        gfxClearSys(kOther);
    }
};

TEST_F(PoolTest, BlocksAreZeroedAndClearFreesEveryBlockOfThatPoolOnly) {
    char* a = static_cast<char*>(gfxAllocSys(16, kPool));
    // A request for 0 bytes still gives a real block, which counts towards the 2 below.
    char* b = static_cast<char*>(gfxAllocSys(0, kPool));
    char* c = static_cast<char*>(gfxAllocSys(8, kOther));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], 0);
    EXPECT_EQ(gfxPoolBlockCount(kPool), 2u);

    gfxClearSys(kPool);
    EXPECT_EQ(gfxPoolBlockCount(kPool), 0u);
    EXPECT_EQ(gfxPoolBlockCount(kOther), 1u);
    std::memset(c, 'x', 8);  // still owned: the sanitizer build checks this

    // A cleared block is no longer the pool's: freeing it again is harmless.
    void* stale = a;
    gfxFreeSys(&stale, kPool);
    EXPECT_EQ(stale, nullptr);
}

TEST_F(PoolTest, ReallocKeepsContentsAndZeroesTheNewPart) {
    char* a = static_cast<char*>(gfxAllocSys(4, kPool));
    std::memcpy(a, "abcd", 4);
    char* grown = static_cast<char*>(gfxReallocSys(a, 100000, kPool));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    // ASSERT stops at the first wrong byte, where EXPECT could report almost 100000 of them.
    for (int i = 4; i < 100000; ++i) ASSERT_EQ(grown[i], 0) << i;
    // Growing replaces the block in the pool and does not add a second one.
    EXPECT_EQ(gfxPoolBlockCount(kPool), 1u);

    char* shrunk = static_cast<char*>(gfxReallocSys(grown, 2, kPool));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);

    // A null block allocates.
    EXPECT_NE(gfxReallocSys(nullptr, 10, kPool), nullptr);
    // The shrunk block and the one just allocated.
    EXPECT_EQ(gfxPoolBlockCount(kPool), 2u);
}

TEST_F(PoolTest, ForeignBlocksAreRefusedAndLeftIntact) {
    char* mine = static_cast<char*>(gfxAllocSys(4, kOther));
    std::memcpy(mine, "keep", 4);
    EXPECT_EQ(gfxReallocSys(mine, 64, kPool), nullptr);
    EXPECT_EQ(std::memcmp(mine, "keep", 4), 0);

    // gfxFreeSys sets the pointer it is given to null even when it refuses the block, so a copy is
    // passed and mine stays usable for the checks.
    char* alias = mine;
    gfxFreeSys(&alias, kPool);  // wrong pool: not freed
    EXPECT_EQ(alias, nullptr);
    EXPECT_EQ(gfxPoolBlockCount(kOther), 1u);
    EXPECT_EQ(std::memcmp(mine, "keep", 4), 0);

    gfxFreeSys(&mine, kOther);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(gfxPoolBlockCount(kOther), 0u);
}

TEST_F(PoolTest, ExhaustionGivesNullAndKeepsTheOldBlock) {
    char* a = static_cast<char*>(gfxAllocSys(4, kPool));
    std::memcpy(a, "live", 4);
    // Half of the size_t range, 2^63 - 1 bytes where it has 64 bits, is more than can be
    // allocated.
    EXPECT_EQ(gfxAllocSys(static_cast<std::size_t>(-1) / 2, kPool), nullptr);
    EXPECT_EQ(gfxReallocSys(a, static_cast<std::size_t>(-1) / 2, kPool), nullptr);
    EXPECT_EQ(std::memcmp(a, "live", 4), 0);
    // Neither failed call added a block or dropped the old one.
    EXPECT_EQ(gfxPoolBlockCount(kPool), 1u);
}

}  // namespace
