// The processor object's identity and administration: creation, the shared
// queryInterface/addRef/release of its three interfaces, initialize and
// terminate, the fixed bus topology (one bus each way of kChannelCount
// channels), arrangements, sample size, setup and activation. All of it runs
// on the host's control thread, never while process runs; process and state
// live in plugin_process.cpp and plugin_state.cpp.
#include "plugin.h"

#include <cstdlib>
#include <cstring>

#include "factory.h"
#include "params/parameters.h"
#include "vst3/object.h"

namespace lt {
namespace {

using namespace vst;

constexpr BusInfo busInfoAudioInput = {kAudio, kInput, kChannelCount, u"Input", kMain, kDefaultActive};
constexpr BusInfo busInfoAudioOutput = {kAudio, kOutput, kChannelCount, u"Output", kMain, kDefaultActive};

// ---- Identity ---------------------------------------------------------------

// The table position that answers an interface id, or -1. Creation and
// queryInterface make the same choice.
// [any thread]
int pluginInterfaceSlot(const char* iid) {
    if (sameUid(iid, Steinberg_FUnknown_iid) || sameUid(iid, Steinberg_IPluginBase_iid) ||
        sameUid(iid, Steinberg_Vst_IComponent_iid))
        return kPluginIComponentSlot;
    if (sameUid(iid, Steinberg_Vst_IAudioProcessor_iid)) return kPluginIAudioProcessorSlot;
    if (sameUid(iid, Steinberg_Vst_IProcessContextRequirements_iid)) return kPluginIProcessContextRequirementsSlot;
    return -1;
}

// [any thread]
tresult pluginQueryInterface(pluginInstance* instance, const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    return queryRecord(instance, pluginInterfaceSlot(iid), obj);
}

// [any thread]
tresult PLUGIN_API pluginIComponentQueryInterface(IComponent* self, const char* iid, void** obj) {
    return pluginQueryInterface(pluginFrom(self), iid, obj);
}
// [any thread]
uint32 PLUGIN_API pluginIComponentAddRef(IComponent* self) { return addRefRecord(pluginFrom(self)); }
// [any thread; the last release on the control thread, after terminate]
uint32 PLUGIN_API pluginIComponentRelease(IComponent* self) { return releaseRecord(pluginFrom(self)); }

// [any thread]
tresult PLUGIN_API pluginIAudioProcessorQueryInterface(IAudioProcessor* self, const char* iid, void** obj) {
    return pluginQueryInterface(pluginFrom(self), iid, obj);
}
// [any thread]
uint32 PLUGIN_API pluginIAudioProcessorAddRef(IAudioProcessor* self) { return addRefRecord(pluginFrom(self)); }
// [any thread; the last release on the control thread, after terminate]
uint32 PLUGIN_API pluginIAudioProcessorRelease(IAudioProcessor* self) { return releaseRecord(pluginFrom(self)); }

// [any thread]
tresult PLUGIN_API pluginIProcessContextRequirementsQueryInterface(IProcessContextRequirements* self,
                                                                   const char* iid, void** obj) {
    return pluginQueryInterface(pluginFrom(self), iid, obj);
}
// [any thread]
uint32 PLUGIN_API pluginIProcessContextRequirementsAddRef(IProcessContextRequirements* self) {
    return addRefRecord(pluginFrom(self));
}
// [any thread; the last release on the control thread, after terminate]
uint32 PLUGIN_API pluginIProcessContextRequirementsRelease(IProcessContextRequirements* self) {
    return releaseRecord(pluginFrom(self));
}

// ---- IComponent -------------------------------------------------------------

// [control thread, created]
tresult PLUGIN_API pluginInitialize(IComponent* self, FUnknown* context) {
    pluginInstance* instance = pluginFrom(self);
    if (instance->context != nullptr) return kResultFalse;
    instance->context = context;
    coreInit(instance->core);
    instance->busesActive = 0;
    instance->inputBusActive = 0;
    instance->outputBusActive = 0;
    instance->mem = nullptr;
    return kResultOk;
}

// [control thread, inactive]
void releaseMem(pluginInstance* instance) {
    if (instance->mem != nullptr) {
        std::free(instance->mem);
        instance->mem = nullptr;
    }
}

// [control thread, inactive]
tresult PLUGIN_API pluginTerminate(IComponent* self) {
    pluginInstance* instance = pluginFrom(self);
    instance->context = nullptr;
    releaseMem(instance);
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API pluginGetControllerClassId(IComponent*, char* classId) {
    if (classId == nullptr) return kResultFalse;
    std::memcpy(classId, dataControllerCID.bytes, sizeof dataControllerCID.bytes);
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API pluginSetIoMode(IComponent*, IoMode) { return kNotImplemented; }

// [control thread, any state]
int32 PLUGIN_API pluginGetBusCount(IComponent*, MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

// [control thread, any state]
tresult PLUGIN_API pluginGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (type != kAudio || index != 0 || bus == nullptr) return kInvalidArgument;
    if (dir == kInput) {
        *bus = busInfoAudioInput;
    } else if (dir == kOutput) {
        *bus = busInfoAudioOutput;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

// [control thread, initialized, inactive]
tresult PLUGIN_API pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state) {
    pluginInstance* instance = pluginFrom(self);
    if (type != kAudio || index != 0) return kInvalidArgument;
    if (dir == kInput) {
        instance->inputBusActive = state;
    } else if (dir == kOutput) {
        instance->outputBusActive = state;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

// [control thread, initialized, not processing]
tresult PLUGIN_API pluginSetActive(IComponent* self, TBool state) {
    pluginInstance* instance = pluginFrom(self);
    releaseMem(instance);
    if (state == 0) return kResultOk;
    instance->busesActive = instance->inputBusActive != 0 && instance->outputBusActive != 0 ? 1 : 0;
    tremoloReset(instance->core.engine, instance->sampleRate);
    return kResultOk;
}

// ---- IAudioProcessor --------------------------------------------------------

// [control thread, initialized, inactive]
tresult PLUGIN_API pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns,
                                            SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr) return kResultFalse;
    return inputs[0] == kChannelArrangement && outputs[0] == kChannelArrangement ? kResultTrue : kResultFalse;
}

// [control thread, any state]
tresult PLUGIN_API pluginGetBusArrangement(IAudioProcessor*, BusDirection dir, int32 index,
                                           SpeakerArrangement* arr) {
    if ((dir != kInput && dir != kOutput) || index != 0 || arr == nullptr) return kInvalidArgument;
    *arr = kChannelArrangement;
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API pluginCanProcessSampleSize(IAudioProcessor*, int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
}

// [control thread, any state]
uint32 PLUGIN_API pluginGetLatencySamples(IAudioProcessor*) { return 0; }

// [control thread, initialized, inactive]
tresult PLUGIN_API pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    pluginFrom(self)->sampleRate = static_cast<float>(setup->sampleRate);
    return kResultOk;
}

// [audio or control thread, active]
tresult PLUGIN_API pluginSetProcessing(IAudioProcessor*, TBool) { return kNotImplemented; }

// [control thread, any state]
uint32 PLUGIN_API pluginGetTailSamples(IAudioProcessor*) { return 0; }

// ---- IProcessContextRequirements --------------------------------------------

// [control thread, initialized]
uint32 PLUGIN_API pluginGetProcessContextRequirements(IProcessContextRequirements*) { return 0; }

// ---- Tables -----------------------------------------------------------------

constexpr IComponentVtbl pluginVtblIComponent = {
    .queryInterface = pluginIComponentQueryInterface,
    .addRef = pluginIComponentAddRef,
    .release = pluginIComponentRelease,
    .initialize = pluginInitialize,
    .terminate = pluginTerminate,
    .getControllerClassId = pluginGetControllerClassId,
    .setIoMode = pluginSetIoMode,
    .getBusCount = pluginGetBusCount,
    .getBusInfo = pluginGetBusInfo,
    .getRoutingInfo = pluginGetRoutingInfo,
    .activateBus = pluginActivateBus,
    .setActive = pluginSetActive,
    .setState = pluginSetState,
    .getState = pluginGetState,
};

constexpr IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    .queryInterface = pluginIAudioProcessorQueryInterface,
    .addRef = pluginIAudioProcessorAddRef,
    .release = pluginIAudioProcessorRelease,
    .setBusArrangements = pluginSetBusArrangements,
    .getBusArrangement = pluginGetBusArrangement,
    .canProcessSampleSize = pluginCanProcessSampleSize,
    .getLatencySamples = pluginGetLatencySamples,
    .setupProcessing = pluginSetupProcessing,
    .setProcessing = pluginSetProcessing,
    .process = pluginProcess,
    .getTailSamples = pluginGetTailSamples,
};

constexpr IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    .queryInterface = pluginIProcessContextRequirementsQueryInterface,
    .addRef = pluginIProcessContextRequirementsAddRef,
    .release = pluginIProcessContextRequirementsRelease,
    .getProcessContextRequirements = pluginGetProcessContextRequirements,
};

}  // namespace

// [control thread, through the factory]
tresult pluginCreate(const char* iid, void** obj) {
    *obj = nullptr;
    const int slot = pluginInterfaceSlot(iid);
    if (slot < 0) return kNoInterface;
    // Zero-filled, so a host that calls in an unexpected order meets defined values.
    auto* instance = static_cast<pluginInstance*>(std::calloc(1, sizeof(pluginInstance)));
    if (instance == nullptr) return kOutOfMemory;
    instance->vtblIComponent = &pluginVtblIComponent;
    instance->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    instance->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    instance->refCount = 1;
    instance->context = nullptr;
    *obj = interfacePointer(instance, slot);
    return kResultOk;
}

}  // namespace lt
