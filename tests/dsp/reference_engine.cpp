// The reference engine: the straightforward sample-by-sample loop, kept
// unchanged from the engine's first version (see reference_engine.h). Built
// with the module's floating-point rules, so every expression is one float32
// operation in the order written.
#include "reference_engine.h"

#include <bit>
#include <cstdint>

#if defined(_MSC_VER)
#define LT_ALWAYS_INLINE __forceinline
#else
#define LT_ALWAYS_INLINE [[gnu::always_inline]] inline
#endif

namespace {

constexpr float kInvTwoPi = 0.15915494f;
constexpr float kInfiniteCutoff = 159154944.0f;   // 1e9 / (2*pi)
constexpr std::uint32_t kRcpSeed = 0x7EF0E840u;
constexpr float kIncFloor = 6e-8f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kSineC2 = -0.05738534f;
constexpr float kSineC3 = 0.11073982f;
constexpr float kAmountCutoff = 3.1830971f;       // 0.15915494 * rcpApprox(0.05), a 50 ms time constant
constexpr float kPercent = 0.01f;

// The decimal literals must round to exactly these patterns.
static_assert(std::bit_cast<std::uint32_t>(kInvTwoPi) == 0x3E22F983u);
static_assert(std::bit_cast<std::uint32_t>(kInfiniteCutoff) == 0x4D17C830u);
static_assert(std::bit_cast<std::uint32_t>(kIncFloor) == 0x3380D959u);
static_assert(std::bit_cast<std::uint32_t>(kHalfPi) == 0x3FC90FDBu);
static_assert(std::bit_cast<std::uint32_t>(kSineC2) == 0xBD6B0CE4u);
static_assert(std::bit_cast<std::uint32_t>(kSineC3) == 0x3DE2CB8Fu);
static_assert(std::bit_cast<std::uint32_t>(kAmountCutoff) == 0x404BB7DDu);
static_assert(std::bit_cast<std::uint32_t>(kPercent) == 0x3C23D70Au);
constexpr float kInf = std::bit_cast<float>(0x7F800000u);

// Sample rates accepted by tremoloReset. At 2 Hz or more the sample period is at
// most 0.5, so the increment of any finite rate and the difference of two such
// increments stay finite. Up to 1e8 Hz the amount coefficient stays below 1;
// from about 3.5e8 Hz the approximate reciprocal rounds it to 1 and beyond, and
// the smoother would stop or diverge.
constexpr float kMinSampleRate = 2.0f;
constexpr float kMaxSampleRate = 1e8f;

LT_ALWAYS_INLINE float absBits(float v) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & 0x7FFFFFFFu);
}

LT_ALWAYS_INLINE bool isFinite(float v) {
    return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u;
}

LT_ALWAYS_INLINE float rcpApproxInline(float d) {
    float r = std::bit_cast<float>(kRcpSeed - std::bit_cast<std::uint32_t>(d));
    r = (r + r) - (d * r) * r;
    r = (r + r) - (d * r) * r;
    return r;
}

LT_ALWAYS_INLINE float floorBitsInline(float p) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint32_t e = (bits >> 23) & 0xFFu;
    float t;
    if (e < 127u) {
        t = std::bit_cast<float>(sign);
    } else if (e >= 150u) {
        t = p;
    } else {
        const std::uint32_t fracMask = (1u << (150u - e)) - 1u;
        t = std::bit_cast<float>(bits & ~fracMask);
    }
    if (sign != 0u && p - t < 0.0f) {
        return t - 1.0f;
    }
    return t;
}

LT_ALWAYS_INLINE float sineApproxInline(float phase) {
    const float x = phase - floorBitsInline(phase);
    const float t = (x + x) - 1.0f;
    const float at = absBits(t);
    const float m = absBits((at + at) - 1.0f);
    const float u = kHalfPi - m * kHalfPi;
    const float p = (kSineC2 - u * kSineC3) * (u * u) + u;
    return t < 0.0f ? p : -p;
}

LT_ALWAYS_INLINE float smootherCoefInline(float cutoff, float k) {
    if (cutoff > kInfiniteCutoff) {
        return 0.0f;
    }
    return rcpApproxInline(cutoff + k) * k;
}

LT_ALWAYS_INLINE float smootherStepInline(float state, float target, float coef) {
    return (state - target) * coef + target;
}

}  // namespace

void referenceInit(tremoloEngine& e) {
    e.incCutoff = kInf;
    e.incMin = -kInf;
    e.incMax = kInf;
    e.rate = 1.0f;
    e.amountCutoff = kAmountCutoff;
    e.amountTarget = 1.0f;
}

void referenceSetRate(tremoloEngine& e, float rateHz) {
    if (isFinite(rateHz)) {
        e.rate = rateHz;
    }
}

void referenceSetAmount(tremoloEngine& e, float amountFraction) {
    if (!isFinite(amountFraction)) {
        return;
    }
    // Outside [0, 1] the gain stage is no longer 1 + a*w, and amounts near the
    // float range would overflow the smoother. -0.0 passes unchanged.
    if (amountFraction < 0.0f) {
        amountFraction = 0.0f;
    } else if (amountFraction > 1.0f) {
        amountFraction = 1.0f;
    }
    e.amountTarget = amountFraction;
}

void referenceReset(tremoloEngine& e, float sampleRate) {
    // Written so that NaN fails the test too.
    if (sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate) {
        e.samplePeriod = 1.0f / sampleRate;
        const float k = kInvTwoPi * sampleRate;
        e.amountCoef = smootherCoefInline(e.amountCutoff, k);
        e.incCoef = smootherCoefInline(e.incCutoff, k);
    } else {
        e.samplePeriod = 0.0f;
        e.amountCoef = 0.0f;
        e.incCoef = 0.0f;
    }
    e.lfoPhase = 0.0f;
    e.ratePrev = e.rate;
    e.incTarget = e.samplePeriod * e.rate;
    e.incState = e.incTarget;
    e.amountState = e.amountTarget;
}

void referenceProcess(tremoloEngine& e, const float* x, float* y, int32_t n) {
    if (!(e.rate == e.ratePrev)) {
        e.incTarget = e.samplePeriod * e.rate;
        e.ratePrev = e.rate;
    }

    // Locals, so that stores through y need not reload the state from e.
    float incState = e.incState;
    float amountState = e.amountState;
    float lfoPhase = e.lfoPhase;
    const float incTarget = e.incTarget;
    const float incCoef = e.incCoef;
    const float amountTarget = e.amountTarget;
    const float amountCoef = e.amountCoef;
    const float incMin = e.incMin;
    const float incMax = e.incMax;

    for (int32_t i = 0; i < n; ++i) {
        incState = smootherStepInline(incState, incTarget, incCoef);
        amountState = smootherStepInline(amountState, amountTarget, amountCoef);

        float inc = incState > incMin ? incState : incMin;
        inc = inc < incMax ? inc : incMax;
        inc = absBits(inc) < kIncFloor ? 0.0f : inc;

        const float p = inc + lfoPhase;
        lfoPhase = p - floorBitsInline(p);

        const float w = sineApproxInline(lfoPhase);
        const float a = amountState;
        const float g = a * (1.0f + w) - absBits(a);

        const float xi = x[i];
        y[i] = g * xi + xi;
    }

    e.incState = incState;
    e.amountState = amountState;
    e.lfoPhase = lfoPhase;
}

void referenceSetParameter(tremoloEngine& e, std::size_t index, float plainValue) {
    if (index == 0) {
        referenceSetRate(e, plainValue);
    } else if (index == 1) {
        referenceSetAmount(e, plainValue * kPercent);
    }
}
