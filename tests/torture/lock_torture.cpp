// Torture of the state lock: an audio thread processes blocks without pause
// while a control thread saves and restores the state as fast as it can, for
// a given time per run and a given number of runs. It fails on any lost or
// torn state and on any block whose output neither an obtained nor a missed
// lock explains; it measures, and only reports, how long one process call and
// one state call took at most and how many parameter passes found the lock
// taken.
//
// Usage: lock_torture [--seconds S] [--runs N]   (defaults: 0.5 s, 3 runs)
//
// Runs rotate through three loads:
//  - restore: setState then getState, no automation. Every saved blob is
//    exactly the one just restored (nothing lost, nothing torn), and after the
//    run the engine plays the last one; amount 0 restored then passes the
//    signal through bit for bit once its glide has settled.
//  - automation: the same with both parameters automated. Every slot of every
//    saved blob holds a value that a setState or an automation point gave it.
//  - save: getState only, with Amount automated at the start of every block.
//    The audio thread copies the engine (which only it touches) before each
//    call and renders both outcomes of the pass before the block: the new
//    value reaching the engine (lock obtained) or not (lock missed). The
//    module's output must be one of the two, which counts the missed passes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/reference.h"
#include "vst3/plugin.h"
#include "torture_support.h"

namespace {

using namespace vst;
using namespace torture;

constexpr int32_t kBlock = 64;

Pair readBlob(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != host::kBlobSize) return Pair{-1.0f, -1.0f};
    return Pair{host::blobSlot(bytes, 0), host::blobSlot(bytes, 1)};
}

void audioThread(host::Processor& p, Load load, const std::atomic<bool>& stop, Figures& f) {
    tremoloEngine& engine = lt::pluginFrom(p.component)->core.engine;
    host::ProcessBlock block(kBlock);
    block.input = host::noise(kBlock, 7);
    block.setSamples(kBlock);
    std::vector<float> obtained(kBlock), missed(kBlock);
    for (int j = 0; !stop.load(std::memory_order_relaxed); ++j) {
        block.params.clear();
        if (load == Load::automation) {
            block.params.add(host::kRateId, {{0, automationPoint(j)}, {40, automationPoint(j + 1)}});
            block.params.add(host::kAmountId, {{0, automationPoint(j + 2)}, {50, automationPoint(j + 3)}});
        } else if (load == Load::save) {
            block.params.add(host::kAmountId, {{0, saveAmount(j)}});
        }
        const tremoloEngine before = engine;
        const auto start = Clock::now();
        p.process(block);
        f.maxProcessUs = std::max(f.maxProcessUs, microseconds(Clock::now() - start));
        ++f.processCalls;
        if (load != Load::save) continue;

        tremoloEngine e = before;
        pluginSetParameter(e, 1, host::plainFor(1, saveAmount(j)));
        host::render(e, block.input.data(), obtained.data(), kBlock);
        e = before;
        host::render(e, block.input.data(), missed.data(), kBlock);
        if (sameBits(block.output, obtained)) {
            ++f.obtainedPasses;
        } else if (sameBits(block.output, missed)) {
            ++f.missedPasses;
        } else {
            failure(f, "block " + std::to_string(j) + ": output is neither that of an obtained nor a missed lock");
        }
    }
}

Figures run(Load load, double seconds) {
    Figures f;
    host::Processor p;
    if (!p.start(48000)) {
        failure(f, "processor does not start");
        return f;
    }
    const SlotValues slots(load);

    // Each thread keeps its own figures; they are joined at the end.
    Figures a;
    std::atomic<bool> stop{false};
    std::thread audio(audioThread, std::ref(p), load, std::cref(stop), std::ref(a));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Pair last{1.0f, 0.0f};
    for (int i = 0; Clock::now() < end; ++i) {
        if (load != Load::save) {
            const Pair state = wholeState(i % kStates);
            host::MemoryStream in(host::stateBlob(state.first, state.second));
            const auto start = Clock::now();
            const tresult r = p.component->lpVtbl->setState(p.component, in.stream());
            f.maxStateUs = std::max(f.maxStateUs, microseconds(Clock::now() - start));
            ++f.stateCalls;
            if (r != kResultOk) failure(f, "setState refused a whole blob");
            last = state;
        }
        host::MemoryStream out;
        const auto start = Clock::now();
        const tresult r = p.component->lpVtbl->getState(p.component, out.stream());
        f.maxStateUs = std::max(f.maxStateUs, microseconds(Clock::now() - start));
        ++f.stateCalls;
        const Pair seen = readBlob(out.bytes);
        if (r != kResultOk) failure(f, "getState failed");
        if (load == Load::restore && seen != last) {
            failure(f, "saved " + std::to_string(seen.first) + ", " + std::to_string(seen.second) + " right after restoring " +
                           std::to_string(last.first) + ", " + std::to_string(last.second));
        } else if (load != Load::restore && !slots.holds(seen)) {
            failure(f, "saved " + std::to_string(seen.first) + ", " + std::to_string(seen.second) +
                           ", which no setState and no automation point gave");
        }
    }
    stop = true;
    audio.join();
    joinAudio(f, a);

    if (load == Load::restore) {
        // The next pass that obtains the lock hands the last restored state to the engine.
        host::ProcessBlock block(kBlock);
        p.process(block);
        const tremoloEngine& e = lt::pluginFrom(p.component)->core.engine;
        if (e.rate != last.first || e.amountTarget != last.second * 0.01f)
            failure(f, "the engine does not play the last restored state");
        // Restored amount 0 glides to its fixed point, and then the signal
        // passes unchanged; the saved state is the restored one.
        host::MemoryStream silent(host::stateBlob(last.first, 0.0f));
        if (p.component->lpVtbl->setState(p.component, silent.stream()) != kResultOk) failure(f, "setState refused amount 0");
        host::ProcessBlock settle(4096);
        settle.input = host::noise(4096);
        settle.setSamples(4096);
        for (int n = 0; n < 60; ++n) p.process(settle);
        if (host::bitsOf(settle.output) != host::bitsOf(settle.input))
            failure(f, "amount 0 restored after the run does not pass the signal through");
        host::MemoryStream saved;
        p.component->lpVtbl->getState(p.component, saved.stream());
        if (readBlob(saved.bytes) != Pair{last.first, 0.0f}) failure(f, "the saved state is not the one restored last");
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (!host::sharedModule().loaded()) {
        std::fprintf(stderr, "cannot load %s\n", LT_MODULE_FILE);
        return 2;
    }
    return runTortures(argc, argv, {.timed = true, .passes = "passes before a block"}, run);
}
