// Bound kernels, compiled with the module's floating-point rules so that their
// arithmetic is what the engine's would be (no contraction, no reassociation).
#include "bounds.h"

#include <bit>
#include <cstring>

#include "platform/platform.h"

namespace lt_bench {
namespace {

// Floor on the bit pattern: truncate the fraction bits, step down for negative non-integers.
inline float floorBits(float p) {
    const uint32_t b = std::bit_cast<uint32_t>(p);
    const uint32_t e = (b >> 23) & 0xFFu;
    uint32_t t;
    if (e < 127u)
        t = b & 0x80000000u;
    else if (e >= 150u)
        t = b;
    else
        t = b & ~((1u << (150u - e)) - 1u);
    const float tf = std::bit_cast<float>(t);
    return ((b & 0x80000000u) != 0u && p - tf < 0.0f) ? tf - 1.0f : tf;
}

inline float wrapFloor(float p) { return p - floorBits(p); }

// p - floorBits(p), skipping the floor where it is known to be +0 (bit patterns below 1.0f
// are exactly the non-negative floats under 1).
inline float wrapFastPath(float p) {
    return std::bit_cast<uint32_t>(p) < 0x3F800000u ? p : p - floorBits(p);
}

// The phase recurrence with the given wrap, alone or beside the amount smoother.
template <float (*Wrap)(float), bool kSmoother>
inline void phaseLoop(PhaseBound& s, float* y, int32_t n) {
    float p = s.phase;
    float a = s.amountState;
    const float inc = s.inc;
    const float target = s.amountTarget;
    const float coef = s.amountCoef;
    for (int32_t i = 0; i < n; ++i) {
        p = Wrap(p + inc);
        if constexpr (kSmoother) {
            a = (a - target) * coef + target;
            y[i] = a * p;
        } else {
            y[i] = p;
        }
    }
    s.phase = p;
    if constexpr (kSmoother) s.amountState = a;
}

} // namespace

void boundMemcpy(const float* x, float* y, int32_t n) {
    std::memcpy(y, x, static_cast<size_t>(n) * sizeof(float));
}

void boundFramedMemcpy(const float* x, float* y, int32_t n) {
    const lt::fpControl hostModeBits = lt::enterFlushDenormals();
    std::memcpy(y, x, static_cast<size_t>(n) * sizeof(float));
    lt::leaveFlushDenormals(hostModeBits);
}

void boundPhase(PhaseBound& s, float* y, int32_t n) { phaseLoop<wrapFloor, false>(s, y, n); }
void boundPhaseSmoother(PhaseBound& s, float* y, int32_t n) { phaseLoop<wrapFloor, true>(s, y, n); }
void boundPhaseFastPath(PhaseBound& s, float* y, int32_t n) { phaseLoop<wrapFastPath, false>(s, y, n); }
void boundPhaseSmootherFastPath(PhaseBound& s, float* y, int32_t n) { phaseLoop<wrapFastPath, true>(s, y, n); }

} // namespace lt_bench
