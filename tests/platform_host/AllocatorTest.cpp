// The host allocator's block count and failure switch, and the temporary-string pool.
#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

using BaseDLL::testing::failNextAllocations;
using BaseDLL::testing::liveBlocks;

namespace {

// Inherits operator new and delete from FastNewDelete, so creating and deleting one shows up in
// liveBlocks().
struct Counted : BaseDLL::FastNewDelete {
    double payload[4];
};

TEST(Allocator, CountsLiveBlocks) {
    const std::int64_t start = liveBlocks();
    void* a = BaseDLL::FastMalloc(16);
    void* empty = BaseDLL::FastMalloc(0); // a real block, not a failure
    void* b = BaseDLL::FastRealloc(nullptr, 8);
    ASSERT_TRUE(a && empty && b);
    EXPECT_EQ(liveBlocks(), start + 3);

    // Fifteen characters and their terminator fill the 16 bytes exactly, so the block still
    // compares as a string after it grows.
    std::memcpy(a, "0123456789abcde", 16);
    a = BaseDLL::FastRealloc(a, 1 << 20); // grows, most likely moves: still one block
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(static_cast<char*>(a), "0123456789abcde");
    // Shrinking to 4 bytes cuts off the terminator, so the next check compares raw bytes instead
    // of a string.
    a = BaseDLL::FastRealloc1(a, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::memcmp(a, "0123", 4), 0);
    EXPECT_EQ(liveBlocks(), start + 3);

    // Freeing null must not lower the count; the final comparison with start would show it.
    BaseDLL::FastFree(nullptr);
    BaseDLL::FastFree(a);
    BaseDLL::FastFree(empty);
    BaseDLL::FastFree(b);
    EXPECT_EQ(liveBlocks(), start);
}

TEST(Allocator, FailsTheRequestedNumberOfAllocations) {
    const std::int64_t start = liveBlocks();
    void* kept = BaseDLL::FastMalloc(4);
    ASSERT_NE(kept, nullptr);
    std::memcpy(kept, "abc", 4);

    // The three failures are used up by the FastMalloc, the FastRealloc of kept and the
    // FastRealloc of null below.
    failNextAllocations(3);
    EXPECT_EQ(BaseDLL::FastMalloc(8), nullptr);
    EXPECT_EQ(BaseDLL::FastRealloc(kept, 64), nullptr); // the old block stays valid
    EXPECT_STREQ(static_cast<char*>(kept), "abc");
    EXPECT_EQ(BaseDLL::FastRealloc(nullptr, 8), nullptr);
    // Only kept is live: a failed call adds nothing, and the failed resize did not release the old
    // block.
    EXPECT_EQ(liveBlocks(), start + 1);

    void* next = BaseDLL::FastMalloc(8); // the fourth succeeds
    EXPECT_NE(next, nullptr);
    BaseDLL::FastFree(next);

    failNextAllocations(5);
    failNextAllocations(0); // switched off again
    next = BaseDLL::FastMalloc(8);
    EXPECT_NE(next, nullptr);
    BaseDLL::FastFree(next);
    BaseDLL::FastFree(kept);
    EXPECT_EQ(liveBlocks(), start);
}

TEST(Allocator, FailsAfterLettingSomeThroughAndCountsWhatFailed) {
    // The failure counter runs on across tests, so it is compared with its value here rather than
    // with zero.
    const std::int64_t failedBefore = BaseDLL::testing::failedAllocations();
    // Lets two allocations through, then fails one; the fourth call succeeds again.
    BaseDLL::testing::failAllocationsAfter(2, 1);
    void* first = BaseDLL::FastMalloc(8);
    void* second = BaseDLL::FastMalloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(BaseDLL::testing::failedAllocations(), failedBefore);
    EXPECT_EQ(BaseDLL::FastMalloc(8), nullptr); // the third
    EXPECT_EQ(BaseDLL::testing::failedAllocations(), failedBefore + 1);
    void* fourth = BaseDLL::FastMalloc(8);
    EXPECT_NE(fourth, nullptr);
    // Turning failing off also forgets the allocations still to be let through.
    BaseDLL::testing::failAllocationsAfter(5, 1);
    failNextAllocations(0);
    // Eight rounds go past the sixth allocation, the one that would fail had the 5 and 1 above
    // stayed in force.
    for (int i = 0; i < 8; ++i) {
        void* block = BaseDLL::FastMalloc(8);
        EXPECT_NE(block, nullptr) << i;
        BaseDLL::FastFree(block);
    }
    EXPECT_EQ(BaseDLL::testing::failedAllocations(), failedBefore + 1);
    BaseDLL::FastFree(first);
    BaseDLL::FastFree(second);
    BaseDLL::FastFree(fourth);
}

TEST(Allocator, FastNewDeleteUsesTheHostAllocator) {
    const std::int64_t start = liveBlocks();
    auto* object = new Counted;
    EXPECT_EQ(liveBlocks(), start + 1);
    delete object;
    EXPECT_EQ(liveBlocks(), start);

    // A failed allocation makes the new-expression answer null without
    // running the constructor.
    failNextAllocations(1);
    EXPECT_EQ(new Counted, nullptr);
    EXPECT_EQ(liveBlocks(), start);
}

TEST(TempStringPool, KeepsUpToTwentyFreeBlocks) {
    BaseDLL::TempStringBlocks& pool = BaseDLL::ACL_TempStringMinSizeBlocks;
    // Blocks left in the pool by earlier code would be handed out again and are counted as live,
    // so the pool is emptied before start is read.
    BaseDLL::testing::freeTempStringBlocks();
    const std::int64_t start = liveBlocks();

    std::vector<void*> taken;
    // One more than the pool keeps, so that giving them all back overflows it by one.
    for (int i = 0; i < 21; ++i) {
        taken.push_back(BaseDLL::takeTempStringBlock()); // pool empty: fresh blocks
        ASSERT_NE(taken.back(), nullptr);
        // Writes the full 256 bytes a pooled block must offer; a smaller one would be overrun
        // here.
        std::memset(taken.back(), 'x', 256);
    }
    EXPECT_EQ(liveBlocks(), start + 21);
    for (void* block : taken)
        BaseDLL::giveTempStringBlock(block);
    // Blocks are stored in the order given, so taken[0] to taken[19] fill the slots and taken[20]
    // finds no place.
    EXPECT_EQ(pool.count, 20u);
    EXPECT_EQ(liveBlocks(), start + 20); // the 21st was freed
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pool.blocks[i], taken[i]) << i;

    EXPECT_EQ(BaseDLL::takeTempStringBlock(), taken[19]); // the last stored comes back first
    EXPECT_EQ(pool.count, 19u);
    // Taking from the pool allocates nothing, and a block counts as live whether it is pooled or
    // in use.
    EXPECT_EQ(liveBlocks(), start + 20);
    // Goes back so that emptying the pool frees all twenty and the count returns to start.
    BaseDLL::giveTempStringBlock(taken[19]);

    BaseDLL::testing::freeTempStringBlocks();
    EXPECT_EQ(pool.count, 0u);
    EXPECT_EQ(liveBlocks(), start);

    failNextAllocations(1); // empty pool and a failing allocator: no block
    EXPECT_EQ(BaseDLL::takeTempStringBlock(), nullptr);
}

} // namespace
