// Fuzz target: the LV2 plug-ins under hostile control values, run lengths and
// connections. Each input picks a sample rate (refused ones too), mono or
// stereo, in place or not, then a run of blocks of 0 to 4096 frames with any
// control values (NaN, infinities, out of range, any bit pattern), ports
// disconnected and connected again, and reactivations. Checked: instantiate
// answers null exactly for the sample rates the engine refuses, nothing is
// written outside the host's buffers (each exactly its run's length, under
// AddressSanitizer), the output of finite input is finite and within the
// tremolo's gain of 0 to 2, the floating-point mode bits are restored, and
// while every port stays connected the output equals the engine's reference
// bit for bit.
#include <cmath>
#include <memory>
#include <vector>

#include "fuzz_host.h"
#include "host/float_mode.h"
#include "host/lv2_host.h"
#include "host/reference.h"

namespace {

using fuzz::Input;
using host::Lv2Run;

float oddControl(Input& in) {
    static const float odd[] = {0.0f, -0.0f, 1.0f, 0.01f, 20.0f, 100.0f, 50.0f, 0.00999999f, 20.000002f, 100.00001f,
                                -1.0f, 1e30f, -1e30f, 1e-45f, INFINITY, -INFINITY, NAN, 3.4028235e38f};
    const uint8_t how = in.u8() % 4;
    if (how == 0) return in.pick(odd);
    if (how == 1) return static_cast<float>(in.u16()) / 65535.0f * 120.0f - 10.0f;
    return in.f32();
}

double oddSampleRate(Input& in) {
    static const double rates[] = {44100, 48000, 96000, 2.0, 1.9999999, 1e8, 1.0000001e8, 1e9, 0, -1, 8000, NAN,
                                   INFINITY};
    return in.flag() ? in.pick(rates) : fuzz::oddDouble(in) * 1e5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    const double sampleRate = oddSampleRate(in);
    const uint32_t channels = in.flag() ? 2 : 1;
    const bool inPlace = in.flag();
    const LV2_Descriptor* d = host::lv2Library().find(channels == 1 ? host::kLv2MonoUri : host::kLv2StereoUri);
    FUZZ_CHECK(d != nullptr);
    const float asFloat = static_cast<float>(sampleRate);
    const bool supported = asFloat >= 2.0f && asFloat <= 1e8f;
    LV2_Handle h = d->instantiate(d, sampleRate, "/", nullptr);
    FUZZ_CHECK((h != nullptr) == supported);
    if (h == nullptr) return 0;
    float controls[2] = {1.0f, 0.0f};
    d->connect_port(h, host::kLv2RatePort, &controls[0]);
    d->connect_port(h, host::kLv2AmountPort, &controls[1]);
    d->activate(h);

    std::vector<Lv2Run> runs;
    std::vector<float> all;  // channel 0's input, while the reference can follow
    std::vector<float> allOut;
    bool followed = true;
    uint32_t seed = 1;
    for (int block = 0; block < 64 && !in.empty(); ++block) {
        const uint32_t n = in.u16() % 4097;
        const uint8_t what = in.u8();
        if (what % 8 == 0) controls[0] = oddControl(in);
        if (what % 8 == 1) controls[1] = oddControl(in);
        if (what % 8 == 2) controls[0] = oddControl(in), controls[1] = oddControl(in);
        // The host's buffers, each exactly this run long.
        std::vector<std::unique_ptr<float[]>> x(channels), y(channels);
        for (uint32_t c = 0; c < channels; ++c) {
            x[c] = std::make_unique<float[]>(n);
            y[c] = std::make_unique<float[]>(n);
            for (uint32_t i = 0; i < n; ++i) {
                seed = seed * 1664525u + 1013904223u;
                x[c][i] = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
                y[c][i] = 77.0f;
            }
            d->connect_port(h, host::kLv2FirstAudioPort + c, x[c].get());
            d->connect_port(h, host::kLv2FirstAudioPort + channels + c, inPlace ? x[c].get() : y[c].get());
        }
        std::vector<std::vector<float>> inputs;
        for (uint32_t c = 0; c < channels; ++c) inputs.emplace_back(x[c].get(), x[c].get() + n);
        // One port disconnected: an audio port silences the outputs still
        // connected; either kind ends the reference's part.
        uint32_t missing = 0xFFFFFFFFu;
        if (what / 8 % 16 == 1) {
            missing = in.u8() % (2 + 2 * channels);
            d->connect_port(h, missing, nullptr);
            followed = false;
        }
        if (what / 8 % 16 == 2) {
            d->deactivate(h);
            d->activate(h);
            followed = false;
        }
        const unsigned hostMode = in.flag() ? host::kDenormalsOff : 0u;
        unsigned after = 0;
        {
            host::FloatModeScope mode(hostMode);
            d->run(h, n);
            after = host::floatModeBits();
        }
        FUZZ_CHECK(after == hostMode);
        const bool audioMissing = missing != 0xFFFFFFFFu && missing >= 2;
        for (uint32_t c = 0; c < channels; ++c) {
            const bool outputMissing = missing == 2 + channels + c;
            if (outputMissing) continue;
            const float* out = inPlace ? x[c].get() : y[c].get();
            for (uint32_t i = 0; i < n; ++i) {
                if (audioMissing) {
                    FUZZ_CHECK(out[i] == 0.0f);
                } else {
                    FUZZ_CHECK(std::isfinite(out[i]));
                    FUZZ_CHECK(std::fabs(out[i]) <= 2.0f * std::fabs(inputs[c][i]) * 1.000001f);
                }
            }
        }
        if (followed) {
            runs.push_back({n, controls[0], controls[1]});
            all.insert(all.end(), inputs[0].begin(), inputs[0].end());
            const float* out = inPlace ? x[0].get() : y[0].get();
            allOut.insert(allOut.end(), out, out + n);
        }
        // Reconnect the controls after a disconnection.
        d->connect_port(h, host::kLv2RatePort, &controls[0]);
        d->connect_port(h, host::kLv2AmountPort, &controls[1]);
    }
    if (followed && !runs.empty()) {
        const std::vector<float> want = host::lv2Reference(asFloat, runs, all);
        FUZZ_CHECK(host::bitsOf(want) == host::bitsOf(allOut));
    }
    d->deactivate(h);
    d->cleanup(h);
    return 0;
}
