// The Audio Unit's properties: what each one is (scope, element, size,
// writability) in one place, its value on Get and its change on Set. Values
// travel by reference; a CF object handed out is the caller's (+1), one handed
// in is borrowed. The listeners of a property hear of every change a Set makes.
#include <bit>
#include <cstring>

#include "au_effect.h"
#include "params/parameters.h"
#include "params/utf8_text.h"
#include "params/value_text.h"

namespace lt {
namespace {

using namespace au;

// Hosts allocate for this at initialize; more is refused rather than
// attempted (a huge slice would be committed memory the render never uses).
constexpr uint32_t kMaxFramesLimit = 1u << 20;

constexpr AUChannelInfo kChannelConfigs[] = {{1, 1}, {2, 2}};

// What a property is at a scope and element: noErr with its size and
// writability, or the error every call on it gives.
struct Shape {
    OSStatus status;
    uint32_t size;
    bool writable;
};

constexpr Shape refused(OSStatus status) { return {status, 0, false}; }

// Global scope, element 0 only.
constexpr Shape global(AudioUnitScope scope, AudioUnitElement element, uint32_t size, bool writable) {
    if (scope != kScopeGlobal) return refused(kAudioUnitErr_InvalidScope);
    if (element != 0) return refused(kAudioUnitErr_InvalidElement);
    return {noErr, size, writable};
}

// Input or output bus 0.
constexpr Shape bus(AudioUnitScope scope, AudioUnitElement element, uint32_t size, bool writable) {
    if (scope != kScopeInput && scope != kScopeOutput) return refused(kAudioUnitErr_InvalidScope);
    if (element != 0) return refused(kAudioUnitErr_InvalidElement);
    return {noErr, size, writable};
}

// A side's format can change while uninitialized, and the input's only while
// no connection sets it from its source.
// [control thread]
bool formatWritable(const auEffect* effect, AudioUnitScope side) {
    return !effect->initialized && !(side == kScopeInput && effect->inputConnection.sourceAudioUnit != nullptr);
}

// [control thread]
Shape shapeOf(const auEffect* effect, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    switch (id) {
        case kPropClassInfo: return global(scope, element, sizeof(CFPropertyListRef), true);
        case kPropMakeConnection:
            if (scope != kScopeInput) return refused(kAudioUnitErr_InvalidScope);
            return bus(scope, element, sizeof(AudioUnitConnection), true);
        case kPropSampleRate:
        case kPropStreamFormat: {
            const uint32_t size = id == kPropSampleRate ? sizeof(Float64) : sizeof(AudioStreamBasicDescription);
            // The global scope is the output bus.
            const AudioUnitScope side = scope == kScopeGlobal ? kScopeOutput : scope;
            return bus(side, element, size, formatWritable(effect, side));
        }
        case kPropParameterList:
            if (scope == kScopeGlobal) return {noErr, static_cast<uint32_t>(sizeof(AudioUnitParameterID) * kParameterCount), false};
            if (scope == kScopeInput || scope == kScopeOutput) return {noErr, 0, false};
            return refused(kAudioUnitErr_InvalidScope);
        case kPropParameterInfo: {
            std::size_t row = 0;
            if (scope != kScopeGlobal && scope != kScopeInput && scope != kScopeOutput)
                return refused(kAudioUnitErr_InvalidScope);
            if (scope != kScopeGlobal || !auDataRowOfId(element, row)) return refused(kAudioUnitErr_InvalidParameter);
            return {noErr, sizeof(AudioUnitParameterInfo), false};
        }
        case kPropElementCount:
            if (scope != kScopeGlobal && scope != kScopeInput && scope != kScopeOutput)
                return refused(kAudioUnitErr_InvalidScope);
            return {noErr, sizeof(uint32_t), false};
        case kPropLatency:
        case kPropTailTime:
        case kPropLastRenderSampleTime: return global(scope, element, sizeof(Float64), false);
        case kPropSupportedNumChannels: return global(scope, element, sizeof kChannelConfigs, false);
        case kPropMaximumFramesPerSlice: return global(scope, element, sizeof(uint32_t), true);
        case kPropBypassEffect:
        case kPropInPlaceProcessing: return global(scope, element, sizeof(uint32_t), true);
        case kPropLastRenderError: return global(scope, element, sizeof(OSStatus), false);
        case kPropSetRenderCallback:
            if (scope != kScopeInput) return refused(kAudioUnitErr_InvalidScope);
            return bus(scope, element, sizeof(AURenderCallbackStruct), true);
        case kPropFactoryPresets: return global(scope, element, sizeof(CFArrayRef), false);
        case kPropPresentPreset: return global(scope, element, sizeof(AUPreset), true);
        case kPropElementName: return bus(scope, element, sizeof(CFStringRef), false);
        case kPropParameterStringFromValue:
            return global(scope, element, sizeof(AudioUnitParameterStringFromValue), false);
        case kPropParameterValueFromString:
            return global(scope, element, sizeof(AudioUnitParameterValueFromString), false);
        case kPropParameterIDName: return global(scope, element, sizeof(AudioUnitParameterNameInfo), false);
        case kPropShouldAllocateBuffer: return bus(scope, element, sizeof(uint32_t), true);
        default: return refused(kAudioUnitErr_InvalidProperty);
    }
}

// Whether Get hands out a CF object or reads its input from the caller's
// buffer: then only the whole record will do.
// [any thread]
constexpr bool wholeRecordOnly(AudioUnitPropertyID id) {
    switch (id) {
        case kPropClassInfo:
        case kPropFactoryPresets:
        case kPropPresentPreset:
        case kPropElementName:
        case kPropParameterInfo:
        case kPropParameterStringFromValue:
        case kPropParameterValueFromString:
        case kPropParameterIDName: return true;
        default: return false;
    }
}

// A +1 CFString of UTF-8 text.
// [control thread]
CFStringRef newString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// A published UTF-16 name as UTF-8, cut to `units` characters (negative: all).
// [any thread]
void nameText(const lt::TextUnit (&name)[128], int32_t units, char (&out)[512]) {
    lt::TextUnit cut[129] = {};
    for (std::size_t i = 0; i < 128 && name[i] != 0 && (units < 0 || i < static_cast<std::size_t>(units)); ++i)
        cut[i] = name[i];
    utf8FromUtf16(cut, out, sizeof out);
}

// The unit a published unit text names; a text without one is generic (0).
// [any thread]
uint32_t unitOf(const PublishedParameter& published) {
    const lt::TextUnit* u = published.units;
    if (u[0] == u'H' && u[1] == u'z' && u[2] == 0) return kParameterUnitHertz;
    if (u[0] == u'%' && u[1] == 0) return kParameterUnitPercent;
    return 0;
}

// [control thread]
void fillParameterInfo(std::size_t row, AudioUnitParameterInfo& info) {
    const ParameterInData& data = parameterInData[row];
    const PublishedParameter& published = ::parameterInfo[data.index];
    std::memset(&info, 0, sizeof info);
    char name[512];
    nameText(published.title, -1, name);
    std::memcpy(info.name, name, sizeof info.name - 1);
    info.cfNameString = newString(name);
    info.unit = unitOf(published);
    info.minValue = static_cast<float>(data.min);
    info.maxValue = static_cast<float>(data.max);
    info.defaultValue = static_cast<float>(data.def);
    info.flags = kParameterFlagIsReadable | kParameterFlagIsWritable | kParameterFlagHasCFNameString |
                 kParameterFlagCFNameRelease | kParameterFlagValuesHaveStrings | kParameterFlagCanRamp |
                 kParameterFlagIsHighResolution | ((data.flags & PARAM_MAP_LOG) ? uint32_t{kParameterFlagDisplayLogarithmic} : 0u);
}

// The value text of every format for a plain value, as a +1 CFString.
// [control thread]
CFStringRef valueString(float plain) {
    lt::TextUnit text[129] = {};
    formatPlainValue(static_cast<double>(plain), text);
    char utf8[512];
    utf8FromUtf16(text, utf8, sizeof utf8);
    return newString(utf8);
}

// [any thread]
bool sameUnits(const lt::TextUnit* a, const lt::TextUnit* b) {
    for (std::size_t i = 0; i < 128; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The value a text reads as, clamped into range; false for a text that holds
// no number, as the other formats refuse it. The float32 nearest the text can show one
// hundredth less ("99.99" reads as a value whose text is "99.98"): then the
// nearest value above, at most four steps of the last bit, whose text is the
// text read is taken instead, so that every text the effect shows reads back
// to a value that shows it again.
// [control thread]
bool valueOfString(std::size_t row, CFStringRef string, float& value) {
    char utf8[512];
    if (string == nullptr || CFGetTypeID(string) != CFStringGetTypeID() ||
        !CFStringGetCString(string, utf8, sizeof utf8, kCFStringEncodingUTF8))
        return false;
    const ParameterInData& data = parameterInData[row];
    lt::TextUnit units[129];
    utf16FromUtf8(utf8, units);
    const ValueTextReading reading = readValueText(units);
    if (!reading.hasNumber || reading.value != reading.value) return false;
    float read = static_cast<float>(adjustPlainValue(data, reading.value));
    lt::TextUnit shown[129] = {};
    formatPlainValue(static_cast<double>(read), shown);
    if (!sameUnits(shown, units) && read > 0.0f) {
        float candidate = read;
        for (int step = 0; step < 4 && candidate < static_cast<float>(data.max); ++step) {
            candidate = std::bit_cast<float>(std::bit_cast<uint32_t>(candidate) + 1);
            formatPlainValue(static_cast<double>(candidate), shown);
            if (sameUnits(shown, units)) {
                read = candidate;
                break;
            }
        }
    }
    value = read;
    return true;
}

// Writes the value of a property whose shape is known to be valid into
// `value` (up to 104 bytes); the in/out records are read from `value` first.
// [control thread]
OSStatus propertyValue(auEffect* effect, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       unsigned char* value) {
    const auBus& side = scope == kScopeInput ? effect->input : effect->output;
    switch (id) {
        case kPropClassInfo: {
            const CFPropertyListRef info = auCopyClassInfo(effect);
            if (info == nullptr) return kAudio_MemFullError;
            std::memcpy(value, &info, sizeof info);
            return noErr;
        }
        case kPropMakeConnection: std::memcpy(value, &effect->inputConnection, sizeof effect->inputConnection); return noErr;
        case kPropSampleRate: std::memcpy(value, &side.format.mSampleRate, sizeof(Float64)); return noErr;
        case kPropStreamFormat: std::memcpy(value, &side.format, sizeof side.format); return noErr;
        case kPropParameterList:
            if (scope == kScopeGlobal) {
                for (std::size_t i = 0; i < kParameterCount; ++i) {
                    const AudioUnitParameterID pid = ::parameterInfo[i].id;
                    std::memcpy(value + i * sizeof pid, &pid, sizeof pid);
                }
            }
            return noErr;
        case kPropParameterInfo: {
            std::size_t row = 0;
            auDataRowOfId(element, row);
            AudioUnitParameterInfo info;
            fillParameterInfo(row, info);
            std::memcpy(value, &info, sizeof info);
            return noErr;
        }
        case kPropElementCount: {
            const uint32_t count = 1;
            std::memcpy(value, &count, sizeof count);
            return noErr;
        }
        case kPropLatency:
        case kPropTailTime: {
            const Float64 none = 0.0;
            std::memcpy(value, &none, sizeof none);
            return noErr;
        }
        case kPropLastRenderSampleTime: {
            const Float64 time = std::bit_cast<Float64>(auLoad(effect->lastSampleTime));
            std::memcpy(value, &time, sizeof time);
            return noErr;
        }
        case kPropSupportedNumChannels: std::memcpy(value, kChannelConfigs, sizeof kChannelConfigs); return noErr;
        case kPropMaximumFramesPerSlice: std::memcpy(value, &effect->maxFrames, sizeof(uint32_t)); return noErr;
        case kPropBypassEffect: {
            const uint32_t on = auLoad(effect->bypass);
            std::memcpy(value, &on, sizeof on);
            return noErr;
        }
        case kPropInPlaceProcessing: std::memcpy(value, &effect->inPlace, sizeof(uint32_t)); return noErr;
        case kPropLastRenderError: {
            const OSStatus error = auExchange(effect->lastRenderError, OSStatus{noErr});
            std::memcpy(value, &error, sizeof error);
            return noErr;
        }
        case kPropSetRenderCallback: return kAudioUnitErr_InvalidProperty;  // write-only
        case kPropFactoryPresets: {
            const CFArrayRef presets = auCopyFactoryPresets(effect);
            if (presets == nullptr) return kAudio_MemFullError;
            std::memcpy(value, &presets, sizeof presets);
            return noErr;
        }
        case kPropPresentPreset: {
            AUPreset preset;
            auCurrentPreset(effect, preset);
            if (preset.presetName == nullptr) return kAudio_MemFullError;
            std::memcpy(value, &preset, sizeof preset);
            return noErr;
        }
        case kPropElementName: {
            const CFStringRef name = newString(scope == kScopeInput ? "Input" : "Output");
            if (name == nullptr) return kAudio_MemFullError;
            std::memcpy(value, &name, sizeof name);
            return noErr;
        }
        case kPropParameterStringFromValue: {
            AudioUnitParameterStringFromValue request;
            std::memcpy(&request, value, sizeof request);
            std::size_t row = 0;
            if (!auDataRowOfId(request.inParamID, row)) return kAudioUnitErr_InvalidParameter;
            request.outString = valueString(request.inValue != nullptr ? *request.inValue : auHostValue(effect, row));
            std::memcpy(value, &request, sizeof request);
            return noErr;
        }
        case kPropParameterValueFromString: {
            AudioUnitParameterValueFromString request;
            std::memcpy(&request, value, sizeof request);
            std::size_t row = 0;
            if (!auDataRowOfId(request.inParamID, row)) return kAudioUnitErr_InvalidParameter;
            if (!valueOfString(row, request.inString, request.outValue)) return kAudioUnitErr_InvalidPropertyValue;
            std::memcpy(value, &request, sizeof request);
            return noErr;
        }
        case kPropParameterIDName: {
            AudioUnitParameterNameInfo request;
            std::memcpy(&request, value, sizeof request);
            std::size_t row = 0;
            if (!auDataRowOfId(request.inID, row)) return kAudioUnitErr_InvalidParameter;
            char name[512];
            nameText(::parameterInfo[parameterInData[row].index].title, request.inDesiredLength, name);
            request.outName = newString(name);
            std::memcpy(value, &request, sizeof request);
            return noErr;
        }
        case kPropShouldAllocateBuffer: std::memcpy(value, &side.shouldAllocate, sizeof(uint32_t)); return noErr;
        default: return kAudioUnitErr_InvalidProperty;
    }
}

// [any thread]
template <typename T>
T readValue(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// A new format for one side: refused unless the effect takes it; the same
// format again is no change, even while initialized or connected; another one
// then is not writable. A connection sets the input's from its source.
// [control thread]
OSStatus setFormat(auEffect* effect, AudioUnitScope scope, const AudioStreamBasicDescription& format,
                   bool fromConnection = false) {
    if (!auFormatSupported(format)) return kAudioUnitErr_FormatNotSupported;
    auBus& side = scope == kScopeInput ? effect->input : effect->output;
    if (std::memcmp(&side.format, &format, sizeof format) == 0) return noErr;
    if (fromConnection ? effect->initialized : !formatWritable(effect, scope)) return kAudioUnitErr_PropertyNotWritable;
    side.format = format;
    return noErr;
}

// The source's output format becomes the input's, then the input pulls from
// it; a null source disconnects.
// [control thread]
OSStatus setConnection(auEffect* effect, const AudioUnitConnection& connection) {
    if (connection.destInputNumber != 0) return kAudioUnitErr_InvalidElement;
    if (connection.sourceAudioUnit != nullptr) {
        AudioStreamBasicDescription format{};
        uint32_t size = sizeof format;
        const OSStatus got = AudioUnitGetProperty(connection.sourceAudioUnit, kPropStreamFormat, kScopeOutput,
                                                  connection.sourceOutputNumber, &format, &size);
        if (got != noErr) return got;
        if (size < kStreamFormatLeastSize) return kAudioUnitErr_FormatNotSupported;
        format.mReserved = 0;
        const OSStatus set = setFormat(effect, kScopeInput, format, true);
        if (set != noErr) return set;
        effect->inputCallback = {};
    }
    effect->inputConnection = connection;
    return noErr;
}

// [control thread]
OSStatus setPropertyValue(auEffect* effect, AudioUnitPropertyID id, AudioUnitScope scope, const void* data,
                          uint32_t size) {
    const AudioUnitScope side = scope == kScopeGlobal ? kScopeOutput : scope;
    switch (id) {
        case kPropClassInfo:
            if (data == nullptr || size != sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
            return auRestoreClassInfo(effect, readValue<CFPropertyListRef>(data));
        case kPropMakeConnection:
            if (data == nullptr) {
                effect->inputConnection = {};
                return noErr;
            }
            if (size < sizeof(AudioUnitConnection)) return kAudioUnitErr_InvalidPropertyValue;
            return setConnection(effect, readValue<AudioUnitConnection>(data));
        case kPropSampleRate: {
            if (data == nullptr || size != sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
            AudioStreamBasicDescription format = (side == kScopeInput ? effect->input : effect->output).format;
            format.mSampleRate = readValue<Float64>(data);
            return setFormat(effect, side, format);
        }
        case kPropStreamFormat: {
            if (data == nullptr || size < kStreamFormatLeastSize) return kAudioUnitErr_InvalidPropertyValue;
            AudioStreamBasicDescription format{};
            std::memcpy(&format, data, kStreamFormatLeastSize);
            return setFormat(effect, side, format);
        }
        case kPropMaximumFramesPerSlice: {
            if (data == nullptr || size != sizeof(uint32_t)) return kAudioUnitErr_InvalidPropertyValue;
            const uint32_t frames = readValue<uint32_t>(data);
            if (frames == effect->maxFrames) return noErr;
            if (effect->initialized) return kAudioUnitErr_Initialized;
            if (frames == 0 || frames > kMaxFramesLimit) return kAudioUnitErr_InvalidPropertyValue;
            effect->maxFrames = frames;
            return noErr;
        }
        case kPropBypassEffect: {
            if (data == nullptr || size < sizeof(uint32_t)) return kAudioUnitErr_InvalidPropertyValue;
            const uint32_t on = readValue<uint32_t>(data) != 0 ? 1 : 0;
            const uint32_t was = auExchange(effect->bypass, on);
            // Leaving bypass starts the engine over, as a reset does.
            if (was == 1 && on == 0) auStore(effect->resetPending, 1u);
            return noErr;
        }
        case kPropInPlaceProcessing:
            if (data == nullptr || size < sizeof(uint32_t)) return kAudioUnitErr_InvalidPropertyValue;
            effect->inPlace = readValue<uint32_t>(data) != 0 ? 1 : 0;
            return noErr;
        case kPropSetRenderCallback:
            if (data == nullptr) {
                effect->inputCallback = {};
                return noErr;
            }
            if (size < sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
            effect->inputCallback = readValue<AURenderCallbackStruct>(data);
            if (effect->inputCallback.inputProc != nullptr) effect->inputConnection = {};
            return noErr;
        case kPropPresentPreset:
            if (data == nullptr || size != sizeof(AUPreset)) return kAudioUnitErr_InvalidPropertyValue;
            return auPresentPreset(effect, readValue<AUPreset>(data));
        case kPropShouldAllocateBuffer: {
            if (data == nullptr || size != sizeof(uint32_t)) return kAudioUnitErr_InvalidPropertyValue;
            if (effect->initialized) return kAudioUnitErr_Initialized;
            auBus& bus = scope == kScopeInput ? effect->input : effect->output;
            bus.shouldAllocate = readValue<uint32_t>(data) != 0 ? 1 : 0;
            return noErr;
        }
        default: return kAudioUnitErr_PropertyNotWritable;
    }
}

}  // namespace

// The size and writability are written (0 and false on an error) wherever
// the host gave room for them.
// [control thread]
OSStatus auGetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           uint32_t* outDataSize, Boolean* outWritable) {
    const Shape shape = shapeOf(auEffectFrom(self), id, scope, element);
    if (outDataSize != nullptr) *outDataSize = shape.size;
    if (outWritable != nullptr) *outWritable = shape.writable ? 1 : 0;
    return shape.status;
}

// A buffer smaller than the value takes its first bytes, except for a CF
// object or an in/out record, which need the whole record.
// [control thread]
OSStatus auGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* outData, uint32_t* ioDataSize) {
    auEffect* effect = auEffectFrom(self);
    if (ioDataSize == nullptr) return kAudio_ParamError;
    const Shape shape = shapeOf(effect, id, scope, element);
    if (shape.status != noErr) return shape.status;
    if (outData == nullptr) {
        *ioDataSize = shape.size;
        return noErr;
    }
    if (shape.size == 0) {
        *ioDataSize = 0;
        return noErr;
    }
    if (*ioDataSize == 0) return kAudio_ParamError;
    if (*ioDataSize < shape.size && wholeRecordOnly(id)) return kAudioUnitErr_InvalidPropertyValue;
    alignas(8) unsigned char value[sizeof(AudioUnitParameterInfo)] = {};
    static_assert(sizeof value >= sizeof(AudioStreamBasicDescription) && sizeof value >= sizeof kChannelConfigs);
    const uint32_t size = *ioDataSize < shape.size ? *ioDataSize : shape.size;
    if (wholeRecordOnly(id)) std::memcpy(value, outData, shape.size);
    const OSStatus status = propertyValue(effect, id, scope, element, value);
    if (status != noErr) return status;
    std::memcpy(outData, value, size);
    *ioDataSize = size;
    return noErr;
}

// A value and its size both null removes what the property holds (an input
// source); one of them alone is an error. Every change is told to the
// property's listeners.
// [control thread]
OSStatus auSetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* inData, uint32_t inDataSize) {
    auEffect* effect = auEffectFrom(self);
    if ((inData == nullptr) != (inDataSize == 0)) return kAudio_ParamError;
    const Shape shape = shapeOf(effect, id, scope, element);
    if (shape.status != noErr) return shape.status;
    if (!shape.writable) {
        // A format set to the one it already is, while initialized or connected, is no change.
        if ((id == kPropStreamFormat || id == kPropSampleRate) && inData != nullptr) {
            const OSStatus same = setPropertyValue(effect, id, scope, inData, inDataSize);
            return same == noErr ? noErr : same == kAudioUnitErr_FormatNotSupported ? same : kAudioUnitErr_PropertyNotWritable;
        }
        return kAudioUnitErr_PropertyNotWritable;
    }
    if (inData == nullptr && id != kPropMakeConnection && id != kPropSetRenderCallback)
        return kAudioUnitErr_InvalidPropertyValue;
    const OSStatus status = setPropertyValue(effect, id, scope, inData, inDataSize);
    if (status != noErr) return status;
    if (id == kPropClassInfo) {
        auNotify(effect, kPropPresentPreset, kScopeGlobal, 0);
    } else {
        auNotify(effect, id, scope, element);
    }
    if (id == kPropStreamFormat || id == kPropSampleRate) {
        // Both tell of a new format.
        auNotify(effect, id == kPropStreamFormat ? kPropSampleRate : kPropStreamFormat, scope, element);
    }
    return noErr;
}

}  // namespace lt
