// The Audio Unit effect: one record per instance the host opens, mono or
// stereo as its stream formats say, around the processor core that the other
// formats use too. The factory (au_entry.cpp) allocates the record and hands
// out its leading interface table; Open fills it, Close frees it. The
// properties are in au_properties.cpp, the saved state and the presets in
// au_state.cpp, the render and its parameter events in au_render.cpp.
//
// Threads: the render thread runs Render, GetParameter, SetParameter and
// ScheduleParameters and never waits; every other call comes from a control
// thread, which the host keeps from overlapping with another control call.
// What both sides touch (the host-visible parameter values, bypass, a pending
// reset, the last render error) is atomic, and the saved state goes through
// the core's lock as in every format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "au_abi.h"
#include "core/processor_core.h"
#include "core/factory_presets.h"

namespace lt {

inline constexpr uint32_t kAuMaxChannels = 2;
inline constexpr uint32_t kAuDefaultMaxFrames = 1156;
inline constexpr uint32_t kAuMaxEvents = 256;     // scheduled for one render
inline constexpr uint32_t kAuMaxListeners = 64;
inline constexpr uint32_t kAuMaxRenderNotify = 8;
inline constexpr uint32_t kAuMaxRenderNotifyChanges = 2 * kAuMaxRenderNotify;  // a full list's removes and adds
inline constexpr uint32_t kAuRampStep = 64;       // a ramp's value is renewed at least this often
inline constexpr double kAuDefaultSampleRate = 44100.0;
inline constexpr std::size_t kAuFactoryPresetCount = std::size(presets::factoryPresets);

struct auListener {
    au::AudioUnitPropertyID id;
    au::AudioUnitPropertyListenerProc proc;
    void* userData;
};

// An add or a remove of a render notification that waits for the round of
// notifications in progress to end.
struct auRenderNotifyChange {
    au::AURenderCallbackStruct notify;
    bool add;
};

// One side's bus: its stream format and, for the input, where it comes from.
struct auBus {
    au::AudioStreamBasicDescription format;
    uint32_t shouldAllocate;
};

struct auEffect {
    au::AudioComponentPlugInInterface plugin;  // first: the factory returns its address
    au::AudioComponentInstance unit;          // the host's handle, for listeners
    auBus input;
    auBus output;
    au::AURenderCallbackStruct inputCallback;  // null proc: none
    au::AudioUnitConnection inputConnection;   // null source: none
    uint32_t maxFrames;
    uint32_t inPlace;
    uint32_t channels;  // at initialize, from the formats
    bool initialized;
    float sampleRate;
    float* buffers;  // at initialize: input, then output, maxFrames per channel

    // Render thread, and the control thread's sets through the atomics below.
    uint32_t bypass;          // 0 or 1
    uint32_t resetPending;    // 1: the engine starts over at the next render
    int32_t lastRenderError;  // the first since the last read
    uint64_t lastSampleTime;  // double bits: the last render's sample time
    uint32_t hostValues[kParameterCount];  // float bits: what GetParameter reads, by data row
    uint32_t pendingValues;                // bit per data row: a SetParameter for the next render
    au::AudioUnitParameterEvent events[kAuMaxEvents];  // for the next render only
    uint32_t eventCount;

    // The preset name and number behind presetLock, the listeners behind
    // listenerLock, the render notifications behind renderNotifyLock.
    uint8_t presetLock;
    int32_t presetNumber;
    au::CFStringRef presetName;  // retained, or null for "Untitled"
    // The records FactoryPresets hands out point here; made at its first Get.
    au::AUPreset factoryPresets[kAuFactoryPresetCount];
    uint8_t listenerLock;
    uint32_t listenerCount;
    auListener listeners[kAuMaxListeners];
    uint8_t renderNotifyLock;  // the render thread only tries it
    uint32_t renderNotifyCount;
    au::AURenderCallbackStruct renderNotify[kAuMaxRenderNotify];
    // While the render thread calls the notifications (1 in renderNotifying),
    // a change, perhaps from inside one of them, waits here for the round's
    // end: the list is not changed under the calls, and the render thread never
    // waits for a lock it holds itself.
    uint8_t renderNotifyChangeLock;  // held for a few stores; the render thread only tries it
    uint32_t renderNotifying;
    uint32_t renderNotifyChangeCount;
    auRenderNotifyChange renderNotifyChanges[kAuMaxRenderNotifyChanges];

    processorCore core;
};

// [any thread]
inline auEffect* auEffectFrom(void* self) { return static_cast<auEffect*>(self); }

// Sequentially consistent loads and stores of the fields both threads touch.
// [any thread]
template <typename T>
inline T auLoad(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_SEQ_CST);
}
template <typename T>
inline void auStore(T& field, T value) {
    __atomic_store_n(&field, value, __ATOMIC_SEQ_CST);
}
template <typename T>
inline T auExchange(T& field, T value) {
    return __atomic_exchange_n(&field, value, __ATOMIC_SEQ_CST);
}

// Finite, without <cmath>: inf - inf and NaN - NaN are NaN.
// [any thread]
inline bool auFinite(float v) { return v - v == 0.0f; }

// The host-visible value of data row k.
// [any thread]
float auHostValue(const auEffect* effect, std::size_t row);
void auSetHostValue(auEffect* effect, std::size_t row, float value);

// The data row of a published parameter id.
// [any thread]
bool auDataRowOfId(au::AudioUnitParameterID id, std::size_t& row);

// Tells the listeners of `id` (scope and element as given).
// [control thread]
void auNotify(auEffect* effect, au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element);

// Makes the render-notification changes that waited for a round's end.
// [render thread or control thread, holding renderNotifyLock and renderNotifyChangeLock]
void auApplyRenderNotifyChanges(auEffect* effect);

// The selector functions of the other files.
// [control thread]
au::OSStatus auGetPropertyInfo(void* self, au::AudioUnitPropertyID id, au::AudioUnitScope scope,
                               au::AudioUnitElement element, uint32_t* outDataSize, au::Boolean* outWritable);
au::OSStatus auGetProperty(void* self, au::AudioUnitPropertyID id, au::AudioUnitScope scope,
                           au::AudioUnitElement element, void* outData, uint32_t* ioDataSize);
au::OSStatus auSetProperty(void* self, au::AudioUnitPropertyID id, au::AudioUnitScope scope,
                           au::AudioUnitElement element, const void* inData, uint32_t inDataSize);
// [render thread]
au::OSStatus auRender(void* self, au::AudioUnitRenderActionFlags* ioActionFlags, const au::AudioTimeStamp* timeStamp,
                      uint32_t bus, uint32_t frames, au::AudioBufferList* ioData);
au::OSStatus auScheduleParameters(void* self, const au::AudioUnitParameterEvent* events, uint32_t count);

// The saved state and the presets (au_state.cpp).
// [control thread, also while rendering]
au::CFPropertyListRef auCopyClassInfo(auEffect* effect);
au::OSStatus auRestoreClassInfo(auEffect* effect, au::CFPropertyListRef info);
au::CFArrayRef auCopyFactoryPresets(auEffect* effect);
au::OSStatus auPresentPreset(auEffect* effect, const au::AUPreset& preset);
void auCurrentPreset(auEffect* effect, au::AUPreset& preset);  // the name +1
// [control thread]
void auReleasePreset(auEffect* effect);

// The stream formats the effect takes: 32-bit float, native order,
// non-interleaved (or mono), one or two channels, a rate the engine runs at.
// [any thread]
bool auFormatSupported(const au::AudioStreamBasicDescription& format);
au::AudioStreamBasicDescription auCanonicalFormat(double sampleRate, uint32_t channels);

}  // namespace lt
