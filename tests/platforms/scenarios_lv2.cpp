// Render scenarios of the LV2 plug-ins for the cross-platform comparison:
// mono and stereo, runs of many lengths with control values changing between
// them (out of range and non-finite ones too), in place and not, at several
// sample rates. Each writes its output samples, channel after channel.
#include "scenarios_lv2.h"

#include <cstring>
#include <limits>

#include "host/lv2_host.h"
#include "host/reference.h"

namespace {

using host::Lv2Run;

struct Lv2Scenario {
    const char* name;
    double sampleRate;
    uint32_t channels;
    bool inPlace;
    std::vector<uint32_t> lengths;  // run lengths, cycled until `samples` are done
    std::size_t samples;
    float scale;  // of the input signal
};

// Control values per run: a fixed cycle through the range, past its ends and
// through non-finite values.
Lv2Run runAt(std::size_t i, uint32_t n) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float rates[] = {1.0f, 0.25f, 5.5f, 20.0f, 0.01f, 12.345f, 40.0f, -1.0f, inf, 3.0f,
                           std::numeric_limits<float>::quiet_NaN(), 0.08f, 18.0f};
    const float amounts[] = {0.0f, 70.0f, 100.0f, 50.0f, 250.0f, -inf, 33.3f, -5.0f, 85.0f,
                             std::numeric_limits<float>::quiet_NaN(), 12.5f};
    return {n, rates[(i / 3) % std::size(rates)], amounts[(i / 2) % std::size(amounts)]};
}

const std::vector<Lv2Scenario>& scenarios() {
    static const std::vector<Lv2Scenario> table = {
        {"lv2-mono-blocks", 44100, 1, false, {512}, 66150, 1.0f},
        {"lv2-mono-mixed-in-place", 48000, 1, true, {1, 4096, 7, 333, 0, 2048, 2, 64}, 96000, 1.0f},
        {"lv2-mono-one-sample", 96000, 1, false, {1}, 9600, 1.0f},
        {"lv2-stereo-blocks", 192000, 2, false, {4096, 1000}, 192000, 1.0f},
        {"lv2-stereo-mixed-in-place", 88200, 2, true, {333, 1, 64, 0, 777}, 88200, 1.0f},
        {"lv2-mono-tiny-input", 48000, 1, false, {256}, 48000, 3e-38f},
    };
    return table;
}

bool render(const Lv2Scenario& s, std::vector<uint8_t>& out) {
    const LV2_Descriptor* d = host::lv2Library().find(s.channels == 1 ? host::kLv2MonoUri : host::kLv2StereoUri);
    if (d == nullptr) return false;
    std::vector<Lv2Run> runs;
    for (std::size_t at = 0, i = 0; at < s.samples; ++i) {
        const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(s.lengths[i % s.lengths.size()], s.samples - at));
        runs.push_back(runAt(i, n));
        at += n;
    }
    std::vector<float> x = host::noise(s.samples, 17);
    for (float& v : x) v *= s.scale;
    const auto channels = host::lv2Render(d, s.sampleRate, s.channels, runs, x, s.inPlace);
    if (channels.size() != s.channels) return false;
    for (const auto& c : channels) {
        const std::size_t at = out.size();
        out.resize(at + c.size() * sizeof(float));
        std::memcpy(out.data() + at, c.data(), c.size() * sizeof(float));
    }
    return true;
}

}  // namespace

std::vector<Lv2ScenarioOutput> lv2ScenarioOutputs() {
    std::vector<Lv2ScenarioOutput> outputs;
    for (const Lv2Scenario& s : scenarios())
        outputs.push_back({std::string(s.name) + "-" + std::to_string(static_cast<int>(s.sampleRate)) + ".f32",
                           [&s](std::vector<uint8_t>& out) { return render(s, out); }});
    return outputs;
}
