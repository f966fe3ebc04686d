// The VST 3 binary interface as far as this module uses it: basic types,
// identifiers, result codes, records and one function-pointer table type per
// interface in published method order. Written from the published layout
// facts; every record's size, alignment and field offsets and every table's
// slot count is checked below at compile time.
//
// An interface pointer points at an object whose first field is a pointer to
// the interface's table; methods receive that interface pointer first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

// What differs between the platforms' builds of a VST 3 module is kept here:
// the calling convention of interface methods, the byte order of identifiers
// (Identifiers, below) and the numeric result codes (Result codes).
#if LT_WINDOWS
// x64 compilers ignore __stdcall, but it documents the published convention.
#define PLUGIN_API __stdcall
#else
#define PLUGIN_API
#endif

namespace vst {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32;
using TBool = uint8;
using char8 = char;
// UTF-16 code unit on every platform.
using TChar = lt::TextUnit;
using String128 = TChar[128];
using FIDString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using CtrlNumber = int16;

// ---- Result codes -----------------------------------------------------------

inline constexpr tresult kResultOk = 0;
// Success is zero, so a result must be compared with kResultOk. Used directly as a condition, a
// successful call would read as false.
inline constexpr tresult kResultTrue = kResultOk;
// This value is shared by every platform, unlike the four codes below, and means a refusal rather
// than a malformed call. pluginInitialize returns it for a second initialize without a terminate
// between, and pluginSetBusArrangements for a layout it does not offer. It is positive, so a test
// for negative values misses it.
inline constexpr tresult kResultFalse = 1;
// Small integers on Linux and macOS, HRESULTs on Windows.
#if LT_WINDOWS
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
// The literal does not fit a signed 32-bit integer. The cast keeps its bit pattern, so 0x80070057
// becomes -2147024809, and these codes are negative on Windows.
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
// This is the only negative code in this branch; the other failures are small positive numbers.
// Code that has to work on every platform therefore compares with named constants and does not
// test the sign.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kOutOfMemory = 6;
#endif

// ---- Identifiers ------------------------------------------------------------

// Identifier byte order. Windows stores identifiers COM-style: the first word
// and the two halves of the second word least significant byte first.
#if LT_WINDOWS
inline constexpr bool kComIdentifierOrder = true;
#else
inline constexpr bool kComIdentifierOrder = false;
#endif

// A 16-byte interface or class identifier in the platform's byte order.
struct Uid {
    // These are raw bytes, not text: there is no terminator, and zero bytes may occur anywhere.
    char bytes[16];
};
// With no padding and an alignment of 1, an identifier can be copied to or compared with a
// caller's plain char buffer at any address.
static_assert(sizeof(Uid) == 16 && alignof(Uid) == 1);

// Lays out an identifier given as its four published 32-bit words.
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    Uid uid{};
    // Writes the low `width` bytes of `word` from offset `at`, in either byte order. The five
    // calls below cover offsets 0 to 15 without gap or overlap.
    auto put = [&uid](int at, uint32 word, bool leastFirst, int width) {
        for (int i = 0; i < width; ++i) {
            // For a width of 4 the shifts run 0, 8, 16, 24 when the least significant byte goes
            // first, and 24, 16, 8, 0 otherwise. The IComponent word 0xE831FF31 thus becomes 31 FF
            // 31 E8 or E8 31 FF 31.
            const int shift = leastFirst ? 8 * i : 8 * (width - 1 - i);
            uid.bytes[at + i] = static_cast<char>((word >> shift) & 0xFFu);
        }
    };
    constexpr bool com = kComIdentifierOrder;
    put(0, l1, com, 4);
    // The second word is written as two separate halves because COM order reverses each half on
    // its own. 0xF2D54301 becomes D5 F2 01 43; reversing the whole word would give 01 43 D5 F2,
    // which matches no host's identifier.
    put(4, l2 >> 16, com, 2);
    put(6, l2 & 0xFFFFu, com, 2);
    // The last eight bytes keep the most significant byte first on every platform, so the COM flag
    // is deliberately not passed here.
    put(8, l3, false, 4);
    put(12, l4, false, 4);
    return uid;
}

// Reads exactly 16 bytes from `bytes`, which must not be null; pluginQueryInterface rejects null
// before it gets here. A string comparison would not do, since it stops at the first zero byte and
// the FUnknown identifier begins with eight of them.
inline bool sameUid(const char* bytes, const Uid& uid) {
    return std::memcmp(bytes, uid.bytes, sizeof uid.bytes) == 0;
}

// pluginInterfaceSlot answers this identifier with the IComponent position whichever of the
// processor's interfaces is asked. Hosts may compare FUnknown pointers to tell whether two
// interfaces belong to one object, so that answer must stay the same for all of them.
inline constexpr Uid Steinberg_FUnknown_iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
// The processor answers this with its IComponent pointer, which works because initialize and
// terminate directly follow the three common methods in that table.
inline constexpr Uid Steinberg_IPluginBase_iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid Steinberg_IPluginFactory_iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid Steinberg_IPluginFactory2_iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid Steinberg_IPluginFactory3_iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid Steinberg_Vst_IComponent_iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid Steinberg_Vst_IAudioProcessor_iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid Steinberg_Vst_IProcessContextRequirements_iid =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid Steinberg_Vst_IEditController_iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid Steinberg_Vst_IMidiMapping_iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
// Host interfaces the module calls.
inline constexpr Uid Steinberg_IBStream_iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid Steinberg_Vst_IParameterChanges_iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid Steinberg_Vst_IParamValueQueue_iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid Steinberg_Vst_IComponentHandler_iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// ---- Constants --------------------------------------------------------------

inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kUnicode = 0x10;
// The largest int32, used as a class cardinality that sets no practical limit on instances.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
inline constexpr uint32 kDistributable = 0x01;

inline constexpr MediaType kAudio = 0;
// The processor has no event buses: pluginGetBusCount returns 0 for this type, and the bus calls
// that take a media type reject it.
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr uint32 kDefaultActive = 0x01;
// The only sample size pluginCanProcessSampleSize accepts; kSample64 gets kNotImplemented.
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr int32 kRealtime = 0;
// An arrangement is a bit set with one bit per speaker, so its channel count is the number of bits
// set. 0x80000 is bit 19 alone, one channel, while kStereo, 0x03, is bits 0 and 1, two channels.
inline constexpr SpeakerArrangement kSpeakerM = 0x80000;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = 0x03;
inline constexpr int32 kCanAutomate = 0x0001;
inline constexpr UnitID kRootUnitId = 0;
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

// ---- Records ----------------------------------------------------------------

struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    // Holds the class identifier as 16 raw bytes in the platform's order, as makeUid lays them
    // out.
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Repeats the fields of PClassInfo at the same offsets and adds its own from offset 116, where the
// shorter record ends.
struct PClassInfo2 {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// This is not PClassInfo2 with a different tail. The name takes 128 bytes instead of 64, which
// moves classFlags from offset 116 to 180, so the two records must be filled separately. The
// category fields stay 8-bit text.
struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    TChar name[64];
    uint32 classFlags;
    char8 subCategories[128];
    TChar vendor[64];
    TChar version[64];
    TChar sdkVersion[64];
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// plugin.cpp initializes its two constant bus descriptions by position and copies them whole to
// the host, so the field order matters to that code as well as to the binary layout.
struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    // pluginSetupProcessing narrows this to float and only stores it. The engine receives it in
    // tremoloReset when pluginSetActive turns processing on, so setup has to come before
    // activation to take effect.
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    // Both members share the same eight bytes, and nothing in this record says which one applies.
    // The symbolicSampleSize of the surrounding ProcessData decides; reading the other member
    // would interpret the samples with the wrong width.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

// ProcessData needs only pointers to these types. IParameterChanges is completed further down,
// while the other two stay incomplete in this header, so code that has only this header can pass
// their pointers on but not look inside.
struct IParameterChanges;
struct IEventList;
struct ProcessContext;

// The five counters end at byte 20, and four bytes of padding bring the first pointer to offset
// 24. Seven pointers then fill the record to 80 bytes.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// ---- Interfaces -------------------------------------------------------------

// Every table begins with the three FUnknown methods, typed for its interface.
#define LT_FUNKNOWN_METHODS(Interface)                                          \
    tresult(PLUGIN_API* queryInterface)(Interface * self, const char* iid, void** obj); \
    uint32(PLUGIN_API* addRef)(Interface * self);                               \
    uint32(PLUGIN_API* release)(Interface * self)

// The table's methods take a pointer to the interface, and the interface holds a pointer to the
// table. Declaring the interface first breaks that circle; the pairs below follow the same
// pattern.
struct FUnknown;
struct FUnknownVtbl {
    LT_FUNKNOWN_METHODS(FUnknown);
};
struct FUnknown {
    // The table is constant and can be shared by all objects of a kind, as the constexpr tables in
    // plugin.cpp are. Anything that belongs to one object lives in its record, after the table
    // pointers.
    const FUnknownVtbl* lpVtbl;
};

// IPluginFactory3, with the methods of IPluginFactory and IPluginFactory2 first.
struct IPluginFactory;
// Slots 3 to 6 belong to IPluginFactory, slot 7 to IPluginFactory2 and slots 8 and 9 to
// IPluginFactory3. Because each version only appends, one pointer can serve callers of all three.
struct IPluginFactoryVtbl {
    LT_FUNKNOWN_METHODS(IPluginFactory);
    tresult(PLUGIN_API* getFactoryInfo)(IPluginFactory* self, PFactoryInfo* info);
    int32(PLUGIN_API* countClasses)(IPluginFactory* self);
    tresult(PLUGIN_API* getClassInfo)(IPluginFactory* self, int32 index, PClassInfo* info);
    // Despite their string type, `cid` and `iid` point at 16 raw identifier bytes and must not be
    // treated as terminated text. For the processor, pluginCreate sets the count to 1, so the
    // caller receives an object it already owns one reference to.
    tresult(PLUGIN_API* createInstance)(IPluginFactory* self, FIDString cid, FIDString iid, void** obj);
    tresult(PLUGIN_API* getClassInfo2)(IPluginFactory* self, int32 index, PClassInfo2* info);
    tresult(PLUGIN_API* getClassInfoUnicode)(IPluginFactory* self, int32 index, PClassInfoW* info);
    tresult(PLUGIN_API* setHostContext)(IPluginFactory* self, FUnknown* context);
};
struct IPluginFactory {
    const IPluginFactoryVtbl* lpVtbl;
};

struct IBStream;
struct IBStreamVtbl {
    LT_FUNKNOWN_METHODS(IBStream);
    // The number of bytes actually read comes back through the last pointer, so a caller that
    // needs a full block has to check that count as well as the result code.
    tresult(PLUGIN_API* read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
    tresult(PLUGIN_API* write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    tresult(PLUGIN_API* seek)(IBStream* self, int64 pos, int32 mode, int64* result);
    tresult(PLUGIN_API* tell)(IBStream* self, int64* pos);
};
struct IBStream {
    const IBStreamVtbl* lpVtbl;
};

// IComponent, with the methods of IPluginBase after the first three.
struct IComponent;
// The designated initializers in plugin.cpp must name the methods in this order. An entry left out
// there would become a null pointer that a host could call.
struct IComponentVtbl {
    LT_FUNKNOWN_METHODS(IComponent);
    tresult(PLUGIN_API* initialize)(IComponent* self, FUnknown* context);
    tresult(PLUGIN_API* terminate)(IComponent* self);
    // No length is passed: the caller must provide 16 bytes, which pluginGetControllerClassId
    // fills with the controller's identifier.
    tresult(PLUGIN_API* getControllerClassId)(IComponent* self, char* classId);
    tresult(PLUGIN_API* setIoMode)(IComponent* self, IoMode mode);
    int32(PLUGIN_API* getBusCount)(IComponent* self, MediaType type, BusDirection dir);
    tresult(PLUGIN_API* getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    tresult(PLUGIN_API* getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    tresult(PLUGIN_API* activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
    // The processor combines its bus flags only here, on activation: input 1 and output 0 give
    // busesActive 0. A later activateBus changes its own flag but not that result until the next
    // activation. Both turning on and turning off first free the instance's memory block.
    tresult(PLUGIN_API* setActive)(IComponent* self, TBool state);
    // setState and getState have identical signatures, so exchanging them would still compile and
    // pass the slot count. The offset check on getState below catches it.
    tresult(PLUGIN_API* setState)(IComponent* self, IBStream* state);
    tresult(PLUGIN_API* getState)(IComponent* self, IBStream* state);
};
struct IComponent {
    const IComponentVtbl* lpVtbl;
};

struct IAudioProcessor;
struct IAudioProcessorVtbl {
    LT_FUNKNOWN_METHODS(IAudioProcessor);
    // The processor separates bad calls from unsupported layouts: a negative count gives
    // kInvalidArgument, while two input buses or a different speaker set give kResultFalse.
    tresult(PLUGIN_API* setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                            SpeakerArrangement* outputs, int32 numOuts);
    tresult(PLUGIN_API* getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index,
                                           SpeakerArrangement* arr);
    tresult(PLUGIN_API* canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
    uint32(PLUGIN_API* getLatencySamples)(IAudioProcessor* self);
    tresult(PLUGIN_API* setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
    tresult(PLUGIN_API* setProcessing)(IAudioProcessor* self, TBool state);
    tresult(PLUGIN_API* process)(IAudioProcessor* self, ProcessData* data);
    uint32(PLUGIN_API* getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
    const IAudioProcessorVtbl* lpVtbl;
};

struct IProcessContextRequirements;
struct IProcessContextRequirementsVtbl {
    LT_FUNKNOWN_METHODS(IProcessContextRequirements);
    // The result is a set of flags, not a result code. The processor returns 0, which asks the
    // host for no ProcessContext fields.
    uint32(PLUGIN_API* getProcessContextRequirements)(IProcessContextRequirements* self);
};
struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* lpVtbl;
};

struct IComponentHandler;
struct IComponentHandlerVtbl {
    LT_FUNKNOWN_METHODS(IComponentHandler);
    tresult(PLUGIN_API* beginEdit)(IComponentHandler* self, ParamID id);
    tresult(PLUGIN_API* performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
    tresult(PLUGIN_API* endEdit)(IComponentHandler* self, ParamID id);
    tresult(PLUGIN_API* restartComponent)(IComponentHandler* self, int32 flags);
};
struct IComponentHandler {
    const IComponentHandlerVtbl* lpVtbl;
};

struct IPlugView;

// IEditController, with the methods of IPluginBase after the first three.
struct IEditController;
struct IEditControllerVtbl {
    LT_FUNKNOWN_METHODS(IEditController);
    tresult(PLUGIN_API* initialize)(IEditController* self, FUnknown* context);
    tresult(PLUGIN_API* terminate)(IEditController* self);
    // This receives the state written by the processor's getState, whereas setState below receives
    // the controller's own. The signatures are the same, so the compiler cannot tell a mix-up.
    tresult(PLUGIN_API* setComponentState)(IEditController* self, IBStream* state);
    tresult(PLUGIN_API* setState)(IEditController* self, IBStream* state);
    tresult(PLUGIN_API* getState)(IEditController* self, IBStream* state);
    int32(PLUGIN_API* getParameterCount)(IEditController* self);
    // Takes a position from 0 to getParameterCount minus 1; the calls below take the ParamID
    // reported in the record, which need not equal that position.
    tresult(PLUGIN_API* getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
    // The published parameter is a String128, which decays to a plain pointer. The size is lost in
    // this type, so an implementation must keep to 128 code units including the terminator.
    tresult(PLUGIN_API* getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized,
                                               TChar* string);
    tresult(PLUGIN_API* getParamValueByString)(IEditController* self, ParamID id, TChar* string,
                                               ParamValue* valueNormalized);
    ParamValue(PLUGIN_API* normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
    ParamValue(PLUGIN_API* plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
    ParamValue(PLUGIN_API* getParamNormalized)(IEditController* self, ParamID id);
    tresult(PLUGIN_API* setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
    tresult(PLUGIN_API* setComponentHandler)(IEditController* self, IComponentHandler* handler);
    IPlugView*(PLUGIN_API* createView)(IEditController* self, FIDString name);
};
struct IEditController {
    const IEditControllerVtbl* lpVtbl;
};

struct IMidiMapping;
struct IMidiMappingVtbl {
    LT_FUNKNOWN_METHODS(IMidiMapping);
    tresult(PLUGIN_API* getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                                     CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
    const IMidiMappingVtbl* lpVtbl;
};

struct IParamValueQueue;
struct IParamValueQueueVtbl {
    LT_FUNKNOWN_METHODS(IParamValueQueue);
    ParamID(PLUGIN_API* getParameterId)(IParamValueQueue* self);
    int32(PLUGIN_API* getPointCount)(IParamValueQueue* self);
    tresult(PLUGIN_API* getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
    tresult(PLUGIN_API* addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
    const IParamValueQueueVtbl* lpVtbl;
};

struct IParameterChangesVtbl {
    LT_FUNKNOWN_METHODS(IParameterChanges);
    int32(PLUGIN_API* getParameterCount)(IParameterChanges* self);
    IParamValueQueue*(PLUGIN_API* getParameterData)(IParameterChanges* self, int32 index);
    // The identifier travels by address because the published method takes it by reference, which
    // is passed as a pointer.
    IParamValueQueue*(PLUGIN_API* addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
    const IParameterChangesVtbl* lpVtbl;
};

#undef LT_FUNKNOWN_METHODS

// ---- Objects with several interfaces ----------------------------------------

// A record that implements several interfaces begins with one table pointer per
// interface; the interface pointer of the table in position `Slot` is the
// address of that field, `Slot` pointer widths past the record's address.
template <typename Record, std::size_t Slot, typename Interface>
inline Record* recordOf(Interface* iface) {
    // Undoes interfacePointer in object.h. For Slot 2, an interface pointer of 0x1010 leads back
    // to a record at 0x1000. The char pointer makes the subtraction count bytes. Nothing checks
    // `Slot` against the table actually called, so a wrong number yields a shifted record and
    // corrupts whatever is written through it.
    return reinterpret_cast<Record*>(reinterpret_cast<char*>(iface) - Slot * sizeof(void*));
}

// ---- Layout checks ----------------------------------------------------------

#define LT_CHECK_RECORD(T, size, align) static_assert(sizeof(T) == (size) && alignof(T) == (align), #T)
#define LT_CHECK_FIELD(T, field, offset) static_assert(offsetof(T, field) == (offset), #T "::" #field)
// Counts pointers only: it detects a missing or extra method but not two exchanged ones, which is
// why some positions are also checked by name.
#define LT_CHECK_SLOTS(Vtbl, slots) static_assert(sizeof(Vtbl) == (slots) * sizeof(void*), #Vtbl)

// A four-byte character type, such as wchar_t on Linux, would double every String128 and shift the
// fields after it.
static_assert(sizeof(TChar) == 2 && sizeof(String128) == 256);
// The record sizes below and the factor 8 in the slot checks hold only for 64-bit pointers.
static_assert(sizeof(void*) == 8);

LT_CHECK_RECORD(PFactoryInfo, 452, 4);
LT_CHECK_FIELD(PFactoryInfo, vendor, 0);
LT_CHECK_FIELD(PFactoryInfo, url, 64);
LT_CHECK_FIELD(PFactoryInfo, email, 320);
LT_CHECK_FIELD(PFactoryInfo, flags, 448);

LT_CHECK_RECORD(PClassInfo, 116, 4);
LT_CHECK_FIELD(PClassInfo, cid, 0);
LT_CHECK_FIELD(PClassInfo, cardinality, 16);
LT_CHECK_FIELD(PClassInfo, category, 20);
LT_CHECK_FIELD(PClassInfo, name, 52);

LT_CHECK_RECORD(PClassInfo2, 440, 4);
LT_CHECK_FIELD(PClassInfo2, cid, 0);
LT_CHECK_FIELD(PClassInfo2, cardinality, 16);
LT_CHECK_FIELD(PClassInfo2, category, 20);
LT_CHECK_FIELD(PClassInfo2, name, 52);
LT_CHECK_FIELD(PClassInfo2, classFlags, 116);
LT_CHECK_FIELD(PClassInfo2, subCategories, 120);
LT_CHECK_FIELD(PClassInfo2, vendor, 248);
LT_CHECK_FIELD(PClassInfo2, version, 312);
LT_CHECK_FIELD(PClassInfo2, sdkVersion, 376);

LT_CHECK_RECORD(PClassInfoW, 696, 4);
LT_CHECK_FIELD(PClassInfoW, cid, 0);
LT_CHECK_FIELD(PClassInfoW, cardinality, 16);
LT_CHECK_FIELD(PClassInfoW, category, 20);
LT_CHECK_FIELD(PClassInfoW, name, 52);
LT_CHECK_FIELD(PClassInfoW, classFlags, 180);
LT_CHECK_FIELD(PClassInfoW, subCategories, 184);
LT_CHECK_FIELD(PClassInfoW, vendor, 312);
LT_CHECK_FIELD(PClassInfoW, version, 440);
LT_CHECK_FIELD(PClassInfoW, sdkVersion, 568);

// Three 256-byte strings after the 4-byte id put stepCount at 772. It ends at 776, a multiple of
// 8, so the double follows without padding.
LT_CHECK_RECORD(ParameterInfo, 792, 8);
LT_CHECK_FIELD(ParameterInfo, id, 0);
LT_CHECK_FIELD(ParameterInfo, title, 4);
LT_CHECK_FIELD(ParameterInfo, shortTitle, 260);
LT_CHECK_FIELD(ParameterInfo, units, 516);
LT_CHECK_FIELD(ParameterInfo, stepCount, 772);
LT_CHECK_FIELD(ParameterInfo, defaultNormalizedValue, 776);
LT_CHECK_FIELD(ParameterInfo, unitId, 784);
LT_CHECK_FIELD(ParameterInfo, flags, 788);

LT_CHECK_RECORD(BusInfo, 276, 4);
LT_CHECK_FIELD(BusInfo, mediaType, 0);
LT_CHECK_FIELD(BusInfo, direction, 4);
LT_CHECK_FIELD(BusInfo, channelCount, 8);
LT_CHECK_FIELD(BusInfo, name, 12);
LT_CHECK_FIELD(BusInfo, busType, 268);
LT_CHECK_FIELD(BusInfo, flags, 272);

LT_CHECK_RECORD(RoutingInfo, 12, 4);
LT_CHECK_FIELD(RoutingInfo, mediaType, 0);
LT_CHECK_FIELD(RoutingInfo, busIndex, 4);
LT_CHECK_FIELD(RoutingInfo, channel, 8);

// Three 4-byte fields end at 12, and the double needs a multiple of 8, so bytes 12 to 15 are
// padding.
LT_CHECK_RECORD(ProcessSetup, 24, 8);
LT_CHECK_FIELD(ProcessSetup, processMode, 0);
LT_CHECK_FIELD(ProcessSetup, symbolicSampleSize, 4);
LT_CHECK_FIELD(ProcessSetup, maxSamplesPerBlock, 8);
LT_CHECK_FIELD(ProcessSetup, sampleRate, 16);

LT_CHECK_RECORD(AudioBusBuffers, 24, 8);
LT_CHECK_FIELD(AudioBusBuffers, numChannels, 0);
LT_CHECK_FIELD(AudioBusBuffers, silenceFlags, 8);
LT_CHECK_FIELD(AudioBusBuffers, channelBuffers32, 16);
LT_CHECK_FIELD(AudioBusBuffers, channelBuffers64, 16);

LT_CHECK_RECORD(ProcessData, 80, 8);
LT_CHECK_FIELD(ProcessData, processMode, 0);
LT_CHECK_FIELD(ProcessData, symbolicSampleSize, 4);
LT_CHECK_FIELD(ProcessData, numSamples, 8);
LT_CHECK_FIELD(ProcessData, numInputs, 12);
LT_CHECK_FIELD(ProcessData, numOutputs, 16);
LT_CHECK_FIELD(ProcessData, inputs, 24);
LT_CHECK_FIELD(ProcessData, outputs, 32);
LT_CHECK_FIELD(ProcessData, inputParameterChanges, 40);
LT_CHECK_FIELD(ProcessData, outputParameterChanges, 48);
LT_CHECK_FIELD(ProcessData, inputEvents, 56);
LT_CHECK_FIELD(ProcessData, outputEvents, 64);
LT_CHECK_FIELD(ProcessData, processContext, 72);

LT_CHECK_SLOTS(FUnknownVtbl, 3);
LT_CHECK_SLOTS(IPluginFactoryVtbl, 10);
LT_CHECK_SLOTS(IBStreamVtbl, 7);
LT_CHECK_SLOTS(IComponentVtbl, 14);
LT_CHECK_SLOTS(IAudioProcessorVtbl, 11);
LT_CHECK_SLOTS(IProcessContextRequirementsVtbl, 4);
LT_CHECK_SLOTS(IComponentHandlerVtbl, 7);
// Three common methods, two from IPluginBase and thirteen of its own make 18.
LT_CHECK_SLOTS(IEditControllerVtbl, 18);
LT_CHECK_SLOTS(IMidiMappingVtbl, 4);
LT_CHECK_SLOTS(IParamValueQueueVtbl, 7);
LT_CHECK_SLOTS(IParameterChangesVtbl, 6);

// Spot checks of the slot order against the published method positions.
LT_CHECK_FIELD(IPluginFactoryVtbl, createInstance, 6 * 8);
// This is the last slot, so a method inserted anywhere before it moves it and fails the check.
LT_CHECK_FIELD(IPluginFactoryVtbl, setHostContext, 9 * 8);
LT_CHECK_FIELD(IComponentVtbl, getState, 13 * 8);
LT_CHECK_FIELD(IAudioProcessorVtbl, process, 9 * 8);
LT_CHECK_FIELD(IEditControllerVtbl, createView, 17 * 8);
LT_CHECK_FIELD(IBStreamVtbl, tell, 6 * 8);
LT_CHECK_FIELD(IParamValueQueueVtbl, getPoint, 5 * 8);

// The published byte order of one identifier on each platform.
static_assert(Steinberg_Vst_IComponent_iid.bytes[0] == static_cast<char>(kComIdentifierOrder ? 0x31 : 0xE8));
// Byte 5 shows that the halves of the second word are reversed separately: 0xF2D5 puts F2 there in
// COM order and D5 otherwise, while reversing the whole word would put 43 there.
static_assert(Steinberg_Vst_IComponent_iid.bytes[5] == static_cast<char>(kComIdentifierOrder ? 0xF2 : 0xD5));
// The same value is expected on every platform. The cast matters because char is normally signed
// on x86-64: the stored byte compares as -110, not as 146.
static_assert(Steinberg_Vst_IComponent_iid.bytes[8] == static_cast<char>(0x92));

#undef LT_CHECK_RECORD
#undef LT_CHECK_FIELD
#undef LT_CHECK_SLOTS

}  // namespace vst
