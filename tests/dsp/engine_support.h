// Helpers shared by the engine tests: bit comparison of whole engine records
// and the engine set up as the processor sets it up.
#pragma once

#include "dsp/tremolo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct EngineField {
    const char* name;
    float tremoloEngine::*member;
};

inline constexpr EngineField kEngineFields[] = {
    {"incCoef", &tremoloEngine::incCoef},           {"incCutoff", &tremoloEngine::incCutoff},
    {"incState", &tremoloEngine::incState},         {"samplePeriod", &tremoloEngine::samplePeriod},
    {"incTarget", &tremoloEngine::incTarget},       {"rate", &tremoloEngine::rate},
    {"incMin", &tremoloEngine::incMin},             {"incMax", &tremoloEngine::incMax},
    {"ratePrev", &tremoloEngine::ratePrev},         {"amountCoef", &tremoloEngine::amountCoef},
    {"amountCutoff", &tremoloEngine::amountCutoff}, {"amountState", &tremoloEngine::amountState},
    {"amountTarget", &tremoloEngine::amountTarget}, {"lfoPhase", &tremoloEngine::lfoPhase},
};

inline void expectSameEngine(const tremoloEngine& actual, const tremoloEngine& expected) {
    for (const EngineField& f : kEngineFields) {
        EXPECT_EQ(bits(actual.*f.member), bits(expected.*f.member)) << f.name;
    }
}

// tremoloInit followed by the parameter defaults (rate 1 Hz, amount 0 %), then
// the given rate and amount percentage, then a reset.
inline tremoloEngine readyEngine(float sampleRate, float rateHz, float amountPercent) {
    tremoloEngine e{};
    tremoloInit(e);
    pluginSetParameter(e, 0, 1.0f);
    pluginSetParameter(e, 1, 0.0f);
    pluginSetParameter(e, 0, rateHz);
    pluginSetParameter(e, 1, amountPercent);
    tremoloReset(e, sampleRate);
    return e;
}

// Processes x in blocks of blockSize samples (the last one shorter).
inline std::vector<float> render(tremoloEngine& e, const std::vector<float>& x, int blockSize) {
    std::vector<float> y(x.size());
    for (std::size_t start = 0; start < x.size(); start += static_cast<std::size_t>(blockSize)) {
        const std::size_t n = std::min(x.size() - start, static_cast<std::size_t>(blockSize));
        tremoloProcess(e, x.data() + start, y.data() + start, static_cast<int32_t>(n));
    }
    return y;
}
