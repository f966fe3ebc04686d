// The Audio Unit's saved state and presets. ClassInfo is the dictionary hosts
// store in their projects and .aupreset files: version, type, subtype,
// manufacturer, the preset name and the 8-byte blob of every format under
// "data". A restore checks all of it before it changes anything, then hands
// the values to the core, as a state load does in the other formats, so that
// it also works while the render thread runs. The factory presets are the
// rows of the preset table, with the values of their .vstpreset files.
#include <cstring>

#include "au_effect.h"
#include "au_texts.h"
#include "core/preset_values.h"
#include "core/state_blob.h"

namespace lt {
namespace {

using namespace au;
using presets::factoryPresets;

constexpr OSType kSubtype = fourCharCode(dataAuSubtype);
constexpr OSType kManufacturer = fourCharCode(dataAuManufacturer);
constexpr char kUntitled[] = "Untitled";

// [control thread]
CFStringRef newString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// Stores `value` (released here, as the key is) under `key`; false if either is missing.
// [control thread]
bool put(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    const CFStringRef name = newString(key);
    const bool ok = name != nullptr && value != nullptr;
    if (ok) CFDictionarySetValue(dict, name, value);
    if (name != nullptr) CFRelease(name);
    if (value != nullptr) CFRelease(value);
    return ok;
}

// [control thread]
bool putNumber(CFMutableDictionaryRef dict, const char* key, OSType code) {
    const int32_t value = static_cast<int32_t>(code);
    return put(dict, key, CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

// The value under `key`, if it is of the type `typeId`; null otherwise.
// [control thread]
CFTypeRef valueOf(CFDictionaryRef dict, const char* key, CFTypeID typeId) {
    const CFStringRef name = newString(key);
    if (name == nullptr) return nullptr;
    const void* value = CFDictionaryGetValue(dict, name);
    CFRelease(name);
    return value != nullptr && CFGetTypeID(value) == typeId ? value : nullptr;
}

// [control thread]
bool numberIs(CFDictionaryRef dict, const char* key, OSType expected) {
    const auto number = static_cast<CFNumberRef>(valueOf(dict, key, CFNumberGetTypeID()));
    int32_t value = 0;
    return number != nullptr && CFNumberGetValue(number, kCFNumberSInt32Type, &value) != 0 &&
           static_cast<OSType>(value) == expected;
}

// The current preset becomes `number` and `name` (retained here; null: "Untitled").
// [control thread]
void adoptPreset(auEffect* effect, int32_t number, CFStringRef name) {
    if (name != nullptr) CFRetain(name);
    lockFlag(effect->presetLock);
    const CFStringRef old = effect->presetName;
    effect->presetNumber = number;
    effect->presetName = name;
    unlockFlag(effect->presetLock);
    if (old != nullptr) CFRelease(old);
}

// Values already adjusted become what GetParameter reads and, at the next
// render's start, what the engine runs with; a SetParameter not yet rendered
// is overtaken.
// [control thread, also while rendering]
void restoreValues(auEffect* effect, const double (&values)[kParameterCount]) {
    auStore(effect->pendingValues, 0u);
    for (std::size_t row = 0; row < kParameterCount; ++row)
        auSetHostValue(effect, row, static_cast<float>(values[row]));
    coreRestoreValues(effect->core, values);
}

}  // namespace

// [control thread, also while rendering]
CFPropertyListRef auCopyClassInfo(auEffect* effect) {
    const CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (dict == nullptr) return nullptr;
    float values[kParameterCount];
    for (std::size_t row = 0; row < kParameterCount; ++row) values[row] = auHostValue(effect, row);
    uint8_t blob[kStateBlobSize];
    stateWriteBlob(blob, values);
    AUPreset preset;
    auCurrentPreset(effect, preset);
    const bool ok = putNumber(dict, "version", 0) && putNumber(dict, "type", kAudioUnitType_Effect) &&
                    putNumber(dict, "subtype", kSubtype) && putNumber(dict, "manufacturer", kManufacturer) &&
                    put(dict, "data", CFDataCreate(nullptr, blob, kStateBlobSize)) &&
                    put(dict, "name", preset.presetName);
    if (!ok) {
        CFRelease(dict);
        return nullptr;
    }
    return dict;
}

// Everything is checked first: a dictionary of this component's version 0
// with exactly one blob under "data" and, if any, a string under "name".
// [control thread, also while rendering]
OSStatus auRestoreClassInfo(auEffect* effect, CFPropertyListRef info) {
    if (info == nullptr || CFGetTypeID(info) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    const auto dict = static_cast<CFDictionaryRef>(info);
    if (!numberIs(dict, "version", 0) || !numberIs(dict, "type", kAudioUnitType_Effect) ||
        !numberIs(dict, "subtype", kSubtype) || !numberIs(dict, "manufacturer", kManufacturer))
        return kAudioUnitErr_InvalidPropertyValue;
    const auto data = static_cast<CFDataRef>(valueOf(dict, "data", CFDataGetTypeID()));
    double values[kParameterCount];
    if (data == nullptr || CFDataGetBytePtr(data) == nullptr ||
        !blobReadValues(CFDataGetBytePtr(data), CFDataGetLength(data), BlobLength::exact, values))
        return kAudioUnitErr_InvalidPropertyValue;
    const CFStringRef nameKey = newString("name");
    if (nameKey == nullptr) return kAudio_MemFullError;
    const void* name = CFDictionaryGetValue(dict, nameKey);
    CFRelease(nameKey);
    if (name != nullptr && CFGetTypeID(name) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    restoreValues(effect, values);
    adoptPreset(effect, -1, static_cast<CFStringRef>(name));
    return noErr;
}

// The records live in the instance until Close; the array holds pointers to
// them and retains nothing, as hosts expect.
// [control thread]
CFArrayRef auCopyFactoryPresets(auEffect* effect) {
    const void* records[kAuFactoryPresetCount];
    for (std::size_t i = 0; i < kAuFactoryPresetCount; ++i) {
        AUPreset& preset = effect->factoryPresets[i];
        if (preset.presetName == nullptr) {
            preset.presetNumber = static_cast<int32_t>(i);
            preset.presetName = newString(factoryPresets[i].name);
            if (preset.presetName == nullptr) return nullptr;
        }
        records[i] = &preset;
    }
    return CFArrayCreate(nullptr, records, static_cast<CFIndex>(kAuFactoryPresetCount), nullptr);
}

// A factory preset loads its values; a user preset (a negative number) only
// names the current values.
// [control thread, also while rendering]
OSStatus auPresentPreset(auEffect* effect, const AUPreset& preset) {
    if (preset.presetNumber < 0) {
        if (preset.presetName == nullptr || CFGetTypeID(preset.presetName) != CFStringGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        adoptPreset(effect, preset.presetNumber, preset.presetName);
        return noErr;
    }
    if (static_cast<std::size_t>(preset.presetNumber) >= kAuFactoryPresetCount) return kAudioUnitErr_InvalidPropertyValue;
    const presets::FactoryPreset& row = factoryPresets[preset.presetNumber];
    const CFStringRef name = newString(row.name);
    if (name == nullptr) return kAudio_MemFullError;
    const double plain[kParameterCount] = {row.rateHz, row.amountPercent};  // by parameter index
    float loaded[kParameterCount];
    corePresetValues(plain, loaded);
    double values[kParameterCount];
    for (std::size_t k = 0; k < kParameterCount; ++k) values[k] = loaded[k];
    restoreValues(effect, values);
    adoptPreset(effect, preset.presetNumber, name);
    CFRelease(name);
    return noErr;
}

// [control thread, also while rendering]
void auCurrentPreset(auEffect* effect, AUPreset& preset) {
    lockFlag(effect->presetLock);
    preset.presetNumber = effect->presetNumber;
    preset.presetName = effect->presetName;
    if (preset.presetName != nullptr) CFRetain(preset.presetName);
    unlockFlag(effect->presetLock);
    if (preset.presetName == nullptr) preset.presetName = newString(kUntitled);
}

// [control thread]
void auReleasePreset(auEffect* effect) {
    adoptPreset(effect, -1, nullptr);
    for (AUPreset& preset : effect->factoryPresets) {
        if (preset.presetName != nullptr) CFRelease(preset.presetName);
        preset.presetName = nullptr;
    }
}

}  // namespace lt
