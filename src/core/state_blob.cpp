// The state blob's layout and the rule that turns its slots into values.
#include "core/state_blob.h"

#include <bit>

namespace lt {

// [any thread]
float blobFloat(const uint8_t* blob, int offset) {
    // Widening each byte before its shift keeps a top byte of 0x80 or more out of int's sign bit;
    // bytes 00 00 80 3F give 0x3F800000, which is 1.0f, whatever the machine's byte order or the
    // blob's alignment.
    const uint32_t bits = static_cast<uint32_t>(blob[offset]) | static_cast<uint32_t>(blob[offset + 1]) << 8 |
                          static_cast<uint32_t>(blob[offset + 2]) << 16 |
                          static_cast<uint32_t>(blob[offset + 3]) << 24;
    return std::bit_cast<float>(bits);
}

// [any thread]
void putBlobFloat(uint8_t* blob, int offset, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// [any thread]
bool blobReadValues(const uint8_t* blob, int64_t length, BlobLength accept, double (&values)[kParameterCount]) {
    const bool lengthFits = accept == BlobLength::exact ? length == kStateBlobSize : length >= kStateBlobSize;
    if (!lengthFits || blob == nullptr) return false;
    float slots[kParameterCount] = {};
    // Every slot is tested before the first write to `values`, so a NaN in the last slot cannot
    // leave a half-loaded set.
    for (std::size_t row = 0; row < kParameterCount; ++row) {
        slots[row] = blobFloat(blob, blobOffsetOfRow(row));
        if (slots[row] != slots[row]) return false;
    }
    for (std::size_t row = 0; row < kParameterCount; ++row) {
        values[row] = adjustPlainValue(parameterInData[row], static_cast<double>(slots[row]));
    }
    return true;
}

// [any thread]
void stateWriteBlob(uint8_t* blob, const float (&values)[kParameterCount]) {
    // Slots go by parameter index, not row, so reordering the table's rows leaves saved states
    // readable. Nothing is checked here: a NaN written now makes blobReadValues refuse the whole
    // blob later.
    for (std::size_t row = 0; row < kParameterCount; ++row) putBlobFloat(blob, blobOffsetOfRow(row), values[row]);
}

}  // namespace lt
