// Torture of the state lock through the Audio Unit: a render thread renders
// 64-frame slices without pause while the control thread sets and reads
// ClassInfo, chooses factory presets and reads parameters as fast as it can.
// It fails on any lost or torn state.
//
// Usage: au_lock_torture [--seconds S] [--runs N]   (defaults: 0.5 s, 3 runs)
//
// The three loads of lock_torture, through the AU's calls:
//  - restore: ClassInfo set then read back (and GetParameter), no events;
//    every fourth set is a factory preset instead. Every state read is the
//    one just set, and afterwards the render plays the last one.
//  - automation: the same with both parameters as scheduled events inside
//    every render. Every value read is one that a state, a preset or an
//    event gave.
//  - save: reads only, with Amount scheduled at the start of every render.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/factory_presets.h"
#include "host/au_host.h"
#include "host/param_ids.h"
#include "host/reference.h"
#include "torture_support.h"

namespace {

using namespace torture;
using namespace au;

constexpr uint32_t kSlice = 64;

std::vector<uint8_t> blobOf(Pair p) {
    std::vector<uint8_t> blob(8);
    std::memcpy(blob.data(), &p.first, 4);
    std::memcpy(blob.data() + 4, &p.second, 4);
    return blob;
}

CFMutableDictionaryRef stateOf(Pair p) {
    CFMutableDictionaryRef d = cf::newDictionary();
    cf::setNumber(d, "version", 0);
    cf::setNumber(d, "type", static_cast<int32_t>(host::kAuDescription.componentType));
    cf::setNumber(d, "subtype", static_cast<int32_t>(host::kAuDescription.componentSubType));
    cf::setNumber(d, "manufacturer", static_cast<int32_t>(host::kAuDescription.componentManufacturer));
    cf::setData(d, "data", blobOf(p));
    return d;
}

// The pair a ClassInfo read holds, or false when it holds no blob.
bool readState(host::AuUnit& unit, Pair& seen) {
    CFPropertyListRef info = nullptr;
    if (unit.get(kPropClassInfo, kScopeGlobal, 0, info) != noErr || info == nullptr) return false;
    const CFTypeRef data = cf::value(static_cast<CFDictionaryRef>(info), "data");
    const std::vector<uint8_t> bytes = data != nullptr ? cf::bytes(static_cast<CFDataRef>(data)) : std::vector<uint8_t>{};
    CFRelease(info);
    if (bytes.size() != 8) return false;
    std::memcpy(&seen.first, bytes.data(), 4);
    std::memcpy(&seen.second, bytes.data() + 4, 4);
    return true;
}

void renderThread(host::AuUnit& unit, Load load, const std::atomic<bool>& stop, Figures& f) {
    for (int j = 0; !stop.load(std::memory_order_relaxed); ++j) {
        std::vector<AudioUnitParameterEvent> events;
        if (load == Load::automation) {
            events = {host::immediateEvent(host::kRateId, 0, host::plainFor(0, automationPoint(j))),
                      host::immediateEvent(host::kAmountId, 20, host::plainFor(1, automationPoint(j + 1))),
                      host::immediateEvent(host::kRateId, 50, host::plainFor(0, automationPoint(j + 2)))};
        } else if (load == Load::save) {
            events = {host::immediateEvent(host::kAmountId, 0, host::plainFor(1, saveAmount(j)))};
        }
        if (unit.schedule(events) != noErr || unit.render(kSlice) != noErr) failure(f, "a render failed");
        ++f.processCalls;
    }
}

Figures run(Load load, double seconds) {
    Figures f;
    host::AuSignal signal;
    signal.channels[0] = host::noise(kSlice, 7);
    host::AuUnit unit;
    if (!unit.start(1, 48000, signal, kSlice)) {
        failure(f, "the unit does not start");
        return f;
    }
    // The callback plays the same slice at every sample time.
    unit.sampleTime = 0;
    std::atomic<bool> stop{false};
    Figures audio;
    std::thread renderer(renderThread, std::ref(unit), load, std::cref(stop), std::ref(audio));
    SlotValues allowed(load);
    for (const presets::FactoryPreset& row : presets::factoryPresets) {
        allowed.rates.insert(host::plainFor(0, plainToNormalized(parameterInData[0], row.rateHz)));
        allowed.amounts.insert(host::plainFor(1, plainToNormalized(parameterInData[1], row.amountPercent)));
    }
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Pair last{1.0f, 0.0f};
    for (int i = 0; Clock::now() < end; ++i) {
        if (load != Load::save) {
            if (i % 4 == 3) {
                const int k = i % static_cast<int>(std::size(presets::factoryPresets));
                const presets::FactoryPreset& row = presets::factoryPresets[k];
                if (unit.set(kPropPresentPreset, kScopeGlobal, 0, AUPreset{k, nullptr}) != noErr)
                    failure(f, "a preset was refused");
                last = {host::plainFor(0, plainToNormalized(parameterInData[0], row.rateHz)),
                        host::plainFor(1, plainToNormalized(parameterInData[1], row.amountPercent))};
            } else {
                last = wholeState(i % kStates);
                CFMutableDictionaryRef state = stateOf(last);
                if (unit.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(state)) != noErr)
                    failure(f, "a state was refused");
                CFRelease(state);
            }
        }
        Pair seen;
        if (!readState(unit, seen)) {
            failure(f, "a state read failed");
        } else if (load == Load::restore ? seen != last : !allowed.holds(seen)) {
            failure(f, "state " + std::to_string(i) + " read as " + std::to_string(seen.first) + ", " +
                           std::to_string(seen.second));
        }
        float rate = 0;
        if (unit.getParameter(host::kRateId, rate) != noErr || (load == Load::restore && rate != last.first))
            failure(f, "GetParameter after a state");
        ++f.stateCalls;
    }
    stop = true;
    renderer.join();
    joinAudio(f, audio);
    if (load == Load::restore) {
        // After the last state the render plays it.
        Pair seen;
        if (unit.render(kSlice) != noErr || !readState(unit, seen) || seen != last) failure(f, "the last state is lost");
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (host::auFactory() == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", LT_AU_FILE);
        return 2;
    }
    return runTortures(argc, argv, {.timed = false, .passes = "passes (not counted through the AU)"}, run);
}
