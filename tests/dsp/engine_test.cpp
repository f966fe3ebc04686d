// The engine in its contract: set-up values, rendered signals, smoother timing,
// block handling and the increment floor, all compared by bit pattern and run
// with flush-to-zero and denormals-are-zero as in the process callback.
#include "engine_support.h"
#include "flush_denormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Checks the tremolo engine by running short signals through it and comparing samples and the
// engine record with values worked out separately. Most tests get their engine from readyEngine,
// which resets last, so the amount starts settled at its target; a parameter set after that starts
// a glide or waits for the next block start. Each sample first steps the phase and the amount,
// then gives y = g * x + x with g = a * (1 + sine) - |a|. Phase, amount and increment live in the
// record and carry over between calls, which is why many tests compare the record as well as the
// samples. Every test builds its own engines, so order does not matter.
constexpr float kInf = std::numeric_limits<float>::infinity();

using TremoloEngine = FlushDenormals;

// The infinite limits and cutoff mean that the increment is neither clamped nor smoothed by
// default. The amount target of 1 is also the setting that
// FullAmountAtOneHertzRendersTheReferenceSignal relies on, as it sets no parameters.
TEST_F(TremoloEngine, InitSetsTheSettings) {
    tremoloEngine e{};
    tremoloInit(e);
    EXPECT_EQ(bits(e.incCutoff), bits(kInf));
    EXPECT_EQ(bits(e.incMin), bits(-kInf));
    EXPECT_EQ(bits(e.incMax), bits(kInf));
    EXPECT_EQ(bits(e.rate), bits(1.0f));
    EXPECT_EQ(bits(e.amountCutoff), 0x404BB7DDu);
    EXPECT_EQ(bits(e.amountTarget), bits(1.0f));
}

TEST_F(TremoloEngine, ResetAtCommonSampleRates) {
    struct Row { float sampleRate; std::uint32_t samplePeriod, amountCoef; };
    const Row rows[] = {
        {44100.0f, 0x37BE37C6u, 0x3F7FE24Au},   // 2.2675737e-05, 0.99954665
        {48000.0f, 0x37AEC33Eu, 0x3F7FE43Bu},   // 2.0833333e-05, 0.9995763
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sampleRate);
        const tremoloEngine e = readyEngine(r.sampleRate, 1.0f, 0.0f);
        // Starting from a copy leaves the two cutoffs and the two increment limits equal to e's
        // own values; InitSetsTheSettings is the test that pins those four. The fields assigned
        // below are the ones this test really checks.
        tremoloEngine expected = e;
        // A coefficient of 0 keeps nothing of the old increment, so the increment reaches its
        // target in a single sample.
        expected.incCoef = 0.0f;
        expected.samplePeriod = std::bit_cast<float>(r.samplePeriod);
        expected.incTarget = expected.samplePeriod;   // rate 1 Hz
        expected.incState = expected.samplePeriod;
        expected.rate = 1.0f;
        expected.ratePrev = 1.0f;
        expected.amountCoef = std::bit_cast<float>(r.amountCoef);
        expected.amountTarget = 0.0f;
        expected.amountState = 0.0f;
        expected.lfoPhase = 0.0f;
        expectSameEngine(e, expected);
    }
}

// Reset has to take the current settings as the settled state: the amount jumps to its target, the
// increment to the new sample period times the rate, and the phase to 0.
TEST_F(TremoloEngine, ResetDropsGlideAndPhase) {
    tremoloEngine e = readyEngine(48000.0f, 2.0f, 0.0f);
    std::vector<float> x(1000, 1.0f);
    // Set after the reset inside readyEngine, so the amount starts gliding from 0. After 1000
    // samples it has reached only about 0.35 and the phase about 1000 * 2 / 48000 = 0.042. The two
    // assertions after the render confirm that there is something for the reset to drop.
    pluginSetParameter(e, 1, 100.0f);
    render(e, x, 1000);
    ASSERT_NE(e.lfoPhase, 0.0f);
    ASSERT_LT(e.amountState, 1.0f);
    tremoloReset(e, 96000.0f);
    EXPECT_EQ(bits(e.lfoPhase), 0u);
    EXPECT_EQ(bits(e.amountState), bits(1.0f));
    EXPECT_EQ(bits(e.ratePrev), bits(2.0f));
    EXPECT_EQ(bits(e.incState), bits(e.samplePeriod * 2.0f));
}

TEST_F(TremoloEngine, FullAmountAtOneHertzRendersTheReferenceSignal) {
    for (const tremoloPath path : availablePaths()) {
        SCOPED_TRACE(static_cast<int>(path));
        tremoloEngine e{};
        tremoloInit(e);   // amount target 1.0, rate 1 Hz
        tremoloReset(e, 48000.0f);
        const std::vector<float> x(48000, 1.0f);
        const std::vector<float> y = render(e, x, 48000, path);

        // The phase steps before the gain is formed, so the first sample already sits at 1/48000
        // of a cycle: the gain is 1 + 2 * pi / 48000, about 1.000131, and not 1.
        EXPECT_EQ(bits(y[0]), 0x3F80044Au);       // 1.0001309
        // After 12000 steps the phase is at a quarter cycle, where the sine is 1 and the gain 2.
        // Sample 35999 is at about three quarters, where the gain nearly vanishes; the rounding of
        // the summed phase keeps it from being exactly 0 there.
        EXPECT_EQ(bits(y[11999]), bits(2.0f));
        EXPECT_EQ(bits(y[35999]), 0x36100000u);   // 2.1457672e-06
        EXPECT_EQ(bits(*std::max_element(y.begin(), y.end())), bits(2.0f));
        EXPECT_EQ(bits(*std::min_element(y.begin(), y.end())), bits(0.0f));
        // The float32 phase sum runs slightly fast.
        EXPECT_EQ(bits(e.lfoPhase), 0x3A28F70Bu);   // 0.00064455037
    }
}

// At a settled amount a the gain swings between 1 - a and 1 + a, so 50 % gives 0.5 to 1.5. One
// second at 1 Hz covers a full cycle and so meets both extremes.
TEST_F(TremoloEngine, GainRangeFollowsTheAmount) {
    struct Row { float amountPercent; float lowest, highest; };
    const Row rows[] = {
        {100.0f, 0.0f, 2.0f},
        {50.0f, 0.5f, 1.5f},
        {0.0f, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.amountPercent);
        tremoloEngine e = readyEngine(48000.0f, 1.0f, r.amountPercent);
        const std::vector<float> y = render(e, std::vector<float>(48000, 1.0f), 4096);
        EXPECT_EQ(bits(*std::min_element(y.begin(), y.end())), bits(r.lowest));
        EXPECT_EQ(bits(*std::max_element(y.begin(), y.end())), bits(r.highest));
    }
}

// Measures the amount smoother's time constant, the point where a step from 0 to 1 has covered
// 63.2 % of the way. With a coefficient c that takes -1 / ln(c) samples: 0.9995763 gives about
// 2359.7, so sample 2360 is the first past it, and 0.99954665 gives about 2205.3, so sample 2206.
TEST_F(TremoloEngine, AmountStepCrossesOneMinusInverseE) {
    struct Row { float sampleRate; int sample; };   // 1-based sample count
    const Row rows[] = {{44100.0f, 2206}, {48000.0f, 2360}};
    const double threshold = 1.0 - std::exp(-1.0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sampleRate);
        tremoloEngine e = readyEngine(r.sampleRate, 1.0f, 0.0f);
        pluginSetParameter(e, 1, 100.0f);
        int crossed = 0;
        // Blocks of one sample let the amount be read after every step. If the threshold is not
        // met within 10000 samples, crossed stays 0 and the comparison fails.
        for (int i = 1; i <= 10000 && crossed == 0; ++i) {
            const float x = 1.0f;
            float y = 0.0f;
            tremoloProcess(e, &x, &y, 1);
            if (static_cast<double>(e.amountState) > threshold) crossed = i;
        }
        EXPECT_EQ(crossed, r.sample);
    }
}

TEST_F(TremoloEngine, AmountDecaysToExactZeroUnderFlushToZero) {
    tremoloEngine e = readyEngine(48000.0f, 1.0f, 50.0f);
    pluginSetParameter(e, 1, 0.0f);
    long samples = 0;
    // The cap ends the loop if the amount stalls above zero; the expected length is a little over
    // 200000 samples.
    while (e.amountState != 0.0f && samples < 400000) {
        const float x = 1.0f;
        float y = 0.0f;
        tremoloProcess(e, &x, &y, 1);
        ++samples;
        ASSERT_TRUE(e.amountState == 0.0f || e.amountState >= std::numeric_limits<float>::min())
            << "subnormal amount after " << samples << " samples";
    }
    // The smoother's rule from 0.5 towards 0 with the 48 kHz coefficient, run
    // here under the same flush-to-zero: about 4.3 s.
    const float coef = std::bit_cast<float>(0x3F7FE43Bu);
    long expected = 0;
    // This loop ends only because the fixture sets flush-to-zero. With gradual underflow, a
    // subnormal of fewer than about 1180 units in the last place would round back to itself when
    // multiplied by 0.9995763, and the value would never reach 0.
    for (float a = 0.5f; a != 0.0f; a = (a - 0.0f) * coef + 0.0f) ++expected;
    EXPECT_EQ(samples, expected);
    // With denormals-are-zero a subnormal compares equal to 0, so the loop condition alone cannot
    // tell the two apart. The bit pattern shows that a true positive zero is stored.
    EXPECT_EQ(bits(e.amountState), 0u);

    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.8f;
    const std::vector<float> y = render(e, x, 512);
    // Once the amount is exactly 0 the gain term is 0 and y = 0 * x + x returns the input bits,
    // although the oscillator keeps running.
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
}

// Normal finite samples of every magnitude and both signs, and zeros.
std::vector<float> assortedInput() {
    // The signed zeros matter: -0 comes back as -0 only if the gain term is +0, since -0 * -0 + -0
    // would give +0.
    std::vector<float> x = {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                            -std::numeric_limits<float>::min(), 1e-30f, -7.5e25f};
    // The fixed seed makes the sequence repeatable, and the unsigned multiplication wraps by
    // definition. Reading the state as a float's bit pattern spreads the samples over the whole
    // exponent range.
    std::uint32_t state = 12345u;
    while (x.size() < 20000) {
        state = state * 1664525u + 1013904223u;
        const float v = std::bit_cast<float>(state);
        // Subnormals are left out because denormals-are-zero would turn them into zeros, and
        // infinities because 0 * infinity is NaN; neither could come back unchanged.
        if (std::isnormal(v)) x.push_back(v);
    }
    return x;
}

// The rows cover slow, fast and standing oscillators: 0.01 Hz at 192 kHz is below the increment
// floor, the other rows move. Blocks of 333 leave a last block of 20 samples out of 20000, so a
// short tail is covered too.
TEST_F(TremoloEngine, ZeroAmountPassesInputUnchanged) {
    struct Row { float sampleRate, rateHz; };
    const Row rows[] = {{44100.0f, 1.0f}, {48000.0f, 0.01f}, {48000.0f, 20.0f}, {96000.0f, 7.3f}, {192000.0f, 0.01f}};
    const std::vector<float> x = assortedInput();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rateHz << " Hz at " << r.sampleRate);
        tremoloEngine e = readyEngine(r.sampleRate, r.rateHz, 0.0f);
        const std::vector<float> y = render(e, x, 333);
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    }
}

TEST_F(TremoloEngine, BlockSizeAndInPlaceDoNotChangeTheOutput) {
    const std::vector<float> x = [] {
        std::vector<float> v(20000);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<float>(i) * 0.031f);
        return v;
    }();
    tremoloEngine ref = readyEngine(44100.0f, 13.0f, 70.0f);
    pluginSetParameter(ref, 1, 20.0f);   // a glide in progress
    // One call over the whole signal is the yardstick. Both parameters are set before the first
    // block in each run, so the block size is the only thing that could shift when they take
    // effect.
    const std::vector<float> expected = render(ref, x, static_cast<int>(x.size()));

    struct Row { int blockSize; bool inPlace; };
    const Row rows[] = {{1, false}, {7, false}, {512, false}, {20000, true}, {1, true}, {333, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "block " << r.blockSize << (r.inPlace ? " in place" : ""));
        tremoloEngine e = readyEngine(44100.0f, 13.0f, 70.0f);
        pluginSetParameter(e, 1, 20.0f);
        std::vector<float> y;
        // render writes to a separate buffer, so the in-place rows make the calls themselves with
        // the same pointer for input and output.
        if (r.inPlace) {
            y = x;
            for (std::size_t start = 0; start < y.size(); start += static_cast<std::size_t>(r.blockSize)) {
                const std::size_t n = std::min(y.size() - start, static_cast<std::size_t>(r.blockSize));
                tremoloProcess(e, y.data() + start, y.data() + start, static_cast<int32_t>(n));
            }
        } else {
            y = render(e, x, r.blockSize);
        }
        EXPECT_EQ(std::memcmp(expected.data(), y.data(), x.size() * sizeof(float)), 0);
        // Equal samples are not enough: the record must also end up the same, or the following
        // block would differ.
        expectSameEngine(e, ref);
    }
}

// Setting a rate only stores it; the next block start turns it into a new increment target. The
// phase is carried on from where it was, so the sine changes speed without a step.
TEST_F(TremoloEngine, RateChangeTakesEffectAtTheNextBlockWithoutPhaseJump) {
    tremoloEngine e = readyEngine(48000.0f, 1.0f, 100.0f);
    render(e, std::vector<float>(10000, 1.0f), 10000);
    const float phaseBefore = e.lfoPhase;
    const float oldInc = e.incState;

    tremoloSetRate(e, 5.0f);
    EXPECT_EQ(bits(e.incTarget), bits(oldInc)) << "a new rate waits for the block start";

    const float x = 1.0f;
    float y = 0.0f;
    tremoloProcess(e, &x, &y, 1);
    const float newInc = e.samplePeriod * 5.0f;
    EXPECT_EQ(bits(e.incState), bits(newInc));
    // The same single float addition as in the engine, so the bits can match. The phase is near
    // 10000 / 48000 = 0.21 here, far from the wrap at 1.
    EXPECT_EQ(bits(e.lfoPhase), bits(phaseBefore + newInc));
}

TEST_F(TremoloEngine, EmptyBlockRunsOnlyTheBlockStart) {
    tremoloEngine e = readyEngine(48000.0f, 1.0f, 0.0f);
    tremoloSetRate(e, 3.0f);
    tremoloEngine expected = e;
    expected.ratePrev = 3.0f;
    // The target is the rounded sample period times 3, which lands one float below the nearest
    // float to 6.25e-05. Computing it as 3 / 48000 would fail here. incState is not changed in the
    // expected record, because only a processed sample moves it.
    expected.incTarget = std::bit_cast<float>(0x3883126Eu);   // 6.2499996e-05
    tremoloProcess(e, nullptr, nullptr, 0);
    expectSameEngine(e, expected);
}

TEST_F(TremoloEngine, IncrementFloorStopsTheOscillator) {
    {
        // The target keeps its tiny value; it is the phase that does not move. At phase 0 the sine
        // is 0, so g = 1 * (1 + 0) - 1 = 0 and the signal passes unchanged even at full amount.
        tremoloEngine e = readyEngine(192000.0f, 0.01f, 100.0f);
        EXPECT_EQ(bits(e.incTarget), 0x335FB23Bu);   // 5.2083333e-08, below 6e-8
        const std::vector<float> x = assortedInput();
        const std::vector<float> y = render(e, x, 4096);
        EXPECT_EQ(bits(e.lfoPhase), 0u);
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    }
    // Where the floor lies: below about 0.01152 Hz at 192 kHz and 0.010584 Hz at 176.4 kHz.
    struct Row { float sampleRate, rateHz; bool moves; };
    // The magnitude of the increment decides: 0.0115 / 192000 is 5.99e-08 and holds the phase,
    // 0.0116 / 192000 is 6.04e-08 and moves it, and the negative rates behave alike.
    const Row rows[] = {
        {192000.0f, 0.0115f, false}, {192000.0f, 0.0116f, true},
        {176400.0f, 0.0105f, false}, {176400.0f, 0.0106f, true},
        {48000.0f, 0.01f, true},     {192000.0f, -0.0115f, false}, {192000.0f, -0.0116f, true},
        // At 2^17 Hz the sample period is exact, so these rates give increments of
        // exactly the floor (which moves) and the float just below it.
        {131072.0f, 5.9999998e-08f * 131072.0f, true},
        {131072.0f, std::nextafter(5.9999998e-08f, 0.0f) * 131072.0f, false},
    };
    for (const Row& r : rows) {
        tremoloEngine e = readyEngine(r.sampleRate, r.rateHz, 100.0f);
        render(e, std::vector<float>(16, 1.0f), 16);
        // Sixteen steps just above the floor add up to only about 1e-06 of a cycle, so a moving
        // phase cannot have come round to 0 again.
        EXPECT_EQ(e.lfoPhase != 0.0f, r.moves) << r.rateHz << " Hz at " << r.sampleRate;
    }
}

// Every operation of the gain stage and the amount smoother, sample for sample,
// where the phase and the sine are known exactly: at 48 kHz the increments of
// 6000 Hz and 12000 Hz are exactly 1/8 and 1/4, so the phase visits eighths of
// a cycle, whose sine values follow from the worked ones (sineApprox(0.375)
// folds to the same angle as 0.125). The amount glides with the documented
// coefficient; input of many magnitudes and both signs; a rate of 0 holds the
// phase. Each segment starts a block, whatever the block size. The mono entry
// and channel lists of 1 to 3 channels, each channel its own input, take the
// same gains.
TEST_F(TremoloEngine, GainsFollowTheRulesSampleForSample) {
    const float s = std::bit_cast<float>(0x3F3243F7u);   // sineApprox(0.125) = 0.69634956
    // Indexed by the phase in eighths of a cycle after the step for the current sample.
    const float sineOfEighth[8] = {0.0f, s, 1.0f, s, -0.0f, -s, -1.0f, -s};
    const float coef = std::bit_cast<float>(0x3F7FE43Bu);   // amountCoef at 48 kHz
    // Channel c's input is the mono input times an exact power of two.
    const float channelScale[] = {1.0f, -4.0f, 0.5f};
    struct Segment { float rateHz; float amountPercent; int eighthsPerSample; float target; int samples; };
    // Some lengths are odd so that vector loops are left with a remainder. The last segment stops
    // after 777 samples with the amount still gliding, at about 0.36, so the final record is
    // compared in mid-glide.
    const Segment segments[] = {
        {6000.0f, 100.0f, 1, 1.0f, 9001},    // gliding up from 0
        {12000.0f, 100.0f, 2, 1.0f, 30000},  // settles at 1 on the way
        {6000.0f, 50.0f, 1, 0.5f, 5003},     // gliding down
        {0.0f, 50.0f, 0, 0.5f, 3000},        // phase held
        {12000.0f, 0.0f, 2, 0.0f, 777},
    };
    for (const tremoloPath path : availablePaths()) {
        for (const int blockSize : {1, 7, 8, 64, 512, 4096}) {
            for (const int channels : {0, 1, 2, 3}) {   // 0: the mono entry
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", block " << blockSize
                                                << ", channels " << channels);
                tremoloEngine e = readyEngine(48000.0f, 6000.0f, 0.0f);
                int eighths = 0;
                float a = 0.0f;
                std::uint32_t n = 0;
                for (const Segment& seg : segments) {
                    // Each segment is rendered by its own call, so the new rate applies from its
                    // first sample. Inside one call it would wait for the next block.
                    pluginSetParameter(e, 0, seg.rateHz);
                    pluginSetParameter(e, 1, seg.amountPercent);
                    std::vector<std::vector<float>> xs(static_cast<std::size_t>(channels > 0 ? channels : 1),
                                                       std::vector<float>(static_cast<std::size_t>(seg.samples)));
                    for (std::size_t i = 0; i < xs[0].size(); ++i) {
                        // Runs through 23 values from -11 * 0.173 to 11 * 0.173, zero included. As
                        // 23 and 8 have no common factor, each value meets every phase that a
                        // moving segment visits.
                        const float v = static_cast<float>(static_cast<int>(n++ % 23u) - 11) * 0.173f;
                        for (std::size_t c = 0; c < xs.size(); ++c) xs[c][i] = v * channelScale[c];
                    }
                    const std::vector<std::vector<float>> ys =
                        channels == 0 ? std::vector<std::vector<float>>{render(e, xs[0], blockSize, path)}
                                      : renderChannels(e, xs, blockSize, path);
                    for (std::size_t i = 0; i < xs[0].size(); ++i) {
                        // The phase steps first, as in the engine. The five segments leave the
                        // count at 1, 1, 4, 4 and 6, so the held segment stays at half a cycle and
                        // the run ends at phase 0.75.
                        eighths = (eighths + seg.eighthsPerSample) % 8;
                        a = (a - seg.target) * coef + seg.target;
                        // Keep the operations in this order. For an amount of 0 or more this
                        // equals a * sine on paper, but it rounds differently and the comparison
                        // is by bits. With a = 0.5 and sine 1 it is 0.5 * 2 - 0.5 = 0.5, so the
                        // output is 1.5 times the input.
                        const float g = a * (1.0f + sineOfEighth[eighths]) - std::fabs(a);
                        for (std::size_t c = 0; c < xs.size(); ++c) {
                            ASSERT_EQ(bits(ys[c][i]), bits(g * xs[c][i] + xs[c][i]))
                                << "sample " << i << " of rate " << seg.rateHz << ", channel " << c;
                        }
                    }
                }
                tremoloEngine expected = e;
                expected.lfoPhase = static_cast<float>(eighths) * 0.125f;
                expected.amountState = a;
                expected.amountTarget = 0.0f;
                expected.rate = expected.ratePrev = 12000.0f;
                expected.incState = expected.incTarget = 0.25f;
                expectSameEngine(e, expected);
            }
        }
    }
}

// Two channels: every output is what it would be if all inputs were read
// before any output was written, whatever buffers the host shares between
// them or lets overlap: each channel's output is the mono run of its own
// input, and where both outputs are one buffer the second channel's is kept.
// With no channels the engine advances alone. Expected values are mono runs of
// the same engine.
TEST_F(TremoloEngine, TwoChannelsEachReadTheirOwnInput) {
    constexpr std::size_t kN = 1000;
    // A shift of 5 against 1000 samples makes an input and an output share 995 of them. A region
    // has room for twice the shift, which the row with both outputs in one input needs.
    constexpr std::size_t kShift = 5;
    constexpr std::size_t kRegion = kN + 2 * kShift;
    const tremoloEngine start = [] {
        tremoloEngine e = readyEngine(44100.0f, 7.0f, 90.0f);
        pluginSetParameter(e, 1, 30.0f);   // a glide in progress
        return e;
    }();
    std::vector<float> x0(kN), x1(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        x0[i] = std::sin(static_cast<float>(i) * 0.05f);
        x1[i] = std::cos(static_cast<float>(i) * 0.021f) * 0.5f;
    }
    // The mono engine on x, and its record afterwards.
    auto mono = [&](const std::vector<float>& x, tremoloEngine* after = nullptr) {
        tremoloEngine e = start;
        std::vector<float> y(x.size());
        referenceProcess(e, x.data(), y.data(), static_cast<int32_t>(x.size()));
        if (after != nullptr) *after = e;
        return y;
    };
    // The record does not depend on the input, so the one left by the run on x0 is the expected
    // record for every row, even the one without channels.
    tremoloEngine advanced{};
    const std::vector<float> a0 = mono(x0, &advanced);
    const std::vector<float> a1 = mono(x1);
    // A region of kRegion samples: `base` (or zeros) with v written from `at` on.
    auto region = [&](const std::vector<float>& v, std::size_t at = 0, std::vector<float> base = {}) {
        base.resize(kRegion);
        std::copy(v.begin(), v.end(), base.begin() + static_cast<std::ptrdiff_t>(at));
        return base;
    };
    const std::vector<float> none;
    const std::vector<float> usual[4] = {region(x0), region(x1), region(none), region(none)};

    // Four regions, starting as x0, x1 and two of zeros unless the row says
    // otherwise; each channel's x and y point into them.
    struct Place { std::size_t region, offset; };
    // x[c] and y[c] give the region and offset that channel c reads and writes. want holds the
    // four regions after the run; an empty entry in start means the usual content.
    struct Row {
        const char* what;
        bool ahead;   // an output ahead inside an input: one call, since a host's next call reads what this one wrote
        int32_t channels;
        Place x[2], y[2];
        std::vector<float> want[4];
        std::vector<float> start[4] = {};
    };
    // In the first row channel 0 writes region 1 while channel 1 reads it, and region 2 must still
    // hold a1, the run of the original x1. In the last shifted row a0 is written at 5 and again at
    // 10, so samples 5 to 9 keep the start of channel 0's output and the rest is channel 1's.
    const Row rows[] = {
        {"channel 0 writes onto channel 1's input", false, 2, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}},
         {region(x0), region(a0), region(a1), region(none)}},
        {"channel 1 writes onto channel 0's input", false, 2, {{0, 0}, {1, 0}}, {{2, 0}, {0, 0}},
         {region(a1), region(x1), region(a0), region(none)}},
        {"channels swapped in place", false, 2, {{0, 0}, {1, 0}}, {{1, 0}, {0, 0}},
         {region(a1), region(a0), region(none), region(none)}},
        {"one output for both", false, 2, {{0, 0}, {1, 0}}, {{2, 0}, {2, 0}},
         {region(x0), region(x1), region(a1), region(none)}},
        {"one input for both", false, 2, {{0, 0}, {0, 0}}, {{2, 0}, {3, 0}},
         {region(x0), region(x1), region(a0), region(a0)}},
        {"one input for both, in place on channel 0", false, 2, {{0, 0}, {0, 0}}, {{0, 0}, {2, 0}},
         {region(a0), region(x1), region(a0), region(none)}},
        {"one input for both, in place on channel 1", false, 2, {{0, 0}, {0, 0}}, {{2, 0}, {0, 0}},
         {region(a0), region(x1), region(a0), region(none)}},
        {"one buffer for everything", false, 2, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}},
         {region(a0), region(x1), region(none), region(none)}},
        {"both in place", false, 2, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}},
         {region(a0), region(a1), region(none), region(none)}},
        {"channel 0 writes ahead into channel 1's input", true, 2, {{0, 0}, {1, 0}}, {{1, kShift}, {2, 0}},
         {region(x0), region(a0, kShift, region(x1)), region(a1), region(none)}},
        {"channel 0 writes behind into channel 1's input", false, 2, {{0, 0}, {1, kShift}}, {{1, 0}, {2, 0}},
         {region(x0), region(a0, 0, region(x1, kShift)), region(a1), region(none)},
         {region(x0), region(x1, kShift), region(none), region(none)}},
        {"channel 1 writes ahead into its own input", true, 2, {{0, 0}, {1, 0}}, {{2, 0}, {1, kShift}},
         {region(x0), region(a1, kShift, region(x1)), region(a0), region(none)}},
        {"both write ahead into one input", true, 2, {{0, 0}, {0, 0}}, {{0, kShift}, {0, 2 * kShift}},
         {region(a0, 2 * kShift, region(a0, kShift, region(x0))), region(x1), region(none), region(none)}},
        {"no channels", false, 0, {}, {}, {region(x0), region(x1), region(none), region(none)}},
    };
    for (const tremoloPath path : availablePaths()) {
        // 333 goes three times into 1000 and leaves a final block of one sample.
        for (const int32_t blockSize : {1, 8, 333, 1000}) {
            for (const Row& row : rows) {
                // With blocks of 8 and a shift of 5, the first call writes samples 5 to 12 and the
                // second reads from 8, so it would take output as input. Writing behind has no
                // such limit, as later calls read only samples not yet written.
                if (row.ahead && blockSize != static_cast<int32_t>(kN)) continue;
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", block " << blockSize << ", "
                                                << row.what);
                std::vector<float> regions[4];
                // Rebuilt for each row, because the runs overwrite their own inputs.
                for (std::size_t r = 0; r < 4; ++r) regions[r] = row.start[r].empty() ? usual[r] : row.start[r];
                tremoloEngine e = start;
                for (std::size_t at = 0; at < kN; at += static_cast<std::size_t>(blockSize)) {
                    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(blockSize, kN - at));
                    const float* xs[2];
                    float* ys[2];
                    for (int32_t c = 0; c < row.channels; ++c) {
                        xs[c] = regions[row.x[c].region].data() + row.x[c].offset + at;
                        ys[c] = regions[row.y[c].region].data() + row.y[c].offset + at;
                    }
                    tremoloProcessChannelsOn(path, e, xs, ys, row.channels, n);
                }
                for (std::size_t r = 0; r < 4; ++r) {
                    // Whole regions are compared, so a write outside the outputs or into an input
                    // that should be untouched fails as well.
                    EXPECT_EQ(std::memcmp(regions[r].data(), row.want[r].data(), kRegion * sizeof(float)), 0) << "region " << r;
                }
                expectSameEngine(e, advanced);
            }
        }
    }
}

// Phase and amount never depend on the input, so a bad sample must not reach its neighbours, later
// blocks or the record.
TEST_F(TremoloEngine, NonFiniteInputStaysAtItsSample) {
    std::vector<float> x(3000, 0.25f);
    tremoloEngine ref = readyEngine(48000.0f, 4.0f, 80.0f);
    const std::vector<float> expected = render(ref, x, 1000);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
    for (float v : bad) {
        SCOPED_TRACE(v);
        // Index 1500 is in the middle of the second block of 1000, with samples before and after
        // it in the same call. Each pass overwrites the previous bad value.
        x[1500] = v;
        tremoloEngine e = readyEngine(48000.0f, 4.0f, 80.0f);
        const std::vector<float> y = render(e, x, 1000);
        // Only non-finiteness is required: an infinite input gives an infinity where the gain term
        // is positive, but NaN where it is zero or negative.
        EXPECT_FALSE(std::isfinite(y[1500]));
        for (std::size_t i = 0; i < y.size(); ++i) {
            if (i != 1500) ASSERT_EQ(bits(y[i]), bits(expected[i])) << "sample " << i;
        }
        expectSameEngine(e, ref);
    }
}

// Index 0 is the rate in Hz, stored as given; index 1 is the amount in percent, stored times
// 0.01f. Comparing the whole record shows that nothing else changes, not even the increment
// target, which waits for a block start.
TEST_F(TremoloEngine, PluginSetParameterRoutesByIndex) {
    struct Row { std::size_t index; float value; float tremoloEngine::*field; std::uint32_t expected; };
    const Row rows[] = {
        {1, 100.0f, &tremoloEngine::amountTarget, bits(1.0f)},
        {1, 50.0f, &tremoloEngine::amountTarget, bits(0.5f)},
        {1, 0.0f, &tremoloEngine::amountTarget, bits(0.0f)},
        {1, 25.0f, &tremoloEngine::amountTarget, bits(25.0f * 0.01f)},
        {0, 3.5f, &tremoloEngine::rate, bits(3.5f)},
        {0, 0.01f, &tremoloEngine::rate, bits(0.01f)},
    };
    for (const Row& r : rows) {
        tremoloEngine e = readyEngine(48000.0f, 1.0f, 10.0f);
        tremoloEngine expected = e;
        expected.*r.field = std::bit_cast<float>(r.expected);
        pluginSetParameter(e, r.index, r.value);
        SCOPED_TRACE(testing::Message() << "index " << r.index << " value " << r.value);
        expectSameEngine(e, expected);
    }
    // An index past the two parameters must leave the record as it was, up to the largest value of
    // the type.
    for (std::size_t index : {std::size_t{2}, std::size_t{3}, std::numeric_limits<std::size_t>::max()}) {
        SCOPED_TRACE(index);
        tremoloEngine e = readyEngine(48000.0f, 1.0f, 10.0f);
        const tremoloEngine before = e;
        pluginSetParameter(e, index, 42.0f);
        expectSameEngine(e, before);
    }
}

}  // namespace
