// Builds the ProcessData of one process call: input and output buffers of one
// channel, or of two for a stereo module (or the same buffers for in-place
// work, or missing buses and channels), and the parameter changes to go with
// them. `input` and `output` are the first channel; the second one, while the
// block mirrors, carries a copy of the first channel's input, so that a test
// written for one channel runs on either module and can check that both
// channels agree.
#pragma once

#include <bit>
#include <cstring>
#include <vector>

#include "host/param_changes.h"
#include "host/vst3_modules.h"
#include "vst3/interfaces.h"

namespace host {

struct ProcessBlock {
    static constexpr int32_t kMaxChannels = 2;
    std::vector<float> input;
    std::vector<float> output;
    std::vector<float> secondInput;
    std::vector<float> secondOutput;
    float* inputChannel[kMaxChannels] = {nullptr, nullptr};
    float* outputChannel[kMaxChannels] = {nullptr, nullptr};
    vst::AudioBusBuffers inputBus{};
    vst::AudioBusBuffers outputBus{};
    ParamChanges params;
    vst::ProcessData data{};
    int32_t channels = 1;
    bool mirrors = true;  // the second channel's input is the first one's

    // As many channels as the module under test has.
    explicit ProcessBlock(int32_t samples) : ProcessBlock(samples, currentChannels()) {}
    ProcessBlock(int32_t samples, int32_t channelCount)
        : input(static_cast<size_t>(samples > 0 ? samples : 0)), output(input.size()), secondInput(input.size()),
          secondOutput(input.size()), channels(channelCount < 1 ? 1 : channelCount > kMaxChannels ? kMaxChannels : channelCount) {
        setSamples(samples);
    }

    // Points the buses at the block's own buffers and sizes the call.
    void setSamples(int32_t samples) {
        if (samples > static_cast<int32_t>(input.size())) {
            input.resize(static_cast<size_t>(samples));
            output.resize(static_cast<size_t>(samples));
            secondInput.resize(static_cast<size_t>(samples));
            secondOutput.resize(static_cast<size_t>(samples));
        }
        inputChannel[0] = input.data();
        outputChannel[0] = output.data();
        inputChannel[1] = channels > 1 ? secondInput.data() : nullptr;
        outputChannel[1] = channels > 1 ? secondOutput.data() : nullptr;
        inputBus.numChannels = channels;
        inputBus.channelBuffers32 = inputChannel;
        outputBus.numChannels = channels;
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

    void inPlace() {
        for (int32_t c = 0; c < kMaxChannels; ++c) outputChannel[c] = inputChannel[c];
    }

    // The second channel's input as the first one's, while the block mirrors
    // and both channels have their buffers (Processor::process calls it).
    void mirror() {
        if (!mirrors || channels < 2 || inputChannel[0] == nullptr || inputChannel[1] != secondInput.data()) return;
        if (inputChannel[0] != input.data()) return;
        std::memcpy(secondInput.data(), input.data(), input.size() * sizeof(float));
    }

    // The samples a channel's output pointer shows after a call.
    std::vector<float> channelOutput(int32_t c) const {
        const float* out = outputChannel[c];
        if (out == nullptr) return {};
        const std::size_t n = static_cast<std::size_t>(data.numSamples > 0 ? data.numSamples : 0);
        return std::vector<float>(out, out + n);
    }

    // Every channel's output is the first one's, bit for bit.
    bool channelsAgree() const {
        const std::vector<float> first = channelOutput(0);
        for (int32_t c = 1; c < channels; ++c) {
            const std::vector<float> other = channelOutput(c);
            if (other.size() != first.size()) return false;
            for (std::size_t i = 0; i < first.size(); ++i)
                if (std::bit_cast<uint32_t>(other[i]) != std::bit_cast<uint32_t>(first[i])) return false;
        }
        return true;
    }

    vst::ProcessData* get() { return &data; }
};

}  // namespace host
