// Test fixture that runs each test with flush-to-zero and denormals-are-zero
// set, the floating-point mode the process callback gives the engine.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "../host/float_mode.h"

class FlushDenormals : public ::testing::Test {
protected:
    void SetUp() override { mode_.emplace(); }
    void TearDown() override { mode_.reset(); }

private:
    std::optional<host::FloatModeScope> mode_;
};
