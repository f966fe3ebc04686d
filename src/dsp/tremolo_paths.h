// The engine's block implementations by instruction set. tremoloProcess picks
// the widest one the CPU offers; the tests name each one in turn to hold it to
// the reference. Same threads and lifecycle as tremoloProcess.
#pragma once

#include "dsp/tremolo.h"

#include <cstdint>

enum class tremoloPath {
    automatic,   // what tremoloProcess runs
    portable,    // plain C++, one sample per step (the default off x86)
    sse2,        // four samples per step, the x86-64 baseline
    avx2,        // eight samples per step, chosen at run time where available
};

// Whether the path is built into this binary and the CPU can run it.
bool tremoloPathAvailable(tremoloPath path);
// tremoloProcess on the given path; an unavailable path runs the automatic one.
void tremoloProcessOn(tremoloPath path, tremoloEngine& e, const float* x, float* y, int32_t n);
