// The LV2 glue: two plug-ins, mono and stereo, over the processor core. The
// host connects one control input per parameter (plain units) and the audio
// ports, then calls run once per block; the controls are read at the start of
// each run. There is no state thread and no lock: the audio side owns the
// core, so every change is applied as a locked pass would apply it.
//
// A port the host has not connected: a control keeps the parameter's last
// value (the default before any run); without every audio port of the
// plug-in, run writes silence into the outputs it has, the engine stands still
// and the controls are still read.
#include <bit>
#include <cstdlib>
#include <cstring>

#include <lv2/core/lv2.h>

#include "core/processor_core.h"
#include "lv2_ports.h"
#include "platform/platform.h"

namespace lt {
namespace {

struct lv2Instance {
    processorCore core;
    float sampleRate;
    const float* controls[kParameterCount];  // by parameter index
    const float* inputs[lv2::kMaxChannels];
    float* outputs[lv2::kMaxChannels];
    // The bits of each control as the last run read them: a run with the same
    // bits would adjust and apply the same value again, which changes nothing.
    uint32_t controlBits[kParameterCount];  // by parameter index
};

// Not the bits of any value a port holds before the first run: a NaN, which is
// ignored anyway.
constexpr uint32_t kNoControlBits = 0xFFFFFFFFu;

// Compared by hand: the macOS link check's C library has no strcmp.
bool sameText(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

lv2Instance* instanceFrom(LV2_Handle handle) { return static_cast<lv2Instance*>(handle); }

// [instantiation thread]
LV2_Handle lv2Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                          const LV2_Feature* const*) {
    const float rate = static_cast<float>(sampleRate);
    if (!tremoloSampleRateSupported(rate)) return nullptr;
    const lv2::Variant* variant = nullptr;
    for (const lv2::Variant& v : lv2::kVariants)
        if (descriptor != nullptr && descriptor->URI != nullptr && sameText(descriptor->URI, v.uri)) variant = &v;
    if (variant == nullptr) return nullptr;
    auto* instance = static_cast<lv2Instance*>(std::calloc(1, sizeof(lv2Instance)));
    if (instance == nullptr) return nullptr;
    coreInit(instance->core);
    instance->sampleRate = rate;
    for (uint32_t& bits : instance->controlBits) bits = kNoControlBits;
    tremoloReset(instance->core.engine, rate);
    return instance;
}

// The audio side takes the variant's channel count as a template argument (one
// descriptor per variant), so that the port layout and the channel loops of
// connect_port and run are constants: hosts call both on every block.
// [audio class: never concurrent with run]
template <uint32_t Channels>
void lv2ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
    lv2Instance* instance = instanceFrom(handle);
    constexpr uint32_t firstOutput = lv2::kControlPorts + Channels;
    if (port < lv2::kControlPorts) {
        instance->controls[port] = static_cast<const float*>(data);
    } else if (port < firstOutput) {
        instance->inputs[port - lv2::inputPort(0)] = static_cast<const float*>(data);
    } else if (port < firstOutput + Channels) {
        instance->outputs[port - firstOutput] = static_cast<float*>(data);
    }
}

// [instantiation thread]
void lv2Activate(LV2_Handle handle) {
    lv2Instance* instance = instanceFrom(handle);
    tremoloReset(instance->core.engine, instance->sampleRate);
}

// The control values as a saved state's values are taken: widened to double,
// the plain value adjustment, stored as float32 and routed when changed.
// Non-finite values leave the parameter as it is.
// Out of line, so that a run with unchanged controls saves no registers for it.
// [audio thread]
[[gnu::noinline]] void applyControl(lv2Instance* instance, std::size_t k, float value) {
    coreApplyPlain(instance->core, k, adjustPlainValue(parameterInData[k], static_cast<double>(value)), /*locked=*/true);
}

// [audio thread]
inline void readControls(lv2Instance* instance) {
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const std::size_t index = parameterInData[k].index;
        const float* port = instance->controls[index];
        if (port == nullptr) continue;
        const float value = *port;
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (bits == instance->controlBits[index]) continue;
        instance->controlBits[index] = bits;
        if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinite or NaN
        applyControl(instance, k, value);
    }
}

// [audio thread]
template <uint32_t Channels>
void lv2Run(LV2_Handle handle, uint32_t sampleCount) {
    lv2Instance* instance = instanceFrom(handle);
    const fpControl hostModeBits = enterFlushDenormals();
    readControls(instance);
    // The engine counts samples in int32; a longer run is split.
    uint32_t done = 0;
    bool present = true;
    for (uint32_t c = 0; c < Channels; ++c) present = present && instance->inputs[c] != nullptr && instance->outputs[c] != nullptr;
    if (present) {
        do {
            const uint32_t n = sampleCount - done > 0x40000000u ? 0x40000000u : sampleCount - done;
            const float* x[Channels];
            float* y[Channels];
            for (uint32_t c = 0; c < Channels; ++c) x[c] = instance->inputs[c] + done, y[c] = instance->outputs[c] + done;
            tremoloProcessChannels(instance->core.engine, x, y, static_cast<int32_t>(Channels), static_cast<int32_t>(n));
            done += n;
        } while (done < sampleCount);
    } else {
        for (uint32_t c = 0; c < Channels; ++c)
            if (instance->outputs[c] != nullptr) std::memset(instance->outputs[c], 0, sampleCount * sizeof(float));
    }
    leaveFlushDenormals(hostModeBits);
}

// [instantiation thread]
void lv2Deactivate(LV2_Handle) {}

// [instantiation thread]
void lv2Cleanup(LV2_Handle handle) { std::free(handle); }

// [any thread]
const void* lv2ExtensionData(const char*) { return nullptr; }

template <std::size_t V>
constexpr LV2_Descriptor makeDescriptor() {
    constexpr uint32_t channels = lv2::kVariants[V].channels;
    static_assert(channels >= 1 && channels <= lv2::kMaxChannels);
    return {.URI = lv2::kVariants[V].uri,
            .instantiate = lv2Instantiate,
            .connect_port = lv2ConnectPort<channels>,
            .activate = lv2Activate,
            .run = lv2Run<channels>,
            .deactivate = lv2Deactivate,
            .cleanup = lv2Cleanup,
            .extension_data = lv2ExtensionData};
}

const LV2_Descriptor dataDescriptors[] = {makeDescriptor<0>(), makeDescriptor<1>()};
static_assert(lv2::kVariants[0].uri == lv2::kMonoUri && lv2::kVariants[1].uri == lv2::kStereoUri);
static_assert(std::size(dataDescriptors) == lv2::kVariantCount);

}  // namespace
}  // namespace lt

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < std::size(lt::dataDescriptors) ? &lt::dataDescriptors[index] : nullptr;
}
