// What the lock tortures of the formats share: the three loads and the values
// they send, the figures each run keeps, the values a saved slot may hold, and
// the driver of the runs with its report. Each torture supplies one run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/reference.h"

namespace torture {

using Clock = std::chrono::steady_clock;
using Pair = std::pair<float, float>;

constexpr int kStates = 1000;

enum class Load { restore, automation, save };
inline const char* loadName(Load l) {
    return l == Load::restore ? "restore" : l == Load::automation ? "automation" : "save";
}

// Whole states whose two halves name the same i, so a torn blob shows.
inline Pair wholeState(int i) { return {1.0f + 0.01f * static_cast<float>(i), 0.1f * static_cast<float>(i)}; }
inline double automationPoint(int j) { return static_cast<double>(j % 997) / 997.0; }
// Consecutive blocks of the save load always ask for different amounts.
inline double saveAmount(int j) { return 0.2 + 0.1 * static_cast<double>(j % 7); }

struct Figures {
    long processCalls = 0;
    long stateCalls = 0;
    long missedPasses = 0;    // save load: passes before a block that missed the lock
    long obtainedPasses = 0;  // save load: those that obtained it
    double maxProcessUs = 0;
    double maxStateUs = 0;
    int failures = 0;
};

inline double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

inline void failure(Figures& f, const std::string& what) {
    if (f.failures++ < 10) std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The values a saved slot may hold under a load that does not check each save
// against the state just restored: the defaults, every restored state, every
// automation point's plain value.
struct SlotValues {
    std::set<float> rates{1.0f}, amounts{0.0f};
    explicit SlotValues(Load load) {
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
    }
    bool holds(Pair seen) const { return rates.count(seen.first) != 0 && amounts.count(seen.second) != 0; }
};

// The audio thread's figures joined to the control thread's.
inline void joinAudio(Figures& f, const Figures& audio) {
    f.processCalls = audio.processCalls;
    f.maxProcessUs = audio.maxProcessUs;
    f.missedPasses = audio.missedPasses;
    f.obtainedPasses = audio.obtainedPasses;
    f.failures += audio.failures;
}

// How a torture reports itself: whether it times its calls, and what the
// passes of the save load are.
struct Report {
    bool timed;
    const char* passes;
};

// Usage: NAME [--seconds S] [--runs N] (defaults: 0.5 s, 3 runs); the runs
// rotate through the three loads. Exit 0 when no run failed.
template <typename Run>
int runTortures(int argc, char** argv, Report report, Run run) {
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
    Figures total;
    for (int r = 0; r < runs; ++r) {
        const Load load = static_cast<Load>(r % 3);
        const Figures f = run(load, seconds);
        if (report.timed) {
            std::printf("run %d (%s): %ld process calls, longest %.1f us; %ld state calls, longest %.1f us", r + 1,
                        loadName(load), f.processCalls, f.maxProcessUs, f.stateCalls, f.maxStateUs);
        } else {
            std::printf("run %d (%s): %ld process calls, %ld state calls", r + 1, loadName(load), f.processCalls,
                        f.stateCalls);
        }
        if (load == Load::save) std::printf("; %s: %ld obtained the lock, %ld missed it", report.passes,
                                            f.obtainedPasses, f.missedPasses);
        std::printf("%s\n", f.failures != 0 ? "; FAILED" : "");
        total.processCalls += f.processCalls;
        total.stateCalls += f.stateCalls;
        total.missedPasses += f.missedPasses;
        total.obtainedPasses += f.obtainedPasses;
        total.maxProcessUs = std::max(total.maxProcessUs, f.maxProcessUs);
        total.maxStateUs = std::max(total.maxStateUs, f.maxStateUs);
        total.failures += f.failures;
    }
    if (report.timed) {
        std::printf("total: %d runs of %.1f s, %ld process calls (longest %.1f us), %ld state calls (longest %.1f us), "
                    "%ld of %ld measured passes missed the lock, %d failures\n",
                    runs, seconds, total.processCalls, total.maxProcessUs, total.stateCalls, total.maxStateUs,
                    total.missedPasses, total.missedPasses + total.obtainedPasses, total.failures);
    } else {
        std::printf("total: %d runs of %.1f s, %ld process calls, %ld state calls, %ld of %ld measured passes missed "
                    "the lock, %d failures\n",
                    runs, seconds, total.processCalls, total.stateCalls, total.missedPasses,
                    total.missedPasses + total.obtainedPasses, total.failures);
    }
    return total.failures == 0 ? 0 : 1;
}

}  // namespace torture
