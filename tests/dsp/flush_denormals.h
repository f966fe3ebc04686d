// Test fixture that runs each test with flush-to-zero and denormals-are-zero set
// in MXCSR, the floating-point mode the process callback gives the engine.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

class FlushDenormals : public ::testing::Test {
protected:
    static constexpr unsigned kFtz = 0x8000u;
    static constexpr unsigned kDaz = 0x0040u;

    void SetUp() override {
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFtz | kDaz);
    }
    void TearDown() override { _mm_setcsr(saved_); }

private:
    unsigned saved_ = 0;
};
