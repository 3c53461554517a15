// A test fixture that checks every block taken from the host's allocator during a test is given
// back by its end.
#pragma once

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace telmur_test {

// Records the live blocks before the test and expects the same count after it; failures to
// allocate that a test asked for and did not use up are cleared before the count.
class AllocatorBalance : public ::testing::Test {
protected:
    void SetUp() override { m_liveAtStart = BaseDLL::testing::liveBlocks(); }
    void TearDown() override {
        BaseDLL::testing::failNextAllocations(0);
        EXPECT_EQ(BaseDLL::testing::liveBlocks(), m_liveAtStart) << "blocks leaked or freed twice";
    }
    // The blocks taken since the test began and not given back yet.
    std::int64_t blocksTaken() const { return BaseDLL::testing::liveBlocks() - m_liveAtStart; }

private:
    std::int64_t m_liveAtStart = 0;
};

// Makes the next `count` allocations fail while it lives (after letting `skip` through), and counts
// how many of them the code under test asked for: a test of a failure path checks `fired()`, so
// that a change which no longer allocates where the test expects cannot pass it unnoticed.
class FailingAllocations {
public:
    explicit FailingAllocations(int count, std::int64_t skip = 0)
        : m_before(BaseDLL::testing::failedAllocations()) {
        BaseDLL::testing::failAllocationsAfter(skip, count);
    }
    ~FailingAllocations() { BaseDLL::testing::failNextAllocations(0); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Turns the failures off early; fired() keeps its count.
    void stop() { BaseDLL::testing::failNextAllocations(0); }
    // The allocations that failed since construction.
    std::int64_t fired() const { return BaseDLL::testing::failedAllocations() - m_before; }

private:
    std::int64_t m_before;
};

} // namespace telmur_test
