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
#include "vst3/platform.h"

namespace lt {
namespace {

struct lv2Instance {
    processorCore core;
    const lv2::Variant* variant;
    float sampleRate;
    const float* controls[kParameterCount];  // by parameter index
    const float* inputs[lv2::kMaxChannels];
    float* outputs[lv2::kMaxChannels];
};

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
    instance->variant = variant;
    instance->sampleRate = rate;
    tremoloReset(instance->core.engine, rate);
    return instance;
}

// [audio class: never concurrent with run]
void lv2ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
    lv2Instance* instance = instanceFrom(handle);
    const lv2::Variant& v = *instance->variant;
    if (port < lv2::kControlPorts) {
        instance->controls[port] = static_cast<const float*>(data);
    } else if (port < lv2::outputPort(v, 0)) {
        instance->inputs[port - lv2::inputPort(0)] = static_cast<const float*>(data);
    } else if (port < lv2::portCount(v)) {
        instance->outputs[port - lv2::outputPort(v, 0)] = static_cast<float*>(data);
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
// [audio thread]
void readControls(lv2Instance* instance) {
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterInData& row = parameterInData[k];
        const float* port = instance->controls[row.index];
        if (port == nullptr) continue;
        const float value = *port;
        if ((std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0x7F800000u) continue;  // infinite or NaN
        coreApplyPlain(instance->core, k, adjustPlainValue(row, static_cast<double>(value)), /*locked=*/true);
    }
}

// [audio thread]
void lv2Run(LV2_Handle handle, uint32_t sampleCount) {
    lv2Instance* instance = instanceFrom(handle);
    const fpControl hostModeBits = enterFlushDenormals();
    readControls(instance);
    const uint32_t channels = instance->variant->channels;
    // The engine counts samples in int32; a longer run is split.
    uint32_t done = 0;
    bool present = true;
    for (uint32_t c = 0; c < channels; ++c) present = present && instance->inputs[c] != nullptr && instance->outputs[c] != nullptr;
    if (present) {
        do {
            const uint32_t n = sampleCount - done > 0x40000000u ? 0x40000000u : sampleCount - done;
            const float* x[lv2::kMaxChannels];
            float* y[lv2::kMaxChannels];
            for (uint32_t c = 0; c < channels; ++c) x[c] = instance->inputs[c] + done, y[c] = instance->outputs[c] + done;
            tremoloProcessChannels(instance->core.engine, x, y, static_cast<int32_t>(channels), static_cast<int32_t>(n));
            done += n;
        } while (done < sampleCount);
    } else {
        for (uint32_t c = 0; c < channels; ++c)
            if (instance->outputs[c] != nullptr) std::memset(instance->outputs[c], 0, sampleCount * sizeof(float));
    }
    leaveFlushDenormals(hostModeBits);
}

void lv2Deactivate(LV2_Handle) {}

// [instantiation thread]
void lv2Cleanup(LV2_Handle handle) { std::free(handle); }

const void* lv2ExtensionData(const char*) { return nullptr; }

constexpr LV2_Descriptor makeDescriptor(const char* uri) {
    return {uri, lv2Instantiate, lv2ConnectPort, lv2Activate, lv2Run, lv2Deactivate, lv2Cleanup, lv2ExtensionData};
}

const LV2_Descriptor dataDescriptors[] = {makeDescriptor(lv2::kMonoUri), makeDescriptor(lv2::kStereoUri)};
static_assert(std::size(dataDescriptors) == lv2::kVariantCount);

}  // namespace
}  // namespace lt

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < std::size(lt::dataDescriptors) ? &lt::dataDescriptors[index] : nullptr;
}
