// The Audio Unit through its loaded module, as Apple's validator sweeps it:
// the selectors, every property's info and value at every scope, the stream
// formats and channel pairs it takes and refuses, initialization, the
// published parameters with their values and texts, the listeners, and that
// every CF object it hands out or takes in is released in balance.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "host/au_host.h"
#include "host/param_ids.h"

namespace {

using namespace au;
using host::AuUnit;
using host::kAmountId;
using host::kRateId;

// Used for the parameter values that must be refused; the format table below takes its own double
// versions, because sample rates are Float64.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(AuUnit, FactoryOpensAndCloses) {
    ASSERT_NE(host::auFactory(), nullptr);
    // Counted after the factory lookup, so anything the lookup itself creates is not charged to
    // the unit.
    const long before = cf::liveObjects();
    {
        // The inner block ends the unit's lifetime before the second count. It goes out of scope
        // still initialized, so teardown has to cover what initialize() made as well.
        AuUnit unit;
        ASSERT_TRUE(unit.opened());
        EXPECT_EQ(unit.initialize(), noErr);
    }
    EXPECT_EQ(cf::liveObjects(), before);
}

// What the component's CF calls meet when it gets ownership wrong: the
// stand-in fails as Apple's library would crash, even when a new object took
// the released one's address.
TEST(AuStandIn, UseAfterTheLastReleaseFails) {
    // One wrong call on an object that is already gone. The lambdas capture nothing, so they
    // convert to plain function pointers, and `what` names the row when a check fails.
    struct Misuse {
        const char* what;
        void (*use)(CFTypeRef);
    };
    const Misuse misuses[] = {
        {"release", [](CFTypeRef o) { CFRelease(o); }},
        {"retain", [](CFTypeRef o) { CFRetain(o); }},
        {"type", [](CFTypeRef o) { CFGetTypeID(o); }},
        {"text", [](CFTypeRef o) { cf::text(static_cast<CFStringRef>(o)); }},
    };
    for (const Misuse& m : misuses) {
        // EXPECT_DEATH runs the block in a child process and matches the text against its stderr,
        // so the misuse cannot end this test or disturb the parent's objects. `next` is made with
        // the same text right after the release, giving the allocator the chance to reuse the
        // address. If the misuse is let through, the block runs to its end and the check fails.
        EXPECT_DEATH(
            {
                const CFStringRef released = CFStringCreateWithCString(nullptr, "released", kCFStringEncodingUTF8);
                CFRelease(released);
                const CFStringRef next = CFStringCreateWithCString(nullptr, "released", kCFStringEncodingUTF8);
                m.use(released);
                CFRelease(next);
            },
            "used after its last release")
            << m.what;
    }
    // The balanced case beside the fatal ones: create gives 1, retain 2, release 1 again. The last
    // release pairs with the create and must not die.
    const CFStringRef once = CFStringCreateWithCString(nullptr, "once", kCFStringEncodingUTF8);
    CFRetain(once);
    CFRelease(once);
    EXPECT_EQ(cf::retainCount(once), 1);
    CFRelease(once);
}

TEST(AuUnit, LookupAnswersTheEffectSelectorsOnly) {
    AuUnit unit;
    // A null pointer is the lookup's way of saying that a selector is not answered, so the raw
    // pointer is compared and nothing is called.
    for (int16_t s : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18})
        EXPECT_NE(unit.method<void*>(s), nullptr) << "selector " << s;
    // Not answered: the gaps, complex render, process, MIDI and output units.
    for (int16_t s : {0, 8, 12, 13, 19, 20, 21, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x201, 0x202, -1})
        EXPECT_EQ(unit.method<void*>(s), nullptr) << "selector " << s;
}

// One published property at one scope, always asked at element 0. The table is the expected side
// of PropertyInfoOfEveryPublishedProperty, so a property that is added, resized or made writable
// needs its row changed here too.
struct PropertyRow {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    // Bytes of the whole value. The parameter list is 8 at global scope, two 4-byte ids, and 0 at
    // input and output, where the property exists but lists nothing. The channel pairs are also 8:
    // two pairs of two 16-bit counts. A CF object counts as its 8-byte pointer.
    uint32_t size;
    // The stream format's flag drops to 0 once the unit is initialized, which WhileInitialized
    // checks.
    bool writable;  // while uninitialized
};

// What the effect publishes, by the sheet of the interface.
const PropertyRow kProperties[] = {
    {kPropClassInfo, kScopeGlobal, 8, true},
    {kPropMakeConnection, kScopeInput, 16, true},
    {kPropSampleRate, kScopeInput, 8, true},
    {kPropSampleRate, kScopeOutput, 8, true},
    {kPropSampleRate, kScopeGlobal, 8, true},
    {kPropParameterList, kScopeGlobal, 8, false},
    {kPropParameterList, kScopeInput, 0, false},
    {kPropParameterList, kScopeOutput, 0, false},
    {kPropStreamFormat, kScopeInput, 40, true},
    {kPropStreamFormat, kScopeOutput, 40, true},
    {kPropStreamFormat, kScopeGlobal, 40, true},
    {kPropElementCount, kScopeGlobal, 4, false},
    {kPropElementCount, kScopeInput, 4, false},
    {kPropElementCount, kScopeOutput, 4, false},
    {kPropLatency, kScopeGlobal, 8, false},
    {kPropSupportedNumChannels, kScopeGlobal, 8, false},
    {kPropMaximumFramesPerSlice, kScopeGlobal, 4, true},
    {kPropTailTime, kScopeGlobal, 8, false},
    {kPropBypassEffect, kScopeGlobal, 4, true},
    {kPropLastRenderError, kScopeGlobal, 4, false},
    {kPropSetRenderCallback, kScopeInput, 16, true},
    {kPropFactoryPresets, kScopeGlobal, 8, false},
    {kPropInPlaceProcessing, kScopeGlobal, 4, true},
    {kPropElementName, kScopeInput, 8, false},
    {kPropElementName, kScopeOutput, 8, false},
    {kPropParameterStringFromValue, kScopeGlobal, 24, false},
    {kPropParameterIDName, kScopeGlobal, 16, false},
    {kPropPresentPreset, kScopeGlobal, 16, true},
    {kPropParameterValueFromString, kScopeGlobal, 24, false},
    {kPropShouldAllocateBuffer, kScopeInput, 4, true},
    {kPropShouldAllocateBuffer, kScopeOutput, 4, true},
    {kPropLastRenderSampleTime, kScopeGlobal, 8, false},
};

TEST(AuUnit, PropertyInfoOfEveryPublishedProperty) {
    AuUnit unit;
    for (const PropertyRow& row : kProperties) {
        // Neither 12345 nor 7 is an expected answer, so an out value the call left untouched shows
        // up as a failure.
        uint32_t size = 12345;
        Boolean writable = 7;
        EXPECT_EQ(unit.propertyInfo(row.id, row.scope, 0, &size, &writable), noErr) << row.id << "/" << row.scope;
        EXPECT_EQ(size, row.size) << row.id << "/" << row.scope;
        // Compared with exactly 1 or 0; another nonzero value for "writable" would fail.
        EXPECT_EQ(writable, row.writable ? 1 : 0) << row.id << "/" << row.scope;
        // Either out pointer may be null.
        EXPECT_EQ(unit.propertyInfo(row.id, row.scope, 0, nullptr, nullptr), noErr);
    }
}

// A failed query must still overwrite both out values, so that a host that ignores the status does
// not go on with old contents. Reading the same property must fail with the same status as asking
// about it.
TEST(AuUnit, PropertyInfoErrorsWriteZeroSizeAndNotWritable) {
    AuUnit unit;
    struct Case {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus status;
    };
    // Many rows take a published property and spoil one part of its address: latency is valid at
    // global scope, element 0, then fails with InvalidScope at input and with InvalidElement at
    // element 1. Parameter info carries the parameter's id in the element's place, so 42 is an
    // unknown parameter, not a bad element, and a wrong scope there gives InvalidParameter too.
    const Case cases[] = {
        {kPropCocoaUI, kScopeGlobal, 0, kAudioUnitErr_InvalidProperty},
        {5, kScopeGlobal, 0, kAudioUnitErr_InvalidProperty},
        {28, kScopeGlobal, 0, kAudioUnitErr_InvalidProperty},  // CurrentPreset: 64-bit units do not answer it
        {kPropAudioChannelLayout, kScopeOutput, 0, kAudioUnitErr_InvalidProperty},
        {kPropParameterValueStrings, kScopeGlobal, kRateId, kAudioUnitErr_InvalidProperty},
        {kPropHostCallbacks, kScopeGlobal, 0, kAudioUnitErr_InvalidProperty},
        {12345, kScopeGlobal, 0, kAudioUnitErr_InvalidProperty},
        {kPropLatency, kScopeInput, 0, kAudioUnitErr_InvalidScope},
        {kPropLatency, 3, 0, kAudioUnitErr_InvalidScope},
        {kPropLatency, kScopeGlobal, 1, kAudioUnitErr_InvalidElement},
        {kPropStreamFormat, kScopeInput, 1, kAudioUnitErr_InvalidElement},
        {kPropStreamFormat, 4, 0, kAudioUnitErr_InvalidScope},
        {kPropSetRenderCallback, kScopeOutput, 0, kAudioUnitErr_InvalidScope},
        {kPropSetRenderCallback, kScopeInput, 1, kAudioUnitErr_InvalidElement},
        {kPropMakeConnection, kScopeGlobal, 0, kAudioUnitErr_InvalidScope},
        {kPropParameterInfo, kScopeGlobal, 42, kAudioUnitErr_InvalidParameter},
        {kPropParameterInfo, kScopeInput, kRateId, kAudioUnitErr_InvalidParameter},
        {kPropParameterList, 5, 0, kAudioUnitErr_InvalidScope},
    };
    for (const Case& c : cases) {
        // Nonzero on entry, so the zeros checked below must have been written by the call.
        uint32_t size = 999;
        Boolean writable = 9;
        EXPECT_EQ(unit.propertyInfo(c.id, c.scope, c.element, &size, &writable), c.status) << c.id;
        EXPECT_EQ(size, 0u) << c.id;
        EXPECT_EQ(writable, 0) << c.id;
        // Larger than any size in kProperties, so a short buffer cannot be the reason for the
        // refusal.
        unsigned char buffer[128];
        uint32_t n = sizeof buffer;
        EXPECT_EQ(unit.getProperty(c.id, c.scope, c.element, buffer, &n), c.status) << c.id;
    }
}

// The state of a freshly opened unit, before anything is set or initialized. Other tests build on
// these values: the stereo 44100 format, the slice of 1156 frames and bypass off.
TEST(AuUnit, DefaultValues) {
    AuUnit unit;
    AudioStreamBasicDescription format{};
    for (AudioUnitScope scope : {kScopeGlobal, kScopeInput, kScopeOutput}) {
        ASSERT_EQ(unit.get(kPropStreamFormat, scope, 0, format), noErr);
        const AudioStreamBasicDescription want = AuUnit::format(2, 44100.0);
        // The format is one Float64 and eight 32-bit fields, 40 bytes without padding, so memcmp
        // compares the fields and nothing else, the reserved one included.
        EXPECT_EQ(std::memcmp(&format, &want, sizeof want), 0);
        Float64 rate = 0;
        ASSERT_EQ(unit.get(kPropSampleRate, scope, 0, rate), noErr);
        EXPECT_EQ(rate, 44100.0);
        uint32_t count = 0;
        ASSERT_EQ(unit.get(kPropElementCount, scope, 0, count), noErr);
        EXPECT_EQ(count, 1u);
    }
    // Reused for the next four reads. The expected values run 1156, 1, 0, 1, each different from
    // the one before, so a read that succeeds without writing is caught.
    uint32_t value = 0;
    ASSERT_EQ(unit.get(kPropMaximumFramesPerSlice, kScopeGlobal, 0, value), noErr);
    EXPECT_EQ(value, 1156u);
    ASSERT_EQ(unit.get(kPropInPlaceProcessing, kScopeGlobal, 0, value), noErr);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(unit.get(kPropBypassEffect, kScopeGlobal, 0, value), noErr);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(unit.get(kPropShouldAllocateBuffer, kScopeInput, 0, value), noErr);
    EXPECT_EQ(value, 1u);
    // Starts nonzero because noErr is 0.
    OSStatus error = 1;
    ASSERT_EQ(unit.get(kPropLastRenderError, kScopeGlobal, 0, error), noErr);
    EXPECT_EQ(error, noErr);
    for (AudioUnitPropertyID id : {kPropLatency, kPropTailTime}) {
        Float64 seconds = -1;
        ASSERT_EQ(unit.get(id, kScopeGlobal, 0, seconds), noErr);
        // Comparing bits demands positive zero; with == a negative zero would pass as well.
        EXPECT_EQ(std::bit_cast<uint64_t>(seconds), 0u);
    }
    // The array has room for exactly the two pairs, mono to mono and stereo to stereo. Mixed pairs
    // are missing here, and initialize() refuses them.
    AUChannelInfo configs[2] = {};
    ASSERT_EQ(unit.get(kPropSupportedNumChannels, kScopeGlobal, 0, configs), noErr);
    EXPECT_EQ(configs[0].inChannels, 1);
    EXPECT_EQ(configs[0].outChannels, 1);
    EXPECT_EQ(configs[1].inChannels, 2);
    EXPECT_EQ(configs[1].outChannels, 2);
    for (auto [scope, name] : {std::pair{kScopeInput, "Input"}, std::pair{kScopeOutput, "Output"}}) {
        CFStringRef text = nullptr;
        ASSERT_EQ(unit.get(kPropElementName, scope, 0, text), noErr);
        EXPECT_EQ(cf::text(text), name);
        // The name arrives with a reference that belongs to the caller, so each read needs its own
        // release.
        CFRelease(text);
    }
    // Write-only: the callback is set, never read.
    AURenderCallbackStruct callback{};
    EXPECT_EQ(unit.get(kPropSetRenderCallback, kScopeInput, 0, callback), kAudioUnitErr_InvalidProperty);
}

TEST(AuUnit, GetPropertyArgumentRules) {
    AuUnit unit;
    uint32_t frames = 0;
    // The size is both input and output: without a pointer to it, or with a capacity of 0 for a
    // real buffer, the read is a parameter error.
    EXPECT_EQ(unit.getProperty(kPropMaximumFramesPerSlice, kScopeGlobal, 0, &frames, nullptr), kAudio_ParamError);
    uint32_t size = 0;
    EXPECT_EQ(unit.getProperty(kPropMaximumFramesPerSlice, kScopeGlobal, 0, &frames, &size), kAudio_ParamError);
    // With no buffer the call is a size query: the 77 on entry is ignored and replaced by the
    // value's size.
    size = 77;
    EXPECT_EQ(unit.getProperty(kPropStreamFormat, kScopeInput, 0, nullptr, &size), noErr);
    EXPECT_EQ(size, 40u);
    // A short buffer takes the first bytes of a plain value and no more.
    unsigned char bytes[40];
    // The fill pattern makes a write past the 8 bytes asked for visible at bytes[8].
    std::memset(bytes, 0xEE, sizeof bytes);
    size = 8;
    ASSERT_EQ(unit.getProperty(kPropStreamFormat, kScopeInput, 0, bytes, &size), noErr);
    EXPECT_EQ(size, 8u);
    // The sample rate is the first field of the format, so the first 8 bytes of the value are this
    // double.
    const Float64 rate = 44100.0;
    EXPECT_EQ(std::memcmp(bytes, &rate, 8), 0);
    EXPECT_EQ(bytes[8], 0xEE);
    // A larger buffer learns the real size.
    size = sizeof bytes;
    ASSERT_EQ(unit.getProperty(kPropMaximumFramesPerSlice, kScopeGlobal, 0, bytes, &size), noErr);
    EXPECT_EQ(size, 4u);
    // A CF object is never handed out in part.
    const long before = cf::liveObjects();
    // Half of an 8-byte pointer. The call must fail, and the live count checks that a state object
    // made on the way was let go again.
    size = 4;
    EXPECT_EQ(unit.getProperty(kPropClassInfo, kScopeGlobal, 0, bytes, &size), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(cf::liveObjects(), before);
    // Set: a value without a size or a size without a value.
    EXPECT_EQ(unit.setProperty(kPropBypassEffect, kScopeGlobal, 0, nullptr, 4), kAudio_ParamError);
    EXPECT_EQ(unit.setProperty(kPropBypassEffect, kScopeGlobal, 0, &frames, 0), kAudio_ParamError);
    // The value and its size are valid here, so the refusal comes from the property being
    // read-only. A property that is not published gives InvalidProperty instead, as the Cocoa UI
    // line shows.
    EXPECT_EQ(unit.setProperty(kPropLatency, kScopeGlobal, 0, &rate, 8), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(unit.setProperty(kPropElementCount, kScopeInput, 0, &frames, 4), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(unit.setProperty(kPropCocoaUI, kScopeGlobal, 0, &frames, 4), kAudioUnitErr_InvalidProperty);
}

// Formats the effect refuses, each from the canonical stereo one.
struct FormatCase {
    const char* what;
    // Edits a copy of the stereo format in place, so a row states just what differs from it.
    void (*change)(AudioStreamBasicDescription&);
};
// Fields that depend on each other change together, so that a row fails for the reason it names:
// the 64-bit row also sets 8 bytes a frame, and the interleaved row has 8 because one frame then
// holds two 4-byte floats. The flags 0x9 of that row are not refused as such; AcceptedFormats
// takes them for mono.
const FormatCase kRefusedFormats[] = {
    {"16-bit integer", [](AudioStreamBasicDescription& f) { f.mFormatFlags = 0x4 | 0x8 | 0x20, f.mBitsPerChannel = 16, f.mBytesPerFrame = f.mBytesPerPacket = 2; }},
    {"64-bit float", [](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 64, f.mBytesPerFrame = f.mBytesPerPacket = 8; }},
    {"interleaved stereo", [](AudioStreamBasicDescription& f) { f.mFormatFlags = 0x9, f.mBytesPerFrame = f.mBytesPerPacket = 8; }},
    {"big-endian", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kFormatFlagIsBigEndian; }},
    {"not PCM", [](AudioStreamBasicDescription& f) { f.mFormatID = fourCharCode("aac "); }},
    {"three channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 3; }},
    {"no channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 0; }},
    {"eight channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 8; }},
    {"two frames a packet", [](AudioStreamBasicDescription& f) { f.mFramesPerPacket = 2; }},
    {"rate 0", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0; }},
    {"rate 1", [](AudioStreamBasicDescription& f) { f.mSampleRate = 1; }},
    {"rate NaN", [](AudioStreamBasicDescription& f) { f.mSampleRate = std::numeric_limits<double>::quiet_NaN(); }},
    {"rate infinite", [](AudioStreamBasicDescription& f) { f.mSampleRate = std::numeric_limits<double>::infinity(); }},
    {"rate 1e9", [](AudioStreamBasicDescription& f) { f.mSampleRate = 1e9; }},
};

TEST(AuUnit, RefusedFormatsChangeNothing) {
    AuUnit unit;
    // Relies on the unit opening with this format; it is both the base for the changes and the
    // value that must survive each refusal.
    const AudioStreamBasicDescription before = AuUnit::format(2, 44100.0);
    for (const FormatCase& c : kRefusedFormats) {
        for (AudioUnitScope scope : {kScopeInput, kScopeOutput}) {
            // A fresh copy for each try, or the changes of earlier rows would pile up.
            AudioStreamBasicDescription f = before;
            c.change(f);
            EXPECT_EQ(unit.set(kPropStreamFormat, scope, 0, f), kAudioUnitErr_FormatNotSupported) << c.what;
            AudioStreamBasicDescription now{};
            ASSERT_EQ(unit.get(kPropStreamFormat, scope, 0, now), noErr);
            EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << c.what;
        }
    }
    // A bad rate set through the sample rate property is refused with the same status as inside a
    // whole format; a value of the wrong size has a status of its own.
    Float64 rate = 0;
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeOutput, 0, rate), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(unit.setProperty(kPropSampleRate, kScopeOutput, 0, &rate, 4), kAudioUnitErr_InvalidPropertyValue);
    AudioStreamBasicDescription f = before;
    // One byte short of the 36 that AcceptedFormats shows to be enough.
    EXPECT_EQ(unit.setProperty(kPropStreamFormat, kScopeInput, 0, &f, 35), kAudioUnitErr_InvalidPropertyValue);
}

// Formats are set one scope at a time, and the two sides may disagree for as long as the unit is
// not initialized; the pair is checked by initialize().
TEST(AuUnit, AcceptedFormats) {
    AuUnit unit;
    AudioStreamBasicDescription mono = AuUnit::format(1, 48000.0);
    // With one channel, interleaved and separate buffers have the same layout, so both spellings
    // are taken. The read below must return the flags as they were set, not a normalized form.
    AudioStreamBasicDescription packedMono = mono;
    packedMono.mFormatFlags = 0x9;
    for (const AudioStreamBasicDescription& f : {mono, packedMono, AuUnit::format(2, 96000.0), AuUnit::format(1, 11025.0),
                                                  AuUnit::format(2, 192000.0)}) {
        EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, f), noErr);
        AudioStreamBasicDescription now{};
        ASSERT_EQ(unit.get(kPropStreamFormat, kScopeInput, 0, now), noErr);
        EXPECT_EQ(std::memcmp(&now, &f, sizeof now), 0);
    }
    // The 36 bytes without the reserved tail are a whole format.
    AudioStreamBasicDescription f = AuUnit::format(2, 22050.0);
    // Lies beyond the 36 bytes passed, so it must not be taken over; the field reads back as 0.
    f.mReserved = 0xABCD;
    EXPECT_EQ(unit.setProperty(kPropStreamFormat, kScopeOutput, 0, &f, 36), noErr);
    AudioStreamBasicDescription now{};
    // Set at output and read at global scope. The input still holds 192000 from the loop, so 22050
    // here shows that the global scope stands for the output.
    ASSERT_EQ(unit.get(kPropStreamFormat, kScopeGlobal, 0, now), noErr);
    EXPECT_EQ(now.mSampleRate, 22050.0);
    EXPECT_EQ(now.mReserved, 0u);
    // The other direction: a rate set at global scope arrives in the output's format.
    const Float64 rate = 88200.0;
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeGlobal, 0, rate), noErr);
    ASSERT_EQ(unit.get(kPropStreamFormat, kScopeOutput, 0, now), noErr);
    EXPECT_EQ(now.mSampleRate, 88200.0);
}

// Setting either side succeeds for all four combinations of one and two channels; 1-2 and 2-1 fail
// no earlier than initialize(). Each pair gets a new unit, so no state carries over.
TEST(AuUnit, InitializeOnlyForTheDeclaredChannelPairs) {
    for (uint32_t in = 1; in <= 2; ++in) {
        for (uint32_t out = 1; out <= 2; ++out) {
            AuUnit unit;
            ASSERT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(in, 44100.0)), noErr);
            ASSERT_EQ(unit.set(kPropStreamFormat, kScopeOutput, 0, AuUnit::format(out, 44100.0)), noErr);
            EXPECT_EQ(unit.initialize(), in == out ? noErr : kAudioUnitErr_FormatNotSupported) << in << "-" << out;
        }
    }
    AuUnit unit;
    // Only the input is changed, so 48000 meets the output's default 44100 with equal channel
    // counts. The effect does not convert rates.
    ASSERT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(2, 48000.0)), noErr);
    EXPECT_EQ(unit.initialize(), kAudioUnitErr_FormatNotSupported) << "rates differ";
}

// What stays settable between initialize() and uninitialize(). The rule tested is that setting the
// current value again succeeds, while a different value is refused.
TEST(AuUnit, WhileInitialized) {
    AuUnit unit;
    ASSERT_EQ(unit.setFormat(1, 48000.0), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    uint32_t size = 0;
    Boolean writable = 1;
    ASSERT_EQ(unit.propertyInfo(kPropStreamFormat, kScopeInput, 0, &size, &writable), noErr);
    EXPECT_EQ(writable, 0);
    // The same format again is no change; another one is refused.
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(1, 48000.0)), noErr);
    EXPECT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(2, 48000.0)), kAudioUnitErr_PropertyNotWritable);
    // The rate property is bound by the format's rule: 44100 differs from the running 48000 and is
    // refused, and 48000 itself passes.
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeOutput, 0, Float64{44100.0}), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(unit.set(kPropSampleRate, kScopeOutput, 0, Float64{48000.0}), noErr);
    // The slice size and the buffer flag answer with Initialized, where the format and rate answer
    // PropertyNotWritable. 1156 passes because it is the default still in force.
    EXPECT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{512}), kAudioUnitErr_Initialized);
    EXPECT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{1156}), noErr);
    EXPECT_EQ(unit.set(kPropShouldAllocateBuffer, kScopeInput, 0, uint32_t{0}), kAudioUnitErr_Initialized);
    uint32_t frames = 0;
    // Makes sure that the refused 512 left no trace.
    ASSERT_EQ(unit.get(kPropMaximumFramesPerSlice, kScopeGlobal, 0, frames), noErr);
    EXPECT_EQ(frames, 1156u);
    ASSERT_EQ(unit.uninitialize(), noErr);
    // Uninitialized again, the same 512 is accepted. 0 and the largest 32-bit number are refused
    // in this state too, now for their value, and the unit must still initialize afterwards.
    EXPECT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{512}), noErr);
    EXPECT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{0}), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{0xFFFFFFFF}),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit.initialize(), noErr);
}

TEST(AuUnit, PublishedParameters) {
    AuUnit unit;
    // The order of the list is part of what is checked: Rate first, then Amount.
    AudioUnitParameterID ids[2] = {};
    ASSERT_EQ(unit.get(kPropParameterList, kScopeGlobal, 0, ids), noErr);
    EXPECT_EQ(ids[0], kRateId);
    EXPECT_EQ(ids[1], kAmountId);
    struct Want {
        AudioUnitParameterID id;
        const char* name;
        uint32_t unit;
        float min, max, def;
        uint32_t display;
    };
    for (const Want& w : {Want{kRateId, "Rate", kParameterUnitHertz, 0.01f, 20.0f, 1.0f, kParameterFlagDisplayLogarithmic},
                          Want{kAmountId, "Amount", kParameterUnitPercent, 0.0f, 100.0f, 0.0f, 0}}) {
        AudioUnitParameterInfo info{};
        // The parameter's id goes in the element argument for this property.
        ASSERT_EQ(unit.get(kPropParameterInfo, kScopeGlobal, w.id, info), noErr);
        EXPECT_STREQ(info.name, w.name);
        ASSERT_NE(info.cfNameString, nullptr);
        EXPECT_EQ(cf::text(info.cfNameString), w.name);
        EXPECT_EQ(info.unit, w.unit);
        // Bits are compared so that a limit worked out another way, one float step off 0.01, does
        // not pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(info.minValue), std::bit_cast<uint32_t>(w.min));
        EXPECT_EQ(std::bit_cast<uint32_t>(info.maxValue), std::bit_cast<uint32_t>(w.max));
        EXPECT_EQ(std::bit_cast<uint32_t>(info.defaultValue), std::bit_cast<uint32_t>(w.def));
        // The whole flag word is compared, so an extra flag fails just like a missing one. The two
        // parameters differ in the logarithmic display alone, which Rate has.
        EXPECT_EQ(info.flags, kParameterFlagIsReadable | kParameterFlagIsWritable | kParameterFlagHasCFNameString |
                                  kParameterFlagCFNameRelease | kParameterFlagValuesHaveStrings | kParameterFlagCanRamp |
                                  kParameterFlagIsHighResolution | w.display);
        EXPECT_EQ(info.unitName, nullptr);
        EXPECT_EQ(info.clumpID, 0u);
        // The host releases the name: the flag says so.
        CFRelease(info.cfNameString);
        // Outside the range of both parameters, so it cannot be mistaken for a default.
        float value = -1;
        ASSERT_EQ(unit.getParameter(w.id, value), noErr);
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(w.def));
    }
}

// Values set come back bit for bit in range; out of range they are clamped.
TEST(AuUnit, ParameterValuesSetAndRead) {
    AuUnit unit;
    struct Case {
        AudioUnitParameterID id;
        float set, read;
    };
    // Besides plain clamping, such as 1e30 to 20 and -5 to 0.01, some rows sit at the edges.
    // 20.000002 is the next float above 20 and must still be clamped. -0.0 is not below 0, so it
    // keeps its sign. 1e-40 is subnormal and would become 0 if the value passed through arithmetic
    // that flushes such numbers.
    const Case cases[] = {
        {kRateId, 0.01f, 0.01f},     {kRateId, 20.0f, 20.0f},     {kRateId, 3.3333333f, 3.3333333f},
        {kRateId, 0.0f, 0.01f},      {kRateId, -5.0f, 0.01f},     {kRateId, 1e30f, 20.0f},
        {kRateId, 20.000002f, 20.0f}, {kAmountId, 0.0f, 0.0f},    {kAmountId, 100.0f, 100.0f},
        {kAmountId, 12.345f, 12.345f}, {kAmountId, -0.0f, -0.0f}, {kAmountId, 150.0f, 100.0f},
        {kAmountId, -1.0f, 0.0f},    {kAmountId, 1e-40f, 1e-40f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(unit.setParameter(c.id, c.set), noErr);
        float value = 0;
        ASSERT_EQ(unit.getParameter(c.id, value), noErr);
        // With == the row for -0.0 would also accept +0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(c.read)) << c.set;
    }
    // Not finite: refused, the value stays.
    ASSERT_EQ(unit.setParameter(kAmountId, 42.0f), noErr);
    for (float bad : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(unit.setParameter(kAmountId, bad), kAudioUnitErr_InvalidParameterValue);
        float value = 0;
        ASSERT_EQ(unit.getParameter(kAmountId, value), noErr);
        EXPECT_EQ(value, 42.0f);
    }
    float value = 0;
    EXPECT_EQ(unit.getParameter(12345, value), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.setParameter(12345, 1.0f), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.getParameter(kRateId, value, kScopeInput), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(unit.setParameter(kRateId, 1.0f, kScopeOutput), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(unit.getParameter(kRateId, value, kScopeGlobal, 1), kAudioUnitErr_InvalidElement);
    // Called through the raw selector because the wrapper takes the value by reference and cannot
    // pass a null pointer.
    EXPECT_EQ(unit.method<GetParameterProc>(kSelectGetParameter)(unit.self(), kRateId, 0, 0, nullptr), kAudio_ParamError);
    // Initialize, reset and uninitialize keep them.
    ASSERT_EQ(unit.setParameter(kRateId, 7.25f), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    ASSERT_EQ(unit.reset(), noErr);
    ASSERT_EQ(unit.uninitialize(), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    ASSERT_EQ(unit.getParameter(kRateId, value), noErr);
    EXPECT_EQ(value, 7.25f);
    ASSERT_EQ(unit.getParameter(kAmountId, value), noErr);
    EXPECT_EQ(value, 42.0f);
}

// The value text of every format: two truncated decimals.
TEST(AuUnit, ValueTexts) {
    AuUnit unit;
    struct Case {
        AudioUnitParameterID id;
        float value;
        const char* text;
    };
    // Rows where cutting and rounding differ: 99.999 rounded would show 100.00, and 0.01f is
    // stored slightly below 0.01, so cutting gives 0.00.
    for (const Case& c : {Case{kRateId, 1.0f, "1.00"}, Case{kRateId, 0.01f, "0.00"}, Case{kRateId, 20.0f, "20.00"},
                          Case{kAmountId, 50.0f, "50.00"}, Case{kAmountId, 12.6f, "12.60"},
                          Case{kAmountId, 99.999f, "99.99"}}) {
        AudioUnitParameterStringFromValue request{c.id, &c.value, nullptr};
        ASSERT_EQ(unit.get(kPropParameterStringFromValue, kScopeGlobal, 0, request), noErr);
        ASSERT_NE(request.outString, nullptr);
        EXPECT_EQ(cf::text(request.outString), c.text);
        // And the text reads back as a value that shows it again.
        AudioUnitParameterValueFromString back{c.id, request.outString, -1.0f};
        // The texts are compared, not the values, since the cut digits are lost. "0.00" for Rate
        // reads as 0, is clamped to 0.01 and shows 0.00 again. "99.99" is the hard one: the
        // nearest float is about 99.989998, which cut exactly would show 99.98, yet the text must
        // come back unchanged.
        ASSERT_EQ(unit.get(kPropParameterValueFromString, kScopeGlobal, 0, back), noErr);
        AudioUnitParameterStringFromValue again{c.id, &back.outValue, nullptr};
        ASSERT_EQ(unit.get(kPropParameterStringFromValue, kScopeGlobal, 0, again), noErr);
        EXPECT_EQ(cf::text(again.outString), c.text);
        // Both strings belong to the test. The first is released this late because the request to
        // read it back refers to it.
        CFRelease(again.outString);
        CFRelease(request.outString);
    }
    // Null value: the current one.
    ASSERT_EQ(unit.setParameter(kAmountId, 33.0f), noErr);
    AudioUnitParameterStringFromValue current{kAmountId, nullptr, nullptr};
    ASSERT_EQ(unit.get(kPropParameterStringFromValue, kScopeGlobal, 0, current), noErr);
    EXPECT_EQ(cf::text(current.outString), "33.00");
    CFRelease(current.outString);

    struct Read {
        AudioUnitParameterID id;
        const char* text;
        float value;
    };
    // Numbers read from text are clamped like set ones: for Rate "0" gives 0.01 and "300" gives
    // 20, for Amount "-4" gives 0. Text after the number, as in "25.5 %", does not stop the
    // reading.
    for (const Read& r : {Read{kRateId, "5", 5.0f}, Read{kRateId, "0", 0.01f}, Read{kRateId, "300", 20.0f},
                          Read{kAmountId, "-4", 0.0f}, Read{kAmountId, "25.5 %", 25.5f}}) {
        CFStringRef text = CFStringCreateWithCString(nullptr, r.text, kCFStringEncodingUTF8);
        AudioUnitParameterValueFromString request{r.id, text, -1.0f};
        ASSERT_EQ(unit.get(kPropParameterValueFromString, kScopeGlobal, 0, request), noErr) << r.text;
        EXPECT_EQ(request.outValue, r.value) << r.text;
        CFRelease(text);
    }
    AudioUnitParameterValueFromString none{kRateId, nullptr, 0};
    EXPECT_EQ(unit.get(kPropParameterValueFromString, kScopeGlobal, 0, none), kAudioUnitErr_InvalidPropertyValue);
    // Text with no number is refused, as every format refuses it.
    for (const char* noNumber : {"abc", "", "-", "Hz", "."}) {
        // A lone sign or point could begin a number but holds no digit, so it counts as no number
        // and must not be read as 0.
        CFStringRef typed = CFStringCreateWithCString(nullptr, noNumber, kCFStringEncodingUTF8);
        AudioUnitParameterValueFromString request{kAmountId, typed, -1.0f};
        EXPECT_EQ(unit.get(kPropParameterValueFromString, kScopeGlobal, 0, request), kAudioUnitErr_InvalidPropertyValue)
            << noNumber;
        CFRelease(typed);
    }
    CFStringRef text = CFStringCreateWithCString(nullptr, "1", kCFStringEncodingUTF8);
    // The text is a good number and 77 is no parameter, so the id alone is to blame. In the other
    // direction the id is refused as well, although the null value asks for the current one.
    AudioUnitParameterValueFromString unknown{77, text, 0};
    EXPECT_EQ(unit.get(kPropParameterValueFromString, kScopeGlobal, 0, unknown), kAudioUnitErr_InvalidParameter);
    AudioUnitParameterStringFromValue unknownValue{77, nullptr, nullptr};
    EXPECT_EQ(unit.get(kPropParameterStringFromValue, kScopeGlobal, 0, unknownValue), kAudioUnitErr_InvalidParameter);
    CFRelease(text);
}

TEST(AuUnit, ParameterNamesShortened) {
    AuUnit unit;
    struct Case {
        AudioUnitParameterID id;
        int32_t length;
        const char* name;
    };
    // The length is the most characters wanted. -1 asks for the whole name, 3 cuts "Amount" to
    // "Amo", 0 gives an empty string and not an error, and 100 neither pads nor fails.
    for (const Case& c : {Case{kRateId, -1, "Rate"}, Case{kAmountId, -1, "Amount"}, Case{kAmountId, 3, "Amo"},
                          Case{kAmountId, 0, ""}, Case{kRateId, 100, "Rate"}}) {
        AudioUnitParameterNameInfo request{c.id, c.length, nullptr};
        ASSERT_EQ(unit.get(kPropParameterIDName, kScopeGlobal, 0, request), noErr);
        EXPECT_EQ(cf::text(request.outName), c.name);
        // The caller owns the name in each case, the empty one included.
        CFRelease(request.outName);
    }
}

// Records what a listener is told, in order. The object itself is the user data, so one procedure
// serves several recorders and the unit can tell their entries apart.
struct Heard {
    std::vector<std::pair<AudioUnitPropertyID, AudioUnitScope>> calls;
    AudioUnit unit = nullptr;
    // Static so that it fits the C callback type; the recorder comes back through refCon. The
    // sender is kept from the latest call alone.
    static void proc(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement) {
        auto* heard = static_cast<Heard*>(refCon);
        heard->calls.emplace_back(id, scope);
        heard->unit = unit;
    }
};

TEST(AuUnit, ListenersHearChanges) {
    AuUnit unit;
    Heard heard, other;
    for (AudioUnitPropertyID id : {kPropBypassEffect, kPropStreamFormat, kPropMaximumFramesPerSlice, kPropPresentPreset})
        ASSERT_EQ(unit.addListener(id, &Heard::proc, &heard), noErr);
    // Same property and procedure as the entry above but other user data: a second entry, not a
    // replacement.
    ASSERT_EQ(unit.addListener(kPropBypassEffect, &Heard::proc, &other), noErr);
    // Bypass is set to 1, then 0, then 1 in this test, so each set is a real change that listeners
    // should hear.
    ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{1}), noErr);
    ASSERT_EQ(unit.set(kPropStreamFormat, kScopeInput, 0, AuUnit::format(1, 44100.0)), noErr);
    ASSERT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{333}), noErr);
    // A refused change tells nobody.
    ASSERT_EQ(unit.set(kPropMaximumFramesPerSlice, kScopeGlobal, 0, uint32_t{0}), kAudioUnitErr_InvalidPropertyValue);
    using Call = std::pair<AudioUnitPropertyID, AudioUnitScope>;
    // Order, scope and number are all checked: one call for each accepted change. The preset
    // listener adds nothing, because no preset is set.
    EXPECT_EQ(heard.calls, (std::vector<Call>{{kPropBypassEffect, kScopeGlobal},
                                              {kPropStreamFormat, kScopeInput},
                                              {kPropMaximumFramesPerSlice, kScopeGlobal}}));
    EXPECT_EQ(heard.unit, unit.unit());
    EXPECT_EQ(other.calls.size(), 1u);
    // Removal with user data takes out that one entry: `heard` stays at 3 calls after the next
    // change, while `other` goes from 1 to 2.
    ASSERT_EQ(unit.removeListener(kPropBypassEffect, &Heard::proc, &heard), noErr);
    ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{0}), noErr);
    EXPECT_EQ(heard.calls.size(), 3u);
    EXPECT_EQ(other.calls.size(), 2u);
    // Removing by procedure alone removes every user's entry.
    ASSERT_EQ(unit.method<RemovePropertyListenerProc>(kSelectRemovePropertyListener)(unit.self(), kPropBypassEffect,
                                                                                    &Heard::proc),
              noErr);
    ASSERT_EQ(unit.set(kPropBypassEffect, kScopeGlobal, 0, uint32_t{1}), noErr);
    // Still 2 after another real change, so the entry of `other` is gone although its user data
    // was never named.
    EXPECT_EQ(other.calls.size(), 2u);
    EXPECT_EQ(unit.addListener(kPropBypassEffect, nullptr, nullptr), kAudio_ParamError);
}

}  // namespace
