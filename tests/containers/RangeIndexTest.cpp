// ACL_RangeIndex: values grouped by key in the order they were added, ranges in key order,
// keys without values, and refused memory.
#include "containers/Support.h"

#include <telmur/containers/RangeIndex.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <utility>
#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives ACL_RangeIndex through its two passes over the same pairs. reset() sets the number of
// keys, count() runs once per pair, layOut() turns the counts into ranges, and only then does
// add() put each value into the next free place of its key. The tests read the ranges back, then
// refuse memory in reset() and in layOut().
class RangeIndexTest : public AllocatorBalance {};

std::vector<std::uint32_t> valuesOf(const ACL_RangeIndex& index, std::uint32_t key) {
    const auto values = index.valuesOf(key);
    return std::vector<std::uint32_t>(values.begin(), values.end());
}

TEST_F(RangeIndexTest, GroupsValuesByKeyInTheOrderAdded) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {{3, 30}, {0, 1}, {3, 31},
                                                                        {1, 10}, {0, 2}, {3, 32}};
    ACL_RangeIndex index;
    ASSERT_TRUE(index.reset(5));
    for (const auto& [key, value] : pairs)
        index.count(key);
    ASSERT_TRUE(index.layOut());
    EXPECT_EQ(index.total(), 6u);
    std::vector<std::uint32_t> places;
    for (const auto& [key, value] : pairs)
        places.push_back(index.add(key, value));
    // The counts per key are 2, 1, 0, 3, 0, so the ranges start at 0, 2, 3, 3 and 6. The three
    // values of key 3 therefore land in 3, 4 and 5 although other keys come between them.
    EXPECT_THAT(places, ElementsAre(3u, 0u, 4u, 2u, 1u, 5u));
    EXPECT_THAT(valuesOf(index, 0), ElementsAre(1u, 2u));
    EXPECT_THAT(valuesOf(index, 1), ElementsAre(10u));
    EXPECT_THAT(valuesOf(index, 2), IsEmpty());
    EXPECT_THAT(valuesOf(index, 3), ElementsAre(30u, 31u, 32u));
    EXPECT_THAT(valuesOf(index, 4), IsEmpty());
    EXPECT_EQ(index.start(3), 3u);
    EXPECT_EQ(index.end(3), 6u);
    EXPECT_EQ(index.start(4), index.end(4));
    EXPECT_EQ(index.at(4), 31u);
    EXPECT_EQ(blocksTaken(), 2);
    index.clear();
    EXPECT_EQ(index.keys(), 0u);
    EXPECT_EQ(blocksTaken(), 0);
}

TEST_F(RangeIndexTest, NoValuesAndRefusedMemory) {
    ACL_RangeIndex index;
    ASSERT_TRUE(index.reset(3));
    ASSERT_TRUE(index.layOut());
    EXPECT_EQ(index.total(), 0u);
    EXPECT_THAT(valuesOf(index, 2), IsEmpty());

    {
        // The index had three keys before; a refused reset() leaves it with none, not with the old
        // ones.
        FailingAllocations failing(1);
        EXPECT_FALSE(index.reset(4));
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(index.keys(), 0u);
    ASSERT_TRUE(index.reset(2));
    index.count(1);
    {
        FailingAllocations failing(1);
        EXPECT_FALSE(index.layOut());
        EXPECT_EQ(failing.fired(), 1);
    }
}

} // namespace
