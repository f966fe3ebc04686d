// Builds the ProcessData of one process call: mono input and output buffers
// (or the same buffer for in-place work, or missing buses and channels), and
// the parameter changes to go with them.
#pragma once

#include <vector>

#include "host/param_changes.h"
#include "vst3/interfaces.h"

namespace host {

struct ProcessBlock {
    std::vector<float> input;
    std::vector<float> output;
    float* inputChannel[1] = {nullptr};
    float* outputChannel[1] = {nullptr};
    vst::AudioBusBuffers inputBus{};
    vst::AudioBusBuffers outputBus{};
    ParamChanges params;
    vst::ProcessData data{};

    explicit ProcessBlock(int32_t samples) : input(static_cast<size_t>(samples > 0 ? samples : 0)),
                                             output(input.size()) {
        setSamples(samples);
    }

    // Points the buses at the block's own buffers and sizes the call.
    void setSamples(int32_t samples) {
        if (samples > static_cast<int32_t>(input.size())) {
            input.resize(static_cast<size_t>(samples));
            output.resize(static_cast<size_t>(samples));
        }
        inputChannel[0] = input.data();
        outputChannel[0] = output.data();
        inputBus.numChannels = 1;
        inputBus.channelBuffers32 = inputChannel;
        outputBus.numChannels = 1;
        outputBus.channelBuffers32 = outputChannel;
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = samples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = params.changes();
    }

    void inPlace() { outputChannel[0] = inputChannel[0]; }

    vst::ProcessData* get() { return &data; }
};

}  // namespace host
