// ACL_HashTable: bucket choice, entry order within a bucket, removal, table order and the
// variant with entries at fixed addresses.
#include "containers/Support.h"

#include <telmur/Containers.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Tests a table with a fixed number of buckets in two forms: one for plain pointer pairs, one
// whose entries stay at their address while their bucket grows. Pointer keys and values are made
// from small numbers, so a test picks the bucket through the key: 3, 20 and 37 all leave 3 when
// divided by 17. contentsOf() turns a table back into those numbers in iteration order. Block
// counts, string reference counts and refused allocations show what the table holds on to.
struct Object {};

// Keys are never dereferenced: any address will do.
const Object* key(std::uintptr_t address) {
    return reinterpret_cast<const Object*>(address);
}
// Spaced 16 apart, which contentsOf() undoes by dividing: value(2) is address 32 and reads back as
// 2.
int* value(std::uintptr_t n) {
    return reinterpret_cast<int*>(n * 16);
}

using IdentityMap = ACL_HashTable<const Object*, int*, Ptr_Hash, 17>;
using NameCache = ACL_StableHashTable<ACL_String, ACL_String, ACL_StringNoCase_Hash, 101>;

// Static tables are built before any code runs: no buckets allocated, nothing to order.
constinit IdentityMap s_constantInitialised;

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> contentsOf(const IdentityMap& map) {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> entries;
    map.forEach([&](const Object* k, int* v) {
        entries.emplace_back(reinterpret_cast<std::uintptr_t>(k),
                             reinterpret_cast<std::uintptr_t>(v) / 16);
    });
    return entries;
}

class HashTableTest : public AllocatorBalance {};

TEST_F(HashTableTest, PointerKeysUseTheLow32BitsOfTheAddress) {
    struct Case {
        std::uintptr_t address;
        unsigned bucket;
    };
    // The bucket is the low word modulo 17. Taken whole, 0x7'0000'0005 would leave 12 instead of
    // 5.
    const Case cases[] = {
        {0, 0},
        {16, 16},
        {17, 0},
        {0x1000, 0x1000 % 17},
        {0x7'0000'0005, 5}, // the high word is ignored
        {0xFFFF'FFFF, 0xFFFF'FFFFu % 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdentityMap::bucketOf(key(c.address)), c.bucket) << c.address;
    EXPECT_TRUE(s_constantInitialised.isEmpty());
}

TEST_F(HashTableTest, LookupFindsTheFirstEntryOfAKeyAndRemovalKeepsTheOrder) {
    IdentityMap map;
    // Five entries in bucket 3: keys 3 and 20 collide, key 3 is registered three times.
    map.insert(key(3), value(1));
    map.insert(key(20), value(2));
    map.insert(key(3), value(3));
    map.insert(key(37), value(4));
    map.insert(key(3), value(5));
    map.insert(key(4), value(6));
    EXPECT_EQ(map.bucket(3).size(), 5);
    EXPECT_EQ(map.count(), 6u);

    // Entries of one key stay in insertion order and lookup stops at the first, so the earliest
    // registration wins until it is removed.
    EXPECT_EQ(*map.lookup(key(3)), value(1));
    EXPECT_EQ(*map.lookup(key(37)), value(4));
    EXPECT_EQ(map.lookup(key(54)), nullptr); // same bucket, no such key
    EXPECT_EQ(map.lookup(key(5)), nullptr);  // empty bucket

    // Removal with a value takes out just that pair, which uncovers the key's next entry,
    // value(3).
    EXPECT_TRUE(map.remove(key(3), value(1)));
    EXPECT_EQ(*map.lookup(key(3)), value(3));
    EXPECT_FALSE(map.remove(key(3), value(1)));
    // Key 20 and value(3) are both present, but not in the same entry; both must match.
    EXPECT_FALSE(map.remove(key(20), value(3)));
    EXPECT_TRUE(map.remove(key(3), value(5))); // from the middle of the key's entries
    EXPECT_THAT(contentsOf(map),
                ElementsAre(Pair(20u, 2u), Pair(3u, 3u), Pair(37u, 4u), Pair(4u, 6u)));

    // Removal by key alone; the pair (3, 3) is the last one left for this key.
    EXPECT_TRUE(map.remove(key(3)));
    EXPECT_EQ(map.lookup(key(3)), nullptr);
}

TEST_F(HashTableTest, IterationRunsBucketByBucket) {
    IdentityMap map;
    for (std::uintptr_t k : {33u, 16u, 1u, 0u, 18u, 17u})
        map.insert(key(k), value(k));
    // Buckets come in rising order, entries within one as inserted: 33 and 16 share bucket 16, and
    // 33 went in first.
    EXPECT_THAT(contentsOf(map), ElementsAre(Pair(0u, 0u), Pair(17u, 17u), Pair(1u, 1u),
                                             Pair(18u, 18u), Pair(33u, 33u), Pair(16u, 16u)));
    EXPECT_THAT(contentsOf(IdentityMap()), ElementsAre());
}

TEST_F(HashTableTest, EmptiedBucketsGiveTheirBuffersBack) {
    IdentityMap map;
    // Multiples of 8 reach all 17 buckets, with two or three keys in each.
    for (std::uintptr_t k = 0; k < 40; ++k)
        map.insert(key(k * 8), value(k));
    EXPECT_GT(blocksTaken(), 0);
    for (std::uintptr_t k = 0; k < 40; ++k)
        EXPECT_TRUE(map.remove(key(k * 8), value(k)));
    EXPECT_TRUE(map.isEmpty());
    // The table is still alive here, so each bucket has to free its buffer when its last entry
    // goes, not at destruction.
    EXPECT_EQ(blocksTaken(), 0);
}

TEST_F(HashTableTest, BucketsGrowByTheGrowthRule) {
    IdentityMap map;
    std::vector<unsigned> capacities;
    for (std::uintptr_t k = 0; k < 10; ++k) {
        // Every key is 5 modulo 17, so one bucket takes all ten entries. It grows at the first,
        // fifth and tenth: 0 to 4, 4 to 9, 9 to 15.
        map.insert(key(5 + 17 * k), value(k));
        if (capacities.empty() || capacities.back() != map.bucket(5).capacity())
            capacities.push_back(map.bucket(5).capacity());
    }
    EXPECT_THAT(capacities, ElementsAre(4u, 9u, 15u));
    // Room for the two pointers and nothing more, on a platform with 8-byte pointers.
    static_assert(sizeof(IdentityMap::Entry) == 16);
}

TEST_F(HashTableTest, FixedAddressValuesSurviveGrowthOfTheirBucket) {
    NameCache cache;
    // insert() returns the address of the stored value, which callers may keep while the entry
    // exists.
    const ACL_String* handedOut = cache.insert(ACL_String("Arm-1"), ACL_String("Arm_1"));
    ASSERT_NE(handedOut, nullptr);
    const unsigned bucket = NameCache::bucketOf(ACL_String("Arm-1"));
    // Fill the same bucket well past several reallocations of its slots.
    int added = 0;
    for (int i = 0; added < 40; ++i) {
        const ACL_String name(("n" + std::to_string(i)).c_str());
        if (NameCache::bucketOf(name) != bucket)
            continue;
        cache.insert(name, ACL_String("x"));
        ++added;
    }
    EXPECT_EQ(cache.bucket(bucket).size(), 41);
    // Hash and comparison both ignore case, so the other spelling finds the same entry, still at
    // the address handed out before the bucket grew.
    EXPECT_EQ(cache.lookup(ACL_String("arm-1")), handedOut);
    EXPECT_STREQ(handedOut->chars(), "Arm_1");
    EXPECT_EQ(cache.lookup(ACL_String("Arm-2")), nullptr);
}

TEST_F(HashTableTest, FixedAddressEntriesHoldTheirStringsUntilDestroyed) {
    const ACL_String name("Gripper");
    const ACL_String variant("Gripper_");
    {
        NameCache cache;
        cache.insert(name, variant);
        cache.insert(ACL_String("Base"), variant);
        EXPECT_EQ(name.refCount(), 2u);
        // One reference is the local string's, the other two belong to the values of the two
        // entries; copies share one text.
        EXPECT_EQ(variant.refCount(), 3u);
        // Finds "Base" despite the case, and dropping the entry releases its reference to the
        // variant at once.
        EXPECT_TRUE(cache.remove(ACL_String("BASE")));
        EXPECT_EQ(variant.refCount(), 2u);
        EXPECT_EQ(cache.count(), 1u);
    }
    EXPECT_EQ(name.refCount(), 1u);
    EXPECT_EQ(variant.refCount(), 1u);
}

TEST_F(HashTableTest, FailedInsertionLeavesTheTableAsItWas) {
    IdentityMap map;
    {
        FailingAllocations failing(1);
        EXPECT_EQ(map.insert(key(1), value(1)), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_TRUE(map.isEmpty());

    NameCache cache;
    const ACL_String k("k");
    const ACL_String v("v");
    {
        FailingAllocations failing(1);
        EXPECT_EQ(cache.insert(k, v), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    // An entry that could not be filed must not keep a reference to its key.
    EXPECT_EQ(k.refCount(), 1u);
    EXPECT_TRUE(cache.isEmpty());
}

} // namespace
