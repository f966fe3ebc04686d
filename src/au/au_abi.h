// Our declarations of the Audio Unit version 2 binary interface for an effect
// ('aufx') with one input and one output bus, global parameters and a saved
// state: the records, selectors, property ids, constants and result codes, and
// the CoreFoundation and AudioToolbox functions it calls, written from the
// published layout. Both macOS targets (x86-64 and arm64) are LP64 and lay the
// records out alike; every size, alignment and offset is checked below. The
// same declarations build the layer on Linux for the tests, where a stand-in
// provides the CoreFoundation and AudioToolbox names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace au {

extern "C" {

using OSStatus = int32_t;
using OSType = uint32_t;
using Boolean = unsigned char;  // one byte: not C++ bool, not int
using Float32 = float;
using Float64 = double;

using CFIndex = long;
using CFTypeID = unsigned long;
using CFStringEncoding = uint32_t;
using CFNumberType = CFIndex;

// These records are never defined here, so code can hold pointers to them but not look inside or
// copy them. Giving each its own tag makes the compiler reject a CFNumberRef where a CFStringRef
// is wanted, while every one of them still converts to the untyped CFTypeRef.
struct CFOpaqueAllocator;
struct CFOpaqueString;
struct CFOpaqueNumber;
struct CFOpaqueData;
struct CFOpaqueDictionary;
struct CFOpaqueArray;
using CFTypeRef = const void*;
using CFAllocatorRef = const CFOpaqueAllocator*;
using CFStringRef = const CFOpaqueString*;
using CFNumberRef = const CFOpaqueNumber*;
using CFDataRef = const CFOpaqueData*;
using CFDictionaryRef = const CFOpaqueDictionary*;
using CFMutableDictionaryRef = CFOpaqueDictionary*;
using CFArrayRef = const CFOpaqueArray*;
using CFPropertyListRef = CFTypeRef;

// Incomplete on purpose: an instance is only a handle to pass back to AudioToolbox. AudioUnit and
// AudioComponentInstance name the same pointer type, so the compiler does not tell them apart.
struct ComponentInstanceRecord;
using AudioComponentInstance = ComponentInstanceRecord*;
using AudioUnit = AudioComponentInstance;

using AudioUnitPropertyID = uint32_t;
using AudioUnitScope = uint32_t;
using AudioUnitElement = uint32_t;
using AudioUnitParameterID = uint32_t;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = uint32_t;

// ---- Records ------------------------------------------------------------------

struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    uint32_t componentFlags;
    uint32_t componentFlagsMask;
};

using AudioComponentMethod = OSStatus (*)(void* self, ...);

// The host gets a pointer to this table from the factory function and passes that same pointer
// back as self. An implementation can therefore keep its instance data behind the table, as long
// as the table stays the first member at offset 0.
struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    // Without a self argument the answer can depend on the selector alone. The result has a
    // variadic type only as a common carrier: it must be cast to the matching prototype below
    // before the call, because on arm64 macOS variadic arguments travel differently from named
    // ones.
    AudioComponentMethod (*Lookup)(int16_t selector);  // no self argument
    void* reserved;
};

using AudioComponentFactoryFunction = AudioComponentPlugInInterface* (*)(const AudioComponentDescription* desc);

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    // With the non-interleaved flag, the byte counts describe one channel, not the whole frame.
    // Stereo 32-bit float then has 4 bytes per frame and 2 channels per frame; interleaved, the
    // same audio has 8 bytes per frame.
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    // Starts at offset 36, which is where kStreamFormatLeastSize comes from. Code that accepts the
    // shorter record must not read or write this field through the host's pointer.
    uint32_t mReserved;
};
// A host may pass the record without its reserved tail.
inline constexpr uint32_t kStreamFormatLeastSize = 36;

struct AudioBuffer {
    // Channels interleaved in this one buffer. Non-interleaved audio uses one buffer for each
    // channel, with 1 here.
    uint32_t mNumberChannels;
    // Counts bytes, not frames: 512 frames of one Float32 channel are 2048.
    uint32_t mDataByteSize;
    void* mData;
};

// Declared with one buffer; a list of n is 8 + 16 n bytes.
struct AudioBufferList {
    uint32_t mNumberBuffers;
    // Starts at offset 8, since the pointer inside AudioBuffer needs 8-byte alignment and leaves 4
    // bytes of padding after the count. Entries past the first exist only if the list's owner
    // allocated them: a stereo non-interleaved list takes 40 bytes, while sizeof gives 24, so a
    // plain struct copy loses the second buffer.
    AudioBuffer mBuffers[1];
};

// Carried here to keep the fields after it in AudioTimeStamp in place: its 24 bytes at offset 32
// put mFlags at 56.
struct SMPTETime {
    int16_t mSubframes;
    int16_t mSubframeDivisor;
    uint32_t mCounter;
    uint32_t mType;
    uint32_t mFlags;
    int16_t mHours;
    int16_t mMinutes;
    int16_t mSeconds;
    int16_t mFrames;
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    uint64_t mHostTime;
    Float64 mRateScalar;
    uint64_t mWordClockTime;
    SMPTETime mSMPTETime;
    // A bit set that tells which of the time fields above hold a value. A field whose bit is clear
    // must not be relied on.
    uint32_t mFlags;
    uint32_t mReserved;
};

using AURenderCallback = OSStatus (*)(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* timeStamp, uint32_t busNumber, uint32_t numberFrames,
                                      AudioBufferList* ioData);
using AudioUnitPropertyListenerProc = void (*)(void* refCon, AudioUnit unit, AudioUnitPropertyID id,
                                               AudioUnitScope scope, AudioUnitElement element);

// The two belong together: inputProcRefCon is handed back untouched as the first argument of
// inputProc, so they must be stored and replaced as a pair.
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;  // null: disconnect
    uint32_t sourceOutputNumber;
    uint32_t destInputNumber;
};

struct AudioUnitParameterInfo {
    // Fixed storage that includes the terminator, so at most 51 bytes of text fit. Its 52 bytes
    // are followed by 4 of padding, because unitName needs an 8-byte boundary and lands at 56.
    char name[52];
    CFStringRef unitName;
    uint32_t clumpID;
    // Read by the host only when flags has kParameterFlagHasCFNameString. With
    // kParameterFlagCFNameRelease also set, the host releases the string after use, so each query
    // must then hand out a reference of its own.
    CFStringRef cfNameString;
    uint32_t unit;
    Float32 minValue;
    Float32 maxValue;
    Float32 defaultValue;
    uint32_t flags;
};

// Both input and output: the caller fills the fields that begin with "in", and the unit writes its
// answer into the last one of the same record. The two records that follow work the same way.
struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    const AudioUnitParameterValue* inValue;  // null: the current value
    CFStringRef outString;
};

struct AudioUnitParameterValueFromString {
    AudioUnitParameterID inParamID;
    CFStringRef inString;
    AudioUnitParameterValue outValue;
};

struct AudioUnitParameterNameInfo {
    AudioUnitParameterID inID;
    int32_t inDesiredLength;  // -1: the full name
    CFStringRef outName;
};

// The number is followed by 4 bytes of padding, so an array of presets has a stride of 16 bytes,
// not 12.
struct AUPreset {
    int32_t presetNumber;  // below 0: a user preset
    CFStringRef presetName;
};

// A property value can hold several of these in a row at 4 bytes each, so the reader derives their
// number from the data size: 12 bytes are three pairs. The fields are signed because negative
// counts serve as wildcards.
struct AUChannelInfo {
    int16_t inChannels;
    int16_t outChannels;
};

struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    // Decides which union member is valid, and has to be checked first. Both members start at
    // offset 16, so reading a ramp as an immediate event would take the bits of durationInFrames
    // for the value.
    uint32_t eventType;
    union {
        struct {
            // Relative to the current buffer. With an offset of -64 and a duration of 256, 64
            // frames have already passed when the buffer starts, so a linear ramp begins there a
            // quarter of the way from startValue to endValue.
            int32_t startBufferOffset;  // negative: the ramp began in an earlier render
            uint32_t durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            // Unsigned, unlike the ramp's offset: an immediate change cannot lie before the
            // current buffer.
            uint32_t bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

// The callbacks are kept as plain pointers, which is enough for the layout. They carry no
// prototype, so code that wants to call one must first cast it to the right function type.
struct HostCallbackInfo {
    void* hostUserData;
    void* beatAndTempoProc;
    void* musicalTimeLocationProc;
    void* transportStateProc;
    void* transportStateProc2;
};

// ---- Selectors of Lookup ---------------------------------------------------------

enum : int16_t {
    // The numbers are part of the binary interface and have gaps, such as 0x0008 and 0x000C.
    // Lookup can be asked for any int16_t, so a switch over these needs an answer for values not
    // named here.
    kSelectInitialize = 0x0001,
    kSelectUninitialize = 0x0002,
    kSelectGetPropertyInfo = 0x0003,
    kSelectGetProperty = 0x0004,
    kSelectSetProperty = 0x0005,
    kSelectGetParameter = 0x0006,
    kSelectSetParameter = 0x0007,
    kSelectReset = 0x0009,
    kSelectAddPropertyListener = 0x000A,
    // Identifies a listener by its procedure alone, whereas
    // kSelectRemovePropertyListenerWithUserData also compares the user data. The difference
    // matters when one procedure is registered several times with different user data.
    kSelectRemovePropertyListener = 0x000B,
    kSelectRender = 0x000E,
    kSelectAddRenderNotify = 0x000F,
    kSelectRemoveRenderNotify = 0x0010,
    kSelectScheduleParameters = 0x0011,
    kSelectRemovePropertyListenerWithUserData = 0x0012,
};

// The prototypes the host casts each selector's function to.
using InitializeProc = OSStatus (*)(void* self);
using UninitializeProc = OSStatus (*)(void* self);
using GetPropertyInfoProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                         uint32_t* outDataSize, Boolean* outWritable);
using GetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                     void* outData, uint32_t* ioDataSize);
using SetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                     const void* inData, uint32_t inDataSize);
using GetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                      AudioUnitParameterValue* outValue);
using SetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                      AudioUnitParameterValue value, uint32_t bufferOffsetInFrames);
using ResetProc = OSStatus (*)(void* self, AudioUnitScope, AudioUnitElement);
using AddPropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitPropertyListenerProc,
                                             void* userData);
using RemovePropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitPropertyListenerProc);
using RemovePropertyListenerWithUserDataProc = OSStatus (*)(void* self, AudioUnitPropertyID,
                                                            AudioUnitPropertyListenerProc, void* userData);
using RenderProc = OSStatus (*)(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp*,
                                uint32_t outputBusNumber, uint32_t numberFrames, AudioBufferList* ioData);
using RenderNotifyProc = OSStatus (*)(void* self, AURenderCallback proc, void* userData);
using ScheduleParametersProc = OSStatus (*)(void* self, const AudioUnitParameterEvent* events, uint32_t numEvents);

// ---- Properties, scopes, constants -------------------------------------------------

enum : AudioUnitScope { kScopeGlobal = 0, kScopeInput = 1, kScopeOutput = 2 };

// The enumerators convert silently to the id type, but an id from the host can be any 32-bit
// number, so the list does not bound it. The id also fixes which record the untyped data pointer
// refers to, so check the data size against that record before using it.
enum : AudioUnitPropertyID {
    kPropClassInfo = 0,
    // The data is an AudioUnitConnection. kPropSetRenderCallback is the other way to supply an
    // input and takes an AURenderCallbackStruct.
    kPropMakeConnection = 1,
    kPropSampleRate = 2,
    kPropParameterList = 3,
    kPropParameterInfo = 4,
    kPropStreamFormat = 8,
    kPropElementCount = 11,
    kPropLatency = 12,
    // The data is an array of AUChannelInfo, not a single record.
    kPropSupportedNumChannels = 13,
    kPropMaximumFramesPerSlice = 14,
    kPropParameterValueStrings = 16,
    kPropAudioChannelLayout = 19,
    kPropTailTime = 20,
    kPropBypassEffect = 21,
    kPropLastRenderError = 22,
    kPropSetRenderCallback = 23,
    kPropFactoryPresets = 24,
    kPropContextName = 25,
    kPropHostCallbacks = 27,
    kPropInPlaceProcessing = 29,
    kPropElementName = 30,
    kPropCocoaUI = 31,
    kPropParameterStringFromValue = 33,
    kPropParameterIDName = 34,
    kPropPresentPreset = 36,
    kPropParameterValueFromString = 38,
    kPropShouldAllocateBuffer = 51,
    kPropLastRenderSampleTime = 61,
};

// OSStatus is signed and failures here are negative, so compare with noErr rather than testing for
// a value above zero. The codes are not in one contiguous range.
enum : OSStatus {
    noErr = 0,
    kAudio_UnimplementedError = -4,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidParameterValue = -66743,
};

// Four-character codes: the first character in the most significant byte.
constexpr OSType fourCharCode(const char (&code)[5]) {
    // The parameter type accepts only an array of five chars, so a literal of any length other
    // than four does not compile. Going through unsigned char keeps a character above 0x7F from
    // being sign-extended into the higher bytes. For "aufx", 0x61, 0x75, 0x66 and 0x78 give
    // 0x61756678.
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}
inline constexpr OSType kAudioUnitType_Effect = fourCharCode("aufx");
inline constexpr uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");

enum : uint32_t {
    kFormatFlagIsFloat = 0x1,
    kFormatFlagIsBigEndian = 0x2,
    kFormatFlagIsNonInterleaved = 0x20,
    // 0x29 is 0x01 + 0x08 + 0x20. The packed bit, 0x08, has no constant of its own here, and the
    // big-endian bit, 0x02, is clear, so samples are little-endian.
    kFormatFlagsCanonical = 0x29,  // float, packed, non-interleaved
};

enum : uint32_t {
    kParameterUnitPercent = 3,
    kParameterUnitHertz = 8,
};

// The explicit uint32_t matters: 0x80000000 does not fit a signed 32-bit integer. The values are
// single bits, meant to be combined with |.
enum : uint32_t {
    kParameterFlagCFNameRelease = 0x00000010,
    kParameterFlagValuesHaveStrings = 0x00200000,
    kParameterFlagDisplayLogarithmic = 0x00400000,
    kParameterFlagIsHighResolution = 0x00800000,
    kParameterFlagCanRamp = 0x02000000,
    kParameterFlagHasCFNameString = 0x08000000,
    kParameterFlagIsReadable = 0x40000000,
    kParameterFlagIsWritable = 0x80000000,
};

// Bits in a word that is passed by pointer and can carry several at once, so test them with &
// rather than ==. Pre-render and post-render tell a notify callback on which side of the render it
// is being called.
enum : AudioUnitRenderActionFlags {
    kRenderActionPreRender = 0x4,
    kRenderActionPostRender = 0x8,
    kRenderActionOutputIsSilence = 0x10,
    kRenderActionPostRenderError = 0x100,
};

// The values of AudioUnitParameterEvent's eventType: the first selects the immediate member of the
// union, the second the ramp.
enum : uint32_t { kParameterEventImmediate = 1, kParameterEventRamped = 2 };

inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
// Tells CFNumberCreate and CFNumberGetValue that valuePtr points to an int32_t. Nothing checks
// this, as the pointer is untyped: a smaller variable would be overrun.
inline constexpr CFNumberType kCFNumberSInt32Type = 3;

// ---- CoreFoundation ----------------------------------------------------------------

struct CFArrayCallBacks {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef allocator, const void* value);
    void (*release)(CFAllocatorRef allocator, const void* value);
    CFStringRef (*copyDescription)(const void* value);
    Boolean (*equal)(const void* a, const void* b);
};
// The same five fields as CFArrayCallBacks, then hash, which makes 48 bytes instead of 40. Keys
// that equal treats as the same must also get the same hash, or lookups miss them.
struct CFDictionaryKeyCallBacks {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef allocator, const void* value);
    void (*release)(CFAllocatorRef allocator, const void* value);
    CFStringRef (*copyDescription)(const void* value);
    Boolean (*equal)(const void* a, const void* b);
    unsigned long (*hash)(const void* value);
};
using CFDictionaryValueCallBacks = CFArrayCallBacks;

// C linkage gives these functions their plain symbol names despite the namespace, so they link
// directly to the system's frameworks. References follow CoreFoundation's rule: what a Create
// function returns belongs to the caller and needs one CFRelease, while what a Get function
// returns is borrowed.
CFTypeRef CFRetain(CFTypeRef cf);
// The argument must not be null, so a Create result that may have failed has to be checked first.
void CFRelease(CFTypeRef cf);
// Compare the result with one of the type ids below before casting an untyped value, for example
// one taken out of a dictionary; the cast itself checks nothing.
CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeID CFStringGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);
CFTypeID CFDataGetTypeID(void);
CFTypeID CFDictionaryGetTypeID(void);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
// Returns false when the text and its terminator do not fit in bufferSize bytes, or cannot be
// expressed in the encoding. The buffer must not be used as text then.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
// Points into the data object's own storage, so it is valid only while that object is held. Read
// no more than CFDataGetLength bytes.
const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// With the standard CFType callbacks the dictionary retains key and value, so the caller still has
// to release its own references afterwards.
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
// Null when the key is absent. The result is borrowed: retain it if it must outlive the
// dictionary.
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);
// With null callBacks the array stores bare pointers and neither retains nor frees them. That
// allows entries that are not CoreFoundation objects, such as AUPreset records, but they must then
// outlive the array.
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count, const CFArrayCallBacks* callBacks);
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// ---- AudioToolbox ------------------------------------------------------------------

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         uint32_t outputBusNumber, uint32_t numberFrames, AudioBufferList* ioData);
// ioDataSize holds the capacity of outData on entry and the size written on return, so set it
// again before each call.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, uint32_t* ioDataSize);

}  // extern "C"

// ---- Layout checks (the same on x86-64 and arm64 macOS) ------------------------------

#define LT_AU_SIZE(type, size, align)                  \
    static_assert(sizeof(type) == (size), #type " size"); \
    static_assert(alignof(type) == (align), #type " alignment")
// The field may be a nested path, as in the checks of eventValues.ramp below. The # operator puts
// type and field into the message, so a failed build names the exact member.
#define LT_AU_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

// CFIndex is built on long, so a platform with 64-bit pointers but a 4-byte long, such as 64-bit
// Windows, stops here instead of misreading records.
static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "the interface is LP64");
static_assert(sizeof(Boolean) == 1 && sizeof(OSStatus) == 4 && sizeof(CFIndex) == 8 && sizeof(CFNumberType) == 8);

LT_AU_SIZE(AudioComponentDescription, 20, 4);
LT_AU_AT(AudioComponentDescription, componentType, 0);
LT_AU_AT(AudioComponentDescription, componentSubType, 4);
LT_AU_AT(AudioComponentDescription, componentManufacturer, 8);
LT_AU_AT(AudioComponentDescription, componentFlags, 12);
LT_AU_AT(AudioComponentDescription, componentFlagsMask, 16);

LT_AU_SIZE(AudioComponentPlugInInterface, 32, 8);
LT_AU_AT(AudioComponentPlugInInterface, Open, 0);
LT_AU_AT(AudioComponentPlugInInterface, Close, 8);
LT_AU_AT(AudioComponentPlugInInterface, Lookup, 16);
LT_AU_AT(AudioComponentPlugInInterface, reserved, 24);

LT_AU_SIZE(AudioStreamBasicDescription, 40, 8);
LT_AU_AT(AudioStreamBasicDescription, mSampleRate, 0);
LT_AU_AT(AudioStreamBasicDescription, mFormatID, 8);
LT_AU_AT(AudioStreamBasicDescription, mFormatFlags, 12);
LT_AU_AT(AudioStreamBasicDescription, mBytesPerPacket, 16);
LT_AU_AT(AudioStreamBasicDescription, mFramesPerPacket, 20);
LT_AU_AT(AudioStreamBasicDescription, mBytesPerFrame, 24);
LT_AU_AT(AudioStreamBasicDescription, mChannelsPerFrame, 28);
LT_AU_AT(AudioStreamBasicDescription, mBitsPerChannel, 32);
LT_AU_AT(AudioStreamBasicDescription, mReserved, 36);

LT_AU_SIZE(AudioBuffer, 16, 8);
LT_AU_AT(AudioBuffer, mNumberChannels, 0);
LT_AU_AT(AudioBuffer, mDataByteSize, 4);
LT_AU_AT(AudioBuffer, mData, 8);
LT_AU_SIZE(AudioBufferList, 24, 8);
LT_AU_AT(AudioBufferList, mNumberBuffers, 0);
LT_AU_AT(AudioBufferList, mBuffers, 8);

LT_AU_SIZE(SMPTETime, 24, 4);
LT_AU_AT(SMPTETime, mSubframeDivisor, 2);
LT_AU_AT(SMPTETime, mCounter, 4);
LT_AU_AT(SMPTETime, mType, 8);
LT_AU_AT(SMPTETime, mFlags, 12);
LT_AU_AT(SMPTETime, mHours, 16);
LT_AU_AT(SMPTETime, mMinutes, 18);
LT_AU_AT(SMPTETime, mSeconds, 20);
LT_AU_AT(SMPTETime, mFrames, 22);

LT_AU_SIZE(AudioTimeStamp, 64, 8);
LT_AU_AT(AudioTimeStamp, mSampleTime, 0);
LT_AU_AT(AudioTimeStamp, mHostTime, 8);
LT_AU_AT(AudioTimeStamp, mRateScalar, 16);
LT_AU_AT(AudioTimeStamp, mWordClockTime, 24);
LT_AU_AT(AudioTimeStamp, mSMPTETime, 32);
LT_AU_AT(AudioTimeStamp, mFlags, 56);
LT_AU_AT(AudioTimeStamp, mReserved, 60);

LT_AU_SIZE(AURenderCallbackStruct, 16, 8);
LT_AU_AT(AURenderCallbackStruct, inputProc, 0);
LT_AU_AT(AURenderCallbackStruct, inputProcRefCon, 8);

LT_AU_SIZE(AudioUnitConnection, 16, 8);
LT_AU_AT(AudioUnitConnection, sourceAudioUnit, 0);
LT_AU_AT(AudioUnitConnection, sourceOutputNumber, 8);
LT_AU_AT(AudioUnitConnection, destInputNumber, 12);

// The 104 bytes include three gaps of 4: after name, after clumpID, and at the end after flags,
// which finishes at 100.
LT_AU_SIZE(AudioUnitParameterInfo, 104, 8);
LT_AU_AT(AudioUnitParameterInfo, name, 0);
LT_AU_AT(AudioUnitParameterInfo, unitName, 56);
LT_AU_AT(AudioUnitParameterInfo, clumpID, 64);
LT_AU_AT(AudioUnitParameterInfo, cfNameString, 72);
LT_AU_AT(AudioUnitParameterInfo, unit, 80);
LT_AU_AT(AudioUnitParameterInfo, minValue, 84);
LT_AU_AT(AudioUnitParameterInfo, maxValue, 88);
LT_AU_AT(AudioUnitParameterInfo, defaultValue, 92);
LT_AU_AT(AudioUnitParameterInfo, flags, 96);

LT_AU_SIZE(AudioUnitParameterStringFromValue, 24, 8);
LT_AU_AT(AudioUnitParameterStringFromValue, inParamID, 0);
LT_AU_AT(AudioUnitParameterStringFromValue, inValue, 8);
LT_AU_AT(AudioUnitParameterStringFromValue, outString, 16);

LT_AU_SIZE(AudioUnitParameterValueFromString, 24, 8);
LT_AU_AT(AudioUnitParameterValueFromString, inParamID, 0);
LT_AU_AT(AudioUnitParameterValueFromString, inString, 8);
LT_AU_AT(AudioUnitParameterValueFromString, outValue, 16);

LT_AU_SIZE(AudioUnitParameterNameInfo, 16, 8);
LT_AU_AT(AudioUnitParameterNameInfo, inID, 0);
LT_AU_AT(AudioUnitParameterNameInfo, inDesiredLength, 4);
LT_AU_AT(AudioUnitParameterNameInfo, outName, 8);

LT_AU_SIZE(AUPreset, 16, 8);
LT_AU_AT(AUPreset, presetNumber, 0);
LT_AU_AT(AUPreset, presetName, 8);

LT_AU_SIZE(AUChannelInfo, 4, 2);
LT_AU_AT(AUChannelInfo, inChannels, 0);
LT_AU_AT(AUChannelInfo, outChannels, 2);

// The size is 16 bytes of header plus the larger union member, the 16-byte ramp. An immediate
// event takes up 32 bytes too, so an array of mixed events has one stride.
LT_AU_SIZE(AudioUnitParameterEvent, 32, 4);
LT_AU_AT(AudioUnitParameterEvent, scope, 0);
LT_AU_AT(AudioUnitParameterEvent, element, 4);
LT_AU_AT(AudioUnitParameterEvent, parameter, 8);
LT_AU_AT(AudioUnitParameterEvent, eventType, 12);
LT_AU_AT(AudioUnitParameterEvent, eventValues.ramp.startBufferOffset, 16);
LT_AU_AT(AudioUnitParameterEvent, eventValues.ramp.durationInFrames, 20);
LT_AU_AT(AudioUnitParameterEvent, eventValues.ramp.startValue, 24);
LT_AU_AT(AudioUnitParameterEvent, eventValues.ramp.endValue, 28);
LT_AU_AT(AudioUnitParameterEvent, eventValues.immediate.bufferOffset, 16);
LT_AU_AT(AudioUnitParameterEvent, eventValues.immediate.value, 20);

LT_AU_SIZE(HostCallbackInfo, 40, 8);
LT_AU_AT(HostCallbackInfo, transportStateProc2, 32);

// This also covers CFDictionaryValueCallBacks, which is an alias of the same type.
LT_AU_SIZE(CFArrayCallBacks, 40, 8);
LT_AU_AT(CFArrayCallBacks, equal, 32);
LT_AU_SIZE(CFDictionaryKeyCallBacks, 48, 8);
LT_AU_AT(CFDictionaryKeyCallBacks, hash, 40);

// Pins the byte order of fourCharCode at compile time; reversed shifts would still compile but
// give codes no host recognizes.
static_assert(kAudioUnitType_Effect == 0x61756678u && kAudioFormatLinearPCM == 0x6C70636Du);

#undef LT_AU_SIZE
#undef LT_AU_AT

}  // namespace au
