// The edit controller object: one heap record per plug-in instance, reached
// through its IEditController and IMidiMapping interfaces, which share one
// reference count. It publishes the parameters and keeps its own copy of their
// plain values. The host calls it from one control thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/parameters.h"
#include "vst3/interfaces.h"

namespace lt {

struct controllerInstance {
    const vst::IEditControllerVtbl* vtblIEditController;
    const vst::IMidiMappingVtbl* vtblIMidiMapping;
    int32_t refCount;
    vst::FUnknown* context;  // non-null while initialized; no reference held
    double values[kParameterCount];  // plain values, by parameter row
    vst::IComponentHandler* componentHandler;  // one reference held, given back at the last release
};

inline constexpr std::size_t kControllerIEditControllerSlot = 0;
inline constexpr std::size_t kControllerIMidiMappingSlot = 1;
static_assert(offsetof(controllerInstance, vtblIEditController) == kControllerIEditControllerSlot * sizeof(void*));
static_assert(offsetof(controllerInstance, vtblIMidiMapping) == kControllerIMidiMappingSlot * sizeof(void*));
static_assert(offsetof(controllerInstance, refCount) == 2 * sizeof(void*));

inline controllerInstance* controllerFrom(vst::IEditController* iface) {
    return vst::recordOf<controllerInstance, kControllerIEditControllerSlot>(iface);
}
inline controllerInstance* controllerFrom(vst::IMidiMapping* iface) {
    return vst::recordOf<controllerInstance, kControllerIMidiMappingSlot>(iface);
}

// Factory step for the controller class: checks the requested interface before
// allocating, then creates a zero-filled record with a count of 1.
vst::tresult controllerCreate(const char* iid, void** obj);

}  // namespace lt
