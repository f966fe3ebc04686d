// Reading a whole host stream into memory, for the processor's setState and the
// controller's setComponentState. Control thread; allocates, so never called
// while the processor's lock is held.
#pragma once

#include <cstdint>

#include "vst3/interfaces.h"

namespace lt {

// The state blob: two little-endian float32 plain values, Rate then Amount.
inline constexpr int64_t kStateBlobSize = 8;

// On success (0) `data` is a malloc'ed block of `length` bytes for the caller to
// free, or null for an empty stream. On failure (-1) nothing is left to free.
int stateRead(vst::IBStream* stream, uint8_t** data, int64_t* length);

enum class BlobLength { exact, atLeast };

// The blob's two plain values by parameter row, after the plain value
// adjustment (snapped and clamped into range). False, with `values` untouched,
// for a missing or unreadable stream, a length that `accept` refuses, or a NaN.
bool stateReadValues(vst::IBStream* stream, BlobLength accept, double values[2]);

// The float32 at a byte offset of a blob, read little-endian.
float blobFloat(const uint8_t* blob, int offset);
void putBlobFloat(uint8_t* blob, int offset, float value);

}  // namespace lt
