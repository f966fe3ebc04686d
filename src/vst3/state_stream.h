// Reading a whole host stream into memory, for the processor's setState and the
// controller's setComponentState (the blob itself: core/state_blob.h). Control
// thread; stateRead allocates, so it is never called while the processor's lock
// is held.
#pragma once

#include <cstdint>

#include "core/state_blob.h"
#include "params/parameters.h"
#include "vst3/interfaces.h"

namespace lt {

// On success (0) `data` is a malloc'ed block of `length` bytes for the caller to
// free, or null for an empty stream. On failure (-1) nothing is left to free.
int stateRead(vst::IBStream* stream, uint8_t** data, int64_t* length);

// The blob's plain values by parameter row, after the plain value adjustment
// (snapped and clamped into range). False, with `values` untouched, for a
// missing or unreadable stream, a length that `accept` refuses, or a NaN.
bool stateReadValues(vst::IBStream* stream, BlobLength accept, double (&values)[kParameterCount]);

}  // namespace lt
