// ACL_FlatHashMap: values under caller hashes, several values of one hash in insertion order,
// removal that keeps every other value findable, growth, and failure without change.
#include "containers/Support.h"

#include <telmur/containers/FlatHashMap.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

struct Item {
    std::uint32_t key;
    std::uint32_t tag;
};

// Every home slot the same: the worst a caller's hash can do.
struct OneHome {
    static std::uint32_t slot(std::uint64_t, unsigned) noexcept { return 0; }
};

// The home is the hash's low bits, so a test can choose it.
struct LowBitsHome {
    static std::uint32_t slot(std::uint64_t hash, unsigned bits) noexcept {
        return static_cast<std::uint32_t>(hash & ((std::uint64_t(1) << bits) - 1));
    }
};

using Map = ACL_FlatHashMap<Item>;

constinit Map s_constantInitialised;

template <class M> const Item* findKey(const M& map, std::uint64_t hash, std::uint32_t key) {
    return map.find(hash, [&](const Item& item) { return item.key == key; });
}

// The tags of every value of the hash whose key is `key`, in probe order.
template <class M>
std::vector<std::uint32_t> tagsOf(M& map, std::uint64_t hash, std::uint32_t key) {
    std::vector<std::uint32_t> tags;
    map.find(hash, [&](const Item& item) {
        if (item.key == key)
            tags.push_back(item.tag);
        return false;
    });
    return tags;
}

class FlatHashMapTest : public AllocatorBalance {};

TEST_F(FlatHashMapTest, FindsWhatWasInsertedAcrossGrowth) {
    EXPECT_EQ(s_constantInitialised.slotCount(), 0u);
    Map map;
    EXPECT_EQ(findKey(map, 7, 7), nullptr);
    EXPECT_EQ(blocksTaken(), 0) << "nothing is allocated before the first insertion";
    for (std::uint32_t k = 0; k < 1000; ++k)
        ASSERT_NE(map.insert(k * 0x1000, Item{k, k + 1}), nullptr);
    EXPECT_EQ(map.size(), 1000u);
    EXPECT_LE(map.size() * 2, map.slotCount());
    EXPECT_EQ(blocksTaken(), 1);
    for (std::uint32_t k = 0; k < 1000; ++k) {
        const Item* item = findKey(map, k * 0x1000, k);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->tag, k + 1);
    }
    EXPECT_EQ(findKey(map, 0x1000, 2), nullptr) << "the hash matches, the key does not";
    EXPECT_EQ(findKey(map, 12345, 5), nullptr);
    map.clear();
    EXPECT_EQ(blocksTaken(), 0);
    EXPECT_EQ(findKey(map, 0, 0), nullptr);
}

TEST_F(FlatHashMapTest, ValuesOfOneHashKeepTheirOrderThroughGrowthAndRemoval) {
    ACL_FlatHashMap<Item, OneHome> map;
    // Hash 0 is a hash like any other.
    for (std::uint32_t t = 0; t < 40; ++t)
        map.insert(t % 2 ? 0 : 9, Item{t % 2, t});
    EXPECT_THAT(tagsOf(map, 0, 1), ElementsAre(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27,
                                               29, 31, 33, 35, 37, 39));
    // Removing values from the middle of the one long probe run moves the later ones up.
    for (std::uint32_t t : {0u, 5u, 6u, 39u, 17u}) {
        Item* item =
            map.find(t % 2 ? 0 : 9, [&](const Item& candidate) { return candidate.tag == t; });
        ASSERT_NE(item, nullptr);
        map.erase(item);
    }
    EXPECT_EQ(map.size(), 35u);
    EXPECT_THAT(tagsOf(map, 0, 1),
                ElementsAre(1, 3, 7, 9, 11, 13, 15, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37));
    EXPECT_EQ(tagsOf(map, 9, 0).size(), 18u);
    EXPECT_EQ(tagsOf(map, 9, 0).front(), 2u);
}

TEST_F(FlatHashMapTest, FindOrInsertFindsTheFirstMatchOrFilesAfterTheOthers) {
    ACL_FlatHashMap<Item, OneHome> map;
    auto key = [](std::uint32_t k) { return [k](const Item& item) { return item.key == k; }; };
    bool inserted = false;
    for (std::uint32_t t = 0; t < 30; ++t) {
        // Keys 0 to 9, three times over: the first of each key is kept.
        Item* item = map.findOrInsert(t % 10 % 3, key(t % 10), Item{t % 10, t}, inserted);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(inserted, t < 10) << t;
        EXPECT_EQ(item->tag, t % 10) << t;
    }
    EXPECT_EQ(map.size(), 10u);
    // New values under a hash come after the values filed there before, as with insert.
    map.insert(1, Item{1, 100});
    map.findOrInsert(1, key(99), Item{1, 101}, inserted);
    EXPECT_TRUE(inserted);
    EXPECT_THAT(tagsOf(map, 1, 1), ElementsAre(1, 100, 101));
}

TEST_F(FlatHashMapTest, RemovalKeepsWrappedProbeRunsFindable) {
    // Eight slots, homes by the low bits: 7, 15 and 23 start at the last slot and wrap to the
    // first, where 8 has its home.
    ACL_FlatHashMap<Item, LowBitsHome> map;
    ASSERT_TRUE(map.reserve(4));
    ASSERT_EQ(map.slotCount(), 8u);
    const std::uint64_t hashes[] = {7, 15, 8, 23};
    for (std::uint64_t order = 0; order < 4; ++order) {
        map.resetFor(4);
        for (std::uint64_t h : hashes)
            map.insert(h, Item{static_cast<std::uint32_t>(h), 0});
        const std::uint64_t gone = hashes[order];
        map.erase(map.find(gone, [](const Item&) { return true; }));
        for (std::uint64_t h : hashes)
            EXPECT_EQ(findKey(map, h, static_cast<std::uint32_t>(h)) != nullptr, h != gone)
                << "removed " << gone << ", looked for " << h;
    }
}

TEST_F(FlatHashMapTest, FailedGrowthLeavesTheTableAsItWas) {
    Map map;
    {
        FailingAllocations failing(1);
        EXPECT_EQ(map.insert(1, Item{1, 1}), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_TRUE(map.isEmpty());
    std::uint32_t k = 0;
    while (map.size() < 4)
        map.insert(k, Item{k, k}), ++k;
    const std::uint32_t slots = map.slotCount();
    while (map.size() * 2 < slots)
        map.insert(k, Item{k, k}), ++k;
    {
        FailingAllocations failing(1);
        EXPECT_EQ(map.insert(k, Item{k, k}), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(map.slotCount(), slots);
    for (std::uint32_t i = 0; i < k; ++i)
        EXPECT_NE(findKey(map, i, i), nullptr);
    EXPECT_EQ(findKey(map, k, k), nullptr);
}

TEST_F(FlatHashMapTest, ResetForEmptiesAndResizes) {
    Map map;
    for (std::uint32_t k = 0; k < 100; ++k)
        map.insert(k, Item{k, k});
    const std::uint32_t large = map.slotCount();
    ASSERT_TRUE(map.resetFor(3));
    EXPECT_TRUE(map.isEmpty());
    EXPECT_LT(map.slotCount(), large);
    EXPECT_EQ(findKey(map, 5, 5), nullptr);
    // Without memory for the new size, slots that are large enough are emptied and kept.
    ASSERT_TRUE(map.resetFor(100));
    map.insert(5, Item{5, 5});
    {
        FailingAllocations failing(1);
        EXPECT_TRUE(map.resetFor(2));
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(map.slotCount(), large);
    EXPECT_EQ(findKey(map, 5, 5), nullptr);
    {
        FailingAllocations failing(1);
        EXPECT_FALSE(map.resetFor(100000));
        EXPECT_EQ(failing.fired(), 1);
    }
}

TEST_F(FlatHashMapTest, ForEachVisitsEveryValueOnce) {
    Map map;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = 0; k < 50; ++k) {
        map.insert(k * 31, Item{k, k});
        expected.push_back(k);
    }
    std::vector<std::uint32_t> seen;
    map.forEach([&](const Item& item) { seen.push_back(item.tag); });
    EXPECT_THAT(seen, UnorderedElementsAreArray(expected));
}

} // namespace
