// The engine's numeric primitives at their reference points, compared by bit
// pattern, and floorBits and rcpApprox against exact results over sweeps.
#include "dsp/tremolo.h"
#include "flush_denormals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kMinNormal = std::numeric_limits<float>::min();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

using Primitives = FlushDenormals;

TEST_F(Primitives, SineApproxAtReferencePhases) {
    struct Row { float phase; std::uint32_t expected; };
    const Row rows[] = {
        {0.0f, 0x00000000u},     // 0
        {0.125f, 0x3F3243F7u},   // 0.69634956
        {0.25f, 0x3F800000u},    // 1.0
        {0.5f, 0x80000000u},     // -0.0
        {0.75f, 0xBF800000u},    // -1.0
        {1.25f, 0x3F800000u},    // 1.0, period 1
        {-0.75f, 0x3F800000u},   // 1.0, negative phases wrap too
        {-0.25f, 0xBF800000u},   // -1.0
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bits(sineApprox(r.phase)), r.expected) << "phase " << r.phase;
    }
}

TEST_F(Primitives, SineApproxStaysNearTheSine) {
    // Largest deviation from sin(2*pi*phase) is about 0.0108; a wrong coefficient
    // or quadrant fold shows up far above that.
    double worst = 0.0;
    for (int i = 0; i <= 100000; ++i) {
        const float phase = static_cast<float>(i) * 1e-5f;
        const double dev = std::fabs(static_cast<double>(sineApprox(phase)) - std::sin(2.0 * std::numbers::pi * phase));
        worst = std::fmax(worst, dev);
    }
    EXPECT_LT(worst, 0.0109);
    EXPECT_GT(worst, 0.0107);
}

TEST_F(Primitives, RcpApproxGivesTheAmountCutoff) {
    // 0.15915494 * rcpApprox(0.05): a 50 ms time constant as a cutoff.
    EXPECT_EQ(bits(0.15915494f * rcpApprox(0.05f)), 0x404BB7DDu);
}

TEST_F(Primitives, RcpApproxRelativeErrorOverPositiveNormals) {
    const std::uint32_t first = bits(kMinNormal);
    const std::uint32_t last = bits(std::ldexp(1.0f, 125));
    double worst = 0.0;
    for (std::uint32_t b = first; b < last; b += 997u) {
        const float d = fromBits(b);
        const double exact = 1.0 / static_cast<double>(d);
        const double rel = std::fabs(static_cast<double>(rcpApprox(d)) - exact) / exact;
        worst = std::fmax(worst, rel);
    }
    EXPECT_LT(worst, 1.3e-5);
}

TEST_F(Primitives, SmootherCoefficient) {
    struct Row { float cutoff; float sampleRate; std::uint32_t expected; };
    const Row rows[] = {
        {3.1830971f, 44100.0f, 0x3F7FE24Au},   // 0.99954665
        {3.1830971f, 48000.0f, 0x3F7FE43Bu},   // 0.9995763
        {kInf, 44100.0f, 0x00000000u},         // no smoothing
        {kInf, 48000.0f, 0x00000000u},
        {159154960.0f, 48000.0f, 0x00000000u}, // first float above the limit
    };
    for (const Row& r : rows) {
        const float k = 0.15915494f * r.sampleRate;
        EXPECT_EQ(bits(smootherCoef(r.cutoff, k)), r.expected) << r.cutoff << " Hz at " << r.sampleRate;
    }
    // The limit itself still smooths.
    EXPECT_GT(smootherCoef(159154944.0f, 0.15915494f * 48000.0f), 0.0f);
}

TEST_F(Primitives, SmootherStep) {
    struct Row { float state, target, coef; std::uint32_t expected; };
    const Row rows[] = {
        {0.25f, 0.75f, 0.0f, bits(0.75f)},   // coefficient 0: exactly the target
        {-3e30f, 2.5f, 0.0f, bits(2.5f)},
        {0.0f, 1.0f, 0.5f, bits(0.5f)},      // (0 - 1) * 0.5 + 1
        {1.0f, 0.0f, 0.75f, bits(0.75f)},
        {0.5f, 0.5f, 0.9995763f, bits(0.5f)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bits(smootherStep(r.state, r.target, r.coef)), r.expected)
            << r.state << " -> " << r.target << " coef " << r.coef;
    }
}

// floorBits must equal the true floor for every finite float, subnormals
// included when they are not flushed.
void expectFloorMatches(float p, bool daz) {
    const float operand = (daz && std::fabs(p) < kMinNormal) ? std::copysign(0.0f, p) : p;
    const float expected = std::floor(operand);
    ASSERT_EQ(bits(floorBits(p)), bits(expected)) << "p = " << p << " (bits 0x" << std::hex << bits(p) << ")";
}

void sweepFloor(bool daz) {
    const float special[] = {
        0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 2.0f, -2.0f,
        std::nextafter(1.0f, 0.0f), -std::nextafter(1.0f, 0.0f),
        std::nextafter(1.0f, 2.0f), -std::nextafter(1.0f, 2.0f),
        8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, -8388609.0f,
        16777216.0f, -16777216.0f, 1e30f, -1e30f, kMax, -kMax,
        kMinNormal, -kMinNormal, kDenormMin, -kDenormMin, 1e-40f, -1e-40f,
        0.99999994f, -0.99999994f, 123.456f, -123.456f,
    };
    for (float p : special) {
        expectFloorMatches(p, daz);
    }
    // Every 4099th pattern of both signs: all exponents, mantissas with and
    // without fractional bits.
    for (std::uint64_t b = 0; b < 0x100000000ull; b += 4099u) {
        const float p = fromBits(static_cast<std::uint32_t>(b));
        if (std::isfinite(p)) {
            expectFloorMatches(p, daz);
        }
    }
    // Every float in [-4, 4] near the integers, where the last step decides.
    for (float base = -4.0f; base <= 4.0f; base += 1.0f) {
        float p = base;
        for (int i = 0; i < 64; ++i) p = std::nextafter(p, -kInf);
        for (int i = 0; i < 128; ++i, p = std::nextafter(p, kInf)) {
            expectFloorMatches(p, daz);
        }
    }
}

TEST(FloorBits, MatchesFloorOverSweep) { sweepFloor(false); }

using FloorBitsFlushed = FlushDenormals;
TEST_F(FloorBitsFlushed, MatchesFloorOfFlushedOperand) { sweepFloor(true); }

}  // namespace
