// Parameter changes and saved state. processParams runs on the audio thread,
// twice per process call; getState and setState run on a control thread, also
// while audio runs. The two sides meet only at syncLock: the audio thread tries
// it once per pass and never waits, the state functions spin on it and do all
// stream input/output and allocation outside it.
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "plugin.h"
#include "state_stream.h"

namespace lt {
namespace {

using namespace vst;

bool tryLock(uint8_t& lock) { return std::atomic_ref<uint8_t>(lock).exchange(1, std::memory_order_seq_cst) == 0; }

void lock(uint8_t& lock) {
    while (!tryLock(lock)) yieldThread();
}

void unlock(uint8_t& lock) { std::atomic_ref<uint8_t>(lock).exchange(0, std::memory_order_seq_cst); }

// A NaN on either side counts as a difference, so compare as "not equal".
bool differs(float a, float b) { return !(a == b); }

void routeToEngine(pluginInstance* instance, std::size_t row) {
    pluginSetParameter(instance->engine, parameterInData[row].index, instance->values[row]);
}

// Brings values and syncValues together after a getState (push values) or a
// setState (adopt syncValues). Called holding the lock.
void resynchronise(pluginInstance* instance) {
    if (instance->synced == 0) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (instance->stateChanged != 0) {
                instance->values[k] = instance->syncValues[k];
                routeToEngine(instance, k);
            } else if (differs(instance->values[k], instance->syncValues[k])) {
                instance->syncValues[k] = instance->values[k];
                routeToEngine(instance, k);
            }
        }
    }
    instance->synced = 1;
    instance->stateChanged = 0;
}

// The point of a queue that a pass uses: the first one at offset 0 before the
// block, the last one inside the block after it.
bool pickPoint(IParamValueQueue* queue, uint8_t before, ParamValue* value) {
    const int32 count = queue->lpVtbl->getPointCount(queue);
    if (count <= 0) return false;
    int32 offset = 0;
    if (queue->lpVtbl->getPoint(queue, before != 0 ? 0 : count - 1, &offset, value) != kResultOk) return false;
    return before != 0 ? offset == 0 : offset > 0;
}

void applyChanges(pluginInstance* instance, IParameterChanges* changes, uint8_t before, bool locked) {
    const int32 count = changes->lpVtbl->getParameterCount(changes);
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->lpVtbl->getParameterData(changes, i);
        if (queue == nullptr) continue;
        ParamValue normalized = 0;
        if (!pickPoint(queue, before, &normalized)) continue;
        const ParameterInData* row = parameterLookup(queue->lpVtbl->getParameterId(queue));
        if (row == nullptr) continue;  // an id we never published
        const std::size_t k = static_cast<std::size_t>(row - parameterInData);
        const double plain = adjustPlainValue(*row, normalizedToPlain(*row, normalized));
        // A NaN point would reach the saved state, which setState then refuses.
        if (plain != plain) continue;
        if (plain == static_cast<double>(instance->values[k])) continue;
        instance->values[k] = static_cast<float>(plain);
        if (locked) {
            instance->syncValues[k] = instance->values[k];
            routeToEngine(instance, k);
        }
    }
}

}  // namespace

void processParams(pluginInstance* instance, const ProcessData* data, uint8_t before) {
    const bool locked = tryLock(instance->syncLock);
    if (locked) resynchronise(instance);
    if (data->inputParameterChanges != nullptr) applyChanges(instance, data->inputParameterChanges, before, locked);
    if (locked) unlock(instance->syncLock);
}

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

tresult PLUGIN_API pluginGetState(IComponent* self, IBStream* state) {
    pluginInstance* instance = pluginFrom(self);
    if (state == nullptr) return kResultFalse;
    instance->stateStream = state;
    auto* blob = static_cast<uint8_t*>(std::malloc(kStateBlobSize));
    if (blob == nullptr) return kResultFalse;
    lock(instance->syncLock);
    putBlobFloat(blob, 0, instance->syncValues[0]);
    putBlobFloat(blob, 4, instance->syncValues[1]);
    instance->synced = 0;
    unlock(instance->syncLock);
    int32 written = 0;
    instance->stateStream->lpVtbl->write(instance->stateStream, blob, kStateBlobSize, &written);
    std::free(blob);
    return written == kStateBlobSize ? kResultOk : kResultFalse;
}

tresult PLUGIN_API pluginSetState(IComponent* self, IBStream* state) {
    pluginInstance* instance = pluginFrom(self);
    if (state == nullptr) return kResultFalse;
    uint8_t* blob = nullptr;
    int64_t length = 0;
    if (stateRead(state, &blob, &length) != 0) return kResultFalse;
    if (length != kStateBlobSize || differs(blobFloat(blob, 0), blobFloat(blob, 0)) ||
        differs(blobFloat(blob, 4), blobFloat(blob, 4))) {
        std::free(blob);
        return kResultFalse;
    }
    // The blob's slot i is the parameter whose index is row i's index.
    float restored[2];
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const std::size_t k = parameterInfoToDataIndex[parameterInData[slot].index];
        restored[k] = static_cast<float>(
            adjustPlainValue(parameterInData[k], static_cast<double>(blobFloat(blob, static_cast<int>(4 * slot)))));
    }
    lock(instance->syncLock);
    instance->synced = 0;
    instance->syncValues[0] = restored[0];
    instance->syncValues[1] = restored[1];
    instance->stateChanged = 1;
    unlock(instance->syncLock);
    std::free(blob);
    return kResultOk;
}

}  // namespace lt
