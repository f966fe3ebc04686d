// The process callback: one call per block on the host's audio thread. It runs
// the block with denormals flushed (platform/platform.h), applies the parameter
// changes that belong before and after it, and runs the tremolo on the
// kChannelCount channels of the buses, or writes silence while the buses are
// inactive. It allocates nothing and never waits.
#include <cstring>

#include "plugin.h"

namespace lt {
namespace {

using namespace vst;

// Fills `slots` from the buses' channel pointers, bus after bus, channel after
// channel, never past the last slot. Returns the number of pointers gathered.
// [audio thread, active]
template <std::size_t N>
int gatherChannels(float* (&slots)[N], const AudioBusBuffers* buses, int32 numBuses) {
    std::size_t filled = 0;
    for (int32 bus = 0; bus < numBuses && buses != nullptr; ++bus) {
        if (buses[bus].channelBuffers32 == nullptr) continue;
        for (int32 channel = 0; channel < buses[bus].numChannels && filled < N; ++channel)
            slots[filled++] = buses[bus].channelBuffers32[channel];
    }
    return static_cast<int>(filled);
}

// [audio thread, active]
template <std::size_t N>
bool allPresent(float* const (&slots)[N]) {
    for (float* slot : slots) {
        if (slot == nullptr) return false;
    }
    return true;
}

// [audio thread]
void silenceOutputs(const ProcessData* data, int32 numSamples) {
    for (int32 bus = 0; bus < data->numOutputs && data->outputs != nullptr; ++bus) {
        const AudioBusBuffers& buffers = data->outputs[bus];
        if (buffers.channelBuffers32 == nullptr) continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel) {
            if (buffers.channelBuffers32[channel] != nullptr)
                std::memset(buffers.channelBuffers32[channel], 0, static_cast<std::size_t>(numSamples) * sizeof(float));
        }
    }
}

}  // namespace

// [audio thread, active and processing]
tresult PLUGIN_API pluginProcess(IAudioProcessor* self, ProcessData* data) {
    pluginInstance* instance = pluginFrom(self);
    if (data == nullptr) return kResultOk;

    const fpControl hostModeBits = enterFlushDenormals();

    const int32 numSamples = data->numSamples > 0 ? data->numSamples : 0;
    processParams(instance, data, 1);
    if (instance->busesActive != 0) {
        const int inputs = gatherChannels(instance->inputChannels, data->inputs, data->numInputs);
        const int outputs = gatherChannels(instance->outputChannels, data->outputs, data->numOutputs);
        // Pointers kept from an earlier call may be gone: without every channel
        // of this call the engine does not run, and what output there is is silent.
        if (inputs == kChannelCount && outputs == kChannelCount && allPresent(instance->inputChannels) &&
            allPresent(instance->outputChannels)) {
            tremoloProcessChannels(instance->core.engine, instance->inputChannels, instance->outputChannels, kChannelCount,
                                   numSamples);
        } else {
            silenceOutputs(data, numSamples);
        }
    } else {
        silenceOutputs(data, numSamples);
    }
    processParams(instance, data, 0);

    leaveFlushDenormals(hostModeBits);
    return kResultOk;
}

}  // namespace lt
