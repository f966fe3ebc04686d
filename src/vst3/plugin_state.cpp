// The VST 3 glue of parameter changes and saved state: processParams reads the
// host's queues on the audio thread, twice per process call; getState and
// setState move the blob through the host's streams on a control thread, also
// while audio runs. What a change and a state do is the processor core's.
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "plugin.h"
#include "state_stream.h"

namespace lt {
namespace {

using namespace vst;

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
        coreApplyNormalized(instance->core, dataRowOf(row), normalized, locked);
    }
}

}  // namespace

// [audio thread, active, twice per process call]
void processParams(pluginInstance* instance, const ProcessData* data, uint8_t before) {
    const bool locked = coreBeginPass(instance->core);
    if (data->inputParameterChanges != nullptr) applyChanges(instance, data->inputParameterChanges, before, locked);
    coreEndPass(instance->core, locked);
}

// [control thread, initialized, also while process runs]
tresult PLUGIN_API pluginGetState(IComponent* self, IBStream* state) {
    pluginInstance* instance = pluginFrom(self);
    if (state == nullptr) return kResultFalse;
    instance->stateStream = state;
    auto* blob = static_cast<uint8_t*>(std::malloc(kStateBlobSize));
    if (blob == nullptr) return kResultFalse;
    float saved[kParameterCount];
    coreSaveValues(instance->core, saved);
    stateWriteBlob(blob, saved);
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
    coreRestoreValues(instance->core, restored);
    return kResultOk;
}

}  // namespace lt
