// Test fixture that runs each test with denormals flushed (flush-to-zero and
// denormals-are-zero in MXCSR, FZ in the FPCR on arm64), the floating-point
// mode the process callback gives the engine.
#pragma once

#include <gtest/gtest.h>

#include "vst3/platform.h"

class FlushDenormals : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = lt::readFpControl();
        lt::writeFpControl(saved_ | lt::kFlushDenormalBits);
    }
    void TearDown() override { lt::writeFpControl(saved_); }

private:
    lt::fpControl saved_ = 0;
};
