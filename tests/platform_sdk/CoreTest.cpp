// The SDK's values and lifetime: results, strings, arrays, Initialise and
// Terminate with their test hooks.
#include "SdkFixture.h"

using telmur_api::Error;
using telmur_api::Result;
using telmur_api::String;

// Checks the SDK's basic values, Result and String, and then the calls Initialise and Terminate
// that bracket its use. The hooks in telmur_api::testing keep call counts and pending failures
// from one call to the next, so both lifetime tests end with resetCounters(). The last test gives
// Initialise a counting allocator and reads its balance once an array is gone.
TEST(SdkResult, CodeAndMessageAreThoseOfTheFirstMostSevereError) {
    Result empty;
    EXPECT_TRUE(empty.Ok());
    EXPECT_EQ(empty.GetCode(), 0);
    EXPECT_FALSE(empty.GetMessage().HasText());
    EXPECT_EQ(Result(0).NumberOfErrors(), 0);

    Result fromCode(12, String("bad"));
    ASSERT_EQ(fromCode.NumberOfErrors(), 1);
    EXPECT_EQ(fromCode.GetError(0)->GetSeverity(), telmur_api::eError);
    EXPECT_FALSE(fromCode.Ok());
    EXPECT_FALSE(Result(7).GetMessage().HasText());

    Result mixed(4, telmur_api::eWarning, String("first warning"));
    EXPECT_TRUE(mixed.Ok());
    mixed.AddError(Error(5, telmur_api::eSevere, String("first severe")));
    mixed.AddError(Error(6, telmur_api::eSevere, String("second severe")));
    mixed.AddError(Error(7, telmur_api::eError, String("an error")));
    EXPECT_FALSE(mixed.Ok());
    // Severity comes before order, and order decides among equals: codes 4 (warning), 5 and 6
    // (severe) and 7 (error) give 5, the first of the two severe ones.
    EXPECT_EQ(mixed.GetCode(), 5);
    EXPECT_STREQ(mixed.GetMessage().c_str(), "first severe");
    EXPECT_EQ(mixed.GetError(4), nullptr);
    EXPECT_EQ(mixed.GetError(-1), nullptr);

    Result merged(1, telmur_api::eWarning, String("w"));
    merged.Merge(mixed);
    // Merging a result into itself doubles it: 1 + 4 errors make 5, then 10. The source is here
    // also the list being added to, so its growth must not prolong the copying.
    merged.Merge(merged);
    EXPECT_EQ(merged.NumberOfErrors(), 10);
    EXPECT_EQ(merged.GetCode(), 5);
}

TEST(SdkString, NoTextDiffersFromEmptyText) {
    EXPECT_EQ(String().c_str(), nullptr);
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).c_str(), nullptr);
    EXPECT_STREQ(String("").c_str(), "");
    EXPECT_FALSE(String() == String(""));
    EXPECT_TRUE(String("ab") == String(std::string("ab")));
    EXPECT_EQ(String("a\0b", 3).Length(), 3u);

    EXPECT_TRUE(String("Missing Adapter (JT): x").StartsWith(String("Missing Adapter (JT)")));
    EXPECT_FALSE(String("Missing").StartsWith(String("Missing Adapter")));
    EXPECT_TRUE(String("abc").StartsWith(String()));
    EXPECT_TRUE(String().StartsWith(String()));
    // A string without text counts as a prefix of everything, but the empty text is not a prefix
    // of a string without text.
    EXPECT_FALSE(String().StartsWith(String("")));
}

TEST(SdkLifetime, InitialiseAndTerminateAnswerZeroUnlessATestMakesThemFail) {
    namespace testing = telmur_api::testing;
    testing::resetCounters();
    telmur_api::InitialisationOptions options;
    EXPECT_EQ(telmur_api::Initialise(0, nullptr, options), 0);
    EXPECT_EQ(telmur_api::Terminate(), 0);

    testing::failNextInitialise(42);
    EXPECT_EQ(telmur_api::Initialise(0, nullptr, options), 42);
    EXPECT_EQ(telmur_api::Initialise(0, nullptr, options), 0); // only the next one fails
    testing::failNextTerminate(43);
    EXPECT_EQ(telmur_api::Terminate(), 43);
    EXPECT_EQ(telmur_api::Terminate(), 0);
    // Failed calls count too: Initialise answered 0, 42 and 0, Terminate 0, 43 and 0.
    EXPECT_EQ(testing::initialiseCalls(), 3);
    EXPECT_EQ(testing::terminateCalls(), 3);

    testing::failNextInitialise(5);
    testing::failNextInitialise(0); // turned off again
    EXPECT_EQ(telmur_api::Initialise(0, nullptr, options), 0);
    testing::resetCounters();
    EXPECT_EQ(testing::initialiseCalls(), 0);
    EXPECT_EQ(testing::terminateCalls(), 0);

    options.schemaVersion = 50;
    EXPECT_NE(telmur_api::Initialise(0, nullptr, options), 0);
    testing::resetCounters();
}

namespace {
// Blocks handed out and not yet freed, not the number of calls; it is back at 0 only when each
// allocation has been matched by a free.
int s_allocations = 0;
void* countingAllocate(std::size_t size) {
    ++s_allocations;
    return std::malloc(size);
}
void countingFree(void* ptr) {
    --s_allocations;
    std::free(ptr);
}
} // namespace

TEST(SdkLifetime, ArraysUseTheAllocatorGivenToInitialise) {
    telmur_api::InitialisationOptions options;
    ASSERT_EQ(telmur_api::Initialise(0, nullptr, options, countingAllocate, countingFree), 0);
    {
        // The inner scope destroys the array before the balance is checked and before Terminate().
        telmur_api::Array<double> values;
        for (int i = 0; i < 100; ++i)
            values.Append(i);
        EXPECT_GT(s_allocations, 0);
        EXPECT_EQ(values[99], 99.0);
    }
    EXPECT_EQ(s_allocations, 0);
    EXPECT_EQ(telmur_api::Terminate(), 0);
    EXPECT_NE(telmur_api::Initialise(0, nullptr, options, countingAllocate, nullptr), 0);
    telmur_api::testing::resetCounters();
}
