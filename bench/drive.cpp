// Runs one entry for a fixed number of samples so that callgrind can count its
// instructions: only lt_drive_measure is collected (--toggle-collect=lt_drive_measure).
#include "entries.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace lt_bench;

void* activeEntry = nullptr;
void (*activeLoop)(int64_t) = nullptr;

template <class E>
void loopOf(int64_t blocks) {
    E& e = *static_cast<E*>(activeEntry);
    for (int64_t b = 0; b < blocks; ++b) e.run();
}

} // namespace

extern "C" __attribute__((noinline)) void lt_drive_measure(int64_t blocks) {
    activeLoop(blocks);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ENTRY BLOCK SAMPLES [--bundle=PATH] [--stereo-bundle=PATH] [--clap=PATH] [--lv2=PATH]\n",
                     argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const auto block = static_cast<int32_t>(std::atoi(argv[2]));
    const int64_t samples = std::atoll(argv[3]);
    for (int i = 4; i < argc; ++i) {
        if (!takeBinaryFlag(argv[i])) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (block < 1 || block > kBufferSamples || samples < block) {
        std::fprintf(stderr, "BLOCK must be 1 to %d and SAMPLES at least BLOCK\n", kBufferSamples);
        return 2;
    }

    int rc = 3;
    forEachEntry([&]<class E>(const char* name) {
        if (wanted != name) return;
        auto* entry = new E;
        std::string why;
        if (!entry->open(block, why)) {
            std::fprintf(stderr, "%s: %s\n", name, why.c_str());
            rc = 4;
            delete entry;
            return;
        }
        DenormalFreeMode mode(E::kDenormalFree);
        activeEntry = entry;
        activeLoop = &loopOf<E>;
        activeLoop(kBufferSamples / block + 1); // warm-up, outside the collected function
        const int64_t blocks = samples / block;
        lt_drive_measure(blocks);
        // The gain range over the buffer shows that the entry really modulates (for the
        // bounds it is meaningless: they write their phase, not a signal).
        float lo = 1e30f, hi = -1e30f;
        for (int32_t i = 0; i < kBufferSamples; ++i) {
            const Signal& s = signal();
            if (s.x[i] > 1e-3f || s.x[i] < -1e-3f) {
                const float g = s.y[i] / s.x[i];
                lo = g < lo ? g : lo;
                hi = g > hi ? g : hi;
            }
        }
        // And a hash of the output's bits, equal for entries that do the same work.
        uint32_t hash = 2166136261u;
        for (float v : signal().y) hash = (hash ^ std::bit_cast<uint32_t>(v)) * 16777619u;
        std::printf("%s %d %lld gain %.4f %.4f output %08x\n", name, block, static_cast<long long>(blocks * block), lo,
                    hi, hash);
        delete entry;
        rc = 0;
    });
    if (rc == 3) std::fprintf(stderr, "unknown entry %s\n", wanted.c_str());
    return rc;
}
