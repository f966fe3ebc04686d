// The edit controller's operations: identity and counting, initialize and
// terminate, following the processor's saved state, the parameter list, the
// normalized/plain/text conversions and the component handler. It never talks
// to the processor; the host carries state and edits between them.
// Control thread, one call at a time.
#include "controller.h"

#include <cstdlib>
#include <cstring>

#include "params/parameters.h"
#include "params/value_text.h"
#include "state_stream.h"
#include "vst3/object.h"

namespace lt {
namespace {

using namespace vst;

// Maps an interface id to the slot that queryRecord and interfacePointer take, or -1 when the id
// is not offered. Creation and queryInterface share this one list; atCreation narrows it for the
// former.
int controllerInterfaceSlot(const char* iid, bool atCreation) {
    // Three ids share one slot because the IEditController table begins with the FUnknown entries,
    // followed by initialize and terminate of IPluginBase. One pointer therefore serves as all
    // three.
    if (sameUid(iid, Steinberg_FUnknown_iid) || sameUid(iid, Steinberg_IPluginBase_iid) ||
        sameUid(iid, Steinberg_Vst_IEditController_iid))
        return kControllerIEditControllerSlot;
    // IMidiMapping is answered by queryInterface, not offered at creation.
    if (!atCreation && sameUid(iid, Steinberg_Vst_IMidiMapping_iid)) return kControllerIMidiMappingSlot;
    return -1;
}

// Both interfaces' queryInterface entries end here, so a host gets the same answers whichever
// pointer it asks through. An unknown id reaches queryRecord as slot -1.
tresult controllerQueryInterface(controllerInstance* instance, const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    return queryRecord(instance, controllerInterfaceSlot(iid, false), obj);
}

tresult PLUGIN_API controllerIEditControllerQueryInterface(IEditController* self, const char* iid, void** obj) {
    return controllerQueryInterface(controllerFrom(self), iid, obj);
}
uint32 PLUGIN_API controllerIEditControllerAddRef(IEditController* self) {
    return addRefRecord(controllerFrom(self));
}
uint32 PLUGIN_API controllerIEditControllerRelease(IEditController* self) {
    return releaseRecord(controllerFrom(self));
}

// The IMidiMapping entries receive a different pointer from the IEditController ones, but
// controllerFrom leads both back to one record. References taken through either interface
// therefore count for the same object.
tresult PLUGIN_API controllerIMidiMappingQueryInterface(IMidiMapping* self, const char* iid, void** obj) {
    return controllerQueryInterface(controllerFrom(self), iid, obj);
}
uint32 PLUGIN_API controllerIMidiMappingAddRef(IMidiMapping* self) { return addRefRecord(controllerFrom(self)); }
uint32 PLUGIN_API controllerIMidiMappingRelease(IMidiMapping* self) { return releaseRecord(controllerFrom(self)); }

// ---- IPluginBase ------------------------------------------------------------

tresult PLUGIN_API controllerInitialize(IEditController* self, FUnknown* context) {
    controllerInstance* instance = controllerFrom(self);
    // A non-null context marks the controller as initialized: a second call before terminate is
    // refused and leaves the current values alone.
    if (instance->context != nullptr) return kResultFalse;
    instance->context = context;
    // The values are plain, not normalized, and are held in the row order of parameterInData.
    // Setting them again here gives a controller that was terminated and is initialized anew the
    // defaults, not its old values.
    instance->values[0] = parameterInData[0].def;
    instance->values[1] = parameterInData[1].def;
    return kResultOk;
}

tresult PLUGIN_API controllerTerminate(IEditController* self) {
    // Clearing the context is what lets initialize succeed again. The values and the component
    // handler stay as they are.
    controllerFrom(self)->context = nullptr;
    return kResultOk;
}

// ---- IEditController --------------------------------------------------------

tresult PLUGIN_API controllerSetComponentState(IEditController* self, IBStream* state) {
    controllerInstance* instance = controllerFrom(self);
    if (state == nullptr) return kResultFalse;
    // A longer blob is accepted; only its first 8 bytes are read.
    double restored[2];
    // The read goes into a local array, so a failed one returns with the controller's values
    // unchanged.
    if (!stateReadValues(state, BlobLength::atLeast, restored)) return kResultFalse;
    instance->values[0] = restored[0];
    instance->values[1] = restored[1];
    return kResultOk;
}

tresult PLUGIN_API controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
tresult PLUGIN_API controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }

int32 PLUGIN_API controllerGetParameterCount(IEditController*) { return 2; }

tresult PLUGIN_API controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info) {
    // The cast folds two range checks into one: -1 becomes 4294967295, which is above 1, so
    // negative indexes are refused along with those from 2 up.
    if (static_cast<uint32>(paramIndex) > 1) return kResultFalse;
    if (info == nullptr) return kInvalidArgument;
    *info = parameterInfo[paramIndex];
    return kResultOk;
}

tresult PLUGIN_API controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized,
                                                   TChar* string) {
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    if (string == nullptr) return kInvalidArgument;
    // The text is made from the value passed in, not from the stored one, so a host can ask for
    // the text of any position without moving the parameter.
    formatPlainValue(normalizedToPlain(*row, valueNormalized), string);
    return kResultOk;
}

tresult PLUGIN_API controllerGetParamValueByString(IEditController*, ParamID id, TChar* string,
                                                   ParamValue* valueNormalized) {
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    if (string == nullptr || valueNormalized == nullptr) return kInvalidArgument;
    // The host's text is a String128, and a full one need not hold a
    // terminator: nothing past its 128th unit is read.
    TChar text[129];
    std::size_t n = 0;
    // At most 128 units are copied, at indexes 0 to 127. With a full, unterminated text n ends at
    // 128, and the terminator goes into text[128], the extra unit of the array.
    for (; n < 128 && string[n] != 0; ++n) text[n] = string[n];
    text[n] = 0;
    // Starts at 0 so that the conversion below has a defined input even if the parse stores
    // nothing.
    double plain = 0;
    TCharToD(text, &plain);
    *valueNormalized = plainToNormalized(*row, plain);
    return kResultOk;
}

// The three value-only operations cannot refuse an id we never published; they
// answer 0 for it.
ParamValue PLUGIN_API controllerNormalizedParamToPlain(IEditController*, ParamID id, ParamValue valueNormalized) {
    const ParameterInData* row = parameterLookup(id);
    return row != nullptr ? normalizedToPlain(*row, valueNormalized) : 0.0;
}

ParamValue PLUGIN_API controllerPlainParamToNormalized(IEditController*, ParamID id, ParamValue plainValue) {
    const ParameterInData* row = parameterLookup(id);
    return row != nullptr ? plainToNormalized(*row, plainValue) : 0.0;
}

ParamValue PLUGIN_API controllerGetParamNormalized(IEditController* self, ParamID id) {
    const controllerInstance* instance = controllerFrom(self);
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return 0.0;
    // The row's distance from the start of parameterInData is its index into values: the second
    // row gives 1. The stored value is plain, so it is converted on each call.
    return plainToNormalized(*row, instance->values[row - parameterInData]);
}

tresult PLUGIN_API controllerSetParamNormalized(IEditController* self, ParamID id, ParamValue value) {
    controllerInstance* instance = controllerFrom(self);
    const ParameterInData* row = parameterLookup(id);
    if (row == nullptr) return kResultFalse;
    // The value is stored as plain after adjustment, so a later controllerGetParamNormalized
    // answers from the adjusted value, which need not equal the one passed in.
    instance->values[row - parameterInData] = adjustPlainValue(*row, normalizedToPlain(*row, value));
    return kResultOk;
}

tresult PLUGIN_API controllerSetComponentHandler(IEditController* self, IComponentHandler* handler) {
    controllerInstance* instance = controllerFrom(self);
    // Setting the same handler again must not reach the release below: if ours were the last
    // reference, the object could be gone before addRef is called on it.
    if (handler == instance->componentHandler) return kResultOk;
    if (instance->componentHandler != nullptr)
        instance->componentHandler->lpVtbl->release(instance->componentHandler);
    // The controller owns one reference to the handler it holds. A null handler just drops the old
    // one.
    instance->componentHandler = handler;
    if (handler != nullptr) handler->lpVtbl->addRef(handler);
    return kResultOk;
}

// A null view means there is no editor of our own.
IPlugView* PLUGIN_API controllerCreateView(IEditController*, FIDString) { return nullptr; }

// ---- IMidiMapping -----------------------------------------------------------

tresult PLUGIN_API controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*) {
    // No MIDI controller is assigned to a parameter, whatever the bus, channel or number; the
    // output id is left unwritten.
    return kInvalidArgument;
}

// ---- Tables -----------------------------------------------------------------

constexpr IEditControllerVtbl controllerVtblIEditController = {
    controllerIEditControllerQueryInterface,
    controllerIEditControllerAddRef,
    controllerIEditControllerRelease,
    controllerInitialize,
    controllerTerminate,
    controllerSetComponentState,
    controllerSetState,
    controllerGetState,
    controllerGetParameterCount,
    controllerGetParameterInfo,
    controllerGetParamStringByValue,
    controllerGetParamValueByString,
    controllerNormalizedParamToPlain,
    controllerPlainParamToNormalized,
    controllerGetParamNormalized,
    controllerSetParamNormalized,
    controllerSetComponentHandler,
    controllerCreateView,
};

// Entries are matched by position, so their order must stay that of the interface, with the three
// FUnknown entries first.
constexpr IMidiMappingVtbl controllerVtblIMidiMapping = {
    controllerIMidiMappingQueryInterface,
    controllerIMidiMappingAddRef,
    controllerIMidiMappingRelease,
    controllerGetMidiControllerAssignment,
};

}  // namespace

tresult controllerCreate(const char* iid, void** obj) {
    // The id is checked before anything is allocated, so a refusal has nothing to undo and leaves
    // *obj untouched. IMidiMapping is refused here too.
    if (controllerInterfaceSlot(iid, true) < 0) return kNoInterface;
    auto* instance = static_cast<controllerInstance*>(std::calloc(1, sizeof(controllerInstance)));
    if (instance == nullptr) return kOutOfMemory;
    instance->vtblIEditController = &controllerVtblIEditController;
    instance->vtblIMidiMapping = &controllerVtblIMidiMapping;
    // This first reference belongs to the caller, who gives it up through release; no addRef is
    // needed for the pointer handed out below.
    instance->refCount = 1;
    instance->context = nullptr;
    instance->componentHandler = nullptr;
    // A host that asks for values before initialize sees the defaults.
    instance->values[0] = parameterInData[0].def;
    instance->values[1] = parameterInData[1].def;
    *obj = interfacePointer(instance, kControllerIEditControllerSlot);
    return kResultOk;
}

}  // namespace lt
