// Fuzz target: the process callback under hostile parameter changes and
// buffers. Each input is a run of blocks (0 to 4096 samples, sometimes a
// negative count) on one activated processor at any sample rate, with any
// number of queues, any ids, point counts, offsets and values (NaN and
// infinities too), buses active or not, missing or extra channels, in place or
// not. Checked: every call answers kResultOk, nothing is written outside the
// host's buffers, the output of finite input below 1e30 is finite and within
// the tremolo's gain of 0 to 2, inactive buses give exact silence, the two
// floating-point mode bits are restored, and the saved state stays a blob
// that setState accepts.

#include <cmath>
#include <memory>

#include "fuzz_host.h"
#include "host/float_mode.h"
#include "host/param_changes.h"

namespace {

using namespace vst;
using fuzz::Input;

int32_t pickOffset(Input& in, int32_t samples) {
    const uint8_t how = in.u8() % 4;
    if (how == 0) return 0;
    if (how == 1) return static_cast<int32_t>(in.u16() % (static_cast<uint32_t>(samples > 0 ? samples : 1) + 2));
    if (how == 2) return -static_cast<int32_t>(in.u8());
    return in.i32();
}

void addChanges(host::ParamChanges& changes, Input& in, int32_t samples) {
    changes.clear();
    changes.nullQueues = in.u8() % 16 == 0;
    const uint8_t queues = in.u8() % 6;
    for (uint8_t q = 0; q < queues; ++q) {
        std::vector<std::pair<int32_t, double>> points;
        const uint8_t count = in.u8() % 5;
        for (uint8_t i = 0; i < count; ++i) {
            const int32_t offset = pickOffset(in, samples);
            points.emplace_back(offset, fuzz::oddDouble(in));
        }
        host::ParamQueue& queue = changes.add(fuzz::oddParamId(in), std::move(points));
        queue.failGetPoint = in.u8() % 16 == 0;
    }
}

// Finite input below 1e30 in magnitude, or (rarely) any bit pattern at all,
// whose output is not checked.
float sample(Input& in, uint32_t& seed, bool wild) {
    seed = seed * 1664525u + 1013904223u;
    if (wild && (seed >> 28) == 0) return in.f32();
    float v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    if ((seed & 0xFF) == 0) v = in.f32();
    if (!std::isfinite(v) || std::fabs(v) >= 1e30f) v = 1e29f;
    return v;
}

// One bus of a block: its channel arrays sized exactly, each channel its own
// allocation of exactly the block's length.
struct Bus {
    std::vector<std::unique_ptr<float[]>> channels;
    std::vector<float*> pointers;
    AudioBusBuffers buffers{};
};

struct Block {
    int32_t samples = 0;
    std::size_t length = 0;  // samples the buffers hold
    std::vector<Bus> inputs, outputs;
    std::vector<float> input;  // channel 0 of input bus 0, as the host wrote it
    bool inPlace = false;
    host::ParamChanges changes;
    ProcessData data{};

    static void addBuses(std::vector<Bus>& buses, Input& in, std::size_t length) {
        const uint8_t count = in.u8() % 8 == 0 ? in.u8() % 3 : 1;  // mostly the mono bus
        buses.resize(count);
        for (Bus& bus : buses) {
            const uint8_t channels = in.u8() % 8 == 0 ? in.u8() % 3 : 1;
            for (uint8_t c = 0; c < channels; ++c) {
                bus.channels.emplace_back(new float[length > 0 ? length : 1]);
                bus.pointers.push_back(in.u8() % 32 == 0 ? nullptr : bus.channels.back().get());
            }
            bus.buffers.numChannels = in.u8() % 32 == 0 ? -1 : static_cast<int32>(channels);
            bus.buffers.channelBuffers32 = channels > 0 ? bus.pointers.data() : nullptr;
        }
    }

    Block(Input& in, uint32_t& seed) {
        static const int32_t sizes[] = {0, 1, 2, 3, 31, 32, 64, 127, 128, 256, 511, 512, 1024, 4095, 4096};
        const uint8_t how = in.u8() % 8;
        samples = how < 5 ? in.pick(sizes) : how < 7 ? static_cast<int32_t>(in.u16() % 4097) : -static_cast<int32_t>(in.u8());
        length = samples > 0 ? static_cast<std::size_t>(samples) : 0;
        addBuses(inputs, in, length);
        addBuses(outputs, in, length);
        const bool wild = in.u8() % 8 == 0;
        for (Bus& bus : inputs)
            for (auto& channel : bus.channels)
                for (std::size_t i = 0; i < length; ++i) channel[i] = sample(in, seed, wild);
        for (Bus& bus : outputs)
            for (auto& channel : bus.channels)
                for (std::size_t i = 0; i < length; ++i) channel[i] = 12345.0f;  // stale host data
        inPlace = in.u8() % 4 == 0 && !inputs.empty() && !outputs.empty() && !inputs[0].pointers.empty() &&
                  !outputs[0].pointers.empty() && inputs[0].pointers[0] != nullptr && outputs[0].pointers[0] != nullptr;
        if (inPlace) {
            outputs[0].pointers[0] = inputs[0].pointers[0];
            outputs[0].buffers.channelBuffers32 = outputs[0].pointers.data();
        }
        if (!inputs.empty() && !inputs[0].pointers.empty() && inputs[0].pointers[0] != nullptr)
            input.assign(inputs[0].pointers[0], inputs[0].pointers[0] + length);
        addChanges(changes, in, samples);

        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = static_cast<int32>(inputs.size());
        data.numOutputs = static_cast<int32>(outputs.size());
        data.inputs = inputs.empty() ? nullptr : &inputs[0].buffers;
        data.outputs = outputs.empty() ? nullptr : &outputs[0].buffers;
        data.inputParameterChanges = in.u8() % 16 == 0 ? nullptr : changes.changes();
        // A host hands each direction's buses as one contiguous array.
        flatten(inputs, inputRecords, data.inputs);
        flatten(outputs, outputRecords, data.outputs);
    }

    std::vector<AudioBusBuffers> inputRecords, outputRecords;
    static void flatten(std::vector<Bus>& buses, std::vector<AudioBusBuffers>& records, AudioBusBuffers*& field) {
        if (buses.empty()) return;
        for (Bus& bus : buses) records.push_back(bus.buffers);
        field = records.data();
    }

    // Is the one mono channel the module runs on present in this call?
    bool monoPresent() const {
        auto first = [](const std::vector<AudioBusBuffers>& r) {
            for (const AudioBusBuffers& b : r)
                if (b.channelBuffers32 != nullptr && b.numChannels > 0) return b.channelBuffers32[0] != nullptr;
            return false;
        };
        return first(inputRecords) && first(outputRecords);
    }
    bool wildInput() const {
        for (float v : input)
            if (!std::isfinite(v) || std::fabs(v) >= 1e30f) return true;
        return false;
    }
};

void checkOutput(const Block& b, bool active) {
    const float* out = nullptr;
    for (const AudioBusBuffers& bus : b.outputRecords) {
        if (bus.channelBuffers32 == nullptr || bus.numChannels <= 0) continue;
        out = bus.channelBuffers32[0];
        break;
    }
    // Inactive buses, or an active call that lacks its input or output
    // channel: every supplied output channel is silent.
    if (!active || !b.monoPresent()) {
        for (const AudioBusBuffers& bus : b.outputRecords) {
            if (bus.channelBuffers32 == nullptr) continue;
            for (int32 c = 0; c < bus.numChannels; ++c) {
                const float* ch = bus.channelBuffers32[c];
                if (ch == nullptr) continue;
                for (std::size_t i = 0; i < b.length; ++i) FUZZ_CHECK(ch[i] == 0.0f);
            }
        }
        return;
    }
    // The engine ran on the first input and output channel pointers, the only
    // pair the module gathers; with other buses in front the pair may differ
    // from what `input` holds, so only a call of one mono bus each way is
    // held to the gain.
    if (b.input.size() != b.length || b.wildInput() || b.inputRecords.size() != 1 || b.outputRecords.size() != 1 ||
        b.inputRecords[0].numChannels != 1 || b.outputRecords[0].numChannels != 1)
        return;
    for (std::size_t i = 0; i < b.length; ++i) {
        FUZZ_CHECK(std::isfinite(out[i]));
        FUZZ_CHECK(std::fabs(out[i]) <= 2.001f * std::fabs(b.input[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    host::Processor p(fuzz::factory());
    FUZZ_CHECK(p.component != nullptr && p.audio != nullptr);
    static const double rates[] = {44100, 48000, 96000, 192000, 8000, 22050, 2, 1e8, 1, 0};
    const double rate = in.u8() % 4 == 0 ? in.f64() : in.pick(rates);
    FUZZ_CHECK(p.initialize() == kResultOk);
    FUZZ_CHECK(p.setup(rate) == kResultOk);
    const uint8_t buses = in.u8();
    FUZZ_CHECK(p.component->lpVtbl->activateBus(p.component, kAudio, kInput, 0, (buses & 1) ? 1 : 0) == kResultOk);
    FUZZ_CHECK(p.component->lpVtbl->activateBus(p.component, kAudio, kOutput, 0, (buses & 6) ? 1 : 0) == kResultOk);
    FUZZ_CHECK(p.setActive(true) == kResultOk);
    bool active = (buses & 1) && (buses & 6);

    uint32_t seed = in.u32();
    for (int blocks = 0; blocks < 8 && !in.empty(); ++blocks) {
        if (in.u8() % 16 == 0) {
            // Between blocks the host may reactivate with other buses.
            const uint8_t b = in.u8();
            FUZZ_CHECK(p.setActive(false) == kResultOk);
            p.component->lpVtbl->activateBus(p.component, kAudio, kInput, 0, (b & 1) ? 1 : 0);
            p.component->lpVtbl->activateBus(p.component, kAudio, kOutput, 0, (b & 2) ? 1 : 0);
            FUZZ_CHECK(p.setActive(true) == kResultOk);
            active = (b & 1) && (b & 2);
        }
        Block block(in, seed);
        const unsigned modeBefore = host::floatModeBits();
        FUZZ_CHECK(p.audio->lpVtbl->process(p.audio, &block.data) == kResultOk);
        FUZZ_CHECK(host::floatModeBits() == modeBefore);
        checkOutput(block, active);
    }
    // Whatever the changes were, the state is a blob the processor takes back.
    const fuzz::Blob saved = fuzz::savedState(p.component);
    host::MemoryStream again(host::stateBlob(saved.value(0), saved.value(1)));
    FUZZ_CHECK(p.component->lpVtbl->setState(p.component, again.stream()) == kResultOk);
    FUZZ_CHECK(fuzz::savedState(p.component) == saved);
    return 0;
}
