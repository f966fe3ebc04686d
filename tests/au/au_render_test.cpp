// What the Audio Unit renders, through the loaded module: at the validator's
// frame counts and sample rates, through a render callback and through a
// connection, into the host's buffers and into its own, with parameter events
// and ramps inside a render, bypassed and after a reset, bit for bit against
// the engine driven by the same rules; and every render that must fail
// failing with its error and writing nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/tremolo.h"
#include "host/au_host.h"
#include "host/float_mode.h"
#include "host/param_ids.h"
#include "host/reference.h"
#include "host/shared_buffers.h"

namespace {

using namespace au;
using host::AuSignal;
using host::AuUnit;
using host::kAmountId;
using host::kRateId;

// An id other than kRateId lands on row 1, so callers pass kRateId or kAmountId. The row indexes
// both Model::values and parameterInData, which have to stay in the same order.
std::size_t rowOf(AudioUnitParameterID id) { return id == kRateId ? 0 : 1; }

// The engine as the rules drive it: a plain value is adjusted (clamped) and
// reaches the engine only when it differs from the value held.
struct Model {
    tremoloEngine engine;
    // Row 0 is the rate, row 1 the amount. set compares against these numbers, so they must equal
    // what a freshly activated engine holds: a first set to 1 or 0 never reaches the engine.
    float values[2] = {1.0f, 0.0f};
    uint32_t channels;

    Model(double rate, uint32_t channelCount)
        : engine(host::activatedEngine(static_cast<float>(rate))), channels(channelCount) {}

    // Follows the unit's order: adjust first, then compare, then hand over. Two plain values that
    // adjust to the same number therefore count as no change, and the engine is not told twice.
    void set(AudioUnitParameterID id, float plain) {
        const std::size_t row = rowOf(id);
        // Lives until the return, so the adjustment and the engine call both run inside the scope,
        // as the engine does in run. The results are compared bit for bit, so the mode matters.
        host::FloatModeScope mode;
        const float adjusted = static_cast<float>(adjustPlainValue(parameterInData[row], plain));
        if (adjusted == values[row]) return;
        values[row] = adjusted;
        pluginSetParameter(engine, parameterInData[row].index, adjusted);
    }
    // Appends `n` samples of each channel's signal from `at`.
    void run(const AuSignal& signal, std::size_t at, uint32_t n, std::vector<float>* out) {
        host::FloatModeScope mode;
        const float* x[2];
        float* y[2];
        // A private copy of the input keeps the engine's input and output apart here, whatever
        // buffers the unit under test was given.
        std::vector<float> in[2];
        for (uint32_t c = 0; c < channels; ++c) {
            in[c].assign(signal.channels[c].begin() + static_cast<std::ptrdiff_t>(at),
                         signal.channels[c].begin() + static_cast<std::ptrdiff_t>(at + n));
            // The old size is where this run's samples begin. Repeated calls therefore build one
            // continuous signal per channel, to be compared with the renders that a test collects
            // the same way.
            const std::size_t from = out[c].size();
            out[c].resize(from + n);
            x[c] = in[c].data();
            // Taken after the resize, which may move the storage. Resizing the other channel's
            // vector in the next pass leaves this pointer valid.
            y[c] = out[c].data() + from;
        }
        // The engine is kept between calls, so runs of 100 and 233 frames continue one another,
        // with parameter changes made between them falling exactly on the cut.
        tremoloProcessChannels(engine, x, y, static_cast<int32_t>(channels), static_cast<int32_t>(n));
    }
};

// Channel 0 gets seed 11 and channel 1 seed 12, so that a unit that swaps its channels or copies
// one to both would not match.
AuSignal signalOf(std::size_t frames, uint32_t channels) {
    AuSignal s;
    for (uint32_t c = 0; c < channels; ++c) s.channels[c] = host::noise(frames, 11 + c);
    return s;
}

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN equals the same
// NaN. A size mismatch ends only this helper, and the calling test goes on with its failure
// recorded.
void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    EXPECT_EQ(host::bitsOf(got), host::bitsOf(want)) << what;
}

struct RenderCase {
    uint32_t frames;
    double rate;
};
// The validator's render runs.
const RenderCase kRenderRuns[] = {{512, 44100}, {64, 44100}, {64, 22050}, {137, 96000},
                                  {4096, 48000}, {4096, 192000}, {4096, 11025}, {1, 44100}};

TEST(AuRender, ValidatorRunsMatchTheEngine) {
    for (uint32_t channels : {1u, 2u}) {
        for (const RenderCase& r : kRenderRuns) {
            for (bool nullData : {false, true}) {
                // Several renders in a row show that the engine's state carries over from block to
                // block, which a single render could not.
                const uint32_t blocks = 5;
                AuSignal signal = signalOf(r.frames * blocks, channels);
                AuUnit unit;
                // The last argument is the largest frame count a render may ask for. 4096 covers
                // the longest entry of kRenderRuns.
                ASSERT_TRUE(unit.start(channels, r.rate, signal, 4096));
                ASSERT_EQ(unit.setParameter(kRateId, 4.5f), noErr);
                ASSERT_EQ(unit.setParameter(kAmountId, 60.0f), noErr);
                std::vector<float> out[2], want[2];
                // Each render appends to out, so the size check in expectSameBits also proves that
                // all five blocks delivered their frames.
                for (uint32_t b = 0; b < blocks; ++b) ASSERT_EQ(unit.render(r.frames, out, nullData), noErr);
                Model model(r.rate, channels);
                // Both values are set before the first run because the unit received them before
                // its first render.
                model.set(kRateId, 4.5f);
                model.set(kAmountId, 60.0f);
                for (uint32_t b = 0; b < blocks; ++b) model.run(signal, b * r.frames, r.frames, want);
                for (uint32_t c = 0; c < channels; ++c) expectSameBits(out[c], want[c], "render");
                // One pull of the input per render, no matter whether the host passed output
                // buffers.
                EXPECT_EQ(signal.calls, static_cast<int>(blocks));
                Float64 last = 0;
                ASSERT_EQ(unit.get(kPropLastRenderSampleTime, kScopeGlobal, 0, last), noErr);
                // The property holds the start time of the last render, not its end: five blocks
                // of 512 frames start at 0, 512, 1024, 1536 and 2048, so 2048 is expected.
                EXPECT_EQ(last, static_cast<double>(r.frames * (blocks - 1)));
            }
        }
    }
}

// A pointer the unit puts into a null output buffer: the input's (in place)
// or, with in-place processing off, one of its own.
TEST(AuRender, NullOutputBuffers) {
    for (uint32_t inPlace : {1u, 0u}) {
        AuSignal signal = signalOf(256, 2);
        AuUnit unit;
        ASSERT_EQ(unit.set(kPropInPlaceProcessing, kScopeGlobal, 0, inPlace), noErr);
        ASSERT_TRUE(unit.start(2, 48000, signal, 256));
        ASSERT_EQ(unit.setParameter(kAmountId, 100.0f), noErr);
        // AudioBufferList is declared with a single buffer, so a two-channel list is laid out by
        // hand and cast at the call. Each buffer has one channel, no bytes and a null pointer for
        // the unit to fill in.
        struct {
            uint32_t count;
            AudioBuffer buffers[2];
        } list{2, {{1, 0, nullptr}, {1, 0, nullptr}}};
        AudioTimeStamp stamp{};
        std::vector<float*> seen;
        // Wraps the signal's own callback and notes which input buffers were in use.
        struct Spy {
            static OSStatus proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, uint32_t bus,
                                 uint32_t frames, AudioBufferList* data) {
                auto* spy = static_cast<std::pair<AuSignal*, std::vector<float*>*>*>(refCon);
                const OSStatus status = AuSignal::callback(spy->first, flags, ts, bus, frames, data);
                // Read after the inner callback has returned, so that the pointers noted are the
                // ones it left in the list.
                for (uint32_t c = 0; c < data->mNumberBuffers; ++c)
                    spy->second->push_back(static_cast<float*>(data->mBuffers[c].mData));
                return status;
            }
        };
        // The unit gets only the address of this pair, so it has to stay alive through the render
        // below.
        std::pair<AuSignal*, std::vector<float*>*> spy{&signal, &seen};
        ASSERT_EQ(unit.set(kPropSetRenderCallback, kScopeInput, 0, AURenderCallbackStruct{&Spy::proc, &spy}), noErr);
        ASSERT_EQ(unit.method<RenderProc>(kSelectRender)(unit.self(), nullptr, &stamp, 0, 256,
                                                         reinterpret_cast<AudioBufferList*>(&list)),
                  noErr);
        // Two entries mean one pull with two buffers. A second pull would have added two more.
        ASSERT_EQ(seen.size(), 2u);
        for (uint32_t c = 0; c < 2; ++c) {
            // The list went in with a size of 0, so the 1024 bytes expected here were written by
            // the unit.
            EXPECT_EQ(list.buffers[c].mDataByteSize, 256u * 4);
            ASSERT_NE(list.buffers[c].mData, nullptr);
            // Checks both directions: in place, the output pointer must be the input's, and with
            // it off the two must differ.
            EXPECT_EQ(list.buffers[c].mData == seen[c], inPlace == 1) << "channel " << c;
        }
        std::vector<float> want[2];
        Model model(48000, 2);
        model.set(kAmountId, 100.0f);
        model.run(signal, 0, 256, want);
        for (uint32_t c = 0; c < 2; ++c) {
            // The samples lie in memory the test does not own, so they are copied out while the
            // unit still exists and before another render.
            const auto* data = static_cast<const float*>(list.buffers[c].mData);
            expectSameBits(std::vector<float>(data, data + 256), want[c], "null buffers");
        }
    }
}

// The input from a source unit: this effect itself at Amount 0, which passes
// its callback's signal through bit for bit.
TEST(AuRender, InputThroughAConnection) {
    for (uint32_t channels : {1u, 2u}) {
        AuSignal signal = signalOf(4 * 300, channels);
        AuUnit source;
        // The source's Amount is never set and stays at 0, which makes it a plain pass-through of
        // the signal.
        ASSERT_TRUE(source.start(channels, 96000, signal, 512));
        AuUnit unit;
        // This unit is configured step by step instead of through start, because its input must
        // come from the connection. The frame limit and the output format go in before initialize.
        ASSERT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{512}), noErr);
        ASSERT_EQ(unit.set(kPropStreamFormat, kScopeOutput, 0, AuUnit::format(channels, 96000)), noErr);
        // The connection brings the source's format to the input.
        ASSERT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{source.unit(), 0, 0}), noErr);
        AudioStreamBasicDescription in{};
        ASSERT_EQ(unit.get(kPropStreamFormat, kScopeInput, 0, in), noErr);
        EXPECT_EQ(in.mChannelsPerFrame, channels);
        EXPECT_EQ(in.mSampleRate, 96000.0);
        ASSERT_EQ(unit.initialize(), noErr);
        ASSERT_EQ(unit.setParameter(kAmountId, 75.0f), noErr);
        std::vector<float> out[2], want[2];
        for (int b = 0; b < 4; ++b) {
            source.sampleTime = unit.sampleTime;
            // Blocks 0 and 2 use the host's output buffers, blocks 1 and 3 pass null ones, so the
            // engine's state has to carry over between the two ways.
            ASSERT_EQ(unit.render(300, out, b % 2 == 1, channels), noErr);
        }
        Model model(96000, channels);
        model.set(kAmountId, 75.0f);
        // One run of 1200 frames against four renders of 300: the result must not depend on how
        // the signal is cut into blocks. Only one engine is modelled, since the source changes
        // nothing.
        model.run(signal, 0, 1200, want);
        for (uint32_t c = 0; c < channels; ++c) expectSameBits(out[c], want[c], "connection");
        // Disconnected: no input.
        ASSERT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{nullptr, 0, 0}), noErr);
        // Without a source or a callback the render reports the missing input instead of producing
        // silence.
        EXPECT_EQ(unit.render(300, out, false, channels), kAudioUnitErr_NoConnection);
    }
    // A source whose format the effect does not take refuses the connection.
    AuSignal signal = signalOf(64, 1);
    AuUnit source;
    // One channel here against two on the initialized unit below, with equal rates, so the channel
    // count alone is what makes the formats differ.
    ASSERT_EQ(source.set(kPropStreamFormat, kScopeOutput, 0, AuUnit::format(1, 44100)), noErr);
    AuUnit unit;
    ASSERT_EQ(unit.setFormat(2, 44100), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    EXPECT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{source.unit(), 0, 0}),
              kAudioUnitErr_PropertyNotWritable);
    // The last two fields are the source's output and the destination's input. This call names
    // input 1 and the next one output 1, and neither element exists.
    EXPECT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{source.unit(), 0, 1}),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{source.unit(), 1, 0}),
              kAudioUnitErr_InvalidElement);
}

// While a connection feeds the input, its source decides the input's format:
// the host cannot write another one there, the output stays writable.
TEST(AuRender, ConnectedInputFormatIsTheSources) {
    // Neither unit is initialized in this test, so a refusal here comes from the connection and
    // not from an initialized state.
    AuUnit source;
    ASSERT_EQ(source.set(kPropStreamFormat, kScopeOutput, 0, AuUnit::format(2, 48000)), noErr);
    AuUnit unit;
    ASSERT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{source.unit(), 0, 0}), noErr);
    const AudioStreamBasicDescription sources = AuUnit::format(2, 48000);
    for (AudioUnitPropertyID id : {kPropStreamFormat, kPropSampleRate}) {
        uint32_t size = 0;
        // Starts at 1, so the 0 expected for the input must have been written by the call, as must
        // the 1 expected for the output afterwards.
        Boolean writable = 1;
        ASSERT_EQ(unit.propertyInfo(id, kScopeInput, 0, &size, &writable), noErr);
        EXPECT_EQ(writable, 0) << id;
        ASSERT_EQ(unit.propertyInfo(id, kScopeOutput, 0, &size, &writable), noErr);
        EXPECT_EQ(writable, 1) << id;
    }
    // A mono format and a rate of 44100 both contradict the stereo source at 48000, so each of the
    // two properties is refused.
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(1, 48000)), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeInput, 0, Float64{44100}), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, sources), noErr);  // the same: no change
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeInput, 0, Float64{48000}), noErr);
    AudioStreamBasicDescription in{};
    ASSERT_EQ(unit.get(kPropStreamFormat, kScopeInput, 0, in), noErr);
    // The whole structure is compared, which works because its fields leave no padding: one 8-byte
    // rate followed by eight 4-byte fields.
    EXPECT_EQ(std::memcmp(&in, &sources, sizeof in), 0);
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeOutput, 0, sources), noErr);
    // Disconnected, the host writes it again.
    ASSERT_EQ(unit.set(kPropMakeConnection, kScopeInput, 0, AudioUnitConnection{nullptr, 0, 0}), noErr);
    // The same mono write that was refused while the connection stood.
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(1, 48000)), noErr);
}

// A callback that puts its own buffers into the list, and one that gets none
// to fill because the host said it brings its own.
TEST(AuRender, InputBuffersOfTheProvider) {
    // In the first pass the callback swaps in its own pointers. In the second the unit is told not
    // to allocate input buffers, and the signal's replaceBuffers stays off.
    for (bool hostAllocates : {false, true}) {
        AuSignal signal = signalOf(512, 2);
        signal.replaceBuffers = !hostAllocates;
        AuUnit unit;
        // Set before start, which leaves the unit initialized and ready to render.
        if (hostAllocates) ASSERT_EQ(unit.set(kPropShouldAllocateBuffer, kScopeInput, 0, uint32_t{0}), noErr);
        ASSERT_TRUE(unit.start(2, 44100, signal, 512));
        ASSERT_EQ(unit.setParameter(kAmountId, 20.0f), noErr);
        std::vector<float> out[2], want[2];
        // The output buffers are null as well, so the unit cannot fall back on host output memory
        // for the input.
        ASSERT_EQ(unit.render(512, out, true), noErr);
        Model model(44100, 2);
        model.set(kAmountId, 20.0f);
        model.run(signal, 0, 512, want);
        for (uint32_t c = 0; c < 2; ++c) expectSameBits(out[c], want[c], "provider buffers");
    }
}

struct FailureCase {
    const char* what;
    OSStatus status;
};

// Each failing render leaves the host's buffers as they were and is the last
// render error, read once.
TEST(AuRender, FailuresWriteNothing) {
    AuSignal signal = signalOf(2048, 2);
    AuUnit unit;
    // Only the format and the callback are set up. The unit stays uninitialized for the first
    // render and keeps its default frame limit for the later ones.
    ASSERT_EQ(unit.setFormat(2, 44100), noErr);
    ASSERT_EQ(unit.feed(signal), noErr);
    // Renders from time 0 into buffers filled with -7. The buffer count and byte size are separate
    // from the frame count, so that a list can be described wrongly on purpose while the real
    // memory is always large enough.
    auto renderInto = [&](uint32_t frames, uint32_t count, uint32_t bytes, std::vector<float> (&host)[2]) {
        struct {
            uint32_t count;
            AudioBuffer buffers[2];
        } list{count, {}};
        for (uint32_t c = 0; c < 2; ++c) {
            host[c].assign(frames, -7.0f);
            // Both entries are filled in even when count is 1, so a unit that ignored the count
            // would be caught writing to the second buffer.
            list.buffers[c] = {1, bytes, host[c].data()};
        }
        AudioTimeStamp stamp{};
        return unit.method<RenderProc>(kSelectRender)(unit.self(), nullptr, &stamp, 0, frames,
                                                      reinterpret_cast<AudioBufferList*>(&list));
    };
    // -7 is exactly representable as a float, so a direct comparison is enough to tell whether a
    // sample was written.
    auto untouched = [](const std::vector<float> (&host)[2]) {
        for (const auto& channel : host)
            for (float v : channel)
                if (v != -7.0f) return false;
        return true;
    };
    auto lastError = [&] {
        // Starts at a value that is not noErr, so a noErr result has to come from the unit.
        OSStatus error = 1;
        EXPECT_EQ(unit.get(kPropLastRenderError, kScopeGlobal, 0, error), noErr);
        return error;
    };
    std::vector<float> host[2];
    // 512 frames of 4 bytes are 2048 bytes: the list itself is correct and only the missing
    // initialization can fail.
    EXPECT_EQ(renderInto(512, 2, 2048, host), kAudioUnitErr_Uninitialized);
    EXPECT_TRUE(untouched(host));
    EXPECT_EQ(lastError(), kAudioUnitErr_Uninitialized);
    // The read just before cleared the stored error.
    EXPECT_EQ(lastError(), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    // One frame above the default limit of 1156, with the byte size matching, so the frame count
    // is the only thing wrong. The limit itself renders further down.
    EXPECT_EQ(renderInto(1157, 2, 1157 * 4, host), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_TRUE(untouched(host));
    // One buffer for a two-channel format.
    EXPECT_EQ(renderInto(512, 1, 2048, host), kAudio_ParamError);
    EXPECT_TRUE(untouched(host));
    // One byte short of the 2048 that 512 frames need.
    EXPECT_EQ(renderInto(512, 2, 2047, host), kAudio_ParamError);
    EXPECT_TRUE(untouched(host));
    // The first error waits until it is read.
    EXPECT_EQ(lastError(), kAudioUnitErr_TooManyFramesToProcess);
    signal.failWith = -1234;
    // The callback's own status comes back unchanged, even though it is not one of the Audio Unit
    // error codes.
    EXPECT_EQ(renderInto(512, 2, 2048, host), -1234);
    EXPECT_TRUE(untouched(host));
    EXPECT_EQ(lastError(), -1234);
    signal.failWith = noErr;
    // A null value of size 0 removes the callback, which leaves the input without a provider.
    ASSERT_EQ(unit.setProperty(kPropSetRenderCallback, kScopeInput, 0, nullptr, 0), noErr);
    EXPECT_EQ(renderInto(512, 2, 2048, host), kAudioUnitErr_NoConnection);
    EXPECT_TRUE(untouched(host));
    ASSERT_EQ(unit.feed(signal), noErr);
    // Exactly the default limit. This success also shows that the earlier failures did not leave
    // the unit unable to render.
    EXPECT_EQ(renderInto(1156, 2, 1156 * 4, host), noErr);
    EXPECT_FALSE(untouched(host));
    AudioTimeStamp stamp{};
    // A null buffer list is refused with a valid time stamp, and in the next call together with a
    // null one.
    EXPECT_EQ(unit.method<RenderProc>(kSelectRender)(unit.self(), nullptr, &stamp, 0, 64, nullptr), kAudio_ParamError);
    EXPECT_EQ(unit.method<RenderProc>(kSelectRender)(unit.self(), nullptr, nullptr, 0, 64, nullptr), kAudio_ParamError);
}

// Immediate events at their offsets, in list order at one offset, and past
// the end of the render (after it); a SetParameter applies at the start.
TEST(AuRender, ImmediateEventsAtTheirSamples) {
    for (uint32_t channels : {1u, 2u}) {
        AuSignal signal = signalOf(1024, channels);
        AuUnit unit;
        ASSERT_TRUE(unit.start(channels, 48000, signal, 512));
        ASSERT_EQ(unit.setParameter(kAmountId, 30.0f), noErr);
        // Two events share offset 333, so the later one in the list, 55, must win. Offset 511
        // reaches just the last sample, and offset 600 lies behind the 512 frames of the render.
        ASSERT_EQ(unit.schedule({host::immediateEvent(kAmountId, 0, 90.0f), host::immediateEvent(kRateId, 100, 9.0f),
                                 host::immediateEvent(kAmountId, 333, 10.0f), host::immediateEvent(kAmountId, 333, 55.0f),
                                 host::immediateEvent(kRateId, 511, 0.5f), host::immediateEvent(kAmountId, 600, 5.0f)}),
                  noErr);
        std::vector<float> out[2], want[2];
        ASSERT_EQ(unit.render(512, out), noErr);
        ASSERT_EQ(unit.render(512, out), noErr);  // the events were for the first render only
        Model model(48000, channels);
        model.set(kAmountId, 30.0f);
        // The event at offset 0 comes after the SetParameter and before the first sample, so 30 is
        // replaced before it is heard. The model still passes both values on, in that order.
        model.set(kAmountId, 90.0f);
        model.run(signal, 0, 100, want);
        model.set(kRateId, 9.0f);
        // The runs follow the event offsets: 100, then 333 - 100 = 233, then 511 - 333 = 178, then
        // 1, together the 512 frames of the first render.
        model.run(signal, 100, 233, want);
        model.set(kAmountId, 10.0f);
        model.set(kAmountId, 55.0f);
        model.run(signal, 333, 178, want);
        model.set(kRateId, 0.5f);
        model.run(signal, 511, 1, want);
        // The event at 600 takes effect between the two renders. It is not moved to sample 600 -
        // 512 = 88 of the second one.
        model.set(kAmountId, 5.0f);
        model.run(signal, 512, 512, want);
        for (uint32_t c = 0; c < channels; ++c) expectSameBits(out[c], want[c], "immediate events");
        float amount = 0;
        ASSERT_EQ(unit.getParameter(kAmountId, amount), noErr);
        // The host reads back the value of the last event, including the one that lay past the
        // end.
        EXPECT_EQ(amount, 5.0f);
    }
}

// A ramp in the model: cut where it starts, then every 64 frames and at its
// end, each cut taking the value it has reached there.
void modelRamp(Model& model, const AuSignal& signal, std::size_t at, uint32_t frames, int64_t start, uint32_t duration,
               float from, float to, AudioUnitParameterID id, std::vector<float>* want) {
    // Counted from the start of this block, as is start, which is negative for a ramp that began
    // in an earlier block.
    int64_t position = 0;
    const int64_t end = start + duration;
    // From the end on it returns the target exactly, without rounding. That also covers a duration
    // of 0, where the division would otherwise be by zero. A ramp from 0 to 100 over 512 frames
    // gives 12.5 at frame 64.
    auto valueAt = [&](int64_t p) {
        if (p >= end) return to;
        return static_cast<float>(static_cast<double>(from) + (static_cast<double>(to) - from) *
                                                                  (static_cast<double>(p - start) / duration));
    };
    // A ramp already under way enters with the value it has reached: from 0.5 to 12 over 400
    // frames with start -200 it stands halfway, at 6.25. One that ended before the block gives its
    // target at once.
    if (start <= 0) model.set(id, valueAt(0));
    while (position < frames) {
        // Picks the next cut. For start 100 and duration 300 in a block of 512 the cuts are 100,
        // 164, 228, 292, 356, 400 and 512: the last step of the ramp is shortened to meet its end.
        int64_t next = frames;
        if (position < start) next = std::min<int64_t>(next, start);
        else if (position < end) next = std::min<int64_t>(next, std::min<int64_t>(end, position + 64));
        model.run(signal, at + static_cast<std::size_t>(position), static_cast<uint32_t>(next - position), want);
        // The value is also set when the cut is the end of the block, where no sample follows. The
        // model then holds what the unit must report after the render, and what the next block
        // begins with.
        position = next;
        if (position >= start) model.set(id, valueAt(position));
    }
}

TEST(AuRender, RampsMoveLinearlyAndEndOnTheirValue) {
    struct Ramp {
        int32_t start;
        uint32_t duration;
        float from, to;
        AudioUnitParameterID id;
    };
    // In order: a ramp over the whole block, one inside it, one begun earlier, a jump with no
    // duration, one that runs past the block, one that ended before it, and one whose target of
    // 150 goes through the value adjustment.
    const Ramp ramps[] = {{0, 512, 0.0f, 100.0f, kAmountId},  {100, 300, 80.0f, 20.0f, kAmountId},
                          {-200, 400, 0.5f, 12.0f, kRateId},  {10, 0, 0.0f, 64.0f, kAmountId},
                          {400, 1000, 10.0f, 90.0f, kAmountId}, {-1000, 500, 3.0f, 7.0f, kRateId},
                          {0, 37, 0.0f, 150.0f, kAmountId}};
    for (const Ramp& r : ramps) {
        AuSignal signal = signalOf(512, 1);
        AuUnit unit;
        ASSERT_TRUE(unit.start(1, 44100, signal, 512));
        ASSERT_EQ(unit.setParameter(kAmountId, 50.0f), noErr);
        ASSERT_EQ(unit.schedule({host::rampEvent(r.id, r.start, r.duration, r.from, r.to)}), noErr);
        std::vector<float> out[2], want[2];
        ASSERT_EQ(unit.render(512, out), noErr);
        Model model(44100, 1);
        model.set(kAmountId, 50.0f);
        modelRamp(model, signal, 0, 512, r.start, r.duration, r.from, r.to, r.id, want);
        expectSameBits(out[0], want[0], "ramp");
        float value = 0;
        ASSERT_EQ(unit.getParameter(r.id, value), noErr);
        // Holds for a ramp cut off by the end of the block too: from 10 to 90 over 1000 frames,
        // begun at 400, it has covered 112 frames by then.
        EXPECT_EQ(value, model.values[rowOf(r.id)]) << r.start << " " << r.duration;
        // Leaves out just the ramp that would end at frame 1400. The others must stand on their
        // adjusted target, which is checked here without the model's ramp arithmetic.
        if (r.start + static_cast<int64_t>(r.duration) <= 512) {
            EXPECT_EQ(value, static_cast<float>(adjustPlainValue(parameterInData[rowOf(r.id)], r.to)));
        }
    }
}

// A host re-schedules a ramp every render for its whole duration, the start
// offset counting back: the ramp goes on from where it got to.
TEST(AuRender, RampAcrossRenders) {
    AuSignal signal = signalOf(4 * 256, 2);
    AuUnit unit;
    ASSERT_TRUE(unit.start(2, 44100, signal, 256));
    std::vector<float> out[2], want[2];
    for (int b = 0; b < 4; ++b) {
        // The offsets are 100, -156, -412 and -668. They all describe the same ramp, from frame
        // 100 to frame 800 of the whole signal, so it ends 32 frames into the fourth render.
        ASSERT_EQ(unit.schedule({host::rampEvent(kAmountId, 100 - 256 * b, 700, 0.0f, 100.0f)}), noErr);
        ASSERT_EQ(unit.render(256, out), noErr);
    }
    Model model(44100, 2);
    // One model goes through all four blocks, with the 64-frame steps counted anew from the start
    // of each, since modelRamp counts its positions per block.
    for (int b = 0; b < 4; ++b) modelRamp(model, signal, 256 * b, 256, 100 - 256 * b, 700, 0.0f, 100.0f, kAmountId, want);
    for (uint32_t c = 0; c < 2; ++c) expectSameBits(out[c], want[c], "ramp across renders");
    float value = 0;
    ASSERT_EQ(unit.getParameter(kAmountId, value), noErr);
    EXPECT_EQ(value, 100.0f);
}

TEST(AuRender, RefusedEventsScheduleNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Takes the event by value, so each case changes one field of its own copy and good stays
    // usable for the next.
    auto bad = [](AudioUnitParameterEvent e, void (*change)(AudioUnitParameterEvent&)) {
        change(e);
        return e;
    };
    // An Amount of 100 would change the output clearly if it were applied, which the comparison
    // with the raw signal relies on.
    const AudioUnitParameterEvent good = host::immediateEvent(kAmountId, 0, 100.0f);
    struct Case {
        AudioUnitParameterEvent event;
        OSStatus status;
    };
    const Case cases[] = {
        {bad(good, [](AudioUnitParameterEvent& e) { e.scope = kScopeInput; }), kAudioUnitErr_InvalidScope},
        {bad(good, [](AudioUnitParameterEvent& e) { e.element = 1; }), kAudioUnitErr_InvalidElement},
        {bad(good, [](AudioUnitParameterEvent& e) { e.parameter = 99; }), kAudioUnitErr_InvalidParameter},
        {bad(good, [](AudioUnitParameterEvent& e) { e.eventType = 3; }), kAudio_ParamError},
        {host::immediateEvent(kAmountId, 0, nan), kAudioUnitErr_InvalidParameterValue},
        {host::rampEvent(kAmountId, 0, 10, 0.0f, std::numeric_limits<float>::infinity()),
         kAudioUnitErr_InvalidParameterValue},
    };
    for (const Case& c : cases) {
        AuSignal signal = signalOf(128, 1);
        AuUnit unit;
        ASSERT_TRUE(unit.start(1, 44100, signal, 128));
        // The valid event comes first in the list, so a unit that applied events until it met the
        // bad one would fail the comparison below.
        EXPECT_EQ(unit.schedule({good, c.event}), c.status);
        std::vector<float> out[2];
        ASSERT_EQ(unit.render(128, out), noErr);
        expectSameBits(out[0], signal.channels[0], "nothing scheduled: Amount 0 passes the signal");
    }
    AuUnit unit;
    // A null list is an error when the count says it has events, and is accepted when the count is
    // 0.
    EXPECT_EQ(unit.method<ScheduleParametersProc>(kSelectScheduleParameters)(unit.self(), nullptr, 2), kAudio_ParamError);
    EXPECT_EQ(unit.method<ScheduleParametersProc>(kSelectScheduleParameters)(unit.self(), nullptr, 0), noErr);
    // More than one render holds: refused whole.
    std::vector<AudioUnitParameterEvent> many(257, good);
    // Each of the 257 events is valid on its own, so the refusal can only be about their number.
    EXPECT_EQ(unit.schedule(many), kAudio_MemFullError);
}

// Bypassed, the output is the input bit for bit (still pulled); leaving
// bypass starts the engine over, as a reset does.
TEST(AuRender, BypassAndReset) {
    for (bool byReset : {false, true}) {
        // Three blocks of 400: the first is rendered normally, and the bypassed pass goes through
        // the second and third.
        AuSignal signal = signalOf(3 * 400, 2);
        AuUnit unit;
        ASSERT_TRUE(unit.start(2, 44100, signal, 400));
        ASSERT_EQ(unit.setParameter(kAmountId, 80.0f), noErr);
        ASSERT_EQ(unit.setParameter(kRateId, 6.0f), noErr);
        std::vector<float> out[2], want[2];
        ASSERT_EQ(unit.render(400, out), noErr);
        if (byReset) {
            ASSERT_EQ(unit.reset(), noErr);
        } else {
            ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{1}), noErr);
            std::vector<float> bypassed[2];
            for (bool nullData : {false, true}) {
                // Cleared for each pass, since render appends and the comparison expects a single
                // block.
                bypassed[0].clear(), bypassed[1].clear();
                ASSERT_EQ(unit.render(400, bypassed, nullData), noErr);
                for (uint32_t c = 0; c < 2; ++c)
                    expectSameBits(bypassed[c],
                                   std::vector<float>(signal.channels[c].begin() + 400 + (nullData ? 400 : 0),
                                                      signal.channels[c].begin() + 800 + (nullData ? 400 : 0)),
                                   "bypassed");
            }
            // One normal render and two bypassed ones, each of which still pulled its input.
            EXPECT_EQ(signal.calls, 3);
            // Goes back to the second block, so that the render after bypass reads the same input
            // as the one after a reset, and one expectation serves both cases.
            unit.sampleTime = 400;
            ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{0}), noErr);
        }
        ASSERT_EQ(unit.render(400, out), noErr);
        Model first(44100, 2);
        first.set(kAmountId, 80.0f);
        first.set(kRateId, 6.0f);
        first.run(signal, 0, 400, want);
        Model again(44100, 2);  // the engine with its values, reset as at an activation
        again.set(kAmountId, 80.0f);
        again.set(kRateId, 6.0f);
        // The values go in before the reset, so the second block starts from an engine that was
        // reset while already holding them.
        tremoloReset(again.engine, 44100.0f);
        // Appends to the first block's output. The expected 800 frames are thus a normal block
        // followed by one from a restarted engine.
        again.run(signal, 400, 400, want);
        for (uint32_t c = 0; c < 2; ++c) expectSameBits(out[c], want[c], byReset ? "reset" : "after bypass");
    }
}

// The provider hands the unit input buffers that the host's output buffers
// share or overlap in every layout of the other formats' tests: each output is
// the mono render of its own channel's input as it was before the render.
// Bypassed, each output is its own channel's input as it was.
TEST(AuRender, SharedBuffersEachChannelTheMonoRenderOfItsInput) {
    constexpr uint32_t kFrames = 301;
    for (const host::SharedLayout& layout : host::kSharedLayouts)
    for (bool bypassed : {false, true}) {
        SCOPED_TRACE(std::string(layout.what) + (bypassed ? ", bypassed" : ""));
        // Built anew for each case, because a render overwrites the memory that its inputs share
        // with its outputs.
        host::SharedBuffers buffers(layout, kFrames);
        // Points the unit's input list at the prepared buffers instead of copying samples into it,
        // so that the overlap with the outputs really reaches the unit.
        struct Provider {
            const float* const* x;
            static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t,
                                 uint32_t frames, AudioBufferList* data) {
                for (uint32_t c = 0; c < data->mNumberBuffers; ++c) {
                    // The list's pointers are not const, hence the cast. Where the layouts
                    // overlap, the unit's output writes change this memory.
                    data->mBuffers[c].mData = const_cast<float*>(static_cast<Provider*>(refCon)->x[c]);
                    data->mBuffers[c].mDataByteSize = frames * sizeof(float);
                }
                return noErr;
            }
        } provider{buffers.x};
        // start asks for a signal, but the callback set next takes its place at the input.
        AuSignal unused;
        AuUnit unit;
        ASSERT_TRUE(unit.start(2, 48000, unused, kFrames));
        ASSERT_EQ(unit.set(kPropSetRenderCallback, kScopeInput, 0, AURenderCallbackStruct{&Provider::proc, &provider}),
                  noErr);
        ASSERT_EQ(unit.setParameter(kRateId, 7.0f), noErr);
        ASSERT_EQ(unit.setParameter(kAmountId, 90.0f), noErr);
        ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{bypassed ? 1u : 0u}), noErr);
        // Worked out before the render, while the inputs still hold their original samples. Each
        // channel is run through a mono model of its own, so that any influence between the
        // channels shows up as a difference.
        const auto want = buffers.expected([&](const std::vector<float>& x) {
            if (bypassed) return x;
            Model model(48000, 1);
            model.set(kRateId, 7.0f);
            model.set(kAmountId, 90.0f);
            AuSignal one;
            one.channels[0] = x;
            std::vector<float> out[2];
            model.run(one, 0, kFrames, out);
            return out[0];
        });
        struct {
            uint32_t count;
            AudioBuffer b[2];
        } list{2, {{1, kFrames * 4, buffers.y[0]}, {1, kFrames * 4, buffers.y[1]}}};
        AudioTimeStamp stamp{};
        ASSERT_EQ(unit.method<RenderProc>(kSelectRender)(unit.self(), nullptr, &stamp, 0, kFrames,
                                                         reinterpret_cast<AudioBufferList*>(&list)),
                  noErr);
        EXPECT_EQ(buffers.difference(want), "");
    }
}

// Keeps the flags of each notification in the order of the calls. It does no locking, so a test
// reads the list only when no render is running.
struct Notes {
    std::vector<AudioUnitRenderActionFlags> flags;
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, uint32_t, uint32_t,
                         AudioBufferList*) {
        static_cast<Notes*>(refCon)->flags.push_back(*flags);
        return noErr;
    }
};

TEST(AuRender, RenderNotificationsBeforeAndAfter) {
    AuSignal signal = signalOf(128, 1);
    AuUnit unit;
    Notes notes;
    ASSERT_EQ(unit.addRenderNotify(&Notes::proc, &notes), noErr);
    ASSERT_TRUE(unit.start(1, 44100, signal, 64));
    ASSERT_EQ(unit.render(64), noErr);
    // One frame above the limit given to start. The failed render still notifies twice, and the
    // second call carries the error flag beside the post-render one.
    EXPECT_EQ(unit.render(65), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(notes.flags, (std::vector<AudioUnitRenderActionFlags>{
                               kRenderActionPreRender, kRenderActionPostRender, kRenderActionPreRender,
                               kRenderActionPostRender | kRenderActionPostRenderError}));
    // Removal names both the function and its context pointer, the same pair that was added.
    ASSERT_EQ(unit.method<RenderNotifyProc>(kSelectRemoveRenderNotify)(unit.self(), &Notes::proc, &notes), noErr);
    ASSERT_EQ(unit.render(64), noErr);
    EXPECT_EQ(notes.flags.size(), 4u);
}

// A host may change its render notifications from inside one, on the render
// thread (to listen for one render only, say): the render goes on, the change
// takes effect from the next notification round.
struct SelfEditingNote {
    AuUnit* unit = nullptr;
    Notes* added = nullptr;
    int calls = 0;
    // Both start at -1, so a noErr found later can only have been stored by the calls made inside
    // the notification.
    OSStatus removed = -1, adding = -1;
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, uint32_t,
                         AudioBufferList*) {
        auto* note = static_cast<SelfEditingNote*>(refCon);
        // Only the first call edits the list. A wrongly repeated call would raise the count
        // without adding or removing anything again.
        if (++note->calls == 1) {
            note->adding = note->unit->addRenderNotify(&Notes::proc, note->added);
            note->removed = note->unit->method<RenderNotifyProc>(kSelectRemoveRenderNotify)(note->unit->self(),
                                                                                           &SelfEditingNote::proc, note);
        }
        return noErr;
    }
};

TEST(AuRender, RenderNotificationsChangedFromInsideOne) {
    AuSignal signal = signalOf(256, 1);
    AuUnit unit;
    Notes added;
    SelfEditingNote note{&unit, &added};
    ASSERT_EQ(unit.addRenderNotify(&SelfEditingNote::proc, &note), noErr);
    ASSERT_TRUE(unit.start(1, 44100, signal, 64));
    // A render that never returns fails the test instead of hanging it.
    std::promise<OSStatus> first;
    std::future<OSStatus> done = first.get_future();
    // Detached because a stuck render could never be joined. The references to locals stay valid,
    // as the test either waits for the result or ends the process.
    std::thread([&unit, &first] { first.set_value(unit.render(64)); }).detach();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the render hangs when a notification adds or removes one";
        std::fflush(nullptr);
        // Ends the process without running destructors, since the stuck thread may still be using
        // the unit. The output is flushed first, because this exit need not do it and the failure
        // message could be lost.
        std::_Exit(1);
    }
    EXPECT_EQ(done.get(), noErr);
    EXPECT_EQ(note.adding, noErr);
    EXPECT_EQ(note.removed, noErr);
    EXPECT_EQ(note.calls, 1);  // removed before the post-render round
    // Added during the pre-render round, it misses that round and is first called in the
    // post-render one.
    EXPECT_EQ(added.flags, (std::vector<AudioUnitRenderActionFlags>{kRenderActionPostRender}));
    ASSERT_EQ(unit.render(64), noErr);
    EXPECT_EQ(note.calls, 1);
    // The second render adds a full pair, so the list now holds one post-render entry followed by
    // a pre-render and a post-render one.
    EXPECT_EQ(added.flags, (std::vector<AudioUnitRenderActionFlags>{kRenderActionPostRender, kRenderActionPreRender,
                                                                    kRenderActionPostRender}));
}

// A notification that takes itself out and puts itself back at every call,
// on the render thread, while the control thread adds and removes another
// one: no render waits for good, and the list ends as the changes left it.
struct Rejoining {
    AuUnit* unit = nullptr;
    // Atomic because the render thread counts it up while the test's thread may read it.
    std::atomic<int> calls{0};
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, uint32_t,
                         AudioBufferList*) {
        auto* r = static_cast<Rejoining*>(refCon);
        ++r->calls;
        // Taking itself out and going back in leaves the list with the same entry, so the
        // post-render round of the same render still has it to call.
        r->unit->method<RenderNotifyProc>(kSelectRemoveRenderNotify)(r->unit->self(), &Rejoining::proc, r);
        r->unit->addRenderNotify(&Rejoining::proc, r);
        return noErr;
    }
};

TEST(AuRenderConcurrency, RenderNotificationsChangedWhileRendering) {
    AuSignal signal = signalOf(64, 1);
    AuUnit unit;
    Rejoining rejoining;
    rejoining.unit = &unit;
    Notes other;
    ASSERT_EQ(unit.addRenderNotify(&Rejoining::proc, &rejoining), noErr);
    ASSERT_TRUE(unit.start(1, 44100, signal, 64));
    std::atomic<bool> stop{false};
    // Both threads count failures. The number of renders lets the control thread see that a render
    // has finished.
    std::atomic<int> failures{0}, renders{0};
    std::thread renderer([&] {
        while (!stop.load()) {
            // The signal is just 64 frames long, so each render starts again at time 0.
            unit.sampleTime = 0;
            if (unit.render(64) != noErr) ++failures;
            ++renders;
        }
    });
    const auto remove = unit.method<RenderNotifyProc>(kSelectRemoveRenderNotify);
    for (int i = 0; i < 1000; ++i) {
        if (unit.addRenderNotify(&Notes::proc, &other) != noErr) ++failures;
        // In every second pass the thread gives way while the other notification is in the list,
        // so that a render has a chance to meet it there.
        if (i % 2 == 0) std::this_thread::yield();
        if (remove(unit.self(), &Notes::proc, &other) != noErr) ++failures;
        // Now and then a render between two changes.
        for (const int seen = renders.load(); i % 4 == 0 && renders.load() == seen;) std::this_thread::yield();
    }
    stop = true;
    // After the join no render is running, so the plain vector in other and the unit's sample time
    // can be used from this thread.
    renderer.join();
    EXPECT_EQ(failures.load(), 0);
    // Only the one that rejoins is left: one more render calls it before and after.
    other.flags.clear();
    const int before = rejoining.calls.load();
    ASSERT_EQ(unit.render(64), noErr);
    // One call before and one after the render. Fewer would mean that a rejoin was lost, more that
    // an entry was left in the list twice.
    EXPECT_EQ(rejoining.calls.load() - before, 2);
    // Its last change was a removal, so a single call here would mean that the removal had been
    // undone by the other thread's edits.
    EXPECT_TRUE(other.flags.empty());
}

}  // namespace
