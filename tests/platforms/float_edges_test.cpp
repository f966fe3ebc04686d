// The few places where x86-64 and arm64 do not give the same bits, each held
// to the rule of the platform it runs on, with inputs built to reach them.
//
// With denormals flushed, MXCSR's flush-to-zero asks whether a result is tiny
// after rounding, the FPCR's FZ before it: an exact product just under the
// smallest normal float 2^-126, close enough to round up to it, is 2^-126 on
// x86-64 and 0 on arm64. Sums cannot land there (an exact sum below 2^-126 is a
// subnormal, flushed on both), so only the engine's products can. And an
// invalid operation (0 * inf, inf - inf) gives each platform's default NaN.
//
// The expected values are worked out here in double precision, where the
// product of two floats is exact, from each platform's rule.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "dsp/tremolo.h"
#include "host/float_mode.h"
#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/process_block.h"
#include "host/reference.h"

namespace {

constexpr double kSmallestNormal = 0x1p-126;
// Exact results from here up to 2^-126 round to 2^-126 (24-bit rounding with
// an unbounded exponent: half a unit of the binade below).
constexpr double kRoundsToSmallestNormal = 0x1p-126 - 0x1p-151;

struct FlushRule {
    bool beforeRounding;
    uint32_t defaultNan;
};
constexpr FlushRule kX86_64{false, 0xFFC00000u};   // MXCSR FTZ | DAZ
constexpr FlushRule kArm64{true, 0x7FC00000u};     // FPCR FZ
#if LT_ARM64
constexpr FlushRule kThisPlatform = kArm64;
constexpr FlushRule kOtherPlatform = kX86_64;
#else
constexpr FlushRule kThisPlatform = kX86_64;
constexpr FlushRule kOtherPlatform = kArm64;
#endif

bool inEdge(double exact) { return std::fabs(exact) >= kRoundsToSmallestNormal && std::fabs(exact) < kSmallestNormal; }

// a * b under the rule, for finite normal a and b.
float product(const FlushRule& rule, float a, float b) {
    const double exact = static_cast<double>(a) * static_cast<double>(b);
    const bool tiny = std::fabs(exact) < (rule.beforeRounding ? kSmallestNormal : kRoundsToSmallestNormal);
    return tiny ? std::copysign(0.0f, static_cast<float>(exact)) : static_cast<float>(exact);
}

// a + b under the rule, for operands whose exact sum a double holds.
float sum(float a, float b) {
    const double exact = static_cast<double>(a) + static_cast<double>(b);
    if (exact == 0.0) return a + b;   // the sign of an exact zero
    return std::fabs(exact) < kSmallestNormal ? std::copysign(0.0f, static_cast<float>(exact))
                                              : static_cast<float>(exact);
}

// A processor at 48 kHz whose amount is exactly 1 from the first sample on:
// the state set, taken over by a call without samples, and a reactivation,
// which starts the smoother at its target and the phase at 0. Then the gain of
// sample i is g = (1 + w) - 1, w the sine.
struct FullAmount {
    host::Processor p;
    bool ready = false;
    explicit FullAmount(float rateHz) {
        host::MemoryStream stream(host::stateBlob(rateHz, 100.0f));
        host::ProcessBlock empty(0);
        ready = p.start(48000) && p.component->lpVtbl->setState(p.component, stream.stream()) == vst::kResultOk &&
                p.process(empty) == vst::kResultOk && p.setActive(false) == vst::kResultOk &&
                p.setActive(true) == vst::kResultOk;
    }
    std::vector<float> render(const std::vector<float>& x) {
        host::ProcessBlock block(static_cast<int32_t>(x.size()));
        block.input = x;
        block.setSamples(static_cast<int32_t>(x.size()));
        EXPECT_EQ(p.process(block), vst::kResultOk);
        return block.output;
    }
};

constexpr float kRate = 20.0f;
constexpr int32_t kSamples = 4096;

// The gains of the first block: with input 1, y = g * 1 + 1 = 1 + w exactly.
std::vector<double> gains() {
    FullAmount probe(kRate);
    EXPECT_TRUE(probe.ready);
    const std::vector<float> y = probe.render(std::vector<float>(kSamples, 1.0f));
    std::vector<double> g(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) g[i] = static_cast<double>(y[i]) - 1.0;
    return g;
}

TEST(FloatEdges, TinyInputTimesTheGainNextToTheSmallestNormal) {
    const std::vector<double> g = gains();
    // For each gain an input near 2^-126 / |g|, one whose exact product with
    // the gain falls on the edge where one can be found.
    std::vector<float> x(g.size(), 0.5f);
    std::vector<std::size_t> edges;
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i] == 0.0) continue;
        float candidate = static_cast<float>(kSmallestNormal / std::fabs(g[i]));
        x[i] = candidate;
        // Rounded up, the product is above 2^-126; one unit down it is far below the edge.
        if (!inEdge(g[i] * candidate)) candidate = std::nextafter(candidate, 0.0f);
        if (inEdge(g[i] * candidate) && candidate >= static_cast<float>(kSmallestNormal)) {
            x[i] = candidate;
            edges.push_back(i);
        }
    }
    ASSERT_FALSE(edges.empty()) << "no input reaches the edge";

    FullAmount subject(kRate);
    ASSERT_TRUE(subject.ready);
    const std::vector<float> y = subject.render(x);
    int parting = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const float gi = static_cast<float>(g[i]);
        const float want = sum(product(kThisPlatform, gi, x[i]), x[i]);
        ASSERT_EQ(std::bit_cast<uint32_t>(y[i]), std::bit_cast<uint32_t>(want))
            << "sample " << i << " gain " << g[i] << " input " << x[i];
        if (want != sum(product(kOtherPlatform, gi, x[i]), x[i])) ++parting;
    }
    // Every edge sample is one where the platforms part, and no other is.
    EXPECT_EQ(parting, static_cast<int>(edges.size()));
    const std::size_t i = edges.front();
    const float gi = static_cast<float>(g[i]);
    std::printf("%d of %d samples on the edge; e.g. sample %zu: gain %08X input %08X -> x86-64 %08X, arm64 %08X\n",
                parting, kSamples, i, std::bit_cast<uint32_t>(gi), std::bit_cast<uint32_t>(x[i]),
                std::bit_cast<uint32_t>(sum(product(kX86_64, gi, x[i]), x[i])),
                std::bit_cast<uint32_t>(sum(product(kArm64, gi, x[i]), x[i])));
}

TEST(FloatEdges, InvalidOperationsGiveTheDefaultNan) {
    const std::vector<double> g = gains();
    FullAmount subject(kRate);
    ASSERT_TRUE(subject.ready);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> y = subject.render(std::vector<float>(kSamples, inf));
    bool sawNan = false;
    for (std::size_t i = 0; i < y.size(); ++i) {
        // g * inf + inf: +inf for g > 0; 0 * inf or -inf + inf, both invalid, otherwise.
        const uint32_t want = g[i] > 0.0 ? std::bit_cast<uint32_t>(inf) : kThisPlatform.defaultNan;
        sawNan = sawNan || g[i] <= 0.0;
        ASSERT_EQ(std::bit_cast<uint32_t>(y[i]), want) << "sample " << i << " gain " << g[i];
    }
    EXPECT_TRUE(sawNan) << "the block never reaches a gain of 0 or below";
}

// The amount's decay to zero: each step is (a - 0) * coef + 0, so the step
// from the last normal value can land on the edge. Reached through the engine
// directly with a target just above it; the module's output does not show the
// difference (a gain of about 2^-126 times a normal input is lost in the sum).
TEST(FloatEdges, AmountDecayNextToTheSmallestNormal) {
    int reached = 0;
    for (float sampleRate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
        SCOPED_TRACE(sampleRate);
        tremoloEngine probe{};
        tremoloInit(probe);
        tremoloReset(probe, sampleRate);
        const float coef = probe.amountCoef;
        float start = static_cast<float>(kSmallestNormal / static_cast<double>(coef));
        if (!inEdge(static_cast<double>(start) * coef)) start = std::nextafter(start, 0.0f);
        if (!inEdge(static_cast<double>(start) * coef)) continue;
        ++reached;

        tremoloEngine e{};
        tremoloInit(e);
        tremoloSetAmount(e, start);
        tremoloReset(e, sampleRate);
        ASSERT_EQ(e.amountState, start);
        tremoloSetAmount(e, 0.0f);
        float x = 0.25f, y = 0.0f;
        {
            const host::FloatModeScope mode;
            tremoloProcess(e, &x, &y, 1);
        }
        EXPECT_EQ(std::bit_cast<uint32_t>(e.amountState), std::bit_cast<uint32_t>(product(kThisPlatform, start, coef)))
            << "from " << std::bit_cast<uint32_t>(start) << " times coefficient " << std::bit_cast<uint32_t>(coef);
        EXPECT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(x)) << "the output does not show it";
        std::printf("%g Hz: amount %08X times coefficient %08X -> x86-64 %08X, arm64 %08X\n",
                    static_cast<double>(sampleRate), std::bit_cast<uint32_t>(start), std::bit_cast<uint32_t>(coef),
                    std::bit_cast<uint32_t>(product(kX86_64, start, coef)),
                    std::bit_cast<uint32_t>(product(kArm64, start, coef)));
    }
    EXPECT_GT(reached, 0) << "no sample rate's coefficient reaches the edge";
}

// Whole decays from the amounts the scenarios use, step by step at the
// scenarios' sample rates, against this platform's rule; whether the other
// platform's rule parts from it anywhere is printed.
TEST(FloatEdges, AmountDecaysFromScenarioAmounts) {
    for (float sampleRate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        tremoloEngine probe{};
        tremoloInit(probe);
        tremoloReset(probe, sampleRate);
        const float coef = probe.amountCoef;
        for (float start : {1.0f, 0.731f, 0.5f, 0.25f}) {
            SCOPED_TRACE(testing::Message() << sampleRate << " Hz from " << start);
            std::vector<float> steps;
            {
                const host::FloatModeScope mode;
                for (float a = start; a != 0.0f;) {
                    a = smootherStep(a, 0.0f, coef);
                    steps.push_back(a);
                }
            }
            float mine = start, other = start;
            std::size_t parted = 0;
            for (std::size_t k = 0; k < steps.size(); ++k) {
                mine = product(kThisPlatform, mine, coef);
                other = product(kOtherPlatform, other, coef);
                ASSERT_EQ(std::bit_cast<uint32_t>(steps[k]), std::bit_cast<uint32_t>(mine)) << "step " << k;
                if (mine != other) ++parted;
            }
            if (parted != 0)
                std::printf("%g Hz from %g: the platforms part at %zu of %zu steps\n", static_cast<double>(sampleRate),
                            static_cast<double>(start), parted, steps.size());
        }
    }
}

}  // namespace
