// The audio processor through each loaded bundle, mono and stereo: component administration,
// the process callback (engine output bit for bit, silence, the floating-point
// mode, hostile ProcessData), parameter changes before and after a block, and
// the saved state.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/float_mode.h"
#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/reference.h"
#include "host/vst3_module_test.h"
#include "vst3/plugin.h"

namespace {

using namespace vst;
using host::kAmountId;
using host::kRateId;
using host::MemoryStream;
using host::ProcessBlock;
using host::Processor;

// Drives processor instances through their component and audio interfaces and compares the results
// with a reference engine fed the same values. A typical test starts a Processor, puts parameter
// points and noise into a ProcessBlock and processes it, then renders the same input through a
// tremoloEngine and compares bits. savedState and restore move the two stored values through
// memory streams and also serve the other suites as their view of the parameters. The reference
// must get the same settings and blocks in the same order, because oscillator and smoother state
// carries over between blocks.
LT_VST3_MODULE_SUITE(ProcessorAdministration);
LT_VST3_MODULE_SUITE(ProcessorProcess);
LT_VST3_MODULE_SUITE(ProcessorParameters);
LT_VST3_MODULE_SUITE(ProcessorState);

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The saved state in plain units, in slot order. The defaulted comparison is by float value, so a
// NaN in either slot matches nothing, while 0 and -0 count as equal.
struct Blob {
    float rate;
    float amount;
    bool operator==(const Blob&) const = default;
};
// gtest picks this operator up by argument-dependent lookup, so a failed comparison prints both
// values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Blob& b) { return out << "{" << b.rate << ", " << b.amount << "}"; }

Blob savedState(Processor& p) {
    MemoryStream stream;
    EXPECT_EQ(p.component->lpVtbl->getState(p.component, stream.stream()), kResultOk);
    EXPECT_EQ(stream.bytes.size(), host::kBlobSize);
    if (stream.bytes.size() != host::kBlobSize) return Blob{-1.0f, -1.0f};
    return Blob{host::blobSlot(stream.bytes, 0), host::blobSlot(stream.bytes, 1)};
}

// The stream lives only for this call, so the processor has to take its values before setState
// returns; the tests read them back afterwards.
tresult restore(Processor& p, std::vector<uint8_t> bytes, int64_t start = 0) {
    MemoryStream stream(std::move(bytes), start);
    return p.component->lpVtbl->setState(p.component, stream.stream());
}

// ---- Component administration -----------------------------------------------

TEST_P(ProcessorAdministration, InitializeOnceUntilTerminate) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    // Both values differ from the defaults {1, 0}, so a second initialize that reset the state
    // would show in the comparison below.
    ASSERT_EQ(restore(p, host::stateBlob(5.0f, 40.0f)), kResultOk);
    EXPECT_EQ(p.initialize(), kResultFalse);
    EXPECT_EQ(savedState(p), (Blob{5.0f, 40.0f})) << "a refused initialize changes nothing";

    // Unlike the refused call above, an initialize after terminate is a full new start: the
    // restored {5, 40} must be gone and the defaults back.
    EXPECT_EQ(p.component->lpVtbl->terminate(p.component), kResultOk);
    EXPECT_EQ(p.initialize(), kResultOk);
    EXPECT_EQ(savedState(p), (Blob{1.0f, 0.0f}));

    // Buses start inactive again: activation without activateBus gives silence.
    ProcessBlock block(64);
    block.input = host::noise(64);
    block.setSamples(64);
    // Starting from 1.0 means the zeros expected below must have been written by process, not left
    // over from an empty buffer.
    block.output.assign(64, 1.0f);
    p.setup(48000);
    p.setActive(true);
    p.process(block);
    EXPECT_EQ(block.output, std::vector<float>(64, 0.0f));
}

TEST_P(ProcessorAdministration, BusesAndArrangements) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    IComponent* c = p.component;
    IAudioProcessor* a = p.audio;

    struct CountCase {
        MediaType type;
        BusDirection dir;
        int32 count;
    };
    // An unknown direction (2 or -1) or media type (7) counts as zero buses, the same answer the
    // event type gets for having none.
    for (const CountCase& k : {CountCase{kAudio, kInput, 1}, CountCase{kAudio, kOutput, 1}, CountCase{kEvent, kInput, 0},
                               CountCase{kEvent, kOutput, 0}, CountCase{kAudio, 2, 0}, CountCase{kAudio, -1, 0},
                               CountCase{7, kInput, 0}})
        EXPECT_EQ(c->lpVtbl->getBusCount(c, k.type, k.dir), k.count) << k.type << "/" << k.dir;

    const std::u16string names[2] = {u"Input", u"Output"};
    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo info;
        // The fill pattern exposes fields that the call leaves unwritten.
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(c->lpVtbl->getBusInfo(c, kAudio, dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, dir);
        EXPECT_EQ(info.channelCount, module().channels);
        EXPECT_EQ(host::text16(info.name), names[dir]);
        // The whole tail must be cleared, not just one terminator: for "Input" that is elements 5
        // to 127, which would still hold the 0xA5 fill otherwise.
        for (std::size_t i = names[dir].size(); i < 128; ++i) ASSERT_EQ(info.name[i], 0);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, kDefaultActive);
    }
    struct BadBus {
        MediaType type;
        BusDirection dir;
        int32 index;
    };
    for (const BadBus& b : {BadBus{kAudio, kInput, 1}, BadBus{kAudio, kOutput, -1}, BadBus{kEvent, kInput, 0},
                            BadBus{kAudio, 2, 0}}) {
        BusInfo info;
        std::memset(&info, 0xA5, sizeof info);
        EXPECT_EQ(c->lpVtbl->getBusInfo(c, b.type, b.dir, b.index, &info), kInvalidArgument);
        EXPECT_EQ(info.channelCount, static_cast<int32>(0xA5A5A5A5u)) << "not written";
        EXPECT_EQ(c->lpVtbl->activateBus(c, b.type, b.dir, b.index, 1), kInvalidArgument);
    }

    // Exactly one bus each way with the module's own arrangement; the other
    // one (stereo for the mono module, mono for the stereo one) is refused.
    SpeakerArrangement own = module().arrangement, other = own == kMono ? kStereo : kMono;
    SpeakerArrangement pair[2] = {own, own};
    struct Arrangement {
        SpeakerArrangement* in;
        int32 numIns;
        SpeakerArrangement* out;
        int32 numOuts;
        tresult result;
    };
    // The counts have to be judged before either array is read, since null arrays with counts 2
    // and 1 must be refused without being touched. A negative count is an argument error, while an
    // arrangement or a count the module does not offer gets the plain kResultFalse.
    for (const Arrangement& k : {Arrangement{&own, 1, &own, 1, kResultTrue}, Arrangement{&own, 1, &other, 1, kResultFalse},
                                 Arrangement{&other, 1, &own, 1, kResultFalse}, Arrangement{&other, 1, &other, 1, kResultFalse},
                                 Arrangement{pair, 2, &own, 1, kResultFalse}, Arrangement{&own, 1, pair, 2, kResultFalse},
                                 Arrangement{&own, 1, &own, -1, kInvalidArgument},
                                 Arrangement{&own, -1, &own, 1, kInvalidArgument},
                                 Arrangement{nullptr, 2, nullptr, 1, kResultFalse}, Arrangement{nullptr, 0, nullptr, 0, kResultFalse}})
        EXPECT_EQ(a->lpVtbl->setBusArrangements(a, k.in, k.numIns, k.out, k.numOuts), k.result);

    for (BusDirection dir : {kInput, kOutput}) {
        SpeakerArrangement arr = 0;
        EXPECT_EQ(a->lpVtbl->getBusArrangement(a, dir, 0, &arr), kResultOk);
        // Literal masks check the constants as well as the answer: bit 19 is the mono speaker, and
        // bits 0 and 1 are left and right.
        EXPECT_EQ(arr, module().channels == 1 ? 0x80000u : 0x3u);
    }
    SpeakerArrangement arr = 0;
    // A recognisable value that must survive both refused queries below, showing that the output
    // is written only on success.
    arr = 7;
    EXPECT_EQ(a->lpVtbl->getBusArrangement(a, kInput, 1, &arr), kInvalidArgument);
    EXPECT_EQ(a->lpVtbl->getBusArrangement(a, 2, 0, &arr), kInvalidArgument);
    EXPECT_EQ(arr, 7u);
}

TEST_P(ProcessorAdministration, FixedAnswers) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    IComponent* c = p.component;
    IAudioProcessor* a = p.audio;
    EXPECT_EQ(a->lpVtbl->canProcessSampleSize(a, kSample32), kResultOk);
    EXPECT_EQ(a->lpVtbl->canProcessSampleSize(a, kSample64), kNotImplemented);
    EXPECT_EQ(a->lpVtbl->canProcessSampleSize(a, 5), kNotImplemented);
    EXPECT_EQ(a->lpVtbl->getLatencySamples(a), 0u);
    EXPECT_EQ(a->lpVtbl->getTailSamples(a), 0u);
    EXPECT_EQ(a->lpVtbl->setProcessing(a, 1), kNotImplemented);
    EXPECT_EQ(c->lpVtbl->setIoMode(c, 0), kNotImplemented);
    RoutingInfo in{}, out{};
    EXPECT_EQ(c->lpVtbl->getRoutingInfo(c, &in, &out), kNotImplemented);
    auto* requirements = host::queryAs<IProcessContextRequirements>(c, Steinberg_Vst_IProcessContextRequirements_iid);
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->lpVtbl->getProcessContextRequirements(requirements), 0u);
    // The query added a reference of its own, as COM-style interfaces do, and this gives it back.
    requirements->lpVtbl->release(requirements);

    char cid[16];
    EXPECT_EQ(c->lpVtbl->getControllerClassId(c, cid), kResultOk);
    EXPECT_EQ(std::memcmp(cid, module().controllerCid.bytes, 16), 0);
    EXPECT_EQ(c->lpVtbl->getControllerClassId(c, nullptr), kResultFalse);

    // The fields are mode, sample size, largest block and sample rate. The first three are
    // nonsense here and still accepted, so setupProcessing does not validate them; a 64-bit sample
    // size is turned down by canProcessSampleSize above.
    ProcessSetup odd{99, 77, -5, 48000.0};
    EXPECT_EQ(a->lpVtbl->setupProcessing(a, &odd), kResultOk);
}

// ---- Process ------------------------------------------------------------------

// Blocks of noise through the processor and through the engine give the same bits.
TEST_P(ProcessorProcess, OutputEqualsTheEngineBitForBit) {
    struct Case {
        double sampleRate;
        int32 block;
        double rateNormalized;
        double amountNormalized;
    };
    // The cases reach both ends of the rate range (0.0 and 1.0) and blocks from 1 to 4096 samples.
    // Twelve blocks each let an error in carried-over state build up and show.
    for (const Case& k : {Case{44100, 1, 0.8, 0.5}, Case{48000, 32, 0.6, 1.0}, Case{96000, 512, 1.0, 0.25},
                          Case{192000, 4096, 0.3, 0.8}, Case{48000, 97, 0.0, 0.9}}) {
        SCOPED_TRACE(k.block);
        Processor p;
        ASSERT_TRUE(p.start(k.sampleRate));
        tremoloEngine e = host::activatedEngine(static_cast<float>(k.sampleRate));
        // The processor gets these values as points at offset 0, which take effect ahead of the
        // first block, so the reference must have them before its first render.
        pluginSetParameter(e, 0, host::plainFor(0, k.rateNormalized));
        pluginSetParameter(e, 1, host::plainFor(1, k.amountNormalized));

        ProcessBlock block(k.block);
        std::vector<float> expected(static_cast<size_t>(k.block));
        for (int n = 0; n < 12; ++n) {
            block.params.clear();
            // Later blocks carry no points, so both sides have to hold the values from block 0 by
            // themselves.
            if (n == 0) {
                block.params.add(kRateId, {{0, k.rateNormalized}});
                block.params.add(kAmountId, {{0, k.amountNormalized}});
            }
            // The seed changes with n, so a block processed twice or a stale buffer gives
            // different samples and fails the comparison.
            block.input = host::noise(static_cast<size_t>(k.block), static_cast<uint32_t>(n + 1));
            block.setSamples(k.block);
            ASSERT_EQ(p.process(block), kResultOk);
            host::render(e, block.input.data(), expected.data(), k.block);
            ASSERT_EQ(host::bitsOf(block.output), host::bitsOf(expected)) << "block " << n;
            ASSERT_TRUE(block.channelsAgree()) << "block " << n;
        }
    }
}

TEST_P(ProcessorProcess, InPlaceGivesTheSameOutput) {
    Processor separate, inPlace;
    ASSERT_TRUE(separate.start(48000));
    ASSERT_TRUE(inPlace.start(48000));
    for (int n = 0; n < 4; ++n) {
        ProcessBlock a(256), b(256);
        if (n == 0) {
            a.params.add(kAmountId, {{0, 0.7}});
            b.params.add(kAmountId, {{0, 0.7}});
        }
        a.input = b.input = host::noise(256, static_cast<uint32_t>(n + 7));
        a.setSamples(256);
        b.setSamples(256);
        b.inPlace();
        separate.process(a);
        inPlace.process(b);
        // In place, the result lands in the buffer that held the input, so b.input is the output
        // side of this comparison.
        ASSERT_EQ(host::bitsOf(a.output), host::bitsOf(b.input));
        ASSERT_TRUE(a.channelsAgree());
        ASSERT_TRUE(b.channelsAgree());
    }
}

TEST_P(ProcessorProcess, InactiveBusesGiveSilenceAndFreezeTheOscillator) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    p.setup(48000);
    IComponent* c = p.component;
    // The bus is activated before setActive, which is the point where the activation choices take
    // hold.
    c->lpVtbl->activateBus(c, kAudio, kOutput, 0, 1);  // the input stays inactive
    p.setActive(true);

    // Two output buses of two channels: every channel becomes zero.
    std::vector<float> ch[4];
    float* pointers[2][2];
    for (int i = 0; i < 4; ++i) ch[i].assign(100, 0.5f);
    pointers[0][0] = ch[0].data(), pointers[0][1] = ch[1].data(), pointers[1][0] = ch[2].data(), pointers[1][1] = ch[3].data();
    AudioBusBuffers outs[2]{};
    // The host offers one output bus more than the module has, so the silence must reach channels
    // beyond the module's own bus. The 0.5 fill shows whether each one was written.
    for (int b = 0; b < 2; ++b) outs[b].numChannels = 2, outs[b].channelBuffers32 = pointers[b];
    ProcessBlock block(100);
    block.data.numOutputs = 2;
    block.data.outputs = outs;
    // The point must be applied although no audio runs; the reference below is given the same
    // Amount.
    block.params.add(kAmountId, {{0, 1.0}});
    ASSERT_EQ(p.process(block), kResultOk);
    for (auto& channel : ch) EXPECT_EQ(channel, std::vector<float>(100, 0.0f));

    // The oscillator and the smoother stand still: after more blocks the
    // engine is exactly an activated one that was handed Amount 100 % and
    // never ran.
    ProcessBlock more(100);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(p.process(more), kResultOk);
    tremoloEngine frozen = host::activatedEngine(48000);
    pluginSetParameter(frozen, 1, host::plainFor(1, 1.0));
    // Comparing every byte takes in oscillator and smoother state that the interfaces do not
    // report, so a single sample of progress in the four blocks would show. pluginFrom reads the
    // object behind the interface directly, which needs this test to be built with the same
    // structure layout as the loaded module.
    EXPECT_EQ(std::memcmp(&lt::pluginFrom(c)->core.engine, &frozen, sizeof frozen), 0) << "the engine moved";
}

// setActive(false) keeps the bus state of the last activation: the engine goes
// on running for a host that processes after it.
TEST_P(ProcessorProcess, SetActiveFalseKeepsTheBusesActive) {
    Processor q;
    ASSERT_TRUE(q.start(48000));
    tremoloEngine e = host::activatedEngine(48000);
    // The plain equivalent of the normalized 1.0 that the first block carries.
    pluginSetParameter(e, 1, 100.0f);
    ProcessBlock first(300);
    first.params.add(kAmountId, {{0, 1.0}});
    first.input = host::noise(300, 3);
    first.setSamples(300);
    q.process(first);
    std::vector<float> expected(300);
    host::render(e, first.input.data(), expected.data(), 300);
    q.setActive(false);
    ProcessBlock second(300);
    second.input = host::noise(300, 4);
    second.setSamples(300);
    q.process(second);
    // The reference is not activated again after the first render, so equal bits require the
    // processor's oscillator to run on across setActive(false) without a reset.
    host::render(e, second.input.data(), expected.data(), 300);
    EXPECT_EQ(host::bitsOf(second.output), host::bitsOf(expected)) << "setActive(false) keeps the buses active";
    EXPECT_TRUE(second.channelsAgree());
}

#if LT_ARM64
// FZ is FPCR bit 24; the cumulative status flags live apart in the FPSR.
uint64_t readFpsr() {
    uint64_t v;
    // volatile stops the compiler from dropping the read or reusing an earlier result, so a read
    // after process shows what process left there.
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(v));
    return v;
}
void writeFpsr(uint64_t v) { __asm__ __volatile__("msr fpsr, %0" : : "r"(v)); }
#endif

TEST_P(ProcessorProcess, RestoresTheTwoModeBitsAndKeepsStatusFlags) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    ProcessBlock block(128);
    block.params.add(kAmountId, {{0, 0.5}});
    // Scaling noise by a changing gain rounds its results, which raises the inexact flag that both
    // branches below look for.
    block.input = host::noise(128);
    block.setSamples(128);

#if LT_X86_64
    using host::kDenormalsOff;
    using host::kStatusFlags;
    const unsigned saved = host::readFloatControl();
    for (unsigned mode : {host::kDenormalsAreZero, host::kFlushToZero, 0u, kDenormalsOff}) {
        SCOPED_TRACE(mode);
        unsigned after = 0;
        {
            // Clearing the sticky flags first means that a flag seen afterwards was raised by this
            // process call. The control register is read before the scope ends, and the checks run
            // outside it, away from the altered mode.
            const host::FloatModeScope scope(mode, /*clearStatus=*/true);
            p.process(block);
            after = host::readFloatControl();
        }
        EXPECT_EQ(after & kDenormalsOff, mode);
        EXPECT_NE(after & host::kInexactFlag, 0u) << "the precision flag raised inside stays raised";
        EXPECT_EQ(after & ~(kDenormalsOff | kStatusFlags), saved & ~(kDenormalsOff | kStatusFlags))
            << "masks and rounding untouched";
    }
#else
    constexpr uint64_t kFz = uint64_t{1} << 24;
    // Bits 22 and 23 select the rounding mode, both set meaning toward zero, and bit 25 selects
    // default NaN.
    constexpr uint64_t kRoundingAndDefaultNan = (uint64_t{3} << 22) | (uint64_t{1} << 25);
    constexpr uint64_t kBits = kFz | kRoundingAndDefaultNan;
    const uint64_t saved = lt::readFpControl();
    const uint64_t savedStatus = readFpsr();
    // FZ off and on, each also with round-toward-zero and default NaN set,
    // bits that process must leave alone.
    for (uint64_t mode : {uint64_t{0}, kFz, kRoundingAndDefaultNan, kBits}) {
        SCOPED_TRACE(mode);
        // The status flags are sticky, so they are cleared here; otherwise an inexact result from
        // earlier code would satisfy the last check.
        writeFpsr(0);
        // Clears the four tested bits and then sets the chosen ones, keeping the rest of the saved
        // value. With kFz, for example, only bit 24 of the four ends up set.
        lt::writeFpControl((saved & ~kBits) | mode);
        p.process(block);
        const uint64_t after = lt::readFpControl();
        const uint64_t status = readFpsr();
        // Both registers are put back before the first EXPECT, so gtest never runs with changed
        // rounding, and its own arithmetic cannot affect the values already read.
        lt::writeFpControl(saved);
        writeFpsr(savedStatus);
        EXPECT_EQ(after & kBits, mode);
        EXPECT_EQ(after & ~kBits, saved & ~kBits) << "the other control bits untouched";
        EXPECT_NE(status & 0x10u, 0u) << "the inexact flag raised inside stays raised";
    }
#endif
}

TEST_P(ProcessorProcess, HostileProcessDataIsMetSafely) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    // Leaves the processor with channel pointers from an ordinary call, which the missing-input
    // case below depends on, and with Amount at full.
    ProcessBlock warm(64);
    warm.params.add(kAmountId, {{0, 1.0}});
    p.process(warm);

    // Parameter-only call: no buses, no samples; both passes still run.
    ProcessBlock flush(0);
    flush.data.numInputs = flush.data.numOutputs = 0;
    flush.data.inputs = flush.data.outputs = nullptr;
    flush.params.add(kRateId, {{0, 1.0}});
    EXPECT_EQ(p.process(flush), kResultOk);
    // The point at offset 0 took effect with no sample processed, moving the stored rate from its
    // default of 1 to the top of the range.
    EXPECT_EQ(savedState(p).rate, host::plainFor(0, 1.0));

    // No input channel while active: the kept pointer from the last call is
    // not used; the output the call supplies is silent.
    ProcessBlock noInput(64);
    noInput.output.assign(64, 0.25f);
    // Only the count drops to 0 while the bus keeps its channel pointers, so the processor has to
    // go by numChannels and not by whether a pointer is there.
    noInput.inputBus.numChannels = 0;
    EXPECT_EQ(p.process(noInput), kResultOk);
    EXPECT_EQ(noInput.output, std::vector<float>(64, 0.0f));
    EXPECT_TRUE(noInput.channelsAgree());

    // No output channel: nothing runs and nothing is written.
    ProcessBlock noOutput(64);
    noOutput.input = host::noise(64, 5);
    noOutput.output.assign(64, 0.25f);
    noOutput.setSamples(64);
    noOutput.outputBus.numChannels = 0;
    // A full copy, so the byte comparison below would reveal even a small advance of the
    // oscillator or smoother that leaves the output buffer alone.
    const tremoloEngine before = lt::pluginFrom(p.component)->core.engine;
    EXPECT_EQ(p.process(noOutput), kResultOk);
    EXPECT_EQ(noOutput.output, std::vector<float>(64, 0.25f)) << "the channel the bus does not count was written";
    EXPECT_EQ(host::bitsOf(noOutput.input), host::bitsOf(host::noise(64, 5))) << "the input was written";
    EXPECT_EQ(std::memcmp(&lt::pluginFrom(p.component)->core.engine, &before, sizeof before), 0) << "the engine ran";

    // Negative sample count: treated as 0, no sample touched.
    ProcessBlock negative(16);
    negative.output.assign(16, 0.75f);
    // The buffers keep their 16 samples and only the count is wrong, so a count misread as a large
    // unsigned number would overwrite the 0.75 fill.
    negative.data.numSamples = -5;
    EXPECT_EQ(p.process(negative), kResultOk);
    EXPECT_EQ(negative.output, std::vector<float>(16, 0.75f));

    // More channels than the module's: its channels are processed, the rest untouched.
    const int32 channels = module().channels;
    // Three entries hold a stereo module's channels plus the extra one. A module with more than
    // two channels would need larger arrays, because the loop below writes index channels as well.
    std::vector<float> ins[3], outs[3];
    float* inPointers[3];
    float* outPointers[3];
    for (int32 ch = 0; ch <= channels; ++ch) {
        // The module's channels get identical noise, so their outputs must match bit for bit; the
        // extra channel's 9.0 lies apart from that signal.
        ins[ch] = ch < channels ? host::noise(32) : std::vector<float>(32, 9.0f);
        outs[ch].assign(32, 3.0f);
        inPointers[ch] = ins[ch].data();
        outPointers[ch] = outs[ch].data();
    }
    ProcessBlock wide(32);
    wide.inputBus.numChannels = channels + 1, wide.inputBus.channelBuffers32 = inPointers;
    wide.outputBus.numChannels = channels + 1, wide.outputBus.channelBuffers32 = outPointers;
    EXPECT_EQ(p.process(wide), kResultOk);
    EXPECT_EQ(outs[channels], std::vector<float>(32, 3.0f));
    for (int32 ch = 0; ch < channels; ++ch) {
        // Together these two checks rule out a silenced channel and one still holding its 3.0
        // fill.
        EXPECT_NE(outs[ch], std::vector<float>(32, 0.0f)) << "channel " << ch;
        EXPECT_NE(outs[ch], std::vector<float>(32, 3.0f)) << "channel " << ch;
        EXPECT_EQ(host::bitsOf(outs[ch]), host::bitsOf(outs[0])) << "channel " << ch;
    }

    // A null ProcessData is answered as success, like the other degenerate calls in this test.
    EXPECT_EQ(p.audio->lpVtbl->process(p.audio, nullptr), kResultOk);
}

TEST_P(ProcessorProcess, ActivationBeforeAnySetupPassesTheSignalThrough) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    p.activateBuses();
    p.setActive(true);  // no setupProcessing: the sample rate is 0
    ProcessBlock block(512);
    // Full Amount matters here: at the default of 0 %, equal input and output would say nothing
    // about the missing sample rate.
    block.params.add(kAmountId, {{0, 1.0}});
    block.input = host::noise(512);
    block.setSamples(512);
    p.process(block);
    EXPECT_EQ(host::bitsOf(block.output), host::bitsOf(block.input));
    EXPECT_TRUE(block.channelsAgree());
}

// ---- Parameter changes ----------------------------------------------------------

// The pass before the block takes a first point at offset 0; the pass after it
// the last point inside the block; points between are never used.
TEST_P(ProcessorParameters, BeforeAndAfterPasses) {
    struct Case {
        std::vector<std::pair<int32_t, double>> points;
        double duringBlock;  // amount normalized the block is processed with
        double afterBlock;   // amount normalized from the next block on
    };
    // With points at 0, 64 and 200 in a 256-sample block, the block runs at 0.2, the stored value
    // ends at 0.6, and 0.9 is never used. A lone point at 10 misses the first pass, so the block
    // runs at the default 0 and 0.4 counts from the next one. A negative offset fits neither pass.
    const Case cases[] = {
        {{{0, 0.5}}, 0.5, 0.5},
        {{{0, 0.2}, {64, 0.9}, {200, 0.6}}, 0.2, 0.6},
        {{{10, 0.4}}, 0.0, 0.4},
        {{{-3, 0.7}}, 0.0, 0.0},
        {{{5, 0.3}, {0, 0.8}}, 0.0, 0.0},  // first point not at 0, last point at 0: neither pass
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.points.size());
        Processor p;
        ASSERT_TRUE(p.start(48000));
        tremoloEngine e = host::activatedEngine(48000);
        ProcessBlock block(256);
        block.params.add(kAmountId, k.points);
        block.input = host::noise(256);
        block.setSamples(256);
        p.process(block);
        std::vector<float> expected(256);
        // When the first pass takes nothing, duringBlock is 0.0, which equals the default, so
        // setting it on the reference changes nothing.
        pluginSetParameter(e, 1, host::plainFor(1, k.duringBlock));
        host::render(e, block.input.data(), expected.data(), 256);
        EXPECT_EQ(host::bitsOf(block.output), host::bitsOf(expected));
        EXPECT_EQ(savedState(p).amount, host::plainFor(1, k.afterBlock));

        ProcessBlock next(256);
        next.input = host::noise(256, 2);
        next.setSamples(256);
        p.process(next);
        // The processor already took this value after the previous block. Setting it on the
        // reference just before rendering is equivalent, since no sample runs in between.
        pluginSetParameter(e, 1, host::plainFor(1, k.afterBlock));
        host::render(e, next.input.data(), expected.data(), 256);
        EXPECT_EQ(host::bitsOf(next.output), host::bitsOf(expected));
    }
}

TEST_P(ProcessorParameters, QueuesTheProcessorCannotUseAreSkipped) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    ProcessBlock block(64);
    block.params.add(0x12345678, {{0, 0.9}});          // an id never published
    block.params.add(kRateId, {});                      // no points
    // add returns the queue it created, so the failure applies to this queue alone; if its 0.9
    // were used, the stored rate would leave 1.0.
    block.params.add(kRateId, {{0, 0.9}}).failGetPoint = true;
    block.params.add(kAmountId, {{0, kNaN}});           // would put NaN into the saved state
    block.params.add(kAmountId, {{0, 0.25}});           // still applied after all of those
    p.process(block);
    // Rate is still the default because none of its queues was usable, and Amount comes from the
    // last queue: 0.25 normalized is 25 in plain units.
    EXPECT_EQ(savedState(p), (Blob{1.0f, 25.0f}));

    ProcessBlock nulls(64);
    nulls.params.add(kAmountId, {{0, 0.75}});
    // Two further forms of unusable input follow, a change list set to give null queues and then
    // no list at all. Had the 0.75 been taken in either call, the stored Amount would read 75.
    nulls.params.nullQueues = true;
    p.process(nulls);
    nulls.data.inputParameterChanges = nullptr;
    p.process(nulls);
    EXPECT_EQ(savedState(p), (Blob{1.0f, 25.0f}));
}

TEST_P(ProcessorParameters, OutOfRangeValuesAreSnappedAndClamped) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    struct Case {
        double rate, amount;
        Blob stored;
    };
    // Normalized 1.5 ends at the top of the rate range, 20, and -0.1 at an Amount of 0. Infinities
    // go to the limits too, whereas NaN is skipped. The cases share one processor and swap ends,
    // so the second and third must each move both values.
    for (const Case& k : {Case{1.5, -0.1, {20.0f, 0.0f}}, Case{-2.0, 3.0, {0.01f, 100.0f}},
                          Case{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), {20.0f, 0.0f}}}) {
        ProcessBlock block(16);
        block.params.add(kRateId, {{0, k.rate}});
        block.params.add(kAmountId, {{0, k.amount}});
        p.process(block);
        EXPECT_EQ(savedState(p), k.stored);
    }
}

// ---- State ----------------------------------------------------------------------

TEST_P(ProcessorState, GetStateAfterInitializeWritesTheDefaults) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream stream;
    ASSERT_EQ(p.component->lpVtbl->getState(p.component, stream.stream()), kResultOk);
    // Literal bytes fix the layout and byte order themselves, which a round trip through the
    // helper functions would not notice if both directions changed together.
    EXPECT_EQ(stream.bytes, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00}));
}

TEST_P(ProcessorState, SetStateSnapsAndClampsIntoRange) {
    struct Case {
        Blob given, stored;
    };
    // Each value is limited by itself: {50, -5} becomes {20, 0}, while {infinity, 50} keeps its
    // 50. Infinities are accepted and limited, unlike the NaN states refused in the next test.
    for (const Case& k : {Case{{2.0f, 25.0f}, {2.0f, 25.0f}}, Case{{50.0f, -5.0f}, {20.0f, 0.0f}},
                          Case{{kInf, 50.0f}, {20.0f, 50.0f}}, Case{{-kInf, kInf}, {0.01f, 100.0f}},
                          Case{{0.001f, 250.0f}, {0.01f, 100.0f}}}) {
        SCOPED_TRACE(testing::PrintToString(k.given));
        Processor p;
        ASSERT_EQ(p.initialize(), kResultOk);
        ASSERT_EQ(restore(p, host::stateBlob(k.given.rate, k.given.amount)), kResultOk);
        EXPECT_EQ(savedState(p), k.stored) << "getState right after setState returns what setState stored";
    }
}

TEST_P(ProcessorState, RefusedStatesChangeNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Optional hook that sets a failure switch on the finished stream before setState sees it;
        // null means that the bytes alone are the reason for refusal.
        void (*tamper)(MemoryStream&);
    };
    std::vector<uint8_t> good = host::stateBlob(3.0f, 30.0f);
    // Seven and twelve bytes lie on either side of the required eight, so a longer blob is refused
    // as well, not read for its first eight bytes.
    std::vector<uint8_t> seven(good.begin(), good.begin() + 7);
    std::vector<uint8_t> twelve = good;
    twelve.resize(12);
    // A NaN in one slot refuses the whole blob, valid slot included. The short read delivers four
    // bytes, enough for a rate but no amount, so nothing may be stored until everything has been
    // read and checked.
    const Case cases[] = {
        {"empty", {}, nullptr},
        {"7 bytes", seven, nullptr},
        {"12 bytes", twelve, nullptr},
        {"NaN rate", host::stateBlob(kNaN, 30.0f), nullptr},
        {"NaN amount", host::stateBlob(3.0f, kNaN), nullptr},
        {"seek fails", good, [](MemoryStream& s) { s.failSeek = true; }},
        {"tell fails", good, [](MemoryStream& s) { s.failTell = true; }},
        {"short read", good, [](MemoryStream& s) { s.readLimit = 4; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Processor p;
        ASSERT_EQ(p.initialize(), kResultOk);
        // {7, 70} differs from both the defaults and the {3, 30} being offered, so a reset and a
        // half-applied state would each show up below.
        ASSERT_EQ(restore(p, host::stateBlob(7.0f, 70.0f)), kResultOk);
        MemoryStream stream(k.bytes);
        if (k.tamper != nullptr) k.tamper(stream);
        EXPECT_EQ(p.component->lpVtbl->setState(p.component, stream.stream()), kResultFalse);
        EXPECT_EQ(savedState(p), (Blob{7.0f, 70.0f}));
    }
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    EXPECT_EQ(p.component->lpVtbl->setState(p.component, nullptr), kResultFalse);
    EXPECT_EQ(p.component->lpVtbl->getState(p.component, nullptr), kResultFalse);
}

TEST_P(ProcessorState, ReadsTheBlobFromTheStreamStart) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    // The read result code is not what decides; the byte count is.
    MemoryStream stream(host::stateBlob(4.0f, 44.0f), 4);
    // The stream starts at position 4, where only the second slot remains, so the processor must
    // seek to the beginning to get all eight bytes. The read reports failure, yet the state is
    // expected to be taken.
    stream.failRead = true;
    EXPECT_EQ(p.component->lpVtbl->setState(p.component, stream.stream()), kResultOk);
    EXPECT_EQ(savedState(p), (Blob{4.0f, 44.0f}));
}

TEST_P(ProcessorState, ShortWriteFails) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream stream;
    // Half of the eight bytes fit, so getState has to check how much was written before it reports
    // success.
    stream.writeLimit = 4;
    EXPECT_EQ(p.component->lpVtbl->getState(p.component, stream.stream()), kResultFalse);
}

TEST_P(ProcessorState, RestoredStateReachesTheEngineBeforeTheBlocksOwnChanges) {
    Processor p;
    ASSERT_TRUE(p.start(48000));
    ProcessBlock warm(128);
    warm.params.add(kAmountId, {{0, 0.9}});
    p.process(warm);
    // The restore arrives between two blocks of a running processor, whose engine still holds the
    // Amount from the warm block.
    ASSERT_EQ(restore(p, host::stateBlob(3.0f, 20.0f)), kResultOk);

    tremoloEngine e = host::activatedEngine(48000);
    pluginSetParameter(e, 1, host::plainFor(1, 0.9));
    std::vector<float> expected(128);
    // The output of this render is not compared. It moves the reference's oscillator and smoother
    // through the same 128 samples, without which the next block would differ in phase.
    host::render(e, warm.input.data(), expected.data(), 128);

    ProcessBlock block(128);
    block.params.add(kAmountId, {{0, 0.6}});
    block.input = host::noise(128, 5);
    block.setSamples(128);
    p.process(block);
    pluginSetParameter(e, 0, 3.0f);
    // Superseded by the next call before any sample is rendered, but kept to mirror the
    // processor's order: restored state first, then the block's own point.
    pluginSetParameter(e, 1, 20.0f);
    pluginSetParameter(e, 1, host::plainFor(1, 0.6));
    host::render(e, block.input.data(), expected.data(), 128);
    EXPECT_EQ(host::bitsOf(block.output), host::bitsOf(expected));
    // The result is a mix of both sources: the rate comes from the restored blob, since the block
    // carried no rate, and Amount comes from the block's point.
    EXPECT_EQ(savedState(p), (Blob{3.0f, host::plainFor(1, 0.6)}));
}

}  // namespace
