// ACL_PositionTree against a plain array: lowest and highest of every range, the values of a
// range below a bound in order, through random changes, at sizes around powers of two.
#include "containers/Support.h"

#include <telmur/containers/PositionTree.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using ::testing::ElementsAre;

namespace {

// Checks a tree that answers range questions over numbered positions: the lowest value, the
// highest value, and which positions lie below a bound. Each answer is compared with a plain scan
// of a parallel array that receives the same changes. A tree is sized with reset(), filled with
// setInitial() and finished with one build(); after that set() changes single positions. The other
// tests cover stopping a listing early and the one memory block the tree owns.
class PositionTreeTest : public AllocatorBalance {};

std::vector<std::uint32_t> below(const ACL_PositionTree& tree, std::uint32_t from, std::uint32_t to,
                                 std::int32_t bound) {
    std::vector<std::uint32_t> found;
    // Returning true asks for the next position; false would end the listing.
    tree.forEachBelow(from, to, bound, [&](std::uint32_t i) {
        found.push_back(i);
        return true;
    });
    return found;
}

TEST_F(PositionTreeTest, AnswersWhatScanningTheValuesAnswers) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::uint32_t size : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 100u}) {
        SCOPED_TRACE(size);
        ACL_PositionTree tree;
        ASSERT_TRUE(tree.reset(size));
        ASSERT_EQ(tree.size(), size);
        // Some values stay absent.
        std::vector<std::int32_t> values(size, ACL_PositionTree::kNoLowest);
        std::vector<bool> present(size, false);
        for (std::uint32_t i = 0; i < size; ++i)
            if (random() % 4) {
                // Values run from -10 to 39. The cast comes before the subtraction, which would
                // otherwise wrap around in unsigned arithmetic.
                values[i] = static_cast<std::int32_t>(random() % 50) - 10;
                present[i] = true;
                tree.setInitial(i, values[i]);
            }
        tree.build();
        for (int round = 0; round < 200; ++round) {
            // Odd rounds change one position first, perhaps one that was absent; even rounds ask
            // again without a change.
            if (size > 0 && round % 2) {
                const std::uint32_t i = random() % size;
                values[i] = static_cast<std::int32_t>(random() % 50) - 10;
                present[i] = true;
                tree.set(i, values[i]);
            }
            const std::uint32_t from = size ? random() % (size + 1) : 0;
            // The range excludes its end and may be empty. With from equal to to, the expected
            // answers are kNoLowest, kNoHighest and no positions.
            const std::uint32_t to = from + (size ? random() % (size - from + 1) : 0);
            const std::int32_t bound = static_cast<std::int32_t>(random() % 50) - 10;
            std::int32_t lowest = ACL_PositionTree::kNoLowest;
            std::int32_t highest = ACL_PositionTree::kNoHighest;
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = from; i < to; ++i) {
                if (!present[i])
                    continue;
                lowest = std::min(lowest, values[i]);
                highest = std::max(highest, values[i]);
                // Strictly below: a value equal to the bound is not listed.
                if (values[i] < bound)
                    expected.push_back(i);
            }
            ASSERT_EQ(tree.lowest(from, to), lowest) << from << ".." << to;
            ASSERT_EQ(tree.highest(from, to), highest) << from << ".." << to;
            ASSERT_EQ(below(tree, from, to, bound), expected) << from << ".." << to;
        }
    }
}

TEST_F(PositionTreeTest, ListingStopsWhenTheCallerSaysSo) {
    ACL_PositionTree tree;
    ASSERT_TRUE(tree.reset(6));
    for (std::uint32_t i = 0; i < 6; ++i)
        tree.setInitial(i, -1);
    tree.build();
    std::vector<std::uint32_t> seen;
    EXPECT_FALSE(tree.forEachBelow(1, 6, 0, [&](std::uint32_t i) {
        seen.push_back(i);
        // Position 3 is still visited, and its false ends the listing, so 4 and 5 are not reached
        // and forEachBelow() returns false.
        return i < 3;
    }));
    EXPECT_THAT(seen, ElementsAre(1u, 2u, 3u));
}

TEST_F(PositionTreeTest, OneBlockGivenBackOnResetClearAndFailure) {
    ACL_PositionTree tree;
    ASSERT_TRUE(tree.reset(1000));
    EXPECT_EQ(blocksTaken(), 1);
    ASSERT_TRUE(tree.reset(10));
    // A new size replaces the old block instead of adding a second one.
    EXPECT_EQ(blocksTaken(), 1);
    {
        FailingAllocations failing(1);
        EXPECT_FALSE(tree.reset(20));
        EXPECT_EQ(failing.fired(), 1);
    }
    // The old ten positions are gone too: a failed reset() leaves an empty tree, not the previous
    // one.
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(blocksTaken(), 0);
    EXPECT_FALSE(tree.reset(0xFFFFFFFFu)) << "more leaves than a 32-bit index reaches";
    // A refused size does not spoil the tree; a later reset() works as usual.
    ASSERT_TRUE(tree.reset(3));
    tree.clear();
    EXPECT_EQ(blocksTaken(), 0);
}

} // namespace
