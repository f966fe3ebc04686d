// The module built with the stereo channel setting of plugin.h and nothing
// else changed, loaded from its bundle as a host does: two-channel buses and
// arrangement, and each channel's output the mono engine's output for that
// channel's input, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/plugin_host.h"
#include "host/reference.h"

namespace {

using namespace vst;
using host::kAmountId;
using host::kRateId;
using host::ProcessBlock;
using host::Processor;

host::LoadedModule& stereoModule() {
    static host::LoadedModule module(LT_STEREO_FILE);
    return module;
}

// One process call over two channels: each channel its own buffers, or the
// output written over the input.
struct StereoBlock {
    std::vector<float> in[2], out[2];
    float* ins[2] = {nullptr, nullptr};
    float* outs[2] = {nullptr, nullptr};
    ProcessBlock block;

    StereoBlock(int32 samples, uint32_t seed, bool inPlace) : block(samples) {
        for (int c = 0; c < 2; ++c) {
            in[c] = host::noise(static_cast<std::size_t>(samples), seed * 2 + static_cast<uint32_t>(c));
            out[c].assign(static_cast<std::size_t>(samples), 0.125f);
            ins[c] = in[c].data();
            outs[c] = inPlace ? in[c].data() : out[c].data();
        }
        block.inputBus.numChannels = 2;
        block.inputBus.channelBuffers32 = ins;
        block.outputBus.numChannels = 2;
        block.outputBus.channelBuffers32 = outs;
    }
    const std::vector<float>& output(int c) const { return outs[c] == in[c].data() ? in[c] : out[c]; }
};

TEST(StereoBuild, BusesCarryTwoChannelsAndTheStereoArrangement) {
    Processor p(stereoModule().factory());
    ASSERT_NE(p.component, nullptr);
    ASSERT_EQ(p.initialize(), kResultOk);
    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo info{};
        ASSERT_EQ(p.component->lpVtbl->getBusInfo(p.component, kAudio, dir, 0, &info), kResultOk);
        EXPECT_EQ(info.channelCount, 2);
        SpeakerArrangement arr = 0;
        EXPECT_EQ(p.audio->lpVtbl->getBusArrangement(p.audio, dir, 0, &arr), kResultOk);
        EXPECT_EQ(arr, kStereo);
    }
    SpeakerArrangement mono = kMono, stereo = kStereo;
    EXPECT_EQ(p.audio->lpVtbl->setBusArrangements(p.audio, &stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(p.audio->lpVtbl->setBusArrangements(p.audio, &mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(p.audio->lpVtbl->setBusArrangements(p.audio, &mono, 1, &stereo, 1), kResultFalse);
}

// Both channels take the gains of one mono engine: each equals that engine
// run on its own input, block after block, separate or in place.
TEST(StereoBuild, EachChannelEqualsTheMonoEngineBitForBit) {
    struct Case {
        double sampleRate;
        int32 block;
        double rateNormalized;
        double amountNormalized;
        bool inPlace;
    };
    for (const Case& k : {Case{44100, 1, 0.8, 0.5, false}, Case{48000, 32, 0.6, 1.0, true}, Case{96000, 512, 1.0, 0.25, false},
                          Case{192000, 4096, 0.3, 0.8, true}, Case{48000, 97, 0.0, 0.9, false}}) {
        SCOPED_TRACE(testing::Message() << "block " << k.block << (k.inPlace ? " in place" : ""));
        Processor p(stereoModule().factory());
        ASSERT_TRUE(p.start(k.sampleRate));
        tremoloEngine left = host::activatedEngine(static_cast<float>(k.sampleRate));
        pluginSetParameter(left, 0, host::plainFor(0, k.rateNormalized));
        pluginSetParameter(left, 1, host::plainFor(1, k.amountNormalized));
        tremoloEngine right = left;

        for (int n = 0; n < 12; ++n) {
            StereoBlock s(k.block, static_cast<uint32_t>(n + 1), k.inPlace);
            if (n == 0) {
                s.block.params.add(kRateId, {{0, k.rateNormalized}});
                s.block.params.add(kAmountId, {{0, k.amountNormalized}});
            }
            const std::vector<float> inputs[2] = {s.in[0], s.in[1]};
            ASSERT_EQ(p.process(s.block), kResultOk);
            tremoloEngine* engines[2] = {&left, &right};
            for (int c = 0; c < 2; ++c) {
                std::vector<float> expected(inputs[c].size());
                host::render(*engines[c], inputs[c].data(), expected.data(), k.block);
                ASSERT_EQ(host::bitsOf(s.output(c)), host::bitsOf(expected)) << "block " << n << " channel " << c;
            }
        }
    }
}

// A call that brings fewer than both channels, or a missing channel buffer,
// leaves the engine idle and the outputs it has silent.
TEST(StereoBuild, AMissingChannelGivesSilence) {
    Processor p(stereoModule().factory());
    ASSERT_TRUE(p.start(48000));
    StereoBlock full(64, 3, false);
    full.block.params.add(kAmountId, {{0, 1.0}});
    ASSERT_EQ(p.process(full.block), kResultOk);

    StereoBlock oneInput(64, 4, false);
    oneInput.block.inputBus.numChannels = 1;
    ASSERT_EQ(p.process(oneInput.block), kResultOk);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(oneInput.out[c], std::vector<float>(64, 0.0f)) << "channel " << c;

    StereoBlock noRight(64, 5, false);
    noRight.ins[1] = nullptr;
    ASSERT_EQ(p.process(noRight.block), kResultOk);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(noRight.out[c], std::vector<float>(64, 0.0f)) << "channel " << c;

    // The engine stood still through both calls: the next full block goes on
    // from the first one.
    tremoloEngine e = host::activatedEngine(48000);
    pluginSetParameter(e, 1, host::plainFor(1, 1.0));
    std::vector<float> skipped(64);
    host::render(e, full.in[0].data(), skipped.data(), 64);
    StereoBlock next(64, 6, false);
    ASSERT_EQ(p.process(next.block), kResultOk);
    std::vector<float> expected(64);
    host::render(e, next.in[1].data(), expected.data(), 64);
    EXPECT_EQ(host::bitsOf(next.out[1]), host::bitsOf(expected));
}

}  // namespace
