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

} // namespace telmur_test
