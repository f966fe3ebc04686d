// The same scenarios through every format: the VST 3 modules, the CLAP plug-ins
// and the LV2 plug-ins, mono and stereo, on one fixed input per channel. Every
// render must equal the VST 3 module's, byte for byte, on every platform:
//   - VST 3 gets a block boundary at each change and the change as the point
//     at offset 0 of the block that starts there (the last of several at one
//     sample, which is what a sample-accurate host's list order comes to);
//   - CLAP gets the scenario's own blocks with the changes as events inside
//     them, at their samples;
//   - LV2 gets the VST 3 block boundaries as its runs and, at each run, the
//     float32 plain values that the VST 3 module stores for the normalized
//     values (normalized-to-plain mapping, plain value adjustment, float32);
//   - the Audio Unit gets the scenario's own renders, its input through a
//     render callback, and those float32 plain values as immediate events
//     inside them, at their samples.
// A stereo render is channel A's output then channel B's, each to equal the
// mono VST 3 module's render of that channel's input; the stereo VST 3 module
// gets the mono module's calls with both channels in each.
#include "scenarios_formats.h"

#include <algorithm>
#include <cstring>

#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/plugin_host.h"
#include "host/process_block.h"
#include "host/vst3_modules.h"
#ifdef LT_SCENARIOS_LV2
#include "host/lv2_host.h"
#endif
#ifdef LT_SCENARIOS_AU
#include "host/au_host.h"
#endif
#include "params/parameters.h"

namespace {

struct Change {
    int64_t at;       // absolute sample
    std::size_t row;  // parameter row
    double normalized;
};

struct FormatScenario {
    const char* name;
    double sampleRate;
    std::vector<uint32_t> blocks;  // cycled until `samples` are done
    int64_t samples;
    std::vector<Change> changes;   // in time order; several at one sample in list order
};

constexpr std::size_t kRate = 0, kAmount = 1;

// Changes of one parameter every `step` samples from `first`, cycling `values`.
std::vector<Change> every(std::size_t row, int64_t first, int64_t step, int64_t until, std::vector<double> values) {
    std::vector<Change> changes;
    std::size_t i = 0;
    for (int64_t at = first; at < until; at += step) changes.push_back({at, row, values[i++ % values.size()]});
    return changes;
}

std::vector<Change> merged(std::vector<std::vector<Change>> parts) {
    std::vector<Change> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    std::stable_sort(all.begin(), all.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    return all;
}

const std::vector<FormatScenario>& formatScenarios() {
    static const std::vector<FormatScenario> table = [] {
        std::vector<FormatScenario> t;
        t.push_back({"steady", 44100, {512}, 66150, {{0, kRate, 0.85}, {0, kAmount, 0.5}}});
        // A new Amount while the smoother still glides towards the last one.
        t.push_back({"gliding", 48000, {512}, 96000,
                     merged({{{0, kRate, 0.7}}, every(kAmount, 0, 3000, 96000, {1.0, 0.1, 0.6, 0.0})})});
        // Changes inside blocks, on their first and last samples, two at one
        // sample, and blocks of one sample.
        t.push_back({"events-inside-blocks", 96000, {333, 1, 4096, 7, 2048}, 192000,
                     merged({every(kRate, 17, 1777, 192000, {0.9, 0.3, 1.0, 0.0, 0.6058715015092473}),
                             every(kAmount, 332, 999, 192000, {1.0, 0.2, 0.65}),
                             {{50000, kAmount, 1.0}, {50000, kAmount, 0.25}, {50000, kRate, 0.95}}})});
        t.push_back({"out-of-range", 192000, {4096, 1000}, 192000,
                     merged({every(kRate, 0, 9600, 192000, {-0.5, 1.5, 0.5}),
                             every(kAmount, 100, 4800, 192000, {2.0, -1.0, 0.731})})});
        return t;
    }();
    return table;
}

// Channel c's input: hashed noise in [-1, 1), the same on every platform.
float inputSample(int64_t at, uint32_t channel) {
    uint32_t h = static_cast<uint32_t>(at) * 2654435761u + channel * 0x9E3779B9u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(static_cast<int32_t>(h)) * (1.0f / 2147483648.0f);
}

// The runs of the VST 3 and LV2 renders: the scenario's blocks, cut at every change.
std::vector<std::pair<int64_t, uint32_t>> cutBlocks(const FormatScenario& s) {
    std::vector<std::pair<int64_t, uint32_t>> runs;
    std::size_t next = 0, change = 0;
    for (int64_t at = 0; at < s.samples;) {
        const int64_t end = std::min<int64_t>(at + s.blocks[next++ % s.blocks.size()], s.samples);
        for (int64_t from = at; from < end;) {
            while (change < s.changes.size() && s.changes[change].at <= from) ++change;
            const int64_t to = change < s.changes.size() ? std::min(end, s.changes[change].at) : end;
            runs.emplace_back(from, static_cast<uint32_t>(to - from));
            from = to;
        }
        at = end;
    }
    return runs;
}

// The last normalized value of each parameter among the changes at `at`.
struct LastAt {
    bool set[kParameterCount] = {};
    double value[kParameterCount] = {};
};
LastAt changesAt(const FormatScenario& s, int64_t at) {
    LastAt last;
    for (const Change& c : s.changes)
        if (c.at == at) last.set[c.row] = true, last.value[c.row] = c.normalized;
    return last;
}

// The float32 plain value the VST 3 module stores for a change.
float plainOf(const Change& c) {
    const ParameterInData& data = parameterInData[c.row];
    return static_cast<float>(adjustPlainValue(data, normalizedToPlain(data, c.normalized)));
}

void append(std::vector<uint8_t>& out, const float* samples, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n * sizeof(float));
    std::memcpy(out.data() + at, samples, n * sizeof(float));
}

// The mono module on channel `channel`'s input, or the stereo module on both
// channels' inputs (`channel` < 0).
bool renderVst3(const FormatScenario& s, int channel, std::vector<uint8_t>& out) {
    const bool stereo = channel < 0;
    vst::IPluginFactory* factory = host::loaded(stereo ? host::kStereoModule : host::kMonoModule).factory();
    if (factory == nullptr) return false;
    host::Processor p(factory, stereo ? host::kStereoProcessorCid : host::kProcessorCid);
    if (p.component == nullptr || !p.start(s.sampleRate)) return false;
    p.audio->lpVtbl->setProcessing(p.audio, 1);
    host::ProcessBlock block(4096, stereo ? 2 : 1);
    block.mirrors = false;
    std::vector<float> rendered[2];
    for (const auto& [at, n] : cutBlocks(s)) {
        block.params.clear();
        const LastAt last = changesAt(s, at);
        for (std::size_t row = 0; row < kParameterCount; ++row)
            if (last.set[row]) block.params.add(parameterInfo[row].id, {{0, last.value[row]}});
        block.setSamples(static_cast<int32_t>(n));
        for (uint32_t i = 0; i < n; ++i) {
            block.input[i] = inputSample(at + i, stereo ? 0 : static_cast<uint32_t>(channel));
            block.secondInput[i] = inputSample(at + i, 1);
        }
        if (p.process(block) != vst::kResultOk) return false;
        rendered[0].insert(rendered[0].end(), block.output.data(), block.output.data() + n);
        if (stereo) rendered[1].insert(rendered[1].end(), block.secondOutput.data(), block.secondOutput.data() + n);
    }
    for (int c = 0; c < (stereo ? 2 : 1); ++c) append(out, rendered[c].data(), rendered[c].size());
    return true;
}

bool renderClap(const FormatScenario& s, uint32_t channels, std::vector<uint8_t>& out) {
    host::ClapPlugin p(channels == 1 ? host::kClapMonoId : host::kClapStereoId);
    if (p.plugin == nullptr || !p.start(s.sampleRate)) return false;
    host::ClapBlock block(channels, 4096);
    std::vector<float> rendered[2];
    std::size_t next = 0;
    for (int64_t at = 0; at < s.samples;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(s.blocks[next++ % s.blocks.size()], s.samples - at));
        block.setFrames(n);
        block.events.clear();
        for (const Change& c : s.changes)
            if (c.at >= at && c.at < at + n)
                block.events.value(static_cast<uint32_t>(c.at - at), parameterInfo[c.row].id, c.normalized);
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < n; ++i) block.inputs[c][i] = inputSample(at + i, c);
        if (p.plugin->process(p.plugin, block.get()) != clap::kProcessContinue) return false;
        for (uint32_t c = 0; c < channels; ++c) rendered[c].insert(rendered[c].end(), block.outputs[c], block.outputs[c] + n);
        at += n;
    }
    for (uint32_t c = 0; c < channels; ++c) append(out, rendered[c].data(), rendered[c].size());
    return true;
}

#ifdef LT_SCENARIOS_LV2
bool renderLv2(const FormatScenario& s, uint32_t channels, std::vector<uint8_t>& out) {
    host::Lv2Plugin plugin(host::lv2Library().find(channels == 1 ? host::kLv2MonoUri : host::kLv2StereoUri),
                           s.sampleRate, channels);
    if (plugin.h == nullptr) return false;
    float plain[kParameterCount];
    for (std::size_t row = 0; row < kParameterCount; ++row) plain[row] = static_cast<float>(parameterInData[row].def);
    std::vector<float> in[2], rendered[2];
    for (uint32_t c = 0; c < channels; ++c) {
        in[c].resize(static_cast<std::size_t>(s.samples));
        rendered[c].resize(in[c].size());
        for (int64_t i = 0; i < s.samples; ++i) in[c][static_cast<std::size_t>(i)] = inputSample(i, c);
    }
    for (const auto& [at, n] : cutBlocks(s)) {
        const LastAt last = changesAt(s, at);
        for (std::size_t row = 0; row < kParameterCount; ++row) {
            if (!last.set[row]) continue;
            plain[row] = plainOf({at, row, last.value[row]});
        }
        for (std::size_t row = 0; row < kParameterCount; ++row) plugin.controls[parameterInData[row].index] = plain[row];
        const float* xs[2];
        float* ys[2];
        for (uint32_t c = 0; c < channels; ++c) {
            xs[c] = in[c].data() + at;
            ys[c] = rendered[c].data() + at;
        }
        plugin.connectAudio(xs, ys);
        plugin.run(n);
    }
    for (uint32_t c = 0; c < channels; ++c) append(out, rendered[c].data(), rendered[c].size());
    return true;
}
#endif

#ifdef LT_SCENARIOS_AU
bool renderAu(const FormatScenario& s, uint32_t channels, std::vector<uint8_t>& out) {
    host::AuSignal signal;
    for (uint32_t c = 0; c < channels; ++c) {
        signal.channels[c].resize(static_cast<std::size_t>(s.samples));
        for (int64_t i = 0; i < s.samples; ++i) signal.channels[c][static_cast<std::size_t>(i)] = inputSample(i, c);
    }
    host::AuUnit unit;
    if (!unit.start(channels, s.sampleRate, signal, 4096)) return false;
    std::vector<float> rendered[2];
    std::size_t next = 0;
    for (int64_t at = 0; at < s.samples;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(s.blocks[next++ % s.blocks.size()], s.samples - at));
        std::vector<au::AudioUnitParameterEvent> events;
        for (const Change& c : s.changes)
            if (c.at >= at && c.at < at + n)
                events.push_back(host::immediateEvent(parameterInfo[c.row].id, static_cast<uint32_t>(c.at - at), plainOf(c)));
        if (unit.schedule(events) != au::noErr || unit.render(n, rendered) != au::noErr) return false;
        at += n;
    }
    for (uint32_t c = 0; c < channels; ++c) append(out, rendered[c].data(), rendered[c].size());
    return true;
}
#endif

std::string baseName(const FormatScenario& s) {
    return std::string("formats-") + s.name + "-" + std::to_string(static_cast<int>(s.sampleRate));
}

}  // namespace

std::vector<FormatScenarioOutput> formatScenarioOutputs() {
    std::vector<FormatScenarioOutput> outputs;
    for (const FormatScenario& s : formatScenarios()) {
        const std::string base = baseName(s);
        const std::string a = base + ".vst3-a.f32", b = base + ".vst3-b.f32";
        outputs.push_back({a, {}, [&s](std::vector<uint8_t>& out) { return renderVst3(s, 0, out); }});
        outputs.push_back({b, {}, [&s](std::vector<uint8_t>& out) { return renderVst3(s, 1, out); }});
        outputs.push_back({base + ".vst3-stereo.f32", {a, b}, [&s](std::vector<uint8_t>& out) { return renderVst3(s, -1, out); }});
        outputs.push_back({base + ".clap-mono.f32", {a}, [&s](std::vector<uint8_t>& out) { return renderClap(s, 1, out); }});
        outputs.push_back({base + ".clap-stereo.f32", {a, b}, [&s](std::vector<uint8_t>& out) { return renderClap(s, 2, out); }});
#ifdef LT_SCENARIOS_LV2
        outputs.push_back({base + ".lv2-mono.f32", {a}, [&s](std::vector<uint8_t>& out) { return renderLv2(s, 1, out); }});
        outputs.push_back({base + ".lv2-stereo.f32", {a, b}, [&s](std::vector<uint8_t>& out) { return renderLv2(s, 2, out); }});
#endif
#ifdef LT_SCENARIOS_AU
        // Not built for Windows: where a build has no Audio Unit, its renders are not looked for.
        outputs.push_back({base + ".au-mono.f32", {a}, [&s](std::vector<uint8_t>& out) { return renderAu(s, 1, out); }, true});
        outputs.push_back({base + ".au-stereo.f32", {a, b}, [&s](std::vector<uint8_t>& out) { return renderAu(s, 2, out); }, true});
#endif
    }
    return outputs;
}
