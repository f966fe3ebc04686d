// Torture of the state lock through the CLAP plug-in: an audio thread
// processes blocks without pause while the main thread loads and saves the
// state and asks for values as fast as it can. It fails on any lost or torn
// state and on any block whose output neither an obtained nor a missed lock
// explains; it reports how many passes missed the lock.
//
// Usage: clap_lock_torture [--seconds S] [--runs N]   (defaults: 0.5 s, 3 runs)
//
// The three loads of lock_torture, through CLAP's calls:
//  - restore: load then save (and get_value), no automation. Every saved blob
//    is the one just loaded, get_value shows it, and afterwards the engine
//    plays the last one.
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
#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "host/reference.h"

namespace {

using Clock = std::chrono::steady_clock;
using Pair = std::pair<float, float>;

constexpr uint32_t kBlock = 64;
constexpr int kStates = 1000;

enum class Load { restore, automation, save };
const char* loadName(Load l) { return l == Load::restore ? "restore" : l == Load::automation ? "automation" : "save"; }

Pair wholeState(int i) { return {1.0f + 0.01f * static_cast<float>(i), 0.1f * static_cast<float>(i)}; }
double automationPoint(int j) { return static_cast<double>(j % 997) / 997.0; }
double saveAmount(int j) { return 0.2 + 0.1 * static_cast<double>(j % 7); }

struct Figures {
    long processCalls = 0;
    long stateCalls = 0;
    long missedPasses = 0;
    long obtainedPasses = 0;
    int failures = 0;
};

void failure(Figures& f, const std::string& what) {
    if (f.failures++ < 10) std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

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

Figures run(Load load, double seconds) {
    Figures f;
    host::ClapPlugin p;
    if (p.plugin == nullptr || !p.start(48000)) {
        failure(f, "the plug-in does not start");
        return f;
    }
    std::set<float> rates{1.0f}, amounts{0.0f};
    if (load == Load::automation) {
        for (int i = 0; i < kStates; ++i) {
            rates.insert(wholeState(i).first);
            amounts.insert(wholeState(i).second);
        }
        for (int j = 0; j < 997; ++j) {
            rates.insert(host::plainFor(0, automationPoint(j)));
            amounts.insert(host::plainFor(1, automationPoint(j)));
        }
    } else if (load == Load::save) {
        for (int j = 0; j < 7; ++j) amounts.insert(host::plainFor(1, saveAmount(j)));
    }

    Figures a;
    std::atomic<bool> stop{false};
    std::thread audio(audioThread, std::ref(p), load, std::cref(stop), std::ref(a));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Pair last{1.0f, 0.0f};
    for (int i = 0; Clock::now() < end; ++i) {
        if (load != Load::save) {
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
        } else if (!rates.count(seen.first) || !amounts.count(seen.second)) {
            failure(f, "saved " + std::to_string(seen.first) + ", " + std::to_string(seen.second) +
                           ", which no load and no automation event gave");
        }
    }
    stop = true;
    audio.join();
    f.processCalls = a.processCalls;
    f.missedPasses = a.missedPasses;
    f.obtainedPasses = a.obtainedPasses;
    f.failures += a.failures;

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
    double seconds = 0.5;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--runs N]\n", argv[0]);
            return 2;
        }
    }
    if (host::sharedClap().factory() == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", LT_CLAP_FILE);
        return 2;
    }
    Figures total;
    for (int r = 0; r < runs; ++r) {
        const Load load = static_cast<Load>(r % 3);
        const Figures f = run(load, seconds);
        std::printf("run %d (%s): %ld process calls, %ld state calls", r + 1, loadName(load), f.processCalls, f.stateCalls);
        if (load == Load::save) std::printf("; passes at a block's start: %ld obtained the lock, %ld missed it",
                                            f.obtainedPasses, f.missedPasses);
        std::printf("%s\n", f.failures != 0 ? "; FAILED" : "");
        total.processCalls += f.processCalls;
        total.stateCalls += f.stateCalls;
        total.missedPasses += f.missedPasses;
        total.obtainedPasses += f.obtainedPasses;
        total.failures += f.failures;
    }
    std::printf("total: %d runs of %.1f s, %ld process calls, %ld state calls, %ld of %ld measured passes missed the lock, "
                "%d failures\n",
                runs, seconds, total.processCalls, total.stateCalls, total.missedPasses,
                total.missedPasses + total.obtainedPasses, total.failures);
    return total.failures == 0 ? 0 : 1;
}
