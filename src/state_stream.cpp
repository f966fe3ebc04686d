// Reading and writing the state blob: a whole host stream read into memory,
// and the blob's plain values. Control thread only; allocates, so it is
// never called while the processor's lock is held.
#include "state_stream.h"

#include <bit>
#include <cstdlib>

#include "params/parameters.h"

namespace lt {

using namespace vst;

// [any thread]
float blobFloat(const uint8_t* blob, int offset) {
    // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or
    // more would not fit after << 24. Bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
    const uint32_t bits = static_cast<uint32_t>(blob[offset]) | static_cast<uint32_t>(blob[offset + 1]) << 8 |
                          static_cast<uint32_t>(blob[offset + 2]) << 16 |
                          static_cast<uint32_t>(blob[offset + 3]) << 24;
    return std::bit_cast<float>(bits);
}

// [any thread]
void putBlobFloat(uint8_t* blob, int offset, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // Low byte first whatever the machine's byte order, so blobFloat reads back the same bits.
    for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// [control thread, outside the state lock]
int stateRead(IBStream* stream, uint8_t** data, int64_t* length) {
    *data = nullptr;
    *length = 0;
    int64 size = 0;
    // The position on entry is ignored: the size comes from the end, and reading starts at 0.
    if (stream->lpVtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return -1;
    if (stream->lpVtbl->tell(stream, &size) != kResultOk) return -1;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return -1;
    if (size <= 0) return 0;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (buffer == nullptr) return -1;
    for (int64 done = 0; done < size;) {
        const int64 left = size - done;
        // read takes an int32 count, so a larger stream is fetched in several pieces.
        const int32 chunk = left < 0x7FFFFFFF ? static_cast<int32>(left) : 0x7FFFFFFF;
        int32 got = 0;
        stream->lpVtbl->read(stream, buffer + done, chunk, &got);
        // The byte count decides, not the call's result; one short read fails the whole stream.
        if (got != chunk) {
            std::free(buffer);
            return -1;
        }
        done += chunk;
    }
    *data = buffer;
    *length = size;
    return 0;
}

// [control thread, outside the state lock]
bool stateReadValues(IBStream* stream, BlobLength accept, double (&values)[kParameterCount]) {
    if (stream == nullptr) return false;
    uint8_t* blob = nullptr;
    int64_t length = 0;
    if (stateRead(stream, &blob, &length) != 0) return false;
    // With 8 bytes expected, 12 pass atLeast but not exact. An empty stream (null blob, length 0)
    // fails both, so the loop below never touches a null blob.
    const bool lengthFits = accept == BlobLength::exact ? length == kStateBlobSize : length >= kStateBlobSize;
    float slots[kParameterCount] = {};
    bool anyNaN = false;
    if (lengthFits) {
        for (std::size_t row = 0; row < kParameterCount; ++row) {
            slots[row] = blobFloat(blob, blobOffsetOfRow(row));
            // Only a NaN differs from itself; infinities go on to adjustPlainValue.
            if (slots[row] != slots[row]) anyNaN = true;
        }
    }
    std::free(blob);
    if (!lengthFits || anyNaN) return false;
    // A separate loop, because a NaN in a later row must be found before the first value is
    // stored.
    for (std::size_t row = 0; row < kParameterCount; ++row) {
        values[row] = adjustPlainValue(parameterInData[row], static_cast<double>(slots[row]));
    }
    return true;
}

// [control thread]
void stateWriteBlob(uint8_t* blob, const float (&values)[kParameterCount]) {
    // pluginGetState calls this while holding syncLock, so it must stay free of allocation and
    // stream calls.
    for (std::size_t row = 0; row < kParameterCount; ++row) putBlobFloat(blob, blobOffsetOfRow(row), values[row]);
}

}  // namespace lt
