// Tremolo engine: multiplies float32 signals by 1 + a*w, where w is a
// low-frequency sine approximation and a the smoothed modulation amount. All
// channels of a block take the same gains.
//
// Lifecycle: tremoloInit once, then the setters (directly or through
// pluginSetParameter), tremoloReset before the first block and at every
// activation, then tremoloProcess or tremoloProcessChannels once per block.
//
// Threads: tremoloInit and tremoloReset run on the control thread while nothing
// is processed; the process calls and the setters run on the audio thread (the
// setters also on the control thread at initialize, before any processing).
// One thread at a time; the engine takes no lock.
//
// All arithmetic is float32, one rounded operation at a time, so the output is
// the same bit for bit on every platform. Nothing here knows about the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

struct tremoloEngine {
    float incCoef;
    float incCutoff;
    float incState;
    float samplePeriod;
    float incTarget;
    float rate;
    float incMin;
    float incMax;
    float ratePrev;
    float amountCoef;
    float amountCutoff;
    float amountState;
    float amountTarget;
    float lfoPhase;
};
static_assert(sizeof(tremoloEngine) == 14 * sizeof(float), "tremoloEngine is 14 packed float32 fields");

void tremoloInit(tremoloEngine& e);
// Non-finite rates are ignored.
void tremoloSetRate(tremoloEngine& e, float rateHz);
// Non-finite amounts are ignored; finite ones are clamped to [0, 1].
void tremoloSetAmount(tremoloEngine& e, float amountFraction);
// A sample rate outside [2, 1e8] Hz (or NaN) leaves the oscillator standing
// still at phase 0 with no amount glide, so the signal passes through.
void tremoloReset(tremoloEngine& e, float sampleRate);
// Whether tremoloReset runs the oscillator at this sample rate: [2, 1e8] Hz.
// For formats that refuse such a rate up front instead of passing the signal.
bool tremoloSampleRateSupported(float sampleRate);
// x may equal y. A negative n counts as 0: only the block-start step runs.
void tremoloProcess(tremoloEngine& e, const float* x, float* y, int32_t n);
// The same block on `channels` channels: channel c reads x[c] and writes y[c].
// Two channels, the stereo formats' count: each output is what it would be if
// both inputs were read before either output was written, whatever buffers
// are shared (an output that is an input, one input for both, one output for
// both, where the second channel's result stays) or overlap a few samples
// apart; only a layout with an output inside an input further on and also an
// input inside an output further on takes the order below instead. Other
// counts: sample by sample, the gain goes to each channel in order, so buffers
// may be shared or overlap in any way and a channel reads what an earlier one
// wrote. With no channels (or a negative count) the engine still advances by n
// samples. Any count runs the channel-list kernel.
void tremoloProcessChannelList(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n);
// What callers use: one channel is tremoloProcess, whose common block is
// leaner, and a count known to be 1 compiles to a plain call of it.
inline void tremoloProcessChannels(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    if (channels == 1) return tremoloProcess(e, x[0], y[0], n);
    tremoloProcessChannelList(e, x, y, channels, n);
}

// The amount as a plain percentage, times 0.01 in float32.
void tremoloSetAmountPercent(tremoloEngine& e, float amountPercent);

// The engine setter of each parameter, by parameter index, taking the plain
// value: Rate in Hz, Amount in percent. A new parameter adds its setter here.
using tremoloParameterSetter = void (*)(tremoloEngine& e, float plainValue);
inline constexpr tremoloParameterSetter tremoloParameterSetters[] = {tremoloSetRate, tremoloSetAmountPercent};

// The setter of `index` with the plain value; an index without one does nothing.
void pluginSetParameter(tremoloEngine& e, std::size_t index, float plainValue);

// Numeric primitives of the engine, exposed for testing.
float rcpApprox(float d);        // 1/d without division, for positive normal d below 2^125
float floorBits(float p);        // floor of a finite float from its bit pattern
float sineApprox(float phase);   // about sin(2*pi*phase), period 1
float smootherCoef(float cutoff, float k);   // k = sample rate / (2*pi)
float smootherStep(float state, float target, float coef);
