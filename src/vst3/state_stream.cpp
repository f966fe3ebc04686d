// Reading a host stream into memory and its blob into plain values, for the
// processor's setState and the controller's setComponentState. Control thread
// only; allocates, so it is never called while the processor's lock is held.
#include "state_stream.h"

#include <cstdlib>

#include "params/parameters.h"

namespace lt {

using namespace vst;

// [control thread, outside the state lock]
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

// [control thread, outside the state lock]
bool stateReadValues(IBStream* stream, BlobLength accept, double (&values)[kParameterCount]) {
    if (stream == nullptr) return false;
    uint8_t* blob = nullptr;
    int64_t length = 0;
    if (stateRead(stream, &blob, &length) != 0) return false;
    const bool accepted = blobReadValues(blob, length, accept, values);
    std::free(blob);
    return accepted;
}

}  // namespace lt
