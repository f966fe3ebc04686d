// What the processor must produce, computed with the engine directly: the same
// plain values the parameter rules give, the same calls in the same order, under
// the same floating-point mode as the process callback.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "dsp/tremolo.h"
#include "params/parameters.h"
#include "vst3/platform.h"

namespace host {

// Denormals flushed, as in the process callback, for the life of the object.
class DenormalsOff {
public:
    DenormalsOff() : saved_(lt::readFpControl()) { lt::writeFpControl(saved_ | lt::kFlushDenormalBits); }
    ~DenormalsOff() { lt::writeFpControl(saved_); }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    lt::fpControl saved_;
};

// The float32 plain value the processor stores for a normalized host value.
inline float plainFor(std::size_t row, double normalized) {
    DenormalsOff mode;
    return static_cast<float>(adjustPlainValue(parameterInData[row], normalizedToPlain(parameterInData[row], normalized)));
}

// An engine in the state a freshly initialized and activated processor has.
inline tremoloEngine activatedEngine(float sampleRate) {
    tremoloEngine e{};
    tremoloInit(e);
    pluginSetParameter(e, 0, static_cast<float>(parameterInData[0].def));
    pluginSetParameter(e, 1, static_cast<float>(parameterInData[1].def));
    tremoloReset(e, sampleRate);
    return e;
}

inline void render(tremoloEngine& e, const float* x, float* y, int32_t n) {
    DenormalsOff mode;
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
