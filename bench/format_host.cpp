// Host side of the CLAP and LV2 benchmarks: the tests' objects driven in a host's order.
#include "format_host.h"

#include "host/clap_streams.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "params/parameters.h"

#if defined(LT_HAVE_AU)
#include <dlfcn.h>
#endif

namespace lt_bench {

// Undoes open in reverse: stop processing, destroy the plug-in, then deinit the library whose code
// the plug-in runs. The two flags record how far open got, so a runner whose open failed halfway
// is taken down correctly too.
ClapRunner::~ClapRunner() {
    if (processing_) plugin_->stopProcessing();
    plugin_.reset();
    if (initialized_) library_->deinit();
}

// Follows the CLAP life cycle: entry init, factory, create, init, state load, activate, start
// processing. Each step needs the one before it, so the first failure puts its reason in why and
// returns false, leaving what was already built to the destructor.
bool ClapRunner::open(const std::string& file, uint32_t channels, double sampleRate, float rateHz,
                      float amountPercent, std::string& why) {
    channels_ = channels;
    library_.emplace(file);
    if (library_->entry() == nullptr) {
        why = "cannot load the CLAP file or it lacks clap_entry";
        return false;
    }
    if (!library_->init()) {
        why = "clap_entry init failed";
        return false;
    }
    // Set only after init succeeded, so the destructor's deinit always has a matching init.
    initialized_ = true;
    const clap::clap_plugin_factory* factory = library_->factory();
    if (factory == nullptr) {
        why = "no plug-in factory";
        return false;
    }
    // Any channel count other than 2 selects the mono plug-in.
    host::ClapPlugin& p = plugin_.emplace(factory, channels == 2 ? host::kClapStereoId : host::kClapMonoId);
    if (p.plugin == nullptr || p.state == nullptr) {
        why = "create_plugin failed or the plug-in has no state extension";
        return false;
    }
    if (!p.init()) {
        why = "init failed";
        return false;
    }
    // The state blob carries exact plain values, which a normalized change would round.
    host::ClapIStream state(host::stateBlob(rateHz, amountPercent));
    if (!p.state->load(p.plugin, state.get())) {
        why = "state load refused the parameter blob";
        return false;
    }
    if (!p.activate(sampleRate) || !p.startProcessing()) {
        why = "activate or start_processing failed";
        return false;
    }
    processing_ = true;
    block_.emplace(channels, 0);

    // One block brings the loaded state into the engine; activating again then drops the
    // glide from the defaults, so steady entries start settled.
    float in[2] = {0.0f, 0.0f}, out[2] = {0.0f, 0.0f};
    // Both pointers are filled even for mono, where the second goes unused.
    const float* x[2] = {in, in + 1};
    float* y[2] = {out, out + 1};
    host::ClapEventList none;
    process(x, y, 1, none.get());
    p.stopProcessing();
    p.deactivate();
    // Cleared before the second activation: if that fails, the destructor must not stop a plug-in
    // that is not processing.
    processing_ = false;
    if (!p.activate(sampleRate) || !p.startProcessing()) {
        why = "activating again failed";
        return false;
    }
    processing_ = true;
    return true;
}

#ifdef LT_HAVE_AU
// Brings the unit up in the order its settings need, then primes it with one silent frame. As in
// the CLAP runner, the first failing step sets why and returns false.
bool AuRunner::open(const std::string& file, uint32_t channels, double sampleRate, float rateHz, float amountPercent,
                    std::string& why) {
    channels_ = channels;
    // RTLD_NOW makes an unresolved symbol fail here, not at some later call in the timed loop.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto factory = handle != nullptr && !cf::standinSymbols().empty()
                             ? reinterpret_cast<host::AuFactory>(dlsym(handle, host::kAuFactoryName))
                             : nullptr;
    if (factory == nullptr) {
        why = "cannot load the AU module or it lacks its factory";
        return false;
    }
    host::AuUnit& unit = unit_.emplace(factory);
    // The unit pulls its input through this callback with the runner's own address, so the runner
    // must not move while the unit is in use.
    const au::AURenderCallbackStruct callback = {&AuRunner::pull, this};
    // Format, slice limit and callback have to be in place before initialize, and the chain stops
    // at the first refusal. The limit of 4096 frames equals kBufferSamples, the largest block the
    // entries use.
    if (!unit.opened() || unit.setFormat(channels, sampleRate) != au::noErr ||
        unit.set(au::kPropMaximumFramesPerSlice, au::kScopeGlobal, 0, uint32_t{4096}) != au::noErr ||
        unit.set(au::kPropSetRenderCallback, au::kScopeInput, 0, callback) != au::noErr ||
        unit.initialize() != au::noErr) {
        why = "the unit did not open, take the format or initialize";
        return false;
    }
    render_ = unit.method<au::RenderProc>(au::kSelectRender);
    schedule_ = unit.method<au::ScheduleParametersProc>(au::kSelectScheduleParameters);
    if (unit.setParameter(host::kRateId, rateHz) != au::noErr || unit.setParameter(host::kAmountId, amountPercent) != au::noErr) {
        why = "the parameters were refused";
        return false;
    }
    // One render brings the values into the engine; a reset then drops the
    // glide from the defaults, so steady entries start settled.
    float in[2] = {0.0f, 0.0f}, out[2] = {0.0f, 0.0f};
    const float* x[2] = {in, in + 1};
    float* y[2] = {out, out + 1};
    // The reset runs only if the render succeeded; the other way round, the values would not have
    // reached the engine yet.
    if (render(x, y, 1, nullptr, 0) != au::noErr || unit.reset() != au::noErr) {
        why = "the first render failed";
        return false;
    }
    return true;
}
#endif

#ifdef LT_HAVE_LV2
// The plug-in is chosen by URI, stereo for 2 channels and mono otherwise. Controls are plain
// values written straight to the port array, so they must be set before the priming run reads
// them.
bool Lv2Runner::open(const std::string& file, uint32_t channels, double sampleRate, float rateHz,
                     float amountPercent, std::string& why) {
    library_.emplace(file);
    const LV2_Descriptor* d = library_->find(channels == 2 ? host::kLv2StereoUri : host::kLv2MonoUri);
    if (d == nullptr) {
        why = "cannot load the LV2 library or it lacks the plug-in";
        return false;
    }
    host::Lv2Plugin& p = plugin_.emplace(d, sampleRate, channels);
    if (p.h == nullptr) {
        why = "instantiate failed";
        return false;
    }
    p.controls[host::kLv2RatePort] = rateHz;
    p.controls[host::kLv2AmountPort] = amountPercent;
    // One run takes the controls in; activating again then drops the glide from the defaults.
    float in[2] = {0.0f, 0.0f}, out[2] = {0.0f, 0.0f};
    const float* x[2] = {in, in + 1};
    float* y[2] = {out, out + 1};
    run(x, y, 1);
    d->deactivate(p.h);
    d->activate(p.h);
    return true;
}

#endif

// Turns a normalized Amount into the plain value that LV2 ports and AU events carry, through the
// parameter table's own mapping and adjustment, so these formats glide between the same values as
// the normalized ones. The entries pass 0.4 and 0.5, made from 40 and 50 percent. The lookup
// result is dereferenced unchecked, so kAmountId must stay in the table.
float amountPlainOf(double normalized) {
    const ParameterInData& row = *parameterLookup(host::kAmountId);
    return static_cast<float>(adjustPlainValue(row, normalizedToPlain(row, normalized)));
}

} // namespace lt_bench
