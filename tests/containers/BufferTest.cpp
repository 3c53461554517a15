// ACL_Buffer: one block per allocation, given back on clear, reallocation, move and
// destruction; a refused or oversized allocation leaves it empty.
#include "containers/Support.h"

#include <telmur/containers/Buffer.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <utility>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using containers_test::valuesOf;
using ::testing::ElementsAre;

namespace {

class BufferTest : public AllocatorBalance {};

TEST_F(BufferTest, HoldsOneBlockAtATimeAndGivesItBack) {
    ACL_Buffer<int> buffer;
    EXPECT_TRUE(buffer.allocate(0));
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(blocksTaken(), 0) << "no block for no elements";
    ASSERT_TRUE(buffer.assign(3, 7));
    EXPECT_THAT(valuesOf(buffer), ElementsAre(7, 7, 7));
    EXPECT_EQ(blocksTaken(), 1);
    ASSERT_TRUE(buffer.allocate(5));
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_EQ(blocksTaken(), 1) << "the old block goes when a new one comes";
    buffer[4] = 9;

    ACL_Buffer<int> moved(std::move(buffer));
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(moved[4], 9);
    ACL_Buffer<int> other;
    ASSERT_TRUE(other.assign(2, 1));
    other = std::move(moved);
    EXPECT_EQ(other.size(), 5u);
    EXPECT_EQ(blocksTaken(), 1) << "assignment gave the target's block back";
    other.clear();
    EXPECT_EQ(blocksTaken(), 0);
}

TEST_F(BufferTest, RefusedAllocationLeavesItEmpty) {
    ACL_Buffer<std::uint64_t> buffer;
    ASSERT_TRUE(buffer.assign(4, 1));
    {
        FailingAllocations failing(1);
        EXPECT_FALSE(buffer.assign(8, 2));
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(blocksTaken(), 0);
    // A size whose bytes do not fit in size_t is refused without asking the allocator.
    EXPECT_FALSE(buffer.allocate(UINT64_MAX / 4));
    EXPECT_TRUE(buffer.isEmpty());
}

} // namespace
