// The engine as first written, one sample at a time with every step in the
// order of its definition: the reference that the block-wise engine in
// src/dsp must match bit for bit (output and all 14 fields of the record).
// Used only by the tests, on the test's own thread; same lifecycle as the
// engine: referenceInit, setters, referenceReset, then referenceProcess.
#pragma once

#include "dsp/tremolo.h"

#include <cstddef>
#include <cstdint>

void referenceInit(tremoloEngine& e);
void referenceSetRate(tremoloEngine& e, float rateHz);
void referenceSetAmount(tremoloEngine& e, float amountFraction);
void referenceReset(tremoloEngine& e, float sampleRate);
void referenceProcess(tremoloEngine& e, const float* x, float* y, int32_t n);
void referenceSetParameter(tremoloEngine& e, std::size_t index, float plainValue);
