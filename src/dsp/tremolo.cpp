// Tremolo engine: phase generator, sine approximation, amount smoother and gain
// stage over one mono float32 channel (see tremolo.h for lifecycle and threads).
//
// Every result is the one that the per-sample definition gives when each
// expression is one float32 operation in the order written; the build forbids
// contraction into FMA, and the block code must not divide or call anything,
// so the helpers are forced inline. tremoloProcess does not go sample by
// sample, though: it works out per block what stays constant and runs the rest
// several samples at a time (tremolo_block.inc), which changes no bit because
// vector float operations round exactly like scalar ones under the same MXCSR.
#include "dsp/tremolo.h"
#include "dsp/tremolo_paths.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || (defined(__i386__) && defined(__SSE2__))
#define LT_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define LT_HAVE_SSE2 0
#endif
// Run-time choice of AVX2 needs the GCC/Clang target attribute. Not on Windows:
// MinGW does not align the stack for spilled 32-byte registers.
#if LT_HAVE_SSE2 && defined(__GNUC__) && !defined(_WIN32)
#define LT_HAVE_AVX2 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define LT_HAVE_AVX2 0
#endif

#if defined(_MSC_VER)
#define LT_ALWAYS_INLINE __forceinline
#define LT_NOINLINE __declspec(noinline)
#else
#define LT_ALWAYS_INLINE [[gnu::always_inline]] inline
#define LT_NOINLINE [[gnu::noinline]]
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

LT_ALWAYS_INLINE std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }
LT_ALWAYS_INLINE float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

constexpr std::uint32_t kOneBits = 0x3F800000u;

// What a block needs after its block-start step, and what it leaves behind.
struct BlockState {
    float inc;            // the bounded increment, the same for every sample of the block
    float lfoPhase;
    bool phaseFast;       // inc is +0 or in [6e-8, 1) and lfoPhase in [+0, 1]
    bool glide;           // the amount smoother moves at the block's first sample
    float amountState;
    float amountTarget;
    float amountCoef;
};

// Runs of the phase that can be computed without its serial additions.
//
// A phase in [2^E, 2^(E+1)) is a whole multiple q of its unit in the last
// place u. Adding inc and rounding to nearest gives q + round(inc/u) units, for
// every q, as long as the sum stays below 2^(E+1); so inside one binade the
// phase's bit pattern grows by the same integer `step` each sample, and a
// vector of phases is the pattern plus step, 2 step, ... Only when inc/u ends
// in exactly one half (a tie) does the rounding look at q: it goes to the even
// neighbour, and from an even q that is q + step with step = the even one of
// round-down and round-up, so such a run starts only at an even q. The
// condition that the predicted pattern lies below top (= 2^(E+1)) is enough:
// the exact sum is then at most half a unit above it, below 2^(E+1).
// The step that leaves the binade, and the wrap at 1 (p - 1 for p in [1, 2),
// exact), are done one sample at a time. top 0 means no run from here.
struct PhaseRun {
    std::uint32_t step;
    std::uint32_t top;
};

LT_ALWAYS_INLINE PhaseRun phaseRun(std::uint32_t phaseBits, float inc) {
    if (inc == 0.0f) {
        // The phase stands still, unless it is 1, which wraps to 0 first.
        return {0u, phaseBits < kOneBits ? kOneBits : 0u};
    }
    const std::uint32_t e = phaseBits >> 23;
    const std::uint32_t incBits = bitsOf(inc);
    const std::uint32_t ie = incBits >> 23;
    // inc is normal and at least 6e-8, so ie >= 103 and shift <= 23.
    if (phaseBits >= kOneBits || e == 0u || e <= ie || e - ie > 23u) {
        return {0u, 0u};
    }
    const std::uint32_t shift = e - ie;
    const std::uint32_t mant = (incBits & 0x007FFFFFu) | 0x00800000u;
    const std::uint32_t down = mant >> shift;
    const std::uint32_t rest = mant & ((1u << shift) - 1u);
    const std::uint32_t half = 1u << (shift - 1u);
    const std::uint32_t top = (e + 1u) << 23;
    if (rest == half) {
        return (phaseBits & 1u) == 0u ? PhaseRun{down + (down & 1u), top} : PhaseRun{0u, 0u};
    }
    return {down + (rest > half ? 1u : 0u), top};
}

// The per-sample steps as written, from the current state, for blocks the
// vector code does not take (see prepareBlock).
LT_ALWAYS_INLINE void processSerial(tremoloEngine& e, const float* x, float* y, int32_t n) {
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

// The block-start step, then what is constant over the block. Returns false
// when the block is already done: empty, or processed serially because the
// increment smoother does not settle at its first step (a coefficient other
// than 0 in the record) or y starts inside x further on, where writing ahead
// would change inputs not yet read.
LT_ALWAYS_INLINE bool prepareBlock(tremoloEngine& e, const float* x, float* y, int32_t n, BlockState& s) {
    if (!(e.rate == e.ratePrev)) {
        e.incTarget = e.samplePeriod * e.rate;
        e.ratePrev = e.rate;
    }
    if (n <= 0) {
        return false;
    }
    const std::uintptr_t xa = reinterpret_cast<std::uintptr_t>(x);
    const std::uintptr_t ya = reinterpret_cast<std::uintptr_t>(y);
    if (ya > xa && ya - xa < static_cast<std::uintptr_t>(n) * sizeof(float)) {
        processSerial(e, x, y, n);
        return false;
    }

    // With coefficient 0 the smoother's next state is its target; a state equal
    // to a normal target or +0 is already there (-0 becomes +0, and so does a
    // subnormal when denormals-are-zero is set).
    const float incTarget = e.incTarget;
    float incState = e.incState;
    const std::uint32_t targetExponent = bitsOf(incTarget) & 0x7F800000u;
    if (!(bitsOf(incState) == bitsOf(incTarget) && e.incCoef == 0.0f &&
          (bitsOf(incTarget) == 0u || (targetExponent != 0u && targetExponent != 0x7F800000u)))) {
        // A state whose next state equals it stays there.
        const float first = smootherStepInline(incState, incTarget, e.incCoef);
        if (bitsOf(smootherStepInline(first, incTarget, e.incCoef)) != bitsOf(first)) {
            processSerial(e, x, y, n);
            return false;
        }
        incState = first;
        e.incState = first;
    }
    float inc = incState > e.incMin ? incState : e.incMin;
    inc = inc < e.incMax ? inc : e.incMax;
    inc = absBits(inc) < kIncFloor ? 0.0f : inc;

    s.inc = inc;
    s.lfoPhase = e.lfoPhase;
    s.phaseFast = inc >= 0.0f && inc < 1.0f && bitsOf(e.lfoPhase) <= kOneBits;
    s.amountState = e.amountState;
    s.amountTarget = e.amountTarget;
    s.amountCoef = e.amountCoef;
    s.glide = bitsOf(smootherStepInline(s.amountState, s.amountTarget, s.amountCoef)) != bitsOf(s.amountState);
    return true;
}

LT_ALWAYS_INLINE void finishBlock(tremoloEngine& e, const BlockState& s) {
    e.lfoPhase = s.lfoPhase;
    e.amountState = s.amountState;
}

// Plain C++ operations, one lane.
namespace portable {
using F = float;
using I = std::uint32_t;
constexpr int32_t kLanes = 1;
#define LT_SIMD_FN LT_ALWAYS_INLINE
#define LT_SIMD_ENTRY LT_ALWAYS_INLINE
#define LT_SIMD_GENERAL LT_ALWAYS_INLINE
LT_SIMD_FN F set1(float v) { return v; }
LT_SIMD_FN I set1i(std::uint32_t v) { return v; }
LT_SIMD_FN F add(F a, F b) { return a + b; }
LT_SIMD_FN F sub(F a, F b) { return a - b; }
LT_SIMD_FN F mul(F a, F b) { return a * b; }
LT_SIMD_FN F absOf(F a) { return absBits(a); }
LT_SIMD_FN F negateUnlessNegative(F t, F p) { return t < 0.0f ? p : -p; }
LT_SIMD_FN F load(const float* p) { return *p; }
LT_SIMD_FN F loadu(const float* p) { return *p; }
LT_SIMD_FN void storeu(float* p, F v) { *p = v; }
LT_SIMD_FN F loadFirst(const float* p, int32_t) { return *p; }
LT_SIMD_FN void storeFirst(float* p, F v, int32_t) { *p = v; }
LT_SIMD_FN I addi(I a, I b) { return a + b; }
LT_SIMD_FN F asFloats(I v) { return std::bit_cast<float>(v); }
LT_SIMD_FN I laneOffsets(std::uint32_t step) { return step; }
LT_SIMD_FN F smootherLanes(float& a, float& prev, float target, float coef) {
    prev = a;
    a = smootherStepInline(a, target, coef);
    return a;
}
#include "dsp/tremolo_block.inc"
#undef LT_SIMD_FN
#undef LT_SIMD_ENTRY
#undef LT_SIMD_GENERAL
}  // namespace portable

#if LT_HAVE_SSE2
namespace sse2 {
using F = __m128;
using I = __m128i;
constexpr int32_t kLanes = 4;
#define LT_SIMD_FN LT_ALWAYS_INLINE
// Apart from tremoloProcess, which then only jumps to the one or the other.
#define LT_SIMD_ENTRY LT_NOINLINE
#define LT_SIMD_GENERAL LT_NOINLINE
LT_SIMD_FN F set1(float v) { return _mm_set1_ps(v); }
LT_SIMD_FN I set1i(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
LT_SIMD_FN F add(F a, F b) { return _mm_add_ps(a, b); }
LT_SIMD_FN F sub(F a, F b) { return _mm_sub_ps(a, b); }
LT_SIMD_FN F mul(F a, F b) { return _mm_mul_ps(a, b); }
LT_SIMD_FN F absOf(F a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
// t = 2x - 1 for a phase x in [+0, 1) is never -0 or NaN, so its sign bit says
// whether it is negative.
LT_SIMD_FN F negateUnlessNegative(F t, F p) { return _mm_xor_ps(p, _mm_andnot_ps(t, _mm_set1_ps(-0.0f))); }
LT_SIMD_FN F load(const float* p) { return _mm_load_ps(p); }
LT_SIMD_FN F loadu(const float* p) { return _mm_loadu_ps(p); }
LT_SIMD_FN void storeu(float* p, F v) { _mm_storeu_ps(p, v); }
// The first r (1 to 3) lanes; the others are zero on load and untouched on store.
// Pairs move as 64-bit integers, whose intrinsics allow any float alignment.
LT_SIMD_FN F loadFirst(const float* p, int32_t r) {
    const F low = r >= 2 ? _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))) : _mm_load_ss(p);
    return r == 3 ? _mm_movelh_ps(low, _mm_load_ss(p + 2)) : low;
}
LT_SIMD_FN void storeFirst(float* p, F v, int32_t r) {
    if (r >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
        if (r == 3) {
            _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
        }
    } else {
        _mm_store_ss(p, v);
    }
}
LT_SIMD_FN I addi(I a, I b) { return _mm_add_epi32(a, b); }
LT_SIMD_FN F asFloats(I v) { return _mm_castsi128_ps(v); }
LT_SIMD_FN I laneOffsets(std::uint32_t step) {
    const int s = static_cast<int>(step);
    return _mm_set_epi32(4 * s, 3 * s, 2 * s, s);
}
// kLanes serial smoother steps; prev is the state before the last one.
LT_SIMD_FN F smootherLanes(float& a, float& prev, float target, float coef) {
    const float a0 = smootherStepInline(a, target, coef);
    const float a1 = smootherStepInline(a0, target, coef);
    const float a2 = smootherStepInline(a1, target, coef);
    const float a3 = smootherStepInline(a2, target, coef);
    prev = a2;
    a = a3;
    return _mm_setr_ps(a0, a1, a2, a3);
}
#include "dsp/tremolo_block.inc"
#undef LT_SIMD_FN
#undef LT_SIMD_ENTRY
#undef LT_SIMD_GENERAL
}  // namespace sse2
#endif

#if LT_HAVE_AVX2
namespace avx2 {
using F = __m256;
using I = __m256i;
constexpr int32_t kLanes = 8;
#define LT_SIMD_FN [[gnu::always_inline]] inline __attribute__((target("avx2,bmi2")))
// A function of its own: code for AVX2 cannot be inlined into code for SSE2.
#define LT_SIMD_ENTRY [[gnu::noinline]] __attribute__((target("avx2,bmi2")))
#define LT_SIMD_GENERAL LT_SIMD_ENTRY
LT_SIMD_FN F set1(float v) { return _mm256_set1_ps(v); }
LT_SIMD_FN I set1i(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
LT_SIMD_FN F add(F a, F b) { return _mm256_add_ps(a, b); }
LT_SIMD_FN F sub(F a, F b) { return _mm256_sub_ps(a, b); }
LT_SIMD_FN F mul(F a, F b) { return _mm256_mul_ps(a, b); }
LT_SIMD_FN F absOf(F a) { return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
LT_SIMD_FN F negateUnlessNegative(F t, F p) { return _mm256_xor_ps(p, _mm256_andnot_ps(t, _mm256_set1_ps(-0.0f))); }
LT_SIMD_FN F load(const float* p) { return _mm256_load_ps(p); }
LT_SIMD_FN F loadu(const float* p) { return _mm256_loadu_ps(p); }
LT_SIMD_FN void storeu(float* p, F v) { _mm256_storeu_ps(p, v); }
// The first r (1 to 7) lanes; the others are zero on load and untouched on store.
LT_SIMD_FN I firstLanes(int32_t r) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(r), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
LT_SIMD_FN F loadFirst(const float* p, int32_t r) { return _mm256_maskload_ps(p, firstLanes(r)); }
LT_SIMD_FN void storeFirst(float* p, F v, int32_t r) { _mm256_maskstore_ps(p, firstLanes(r), v); }
LT_SIMD_FN I addi(I a, I b) { return _mm256_add_epi32(a, b); }
LT_SIMD_FN F asFloats(I v) { return _mm256_castsi256_ps(v); }
LT_SIMD_FN I laneOffsets(std::uint32_t step) {
    return _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)), _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8));
}
LT_SIMD_FN F smootherLanes(float& a, float& prev, float target, float coef) {
    const float a0 = smootherStepInline(a, target, coef);
    const float a1 = smootherStepInline(a0, target, coef);
    const float a2 = smootherStepInline(a1, target, coef);
    const float a3 = smootherStepInline(a2, target, coef);
    const float a4 = smootherStepInline(a3, target, coef);
    const float a5 = smootherStepInline(a4, target, coef);
    const float a6 = smootherStepInline(a5, target, coef);
    const float a7 = smootherStepInline(a6, target, coef);
    prev = a6;
    a = a7;
    return _mm256_setr_ps(a0, a1, a2, a3, a4, a5, a6, a7);
}
#include "dsp/tremolo_block.inc"
#undef LT_SIMD_FN
#undef LT_SIMD_ENTRY
#undef LT_SIMD_GENERAL
}  // namespace avx2
#endif

#if LT_HAVE_SSE2
namespace widest = sse2;
#else
namespace widest = portable;
#endif

#if LT_HAVE_AVX2
// AVX2 (with BMI2, whose shifts by a register the lean block uses) needs the
// instructions and an operating system that saves the YMM
// registers. Read with cpuid and xgetbv directly: the compilers' own query
// needs a run-time library that the module does not link on every platform.
bool detectAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool osSavesYmm = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0;
    if (!osSavesYmm) return false;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6u) != 6u) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & bit_AVX2) != 0 && (ebx & bit_BMI2) != 0;
}
const bool kHaveAvx2 = detectAvx2();
#endif

LT_ALWAYS_INLINE bool haveAvx2() {
#if LT_HAVE_AVX2
    return kHaveAvx2;
#else
    return false;
#endif
}

}  // namespace

float rcpApprox(float d) { return rcpApproxInline(d); }
float floorBits(float p) { return floorBitsInline(p); }
float sineApprox(float phase) { return sineApproxInline(phase); }
float smootherCoef(float cutoff, float k) { return smootherCoefInline(cutoff, k); }
float smootherStep(float state, float target, float coef) { return smootherStepInline(state, target, coef); }

void tremoloInit(tremoloEngine& e) {
    e.incCutoff = kInf;
    e.incMin = -kInf;
    e.incMax = kInf;
    e.rate = 1.0f;
    e.amountCutoff = kAmountCutoff;
    e.amountTarget = 1.0f;
}

void tremoloSetRate(tremoloEngine& e, float rateHz) {
    if (isFinite(rateHz)) {
        e.rate = rateHz;
    }
}

void tremoloSetAmount(tremoloEngine& e, float amountFraction) {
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

void tremoloReset(tremoloEngine& e, float sampleRate) {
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

void tremoloProcess(tremoloEngine& e, const float* x, float* y, int32_t n) {
#if LT_HAVE_AVX2
    if (haveAvx2()) {
        avx2::runBlock(e, x, y, n);
        return;
    }
#endif
    widest::runBlock(e, x, y, n);
}

bool tremoloPathAvailable(tremoloPath path) {
    switch (path) {
    case tremoloPath::automatic:
    case tremoloPath::portable:
        return true;
    case tremoloPath::sse2:
        return LT_HAVE_SSE2 != 0;
    case tremoloPath::avx2:
        return haveAvx2();
    }
    return false;
}

void tremoloProcessOn(tremoloPath path, tremoloEngine& e, const float* x, float* y, int32_t n) {
    if (path == tremoloPath::automatic || !tremoloPathAvailable(path)) {
        tremoloProcess(e, x, y, n);
        return;
    }
    switch (path) {
#if LT_HAVE_AVX2
    case tremoloPath::avx2:
        avx2::runBlock(e, x, y, n);
        break;
#endif
#if LT_HAVE_SSE2
    case tremoloPath::sse2:
        sse2::runBlock(e, x, y, n);
        break;
#endif
    default:
        portable::runBlock(e, x, y, n);
        break;
    }
}

void tremoloSetAmountPercent(tremoloEngine& e, float amountPercent) { tremoloSetAmount(e, amountPercent * kPercent); }

void pluginSetParameter(tremoloEngine& e, std::size_t index, float plainValue) {
    if (index < std::size(tremoloParameterSetters)) tremoloParameterSetters[index](e, plainValue);
}
