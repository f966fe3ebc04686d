// Reference counts under concurrent counting: several threads add and release
// references to one object at once, each through a different interface of it.
// Every count change is atomic, so the values the calls return are exactly the
// counts 2..N+1 on the way up and N..1 on the way down, each once, and the
// object lives until the last release.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

#include "host/plugin_host.h"

namespace {

using namespace vst;

constexpr int kThreads = 4;
constexpr int kPerThread = 20000;

// The FUnknown view of each interface pointer, for counting through it.
struct Counted {
    FUnknown* iface;
    uint32 addRef() const { return iface->lpVtbl->addRef(iface); }
    uint32 release() const { return iface->lpVtbl->release(iface); }
};

// Runs `step` kPerThread times on each of kThreads threads, thread t through
// interfaces[t % size], and returns every value the calls returned, sorted.
template <typename Step>
std::vector<uint32> onAllThreads(const std::vector<Counted>& interfaces, Step step) {
    std::vector<std::vector<uint32>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Counted& c = interfaces[static_cast<std::size_t>(t) % interfaces.size()];
            seen[static_cast<std::size_t>(t)].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) seen[static_cast<std::size_t>(t)].push_back(step(c));
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<uint32> all;
    for (const auto& s : seen) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<uint32> countsFrom(uint32 first, std::size_t n) {
    std::vector<uint32> counts(n);
    std::iota(counts.begin(), counts.end(), first);
    return counts;
}

// Takes the object's one reference (held through interfaces[0]) and counts it
// up and down from all threads.
void countFromAllThreads(const std::vector<Counted>& interfaces) {
    constexpr std::size_t total = static_cast<std::size_t>(kThreads) * kPerThread;
    EXPECT_EQ(onAllThreads(interfaces, [](const Counted& c) { return c.addRef(); }), countsFrom(2, total))
        << "an addRef was lost or counted twice";
    EXPECT_EQ(onAllThreads(interfaces, [](const Counted& c) { return c.release(); }), countsFrom(1, total))
        << "a release was lost or counted twice";
    // Mixed: every thread adds and releases in pairs, so the count comes back to 1.
    onAllThreads(interfaces, [](const Counted& c) {
        c.addRef();
        return c.release();
    });
    EXPECT_EQ(interfaces[0].addRef(), 2u);
    EXPECT_EQ(interfaces[0].release(), 1u);
    EXPECT_EQ(interfaces[0].release(), 0u);
}

void* create(const Uid& cid, const Uid& iid) {
    IPluginFactory* f = host::sharedModule().factory();
    void* obj = nullptr;
    if (f == nullptr || f->lpVtbl->createInstance(f, cid.bytes, iid.bytes, &obj) != kResultOk) return nullptr;
    return obj;
}

// Each query adds a reference, which the interface's own release gives back
// after the counting, so the count is 1 again when countFromAllThreads starts.
Counted queried(void* object, const Uid& iid) {
    return {host::queryAs<FUnknown>(object, iid)};
}

TEST(ReferenceCountConcurrency, ProcessorCountsFromAllItsInterfacesAtOnce) {
    void* component = create(host::kProcessorCid, Steinberg_Vst_IComponent_iid);
    ASSERT_NE(component, nullptr);
    const Counted audio = queried(component, Steinberg_Vst_IAudioProcessor_iid);
    const Counted context = queried(component, Steinberg_Vst_IProcessContextRequirements_iid);
    ASSERT_NE(audio.iface, nullptr);
    ASSERT_NE(context.iface, nullptr);
    EXPECT_EQ(audio.release(), 2u);
    EXPECT_EQ(context.release(), 1u);
    countFromAllThreads({{static_cast<FUnknown*>(component)}, audio, context});
}

TEST(ReferenceCountConcurrency, ControllerCountsFromBothItsInterfacesAtOnce) {
    void* edit = create(host::kControllerCid, Steinberg_Vst_IEditController_iid);
    ASSERT_NE(edit, nullptr);
    const Counted midi = queried(edit, Steinberg_Vst_IMidiMapping_iid);
    ASSERT_NE(midi.iface, nullptr);
    EXPECT_EQ(midi.release(), 1u);
    countFromAllThreads({{static_cast<FUnknown*>(edit)}, midi});
}

}  // namespace
