// The CLAP plug-in's saved state through the loaded file: the VST 3
// processor's 8-byte blob, moved through streams that take or give a few
// bytes per call; states across the formats both ways, mono and stereo;
// refused states that change nothing; the host told when a load changed a
// value; get_value and the audio after a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "host/plugin_host.h"
#include "host/reference.h"

namespace {

using host::ClapBlock;
using host::ClapIStream;
using host::ClapOStream;
using host::ClapPlugin;
using host::kAmountId;
using host::kClapMonoId;
using host::kClapStereoId;
using host::kRateId;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> save(ClapPlugin& p, uint64_t chunk = UINT64_MAX) {
    ClapOStream out;
    out.chunk = chunk;
    EXPECT_TRUE(p.state->save(p.plugin, out.get()));
    return out.bytes;
}

bool load(ClapPlugin& p, std::vector<uint8_t> bytes, uint64_t chunk = UINT64_MAX) {
    ClapIStream in(std::move(bytes));
    in.chunk = chunk;
    return p.state->load(p.plugin, in.get());
}

// The normalized value get_value must show for a float32 plain value: its
// plain-to-normalized mapping, kept within the published range [0, 1].
double shown(std::size_t row, float plain) {
    return std::clamp(plainToNormalized(parameterInData[row], static_cast<double>(plain)), 0.0, 1.0);
}
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

std::vector<uint8_t> vst3State(host::Processor& p) {
    host::MemoryStream stream;
    EXPECT_EQ(p.component->lpVtbl->getState(p.component, stream.stream()), vst::kResultOk);
    return stream.bytes;
}

TEST(ClapState, NewInstanceSavesTheDefaults) {
    for (const char* id : {kClapMonoId, kClapStereoId}) {
        ClapPlugin p(id);
        ASSERT_TRUE(p.init());
        EXPECT_EQ(save(p), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00})) << id;
    }
}

// Loaded values are adjusted as the VST 3 processor's setState adjusts
// them, show in get_value at once, and save again as the same bytes, also
// through streams that move one or three bytes per call.
TEST(ClapState, LoadAdjustsShowsAndSavesTheSameBytes) {
    struct Case {
        float rate, amount;
        float savedRate, savedAmount;
    };
    const Case cases[] = {{5.0f, 40.0f, 5.0f, 40.0f}, {50.0f, -5.0f, 20.0f, 0.0f}, {kInf, 100.0f, 20.0f, 100.0f},
                          {-kInf, 250.0f, 0.01f, 100.0f}, {0.01f, 0.0f, 0.01f, 0.0f}, {7.25f, 33.3f, 7.25f, 33.3f},
                          {1e-45f, 1e-45f, 0.01f, 1e-45f}};
    for (uint64_t chunk : {UINT64_MAX, uint64_t{1}, uint64_t{3}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.rate << ", " << c.amount << ", chunk " << chunk);
            ClapPlugin p;
            ASSERT_TRUE(p.init());
            ASSERT_TRUE(load(p, host::stateBlob(c.rate, c.amount), chunk));
            EXPECT_EQ(bits(p.value(kRateId)), bits(shown(0, c.savedRate)));
            EXPECT_EQ(bits(p.value(kAmountId)), bits(shown(1, c.savedAmount)));
            const std::vector<uint8_t> expected = host::stateBlob(c.savedRate, c.savedAmount);
            EXPECT_EQ(save(p, chunk), expected);
            ASSERT_TRUE(load(p, expected, chunk));
            EXPECT_EQ(save(p), expected) << "save after load gives the same bytes";
        }
    }
}

// What either VST 3 module's processor saves loads in both CLAP plug-ins, and
// what they save loads in either VST 3 processor, with the same values.
// Rate's minimum as float32 lies just below 0.01 (its mapping just below 0);
// get_value shows the end of the range, which a host sends back as the same
// float32.
TEST(ClapState, ValuesAtTheEndsOfTheRangeShowTheEnds) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    ASSERT_LT(plainToNormalized(parameterInData[0], static_cast<double>(0.01f)), 0.0);
    ASSERT_TRUE(load(p, host::stateBlob(0.01f, 100.0f)));
    EXPECT_EQ(bits(p.value(kRateId)), bits(0.0));
    EXPECT_EQ(bits(p.value(kAmountId)), bits(1.0));
    ASSERT_TRUE(load(p, host::stateBlob(20.0f, 0.0f)));
    EXPECT_EQ(bits(p.value(kRateId)), bits(1.0));
    EXPECT_EQ(bits(p.value(kAmountId)), bits(0.0));
    EXPECT_EQ(host::plainFor(0, 0.0), 0.01f);
}

TEST(ClapState, MovesBetweenTheFormatsBothWays) {
    const float states[][2] = {{0.25f, 70.0f}, {5.5f, 50.0f}, {12.0f, 100.0f}, {18.0f, 95.0f}, {1.0f, 0.0f}};
    for (const host::Vst3Module& module : host::kVst3Modules)
    for (const auto& s : states) {
        SCOPED_TRACE(testing::Message() << module.label << " VST 3 module, " << s[0] << ", " << s[1]);
        vst::IPluginFactory* factory = host::loaded(module).factory();
        ASSERT_NE(factory, nullptr);
        host::Processor vst3(factory, module.processorCid);
        ASSERT_EQ(vst3.initialize(), vst::kResultOk);
        host::MemoryStream in(host::stateBlob(s[0], s[1]));
        ASSERT_EQ(vst3.component->lpVtbl->setState(vst3.component, in.stream()), vst::kResultOk);
        const std::vector<uint8_t> fromVst3 = vst3State(vst3);
        for (const char* id : {kClapMonoId, kClapStereoId}) {
            ClapPlugin p(id);
            ASSERT_TRUE(p.init());
            ASSERT_TRUE(load(p, fromVst3)) << id;
            EXPECT_EQ(save(p), fromVst3) << id;
            EXPECT_EQ(bits(p.value(kRateId)), bits(shown(0, s[0])));
            EXPECT_EQ(bits(p.value(kAmountId)), bits(shown(1, s[1])));
        }
        // Changed by automation in CLAP, then read by VST 3.
        ClapPlugin mono;
        ASSERT_TRUE(mono.start(48000));
        ClapBlock block(1, 16);
        block.events.value(3, kAmountId, s[1] / 200.0);
        block.events.value(9, kRateId, 0.3);
        ASSERT_EQ(mono.plugin->process(mono.plugin, block.get()), clap::kProcessContinue);
        const std::vector<uint8_t> fromClap = save(mono);
        host::Processor back(factory, module.processorCid);
        ASSERT_EQ(back.initialize(), vst::kResultOk);
        host::MemoryStream stream(fromClap);
        ASSERT_EQ(back.component->lpVtbl->setState(back.component, stream.stream()), vst::kResultOk);
        EXPECT_EQ(vst3State(back), host::stateBlob(host::plainFor(0, 0.3), host::plainFor(1, s[1] / 200.0)));
        // And a stereo instance reads the mono instance's state.
        ClapPlugin stereo(kClapStereoId);
        ASSERT_TRUE(stereo.init());
        ASSERT_TRUE(load(stereo, fromClap));
        EXPECT_EQ(save(stereo), fromClap);
    }
}

// Wrong sizes, NaN in a slot and failing streams are refused before anything
// changes: values, what save writes, and the host is not told.
TEST(ClapState, RefusedStatesChangeNothing) {
    std::mt19937 random(3);
    std::vector<std::vector<uint8_t>> refused = {{},
                                                 {0x00},
                                                 std::vector<uint8_t>(7, 0),
                                                 std::vector<uint8_t>(9, 0),
                                                 std::vector<uint8_t>(12, 0),
                                                 host::stateBlob(kNaN, 50.0f),
                                                 host::stateBlob(5.0f, kNaN)};
    for (int k = 0; k < 20; ++k) {
        std::vector<uint8_t> garbage(static_cast<std::size_t>(9 + random() % 300));
        for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
        refused.push_back(garbage);
    }
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    ASSERT_TRUE(load(p, host::stateBlob(3.0f, 60.0f)));
    const std::vector<uint8_t> before = save(p);
    const double rate = p.value(kRateId), amount = p.value(kAmountId);
    const std::size_t rescans = p.hostDouble.rescans.size();
    for (const auto& bytes : refused) {
        for (uint64_t chunk : {UINT64_MAX, uint64_t{2}}) {
            EXPECT_FALSE(load(p, bytes, chunk)) << bytes.size() << " bytes";
        }
    }
    // Streams that fail or lie: an error at the first, second or last read,
    // any negative count, a count beyond what was asked.
    for (int failAt : {0, 1, 2, 7}) {
        for (int64_t failValue : {int64_t{-1}, int64_t{-2}, INT64_MIN}) {
            ClapIStream in(host::stateBlob(9.0f, 10.0f));
            in.chunk = 1;
            in.failAtCall = failAt;
            in.failValue = failValue;
            EXPECT_FALSE(p.state->load(p.plugin, in.get())) << "read " << failAt << " fails with " << failValue;
        }
    }
    ClapIStream liar(host::stateBlob(9.0f, 10.0f));
    liar.overclaim = true;
    EXPECT_FALSE(p.state->load(p.plugin, liar.get()));
    EXPECT_FALSE(p.state->load(p.plugin, nullptr));
    clap::clap_istream noRead{nullptr, nullptr};
    EXPECT_FALSE(p.state->load(p.plugin, &noRead));

    EXPECT_EQ(save(p), before);
    EXPECT_EQ(bits(p.value(kRateId)), bits(rate));
    EXPECT_EQ(bits(p.value(kAmountId)), bits(amount));
    EXPECT_EQ(p.hostDouble.rescans.size(), rescans);
}

// A stream that stops reading early or reports an error is no saved state;
// one that takes a few bytes per call gets them all.
TEST(ClapState, ShortAndFailingWrites) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    ASSERT_TRUE(load(p, host::stateBlob(2.0f, 15.0f)));
    for (uint64_t chunk : {uint64_t{1}, uint64_t{3}, uint64_t{7}, uint64_t{8}}) {
        EXPECT_EQ(save(p, chunk), host::stateBlob(2.0f, 15.0f)) << chunk;
    }
    for (int call : {0, 1, 5}) {
        ClapOStream failing;
        failing.chunk = 1;
        failing.failAtCall = call;
        EXPECT_FALSE(p.state->save(p.plugin, failing.get())) << "write " << call << " fails";
        ClapOStream stalling;
        stalling.chunk = 1;
        stalling.stallAtCall = call;
        EXPECT_FALSE(p.state->save(p.plugin, stalling.get())) << "write " << call << " takes nothing";
    }
    EXPECT_FALSE(p.state->save(p.plugin, nullptr));
    EXPECT_EQ(save(p), host::stateBlob(2.0f, 15.0f)) << "the failed saves changed nothing";
}

// A load that changes a value asks the host, on the main thread it runs on,
// to rescan the values; one that changes nothing does not ask. A host
// without the params extension is not asked.
TEST(ClapState, TheHostIsToldWhenALoadChangedAValue) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    ASSERT_TRUE(load(p, host::stateBlob(1.0f, 0.0f)));
    EXPECT_TRUE(p.hostDouble.rescans.empty()) << "the defaults again";
    ASSERT_TRUE(load(p, host::stateBlob(4.0f, 0.0f)));
    ASSERT_EQ(p.hostDouble.rescans, (std::vector<uint32_t>{clap::kParamRescanValues}));
    ASSERT_TRUE(load(p, host::stateBlob(4.0f, 0.0f)));
    EXPECT_EQ(p.hostDouble.rescans.size(), 1u);
    ASSERT_TRUE(load(p, host::stateBlob(50.0f, 0.0f)));  // 20 Hz after adjustment
    ASSERT_TRUE(load(p, host::stateBlob(20.0f, -3.0f)));  // the same values
    EXPECT_EQ(p.hostDouble.rescans.size(), 2u);

    ClapPlugin bare;
    bare.hostDouble.offerParams = false;
    ASSERT_TRUE(bare.init());
    ASSERT_TRUE(load(bare, host::stateBlob(4.0f, 20.0f)));
    EXPECT_TRUE(bare.hostDouble.rescans.empty());
    EXPECT_EQ(bare.hostDouble.callbacks, 0);
}

// Values set through flush (inactive, as a host does before activating)
// give the same get_value values and the same saved state as the same events
// in a process call, and a fresh instance that loads the state shows them
// again: what checkers call state reproducibility.
TEST(ClapState, FlushAndProcessGiveTheSameValuesAndState) {
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        host::ClapEventList events;
        for (int k = 0; k < 4; ++k)
            events.value(static_cast<uint32_t>(random() % 64), k % 2 == 0 ? kRateId : kAmountId,
                         std::uniform_real_distribution<double>(0.0, 1.0)(random));
        ClapPlugin flushed(round % 2 == 0 ? kClapMonoId : kClapStereoId);
        ASSERT_TRUE(flushed.init());
        host::ClapOutputList out;
        flushed.params->flush(flushed.plugin, events.get(), out.get());
        EXPECT_TRUE(out.pushed.empty());

        ClapPlugin processed;
        ASSERT_TRUE(processed.start(48000));
        ClapBlock block(1, 64);
        for (const auto& e : events.storage) block.events.addRaw(e.data(), sizeof(clap::clap_event_param_value));
        ASSERT_EQ(processed.plugin->process(processed.plugin, block.get()), clap::kProcessContinue);

        const std::vector<uint8_t> state = save(flushed);
        EXPECT_EQ(save(processed), state);
        ClapPlugin fresh(kClapMonoId);
        ASSERT_TRUE(fresh.init());
        ASSERT_TRUE(load(fresh, state, 1 + random() % 8));
        for (clap::clap_id id : {kRateId, kAmountId}) {
            EXPECT_EQ(bits(processed.value(id)), bits(flushed.value(id)));
            EXPECT_EQ(bits(fresh.value(id)), bits(flushed.value(id)));
        }
        EXPECT_EQ(save(fresh, 1 + random() % 8), state);
    }
}

// A load while processing reaches the engine at the next block's start, as
// in the VST 3 processor; changes of the block still follow.
TEST(ClapState, LoadWhileProcessingReachesTheNextBlock) {
    ClapPlugin p;
    ASSERT_TRUE(p.start(44100));
    host::Processor vst3;
    ASSERT_TRUE(vst3.start(44100));
    std::vector<float> x = host::noise(512, 21);
    for (int n = 0; n < 6; ++n) {
        ClapBlock block(1, 512);
        host::ProcessBlock vblock(512);
        std::copy(x.begin(), x.end(), block.inputs[0]);
        vblock.input = x;
        vblock.setSamples(512);
        if (n == 1) {
            block.events.value(0, kAmountId, 0.9);
            vblock.params.add(kAmountId, {{0, 0.9}});
        }
        if (n == 3) {
            ASSERT_TRUE(load(p, host::stateBlob(9.5f, 30.0f)));
            host::MemoryStream in(host::stateBlob(9.5f, 30.0f));
            ASSERT_EQ(vst3.component->lpVtbl->setState(vst3.component, in.stream()), vst::kResultOk);
            EXPECT_EQ(bits(p.value(kAmountId)), bits(0.3)) << "get_value shows the load at once";
        }
        ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
        ASSERT_EQ(vst3.process(vblock), vst::kResultOk);
        EXPECT_EQ(host::bitsOf(block.out(0)), host::bitsOf(vblock.output)) << "block " << n;
    }
}

}  // namespace
