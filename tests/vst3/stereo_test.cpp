// What the stereo module alone does, loaded from its bundle as a host does:
// its two-channel buses and the arrangements it takes, each channel's output
// the mono module's output for that channel's input bit for bit (the two
// channels independent), silence without every channel, and the state both
// modules share. What it shares with the mono module runs over both in the
// other module tests.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/reference.h"
#include "host/shared_buffers.h"
#include "host/vst3_modules.h"

namespace {

using namespace vst;
using host::kAmountId;
using host::kRateId;
using host::ProcessBlock;
using host::Processor;

IPluginFactory* stereoFactory() { return host::loaded(host::kStereoModule).factory(); }
IPluginFactory* monoFactory() { return host::loaded(host::kMonoModule).factory(); }

struct StereoProcessor : Processor {
    StereoProcessor() : Processor(stereoFactory(), host::kStereoProcessorCid) {}
};
struct MonoProcessor : Processor {
    MonoProcessor() : Processor(monoFactory(), host::kProcessorCid) {}
};

TEST(StereoModule, BusesAreOneStereoInputAndOutput) {
    StereoProcessor p;
    ASSERT_NE(p.component, nullptr);
    ASSERT_EQ(p.initialize(), kResultOk);
    struct Bus {
        BusDirection dir;
        std::u16string name;
    };
    for (const Bus& bus : {Bus{kInput, u"Input"}, Bus{kOutput, u"Output"}}) {
        EXPECT_EQ(p.component->lpVtbl->getBusCount(p.component, kAudio, bus.dir), 1);
        BusInfo info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(p.component->lpVtbl->getBusInfo(p.component, kAudio, bus.dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, bus.dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(host::text16(info.name), bus.name);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, kDefaultActive);
        SpeakerArrangement arr = 0;
        EXPECT_EQ(p.audio->lpVtbl->getBusArrangement(p.audio, bus.dir, 0, &arr), kResultOk);
        EXPECT_EQ(arr, kStereo);
    }
}

// Exactly one stereo input and one stereo output; mono, surround, a second bus
// or none at all are refused, as the mono module refuses all but mono.
TEST(StereoModule, TakesOnlyStereoArrangements) {
    StereoProcessor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    IAudioProcessor* a = p.audio;
    SpeakerArrangement mono = kMono, stereo = kStereo, surround = 0x3F, none = 0;
    SpeakerArrangement two[2] = {kStereo, kStereo};
    struct Case {
        SpeakerArrangement* in;
        int32 numIns;
        SpeakerArrangement* out;
        int32 numOuts;
        tresult result;
    };
    for (const Case& k : {Case{&stereo, 1, &stereo, 1, kResultTrue}, Case{&mono, 1, &mono, 1, kResultFalse},
                          Case{&mono, 1, &stereo, 1, kResultFalse}, Case{&stereo, 1, &mono, 1, kResultFalse},
                          Case{&surround, 1, &surround, 1, kResultFalse}, Case{&none, 1, &none, 1, kResultFalse},
                          Case{two, 2, &stereo, 1, kResultFalse}, Case{&stereo, 1, two, 2, kResultFalse},
                          Case{&stereo, 1, &stereo, 0, kResultFalse}, Case{nullptr, 1, nullptr, 1, kResultFalse},
                          Case{&stereo, -1, &stereo, 1, kInvalidArgument}})
        EXPECT_EQ(a->lpVtbl->setBusArrangements(a, k.in, k.numIns, k.out, k.numOuts), k.result)
            << k.numIns << " in, " << k.numOuts << " out";
}

// Different signals in the two channels: each output channel is, bit for bit,
// what the mono module gives for that channel's input at the same values and
// block boundaries, separate or in place, with changes between blocks.
TEST(StereoModule, EachChannelEqualsTheMonoModuleBitForBit) {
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
        StereoProcessor stereo;
        MonoProcessor left, right;
        ASSERT_TRUE(stereo.start(k.sampleRate));
        ASSERT_TRUE(left.start(k.sampleRate));
        ASSERT_TRUE(right.start(k.sampleRate));
        for (int n = 0; n < 12; ++n) {
            ProcessBlock s(k.block, 2), l(k.block, 1), r(k.block, 1);
            s.mirrors = false;
            s.input = l.input = host::noise(static_cast<std::size_t>(k.block), static_cast<uint32_t>(2 * n + 1));
            s.secondInput = r.input = host::noise(static_cast<std::size_t>(k.block), static_cast<uint32_t>(2 * n + 2));
            for (ProcessBlock* b : {&s, &l, &r}) {
                b->setSamples(k.block);
                if (k.inPlace) b->inPlace();
                // A first value at the block start, a second one inside the
                // block that takes effect after it.
                if (n == 0 || n == 5) b->params.add(kRateId, {{0, k.rateNormalized * (n == 0 ? 1.0 : 0.5)}});
                if (n == 0) b->params.add(kAmountId, {{0, k.amountNormalized}, {k.block / 2, k.amountNormalized / 3}});
            }
            ASSERT_EQ(stereo.process(s), kResultOk);
            ASSERT_EQ(left.process(l), kResultOk);
            ASSERT_EQ(right.process(r), kResultOk);
            ASSERT_EQ(host::bitsOf(s.channelOutput(0)), host::bitsOf(l.channelOutput(0))) << "block " << n << " left";
            ASSERT_EQ(host::bitsOf(s.channelOutput(1)), host::bitsOf(r.channelOutput(0))) << "block " << n << " right";
        }
    }
}

// The same against the engine's own per-sample reference: one gain sequence
// for both channels.
TEST(StereoModule, EachChannelEqualsTheEngineReference) {
    StereoProcessor p;
    ASSERT_TRUE(p.start(48000));
    tremoloEngine left = host::activatedEngine(48000);
    pluginSetParameter(left, 0, host::plainFor(0, 0.7));
    pluginSetParameter(left, 1, host::plainFor(1, 0.9));
    tremoloEngine right = left;
    for (int n = 0; n < 8; ++n) {
        ProcessBlock s(300, 2);
        s.mirrors = false;
        s.input = host::noise(300, static_cast<uint32_t>(40 + n));
        s.secondInput = host::noise(300, static_cast<uint32_t>(80 + n));
        s.setSamples(300);
        if (n == 0) {
            s.params.add(kRateId, {{0, 0.7}});
            s.params.add(kAmountId, {{0, 0.9}});
        }
        ASSERT_EQ(p.process(s), kResultOk);
        std::vector<float> expectLeft(300), expectRight(300);
        host::render(left, s.input.data(), expectLeft.data(), 300);
        host::render(right, s.secondInput.data(), expectRight.data(), 300);
        ASSERT_EQ(host::bitsOf(s.output), host::bitsOf(expectLeft)) << "block " << n;
        ASSERT_EQ(host::bitsOf(s.secondOutput), host::bitsOf(expectRight)) << "block " << n;
    }
}

// Channel buffers the host shares or lets overlap: each output is the mono
// render of its own channel's input, as if both were read before either was
// written (a mono source on both inputs, processed in place, among them).
TEST(StereoModule, SharedBuffersEachChannelTheMonoRenderOfItsInput) {
    constexpr int32 kSamples = 301;
    for (const host::SharedLayout& layout : host::kSharedLayouts) {
        SCOPED_TRACE(layout.what);
        StereoProcessor p;
        ASSERT_TRUE(p.start(48000));
        ProcessBlock s(kSamples, 2);
        s.mirrors = false;
        s.params.add(kRateId, {{0, 0.7}});
        s.params.add(kAmountId, {{0, 0.9}});
        host::SharedBuffers buffers(layout, kSamples);
        for (int32 c = 0; c < 2; ++c) {
            s.inputChannel[c] = const_cast<float*>(buffers.x[c]);
            s.outputChannel[c] = buffers.y[c];
        }
        const auto want = buffers.expected([](const std::vector<float>& x) {
            tremoloEngine e = host::activatedEngine(48000);
            pluginSetParameter(e, 0, host::plainFor(0, 0.7));
            pluginSetParameter(e, 1, host::plainFor(1, 0.9));
            std::vector<float> y(x.size());
            host::render(e, x.data(), y.data(), static_cast<int32_t>(x.size()));
            return y;
        });
        ASSERT_EQ(p.process(s), kResultOk);
        EXPECT_EQ(buffers.difference(want), "");
    }
}

// A call that brings fewer than both channels, or a missing channel buffer,
// leaves the engine idle and the outputs it has silent; nothing is written
// past the buffers the call gives.
TEST(StereoModule, AMissingChannelGivesSilence) {
    StereoProcessor p;
    ASSERT_TRUE(p.start(48000));
    ProcessBlock full(64, 2);
    full.params.add(kAmountId, {{0, 1.0}});
    full.input = host::noise(64, 3);
    full.setSamples(64);
    ASSERT_EQ(p.process(full), kResultOk);

    struct Case {
        const char* what;
        void (*spoil)(ProcessBlock&);
    };
    const Case cases[] = {
        {"one input channel", [](ProcessBlock& b) { b.inputBus.numChannels = 1; }},
        {"no right input", [](ProcessBlock& b) { b.inputChannel[1] = nullptr; }},
        {"no left input", [](ProcessBlock& b) { b.inputChannel[0] = nullptr; }},
        {"no input buffers", [](ProcessBlock& b) { b.inputBus.channelBuffers32 = nullptr; }},
        {"no input bus", [](ProcessBlock& b) { b.data.numInputs = 0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ProcessBlock b(64, 2);
        b.input = host::noise(64, 4);
        b.setSamples(64);
        b.output.assign(64, 0.5f);
        b.secondOutput.assign(64, 0.5f);
        k.spoil(b);
        ASSERT_EQ(p.process(b), kResultOk);
        EXPECT_EQ(b.output, std::vector<float>(64, 0.0f));
        EXPECT_EQ(b.secondOutput, std::vector<float>(64, 0.0f));
    }
    // One output channel: that one is silent, the other is not the call's and stays.
    ProcessBlock oneOut(64, 2);
    oneOut.output.assign(64, 0.5f);
    oneOut.secondOutput.assign(64, 0.5f);
    oneOut.outputBus.numChannels = 1;
    ASSERT_EQ(p.process(oneOut), kResultOk);
    EXPECT_EQ(oneOut.output, std::vector<float>(64, 0.0f));
    EXPECT_EQ(oneOut.secondOutput, std::vector<float>(64, 0.5f));
    // No right output buffer: the left one is silent.
    ProcessBlock noRight(64, 2);
    noRight.output.assign(64, 0.5f);
    noRight.outputChannel[1] = nullptr;
    ASSERT_EQ(p.process(noRight), kResultOk);
    EXPECT_EQ(noRight.output, std::vector<float>(64, 0.0f));

    // The engine stood still through all of these: the next full block goes
    // on from the first one.
    tremoloEngine e = host::activatedEngine(48000);
    pluginSetParameter(e, 1, host::plainFor(1, 1.0));
    std::vector<float> skipped(64);
    host::render(e, full.input.data(), skipped.data(), 64);
    ProcessBlock next(64, 2);
    next.input = host::noise(64, 6);
    next.setSamples(64);
    ASSERT_EQ(p.process(next), kResultOk);
    std::vector<float> expected(64);
    host::render(e, next.input.data(), expected.data(), 64);
    EXPECT_EQ(host::bitsOf(next.output), host::bitsOf(expected));
    EXPECT_EQ(host::bitsOf(next.secondOutput), host::bitsOf(expected));
}

// The 8-byte state moves between the two modules both ways, with the values
// it holds: what one saves, the other loads and saves again as the same bytes,
// and its controller shows the same values.
TEST(StereoModule, StatesMoveBetweenTheModules) {
    const float states[][2] = {{0.25f, 70.0f}, {5.5f, 50.0f}, {12.0f, 100.0f}, {0.01f, 0.0f}, {20.0f, 33.3f}};
    for (const auto& s : states) {
        SCOPED_TRACE(testing::Message() << s[0] << ", " << s[1]);
        const std::vector<uint8_t> blob = host::stateBlob(s[0], s[1]);
        for (int from = 0; from < 2; ++from) {
            const host::Vst3Module& source = host::kVst3Modules[from];
            const host::Vst3Module& target = host::kVst3Modules[1 - from];
            Processor saver(host::loaded(source).factory(), source.processorCid);
            ASSERT_EQ(saver.initialize(), kResultOk);
            host::MemoryStream in(blob);
            ASSERT_EQ(saver.component->lpVtbl->setState(saver.component, in.stream()), kResultOk);
            host::MemoryStream saved;
            ASSERT_EQ(saver.component->lpVtbl->getState(saver.component, saved.stream()), kResultOk);
            ASSERT_EQ(saved.bytes, blob) << source.label;

            Processor loader(host::loaded(target).factory(), target.processorCid);
            ASSERT_EQ(loader.initialize(), kResultOk);
            host::MemoryStream there(saved.bytes);
            ASSERT_EQ(loader.component->lpVtbl->setState(loader.component, there.stream()), kResultOk);
            host::MemoryStream again;
            ASSERT_EQ(loader.component->lpVtbl->getState(loader.component, again.stream()), kResultOk);
            EXPECT_EQ(again.bytes, blob) << source.label << " to " << target.label;

            // Both modules' controllers show the same values for it.
            double shown[2][2] = {};
            for (int m = 0; m < 2; ++m) {
                const host::Vst3Module& module = host::kVst3Modules[m];
                host::Controller controller(host::loaded(module).factory(), module.controllerCid);
                ASSERT_NE(controller.edit, nullptr);
                ASSERT_EQ(controller.initialize(), kResultOk);
                IEditController* edit = controller.edit;
                host::MemoryStream toController(m == from ? saved.bytes : again.bytes);
                ASSERT_EQ(edit->lpVtbl->setComponentState(edit, toController.stream()), kResultOk);
                shown[m][0] = edit->lpVtbl->getParamNormalized(edit, kRateId);
                shown[m][1] = edit->lpVtbl->getParamNormalized(edit, kAmountId);
                edit->lpVtbl->terminate(edit);
            }
            EXPECT_EQ(std::bit_cast<uint64_t>(shown[0][0]), std::bit_cast<uint64_t>(shown[1][0]));
            EXPECT_EQ(std::bit_cast<uint64_t>(shown[0][1]), std::bit_cast<uint64_t>(shown[1][1]));
        }
    }
}

// The stereo controller is the stereo processor's: each names the other's
// module's classes as foreign.
TEST(StereoModule, ProcessorNamesItsOwnController) {
    StereoProcessor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    char cid[16];
    ASSERT_EQ(p.component->lpVtbl->getControllerClassId(p.component, cid), kResultOk);
    EXPECT_EQ(std::memcmp(cid, host::kStereoControllerCid.bytes, 16), 0);
    EXPECT_NE(std::memcmp(cid, host::kControllerCid.bytes, 16), 0);
}

}  // namespace
