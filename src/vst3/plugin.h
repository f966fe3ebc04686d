// The audio processor object: one heap record per plug-in instance, reached by
// the host through its IComponent, IAudioProcessor and
// IProcessContextRequirements interfaces, which share one reference count.
// Created by the factory, freed by its last release.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/processor_core.h"
#include "params/parameters.h"
#include "vst3/interfaces.h"

namespace lt {

// The channels of the one input and the one output bus, and their speaker
// arrangement: all that sets the channel count. The build gives each module
// its count (LT_MODULE_CHANNELS: 1 for the mono module, 2 for the stereo one).
#if !defined(LT_MODULE_CHANNELS)
#define LT_MODULE_CHANNELS 1
#endif
inline constexpr int32_t kChannelCount = LT_MODULE_CHANNELS;
inline constexpr vst::SpeakerArrangement kChannelArrangement = kChannelCount == 2 ? vst::kStereo : vst::kMono;
static_assert(kChannelCount == 1 || kChannelCount == 2, "a mono or a stereo module");
static_assert(std::popcount(kChannelArrangement) == kChannelCount, "one speaker per channel");

struct pluginInstance {
    const vst::IComponentVtbl* vtblIComponent;
    const vst::IAudioProcessorVtbl* vtblIAudioProcessor;
    const vst::IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
    int32_t refCount;
    vst::FUnknown* context;
    processorCore core;  // the engine, its values and the state lock
    float sampleRate;
    float* inputChannels[kChannelCount];
    float* outputChannels[kChannelCount];
    uint8_t busesActive;
    uint8_t inputBusActive;
    uint8_t outputBusActive;
    void* mem;
    vst::IBStream* stateStream;
};

// Positions of the table pointers among the record's leading fields.
inline constexpr std::size_t kPluginIComponentSlot = 0;
inline constexpr std::size_t kPluginIAudioProcessorSlot = 1;
inline constexpr std::size_t kPluginIProcessContextRequirementsSlot = 2;
static_assert(offsetof(pluginInstance, vtblIComponent) == kPluginIComponentSlot * sizeof(void*));
static_assert(offsetof(pluginInstance, vtblIAudioProcessor) == kPluginIAudioProcessorSlot * sizeof(void*));
static_assert(offsetof(pluginInstance, vtblIProcessContextRequirements) ==
              kPluginIProcessContextRequirementsSlot * sizeof(void*));
static_assert(offsetof(pluginInstance, refCount) == 3 * sizeof(void*));

inline pluginInstance* pluginFrom(vst::IComponent* iface) {
    return vst::recordOf<pluginInstance, kPluginIComponentSlot>(iface);
}
inline pluginInstance* pluginFrom(vst::IAudioProcessor* iface) {
    return vst::recordOf<pluginInstance, kPluginIAudioProcessorSlot>(iface);
}
inline pluginInstance* pluginFrom(vst::IProcessContextRequirements* iface) {
    return vst::recordOf<pluginInstance, kPluginIProcessContextRequirementsSlot>(iface);
}

// Factory step for the processor class: checks the requested interface before
// allocating, then creates a zero-filled record with a count of 1.
vst::tresult pluginCreate(const char* iid, void** obj);

// Parameter changes and state (plugin_state.cpp).
// [audio thread, active, twice per process call]
void processParams(pluginInstance* instance, const vst::ProcessData* data, uint8_t before);
vst::tresult PLUGIN_API pluginGetState(vst::IComponent* self, vst::IBStream* state);
vst::tresult PLUGIN_API pluginSetState(vst::IComponent* self, vst::IBStream* state);

// The process callback (plugin_process.cpp).
vst::tresult PLUGIN_API pluginProcess(vst::IAudioProcessor* self, vst::ProcessData* data);

}  // namespace lt
