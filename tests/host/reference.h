// What the processor must produce, computed with the engine directly: the same
// plain values the parameter rules give, the same calls in the same order, under
// the same floating-point mode as the process callback.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "dsp/tremolo.h"
#include "host/float_mode.h"
#include "params/parameters.h"

namespace host {

// The float32 plain value the processor stores for a normalized host value.
inline float plainFor(std::size_t row, double normalized) {
    FloatModeScope mode;
    return static_cast<float>(adjustPlainValue(parameterInData[row], normalizedToPlain(parameterInData[row], normalized)));
}

// An engine in the state a freshly initialized and activated processor has.
inline tremoloEngine activatedEngine(float sampleRate) {
    tremoloEngine e{};
    tremoloInit(e);
    for (const ParameterInData& row : parameterInData) pluginSetParameter(e, row.index, static_cast<float>(row.def));
    tremoloReset(e, sampleRate);
    return e;
}

inline void render(tremoloEngine& e, const float* x, float* y, int32_t n) {
    FloatModeScope mode;
    tremoloProcess(e, x, y, n);
}

inline std::vector<uint32_t> bitsOf(const std::vector<float>& samples) {
    std::vector<uint32_t> bits(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) bits[i] = std::bit_cast<uint32_t>(samples[i]);
    return bits;
}

// Deterministic test signal in [-1, 1).
inline std::vector<float> noise(std::size_t n, uint32_t seed = 1) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    return x;
}

}  // namespace host
