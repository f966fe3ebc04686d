// The Audio Unit's one export, the factory function, and the selectors of the
// interface table it returns: lifecycle (Open, Initialize, Uninitialize,
// Close), parameters, reset, and the property and render-notify listeners.
// The factory only allocates: the record is set up in Open, its buffers at
// Initialize, and Close frees both.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "au_effect.h"
#include "dsp/tremolo.h"

namespace lt {
namespace {

using namespace au;

// [control thread]
OSStatus auOpen(void* self, AudioComponentInstance instance) {
    auEffect* effect = auEffectFrom(self);
    effect->unit = instance;
    effect->input.format = auCanonicalFormat(kAuDefaultSampleRate, 2);
    effect->output.format = effect->input.format;
    effect->input.shouldAllocate = 1;
    effect->output.shouldAllocate = 1;
    effect->maxFrames = kAuDefaultMaxFrames;
    effect->inPlace = 1;
    effect->presetNumber = -1;
    coreInit(effect->core);
    for (std::size_t row = 0; row < kParameterCount; ++row) auSetHostValue(effect, row, effect->core.values[row]);
    return noErr;
}

// [control thread]
void freeBuffers(auEffect* effect) {
    std::free(effect->buffers);
    effect->buffers = nullptr;
}

// [control thread]
OSStatus auClose(void* self) {
    auEffect* effect = auEffectFrom(self);
    freeBuffers(effect);
    auReleasePreset(effect);
    std::free(effect);
    return noErr;
}

// The channel pair and rates must be one the effect declares: {1,1} or {2,2}
// at one sample rate. The engine starts from rest; the parameters stay.
// [control thread]
OSStatus auInitialize(void* self) {
    auEffect* effect = auEffectFrom(self);
    if (effect->initialized) return noErr;
    const AudioStreamBasicDescription& in = effect->input.format;
    const AudioStreamBasicDescription& out = effect->output.format;
    if (in.mChannelsPerFrame != out.mChannelsPerFrame || in.mSampleRate != out.mSampleRate ||
        !auFormatSupported(in) || !auFormatSupported(out))
        return kAudioUnitErr_FormatNotSupported;
    const std::size_t samples = static_cast<std::size_t>(effect->maxFrames) * out.mChannelsPerFrame * 2;
    auto* buffers = static_cast<float*>(std::calloc(samples, sizeof(float)));
    if (buffers == nullptr) return kAudio_MemFullError;
    freeBuffers(effect);
    effect->buffers = buffers;
    effect->channels = out.mChannelsPerFrame;
    effect->sampleRate = static_cast<float>(out.mSampleRate);
    tremoloReset(effect->core.engine, effect->sampleRate);
    auStore(effect->resetPending, 0u);
    effect->eventCount = 0;
    effect->initialized = true;
    return noErr;
}

// [control thread]
OSStatus auUninitialize(void* self) {
    auEffect* effect = auEffectFrom(self);
    effect->initialized = false;
    freeBuffers(effect);
    return noErr;
}

// The value last set, by SetParameter, an event, a state or a preset: a
// value in range comes back bit for bit.
// [any thread]
OSStatus auGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* outValue) {
    std::size_t row = 0;
    if (outValue == nullptr) return kAudio_ParamError;
    if (scope != kScopeGlobal) return kAudioUnitErr_InvalidScope;
    if (element != 0) return kAudioUnitErr_InvalidElement;
    if (!auDataRowOfId(id, row)) return kAudioUnitErr_InvalidParameter;
    *outValue = auHostValue(auEffectFrom(self), row);
    return noErr;
}

// A plain value, clamped into range, for the next render's start; NaN and
// infinity change nothing. The offset is not used: sample-accurate changes
// come as scheduled events.
// [any thread]
OSStatus auSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, uint32_t) {
    std::size_t row = 0;
    if (scope != kScopeGlobal) return kAudioUnitErr_InvalidScope;
    if (element != 0) return kAudioUnitErr_InvalidElement;
    if (!auDataRowOfId(id, row)) return kAudioUnitErr_InvalidParameter;
    if (!auFinite(value)) return kAudioUnitErr_InvalidParameterValue;
    auEffect* effect = auEffectFrom(self);
    auSetHostValue(effect, row, static_cast<float>(adjustPlainValue(parameterInData[row], value)));
    __atomic_fetch_or(&effect->pendingValues, 1u << row, __ATOMIC_SEQ_CST);
    return noErr;
}

// The oscillator and the smoother start over at the next render, as the other
// formats' reset; the parameter values stay.
// [any thread]
OSStatus auReset(void* self, AudioUnitScope scope, AudioUnitElement) {
    if (scope != kScopeGlobal && scope != kScopeInput && scope != kScopeOutput) return kAudioUnitErr_InvalidScope;
    auStore(auEffectFrom(self)->resetPending, 1u);
    return noErr;
}

// [control thread]
OSStatus auAddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    if (proc == nullptr) return kAudio_ParamError;
    auEffect* effect = auEffectFrom(self);
    lockFlag(effect->listenerLock);
    const bool room = effect->listenerCount < kAuMaxListeners;
    if (room) effect->listeners[effect->listenerCount++] = {id, proc, userData};
    unlockFlag(effect->listenerLock);
    return room ? noErr : kAudio_MemFullError;
}

// Removes every entry of `id` and `proc`, and of `userData` too when `any` is false.
// [control thread]
OSStatus removeListeners(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData, bool any) {
    auEffect* effect = auEffectFrom(self);
    lockFlag(effect->listenerLock);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < effect->listenerCount; ++i) {
        const auListener& l = effect->listeners[i];
        if (l.id == id && l.proc == proc && (any || l.userData == userData)) continue;
        effect->listeners[kept++] = l;
    }
    effect->listenerCount = kept;
    unlockFlag(effect->listenerLock);
    return noErr;
}

// [control thread]
OSStatus auRemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc) {
    return removeListeners(self, id, proc, nullptr, true);
}

// [control thread]
OSStatus auRemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                              void* userData) {
    return removeListeners(self, id, proc, userData, false);
}

// [any thread]
bool sameNotify(const AURenderCallbackStruct& a, const AURenderCallbackStruct& b) {
    return a.inputProc == b.inputProc && a.inputProcRefCon == b.inputProcRefCon;
}

// Adds or removes one render notification in the list itself.
// [holding renderNotifyLock]
OSStatus changeRenderNotify(auEffect* effect, const AURenderCallbackStruct& notify, bool add) {
    if (add) {
        if (effect->renderNotifyCount >= kAuMaxRenderNotify) return kAudio_MemFullError;
        effect->renderNotify[effect->renderNotifyCount] = notify;
        auStore(effect->renderNotifyCount, effect->renderNotifyCount + 1);
        return noErr;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < effect->renderNotifyCount; ++i) {
        const AURenderCallbackStruct& n = effect->renderNotify[i];
        if (sameNotify(n, notify)) continue;
        effect->renderNotify[kept++] = n;
    }
    auStore(effect->renderNotifyCount, kept);
    return noErr;
}

// The entries of the list that are `notify`.
// [holding renderNotifyLock or renderNotifyChangeLock]
uint32_t listedTimes(const auEffect* effect, const AURenderCallbackStruct& notify) {
    uint32_t times = 0;
    for (uint32_t i = 0; i < effect->renderNotifyCount; ++i) times += sameNotify(effect->renderNotify[i], notify) ? 1 : 0;
    return times;
}

// Queues a change for the end of the round in progress. The queue holds, per
// notification, at most one remove (of one the list holds) and the adds after
// it: a remove takes back the adds queued before it. So it never holds more
// than a full list's removes and adds, and a remove always finds room.
// [holding renderNotifyChangeLock, while the render thread notifies]
OSStatus deferRenderNotify(auEffect* effect, const AURenderCallbackStruct& notify, bool add) {
    auRenderNotifyChange* queue = effect->renderNotifyChanges;
    uint32_t queued = effect->renderNotifyChangeCount;
    if (add) {
        // The list's length once the queue is applied, with this add.
        int64_t length = int64_t{effect->renderNotifyCount} + 1;
        for (uint32_t i = 0; i < queued; ++i)
            length += queue[i].add ? 1 : -int64_t{listedTimes(effect, queue[i].notify)};
        if (length > int64_t{kAuMaxRenderNotify} || queued >= kAuMaxRenderNotifyChanges) return kAudio_MemFullError;
        queue[queued++] = {notify, true};
    } else {
        uint32_t kept = 0;
        bool removeQueued = false;
        for (uint32_t i = 0; i < queued; ++i) {
            if (!sameNotify(queue[i].notify, notify)) {
                queue[kept++] = queue[i];
            } else if (!queue[i].add) {
                removeQueued = true;
                queue[kept++] = queue[i];
            }
        }
        queued = kept;
        if (!removeQueued && listedTimes(effect, notify) > 0 && queued < kAuMaxRenderNotifyChanges)
            queue[queued++] = {notify, false};
    }
    auStore(effect->renderNotifyChangeCount, queued);
    return noErr;
}

// Render notifications are read by the render thread under a lock of their
// own, which it only tries: a render that meets a change in progress skips
// them. A change asked for while it calls them (from one of them, on the
// render thread, or from another thread) waits in a queue for the end of that
// round; any other change is made at once, after those still queued.
// [any thread, also inside a render notification]
OSStatus editRenderNotify(void* self, AURenderCallback proc, void* userData, bool add) {
    if (proc == nullptr && add) return kAudio_ParamError;
    auEffect* effect = auEffectFrom(self);
    const AURenderCallbackStruct notify = {proc, userData};
    lockFlag(effect->renderNotifyChangeLock);
    if (auLoad(effect->renderNotifying) != 0) {
        const OSStatus status = deferRenderNotify(effect, notify, add);
        unlockFlag(effect->renderNotifyChangeLock);
        return status;
    }
    unlockFlag(effect->renderNotifyChangeLock);
    lockFlag(effect->renderNotifyLock);
    lockFlag(effect->renderNotifyChangeLock);
    auApplyRenderNotifyChanges(effect);
    const OSStatus status = changeRenderNotify(effect, notify, add);
    unlockFlag(effect->renderNotifyChangeLock);
    unlockFlag(effect->renderNotifyLock);
    return status;
}

// [any thread, also inside a render notification]
OSStatus auAddRenderNotify(void* self, AURenderCallback proc, void* userData) {
    return editRenderNotify(self, proc, userData, true);
}

// [any thread, also inside a render notification]
OSStatus auRemoveRenderNotify(void* self, AURenderCallback proc, void* userData) {
    return editRenderNotify(self, proc, userData, false);
}

// Each selector's function under the exact prototype the host casts it to.
template <typename Proc>
AudioComponentMethod method(Proc proc) {
    return reinterpret_cast<AudioComponentMethod>(proc);
}

// The selectors an effect answers; every other one (MIDI, output units) is null.
// [any thread]
AudioComponentMethod auLookup(int16_t selector) {
    switch (selector) {
        case kSelectInitialize: return method<InitializeProc>(auInitialize);
        case kSelectUninitialize: return method<UninitializeProc>(auUninitialize);
        case kSelectGetPropertyInfo: return method<GetPropertyInfoProc>(auGetPropertyInfo);
        case kSelectGetProperty: return method<GetPropertyProc>(auGetProperty);
        case kSelectSetProperty: return method<SetPropertyProc>(auSetProperty);
        case kSelectGetParameter: return method<GetParameterProc>(auGetParameter);
        case kSelectSetParameter: return method<SetParameterProc>(auSetParameter);
        case kSelectReset: return method<ResetProc>(auReset);
        case kSelectAddPropertyListener: return method<AddPropertyListenerProc>(auAddPropertyListener);
        case kSelectRemovePropertyListener: return method<RemovePropertyListenerProc>(auRemovePropertyListener);
        case kSelectRemovePropertyListenerWithUserData:
            return method<RemovePropertyListenerWithUserDataProc>(auRemovePropertyListenerWithUserData);
        case kSelectRender: return method<RenderProc>(auRender);
        case kSelectAddRenderNotify: return method<RenderNotifyProc>(auAddRenderNotify);
        case kSelectRemoveRenderNotify: return method<RenderNotifyProc>(auRemoveRenderNotify);
        case kSelectScheduleParameters: return method<ScheduleParametersProc>(auScheduleParameters);
        default: return nullptr;
    }
}

constexpr AudioComponentPlugInInterface auInterface = {
    .Open = auOpen, .Close = auClose, .Lookup = auLookup, .reserved = nullptr};

}  // namespace

// [any thread]
float auHostValue(const auEffect* effect, std::size_t row) {
    return std::bit_cast<float>(auLoad(effect->hostValues[row]));
}

// [any thread]
void auSetHostValue(auEffect* effect, std::size_t row, float value) {
    auStore(effect->hostValues[row], std::bit_cast<uint32_t>(value));
}

// [any thread]
bool auDataRowOfId(AudioUnitParameterID id, std::size_t& row) {
    const ParameterInData* found = parameterLookup(id);
    if (found == nullptr) return false;
    row = dataRowOf(found);
    return true;
}

// [render thread or control thread, holding renderNotifyLock and renderNotifyChangeLock]
void auApplyRenderNotifyChanges(auEffect* effect) {
    for (uint32_t i = 0; i < effect->renderNotifyChangeCount; ++i)
        changeRenderNotify(effect, effect->renderNotifyChanges[i].notify, effect->renderNotifyChanges[i].add);
    auStore(effect->renderNotifyChangeCount, 0u);
}

// The listeners are copied first, so that one may remove itself.
// [control thread]
void auNotify(auEffect* effect, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    auListener called[kAuMaxListeners];
    uint32_t count = 0;
    lockFlag(effect->listenerLock);
    for (uint32_t i = 0; i < effect->listenerCount; ++i)
        if (effect->listeners[i].id == id) called[count++] = effect->listeners[i];
    unlockFlag(effect->listenerLock);
    for (uint32_t i = 0; i < count; ++i) called[i].proc(called[i].userData, effect->unit, id, scope, element);
}

// [any thread]
bool auFormatSupported(const AudioStreamBasicDescription& f) {
    const bool nonInterleaved = (f.mFormatFlags & kFormatFlagIsNonInterleaved) != 0;
    const uint32_t interleavedChannels = nonInterleaved ? 1 : f.mChannelsPerFrame;
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kFormatFlagIsFloat) != 0 &&
           (f.mFormatFlags & kFormatFlagIsBigEndian) == 0 && f.mFramesPerPacket == 1 &&
           f.mBytesPerPacket == f.mBytesPerFrame && f.mBitsPerChannel == 32 &&
           f.mBytesPerFrame == 4 * interleavedChannels && (nonInterleaved || f.mChannelsPerFrame == 1) &&
           (f.mChannelsPerFrame == 1 || f.mChannelsPerFrame == 2) && f.mSampleRate >= 2.0 && f.mSampleRate <= 1e8 &&
           tremoloSampleRateSupported(static_cast<float>(f.mSampleRate));
}

// [any thread]
AudioStreamBasicDescription auCanonicalFormat(double sampleRate, uint32_t channels) {
    return {.mSampleRate = sampleRate,
            .mFormatID = kAudioFormatLinearPCM,
            .mFormatFlags = kFormatFlagsCanonical,
            .mBytesPerPacket = 4,
            .mFramesPerPacket = 1,
            .mBytesPerFrame = 4,
            .mChannelsPerFrame = channels,
            .mBitsPerChannel = 32,
            .mReserved = 0};
}

}  // namespace lt

// One fresh record per instance; Open sets it up.
// [control thread]
extern "C" __attribute__((visibility("default"))) au::AudioComponentPlugInInterface* lanterfell_trem_au_factory(
    const au::AudioComponentDescription*) {
    auto* effect = static_cast<lt::auEffect*>(std::calloc(1, sizeof(lt::auEffect)));
    if (effect == nullptr) return nullptr;
    effect->plugin = lt::auInterface;
    return &effect->plugin;
}
