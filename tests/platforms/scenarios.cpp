// Render scenarios for the cross-platform comparison. Built for each target, it
// drives the built bundle through its factory as a host does and writes raw
// results to a folder: the output samples of a fixed table of scenarios (sample
// rates, block sizes, automation before, inside and after blocks, state set
// while running), and the plain values that processor and controller give for
// a dense sweep of normalized values, where the C library's exp and log enter.
//
//   lanterfell_scenarios render <dir> [inputs.f64]
//       writes the files and a manifest; with an inputs file (normalized Rate
//       values as raw doubles), also the processor's plain value for each
//   lanterfell_scenarios render-installed <dir> <vst3 library> <clap file> [<lv2 library>] [<stereo vst3 library>]
//       the same files from the given modules (an installed copy) instead of
//       the build's; the LV2 binary is required where the build has LV2, the
//       stereo VST 3 module is the build's unless given
//   lanterfell_scenarios compare <a> <b>
//       lists every differing case with its bit patterns; exit 1 when output
//       samples or float32 plain values differ. The controller's double
//       results, where exp and log may differ in the last bit between C
//       libraries, are listed too but fail only if they round to different
//       float32 values.
//   lanterfell_scenarios compare-formats <reference> <dir>
//       holds every format's render of the shared scenarios in <dir> (CLAP and
//       LV2, mono and stereo, and VST 3) to the VST 3 renders in <reference>:
//       exit 1 unless all are identical byte for byte
//   lanterfell_scenarios candidates <inputs.f64> <count>
//       writes normalized Rate values whose plain value lies next to the
//       midpoint of two float32 values: where a last-bit difference of exp
//       would change the float32 plain value, if anywhere
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/clap_host.h"
#ifdef LT_SCENARIOS_LV2
#include "host/lv2_host.h"
#endif
#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/process_block.h"
#include "params/parameters.h"
#ifdef LT_SCENARIOS_LV2
#include "scenarios_lv2.h"
#endif
#include "scenarios_clap.h"
#include "scenarios_formats.h"

namespace {

using host::kAmountId;
using host::kRateId;

constexpr double kDefaultRate = 0.6058715015092473;  // 1 Hz

enum class Signal { Noise, Dc, Tiny };

struct Point {
    int64_t at;  // absolute sample position of the point
    vst::ParamID id;
    double normalized;
};

// A state blob set through setState before the block that starts at `at`.
struct StateSet {
    int64_t at;
    float rate;
    float amount;
};

struct Scenario {
    const char* name;
    double sampleRate;
    std::vector<int32_t> blocks;  // block sizes, repeated until `samples` are done
    int64_t samples;
    Signal signal;
    std::vector<Point> points;
    std::vector<StateSet> states = {};
    double newRate = 0;  // when set, a reactivation at that rate halfway through
};

// Points of a parameter every `step` samples from `first`, cycling `values`.
std::vector<Point> every(vst::ParamID id, int64_t first, int64_t step, int64_t until, std::vector<double> values) {
    std::vector<Point> points;
    std::size_t i = 0;
    for (int64_t at = first; at < until; at += step) points.push_back({at, id, values[i++ % values.size()]});
    return points;
}

std::vector<Point> join(std::vector<std::vector<Point>> parts) {
    std::vector<Point> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> table = [] {
        const std::vector<double> rates = {0.0, 0.25, kDefaultRate, 0.8, 0.95, 1.0};
        const std::vector<double> amounts = {1.0, 0.5, 0.0, 0.731, 0.25};
        std::vector<Scenario> t;
        // Settings at block starts only, at each supported kind of rate.
        const double sampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
        const int32_t blockSizes[] = {512, 441, 4096, 64, 1000, 2048};
        for (int i = 0; i < 6; ++i) {
            const double sr = sampleRates[i];
            const int32_t b = blockSizes[i];
            const int64_t n = static_cast<int64_t>(sr * 0.75);
            t.push_back({"at-block-starts", sr, {b}, n, Signal::Noise,
                         join({every(kRateId, 0, b * 16, n, rates), every(kAmountId, 0, b * 8, n, amounts)})});
        }
        // Points inside blocks, on their last sample and past their end.
        t.push_back({"inside-blocks", 48000, {333}, 96000, Signal::Noise,
                     join({every(kRateId, 17, 1000, 96000, {0.9, 0.3, 1.0, 0.0}),
                           every(kAmountId, 332, 999, 96000, {1.0, 0.2, 0.65}),
                           every(kAmountId, 0, 3330, 96000, {0.4, 1.0})})});
        t.push_back({"one-sample-blocks", 44100, {1}, 44100, Signal::Noise,
                     join({every(kRateId, 0, 4410, 44100, {1.0, 0.7, kDefaultRate}),
                           every(kAmountId, 0, 2205, 44100, {1.0, 0.0, 0.5})})});
        t.push_back({"mixed-blocks", 96000, {1, 4096, 7, 333, 2048, 2, 64}, 192000, Signal::Noise,
                     join({every(kRateId, 0, 6551, 192000, {0.95, 0.1, 0.6}),
                           every(kAmountId, 3, 1777, 192000, {1.0, 0.35, 0.0, 0.9})})});
        t.push_back({"full-amount-dc", 192000, {4096}, 384000, Signal::Dc,
                     {{0, kRateId, 1.0}, {0, kAmountId, 1.0}, {200000, kRateId, 0.0}}});
        t.push_back({"tiny-input", 88200, {256}, 88200, Signal::Tiny,
                     {{0, kRateId, 0.9}, {0, kAmountId, 1.0}}});
        t.push_back({"out-of-range-values", 48000, {480}, 48000, Signal::Noise,
                     join({every(kRateId, 0, 4800, 48000, {-0.5, 1.5, 0.5}),
                           every(kAmountId, 0, 2400, 48000, {2.0, -1.0, 0.6})})});
        t.push_back({"state-set-while-running", 44100, {512}, 88200, Signal::Noise,
                     {{0, kRateId, 0.3}, {0, kAmountId, 0.5}},
                     {{512 * 20, 7.5f, 80.0f}, {512 * 90, 0.01f, 100.0f}, {512 * 150, 20.0f, 0.0f}}});
        t.push_back({"reactivated-at-another-rate", 48000, {1024}, 96256, Signal::Noise,
                     {{0, kRateId, 0.85}, {0, kAmountId, 1.0}}, {}, 176400});
        return t;
    }();
    return table;
}

std::string fileName(const Scenario& s) {
    return std::string(s.name) + "-" + std::to_string(static_cast<int>(s.sampleRate)) + ".f32";
}

// Normalized values of the plain-value sweeps: a dense grid over [0, 1] and
// the values of the scenarios.
std::vector<double> sweep(int steps) {
    std::vector<double> values;
    for (int k = 0; k <= steps; ++k) values.push_back(static_cast<double>(k) / steps);
    for (double v : {kDefaultRate, 0.731, 0.35, 0.65, 0.85, 0.95, 0.1, 0.3, 0.7, 0.9}) values.push_back(v);
    return values;
}
const std::vector<double>& rateSweep() {
    static const std::vector<double> v = sweep(1 << 16);
    return v;
}
const std::vector<double>& amountSweep() {
    static const std::vector<double> v = sweep(1 << 12);
    return v;
}

// Plain values for the controller's inverse mapping: an even grid over the
// rate range, made with basic arithmetic only so that both platforms ask for
// the same values.
std::vector<double> ratePlainGrid() {
    std::vector<double> plains;
    for (int k = 0; k <= 1 << 14; ++k) plains.push_back(0.01 + static_cast<double>(k) * (19.99 / (1 << 14)));
    return plains;
}

void fillSignal(Signal signal, int64_t start, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t k = static_cast<uint32_t>(start + i);
        uint32_t h = k * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        const float v = static_cast<float>(static_cast<int32_t>(h)) * (1.0f / 2147483648.0f);
        switch (signal) {
            case Signal::Noise: out[i] = v; break;
            case Signal::Dc: out[i] = 1.0f; break;
            case Signal::Tiny: out[i] = v * 3e-38f; break;  // about a third subnormal
        }
    }
}

std::vector<uint8_t> getState(host::Processor& p) {
    host::MemoryStream stream;
    if (p.component->lpVtbl->getState(p.component, stream.stream()) != vst::kResultOk) return {};
    return stream.bytes;
}

bool setState(host::Processor& p, float rate, float amount) {
    host::MemoryStream stream(host::stateBlob(rate, amount));
    return p.component->lpVtbl->setState(p.component, stream.stream()) == vst::kResultOk;
}

// A host's order; setProcessing is called for its place in it, whatever it answers.
bool start(host::Processor& p, double sampleRate) {
    if (!p.start(sampleRate)) return false;
    p.audio->lpVtbl->setProcessing(p.audio, 1);
    return true;
}

bool reactivate(host::Processor& p, double sampleRate) {
    p.audio->lpVtbl->setProcessing(p.audio, 0);
    if (p.setActive(false) != vst::kResultOk || p.setup(sampleRate) != vst::kResultOk ||
        p.setActive(true) != vst::kResultOk)
        return false;
    p.audio->lpVtbl->setProcessing(p.audio, 1);
    return true;
}

// Output samples, then the final 8-byte state.
bool renderScenario(const Scenario& s, std::vector<uint8_t>& out) {
    host::Processor p;
    if (p.component == nullptr || !start(p, s.sampleRate)) return false;
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(s.samples));
    host::ProcessBlock block(4096);
    std::size_t nextBlock = 0;
    bool reactivated = false;
    for (int64_t at = 0; at < s.samples;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(s.blocks[nextBlock++ % s.blocks.size()], s.samples - at));
        if (s.newRate != 0 && !reactivated && at >= s.samples / 2) {
            if (!reactivate(p, s.newRate)) return false;
            reactivated = true;
        }
        for (const StateSet& st : s.states)
            if (st.at == at && !setState(p, st.rate, st.amount)) return false;
        block.params.clear();
        for (vst::ParamID id : {kRateId, kAmountId}) {
            std::vector<std::pair<int32_t, double>> queue;
            for (const Point& pt : s.points)
                if (pt.id == id && pt.at >= at && pt.at < at + n) queue.emplace_back(static_cast<int32_t>(pt.at - at), pt.normalized);
            if (!queue.empty()) block.params.add(id, std::move(queue));
        }
        block.setSamples(n);
        fillSignal(s.signal, at, block.input.data(), n);
        if (p.process(block) != vst::kResultOk) return false;
        samples.insert(samples.end(), block.output.begin(), block.output.begin() + n);
        at += n;
    }
    out.resize(samples.size() * sizeof(float));
    std::memcpy(out.data(), samples.data(), out.size());
    const std::vector<uint8_t> state = getState(p);
    if (state.size() != 8) return false;
    out.insert(out.end(), state.begin(), state.end());
    return true;
}

// The float32 plain value the processor stores for each normalized value: a
// one-sample block with the point at offset 0, then getState.
bool processorPlains(vst::ParamID id, const std::vector<double>& normalized, std::vector<uint8_t>& out) {
    host::Processor p;
    if (p.component == nullptr || !start(p, 48000)) return false;
    host::ProcessBlock block(1);
    for (double n : normalized) {
        block.params.clear();
        block.params.add(id, {{0, n}});
        block.setSamples(1);
        if (p.process(block) != vst::kResultOk) return false;
        const std::vector<uint8_t> state = getState(p);
        if (state.size() != host::kBlobSize) return false;
        const std::size_t offset = 4 * (id == kRateId ? 0 : 1);  // the slot's bytes, as saved
        out.insert(out.end(), state.begin() + static_cast<std::ptrdiff_t>(offset),
                   state.begin() + static_cast<std::ptrdiff_t>(offset + 4));
    }
    return true;
}

template <typename Map>
bool controllerDoubles(const std::vector<double>& inputs, Map map, std::vector<uint8_t>& out) {
    host::Controller c;
    if (c.edit == nullptr || c.initialize() != vst::kResultOk) return false;
    for (double x : inputs) {
        const double y = map(c.edit, x);
        uint8_t bytes[8];
        std::memcpy(bytes, &y, 8);
        out.insert(out.end(), bytes, bytes + 8);
    }
    c.edit->lpVtbl->terminate(c.edit);
    return true;
}

// What a file holds, so that compare can name each differing case.
// Audio and Plain32 must be identical; PlainDouble must round to the same
// float32; NormalizedDouble differences are listed only.
enum class Kind { Audio, Plain32, PlainDouble, NormalizedDouble };

struct Output {
    std::string name;
    Kind kind;
    std::vector<double> inputs;  // per element, for the sweeps
    std::function<bool(std::vector<uint8_t>&)> make;
    bool someBuildsOnly = false;  // a format some builds lack: not looked for where missing
};

std::vector<Output> outputs(const std::vector<double>& extraRates) {
    std::vector<Output> all;
    for (const Scenario& s : scenarios())
        all.push_back({fileName(s), Kind::Audio, {}, [&s](std::vector<uint8_t>& out) { return renderScenario(s, out); }});
    all.push_back({"processor-rate-plain.f32", Kind::Plain32, rateSweep(),
                   [](std::vector<uint8_t>& out) { return processorPlains(kRateId, rateSweep(), out); }});
    all.push_back({"processor-amount-plain.f32", Kind::Plain32, amountSweep(),
                   [](std::vector<uint8_t>& out) { return processorPlains(kAmountId, amountSweep(), out); }});
    all.push_back({"controller-rate-plain.f64", Kind::PlainDouble, rateSweep(), [](std::vector<uint8_t>& out) {
                       return controllerDoubles(rateSweep(), [](vst::IEditController* e, double n) {
                           return e->lpVtbl->normalizedParamToPlain(e, kRateId, n);
                       }, out);
                   }});
    all.push_back({"controller-rate-normalized.f64", Kind::NormalizedDouble, ratePlainGrid(), [](std::vector<uint8_t>& out) {
                       return controllerDoubles(ratePlainGrid(), [](vst::IEditController* e, double plain) {
                           return e->lpVtbl->plainParamToNormalized(e, kRateId, plain);
                       }, out);
                   }});
#ifdef LT_SCENARIOS_LV2
    for (Lv2ScenarioOutput& o : lv2ScenarioOutputs()) all.push_back({o.name, Kind::Audio, {}, std::move(o.make)});
#endif
    for (ClapScenarioOutput& o : clapScenarioOutputs()) all.push_back({o.name, Kind::Audio, {}, std::move(o.make)});
    for (FormatScenarioOutput& o : formatScenarioOutputs())
        all.push_back({o.name, Kind::Audio, {}, std::move(o.make), o.someBuildsOnly});
    if (!extraRates.empty())
        all.push_back({"processor-rate-plain-extra.f32", Kind::Plain32, extraRates, [extraRates](std::vector<uint8_t>& out) {
                           return processorPlains(kRateId, extraRates, out);
                       }});
    return all;
}

// Paths arrive as Unix paths; under wine a leading "/" is the Z: drive.
std::string nativePath(std::string path) {
#if defined(_WIN32)
    return host::LoadedModule::windowsPath(std::move(path));
#else
    return path;
#endif
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(nativePath(path), std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

std::vector<double> doublesOf(const std::vector<uint8_t>& bytes) {
    std::vector<double> values(bytes.size() / 8);
    std::memcpy(values.data(), bytes.data(), values.size() * 8);
    return values;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

int render(const std::string& dir, const std::string& extraInputs) {
    std::error_code error;
    std::filesystem::create_directories(nativePath(dir), error);
    std::vector<double> extraRates;
    if (!extraInputs.empty()) {
        std::vector<uint8_t> bytes;
        if (!readFile(extraInputs, bytes) || !writeFile(dir + "/processor-rate-plain-extra.inputs", bytes)) return 1;
        extraRates = doublesOf(bytes);
    }
    std::string manifest;
    int failures = 0;
    for (const Output& o : outputs(extraRates)) {
        std::vector<uint8_t> bytes;
        if (!o.make(bytes) || !writeFile(dir + "/" + o.name, bytes)) {
            std::fprintf(stderr, "%s: the module refused a call or the file could not be written\n", o.name.c_str());
            ++failures;
            continue;
        }
        char line[256];
        std::snprintf(line, sizeof line, "%016" PRIx64 " %10zu %s\n", fnv1a(bytes), bytes.size(), o.name.c_str());
        manifest += line;
    }
    writeFile(dir + "/manifest.txt", std::vector<uint8_t>(manifest.begin(), manifest.end()));
    std::fputs(manifest.c_str(), stdout);
    return failures == 0 ? 0 : 1;
}

template <typename T>
T element(const std::vector<uint8_t>& bytes, std::size_t i) {
    T v;
    std::memcpy(&v, bytes.data() + i * sizeof(T), sizeof(T));
    return v;
}

// Lists the differing elements of one file (the first 20 in full); returns
// whether the difference fails the comparison.
bool compareFile(const Output& o, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) {
        std::printf("DIFFERENT %s: %zu bytes against %zu\n", o.name.c_str(), a.size(), b.size());
        return true;
    }
    const bool doubles = o.kind == Kind::PlainDouble || o.kind == Kind::NormalizedDouble;
    const std::size_t width = doubles ? 8 : 4;
    int differing = 0;
    int float32Differing = 0;
    for (std::size_t i = 0; i < a.size() / width; ++i) {
        if (std::memcmp(a.data() + i * width, b.data() + i * width, width) == 0) continue;
        ++differing;
        const bool list = differing <= 20;
        if (doubles) {
            const double x = element<double>(a, i), y = element<double>(b, i);
            const bool roundsApart =
                std::bit_cast<uint32_t>(static_cast<float>(x)) != std::bit_cast<uint32_t>(static_cast<float>(y));
            if (roundsApart) ++float32Differing;
            if (list || roundsApart)
                std::printf("  %s[%zu] input %.17g: %.17g (%016" PRIx64 ") against %.17g (%016" PRIx64 ")%s\n",
                            o.name.c_str(), i, o.inputs[i], x, std::bit_cast<uint64_t>(x), y,
                            std::bit_cast<uint64_t>(y), roundsApart ? ", different as float32" : "");
        } else if (list) {
            const float x = element<float>(a, i), y = element<float>(b, i);
            std::printf("  %s[%zu]%s%.17g: %.9g (%08" PRIx32 ") against %.9g (%08" PRIx32 ")\n", o.name.c_str(), i,
                        o.inputs.empty() ? " sample " : " input ", o.inputs.empty() ? static_cast<double>(i) : o.inputs[i],
                        static_cast<double>(x), std::bit_cast<uint32_t>(x), static_cast<double>(y),
                        std::bit_cast<uint32_t>(y));
        }
    }
    if (differing == 0) return false;
    const std::size_t count = a.size() / width;
    switch (o.kind) {
        case Kind::Audio:
        case Kind::Plain32:
            std::printf("DIFFERENT %s: %d of %zu elements\n", o.name.c_str(), differing, count);
            return true;
        case Kind::PlainDouble:
            std::printf("%s %s: %d of %zu double results differ, %d of them as float32\n",
                        float32Differing > 0 ? "DIFFERENT" : "LAST-BIT", o.name.c_str(), differing, count,
                        float32Differing);
            return float32Differing > 0;
        case Kind::NormalizedDouble:
            std::printf("LAST-BIT %s: %d of %zu double results differ\n", o.name.c_str(), differing, count);
            return false;
    }
    return true;
}

int compare(const std::string& dirA, const std::string& dirB) {
    std::vector<uint8_t> extra;
    std::vector<double> extraRates;
    if (readFile(dirA + "/processor-rate-plain-extra.inputs", extra)) extraRates = doublesOf(extra);
    int failing = 0;
    int same = 0;
    for (const Output& o : outputs(extraRates)) {
        std::vector<uint8_t> a, b;
        const bool inA = readFile(dirA + "/" + o.name, a), inB = readFile(dirB + "/" + o.name, b);
        if (o.someBuildsOnly && (!inA || !inB)) continue;
        if (!inA || !inB) {
            std::printf("MISSING %s\n", o.name.c_str());
            ++failing;
            continue;
        }
        if (a == b) {
            ++same;
        } else if (compareFile(o, a, b)) {
            ++failing;
        }
    }
    std::printf("%d files identical, %d failing\n", same, failing);
    return failing == 0 ? 0 : 1;
}

// Points the shared modules at the given files and renders; stops before
// rendering when one does not load, so that no build module stands in.
int renderInstalled(const std::string& dir, const std::vector<std::string>& files, const std::string& stereoFile) {
    host::sharedModuleFile() = nativePath(files[0]);
    host::libraryFileOf(host::kMonoModule) = nativePath(files[0]);
    if (!stereoFile.empty()) host::libraryFileOf(host::kStereoModule) = nativePath(stereoFile);
    host::sharedClapFile() = files[1];
    bool loaded = true;
    if (host::sharedModule().factory() == nullptr) {
        std::fprintf(stderr, "%s: not loaded, or no GetPluginFactory\n", files[0].c_str());
        loaded = false;
    }
    if (!stereoFile.empty() && host::loaded(host::kStereoModule).factory() == nullptr) {
        std::fprintf(stderr, "%s: not loaded, or no GetPluginFactory\n", stereoFile.c_str());
        loaded = false;
    }
    if (host::sharedClap().entry() == nullptr) {
        std::fprintf(stderr, "%s: not loaded, or no clap_entry\n", files[1].c_str());
        loaded = false;
    }
#ifdef LT_SCENARIOS_LV2
    host::lv2LibraryFile() = files[2];
    if (host::lv2Library().descriptor(0) == nullptr) {
        std::fprintf(stderr, "%s: not loaded, or no lv2_descriptor\n", files[2].c_str());
        loaded = false;
    }
#endif
    return loaded ? render(dir, "") : 1;
}

// Every format's render in `dir` against the VST 3 renders in `referenceDir`:
// a CLAP or LV2 render must hold exactly the bytes of the VST 3 renders it
// stands for, a VST 3 render those of the reference's own.
int compareFormats(const std::string& referenceDir, const std::string& dir) {
    int failing = 0;
    int same = 0;
    int notBuilt = 0;
    for (const FormatScenarioOutput& o : formatScenarioOutputs()) {
        std::vector<uint8_t> got, want;
        bool found = readFile(dir + "/" + o.name, got);
        if (!found && o.someBuildsOnly) {
            ++notBuilt;
            continue;
        }
        const std::vector<std::string> sources = o.sameAs.empty() ? std::vector<std::string>{o.name} : o.sameAs;
        for (const std::string& source : sources) {
            std::vector<uint8_t> part;
            found = readFile(referenceDir + "/" + source, part) && found;
            want.insert(want.end(), part.begin(), part.end());
        }
        if (!found) {
            std::printf("MISSING %s\n", o.name.c_str());
            ++failing;
        } else if (got == want) {
            ++same;
        } else {
            ++failing;
            std::size_t first = 0;
            while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
            std::printf("DIFFERENT %s: %zu bytes against %zu, first difference at byte %zu (sample %zu)\n",
                        o.name.c_str(), got.size(), want.size(), first, first / 4);
        }
    }
    std::printf("%d renders identical to the reference's VST 3 renders (%d of a format not built there), %d failing\n",
                same, notBuilt, failing);
    return failing == 0 ? 0 : 1;
}

// Candidates near float32 midpoints: float32 plain values p spread over the
// rate range, the midpoint m between p and the next float32 up, and the
// normalized value whose mapping lands nearest m together with its two
// neighbours on either side.
int candidates(const std::string& path, int count) {
    const ParameterInData& row = parameterInData[0];
    const uint32_t low = std::bit_cast<uint32_t>(static_cast<float>(row.min));
    const uint32_t high = std::bit_cast<uint32_t>(static_cast<float>(row.max));
    std::vector<uint8_t> bytes;
    uint64_t seed = 1;
    for (int k = 0; k < count; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t bits = low + static_cast<uint32_t>((seed >> 33) % (high - low));
        const double p = std::bit_cast<float>(bits);
        const double m = (p + static_cast<double>(std::bit_cast<float>(bits + 1))) * 0.5;
        const double n = plainToNormalized(row, m);
        double around[5] = {n, n, n, n, n};
        around[1] = std::nextafter(n, 0.0);
        around[2] = std::nextafter(around[1], 0.0);
        around[3] = std::nextafter(n, 1.0);
        around[4] = std::nextafter(around[3], 1.0);
        for (double v : around) {
            uint8_t b[8];
            std::memcpy(b, &v, 8);
            bytes.insert(bytes.end(), b, b + 8);
        }
    }
    return writeFile(path, bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && (argc == 3 || argc == 4)) return render(argv[2], argc == 4 ? argv[3] : "");
#ifdef LT_SCENARIOS_LV2
    const int installedArgs = 6;
#else
    const int installedArgs = 5;
#endif
    if (mode == "render-installed" && (argc == installedArgs || argc == installedArgs + 1))
        return renderInstalled(argv[2], std::vector<std::string>(argv + 3, argv + installedArgs),
                               argc > installedArgs ? argv[installedArgs] : "");
    if (mode == "compare" && argc == 4) return compare(argv[2], argv[3]);
    if (mode == "compare-formats" && argc == 4) return compareFormats(argv[2], argv[3]);
    if (mode == "candidates" && argc == 4) return candidates(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s render <dir> [inputs.f64] | render-installed <dir> <vst3 library> <clap file> [<lv2 library>] [<stereo vst3 library>] | "
                 "compare <dir-a> <dir-b> | compare-formats <reference-dir> <dir> | "
                 "candidates <file> <count>\n",
                 argv[0]);
    return 2;
}
