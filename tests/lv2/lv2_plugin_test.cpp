// The LV2 binary opened as a host opens it, without lilv (so also under wine
// and qemu): its descriptors, renders against the engine's reference bit for
// bit, and what a careless or hostile host may do: controls out of range or
// not finite, zero-length runs, ports left unconnected, sample rates at and
// past the engine's limits.
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/lv2_host.h"
#include "host/reference.h"
#include "host/shared_buffers.h"

namespace {

using host::Lv2Run;

// The tests play the host's part through the descriptor's own functions and compare the output
// bits with the engine's reference. Whole run lists go through host::lv2Render, while tests that
// change connections or reactivate between runs hold a host::Lv2Plugin and drive it step by step.
// What is expected of an unusual host is written as the run list of an ordinary one: a run without
// an audio port is cut out, and a disconnected control is replaced by the last value it had.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One channel selects the mono plug-in and any other count the stereo one; the tests pass 1 or 2.
const LV2_Descriptor* plugin(uint32_t channels) {
    return host::lv2Library().find(channels == 1 ? host::kLv2MonoUri : host::kLv2StereoUri);
}

// Appends the whole pattern the given number of times, so the last run of one pass borders on the
// first run of the next and that control change is rendered too.
std::vector<Lv2Run> repeat(std::vector<Lv2Run> pattern, int times) {
    std::vector<Lv2Run> runs;
    for (int i = 0; i < times; ++i) runs.insert(runs.end(), pattern.begin(), pattern.end());
    return runs;
}

// The number of input samples a list consumes; zero-length runs add nothing.
std::size_t total(const std::vector<Lv2Run>& runs) {
    std::size_t n = 0;
    for (const Lv2Run& r : runs) n += r.samples;
    return n;
}

// Compares bits, so a negative zero differs from zero and a NaN equals the same NaN. The
// assertions leave this function at the first difference, which keeps a wrong render to one
// message, but the calling test goes on.
void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << what << ", sample " << i;
}

TEST(Lv2Descriptors, MonoThenStereoThenNothing) {
    const host::Lv2Library& library = host::lv2Library();
    ASSERT_NE(library.descriptor(0), nullptr);
    ASSERT_NE(library.descriptor(1), nullptr);
    EXPECT_STREQ(library.descriptor(0)->URI, host::kLv2MonoUri);
    EXPECT_STREQ(library.descriptor(1)->URI, host::kLv2StereoUri);
    // Null past the last plug-in is how a host finds the end of the list.
    EXPECT_EQ(library.descriptor(2), nullptr);
    // The largest index checks that the whole 32-bit value is tested, not a truncated or signed
    // one.
    EXPECT_EQ(library.descriptor(0xFFFFFFFFu), nullptr);
    // A host asks for extensions this way, and null tells it that the plug-in has no state
    // interface.
    EXPECT_EQ(library.descriptor(0)->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

struct RenderCase {
    const char* name;
    double sampleRate;
    std::vector<Lv2Run> runs;
};

std::vector<RenderCase> renderCases() {
    // Patterns are repeated so that control changes meet the oscillator at different phases; the
    // changing one is 754 samples long and runs 8 times. The zero-length runs carry control values
    // too, and the three runs with NaN or infinity sit between finite ones, so the runs after them
    // also show what they left behind.
    return {
        {"defaults pass the signal", 48000, repeat({{512, 1.0f, 0.0f}}, 4)},
        {"steady", 44100, repeat({{441, 5.5f, 50.0f}}, 20)},
        {"changes between runs", 48000,
         repeat({{256, 0.25f, 70.0f}, {100, 12.0f, 100.0f}, {1, 2.0f, 15.0f}, {333, 18.0f, 95.0f}, {64, 0.08f, 0.0f}}, 8)},
        {"one-sample runs", 96000, repeat({{1, 7.0f, 25.0f}, {1, 7.0f, 25.0f}, {1, 3.0f, 85.0f}}, 300)},
        {"zero-length runs between", 48000, repeat({{0, 9.0f, 100.0f}, {128, 9.0f, 100.0f}, {0, 0.5f, 10.0f}}, 10)},
        {"out of range controls are clamped", 48000,
         repeat({{200, 50.0f, 250.0f}, {200, 0.001f, -3.0f}, {200, -1.0f, 100.5f}, {200, 20.0f, 100.0f}}, 4)},
        {"non-finite controls are ignored", 48000,
         repeat({{200, 6.0f, 60.0f}, {200, kNaN, kInf}, {200, kInf, -kInf}, {200, -kInf, kNaN}, {200, 1.5f, 30.0f}}, 4)},
        {"lowest sample rate", 2, repeat({{7, 0.3f, 100.0f}}, 20)},
        {"highest sample rate", 1e8, repeat({{4096, 20.0f, 100.0f}}, 8)},
    };
}

TEST(Lv2Render, EveryChannelEqualsTheEngineReferenceInAndOutOfPlace) {
    for (const RenderCase& c : renderCases()) {
        const std::vector<float> x = host::noise(total(c.runs), 7);
        for (uint32_t channels : {1u, 2u}) {
            for (bool inPlace : {false, true}) {
                const auto got = host::lv2Render(plugin(channels), c.sampleRate, channels, c.runs, x, inPlace);
                // Checked before the loop below indexes the channels.
                ASSERT_EQ(got.size(), channels) << c.name;
                for (uint32_t ch = 0; ch < channels; ++ch) {
                    // Channel ch has to match the reference for x times ch + 1, so the right
                    // channel is compared with a doubled input and a mix-up of channels shows.
                    std::vector<float> scaled = x;
                    for (float& v : scaled) v *= static_cast<float>(ch + 1);
                    expectSameBits(got[ch], host::lv2Reference(static_cast<float>(c.sampleRate), c.runs, scaled),
                                   std::string(c.name) + (channels == 1 ? ", mono" : ", stereo") +
                                       (inPlace ? ", in place" : "") + ", channel " + std::to_string(ch));
                }
            }
        }
    }
}

// Ports the host connects to shared or overlapping buffers: each output is
// the mono render of its own channel's input, as if both were read before
// either was written (a mono source on both inputs, processed in place, among
// them).
TEST(Lv2Render, SharedBuffersEachChannelTheMonoRenderOfItsInput) {
    constexpr uint32_t kSamples = 301;
    const std::vector<host::Lv2Run> runs = {{kSamples, 7.5f, 90.0f}};
    for (const host::SharedLayout& layout : host::kSharedLayouts) {
        SCOPED_TRACE(layout.what);
        host::Lv2Plugin stereo(plugin(2), 48000, 2);
        ASSERT_NE(stereo.h, nullptr);
        stereo.controls[0] = runs[0].rate;
        stereo.controls[1] = runs[0].amount;
        host::SharedBuffers buffers(layout, kSamples);
        stereo.connectAudio(buffers.x, buffers.y);
        const auto want = buffers.expected([&](const std::vector<float>& x) { return host::lv2Reference(48000.0f, runs, x); });
        stereo.run(kSamples);
        EXPECT_EQ(buffers.difference(want), "");
    }
}

TEST(Lv2Instantiate, RefusesTheSampleRatesTheEngineRefuses) {
    struct Case {
        double rate;
        bool accepted;
    };
    // Values on both sides of each limit. 1.9999999 stays below 2 even when rounded to float32,
    // where its nearest value is about 1.99999988, and 1e300 is too large for a float32
    // altogether.
    const Case cases[] = {
        {44100, true}, {2.0, true}, {1e8, true}, {1.9999999, false}, {1.01e8, false}, {0, false}, {-48000, false},
        {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false},
        {1e300, false},
    };
    for (uint32_t channels : {1u, 2u}) {
        for (const Case& c : cases) {
            const LV2_Descriptor* d = plugin(channels);
            LV2_Handle h = d->instantiate(d, c.rate, "/", nullptr);
            EXPECT_EQ(h != nullptr, c.accepted) << c.rate;
            // A refused rate gives no instance, so there is nothing to clean up.
            if (h != nullptr) d->cleanup(h);
        }
    }
}

TEST(Lv2Instantiate, RefusesADescriptorWithAnotherUri) {
    // A copy, so that the library's own descriptor keeps its URI. The function pointers are the
    // same, which leaves the URI as the sole reason to refuse.
    LV2_Descriptor other = *plugin(1);
    other.URI = "urn:another:plugin";
    EXPECT_EQ(other.instantiate(&other, 48000, "/", nullptr), nullptr);
}

// Without every audio port the outputs it has are silent, the engine stands
// still, and the controls are still read; with the ports back it goes on
// where it stopped.
TEST(Lv2Ports, MissingAudioPortSilencesTheOutputsAndStopsTheEngine) {
    for (uint32_t channels : {1u, 2u}) {
        // Counts the audio ports, inputs first: for stereo, 0 and 1 are the inputs and 2 and 3 the
        // outputs.
        for (uint32_t missing = 0; missing < 2 * channels; ++missing) {
            host::Lv2Plugin p(plugin(channels), 48000, channels);
            ASSERT_NE(p.h, nullptr);
            const std::vector<float> x = host::noise(3 * 256, 3);
            // The 123 marks samples that nobody wrote, which tells an untouched buffer from a
            // silenced one.
            std::vector<std::vector<float>> out(channels, std::vector<float>(3 * 256, 123.0f));
            // The runs the engine should have seen. The middle one is missing because the engine
            // stands still during it.
            const std::vector<Lv2Run> connectedRuns = {{256, 4.0f, 80.0f}, {256, 11.0f, 40.0f}};
            std::vector<float> got(3 * 256);
            for (int run = 0; run < 3; ++run) {
                // The middle run already carries the control values of the third, so the change
                // arrives while a port is missing.
                p.controls[0] = run == 0 ? 4.0f : 11.0f;
                p.controls[1] = run == 0 ? 80.0f : 40.0f;
                const float* xs[2] = {x.data() + run * 256, x.data() + run * 256};
                // For mono the second pointer repeats the first channel, which keeps it valid
                // although there is no second channel.
                float* ys[2] = {out[0].data() + run * 256, out[channels - 1].data() + run * 256};
                if (channels == 2) ys[1] = out[1].data() + run * 256;
                // Connects all audio ports again, which also brings back the one taken away in the
                // run before.
                p.connectAudio(xs, ys);
                // Has to follow connectAudio, which would otherwise connect the port again before
                // the run.
                if (run == 1) p.connect(host::kLv2FirstAudioPort + missing, nullptr);
                p.run(256);
            }
            for (uint32_t c = 0; c < channels; ++c) {
                const bool outputMissing = missing == channels + c;
                // Samples 256 to 511 belong to the middle run. A missing output keeps its 123,
                // while a connected one must hold positive zero exactly, whichever port was
                // missing.
                for (std::size_t i = 256; i < 512; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(out[c][i]), outputMissing ? std::bit_cast<uint32_t>(123.0f) : 0u)
                        << "channels " << channels << ", port " << missing << ", sample " << i;
            }
            // The third run continues the first as if the second had not been.
            std::vector<float> x2(x.begin(), x.begin() + 256);
            // Joins input samples 0 to 255 and 512 to 767, the 512 samples that connectedRuns
            // covers. The output is cut the same way below.
            x2.insert(x2.end(), x.begin() + 512, x.end());
            const std::vector<float> want = host::lv2Reference(48000, connectedRuns, x2);
            for (uint32_t c = 0; c < channels; ++c) {
                std::vector<float> first(out[c].begin(), out[c].begin() + 256);
                first.insert(first.end(), out[c].begin() + 512, out[c].end());
                expectSameBits(first, want, "after a run without port " + std::to_string(missing));
            }
        }
    }
}

TEST(Lv2Ports, UnconnectedControlKeepsTheLastValue) {
    const std::vector<float> x = host::noise(4 * 300, 5);
    host::Lv2Plugin p(plugin(1), 44100, 1);
    std::vector<float> y(x.size());
    const float* xs[1] = {x.data()};
    float* ys[1] = {y.data()};
    // Run 0 with both controls; run 1 without Rate's port (its buffer says
    // something else meanwhile); run 2 without either; run 3 with both again.
    const std::vector<Lv2Run> seen = {{300, 3.0f, 90.0f}, {300, 3.0f, 20.0f}, {300, 3.0f, 20.0f}, {300, 0.5f, 60.0f}};
    for (int run = 0; run < 4; ++run) {
        xs[0] = x.data() + run * 300;
        ys[0] = y.data() + run * 300;
        // Reconnects the audio ports and leaves the controls alone, so a control taken away in one
        // run is still away in the next.
        p.connectAudio(xs, ys);
        p.controls[0] = run == 3 ? 0.5f : 3.0f;
        p.controls[1] = run == 0 ? 90.0f : run == 3 ? 60.0f : 20.0f;
        // Written after the normal values, so the buffer says 19 while the run has to stay at 3.
        if (run == 1) p.connect(host::kLv2RatePort, nullptr), p.controls[0] = 19.0f;
        // Rate is still unconnected from the run before. The buffer's 100 must not be heard; the
        // amount stays at the 20 that run 1 read.
        if (run == 2) p.connect(host::kLv2AmountPort, nullptr), p.controls[1] = 100.0f;
        if (run == 3) p.connect(host::kLv2RatePort, &p.controls[0]), p.connect(host::kLv2AmountPort, &p.controls[1]);
        p.run(300);
    }
    expectSameBits(y, host::lv2Reference(44100, seen, x), "controls disconnected and back");
}

TEST(Lv2Ports, NoPortConnectedAtAllAndOutOfRangeIndexes) {
    const LV2_Descriptor* d = plugin(2);
    LV2_Handle h = d->instantiate(d, 48000, "/", nullptr);
    ASSERT_NE(h, nullptr);
    float ignored = 1.0f;
    // The stereo plug-in's ports are 0 to 5, so 6 is the first index past the end.
    d->connect_port(h, 6, &ignored);
    d->connect_port(h, 0xFFFFFFFFu, &ignored);
    d->activate(h);
    d->run(h, 0);
    // Nothing is connected, so there is no output to compare: the test is that both runs return.
    d->run(h, 4096);
    d->deactivate(h);
    d->cleanup(h);
    // Still 1, so nothing was written through the pointer given for the two bad indexes.
    EXPECT_EQ(std::bit_cast<uint32_t>(ignored), std::bit_cast<uint32_t>(1.0f));
}

// The run leaves the host's floating-point mode as it found it, and runs the
// engine under flush-to-zero whatever the host had.
TEST(Lv2FloatMode, RestoredAfterEveryRun) {
    // Covers a host with the mode bits clear and one that has flushing on already; a run that
    // simply cleared or set the bits at its end would fail one of the two.
    for (unsigned hostMode : {0u, host::kDenormalsOff}) {
        host::Lv2Plugin p(plugin(1), 48000, 1);
        const std::vector<Lv2Run> runs = {{64, 2.0f, 100.0f}};
        // 1e-39 is below the smallest normal float32, about 1.18e-38, so the engine's input is
        // subnormal and the result depends on the flush mode.
        std::vector<float> x(64, 1e-39f), y(64);
        const float* xs[1] = {x.data()};
        float* ys[1] = {y.data()};
        p.connectAudio(xs, ys);
        p.controls[0] = 2.0f;
        p.controls[1] = 100.0f;
        unsigned after = 0;
        {
            host::FloatModeScope mode(hostMode);
            p.run(64);
            // Read inside the scope, because its end puts the test's own mode back and would hide
            // what the run left.
            after = host::floatModeBits();
        }
        EXPECT_EQ(after, hostMode);
        expectSameBits(y, host::lv2Reference(48000, runs, x), "subnormal input");
    }
}

// A reactivation starts the oscillator again; the controls keep their values.
TEST(Lv2Activate, ResetsTheEngine) {
    const std::vector<float> x = host::noise(1000, 9);
    host::Lv2Plugin p(plugin(1), 48000, 1);
    // The first buffer just receives the first pass; the comparison below is for the second.
    std::vector<float> first(1000), again(1000);
    const float* xs[1] = {x.data()};
    float* ys[1] = {first.data()};
    p.controls[0] = 8.0f;
    p.controls[1] = 100.0f;
    p.connectAudio(xs, ys);
    p.run(1000);
    p.d->deactivate(p.h);
    p.d->activate(p.h);
    // The second pass reads the same input from its start but writes elsewhere.
    ys[0] = again.data();
    p.connectAudio(xs, ys);
    p.run(1000);
    // After the reset the amount starts where its smoother stood, so only the
    // phase is new: compare with an engine reset at the same point.
    tremoloEngine e = host::activatedEngine(48000);
    pluginSetParameter(e, 0, 8.0f);
    pluginSetParameter(e, 1, 100.0f);
    std::vector<float> want(1000);
    {
        host::FloatModeScope mode;
        // This output is overwritten below. The pass is needed to bring the engine's amount to
        // where the plug-in's stood when it was reactivated.
        tremoloProcessOn(tremoloPath::reference, e, x.data(), want.data(), 1000);
        tremoloReset(e, 48000);
        tremoloProcessOn(tremoloPath::reference, e, x.data(), want.data(), 1000);
    }
    expectSameBits(again, want, "after deactivate and activate");
}

}  // namespace
