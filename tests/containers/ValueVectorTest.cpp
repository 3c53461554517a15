// ACL_Vector and ACL_StringVector: element lifetimes, growth rules and shared string counts.
#include "containers/Support.h"

#include <telmur/Containers.h>

#include <gmock/gmock.h>

#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using ::testing::ElementsAre;

namespace {

// Counts constructions and destructions, and records the order of destruction.
struct Counted {
    // The counters are static and shared by all instances, temporaries and locals of a test
    // included. A copy counts in both constructed and copied. The declared copy constructor
    // suppresses the implicit move constructor, so an element moved by std::move would show up as
    // a copy too.
    static inline int constructed = 0;
    static inline int copied = 0;
    static inline int destroyed = 0;
    static inline std::vector<int> destructionOrder;
    static void reset() {
        constructed = copied = destroyed = 0;
        destructionOrder.clear();
    }
    static int live() { return constructed - destroyed; }

    explicit Counted(int v) : value(v) { ++constructed; }
    Counted(const Counted& other) : value(other.value) {
        ++constructed;
        ++copied;
    }
    Counted& operator=(const Counted&) = default;
    ~Counted() {
        ++destroyed;
        destructionOrder.push_back(value);
    }
    bool operator==(const Counted& other) const { return value == other.value; }

    int value;
};

// The loop binds by reference, because copying the elements would change the very counters the
// tests compare.
std::vector<int> valuesOf(const ACL_Vector<Counted>& v) {
    std::vector<int> values;
    for (const Counted& c : v)
        values.push_back(c.value);
    return values;
}

class ValueVectorTest : public AllocatorBalance {
protected:
    // The counters outlive a test, so each one has to start from zero.
    void SetUp() override {
        AllocatorBalance::SetUp();
        Counted::reset();
    }
    // The locals of the test body are already destroyed here, so each constructed element must
    // have met its destructor.
    void TearDown() override {
        EXPECT_EQ(Counted::live(), 0) << "elements constructed but never destroyed";
        AllocatorBalance::TearDown();
    }
};

TEST_F(ValueVectorTest, GrowthMovesElementsWithoutCopying) {
    std::vector<unsigned> capacities;
    {
        ACL_Vector<Counted> v;
        for (int i = 0; i < 14; ++i) {
            Counted c(i);
            v.push_back(c);
            if (capacities.empty() || capacities.back() != v.capacity())
                capacities.push_back(v.capacity());
        }
        // One copy per append; the reallocations copied nothing.
        EXPECT_EQ(Counted::copied, 14);
        EXPECT_EQ(Counted::live(), 14);
        EXPECT_EQ(v.size(), 14);
        EXPECT_EQ(valuesOf(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
        // Drops the entries left by the fourteen locals named c, so that only the vector's own
        // destruction is recorded below.
        Counted::destructionOrder.clear();
    }
    // Each step fits n + n/4 + 2 with integer division: 2 gives 4, 4 gives 7, 7 gives 10 and 10
    // gives 14.
    EXPECT_THAT(capacities, ElementsAre(2u, 4u, 7u, 10u, 14u));
    // The vector destroyed its elements from the last to the first.
    std::vector<int> expected{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(Counted::destructionOrder, expected);
}

TEST_F(ValueVectorTest, AppendingAnElementOfTheVectorItselfWhileFull) {
    ACL_Vector<Counted> v;
    v.emplace_back(1);
    v.emplace_back(2);
    ASSERT_EQ(v.capacity(), 2u);
    v.push_back(v[0]); // the reallocation moves the source
    v.push_back(v[2]);
    // The vector is full again at four elements, so emplace_back() also gets an argument that lies
    // in the buffer being replaced. The new element has to come out as 2, the value of v[1] before
    // the growth.
    v.emplace_back(v[1]);
    EXPECT_EQ(valuesOf(v), (std::vector<int>{1, 2, 1, 1, 2}));
}

TEST_F(ValueVectorTest, CopyMoveAndAssignment) {
    ACL_Vector<Counted> a;
    for (int i = 0; i < 3; ++i)
        a.emplace_back(i);
    Counted::copied = 0;

    ACL_Vector<Counted> copy(a);
    EXPECT_EQ(Counted::copied, 3);
    // The three appends left a with four slots, while the copy takes only the three it needs.
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(valuesOf(copy), valuesOf(a));

    ACL_Vector<Counted> moved(std::move(copy));
    EXPECT_EQ(Counted::copied, 3);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.begin(), nullptr);

    ACL_Vector<Counted> target;
    target.emplace_back(9);
    const int destroyedBefore = Counted::destroyed;
    target = a;
    EXPECT_EQ(Counted::destroyed, destroyedBefore + 1); // its former element
    EXPECT_EQ(valuesOf(target), (std::vector<int>{0, 1, 2}));
    const ACL_Vector<Counted>& itself = target;
    target = itself;
    EXPECT_EQ(valuesOf(target), (std::vector<int>{0, 1, 2}));

    // Both vectors hold 0, 1, 2, so the values alone could not show an exchange; the size of moved
    // afterwards does.
    target = std::move(moved);
    EXPECT_EQ(valuesOf(target), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(moved.size(), 3); // holds target's former elements until destroyed
}

TEST_F(ValueVectorTest, RemovalsDestroyExactlyTheRemovedElements) {
    ACL_Vector<Counted> v;
    for (int i = 0; i < 5; ++i)
        v.emplace_back(i);
    EXPECT_EQ(v.find(Counted(3)), 3);
    EXPECT_FALSE(v.contains(Counted(7)));

    // The temporaries passed to find() and contains() recorded their own destruction, which must
    // not mix with that of the removed element.
    Counted::destructionOrder.clear();
    v.remove(1);
    // A single entry shows that closing the gap ran no destructor on the elements 2, 3 and 4 that
    // moved down.
    EXPECT_EQ(Counted::destructionOrder, std::vector<int>{1});
    EXPECT_EQ(valuesOf(v), (std::vector<int>{0, 2, 3, 4}));
    v.removeLast();
    EXPECT_EQ(valuesOf(v), (std::vector<int>{0, 2, 3}));

    Counted::destructionOrder.clear();
    const unsigned capacity = v.capacity();
    v.removeAll();
    EXPECT_EQ(Counted::destructionOrder, (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(v.capacity(), capacity);
    EXPECT_NE(v.begin(), nullptr);
    v.removeAllFreeBuf();
    EXPECT_EQ(v.begin(), nullptr);
}

TEST_F(ValueVectorTest, FailedGrowthAppendsNothing) {
    ACL_Vector<Counted> v;
    v.emplace_back(1);
    v.emplace_back(2);
    {
        FailingAllocations failing(1);
        v.push_back(Counted(3));
        EXPECT_EQ(failing.fired(), 1);
    }
    {
        FailingAllocations failing(1);
        // emplace_back() reports the refusal by returning null, so its result must be checked
        // before use; push_back() gives no such sign.
        EXPECT_EQ(v.emplace_back(4), nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(valuesOf(v), (std::vector<int>{1, 2}));
    EXPECT_EQ(v.capacity(), 2u);
}

class StringVectorTest : public AllocatorBalance {};

TEST_F(StringVectorTest, GrowthRule) {
    ACL_StringVector v;
    const ACL_String name("Link");
    std::vector<unsigned> capacities;
    for (int i = 0; i < 24; ++i) {
        v.push_back(name);
        if (capacities.empty() || capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    // Strings grow by a rule of their own, which fits n + n/8 + 4: 4 gives 8, 8 gives 13, 13 gives
    // 18 and 18 gives 24.
    EXPECT_THAT(capacities, ElementsAre(4u, 8u, 13u, 18u, 24u));
}

TEST_F(StringVectorTest, AppendingSharesAndClearingReleases) {
    const ACL_String a("Base");
    const ACL_String b("Arm");
    // Taken after a and b exist, so that their blocks are part of the baseline and only what the
    // vector takes is counted.
    const std::int64_t blocksWithStrings = blocksTaken();
    ACL_StringVector v;
    v.push_back(a);
    v.push_back(b);
    v.push_back(a);
    v.push_back(ACL_String()); // the null string has no block
    EXPECT_EQ(a.refCount(), 3u);
    EXPECT_EQ(b.refCount(), 2u);
    EXPECT_EQ(v[0].chars(), a.chars()); // the very block, not a copy of the text
    EXPECT_TRUE(v[3].isNull());
    EXPECT_EQ(blocksTaken(), blocksWithStrings + 1); // only the vector's buffer

    ACL_StringVector copy(v);
    // One reference from a itself and two from each vector make 5. Clearing v drops its two and
    // leaves 3, while the copy keeps its strings.
    EXPECT_EQ(a.refCount(), 5u);

    const unsigned capacity = v.capacity();
    v.removeAll();
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), capacity);
    EXPECT_EQ(a.refCount(), 3u);
    EXPECT_EQ(b.refCount(), 2u);

    v.push_back("Root"); // from characters: the vector holds the only reference
    EXPECT_EQ(v[0].refCount(), 1u);
    // The argument has a block of its own, so the match rests on the text and not on the address.
    EXPECT_EQ(v.find(ACL_String("Root")), 0);
}

TEST_F(StringVectorTest, DestructionReleasesEveryString) {
    const ACL_String a("Gripper");
    {
        ACL_StringVector v;
        for (int i = 0; i < 10; ++i)
            v.push_back(a);
        // One reference from a and ten from the vector. The buffer grew twice on the way, from 4
        // to 8 and to 13 slots, without changing the count by moving the strings.
        EXPECT_EQ(a.refCount(), 11u);
    }
    EXPECT_EQ(a.refCount(), 1u);
}

} // namespace
