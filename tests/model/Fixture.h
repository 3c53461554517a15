// Test helpers for the object model: the shared loading and JSON helpers, and a fixture that
// checks each test leaves the identity map empty and gives back every block it took.
#pragma once

#include "support/AllocatorBalance.h"
#include "support/Fixtures.h"
#include "support/Loaded.h"

#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <gtest/gtest.h>

namespace model_test {

// No wrapper is registered before or after a test, and every block is given back.
class ModelTest : public telmur_test::AllocatorBalance {
protected:
    void SetUp() override {
        ASSERT_EQ(TELMURWrapper_IdObject::registeredCount(), 0u);
        AllocatorBalance::SetUp();
    }
    void TearDown() override {
        EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 0u);
        AllocatorBalance::TearDown();
    }
};

} // namespace model_test
