// The clap_process of one call: one main input and one main output port of
// one or two channels over the block's own buffers (or in place, or with
// ports and channels missing), and the block's input and output events.
#pragma once

#include <cstdint>
#include <vector>

#include "clap/clap_abi.h"
#include "host/clap_events.h"

namespace host {

struct ClapBlock {
    uint32_t channels;
    std::vector<float> input[2];
    std::vector<float> output[2];
    float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    clap::clap_audio_buffer inputPort{};
    clap::clap_audio_buffer outputPort{};
    ClapEventList events;
    ClapOutputList outEvents;
    clap::clap_process process{};

    ClapBlock(uint32_t channelCount, uint32_t frames) : channels(channelCount) { setFrames(frames); }
    ClapBlock(const ClapBlock&) = delete;
    ClapBlock& operator=(const ClapBlock&) = delete;

    // Sizes the buffers (growing only) and points the ports at them.
    void setFrames(uint32_t frames) {
        for (uint32_t c = 0; c < 2; ++c) {
            if (input[c].size() < frames) input[c].resize(frames);
            if (output[c].size() < frames) output[c].resize(frames);
            inputs[c] = input[c].data();
            outputs[c] = output[c].data();
        }
        inputPort = {.data32 = inputs, .data64 = nullptr, .channel_count = channels, .latency = 0, .constant_mask = 0};
        outputPort = {.data32 = outputs, .data64 = nullptr, .channel_count = channels, .latency = 0, .constant_mask = 0};
        process.steady_time = -1;
        process.frames_count = frames;
        process.transport = nullptr;
        process.audio_inputs = &inputPort;
        process.audio_outputs = &outputPort;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = events.get();
        process.out_events = outEvents.get();
    }
    void inPlace() {
        for (uint32_t c = 0; c < 2; ++c) outputs[c] = inputs[c];
    }
    // The samples a channel's output holds (its own buffer or, in place, the input's).
    std::vector<float> out(uint32_t c) const {
        const float* p = outputs[c];
        return std::vector<float>(p, p + process.frames_count);
    }
    const clap::clap_process* get() const { return &process; }
};

}  // namespace host
