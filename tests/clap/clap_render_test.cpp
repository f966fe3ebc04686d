// What the CLAP plug-in renders, through the loaded file: steady, gliding and
// with parameter events anywhere inside blocks, bit for bit against the
// engine's per-sample reference given the same changes at the same samples,
// and against the VST 3 module given a block boundary at each change with the
// point at offset 0 of the next block; stereo against mono; hostile events;
// the floating-point mode; what strict checkers run (default, random and
// in-place processing, sample rates, block sizes, reset and reactivation,
// parameter fuzzing between process calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/tremolo_paths.h"
#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/float_mode.h"
#include "host/param_ids.h"
#include "host/plugin_host.h"
#include "host/reference.h"
#include "host/shared_buffers.h"

namespace {

using host::ClapBlock;
using host::ClapEventList;
using host::ClapPlugin;
using host::kAmountId;
using host::kClapMonoId;
using host::kClapStereoId;
using host::kRateId;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A parameter change at an absolute sample position.
struct Change {
    int64_t at;
    clap::clap_id id;
    double normalized;
};

std::size_t rowOf(clap::clap_id id) { return id == kRateId ? 0 : 1; }

// The engine as the rules drive it: a change maps the normalized value to
// the adjusted plain value and reaches the engine only when it differs from
// the value held; the block runs on the per-sample reference.
struct Model {
    tremoloEngine engine;
    double values[2] = {1.0, 0.0};
    uint32_t channels;

    Model(float sampleRate, uint32_t channelCount) : engine(host::activatedEngine(sampleRate)), channels(channelCount) {}

    void change(clap::clap_id id, double normalized) {
        if (!std::isfinite(normalized)) return;
        const std::size_t row = rowOf(id);
        host::FloatModeScope mode;
        const double plain = adjustPlainValue(parameterInData[row], normalizedToPlain(parameterInData[row], normalized));
        if (plain == values[row]) return;
        values[row] = static_cast<float>(plain);
        pluginSetParameter(engine, parameterInData[row].index, static_cast<float>(plain));
    }
    void render(const std::vector<std::vector<float>>& x, std::vector<std::vector<float>>& y, int64_t from, int64_t to) {
        if (to <= from) return;
        const float* in[2] = {};
        float* out[2] = {};
        for (uint32_t c = 0; c < channels; ++c) {
            in[c] = x[c].data() + from;
            out[c] = y[c].data() + from;
        }
        host::FloatModeScope mode;
        tremoloProcessChannelsOn(tremoloPath::reference, engine, in, out, static_cast<int32_t>(channels),
                                 static_cast<int32_t>(to - from));
    }
    // The whole signal with `changes` (sorted by position) taking effect at their samples.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& x, const std::vector<Change>& changes) {
        std::vector<std::vector<float>> y(channels, std::vector<float>(x[0].size()));
        int64_t position = 0;
        for (const Change& c : changes) {
            const int64_t at = std::min<int64_t>(c.at, static_cast<int64_t>(x[0].size()));
            render(x, y, position, at);
            position = std::max(position, at);
            change(c.id, c.normalized);
        }
        render(x, y, position, static_cast<int64_t>(x[0].size()));
        return y;
    }
};

std::vector<std::vector<float>> signal(uint32_t channels, std::size_t n, uint32_t seed) {
    std::vector<std::vector<float>> x;
    for (uint32_t c = 0; c < channels; ++c) x.push_back(host::noise(n, seed * 7 + c));
    return x;
}

// The CLAP plug-in over the whole signal in blocks of the given sizes
// (cycled), with each change in the block that holds its sample.
std::vector<std::vector<float>> renderClap(ClapPlugin& p, uint32_t channels, const std::vector<std::vector<float>>& x,
                                           const std::vector<int32_t>& blocks, const std::vector<Change>& changes,
                                           bool inPlace = false) {
    const std::size_t n = x[0].size();
    std::vector<std::vector<float>> y(channels, std::vector<float>(n));
    ClapBlock block(channels, 4096);
    std::size_t next = 0;
    for (std::size_t at = 0; at < n;) {
        const uint32_t frames = static_cast<uint32_t>(std::min<std::size_t>(blocks[next++ % blocks.size()], n - at));
        block.setFrames(frames);
        if (inPlace) block.inPlace();
        block.events.clear();
        for (const Change& c : changes)
            if (c.at >= static_cast<int64_t>(at) && c.at < static_cast<int64_t>(at + frames))
                block.events.value(static_cast<uint32_t>(c.at - static_cast<int64_t>(at)), c.id, c.normalized);
        for (uint32_t c = 0; c < channels; ++c) std::copy(x[c].begin() + at, x[c].begin() + at + frames, block.inputs[c]);
        EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
        for (uint32_t c = 0; c < channels; ++c) {
            const std::vector<float> out = block.out(c);
            std::copy(out.begin(), out.end(), y[c].begin() + at);
        }
        at += frames;
    }
    return y;
}

// The VST 3 module on the same signal: a block boundary at each change, the
// point at offset 0 of the block that starts there.
std::vector<float> renderVst3(double sampleRate, const std::vector<float>& x, const std::vector<int32_t>& blocks,
                              const std::vector<Change>& changes) {
    host::Processor p;
    EXPECT_TRUE(p.start(sampleRate));
    std::vector<float> y(x.size());
    host::ProcessBlock block(4096);
    std::size_t next = 0;
    for (std::size_t at = 0; at < x.size();) {
        std::size_t end = std::min<std::size_t>(at + blocks[next++ % blocks.size()], x.size());
        for (const Change& c : changes)
            if (c.at > static_cast<int64_t>(at) && c.at < static_cast<int64_t>(end)) end = static_cast<std::size_t>(c.at);
        // The changes at the block's first sample, each its own queue, in order.
        block.params.clear();
        for (clap::clap_id id : {kRateId, kAmountId}) {
            for (const Change& c : changes)
                if (c.at == static_cast<int64_t>(at) && c.id == id) {
                    block.params.add(id, {{0, c.normalized}});
                }
        }
        const int32_t n = static_cast<int32_t>(end - at);
        block.setSamples(n);
        std::copy(x.begin() + at, x.begin() + end, block.input.begin());
        EXPECT_EQ(p.process(block), vst::kResultOk);
        std::copy(block.output.begin(), block.output.begin() + n, y.begin() + at);
        at = end;
    }
    return y;
}

void expectSameBits(const std::vector<float>& got, const std::vector<float>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(expected[i])) << what << ", sample " << i;
    }
}

struct RenderCase {
    const char* name;
    double sampleRate;
    std::vector<int32_t> blocks;
    std::size_t samples;
    std::vector<Change> changes;  // sorted by position; at most one per parameter and sample
};

const std::vector<RenderCase>& renderCases() {
    static const std::vector<RenderCase> cases = {
        {"steady", 48000, {512}, 48000, {{0, kRateId, 0.8}, {0, kAmountId, 0.75}}},
        {"steady-defaults", 44100, {441}, 44100, {}},
        {"gliding", 96000, {256}, 96000,
         {{0, kAmountId, 0.1}, {9000, kAmountId, 1.0}, {30000, kRateId, 0.95}, {30000, kAmountId, 0.3}, {61111, kRateId, 0.2}}},
        {"inside-blocks", 44100, {333}, 44100,
         {{5, kRateId, 0.9}, {17, kAmountId, 1.0}, {332, kAmountId, 0.2}, {333, kRateId, 0.4}, {700, kAmountId, 0.65},
          {701, kAmountId, 0.66}, {1998, kRateId, 1.0}, {20000, kAmountId, 0.0}, {20001, kRateId, 0.0}}},
        {"every-few-samples", 48000, {64, 1, 4096, 7}, 30000,
         [] {
             std::vector<Change> c;
             for (int64_t at = 3, k = 0; at < 30000; at += 37 + (k * 13) % 101, ++k)
                 c.push_back({at, k % 3 == 0 ? kRateId : kAmountId, static_cast<double>((k * 7919) % 1000) / 999.0});
             return c;
         }()},
        {"one-sample-blocks", 192000, {1}, 5000, {{0, kAmountId, 1.0}, {2500, kRateId, 1.0}, {4999, kAmountId, 0.4}}},
        {"out-of-range-values", 88200, {1024}, 40000,
         {{0, kRateId, -0.5}, {100, kAmountId, 2.0}, {10000, kRateId, 1.5}, {20000, kAmountId, -1.0}}},
    };
    return cases;
}

TEST(ClapRender, EqualsTheEngineReferenceAndTheVst3Module) {
    for (const RenderCase& k : renderCases()) {
        SCOPED_TRACE(k.name);
        const auto x = signal(1, k.samples, 3);
        ClapPlugin p;
        ASSERT_TRUE(p.start(k.sampleRate));
        const auto got = renderClap(p, 1, x, k.blocks, k.changes);
        Model model(static_cast<float>(k.sampleRate), 1);
        expectSameBits(got[0], model.run(x, k.changes)[0], "against the reference");
        expectSameBits(got[0], renderVst3(k.sampleRate, x[0], k.blocks, k.changes), "against the VST 3 module");
    }
}

// Each stereo channel is the mono plug-in's output for that channel's input,
// and both are the reference's; separate buffers or in place.
TEST(ClapRender, StereoChannelsEqualMono) {
    for (bool inPlace : {false, true}) {
        for (const RenderCase& k : renderCases()) {
            SCOPED_TRACE(testing::Message() << k.name << (inPlace ? " in place" : ""));
            const auto x = signal(2, k.samples, 5);
            ClapPlugin stereo(kClapStereoId);
            ASSERT_TRUE(stereo.start(k.sampleRate));
            const auto got = renderClap(stereo, 2, x, k.blocks, k.changes, inPlace);
            Model model(static_cast<float>(k.sampleRate), 2);
            const auto expected = model.run(x, k.changes);
            for (uint32_t c = 0; c < 2; ++c) {
                ClapPlugin mono(kClapMonoId);
                ASSERT_TRUE(mono.start(k.sampleRate));
                const auto one = renderClap(mono, 1, {x[c]}, k.blocks, k.changes, inPlace);
                expectSameBits(got[c], one[0], c == 0 ? "left against mono" : "right against mono");
                expectSameBits(got[c], expected[c], c == 0 ? "left against the reference" : "right against the reference");
            }
        }
    }
}

// Channel buffers the host shares or lets overlap: each output is the mono
// render of its own channel's input, as if both were read before either was
// written (a mono source on both inputs, processed in place, among them).
TEST(ClapRender, SharedBuffersEachChannelTheMonoRenderOfItsInput) {
    constexpr uint32_t kFrames = 301;
    const std::vector<Change> changes = {{0, kRateId, 0.7}, {0, kAmountId, 0.9}};
    for (const host::SharedLayout& layout : host::kSharedLayouts) {
        SCOPED_TRACE(layout.what);
        ClapPlugin stereo(kClapStereoId);
        ASSERT_TRUE(stereo.start(48000));
        ClapBlock block(2, kFrames);
        for (const Change& c : changes) block.events.value(0, c.id, c.normalized);
        host::SharedBuffers buffers(layout, kFrames);
        for (uint32_t c = 0; c < 2; ++c) {
            block.inputs[c] = const_cast<float*>(buffers.x[c]);
            block.outputs[c] = buffers.y[c];
        }
        const auto want = buffers.expected([&](const std::vector<float>& x) {
            Model model(48000.0f, 1);
            return model.run({x}, changes)[0];
        });
        ASSERT_EQ(stereo.plugin->process(stereo.plugin, block.get()), clap::kProcessContinue);
        EXPECT_EQ(buffers.difference(want), "");
    }
}

// Several changes at one sample take effect in list order; a change whose
// time lies before one already taken takes effect there; a change at or past
// the block's end takes effect after the block.
TEST(ClapRender, EventTimesOutOfOrderOrPastTheEnd) {
    const auto x = signal(1, 1000, 9);
    ClapPlugin p;
    ASSERT_TRUE(p.start(48000));
    ClapBlock block(1, 1000);
    std::copy(x[0].begin(), x[0].end(), block.inputs[0]);
    block.events.value(100, kAmountId, 0.3);
    block.events.value(100, kAmountId, 0.9);  // the later one wins
    block.events.value(400, kRateId, 1.0);
    block.events.value(250, kAmountId, 0.5);  // before the last taken: at 400
    block.events.value(1000, kAmountId, 0.1); // at the end: after the block
    block.events.value(5000, kRateId, 0.2);   // past the end: after the block
    ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
    EXPECT_EQ(block.events.outOfRangeGets, 0) << "nothing read outside the list";

    Model model(48000, 1);
    const auto expected = model.run(x, {{100, kAmountId, 0.3}, {100, kAmountId, 0.9}, {400, kRateId, 1.0},
                                        {400, kAmountId, 0.5}, {1000, kAmountId, 0.1}, {1000, kRateId, 0.2}});
    expectSameBits(block.out(0), expected[0], "the block");
    // After the block both late changes hold.
    EXPECT_EQ(p.value(kAmountId), 0.1);
    EXPECT_EQ(std::bit_cast<uint64_t>(p.value(kRateId)),
              std::bit_cast<uint64_t>(plainToNormalized(parameterInData[0], host::plainFor(0, 0.2))));
}

// What the plug-in must skip: non-finite values, unknown ids, events of other
// types or spaces, records too short for their type. Garbage cookies are
// never followed. The output equals a run without those events.
TEST(ClapRender, HostileEventsAreSkipped) {
    const auto x = signal(1, 2048, 11);
    const std::vector<Change> real = {{0, kAmountId, 0.8}, {300, kRateId, 0.9}, {1500, kAmountId, 0.25}};
    Model model(44100, 1);
    const auto expected = model.run(x, real);

    ClapPlugin p;
    ASSERT_TRUE(p.start(44100));
    ClapBlock block(1, 2048);
    std::copy(x[0].begin(), x[0].end(), block.inputs[0]);
    ClapEventList& e = block.events;
    static int garbage = 0;
    e.value(0, kAmountId, 0.8, &garbage);
    e.value(0, kRateId, kNaN);
    e.value(10, kAmountId, kInf);
    e.value(20, kRateId, -kInf);
    e.value(30, 0x12345678u, 0.5);
    e.value(40, clap::kInvalidId, 0.5);
    auto shortValue = ClapEventList::paramValue(50, kAmountId, 0.0);
    shortValue.header.size = sizeof(clap::clap_event_param_gesture);
    e.add(shortValue);
    auto otherSpace = ClapEventList::paramValue(60, kAmountId, 0.0);
    otherSpace.header.space_id = 1;
    e.add(otherSpace);
    auto modulation = ClapEventList::paramValue(70, kAmountId, 0.0);
    modulation.header.type = clap::kEventParamMod;
    e.add(modulation);
    clap::clap_event_param_gesture gesture{ClapEventList::header(80, clap::kEventParamGestureBegin, 20), kAmountId};
    e.add(gesture);
    auto note = ClapEventList::paramValue(90, kAmountId, 0.0);
    note.header.type = clap::kEventNoteOn;
    e.add(note);
    clap::clap_event_transport transport{};
    transport.header = ClapEventList::header(100, clap::kEventTransport, sizeof transport);
    e.add(transport);
    auto header = ClapEventList::header(110, clap::kEventMidi, 16);
    e.add(header);
    e.value(300, kRateId, 0.9, reinterpret_cast<void*>(uintptr_t{0xDEADBEEF}));
    auto oversized = ClapEventList::paramValue(1500, kAmountId, 0.25);
    oversized.header.size = sizeof oversized + 8;  // a longer record of the type is still read
    e.addRaw(&oversized, sizeof oversized);
    e.value(1600, kAmountId, kNaN);
    ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
    expectSameBits(block.out(0), expected[0], "against a run of the real changes");
    EXPECT_EQ(block.events.outOfRangeGets, 0);
    EXPECT_TRUE(block.outEvents.pushed.empty()) << "the plug-in sends nothing";
}

// No event list, or one with nothing in it, is a block without changes.
TEST(ClapRender, NoEventList) {
    const auto x = signal(1, 512, 13);
    ClapPlugin p;
    ASSERT_TRUE(p.start(48000));
    ClapBlock block(1, 512);
    std::copy(x[0].begin(), x[0].end(), block.inputs[0]);
    block.process.in_events = nullptr;
    block.process.out_events = nullptr;
    ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
    expectSameBits(block.out(0), x[0], "amount 0 passes the signal");
}

// Without the channels a port promises, the outputs it has are silent and the
// call is an error; the engine stands still and the changes still count.
TEST(ClapRender, MissingBuffersGiveSilence) {
    struct Case {
        const char* name;
        void (*spoil)(ClapBlock&);
    };
    const Case cases[] = {
        {"no input port", [](ClapBlock& b) { b.process.audio_inputs_count = 0; }},
        {"no ports", [](ClapBlock& b) { b.process.audio_inputs = nullptr; b.process.audio_outputs_count = 0; }},
        {"one input channel", [](ClapBlock& b) { b.inputPort.channel_count = 1; }},
        {"no right output", [](ClapBlock& b) { b.outputs[1] = nullptr; }},
        {"64-bit input only", [](ClapBlock& b) { b.inputPort.data32 = nullptr; }},
    };
    const auto x = signal(2, 256, 15);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClapPlugin p(kClapStereoId);
        ASSERT_TRUE(p.start(48000));
        ClapBlock first(2, 256);
        for (uint32_t c = 0; c < 2; ++c) std::copy(x[c].begin(), x[c].end(), first.inputs[c]);
        first.events.value(0, kAmountId, 1.0);
        ASSERT_EQ(p.plugin->process(p.plugin, first.get()), clap::kProcessContinue);

        ClapBlock spoilt(2, 256);
        for (uint32_t c = 0; c < 2; ++c) {
            std::fill(spoilt.input[c].begin(), spoilt.input[c].end(), 0.5f);
            std::fill(spoilt.output[c].begin(), spoilt.output[c].end(), 0.25f);
        }
        spoilt.events.value(10, kRateId, 1.0);
        k.spoil(spoilt);
        EXPECT_EQ(p.plugin->process(p.plugin, spoilt.get()), clap::kProcessError);
        for (uint32_t c = 0; c < 2; ++c) {
            if (spoilt.process.audio_outputs_count == 1 && spoilt.outputs[c] != nullptr) {
                EXPECT_EQ(spoilt.out(c), std::vector<float>(256, 0.0f)) << "channel " << c;
            }
        }
        ClapBlock next(2, 256);
        for (uint32_t c = 0; c < 2; ++c) std::copy(x[c].begin(), x[c].end(), next.inputs[c]);
        ASSERT_EQ(p.plugin->process(p.plugin, next.get()), clap::kProcessContinue);
        Model model(48000, 2);
        std::vector<std::vector<float>> skipped(2, std::vector<float>(256));
        model.change(kAmountId, 1.0);
        model.render(x, skipped, 0, 256);
        model.change(kRateId, 1.0);
        std::vector<std::vector<float>> expected(2, std::vector<float>(256));
        model.render(x, expected, 0, 256);
        expectSameBits(next.out(1), expected[1], "the engine went on from the first block");
    }
}

// A block of no frames needs no buffers; its changes take effect.
TEST(ClapRender, EmptyBlockAppliesItsChanges) {
    ClapPlugin p;
    ASSERT_TRUE(p.start(48000));
    ClapBlock block(1, 0);
    block.inputs[0] = nullptr;
    block.outputs[0] = nullptr;
    block.events.value(0, kAmountId, 0.5);
    block.events.value(3, kRateId, 1.0);
    ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
    EXPECT_EQ(p.value(kAmountId), 0.5);
    EXPECT_EQ(p.value(kRateId), 1.0);
}

// The process call runs with denormals flushed and puts the host's bits back.
TEST(ClapRender, FloatingPointModeIsTheHostsAfterwards) {
    ClapPlugin p;
    ASSERT_TRUE(p.start(48000));
    for (unsigned mode : {0u, host::kDenormalsOff, host::kFlushToZero, host::kDenormalsAreZero}) {
        host::FloatModeScope scope(mode);
        const unsigned before = host::readFloatControl();
        ClapBlock block(1, 64);
        block.events.value(0, kAmountId, 0.5);
        ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
        EXPECT_EQ(host::readFloatControl() & host::kDenormalsOff, before & host::kDenormalsOff) << mode;
        p.params->flush(p.plugin, block.events.get(), block.outEvents.get());
        EXPECT_EQ(host::readFloatControl() & host::kDenormalsOff, before & host::kDenormalsOff) << "flush, " << mode;
    }
    // Subnormal input comes out flushed, as in the VST 3 module.
    ClapBlock tiny(1, 64);
    std::fill(tiny.input[0].begin(), tiny.input[0].end(), 1e-40f);
    ASSERT_EQ(p.plugin->process(p.plugin, tiny.get()), clap::kProcessContinue);
    for (float v : tiny.out(0)) EXPECT_EQ(std::bit_cast<uint32_t>(v), 0u);
}

bool normalOrZero(float v) { return std::isfinite(v) && (v == 0.0f || std::fabs(v) >= std::numeric_limits<float>::min()); }

// What strict checkers run: default values, random values, in place, at
// many sample rates and block sizes from 1 to the maximum, with reset and
// reactivation between. Output is finite and never subnormal, and equals the
// reference throughout.
TEST(ClapRender, CheckersProcessingRuns) {
    std::mt19937 random(20261225);
    for (double sampleRate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 8000.0}) {
        SCOPED_TRACE(sampleRate);
        for (const char* id : {kClapMonoId, kClapStereoId}) {
            const uint32_t channels = id == kClapMonoId ? 1 : 2;
            ClapPlugin p(id);
            ASSERT_TRUE(p.init());
            const uint32_t maxFrames = 1u + random() % 4096;
            ASSERT_TRUE(p.activate(sampleRate, 1, maxFrames));
            ASSERT_TRUE(p.startProcessing());
            Model model(static_cast<float>(sampleRate), channels);
            ClapBlock block(channels, maxFrames);
            for (int call = 0; call < 40; ++call) {
                const uint32_t frames = call == 0 ? 1 : call == 1 ? maxFrames : 1u + random() % maxFrames;
                block.setFrames(frames);
                const bool inPlace = call % 3 == 0;
                if (inPlace) block.inPlace();
                block.events.clear();
                std::vector<std::vector<float>> x(channels, std::vector<float>(frames));
                for (uint32_t c = 0; c < channels; ++c) {
                    for (float& v : x[c]) v = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                    std::copy(x[c].begin(), x[c].end(), block.inputs[c]);
                }
                std::vector<Change> changes;
                if (call >= 5) {
                    for (int k = static_cast<int>(random() % 4); k > 0; --k)
                        changes.push_back({static_cast<int64_t>(random() % frames), random() % 2 ? kRateId : kAmountId,
                                           std::uniform_real_distribution<double>(0.0, 1.0)(random)});
                    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
                    for (const Change& c : changes) block.events.value(static_cast<uint32_t>(c.at), c.id, c.normalized);
                }
                ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
                std::vector<std::vector<float>> expected = model.run(x, changes);
                for (uint32_t c = 0; c < channels; ++c) {
                    const std::vector<float> out = block.out(c);
                    for (float v : out) ASSERT_TRUE(normalOrZero(v)) << v << " in call " << call;
                    expectSameBits(out, expected[c], "against the reference");
                }
                if (call == 20) {
                    p.plugin->reset(p.plugin);
                    tremoloReset(model.engine, static_cast<float>(sampleRate));
                }
                if (call == 30) {
                    p.stopProcessing();
                    p.deactivate();
                    ASSERT_TRUE(p.activate(sampleRate, 1, maxFrames));
                    ASSERT_TRUE(p.startProcessing());
                    tremoloReset(model.engine, static_cast<float>(sampleRate));
                }
            }
        }
    }
}

// Random parameter changes between process calls, through flush (inactive
// and active but not processing) and through process events, hostile values
// among them: get_value always shows what the rules made of the last change,
// and the audio equals the reference.
TEST(ClapRender, ParameterFuzzingBetweenProcessCalls) {
    std::mt19937 random(7);
    const double odd[] = {kNaN, kInf, -kInf, -0.5, 1.5, 0.0, 1.0, 1e-320, -0.0, 0.5};
    auto pick = [&]() {
        return random() % 4 == 0 ? odd[random() % std::size(odd)] : std::uniform_real_distribution<double>(0.0, 1.0)(random);
    };
    ClapPlugin p(kClapStereoId);
    ASSERT_TRUE(p.init());
    Model model(48000, 2);
    auto fuzzFlush = [&](ClapEventList& list) {
        list.clear();
        for (int k = static_cast<int>(random() % 6); k > 0; --k) {
            const clap::clap_id id = random() % 5 == 0 ? 0x5555u : random() % 2 ? kRateId : kAmountId;
            const double v = pick();
            list.value(random() % 100000, id, v);
            if (id != 0x5555u) model.change(id, v);
        }
    };
    ClapEventList flushEvents;
    host::ClapOutputList out;
    fuzzFlush(flushEvents);
    p.params->flush(p.plugin, flushEvents.get(), out.get());  // inactive: on the main thread
    ASSERT_TRUE(p.activate(48000, 1, 1024));
    tremoloReset(model.engine, 48000);  // the activation resets the engine after those changes
    for (int round = 0; round < 300; ++round) {
        if (round % 10 == 0) {
            fuzzFlush(flushEvents);
            p.params->flush(p.plugin, flushEvents.get(), out.get());  // active, not processing
            ASSERT_TRUE(p.startProcessing());
        }
        const uint32_t frames = 1u + random() % 1024;
        ClapBlock block(2, frames);
        std::vector<std::vector<float>> x = signal(2, frames, static_cast<uint32_t>(round));
        for (uint32_t c = 0; c < 2; ++c) std::copy(x[c].begin(), x[c].end(), block.inputs[c]);
        std::vector<Change> changes;
        for (int k = static_cast<int>(random() % 5); k > 0; --k)
            changes.push_back({static_cast<int64_t>(random() % (frames + 10)), random() % 2 ? kRateId : kAmountId, pick()});
        std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
        for (const Change& c : changes) block.events.value(static_cast<uint32_t>(c.at), c.id, c.normalized);
        ASSERT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
        const auto expected = model.run(x, changes);
        for (uint32_t c = 0; c < 2; ++c) expectSameBits(block.out(c), expected[c], "against the reference");
        for (clap::clap_id id : {kRateId, kAmountId}) {
            const double shown = std::clamp(
                plainToNormalized(parameterInData[rowOf(id)], static_cast<double>(static_cast<float>(model.values[rowOf(id)]))),
                0.0, 1.0);
            ASSERT_EQ(std::bit_cast<uint64_t>(p.value(id)), std::bit_cast<uint64_t>(shown)) << "round " << round;
            ASSERT_GE(p.value(id), 0.0) << "within the published range";
            ASSERT_LE(p.value(id), 1.0);
        }
        if (round % 10 == 9) p.stopProcessing();
    }
}

}  // namespace
