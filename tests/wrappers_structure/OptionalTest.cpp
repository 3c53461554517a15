// Optional values: absent answers, blocks owned one per value, and allocation failure.
#include <telmur/wrappers/Optional.h>

#include "support/AllocatorBalance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OptionalTest = telmur_test::AllocatorBalance;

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
        EXPECT_NE(&copy.get(), &original.get());
        EXPECT_EQ(original.get().refCount(), 2u);
        // The characters, the original's holder and the copy's holder.
        EXPECT_EQ(blocksTaken(), 3);
    }
    EXPECT_EQ(original.get().refCount(), 1u);
    EXPECT_EQ(blocksTaken(), 2);
}

TEST_F(OptionalTest, AssigningAgainReplacesTheValue) {
    TELMUR_OptionalDouble number;
    number.assign(1.5);
    number.assign(-2.0);
    EXPECT_EQ(number.get(), -2.0);
    EXPECT_EQ(blocksTaken(), 1);
}

TEST_F(OptionalTest, NoMemoryLeavesTheValueAbsent) {
    TELMUR_OptionalDouble number;
    {
        telmur_test::FailingAllocations failing(1);
        number.assign(3.0);
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_FALSE(number.has());
    EXPECT_EQ(number.get(), 0.0);
}

} // namespace
