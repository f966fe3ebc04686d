// Render scenarios of the CLAP module for the cross-platform comparison: the
// mono and stereo plug-ins loaded from the .clap file as a host does, with
// parameter events inside blocks, several at one sample and past the end,
// flush between blocks, a state loaded while running, reset and
// reactivation at another rate. Each file holds the output samples
// (channel after channel per block) and then the final 8-byte state.
#include <algorithm>
#include <cstring>

#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "scenarios_clap.h"

namespace {

using host::kAmountId;
using host::kRateId;

struct Event {
    int64_t at;  // absolute sample position; in the block that holds it
    clap::clap_id id;
    double normalized;
};

struct ClapScenario {
    const char* name;
    const char* plugin;
    double sampleRate;
    std::vector<uint32_t> blocks;
    int64_t samples;
    std::vector<Event> events;
    int64_t loadAt = -1;  // a state of 7.5 Hz and 80 % loaded before the block starting here
    int64_t resetAt = -1;
    double newRate = 0;   // reactivation at this rate halfway through
};

const std::vector<ClapScenario>& clapScenarios() {
    static const std::vector<ClapScenario> table = [] {
        std::vector<ClapScenario> t;
        for (const char* plugin : {host::kClapMonoId, host::kClapStereoId}) {
            std::vector<Event> events;
            for (int64_t at = 0, k = 0; at < 96000; at += 211 + (k * 37) % 997, ++k)
                events.push_back({at, k % 2 == 0 ? kAmountId : kRateId, static_cast<double>((k * 613) % 1000) / 999.0});
            events.push_back({50000, kAmountId, 1.0});
            events.push_back({50000, kAmountId, 0.2});
            t.push_back({"clap-events", plugin, 48000, {512, 1, 333, 4096}, 96000, events});
            t.push_back({"clap-steady", plugin, 44100, {441}, 44100, {{0, kRateId, 0.85}, {0, kAmountId, 1.0}}});
            t.push_back({"clap-load-reset-reactivate", plugin, 96000, {1024}, 96256,
                         {{0, kRateId, 0.3}, {100, kAmountId, 0.7}, {70000, kRateId, 1.0}}, 20480, 40960, 192000});
        }
        return t;
    }();
    return table;
}

bool renderClapScenario(const ClapScenario& s, std::vector<uint8_t>& out) {
    host::ClapPlugin p(s.plugin);
    if (p.plugin == nullptr || !p.start(s.sampleRate)) return false;
    const uint32_t channels = std::strcmp(s.plugin, host::kClapMonoId) == 0 ? 1 : 2;
    host::ClapBlock block(channels, 4096);
    std::vector<float> samples;
    std::size_t next = 0;
    bool reactivated = false;
    for (int64_t at = 0; at < s.samples;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(s.blocks[next++ % s.blocks.size()], s.samples - at));
        if (s.newRate != 0 && !reactivated && at >= s.samples / 2) {
            p.stopProcessing();
            p.deactivate();
            if (!p.activate(s.newRate) || !p.startProcessing()) return false;
            reactivated = true;
        }
        if (s.loadAt >= 0 && at >= s.loadAt && at - s.loadAt < n) {
            host::ClapIStream in(host::stateBlob(7.5f, 80.0f));
            in.chunk = 3;
            if (!p.state->load(p.plugin, in.get())) return false;
        }
        if (s.resetAt >= 0 && at >= s.resetAt && at - s.resetAt < n) p.plugin->reset(p.plugin);
        block.setFrames(n);
        block.events.clear();
        for (const Event& e : s.events)
            if (e.at >= at && e.at < at + n) block.events.value(static_cast<uint32_t>(e.at - at), e.id, e.normalized);
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t h = static_cast<uint32_t>(at + i) * 2654435761u + c * 40503u;
                h ^= h >> 15;
                h *= 2246822519u;
                h ^= h >> 13;
                block.inputs[c][i] = static_cast<float>(static_cast<int32_t>(h)) * (1.0f / 2147483648.0f);
            }
        }
        if (p.plugin->process(p.plugin, block.get()) != clap::kProcessContinue) return false;
        for (uint32_t c = 0; c < channels; ++c) samples.insert(samples.end(), block.outputs[c], block.outputs[c] + n);
        at += n;
    }
    out.resize(samples.size() * sizeof(float));
    std::memcpy(out.data(), samples.data(), out.size());
    host::ClapOStream state;
    if (!p.state->save(p.plugin, state.get()) || state.bytes.size() != 8) return false;
    out.insert(out.end(), state.bytes.begin(), state.bytes.end());
    return true;
}

}  // namespace

std::vector<ClapScenarioOutput> clapScenarioOutputs() {
    std::vector<ClapScenarioOutput> outputs;
    for (const ClapScenario& s : clapScenarios()) {
        const bool mono = std::strcmp(s.plugin, host::kClapMonoId) == 0;
        outputs.push_back({std::string(s.name) + (mono ? "-mono-" : "-stereo-") +
                               std::to_string(static_cast<int>(s.sampleRate)) + ".f32",
                           [&s](std::vector<uint8_t>& out) { return renderClapScenario(s, out); }});
    }
    return outputs;
}
