// The edit controller's operations: identity and counting, initialize and
// terminate, following the processor's saved state, the parameter list, the
// normalized/plain/text conversions and the component handler. It never talks
// to the processor; the host carries state and edits between them.
// Control thread, one call at a time.
#include "controller.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "params/value_text.h"
#include "state_stream.h"
#include "vst3/object.h"

namespace lt {
namespace {

using namespace vst;

// The VST 3 records of the published parameters, made at compile time from
// the parameter table and handed to the host as they are.
constexpr std::array<ParameterInfo, kParameterCount> makeParameterInfo() {
    std::array<ParameterInfo, kParameterCount> infos{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const PublishedParameter& row = parameterInfo[i];
        ParameterInfo& info = infos[i];
        info.id = row.id;
        for (std::size_t k = 0; k < std::size(info.title); ++k) {
            info.title[k] = row.title[k];
            info.shortTitle[k] = row.shortTitle[k];
            info.units[k] = row.units[k];
        }
        info.stepCount = row.stepCount;
        info.defaultNormalizedValue = row.defaultNormalizedValue;
        info.unitId = kRootUnitId;
        info.flags = (row.flags & PARAM_CAN_AUTOMATE) ? kCanAutomate : 0;
    }
    return infos;
}
constexpr std::array<ParameterInfo, kParameterCount> dataParameterInfo = makeParameterInfo();
static_assert(std::size(ParameterInfo{}.title) == std::size(PublishedParameter{}.title));

// [any thread]
int controllerInterfaceSlot(const char* iid, bool atCreation) {
    if (sameUid(iid, Steinberg_FUnknown_iid) || sameUid(iid, Steinberg_IPluginBase_iid) ||
        sameUid(iid, Steinberg_Vst_IEditController_iid))
        return kControllerIEditControllerSlot;
    // IMidiMapping is answered by queryInterface, not offered at creation.
    if (!atCreation && sameUid(iid, Steinberg_Vst_IMidiMapping_iid)) return kControllerIMidiMappingSlot;
    return -1;
}

// A host that never hands in a null handler would otherwise be kept from
// freeing its handler: the last release gives back the reference still held.
// [control thread, last release]
void giveBackHandler(controllerInstance* instance) {
    if (instance->componentHandler != nullptr) {
        IComponentHandler* handler = instance->componentHandler;
        instance->componentHandler = nullptr;
        handler->lpVtbl->release(handler);
    }
}

// [any thread]
tresult controllerQueryInterface(controllerInstance* instance, const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    return queryRecord(instance, controllerInterfaceSlot(iid, false), obj);
}

// [any thread]
tresult PLUGIN_API controllerIEditControllerQueryInterface(IEditController* self, const char* iid, void** obj) {
    return controllerQueryInterface(controllerFrom(self), iid, obj);
}
// [any thread]
uint32 PLUGIN_API controllerIEditControllerAddRef(IEditController* self) {
    return addRefRecord(controllerFrom(self));
}
// [any thread; the last release on the control thread, after terminate]
uint32 PLUGIN_API controllerIEditControllerRelease(IEditController* self) {
    return releaseRecord(controllerFrom(self), giveBackHandler);
}

// [any thread]
tresult PLUGIN_API controllerIMidiMappingQueryInterface(IMidiMapping* self, const char* iid, void** obj) {
    return controllerQueryInterface(controllerFrom(self), iid, obj);
}
// [any thread]
uint32 PLUGIN_API controllerIMidiMappingAddRef(IMidiMapping* self) { return addRefRecord(controllerFrom(self)); }
// [any thread; the last release on the control thread, after terminate]
uint32 PLUGIN_API controllerIMidiMappingRelease(IMidiMapping* self) {
    return releaseRecord(controllerFrom(self), giveBackHandler);
}

// [control thread]
void setDefaults(controllerInstance* instance) {
    for (std::size_t k = 0; k < kParameterCount; ++k) instance->values[k] = parameterInData[k].def;
}

// ---- IPluginBase ------------------------------------------------------------

// [control thread, created]
tresult PLUGIN_API controllerInitialize(IEditController* self, FUnknown* context) {
    controllerInstance* instance = controllerFrom(self);
    if (instance->context != nullptr) return kResultFalse;
    instance->context = context;
    setDefaults(instance);
    return kResultOk;
}

// [control thread, initialized]
tresult PLUGIN_API controllerTerminate(IEditController* self) {
    controllerFrom(self)->context = nullptr;
    return kResultOk;
}

// ---- IEditController --------------------------------------------------------

// [control thread, initialized]
tresult PLUGIN_API controllerSetComponentState(IEditController* self, IBStream* state) {
    controllerInstance* instance = controllerFrom(self);
    if (state == nullptr) return kResultFalse;
    // A longer blob is accepted; only its first kStateBlobSize bytes are read.
    double restored[kParameterCount];
    if (!stateReadValues(state, BlobLength::atLeast, restored)) return kResultFalse;
    for (std::size_t k = 0; k < kParameterCount; ++k) instance->values[k] = restored[k];
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
// [control thread, any state]
tresult PLUGIN_API controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }

// [control thread, any state]
int32 PLUGIN_API controllerGetParameterCount(IEditController*) { return static_cast<int32>(kParameterCount); }

// [control thread, any state]
tresult PLUGIN_API controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info) {
    if (!indexBelow(paramIndex, kParameterCount)) return kResultFalse;
    if (info == nullptr) return kInvalidArgument;
    *info = dataParameterInfo[paramIndex];
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized,
                                                   TChar* string) {
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    if (string == nullptr) return kInvalidArgument;
    formatPlainValue(normalizedToPlain(*row, valueNormalized), string);
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API controllerGetParamValueByString(IEditController*, ParamID id, TChar* string,
                                                   ParamValue* valueNormalized) {
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    if (string == nullptr || valueNormalized == nullptr) return kInvalidArgument;
    // The host's text is a String128, and a full one need not hold a
    // terminator: nothing past its 128th unit is read.
    TChar text[129];
    std::size_t n = 0;
    for (; n < 128 && string[n] != 0; ++n) text[n] = string[n];
    text[n] = 0;
    // Text without a number is refused rather than read as a plain zero,
    // which a host would store as the bottom of the range (or worse).
    return typedNormalizedValue(*row, text, *valueNormalized) ? kResultOk : kResultFalse;
}

// The three value-only operations cannot refuse an id we never published; they
// answer 0 for it.
// [control thread, any state]
ParamValue PLUGIN_API controllerNormalizedParamToPlain(IEditController*, ParamID id, ParamValue valueNormalized) {
    const ParameterInData* row = parameterLookup(id);
    return row != nullptr ? normalizedToPlain(*row, valueNormalized) : 0.0;
}

// [control thread, any state]
ParamValue PLUGIN_API controllerPlainParamToNormalized(IEditController*, ParamID id, ParamValue plainValue) {
    const ParameterInData* row = parameterLookup(id);
    return row != nullptr ? plainToNormalized(*row, plainValue) : 0.0;
}

// [control thread, any state]
ParamValue PLUGIN_API controllerGetParamNormalized(IEditController* self, ParamID id) {
    const controllerInstance* instance = controllerFrom(self);
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return 0.0;
    return plainToNormalized(*row, instance->values[dataRowOf(row)]);
}

// [control thread, any state]
tresult PLUGIN_API controllerSetParamNormalized(IEditController* self, ParamID id, ParamValue value) {
    controllerInstance* instance = controllerFrom(self);
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    // A NaN would be stored and read back; an infinity has no place in [0, 1].
    if (!(value - value == 0.0)) return kResultFalse;
    instance->values[dataRowOf(row)] = adjustPlainValue(*row, normalizedToPlain(*row, value));
    return kResultOk;
}

// [control thread, any state]
tresult PLUGIN_API controllerSetComponentHandler(IEditController* self, IComponentHandler* handler) {
    controllerInstance* instance = controllerFrom(self);
    if (handler == instance->componentHandler) return kResultOk;
    if (instance->componentHandler != nullptr)
        instance->componentHandler->lpVtbl->release(instance->componentHandler);
    instance->componentHandler = handler;
    if (handler != nullptr) handler->lpVtbl->addRef(handler);
    return kResultOk;
}

// [UI thread, initialized]
IPlugView* PLUGIN_API controllerCreateView(IEditController*, FIDString) { return nullptr; }

// ---- IMidiMapping -----------------------------------------------------------

// [control thread, any state]
tresult PLUGIN_API controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*) {
    return kInvalidArgument;
}

// ---- Tables -----------------------------------------------------------------

constexpr IEditControllerVtbl controllerVtblIEditController = {
    .queryInterface = controllerIEditControllerQueryInterface,
    .addRef = controllerIEditControllerAddRef,
    .release = controllerIEditControllerRelease,
    .initialize = controllerInitialize,
    .terminate = controllerTerminate,
    .setComponentState = controllerSetComponentState,
    .setState = controllerSetState,
    .getState = controllerGetState,
    .getParameterCount = controllerGetParameterCount,
    .getParameterInfo = controllerGetParameterInfo,
    .getParamStringByValue = controllerGetParamStringByValue,
    .getParamValueByString = controllerGetParamValueByString,
    .normalizedParamToPlain = controllerNormalizedParamToPlain,
    .plainParamToNormalized = controllerPlainParamToNormalized,
    .getParamNormalized = controllerGetParamNormalized,
    .setParamNormalized = controllerSetParamNormalized,
    .setComponentHandler = controllerSetComponentHandler,
    .createView = controllerCreateView,
};

constexpr IMidiMappingVtbl controllerVtblIMidiMapping = {
    .queryInterface = controllerIMidiMappingQueryInterface,
    .addRef = controllerIMidiMappingAddRef,
    .release = controllerIMidiMappingRelease,
    .getMidiControllerAssignment = controllerGetMidiControllerAssignment,
};

}  // namespace

// [control thread, through the factory]
tresult controllerCreate(const char* iid, void** obj) {
    *obj = nullptr;
    if (controllerInterfaceSlot(iid, true) < 0) return kNoInterface;
    auto* instance = static_cast<controllerInstance*>(std::calloc(1, sizeof(controllerInstance)));
    if (instance == nullptr) return kOutOfMemory;
    instance->vtblIEditController = &controllerVtblIEditController;
    instance->vtblIMidiMapping = &controllerVtblIMidiMapping;
    instance->refCount = 1;
    instance->context = nullptr;
    instance->componentHandler = nullptr;
    // A host that asks for values before initialize sees the defaults.
    setDefaults(instance);
    *obj = interfacePointer(instance, kControllerIEditControllerSlot);
    return kResultOk;
}

}  // namespace lt
