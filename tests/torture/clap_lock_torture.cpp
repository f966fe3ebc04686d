// Torture of the state lock through the CLAP plug-in: an audio thread
// processes blocks without pause while the main thread loads and saves the
// state and asks for values as fast as it can. It fails on any lost or torn
// state and on any block whose output neither an obtained nor a missed lock
// explains; it reports how many passes missed the lock.
//
// Usage: clap_lock_torture [--seconds S] [--runs N]   (defaults: 0.5 s, 3 runs)
//
// The three loads of lock_torture, through CLAP's calls:
//  - restore: load then save (and get_value), no automation; every other load
//    is a factory preset through preset-load instead of a state. Every saved
//    blob is the one just loaded, get_value shows it, and afterwards the
//    engine plays the last one.
//  - automation: the same with both parameters automated inside blocks. Every
//    saved slot holds a value that a load or an automation event gave it.
//  - save: save and get_value only, with Amount changed at the start of every
//    block. The block's output is that of the change reaching the engine (the
//    pass at the block's start obtained the lock) or not (it missed it).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_plugin.h"
#include "core/factory_presets.h"
#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "host/reference.h"
#include "torture_support.h"

namespace {

using namespace torture;

constexpr uint32_t kBlock = 64;

void audioThread(host::ClapPlugin& p, Load load, const std::atomic<bool>& stop, Figures& f) {
    tremoloEngine& engine = lt::clapInstanceFrom(p.plugin)->core.engine;
    host::ClapBlock block(1, kBlock);
    const std::vector<float> input = host::noise(kBlock, 7);
    std::copy(input.begin(), input.end(), block.inputs[0]);
    std::vector<float> obtained(kBlock), missed(kBlock);
    for (int j = 0; !stop.load(std::memory_order_relaxed); ++j) {
        block.events.clear();
        if (load == Load::automation) {
            block.events.value(0, host::kRateId, automationPoint(j));
            block.events.value(0, host::kAmountId, automationPoint(j + 2));
            block.events.value(20, host::kRateId, automationPoint(j + 1));
            block.events.value(50, host::kAmountId, automationPoint(j + 3));
        } else if (load == Load::save) {
            block.events.value(0, host::kAmountId, saveAmount(j));
        }
        const tremoloEngine before = engine;
        if (p.plugin->process(p.plugin, block.get()) != clap::kProcessContinue) failure(f, "process refused a block");
        ++f.processCalls;
        if (load != Load::save) continue;
        tremoloEngine e = before;
        pluginSetParameter(e, 1, host::plainFor(1, saveAmount(j)));
        host::render(e, input.data(), obtained.data(), kBlock);
        e = before;
        host::render(e, input.data(), missed.data(), kBlock);
        const std::vector<float> out = block.out(0);
        if (sameBits(out, obtained)) {
            ++f.obtainedPasses;
        } else if (sameBits(out, missed)) {
            ++f.missedPasses;
        } else {
            failure(f, "block " + std::to_string(j) + ": output is neither that of an obtained nor a missed lock");
        }
    }
}

Pair saved(host::ClapPlugin& p, Figures& f) {
    host::ClapOStream out;
    out.chunk = 3;
    if (!p.state->save(p.plugin, out.get()) || out.bytes.size() != host::kBlobSize) {
        failure(f, "save failed");
        return {-1.0f, -1.0f};
    }
    return {host::blobSlot(out.bytes, 0), host::blobSlot(out.bytes, 1)};
}

// What a save holds after a factory preset loaded: each value as the VST 3
// processor stores the controller's normalized value for it.
Pair presetPair(const presets::FactoryPreset& row) {
    return {host::plainFor(0, plainToNormalized(parameterInData[0], row.rateHz)),
            host::plainFor(1, plainToNormalized(parameterInData[1], row.amountPercent))};
}

Figures run(Load load, double seconds) {
    Figures f;
    host::ClapPlugin p;
    // The host double would keep a record of every loaded preset; the torture
    // checks the plug-in, not what it tells the host.
    p.hostDouble.offerPresetLoad = false;
    if (p.plugin == nullptr || !p.start(48000)) {
        failure(f, "the plug-in does not start");
        return f;
    }
    const SlotValues slots(load);

    Figures a;
    std::atomic<bool> stop{false};
    std::thread audio(audioThread, std::ref(p), load, std::cref(stop), std::ref(a));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Pair last{1.0f, 0.0f};
    for (int i = 0; Clock::now() < end; ++i) {
        if (load == Load::restore && i % 2 == 1) {
            const presets::FactoryPreset& row = presets::factoryPresets[(i / 2) % std::size(presets::factoryPresets)];
            last = presetPair(row);
            if (!p.loadPreset(row.name)) failure(f, std::string("preset-load refused ") + row.name);
            ++f.stateCalls;
        } else if (load != Load::save) {
            last = wholeState(i % kStates);
            host::ClapIStream in(host::stateBlob(last.first, last.second));
            in.chunk = 5;
            if (!p.state->load(p.plugin, in.get())) failure(f, "load refused a whole blob");
            ++f.stateCalls;
        }
        const Pair seen = saved(p, f);
        const double shownAmount = p.value(host::kAmountId);
        f.stateCalls += 2;
        if (load == Load::restore) {
            if (seen != last)
                failure(f, "saved " + std::to_string(seen.first) + ", " + std::to_string(seen.second) + " right after loading " +
                               std::to_string(last.first) + ", " + std::to_string(last.second));
            if (shownAmount != plainToNormalized(parameterInData[1], static_cast<double>(last.second)))
                failure(f, "get_value does not show the loaded amount");
        } else if (!slots.holds(seen)) {
            failure(f, "saved " + std::to_string(seen.first) + ", " + std::to_string(seen.second) +
                           ", which no load and no automation event gave");
        }
    }
    stop = true;
    audio.join();
    joinAudio(f, a);

    if (load == Load::restore) {
        host::ClapBlock block(1, kBlock);
        p.plugin->process(p.plugin, block.get());
        const tremoloEngine& e = lt::clapInstanceFrom(p.plugin)->core.engine;
        if (e.rate != last.first || e.amountTarget != last.second * 0.01f)
            failure(f, "the engine does not play the last loaded state");
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (host::sharedClap().factory() == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", LT_CLAP_FILE);
        return 2;
    }
    return runTortures(argc, argv, {.timed = false, .passes = "passes at a block's start"}, run);
}
