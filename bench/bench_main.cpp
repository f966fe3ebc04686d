// The benchmark suite: every entry at every block size, timed per sample, in one run.
#include "entries.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lt_bench;

// The library may call this several times while it settles on an iteration count, and each call
// opens a fresh entry, so no engine state carries over between calls. Opening and warm-up stay
// outside the timed loop.
template <class E>
void runEntry(benchmark::State& state) {
    const auto block = static_cast<int32_t>(state.range(0));
    E entry;
    std::string why;
    if (!entry.open(block, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    DenormalFreeMode mode(E::kDenormalFree);
    // Warm-up goes once around the buffers and one block further: block 512 has 8 positions, so 9
    // runs. Glide entries also get their first Amount change here, untimed.
    for (int i = 0; i < kBufferSamples / block + 1; ++i) entry.run();
    for (auto _ : state) {
        entry.run();
        // Makes the compiler treat the output as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
    // Inverted rate: seconds per sample, printed with an SI prefix (n = ns).
    state.counters["sec/sample"] = benchmark::Counter(
        static_cast<double>(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The binary flags must be taken out before the library parses the rest, or it would
        // report them as unrecognized and end the run.
        if (i == 0 || !takeBinaryFlag(argv[i])) args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

    const std::string bundle = resolveBundle(ModuleSteady::bundlePath());
    benchmark::AddCustomContext("module", bundle.empty() ? "not found: module entries skipped" : bundle);
    const std::pair<const char*, std::string> formats[] = {
        {"stereo module", Vst3StereoSteady::binary()},
        {"clap", ClapSteady::binary()},
#ifdef LT_HAVE_LV2
        {"lv2", Lv2Steady::binary()},
#endif
#ifdef LT_HAVE_AU
        {"au", AuSteady::binary()},
#endif
#ifdef LT_HOST_MACHO
        {"macos module", MacosModuleSteady::binary()},
#endif
    };
    for (const auto& [what, path] : formats) {
        benchmark::AddCustomContext(what, path.empty() ? "not found: its entries skipped" : path);
        if (path.empty()) std::fprintf(stderr, "%s not found: its entries skipped\n", what);
    }
    {
        // Opened just to print the peer's ports; the scope closes it before any timing. A failure
        // here is not fatal.
        LadspaPeer peer;
        std::string why;
        if (peer.open(kTapTremoloPath, kSampleRate, kRateHz, kAmountPercent, why))
            std::fprintf(stderr, "peer: %s\n", peer.describePorts().c_str());
        else
            std::fprintf(stderr, "peer: %s\n", why.c_str());
    }
    if (bundle.empty()) std::fprintf(stderr, "module bundle not found: module entries skipped\n");

    forEachEntry([&]<class E>(const char* name) {
        // Leaves the lambda for this entry alone; the walk goes on with the next.
        if (!entryAvailable<E>()) return;
        auto* b = benchmark::RegisterBenchmark(name, &runEntry<E>);
        // Each Arg comes back in runEntry as state.range(0).
        for (int32_t block : blocksOf<E>()) b->Arg(block);
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
