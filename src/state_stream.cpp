// Reading and writing the state blob: a whole host stream read into memory,
// and the blob's two plain values. Control thread only; allocates, so it is
// never called while the processor's lock is held.
#include "state_stream.h"

#include <bit>
#include <cstdlib>

#include "params/parameters.h"

namespace lt {

using namespace vst;

float blobFloat(const uint8_t* blob, int offset) {
    const uint32_t bits = static_cast<uint32_t>(blob[offset]) | static_cast<uint32_t>(blob[offset + 1]) << 8 |
                          static_cast<uint32_t>(blob[offset + 2]) << 16 |
                          static_cast<uint32_t>(blob[offset + 3]) << 24;
    return std::bit_cast<float>(bits);
}

void putBlobFloat(uint8_t* blob, int offset, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int stateRead(IBStream* stream, uint8_t** data, int64_t* length) {
    *data = nullptr;
    *length = 0;
    int64 size = 0;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return -1;
    if (stream->lpVtbl->tell(stream, &size) != kResultOk) return -1;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return -1;
    if (size <= 0) return 0;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (buffer == nullptr) return -1;
    for (int64 done = 0; done < size;) {
        const int64 left = size - done;
        const int32 chunk = left < 0x7FFFFFFF ? static_cast<int32>(left) : 0x7FFFFFFF;
        int32 got = 0;
        stream->lpVtbl->read(stream, buffer + done, chunk, &got);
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

bool stateReadValues(IBStream* stream, BlobLength accept, double values[2]) {
    if (stream == nullptr) return false;
    uint8_t* blob = nullptr;
    int64_t length = 0;
    if (stateRead(stream, &blob, &length) != 0) return false;
    const bool lengthFits = accept == BlobLength::exact ? length == kStateBlobSize : length >= kStateBlobSize;
    float slots[2] = {0, 0};
    if (lengthFits) {
        slots[0] = blobFloat(blob, 0);
        slots[1] = blobFloat(blob, 4);
    }
    std::free(blob);
    if (!lengthFits || slots[0] != slots[0] || slots[1] != slots[1]) return false;
    // Slot i holds the parameter whose index is row i's index.
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const std::size_t k = parameterInfoToDataIndex[parameterInData[slot].index];
        values[k] = adjustPlainValue(parameterInData[k], static_cast<double>(slots[slot]));
    }
    return true;
}

}  // namespace lt
