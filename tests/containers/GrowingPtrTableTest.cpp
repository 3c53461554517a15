// ACL_GrowingPtrTable: an identity map whose buckets grow with its entries, keeping the order
// of the entries of one key across rehashing.
#include "containers/Support.h"

#include <telmur/Containers.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using containers_test::AllocatorBalance;
using ::testing::ElementsAre;

namespace {

// Checks a table from object addresses to wrappers: that its buckets grow with the entries, that
// entries sharing a key keep their insertion order, that memory goes back with the last entry, and
// that a failed allocation loses nothing. The fixture owns the objects and wrappers, and the table
// is given only their addresses. Each test calls makeObjects first, which also numbers the
// wrappers so that results can be compared by id.
struct Object {};
struct Wrapper {
    int id;
};

using Table = ACL_GrowingPtrTable<const Object*, Wrapper*>;

// constinit makes the build fail if the table's constructor cannot run at compile time.
constinit Table s_constantInitialised;

// Collects through forEach, so the ids come out in the order the table visits them. That is what
// lets the order tests see more than lookup, which returns one entry.
std::vector<int> idsOfKey(const Table& table, const Object* key) {
    std::vector<int> ids;
    table.forEach([&](const Object* k, Wrapper* w) {
        if (k == key)
            ids.push_back(w->id);
    });
    return ids;
}

class GrowingPtrTableTest : public AllocatorBalance {
protected:
    // Heap objects, so that the keys are real allocator addresses sharing their low bits.
    std::vector<std::unique_ptr<Object>> objects;
    // Sized once and never resized, so the addresses given to a table stay valid. The tests can
    // also use ids far from the object indices, such as 1000 to 1002.
    std::vector<Wrapper> wrappers = std::vector<Wrapper>(4000);

    void makeObjects(int n) {
        for (int i = 0; i < n; ++i)
            objects.push_back(std::make_unique<Object>());
        for (int i = 0; i < int(wrappers.size()); ++i)
            wrappers[i].id = i;
    }
};

TEST_F(GrowingPtrTableTest, BucketsGrowWithTheEntries) {
    makeObjects(3000);
    Table table;
    EXPECT_EQ(table.bucketCount(), 0u);
    EXPECT_EQ(blocksTaken(), 0);
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(table.insert(objects[i].get(), &wrappers[i]));
    EXPECT_EQ(table.count(), 3000u);
    // The smallest power of two that gives each entry a bucket: 2048 is too few for 3000.
    EXPECT_EQ(table.bucketCount(), 4096u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(table.lookup(objects[i].get()), &wrappers[i]) << i;

    // Every entry is visited exactly once.
    std::map<const Object*, int> seen;
    // A new key starts at 0, so a single visit leaves 1. The size check finds missed keys, the
    // check after it finds repeated visits.
    table.forEach([&](const Object* k, Wrapper*) { ++seen[k]; });
    EXPECT_EQ(seen.size(), 3000u);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](auto& e) { return e.second == 1; }));

    // The multiplicative hash spreads allocator addresses (which share their low bits) over
    // the buckets: no long chains.
    int longest = 0;
    for (unsigned i = 0; i < table.bucketCount(); ++i)
        longest = std::max(longest, table.bucket(i).size());
    // The average is about 0.73 entries per bucket (3000 / 4096), so a chain above 8 would mean
    // that the hash clusters the addresses.
    EXPECT_LE(longest, 8);
    EXPECT_TRUE(s_constantInitialised.isEmpty());
}

TEST_F(GrowingPtrTableTest, EntriesOfOneKeyKeepTheirOrderAcrossRehashing) {
    makeObjects(600);
    const Object* shared = objects[0].get();
    Table table;
    // The three entries of this key go in at the start, the middle and the end, with rehashes in
    // between. A rehash that reversed chains would show in the ids.
    table.insert(shared, &wrappers[1000]);
    for (int i = 1; i < 300; ++i)
        table.insert(objects[i].get(), &wrappers[i]);
    table.insert(shared, &wrappers[1001]);
    for (int i = 300; i < 600; ++i) // two more doublings
        table.insert(objects[i].get(), &wrappers[i]);
    table.insert(shared, &wrappers[1002]);
    EXPECT_THAT(idsOfKey(table, shared), ElementsAre(1000, 1001, 1002));

    EXPECT_EQ(table.lookup(shared)->id, 1000);
    // Removal matches key and value together, so the other entries of the key stay. Removing the
    // same pair again returns false.
    EXPECT_TRUE(table.remove(shared, &wrappers[1001])); // from the middle
    EXPECT_THAT(idsOfKey(table, shared), ElementsAre(1000, 1002));
    EXPECT_FALSE(table.remove(shared, &wrappers[1001]));
    EXPECT_TRUE(table.remove(shared, &wrappers[1000]));
    // With the oldest entry gone, lookup returns the next oldest.
    EXPECT_EQ(table.lookup(shared)->id, 1002);
    EXPECT_TRUE(table.remove(shared, &wrappers[1002]));
    EXPECT_EQ(table.lookup(shared), nullptr);
    // 602 entries went in, 599 under other keys and three under this one, and only those three
    // were removed.
    EXPECT_EQ(table.count(), 599u);
}

TEST_F(GrowingPtrTableTest, TheLastRemovalGivesAllMemoryBack) {
    makeObjects(100);
    Table table;
    // A table without buckets must answer both calls without touching memory it does not have.
    EXPECT_FALSE(table.remove(objects[0].get(), &wrappers[0]));
    EXPECT_EQ(table.lookup(objects[0].get()), nullptr);
    for (int i = 0; i < 100; ++i)
        table.insert(objects[i].get(), &wrappers[i]);
    EXPECT_GT(blocksTaken(), 0);
    // Removes the newest entries first, the reverse of insertion.
    for (int i = 99; i >= 0; --i)
        EXPECT_TRUE(table.remove(objects[i].get(), &wrappers[i]));
    EXPECT_EQ(table.bucketCount(), 0u);
    EXPECT_EQ(blocksTaken(), 0);

    table.insert(objects[0].get(), &wrappers[0]); // usable again
    EXPECT_EQ(table.lookup(objects[0].get()), &wrappers[0]);
}

TEST_F(GrowingPtrTableTest, FailedRehashKeepsTheOldBuckets) {
    makeObjects(17);
    Table table;
    for (int i = 0; i < 16; ++i)
        table.insert(objects[i].get(), &wrappers[i]);
    ASSERT_EQ(table.bucketCount(), 16u);
    BaseDLL::testing::failNextAllocations(1); // the new bucket array
    // The 17th entry calls for more than 16 buckets. When the larger array cannot be had, the
    // entry is still filed in the old buckets, at the price of longer chains, and the insertion
    // succeeds.
    EXPECT_TRUE(table.insert(objects[16].get(), &wrappers[16]));
    BaseDLL::testing::failNextAllocations(0);
    EXPECT_EQ(table.bucketCount(), 16u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(table.lookup(objects[i].get()), &wrappers[i]);

    Table empty;
    BaseDLL::testing::failNextAllocations(1);
    // An empty table has no old buckets to fall back on, so here the same failure makes the
    // insertion fail.
    EXPECT_FALSE(empty.insert(objects[0].get(), &wrappers[0]));
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
