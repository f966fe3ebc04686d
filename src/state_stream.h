// Reading a whole host stream into memory, for the processor's setState and the
// controller's setComponentState, and the layout of the state blob. Control
// thread; stateRead allocates, so it is never called while the processor's lock
// is held.
#pragma once

#include <cstdint>

#include "params/parameters.h"
#include "vst3/interfaces.h"

namespace lt {

// The state blob: one little-endian float32 plain value per parameter, in
// parameter index order (Rate, then Amount: 8 bytes).
inline constexpr int kStateBlobSlotSize = 4;
inline constexpr int64_t kStateBlobSize = kStateBlobSlotSize * static_cast<int64_t>(kParameterCount);

// The byte offset of a value-array row's slot in the blob.
constexpr int blobOffsetOfRow(std::size_t row) {
    return kStateBlobSlotSize * static_cast<int>(parameterInData[row].index);
}

// On success (0) `data` is a malloc'ed block of `length` bytes for the caller to
// free, or null for an empty stream. On failure (-1) nothing is left to free.
int stateRead(vst::IBStream* stream, uint8_t** data, int64_t* length);

enum class BlobLength { exact, atLeast };

// The blob's plain values by parameter row, after the plain value adjustment
// (snapped and clamped into range). False, with `values` untouched, for a
// missing or unreadable stream, a length that `accept` refuses, or a NaN.
bool stateReadValues(vst::IBStream* stream, BlobLength accept, double (&values)[kParameterCount]);

// Writes the blob of plain values by parameter row.
void stateWriteBlob(uint8_t* blob, const float (&values)[kParameterCount]);

// The float32 at a byte offset of a blob, read little-endian.
float blobFloat(const uint8_t* blob, int offset);
void putBlobFloat(uint8_t* blob, int offset, float value);

}  // namespace lt
