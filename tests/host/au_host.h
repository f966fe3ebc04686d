// The host side of the Audio Unit as the tests drive it, the way Apple's
// validator and Logic do: the component's factory (from the Linux test
// module, or from a loader of the macOS binary), one instance per AuUnit
// opened and closed with it, every selector under its exact prototype, and
// the two input paths: a render callback that plays a signal by the render's
// sample time, and a connection to a source unit of the host's own. The
// CoreFoundation and AudioToolbox names the component calls come from the
// stand-in (cf_standin.h).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "au/au_abi.h"
#include "host/cf_standin.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#if defined(LT_HOST_MACHO)
#include <cstdio>
#include <memory>

#include "host/macho_loader.h"
#endif

namespace host {

using au::OSStatus;
using AuFactory = au::AudioComponentFactoryFunction;

inline constexpr au::AudioComponentDescription kAuDescription = {
    au::fourCharCode("aufx"), au::fourCharCode("Ltrm"), au::fourCharCode("Velm"), 0, 0};
inline constexpr char kAuFactoryName[] = "lanterfell_trem_au_factory";

#ifdef LT_AU_FILE
// The factory of the module, opened once for the process: the Linux test
// module, or the macOS component's slice for this CPU through the Mach-O
// loader, its CoreFoundation and AudioToolbox imports bound to the stand-in.
// Either way its open names bind to the stand-in, which the reference to it
// here keeps linked.
inline AuFactory auModuleFactory() {
    const std::vector<cf::SymbolAddress>& standin = cf::standinSymbols();
    if (standin.empty()) return nullptr;
#if defined(LT_HOST_MACHO)
    if (macho::isMachO(LT_AU_FILE)) {
        static const std::vector<macho::Binding> bindings = [&] {
            std::vector<macho::Binding> b;
            for (const cf::SymbolAddress& s : standin) b.push_back({s.name, s.address});
            return b;
        }();
        static const macho::Library libraries[] = {
            {"/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation", bindings},
            {"/System/Library/Frameworks/AudioToolbox.framework/Versions/A/AudioToolbox", bindings}};
        static const std::unique_ptr<macho::Image> image = [] {
            std::string error;
            std::unique_ptr<macho::Image> loaded = macho::Image::load(LT_AU_FILE, error, libraries);
            if (loaded == nullptr) std::fprintf(stderr, "%s\n", error.c_str());
            return loaded;
        }();
        return image != nullptr ? reinterpret_cast<AuFactory>(image->symbol(kAuFactoryName)) : nullptr;
    }
#endif
    static void* handle = dlopen(LT_AU_FILE, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? reinterpret_cast<AuFactory>(dlsym(handle, kAuFactoryName)) : nullptr;
}
#endif

// Which factory new units come from; a test of the macOS binary sets it.
inline AuFactory& auFactory() {
#ifdef LT_AU_FILE
    static AuFactory factory = auModuleFactory();
#else
    static AuFactory factory = nullptr;
#endif
    return factory;
}

// A signal per channel that a render callback plays by sample time; it can
// be told to fail, and counts its calls.
struct AuSignal {
    std::vector<float> channels[2];
    OSStatus failWith = au::noErr;
    int calls = 0;
    bool replaceBuffers = false;  // hand back buffers of its own instead of filling the unit's
    std::vector<float> own[2];

    static OSStatus callback(void* refCon, au::AudioUnitRenderActionFlags*, const au::AudioTimeStamp* timeStamp,
                             uint32_t bus, uint32_t frames, au::AudioBufferList* ioData) {
        auto* signal = static_cast<AuSignal*>(refCon);
        ++signal->calls;
        if (signal->failWith != au::noErr) return signal->failWith;
        if (bus != 0 || ioData == nullptr) return au::kAudio_ParamError;
        const auto at = static_cast<std::size_t>(timeStamp->mSampleTime);
        for (uint32_t c = 0; c < ioData->mNumberBuffers; ++c) {
            au::AudioBuffer& b = ioData->mBuffers[c];
            const std::vector<float>& source = signal->channels[c];
            if (signal->replaceBuffers || b.mData == nullptr) {
                signal->own[c].assign(frames, 0.0f);
                b.mData = signal->own[c].data();
                b.mDataByteSize = frames * sizeof(float);
            }
            auto* out = static_cast<float*>(b.mData);
            for (uint32_t i = 0; i < frames; ++i) out[i] = at + i < source.size() ? source[at + i] : 0.0f;
        }
        return au::noErr;
    }
};

class AuUnit {
public:
    explicit AuUnit(AuFactory factory = auFactory()) {
        if (factory == nullptr) return;
        record_.plugin = factory(&kAuDescription);
        if (record_.plugin == nullptr) return;
        if (record_.plugin->Open(record_.plugin, unit()) != au::noErr) record_.plugin = nullptr;
    }
    ~AuUnit() {
        if (record_.plugin != nullptr) record_.plugin->Close(record_.plugin);
    }
    AuUnit(const AuUnit&) = delete;
    AuUnit& operator=(const AuUnit&) = delete;

    bool opened() const { return record_.plugin != nullptr; }
    au::AudioUnit unit() { return &record_; }
    void* self() const { return record_.plugin; }

    template <typename Proc>
    Proc method(int16_t selector) const {
        return reinterpret_cast<Proc>(record_.plugin->Lookup(selector));
    }

    OSStatus initialize() { return method<au::InitializeProc>(au::kSelectInitialize)(self()); }
    OSStatus uninitialize() { return method<au::UninitializeProc>(au::kSelectUninitialize)(self()); }
    OSStatus propertyInfo(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                          uint32_t* size, au::Boolean* writable) {
        return method<au::GetPropertyInfoProc>(au::kSelectGetPropertyInfo)(self(), id, scope, element, size, writable);
    }
    OSStatus getProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element, void* data,
                         uint32_t* size) {
        return method<au::GetPropertyProc>(au::kSelectGetProperty)(self(), id, scope, element, data, size);
    }
    OSStatus setProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                         const void* data, uint32_t size) {
        return method<au::SetPropertyProc>(au::kSelectSetProperty)(self(), id, scope, element, data, size);
    }
    template <typename T>
    OSStatus get(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element, T& value) {
        uint32_t size = sizeof value;
        const OSStatus status = getProperty(id, scope, element, &value, &size);
        return status == au::noErr && size != sizeof value ? au::kAudio_ParamError : status;
    }
    template <typename T>
    OSStatus set(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element, const T& value) {
        return setProperty(id, scope, element, &value, sizeof value);
    }
    OSStatus getParameter(au::AudioUnitParameterID id, float& value, au::AudioUnitScope scope = au::kScopeGlobal,
                          au::AudioUnitElement element = 0) {
        return method<au::GetParameterProc>(au::kSelectGetParameter)(self(), id, scope, element, &value);
    }
    OSStatus setParameter(au::AudioUnitParameterID id, float value, au::AudioUnitScope scope = au::kScopeGlobal,
                          au::AudioUnitElement element = 0) {
        return method<au::SetParameterProc>(au::kSelectSetParameter)(self(), id, scope, element, value, 0);
    }
    OSStatus schedule(const std::vector<au::AudioUnitParameterEvent>& events) {
        return method<au::ScheduleParametersProc>(au::kSelectScheduleParameters)(self(), events.data(),
                                                                                  static_cast<uint32_t>(events.size()));
    }
    OSStatus reset() { return method<au::ResetProc>(au::kSelectReset)(self(), au::kScopeGlobal, 0); }
    OSStatus addListener(au::AudioUnitPropertyID id, au::AudioUnitPropertyListenerProc proc, void* data) {
        return method<au::AddPropertyListenerProc>(au::kSelectAddPropertyListener)(self(), id, proc, data);
    }
    OSStatus removeListener(au::AudioUnitPropertyID id, au::AudioUnitPropertyListenerProc proc, void* data) {
        return method<au::RemovePropertyListenerWithUserDataProc>(au::kSelectRemovePropertyListenerWithUserData)(
            self(), id, proc, data);
    }
    OSStatus addRenderNotify(au::AURenderCallback proc, void* data) {
        return method<au::RenderNotifyProc>(au::kSelectAddRenderNotify)(self(), proc, data);
    }

    // Both sides' stream format: the canonical float32 non-interleaved one.
    OSStatus setFormat(uint32_t channels, double sampleRate) {
        const au::AudioStreamBasicDescription f = format(channels, sampleRate);
        OSStatus status = set(au::kPropStreamFormat, au::kScopeInput, 0, f);
        if (status == au::noErr) status = set(au::kPropStreamFormat, au::kScopeOutput, 0, f);
        return status;
    }
    static au::AudioStreamBasicDescription format(uint32_t channels, double sampleRate) {
        return {sampleRate, au::kAudioFormatLinearPCM, au::kFormatFlagsCanonical, 4, 1, 4, channels, 32, 0};
    }

    // Input from `signal` through a render callback.
    OSStatus feed(AuSignal& signal) {
        const au::AURenderCallbackStruct callback = {&AuSignal::callback, &signal};
        return set(au::kPropSetRenderCallback, au::kScopeInput, 0, callback);
    }

    // A format, the input, then Initialize.
    bool start(uint32_t channels, double sampleRate, AuSignal& signal, uint32_t maxFrames = 4096) {
        channels_ = channels;
        return opened() && setFormat(channels, sampleRate) == au::noErr &&
               set(au::kPropMaximumFramesPerSlice, au::kScopeGlobal, 0, maxFrames) == au::noErr &&
               feed(signal) == au::noErr && initialize() == au::noErr;
    }

    // One render of `frames` at the unit's running sample time, into host
    // buffers (or, `nullData`, into buffers the unit provides); the output
    // per channel is appended to `out` when the render succeeds.
    OSStatus render(uint32_t frames, std::vector<float>* out = nullptr, bool nullData = false, uint32_t channels = 0) {
        if (channels == 0) channels = channels_;
        struct {
            uint32_t count;
            au::AudioBuffer buffers[2];
        } list{};
        list.count = channels;
        std::vector<float> host[2];
        for (uint32_t c = 0; c < channels && c < 2; ++c) {
            host[c].assign(frames, -7.0f);
            list.buffers[c] = {1, frames * static_cast<uint32_t>(sizeof(float)), nullData ? nullptr : host[c].data()};
        }
        au::AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mFlags = 1;
        au::AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = method<au::RenderProc>(au::kSelectRender)(
            self(), &flags, &stamp, 0, frames, reinterpret_cast<au::AudioBufferList*>(&list));
        if (status != au::noErr) return status;
        sampleTime += frames;
        if (out != nullptr) {
            for (uint32_t c = 0; c < channels && c < 2; ++c) {
                if (list.buffers[c].mData == nullptr || list.buffers[c].mDataByteSize != frames * sizeof(float))
                    return au::kAudio_ParamError;
                const auto* data = static_cast<const float*>(list.buffers[c].mData);
                out[c].insert(out[c].end(), data, data + frames);
            }
        }
        return status;
    }

    double sampleTime = 0;

private:
    au::ComponentInstanceRecord record_{};
    uint32_t channels_ = 2;
};

// An immediate event and a ramp of a global parameter.
inline au::AudioUnitParameterEvent immediateEvent(au::AudioUnitParameterID id, uint32_t offset, float value) {
    au::AudioUnitParameterEvent e{};
    e.scope = au::kScopeGlobal;
    e.parameter = id;
    e.eventType = au::kParameterEventImmediate;
    e.eventValues.immediate.bufferOffset = offset;
    e.eventValues.immediate.value = value;
    return e;
}
inline au::AudioUnitParameterEvent rampEvent(au::AudioUnitParameterID id, int32_t start, uint32_t duration, float from,
                                             float to) {
    au::AudioUnitParameterEvent e{};
    e.scope = au::kScopeGlobal;
    e.parameter = id;
    e.eventType = au::kParameterEventRamped;
    e.eventValues.ramp.startBufferOffset = start;
    e.eventValues.ramp.durationInFrames = duration;
    e.eventValues.ramp.startValue = from;
    e.eventValues.ramp.endValue = to;
    return e;
}

}  // namespace host
