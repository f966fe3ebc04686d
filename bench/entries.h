// The measured entries, shared by the Google Benchmark suite and the callgrind driver so
// that both run exactly the same per-block work on the same buffers.
#pragma once

#include "bounds.h"
#include "format_host.h"
#include "ladspa_peer.h"
#include "module_host.h"

#ifdef LT_HAVE_ENGINE
#include "dsp/tremolo.h"
#endif

#include "host/float_mode.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace lt_bench {

inline constexpr float kSampleRate = 48000.0f;
inline constexpr float kRateHz = 5.0f;
inline constexpr float kAmountPercent = 50.0f;
inline constexpr float kGlideOtherPercent = 40.0f;
inline constexpr int32_t kBufferSamples = 4096;
// A new Amount target every 4096 samples: the smoother (time constant about 2400 samples
// at 48 kHz) is still far from its target when the next change comes, so it never settles.
inline constexpr int32_t kGlidePeriod = 4096;
inline constexpr int32_t kBlocks[] = {1, 32, 64, 512, 4096};
// The per-format entries compare a small, a usual and a large block.
inline constexpr int32_t kFormatBlocks[] = {32, 512, 4096};

struct Signal {
    alignas(64) float x[kBufferSamples];
    // Keeps x[i] and y[i] from sharing their low 12 address bits, which would make each
    // load look dependent on the previous store (4K aliasing) and slow every entry alike.
    float gap[64 + 16];
    alignas(64) float y[kBufferSamples];
};

// Mono white noise in [-1, 1), the same for every entry and every run.
inline Signal& signal() {
    static Signal s = [] {
        Signal t{};
        uint32_t r = 0x2545F491u;
        for (float& v : t.x) {
            r ^= r << 13;
            r ^= r >> 17;
            r ^= r << 5;
            v = static_cast<float>(r >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }
        return t;
    }();
    return s;
}

// The engine assumes flush-to-zero and denormals-are-zero, which the module's process
// call sets itself; entries that call below the module get the same mode from here.
class DenormalFreeMode {
public:
    explicit DenormalFreeMode(bool on) {
        if (on) mode_.emplace();
    }

private:
    std::optional<host::FloatModeScope> mode_;
};

// Walks the block through the buffers, so small blocks see varying samples too.
class Cursor {
public:
    int32_t block = 1;
    int32_t next() {
        const int32_t p = pos_;
        pos_ += block;
        if (pos_ + block > kBufferSamples) pos_ = 0;
        return p;
    }

private:
    int32_t pos_ = 0;
};

struct EntryBase {
    Cursor cur;
    Signal& sig = signal();
    bool open(int32_t block, std::string&) {
        cur.block = block;
        return true;
    }
};

inline PhaseBound phaseBoundAtRate() {
    PhaseBound s;
    s.inc = (1.0f / kSampleRate) * kRateHz;
    s.amountState = 0.45f;
    s.amountTarget = kAmountPercent * 0.01f;
    s.amountCoef = std::bit_cast<float>(0x3F7FE43Bu); // the engine's amount coefficient at 48 kHz
    return s;
}

struct BoundMemcpy : EntryBase {
    static constexpr bool kDenormalFree = true;
    void run() {
        const int32_t p = cur.next();
        boundMemcpy(sig.x + p, sig.y + p, cur.block);
    }
};

// The framing alone: entered from the host's default mode, as the format entries are, so
// the register is written on the way in and on the way out. At the format entries' blocks.
struct BoundFraming : EntryBase {
    static constexpr bool kDenormalFree = false;
    static constexpr bool kFormatEntry = true;
    void run() {
        const int32_t p = cur.next();
        boundFramedMemcpy(sig.x + p, sig.y + p, cur.block);
    }
};

// One entry per phase kernel: the same state and buffers, only the kernel differs.
template <void (*Kernel)(PhaseBound&, float*, int32_t)>
struct BoundPhaseEntry : EntryBase {
    static constexpr bool kDenormalFree = true;
    PhaseBound s = phaseBoundAtRate();
    void run() {
        const int32_t p = cur.next();
        Kernel(s, sig.y + p, cur.block);
    }
};
using BoundPhase = BoundPhaseEntry<boundPhase>;
using BoundPhaseSmoother = BoundPhaseEntry<boundPhaseSmoother>;
using BoundPhaseFastPath = BoundPhaseEntry<boundPhaseFastPath>;
using BoundPhaseSmootherFastPath = BoundPhaseEntry<boundPhaseSmootherFastPath>;

struct TapTremolo : EntryBase {
    static constexpr bool kDenormalFree = true;
    LadspaPeer peer;
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        return peer.open(kTapTremoloPath, kSampleRate, kRateHz, kAmountPercent, why);
    }
    void run() {
        const int32_t p = cur.next();
        peer.run(sig.x + p, sig.y + p, static_cast<unsigned long>(cur.block));
    }
};

#ifdef LT_HAVE_ENGINE
struct EngineSteady : EntryBase {
    static constexpr bool kDenormalFree = true;
    tremoloEngine e{};
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        tremoloInit(e);
        pluginSetParameter(e, 0, kRateHz);
        pluginSetParameter(e, 1, kAmountPercent);
        tremoloReset(e, kSampleRate);
        return true;
    }
    void run() {
        const int32_t p = cur.next();
        tremoloProcess(e, sig.x + p, sig.y + p, cur.block);
    }
};

// Two channels through the channel-list entry: the same input, two outputs.
struct EngineStereoSteady : EngineSteady {
    std::vector<float> y2 = std::vector<float>(kBufferSamples);
    void run() {
        const int32_t p = cur.next();
        const float* x[2] = {sig.x + p, sig.x + p};
        float* y[2] = {sig.y + p, y2.data() + p};
        tremoloProcessChannels(e, x, y, 2, cur.block);
    }
};

// A new Amount target every kGlidePeriod samples over a steady entry.
template <class Steady>
struct EngineGlideOf : Steady {
    int32_t sinceChange = kGlidePeriod;
    bool high = false;
    void run() {
        if (sinceChange >= kGlidePeriod) {
            sinceChange = 0;
            high = !high;
            pluginSetParameter(this->e, 1, high ? kAmountPercent : kGlideOtherPercent);
        }
        sinceChange += this->cur.block;
        Steady::run();
    }
};
using EngineGlide = EngineGlideOf<EngineSteady>;
using EngineStereoGlide = EngineGlideOf<EngineStereoSteady>;
#endif

struct ModuleSteady : EntryBase {
    static constexpr bool kDenormalFree = false; // the module frames MXCSR itself
    ModuleHost plugin;
    host::ParamChanges none;
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string so = resolveBundle(bundlePath());
        if (so.empty()) {
            why = "module bundle not found (give --bundle=PATH or LT_BUNDLE)";
            return false;
        }
        return plugin.open(so, kSampleRate, kRateHz, kAmountPercent, why);
    }
    void run() {
        const int32_t p = cur.next();
        plugin.process(sig.x + p, sig.y + p, cur.block, none.changes());
    }
    static std::string& bundlePath() { return binaryPaths().bundle; }
};

// Amount changes through the host's queue, then glides over the following blocks.
struct ModuleGlide : ModuleSteady {
    // One queue with one point, built here so the timed loop only rewrites its value.
    host::ParamChanges change;
    double& amount = change.add(host::kAmountId, {{0, 0.0}}).points[0].second;
    int32_t sinceChange = kGlidePeriod;
    bool high = false;
    void run() {
        vst::IParameterChanges* changes = none.changes();
        if (sinceChange >= kGlidePeriod) {
            sinceChange = 0;
            high = !high;
            amount = (high ? kAmountPercent : kGlideOtherPercent) * 0.01;
            changes = change.changes();
        }
        sinceChange += cur.block;
        const int32_t p = cur.next();
        plugin.process(sig.x + p, sig.y + p, cur.block, changes);
    }
};

// An automation curve: one Amount point at the start of every block, sweeping a triangle
// between 40 % and 60 % once a second, so every block moves the target.
struct ModuleAutomation : ModuleSteady {
    host::ParamChanges change;
    double& amount = change.add(host::kAmountId, {{0, 0.0}}).points[0].second;
    double value = 0.5;
    double step = 0.0;
    bool open(int32_t block, std::string& why) {
        step = 0.4 * block / kSampleRate;
        return ModuleSteady::open(block, why);
    }
    void run() {
        value += step;
        if (value > 0.6 || value < 0.4) {
            step = -step;
            value += 2.0 * step;
        }
        amount = value;
        const int32_t p = cur.next();
        plugin.process(sig.x + p, sig.y + p, cur.block, change.changes());
    }
};

#ifdef LT_HOST_MACHO
// The macOS module's x86_64 slice, loaded by the test host's Mach-O loader, on the same
// buffers and values as module_steady: whether the Darwin build picks the same vector
// paths at run time.
struct MacosModuleSteady : ModuleSteady {
    static std::string binary() { return resolveMacosBundle(binaryPaths().macosBundle); }
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string file = binary();
        if (file.empty()) {
            why = "macOS module not found (give --macos-bundle=PATH or LT_MACOS_BUNDLE)";
            return false;
        }
        return plugin.open(file, kSampleRate, kRateHz, kAmountPercent, why);
    }
};
#endif

// ---- Per format: the VST 3 module, the CLAP file and the LV2 bundle, mono and stereo ----
//
// Each steady entry has runBlock(change): change is -1 for a block without a parameter
// change, else 1 or 0 for an Amount change to the high or the low glide value at the
// block's first sample, in the form its format hands it over (the values a host's
// normalized automation maps to). Stereo feeds the same input to both channels and is
// counted per frame, as the engine's stereo entries are. The VST 3 mono entries are
// module_steady and module_glide above.

inline constexpr double kGlideNormalized[2] = {kGlideOtherPercent * 0.01, kAmountPercent * 0.01};

// The buffers of one block: the signal for every input, its own output per channel.
template <uint32_t Channels>
struct FormatEntryBase : EntryBase {
    static constexpr bool kDenormalFree = false; // every format frames MXCSR itself
    static constexpr bool kFormatEntry = true;
    std::vector<float> y2 = std::vector<float>(Channels == 2 ? kBufferSamples : 0);
    const float* x[2] = {nullptr, nullptr};
    float* y[2] = {nullptr, nullptr};
    void point() {
        const int32_t p = cur.next();
        x[0] = x[1] = sig.x + p;
        y[0] = sig.y + p;
        y[1] = Channels == 2 ? y2.data() + p : nullptr;
    }
};

// The stereo VST 3 module, the bundle beside the mono one.
struct Vst3StereoSteady : FormatEntryBase<2> {
    ModuleHost plugin;
    host::ParamChanges none;
    host::ParamChanges change;
    double& amount = change.add(host::kAmountId, {{0, 0.0}}).points[0].second;
    static std::string binary() { return resolveStereoBundle(binaryPaths().stereoBundle); }
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string so = binary();
        if (so.empty()) {
            why = "stereo module not found (--stereo-bundle=PATH or LT_STEREO_BUNDLE)";
            return false;
        }
        return plugin.open(so, kSampleRate, kRateHz, kAmountPercent, why, 2);
    }
    void runBlock(int change_) {
        vst::IParameterChanges* changes = none.changes();
        if (change_ >= 0) {
            amount = kGlideNormalized[change_];
            changes = change.changes();
        }
        point();
        plugin.process({x[0], x[1]}, {y[0], y[1]}, cur.block, changes);
    }
    void run() { runBlock(-1); }
};

template <uint32_t Channels>
struct ClapSteadyOf : FormatEntryBase<Channels> {
    ClapRunner plugin;
    host::ClapEventList none;
    host::ClapEventList change;
    double* amount = nullptr;
    static std::string binary() { return resolveClap(binaryPaths().clap); }
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string file = binary();
        if (file.empty()) {
            why = "CLAP file not found (give --clap=PATH or LT_CLAP)";
            return false;
        }
        // One event record, built here so the timed loop only rewrites its value.
        change.value(0, host::kAmountId, 0.0);
        amount = &reinterpret_cast<clap::clap_event_param_value*>(change.storage[0].data())->value;
        return plugin.open(file, Channels, kSampleRate, kRateHz, kAmountPercent, why);
    }
    void runBlock(int change_) {
        const clap::clap_input_events* events = none.get();
        if (change_ >= 0) {
            *amount = kGlideNormalized[change_];
            events = change.get();
        }
        this->point();
        plugin.process(this->x, this->y, static_cast<uint32_t>(this->cur.block), events);
    }
    void run() { runBlock(-1); }
};

#ifdef LT_HAVE_LV2
template <uint32_t Channels>
struct Lv2SteadyOf : FormatEntryBase<Channels> {
    Lv2Runner plugin;
    float plain[2] = {amountPlainOf(kGlideNormalized[0]), amountPlainOf(kGlideNormalized[1])};
    static std::string binary() { return resolveLv2(binaryPaths().lv2); }
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string file = binary();
        if (file.empty()) {
            why = "LV2 library not found (give --lv2=PATH or LT_LV2)";
            return false;
        }
        return plugin.open(file, Channels, kSampleRate, kRateHz, kAmountPercent, why);
    }
    void runBlock(int change_) {
        if (change_ >= 0) plugin.amount() = plain[change_];
        this->point();
        plugin.run(this->x, this->y, static_cast<uint32_t>(this->cur.block));
    }
    void run() { runBlock(-1); }
};
#endif

#ifdef LT_HAVE_AU
template <uint32_t Channels>
struct AuSteadyOf : FormatEntryBase<Channels> {
    AuRunner plugin;
    au::AudioUnitParameterEvent change[2] = {
        host::immediateEvent(host::kAmountId, 0, amountPlainOf(kGlideNormalized[0])),
        host::immediateEvent(host::kAmountId, 0, amountPlainOf(kGlideNormalized[1]))};
    static std::string binary() { return resolveAu(binaryPaths().au); }
    bool open(int32_t block, std::string& why) {
        EntryBase::open(block, why);
        const std::string file = binary();
        if (file.empty()) {
            why = "AU module not found (give --au=PATH or LT_AU)";
            return false;
        }
        return plugin.open(file, Channels, kSampleRate, kRateHz, kAmountPercent, why);
    }
    void runBlock(int change_) {
        this->point();
        plugin.render(this->x, this->y, static_cast<uint32_t>(this->cur.block), change_ >= 0 ? &change[change_] : nullptr,
                      change_ >= 0 ? 1 : 0);
    }
    void run() { runBlock(-1); }
};
#endif

// A new Amount value every kGlidePeriod samples, alternating, as module_glide has it.
template <class Steady>
struct FormatGlideOf : Steady {
    int32_t sinceChange = kGlidePeriod;
    bool high = false;
    void run() {
        int change_ = -1;
        if (sinceChange >= kGlidePeriod) {
            sinceChange = 0;
            high = !high;
            change_ = high ? 1 : 0;
        }
        sinceChange += this->cur.block;
        this->runBlock(change_);
    }
};

using Vst3StereoGlide = FormatGlideOf<Vst3StereoSteady>;
using ClapSteady = ClapSteadyOf<1>;
using ClapGlide = FormatGlideOf<ClapSteady>;
using ClapStereoSteady = ClapSteadyOf<2>;
using ClapStereoGlide = FormatGlideOf<ClapStereoSteady>;
#ifdef LT_HAVE_LV2
using Lv2Steady = Lv2SteadyOf<1>;
using Lv2Glide = FormatGlideOf<Lv2Steady>;
using Lv2StereoSteady = Lv2SteadyOf<2>;
using Lv2StereoGlide = FormatGlideOf<Lv2StereoSteady>;
#endif
#ifdef LT_HAVE_AU
using AuSteady = AuSteadyOf<1>;
using AuGlide = FormatGlideOf<AuSteady>;
using AuStereoSteady = AuSteadyOf<2>;
using AuStereoGlide = FormatGlideOf<AuStereoSteady>;
#endif

} // namespace lt_bench

namespace lt_bench {

// Every entry with its name, in report order; f is called as f.template operator()<E>(name).
template <class F>
void forEachEntry(F&& f) {
    f.template operator()<BoundMemcpy>("bound_memcpy");
    f.template operator()<BoundFraming>("bound_framing");
    f.template operator()<BoundPhase>("bound_phase");
    f.template operator()<BoundPhaseSmoother>("bound_phase_smoother");
    f.template operator()<BoundPhaseFastPath>("bound_phase_fastpath");
    f.template operator()<BoundPhaseSmootherFastPath>("bound_phase_smoother_fastpath");
    f.template operator()<TapTremolo>("tap_tremolo");
#ifdef LT_HAVE_ENGINE
    f.template operator()<EngineSteady>("engine_steady");
    f.template operator()<EngineGlide>("engine_glide");
    f.template operator()<EngineStereoSteady>("engine_stereo_steady");
    f.template operator()<EngineStereoGlide>("engine_stereo_glide");
#endif
    f.template operator()<ModuleSteady>("module_steady");
    f.template operator()<ModuleGlide>("module_glide");
    f.template operator()<ModuleAutomation>("module_automation");
#ifdef LT_HOST_MACHO
    f.template operator()<MacosModuleSteady>("macos_module_steady");
#endif
    f.template operator()<Vst3StereoSteady>("vst3_stereo_steady");
    f.template operator()<Vst3StereoGlide>("vst3_stereo_glide");
    f.template operator()<ClapSteady>("clap_steady");
    f.template operator()<ClapGlide>("clap_glide");
    f.template operator()<ClapStereoSteady>("clap_stereo_steady");
    f.template operator()<ClapStereoGlide>("clap_stereo_glide");
#ifdef LT_HAVE_LV2
    f.template operator()<Lv2Steady>("lv2_steady");
    f.template operator()<Lv2Glide>("lv2_glide");
    f.template operator()<Lv2StereoSteady>("lv2_stereo_steady");
    f.template operator()<Lv2StereoGlide>("lv2_stereo_glide");
#endif
#ifdef LT_HAVE_AU
    f.template operator()<AuSteady>("au_steady");
    f.template operator()<AuGlide>("au_glide");
    f.template operator()<AuStereoSteady>("au_stereo_steady");
    f.template operator()<AuStereoGlide>("au_stereo_glide");
#endif
}

template <class E>
inline constexpr bool kNeedsModule = std::is_base_of_v<ModuleSteady, E>;

// Whether the binary the entry loads is there; entries that load none always are.
template <class E>
bool entryAvailable() {
    if constexpr (requires { E::binary(); })
        return !E::binary().empty();
    else if constexpr (kNeedsModule<E>)
        return !resolveBundle(ModuleSteady::bundlePath()).empty();
    else if constexpr (requires { E::binary(); })
        return !E::binary().empty();
    else
        return true;
}

// The block sizes an entry runs at.
template <class E>
constexpr std::span<const int32_t> blocksOf() {
    if constexpr (requires { E::kFormatEntry; })
        return kFormatBlocks;
    else
        return kBlocks;
}

} // namespace lt_bench
