// Optional values: absent answers, blocks owned one per value, and allocation failure; values
// held in place.
#include <telmur/wrappers/Optional.h>

#include "support/AllocatorBalance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using OptionalTest = telmur_test::AllocatorBalance;

// An absent optional still answers through get(), with the null string or 0.0, and neither
// creating nor reading it may take a block.
TEST_F(OptionalTest, AbsentValuesAnswerTheEmptyValue) {
    const TELMUR_OptionalString text;
    const TELMUR_OptionalDouble number;
    EXPECT_FALSE(text.has());
    EXPECT_TRUE(text.get().isNull());
    EXPECT_FALSE(number.has());
    EXPECT_EQ(number.get(), 0.0);
    EXPECT_EQ(blocksTaken(), 0);
}

TEST_F(OptionalTest, EachCopyOwnsItsBlockAndSharesTheCharacters) {
    TELMUR_OptionalString original;
    original.assign(ACL_String("Arm-1"));
    {
        const TELMUR_OptionalString copy(original);
        ASSERT_TRUE(copy.has());
        EXPECT_EQ(std::string(copy.get().c_str()), "Arm-1");
        // Different addresses show that the copy has a holder of its own, while the count of 2
        // shows that both holders refer to the same characters.
        EXPECT_NE(&copy.get(), &original.get());
        EXPECT_EQ(original.get().refCount(), 2u);
        // The characters, the original's holder and the copy's holder.
        EXPECT_EQ(blocksTaken(), 3);
    }
    // The copy's end gives back its holder and its reference: 3 blocks become 2, the characters
    // and the original's holder.
    EXPECT_EQ(original.get().refCount(), 1u);
    EXPECT_EQ(blocksTaken(), 2);
}

TEST_F(OptionalTest, AssigningAgainReplacesTheValue) {
    TELMUR_OptionalDouble number;
    number.assign(1.5);
    number.assign(-2.0);
    EXPECT_EQ(number.get(), -2.0);
    // The second assign() must not leave the first block behind, so one block remains for two
    // assignments.
    EXPECT_EQ(blocksTaken(), 1);
}

TEST_F(OptionalTest, NoMemoryLeavesTheValueAbsent) {
    TELMUR_OptionalDouble number;
    {
        telmur_test::FailingAllocations failing(1);
        number.assign(3.0);
        // A count of 1 proves that assign() really met the failing allocation, so the absence
        // checked below comes from the failure.
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_FALSE(number.has());
    EXPECT_EQ(number.get(), 0.0);
}

} // namespace

namespace {

using InlineOptionalTest = telmur_test::AllocatorBalance;

TEST_F(InlineOptionalTest, StringsTakeOnlyTheirCharactersBlock) {
    TELMUR_InlineString absent;
    EXPECT_FALSE(absent.has());
    EXPECT_TRUE(absent.get().isNull());
    {
        TELMUR_InlineString name;
        name.assign(ACL_String("Arm-1"));
        ASSERT_TRUE(name.has());
        EXPECT_EQ(std::string(name.get().c_str()), "Arm-1");
        // One block here, where a TELMUR_OptionalString with the same text takes two: the value
        // sits inside the object and needs no holder.
        EXPECT_EQ(blocksTaken(), 1);
        const TELMUR_InlineString copy(name);
        EXPECT_EQ(name.get().refCount(), 2u); // the copy shares the characters
        const TELMUR_InlineString absentCopy(absent);
        EXPECT_FALSE(absentCopy.has());
        name.assign(ACL_String("Arm-2")); // the old characters stay with the copy
        EXPECT_EQ(std::string(copy.get().c_str()), "Arm-1");
        EXPECT_EQ(std::string(name.get().c_str()), "Arm-2");
        // "Arm-1", now held by the copy alone, and "Arm-2", held by name, make two blocks of
        // characters.
        EXPECT_EQ(blocksTaken(), 2);
    }
    EXPECT_EQ(blocksTaken(), 0);
    TELMUR_InlineString nullText; // present, but the null string
    nullText.assign(ACL_String());
    // get() answers a null string for an absent value too, so has() alone tells the two cases
    // apart.
    EXPECT_TRUE(nullText.has());
    EXPECT_TRUE(nullText.get().isNull());
}

// Presence must not be deduced from the number itself: zeros and NaNs count as present once
// assigned, and so do their copies.
TEST_F(InlineOptionalTest, EveryNumberIsPresentOnceAssigned) {
    const TELMUR_InlineDouble absent;
    EXPECT_FALSE(absent.has());
    EXPECT_EQ(absent.get(), 0.0);
    const double values[] = {0.0,
                             -0.0,
                             -3.25,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::bit_cast<double>(std::uint64_t{0x7FF4'0000'7E1D'AB5Eull}),
                             std::bit_cast<double>(std::uint64_t{0xFFF4'0000'7E1D'AB5Eull})};
    for (double value : values) {
        TELMUR_InlineDouble number;
        number.assign(value);
        EXPECT_TRUE(number.has()) << value;
        // A NaN is unequal even to itself, so the check asks only that a NaN comes back and leaves
        // its bits uncompared.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(number.get()));
        } else {
            // Comparing the bits catches a lost sign: 0.0 == -0.0 is true, but their bit patterns
            // differ.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(number.get()),
                      std::bit_cast<std::uint64_t>(value));
        }
        const TELMUR_InlineDouble copy(number);
        EXPECT_TRUE(copy.has());
    }
    EXPECT_EQ(blocksTaken(), 0);
}

} // namespace
