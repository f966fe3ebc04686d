// The machine's bounds for a sample-by-sample tremolo: block copy, the serial phase
// recurrence, the phase recurrence beside the one-pole amount smoother, and the
// floating-point mode framing every format's process call does around its block.
#pragma once

#include <cstdint>

namespace lt_bench {

struct PhaseBound {
    float phase = 0.0f;
    float inc = 0.0f;
    float amountState = 0.0f;
    float amountTarget = 0.0f;
    float amountCoef = 0.0f;
};

// Out of line, like tremoloProcess, so every entry pays one call per block.
void boundMemcpy(const float* x, float* y, int32_t n);
// The block copy inside the framing the formats' process calls share: save the control
// register, set flush-to-zero and denormals-are-zero, restore the host's bits.
void boundFramedMemcpy(const float* x, float* y, int32_t n);
void boundPhase(PhaseBound& s, float* y, int32_t n);
void boundPhaseSmoother(PhaseBound& s, float* y, int32_t n);
// The same phases, bit for bit, with the floor taken only when p reaches 1: a predicted
// branch takes the floor off the loop-carried chain, leaving the addition alone on it.
void boundPhaseFastPath(PhaseBound& s, float* y, int32_t n);
void boundPhaseSmootherFastPath(PhaseBound& s, float* y, int32_t n);

} // namespace lt_bench
