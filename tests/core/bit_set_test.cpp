/*
 * Checks that a bit set rounds its capacity up to a multiple of 32, ignores indices outside it,
 * and starts empty after Init.
 */
#include "core/bit_set.h"

#include <gtest/gtest.h>

#include <climits>

namespace tavok {
namespace {

TEST(BitSetTest, CapacityIsAMultipleOf32) {
    TSet set;
    set.Init(10);
    EXPECT_EQ(set.Capacity(), 32);
    EXPECT_EQ(set.Size(), 10);
    set.Add(31);
    EXPECT_TRUE(set.Contains(31));
    // Neither 32 nor -1 lies in 0..31, so the one word must still hold bit 31 alone.
    set.Add(32);
    set.Add(-1);
    EXPECT_EQ(set.data, std::vector<uint32_t>{0x80000000u});
    EXPECT_FALSE(set.Contains(-1));
    EXPECT_FALSE(set.Contains(1000));
    EXPECT_FALSE(set.Contains(30));
}

TEST(BitSetTest, AddRemoveAndReinit) {
    TSet set;
    set.Init(100);
    for (int i : {0, 33, 99}) set.Add(i);
    set.Remove(33);
    set.Remove(-5);
    EXPECT_TRUE(set.Contains(0));
    EXPECT_FALSE(set.Contains(33));
    EXPECT_TRUE(set.Contains(99));
    set.Init(64);
    EXPECT_FALSE(set.Contains(0));
    set.Init(0);
    EXPECT_EQ(set.Capacity(), 0);
    set.Add(0);
    EXPECT_FALSE(set.Contains(0));
    set.Init(-3);
    EXPECT_TRUE(set.data.empty());
}

TEST(BitSetTest, TheLargestSetHoldsTheLargestIndex) {
    TSet set;
    set.Init(INT_MAX);
    // The addition is done in 64 bits because INT_MAX + 1 would overflow an int.
    EXPECT_EQ(set.Capacity(), int64_t(INT_MAX) + 1);
    set.Add(INT_MAX);
    EXPECT_TRUE(set.Contains(INT_MAX));
}

}  // namespace
}  // namespace tavok
