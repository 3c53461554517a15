// ACL_ScalarVector and ACL_PointerVector: growth and shrink rules, the exact-capacity
// operations, reordering, sorting and the exported instantiation.
#include "containers/Support.h"

#include <telmur/Containers.h>

#include <gmock/gmock.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using containers_test::AllocatorBalance;
using containers_test::byKey;
using containers_test::FailingAllocations;
using containers_test::Tagged;
using containers_test::tagsOf;
using containers_test::valuesOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using IntVector = ACL_ScalarVector<int>;

// Gives element i the value i, so a test can tell from the values which slots were moved or
// removed. The capacity is passed separately because the copy, shrink and append rules below
// depend on the unused slots as well as on the size.
IntVector filled(unsigned size, unsigned capacity) {
    IntVector v(size, capacity);
    for (unsigned i = 0; i < size; ++i)
        v[i] = int(i);
    return v;
}

class ScalarVectorTest : public AllocatorBalance {};

TEST_F(ScalarVectorTest, GrowthRuleFromEmpty) {
    IntVector v;
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(blocksTaken(), 0);

    std::vector<unsigned> capacities;
    for (int i = 0; i < 31; ++i) {
        v.push_back(i);
        if (capacities.empty() || capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    // Each step fits n + n/4 + 4 with integer division, where n is the full capacity: 0 gives 4, 4
    // gives 9, 9 gives 15, 15 gives 22 and 22 gives 31. The 31 appends fill the last buffer
    // exactly, so the usage checks below hold with size and capacity alike.
    EXPECT_THAT(capacities, ElementsAre(4u, 9u, 15u, 22u, 31u));
    EXPECT_EQ(v.size(), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(v[i], i);
    // One block after four reallocations means that each growth gave back the buffer it replaced.
    EXPECT_EQ(blocksTaken(), 1);
    EXPECT_EQ(v.allocUsage(), 31u * sizeof(int));
    EXPECT_EQ(v.memUsage(), 31u * sizeof(int) + sizeof(IntVector));
}

TEST_F(ScalarVectorTest, PointerVectorMemoryUsage) {
    int a = 0;
    ACL_PointerVector<int> v;
    v.push_back(&a);
    // One element in four slots of 8 bytes counts as 32, so usage follows the capacity and not the
    // size. The further 16 bytes are the vector object itself.
    EXPECT_EQ(v.allocUsage(), 4u * 8u);
    EXPECT_EQ(v.memUsage(), 4u * 8u + 16u);
}

TEST_F(ScalarVectorTest, Constructors) {
    const int values[] = {7, 8, 9};
    struct Case {
        const char* what;
        IntVector v;
        int size;
        unsigned capacity;
    };
    Case cases[] = {
        {"capacity only", IntVector(5u), 0, 5},
        {"size and capacity", IntVector(2u, 6u), 2, 6},
        {"values", IntVector(3u, values), 3, 3},
        {"list", IntVector{4, 5}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.v.size(), c.size);
        EXPECT_EQ(c.v.capacity(), c.capacity);
        EXPECT_NE(c.v.begin(), nullptr);
    }
    // These two checks pick their case by position, so a row added to the table has to go after
    // "values" and "list", or the indices must change with it.
    EXPECT_THAT(valuesOf(cases[2].v), ElementsAre(7, 8, 9));
    EXPECT_THAT(valuesOf(cases[3].v), ElementsAre(4, 5));
}

TEST_F(ScalarVectorTest, CopyTakesExactlyTheSourceSizeAndMoveEmptiesTheSource) {
    IntVector source = filled(3, 9);
    IntVector copy(source);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy, source);

    // Nine reserved slots but no elements: since a copy takes the size of its source and not its
    // capacity, this one needs no buffer at all.
    IntVector empty(9u);
    IntVector emptyCopy(empty);
    EXPECT_EQ(emptyCopy.begin(), nullptr);
    EXPECT_EQ(emptyCopy.capacity(), 0u);

    const int* buffer = source.begin();
    IntVector moved(std::move(source));
    EXPECT_EQ(moved.begin(), buffer);
    EXPECT_EQ(moved.capacity(), 9u);
    EXPECT_EQ(source.begin(), nullptr);
    EXPECT_EQ(source.size(), 0);
    EXPECT_EQ(source.capacity(), 0u);
}

TEST_F(ScalarVectorTest, CopyAssignmentGrowsToTheSourceSizeButNeverShrinks) {
    const IntVector three = filled(3, 3);
    const IntVector five = filled(5, 9);
    IntVector target = filled(1, 20);
    target = three;
    EXPECT_EQ(target.capacity(), 20u);
    EXPECT_THAT(valuesOf(target), ElementsAre(0, 1, 2));

    IntVector small = filled(1, 1);
    small = five;
    EXPECT_EQ(small.capacity(), 5u);
    EXPECT_THAT(valuesOf(small), ElementsAre(0, 1, 2, 3, 4));

    // Self-assignment must keep the elements; releasing or emptying the target before reading the
    // source would lose them.
    const IntVector& itself = small;
    small = itself;
    EXPECT_THAT(valuesOf(small), ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(ScalarVectorTest, MoveAssignmentExchangesBuffers) {
    IntVector a = filled(2, 4);
    IntVector b = filled(3, 7);
    const int* bufferA = a.begin();
    const int* bufferB = b.begin();
    // Unlike the move constructor, which leaves its source without a buffer, move assignment
    // swaps. The two elements of a live on in b, in their old buffer of four slots, until b is
    // destroyed or changed.
    a = std::move(b);
    EXPECT_EQ(a.begin(), bufferB);
    EXPECT_EQ(a.capacity(), 7u);
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(b.begin(), bufferA);
    EXPECT_EQ(b.capacity(), 4u);
    EXPECT_EQ(b.size(), 2);
}

TEST_F(ScalarVectorTest, Equality) {
    struct Case {
        std::vector<int> a, b;
        bool equal;
    };
    const Case cases[] = {
        {{}, {}, true},          {{1, 2}, {1, 2}, true}, {{1, 2}, {1}, false},
        {{1, 2}, {2, 1}, false}, {{}, {0}, false},
    };
    for (const Case& c : cases) {
        // data() of an empty std::vector may be null, so the cases with {} also need the
        // constructor to accept a null pointer together with size 0.
        IntVector a(unsigned(c.a.size()), c.a.data());
        IntVector b(unsigned(c.b.size()), c.b.data());
        EXPECT_EQ(a == b, c.equal) << ::testing::PrintToString(c.a);
        EXPECT_EQ(a != b, !c.equal);
    }
    // An empty vector with a buffer equals one without.
    EXPECT_EQ(IntVector(4u), IntVector());
}

TEST_F(ScalarVectorTest, FindAndRemovalOfAbsentValues) {
    IntVector empty;
    EXPECT_EQ(empty.find(3), -1);
    empty.removeElement(3);
    empty.removeElementFast(3);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.begin(), nullptr);

    // The value 5 stands twice so that find() shows it reports the first match, index 0. The value
    // 7 is absent, and removing or moving it has to leave both size and order alone.
    IntVector v{5, 6, 5};
    EXPECT_EQ(v.find(5), 0);
    EXPECT_EQ(v.find(6), 1);
    v.removeElement(7);
    v.moveElementToFront(7);
    v.moveElementToBack(7);
    EXPECT_THAT(valuesOf(v), ElementsAre(5, 6, 5));
}

TEST_F(ScalarVectorTest, ShrinkRuleOfTheSlowRemovals) {
    struct Case {
        unsigned size, capacity;
        unsigned capacityAfterRemoval;
    };
    // After removing one element: capacity / 2 >= size gives capacity = size.
    const Case cases[] = {
        {3, 9, 2}, // 2 left in 9: shrinks
        {6, 9, 9}, // 5 left in 9: stays
        {5, 8, 4}, // 4 left in 8: shrinks
        {1, 1, 0}, // nothing left: the buffer is given back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " in " << c.capacity);
        IntVector bySlot = filled(c.size, c.capacity);
        bySlot.removeSlow(0);
        EXPECT_EQ(bySlot.capacity(), c.capacityAfterRemoval);
        EXPECT_EQ(bySlot.size(), int(c.size) - 1);
        for (int i = 0; i < bySlot.size(); ++i)
            EXPECT_EQ(bySlot[i], i + 1);

        // filled() puts the value 0 into slot 0, so removal by value takes the same element as
        // removal by slot, and both vectors must end up equal.
        IntVector byValue = filled(c.size, c.capacity);
        byValue.removeElementSlow(0);
        EXPECT_EQ(byValue.capacity(), c.capacityAfterRemoval);
        EXPECT_EQ(byValue, bySlot);
    }
    IntVector gone = filled(1, 1);
    gone.removeSlow(0);
    EXPECT_EQ(gone.begin(), nullptr);
}

TEST_F(ScalarVectorTest, AddAllGrowsToExactlyTheSum) {
    IntVector v{1, 2};
    v.reserve(4);
    ASSERT_EQ(v.capacity(), 4u);
    // Two elements and three more need five slots, and exactly five are taken. The growth rule of
    // push_back would have gone from 4 to 9.
    v.addAll(IntVector{3, 4, 5});
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 2, 3, 4, 5));

    IntVector roomy = filled(1, 10);
    roomy.addAll(IntVector{8, 9});
    EXPECT_EQ(roomy.capacity(), 10u);
    EXPECT_THAT(valuesOf(roomy), ElementsAre(0, 8, 9));

    // The source is the vector's own buffer, which has to grow from 5 to 10 slots during the call.
    // The elements must be read while that buffer still exists, and their number must be the one
    // from before the append.
    v.addAll(v);
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 2, 3, 4, 5, 1, 2, 3, 4, 5));
}

TEST_F(ScalarVectorTest, AppendingAndInserting) {
    IntVector v;
    v.push_1st(9);
    EXPECT_EQ(v.capacity(), 4u);
    v.push_back(1);
    v.push_back(2);
    v.push_1st(7); // whatever it held before, x becomes the only element
    EXPECT_THAT(valuesOf(v), ElementsAre(7));

    // 7 is already there and is not added again, while 8 is. push_back_allocate() then only makes
    // room for one more element and returns its address; the caller has to store the value.
    v.push_unique(7);
    v.push_unique(8);
    *v.push_back_allocate() = 5;
    EXPECT_THAT(valuesOf(v), ElementsAre(7, 8, 5));

    // The value comes first and the index second. The first insertion fills the four slots, the
    // second has to grow to nine while opening a gap at index 3, and the third uses an index equal
    // to the size, which appends.
    v.insert(1, 0);
    v.insert(6, 3);
    v.insert(9, 5);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 7, 8, 6, 5, 9));
    EXPECT_EQ(v.capacity(), 9u); // the insertion at full capacity used the growth rule
    EXPECT_EQ(v.last(), 9);
}

TEST_F(ScalarVectorTest, Removals) {
    IntVector v{0, 1, 2, 3, 4, 5};
    v.remove(1);
    EXPECT_THAT(valuesOf(v), ElementsAre(0, 2, 3, 4, 5));
    v.remove(v.begin() + 3);
    EXPECT_THAT(valuesOf(v), ElementsAre(0, 2, 3, 5));
    // The fast removals fill the hole with the last element instead of shifting the rest: 0, 2, 3,
    // 5 becomes 5, 2, 3. Callers that rely on the order need remove() or removeElement().
    v.removeFast(0);
    EXPECT_THAT(valuesOf(v), ElementsAre(5, 2, 3));
    v.removeFast(v.begin() + 2); // the last slot
    EXPECT_THAT(valuesOf(v), ElementsAre(5, 2));
    v.push_back(5);
    v.push_back(8);
    v.removeElementFast(5); // the first 5 is replaced by the last element
    EXPECT_THAT(valuesOf(v), ElementsAre(8, 2, 5));
    v.removeElement(2);
    EXPECT_THAT(valuesOf(v), ElementsAre(8, 5));
    EXPECT_EQ(v.pop_back(), 5);
    v.removeLast();
    EXPECT_TRUE(v.isEmpty());
    // The list gave six slots, and none of the removals above gave any back. Only the Slow
    // variants shrink the buffer, and removeAllFreeBuf() releases it.
    EXPECT_EQ(v.capacity(), 6u);
    v.removeAllFreeBuf();
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
}

TEST_F(ScalarVectorTest, Sizing) {
    IntVector v{1, 2};
    v.resize(5, 7);
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 2, 7, 7, 7));
    // With a fill value, resize() keeps the buffer when the size falls. The form with one argument
    // sets the capacity to exactly the new size, here from 5 down to 3, and resize(0) at the end
    // therefore leaves no buffer.
    v.resize(1, 0);
    EXPECT_EQ(v.capacity(), 5u);
    v.resize(3);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v.capacity(), 3u);
    v.resizeFast(2);
    EXPECT_EQ(v.capacity(), 3u);
    v.resizeFast(8);
    EXPECT_EQ(v.size(), 8);
    EXPECT_EQ(v.capacity(), 8u);
    v.resizeShrinkFast(1);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(v[0], 1);
    v.reserve(4);
    EXPECT_EQ(v.capacity(), 8u);
    v.reserve(12);
    EXPECT_EQ(v.capacity(), 12u);
    v.resize(0);
    EXPECT_EQ(v.begin(), nullptr);
}

TEST_F(ScalarVectorTest, MoveToFrontAndBackTakeTheLastEqualElement) {
    ACL_ScalarVector<Tagged> v{{1, 0}, {2, 1}, {3, 2}, {2, 3}, {4, 4}};
    // The tag -1 occurs in no element, so the match can only come from the key. Keys equal to 2
    // carry the tags 1 and 3, and the later one, 3, moves to the front. This is the opposite end
    // from find(), which returns the first match.
    v.moveElementToFront({2, -1});
    EXPECT_THAT(tagsOf(v), ElementsAre(3, 0, 1, 2, 4));
    v.moveElementToBack({2, -1});
    EXPECT_THAT(tagsOf(v), ElementsAre(3, 0, 2, 4, 1));
    v.moveElementToFront({3, -1}); // the last element
    EXPECT_THAT(tagsOf(v), ElementsAre(2, 3, 0, 4, 1));
}

TEST_F(ScalarVectorTest, StableSortKeepsEqualElementsInOrder) {
    const std::vector<Tagged> input = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}, {3, 5}, {2, 6}};
    ACL_ScalarVector<Tagged> stable(unsigned(input.size()), input.data());
    stable.stable_sort(byKey);
    EXPECT_THAT(tagsOf(stable), ElementsAre(1, 4, 3, 6, 0, 2, 5));

    ACL_ScalarVector<Tagged> quick(unsigned(input.size()), input.data());
    int calls = 0;
    // The comparison gets pointers and returns a negative, zero or positive number. The counter is
    // captured by reference, so calls through a copy of the lambda would be counted too. Only the
    // keys are checked afterwards, since sort() promises no order among equal elements.
    quick.sort([&](const Tagged* a, const Tagged* b) {
        ++calls;
        return byKey(a, b);
    });
    EXPECT_GT(calls, 0);
    std::vector<int> keys;
    for (const Tagged& t : quick)
        keys.push_back(t.key);
    EXPECT_THAT(keys, ElementsAre(1, 1, 2, 2, 3, 3, 3));
}

TEST_F(ScalarVectorTest, FailedAllocationLeavesTheVectorAsItWas) {
    // The list leaves no free slot, so the next append has to allocate. push_back() returns
    // nothing, which means that a caller learns of the refusal only from the unchanged size.
    IntVector v{1, 2, 3, 4};
    const int* buffer = v.begin();
    {
        FailingAllocations failing(1);
        v.push_back(5);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(v.begin(), buffer);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(v.capacity(), 4u);

    {
        FailingAllocations failing(1);
        v.addAll(IntVector{9});
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(v.push_back_allocate() != nullptr, true);
}

// The vector TELMUR_ApplicationRefPath is built on is compiled into the loader and exported,
// so a host links against these members rather than compiling its own.
TEST(ExportedVector, MembersAreExportedFromTheLoader) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process; otherwise the
    // second call loads it. Either way the handle counts as a reference, which dlclose() drops at
    // the end.
    void* loader = dlopen(TELMUR_LIB_DIR "/libtelmurloader.so", RTLD_NOW | RTLD_NOLOAD);
    if (!loader)
        loader = dlopen(TELMUR_LIB_DIR "/libtelmurloader.so", RTLD_NOW);
    ASSERT_NE(loader, nullptr) << dlerror();
    // The mangled name of the class under the Itanium C++ ABI. 16 and 28 are the lengths of the
    // two identifiers that follow them, so renaming the class or the element type means changing
    // the number as well as the text.
    const std::string vector = "16ACL_ScalarVectorIPK28TELMURWrapper_ApplicationRefE";
    for (const char* member : {"C2Ev", "C1ERKS3_", "D1Ev", "9push_backES2_", "6addAllERKS3_"}) {
        const std::string symbol = "_ZN" + vector + member;
        EXPECT_NE(dlsym(loader, symbol.c_str()), nullptr) << symbol;
    }
    // The K after _ZN marks a const member function, which is why the comparison cannot share the
    // prefix used in the loop.
    const std::string equality = "_ZNK" + vector + "eqERKS3_";
    EXPECT_NE(dlsym(loader, equality.c_str()), nullptr) << equality;
    dlclose(loader);

    ACL_PointerVector<const TELMURWrapper_ApplicationRef> path;
    path.push_back(nullptr);
    EXPECT_EQ(path.size(), 1);
    EXPECT_EQ(path[0], nullptr);
}

} // namespace
