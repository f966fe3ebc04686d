// The measured entries, shared by the Google Benchmark suite and the callgrind driver so
// that both run exactly the same per-block work on the same buffers.
#pragma once

#include "bounds.h"
#include "ladspa_peer.h"
#include "module_host.h"

#ifdef LT_HAVE_ENGINE
#include "dsp/tremolo.h"
#endif

#include "host/float_mode.h"

#include <bit>
#include <cstdint>
#include <optional>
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
    static std::string& bundlePath() {
        static std::string path;
        return path;
    }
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

} // namespace lt_bench

namespace lt_bench {

// Every entry with its name, in report order; f is called as f.template operator()<E>(name).
template <class F>
void forEachEntry(F&& f) {
    f.template operator()<BoundMemcpy>("bound_memcpy");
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
}

template <class E>
inline constexpr bool kNeedsModule = std::is_base_of_v<ModuleSteady, E>;

} // namespace lt_bench
