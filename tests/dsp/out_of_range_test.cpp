// Inputs outside the engine's contract: unusable sample rates, negative counts,
// non-finite and out-of-range rates and amounts. None may crash or put NaN or
// infinity into the output for finite input, in this block or later ones.
#include "engine_support.h"
#include "flush_denormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

using OutOfRange = FlushDenormals;

std::vector<float> testSignal(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(static_cast<float>(i) * 0.013f) * 0.9f;
    return x;
}

void expectAllFinite(const std::vector<float>& y) {
    for (std::size_t i = 0; i < y.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << "sample " << i;
    }
}

// Outside [2, 1e8] Hz the oscillator stands still at phase 0 and the amount
// has no glide, so the signal passes through whatever is set afterwards.
TEST_F(OutOfRange, UnusableSampleRatePassesTheSignalThrough) {
    const float rates[] = {0.0f, -0.0f, -48000.0f, kNaN, kInf, -kInf, 1.9999999f, 1.0f, 1e-30f,
                           1e-40f, 100000008.0f, 4.8e8f, 1e30f, kMax};
    const std::vector<float> x = testSignal(3000);
    for (float fs : rates) {
        SCOPED_TRACE(fs);
        tremoloEngine e = readyEngine(fs, 5.0f, 100.0f);
        EXPECT_EQ(bits(e.samplePeriod), 0u);
        EXPECT_EQ(bits(e.incTarget), 0u);
        EXPECT_EQ(bits(e.amountCoef), 0u);
        EXPECT_EQ(bits(e.incCoef), 0u);
        EXPECT_EQ(bits(e.lfoPhase), 0u);

        std::vector<float> y = render(e, x, 1000);
        tremoloSetRate(e, 20.0f);
        pluginSetParameter(e, 1, 35.0f);
        const std::vector<float> later = render(e, x, 1000);
        y.insert(y.end(), later.begin(), later.end());
        for (std::size_t i = 0; i < y.size(); ++i) {
            ASSERT_EQ(bits(y[i]), bits(x[i % x.size()])) << "sample " << i;
        }
        EXPECT_EQ(bits(e.lfoPhase), 0u);
    }
}

TEST_F(OutOfRange, SampleRateBoundsAreUsable) {
    for (float fs : {2.0f, 1e8f}) {
        SCOPED_TRACE(fs);
        tremoloEngine e = readyEngine(fs, 1.0f, 100.0f);
        EXPECT_EQ(bits(e.samplePeriod), bits(1.0f / fs));
        EXPECT_GT(e.amountCoef, 0.0f);
        EXPECT_LT(e.amountCoef, 1.0f);
    }
}

// The accepted range ends where the approximate reciprocal would round the
// amount coefficient to 1 (a frozen smoother) or above (a diverging one).
TEST_F(OutOfRange, AmountCoefficientStaysBelowOneOverAcceptedSampleRates) {
    tremoloEngine e{};
    tremoloInit(e);
    for (float fs = 2.0f; fs <= 1e8f; fs = std::nextafter(fs * 1.00003f, kInf)) {
        tremoloReset(e, fs);
        ASSERT_GT(e.amountCoef, 0.0f) << fs;
        ASSERT_LT(e.amountCoef, 1.0f) << fs;
    }
    tremoloReset(e, 1e8f);
    EXPECT_LT(e.amountCoef, 1.0f);
}

TEST_F(OutOfRange, NegativeCountActsAsEmptyBlock) {
    for (int32_t n : {-1, -4096, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(n);
        tremoloEngine e = readyEngine(48000.0f, 1.0f, 50.0f);
        tremoloEngine empty = e;
        tremoloSetRate(e, 3.0f);
        tremoloSetRate(empty, 3.0f);
        tremoloProcess(empty, nullptr, nullptr, 0);

        std::vector<float> sentinel(16, 7.0f);
        tremoloProcess(e, sentinel.data(), sentinel.data(), n);
        expectSameEngine(e, empty);
        for (float v : sentinel) EXPECT_EQ(bits(v), bits(7.0f));
    }
}

TEST_F(OutOfRange, NonFiniteSettingsAreIgnored) {
    struct Row { std::size_t index; float value; };
    const Row rows[] = {
        {0, kNaN}, {0, kInf}, {0, -kInf}, {1, kNaN}, {1, kInf}, {1, -kInf},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "index " << r.index << " value " << r.value);
        tremoloEngine e = readyEngine(48000.0f, 2.5f, 40.0f);
        const tremoloEngine before = e;
        pluginSetParameter(e, r.index, r.value);
        expectSameEngine(e, before);
    }
    tremoloEngine e = readyEngine(48000.0f, 2.5f, 40.0f);
    const tremoloEngine before = e;
    tremoloSetRate(e, kNaN);
    tremoloSetAmount(e, kNaN);
    tremoloSetAmount(e, kInf);
    expectSameEngine(e, before);
}

TEST_F(OutOfRange, AmountIsClampedToTheUnitRange) {
    struct Row { float amount; std::uint32_t expected; };
    const Row rows[] = {
        {-0.5f, bits(0.0f)}, {-kMax, bits(0.0f)}, {1.0000001f, bits(1.0f)}, {2.0f, bits(1.0f)},
        {kMax, bits(1.0f)},  {-0.0f, bits(-0.0f)}, {1e-30f, bits(1e-30f)},  {0.75f, bits(0.75f)},
    };
    for (const Row& r : rows) {
        tremoloEngine e = readyEngine(48000.0f, 1.0f, 50.0f);
        tremoloSetAmount(e, r.amount);
        EXPECT_EQ(bits(e.amountTarget), r.expected) << r.amount;
    }
}

// Rates far outside the mapped range, swinging between extremes at the lowest
// accepted sample rate, keep the phase in [0, 1] and the output finite.
TEST_F(OutOfRange, ExtremeRatesKeepTheOutputFinite) {
    const float rates[] = {kMax, -kMax, 1e30f, -1.0f, 0.0f, kMax, -kMax, 1e-38f, -1e20f};
    for (float fs : {2.0f, 48000.0f}) {
        SCOPED_TRACE(fs);
        tremoloEngine e = readyEngine(fs, 1.0f, 100.0f);
        const std::vector<float> x = testSignal(257);
        for (float rate : rates) {
            tremoloSetRate(e, rate);
            pluginSetParameter(e, 1, rate > 0.0f ? 100.0f : 3.0f);
            expectAllFinite(render(e, x, 64));
            ASSERT_GE(e.lfoPhase, 0.0f) << rate;
            ASSERT_LE(e.lfoPhase, 1.0f) << rate;
            ASSERT_TRUE(std::isfinite(e.incState)) << rate;
        }
    }
}

}  // namespace
