// getState and setState on a control thread while the audio thread processes:
// no saved state is ever torn or invented, and the last restored state is what
// the processor plays once the audio thread has taken it over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/reference.h"

namespace {

using namespace vst;
using host::MemoryStream;
using host::ProcessBlock;
using host::Processor;
using Pair = std::pair<float, float>;

constexpr int kStates = 1000;
constexpr auto kRunTime = std::chrono::milliseconds(1500);

// Whole states: a rate and an amount that name the same i, so a blob made of
// two different states' halves is recognisable.
Pair wholeState(int i) { return {1.0f + 0.01f * static_cast<float>(i), 0.1f * static_cast<float>(i)}; }
double automationPoint(int j) { return static_cast<double>(j % 997) / 997.0; }

Pair readBlob(const std::vector<uint8_t>& bytes) {
    Pair p;
    std::memcpy(&p.first, bytes.data(), 4);
    std::memcpy(&p.second, bytes.data() + 4, 4);
    return p;
}

struct HammerResult {
    std::vector<Pair> seen;
    int setStates = 0;
    Pair last{};
};

HammerResult hammer(Processor& p, bool automation) {
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        ProcessBlock block(64);
        block.input = host::noise(64);
        block.setSamples(64);
        for (int j = 0; !stop.load(std::memory_order_relaxed); ++j) {
            block.params.clear();
            if (automation) {
                block.params.add(host::kRateId, {{0, automationPoint(j)}, {40, automationPoint(j + 1)}});
                block.params.add(host::kAmountId, {{0, automationPoint(j + 2)}, {50, automationPoint(j + 3)}});
            }
            p.process(block);
        }
    });
    HammerResult run;
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const Pair state = wholeState(i % kStates);
        MemoryStream in(host::stateBlob(state.first, state.second));
        EXPECT_EQ(p.component->lpVtbl->setState(p.component, in.stream()), kResultOk);
        run.last = state;
        ++run.setStates;
        MemoryStream out;
        EXPECT_EQ(p.component->lpVtbl->getState(p.component, out.stream()), kResultOk);
        run.seen.push_back(readBlob(out.bytes));
    }
    stop = true;
    audio.join();
    return run;
}

TEST(StateConcurrency, WithoutAutomationEverySavedStateIsOneWholeRestoredState) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    std::set<Pair> whole{{1.0f, 0.0f}};
    for (int i = 0; i < kStates; ++i) whole.insert(wholeState(i));

    const HammerResult run = hammer(p, false);
    ASSERT_GT(run.setStates, 100);
    for (const Pair& seen : run.seen) ASSERT_TRUE(whole.count(seen)) << seen.first << ", " << seen.second;

    // The last restored state is adopted at the next locked pass and played:
    // restore amount 0 and let the glide settle, then the signal passes unchanged.
    MemoryStream in(host::stateBlob(run.last.first, 0.0f));
    ASSERT_EQ(p.component->lpVtbl->setState(p.component, in.stream()), kResultOk);
    ProcessBlock block(4096);
    block.input = host::noise(4096);
    block.setSamples(4096);
    for (int n = 0; n < 60; ++n) p.process(block);
    EXPECT_EQ(host::bitsOf(block.output), host::bitsOf(block.input));
    MemoryStream out;
    p.component->lpVtbl->getState(p.component, out.stream());
    EXPECT_EQ(readBlob(out.bytes), (Pair{run.last.first, 0.0f}));
}

TEST(StateConcurrency, WithAutomationEverySlotHoldsAValueSomeoneGaveIt) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    std::set<float> rates{1.0f}, amounts{0.0f};
    for (int i = 0; i < kStates; ++i) {
        rates.insert(wholeState(i).first);
        amounts.insert(wholeState(i).second);
    }
    for (int j = 0; j < 997; ++j) {
        rates.insert(host::plainFor(0, automationPoint(j)));
        amounts.insert(host::plainFor(1, automationPoint(j)));
    }

    const HammerResult run = hammer(p, true);
    ASSERT_GT(run.setStates, 100);
    for (const Pair& seen : run.seen) {
        ASSERT_TRUE(rates.count(seen.first)) << seen.first;
        ASSERT_TRUE(amounts.count(seen.second)) << seen.second;
    }
}

}  // namespace
