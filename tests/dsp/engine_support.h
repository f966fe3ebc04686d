// Helpers shared by the engine tests: bit comparison of whole engine records
// and the engine set up as the processor sets it up.
#pragma once

#include "dsp/tremolo.h"
#include "dsp/tremolo_paths.h"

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
inline std::vector<float> render(tremoloEngine& e, const std::vector<float>& x, int blockSize,
                                 tremoloPath path = tremoloPath::automatic) {
    std::vector<float> y(x.size());
    for (std::size_t start = 0; start < x.size(); start += static_cast<std::size_t>(blockSize)) {
        const std::size_t n = std::min(x.size() - start, static_cast<std::size_t>(blockSize));
        tremoloProcessOn(path, e, x.data() + start, y.data() + start, static_cast<int32_t>(n));
    }
    return y;
}

// Processes xs, all of one length, as the channels of tremoloProcessChannels
// in blocks of blockSize samples (the last one shorter).
inline std::vector<std::vector<float>> renderChannels(tremoloEngine& e, const std::vector<std::vector<float>>& xs,
                                                      int blockSize, tremoloPath path = tremoloPath::automatic) {
    std::vector<std::vector<float>> ys(xs.size(), std::vector<float>(xs.empty() ? 0 : xs[0].size()));
    const std::size_t length = xs.empty() ? 0 : xs[0].size();
    std::vector<const float*> x(xs.size());
    std::vector<float*> y(xs.size());
    for (std::size_t start = 0; start < length; start += static_cast<std::size_t>(blockSize)) {
        const std::size_t n = std::min(length - start, static_cast<std::size_t>(blockSize));
        for (std::size_t c = 0; c < xs.size(); ++c) x[c] = xs[c].data() + start, y[c] = ys[c].data() + start;
        tremoloProcessChannelsOn(path, e, x.data(), y.data(), static_cast<int32_t>(xs.size()), static_cast<int32_t>(n));
    }
    return ys;
}

// The paths built here and runnable on this CPU, the reference first.
inline std::vector<tremoloPath> availablePaths() {
    std::vector<tremoloPath> paths;
    for (tremoloPath p : {tremoloPath::reference, tremoloPath::automatic, tremoloPath::sse2, tremoloPath::avx2, tremoloPath::neon}) {
        if (tremoloPathAvailable(p)) paths.push_back(p);
    }
    return paths;
}

// The per-sample definition, which the block paths must match bit for bit.
inline void referenceProcess(tremoloEngine& e, const float* x, float* y, int32_t n) {
    tremoloProcessOn(tremoloPath::reference, e, x, y, n);
}
