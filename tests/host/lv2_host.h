// The host side of the LV2 tests, the scenarios and the fuzzer, without lilv:
// the binary opened as a host opens it (dlopen or the Mach-O loader, lv2_descriptor), plug-in
// instances with their ports, and the render the LV2 plug-in must give,
// computed with the engine directly.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/core/lv2.h>

#include "dsp/tremolo.h"
#include "dsp/tremolo_paths.h"
#include "host/float_mode.h"
#include "host/module_loader.h"
#include "params/parameters.h"

namespace host {

inline constexpr const char* kLv2MonoUri = "https://www.velmorin.example/plugins/lanterfell_trem";
inline constexpr const char* kLv2StereoUri = "https://www.velmorin.example/plugins/lanterfell_trem/stereo";
// Port indices as the data files publish them.
inline constexpr uint32_t kLv2RatePort = 0, kLv2AmountPort = 1, kLv2FirstAudioPort = 2;

// The LV2 binary, opened once per process.
class Lv2Library {
public:
    explicit Lv2Library(const std::string& file) : library_(file) {
        entry_ = reinterpret_cast<LV2_Descriptor_Function>(library_.symbol("lv2_descriptor"));
    }
    Lv2Library(const Lv2Library&) = delete;
    Lv2Library& operator=(const Lv2Library&) = delete;

    const LV2_Descriptor* descriptor(uint32_t index) const { return entry_ != nullptr ? entry_(index) : nullptr; }
    const LV2_Descriptor* find(const char* uri) const {
        for (uint32_t i = 0; const LV2_Descriptor* d = descriptor(i); ++i)
            if (d->URI != nullptr && std::strcmp(d->URI, uri) == 0) return d;
        return nullptr;
    }

private:
    Library library_;
    LV2_Descriptor_Function entry_ = nullptr;
};

#ifdef LT_LV2_FILE
// The build's binary, unless a program names another (an installed copy)
// before the first use.
inline std::string& lv2LibraryFile() {
    static std::string file = LT_LV2_FILE;
    return file;
}
inline Lv2Library& lv2Library() {
    static Lv2Library library(lv2LibraryFile());
    return library;
}
#endif

// One instance, its controls connected to `controls` (plain values) and its
// audio ports to the given buffers before each run.
struct Lv2Plugin {
    const LV2_Descriptor* d = nullptr;
    LV2_Handle h = nullptr;
    uint32_t channels = 1;
    float controls[2] = {1.0f, 0.0f};

    Lv2Plugin(const LV2_Descriptor* descriptor, double sampleRate, uint32_t channelCount)
        : d(descriptor), channels(channelCount) {
        static const LV2_Feature* const noFeatures[] = {nullptr};
        if (d != nullptr) h = d->instantiate(d, sampleRate, "/nonexistent/", noFeatures);
        if (h != nullptr) {
            d->connect_port(h, kLv2RatePort, &controls[0]);
            d->connect_port(h, kLv2AmountPort, &controls[1]);
            d->activate(h);
        }
    }
    ~Lv2Plugin() {
        if (h != nullptr) {
            d->deactivate(h);
            d->cleanup(h);
        }
    }
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void connect(uint32_t port, void* data) { d->connect_port(h, port, data); }
    // Channel c's input and output.
    void connectAudio(const float* const* in, float* const* out) {
        for (uint32_t c = 0; c < channels; ++c) {
            connect(kLv2FirstAudioPort + c, const_cast<float*>(in[c]));
            connect(kLv2FirstAudioPort + channels + c, out[c]);
        }
    }
    void run(uint32_t n) { d->run(h, n); }
};

// One run of a render: its length and the control values read at its start.
struct Lv2Run {
    uint32_t samples;
    float rate;
    float amount;
};

// What the plug-in must output for `runs` over `x`: the engine as a fresh
// instance has it, and at the start of each run every finite control value
// adjusted as a saved state's value is (widened, snapped and clamped), stored
// as float32 and handed to the engine when it changed; the block on the
// per-sample reference path, under the process callback's floating-point mode.
inline std::vector<float> lv2Reference(float sampleRate, const std::vector<Lv2Run>& runs, const std::vector<float>& x) {
    tremoloEngine e{};
    tremoloInit(e);
    float values[kParameterCount];
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        values[k] = static_cast<float>(parameterInData[k].def);
        pluginSetParameter(e, parameterInData[k].index, values[k]);
    }
    tremoloReset(e, sampleRate);
    std::vector<float> y(x.size());
    std::size_t at = 0;
    FloatModeScope mode;
    for (const Lv2Run& run : runs) {
        const float controls[2] = {run.rate, run.amount};
        for (std::size_t k = 0; k < kParameterCount; ++k) {
            const float v = controls[parameterInData[k].index];
            if (!std::isfinite(v)) continue;
            const double plain = adjustPlainValue(parameterInData[k], static_cast<double>(v));
            if (plain == static_cast<double>(values[k])) continue;
            values[k] = static_cast<float>(plain);
            pluginSetParameter(e, parameterInData[k].index, values[k]);
        }
        tremoloProcessOn(tremoloPath::reference, e, x.data() + at, y.data() + at, static_cast<int32_t>(run.samples));
        at += run.samples;
    }
    return y;
}

// Renders `runs` through a plug-in on `channels` copies of x (channel c
// scaled by c + 1), out of place or in place; returns the outputs, channel
// after channel.
inline std::vector<std::vector<float>> lv2Render(const LV2_Descriptor* d, double sampleRate, uint32_t channels,
                                                 const std::vector<Lv2Run>& runs, const std::vector<float>& x,
                                                 bool inPlace) {
    Lv2Plugin plugin(d, sampleRate, channels);
    std::vector<std::vector<float>> in(channels, x), out(channels, std::vector<float>(x.size()));
    for (uint32_t c = 0; c < channels; ++c)
        for (float& v : in[c]) v *= static_cast<float>(c + 1);
    if (plugin.h == nullptr) return {};
    std::size_t at = 0;
    for (const Lv2Run& run : runs) {
        plugin.controls[0] = run.rate;
        plugin.controls[1] = run.amount;
        const float* xs[2];
        float* ys[2];
        for (uint32_t c = 0; c < channels; ++c) {
            xs[c] = in[c].data() + at;
            ys[c] = inPlace ? in[c].data() + at : out[c].data() + at;
        }
        plugin.connectAudio(xs, ys);
        plugin.run(run.samples);
        at += run.samples;
    }
    return inPlace ? in : out;
}

}  // namespace host
