// The saved state, the same bytes in every plug-in format: one little-endian
// float32 plain value per parameter, in parameter index order (Rate, then
// Amount: 8 bytes), with no header. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/parameters.h"

namespace lt {

inline constexpr int kStateBlobSlotSize = 4;
inline constexpr int64_t kStateBlobSize = kStateBlobSlotSize * static_cast<int64_t>(kParameterCount);

// The byte offset of a value-array row's slot in the blob.
constexpr int blobOffsetOfRow(std::size_t row) {
    return kStateBlobSlotSize * static_cast<int>(parameterInData[row].index);
}

enum class BlobLength { exact, atLeast };

// The blob's plain values by parameter row, after the plain value adjustment
// (snapped and clamped into range). False, with `values` untouched, for a
// length that `accept` refuses or a NaN in any slot; infinities are clamped.
bool blobReadValues(const uint8_t* blob, int64_t length, BlobLength accept, double (&values)[kParameterCount]);

// Writes the blob of plain values by parameter row.
void stateWriteBlob(uint8_t* blob, const float (&values)[kParameterCount]);

// The float32 at a byte offset of a blob, read little-endian.
float blobFloat(const uint8_t* blob, int offset);
void putBlobFloat(uint8_t* blob, int offset, float value);

}  // namespace lt
