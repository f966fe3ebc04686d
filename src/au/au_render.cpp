// The Audio Unit's render: the input pulled through the render callback or
// the connection, the engine run in place or into the host's buffers, and
// the parameter events scheduled for this render applied at their samples.
// The render is cut at every immediate event's offset and, while a ramp runs,
// at least every kAuRampStep frames and at its end, each cut one pass of the
// core, as CLAP's events are. Nothing here allocates, waits or calls the
// system; the buffers were allocated at Initialize.
#include <bit>
#include <cstring>

#include "au_effect.h"
#include "dsp/tremolo.h"

namespace lt {
namespace {

using namespace au;

// A buffer list of up to two buffers, laid out as AudioBufferList.
struct bufferList {
    uint32_t mNumberBuffers;
    AudioBuffer mBuffers[kAuMaxChannels];
};
static_assert(offsetof(bufferList, mBuffers) == offsetof(AudioBufferList, mBuffers));

// [render thread]
AudioBufferList* asList(bufferList& list) { return reinterpret_cast<AudioBufferList*>(&list); }

// Whether a list holds one mono buffer per channel with room for `frames`
// (a null buffer counts as room: the effect fills it in).
// [render thread]
bool listFits(const AudioBufferList* list, uint32_t channels, uint32_t frames, bool needData) {
    if (list->mNumberBuffers != channels) return false;
    for (uint32_t c = 0; c < channels; ++c) {
        const AudioBuffer& b = list->mBuffers[c];
        if (b.mData == nullptr) {
            if (needData) return false;
            continue;
        }
        if (b.mNumberChannels != 1 || b.mDataByteSize < frames * sizeof(float)) return false;
    }
    return true;
}

// A ramp's value at `position` frames into this render: linear from its
// start, exactly its end value from its end on.
// [render thread]
float rampValue(const AudioUnitParameterEvent& e, int64_t position) {
    const int64_t start = e.eventValues.ramp.startBufferOffset;
    const int64_t duration = e.eventValues.ramp.durationInFrames;
    const double from = e.eventValues.ramp.startValue, to = e.eventValues.ramp.endValue;
    if (position >= start + duration) return e.eventValues.ramp.endValue;
    return static_cast<float>(from + (to - from) * (static_cast<double>(position - start) / static_cast<double>(duration)));
}

// A host value, adjusted, to the core and to what GetParameter reads.
// [render thread, inside a pass]
void applyValue(auEffect* effect, std::size_t row, float value, bool locked) {
    const double adjusted = adjustPlainValue(parameterInData[row], value);
    coreApplyPlain(effect->core, row, adjusted, locked);
    auSetHostValue(effect, row, static_cast<float>(adjusted));
}

// One pass at `position`: the SetParameter values at the start, then in list
// order the immediate events due (at the end, all that are left) and the value
// every begun ramp has reached.
// [render thread]
void passAt(auEffect* effect, uint32_t position, uint32_t frames, uint32_t pending, bool (&applied)[kAuMaxEvents]) {
    const bool locked = coreBeginPass(effect->core);
    for (std::size_t row = 0; row < kParameterCount; ++row)
        if ((pending & (1u << row)) != 0) applyValue(effect, row, auHostValue(effect, row), locked);
    for (uint32_t i = 0; i < effect->eventCount; ++i) {
        const AudioUnitParameterEvent& e = effect->events[i];
        std::size_t row = 0;
        auDataRowOfId(e.parameter, row);
        if (e.eventType == kParameterEventImmediate) {
            if (applied[i] || (e.eventValues.immediate.bufferOffset > position && position < frames)) continue;
            applied[i] = true;
            applyValue(effect, row, e.eventValues.immediate.value, locked);
        } else if (e.eventValues.ramp.startBufferOffset <= static_cast<int64_t>(position)) {
            applyValue(effect, row, rampValue(e, position), locked);
        }
    }
    coreEndPass(effect->core, locked);
}

// Where the next pass falls after `position`: the next immediate event, a
// ramp's start or end, or kAuRampStep frames on while a ramp runs.
// [render thread]
uint32_t nextCut(const auEffect* effect, uint32_t position, uint32_t frames, const bool (&applied)[kAuMaxEvents]) {
    int64_t next = frames;
    for (uint32_t i = 0; i < effect->eventCount; ++i) {
        const AudioUnitParameterEvent& e = effect->events[i];
        if (e.eventType == kParameterEventImmediate) {
            if (!applied[i] && e.eventValues.immediate.bufferOffset < next) next = e.eventValues.immediate.bufferOffset;
            continue;
        }
        const int64_t start = e.eventValues.ramp.startBufferOffset;
        const int64_t end = start + e.eventValues.ramp.durationInFrames;
        if (position < start) {
            if (start < next) next = start;
        } else if (position < end) {
            const int64_t step = position + kAuRampStep;
            if ((end < step ? end : step) < next) next = end < step ? end : step;
        }
    }
    return static_cast<uint32_t>(next);
}

// The engine (or, bypassed, nothing: the input was copied) over the render,
// cut at the events.
// [render thread, initialized]
void processCut(auEffect* effect, float* const (&in)[kAuMaxChannels], float* const (&out)[kAuMaxChannels],
                uint32_t frames, bool bypassed) {
    bool applied[kAuMaxEvents];
    std::memset(applied, 0, effect->eventCount * sizeof *applied);
    const uint32_t pending = auLoad(effect->pendingValues) != 0 ? auExchange(effect->pendingValues, 0u) : 0u;
    uint32_t position = 0;
    passAt(effect, 0, frames, pending, applied);
    if (effect->eventCount == 0) {
        // Nothing changes inside the render: one run of the engine.
        if (!bypassed) {
            const float* x[kAuMaxChannels] = {in[0], in[1]};
            tremoloProcessChannels(effect->core.engine, x, out, static_cast<int32_t>(effect->channels),
                                   static_cast<int32_t>(frames));
        }
        return;
    }
    while (position < frames) {
        const uint32_t next = nextCut(effect, position, frames, applied);
        if (!bypassed) coreProcessStretch<kAuMaxChannels>(effect->core, in, out, effect->channels, position, next);
        position = next;
        passAt(effect, position, frames, 0, applied);
    }
}

// Pulls the input into `in`: the effect's own buffers for a callback, the
// source's for a connection.
// [render thread, initialized]
OSStatus pullInput(auEffect* effect, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                   uint32_t frames, float* (&in)[kAuMaxChannels]) {
    bufferList list{};
    list.mNumberBuffers = effect->channels;
    const bool connected = effect->inputConnection.sourceAudioUnit != nullptr;
    const bool ownBuffers = !connected && effect->input.shouldAllocate != 0;
    for (uint32_t c = 0; c < effect->channels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mDataByteSize = frames * sizeof(float);
        list.mBuffers[c].mData = ownBuffers ? effect->buffers + static_cast<std::size_t>(c) * effect->maxFrames : nullptr;
    }
    OSStatus status = kAudioUnitErr_NoConnection;
    if (connected) {
        status = AudioUnitRender(effect->inputConnection.sourceAudioUnit, flags, timeStamp,
                                 effect->inputConnection.sourceOutputNumber, frames, asList(list));
    } else if (effect->inputCallback.inputProc != nullptr) {
        status = effect->inputCallback.inputProc(effect->inputCallback.inputProcRefCon, flags, timeStamp, 0, frames,
                                                 asList(list));
    }
    if (status != noErr) return status;
    // The provider may have put buffers of its own in the list.
    if (!listFits(asList(list), effect->channels, frames, true)) return kAudio_ParamError;
    for (uint32_t c = 0; c < effect->channels; ++c) in[c] = static_cast<float*>(list.mBuffers[c].mData);
    return noErr;
}

// Everything between the notifications.
// [render thread]
OSStatus renderBody(auEffect* effect, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                    uint32_t frames, AudioBufferList* ioData) {
    if (!effect->initialized) return kAudioUnitErr_Uninitialized;
    if (frames > effect->maxFrames) return kAudioUnitErr_TooManyFramesToProcess;
    if (!listFits(ioData, effect->channels, frames, false)) return kAudio_ParamError;
    float* in[kAuMaxChannels] = {};
    const OSStatus pulled = pullInput(effect, flags, timeStamp, frames, in);
    if (pulled != noErr) return pulled;

    float* out[kAuMaxChannels] = {};
    for (uint32_t c = 0; c < effect->channels; ++c) {
        AudioBuffer& b = ioData->mBuffers[c];
        if (b.mData == nullptr) {
            float* own = effect->buffers + static_cast<std::size_t>(effect->channels + c) * effect->maxFrames;
            b.mData = effect->inPlace != 0 ? in[c] : own;
        }
        b.mDataByteSize = frames * sizeof(float);
        out[c] = static_cast<float*>(b.mData);
    }

    const fpControl hostModeBits = enterFlushDenormals();
    if (auLoad(effect->resetPending) != 0 && auExchange(effect->resetPending, 0u) != 0)
        tremoloReset(effect->core.engine, effect->sampleRate);
    const bool bypassed = auLoad(effect->bypass) != 0;
    if (bypassed) {
        // Every input is read before any output is written, as the engine
        // does, so that outputs which share or overlap the inputs get the
        // input as it was: through the unit's own output buffers, which no
        // input and no host buffer can be.
        float* stage = effect->buffers + static_cast<std::size_t>(effect->channels) * effect->maxFrames;
        for (uint32_t c = 0; c < effect->channels; ++c)
            std::memcpy(stage + static_cast<std::size_t>(c) * effect->maxFrames, in[c], frames * sizeof(float));
        for (uint32_t c = 0; c < effect->channels; ++c) {
            const float* staged = stage + static_cast<std::size_t>(c) * effect->maxFrames;
            if (out[c] != staged) std::memcpy(out[c], staged, frames * sizeof(float));
        }
    }
    processCut(effect, in, out, frames, bypassed);
    leaveFlushDenormals(hostModeBits);
    __atomic_store_n(&effect->lastSampleTime, std::bit_cast<uint64_t>(timeStamp->mSampleTime), __ATOMIC_RELEASE);
    return noErr;
}

// One round of the render notifications, with the changes that waited for
// it made first and those asked for during it made after it. A round that
// meets a change being made skips the calls.
// [render thread]
void notifyRender(auEffect* effect, AudioUnitRenderActionFlags flags, const AudioTimeStamp* timeStamp, uint32_t bus,
                  uint32_t frames, AudioBufferList* ioData) {
    if (auLoad(effect->renderNotifyCount) == 0 && auLoad(effect->renderNotifyChangeCount) == 0) return;
    if (!tryLockFlag(effect->renderNotifyLock)) return;
    if (!tryLockFlag(effect->renderNotifyChangeLock)) {
        unlockFlag(effect->renderNotifyLock);
        return;
    }
    auApplyRenderNotifyChanges(effect);
    auStore(effect->renderNotifying, 1u);
    unlockFlag(effect->renderNotifyChangeLock);
    for (uint32_t i = 0; i < effect->renderNotifyCount; ++i) {
        AudioUnitRenderActionFlags f = flags;
        effect->renderNotify[i].inputProc(effect->renderNotify[i].inputProcRefCon, &f, timeStamp, bus, frames, ioData);
    }
    // Changes still queued when the lock is busy are made by the next change
    // or the next round, before anything else.
    if (tryLockFlag(effect->renderNotifyChangeLock)) {
        auApplyRenderNotifyChanges(effect);
        auStore(effect->renderNotifying, 0u);
        unlockFlag(effect->renderNotifyChangeLock);
    } else {
        auStore(effect->renderNotifying, 0u);
    }
    unlockFlag(effect->renderNotifyLock);
}

}  // namespace

// A failed render writes nothing, reports its error as the last one (if none
// is waiting to be read) and drops the events scheduled for it.
// [render thread]
OSStatus auRender(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp, uint32_t bus,
                  uint32_t frames, AudioBufferList* ioData) {
    auEffect* effect = auEffectFrom(self);
    AudioUnitRenderActionFlags none = 0;
    AudioUnitRenderActionFlags* flags = ioActionFlags != nullptr ? ioActionFlags : &none;
    if (timeStamp == nullptr || ioData == nullptr) return kAudio_ParamError;
    if (bus != 0) return kAudioUnitErr_InvalidElement;
    notifyRender(effect, *flags | kRenderActionPreRender, timeStamp, bus, frames, ioData);
    const OSStatus status = renderBody(effect, flags, timeStamp, frames, ioData);
    effect->eventCount = 0;
    if (status != noErr) {
        OSStatus expected = noErr;
        __atomic_compare_exchange_n(&effect->lastRenderError, &expected, status, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST);
    }
    notifyRender(effect, *flags | kRenderActionPostRender | (status != noErr ? uint32_t{kRenderActionPostRenderError} : 0u),
                 timeStamp, bus, frames, ioData);
    return status;
}

// Events for the next render, checked as a whole: one that names no
// parameter, another scope or element, an unknown type or a value that is not
// finite refuses the lot.
// [render thread, or the host's thread before it renders]
OSStatus auScheduleParameters(void* self, const AudioUnitParameterEvent* events, uint32_t count) {
    auEffect* effect = auEffectFrom(self);
    if (count == 0) return noErr;
    if (events == nullptr) return kAudio_ParamError;
    for (uint32_t i = 0; i < count; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        std::size_t row = 0;
        if (e.scope != kScopeGlobal) return kAudioUnitErr_InvalidScope;
        if (e.element != 0) return kAudioUnitErr_InvalidElement;
        if (!auDataRowOfId(e.parameter, row)) return kAudioUnitErr_InvalidParameter;
        if (e.eventType == kParameterEventImmediate) {
            if (!auFinite(e.eventValues.immediate.value)) return kAudioUnitErr_InvalidParameterValue;
        } else if (e.eventType == kParameterEventRamped) {
            if (!auFinite(e.eventValues.ramp.startValue) || !auFinite(e.eventValues.ramp.endValue))
                return kAudioUnitErr_InvalidParameterValue;
        } else {
            return kAudio_ParamError;
        }
    }
    if (count > kAuMaxEvents - effect->eventCount) return kAudio_MemFullError;
    std::memcpy(effect->events + effect->eventCount, events, count * sizeof *events);
    effect->eventCount += count;
    return noErr;
}

}  // namespace lt
