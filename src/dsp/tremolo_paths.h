// The engine's block implementations by name. tremoloProcess and
// tremoloProcessChannelList pick the widest one the CPU offers; the tests run
// each one against the reference. Same threads and lifecycle as tremoloProcess.
#pragma once

#include "dsp/tremolo.h"

#include <cstdint>

enum class tremoloPath {
    automatic,   // what tremoloProcess and tremoloProcessChannels run
    reference,   // the per-sample definition, one sample at a time (the fallback)
    sse2,        // four samples per step, the x86-64 baseline
    avx2,        // eight samples per step, chosen at run time where available
    neon,        // four samples per step, the arm64 baseline
};

// Whether the path is built into this binary and the CPU can run it.
bool tremoloPathAvailable(tremoloPath path);
// tremoloProcess and tremoloProcessChannels on the given path; an
// unavailable path runs the automatic one.
void tremoloProcessOn(tremoloPath path, tremoloEngine& e, const float* x, float* y, int32_t n);
void tremoloProcessChannelsOn(tremoloPath path, tremoloEngine& e, const float* const* x, float* const* y, int32_t channels,
                              int32_t n);
