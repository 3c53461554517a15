// ACL_BufferedScalarVector: the inline slot, the move to a heap buffer and copies of both.
#include "containers/Support.h"

#include <telmur/Containers.h>

#include <gmock/gmock.h>

#include <vector>

using containers_test::AllocatorBalance;
using containers_test::FailingAllocations;
using containers_test::valuesOf;
using ::testing::ElementsAre;

namespace {

using Buffered = ACL_BufferedScalarVector<int, 1>;

// Follows a vector from its inline slots to a heap buffer and back, reading usesInlineBuffer(),
// capacity() and the allocator's block count after each step. Copies, moves and assignments are
// tried from both kinds of storage, since an inline element has to be carried over while a heap
// buffer can change hands. The last test refuses the allocation at the moment the vector leaves
// its inline slot.
class BufferedVectorTest : public AllocatorBalance {};

TEST_F(BufferedVectorTest, OneElementInlineThenAHeapBufferOfTwo) {
    Buffered v;
    EXPECT_TRUE(v.usesInlineBuffer());
    // Capacity counts heap elements only, so it stays 0 while the inline slot is in use, even when
    // that slot is filled.
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.size(), 0);

    v.push_back(10);
    EXPECT_TRUE(v.usesInlineBuffer());
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(blocksTaken(), 0);

    v.push_back(11);
    EXPECT_FALSE(v.usesInlineBuffer());
    EXPECT_EQ(v.capacity(), 2u);
    EXPECT_EQ(blocksTaken(), 1);
    EXPECT_THAT(valuesOf(v), ElementsAre(10, 11));

    std::vector<unsigned> capacities;
    for (int i = 12; i < 21; ++i) {
        v.push_back(i);
        if (capacities.empty() || capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    // Both steps fit c + c/4 + 4 in whole numbers: the third element takes 2 to 6, the seventh
    // takes 6 to 11, and the eleventh just fits.
    EXPECT_THAT(capacities, ElementsAre(6u, 11u)); // the growth rule from 2
    EXPECT_EQ(v.size(), 11);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v.last(), 20);
    EXPECT_EQ(blocksTaken(), 1);
}

TEST_F(BufferedVectorTest, MoreInlineSlots) {
    ACL_BufferedScalarVector<int, 3> v;
    for (int i = 0; i < 3; ++i)
        v.push_back(i);
    EXPECT_TRUE(v.usesInlineBuffer());
    v.push_back(3);
    // The first heap buffer has twice the inline slots: 3 give 6 here, as 1 gave 2 above.
    EXPECT_EQ(v.capacity(), 6u);
    EXPECT_THAT(valuesOf(v), ElementsAre(0, 1, 2, 3));
}

TEST_F(BufferedVectorTest, CopiesAndMoves) {
    Buffered inlineOne;
    inlineOne.push_back(1);
    Buffered heapThree;
    for (int i : {1, 2, 3})
        heapThree.push_back(i);

    Buffered copyOfInline(inlineOne);
    EXPECT_TRUE(copyOfInline.usesInlineBuffer());
    EXPECT_EQ(copyOfInline, inlineOne);

    Buffered copyOfHeap(heapThree);
    // The copy is sized to its three elements; the source had grown from 2 to 6.
    EXPECT_EQ(copyOfHeap.capacity(), 3u);
    EXPECT_EQ(copyOfHeap, heapThree);

    const std::int64_t blocks = blocksTaken();
    const int* heapBuffer = heapThree.begin();
    Buffered stolen(std::move(heapThree));
    // The same address and an unchanged block count show that the buffer itself moved, with no new
    // allocation.
    EXPECT_EQ(stolen.begin(), heapBuffer);
    EXPECT_TRUE(heapThree.usesInlineBuffer());
    EXPECT_TRUE(heapThree.isEmpty());
    EXPECT_EQ(blocksTaken(), blocks);

    Buffered movedInline(std::move(inlineOne));
    EXPECT_TRUE(movedInline.usesInlineBuffer());
    EXPECT_THAT(valuesOf(movedInline), ElementsAre(1));
    EXPECT_TRUE(inlineOne.isEmpty());

    // Assignment in both directions between inline and heap storage.
    movedInline = stolen;
    EXPECT_THAT(valuesOf(movedInline), ElementsAre(1, 2, 3));
    stolen = Buffered();
    EXPECT_TRUE(stolen.usesInlineBuffer());
    EXPECT_TRUE(stolen.isEmpty());
    copyOfHeap = std::move(copyOfInline);
    EXPECT_TRUE(copyOfHeap.usesInlineBuffer());
    EXPECT_THAT(valuesOf(copyOfHeap), ElementsAre(1));
}

TEST_F(BufferedVectorTest, AddAllInsertAndRemovals) {
    Buffered v;
    v.addAll(ACL_ScalarVector<int>{4});
    EXPECT_TRUE(v.usesInlineBuffer());
    // The source lies in the storage being replaced, so its elements must be read before that
    // storage is given up.
    v.addAll(v); // from itself, leaving the inline slot
    EXPECT_THAT(valuesOf(v), ElementsAre(4, 4));
    v.addAll(v); // from itself, reallocating the heap buffer
    EXPECT_THAT(valuesOf(v), ElementsAre(4, 4, 4, 4));
    EXPECT_EQ(v.capacity(), 4u);

    // The value comes first, then the index: 1 goes to the front. Of the next two calls only the 5
    // is appended, as 4 is already there.
    v.insert(1, 0);
    v.push_unique(4);
    v.push_unique(5);
    EXPECT_THAT(valuesOf(v), ElementsAre(1, 4, 4, 4, 4, 5));
    // Drops the first 4 only, leaving 1, 4, 4, 4, 5; remove(0) then shifts to 4, 4, 4, 5, and
    // removeFast(0) fills the gap with the last element, giving 5, 4, 4.
    v.removeElement(4);
    v.remove(0);
    v.removeFast(0);
    EXPECT_THAT(valuesOf(v), ElementsAre(5, 4, 4));
    v.moveElementToFront(4);
    EXPECT_THAT(valuesOf(v), ElementsAre(4, 5, 4));

    v.removeAllFreeBuf();
    EXPECT_TRUE(v.usesInlineBuffer());
    EXPECT_EQ(blocksTaken(), 0);
    // One element fits the inline slot, so nothing is allocated; five need the heap and get
    // exactly five.
    v.reserve(1);
    EXPECT_TRUE(v.usesInlineBuffer());
    v.reserve(5);
    EXPECT_EQ(v.capacity(), 5u);
}

TEST_F(BufferedVectorTest, FailedMoveToTheHeapKeepsTheInlineElement) {
    Buffered v;
    v.push_back(7);
    {
        FailingAllocations failing(1);
        // The new element is dropped when the heap buffer is refused; the 7 must not be lost with
        // it.
        v.push_back(8);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_TRUE(v.usesInlineBuffer());
    EXPECT_THAT(valuesOf(v), ElementsAre(7));
}

} // namespace
