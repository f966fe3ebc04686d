// Parameter changes and saved state. processParams runs on the audio thread,
// twice per process call; getState and setState run on a control thread, also
// while audio runs. The two sides meet only at syncLock: the audio thread tries
// it once per pass and never waits, the state functions spin on it and do all
// stream input/output and allocation outside it.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "plugin.h"
#include "state_stream.h"

namespace lt {
namespace {

using namespace vst;

bool tryLock(uint8_t& lock) { return exchangeFlag(lock, 1) == 0; }

void lock(uint8_t& lock) {
    while (!tryLock(lock)) yieldThread();
}

void unlock(uint8_t& lock) { exchangeFlag(lock, 0); }

// A NaN on either side counts as a difference, so compare as "not equal".
bool differs(float a, float b) { return !(a == b); }

// Brings values and syncValues together after a getState (push values) or a
// setState (adopt syncValues). Called holding the lock.
// [audio thread, active, holding syncLock]
void resynchronise(pluginInstance* instance) {
    if (instance->synced == 0) {
        for (std::size_t k = 0; k < kParameterCount; ++k) {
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
// [audio thread, active]
bool pickPoint(IParamValueQueue* queue, uint8_t before, ParamValue* value) {
    const int32 count = queue->lpVtbl->getPointCount(queue);
    if (count <= 0) return false;
    int32 offset = 0;
    if (queue->lpVtbl->getPoint(queue, before != 0 ? 0 : count - 1, &offset, value) != kResultOk) return false;
    return before != 0 ? offset == 0 : offset > 0;
}

// [audio thread, active]
void applyChanges(pluginInstance* instance, IParameterChanges* changes, uint8_t before, bool locked) {
    const int32 count = changes->lpVtbl->getParameterCount(changes);
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->lpVtbl->getParameterData(changes, i);
        if (queue == nullptr) continue;
        ParamValue normalized = 0;
        if (!pickPoint(queue, before, &normalized)) continue;
        const ParameterInData* row = parameterLookup(queue->lpVtbl->getParameterId(queue));
        if (row == nullptr) continue;  // an id we never published
        const std::size_t k = dataRowOf(row);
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

// [audio thread; control thread at initialize]
void routeToEngine(pluginInstance* instance, std::size_t row) {
    pluginSetParameter(instance->engine, parameterInData[row].index, instance->values[row]);
}

// [audio thread, active, twice per process call]
void processParams(pluginInstance* instance, const ProcessData* data, uint8_t before) {
    const bool locked = tryLock(instance->syncLock);
    if (locked) resynchronise(instance);
    if (data->inputParameterChanges != nullptr) applyChanges(instance, data->inputParameterChanges, before, locked);
    if (locked) unlock(instance->syncLock);
}

// [control thread, initialized, also while process runs]
tresult PLUGIN_API pluginGetState(IComponent* self, IBStream* state) {
    pluginInstance* instance = pluginFrom(self);
    if (state == nullptr) return kResultFalse;
    instance->stateStream = state;
    auto* blob = static_cast<uint8_t*>(std::malloc(kStateBlobSize));
    if (blob == nullptr) return kResultFalse;
    lock(instance->syncLock);
    stateWriteBlob(blob, instance->syncValues);
    instance->synced = 0;
    unlock(instance->syncLock);
    int32 written = 0;
    instance->stateStream->lpVtbl->write(instance->stateStream, blob, kStateBlobSize, &written);
    std::free(blob);
    return written == kStateBlobSize ? kResultOk : kResultFalse;
}

// [control thread, initialized, also while process runs]
tresult PLUGIN_API pluginSetState(IComponent* self, IBStream* state) {
    pluginInstance* instance = pluginFrom(self);
    if (state == nullptr) return kResultFalse;
    double restored[kParameterCount];
    if (!stateReadValues(state, BlobLength::exact, restored)) return kResultFalse;
    lock(instance->syncLock);
    instance->synced = 0;
    for (std::size_t k = 0; k < kParameterCount; ++k) instance->syncValues[k] = static_cast<float>(restored[k]);
    instance->stateChanged = 1;
    unlock(instance->syncLock);
    return kResultOk;
}

}  // namespace lt
